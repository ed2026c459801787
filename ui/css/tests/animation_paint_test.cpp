// Transitions and keyframe animations through the widget core's paint
// pass: the real starters, stores and states, a hand-made variant set in
// place of the cascade, and the animation clock advanced by hand. The box
// painter hook records the style each paint hands it.
#include <gtest/gtest.h>

#include "base/text_id.h"
#include "ui/core/widget.h"
#include "ui/css/keyframe_animation.h"
#include "ui/css/tests/paint_clock_support.h"
#include "ui/css/tests/sheet_text_support.h"
#include "ui/css/transitions.h"
#include "ui/style/css_box_painter.h"
#include "ui/style/style_context.h"
#include "ui/style/style_variant_set.h"

namespace qv::css {
namespace {

float gPaintedOpacity = -1;
void keepOpacity(DrawList&, const jx::Rect&, const ComputedStyle& style, int32_t part, ImageFragmentTable*,
                 float) {
    if (part == 0) gPaintedOpacity = style.opacity;
}

constexpr uint32_t kHovered = 0x4000;

// A widget's two looks, resting and hovered, as the cascade would give them.
struct Looks : StyleVariantSet {
    ComputedStyle rest, hover;
    Looks() {
        variants[0] = &rest;
        variants[1] = &hover;
        relevantMask = kHovered;
        bitCount = 1;
        bitNumbers[0] = 14;
    }
};

std::vector<AnimationEntry> gPulse;

class AnimationPaintTest : public ::testing::Test {
protected:
    AnimationPaintTest() {
        installCSSAnimations();
        installedBoxPainter = &keepOpacity;
        widget.setRect({0, 0, 40, 20});
        widget.styleNode.styleContext = &context;
        widget.styleNode.styleVariants = &looks;
        widget.flags |= QVWidget::kStyleHasStateVariants;
    }
    ~AnimationPaintTest() override {
        widget.releaseTransitionState();
        widget.releaseAnimationState();
        widget.styleNode.styleContext = nullptr;
        widget.styleNode.styleVariants = nullptr;
        installedBoxPainter = nullptr;
        keyframeStyleAccess = {};
    }
    float paintAfter(double seconds) {
        paint.advance(seconds);
        gPaintedOpacity = -1;
        widget.invalidate();
        PaintProps props;
        widget.paintRoot(paint.list, props);
        return gPaintedOpacity;
    }

    test::PaintClock paint;
    StyleContext context;
    Looks looks;
    QVWidget widget;
};

TEST_F(AnimationPaintTest, HoverTransitionRunsAndLeavingReturnsWithinTheWayThere) {
    TransitionEntry t;
    t.property = 71, t.duration = 200, t.timing.kind = kTimingEasing;
    looks.rest.opacity = 0.2f, looks.hover.opacity = 1.0f;
    looks.rest.transitions = looks.hover.transitions = &t;
    looks.rest.transitionCount = looks.hover.transitionCount = 1;
    looks.marks = StyleVariantSet::kHasTransitions | StyleVariantSet::kStateDependent;
    EXPECT_FLOAT_EQ(paintAfter(0), 0.2f);
    widget.setState(kHovered);
    EXPECT_FLOAT_EQ(paintAfter(0), 0.2f); // the paint that sees the change starts it
    EXPECT_NEAR(paintAfter(0.1), 0.6f, 1e-5);
    EXPECT_NEAR(paintAfter(0.1), 1.0f, 1e-5);
    EXPECT_FALSE(widget.flags & QVWidget::kHasTransitionState); // given back once done

    widget.setState(0);
    paintAfter(0);
    EXPECT_NEAR(paintAfter(0.1), 0.6f, 1e-5);
    widget.setState(kHovered); // back halfway: the way there lasts half as long
    paintAfter(0);
    EXPECT_NEAR(paintAfter(0.05), 0.8f, 1e-5);
    EXPECT_NEAR(paintAfter(0.05), 1.0f, 1e-5);
}

TEST_F(AnimationPaintTest, PulseAlternatesAndStopsWhileHidden) {
    testing::SheetParse sheet;
    sheet.parse("@keyframes pulse { from { opacity: 1 } to { opacity: 0.5 } }");
    static const StyleSheet* sheetOf = &sheet.sheet;
    AnimationEntry e;
    e.name = QVID("pulse").value, e.duration = 1000, e.iterations = kIterationInfinite, e.direction = 2;
    e.timing.kind = kTimingEasing;
    gPulse = {e};
    keyframeStyleAccess.animationsOf = [](const ComputedStyle&) {
        return std::span<const AnimationEntry>(gPulse);
    };
    keyframeStyleAccess.animationSheetOf = [](const ComputedStyle&) { return sheetOf; };
    looks.marks = StyleVariantSet::kHasAnimations;
    paintAfter(0);
    EXPECT_NEAR(paintAfter(0.5), 0.75f, 1e-5);
    EXPECT_NEAR(paintAfter(0.5), 0.5f, 1e-5);
    EXPECT_NEAR(paintAfter(0.25), 0.625f, 1e-5); // alternate: on the way back
    widget.setVisibility(QVWidget::kInvisible);
    paintAfter(0.25);
    paintAfter(3.0);
    widget.setVisibility(QVWidget::kVisible);
    paintAfter(0);
    EXPECT_NEAR(paintAfter(0.25), 0.875f, 1e-5); // resumed where it was hidden
}

} // namespace
} // namespace qv::css
