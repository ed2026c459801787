// CSS transitions driven by a hand-advanced animation clock.
#include <gtest/gtest.h>

#include "ui/core/widget.h"
#include "ui/css/transitions.h"
#include "ui/style/style_context.h"

namespace qv::css {
namespace {

// These must equal the property numbers the transition code uses. With a wrong number running()
// finds nothing, and a test that expects null would pass for the wrong reason.
constexpr uint8_t kOutlineWidth = 30, kRuleColor = 35, kLeft = 97, kMinWidth = 8, kWidth = 100;

// Duration and delay are in milliseconds, while the clock and the animation's own times are in
// seconds.
TransitionEntry entry(uint8_t property, int32_t duration, int32_t delay = 0) {
    TransitionEntry e;
    e.property = property, e.duration = duration, e.delay = delay;
    e.timing.kind = kTimingEasing; // linear
    return e;
}

// Wires two widgets, their styles and an animation manager together by hand. The manager and the
// transition starter are installed globally, so the destructor has to take both out again.
class TransitionsTest : public ::testing::Test {
protected:
    TransitionsTest() {
        setCurrentAnimationManager(&manager);
        installCSSTransitions();
        // The child list and the parent pointer are separate links. Both are set here, and whoever
        // unlinks the widget must undo both.
        parent.children.addLast(&widget);
        widget.parent = &parent;
        widget.rect = {0, 0, 80, 40};
        parent.rect = {0, 0, 200, 100};
        widget.styleNode.styleContext = &context;
        widget.styleNode.styleVariants = &variants;
        variants.variants[0] = &base;
    }
    ~TransitionsTest() override {
        // Running transitions go first, while the manager is still current. The widget then leaves
        // its parent's list before either member is destroyed.
        widget.releaseTransitionState();
        parent.children.remove(&widget);
        widget.parent = nullptr;
        widget.styleNode.styleContext = nullptr;
        widget.styleNode.styleVariants = nullptr;
        setCurrentAnimationManager(nullptr);
        installedTransitionStarter = nullptr;
    }
    // The manager reads the time through a pointer to clock, so the clock moves first and update()
    // then sees the new time. advance(0) runs an update without moving time.
    void advance(double seconds) {
        clock += seconds;
        manager.update();
    }
    // Styles a and b listing one transition.
    void withTransition(const TransitionEntry& e) {
        // Both styles point at the fixture's list rather than at a copy, so a later write to list
        // changes what a and b ask for.
        list[0] = e;
        a.transitions = b.transitions = list;
        a.transitionCount = b.transitionCount = 1;
    }
    // Null while the widget has no transition state. running() and shown() allow for that; tests
    // that use the pointer directly must have started a transition before.
    CSSTransitionStateRecord* state() {
        return static_cast<CSSTransitionStateRecord*>(widget.getTransitionState());
    }
    CSSTransitionAnimation* running(uint8_t property, uint8_t part = 0) {
        return state() ? state()->find(part, property) : nullptr;
    }
    // The style b as painted: a copy with the running values written in.
    ComputedStyle shown(const ComputedStyle& s, uint8_t part = 0) {
        // Works on a copy so that a and b keep their values for the next change. Without any state
        // the copy is returned as it is.
        ComputedStyle copy = s;
        if (state()) state()->applyTo(copy, part);
        return copy;
    }
    // Only starts, retargets or stops transitions. Time passes in advance().
    void change(const ComputedStyle& from, const ComputedStyle& to, uint8_t part = 0) {
        startCSSTransitions(&widget, &from, &to, part, FallbackColors{});
    }

    // Declared before the manager, which is built with its address.
    double clock = 0.0;
    AnimationManager manager{&clock};
    StyleContext context;
    StyleVariantSet variants;
    ComputedStyle base, a, b;
    TransitionEntry list[4];
    QVWidget parent, widget;
};

TEST_F(TransitionsTest, ColourRunsLinearlyAndEndsOnTheNewStyle) {
    withTransition(entry(kRuleColor, 200));
    a.columnRuleColor = 0xFF000000u, b.columnRuleColor = 0xFFFFFFFFu;
    change(a, b);
    ASSERT_NE(running(kRuleColor), nullptr);
    advance(0.1);
    // Half of 200 ms has passed. Each colour channel is at 127.5 and rounds to 128, which is 0x80,
    // while alpha is 0xFF at both ends.
    EXPECT_EQ(shown(b).columnRuleColor, 0xFF808080u);
    advance(0.1);
    EXPECT_EQ(running(kRuleColor), nullptr);
    // The state record outlives its last transition, so it can still be asked.
    EXPECT_FALSE(state()->hasRunning());
    EXPECT_EQ(shown(b).columnRuleColor, 0xFFFFFFFFu);
}

TEST_F(TransitionsTest, GoingBackHalfwayIsAShortenedReversal) {
    withTransition(entry(kOutlineWidth, 1000, -100));
    list[0].timing.kind = kTimingEasing;
    a.outlineWidth = 0, b.outlineWidth = 10;
    change(a, b);
    advance(0.5); // 0.6 of the way with the -100 ms delay
    CSSTransitionAnimation* t = running(kOutlineWidth);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->lastProgress, 0.6, 1e-9);
    change(b, a);
    ASSERT_EQ(running(kOutlineWidth), t); // the same object, retargeted
    // Only 0.6 of the way was covered, so the way back is scaled by 0.6: the duration becomes 0.6
    // s and the delay of -0.1 s becomes -0.06 s. It starts from the shown width, 0.6 of 10.
    EXPECT_NEAR(t->reverseFactor, 0.6, 1e-6);
    EXPECT_NEAR(t->duration(), 0.6, 1e-9);
    EXPECT_NEAR(t->startTime(), clock - 0.06, 1e-9);
    EXPECT_FLOAT_EQ(t->fromNumber, 6.0f);
    EXPECT_FLOAT_EQ(t->toNumber, 0.0f);
    advance(0.24); // half of the way back, counting the scaled delay
    // 0.24 s plus the 0.06 s head start is 0.3 s of 0.6 s, so the width is halfway from 6 to 0.
    EXPECT_NEAR(shown(a).outlineWidth, 3.0f, 1e-4);
}

TEST_F(TransitionsTest, ChangingBackToTheShownValueCancels) {
    withTransition(entry(kOutlineWidth, 300));
    a.outlineWidth = 1, b.outlineWidth = 5;
    change(a, b);
    ASSERT_NE(running(kOutlineWidth), nullptr);
    change(b, a); // nothing has run yet: the widget still shows 1
    EXPECT_EQ(running(kOutlineWidth), nullptr);
    EXPECT_EQ(shown(a).outlineWidth, 1);
}

TEST_F(TransitionsTest, DurationsAndDelays) {
    a.outlineWidth = 0, b.outlineWidth = 8;
    // In each pair duration and delay add up to 0 or less, so there is no time left in which to
    // show anything.
    for (auto [duration, delay] : {std::pair{0, 0}, {300, -300}, {-5, 0}}) {
        withTransition(entry(kOutlineWidth, duration, delay));
        change(a, b);
        EXPECT_EQ(running(kOutlineWidth), nullptr) << duration << " " << delay;
    }
    withTransition(entry(kOutlineWidth, 300, -100));
    change(a, b);
    advance(0);
    // The negative delay counts as time already run: 100 of 300 ms is a third of the way to 8.
    EXPECT_NEAR(shown(b).outlineWidth, 8.0f / 3, 1e-4);
    // Ends this case, so the next change starts afresh instead of retargeting a running
    // transition.
    state()->cancel(0, kOutlineWidth);

    withTransition(entry(kOutlineWidth, 0, 200));
    change(a, b);
    // With no duration the delay still holds the old value: 199 ms shows 0, and 201 ms shows 8
    // with the transition finished.
    advance(0.199);
    EXPECT_EQ(shown(b).outlineWidth, 0);
    advance(0.002);
    EXPECT_EQ(running(kOutlineWidth), nullptr);
    EXPECT_EQ(shown(b).outlineWidth, 8);
}

TEST_F(TransitionsTest, PercentagesResolveAgainstTheParentContentBox) {
    base.position = kPositionRelative;
    withTransition(entry(kLeft, 1000));
    a.left = 50, a.leftIsPercent = 1;
    b.left = 20;
    change(a, b);
    CSSTransitionAnimation* t = running(kLeft);
    ASSERT_NE(t, nullptr);
    // 50 percent of the parent's width of 200 is 100, so both ends are in pixels and can be
    // blended.
    EXPECT_FLOAT_EQ(t->fromNumber, 100.0f);
    EXPECT_FLOAT_EQ(t->toNumber, 20.0f);
    advance(0.5);
    const ComputedStyle half = shown(b);
    EXPECT_FLOAT_EQ(half.left, 60.0f);
    // The blended 60 is a pixel value, so the percent flag must be cleared along with it or the 60
    // would be read as a percentage.
    EXPECT_FALSE(half.leftIsPercent);
    state()->cancel(0, kLeft);

    // Without a parent there is no width to resolve against, so the start stays at the raw 50 and
    // remains marked as a percentage.
    parent.children.remove(&widget);
    widget.parent = nullptr;
    change(a, b);
    t = running(kLeft);
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->fromNumber, 50.0f);
    EXPECT_EQ(t->currentIsPercent, 1);
    // The destructor removes the widget from this list, so both links are restored.
    parent.children.addLast(&widget);
    widget.parent = &parent;
}

TEST_F(TransitionsTest, InsetsNeedARelativeBaseAndSizesRunOnlyForPseudoElements) {
    withTransition(entry(kLeft, 100));
    b.left = 20;
    change(a, b); // base style is static
    EXPECT_EQ(running(kLeft), nullptr);

    list[0] = entry(kMinWidth, 100), list[1] = entry(kWidth, 100);
    // The styles still point at list from the earlier call, so only the counts need to change.
    a.transitionCount = b.transitionCount = 2;
    b.width = 30;
    change(a, b, 0);
    EXPECT_EQ(running(kWidth), nullptr);
    // The same two styles start a width transition for part 2 but not for part 0. State is kept
    // per part, so only part 2 reports a variant.
    change(a, b, 2);
    EXPECT_NE(running(kWidth, 2), nullptr);
    EXPECT_TRUE(state()->hasStateVariant(2));
    EXPECT_FALSE(state()->hasStateVariant(0));
}

TEST_F(TransitionsTest, TransformEntriesAnimateTheTransformButNotItsOrigin) {
    withTransition(entry(kPropTransform, 100));
    // One entry for the transform starts a separate transition for each changed value: three
    // fields change, so exactly three are running at the end.
    b.rotate = 45, b.translateX = 3, b.translateY = 4;
    change(a, b);
    EXPECT_NE(running(74), nullptr);
    EXPECT_NE(running(82), nullptr);
    EXPECT_NE(running(83), nullptr);
    int count = 0;
    for (CSSTransitionAnimation* t = state()->first; t; t = t->next) ++count;
    EXPECT_EQ(count, 3);
}

TEST_F(TransitionsTest, ARetargetedRotationContinuesFromWhereItIs) {
    withTransition(entry(kPropTransform, 1000));
    b.rotate = 90;
    change(a, b);
    CSSTransitionAnimation* t = running(74);
    advance(0.5);
    ComputedStyle c = b;
    c.rotate = 0;
    c.translateX = 1;
    // The new target equals the first start value, but the rotation has already reached 45, so it
    // is retargeted rather than cancelled.
    change(b, c); // keeps the rotation running: it turns back from 45
    ASSERT_EQ(running(74), t);
    EXPECT_FLOAT_EQ(t->fromNumber, 45.0f);
    EXPECT_FLOAT_EQ(t->toNumber, 0.0f);
}

TEST_F(TransitionsTest, BoxShadowsBlendLayerByLayerUpToFour) {
    withTransition(entry(kPropBoxShadow, 100));
    ShadowValue one[1], five[5];
    one[0].offsetX = 4, one[0].color = 0xFF0000FFu;
    for (ShadowValue& v : five) v.offsetX = 8;
    b.boxShadows = one, b.boxShadowCount = 1;
    // The old style has no shadow, so the single layer grows from offset 0 to 4 and shows 2 at
    // half time.
    change(a, b);
    ASSERT_NE(running(kPropBoxShadow), nullptr);
    advance(0.05);
    // The copy holds only a pointer to the layers, so it is checked before the next change drops
    // the transition.
    const ComputedStyle half = shown(b);
    ASSERT_EQ(half.boxShadowCount, 1);
    EXPECT_EQ(half.boxShadows[0].offsetX, 2);
    EXPECT_NE(half.boxShadows, one); // the blend's own layers

    ComputedStyle many = b;
    many.boxShadows = five, many.boxShadowCount = 5;
    change(b, many); // more than four layers: changes at once
    EXPECT_EQ(running(kPropBoxShadow), nullptr);
    EXPECT_EQ(shown(many).boxShadows, five);
}

TEST_F(TransitionsTest, AllScansEveryChangedProperty) {
    withTransition(entry(kPropertyAll, 100));
    // Three values change and each gets its own transition. A property with equal values on both
    // sides gets none, even though the entry names them all.
    b.outlineWidth = 2, b.columnRuleColor = 0xFF0000FFu, b.opacity = 0.5f;
    change(a, b);
    EXPECT_NE(running(kOutlineWidth), nullptr);
    EXPECT_NE(running(kRuleColor), nullptr);
    EXPECT_NE(running(71), nullptr);
    EXPECT_EQ(running(0), nullptr);
}

TEST_F(TransitionsTest, DroppingAPropertyFromTheListStopsIt) {
    withTransition(entry(kOutlineWidth, 300));
    b.outlineWidth = 9;
    change(a, b);
    ASSERT_NE(running(kOutlineWidth), nullptr);
    ComputedStyle c = b;
    TransitionEntry other = entry(kRuleColor, 300);
    // The count of 1 is inherited from b, so the new list holds just the rule colour. The outline
    // width is no longer listed, so its transition stops and the new 4 shows at once.
    c.transitions = &other;
    c.outlineWidth = 4;
    change(b, c);
    EXPECT_EQ(running(kOutlineWidth), nullptr);
    EXPECT_EQ(shown(c).outlineWidth, 4);
    ComputedStyle none = c;
    none.transitions = nullptr, none.transitionCount = 0;
    // The colour does change here, but with no entries in the list nothing may start.
    none.columnRuleColor = 5;
    change(c, none);
    EXPECT_FALSE(state()->hasRunning());
}

TEST_F(TransitionsTest, WithoutAManagerTheNewValueShowsAtOnce) {
    // The constructor made the manager current, so it is taken away before the change. The call
    // must then leave the new style in force without a transition.
    setCurrentAnimationManager(nullptr);
    withTransition(entry(kOutlineWidth, 300));
    b.outlineWidth = 9;
    change(a, b);
    EXPECT_EQ(running(kOutlineWidth), nullptr);
    EXPECT_EQ(shown(b).outlineWidth, 9);
}

TEST_F(TransitionsTest, FontSizeStepsRestyleAndOtherStepsRepaint) {
    list[0] = entry(kPropFontSize, 100), list[1] = entry(kOutlineWidth, 100);
    a.transitions = b.transitions = list;
    a.transitionCount = b.transitionCount = 2;
    // The font size is stored in quarter units: 12 becomes 48 and 20 becomes 80. Halfway is 64,
    // which reads back as 16.
    a.fontBits = 12u * 4 << jx::FontDescription::kSizeShift;
    b.fontBits = 20u * 4 << jx::FontDescription::kSizeShift;
    b.outlineWidth = 3;
    change(a, b);
    // Starting transitions may set these flags, so they are cleared for the checks below to see
    // only what one step does.
    widget.flags &= ~(QVWidget::kStyleDirty | QVWidget::kDirty);
    // Steps one transition directly to half, without the clock, so that the flags come from this
    // property alone.
    running(kOutlineWidth)->onAnimationUpdate(0.5);
    EXPECT_TRUE(widget.flags & QVWidget::kDirty);
    EXPECT_FALSE(widget.flags & QVWidget::kStyleDirty);
    widget.flags &= ~QVWidget::kDirty;
    running(kPropFontSize)->onAnimationUpdate(0.5);
    EXPECT_TRUE(widget.flags & QVWidget::kStyleDirty);
    EXPECT_EQ(getNumberProperty(shown(b), kPropFontSize), 16.0f);
}

TEST_F(TransitionsTest, SteadyHoveringAllocatesNothingAfterWarmUp) {
    withTransition(entry(kOutlineWidth, 50));
    b.outlineWidth = 4;
    QVWidget many[20];
    auto hoverAll = [&] {
        for (QVWidget& w : many) startCSSTransitions(&w, &a, &b, 0, FallbackColors{});
        // 60 ms is longer than the 50 ms duration, so these transitions end and can be reused
        // before the way back starts.
        advance(0.06);
        for (QVWidget& w : many) startCSSTransitions(&w, &b, &a, 0, FallbackColors{});
        advance(0.06);
    };
    hoverAll();
    // Counted after one full round. The five rounds that follow start 200 more transitions and
    // must get by with the objects already allocated.
    const TransitionPoolCounts warm = transitionPoolCounts();
    for (int i = 0; i < 5; ++i) hoverAll();
    EXPECT_EQ(transitionPoolCounts().heapTransitions, warm.heapTransitions);
    // These widgets are local to the test, and the fixture's destructor releases only its own
    // widget.
    for (QVWidget& w : many) w.releaseTransitionState();
}

TEST(TransitionStateStore, HandlesArePagedAndReleasedOnesComeBackFirst) {
    TransitionStateStore store;
    QVWidget w;
    std::vector<uint16_t> handles;
    for (int i = 0; i < 600; ++i) handles.push_back(store.allocateFor(&w));
    EXPECT_EQ(handles[0], 0);
    EXPECT_EQ(handles[599], 599);
    // Storage grows in whole steps, so 600 handles report a capacity of 1024.
    EXPECT_EQ(store.capacity(), 1024u);
    store.releaseHandle(300);
    EXPECT_EQ(store.stateOf(300), nullptr);
    // The released handle comes back before the unused handle 600 is given out.
    EXPECT_EQ(store.allocateFor(&w), 300);
    EXPECT_EQ(store.find(599)->widget, &w);
    // 0xFFFF stands for no handle, so releasing it does nothing. A handle beyond the capacity,
    // such as 2000, reads as null.
    store.releaseHandle(0xFFFF);
    EXPECT_EQ(store.stateOf(0xFFFF), nullptr);
    EXPECT_EQ(store.stateOf(2000), nullptr);
}

TEST(TransitionStateStore, FullAt65535) {
    TransitionStateStore store;
    // Handles run from 0 to 65534, which leaves 0xFFFF to report a full store. A store that is
    // full can hand out again as soon as one handle is released.
    for (uint32_t i = 0; i < 65535; ++i) ASSERT_EQ(store.allocateFor(nullptr), i);
    EXPECT_EQ(store.allocateFor(nullptr), 0xFFFF);
    store.releaseHandle(7);
    EXPECT_EQ(store.allocateFor(nullptr), 7);
}

} // namespace
} // namespace qv::css
