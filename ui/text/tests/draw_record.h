/*
 * Turns a recorded draw list back into plain structs that a test can compare. RecordingList keeps
 * a draw context current for its lifetime and holds one list in it. Its readers go through each(),
 * which walks the commands in recorded order and passes the raw payload, from which a reader picks
 * fields by byte offset. The readers build new vectors and leave the record as it is, so they can
 * be called repeatedly.
 */
#pragma once
// Reading back what text drawing recorded in a draw list: glyph runs,
// filled rectangles, dashed strokes and the transform steps, in order.
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "render/draw_commands.h"
#include "render/draw_context.h"
#include "render/draw_list.h"

namespace qv::test {

struct GlyphCommand {
    float x, y;
    uint32_t colour;
    std::vector<GlyphRecord> glyphs;
};
// A glyph run with its pen position in root coordinates.
struct PaintedRun {
    float x = 0, y = 0;
    size_t glyphs = 0;
};
struct RectCommand {
    float x, y, w, h;
    uint32_t colour;
};

// A draw context current on this thread and one list of it.
struct RecordingList {
    // Keep one of these alive at a time on a thread: the destructor sets the current context to
    // null, not back to an earlier one.
    RecordingList() {
        context = DrawContext::create(nullptr, nullptr);
        DrawContext::setCurrent(context);
        list.listHandle = context->allocateList(0);
    }
    ~RecordingList() {
        // The list is cleared while its context is still current and alive; the context is
        // destroyed last.
        list.clear();
        DrawContext::setCurrent(nullptr);
        context->destroy();
    }
    template <class F> void each(F f) const {
        const DrawListRecord* r = context->listRecord(list.listHandle);
        // A handle without a record gives no calls, so the readers return empty vectors.
        if (!r) return;
        CommandReader reader(*r);
        uint32_t op = 0, size = 0;
        const uint8_t* payload = nullptr;
        while (reader.next(op, payload, size)) f(op, payload, *r);
    }
    std::vector<GlyphCommand> glyphs() const {
        std::vector<GlyphCommand> out;
        each([&](uint32_t op, const uint8_t* p, const DrawListRecord& r) {
            if (op != kOpGlyphs) return;
            GlyphCommand g{readField<float>(p, 8), readField<float>(p, 12), readField<uint32_t>(p, 16), {}};
            // The payload holds only a byte offset and a count; the glyphs lie in the record's own
            // buffer, 8 bytes apart. With offset 40, glyph 2 is read at 56.
            const uint32_t offset = readField<uint32_t>(p, 20), count = readField<uint32_t>(p, 24);
            for (uint32_t i = 0; i < count; ++i)
                g.glyphs.push_back(readField<GlyphRecord>(r.glyphs, offset + 8 * i));
            out.push_back(g);
        });
        return out;
    }
    // The glyph runs with the translations followed through saves and restores.
    std::vector<PaintedRun> paintedRuns() const {
        std::vector<PaintedRun> out;
        std::vector<std::pair<float, float>> stack;
        float tx = 0, ty = 0;
        each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
            if (op == kOpSave) stack.push_back({tx, ty});
            // The pair is copied out before the pop. After translate (10, 5), save and translate
            // (3, 0), a run at x 2 is reported at 15; the restore brings tx back to 10. A restore
            // without a save is ignored.
            if (op == kOpRestore && !stack.empty()) std::tie(tx, ty) = stack.back(), stack.pop_back();
            if (op == kOpTranslate) tx += readField<float>(p, 0), ty += readField<float>(p, 4);
            if (op == kOpGlyphs)
                out.push_back({tx + readField<float>(p, 8), ty + readField<float>(p, 12),
                               size_t(readField<uint32_t>(p, 24))});
        });
        return out;
    }
    std::vector<RectCommand> rects() const {
        std::vector<RectCommand> out;
        each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
            if (op == kOpFillRect)
                out.push_back({readField<float>(p, 0), readField<float>(p, 4), readField<float>(p, 8),
                               readField<float>(p, 12), readField<uint32_t>(p, 16)});
        });
        return out;
    }
    std::vector<uint32_t> opcodes() const {
        std::vector<uint32_t> out;
        each([&](uint32_t op, const uint8_t*, const DrawListRecord&) { out.push_back(op); });
        return out;
    }
    // The payload floats of every command with the opcode.
    std::vector<std::vector<float>> floatsOf(uint32_t opcode, uint32_t count) const {
        std::vector<std::vector<float>> out;
        each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
            if (op != opcode) return;
            std::vector<float> v;
            for (uint32_t i = 0; i < count; ++i) v.push_back(readField<float>(p, 4 * i));
            out.push_back(v);
        });
        return out;
    }
    DrawContext* context = nullptr;
    DrawList list;
};

} // namespace qv::test
