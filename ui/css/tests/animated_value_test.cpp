// Timing functions, the animatable property table and the value accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "base/easing.h"
#include "ui/css/animated_value.h"

namespace qv::css {
namespace {

// Reference answer for the solver, found by a slower route: it bisects for the t whose x axis
// value is x, then returns the y axis value there. Bisection needs x to rise with t, so x1 and x2
// must lie in 0..1.
long double bisectBezier(long double x1, long double y1, long double x2, long double y2, long double x) {
    // One axis of a curve fixed at 0 and 1, as a cubic in t evaluated by nested multiplication.
    // The coefficients add up to 1, so t = 1 gives exactly the end point.
    auto axis = [](long double p1, long double p2, long double t) {
        const long double c = 3 * p1, b = 3 * (p2 - p1) - c, a = 1 - c - b;
        return ((a * t + b) * t + c) * t;
    };
    long double lo = 0, hi = 1;
    // Sixty halvings shrink the bracket to 2^-60, far below the 1e-4 the tests allow, so a
    // mismatch comes from the solver.
    for (int i = 0; i < 60; ++i) {
        const long double mid = (lo + hi) / 2;
        (axis(x1, x2, mid) < x ? lo : hi) = mid;
    }
    return axis(y1, y2, (lo + hi) / 2);
}

// The end values must not come out of the polynomial, where rounding could miss 0 or 1. Inputs
// below 0 and NaN give 0 and inputs above 1 give 1, even when p = -2 puts the x controls at -2 and
// 3.
TEST(CubicBezier, EndsAreExactForAnyControlPoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double p : {-2.0, 0.0, 0.3, 1.0, 5.0}) {
        EXPECT_EQ(solveCubicBezier(p, -p, 1 - p, p * 2, 0.0), 0.0);
        EXPECT_EQ(solveCubicBezier(p, -p, 1 - p, p * 2, 1.0), 1.0);
        EXPECT_EQ(solveCubicBezier(p, -p, 1 - p, p * 2, -0.25), 0.0);
        EXPECT_EQ(solveCubicBezier(p, -p, 1 - p, p * 2, nan), 0.0);
        EXPECT_EQ(solveCubicBezier(p, -p, 1 - p, p * 2, 7.0), 1.0);
    }
}

TEST(CubicBezier, FlatStartFallsThroughToBisection) {
    // X'(0.0001) is below 1e-6 with x1 = x2 = 0, so Newton gives up at once.
    const double y = solveCubicBezier(0, 0.5, 0, 0.5, 0.0001);
    // Here x = t^3, so the root is t = 0.0464 and y is about 0.0665. Stopping at t = 0.0001 would
    // give about 0.00015 and miss the tolerance.
    EXPECT_NEAR(y, double(bisectBezier(0, 0.5, 0, 0.5, 0.0001L)), 1e-4);
    EXPECT_GT(y, 0.0);
}

// The x controls stay within 0..1, as bisectBezier requires. The pair x1 = 1, x2 = 0 is the hard
// one: its slope is zero at t = 0.5, and i = 50 samples exactly that point.
TEST(CubicBezier, MatchesALongDoubleBisectionOverAGrid) {
    const double controls[] = {0.0, 0.1, 0.25, 0.42, 0.58, 0.75, 0.9, 1.0};
    double worst = 0;
    for (double x1 : controls)
        for (double y1 : controls)
            for (double x2 : controls)
                for (double y2 : {0.0, 0.3, 1.0})
                    for (int i = 1; i <= 99; i += 7) {
                        const double x = i / 100.0;
                        const double got = solveCubicBezier(x1, y1, x2, y2, x);
                        const double want = double(bisectBezier(x1, y1, x2, y2, x));
                        // Keeping the largest error gives one failure with one number instead of
                        // thousands of separate ones.
                        worst = std::max(worst, std::fabs(got - want));
                    }
    EXPECT_LT(worst, 1e-4);
}

// With n = 4, jump-end at 0.99 gives floor(3.96) / 4 = 0.75, jump-none at 0.5 gives 2 / 3 and
// jump-both at 0 gives 1 / 5. Jump-none with n = 1 would divide by zero, so it holds 0 until x
// reaches 1. Zero steps give 0, x is held to 0..1, and an unknown term returns x unchanged.
TEST(Steps, JumpTerms) {
    struct Case {
        uint16_t n;
        uint8_t term;
        double x, want;
    } cases[] = {
        {4, kJumpStart, 0.0, 0.25},   {4, kJumpEnd, 1.0, 1.0},  {4, kJumpEnd, 0.99, 0.75},
        {4, kJumpNone, 0.5, 2.0 / 3}, {4, kJumpBoth, 0.0, 0.2}, {1, kJumpNone, 0.99, 0.0},
        {1, kJumpNone, 1.0, 1.0},     {0, kJumpEnd, 0.5, 0.0},  {4, kJumpStart, -3.0, 0.25},
        {4, kJumpEnd, 3.0, 1.0},      {4, kJumpBoth, 1.0, 1.0}, {4, 9, 0.3, 0.3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(evaluateSteps(c.n, c.term, c.x), c.want) << c.n << " " << int(c.term) << " " << c.x;
}

TEST(TimingFunction, KindZeroIsTheEasingCurveForKeyframesAndLinearForTransitions) {
    TimingFunction t;
    t.kind = kTimingEasing;
    t.timingVariant = uint8_t(jx::Easing::EaseInQuad);
    const double curve = jx::easingFunction(jx::Easing::EaseInQuad)(0.5);
    // Guards the next two checks: if the curve passed through 0.5 here, they could not tell the
    // eased result from the linear one.
    EXPECT_NE(curve, 0.5);
    EXPECT_DOUBLE_EQ(evaluateTimingFunction(t, 0.5), curve);
    EXPECT_DOUBLE_EQ(evaluateTransitionTiming(t, 0.5), 0.5);
    t.timingVariant = 200; // outside the table: identity
    EXPECT_DOUBLE_EQ(evaluateTimingFunction(t, 0.3), 0.3);
    t.kind = kTimingStepStart;
    EXPECT_DOUBLE_EQ(evaluateTimingFunction(t, 0.1), 1.0);
    t.kind = kTimingStepEnd;
    EXPECT_DOUBLE_EQ(evaluateTransitionTiming(t, 0.9), 0.0);
    t.kind = 9;
    EXPECT_DOUBLE_EQ(evaluateTimingFunction(t, 0.4), 0.4);
}

TEST(AnimatableTable, SixtyOneIdsWithTheirKinds) {
    const auto ids = allAnimatableProperties();
    ASSERT_EQ(ids.size(), 61u);
    EXPECT_EQ(ids.front(), 50);
    EXPECT_EQ(ids.back(), kPropBoxShadow);
    // A set drops duplicates, so an equal size proves that no id is listed twice.
    EXPECT_EQ(std::set<uint8_t>(ids.begin(), ids.end()).size(), 61u);
    int colours = 0;
    for (uint8_t id : ids) {
        EXPECT_TRUE(isAnimatableProperty(id));
        EXPECT_NE(animationValueKind(id), kAnimatedNone);
        colours += animationValueKind(id) == kAnimatedColor;
    }
    EXPECT_EQ(colours, 11);
    // Having a value kind and being animatable are separate questions: 75 is a number but is not
    // in the list, so callers can't infer one from the other.
    EXPECT_EQ(animationValueKind(75), kAnimatedNumber);
    EXPECT_FALSE(isAnimatableProperty(75));
    EXPECT_FALSE(isAnimatableProperty(22));
    EXPECT_FALSE(isAnimatableProperty(200));
    EXPECT_EQ(animationValueKind(200), kAnimatedNone);
}

// Test-owned storage in the shape a full record keeps.
struct Fields {
    // The pref member starts at -1, a value no test writes, so a width write that skipped it would
    // show.
    float number = 0, pref = -1;
    uint8_t percent = 0, own = 0, text = 0, borderStyle = 0;
    uint32_t color = 0, fontWord = 0;
    uint16_t quarters = 0;
    // The initializer is positional, and four of the pointers go to uint8_t members, so swapping
    // those would still compile. The pointers refer into this object, which must outlive the
    // result.
    AnimatedFields numberFields() {
        return {nullptr, &number, nullptr, nullptr, &percent, &own, &text, &borderStyle, &pref};
    }
};

// The difference check applies the same rules as the setter. A width matches only if both stored
// numbers match, and 3 on a border without a style is compared as the 0 that would be stored.
TEST(NumberEncodings, WidthAlsoSetsPrefWidthAndHiddenBordersStoreZero) {
    Fields f;
    setNumberField(f.numberFields(), 100, 50);
    EXPECT_EQ(f.number, 50);
    EXPECT_EQ(f.pref, 50);
    EXPECT_FALSE(numberFieldDiffers(f.numberFields(), 100, 50, false));
    f.pref = 10;
    EXPECT_TRUE(numberFieldDiffers(f.numberFields(), 100, 50, false));

    Fields border;
    border.borderStyle = 0; // none
    setNumberField(border.numberFields(), 14, 3);
    EXPECT_EQ(border.number, 0);
    EXPECT_FALSE(numberFieldDiffers(border.numberFields(), 14, 3, false));
    border.borderStyle = 2; // solid
    setNumberField(border.numberFields(), 14, 3);
    EXPECT_EQ(border.number, 3);

    Fields inset;
    setNumberField(inset.numberFields(), 96, 0);
    EXPECT_EQ(inset.own, 1);
    // The number is still 0, but without the own flag an inset counts as not set, so even an equal
    // value is a difference.
    inset.own = 0;
    EXPECT_TRUE(numberFieldDiffers(inset.numberFields(), 96, 0, false));
    EXPECT_TRUE(numberFieldDiffers(inset.numberFields(), 96, 0, true)); // percent differs
}

TEST(NumberEncodings, FontSizeOpacityAndBackdropBlur) {
    // The font word packs the size next to the face bits. Masking the seed keeps it inside the
    // face part, so the check below shows whether a size write spills over.
    uint32_t word = 0x1234 & jx::FontDescription::kFaceBitsMask;
    AnimatedFields font;
    font.fontWord = &word;
    // Sizes are kept in quarter units and capped at 65535 of them, which is 16383.75. In the same
    // way 12.3 becomes 49 quarters, or 12.25, and compares equal to a later 12.3. NaN is stored as
    // 0.
    setNumberField(font, kPropFontSize, 20000);
    EXPECT_EQ(getNumberField(font), 16383.75f);
    EXPECT_EQ(word & jx::FontDescription::kFaceBitsMask, 0x1234u & jx::FontDescription::kFaceBitsMask);
    setNumberField(font, kPropFontSize, 12.3f);
    EXPECT_EQ(getNumberField(font), 12.25f);
    EXPECT_FALSE(numberFieldDiffers(font, kPropFontSize, 12.3f, false));
    EXPECT_TRUE(numberFieldDiffers(font, kPropFontSize, 12.5f, false));
    setNumberField(font, kPropFontSize, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(getNumberField(font), 0.0f);

    uint16_t q = 0;
    AnimatedFields blur;
    blur.quarterUnits = &q;
    // Quarter units again, rounded to nearest: 2.4 * 4 = 9.6 becomes 10. Values out of range stop
    // at 0 or 0xFFFF instead of wrapping.
    for (auto [in, out] : {std::pair{-1.0f, 0}, {2.4f, 10}, {1e9f, 0xFFFF}, {-0.1f, 0}}) {
        setNumberField(blur, 93, in);
        EXPECT_EQ(q, out) << in;
    }

    // Opacity is capped at 1 both when stored and when compared, so asking for 3 on a stored 1 is
    // no change.
    ComputedStyle s;
    setNumberProperty(s, 71, 1.5f);
    EXPECT_EQ(s.opacity, 1.0f);
    EXPECT_FALSE(numberPropertyDiffers(s, 71, 3.0f, false));
}

// A plain != would call NaN different from itself and report a change at every comparison. A
// stored NaN therefore differs from nothing, not even 2.
TEST(NumberEncodings, NotANumberPairsCountAsEqual) {
    ComputedStyle s;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    s.outlineWidth = nan;
    EXPECT_FALSE(numberPropertyDiffers(s, 30, nan, false));
    EXPECT_FALSE(numberPropertyDiffers(s, 30, 2.0f, false));
    s.outlineWidth = 1;
    EXPECT_TRUE(numberPropertyDiffers(s, 30, 2.0f, false));
    EXPECT_FALSE(numberPropertyDiffers(s, 110, 2.0f, false)); // not a number id
    EXPECT_EQ(getNumberProperty(s, 40), 0.0f);
}

TEST(RecordAccessors, RoundTripEveryNumberAndColourTheRecordKeeps) {
    ComputedStyle s;
    // Without a visible style the border widths would store 0 and fail to read back 7.
    s.borderTopStyle = s.borderRightStyle = s.borderBottomStyle = s.borderLeftStyle = kKwSolid;
    for (uint8_t id : allAnimatableProperties()) {
        ComputedStyle copy = s;
        const uint8_t kind = animationValueKind(id);
        // Ids with no pointer for their kind are skipped. The test colour has four different
        // bytes, so swapped channels would show, and the second value differs only in the lowest
        // bit.
        if (kind == kAnimatedColor && animatedFieldsOf(copy, id).color) {
            setColorProperty(copy, id, 0x80402010u);
            EXPECT_EQ(getColorProperty(copy, id), 0x80402010u) << int(id);
            EXPECT_FALSE(colorPropertyDiffers(copy, id, 0x80402010u)) << int(id);
            EXPECT_TRUE(colorPropertyDiffers(copy, id, 0x80402011u)) << int(id);
        } else if (kind == kAnimatedNumber && animatedFieldsOf(copy, id).number) {
            // Opacity would cap 7 at 1, so it gets a value inside its range.
            const float v = id == 71 ? 0.5f : 7.0f;
            setNumberProperty(copy, id, v);
            EXPECT_EQ(getNumberProperty(copy, id), v) << int(id);
            EXPECT_FALSE(numberPropertyDiffers(copy, id, v, getPercentFlag(copy, id))) << int(id);
        }
    }
    // Distinct ids land in distinct fields.
    ComputedStyle t = s;
    // The loop gives each id a fresh copy, so it can't notice two ids sharing a field. Writing
    // several into one record can.
    setNumberProperty(t, 0, 1), setNumberProperty(t, 3, 2), setNumberProperty(t, 97, 3);
    setNumberProperty(t, 14, 4), setNumberProperty(t, 17, 5);
    EXPECT_EQ(t.paddingTop, 1);
    EXPECT_EQ(t.paddingLeft, 2);
    EXPECT_EQ(t.left, 3);
    EXPECT_TRUE(t.leftSet);
    EXPECT_EQ(t.borderTopWidth, 4);
    EXPECT_EQ(t.borderLeftWidth, 5);
    setPercentFlag(t, 27, true);
    EXPECT_EQ(t.borderTopRightRadiusIsPercent, 1);
    EXPECT_TRUE(getPercentFlag(t, 27));
    EXPECT_FALSE(getPercentFlag(t, 0));
}

// Assigning the member directly leaves the flags clear, so an equal colour still counts as
// different. Only the setter marks it as the widget's own.
TEST(RecordAccessors, TextColourNeedsItsOwnAndTextStylingFlags) {
    ComputedStyle s;
    s.color = 0xFF00FF00u;
    EXPECT_TRUE(colorPropertyDiffers(s, 50, 0xFF00FF00u)); // own flag clear
    setColorProperty(s, 50, 0xFF00FF00u);
    EXPECT_TRUE(s.colorSet);
    EXPECT_TRUE(s.textStyleSet);
    EXPECT_FALSE(colorPropertyDiffers(s, 50, 0xFF00FF00u));
    EXPECT_FALSE(colorPropertyDiffers(s, 22, 1)); // not a colour id
}

ShadowValue layer(int16_t x, int16_t y, int16_t blur, uint32_t color, uint8_t inset = 0) {
    ShadowValue v;
    v.offsetX = x, v.offsetY = y, v.blur = blur, v.spread = 0, v.color = color, v.inset = inset;
    return v;
}

// Each offset equals its index, so the last copied layer also proves the order. The output array
// has exactly four slots, and the returned count is what was copied, not the record's five.
TEST(AnimatedShadows, FiveLayersAreNotAnimatableAndCopiesStopAtFour) {
    ShadowValue layers[5];
    for (int i = 0; i < 5; ++i) layers[i] = layer(int16_t(i), 0, 0, 0xFF000000u);
    ComputedStyle s;
    s.boxShadows = layers, s.boxShadowCount = 5;
    EXPECT_FALSE(boxShadowAnimatable(s));
    ShadowValue out[4];
    EXPECT_EQ(copyBoxShadows(s, out), 4);
    EXPECT_EQ(out[3].offsetX, 3);
    s.boxShadowCount = 4;
    EXPECT_TRUE(boxShadowAnimatable(s));

    ComputedStyle other;
    // A second array with the same contents shows that layers are compared by value, not by
    // pointer.
    ShadowValue same[4] = {layers[0], layers[1], layers[2], layers[3]};
    other.boxShadows = same, other.boxShadowCount = 4;
    EXPECT_TRUE(sameBoxShadows(s, other));
    same[2].color = 1;
    EXPECT_FALSE(sameBoxShadows(s, other));
    other.boxShadowCount = 3;
    EXPECT_FALSE(sameBoxShadows(s, other));
    ComputedStyle empty;
    EXPECT_EQ(copyBoxShadows(empty, out), 0);
}

// The longer list sets the count, and a layer missing on one side is blended from zero offsets and
// colour 0. At the halfway point both layers already carry the target's inset flag.
TEST(AnimatedShadows, BlendRoundsHalfAwayAndFadesMissingLayersFromZero) {
    ShadowBlend b;
    b.from[0] = layer(0, -1, 10, 0xFF0000FFu, 1);
    b.to[0] = layer(5, -4, 0, 0xFFFF0000u, 0);
    b.to[1] = layer(-3, 0, 0, 0xFF00FF00u, 1);
    b.fromCount = 1, b.toCount = 2;
    b.interpolate(0.5);
    EXPECT_EQ(b.currentCount, 2);
    EXPECT_EQ(b.current[0].offsetX, 3);  // 2.5 -> 3
    EXPECT_EQ(b.current[0].offsetY, -3); // -2.5 -> -3
    EXPECT_EQ(b.current[0].blur, 5);
    EXPECT_EQ(b.current[0].inset, 0);
    EXPECT_EQ(b.current[1].offsetX, -2); // -1.5 -> -2
    EXPECT_EQ(b.current[1].inset, 1);
    uint32_t mixed = 0;
    interpolateColor(mixed, 0, 0xFF00FF00u, 0.5);
    EXPECT_EQ(b.current[1].color, mixed);
    EXPECT_EQ(b.fromFrame, -1);
}

} // namespace
} // namespace qv::css
