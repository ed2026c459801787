/*
 * Checks the easing curves, functions from progress x to an eased value, which are looked up by
 * enum value or by name. Samples fix the formulas, and sweeps test the ends and the joins at the
 * middle. An Out curve mirrors its In curve, out(x) = 1 - in(1 - x); InOut and OutIn play both in
 * turn, each in half the time and at half the height. The Expo curves miss some of these meeting
 * points by design of their formula, so the sweeps leave them out where needed.
 */
#include "base/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using jx::Easing;

double ease(Easing e, double x) {
    return jx::easingFunction(e)(x);
}

TEST(Easing, EveryCurveAnswersByItsName) {
    // The position in this list is the enum value. The first four belong to no In/Out family, so
    // EaseInQuad is 4, where the sweep over split curves starts.
    const char* names[jx::kEasingCount] = {
        "Default",          "Step",           "Linear",          "SmoothStep",      "EaseInQuad",
        "EaseOutQuad",      "EaseInOutQuad",  "EaseOutInQuad",   "EaseInCubic",     "EaseOutCubic",
        "EaseInOutCubic",   "EaseOutInCubic", "EaseInQuart",     "EaseOutQuart",    "EaseInOutQuart",
        "EaseOutInQuart",   "EaseInQuint",    "EaseOutQuint",    "EaseInOutQuint",  "EaseOutInQuint",
        "EaseInSine",       "EaseOutSine",    "EaseInOutSine",   "EaseOutInSine",   "EaseInExpo",
        "EaseOutExpo",      "EaseInOutExpo",  "EaseOutInExpo",   "EaseInCirc",      "EaseOutCirc",
        "EaseInOutCirc",    "EaseOutInCirc",  "EaseInElastic",   "EaseOutElastic",  "EaseInOutElastic",
        "EaseOutInElastic", "EaseInBack",     "EaseOutBack",     "EaseInOutBack",   "EaseOutInBack",
        "EaseInBounce",     "EaseOutBounce",  "EaseInOutBounce", "EaseOutInBounce",
    };
    for (int i = 0; i < jx::kEasingCount; ++i) {
        Easing e = static_cast<Easing>(i);
        ASSERT_STREQ(jx::easingName(e), names[i]) << i;
        Easing found = Easing::Default;
        ASSERT_TRUE(jx::easingFromName(names[i], found)) << names[i];
        EXPECT_EQ(static_cast<int>(found), i);
    }
    // Names match by case, and a failed lookup must leave the caller's value as it was. 44 is the
    // first value past the last curve and has no name.
    Easing untouched = Easing::EaseOutBack;
    EXPECT_FALSE(jx::easingFromName("easeinquad", untouched));
    EXPECT_FALSE(jx::easingFromName("", untouched));
    EXPECT_EQ(untouched, Easing::EaseOutBack);
    EXPECT_EQ(jx::easingName(static_cast<Easing>(44)), nullptr);
}

struct Sample {
    Easing curve;
    double x;
    double expected;
};

TEST(Easing, KnownValues) {
    // sqrt(0.5) is the sine of 45 degrees, which the sine curves reach halfway. The elastic sample
    // at 0.5 has the same factor, scaled by 2^-5.
    const double r2 = std::sqrt(0.5);
    // Split curves follow from the simple ones: EaseInOutQuad at 0.25 is in(0.5) / 2 = 0.125, and
    // at 0.75 it is 0.5 + out(0.5) / 2 = 0.875. EaseInExpo fits 2^(10(x - 1)) - 1/1024, so it is 0
    // at 0 but 1/1024 short of 1 at the end.
    const Sample samples[] = {
        {Easing::Default, 0.3, 0.3},
        {Easing::Linear, 1.7, 1.7}, // not clamped
        {Easing::Step, 0.4999, 0.0},
        {Easing::Step, 0.5, 1.0},
        {Easing::SmoothStep, 0.25, 0.15625},
        {Easing::EaseInQuad, 0.5, 0.25},
        {Easing::EaseOutQuad, 0.25, 0.4375},
        {Easing::EaseInOutQuad, 0.25, 0.125},
        {Easing::EaseInOutQuad, 0.75, 0.875},
        {Easing::EaseOutInQuad, 0.25, 0.375},
        {Easing::EaseOutInQuad, 0.75, 0.625},
        {Easing::EaseInCubic, 0.5, 0.125},
        {Easing::EaseInOutCubic, 0.25, 0.0625},
        {Easing::EaseOutCubic, 0.5, 0.875},
        {Easing::EaseInQuart, 0.5, 0.0625},
        {Easing::EaseOutQuart, 0.5, 0.9375},
        {Easing::EaseInQuint, 0.5, 0.03125},
        {Easing::EaseOutQuint, 0.5, 0.96875},
        {Easing::EaseInSine, 0.5, 1.0 - r2},
        {Easing::EaseOutSine, 0.5, r2},
        {Easing::EaseInExpo, 0.0, 0.0},
        {Easing::EaseInExpo, 1.0, 0.9990234375},
        {Easing::EaseInExpo, 0.5, 1.0 / 32.0 - 1.0 / 1024.0},
        {Easing::EaseOutExpo, 0.0, 1.0 / 1024.0},
        {Easing::EaseOutExpo, 1.0, 1.0},
        {Easing::EaseInOutExpo, 0.5, 0.50048828125},
        {Easing::EaseInOutExpo, 0.4999999999, 0.5 - 1.0 / 2048.0},
        {Easing::EaseInCirc, 0.6, 0.2},
        {Easing::EaseOutCirc, 0.4, 0.2 * 4.0}, // 1 - (1 - sqrt(1 - 0.36)) = 0.8
        {Easing::EaseInElastic, 0.5, -r2 / 32.0},
        {Easing::EaseInElastic, 1.0, 1.0},
        {Easing::EaseOutElastic, 0.0, 0.0},
        {Easing::EaseInBack, 0.5, -0.375},
        {Easing::EaseOutBack, 0.5, 1.375},
        {Easing::EaseOutBounce, 0.5, 0.71875},
        {Easing::EaseOutBounce, 0.2, 0.3025},
        {Easing::EaseOutBounce, 0.95, 10.8 * 0.9025 - 20.52 * 0.95 + 10.72},
        {Easing::EaseInBounce, 0.5, 0.28125},
        {Easing::EaseInOutBounce, 0.25, 0.5 * 0.28125},
        {Easing::EaseOutInBounce, 0.25, 0.5 * 0.71875},
    };
    for (const Sample& s : samples)
        EXPECT_NEAR(ease(s.curve, s.x), s.expected, 1e-7) << jx::easingName(s.curve) << " at " << s.x;
    // 0.5 itself belongs to the second half: 0.5 + out(0) / 2 = 0.5 + 1/2048, a binary fraction,
    // so equality can be exact.
    EXPECT_EQ(ease(Easing::EaseInOutExpo, 0.5), 0.50048828125); // exactly
}

TEST(Easing, CurvesReachTheirEnds) {
    for (int i = 0; i < jx::kEasingCount; ++i) {
        Easing e = static_cast<Easing>(i);
        std::string name = jx::easingName(e);
        // EaseInExpo ends at 1 - 1/1024 and EaseOutExpo starts at 1/1024, far outside the
        // tolerance below.
        if (name.find("Expo") != std::string::npos) continue;
        EXPECT_NEAR(ease(e, 0.0), 0.0, 1e-12) << name;
        EXPECT_NEAR(ease(e, 1.0), 1.0, 1e-12) << name;
    }
}

TEST(Easing, SplitCurvesMeetAtHalf) {
    for (int i = 4; i < jx::kEasingCount; ++i) {
        Easing e = static_cast<Easing>(i);
        std::string name = jx::easingName(e);
        // rfind at position 0 is a prefix test. EaseOutInExpo stays in the sweep, because its
        // halves join where out(1) = 1 and in(0) = 0 are exact.
        bool split = name.rfind("EaseInOut", 0) == 0 || name.rfind("EaseOutIn", 0) == 0;
        if (!split || e == Easing::EaseInOutExpo) continue;
        EXPECT_NEAR(ease(e, 0.5), 0.5, 1e-12) << name;
        // For circ, a step of 1e-12 before the middle costs about sqrt(4e-12) / 2 = 1e-6, hence
        // the wider tolerance.
        EXPECT_NEAR(ease(e, 0.5 - 1e-12), 0.5, 1e-5) << name; // circ is steep there
    }
    // The expo halves do not meet: the gap is 2 x 2^-11.
    EXPECT_NEAR(ease(Easing::EaseInOutExpo, 0.5) - ease(Easing::EaseInOutExpo, 0.5 - 1e-12), 1.0 / 1024.0,
                1e-9);
}

// Back curves leave the range 0 to 1, and elastic ones swing about zero. If the swing grows as
// 2^(10(x - 1)), which the known values fit, then from 0.5 / 6.5 to 5.5 / 6.5 it grows about 200
// times, so the factor of 50 holds with room.
TEST(Easing, OvershootAndOscillation) {
    double minIn = 1.0, maxOut = 0.0;
    int elasticSignChanges = 0;
    double prev = 0.0;
    for (int i = 1; i < 100; ++i) {
        double x = i / 100.0;
        minIn = std::min(minIn, ease(Easing::EaseInBack, x));
        maxOut = std::max(maxOut, ease(Easing::EaseOutBack, x));
        double el = ease(Easing::EaseInElastic, x);
        // prev holds no sample on the first pass, so sign changes count from i = 2.
        if (i > 1 && (el < 0) != (prev < 0)) ++elasticSignChanges;
        prev = el;
    }
    EXPECT_LT(minIn, -0.1);
    EXPECT_GT(maxOut, 1.1);
    EXPECT_GE(elasticSignChanges, 5);
    // Growing amplitude: the swing near the end dwarfs the one near the start.
    EXPECT_GT(std::fabs(ease(Easing::EaseInElastic, 5.5 / 6.5)),
              50 * std::fabs(ease(Easing::EaseInElastic, 0.5 / 6.5)));
    EXPECT_NEAR(ease(Easing::EaseOutElastic, 1.0), 1.0, 1e-12);
}

TEST(Easing, BounceIsContinuousAtItsJoints) {
    for (double joint : {4.0 / 11.0, 8.0 / 11.0, 0.9}) {
        // The nearest double below the joint falls in the earlier piece, so a coefficient that
        // breaks the join shows up as a jump.
        double below = ease(Easing::EaseOutBounce, std::nextafter(joint, 0.0));
        double at = ease(Easing::EaseOutBounce, joint);
        EXPECT_NEAR(below, at, 1e-9) << joint;
    }
    // The last piece is 10.8x^2 - 20.52x + 10.72, which is 1 at x = 1.
    EXPECT_NEAR(ease(Easing::EaseOutBounce, 1.0), 1.0, 1e-12);
}

TEST(Easing, OutOfRangeValuesGiveIdentity) {
    // Values outside 0 to 43, negative ones included, give a callable identity function rather
    // than a null one. It does not clamp: -3 comes back as -3.
    for (int v : {44, 45, 255, 1000, -1}) {
        jx::EasingFunction f = jx::easingFunction(v);
        EXPECT_EQ(f(0.25), 0.25) << v;
        EXPECT_EQ(f(-3.0), -3.0) << v;
    }
    EXPECT_EQ(jx::easingFunction(static_cast<Easing>(200))(0.7), 0.7);
}

} // namespace
