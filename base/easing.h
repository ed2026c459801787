#pragma once
// Easing curves: the 44 shapes animations follow, selected by value (and, in
// resource text, by name). Each curve maps progress x (normally 0..1, not
// clamped) to the eased value.
#include <cstdint>
#include <string_view>

namespace jx {

enum class Easing : uint8_t {
    Default,
    Step,
    Linear,
    SmoothStep,
    EaseInQuad,
    EaseOutQuad,
    EaseInOutQuad,
    EaseOutInQuad,
    EaseInCubic,
    EaseOutCubic,
    EaseInOutCubic,
    EaseOutInCubic,
    EaseInQuart,
    EaseOutQuart,
    EaseInOutQuart,
    EaseOutInQuart,
    EaseInQuint,
    EaseOutQuint,
    EaseInOutQuint,
    EaseOutInQuint,
    EaseInSine,
    EaseOutSine,
    EaseInOutSine,
    EaseOutInSine,
    EaseInExpo,
    EaseOutExpo,
    EaseInOutExpo,
    EaseOutInExpo,
    EaseInCirc,
    EaseOutCirc,
    EaseInOutCirc,
    EaseOutInCirc,
    EaseInElastic,
    EaseOutElastic,
    EaseInOutElastic,
    EaseOutInElastic,
    EaseInBack,
    EaseOutBack,
    EaseInOutBack,
    EaseOutInBack,
    EaseInBounce,
    EaseOutBounce,
    EaseInOutBounce,
    EaseOutInBounce,
};

constexpr int kEasingCount = 44;

using EasingFunction = double (*)(double);

// The curve of `value`; values of 44 or more give the identity.
EasingFunction easingFunction(Easing value);
EasingFunction easingFunction(int value);

// The curve's name ("EaseInOutExpo"); nullptr for values of 44 or more.
const char* easingName(Easing value);

// Looks a curve up by its exact name; false (and `out` untouched) when no curve has it.
bool easingFromName(std::string_view name, Easing& out);

} // namespace jx
