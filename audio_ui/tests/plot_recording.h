/*
 * Lets a test run a painter without a window and look at the commands it recorded. TraceRecording
 * creates a draw context, makes it current and gives its list a handle. The painter then draws
 * into list, and the readers walk the recorded bytes through each(), picking out their opcodes and
 * copying the fields into plain structs. Those copies stay valid after the list is cleared. The
 * destructor leaves the thread with no current context instead of restoring an earlier one, so
 * recordings on one thread should not be nested.
 */
#pragma once
// A draw context of a test's own with one list, and readers of the commands
// that the waveform and graph painters record: column strips, meshes, path
// points and strokes, clips.
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio_ui/waveform_decimation.h"
#include "base/rect.h"
#include "render/draw_commands.h"
#include "render/draw_context.h"
#include "render/draw_list.h"

namespace qv::test {

// One mesh command. colours has a count of its own in the command, so it need not match positions
// in length.
struct Mesh {
    std::vector<jx::Vec2F> positions;
    std::vector<uint32_t> colours;
    std::vector<uint16_t> indices;
};

// A stroked path.
struct Stroke {
    std::vector<jx::Vec2F> points;
    uint32_t colour = 0;
    float width = 0;
};

// One column strip command. first stays 0 for strips read with an opcode other than
// kOpColumnStrip, whose commands have no such field.
struct Strip {
    std::vector<PixelColumn> pairs;
    float startX, stepX;
    uint32_t second, first, aa;
};

// A draw context of its own, current on this thread, with a chosen batch
// vertex limit.
class TraceRecording {
public:
    explicit TraceRecording(uint32_t batchLimit = 65536) {
        DrawContextConfig config = DrawContextConfig::builtIn();
        config.maxBatchVertices = batchLimit;
        context = DrawContext::create(nullptr, &config);
        // The context becomes current before the list gets its handle, so painters that look up
        // the current context find the one the list belongs to.
        DrawContext::setCurrent(context);
        list.listHandle = context->allocateList(0);
    }
    // The order matters: the list is cleared while its context still exists, and the context stops
    // being current before it is destroyed.
    ~TraceRecording() {
        list.clear();
        DrawContext::setCurrent(nullptr);
        context->destroy();
    }
    // Calls f with the opcode and payload of each command in recorded order. The payload points
    // into the list's record, so f must copy what it keeps. A handle without a record gives no
    // calls.
    template <class F> void each(F f) const {
        const DrawListRecord* r = context->listRecord(list.listHandle);
        if (!r) return;
        CommandReader reader(*r);
        uint32_t op = 0, size = 0;
        const uint8_t* payload = nullptr;
        while (reader.next(op, payload, size)) f(op, payload);
    }
    // The payload is a count, that many 8-byte pairs, then the fixed fields. With 3 pairs these
    // start at byte 4 + 24 = 28, and aa is at 44 for kOpColumnStrip or at 40 for an opcode without
    // the first field.
    std::vector<Strip> strips(uint32_t opcode = kOpColumnStrip) const {
        std::vector<Strip> out;
        each([&](uint32_t op, const uint8_t* p) {
            if (op != opcode) return;
            Strip s;
            const uint32_t n = readField<uint32_t>(p, 0);
            s.pairs.resize(n);
            // Copies the raw bytes, which relies on PixelColumn being two floats with no padding.
            std::memcpy(s.pairs.data(), p + 4, 8ull * n);
            const uint32_t o = 4 + 8 * n;
            s.startX = readField<float>(p, o);
            s.stepX = readField<float>(p, o + 4);
            s.second = readField<uint32_t>(p, o + 8);
            s.first = opcode == kOpColumnStrip ? readField<uint32_t>(p, o + 12) : 0;
            s.aa = readField<uint32_t>(p, o + (opcode == kOpColumnStrip ? 16 : 12));
            out.push_back(std::move(s));
        });
        return out;
    }
    std::vector<Mesh> meshes() const {
        std::vector<Mesh> out;
        each([&](uint32_t op, const uint8_t* p) {
            if (op != kOpMesh) return;
            Mesh m;
            uint32_t o = 0;
            const uint32_t n = readField<uint32_t>(p, o);
            m.positions.resize(n);
            std::memcpy(m.positions.data(), p + 4, 8ull * n);
            o = 4 + 8 * n;
            // Steps over the second array, a count and 8 bytes per entry, which Mesh does not
            // keep. With 4 entries in both arrays, o goes from 36 to 72, where the colour count
            // is.
            o += 4 + 8 * readField<uint32_t>(p, o);
            const uint32_t c = readField<uint32_t>(p, o);
            m.colours.resize(c);
            std::memcpy(m.colours.data(), p + o + 4, 4ull * c);
            o += 4 + 4 * c;
            const uint32_t k = readField<uint32_t>(p, o);
            m.indices.resize(k);
            std::memcpy(m.indices.data(), p + o + 4, 2ull * k);
            out.push_back(std::move(m));
        });
        return out;
    }
    // Points of the path ops, in order, and the stroke commands.
    std::vector<jx::Vec2F> pathPoints() const {
        std::vector<jx::Vec2F> out;
        // Other path commands are passed over, so a curve would add no points.
        each([&](uint32_t op, const uint8_t* p) {
            if (op == kOpMoveTo || op == kOpLineTo)
                out.push_back({readField<float>(p, 0), readField<float>(p, 4)});
        });
        return out;
    }
    std::vector<uint32_t> strokeColours() const {
        std::vector<uint32_t> out;
        each([&](uint32_t op, const uint8_t* p) {
            if (op == kOpStrokeColor) out.push_back(readField<uint32_t>(p, 8));
        });
        return out;
    }
    // The clip rectangles set, in order.
    std::vector<jx::RectT<float>> clips() const {
        std::vector<jx::RectT<float>> out;
        each([&](uint32_t op, const uint8_t* p) {
            if (op == kOpClipRect)
                out.push_back({readField<float>(p, 0), readField<float>(p, 4), readField<float>(p, 8),
                               readField<float>(p, 12)});
        });
        return out;
    }
    // Each stroked path: its points, colour and width.
    std::vector<Stroke> strokes() const {
        std::vector<Stroke> out;
        // Carried from command to command. Beginning a path drops the points but a stroke does
        // not, so a path stroked twice gives two entries with the same points.
        Stroke current;
        each([&](uint32_t op, const uint8_t* p) {
            if (op == kOpBeginPath) current.points.clear();
            if (op == kOpMoveTo || op == kOpLineTo)
                current.points.push_back({readField<float>(p, 0), readField<float>(p, 4)});
            if (op == kOpStrokeColor) {
                current.width = readField<float>(p, 0);
                current.colour = readField<uint32_t>(p, 8);
                out.push_back(current);
            }
        });
        return out;
    }
    // How many commands of an opcode the list holds.
    int count(uint32_t opcode) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        each([&](uint32_t op, const uint8_t*) { n += op == opcode; });
        return n;
    }
    // Created by the constructor and destroyed by the destructor, so it must not be used after
    // this object is gone.
    DrawContext* context = nullptr;
    DrawList list;
};

} // namespace qv::test
