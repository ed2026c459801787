// The scroll bar: thumb metrics, track clicks and their repetition, drags,
// the wheel, animated values, its class table and its reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/scroll_bar.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// Drives a horizontal scroll bar through presses, drags, wheel steps and timed repeats, and checks
// its value, its thumb rectangle and the changed events seen by the panel. Most tests share one
// geometry: limits 0..900 with 100 visible on a 200 px track give a 20 px thumb and 0.2 px per
// unit. The bar starts at x = 10, so pointer positions are written as 10 plus an offset along the
// track.
class ScrollBarTest : public AnimatedWidgetsTest {
protected:
    // A horizontal bar with a 200 px track at (10, 100).
    QVScrollBar* bar(double min, double max, double visible) {
        auto* b = place<QVScrollBar>(panel, {10, 100, 200, 10});
        b->setLimits(min, max, visible);
        b->updateThumbLayout();
        return b;
    }
    void wheel(int32_t x, int32_t y, float dy) {
        core.postWheel(main, x, y, 0, dy, 0);
        core.drainInputQueue();
    }
};

// The thumb takes visible / (range + visible) of the track: 200 × 100 / 1000 = 20. The remaining
// 180 px carry 900 units, hence 0.2 px each, and value 450 puts the thumb at 90.
TEST_F(ScrollBarTest, ThumbLengthAndOffsetFollowTheVisibleShare) {
    QVScrollBar* b = bar(0, 900, 100);
    QVScrollBar::Metrics m = b->thumbMetrics();
    EXPECT_EQ(m.trackLength, 200);
    EXPECT_EQ(m.thumbLength, 20);
    EXPECT_DOUBLE_EQ(m.pixelsPerUnit, 0.2);
    b->setValue(450.0, false);
    EXPECT_EQ(b->thumb.getRect(), (jx::Rect{90, 0, 20, 10}));

    // A minimum length longer than the share is kept and the travel shrinks.
    b->thumb.setLayoutParams({50, kUnsetLength, kUnsetLength, kUnsetLength, kUnsetLength, kUnsetLength});
    m = b->thumbMetrics();
    EXPECT_EQ(m.thumbLength, 50);
    EXPECT_DOUBLE_EQ(m.pixelsPerUnit, 150.0 / 900.0);

    // Visible beyond the range: a long thumb, hidden when it fills the track.
    b->thumb.clearLayoutParams();
    // 300 / (100 + 300) of 200 px is 150, so there is still travel left. With an empty range the
    // share becomes the whole track and the thumb has nowhere to go.
    b->setLimits(0, 100, 300);
    EXPECT_EQ(b->thumbMetrics().thumbLength, 150);
    EXPECT_EQ(b->thumb.getVisibility(), QVWidget::kVisible);
    b->setLimits(0, 0, 300);
    EXPECT_EQ(b->thumbMetrics().thumbLength, 200);
    EXPECT_EQ(b->thumb.getVisibility(), QVWidget::kInvisible);
    b->setHideFullThumb(false);
    EXPECT_EQ(b->thumb.getVisibility(), QVWidget::kVisible);
}

TEST_F(ScrollBarTest, LimitsCollapseAndTheValueFollows) {
    QVScrollBar* b = bar(0, 900, 100);
    b->setValue(600.0, false);
    panel->events.clear();
    // A maximum below the minimum is raised to it and a negative visible part becomes 0. The value
    // 600 is pulled to 500, which is reported once.
    b->setLimits(500, 100, -4);
    EXPECT_EQ(b->getMinimum(), 500);
    EXPECT_EQ(b->getMaximum(), 500);
    EXPECT_EQ(b->getVisible(), 0);
    EXPECT_EQ(b->getValueDouble(), 500);
    EXPECT_EQ(changesOf(b), (std::vector<int>{0}));
    panel->events.clear();
    b->setLimits(500, 100, -4);
    EXPECT_TRUE(changesOf(b).empty()) << "unchanged limits do nothing";
}

TEST_F(ScrollBarTest, HoldingTheTrackPagesThenRepeatsUntilThePointerIsReached) {
    QVScrollBar* b = bar(0, 900, 100);
    // With animation off each page step shows in the value at once.
    b->setAnimate(false);
    press(10 + 150, 105); // the thumb covers 0..20
    EXPECT_EQ(b->getValueDouble(), 100) << "one page at once";
    runUntil(0.45);
    EXPECT_EQ(b->getValueDouble(), 100);
    runUntil(0.5);
    EXPECT_EQ(b->getValueDouble(), 200);
    // One page is 100 units or 20 px. From 200 at 0.5 s, five more repeats reach 700 at 1.0 s; the
    // loop runs on to 1.5 s to show that paging has stopped by itself.
    for (int i = 1; i <= 10; ++i) runUntil(0.5 + 0.1 * i);
    // The thumb stops once it covers the pointer at 150 (value 700: 140..160).
    EXPECT_EQ(b->getValueDouble(), 700);
    release(10 + 150, 105);
    runUntil(3.0);
    EXPECT_EQ(b->getValueDouble(), 700);

    // Before the thumb: a page back; released early, no repetition.
    press(10 + 20, 105);
    EXPECT_EQ(b->getValueDouble(), 600);
    release(10 + 20, 105);
    runUntil(5.0);
    EXPECT_EQ(b->getValueDouble(), 600);
}

TEST_F(ScrollBarTest, ARepeatThatDeletesTheBarEndsCleanly) {
    QVScrollBar* b = bar(0, 900, 100);
    b->setAnimate(false);
    int changed = 0;
    panel->addEventHandler(
        [&](QVWidget*, const WidgetEvent& e) {
            // The checks short-circuit, so only changed events of this bar are counted: the first
            // comes from the press, the second from the first repeat, and that one deletes the bar
            // while its own event is still being delivered.
            if (e.type != kEventChanged || e.target != b || ++changed < 2) return false;
            panel->removeChild(b, 0);
            delete b;
            return true;
        },
        this);
    press(10 + 150, 105);
    runUntil(0.5);
    EXPECT_EQ(changed, 2);
    runUntil(2.0); // nothing left to repeat
    EXPECT_EQ(changed, 2);
    release(10 + 150, 105);
    // The handler captures locals by reference, so it must be gone before they are.
    panel->removeEventHandlers(this);
}

TEST_F(ScrollBarTest, JumpToPositionCentresTheThumbOnThePointer) {
    QVScrollBar* b = bar(0, 900, 100);
    b->setTrackClickMode(QVScrollBar::kJumpToPosition);
    {
        // The value is set by the press, so only the press needs the scope. Centring a 20 px thumb
        // on 100 puts its left edge at 90, and 90 / 0.2 is 450.
        InstantAnimationScope instant;
        press(10 + 100, 105);
    }
    release(10 + 100, 105);
    EXPECT_EQ(b->getValueDouble(), 450);
    EXPECT_EQ(b->thumb.getRect().x, 90);
}

TEST_F(ScrollBarTest, ValueChangesAnimateUnlessInstant) {
    QVScrollBar* b = bar(0, 900, 100);
    b->animateToValue(400, false);
    EXPECT_TRUE(b->isValueAnimating());
    EXPECT_EQ(b->getValueDouble(), 0);
    frames(0.075, 3);
    // 7/8 of 400 is 350, so the bound of 300 leaves some room for the frame times.
    EXPECT_GT(b->getValueDouble(), 300) << "EaseOutCubic: 7/8 of the way at half the time";
    frames(0.1, 2);
    EXPECT_EQ(b->getValueDouble(), 400);
    EXPECT_FALSE(b->isValueAnimating());
    {
        InstantAnimationScope instant;
        b->animateToValue(100, false);
    }
    EXPECT_EQ(b->getValueDouble(), 100);
    EXPECT_FALSE(b->isValueAnimating());
}

TEST_F(ScrollBarTest, DragsReportProgressAndWheelStepsALine) {
    QVScrollBar* b = bar(0, 900, 100);
    panel->events.clear();
    press(10 + 5, 105); // on the thumb
    move(10 + 25, 105);
    move(10 + 45, 105);
    // The thumb moved 40 px in two steps, and 40 / 0.2 is 200. Both moves report 1 for a drag in
    // progress and the release closes it with 0.
    EXPECT_EQ(b->getValueDouble(), 200);
    release(10 + 45, 105);
    EXPECT_EQ(changesOf(b), (std::vector<int>{1, 1, 0}));

    panel->events.clear();
    b->setValue(860.0, false);
    wheel(100, 105, 1.0f);
    EXPECT_EQ(b->getValueDouble(), 900) << "40 units a step, clamped";
    EXPECT_EQ(panel->count(kEventWheel), 0);
    wheel(100, 105, 1.0f);
    EXPECT_EQ(panel->count(kEventWheel), 1) << "at the end the wheel goes on to the parent";
    // One entry is from setValue and one from the first notch; the second notch moved nothing and
    // so reported nothing.
    EXPECT_EQ(changesOf(b), (std::vector<int>{0, 0}));
}

TEST_F(ScrollBarTest, ReaderAxisGravityAndTable) {
    const uint32_t lr = QVWidget::kGravityLeft | QVWidget::kGravityRight;
    const uint32_t tb = QVWidget::kGravityTop | QVWidget::kGravityBottom;
    auto read = [&](const std::string& attrs) {
        return jx::typedObjectCast<QVScrollBar>(load("QVScrollBar\n" + attrs));
    };
    QVScrollBar* plain = read("");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getAxis(), 0);
    EXPECT_EQ(plain->getGravity(), lr);
    EXPECT_TRUE(plain->hasClass(QVID("axis-x")));
    QVScrollBar* y = read("\taxis y\n\ttrack-click-mode jump-to-position\n\twheel 0\n");
    EXPECT_EQ(y->getAxis(), 1);
    EXPECT_EQ(y->getGravity(), tb);
    EXPECT_TRUE(y->hasClass(QVID("axis-y")) && y->thumb.hasClass(QVID("axis-y")));
    EXPECT_FALSE(y->hasClass(QVID("axis-x")) || y->thumb.hasClass(QVID("axis-x")));
    EXPECT_EQ(y->getTrackClickMode(), QVScrollBar::kJumpToPosition);
    EXPECT_FALSE(y->getWheel());
    EXPECT_EQ(read("\taxis X\n")->getAxis(), 1) << "any text but x is vertical";
    // A gravity given in the text wins over the one the axis would set.
    EXPECT_EQ(read("\taxis y\n\tgravity all\n")->getGravity(), lr | tb);
    EXPECT_EQ(read("\ttrack-click-mode nothing\n")->getTrackClickMode(), QVScrollBar::kPageJump);

    const PropertyTable* table = scrollBarPropertyTable();
    const char* const rows[][2] = {{"wheel", "Wheel"},
                                   {"hide-full-thumb", "Hide Full Thumb"},
                                   {"animate", "Animate"},
                                   {"track-click-mode", "Track Click Mode"}};
    const uint32_t first = widgetPropertyTable()->ownProperties().size();
    ASSERT_EQ(table->ownProperties().size(), first + 4);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(table->ownProperties().at(first + i)->key().sv(), rows[i][0]);
        EXPECT_EQ(table->ownProperties().at(first + i)->displayName().sv(), rows[i][1]);
    }
    EXPECT_EQ(table->ownProperties().at(first + 3)->description().sv(),
              "Behavior when clicking on the scrollbar track.");
    jx::ImmutableString name;
    EXPECT_EQ(plain->thumb.getCssTypeName(name).sv(), "QVScrollBarThumb");
}

} // namespace
} // namespace qv::test
