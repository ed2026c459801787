// Transitions and keyframe animations on the real cascade: a sheet loaded
// into a style root's own context, the widget core's style pass and paint
// pass, the hover state set and the animation clock advanced by hand. The
// box painter hook keeps the style each paint hands it for the swatch.
#include <gtest/gtest.h>

#include <string>

#include "ui/core/widget.h"
#include "ui/css/keyframe_animation.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/css/tests/paint_clock_support.h"
#include "ui/style/css_box_painter.h"
#include "ui/style/paint_props.h"

namespace qv::css {
namespace {

const std::string kSheet =
    ":root { --low: 0.5; --edge: 3px } "
    ".swatch { color: #ff0000; background-color: #000000; "
    "  transition: background-color 200ms linear } "
    ".swatch:hover { background-color: #c8c8c8 } "
    "@keyframes pulse { from { opacity: 1 } to { opacity: var(--low) } } "
    ".swatch.pulsing { animation: pulse 1s linear infinite alternate } "
    "@keyframes shift { to { color: #0000ff; background-color: currentcolor; "
    "  outline-width: calc(var(--edge) * 2) } } "
    ".swatch.shifting { outline: 2px solid red; animation: shift 400ms linear forwards } "
    "@keyframes tint { to { background-color: currentcolor; color: #0000ff } } "
    ".swatch.tinting { animation: tint 400ms linear forwards } "
    ".swatch.marked::before { content: 'x'; background-color: #000000; "
    "  animation: tint 400ms linear forwards } "
    "@keyframes fade { from { opacity: inherit } to { opacity: 0 } } "
    ".swatch.fading { opacity: 0.8; animation: fade 1s linear forwards }";

ComputedStyle gPainted;
bool gSeen = false;
void keepStyle(DrawList&, const jx::Rect& box, const ComputedStyle& style, int32_t part, ImageFragmentTable*,
               float) {
    if (part == 0 && box.width == 40 && box.height == 20) gPainted = style, gSeen = true;
}

uint8_t channel(uint32_t argb, int shift) {
    return uint8_t(argb >> shift);
}

class CascadeAnimationTest : public ::testing::Test {
protected:
    CascadeAnimationTest() {
        installStyleEngine();
        installCSSAnimations();
        installedBoxPainter = &keepStyle;
        root.flags2 |= QVWidget::kOwnStyleContext;
        root.setRect({0, 0, 100, 60});
        root.insertChild(swatch, 0, nullptr, 0);
        swatch->setRect({0, 0, 40, 20});
        swatch->setCssClass(jx::ImmutableString("swatch"));
        holder.ensureOwnContext(root);
        EXPECT_TRUE(loadStyleSheetText(static_cast<EngineStyleContext*>(holder.context), kSheet, 1));
    }
    ~CascadeAnimationTest() override {
        paint.scoped.context.hovered = nullptr;
        delete swatch;
        holder.detach(root);
        installedBoxPainter = nullptr;
    }
    // One style pass and one paint after the clock moved on.
    const ComputedStyle& paintAfter(double seconds) {
        paint.advance(seconds);
        root.resolveStyle();
        gSeen = false;
        root.invalidate();
        PaintProps props;
        root.paintRoot(paint.list, props);
        EXPECT_TRUE(gSeen);
        return gPainted;
    }

    test::PaintClock paint;
    QVWidget root;
    QVWidget* swatch = new QVWidget;
    StyleContextHolder holder;
};

TEST_F(CascadeAnimationTest, HoverTransitionOfBackgroundColour) {
    EXPECT_EQ(paintAfter(0).backgroundColor, 0xFF000000u);
    paint.scoped.context.hovered = swatch;
    paintAfter(0); // the paint that sees the hovered look starts the transition
    const uint32_t mid = paintAfter(0.1).backgroundColor;
    for (int shift : {0, 8, 16}) EXPECT_NEAR(channel(mid, shift), 100, 2) << shift;
    EXPECT_EQ(channel(mid, 24), 255);
    EXPECT_EQ(paintAfter(0.1).backgroundColor, 0xFFC8C8C8u);
    EXPECT_EQ(paintAfter(0.5).backgroundColor, 0xFFC8C8C8u); // stays at the end

    paint.scoped.context.hovered = nullptr; // and back
    paintAfter(0);
    EXPECT_NEAR(channel(paintAfter(0.15).backgroundColor, 8), 50, 2);
    EXPECT_EQ(paintAfter(0.1).backgroundColor, 0xFF000000u);
}

TEST_F(CascadeAnimationTest, KeyframesNamedInTheSheetResolveVariables) {
    swatch->addClass("pulsing");
    EXPECT_FLOAT_EQ(paintAfter(0).opacity, 1.0f);
    EXPECT_NEAR(paintAfter(0.5).opacity, 0.75f, 1e-4); // var(--low) is the end
    EXPECT_NEAR(paintAfter(0.5).opacity, 0.5f, 1e-4);
    EXPECT_NEAR(paintAfter(0.25).opacity, 0.625f, 1e-4); // alternate: on the way back
}

TEST_F(CascadeAnimationTest, KeyframeCurrentColourIsTheBaseStylesWhereverTheKeyframeSetsColour) {
    // The keyframe's own colour comes before or after its currentcolor:
    // either way currentcolor is the widget's red, not the keyframe's blue.
    for (const char* cls : {"shifting", "tinting"}) {
        swatch->setCssClass(jx::ImmutableString(std::string("swatch ") + cls));
        EXPECT_EQ(paintAfter(0).backgroundColor, 0xFF000000u) << cls;
        const ComputedStyle& mid = paintAfter(0.2);
        EXPECT_NEAR(channel(mid.backgroundColor, 0), 128, 2) << cls; // towards red
        EXPECT_NEAR(channel(mid.backgroundColor, 16), 0, 1) << cls;
        const ComputedStyle& end = paintAfter(0.3); // filled forwards
        EXPECT_EQ(end.backgroundColor, 0xFF0000FFu) << cls;
        EXPECT_EQ(end.color, 0xFFFF0000u) << cls; // the keyframe's colour itself animates
        swatch->setCssClass(jx::ImmutableString("swatch"));
        paintAfter(0);
    }
}

// "inherit" in a keyframe leaves that frame at the widget's own style, not
// its parent's (the root's opacity is 1).
TEST_F(CascadeAnimationTest, AKeyframeInheritKeepsTheBaseStyle) {
    swatch->addClass("fading");
    EXPECT_NEAR(paintAfter(0).opacity, 0.8f, 1e-4);
    EXPECT_NEAR(paintAfter(0.5).opacity, 0.4f, 1e-4);
}

TEST_F(CascadeAnimationTest, KeyframeCalcResolvesWithTheContextsVariables) {
    swatch->addClass("shifting");
    EXPECT_FLOAT_EQ(paintAfter(0).outlineWidth, 2.0f);
    EXPECT_NEAR(paintAfter(0.2).outlineWidth, 4.0f, 1e-4);
    EXPECT_NEAR(paintAfter(0.3).outlineWidth, 6.0f, 1e-4);
}

TEST_F(CascadeAnimationTest, APseudoElementsCurrentColourIsItsWidgetsColour) {
    // ::before names no colour: currentcolor is the swatch's red, not the
    // colour of the swatch's parent (the root names none).
    swatch->addClass("marked");
    paintAfter(0);
    paintAfter(0.5); // ended, filled forwards
    CSSAnimationState* state = swatch->getAnimationState();
    ASSERT_NE(state, nullptr);
    ComputedStyle before;
    initComputedStyle(before);
    state->applyTo(before, 1);
    EXPECT_EQ(before.backgroundColor, 0xFF0000FFu);
    EXPECT_EQ(before.color, 0xFFFF0000u);
}

} // namespace
} // namespace qv::css
