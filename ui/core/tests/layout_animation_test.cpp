#include <gtest/gtest.h>

#include "test_widgets.h"
#include "ui/core/box_layout.h"
#include "ui/core/layout_animation.h"

using namespace qv;
using namespace qv::test;

namespace {

const int32_t kLinear = int32_t(jx::Easing::Linear);

class LayoutAnimationTest : public WidgetTest {
protected:
    LayoutAnimationTest() {
        box.setSpacing(0);
        box.setDistribution(QVBoxLayout::kDistributePreferred);
        for (QVWidget*& c : kids) {
            c = new QVWidget;
            LayoutParams lp;
            lp.prefWidth = lp.minWidth = 100;
            c->setLayoutParams(lp);
            c->setGravity(15);
            box.insertChild(c, 0, nullptr, 0);
        }
        box.setRect({0, 0, 200, 30});
        box.relayoutAtSize();
    }
    void frame(double dt) {
        clock += dt;
        manager.update();
        box.relayoutAtSize();
    }
    // The child made gone and the box's layout animation started.
    WidgetAnimationLayout* startWithGone(QVWidget* child) {
        child->setVisibility(QVWidget::kGone);
        box.relayoutAtSize();
        return box.ensureLayoutAnimation(&manager);
    }
    // Frames of a quarter second until the box lays out statically again
    // (bounded); answers the clock at the stop.
    double runToStop() {
        for (int i = 0; i < 200 && box.layoutAnimation; ++i) frame(0.25);
        return clock;
    }
    double clock = 0;
    AnimationManager manager{&clock};
    QVBoxLayout box{QVBoxLayout::kAxisX};
    QVWidget* kids[2] = {};
};

} // namespace

TEST_F(LayoutAnimationTest, ShownChildGrowsFromNothingAndRetargetsWithoutAJump) {
    QVWidget* b = kids[1];
    b->setVisibility(QVWidget::kGone);
    box.relayoutAtSize();
    ASSERT_NE(box.ensureLayoutAnimation(&manager), nullptr);
    box.showChildAnimated(b, false, kLinear, 1.0);
    box.relayoutAtSize();
    EXPECT_EQ(b->rect.width, 0);
    frame(0.5);
    EXPECT_EQ(b->rect.width, 50);
    EXPECT_EQ(b->rect.x, 100);
    EXPECT_DOUBLE_EQ(box.getChildAnimationProgress(b), 0.5);
    // Hiding it half-way collapses from where it is.
    box.animateChildVisibility(b, WidgetAnimationLayout::kEndNone, kLinear, 1.0);
    box.relayoutAtSize();
    EXPECT_EQ(b->rect.width, 50);
    frame(0.5);
    EXPECT_EQ(b->rect.width, 25);
    // Paused, nothing moves; resumed, it goes on from the same point.
    box.setLayoutAnimationRunning(true);
    frame(0.25);
    EXPECT_EQ(b->rect.width, 25);
    box.setLayoutAnimationRunning(false);
    frame(0.25);
    EXPECT_EQ(b->rect.width, 13); // 12.5: three quarters of the collapse
    frame(0.25);
    EXPECT_EQ(b->getVisibility(), QVWidget::kGone); // collapsed, then gone
    EXPECT_EQ(kids[0]->rect.width, 100);
    runToStop();
    EXPECT_EQ(box.layoutAnimation, nullptr);
}

TEST_F(LayoutAnimationTest, ChildrenFillTheBoxWhenAllAnimate) {
    QVWidget* a = kids[0];
    QVWidget* b = kids[1];
    b->setVisibility(QVWidget::kGone);
    box.relayoutAtSize();
    ASSERT_NE(box.ensureLayoutAnimation(&manager), nullptr);
    box.animateChildVisibility(a, WidgetAnimationLayout::kEndRemove, kLinear, 1.0);
    box.showChildAnimated(b, false, kLinear, 2.0);
    for (int i = 0; i < 4; ++i) {
        frame(0.2);
        EXPECT_EQ(a->rect.width + b->rect.width, 200);
    }
    frame(1.0);
    EXPECT_EQ(a->getVisibility(), QVWidget::kGone);
    WidgetAnimations::processDeferredDeletes();
    EXPECT_EQ(a->parent, nullptr);
    delete a;
    frame(1.0);
    EXPECT_EQ(b->rect.width, 100);
}

TEST_F(LayoutAnimationTest, WithoutAManagerVisibilityChangesAtOnce) {
    QVWidget* b = kids[1];
    box.animateChildVisibility(b, WidgetAnimationLayout::kEndNone, kLinear, 1.0);
    EXPECT_EQ(b->getVisibility(), QVWidget::kGone);
    box.showChildAnimated(b, false, kLinear, 1.0);
    EXPECT_EQ(b->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(box.layoutAnimation, nullptr);
}

TEST_F(LayoutAnimationTest, ATrackWrittenFromOutsideRunsFromItsCapturedState) {
    QVWidget* b = kids[1];
    WidgetAnimationLayout* anim = startWithGone(b);
    ASSERT_NE(anim, nullptr);
    box.showChildAnimated(b, false, kLinear, 1.0);
    const int32_t track = anim->findTrack(b);
    ASSERT_GE(track, 0);
    EXPECT_EQ(anim->findTrack(kids[0]), -1);
    EXPECT_EQ(anim->evaluateTrack(-1, 0.0), 1.0);
    EXPECT_EQ(anim->evaluateTrackExtent(99, 0.0), 0.0);
    // Resumed from 40% at a captured 20 pixels, growing to 80 (not to its
    // preferred 100), begun a quarter second ago.
    const double begun = anim->localTime() - 0.25;
    anim->setTrackStart(track, begun, 0.4);
    anim->setTrackExtents(track, 20.0, 80.0);
    struct Point {
        double step, progress, extent;
    };
    for (const Point& p : {Point{0.25, 0.7, 50.0}, Point{0.25, 0.85, 65.0}, Point{0.2, 0.97, 77.0}}) {
        frame(p.step);
        const double t = anim->localTime();
        EXPECT_NEAR(anim->evaluateTrack(track, t), p.progress, 1e-9) << t - begun;
        EXPECT_NEAR(anim->evaluateTrackExtent(track, t), p.extent, 1e-9) << t - begun;
        EXPECT_EQ(b->rect.width, int32_t(p.extent + 0.5)) << t - begun;
    }
    runToStop();
    EXPECT_EQ(box.layoutAnimation, nullptr);
}

// While a child grows in, the box asks for the space the children take at
// that moment: the growing child counts by its progress, its height blends
// into the cross size by the same share.
TEST_F(LayoutAnimationTest, ThePreferredSizeFollowsTheProgressOfTheTracks) {
    QVWidget* b = kids[1];
    LayoutParams lp = *kids[0]->getLayoutParams();
    lp.prefHeight = lp.minHeight = 20;
    kids[0]->setLayoutParams(lp);
    lp.prefHeight = lp.minHeight = 40;
    b->setLayoutParams(lp);
    b->setVisibility(QVWidget::kGone);
    box.relayoutAtSize();
    ASSERT_NE(box.ensureLayoutAnimation(&manager), nullptr);
    box.showChildAnimated(b, false, kLinear, 1.0);
    struct Step {
        double dt;
        int32_t width, height;
    };
    for (const Step& s : {Step{0.25, 125, 25}, Step{0.25, 150, 30}, Step{0.25, 175, 35}}) {
        frame(s.dt);
        PreferredSize ps;
        box.calculateContentPreferredSize(ps, {kUnconstrained, kUnconstrained});
        EXPECT_EQ(ps.prefWidth, s.width) << "at " << clock;
        EXPECT_EQ(ps.minWidth, s.width) << "at " << clock;
        EXPECT_EQ(ps.prefHeight, s.height) << "at " << clock;
    }
    runToStop();
    EXPECT_EQ(box.layoutAnimation, nullptr);
    PreferredSize done;
    box.calculateContentPreferredSize(done, {kUnconstrained, kUnconstrained});
    EXPECT_EQ(done.prefWidth, 200);
    EXPECT_EQ(done.prefHeight, 40);
}

// With adaptive gap dragging the growing children share their animated
// extents by weight; the total stays what the animation gives.
TEST_F(LayoutAnimationTest, WeightsShareTheAnimatedExtentsOfGrowingChildren) {
    box.setDistribution(QVBoxLayout::kDistributeAvailable);
    box.setDragResize(QVBoxLayout::kGapDragAdaptive);
    auto* c = new QVWidget;
    LayoutParams lp;
    lp.prefWidth = 100;
    lp.minWidth = 0;
    for (QVWidget* k : kids) k->setLayoutParams(lp);
    c->setLayoutParams(lp);
    c->setGravity(15);
    c->setVisibility(QVWidget::kGone);
    box.insertChild(c, 0, nullptr, 0);
    kids[0]->parentData.setDouble(1.0);
    kids[1]->parentData.setDouble(3.0);
    box.relayoutAtSize();
    ASSERT_NE(box.ensureLayoutAnimation(&manager), nullptr);
    box.showChildAnimated(c, false, kLinear, 1.0);
    frame(0.5);
    // c is half-way to its static 67; the others share the 166.5 left
    // (82.75 and 83.75). Weighted 1, 3 and 1: x 200/367.5 each.
    EXPECT_EQ(kids[0]->rect.width, 45);
    EXPECT_EQ(kids[1]->rect.width, 137);
    EXPECT_EQ(c->rect.width, 18);
    EXPECT_EQ(c->rect.x + c->rect.width, 200);
}

// While the animation runs each child's own layout value names its entry and
// the box's weights live in the entries; the children get them back when it
// ends.
TEST_F(LayoutAnimationTest, WeightsLiveInTheEntriesAndComeBackAtTheEnd) {
    box.setDragResize(QVBoxLayout::kGapDragAdaptive);
    box.setChildLayoutValue(kids[0], 2.0);
    box.setChildLayoutValue(kids[1], 3.0);
    WidgetAnimationLayout* anim = box.ensureLayoutAnimation(&manager);
    ASSERT_NE(anim, nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_EQ(kids[i]->parentData.type(), jx::kVariantInt);
        EXPECT_EQ(kids[i]->parentData.getInt(), i);
    }
    EXPECT_EQ(anim->getChildLayoutValue(kids[0]), 2.0);
    EXPECT_EQ(box.getChildWeight(kids[1]), 3.0);
    box.setChildLayoutValue(kids[1], 5.0);
    EXPECT_EQ(anim->getChildLayoutValue(kids[1]), 5.0);
    EXPECT_FALSE(anim->setChildLayoutValue(kids[1], 5.0));
    EXPECT_EQ(kids[1]->parentData.getInt(), 1);
    box.animateChildVisibility(kids[0], WidgetAnimationLayout::kEndNone, kLinear, 0.5);
    runToStop();
    EXPECT_EQ(box.layoutAnimation, nullptr);
    ASSERT_EQ(kids[1]->parentData.type(), jx::kVariantDouble);
    EXPECT_EQ(kids[1]->parentData.getDouble(), 5.0);
    EXPECT_EQ(box.getChildWeight(kids[0]), 2.0);
}

// A gap-drag mode change while animating reseeds the entries; with gap
// dragging off the children keep no value once the animation is over.
TEST_F(LayoutAnimationTest, AModeChangeReseedsTheEntries) {
    box.setDragResize(QVBoxLayout::kGapDragAdaptive);
    box.setChildLayoutValue(kids[0], 4.0);
    WidgetAnimationLayout* anim = box.ensureLayoutAnimation(&manager);
    ASSERT_NE(anim, nullptr);
    box.setDragResize(QVBoxLayout::kGapDragFixed);
    EXPECT_EQ(anim->getChildLayoutValue(kids[0]), 0.0);
    EXPECT_EQ(kids[0]->parentData.getInt(), 0);
    box.setDragResize(QVBoxLayout::kGapDragOff);
    box.stopLayoutAnimation();
    EXPECT_TRUE(kids[0]->parentData.isNone());
    EXPECT_TRUE(kids[1]->parentData.isNone());
}

// Children inserted while the animation runs take a free entry with the
// seed value; a replacement takes over the old child's entry and value.
TEST_F(LayoutAnimationTest, InsertedAndReplacedChildrenTakeEntries) {
    box.setDragResize(QVBoxLayout::kGapDragAdaptive);
    box.setChildLayoutValue(kids[1], 3.0);
    WidgetAnimationLayout* anim = box.ensureLayoutAnimation(&manager);
    ASSERT_NE(anim, nullptr);
    QVWidget* first = kids[0];
    box.removeChild(first, 0);
    EXPECT_TRUE(first->parentData.isNone());
    auto* fresh = new QVWidget;
    box.insertChild(fresh, 0, nullptr, 0);
    EXPECT_EQ(fresh->parentData.getInt(), 0); // the removed child's entry
    EXPECT_EQ(box.getChildWeight(fresh), 1.0);
    EXPECT_EQ(anim->onChildInserted(fresh, 9.0), 0); // known: unchanged
    EXPECT_EQ(box.getChildWeight(fresh), 1.0);

    box.showChildAnimated(kids[1], false, kLinear, 1.0);
    ASSERT_TRUE(anim->hasTrack(kids[1]));
    auto* successor = new QVWidget;
    QVWidget* old = kids[1];
    box.replaceChild(successor, old, 0);
    EXPECT_EQ(successor->parent, &box);
    EXPECT_EQ(successor->parentData.getInt(), 1);
    EXPECT_EQ(box.getChildWeight(successor), 3.0);
    EXPECT_FALSE(anim->hasTrack(successor));
    EXPECT_EQ(anim->getActiveTrackCount(), 0);
    EXPECT_EQ(anim->findTrack(old), -1);
    EXPECT_EQ(old->parent, nullptr);
    box.stopLayoutAnimation();
    EXPECT_EQ(successor->parentData.getDouble(), 3.0);
    EXPECT_EQ(fresh->parentData.getDouble(), 1.0);
    delete first;
    delete old;
}

// The box answers for its children's animation: none without one, the
// track's state and direction while one runs.
TEST_F(LayoutAnimationTest, TheBoxForwardsItsChildrensAnimationState) {
    WidgetAnimationLayout::State state;
    bool removing = true;
    EXPECT_FALSE(box.getChildAnimationState(kids[0], state));
    EXPECT_FALSE(state.hasTrack);
    EXPECT_FALSE(box.getAnimatedChildRect(kids[0], removing));
    EXPECT_FALSE(removing);
    ASSERT_NE(box.ensureLayoutAnimation(&manager), nullptr);
    box.animateChildVisibility(kids[0], WidgetAnimationLayout::kEndNone, kLinear, 1.0);
    frame(0.25);
    ASSERT_TRUE(box.getChildAnimationState(kids[0], state));
    EXPECT_TRUE(state.hasTrack);
    EXPECT_TRUE(state.removing);
    EXPECT_DOUBLE_EQ(state.progress, 0.75);
    EXPECT_TRUE(box.getAnimatedChildRect(kids[0], removing));
    EXPECT_TRUE(removing);
    ASSERT_TRUE(box.getChildAnimationState(kids[1], state));
    EXPECT_FALSE(state.hasTrack);
    EXPECT_FALSE(box.getAnimatedChildRect(kids[1], removing));
    // The animation's own queries, with and without a track.
    WidgetAnimationLayout* anim = box.layoutAnimation;
    double progress = 0;
    EXPECT_TRUE(anim->getChildProgress(kids[0], progress));
    EXPECT_DOUBLE_EQ(progress, 0.75);
    EXPECT_TRUE(anim->isChildRemoving(kids[0], removing));
    EXPECT_TRUE(removing);
    EXPECT_FALSE(anim->getChildProgress(kids[1], progress));
    EXPECT_EQ(progress, 1.0);
    removing = true;
    EXPECT_FALSE(anim->isChildRemoving(kids[1], removing));
    EXPECT_FALSE(removing);
}

namespace {

QVWidget* addChild(QVBoxLayout& box, int32_t minWidth, bool gone) {
    auto* c = new QVWidget;
    LayoutParams lp;
    lp.prefWidth = 100;
    lp.minWidth = minWidth;
    c->setLayoutParams(lp);
    c->setGravity(15);
    if (gone) c->setVisibility(QVWidget::kGone);
    box.insertChild(c, 0, nullptr, 0);
    return c;
}

} // namespace

// A child shown into a box too small for every preferred size grows
// towards the size the static layout will give it, not past it, so the
// end of the animation shows no jump.
TEST_F(LayoutAnimationTest, AGrowingChildAimsAtItsShareOfTheRoom) {
    box.deleteAllChildren();
    QVWidget* a = addChild(box, 50, false);
    QVWidget* b = addChild(box, 50, false);
    QVWidget* c = addChild(box, 50, true);
    box.relayoutAtSize();
    ASSERT_NE(box.ensureLayoutAnimation(&manager), nullptr);
    box.showChildAnimated(c, false, kLinear, 1.0);
    frame(0.5);
    // The static layout shrinks all three to 66.67: half-way is 33.
    EXPECT_EQ(c->rect.width, 33);
    EXPECT_EQ(a->rect.width + b->rect.width + c->rect.width, 200);
    frame(0.5);
    EXPECT_NEAR(c->rect.width, 67, 1);
    const int32_t settled = a->rect.width;
    runToStop();
    EXPECT_EQ(box.layoutAnimation, nullptr);
    EXPECT_EQ(a->rect.width, settled);
}

// A track re-planned because another child starts to grow goes on from
// where it is: a sample keeps its extent continuous.
TEST_F(LayoutAnimationTest, ARePlannedTrackContinuesFromWhereItIs) {
    box.deleteAllChildren();
    QVWidget* a = addChild(box, 0, false);
    QVWidget* b = addChild(box, 0, true);
    QVWidget* c = addChild(box, 0, true);
    box.relayoutAtSize();
    ASSERT_NE(box.ensureLayoutAnimation(&manager), nullptr);
    box.showChildAnimated(b, false, kLinear, 1.0);
    frame(0.5);
    EXPECT_EQ(b->rect.width, 50);
    box.showChildAnimated(c, false, kLinear, 1.0);
    box.relayoutAtSize();
    EXPECT_EQ(b->rect.width, 50);
    // b now aims at 83.3 (c will still take 33.3 when b ends) and reaches it.
    frame(0.25);
    EXPECT_EQ(b->rect.width, 67);
    frame(0.25);
    EXPECT_NEAR(b->rect.width, 83, 1);
    EXPECT_NEAR(a->rect.width, 83, 1);
    frame(0.5);
    EXPECT_EQ(c->rect.width, 67);
    EXPECT_EQ(a->rect.width + b->rect.width + c->rect.width, 200);
}

// A box that grows inside a box animating along the same axis aims its own
// growing child at the room it will have when both end, so at the end the
// child needs no jump to its static size.
TEST_F(LayoutAnimationTest, ANestedGrowingBoxAimsAtItsRoomAtTheEnd) {
    box.deleteAllChildren();
    addChild(box, 10, false);
    auto* inner = new QVBoxLayout(QVBoxLayout::kAxisX);
    inner->setSpacing(0);
    inner->setDistribution(QVBoxLayout::kDistributeAvailable);
    inner->setGravity(15);
    inner->setVisibility(QVWidget::kGone);
    box.insertChild(inner, 0, nullptr, 0);
    QVWidget* fixed = addChild(*inner, 100, false);
    fixed->setGravity(0);
    QVWidget* c = addChild(*inner, 10, true);
    box.relayoutAtSize();
    WidgetAnimationLayout* outer = box.ensureLayoutAnimation(&manager);
    ASSERT_NE(outer, nullptr);
    box.showChildAnimated(inner, false, kLinear, 1.0);
    outer->setTrackExtents(outer->findTrack(inner), 0, 150);
    ASSERT_NE(inner->ensureLayoutAnimation(&manager), nullptr);
    inner->showChildAnimated(c, false, kLinear, 1.0);
    // Linear tracks: a quarter of the way is a quarter of the end size.
    for (int32_t quarter = 1; quarter <= 4; ++quarter) {
        frame(0.25);
        inner->relayoutAtSize();
        EXPECT_NEAR(inner->rect.width, 150 * quarter / 4, 1) << "quarter " << quarter;
        EXPECT_NEAR(c->rect.width, 50 * quarter / 4, 1) << "quarter " << quarter;
    }
    EXPECT_EQ(fixed->rect.width, 100);
}

namespace {

struct Kid {
    int32_t pref, min, max;
    uint32_t gravity;
    double layoutValue; // weight or dragged size, with gap dragging on
};

struct SettleCase {
    const char* name;
    int32_t distribution, gapDrag, spacing, width;
    bool reverse;
    std::vector<Kid> kids; // the last one is shown, or hidden when `hide`
    bool hide;
};

std::vector<jx::Rect> rectsOf(const QVBoxLayout& box) {
    std::vector<jx::Rect> out;
    for (QVWidget* c = box.firstChild(); c; c = c->nextSibling())
        if (c->getVisibility() != QVWidget::kGone) out.push_back(c->rect);
    return out;
}

} // namespace

// Once its tracks have ended the animation runs on for five seconds; the
// children then stand exactly where the static layout puts them, so its
// stop shows no jump, for every distribution and gap-drag mode.
TEST_F(LayoutAnimationTest, AfterTheLastTrackTheBoxStandsWhereTheStaticLayoutPutsIt) {
    const uint32_t g = 15, narrow = 4 | 8; // stretching, and not along x
    const SettleCase cases[] = {
        {"available",
         QVBoxLayout::kDistributeAvailable,
         0,
         0,
         300,
         false,
         {{100, 0, 1000, g, 0}, {50, 0, 1000, g, 0}, {80, 0, 1000, g, 0}},
         false},
        {"available capped",
         QVBoxLayout::kDistributeAvailable,
         0,
         0,
         400,
         false,
         {{100, 0, 150, g, 0}, {100, 0, 1000, g, 0}, {50, 0, 1000, g, 0}},
         false},
        {"gravity",
         QVBoxLayout::kDistributeGravity,
         0,
         0,
         300,
         false,
         {{100, 0, 1000, narrow, 0}, {50, 0, 1000, g, 0}, {60, 0, 1000, g, 0}},
         false},
        {"equal",
         QVBoxLayout::kDistributeEqual,
         0,
         0,
         300,
         false,
         {{40, 0, 1000, g, 0}, {80, 0, 1000, g, 0}, {60, 0, 1000, g, 0}},
         false},
        {"equal available",
         QVBoxLayout::kDistributeEqualAvailable,
         0,
         0,
         450,
         false,
         {{100, 0, 1000, g, 0}, {50, 0, 1000, g, 0}, {50, 0, 1000, g, 0}},
         false},
        {"shrunk",
         QVBoxLayout::kDistributePreferred,
         0,
         0,
         200,
         false,
         {{100, 50, 1000, g, 0}, {100, 80, 1000, g, 0}, {100, 20, 1000, g, 0}},
         false},
        {"spacing, reversed",
         QVBoxLayout::kDistributeAvailable,
         0,
         6,
         301,
         true,
         {{100, 0, 1000, g, 0}, {70, 0, 1000, g, 0}, {90, 0, 1000, g, 0}},
         false},
        {"weights",
         QVBoxLayout::kDistributeAvailable,
         QVBoxLayout::kGapDragAdaptive,
         0,
         200,
         false,
         {{100, 0, 1000, g, 1.0}, {100, 0, 1000, g, 3.0}, {100, 0, 1000, g, 1.0}},
         false},
        {"dragged size",
         QVBoxLayout::kDistributeAvailable,
         QVBoxLayout::kGapDragFixed,
         0,
         300,
         false,
         {{100, 0, 1000, g, 120.0}, {100, 0, 1000, g, 0}, {100, 0, 1000, g, 0}},
         false},
        {"hidden",
         QVBoxLayout::kDistributeAvailable,
         0,
         0,
         300,
         false,
         {{100, 0, 1000, g, 0}, {50, 0, 1000, g, 0}, {80, 0, 1000, g, 0}},
         true},
        {"hidden, weights",
         QVBoxLayout::kDistributeAvailable,
         QVBoxLayout::kGapDragAdaptive,
         0,
         200,
         false,
         {{100, 0, 1000, g, 1.0}, {100, 0, 1000, g, 3.0}, {100, 0, 1000, g, 2.0}},
         true},
    };
    for (const SettleCase& k : cases) {
        SCOPED_TRACE(k.name);
        box.deleteAllChildren();
        box.setDistribution(k.distribution);
        box.setDragResize(k.gapDrag);
        box.setSpacing(k.spacing);
        box.setReverseOrder(k.reverse);
        QVWidget* last = nullptr;
        for (const Kid& kid : k.kids) {
            last = new QVWidget;
            LayoutParams lp;
            lp.prefWidth = kid.pref, lp.minWidth = kid.min, lp.maxWidth = kid.max;
            last->setLayoutParams(lp);
            last->setGravity(kid.gravity);
            box.insertChild(last, 0, nullptr, 0);
            if (k.gapDrag != QVBoxLayout::kGapDragOff) box.setChildLayoutValue(last, kid.layoutValue);
        }
        if (!k.hide) last->setVisibility(QVWidget::kGone);
        box.setRect({0, 0, k.width, 30});
        box.relayoutAtSize();
        WidgetAnimationLayout* anim = box.ensureLayoutAnimation(&manager);
        ASSERT_NE(anim, nullptr);
        const double start = clock;
        if (k.hide)
            box.animateChildVisibility(last, WidgetAnimationLayout::kEndNone, kLinear, 1.0);
        else
            box.showChildAnimated(last, false, kLinear, 1.0);
        for (int i = 0; i < 20 && anim->hasTrack(last); ++i) frame(0.25);
        ASSERT_FALSE(anim->hasTrack(last));
        const std::vector<jx::Rect> animated = rectsOf(box);
        const double stopped = runToStop();
        ASSERT_EQ(box.layoutAnimation, nullptr);
        EXPECT_DOUBLE_EQ(stopped - start, 1.0 + WidgetAnimationLayout::kLingerSeconds);
        const std::vector<jx::Rect> settled = rectsOf(box);
        ASSERT_EQ(animated.size(), settled.size());
        for (size_t i = 0; i < settled.size(); ++i) {
            EXPECT_EQ(animated[i].x, settled[i].x) << "child " << i;
            EXPECT_EQ(animated[i].width, settled[i].width) << "child " << i;
        }
    }
}

// The stop follows the track that ends last, and time spent paused does
// not count towards it; a frame before it the animation still runs.
TEST_F(LayoutAnimationTest, TheAnimationStopsFiveSecondsAfterItsLastTrackEnds) {
    QVWidget* b = kids[1];
    WidgetAnimationLayout* anim = startWithGone(b);
    ASSERT_NE(anim, nullptr);
    box.animateChildVisibility(kids[0], WidgetAnimationLayout::kEndNone, kLinear, 1.0);
    frame(0.5);
    box.showChildAnimated(b, false, kLinear, 2.0); // ends at 2.5
    frame(0.5);
    box.setLayoutAnimationRunning(true);
    for (int i = 0; i < 40; ++i) frame(0.25); // ten seconds paused
    ASSERT_EQ(box.layoutAnimation, anim);
    box.setLayoutAnimationRunning(false);
    // 2.5 + 5 on the animation's own clock, ten seconds later on the clock.
    for (int i = 0; i < 200 && anim->getActiveTrackCount() > 0; ++i) frame(0.25);
    EXPECT_DOUBLE_EQ(clock, 12.5);
    const int32_t width = b->rect.width;
    EXPECT_EQ(width, 100);
    while (clock < 17.25) {
        frame(0.25);
        ASSERT_EQ(box.layoutAnimation, anim) << "stopped early at " << clock;
        EXPECT_EQ(b->rect.width, width);
    }
    frame(0.25);
    EXPECT_EQ(box.layoutAnimation, nullptr);
    EXPECT_EQ(b->rect.width, width);
}

// Paused, the animation moves nothing and asks its manager for no frame;
// resumed, it moves on in the next one.
TEST_F(LayoutAnimationTest, APausedAnimationAsksForNoFrameUntilItResumes) {
    QVWidget* b = kids[1];
    WidgetAnimationLayout* anim = startWithGone(b);
    ASSERT_NE(anim, nullptr);
    box.showChildAnimated(b, false, kLinear, 2.0);
    frame(0.5);
    EXPECT_EQ(manager.nextUpdateTime(), clock) << "a track moves";
    box.setLayoutAnimationRunning(true);
    const int32_t width = b->rect.width;
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(manager.nextUpdateTime(), clock + 1e6);
        frame(0.25);
        EXPECT_EQ(b->rect.width, width);
    }
    box.setLayoutAnimationRunning(false);
    EXPECT_EQ(manager.nextUpdateTime(), clock);
    frame(0.25);
    EXPECT_GT(b->rect.width, width);
}

// Once its last track has ended and been laid out the animation rests: it
// lays the box out no more, and asks its manager for no frame before its
// end. A new track moves it again and pushes the end out.
TEST_F(LayoutAnimationTest, AfterTheLastTrackTheAnimationRestsUntilItsEnd) {
    QVWidget* b = kids[1];
    WidgetAnimationLayout* anim = startWithGone(b);
    ASSERT_NE(anim, nullptr);
    box.showChildAnimated(b, false, kLinear, 1.0);
    frame(0.5);
    EXPECT_FALSE(anim->isResting());
    EXPECT_EQ(manager.nextUpdateTime(), clock) << "a track moves";
    clock += 0.5;
    box.flags2 &= ~QVWidget::kPendingLayoutMask;
    manager.update();
    EXPECT_EQ(box.pendingLayoutLevel(), 3) << "the frame the track ends in lays the box out";
    box.relayoutAtSize();
    EXPECT_TRUE(anim->isResting());
    EXPECT_DOUBLE_EQ(manager.nextUpdateTime(), 1.0 + WidgetAnimationLayout::kLingerSeconds);
    clock += 1.0;
    box.flags2 &= ~QVWidget::kPendingLayoutMask;
    manager.update();
    EXPECT_EQ(box.pendingLayoutLevel(), 0) << "a resting animation lays nothing out";
    // Hiding a child moves it again until that track has ended too.
    box.animateChildVisibility(b, WidgetAnimationLayout::kEndNone, kLinear, 1.0);
    EXPECT_FALSE(anim->isResting());
    EXPECT_EQ(manager.nextUpdateTime(), clock);
    for (int i = 0; i < 8 && !anim->isResting(); ++i) frame(0.25);
    EXPECT_DOUBLE_EQ(clock, 3.0);
    EXPECT_DOUBLE_EQ(manager.nextUpdateTime(), 3.0 + WidgetAnimationLayout::kLingerSeconds);
    EXPECT_EQ(b->getVisibility(), QVWidget::kGone);
}

// With weights the children show weighted shares; the animation starts
// from the sizes the passes give before the weights, so its first frame
// and a collapse starting at once show what the static layout showed.
TEST_F(LayoutAnimationTest, WithWeightsTheAnimationStartsFromTheLayoutTheBoxShows) {
    box.setDistribution(QVBoxLayout::kDistributeAvailable);
    box.setDragResize(QVBoxLayout::kGapDragAdaptive);
    LayoutParams lp;
    lp.prefWidth = 100;
    lp.minWidth = 0;
    for (QVWidget* k : kids) k->setLayoutParams(lp);
    box.setChildLayoutValue(kids[0], 1.0);
    box.setChildLayoutValue(kids[1], 3.0);
    box.relayoutAtSize();
    ASSERT_EQ(kids[0]->rect.width, 50);
    ASSERT_EQ(kids[1]->rect.width, 150);
    WidgetAnimationLayout* anim = box.ensureLayoutAnimation(&manager);
    ASSERT_NE(anim, nullptr);
    EXPECT_DOUBLE_EQ(anim->extentOf(kids[0]), 100.0);
    EXPECT_DOUBLE_EQ(anim->extentOf(kids[1]), 100.0);
    box.animateChildVisibility(kids[1], WidgetAnimationLayout::kEndNone, kLinear, 1.0);
    EXPECT_DOUBLE_EQ(anim->getChildState(kids[1]).startExtent, 100.0);
    box.relayoutAtSize();
    EXPECT_EQ(kids[0]->rect.width, 50);
    EXPECT_EQ(kids[1]->rect.width, 150);
    EXPECT_EQ(kids[1]->rect.x, 50);
}

// A child whose own layout value was overwritten while the animation runs
// still gives its entry up when it leaves, so no later step touches it.
TEST_F(LayoutAnimationTest, AChildWithAnOverwrittenValueLeavesNoEntryBehind) {
    WidgetAnimationLayout* anim = box.ensureLayoutAnimation(&manager);
    ASSERT_NE(anim, nullptr);
    QVWidget* gone = kids[0];
    gone->parentData.setDouble(2.0);
    delete gone;
    box.animateChildVisibility(kids[1], WidgetAnimationLayout::kEndNone, kLinear, 1.0);
    frame(0.5);
    EXPECT_EQ(kids[1]->rect.x, 0);
    auto* fresh = new QVWidget;
    box.insertChild(fresh, 0, nullptr, 0);
    EXPECT_EQ(fresh->parentData.getInt(), 0) << "the freed entry";
}

// With animations suppressed a child shows or hides at once: it leaves a
// running animation (which stops once it has no track) and none is made.
TEST_F(LayoutAnimationTest, WithAnimationsSuppressedChildrenShowAndHideAtOnce) {
    QVWidget* b = kids[1];
    ASSERT_NE(startWithGone(b), nullptr);
    box.showChildAnimated(b, false, kLinear, 1.0);
    manager.beginInstant();
    box.animateChildVisibility(b, WidgetAnimationLayout::kEndNone, kLinear, 1.0);
    EXPECT_EQ(b->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(box.layoutAnimation, nullptr) << "its only track was cut";
    box.showChildAnimated(b, false, kLinear, 1.0);
    EXPECT_EQ(b->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(box.layoutAnimation, nullptr);
    box.relayoutAtSize();
    EXPECT_EQ(b->rect.width, 100);
    manager.endInstant();
}
