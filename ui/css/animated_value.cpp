// The animatable property table and the value accessors by property id.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/color.h"
#include "ui/css/animated_value.h"

namespace qv::css {

namespace {

constexpr uint8_t kAnimatable[] = {50, 40, 18, 19, 20, 21, 31, 35, 38,  77,  69, 0,  1,  2,  3,  4,
                                   5,  6,  7,  8,  9,  10, 11, 12, 13,  14,  15, 16, 17, 30, 33, 34,
                                   37, 26, 27, 28, 29, 70, 58, 71, 74,  82,  83, 84, 85, 86, 87, 88,
                                   89, 90, 93, 52, 96, 97, 98, 99, 100, 101, 65, 66, 110};
static_assert(sizeof(kAnimatable) == 61);

constexpr uint8_t kPropertyCountTable = 120;
constexpr uint8_t kPropColor = 50, kPropTextDecorationColor = 69, kPropIconColor = 77;
constexpr uint8_t kPropTextIndent = 58, kPropDecorationThickness = 70, kPropOpacity = 71;
constexpr uint8_t kPropBackdropBlur = 93, kPropTop = 96, kPropBottom = 99, kPropWidth = 100;
constexpr uint8_t kPropHeight = 101, kPropBorderTopWidth = 14, kPropBorderLeftWidth = 17;
constexpr uint8_t kStyleNone = 0, kStyleHidden = 36;
constexpr float kMaxFontSize = 16383.75f;

constexpr std::array<uint8_t, kPropertyCountTable> makeKinds() {
    std::array<uint8_t, kPropertyCountTable> k{};
    for (uint8_t id : kAnimatable) k[id] = kAnimatedNumber;
    for (uint8_t id : {18, 19, 20, 21, 31, 35, 38, 40, 50, 69, 77}) k[id] = kAnimatedColor;
    k[75] = k[76] = kAnimatedNumber;
    k[kPropBoxShadow] = kAnimatedShadows;
    return k;
}
constexpr std::array<uint8_t, kPropertyCountTable> kKinds = makeKinds();

constexpr std::array<bool, kPropertyCountTable> makeAnimatable() {
    std::array<bool, kPropertyCountTable> a{};
    for (uint8_t id : kAnimatable) a[id] = true;
    return a;
}
constexpr std::array<bool, kPropertyCountTable> kIsAnimatable = makeAnimatable();

bool isSet(const uint8_t* flag) {
    return !flag || *flag != 0;
}
bool textColorId(uint8_t id) {
    return id == kPropColor || id == kPropTextDecorationColor || id == kPropIconColor;
}
bool borderWidthId(uint8_t id) {
    return id >= kPropBorderTopWidth && id <= kPropBorderLeftWidth;
}
bool insetId(uint8_t id) {
    return id >= kPropTop && id <= kPropBottom;
}
// Clamped to 0..16383.75 and truncated to quarter pixels.
uint16_t fontQuarters(float value) {
    if (!(value > 0)) return 0;
    return uint16_t(std::min(value, kMaxFontSize) * 4.0f);
}
uint16_t blurQuarters(float value) {
    const float q = 4.0f * value;
    if (!(q > -0.5f)) return 0;
    if (q >= 65534.5f) return 0xFFFF;
    return uint16_t(q + 0.5f);
}
float clampOpacity(float v) {
    return std::isnan(v) ? v : std::clamp(v, 0.0f, 1.0f);
}
// Border widths read 0 while their side's style is none or hidden.
bool borderSuppressed(const AnimatedFields& f, uint8_t id) {
    return borderWidthId(id) && f.borderStyle &&
           (*f.borderStyle == kStyleNone || *f.borderStyle == kStyleHidden);
}

// The properties that live in one field of their own (and its flags).
void locateSingleField(ComputedStyle& s, uint8_t id, AnimatedFields& f) {
    switch (id) {
    case 12:
        f.number = &s.rowGap;
        break;
    case 13:
        f.number = &s.columnGap;
        break;
    case 30:
        f.number = &s.outlineWidth;
        break;
    case 31:
        f.color = &s.outlineColor;
        break;
    case 33:
        f.number = &s.outlineOffset;
        break;
    case 34:
        f.number = &s.columnRuleWidth;
        break;
    case 35:
        f.color = &s.columnRuleColor;
        break;
    case 37:
        f.number = &s.rowRuleWidth;
        break;
    case 38:
        f.color = &s.rowRuleColor;
        break;
    case 40:
        f.color = &s.backgroundColor;
        break;
    case kPropColor:
        f.color = &s.color, f.ownFlag = &s.colorSet, f.textStyleSet = &s.textStyleSet;
        break;
    case kPropFontSize:
        f.fontWord = &s.fontBits;
        break;
    case kPropTextIndent:
        f.number = &s.textIndent, f.textStyleSet = &s.textStyleSet;
        break;
    case 65:
        f.number = &s.backgroundPositionX, f.percent = &s.backgroundPositionXIsPercent;
        break;
    case 66:
        f.number = &s.backgroundPositionY, f.percent = &s.backgroundPositionYIsPercent;
        break;
    case kPropTextDecorationColor:
        f.color = &s.textDecorationColor, f.textStyleSet = &s.textStyleSet,
        f.decorationLine = &s.textDecoration;
        break;
    case kPropDecorationThickness:
        f.number = &s.textDecorationThickness, f.textStyleSet = &s.textStyleSet;
        break;
    case kPropOpacity:
        f.number = &s.opacity;
        break;
    case kPropTransform:
        f.number = &s.rotate;
        break;
    case 75:
        f.number = &s.prefWidth;
        break;
    case 76:
        f.number = &s.prefHeight;
        break;
    case kPropIconColor:
        f.color = &s.iconColor, f.ownFlag = &s.iconColorSet, f.textStyleSet = &s.textStyleSet;
        break;
    case 90:
        f.number = &s.filterBlur;
        break;
    case kPropBackdropBlur:
        f.quarterUnits = &s.backdropBlur;
        break;
    case kPropWidth:
        f.number = &s.width, f.percent = &s.widthIsPercent, f.pref = &s.prefWidth;
        break;
    case kPropHeight:
        f.number = &s.height, f.percent = &s.heightIsPercent, f.pref = &s.prefHeight;
        break;
    default:
        break;
    }
}

} // namespace

bool isAnimatableProperty(uint8_t id) {
    return id < kPropertyCountTable && kIsAnimatable[id];
}
uint8_t animationValueKind(uint8_t id) {
    return id < kPropertyCountTable ? kKinds[id] : uint8_t(kAnimatedNone);
}
std::span<const uint8_t> allAnimatableProperties() {
    return kAnimatable;
}

// ---- the record's layout ----

AnimatedFields animatedFieldsOf(ComputedStyle& s, uint8_t id) {
    AnimatedFields f;
    // Sides in property order: top, right, bottom, left.
    float* const paddings[4] = {&s.paddingTop, &s.paddingRight, &s.paddingBottom, &s.paddingLeft};
    float* const margins[4] = {&s.marginTop, &s.marginRight, &s.marginBottom, &s.marginLeft};
    float* const sizes[4] = {&s.minWidth, &s.minHeight, &s.maxWidth, &s.maxHeight};
    float* const borderWidths[4] = {&s.borderTopWidth, &s.borderRightWidth, &s.borderBottomWidth,
                                    &s.borderLeftWidth};
    const uint8_t* const borderStyles[4] = {&s.borderTopStyle, &s.borderRightStyle, &s.borderBottomStyle,
                                            &s.borderLeftStyle};
    uint32_t* const borderColors[4] = {&s.borderTopColor, &s.borderRightColor, &s.borderBottomColor,
                                       &s.borderLeftColor};
    // Corners: top-left, top-right, bottom-right, bottom-left.
    float* const radii[4] = {&s.borderTopLeftRadius, &s.borderTopRightRadius, &s.borderBottomRightRadius,
                             &s.borderBottomLeftRadius};
    uint8_t* const radiusPercent[4] = {&s.borderTopLeftRadiusIsPercent, &s.borderTopRightRadiusIsPercent,
                                       &s.borderBottomRightRadiusIsPercent,
                                       &s.borderBottomLeftRadiusIsPercent};
    // Insets in property order: top, left, right, bottom.
    float* const insets[4] = {&s.top, &s.left, &s.right, &s.bottom};
    uint8_t* const insetPercent[4] = {&s.topIsPercent, &s.leftIsPercent, &s.rightIsPercent,
                                      &s.bottomIsPercent};
    uint8_t* const insetSet[4] = {&s.topSet, &s.leftSet, &s.rightSet, &s.bottomSet};
    // The transform channels: translate x/y, scale x/y, origin x/y, skew x/y.
    float* const channels[8] = {&s.translateX,       &s.translateY,       &s.scaleX, &s.scaleY,
                                &s.transformOriginX, &s.transformOriginY, &s.skewX,  &s.skewY};
    uint8_t* const channelPercent[8] = {
        &s.translateXIsPercent,       &s.translateYIsPercent,       nullptr, nullptr,
        &s.transformOriginXIsPercent, &s.transformOriginYIsPercent, nullptr, nullptr};
    if (id <= 3) {
        f.number = paddings[id];
    } else if (id <= 7) {
        f.number = margins[id - 4];
    } else if (id <= 11) {
        f.number = sizes[id - 8];
    } else if (borderWidthId(id)) {
        f.number = borderWidths[id - kPropBorderTopWidth];
        f.borderStyle = borderStyles[id - kPropBorderTopWidth];
    } else if (id >= 18 && id <= 21) {
        f.color = borderColors[id - 18];
    } else if (id >= 26 && id <= 29) {
        f.number = radii[id - 26];
        f.percent = radiusPercent[id - 26];
    } else if (id >= 82 && id <= 89) {
        f.number = channels[id - 82];
        f.percent = channelPercent[id - 82];
    } else if (insetId(id)) {
        f.number = insets[id - kPropTop];
        f.percent = insetPercent[id - kPropTop];
        f.ownFlag = insetSet[id - kPropTop];
    } else {
        locateSingleField(s, id, f);
    }
    return f;
}

// ---- encodings ----

uint32_t getColorField(const AnimatedFields& f) {
    return f.color ? *f.color : 0;
}

void setColorField(const AnimatedFields& f, uint8_t id, uint32_t color) {
    if (!f.color) return;
    *f.color = color;
    if ((id == kPropColor || id == kPropIconColor) && f.ownFlag) *f.ownFlag = 1;
    if (textColorId(id) && f.textStyleSet) *f.textStyleSet = 1;
}

bool colorFieldDiffers(const AnimatedFields& f, uint8_t id, uint32_t color) {
    if (!f.color) return false;
    if (*f.color != color) return true;
    if ((id == kPropColor || id == kPropIconColor) && !isSet(f.ownFlag)) return true;
    return textColorId(id) && !isSet(f.textStyleSet);
}

float getNumberField(const AnimatedFields& f) {
    if (f.fontWord)
        return float((*f.fontWord & jx::FontDescription::kSizeMask) >> jx::FontDescription::kSizeShift) /
               4.0f;
    if (f.quarterUnits) return float(*f.quarterUnits) / 4.0f;
    return f.number ? *f.number : 0.0f;
}

void setNumberField(const AnimatedFields& f, uint8_t id, float value) {
    if (f.fontWord) {
        *f.fontWord = (*f.fontWord & ~jx::FontDescription::kSizeMask) |
                      (uint32_t(fontQuarters(value)) << jx::FontDescription::kSizeShift);
        return;
    }
    if (f.quarterUnits) {
        *f.quarterUnits = blurQuarters(value);
        return;
    }
    if (!f.number) return;
    if (borderSuppressed(f, id)) value = 0;
    if (id == kPropOpacity) value = clampOpacity(value);
    *f.number = value;
    if ((id == kPropTextIndent || id == kPropDecorationThickness) && f.textStyleSet) *f.textStyleSet = 1;
    if (insetId(id) && f.ownFlag) *f.ownFlag = 1;
    if ((id == kPropWidth || id == kPropHeight) && f.pref) *f.pref = value;
}

bool numberFieldDiffers(const AnimatedFields& f, uint8_t id, float value, bool percent) {
    if (getPercentField(f) != percent) return true;
    if (id > kPropHeight) return false;
    if (f.fontWord) return numbersDiffer(getNumberField(f), float(fontQuarters(value)) / 4.0f);
    if (f.quarterUnits) return numbersDiffer(value, getNumberField(f));
    if (!f.number) return false;
    const float stored = *f.number;
    if (borderWidthId(id)) return numbersDiffer(stored, borderSuppressed(f, id) ? 0.0f : value);
    if (id == kPropTextIndent || id == kPropDecorationThickness)
        return numbersDiffer(stored, value) || !isSet(f.textStyleSet);
    if (id == kPropOpacity) return numbersDiffer(stored, clampOpacity(value));
    if (insetId(id)) return numbersDiffer(stored, value) || !isSet(f.ownFlag);
    if (id == kPropWidth || id == kPropHeight)
        return numbersDiffer(stored, value) || (f.pref && numbersDiffer(*f.pref, value));
    return numbersDiffer(stored, value);
}

bool getPercentField(const AnimatedFields& f) {
    return f.percent && *f.percent != 0;
}

void setPercentField(const AnimatedFields& f, bool percent) {
    if (f.percent) *f.percent = percent ? 1 : 0;
}

// ---- by property id ----

namespace {
AnimatedFields fieldsOf(const ComputedStyle& s, uint8_t id) {
    // Reading through the same locator as writing.
    return animatedFieldsOf(const_cast<ComputedStyle&>(s), id);
}
} // namespace

uint32_t getColorProperty(const ComputedStyle& s, uint8_t id) {
    return animationValueKind(id) == kAnimatedColor ? getColorField(fieldsOf(s, id)) : 0;
}
void setColorProperty(ComputedStyle& s, uint8_t id, uint32_t color) {
    if (animationValueKind(id) == kAnimatedColor) setColorField(animatedFieldsOf(s, id), id, color);
}
bool colorPropertyDiffers(const ComputedStyle& s, uint8_t id, uint32_t color) {
    return animationValueKind(id) == kAnimatedColor && colorFieldDiffers(fieldsOf(s, id), id, color);
}
float getNumberProperty(const ComputedStyle& s, uint8_t id) {
    return animationValueKind(id) == kAnimatedNumber ? getNumberField(fieldsOf(s, id)) : 0.0f;
}
void setNumberProperty(ComputedStyle& s, uint8_t id, float value) {
    if (animationValueKind(id) == kAnimatedNumber) setNumberField(animatedFieldsOf(s, id), id, value);
}
bool numberPropertyDiffers(const ComputedStyle& s, uint8_t id, float value, bool percent) {
    if (animationValueKind(id) != kAnimatedNumber) return percent;
    return numberFieldDiffers(fieldsOf(s, id), id, value, percent);
}
bool getPercentFlag(const ComputedStyle& s, uint8_t id) {
    return animationValueKind(id) == kAnimatedNumber && getPercentField(fieldsOf(s, id));
}
void setPercentFlag(ComputedStyle& s, uint8_t id, bool percent) {
    if (animationValueKind(id) == kAnimatedNumber) setPercentField(animatedFieldsOf(s, id), percent);
}

bool animatedValuesDiffer(uint8_t id, uint8_t kind, const ComputedStyle& a, const ComputedStyle& b) {
    switch (kind) {
    case kAnimatedColor:
        return getColorProperty(a, id) != getColorProperty(b, id);
    case kAnimatedNumber:
        return numbersDiffer(getNumberProperty(a, id), getNumberProperty(b, id)) ||
               getPercentFlag(a, id) != getPercentFlag(b, id);
    case kAnimatedShadows:
        return !sameBoxShadows(a, b);
    default:
        return false;
    }
}

void interpolateColor(uint32_t& out, uint32_t from, uint32_t to, double t) {
    out = jx::mixColors(jx::Color::fromPacked(from), jx::Color::fromPacked(to), t).packed();
}

// ---- box shadows ----

namespace {
bool sameLayer(const ShadowValue& a, const ShadowValue& b) {
    return a.offsetX == b.offsetX && a.offsetY == b.offsetY && a.blur == b.blur && a.spread == b.spread &&
           a.color == b.color && a.inset == b.inset;
}
int16_t lerpRounded(int16_t a, int16_t b, double t) {
    const double v = double(a) + t * (double(b) - double(a));
    const double r = v < 0 ? v - 0.5 : v + 0.5;
    if (!(r > -32768.0)) return -32768;
    if (r >= 32767.0) return 32767;
    return int16_t(r);
}
} // namespace

void ShadowBlend::interpolate(double t) {
    currentCount = std::max(fromCount, toCount);
    for (uint8_t i = 0; i < currentCount; ++i) {
        const ShadowValue zero{0, 0, 0, 0, 0, 0};
        const ShadowValue& a = i < fromCount ? from[i] : zero;
        const ShadowValue& b = i < toCount ? to[i] : zero;
        ShadowValue& c = current[i];
        c.offsetX = lerpRounded(a.offsetX, b.offsetX, t);
        c.offsetY = lerpRounded(a.offsetY, b.offsetY, t);
        c.blur = lerpRounded(a.blur, b.blur, t);
        c.spread = lerpRounded(a.spread, b.spread, t);
        interpolateColor(c.color, a.color, b.color, t);
        c.inset = i < toCount ? b.inset : a.inset;
    }
}

bool sameBoxShadows(const ComputedStyle& a, const ComputedStyle& b) {
    if (a.boxShadowCount != b.boxShadowCount) return false;
    if (a.boxShadows == b.boxShadows) return true;
    if (!a.boxShadows || !b.boxShadows) return a.boxShadowCount == 0;
    return sameShadowLayers(a.boxShadows, b.boxShadows, a.boxShadowCount);
}

bool sameShadowLayers(const ShadowValue* a, const ShadowValue* b, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i)
        if (!sameLayer(a[i], b[i])) return false;
    return true;
}

bool boxShadowAnimatable(const ComputedStyle& s) {
    return s.boxShadowCount <= kMaxAnimatedShadows;
}

uint8_t copyBoxShadows(const ComputedStyle& s, ShadowValue* out) {
    if (!s.boxShadows || s.boxShadowCount == 0) return 0;
    const uint8_t n = std::min(s.boxShadowCount, kMaxAnimatedShadows);
    std::copy(s.boxShadows, s.boxShadows + n, out);
    return n;
}

} // namespace qv::css
