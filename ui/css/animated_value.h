#pragma once
// The arithmetic of CSS transitions and keyframe animations: timing
// functions (easing curves, cubic-bezier, steps), the table of animatable
// properties with their value kinds, and reading, writing and comparing one
// property's value in a computed style by property id. Pure functions, no
// allocation; UI thread callers.
#include <cstdint>
#include <span>

#include "ui/style/computed_style.h"
#include "ui/style/style_records.h"

namespace qv::css {

// ---- timing ----

// The cubic-bezier curve from (0,0) to (1,1) with control points (x1, y1)
// and (x2, y2), at x: exactly 0 for x not above 0 (NaN too), 1 for x >= 1.
double solveCubicBezier(double x1, double y1, double x2, double y2, double x);
// steps(stepCount, jumpTerm) at x (clamped to 0..1).
double evaluateSteps(uint16_t stepCount, uint8_t jumpTerm, double x);
// Transitions: kinds 1 to 4; every other kind (0 included) is linear.
double evaluateTransitionTiming(uint8_t kind, uint8_t jumpTerm, uint16_t stepCount, float x1, float y1,
                                float x2, float y2, double progress);
inline double evaluateTransitionTiming(const TimingFunction& t, double progress) {
    return evaluateTransitionTiming(t.kind, t.jumpTerm, t.stepCount, t.x1, t.y1, t.x2, t.y2, progress);
}
// Keyframe animations: kind 0 applies the jx::Easing curve of timingVariant.
double evaluateTimingFunction(const TimingFunction& timing, double progress);

// ---- the property table ----

enum : uint8_t { kAnimatedNone = 0, kAnimatedColor = 1, kAnimatedNumber = 2, kAnimatedShadows = 3 };
constexpr uint8_t kPropFontSize = 52, kPropBoxShadow = 110, kPropTransform = 74;

bool isAnimatableProperty(uint8_t id);
uint8_t animationValueKind(uint8_t id);
// The 61 animatable ids in the order "all" expands to.
std::span<const uint8_t> allAnimatableProperties();

// ---- where a style keeps a property's value ----

// The storage of one property in a style: null members are what the record
// does not keep for it. Flags are single bytes holding 0 or 1.
struct AnimatedFields {
    uint32_t* color = nullptr;
    float* number = nullptr;
    uint32_t* fontWord = nullptr;     // font-size: 16-bit quarter size in bits 11-26
    uint16_t* quarterUnits = nullptr; // backdrop blur in quarter pixels
    uint8_t* percent = nullptr;       // percent flag
    uint8_t* ownFlag = nullptr;       // own-colour flag of color and icon-color; insets' set flag
    uint8_t* textStyleSet = nullptr;
    const uint8_t* borderStyle = nullptr;     // a border width's side style
    float* pref = nullptr;                    // width, height: pref-width, pref-height
    const uint32_t* decorationLine = nullptr; // text-decoration-color: the line bits
};

// Where the computed style record keeps property `id`.
AnimatedFields animatedFieldsOf(ComputedStyle& style, uint8_t id);

// The encodings, on located fields.
uint32_t getColorField(const AnimatedFields& f);
void setColorField(const AnimatedFields& f, uint8_t id, uint32_t color);
bool colorFieldDiffers(const AnimatedFields& f, uint8_t id, uint32_t color);
float getNumberField(const AnimatedFields& f);
void setNumberField(const AnimatedFields& f, uint8_t id, float value);
bool numberFieldDiffers(const AnimatedFields& f, uint8_t id, float value, bool percent);
bool getPercentField(const AnimatedFields& f);
void setPercentField(const AnimatedFields& f, bool percent);

// ---- accessors by property id ----

uint32_t getColorProperty(const ComputedStyle& style, uint8_t id);
void setColorProperty(ComputedStyle& style, uint8_t id, uint32_t color);
bool colorPropertyDiffers(const ComputedStyle& style, uint8_t id, uint32_t color);
float getNumberProperty(const ComputedStyle& style, uint8_t id);
void setNumberProperty(ComputedStyle& style, uint8_t id, float value);
bool numberPropertyDiffers(const ComputedStyle& style, uint8_t id, float value, bool percent);
bool getPercentFlag(const ComputedStyle& style, uint8_t id);
void setPercentFlag(ComputedStyle& style, uint8_t id, bool percent);
// Exact float comparison where an unordered pair (NaN) counts as equal.
inline bool numbersDiffer(double a, double b) {
    return a < b || a > b;
}

// Whether two styles give a property of that kind different values (an
// unordered pair of numbers counting as equal, percent flags compared).
bool animatedValuesDiffer(uint8_t id, uint8_t kind, const ComputedStyle& a, const ComputedStyle& b);

void interpolateColor(uint32_t& out, uint32_t from, uint32_t to, double t);

// ---- box shadows ----

constexpr uint8_t kMaxAnimatedShadows = 4;

// The layers a box-shadow transition or animation interpolates.
struct ShadowBlend {
    ShadowValue from[kMaxAnimatedShadows];
    ShadowValue to[kMaxAnimatedShadows];
    ShadowValue current[kMaxAnimatedShadows];
    uint8_t fromCount = 0, toCount = 0, currentCount = 0;
    // The keyframe pair the from and to layers were taken from; -1 none.
    int16_t fromFrame = -1, toFrame = -1;

    void init() { *this = ShadowBlend(); }
    void interpolate(double t);
};

// Whether two runs of layers hold the same offsets, blur, spread, colour and inset flag.
bool sameShadowLayers(const ShadowValue* a, const ShadowValue* b, uint8_t count);
// Same layer pointer and count, or equal counts and byte-identical layers.
bool sameBoxShadows(const ComputedStyle& a, const ComputedStyle& b);
bool boxShadowAnimatable(const ComputedStyle& style);
// Copies at most four layers; returns how many.
uint8_t copyBoxShadows(const ComputedStyle& style, ShadowValue* out);

} // namespace qv::css
