/*
 * Turns the mesh, polygon and fill colour records of a draw list back into vectors that a test can
 * compare. Each reader walks the list through the inherited each(), ignores other opcodes and
 * returns copies, so the readers share no state and can be called in any order.
 */
#pragma once
// The text tests' recording list with the readers the colour editors need
// beside its rectangles and opcodes: meshes (corner colour fills among
// them) and fill colours.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/text/tests/draw_record.h"

namespace qv::test {

struct RecordedMesh {
    std::vector<jx::Vec2F> positions;
    std::vector<uint32_t> colours;
    std::vector<uint16_t> indices;
};

struct PaintRecording : RecordingList {
    std::vector<RecordedMesh> meshes() const {
        std::vector<RecordedMesh> out;
        each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
            if (op != kOpMesh) return;
            RecordedMesh m;
            const uint32_t n = readField<uint32_t>(p, 0);
            m.positions.resize(n);
            std::memcpy(m.positions.data(), p + 4, 8ull * n);
            uint32_t o = 4 + 8 * n;
            // A second counted array of 8-byte elements is stepped over, not kept. With 4 elements
            // in both arrays the colour count lies at 4 + 32 + 4 + 32 = 72; with 4 colours the
            // index count then lies at 72 + 4 + 16 = 92.
            o += 4 + 8 * readField<uint32_t>(p, o);
            const uint32_t c = readField<uint32_t>(p, o);
            m.colours.resize(c);
            std::memcpy(m.colours.data(), p + o + 4, 4ull * c);
            o += 4 + 4 * c;
            m.indices.resize(readField<uint32_t>(p, o));
            std::memcpy(m.indices.data(), p + o + 4, 2ull * m.indices.size());
            out.push_back(std::move(m));
        });
        return out;
    }
    // The points of every polygon, in drawing order.
    std::vector<std::vector<jx::Vec2F>> polygons() const {
        std::vector<std::vector<jx::Vec2F>> out;
        each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
            if (op != kOpPolygon) return;
            std::vector<jx::Vec2F> points(readField<uint32_t>(p, 0));
            std::memcpy(points.data(), p + 4, 8ull * points.size());
            out.push_back(std::move(points));
        });
        return out;
    }
    std::vector<uint32_t> fillColours() const {
        std::vector<uint32_t> out;
        each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
            // The colour is read after the first four payload bytes.
            if (op == kOpFillColor) out.push_back(readField<uint32_t>(p, 4));
        });
        return out;
    }
};

} // namespace qv::test
