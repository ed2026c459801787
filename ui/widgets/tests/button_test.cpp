// Push, toggle, link and icon buttons through posted pointer events, their
// tables and their reading from resource text.
#include <gtest/gtest.h>

#include <memory>

#include "base/node_tree.h"
#include "base/process_services.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/windows/window.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// The helper puts its buttons in one row, 50 by 20 at y 10, so x alone tells them apart. A click
// lands 5 inside the top left corner: a button at x 100 is hit at (105, 15), the same point the
// tests use when they press and release by hand.
class ButtonTest : public StandardWidgetsTest {
protected:
    QVButton* button(int32_t x, bool toggleMode = true, const char* group = nullptr) {
        auto* b = place<QVButton>(panel, {x, 10, 50, 20});
        b->setToggleMode(toggleMode);
        if (group) b->groupId = QVID(group);
        return b;
    }
    void clickOn(const QVWidget* w) { click(w->getRect().x + 5, w->getRect().y + 5); }
};

// The counts are running totals, so the second click has to bring the sum to 2, not to 1. The
// plain button is pressed and released in separate steps because its value is 1 only between the
// two.
TEST_F(ButtonTest, ToggleModeTogglesWithOneChangedEachAndPlainButtonsSendNone) {
    QVButton* toggle = button(10);
    clickOn(toggle);
    EXPECT_EQ(toggle->getValue(), 1);
    EXPECT_TRUE(toggle->widgetState & QVButton::kStateActive);
    EXPECT_EQ(panel->countFrom(kEventChanged, toggle), 1);
    clickOn(toggle);
    EXPECT_EQ(toggle->getValue(), 0);
    EXPECT_EQ(panel->countFrom(kEventChanged, toggle), 2);

    QVButton* plain = button(100, false);
    press(105, 15);
    EXPECT_EQ(plain->getValue(), 1) << "a plain button is on while held";
    EXPECT_TRUE(plain->computeStyleState() & QVWidget::kStatePressed);
    release(105, 15);
    EXPECT_EQ(plain->getValue(), 0);
    EXPECT_EQ(panel->countFrom(kEventChanged, plain), 0);
    EXPECT_EQ(panel->countFrom(kEventClick, plain), 1) << "the click goes on to the parents";
}

// A click from the keyboard toggles the focused button, but not while a
// tracked touch point holds it.
TEST_F(ButtonTest, KeyboardClickTogglesUnlessATouchPointHoldsTheButton) {
    QVButton* b = button(10);
    QVWidget::setFocusedWidget(b, 0);
    key(key::kSpace, true);
    key(key::kSpace, false);
    EXPECT_EQ(b->getValue(), 1);
    // Takes a touch slot for the button without sending any touch event. The slot has to be freed
    // before the last key press, which then toggles 1 back to 0 and shows that the block lasts no
    // longer than the touch point.
    const uint16_t slot = ctx().touchPoints.add(3, b);
    ASSERT_NE(slot, PointerTracker::kNone);
    key(key::kSpace, true);
    key(key::kSpace, false);
    EXPECT_EQ(b->getValue(), 1) << "the touch point's own gesture decides";
    ctx().touchPoints.remove(slot);
    key(key::kSpace, true);
    key(key::kSpace, false);
    EXPECT_EQ(b->getValue(), 0);
}

// With two members, clicking the one that is on neither clears it nor sends another changed event,
// so b's count stays at 1. With a single member there is nothing to switch to, and the button acts
// as a plain toggle.
TEST_F(ButtonTest, GroupMembersSwitchEachOtherOff) {
    QVButton* a = button(10, true, "g");
    QVButton* b = button(100, true, "g");
    clickOn(a);
    clickOn(b);
    EXPECT_EQ(a->getValue(), 0);
    EXPECT_EQ(b->getValue(), 1);
    clickOn(b);
    EXPECT_EQ(b->getValue(), 1) << "the member that is on stays on";
    EXPECT_EQ(panel->countFrom(kEventChanged, b), 1);

    QVButton* lone = button(200, true, "alone");
    clickOn(lone);
    clickOn(lone);
    EXPECT_EQ(lone->getValue(), 0) << "a lone grouped button switches off";
}

// The second click is the real check: without the flag, two clicks would bring the value back to
// 0.
TEST_F(ButtonTest, ClickOnOnlyKeepsTheButtonOn) {
    QVButton* b = button(10);
    b->setClickOnOnly(true);
    clickOn(b);
    clickOn(b);
    EXPECT_EQ(b->getValue(), 1);
}

// The pointer goes from 15 to 205 without a release, so both the capture and the value have to
// pass from a to b to c, each step turning the previous member off. If the click at the end
// toggled as well, c would finish at 0.
TEST_F(ButtonTest, ToggleOnDownChangesOnThePressAndDragsAcrossTheGroup) {
    QVButton* a = button(10, true, "g");
    QVButton* b = button(100, true, "g");
    QVButton* c = button(200, true, "g");
    for (QVButton* x : {a, b, c}) x->setToggleOnDown(true);
    press(15, 15);
    EXPECT_EQ(a->getValue(), 1) << "on the press, before any click";
    move(105, 15);
    EXPECT_EQ(QVWidget::getCapturedWidget(), b);
    EXPECT_EQ(b->getValue(), 1);
    EXPECT_EQ(a->getValue(), 0);
    move(205, 15);
    EXPECT_EQ(QVWidget::getCapturedWidget(), c);
    EXPECT_EQ(c->getValue(), 1);
    EXPECT_EQ(b->getValue(), 0);
    release(205, 15);
    EXPECT_EQ(c->getValue(), 1) << "the release click does not toggle a toggle-on-down button";
}

// Moves of a drag that starts on a button reach the parent unless the
// button consumes them: consume-move does so whether or not the button is
// grouped, and a grouped button always keeps its captured moves.
TEST_F(ButtonTest, CapturedMovesBubbleUnlessConsumed) {
    struct Case {
        bool consumeMove;
        const char* group;
        bool parentSeesMoves;
    };
    // Only the row with neither flag nor group lets the moves through. All four buttons are plain,
    // so toggling plays no part in the result.
    const Case cases[] = {
        {false, nullptr, true},
        {true, nullptr, false},
        {false, "g", false},
        {true, "g", false},
    };
    int32_t x = 10;
    for (const Case& c : cases) {
        QVButton* b = button(x, false, c.group);
        b->setConsumeMove(c.consumeMove);
        press(x + 5, 15);
        ASSERT_EQ(QVWidget::getCapturedWidget(), b);
        // The moves go to offsets 10, 15, 20 and 25 in a button 50 wide, so the pointer stays over
        // it and a move missing at the parent cannot be put down to leaving the button.
        for (int32_t step = 1; step <= 4; ++step) move(x + 5 + step * 5, 15);
        release(x + 25, 15);
        EXPECT_EQ(panel->countFrom(kEventMouseMove, b) > 0, c.parentSeesMoves)
            << "consume-move " << c.consumeMove << " group " << (c.group ? c.group : "none");
        // A step of 60 for a width of 50 puts the buttons at 10, 70, 130 and 190, so they never
        // overlap.
        x += 60;
    }
}

// Outside toggle mode the value means "held down", so a 1 left over from toggling would look like
// a press that never ends.
TEST_F(ButtonTest, LeavingToggleModeWhileOnLeavesTheButtonOff) {
    QVButton* b = button(10);
    b->setValue(1);
    b->setToggleMode(false);
    EXPECT_EQ(b->getValue(), 0);
    EXPECT_FALSE(b->widgetState & QVButton::kStateActive);
}

// The label shows when it has text, when keep-label is set or when nothing else is in the layout.
// The steps build on each other, so moving one changes what the later ones prove.
TEST_F(ButtonTest, LabelVisibilityFollowsTextIconAndKeepLabel) {
    QVButton* b = button(10, false);
    EXPECT_EQ(b->label.getVisibility(), QVWidget::kVisible) << "alone in the layout";
    auto* icon = new QVIcon;
    b->getContentRoot()->insertChild(icon, 0, nullptr, 0);
    EXPECT_EQ(b->label.getVisibility(), QVWidget::kGone);
    b->setText(jx::ImmutableString("OK"));
    EXPECT_EQ(b->label.getVisibility(), QVWidget::kVisible);
    b->setText(jx::ImmutableString(""));
    b->setKeepLabel(true);
    EXPECT_EQ(b->label.getVisibility(), QVWidget::kVisible);
    b->setKeepLabel(false);
    EXPECT_EQ(b->label.getVisibility(), QVWidget::kGone);
    // The icon is deleted by hand once it has left the layout. The label has neither text nor
    // keep-label at this point, so it can only be visible because it is alone again.
    b->getContentRoot()->removeChild(icon, 0);
    delete icon;
    EXPECT_EQ(b->label.getVisibility(), QVWidget::kVisible) << "the leaving icon no longer counts";
}

TEST_F(ButtonTest, OwnTooltipWinsOverTheLabelText) {
    QVButton* b = button(10, false);
    b->setText(jx::ImmutableString("Label"));
    b->setOverflowTooltip(true);
    QVWidget::setTooltip(b, jx::ImmutableString("own"));
    jx::ImmutableString text;
    ASSERT_TRUE(b->getTooltipText(text));
    EXPECT_EQ(text.sv(), "own");
    QVButton* quiet = button(100, false);
    quiet->setText(jx::ImmutableString("Label"));
    EXPECT_FALSE(quiet->getTooltipText(text)) << "no overflow tooltip asked for";
}

TEST_F(ButtonTest, ToggleTextShowsTheSecondLineWhileOn) {
    QVButton* b = button(10);
    b->setToggleText(true);
    EXPECT_FALSE(b->showsSecondLine());
    b->setValue(1);
    EXPECT_TRUE(b->showsSecondLine());
    b->setValue(0);
    EXPECT_FALSE(b->showsSecondLine());
}

// Expected clicks: none at 0.49, the first at 0.5, then one every 0.1, which makes 3 at 0.7. The
// clock stops at 0.6 and at 0.7 so that each repeat gets its own run.
TEST_F(ButtonTest, AutoRepeatClicksAfterTheDelayThenEveryIntervalUntilRelease) {
    QVButton* b = button(10, false);
    b->setAutoRepeat(true);
    press(15, 15);
    runUntil(0.49);
    EXPECT_EQ(panel->countFrom(kEventClick, b), 0);
    runUntil(0.5);
    EXPECT_EQ(panel->countFrom(kEventClick, b), 1);
    runUntil(0.6);
    runUntil(0.7);
    EXPECT_EQ(panel->countFrom(kEventClick, b), 3);
    release(15, 15);
    // Read after the release, so the test does not depend on whether the release adds a click of
    // its own; from here on the number must not change.
    const int afterRelease = panel->countFrom(kEventClick, b);
    runUntil(2.0);
    EXPECT_EQ(panel->countFrom(kEventClick, b), afterRelease);
    // An empty queue shows that the repeat has left no message waiting, not just that no click was
    // heard.
    EXPECT_EQ(queue.messageCount(), 0u);
}

// Deletes the target of the n-th click it hears.
class DeletingPanel : public EventPanel {
public:
    // The target is deleted while its own click is still being delivered, so the sender must not
    // touch itself afterwards. With deleteAt at 2, the first click passes and the second one
    // deletes.
    bool onEvent(WidgetEvent& e) override {
        if (e.type == kEventClick && ++clicks == deleteAt) delete e.target;
        return false;
    }
    int clicks = 0;
    int deleteAt = 2;
};

// The first click comes at 0.5 and the second at 0.6, where the host deletes b in the middle of
// the button's own repeat. The safe pointer turns null with the deletion, so the test can ask
// about b afterwards. The host still counts 2 at 1.0, although the pointer was never released.
TEST_F(ButtonTest, AutoRepeatEndsCleanlyWhenAClickDeletesTheButton) {
    auto* host = place<DeletingPanel>(panel, {0, 0, 400, 100});
    auto* b = place<QVButton>(host, {10, 10, 50, 20});
    b->setAutoRepeat(true);
    WidgetSafePtrT<QVButton> alive(b);
    press(15, 15);
    runUntil(0.5);
    runUntil(0.6);
    EXPECT_FALSE(alive);
    EXPECT_EQ(queue.messageCount(), 0u) << "nothing is posted for a deleted button";
    runUntil(1.0);
    EXPECT_EQ(host->clicks, 2);
}

// The link and visited states exclude each other, and both directions are covered: a click moves
// to visited, and setVisited(false) has to bring the link state back as well as clear the visited
// one.
TEST_F(ButtonTest, LinkButtonIsLinkUntilClickedThenVisited) {
    auto* link = place<QVLinkButton>(panel, {10, 10, 50, 20});
    EXPECT_TRUE(link->widgetState & QVButton::kStateLink);
    clickOn(link);
    EXPECT_TRUE(link->getVisited());
    EXPECT_FALSE(link->widgetState & QVButton::kStateLink);
    link->setVisited(false);
    EXPECT_TRUE(link->widgetState & QVButton::kStateLink);
    EXPECT_FALSE(link->widgetState & QVButton::kStateVisited);
}

// setIcon() may swap only the class named after the old id. "extra" has to survive both setting
// the same id again and clearing the id, so resetting the whole class list would fail here.
TEST_F(ButtonTest, IconClassFollowsTheIconId) {
    QVIcon icon;
    icon.setIcon(QVID("play"));
    EXPECT_TRUE(icon.hasClass(QVID("play")));
    icon.addClass(QVID("extra"));
    icon.setIcon(QVID("play"));
    EXPECT_TRUE(icon.hasClass(QVID("extra")));
    icon.setIcon(QVID("stop"));
    EXPECT_FALSE(icon.hasClass(QVID("play")));
    EXPECT_TRUE(icon.hasClass(QVID("stop")));
    icon.setIcon(QVID());
    EXPECT_FALSE(icon.hasClass(QVID("stop")));
    EXPECT_TRUE(icon.hasClass(QVID("extra")));
}

// Four clicks give three changed events: on, off, on, and the last one finds the button on with
// click-on-only set and changes nothing.
TEST_F(ButtonTest, ToggleButtonClickOnOnlyAndGroup) {
    auto* t = place<QVToggleButton>(panel, {10, 10, 20, 20});
    clickOn(t);
    EXPECT_EQ(t->getValue(), 1);
    clickOn(t);
    EXPECT_EQ(t->getValue(), 0);
    t->setClickOnOnly(true);
    clickOn(t);
    clickOn(t);
    EXPECT_EQ(t->getValue(), 1);
    EXPECT_EQ(panel->countFrom(kEventChanged, t), 3);
}

TEST(ButtonTables, RowsInOrderWithNamesAndInflateTargets) {
    const PropertyTable* table = buttonPropertyTable();
    const PropertyTable* base = widgetPropertyTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->category(), PropertyTable::kCategoryOnOff);
    const char* rows[][2] = {
        {"squeezable", "Squeezable"},
        {"auto-repeat", "Auto Repeat"},
        {"toggle-mode", "Toggle Mode"},
        {"toggle-on-down", "Toggle on Down"},
        {"text-direction", "Text Direction"},
        {"toggle-text", "Toggle Text Lines"},
        {"consume-move", "Consume Mouse Move"},
        {"click-on-only", "Click On Only"},
        {"overflow-tooltip", "Overflow Tooltip"},
    };
    // A derived table begins with the base rows, so the button's own start at this offset;
    // "auto-repeat", for example, is at first + 1. The checks go by position, so a new button
    // property means changing the rows, the 9s and the link button's offsets together.
    const uint32_t first = base->ownProperties().size();
    ASSERT_EQ(table->ownProperties().size(), first + 9);
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(table->ownProperties().at(first + i)->key().sv(), rows[i][0]);
        EXPECT_EQ(table->ownProperties().at(first + i)->displayName().sv(), rows[i][1]);
    }
    EXPECT_EQ(table->ownProperties().at(first + 1)->description().sv(), "Fire repeatedly while pressed.");
    ASSERT_EQ(table->inflateTargets().size(), 2u);
    EXPECT_EQ(table->inflateTargets()[0]->name().sv(), "layout");
    EXPECT_EQ(table->inflateTargets()[1]->name().sv(), "textfield");
    QVButton b;
    EXPECT_EQ(table->inflateTargets()[1]->getInnerPart(&b), &b.label);

    const PropertyTable* link = linkButtonPropertyTable();
    EXPECT_EQ(link->category(), PropertyTable::kCategoryOnOff);
    // The nine button rows plus two of the link's own, which follow at first + 9 and first + 10.
    ASSERT_EQ(link->ownProperties().size(), first + 11);
    EXPECT_EQ(link->ownProperties().at(first + 9)->key().sv(), "uri");
    EXPECT_EQ(link->ownProperties().at(first + 10)->key().sv(), "visited");
    EXPECT_EQ(toggleButtonPropertyTable()->ownProperties().at(first)->key().sv(), "click-on-only");
}

TEST_F(ButtonTest, ReadsItsAttributesInOrderAndReachesItsParts) {
    auto* b = jx::typedObjectCast<QVButton>(load("QVButton\n"
                                                 "\ttoggle-mode 1\n"
                                                 "\ttoggle-text 1\n"
                                                 "\tauto-repeat 1\n"
                                                 "\ttext-direction up\n"
                                                 "\ttext OK\n"
                                                 "\ttextfield\n"
                                                 "\t\tid inner\n"
                                                 "\tlayout\n"
                                                 "\t\tid row\n"
                                                 "\t\tQVButton\n"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->getToggleMode());
    EXPECT_TRUE(b->getToggleText());
    EXPECT_TRUE(b->getAutoRepeat());
    EXPECT_EQ(b->getTextDirection(), 1);
    EXPECT_EQ(b->getText().sv(), "OK");
    EXPECT_EQ(b->label.id, QVID("inner")) << "the textfield node reaches the label";
    EXPECT_EQ(b->layout.id, QVID("row")) << "the layout node reaches the layout";
    // The label already sits in the layout, so a count of 1 means the nested QVButton node was
    // ignored; 2 would mean it had become a widget.
    EXPECT_EQ(b->layout.childCount(), 1) << "widgets inside the layout node are not created";

    auto* up = jx::typedObjectCast<QVButton>(load("QVButton\n\ttext-direction Up\n"));
    ASSERT_NE(up, nullptr);
    // A name that matches no row leaves the direction at 0, whereas "up" gave 1 above.
    EXPECT_EQ(up->getTextDirection(), 0) << "names are case-sensitive";

    auto* link = jx::typedObjectCast<QVLinkButton>(load("QVLinkButton\n\turi https://example.org\n"
                                                        "\tvisited 1\n"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getUri().sv(), "https://example.org");
    EXPECT_TRUE(link->getVisited());
    // Read again, the attribute takes the link back to unvisited; a node
    // without it leaves the state alone.
    for (const bool withKey : {true, false}) {
        std::unique_ptr<QVNode> node(QVNode::create("QVLinkButton"));
        if (withKey) node->getNodeByPath("visited", true)->value().setString(jx::ImmutableString("0"));
        ResourceNode info;
        info.node = node.get();
        info.logger = &threadLogger();
        // Set again in each pass: the first pass ends unvisited, and without this the second would
        // have no visited state to preserve.
        link->setVisited(true);
        link->onInflate(&info);
        EXPECT_EQ(link->getVisited(), !withKey) << withKey;
        EXPECT_EQ((link->widgetState & QVButton::kStateLink) != 0, withKey) << withKey;
    }
}

TEST_F(ButtonTest, RegisteredWithValueTypesTablesAndNames) {
    WidgetFactoryRegistry registry;
    registerWidgetFactories(registry);
    registerStandardWidgets(registry);
    // The repeated call is part of the test: the total of 5 + 27 = 32 entries below holds only if
    // it adds nothing.
    registerStandardWidgets(registry);
    const WidgetFactoryEntry* e = registry.findFactory("QVButton");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 3);
    EXPECT_EQ(e->properties, buttonPropertyTable());
    EXPECT_EQ(e->typeId, QVButton::staticTypeId());
    EXPECT_EQ(registry.findFactory("QVLinkButton")->properties, linkButtonPropertyTable());
    EXPECT_EQ(registry.findFactory("QVIcon")->valueType, 0);
    ASSERT_NE(registry.findFactory("QVGridWidget"), nullptr);
    EXPECT_EQ(registry.entryCount(), 5u + 27u) << "a second call registers nothing";
    // The window types at their places: the framework window after the
    // panel, the caption row after the separator, the CSS root after the grid.
    EXPECT_EQ(registry.entryAt(2).name, "QVWindow");
    EXPECT_EQ(registry.entryAt(2).typeId, QVWindow::staticTypeId());
    EXPECT_EQ(registry.entryAt(2).properties, registry.findFactory("QVWidget")->properties);
    // An unknown name yields the largest size_t, which the + 1 in the checks below wraps to 0.
    // Such a check then still fails unless the other name is the very first entry.
    auto indexOf = [&registry](std::string_view name) {
        for (size_t i = 0; i < registry.entryCount(); ++i)
            if (registry.entryAt(i).name == name) return i;
        return size_t(-1);
    };
    EXPECT_EQ(indexOf("QVWindowButtons"), indexOf("QVSeparator") + 1);
    EXPECT_EQ(indexOf("QVCSSRootWidget"), indexOf("QVGrid") + 1);
    EXPECT_EQ(indexOf("QVTabContainer"), indexOf("QVScrollContainer") + 1);
    EXPECT_EQ(indexOf("QVDocumentTabBar"), indexOf("QVTabContainer") + 1);
    EXPECT_EQ(indexOf("QVScrollBar"), indexOf("QVDocumentTabBar") + 1);
    EXPECT_EQ(registry.findFactory("QVWindowButtons")->properties,
              registry.findFactory("QVBoxLayout")->properties);
    EXPECT_EQ(registry.findFactory("QVCSSRootWidget")->valueType, 0);

    QVButton b;
    jx::ImmutableString name;
    EXPECT_EQ(b.getCssTypeName(name).sv(), "QVButton");
    EXPECT_EQ(b.layout.getCssTypeName(name).sv(), "QVBoxLayout");
    QVGridWidget grid;
    // The CSS name of a grid widget is that of the base widget, although the registry lists the
    // type under its own name, so a type selector for it has to use "QVWidget".
    EXPECT_EQ(grid.getCssTypeName(name).sv(), "QVWidget");
    EXPECT_TRUE(grid.isOfTypeId(QVWidget::staticTypeId()));
}

} // namespace
} // namespace qv::test
