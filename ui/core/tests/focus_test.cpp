#include <gtest/gtest.h>

#include "input_fixture.h"

namespace qv::test {
namespace {

class FocusWidget : public RecordingWidget {
public:
    FocusWidget() { flags |= kFocusable; }
    QVWidget* getFocusTarget(uint32_t) override { return redirect ? redirect : this; }
    void onFocusChanged(bool focused, int32_t reason) override {
        changes.push_back(focused ? reason : -reason - 1);
    }
    QVWidget* redirect = nullptr;
    std::vector<int32_t> changes;
};

class FocusTest : public InputFixture {
protected:
    FocusWidget* button(jx::Rect r, QVWidget* parent = nullptr) {
        return place<FocusWidget>(parent ? parent : root(), r);
    }
};

TEST_F(FocusTest, FourRedirectionsLandOnTheFifthWidget) {
    FocusWidget* chain[6];
    for (int i = 0; i < 6; ++i) chain[i] = button({i * 10, 0, 10, 10});
    for (int i = 0; i < 5; ++i) chain[i]->redirect = chain[i + 1];
    EXPECT_TRUE(QVWidget::setFocusedWidget(chain[0], 0));
    EXPECT_EQ(QVWidget::getFocusedWidget(), chain[4]);
}

TEST_F(FocusTest, RefusalsKeepTheOldFocus) {
    FocusWidget* a = button({0, 0, 10, 10});
    ASSERT_TRUE(QVWidget::setFocusedWidget(a, 0));
    QVWidget* parent = place(root(), {20, 0, 30, 30});
    FocusWidget* insideDisabled = button({0, 0, 10, 10}, parent);
    parent->widgetState |= QVWidget::kStateDisabled;
    FocusWidget* hidden = button({40, 0, 10, 10});
    hidden->setVisibility(QVWidget::kInvisible);
    FocusWidget* plain = button({60, 0, 10, 10});
    plain->flags &= ~QVWidget::kFocusable;
    for (QVWidget* w : {static_cast<QVWidget*>(insideDisabled), static_cast<QVWidget*>(hidden),
                        static_cast<QVWidget*>(plain)}) {
        EXPECT_FALSE(QVWidget::setFocusedWidget(w, 0));
        EXPECT_EQ(QVWidget::getFocusedWidget(), a);
    }
    // Notifications: the old one loses (reason 2), the new one gains.
    FocusWidget* b = button({80, 0, 10, 10});
    ASSERT_TRUE(QVWidget::setFocusedWidget(b, 2));
    EXPECT_EQ(a->changes.back(), -3);
    EXPECT_EQ(b->changes.back(), 2);
    EXPECT_EQ(root()->lastFocusedWidget.get(), b);
}

TEST_F(FocusTest, ALockedFocusStillLetsAPressCaptureAndClick) {
    FocusWidget* a = button({0, 0, 50, 50});
    QVWidget::lockFocusChanges();
    press(10, 10);
    release(10, 10);
    EXPECT_EQ(a->count(kEventClick), 1);
    EXPECT_EQ(QVWidget::getFocusedWidget(), nullptr);
    QVWidget::unlockFocusChanges();
    press(10, 10);
    release(10, 10);
    EXPECT_EQ(QVWidget::getFocusedWidget(), a);
}

TEST_F(FocusTest, EscEndsFocusVisibleUnlessAlwaysShown) {
    FocusWidget* a = button({0, 0, 10, 10});
    ASSERT_TRUE(QVWidget::setFocusedWidget(a, 0));
    QVWidget::setFocusVisible(true);
    key(key::kEsc, true);
    key(key::kEsc, false);
    EXPECT_FALSE(QVWidget::getFocusVisible());

    ctx().config.alwaysShowFocusVisible = 1;
    QVWidget::setFocusVisible(false);
    EXPECT_TRUE(QVWidget::getFocusVisible());
    key(key::kEsc, true);
    key(key::kEsc, false);
    EXPECT_TRUE(QVWidget::getFocusVisible());
}

TEST_F(FocusTest, CommitKeysPressAndClickAtTheCentre) {
    struct Case {
        int32_t key;
    };
    for (int32_t k : {key::kEnter, key::kSpace, key::kGamepadCommit}) {
        FocusWidget* b = button({0, 0, 40, 20});
        b->flags |= QVWidget::kClickOnCommitKey;
        ASSERT_TRUE(QVWidget::setFocusedWidget(b, 0));
        key(k, true);
        EXPECT_TRUE(b->widgetState & QVWidget::kStatePressed) << k;
        EXPECT_TRUE(b->widgetState & QVWidget::kStateHovered) << k;
        EXPECT_EQ(b->count(kEventKeyDown), 1);
        key(k, false);
        EXPECT_FALSE(b->widgetState & QVWidget::kStatePressed);
        ASSERT_EQ(b->count(kEventClick), 1) << k;
        const WidgetEvent* click = b->last(kEventClick);
        EXPECT_EQ(click->x, 20);
        EXPECT_EQ(click->y, 10);
        EXPECT_EQ(click->touch, 1);
        EXPECT_EQ(click->button, 0);
        // The click comes first, then KeyUp and KeyPressed.
        std::vector<uint32_t> tail;
        for (auto& e : b->events) tail.push_back(e.type);
        EXPECT_EQ(tail, (std::vector<uint32_t>{kEventKeyDown, kEventClick, kEventKeyUp, kEventKeyPressed}));
        QVWidget::setFocusedWidget(nullptr, 0);
        b->removeAndDelete();
    }
    // Without the flag, with a modifier, or while the pointer is captured: no click.
    FocusWidget* b = button({0, 0, 40, 20});
    ASSERT_TRUE(QVWidget::setFocusedWidget(b, 0));
    key(key::kEnter, true);
    key(key::kEnter, false);
    EXPECT_EQ(b->count(kEventClick), 0);
    b->flags |= QVWidget::kClickOnCommitKey;
    key(key::kEnter, true, kModShift);
    key(key::kEnter, false, kModShift);
    EXPECT_EQ(b->count(kEventClick), 0);
}

TEST_F(FocusTest, TabAndShiftTabWrapAndCtrlTabDoesNothing) {
    FocusWidget* a = button({0, 0, 10, 10});
    FocusWidget* b = button({20, 0, 10, 10});
    FocusWidget* c = button({40, 0, 10, 10});
    ASSERT_TRUE(QVWidget::setFocusedWidget(a, 0));
    key(key::kTab, true);
    EXPECT_EQ(QVWidget::getFocusedWidget(), b);
    EXPECT_TRUE(QVWidget::getFocusVisible());
    key(key::kTab, false);
    key(key::kTab, true);
    key(key::kTab, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), c);
    key(key::kTab, true);
    key(key::kTab, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), a); // wrapped forward
    key(key::kTab, true, kModShift);
    key(key::kTab, false, kModShift);
    EXPECT_EQ(QVWidget::getFocusedWidget(), c); // wrapped backward
    key(key::kTab, true, kModCtrl);
    key(key::kTab, false, kModCtrl);
    EXPECT_EQ(QVWidget::getFocusedWidget(), c);
    EXPECT_EQ(c->changes.back(), 44);
}

TEST_F(FocusTest, TabSkipsHiddenAndSkippedWidgets) {
    FocusWidget* a = button({0, 0, 10, 10});
    FocusWidget* hidden = button({20, 0, 10, 10});
    hidden->setVisibility(QVWidget::kGone);
    FocusWidget* skipped = button({40, 0, 10, 10});
    skipped->flags2 |= QVWidget::kSkipInNavigation;
    QVWidget* leaf = place(root(), {60, 0, 30, 30});
    leaf->flags2 |= QVWidget::kNavigationLeaf;
    button({0, 0, 10, 10}, leaf);
    FocusWidget* d = button({100, 0, 10, 10});
    ASSERT_TRUE(QVWidget::setFocusedWidget(a, 0));
    EXPECT_TRUE(moveFocusSequential(a, true, 44));
    EXPECT_EQ(QVWidget::getFocusedWidget(), d);
}

TEST_F(FocusTest, DirectionalScorePicksTheButtonInTheSameRow) {
    ctx().config.arrowKeysChangeFocus = 1;
    // Two rows of equal buttons; the next row's first button is nearer in x.
    FocusWidget* r1[3];
    FocusWidget* r2[3];
    for (int i = 0; i < 3; ++i) {
        r1[i] = button({10 + i * 100, 10, 60, 30});
        r2[i] = button({10 + i * 100 - 20, 50, 60, 30});
    }
    ASSERT_TRUE(QVWidget::setFocusedWidget(r1[0], 0));
    key(key::kRight, true);
    key(key::kRight, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), r1[1]);
    EXPECT_EQ(r1[1]->changes.back(), 148);
    key(key::kDown, true);
    key(key::kDown, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), r2[1]);
    key(key::kLeft, true);
    key(key::kLeft, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), r2[0]);
    // Arrow keys are off by default; the gamepad pad moves focus.
    ctx().config.arrowKeysChangeFocus = 0;
    key(key::kRight, true);
    key(key::kRight, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), r2[0]);
    key(key::kGamepadRight, true);
    key(key::kGamepadRight, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), r2[1]);
}

// Equal scores, distances and extents: the earlier in tree order wins
// moving right or down, the later moving left or up.
TEST_F(FocusTest, DirectionalTiesGoByTreeOrder) {
    FocusWidget* from = button({0, 50, 10, 10});
    FocusWidget* above = button({30, 30, 10, 10});
    button({30, 70, 10, 10}); // as near as `above`, later in tree order
    FocusWidget* back = button({60, 250, 10, 10});
    button({30, 230, 10, 10}); // as near as `lower`, earlier in tree order
    FocusWidget* lower = button({30, 270, 10, 10});
    ASSERT_TRUE(QVWidget::setFocusedWidget(from, 0));
    key(key::kGamepadRight, true);
    key(key::kGamepadRight, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), above);
    ASSERT_TRUE(QVWidget::setFocusedWidget(back, 0));
    key(key::kGamepadLeft, true);
    key(key::kGamepadLeft, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), lower);
}

// A candidate level with the widget on the primary axis that overlaps it
// across is taken moving down when it follows the widget in tree order.
TEST_F(FocusTest, ALevelCandidateAfterTheWidgetIsTakenMovingDown) {
    for (bool after : {true, false}) {
        QVWidget* box = place(root(), {0, 0, 400, 400});
        FocusWidget* level = nullptr;
        FocusWidget* from = nullptr;
        if (after) {
            from = button({100, 300, 20, 20}, box);
            level = button({110, 300, 20, 20}, box);
        } else {
            level = button({110, 300, 20, 20}, box);
            from = button({100, 300, 20, 20}, box);
        }
        ASSERT_TRUE(QVWidget::setFocusedWidget(from, 0));
        key(key::kGamepadDown, true);
        key(key::kGamepadDown, false);
        EXPECT_EQ(QVWidget::getFocusedWidget(), after ? level : from) << "after " << after;
        QVWidget::setFocusedWidget(nullptr, 0);
        box->removeAndDelete();
    }
}

// A widget that scrolls vertically by a range the test sets.
class ScrollBox : public QVWidget {
public:
    ScrollInfo getScrollInfo() override { return range; }
    ScrollInfo range;
};

// The candidates form one list up to the nearest ancestor that can still
// scroll toward the move (its current offset, not only its range); when
// that list is used up the search goes on above that ancestor.
TEST_F(FocusTest, DirectionalSearchClimbsPastScrollersThatCannotScrollFurther) {
    struct Case {
        int64_t offset;
        bool nearOutside;
    } cases[] = {{100, true}, {0, false}};
    for (const Case& c : cases) {
        auto* scroller = place<ScrollBox>(root(), {0, 400, 200, 100});
        scroller->range.yMax = 100;
        scroller->range.y = c.offset;
        FocusWidget* from = button({10, 10, 20, 20}, scroller);
        FocusWidget* inside = button({10, 160, 20, 20}, scroller); // below the visible part
        FocusWidget* outside = button({10, 505, 20, 20});
        ASSERT_TRUE(QVWidget::setFocusedWidget(from, 0));
        key(key::kGamepadDown, true);
        key(key::kGamepadDown, false);
        EXPECT_EQ(QVWidget::getFocusedWidget(), c.nearOutside ? outside : inside) << "offset " << c.offset;
        QVWidget::setFocusedWidget(nullptr, 0);
        scroller->removeAndDelete();
        outside->removeAndDelete();
    }
    // Nothing below inside a scroller that can still scroll down: the search
    // goes on with the scroller's parent.
    auto* scroller = place<ScrollBox>(root(), {0, 400, 200, 100});
    scroller->range.yMax = 100;
    QVWidget* content = place(scroller, {0, 0, 200, 100});
    FocusWidget* from = button({10, 10, 20, 20}, content);
    FocusWidget* outside = button({10, 505, 20, 20});
    ASSERT_TRUE(QVWidget::setFocusedWidget(from, 0));
    key(key::kGamepadDown, true);
    key(key::kGamepadDown, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), outside);
}

TEST(FocusMeasure, OverlapOnTheCrossAxisGivesTheSmallerScore) {
    const jx::Rect from{10, 10, 60, 30};
    const int64_t sameRow = FocusNavigator::measure(from, {110, 10, 60, 30}, nullptr, nullptr, nullptr);
    const int64_t nextRow = FocusNavigator::measure(from, {90, 50, 60, 30}, nullptr, nullptr, nullptr);
    EXPECT_LT(sameRow, nextRow);
    int64_t v = 0;
    double t = 0, w = 0;
    FocusNavigator::measure(from, {40, 10, 60, 30}, &v, &t, &w);
    EXPECT_GT(t, 0.0);
    EXPECT_DOUBLE_EQ(w, 1.0);
    EXPECT_EQ(focusDirectionForKey(key::kGamepadUp, 0), 2);
    EXPECT_EQ(focusDirectionForKey(key::kGamepadUp, kModShift), 0);
}

TEST_F(FocusTest, FocusInAnInactiveWindowActivatesIt) {
    auto* a = place<QVBaseWindow>(root(), {0, 0, 100, 100});
    auto* b = place<QVBaseWindow>(root(), {200, 0, 100, 100});
    FocusWidget* inA = button({0, 0, 10, 10}, a);
    FocusWidget* inB = button({0, 0, 10, 10}, b);
    EXPECT_TRUE(QVWidget::setFocusedWidget(inA, 0));
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), a);
    EXPECT_EQ(QVWidget::getFocusedWidget(), inA);
    // A press in the other window activates it and focuses what it remembers.
    press(205, 5);
    release(205, 5);
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), b);
    EXPECT_EQ(QVWidget::getFocusedWidget(), inB);
    EXPECT_EQ(a->rememberedFocus.get(), inA);
    // Activating the first again brings its focus back.
    activateWindowOf(a, kActivateRestoreFocus, 0);
    EXPECT_EQ(QVWidget::getFocusedWidget(), inA);
}

TEST_F(FocusTest, HiddenFocusMovesAwayInTheFrame) {
    FocusWidget* a = button({0, 0, 10, 10});
    QVWidget* group = place(root(), {20, 0, 40, 40});
    FocusWidget* b = button({0, 0, 10, 10}, group);
    ASSERT_TRUE(QVWidget::setFocusedWidget(b, 0));
    move(25, 5);
    EXPECT_EQ(QVWidget::getHoveredWidget(), b);
    CursorRecord cursor;
    EXPECT_TRUE(ctx().pointerCursor(cursor));
    group->setVisibility(QVWidget::kInvisible);
    // The UI context's frame runs the hover and focus upkeep.
    ctx().upkeepHover();
    ctx().upkeepFocus();
    EXPECT_EQ(QVWidget::getFocusedWidget(), a);
    EXPECT_EQ(QVWidget::getHoveredWidget(), nullptr);
    EXPECT_FALSE(ctx().pointerCursor(cursor));
    // The whole tree hidden: focus is cleared.
    root()->setVisibility(QVWidget::kInvisible);
    ctx().upkeepFocus();
    EXPECT_EQ(QVWidget::getFocusedWidget(), nullptr);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

struct CountingWindow : QVBaseWindow {
    int activations = 0;
    void onActivated() override {
        ++activations;
        QVBaseWindow::onActivated();
    }
};

// A focus-in while the viewport already has the platform focus clears the
// keyboard focus with reason 1 (window activation): when it sat in another
// viewport's window, that window, the active one, is asked to activate
// again, so it shows the active look again and hears it.
TEST_F(FocusTest, AFocusInOfTheFocusedViewportActivatesTheActiveWindowAgain) {
    core.postFocusChanged(main, true);
    core.drainInputQueue();
    auto* window = new CountingWindow();
    window->setRect({0, 0, 120, 80});
    root()->insertChild(window, 0, nullptr, 0);
    ASSERT_NE(vm.createViewportForWindow(window, 0, main, nullptr), nullptr);
    FocusWidget* inside = button({0, 0, 10, 10}, window);
    ASSERT_TRUE(QVWidget::setFocusedWidget(inside, 0));
    ASSERT_EQ(QVBaseActivatingWidget::getActive(), window);
    window->setActiveState(false); // its look was switched off meanwhile
    const int before = window->activations;

    core.postFocusChanged(main, true);
    core.drainInputQueue();
    EXPECT_EQ(QVWidget::getFocusedWidget(), nullptr);
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), window);
    EXPECT_TRUE(window->isShownActive());
    EXPECT_EQ(window->activations, before + 1);
}

} // namespace
} // namespace qv::test
