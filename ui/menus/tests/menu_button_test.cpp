// Menu buttons and the menu bar: opening triggers, the hand-over between
// the buttons of a bar, press-drag-release, dismissal from outside, the
// reader and the registration rows.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_base.h"

namespace qv::test {
namespace {

class MenuButtonTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (IsSkipped()) return;
        bar = jx::typedObjectCast<QVMenuBar>(load("QVMenuBar\n"
                                                  "\tQVMenuButton\n\t\ttext File\n\t\titems\n"
                                                  "\t\t\titem\n\t\t\t\ttext Open\n"
                                                  "\t\t\titem\n\t\t\t\ttext Save\n"
                                                  "\t\t\titem\n\t\t\t\ttext Quit\n\t\t\t\tid Quit\n"
                                                  "\tQVMenuButton\n\t\ttext Edit\n\t\titems\n"
                                                  "\t\t\titem\n\t\t\t\ttext Undo\n"
                                                  "\t\t\titem\n\t\t\t\ttext Redo\n"
                                                  "\tQVMenuButton\n\t\ttext View\n\t\titems\n"
                                                  "\t\t\titem\n\t\t\t\ttext Zoom\n"));
        ASSERT_NE(bar, nullptr);
        bar->setRect({0, 0, 800, 30});
        layout();
        file = button(0), edit = button(1), view = button(2);
        ASSERT_TRUE(file && edit && view);
        outside = place(panel, {400, 400, 100, 100});
        outside->flags |= QVWidget::kFocusable;
    }
    QVMenuButton* button(int32_t i) { return jx::typedObjectCast<QVMenuButton>(bar->getChildAt(i)); }
    WidgetPoint centre(QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    void pressOn(QVWidget* w) {
        const WidgetPoint p = centre(w);
        move(p.x, p.y);
        press(p.x, p.y);
        layout();
    }
    void releaseOn(QVWidget* w) {
        const WidgetPoint p = centre(w);
        move(p.x, p.y);
        release(p.x, p.y);
    }
    QVMenuBar* bar = nullptr;
    QVMenuButton *file = nullptr, *edit = nullptr, *view = nullptr;
    QVWidget* outside = nullptr;
};

TEST_F(MenuButtonTest, PressOpensBelowAndPressingAgainCloses) {
    EXPECT_EQ(file->groupId, QVID("menu_button"));
    EXPECT_TRUE(file->getToggleMode());
    pressOn(file);
    QVMenuWindow* m = file->findOpenMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getTarget(), file);
    EXPECT_EQ(m->id, file->id);
    EXPECT_EQ(file->getValue(), 1);
    EXPECT_GE(m->getRect().width, file->getRect().width);
    EXPECT_EQ(m->getRect().y, file->getRectInRoot().y + file->getRect().height);
    releaseOn(file);
    EXPECT_NE(file->findOpenMenu(), nullptr) << "releasing back over the button keeps it open";
    pressOn(file);
    EXPECT_EQ(file->findOpenMenu(), nullptr) << "the own button closes the menu";
    EXPECT_EQ(file->getValue(), 0);
    releaseOn(file);
    EXPECT_EQ(file->findOpenMenu(), nullptr) << "and does not reopen it";
}

TEST_F(MenuButtonTest, PressDragAndReleaseOverARowActivatesIt) {
    pressOn(file);
    QVMenuWindow* m = file->findOpenMenu();
    ASSERT_NE(m, nullptr);
    const WidgetPoint q = rowCentre(m, 2);
    move(q.x, q.y - 3);
    move(q.x, q.y);
    release(q.x, q.y);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], QVID("Quit").value);
    runUntil(0.01);
    EXPECT_EQ(file->findOpenMenu(), nullptr);
    EXPECT_EQ(file->getValue(), 0);
}

TEST_F(MenuButtonTest, WheelOutsideIsSwallowedARightClickOutsideCloses) {
    pressOn(file);
    releaseOn(file);
    QVMenuWindow* m = file->findOpenMenu();
    ASSERT_NE(m, nullptr);
    RecordingWidget* target = place<RecordingWidget>(panel, {600, 300, 50, 50});
    core.postWheel(main, 620, 320, 0, -1, 0);
    core.drainInputQueue();
    EXPECT_EQ(target->count(kEventWheel), 0) << "swallowed";
    EXPECT_NE(file->findOpenMenu(), nullptr);
    move(620, 320);
    press(620, 320, 3);
    EXPECT_EQ(file->findOpenMenu(), nullptr);
    release(620, 320, 3);
}

TEST_F(MenuButtonTest, FocusOutsideClosesARootMenu) {
    pressOn(file);
    releaseOn(file);
    ASSERT_NE(file->findOpenMenu(), nullptr);
    QVWidget::setFocusedWidget(outside, 0);
    EXPECT_EQ(file->findOpenMenu(), nullptr);
}

TEST_F(MenuButtonTest, KeysOpenTheMenuWithTheFirstRowCurrent) {
    for (int32_t k : {key::kDown, key::kEnter, key::kGamepadCommit}) {
        QVWidget::setFocusedWidget(file, 0);
        tap(k);
        QVMenuWindow* m = file->findOpenMenu();
        ASSERT_NE(m, nullptr) << k;
        layout();
        EXPECT_EQ(currentRow(m), 0) << k;
        EXPECT_EQ(file->getValue(), 1);
        tap(key::kEsc);
        EXPECT_EQ(file->findOpenMenu(), nullptr);
        EXPECT_EQ(file->getValue(), 0);
    }
    ctx().config.arrowKeysChangeFocus = 1;
    QVWidget::setFocusedWidget(file, 0);
    tap(key::kDown);
    EXPECT_EQ(file->findOpenMenu(), nullptr) << "arrow keys move the focus instead";
    ctx().config.arrowKeysChangeFocus = 0;
}

TEST_F(MenuButtonTest, TheBarMovesFocusAndWrapsUnlessArrowKeysChangeFocus) {
    QVWidget::setFocusedWidget(view, 0);
    WidgetEvent right(kEventKeyDown);
    right.key = key::kRight;
    EXPECT_TRUE(bar->onEvent(right));
    EXPECT_EQ(QVWidget::getFocusedWidget(), file) << "past the last one: the first";
    WidgetEvent left(kEventKeyDown);
    left.key = key::kLeft;
    EXPECT_TRUE(bar->onEvent(left));
    EXPECT_EQ(QVWidget::getFocusedWidget(), view);
    ctx().config.arrowKeysChangeFocus = 1;
    EXPECT_FALSE(bar->onEvent(right));
    EXPECT_EQ(QVWidget::getFocusedWidget(), view) << "stays";
    ctx().config.arrowKeysChangeFocus = 0;
    WidgetEvent alt(kEventKeyDown);
    alt.key = key::kLeftAlt;
    alt.modifiers = kModAlt;
    bar->onEvent(alt);
    EXPECT_EQ(QVWidget::getFocusedWidget(), nullptr) << "Alt alone clears the focus";
}

TEST_F(MenuButtonTest, RightAndLeftInARootMenuHandOverAndWrap) {
    QVWidget::setFocusedWidget(file, 0);
    tap(key::kDown);
    ASSERT_NE(file->findOpenMenu(), nullptr);
    tap(key::kRight);
    EXPECT_EQ(file->findOpenMenu(), nullptr);
    QVMenuWindow* m = edit->findOpenMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(edit->getValue(), 1);
    EXPECT_EQ(file->getValue(), 0);
    layout();
    EXPECT_EQ(currentRow(m), 0) << "the focused list of the new menu starts at its first row";
    tap(key::kLeft);
    ASSERT_NE(file->findOpenMenu(), nullptr);
    tap(key::kLeft);
    ASSERT_NE(view->findOpenMenu(), nullptr) << "Left wraps to the last button";
    layout();
    tap(key::kRight);
    ASSERT_NE(file->findOpenMenu(), nullptr) << "Right wraps to the first";
    layout();
    tap(key::kGamepadLeft);
    EXPECT_NE(file->findOpenMenu(), nullptr) << "the pad keys do not wrap";
}

TEST_F(MenuButtonTest, MovingThePointerToTheNextButtonOpensItsMenu) {
    pressOn(file);
    releaseOn(file);
    ASSERT_NE(file->findOpenMenu(), nullptr);
    const WidgetPoint p = centre(edit);
    move(p.x, p.y);
    EXPECT_EQ(file->findOpenMenu(), nullptr);
    EXPECT_NE(edit->findOpenMenu(), nullptr);
    EXPECT_EQ(edit->getValue(), 1);
}

TEST_F(MenuButtonTest, WidgetsOutsideTheMenuDoNotBecomeHovered) {
    pressOn(file);
    releaseOn(file);
    ASSERT_NE(file->findOpenMenu(), nullptr);
    move(420, 420);
    EXPECT_NE(QVWidget::getHoveredWidget(), outside);
}

TEST_F(MenuButtonTest, AButtonWithoutItemsIsAPlainToggle) {
    auto* plain = place<QVMenuButton>(panel, {300, 300, 60, 24});
    WidgetEvent menu(kEventMenu);
    QVWidget::invokeEvent(plain, menu);
    EXPECT_EQ(plain->findOpenMenu(), nullptr);
    clickAt(centre(plain));
    EXPECT_EQ(plain->findOpenMenu(), nullptr);
}

TEST_F(MenuButtonTest, ReaderTableAndRegistration) {
    QVWidget* w = load("QVMenuButton\n\titems\n\t\titem\n\t\t\ttext A\n\t\titem\n\t\t\ttext B\n"
                       "\t\tseparator\n\t\titem\n\t\t\ttext C\n");
    auto* b = jx::typedObjectCast<QVMenuButton>(w);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->items.childCount(b->items.rootIndex()), 3);
    EXPECT_EQ(bar->getGravity(),
              uint32_t(QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop));
    auto* bottom = jx::typedObjectCast<QVMenuBar>(load("QVMenuBar\n\tgravity bottom\n"));
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->getGravity(), uint32_t(QVWidget::kGravityBottom));
    EXPECT_TRUE(bar->flags & QVWidget::kIsGroupRoot);
    EXPECT_FALSE(bar->flags & QVWidget::kFocusable);

    PropertyTable* table = menuButtonPropertyTable();
    const int32_t at = table->ownProperties().findByName("items");
    ASSERT_GE(at, 0);
    const PropertyBase* items = table->ownProperties().at(uint32_t(at));
    EXPECT_EQ(items->displayName().sv(), "Menu Items");
    EXPECT_EQ(items->description().sv(), "Menu items for the button.");

    WidgetFactoryRegistry& r = processWidgetFactories();
    const WidgetFactoryEntry* button = r.findFactory("QVMenuButton");
    const WidgetFactoryEntry* menuBar = r.findFactory("QVMenuBar");
    ASSERT_TRUE(button && menuBar);
    EXPECT_EQ(button->valueType, 0);
    EXPECT_EQ(menuBar->valueType, 0);
    EXPECT_EQ(button->properties, table);
    EXPECT_EQ(menuBar->properties, r.findFactory("QVBoxLayout")->properties);
}

} // namespace
} // namespace qv::test
