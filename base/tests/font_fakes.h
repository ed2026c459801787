#pragma once
// A font back end for tests of the font objects and their users (header
// only, so the tests of lower libraries can use it): no faces of its own,
// fonts stored in their face, glyph ids equal to code points below 0x10000,
// no bitmaps, no kerning. Tests derive from it and override what they need.
#include "base/font_face.h"

namespace qv::test {

struct FakeFontBackEnd : FontRendererI {
    Face* createFaceFromFile(jx::StringView, int32_t, uint32_t) override { return nullptr; }
    Face* createFaceByName(jx::StringView, uint32_t) override { return nullptr; }
    Font* createFont(Face& face, float size) override {
        auto* font = new Font(&face, size);
        face.addFont(font);
        return font;
    }
    bool rasterizeGlyph(Font&, AsyncGlyphResult&, FontGlyph&, const FaceGlyph&) override { return false; }
    uint32_t mapCodePoint(uint32_t& key, Face&, uint32_t cp) override { return key = cp < 0x10000 ? cp : 0; }
    bool loadGlyphMetrics(Face&, FaceGlyph&) override { return true; }
    int32_t kerning(Face&, uint32_t, uint32_t) override { return 0; }
    TextLayout* createTextLayout(Font&, jx::StringView) override { return nullptr; }
};

} // namespace qv::test
