#pragma once
// The resolved style of one widget, or of one of its two pseudo-elements,
// for one combination of state bits: every supported property reduced to a
// plain field. The value part (every field up to and including
// `ownsTransitions`) has no gaps and is compared byte for byte; a record
// built with `initComputedStyle` or copied from another starts with every
// byte of it defined.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/font_description.h"
#include "ui/style/style_defaults.h"
#include "ui/style/style_records.h"
#include "ui/style/style_value.h"

namespace qv {
struct PaintProps;
}

namespace qv::css {

class StyleSheet;

// Keyword ids the record stores and its readers tell apart.
enum : uint8_t {
    kKwNone = 0,
    kKwAuto = 1,
    kKwSolid = 2,
    kKwDashed = 3,
    kKwDotted = 4,
    kKwLeft = 5,
    kKwCenter = 6,
    kKwRight = 7,
    kKwNormal = 8,
    kKwBold = 9,
    kKwItalic = 10,
    kKwUnderline = 11,
    kKwOverline = 18,
    kKwLineThrough = 19,
    kKwDouble = 20,
    kKwZigzag = 21,
    kKwRepeat = 23,
    kKwContentBox = 28,
    kKwBorderBox = 29,
    kKwStatic = 32,
    kKwRelative = 33,
    kKwAbsolute = 34,
    kKwFixed = 35,
    kKwHidden = 36,
    kKwVisible = 37,
    kKwPaddingBox = 45,
};
// Older names the widget core uses for "position" and "box-sizing".
enum : uint8_t { kPositionStatic = 32, kPositionRelative = 33, kPositionAbsolute = 34, kPositionFixed = 35 };
enum : uint8_t { kContentBox = 28, kBorderBox = 29, kPaddingBox = 45 };
// Property ids the widget core names.
enum : uint8_t {
    kPropPaddingTop = 0,
    kPropPaddingRight = 1,
    kPropPaddingBottom = 2,
    kPropPaddingLeft = 3,
    kPropPlaceholderColor = 78,
    kPropCaretColor = 79,
    kPropAll = 104,
};

struct ComputedStyle {
    float paddingLeft = 0, paddingTop = 0, paddingRight = 0, paddingBottom = 0;
    float marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    float minWidth = -1, minHeight = -1, maxWidth = -1, maxHeight = -1;
    uint32_t boxSizing = kKwContentBox;
    float borderTopWidth = 0, borderRightWidth = 0, borderBottomWidth = 0, borderLeftWidth = 0;
    uint32_t borderTopColor = 0, borderRightColor = 0, borderBottomColor = 0, borderLeftColor = 0;
    uint8_t borderTopStyle = 0, borderRightStyle = 0, borderBottomStyle = 0, borderLeftStyle = 0;
    float borderTopLeftRadius = 0, borderTopRightRadius = 0, borderBottomRightRadius = 0,
          borderBottomLeftRadius = 0;
    uint8_t borderTopLeftRadiusIsPercent = 0, borderTopRightRadiusIsPercent = 0,
            borderBottomRightRadiusIsPercent = 0, borderBottomLeftRadiusIsPercent = 0;
    float outlineWidth = 0;
    uint32_t outlineColor = 0;
    uint32_t outlineStyle = 0;
    float outlineOffset = 0;
    uint32_t backgroundColor = 0;
    uint32_t backgroundImage = 0;
    uint32_t backgroundRepeat = kKwRepeat;
    const GradientStop* gradientStops = nullptr;
    float gradientAngle = 0, gradientCenterX = 50, gradientCenterY = 50, gradientSizeX = 100,
          gradientSizeY = 100;
    uint8_t gradientKind = 0, hasGradient = 0, gradientEllipse = 1, gradientRepeating = 0;
    float backgroundPositionX = 0, backgroundPositionY = 0;
    uint32_t backgroundOrigin = kKwPaddingBox;
    uint32_t backgroundClip = kKwBorderBox;
    uint32_t backgroundSizeMode = 1;
    float backgroundSizeX = -1, backgroundSizeY = -1;
    uint32_t color = 0xff000000u;
    uint32_t caretColor = 0;
    uint32_t fontBits = 0;
    uint16_t fontFamily = 0xFFFF;
    uint16_t fontFamilyPad = 0; // keeps the value part free of gaps
    uint32_t textDecoration = 0;
    uint32_t textDecorationColor = 0;
    float textDecorationThickness = 0;
    float textIndent = 0, letterSpacing = 0, wordSpacing = 0, lineHeight = 0;
    float opacity = 1;
    float rowGap = 0, columnGap = 0;
    float columnRuleWidth = 0;
    uint32_t columnRuleColor = 0;
    uint32_t columnRuleStyle = 0;
    float rowRuleWidth = 0;
    uint32_t rowRuleColor = 0;
    uint32_t rowRuleStyle = 0;
    uint32_t contentCodepoint = 0;
    uint32_t contentAttr = 0;
    float rotate = 0;
    float prefWidth = -1, prefHeight = -1;
    uint32_t iconColor = 0;
    uint32_t placeholderColor = 0;
    float scrollFadeSize = -1;
    uint32_t scrollFadeColor = 0;
    float translateX = 0, translateY = 0, scaleX = 1, scaleY = 1, transformOriginX = 50,
          transformOriginY = 50, skewX = 0, skewY = 0;
    float filterBlur = 0;
    uint32_t backgroundBlendModes = 0;
    const FilterFunction* filterFunctions = nullptr;
    uint64_t fontFeatures = 0;
    const ShadowValue* dropShadows = nullptr;
    const BackgroundLayer* backgroundLayers = nullptr;
    uint32_t position = kKwStatic;
    uint32_t overflow = kKwVisible;
    float top = 0, left = 0, right = 0, bottom = 0;
    uint8_t topIsPercent = 0, leftIsPercent = 0, rightIsPercent = 0, bottomIsPercent = 0;
    uint8_t topSet = 0, leftSet = 0, rightSet = 0, bottomSet = 0;
    float width = -1, height = -1;
    const TransitionEntry* transitions = nullptr;
    const ShadowValue* boxShadows = nullptr;
    const ShadowValue* textShadows = nullptr;
    const BorderImageValue* borderImage = nullptr;
    const AnimationEntry* animations = nullptr;
    const StyleSheet* animationSheet = nullptr;
    uint8_t gradientStopCount = 0, filterFunctionCount = 0, fontFeatureCount = 0, dropShadowCount = 0,
            backgroundLayerCount = 0, transitionCount = 0, textShadowCount = 0, boxShadowCount = 0,
            animationCount = 0;
    int8_t zIndex = 0;
    uint8_t textAlign = 0;
    uint8_t textTransform = 0;
    uint8_t colorSet = 0;
    uint8_t colorSpecified = 0;
    uint16_t backdropBlur = 0;
    uint8_t willChange = 0;
    uint8_t iconColorSet = 0, scrollFadeColorSet = 0, letterSpacingSet = 0, wordSpacingSet = 0,
            lineHeightSet = 0, textTransformSet = 0, textShadowSet = 0, rowGapSet = 0, columnGapSet = 0;
    uint8_t textStyleSet = 0;
    uint8_t hasContent = 0;
    uint8_t backgroundPositionXIsPercent = 0, backgroundPositionYIsPercent = 0, backgroundSizeXIsPercent = 0,
            backgroundSizeYIsPercent = 0, translateXIsPercent = 0, translateYIsPercent = 0,
            transformOriginXIsPercent = 1, transformOriginYIsPercent = 1, widthIsPercent = 0,
            heightIsPercent = 0;
    uint8_t ownsAnimations = 0, ownsTransitions = 0;
    // Not compared:
    int32_t refCount = 0;
    uint16_t poolIndex = 0xFFFF;

    // Writes one property's value by the property's row (see computed_style.cpp).
    void applyValue(uint8_t property, StyleValue value);
    // Copies the fields of one property from another record.
    void copyProperty(uint8_t property, const ComputedStyle& source);
    // The value parts are equal byte for byte.
    bool equals(const ComputedStyle& other) const;

    jx::FontDescription font() const {
        jx::FontDescription d;
        d.word = fontBits;
        d.familyId = fontFamily;
        return d;
    }
    bool setsFont() const { return fontBits != 0 || fontFamily != 0xFFFF; }

    // The style's colour when it sets one, else the parent's when that
    // sets one, else the defaults' text colour.
    static uint32_t resolveTextColor(const ComputedStyle& style, const ComputedStyle* parent,
                                     const StyleDefaults& defaults) {
        if (style.colorSet) return style.color;
        if (parent && parent->colorSet) return parent->color;
        return defaults.textColor;
    }
    // 1 left, 2 centre, 3 right by the style's text-align, else the defaults'.
    static int32_t resolveAlignMode(const ComputedStyle& style, const StyleDefaults& defaults) {
        if (style.textAlign == kKwLeft) return 1;
        if (style.textAlign == kKwCenter) return 2;
        if (style.textAlign == kKwRight) return 3;
        return defaults.textAlign;
    }
    // (css_icon_paint.cpp) Text colour, icon colour (as the second colour), decoration lines
    // added to the enclosing ones, alignment and the text shadows (in
    // unscaled pixels) into the props.
    void fillPaintProps(PaintProps& props, float scale) const;
};

// Bytes of the value part: every field before `refCount`.
constexpr size_t kComputedStyleValueBytes = offsetof(ComputedStyle, refCount);
static_assert(kComputedStyleValueBytes == 512, "the value part has no gaps");

// The read-only record of initial values.
inline constexpr ComputedStyle kInitialComputedStyle{};

// Writes the initial values into every byte of a record slot.
inline void initComputedStyle(ComputedStyle& style) {
    std::memcpy(static_cast<void*>(&style), &kInitialComputedStyle, sizeof(ComputedStyle));
}
// Copies one record into another, value part and all.
inline void copyComputedStyle(ComputedStyle& to, const ComputedStyle& from) {
    std::memcpy(static_cast<void*>(&to), &from, sizeof(ComputedStyle));
}

// Whether two styles differ in what lays a widget out: paddings, border
// widths, margins, box sizing, gaps, sizes, position, insets, font and the
// text metrics.
inline bool layoutValuesDiffer(const ComputedStyle& a, const ComputedStyle& b) {
    auto differ = [&a, &b](size_t from, size_t to) {
        return std::memcmp(reinterpret_cast<const char*>(&a) + from, reinterpret_cast<const char*>(&b) + from,
                           to - from) != 0;
    };
    return differ(offsetof(ComputedStyle, paddingLeft), offsetof(ComputedStyle, boxSizing) + 4) ||
           differ(offsetof(ComputedStyle, borderTopWidth), offsetof(ComputedStyle, borderTopColor)) ||
           a.rowGap != b.rowGap || a.columnGap != b.columnGap || a.rowGapSet != b.rowGapSet ||
           a.columnGapSet != b.columnGapSet || a.width != b.width || a.height != b.height ||
           a.widthIsPercent != b.widthIsPercent || a.heightIsPercent != b.heightIsPercent ||
           a.position != b.position || differ(offsetof(ComputedStyle, top), offsetof(ComputedStyle, width)) ||
           a.fontBits != b.fontBits || a.fontFamily != b.fontFamily || a.letterSpacing != b.letterSpacing ||
           a.wordSpacing != b.wordSpacing || a.lineHeight != b.lineHeight;
}

// The in-flow width of a ::before style in design pixels: its width when
// set, non-negative and not a percentage; 0 when absolutely or fixed placed.
inline float inFlowWidth(const ComputedStyle& s) {
    if (s.position == kKwAbsolute || s.position == kKwFixed) return 0;
    return (s.width >= 0 && !s.widthIsPercent) ? s.width : 0;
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
