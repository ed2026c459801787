#pragma once
// The computed-style values the widget core reads: gaps, gap rules, the
// scroll fade, text alignment and margins. The CSS engine fills them; a
// widget without a style context has no computed style at all.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/font_description.h"
#include "css/style_records.h"
#include "css/style_value.h"

namespace qv::css {

// Rule styles of "column-rule-style" and "row-rule-style".
enum : uint8_t { kRuleUnset = 0, kRuleNone = 1, kRuleSolid = 2 };
// "position" keywords.
enum : uint8_t { kPositionStatic = 32, kPositionRelative = 33, kPositionAbsolute = 34, kPositionFixed = 35 };
// "box-sizing" keywords.
enum : uint8_t { kContentBox = 28, kBorderBox = 29, kPaddingBox = 45 };
// Outline styles the widget core tells apart.
enum : uint8_t { kOutlineUnset = 0, kOutlineNone = 1, kOutlineHidden = 2, kOutlineSolid = 3 };
// Property ids the widget core names: "caret-color", "placeholder-color",
// the four paddings and "all".
enum : uint8_t {
    kPropPaddingTop = 0,
    kPropPaddingRight = 1,
    kPropPaddingBottom = 2,
    kPropPaddingLeft = 3,
    kPropPlaceholderColor = 78,
    kPropCaretColor = 79,
    kPropAll = 104,
};
// Which of the four text values a style sets.
enum : uint8_t { kSetsLetterSpacing = 1, kSetsWordSpacing = 2, kSetsLineHeight = 4, kSetsTextTransform = 8 };

// "text-align" keywords as the widget core tells them apart.
enum : uint8_t { kTextAlignOther = 0, kTextAlignLeft = 1, kTextAlignCenter = 2, kTextAlignRight = 3 };

struct ComputedStyle {
    float columnGap = 0, rowGap = 0;
    bool columnGapSet = false, rowGapSet = false;
    float columnRuleWidth = 0, rowRuleWidth = 0;
    uint32_t columnRuleColor = 0, rowRuleColor = 0;
    uint8_t columnRuleStyle = kRuleUnset, rowRuleStyle = kRuleUnset;
    float scrollFadeSize = -1; // negative: unset
    uint32_t scrollFadeColor = 0;
    bool scrollFadeColorSet = false;
    uint8_t textAlign = kTextAlignOther;
    // top, right, bottom, left
    float margins[4] = {0, 0, 0, 0};
    // left, top, right, bottom
    float borderWidths[4] = {0, 0, 0, 0};
    float opacity = 1.0f;
    // Placement: width and height negative when unset; insets left, top, right, bottom.
    float width = -1, height = -1;
    bool widthPercent = false, heightPercent = false;
    bool borderBox = false;
    float insets[4] = {0, 0, 0, 0};
    bool insetSet[4] = {false, false, false, false};
    bool insetPercent[4] = {false, false, false, false};
    float translateX = 0, translateY = 0;
    float transformAngle = 0;
    float textIndent = 0;
    float filterBlur = 0;
    uint16_t backdropBlur = 0;
    bool willChange = false;
    bool overflowHidden = false;
    // Paint order of a pseudo-element's style against the content: negative
    // under it, 0 between the content and the children, positive over the children.
    int8_t pseudoOrder = 0;

    // left, top, right, bottom
    float padding[4] = {0, 0, 0, 0};
    uint8_t boxSizing = kContentBox;
    uint8_t position = kPositionStatic;
    // Text values handed down to descendants, with kSets* marks.
    float letterSpacing = 0, wordSpacing = 0, lineHeight = 0;
    uint8_t textTransform = 0;
    uint8_t textValuesSet = 0;
    // The style's font: unset when it names none; the family key and style
    // byte name a font face.
    jx::FontDescription font;
    uint32_t fontFamilyKey = 0;
    uint8_t fontStyleByte = 0;
    const ShadowValue* boxShadows = nullptr;
    uint8_t boxShadowCount = 0;
    float outlineWidth = 0, outlineOffset = 0;
    uint8_t outlineStyle = kOutlineUnset;
    bool outlineSet = false;
    // top-left, top-right, bottom-right, bottom-left, with their units.
    float cornerRadii[4] = {0, 0, 0, 0};
    uint8_t cornerUnits[4] = {kUnitPx, kUnitPx, kUnitPx, kUnitPx};
    uint32_t caretColor = 0, placeholderColor = 0;
    uint32_t color = 0;
    bool colorSet = false;
    // The image the style names (a name hash), 0 for none.
    uint32_t imageKey = 0;
    const TransitionEntry* transitions = nullptr;
    uint8_t transitionCount = 0;
    // The style hands text colours, decoration and alignment to the paint props.
    bool hasPaintProps = false;
    // The style names a keyframe animation.
    bool namesAnimation = false;
};

// Whether two styles differ in what lays a widget out: paddings, border
// widths, margins, box sizing, gaps, sizes, position and font.
inline bool layoutValuesDiffer(const ComputedStyle& a, const ComputedStyle& b) {
    auto differ = [](const float* x, const float* y, int n) {
        return std::memcmp(x, y, sizeof(float) * n) != 0;
    };
    return differ(a.padding, b.padding, 4) || differ(a.borderWidths, b.borderWidths, 4) ||
           differ(a.margins, b.margins, 4) || a.boxSizing != b.boxSizing || a.columnGap != b.columnGap ||
           a.rowGap != b.rowGap || a.columnGapSet != b.columnGapSet || a.rowGapSet != b.rowGapSet ||
           a.width != b.width || a.height != b.height || a.widthPercent != b.widthPercent ||
           a.heightPercent != b.heightPercent || a.position != b.position || differ(a.insets, b.insets, 4) ||
           a.font.word != b.font.word || a.font.familyId != b.font.familyId ||
           a.letterSpacing != b.letterSpacing || a.wordSpacing != b.wordSpacing ||
           a.lineHeight != b.lineHeight;
}

// The in-flow width of a ::before style in design pixels: its width when
// set, non-negative and not a percentage; 0 when absolutely or fixed placed.
inline float inFlowWidth(const ComputedStyle& s) {
    if (s.position == kPositionAbsolute || s.position == kPositionFixed) return 0;
    return (s.width >= 0 && !s.widthPercent) ? s.width : 0;
}

// A length of a given unit against a reference length, at a scale.
inline float resolveLength(float value, uint8_t unit, float reference, float scale) {
    return unit == kUnitPercent ? value * reference * 0.01f : value * scale;
}

// Scales the four corner radii (top-left, top-right, bottom-right,
// bottom-left) down together so that no two along a side overlap.
inline void clampCornerRadii(float width, float height, float& tl, float& tr, float& br, float& bl) {
    tl = std::max(tl, 0.0f), tr = std::max(tr, 0.0f), br = std::max(br, 0.0f), bl = std::max(bl, 0.0f);
    float f = 1.0f;
    auto fit = [&f](float side, float sum) {
        if (sum > side && sum > 0) f = std::min(f, std::max(side, 0.0f) / sum);
    };
    fit(width, tl + tr);
    fit(width, bl + br);
    fit(height, tl + bl);
    fit(height, tr + br);
    if (f < 1.0f) tl *= f, tr *= f, br *= f, bl *= f;
}

} // namespace qv::css
