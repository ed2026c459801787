#pragma once
// FontRendererDummy: the placeholder back end. It needs no font file: its
// one face maps every character to glyph 0 (whitespace to 0xFFFF), every
// glyph advances 1300 / 2048 of the size, and glyph 0 draws as a hollow box
// standing on the baseline. The font registry holds one and gives out its
// face when no registered face can be found and the caller accepts that.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/font_face.h"

namespace qv {

class FontRendererDummy : public FontRendererI {
public:
    static constexpr uint32_t kAdvance = 1300;

    FontRendererDummy() : face_(this, placeholderKey()) {
        // 0x3F4AACE3 and 0xBE554C72: the box metrics per em.
        face_.setMetrics(0.7917005f, -0.2082994f, 1.0f, false);
    }
    ~FontRendererDummy() override {
        reset();
        std::free(scratch_);
    }
    FontRendererDummy(const FontRendererDummy&) = delete;
    FontRendererDummy& operator=(const FontRendererDummy&) = delete;

    Face& face() { return face_; }
    // Deletes the face's fonts.
    void reset() {
        for (Face::FontEntry& e : face_.fonts()) {
            delete e.font;
            e.font = nullptr;
        }
        face_.fonts().clear();
    }

    Face* createFaceFromFile(jx::StringView, int32_t, uint32_t) override { return nullptr; }
    Face* createFaceByName(jx::StringView, uint32_t) override { return nullptr; }
    TextLayout* createTextLayout(Font&, jx::StringView) override { return nullptr; }

    Font* createFont(Face& face, float size) override {
        auto* font = new Font(&face, size);
        const float ascent = roundHalfAway(face.ascent() * size);
        const float descent = roundHalfAway(face.descent() * size);
        font->setMetrics(ascent, descent, ascent - descent, size / 2048.0f);
        face.addFont(font);
        return font;
    }
    uint32_t mapCodePoint(uint32_t& key, Face&, uint32_t codePoint) override {
        key = isWhitespaceCodePoint(codePoint) ? 0xFFFFu : 0u;
        return key;
    }
    bool loadGlyphMetrics(Face&, FaceGlyph& record) override {
        record.advance = (record.advance & FaceGlyph::kWhitespace) | kAdvance;
        return true;
    }
    int32_t kerning(Face&, uint32_t, uint32_t) override { return 0; }

    bool rasterizeGlyph(Font& font, AsyncGlyphResult& result, FontGlyph& glyph, const FaceGlyph&) override {
        const int32_t rows = int32_t(roundHalfAway(0.9f * font.ascent()));
        const int32_t columns = int32_t(roundHalfAway(0.495f * font.ascent()));
        const int32_t border = std::max(1, int32_t(roundHalfAway(0.05f * font.lineHeight())));
        if (rows <= 0 || columns <= 0) return false;
        const size_t n = size_t(rows) * size_t(columns);
        if (n >= capacity_) {
            auto* grown = static_cast<uint8_t*>(std::realloc(scratch_, 2 * n));
            if (!grown) return false;
            scratch_ = grown;
            capacity_ = 2 * n;
        }
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < columns; ++x) {
                const bool edge = y < border || y >= rows - border || x < border || x >= columns - border;
                scratch_[size_t(y) * size_t(columns) + size_t(x)] = edge ? 255 : 0;
            }
        result = AsyncGlyphResult{};
        result.pixels = scratch_;
        result.width = uint32_t(columns);
        result.height = uint32_t(rows);
        result.stride = uint32_t(columns);
        result.bearingX = 0;
        result.bearingY = int16_t(-rows);
        glyph.bearingX = result.bearingX;
        glyph.bearingY = result.bearingY;
        return true;
    }

    static float roundHalfAway(float v) { return std::round(v); }

private:
    // Size bits all set (family id + 1 = 0xFFFF), default style fields.
    static uint32_t placeholderKey() {
        jx::FontDescription d;
        d.word = jx::FontDescription::kSizeMask;
        d.fillDefaults();
        return d.word;
    }

    Face face_;
    uint8_t* scratch_ = nullptr;
    size_t capacity_ = 0;
};

} // namespace qv
