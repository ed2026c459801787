/*
 * Each curve family supplies one "in" function; templates mirror and halve it into the other three
 * shapes, and one table holds the results next to a few plain curves. Lookup by value indexes that
 * table and lookup by name scans it, so both depend on the rows standing in the order of the
 * Easing enumerators. Nothing here is mutable, so no set-up or locking is needed.
 */
#include "base/easing.h"

#include <cmath>
#include <numbers>

namespace jx {
namespace {

constexpr double kPi = std::numbers::pi;

// The "in" curve of each family; out, in-out and out-in are built from it.
struct Quad {
    static double in(double x) { return x * x; }
};
struct Cubic {
    static double in(double x) { return x * x * x; }
};
struct Quart {
    static double in(double x) { return x * x * x * x; }
};
struct Quint {
    static double in(double x) { return x * x * x * x * x; }
};
struct Sine {
    static double in(double x) { return 1.0 - std::cos(x * kPi / 2.0); }
};
struct Expo {
    // In(0) = 0 and In(1) = 1 - 2^-10; the ends are deliberately not special-cased.
    static double in(double x) { return std::exp2(10.0 * x - 10.0) - 1.0 / 1024.0; }
};
struct Circ {
    static double in(double x) { return 1.0 - std::sqrt(1.0 - x * x); }
};
// The sine swings between -1 and 1 while the power grows from 2^-10 to 1; sin(6.5 * pi) = 1 makes
// the curve end at 1.
struct Elastic {
    static double in(double x) { return std::sin(6.5 * kPi * x) * std::exp2(10.0 * (x - 1.0)); }
};
// Dips below 0 before it rises: in(0.5) = 0.125 - 0.5 = -0.375.
struct Back {
    static double in(double x) { return x * x * x - x * std::sin(kPi * x); }
};

// Four parabolas that meet at 1: at x = 8/11 the second gives 4.8 - 7.2 + 3.4 = 1.
double bounceOut(double x) {
    if (x < 4.0 / 11.0) return 7.5625 * x * x;
    if (x < 8.0 / 11.0) return 9.075 * x * x - 9.9 * x + 3.4;
    if (x < 0.9) return (4356.0 / 361.0) * x * x - (35442.0 / 1805.0) * x + 16061.0 / 1805.0;
    return 10.8 * x * x - 20.52 * x + 10.72;
}

struct Bounce {
    static double in(double x) { return 1.0 - bounceOut(1.0 - x); }
};

template <class F> double easeIn(double x) {
    return F::in(x);
}
template <class F> double easeOut(double x) {
    return 1.0 - F::in(1.0 - x);
}
// Each half is squeezed into half the range: Quad at 0.75 gives 0.5 + 0.5 * easeOut(0.5) = 0.875.
template <class F> double easeInOut(double x) {
    return x < 0.5 ? 0.5 * easeIn<F>(2.0 * x) : 0.5 + 0.5 * easeOut<F>(2.0 * x - 1.0);
}
template <class F> double easeOutIn(double x) {
    return x < 0.5 ? 0.5 * easeOut<F>(2.0 * x) : 0.5 + 0.5 * easeIn<F>(2.0 * x - 1.0);
}

double identity(double x) {
    return x;
}
double step(double x) {
    return x < 0.5 ? 0.0 : 1.0;
}
double smoothStep(double x) {
    return x * x * (3.0 - 2.0 * x);
}

#define KMO_EASING_FAMILY(F)                                                                                 \
    {"EaseIn" #F, &easeIn<F>}, {"EaseOut" #F, &easeOut<F>}, {"EaseInOut" #F, &easeInOut<F>}, {               \
        "EaseOutIn" #F, &easeOutIn<F>                                                                        \
    }

struct Entry {
    const char* name;
    EasingFunction fn;
};

// Row i must belong to enumerator i: four plain curves, then four rows per family, so
// EaseInOutExpo is 4 + 5 * 4 + 2 = 26.
constexpr Entry kCurves[kEasingCount] = {
    {"Default", &identity},  {"Step", &step},           {"Linear", &identity},    {"SmoothStep", &smoothStep},
    KMO_EASING_FAMILY(Quad), KMO_EASING_FAMILY(Cubic),  KMO_EASING_FAMILY(Quart), KMO_EASING_FAMILY(Quint),
    KMO_EASING_FAMILY(Sine), KMO_EASING_FAMILY(Expo),   KMO_EASING_FAMILY(Circ),  KMO_EASING_FAMILY(Elastic),
    KMO_EASING_FAMILY(Back), KMO_EASING_FAMILY(Bounce),
};

#undef KMO_EASING_FAMILY

} // namespace

EasingFunction easingFunction(int value) {
    if (value < 0 || value >= kEasingCount) return &identity;
    return kCurves[value].fn;
}

EasingFunction easingFunction(Easing value) {
    return easingFunction(static_cast<int>(value));
}

const char* easingName(Easing value) {
    // The enum's underlying type is unsigned, so only the upper bound needs a check.
    int v = static_cast<int>(value);
    return v < kEasingCount ? kCurves[v].name : nullptr;
}

bool easingFromName(std::string_view name, Easing& out) {
    for (int i = 0; i < kEasingCount; ++i) {
        if (name == kCurves[i].name) {
            out = static_cast<Easing>(i);
            return true;
        }
    }
    return false;
}

} // namespace jx
