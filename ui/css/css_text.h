#pragma once
// Text drawing as the CSS painter calls it (the generated content of
// ::before and ::after): a text-draw record with a font, colour, alignment
// flags and render mode, and the measuring and drawing of one line. The
// CSS engine links below the text library; the text library installs the
// real operations at start-up. Until it does, text measures 0 and draws
// nothing. UI thread.
#include <cstdint>

#include "base/font_face.h"
#include "base/immutable_string.h"

namespace qv {
class DrawList;
}

namespace qv::css {

struct TextDrawParams {
    Font* font = nullptr; // one reference held
    uint32_t colour = 0xFF000000u;
    int32_t flags = 17;      // the text library's alignment and anchor bits
    int32_t renderMode = -1; // -1: the current UI context's text render mode

    TextDrawParams() = default;
    TextDrawParams(const TextDrawParams&) = delete;
    TextDrawParams& operator=(const TextDrawParams&) = delete;
    ~TextDrawParams() { Font::releaseRef(font); }

    // The font reference moves into the record; the render mode is the
    // current one until the caller sets another.
    void initWithFontColorFlagsMode(Font* f, uint32_t c, int32_t flagBits) {
        Font::releaseRef(font);
        font = f, colour = c, flags = flagBits, renderMode = -1;
    }
};

// The operations the text library installs.
struct TextDrawing {
    float (*measureText)(const TextDrawParams& params, jx::StringView text) = nullptr;
    void (*drawText)(DrawList& list, const TextDrawParams& params, float x, float y,
                     jx::StringView text) = nullptr;
};
inline TextDrawing installedTextDrawing;

// The advance width of one line; 0 without a font or text drawing.
inline float measureText(const TextDrawParams& params, jx::StringView text) {
    return params.font && installedTextDrawing.measureText ? installedTextDrawing.measureText(params, text)
                                                           : 0;
}

// Draws one line at (x, y) by the record's flags.
inline void drawText(DrawList& list, const TextDrawParams& params, float x, float y, jx::StringView text) {
    if (params.font && installedTextDrawing.drawText) installedTextDrawing.drawText(list, params, x, y, text);
}

} // namespace qv::css
