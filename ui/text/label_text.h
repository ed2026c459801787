#pragma once
// LabelText: the text record of a single-line label (and of the edit
// field's placeholder). It caches the measured size of the shown text,
// applies the text transform, shows only the part after the first newline
// on request, fits the height to chosen font metrics, and paints with an
// ellipsis when the text does not fit, horizontally or rotated.
#include <cstdint>

#include "base/font_description.h"
#include "base/immutable_string.h"
#include "base/rect.h"
#include "ui/text/text_draw.h"

namespace qv {

class DrawList;

enum LabelTextDirection : int32_t { kTextHorizontal = 0, kTextUp = 1, kTextDown = 2 };
enum LabelTextVertFit : int32_t { kFitFull = 0, kFitDescentAscent = 1, kFitBaselineAscent = 2 };
enum LabelEllipsisMode : uint8_t { kEllipsisEnd = 0, kEllipsisStart = 1 };
// Computed text transforms.
enum : uint8_t { kTransformUpper = 38, kTransformLower = 39, kTransformCapitalize = 40 };

// Upper case, lower case or capitalize (ASCII a to z raised at the start
// and after tab, LF, FF, CR and space); other transforms copy the text.
jx::ImmutableString transformLabelText(const jx::ImmutableString& text, uint8_t transform);

// Draws a line at the origin in a direction: "up" rotates by -pi/2 about the
// origin, "down" by +pi/2 about (origin.x + line height, origin.y).
void drawTextWithDirection(DrawList& list, const TextDrawParams& p, float x, float y, jx::StringView text,
                           int32_t direction);

struct LabelText {
    LabelText() = default;
    LabelText(const LabelText&) = delete;
    LabelText& operator=(const LabelText&) = delete;
    ~LabelText();

    void setText(const jx::ImmutableString& text);
    void applyTransform();
    // The registry's font for the description (lookup flags 7).
    void setFontDescription(const jx::FontDescription& description);
    // Takes over one reference; true when the font changed (the cache is dropped).
    bool replaceFont(Font* font);
    void updateLayout();
    void dropCache() { cachedWidth = cachedHeight = 0; }
    // The origin of the shown text in the content rectangle.
    void textOrigin(const jx::Rect& content, const jx::Rect& align, int32_t defaultAlign, int32_t& x,
                    int32_t& y) const;
    void paint(DrawList& list, const jx::Rect& content, const jx::Rect& align, uint32_t colour,
               uint32_t decorationFlags, uint32_t decorationColour, float decorationThickness,
               int32_t defaultAlign, int32_t mode);
    void paintIn(DrawList& list, const jx::Rect& rect, uint32_t colour, int32_t defaultAlign, int32_t mode) {
        paint(list, rect, rect, colour, 0, 0, 0, defaultAlign, mode);
    }
    // The shown text, up to its terminating zero byte.
    jx::StringView shown() const;
    // Render mode, spacings, shaping mode and the style's face: a live face
    // handle gives its feature list, and shaping mode 0 becomes 2.
    void styleParams(TextDrawParams& p) const;
    bool transformApplies() const {
        return textTransform >= kTransformUpper && textTransform <= kTransformCapitalize;
    }

    Font* font = nullptr;
    jx::ImmutableString text;
    const char* shownText = nullptr; // into text or transformedText; null: the source's start
    int32_t cachedWidth = 0;
    int32_t cachedHeight = 0; // 0: the cache is empty
    int32_t textAlign = 0;
    int32_t textDirection = kTextHorizontal;
    int32_t textVertFit = kFitFull;
    uint8_t ellipsisMode = kEllipsisEnd;
    uint8_t startAtNewline = 0;
    uint16_t faceHandle = 0; // the style's face: its font feature list (css::FontFeatureTable), 0 none
    int32_t verticalOffset = 0;
    float letterSpacing = 0;
    float wordSpacing = 0;
    int32_t renderMode = 2;
    float lineHeightFactor = 0;
    uint8_t textTransform = 0;
    uint8_t shapingMode = 0;
    uint8_t alternatesSeen = 0;
    jx::ImmutableString transformedText;

private:
    const jx::ImmutableString& source() const;
    void measureParams(TextDrawParams& p, int32_t flags) const;
};

} // namespace qv
