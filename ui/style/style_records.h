#pragma once
// Value records that a style sheet stores in its pools and tables and that
// computed styles point at: transitions, animations, shadows, filters, font
// features, background layers, border images and gradients.
#include <cstdint>

namespace qv::css {

// Property id of "all", the default transition property.
constexpr uint8_t kPropertyAll = 104;
constexpr uint32_t kIterationInfinite = 0xFFFFFFFFu;

// How a transition or an animation runs over time: kind 0 the jx::Easing
// curve of `timingVariant`, 1 cubic-bezier(x1, y1, x2, y2), 2 step-start,
// 3 step-end, 4 steps(stepCount, jumpTerm).
enum : uint8_t {
    kTimingEasing = 0,
    kTimingCubicBezier = 1,
    kTimingStepStart = 2,
    kTimingStepEnd = 3,
    kTimingSteps = 4
};
// jumpTerm of steps().
enum : uint8_t { kJumpStart = 0, kJumpEnd = 1, kJumpNone = 2, kJumpBoth = 3 };
constexpr uint8_t kTimingVariantLinear = 2;

struct TimingFunction {
    uint8_t timingVariant = kTimingVariantLinear;
    uint8_t kind = kTimingCubicBezier;
    uint8_t jumpTerm = kJumpEnd;
    uint16_t stepCount = 0;
    float x1 = 0.25f, y1 = 0.1f, x2 = 0.25f, y2 = 1.0f; // ease
};

// One item of a transition list.
struct TransitionEntry {
    uint8_t property = kPropertyAll;
    int32_t duration = 0; // ms
    int32_t delay = 0;    // ms, may be negative
    TimingFunction timing;
};

// One item of an animation list.
struct AnimationEntry {
    uint32_t name = 0; // FNV-1a of the @keyframes name, 0 none
    int32_t duration = 0;
    int32_t delay = 0;
    uint32_t iterations = 256; // 1/256 units, kIterationInfinite
    uint8_t direction = 0;     // normal, reverse, alternate, alternate-reverse
    uint8_t fillMode = 0;      // none, forwards, backwards, both
    uint8_t playState = 0;     // 0 running, 1 paused
    TimingFunction timing;
};

// One box-shadow, text-shadow or drop-shadow layer (16 bytes).
struct ShadowValue {
    int16_t offsetX = 0, offsetY = 0, blur = 0, spread = 0;
    uint32_t color = 0xFF000000u;
    uint8_t inset = 0;
};
static_assert(sizeof(ShadowValue) == 16);

// Filter functions: brightness, contrast, grayscale, invert, opacity,
// saturate, sepia, hue-rotate (amount in degrees).
enum : uint8_t {
    kFilterBrightness = 0,
    kFilterContrast = 1,
    kFilterGrayscale = 2,
    kFilterInvert = 3,
    kFilterOpacity = 4,
    kFilterSaturate = 5,
    kFilterSepia = 6,
    kFilterHueRotate = 7,
};
struct FilterFunction {
    uint8_t function = kFilterBrightness;
    float amount = 0;
};

// An OpenType feature setting: the tag's first character in the most
// significant byte, a missing character stored as a space.
struct FontFeatureRecord {
    uint32_t tag = 0;
    int32_t value = 0;
};

// A background image after the first of a background-image list.
struct BackgroundLayer {
    uint32_t imageKey = 0;
    uint32_t reserved = 0;
};

struct BorderImageValue {
    uint32_t imageKey = 0;
    float slice[4] = {100, 100, 100, 100}; // top, right, bottom, left
    float widths[4] = {0, 0, 0, 0};
    float outsets[4] = {0, 0, 0, 0};
    uint8_t slicePercentBits = 0xF;
    uint8_t fill = 0;
    uint8_t repeatMode = 22; // stretch, 23 repeat, 48 round, 49 space
    uint8_t hasWidths = 0;
    uint8_t widthUnits = 0; // two bits per side: 0 px, 1 multiple of the border width, 2 percent
};

// Gradient kinds.
enum : uint8_t { kGradientLinear = 0, kGradientRadial = 1, kGradientConic = 2 };
struct GradientValue {
    uint16_t firstStop = 0;
    uint8_t stopCount = 0;
    uint8_t kind = kGradientLinear;
    float angle = 0;
    float centerX = 50, centerY = 50;
    float sizeX = 100, sizeY = 100;
    uint8_t ellipse = 1;
    uint8_t repeating = 0;
};
struct GradientStop {
    uint32_t color = 0;
    float position = 0; // percent
};

} // namespace qv::css
