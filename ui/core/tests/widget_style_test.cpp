/*
 * Checks style state, class lists, metrics, scrolling and gap rules by writing context fields,
 * flag bits and style node pointers straight into widgets and reading back the computed result.
 * Small StyleVariantSet doubles supply the looks, so a state key can be followed from
 * computeStyleState through getComputedStyle to computedStyleFor. The scroll tests use a container
 * whose offsets live in a plain struct. Context pointers, static switches and the default style
 * block are shared between widgets, so a test that changes one puts it back before its locals go
 * away.
 */
#include <gtest/gtest.h>

#include "test_widgets.h"
#include "ui/style/style_context.h"
#include "ui/style/style_variant_set.h"

using namespace qv;
using namespace qv::test;

using WidgetStyleTest = WidgetTest;

namespace {

// Answers one style for every state and remembers the last key asked for.
struct RecordingVariants : StyleVariantSet {
    css::ComputedStyle style;
    // Mutable because the lookup is const but still has to leave the key behind for the test to
    // read.
    mutable uint32_t lastKey = 0;
    const css::ComputedStyle* computedStyleFor(uint32_t key) const override {
        lastKey = key;
        return &style;
    }
};

struct Styled : QVWidget {
    StyleContext context;
    RecordingVariants variants;
    Styled() {
        styleNode.styleContext = &context;
        styleNode.styleVariants = &variants;
        flags |= kStyleHasStateVariants;
    }
    // This body runs before the members and the QVWidget base are destroyed, so the base
    // destructor finds null instead of pointers to a context and variants that are already gone.
    ~Styled() override {
        styleNode.styleContext = nullptr;
        styleNode.styleVariants = nullptr;
    }
};

} // namespace

TEST_F(WidgetStyleTest, EffectiveStateOfPressesFocusAndHover) {
    QVWidget w;
    ctx().captured = &w;
    ctx().capturedButton = 3;
    // The mask keeps bits 5 to 9. Captured with button 3 the widget shows only 0x100, while button
    // 1 gives 0x20 and 0x40 together.
    EXPECT_EQ(w.computeStyleState() & 0x3E0u, 0x100u);
    ctx().capturedButton = 1;
    EXPECT_EQ(w.computeStyleState() & 0x3E0u, 0x20u | 0x40u);
    // The switch is static and hides the pressed bits of a widget that is still captured, so it
    // must go back to false before anything else computes a state.
    QVWidget::pressedLookSuppressed = true;
    EXPECT_EQ(w.computeStyleState() & 0x3E0u, 0u);
    QVWidget::pressedLookSuppressed = false;
    ctx().captured = nullptr;

    // Focus shown gives visible-focus in place of focus; only focus has a
    // parent bit, so descendants' "a:focus b" rules follow a's own ":focus".
    ctx().focused = &w;
    EXPECT_EQ(w.computeStyleState() & 0xEu, 0x4u | 0x8u);
    ctx().inputFlags |= 0x2;
    EXPECT_EQ(w.computeStyleState() & 0xEu, 0x2u);
    ctx().inputFlags &= ~0x2;
    ctx().focused = nullptr;

    // Hover-only-while-pressed widgets are not hovered until pressed.
    w.flags |= QVWidget::kHoverOnlyWhilePressed;
    // With the flag set, being the hovered widget yields no 0x4000. Capture is the missing
    // condition, and then the hover bit comes with its parent bit 0x8000.
    ctx().hovered = &w;
    EXPECT_EQ(w.computeStyleState() & 0x4000u, 0u);
    ctx().captured = &w;
    EXPECT_EQ(w.computeStyleState() & 0xC000u, 0xC000u);
    ctx().captured = nullptr;
    ctx().hovered = nullptr;
}

TEST_F(WidgetStyleTest, StateKeyDropsParentBitsAndCountsChildHoverAsHover) {
    // 0x8000, 0x8 and 0x40 fall out of the key, while 0x10000 stays and brings in 0x4000, so a
    // hovered child selects the same hover rules as direct hover.
    EXPECT_EQ(QVWidget::styleStateKey(0x10000u | 0x8000u | 0x8u | 0x40u), 0x10000u | 0x4000u);
    QVWidget parent;
    auto* child = new Styled;
    parent.insertChild(child, 0, nullptr, 0);
    child->styleNode.styleContext = &child->context; // the parent passed on none
    child->styleNode.styleVariants = &child->variants;
    // The widget named as hovered below is never inserted under this child, so 0x10000 comes from
    // this flag and not from a walk of the tree.
    child->flags2 |= QVWidget::kContainsHovered;
    QVWidget inner;
    ctx().hovered = &inner;
    EXPECT_EQ(child->computeStyleState() & 0x10000u, 0x10000u);
    // This call makes the lookup that fills lastKey, so it has to come before the key is read.
    ASSERT_NE(child->getComputedStyle(), nullptr);
    EXPECT_EQ(child->variants.lastKey & 0x14000u, 0x14000u);
    ctx().hovered = nullptr;
}

TEST_F(WidgetStyleTest, ClassTextKeepsFourClassesAndIsCutAfterTheFourth) {
    QVWidget w;
    // The second "a" stays in the text but takes no new place: a, b, c and d are the four distinct
    // classes, and the text ends right after d.
    w.setCssClass(jx::ImmutableString("a b a c d e f"));
    EXPECT_EQ(std::string(w.cssClassText.sv()), "a b a c d");
    EXPECT_TRUE(w.hasClass("d"));
    EXPECT_FALSE(w.hasClass("e"));
    w.setCssClass(jx::ImmutableString(" \t"));
    EXPECT_FALSE(w.hasClass("a"));
    // Code classes: a fifth is dropped; removing one moves the later ones down.
    for (const char* c : {"k1", "k2", "k3", "k4", "k5"}) w.addClass(c);
    EXPECT_FALSE(w.hasClass("k5"));
    w.removeClass("k1");
    EXPECT_EQ(w.styleNode.codeClassIds[0], QVID("k2"));
    EXPECT_EQ(w.styleNode.codeClassIds[3].value, 0u);
    // A class present through the text is not added in code.
    w.setCssClass(jx::ImmutableString("t"));
    // Slot 3 is free at this point, so its staying zero shows that the duplicate was refused, not
    // that the list was full.
    w.addClass("t");
    EXPECT_EQ(w.styleNode.codeClassIds[3].value, 0u);
}

TEST_F(WidgetStyleTest, InvalidationAndTheCandidateClimbStopAtABoundary) {
    StyleContext context;
    QVWidget top, middle, leaf;
    for (QVWidget* w : {&top, &middle, &leaf}) w->styleNode.styleContext = &context;
    top.insertChild(&middle, 0, nullptr, 0);
    middle.insertChild(&leaf, 0, nullptr, 0);
    // Insertion leaves marks behind. Clearing them and matching the context's generation makes
    // each widget count as resolved, so the first search finds nothing.
    for (QVWidget* w : {&top, &middle, &leaf}) {
        w->flags &= ~(QVWidget::kStyleDirty | QVWidget::kStyleDirtyDescendant | QVWidget::kRestyleChildren);
        w->styleNode.resolvedGeneration = context.generation;
    }
    EXPECT_EQ(leaf.findStyleCandidate(), nullptr);
    top.flags |= QVWidget::kStyleDirty;
    leaf.invalidateStyle();
    EXPECT_TRUE(middle.flags & QVWidget::kStyleDirtyDescendant);
    // Both top and leaf are dirty now, and the climb returns the highest one, since restyling has
    // to start above.
    EXPECT_EQ(leaf.findStyleCandidate(), &top);
    middle.flags2 |= QVWidget::kPropagationBoundary;
    // The climb does not pass middle once it is a boundary, so the dirty top is out of reach and
    // leaf itself is the answer.
    EXPECT_EQ(leaf.findStyleCandidate(), &leaf);
    middle.flags2 &= ~QVWidget::kPropagationBoundary;
    // The widgets are locals, so the links are taken apart innermost first while all three are
    // alive.
    middle.removeChild(&leaf, 0);
    top.removeChild(&middle, 0);
    for (QVWidget* w : {&top, &middle, &leaf}) w->styleNode.styleContext = nullptr;
}

TEST_F(WidgetStyleTest, FontAndMetricsScaleAndRoundHalfAway) {
    QVWidget plain;
    EXPECT_EQ(plain.getStyleColumnGap(), kUnsetLength);
    EXPECT_EQ(plain.getMargins(), jx::EdgeInset{});
    EXPECT_EQ(plain.getOuterRect(), plain.rect);
    plain.scale = 1.5f;
    EXPECT_EQ(plain.scaleStyleLength(12.0f), 18);

    Styled s;
    s.styleFlags |= QVWidget::kHasMargins;
    s.variants.style.marginTop = 0.5f;
    s.variants.style.marginLeft = -0.5f;
    // At scale 1 the halves round away from zero on both sides: 0.5 becomes 1 and -0.5 becomes -1.
    const jx::EdgeInset m = s.getMargins();
    EXPECT_EQ(m.top, 1);
    EXPECT_EQ(m.left, -1);
    // A gap of zero that was set must stay distinct from kUnsetLength, which is why a separate
    // flag says whether it was given.
    s.variants.style.columnGapSet = true;
    s.variants.style.columnGap = 0;
    EXPECT_EQ(s.getStyleColumnGap(), 0);
    // The left margin of -1 moves the edge out and widens the box, 100 + 1 = 101. The top margin
    // of 1 moves it down and takes one from the height, 50 - 1 = 49.
    s.setRectInMargins({0, 0, 100, 50});
    EXPECT_EQ(s.rect, (jx::Rect{-1, 1, 101, 49}));
}

TEST_F(WidgetStyleTest, DefaultFontIsScaledToTheWidget) {
    // The reference reaches the block shared by all widgets, so a copy is kept and written back at
    // the end.
    QVWidget::StyleDefaults& block = QVWidget::builtInStyleDefaults();
    const QVWidget::StyleDefaults saved = block;
    block.defaultFont.setSizeQuarters(48); // 12 px
    QVWidget w;
    w.scale = 1.5f;
    // Sizes count quarter pixels: 48 * 1.5 = 72, which is 18 px.
    EXPECT_EQ(w.getDefaultFontDescription().sizeQuarters(), 72u);
    // Unclamped this would be 48 * 2000 = 96000 quarters, more than the 65535 the size can hold.
    w.scale = 2000.0f; // clamped to 16383.75 px
    EXPECT_EQ(w.getDefaultFontDescription().sizeQuarters(), 65535u);
    block = saved;
}

namespace {

// A container with a plain offset range per axis.
struct Scrollable : QVWidget {
    ScrollInfo range;
    bool dominantOnly = false;
    ScrollInfo getScrollInfo() override { return range; }
    // The clamped offset goes back into the struct that getScrollInfo returns, so the next scroll
    // starts from it. The flag is ignored and the move is immediate.
    void scrollTo(WidgetPoint p, bool) override {
        range.x = std::clamp<int64_t>(p.x, range.xMin, range.xMax);
        range.y = std::clamp<int64_t>(p.y, range.yMin, range.yMax);
    }
    ScrollOptions getScrollOptions() override {
        ScrollOptions o;
        if (dominantOnly) o.options0 = QVWidget::kScrollDominantAxisOnly;
        return o;
    }
};

} // namespace

using WidgetScrollTest = WidgetTest;

TEST_F(WidgetScrollTest, DeltasKeepTheDominantAxisAndMoveAtOnce) {
    Scrollable s;
    // The order is minimum, maximum, offset for x and then the same for y.
    s.range = {0, 100, 50, 0, 100, 50};
    s.dominantOnly = true;
    // Of {3, 1} only the larger x part survives, 50 to 53. Without the option both axes move.
    EXPECT_TRUE(QVWidget::scrollByDelta(&s, {3, 1}, 1.0, 1.0));
    EXPECT_EQ(s.range.x, 53);
    EXPECT_EQ(s.range.y, 50);
    s.dominantOnly = false;
    EXPECT_TRUE(QVWidget::scrollByDelta(&s, {3, 1}, 1.0, 1.0));
    EXPECT_EQ(s.range.x, 56);
    EXPECT_EQ(s.range.y, 51);
    // Out of range on both axes: refused when not in instant mode.
    QVWidget::scrollInstantMode = false;
    s.range.x = 100, s.range.y = 100;
    EXPECT_FALSE(QVWidget::scrollByDelta(&s, {5, 5}, 1.0, 1.0));
    QVWidget::scrollInstantMode = true;
}

TEST_F(WidgetScrollTest, WheelNotchIsAnEighthOfTheSmallestVisibleSize) {
    QVWidget outer;
    outer.setRect({0, 0, 160, 80});
    Scrollable s;
    outer.insertChild(&s, 0, nullptr, 0);
    // One notch is 160 / 8 = 20 across and 80 / 8 = 10 down, because the limit of 400 is larger
    // than outer's size.
    EXPECT_EQ(QVWidget::computeWheelScrollDelta(&s, 1, 1, {400, 400}), (WidgetPoint{20, 10}));
    // Two notches back give -2 * 10 = -20. The zero limit for y does not shrink the step to
    // nothing.
    EXPECT_EQ(QVWidget::computeWheelScrollDelta(&s, 0, -2, {40, 0}), (WidgetPoint{0, -20}));
    outer.removeChild(&s, 0);
}

TEST_F(WidgetScrollTest, ChainScrollingPassesTheRestUpward) {
    Scrollable outer;
    outer.range = {0, 100, 0, 0, 0, 0};
    auto* inner = new Scrollable;
    inner->range = {0, 10, 10, 0, 0, 0};
    outer.insertChild(inner, 0, nullptr, 0);
    WidgetPoint delta{30, 0};
    // The delta is passed by reference and holds what is left. Inner already stands at its maximum
    // of 10, so all 30 go to outer and zero remains.
    QVWidget::scrollAncestorsBy(inner, delta);
    EXPECT_EQ(inner->range.x, 10);
    EXPECT_EQ(outer.range.x, 30);
    EXPECT_EQ(delta.x, 0);
}

TEST_F(WidgetScrollTest, FirstDragStepHoldsBackTheThreshold) {
    Scrollable s;
    s.range = {0, 100, 50, 0, 0, 0};
    EXPECT_FALSE(QVWidget::dragToScroll(&s, {2, 0}, {5, 0}, 0)); // travel below 6
    // The second argument is the latest step, the third the whole travel. At a travel of 7 only 7
    // - 6 = 1 is applied, against the drag, so 50 becomes 49. Later steps count in full: 49 - 4 =
    // 45.
    EXPECT_TRUE(QVWidget::dragToScroll(&s, {2, 0}, {7, 0}, 0));
    EXPECT_EQ(QVWidget::lastDragStep, (WidgetPoint{-1, 0}));
    EXPECT_EQ(s.range.x, 49);
    EXPECT_TRUE(s.flags & QVWidget::kKineticDrag);
    EXPECT_TRUE(QVWidget::dragToScroll(&s, {4, 0}, {11, 0}, 0));
    EXPECT_EQ(QVWidget::lastDragStep, (WidgetPoint{-4, 0}));
    EXPECT_EQ(s.range.x, 45);
    QVWidget::setCancelClick(false);
}

namespace {

// Two looks: pressed and not; its rules look at the pressed and hovered bits.
struct PressVariants : StyleVariantSet {
    css::ComputedStyle rest, pressed;
    // A plain field, so a test can switch off the rules' interest in a state without replacing the
    // set.
    uint32_t mask = 0x20u | 0x4000u;
    PressVariants() { pressed.paddingLeft = 3; } // the pressed look lays out differently
    const css::ComputedStyle* computedStyleFor(uint32_t key) const override {
        return (key & 0x20u) ? &pressed : &rest;
    }
    uint32_t stateMask() const override { return mask; }
};

} // namespace

TEST_F(WidgetStyleTest, PressedLookAndHoverSensitivityFollowTheRules) {
    StyleContext context;
    PressVariants variants;
    QVWidget w;
    EXPECT_FALSE(w.isHoverSensitive());
    w.styleNode.styleContext = &context;
    w.styleNode.styleVariants = &variants;
    w.flags |= QVWidget::kStyleHasStateVariants;
    EXPECT_TRUE(w.isHoverSensitive());
    // Cleared so that the dirty bit and layout level checked below can only come from
    // refreshPressedLook.
    w.flags &= ~(QVWidget::kDirty | QVWidget::kSizeCacheValid);
    w.flags2 &= ~QVWidget::kPendingLayoutMask;
    QVWidget::refreshPressedLook(&w);
    EXPECT_TRUE(w.flags & QVWidget::kDirty);
    // The two looks differ in padding, so a repaint alone would not do and a layout is requested
    // too.
    EXPECT_EQ(w.pendingLayoutLevel(), 3);
    // Rules that do not look at presses leave the widget alone.
    variants.mask = 0;
    w.flags &= ~QVWidget::kDirty;
    w.flags2 &= ~QVWidget::kPendingLayoutMask;
    variants.pressed = variants.rest;
    QVWidget::refreshPressedLook(&w);
    EXPECT_FALSE(w.isHoverSensitive());
    w.styleNode.styleContext = nullptr;
    w.styleNode.styleVariants = nullptr;
}

TEST_F(WidgetStyleTest, HoverChainRepaintsOnlyAncestorsWhoseLookDependsOnHover) {
    struct Masked : RecordingVariants {
        uint32_t mask = 0;
        uint32_t stateMask() const override { return mask; }
    };
    struct Parent : QVWidget {
        StyleContext context;
        Masked variants;
        Parent() {
            styleNode.styleContext = &context;
            styleNode.styleVariants = &variants;
        }
        ~Parent() override {
            // Children go first, while the style pointers and the members behind them are still
            // valid.
            deleteAllChildren();
            styleNode.styleContext = nullptr;
            styleNode.styleVariants = nullptr;
        }
    };
    for (const uint32_t mask : {0u, uint32_t(QVWidget::kStateHovered)}) {
        Parent parent;
        parent.variants.mask = mask;
        auto* child = new QVWidget;
        parent.insertChild(child, 0, nullptr, 0);
        parent.setRect({0, 0, 100, 100});
        child->setRect({0, 0, 50, 50});
        EXPECT_EQ(parent.isHoverSensitive(), mask != 0);
        // Insertion and setRect may have dirtied the parent already; only the mark left by the
        // hover change counts here.
        parent.flags &= ~QVWidget::kDirty;
        QVWidget::setHoveredWidget(child, false);
        EXPECT_EQ((parent.flags & QVWidget::kDirty) != 0, mask != 0) << mask;
        // The context must let go of child before the parent deletes it at the end of this pass.
        QVWidget::setHoveredWidget(nullptr, false);
    }
}

// The gap rules list and box separators draw: the column rule (metric 0) or
// the row rule (metric 1) at the widget's scale, or nothing.
TEST(StyleRuleMetric, ScaledRulesOrNothing) {
    struct Case {
        const char* what;
        int32_t metric;
        uint32_t ruleStyle;
        float width;
        uint32_t colour;
        float scale;
        int32_t thickness;
    };
    // Widths are scaled, then rounded: 1.25 * 2 = 2.5 gives 3, and 0.2 gives 0. A colour whose top
    // byte, the alpha, is zero draws nothing either.
    const Case cases[] = {
        {"column rule", 0, css::kKwSolid, 2.0f, 0xFF112233u, 1.5f, 3},
        {"row rule", 1, css::kKwDashed, 1.0f, 0x80FFFFFFu, 2.0f, 2},
        {"rounded half away", 0, css::kKwSolid, 1.25f, 0xFF000000u, 2.0f, 3},
        {"style none", 0, css::kKwNone, 2.0f, 0xFF112233u, 1.0f, 0},
        {"style hidden", 1, css::kKwHidden, 2.0f, 0xFF112233u, 1.0f, 0},
        {"no width", 0, css::kKwSolid, 0.2f, 0xFF112233u, 1.0f, 0},
        {"clear colour", 1, css::kKwSolid, 2.0f, 0x00112233u, 1.0f, 0},
    };
    for (const Case& c : cases) {
        css::ComputedStyle style;
        // The other rule carries a look of its own that must not leak in.
        style.columnRuleStyle = style.rowRuleStyle = css::kKwSolid;
        // If the wrong metric were read, the thickness would come out as 9 times the scale.
        style.columnRuleWidth = style.rowRuleWidth = 9.0f;
        style.columnRuleColor = style.rowRuleColor = 0xFFABCDEFu;
        (c.metric == 0 ? style.columnRuleStyle : style.rowRuleStyle) = c.ruleStyle;
        (c.metric == 0 ? style.columnRuleWidth : style.rowRuleWidth) = c.width;
        (c.metric == 0 ? style.columnRuleColor : style.rowRuleColor) = c.colour;
        const QVWidget::StyleRule r = QVWidget::scaledStyleRule(&style, c.metric, c.scale);
        EXPECT_EQ(r.thickness, c.thickness) << c.what;
        // A rule of no thickness must also report colour 0, not the colour it was given.
        EXPECT_EQ(r.colour, c.thickness ? c.colour : 0u) << c.what;
    }
    EXPECT_EQ(QVWidget::scaledStyleRule(nullptr, 0, 1.0f).thickness, 0);
    QVWidget unstyled;
    EXPECT_EQ(unstyled.getScaledStyleMetric(1).thickness, 0) << "no computed style";
}
