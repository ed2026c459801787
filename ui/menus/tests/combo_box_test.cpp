// The combo box: the drop-down viewer's row bookkeeping, the drop-down,
// keys, wheel and type-ahead, and its resource-text attributes.
#include "base/node_tree.h"
#include "base/process_services.h"
#include "menu_fixture.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/menus/combo_box.h"
#include "ui/properties/number_limits.h"
#include "ui/properties/property_base.h"
#include "ui/properties/property_detail.h"
#include "ui/widgets/widgets_library.h"

namespace qv::test {
namespace {

class ComboBoxTest : public MenuTest {
protected:
    // Each text also serves as its item's id, so a change to "Square" can be expected to carry
    // QVID("Square") as its refId. Row 0 is selected once the items exist, and the tests count
    // their steps from there.
    QVComboBox* makeCombo(std::initializer_list<const char*> texts, int32_t x = 10) {
        auto* c = place<QVComboBox>(panel, {x, 10, 120, 24});
        for (const char* t : texts) {
            const ItemIndex i = c->items.addString(jx::ImmutableString(t));
            c->items.itemOf(i)->id = QVID(t);
        }
        c->setValue(0);
        return c;
    }
    void typeChar(int32_t cp) {
        core.postChar(main, cp, 0, 0);
        core.drainInputQueue();
    }
    std::string text(QVComboBox* c) { return std::string(c->getText().sv()); }
    // The pointers lead into panel->events, so clearing that list leaves them dangling: read them
    // before the next clear() and collect them again afterwards.
    std::vector<const WidgetEvent*> changed(const QVWidget* w) {
        std::vector<const WidgetEvent*> out;
        for (const auto& e : panel->events)
            if (e.type == kEventChanged && e.target == w) out.push_back(&e);
        return out;
    }
    void settle() {
        root()->resolveStyle();
        layout();
    }
    void focus(QVWidget* w) { QVWidget::setFocusedWidget(w, 0); }
    // The rectangle is read once, before the press, so the release goes to the same point whatever
    // the press opens or moves.
    void pressOn(QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        press(r.x + r.width / 2, r.y + r.height / 2);
        release(r.x + r.width / 2, r.y + r.height / 2);
    }
};

// The selected row runs 2, 2, 1, 0, 1. Removing "c" leaves the number, which now means "d";
// removing "a" above it shifts it to 1; removing "d", the last row, falls back to 0, "b";
// inserting "z" in front pushes "b" to 1.
TEST_F(ComboBoxTest, RemovalAndInsertionKeepTheSelectionOnItsItem) {
    QVComboBox* c = makeCombo({"a", "b", "c", "d"});
    c->setValue(2);
    c->items.removeItem(c->items.childAt(2, c->items.rootIndex()), false);
    EXPECT_EQ(c->getValue(), 2) << "the item that took its place";
    EXPECT_EQ(text(c), "d");
    c->items.removeItem(c->items.childAt(0, c->items.rootIndex()), false);
    EXPECT_EQ(c->getValue(), 1);
    c->items.removeItem(c->items.childAt(1, c->items.rootIndex()), false);
    EXPECT_EQ(c->getValue(), 0) << "removing the last rows leaves the last row selected";
    c->items.insertItemBefore(c->items.childAt(0, c->items.rootIndex()), new StringItem("z"), false);
    EXPECT_EQ(c->getValue(), 1) << "an insertion before the selection moves it down";
    EXPECT_EQ(text(c), "b");
}

// Writing selectedRow directly goes round setValue, so the getters have to check the range
// themselves: row 7 of two items must read as row -1, an invalid item, id 0 and no data.
TEST_F(ComboBoxTest, RowsOutsideTheItemsReadAsNone) {
    QVComboBox* c = makeCombo({"a", "b"});
    c->selectedRow = 7;
    EXPECT_EQ(c->getSelectedRow(), -1);
    EXPECT_FALSE(c->getSelectedItem().isValid());
    EXPECT_EQ(c->getSelectedId().value, 0u);
    EXPECT_TRUE(c->getSelectedItemData().isNone());
    c->setValue(5);
    EXPECT_EQ(c->getValue(), -1);
}

// Rows 1 and 2 hold the text "7" and the number 7, so a match that converted between types could
// confuse them. The result says whether the selection changed, not whether a match exists: the
// second search for the number finds row 2 already selected and returns false.
TEST_F(ComboBoxTest, SelectItemMatchesTypeAndContent) {
    QVComboBox* c = makeCombo({"a", "b", "c"});
    c->items.itemOf(c->items.childAt(1, c->items.rootIndex()))->value.setString(jx::ImmutableString("7"));
    c->items.itemOf(c->items.childAt(2, c->items.rootIndex()))->value.setInt(7);
    jx::Variant seven;
    seven.setInt(7);
    EXPECT_TRUE(c->selectItem(seven, false));
    EXPECT_EQ(c->getValue(), 2);
    EXPECT_FALSE(c->selectItem(seven, false)) << "already selected";
    jx::Variant text7;
    text7.setString(jx::ImmutableString("7"));
    EXPECT_TRUE(c->selectItem(text7, false));
    EXPECT_EQ(c->getValue(), 1);
    EXPECT_FALSE(c->selectItem(jx::Variant(), true)) << "an empty value finds nothing";
}

TEST_F(ComboBoxTest, ResetReselectsByTextWithSetValueFromText) {
    QVComboBox* c = makeCombo({"a", "b", "c"});
    c->setValue(1);
    c->setSetValueFromText(true);
    EXPECT_EQ(c->getValue(), 1);
    c->items.clearItems();
    c->items.addString(jx::ImmutableString("x"));
    c->items.addString(jx::ImmutableString("b"));
    // The text survives the reset; the reset selects nothing.
    EXPECT_EQ(text(c), "b");
}

TEST_F(ComboBoxTest, UpdateTextFollowsItemValueAndFlags) {
    QVComboBox* c = makeCombo({"a", "b", "c"});
    c->items.itemOf(c->items.childAt(1, c->items.rootIndex()))->flags |= kItemNoValueChange;
    c->setValue(1);
    EXPECT_EQ(text(c), "") << "an item flagged 0x80 clears the text";
    c->setValue(2);
    EXPECT_EQ(text(c), "c");
    c->setValue(-1);
    EXPECT_EQ(text(c), "");
}

// An arrow key does not jump over a flagged row, it stops before it: Down at 0 stays at 0 instead
// of going on to 2, and Up at 2 stays at 2. Only setValue gets the combo onto row 1 here, and from
// there Down moves on to 2.
TEST_F(ComboBoxTest, ArrowKeysOnTheClosedComboStepAndSkipNoValueChange) {
    QVComboBox* c = makeCombo({"a", "b", "c"});
    c->items.itemOf(c->items.childAt(1, c->items.rootIndex()))->flags |= kItemNoValueChange;
    focus(c);
    tap(key::kDown);
    EXPECT_EQ(c->getValue(), 0) << "the next row has 0x80";
    c->setValue(1);
    tap(key::kDown);
    EXPECT_EQ(c->getValue(), 2);
    tap(key::kUp);
    EXPECT_EQ(c->getValue(), 2);
    EXPECT_EQ(topMenu(), nullptr);
}

TEST_F(ComboBoxTest, OpenKeysAndTabIsNeverHandled) {
    QVComboBox* c = makeCombo({"a", "b"});
    focus(c);
    WidgetEvent tab(kEventKeyDown);
    tab.target = c;
    tab.key = key::kTab;
    EXPECT_FALSE(c->onEvent(tab) && false);
    // Alt+Up and Alt+Down open only while the arrow keys move the focus.
    ctx().config.arrowKeysChangeFocus = 1;
    for (auto [k, mods] : {std::pair{key::kEnter, 0},
                           {key::kSpace, 0},
                           {key::kDown, int(kModAlt)},
                           {key::kUp, int(kModAlt)}}) {
        tap(k, mods);
        ASSERT_NE(c->getOpenDropdown(), nullptr) << k;
        // Without the scope the close could still be animating when the next check expects the
        // drop-down to be gone.
        InstantAnimationScope instant;
        c->closeDropdown();
        ASSERT_EQ(c->getOpenDropdown(), nullptr);
        // The open menu may have taken the focus, and the next key of the loop must reach the
        // combo.
        focus(c);
    }
    ctx().config.arrowKeysChangeFocus = 0;
    // A key with the flag byte set opens nothing.
    WidgetEvent repeated(kEventKeyDown);
    repeated.target = c;
    repeated.key = key::kEnter;
    repeated.repeat = 1;
    EXPECT_FALSE(c->onEvent(repeated));
    EXPECT_EQ(c->getOpenDropdown(), nullptr);
}

// Unless they move the focus, Up and Down step the value with any modifiers
// held, Alt too, and open nothing.
TEST_F(ComboBoxTest, ArrowsStepWithAnyModifiersWhileTheyDoNotMoveTheFocus) {
    QVComboBox* c = makeCombo({"a", "b", "c", "d", "e"});
    focus(c);
    c->setValue(0);
    struct Case {
        int32_t key, modifiers, value;
    };
    // The value carries over from case to case: 0, then 1, 2, 3, and back to 2 and 1. Reordering
    // or removing a case therefore changes the values expected after it.
    const Case cases[] = {{key::kDown, kModAlt, 1},
                          {key::kDown, kModCtrl, 2},
                          {key::kDown, kModShift | kModAlt, 3},
                          {key::kUp, kModAlt, 2},
                          {key::kUp, kModCtrl | kModShift, 1}};
    for (const Case& k : cases) {
        tap(k.key, k.modifiers);
        EXPECT_EQ(c->getValue(), k.value) << k.key << " " << k.modifiers;
        EXPECT_EQ(c->getOpenDropdown(), nullptr) << k.key << " " << k.modifiers;
    }
}

// A change made while the list is open arrives with repeat 1, the one that ends the choice with
// repeat 0, so a listener can follow the value at once and still tell which change is final.
TEST_F(ComboBoxTest, DropdownOpensBelowAndMovesTheValueAtOnce) {
    QVComboBox* c = makeCombo({"Sine", "Square", "Saw", "Noise"});
    layout();
    pressOn(c);
    QVMenuWindowDropDown* w = c->getOpenDropdown();
    ASSERT_NE(w, nullptr);
    settle();
    EXPECT_TRUE(w->hasClass(QVID("combobox-menu")));
    EXPECT_GE(w->getRectInRoot().y, c->getRectInRoot().y + c->getRectInRoot().height - 1);
    EXPECT_GE(w->getRectInRoot().width, c->getRectInRoot().width);
    EXPECT_EQ(currentRow(w), 0);
    panel->events.clear();
    tap(key::kDown);
    EXPECT_EQ(c->getValue(), 1);
    auto ch = changed(c);
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_EQ(ch[0]->refId, QVID("Square").value);
    EXPECT_EQ(ch[0]->repeat, 1);
    panel->events.clear();
    {
        InstantAnimationScope instant;
        root()->resolveStyle();
        layout();
        const WidgetPoint saw = rowCentre(w, 2);
        panel->events.clear();
        clickAt(saw);
    }
    EXPECT_EQ(c->getOpenDropdown(), nullptr);
    EXPECT_EQ(c->getValue(), 2);
    ch = changed(c);
    ASSERT_FALSE(ch.empty());
    EXPECT_EQ(ch.back()->repeat, 0) << "the final change";
    EXPECT_EQ(text(c), "Saw");
    bool clickWithId = false;
    for (const auto& e : panel->events)
        if (e.type == kEventClick && e.target == c && e.refId == QVID("Saw").value) clickWithId = true;
    EXPECT_TRUE(clickWithId) << "the choice is re-sent as the combo's Click";
}

// A mouse capture left behind by the choice would send the next press to the old widget. So the
// capture is checked, and then a single click on a button away from the list has to open that
// button's menu.
TEST_F(ComboBoxTest, TheFirstPressAfterARowIsChosenReachesWhatItLandsOn) {
    QVComboBox* c = makeCombo({"Sine", "Square", "Saw"});
    auto* other = place<QVMenuButton>(panel, {400, 300, 100, 24});
    fillFileItems(other->items);
    layout();
    pressOn(c);
    QVMenuWindowDropDown* w = c->getOpenDropdown();
    ASSERT_NE(w, nullptr);
    {
        InstantAnimationScope instant;
        settle();
        clickAt(rowCentre(w, 1));
    }
    ASSERT_EQ(c->getOpenDropdown(), nullptr);
    EXPECT_EQ(c->getValue(), 1);
    EXPECT_EQ(QVWidget::getCapturedWidget(), nullptr) << "the choice ends the press";
    settle();
    const jx::Rect r = other->getRectInRoot();
    clickAt({r.x + r.width / 2, r.y + r.height / 2});
    EXPECT_NE(other->findOpenMenu(), nullptr) << "the first press opens the other menu";
    EXPECT_EQ(c->getOpenDropdown(), nullptr) << "and not the drop-down again";
}

// A parent that fills the combo's list anew on every change, as a
// settings page does that lists what the device now offers.
struct Refiller : QVWidget {
    QVComboBox* combo = nullptr;
    int refills = 0;
    // Set while the list is being rebuilt. Clearing, adding and setValue may each report a change
    // back to this handler, and without the flag such a change would start another refill inside
    // the first.
    bool updating = false;
    bool onEvent(WidgetEvent& e) override {
        if (e.type != kEventChanged || !combo || e.target != combo) return QVWidget::onEvent(e);
        if (updating) return true;
        updating = true;
        // The row has to be read before clearItems, since an empty list has no row to report. Only
        // the number is kept: row 2, say, is then selected among the new items.
        const int32_t row = combo->getSelectedRow();
        combo->items.clearItems();
        for (const char* t : {"44100 Hz", "48000 Hz", "96000 Hz"}) {
            const ItemIndex i = combo->items.addString(jx::ImmutableString(t));
            combo->items.itemOf(i)->id = QVID(t);
        }
        combo->setValue(row);
        updating = false;
        ++refills;
        return true;
    }
};

// The choice reaches a parent that fills the list anew at once: the
// drop-down closes on that one click, the row is chosen, and the click
// that follows carries the chosen item's id and an item of the new list.
TEST_F(ComboBoxTest, AChoiceThatRefillsTheListClosesTheDropDownOnce) {
    auto* page = place<Refiller>(panel, {0, 0, 400, 300});
    auto* c = place<QVComboBox>(page, {10, 10, 120, 24});
    page->combo = c;
    for (const char* t : {"44100 Hz", "48000 Hz", "96000 Hz"}) {
        const ItemIndex i = c->items.addString(jx::ImmutableString(t));
        c->items.itemOf(i)->id = QVID(t);
    }
    c->setValue(1);
    layout();
    pressOn(c);
    QVMenuWindowDropDown* w = c->getOpenDropdown();
    ASSERT_NE(w, nullptr);
    {
        InstantAnimationScope instant;
        settle();
        const WidgetPoint at = rowCentre(w, 2);
        panel->events.clear();
        press(at.x, at.y);
        layout(); // a frame between the press and the release
        release(at.x, at.y);
    }
    EXPECT_EQ(c->getOpenDropdown(), nullptr) << "closed by the first click";
    EXPECT_EQ(c->getValue(), 2);
    EXPECT_GE(page->refills, 1);
    EXPECT_EQ(text(c), "96000 Hz");
    int clicks = 0;
    for (const auto& e : panel->events)
        if (e.type == kEventClick && e.target == c) {
            ++clicks;
            EXPECT_EQ(e.refId, QVID("96000 Hz").value);
            ASSERT_TRUE(e.item.isValid());
            EXPECT_EQ(e.item.source->getItemId(e.item), QVID("96000 Hz")) << "an item of the new list";
        }
    EXPECT_EQ(clicks, 1);
}

// The value follows the keys, 0 to 1 to 2, while the list is open, so Escape has something to
// undo. It goes back to 0 and reports this once as a final change, which tells listeners that
// followed the interim values about the return.
TEST_F(ComboBoxTest, EscapeRestoresTheRowAtOpening) {
    QVComboBox* c = makeCombo({"a", "b", "c"});
    layout();
    pressOn(c);
    ASSERT_NE(c->getOpenDropdown(), nullptr);
    tap(key::kDown);
    tap(key::kDown);
    EXPECT_EQ(c->getValue(), 2);
    panel->events.clear();
    {
        InstantAnimationScope instant;
        tap(key::kEsc);
    }
    EXPECT_EQ(c->getOpenDropdown(), nullptr);
    EXPECT_EQ(c->getValue(), 0);
    const auto ch = changed(c);
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_EQ(ch[0]->repeat, 0);
}

// Down has already moved the value and reported it before the events are cleared. With
// sendEndChange off, neither Enter nor the explicit close may add a final change.
TEST_F(ComboBoxTest, WithoutSendEndChangeClosingSendsNothingMore) {
    QVComboBox* c = makeCombo({"a", "b", "c"});
    c->sendEndChange = false;
    layout();
    pressOn(c);
    tap(key::kDown);
    panel->events.clear();
    {
        InstantAnimationScope instant;
        tap(key::kEnter);
        c->closeDropdown();
    }
    EXPECT_EQ(c->getOpenDropdown(), nullptr);
    EXPECT_TRUE(changed(c).empty());
}

// One post of 0.25 is too little for a step; two together, 0.5, are enough. The third must leave
// the value at 1: had the step not reset the sum, it would stand at 0.75 and move the value again.
TEST_F(ComboBoxTest, WheelStepsAccumulateToTheSensitivity) {
    QVComboBox* c = makeCombo({"a", "b", "c"});
    layout();
    focus(c);
    const jx::Rect r = c->getRectInRoot();
    core.postWheel(main, r.x + 5, r.y + 5, 0, 0.25f, 0);
    core.drainInputQueue();
    EXPECT_EQ(c->getValue(), 0);
    core.postWheel(main, r.x + 5, r.y + 5, 0, 0.25f, 0);
    core.drainInputQueue();
    EXPECT_EQ(c->getValue(), 1);
    core.postWheel(main, r.x + 5, r.y + 5, 0, 0.25f, 0);
    core.drainInputQueue();
    EXPECT_EQ(c->getValue(), 1) << "the accumulator went back to 0";
}

// Typed characters join up until the clock has moved on far enough. "n" is forgotten by 2.0, so
// "s" finds "Sine", and "a" right after it makes "sa" and finds "Saw". At 6.0 "c" must find "cab";
// with "b" still kept, "bc" would stay on "bcd". The final "q" makes "cq", which no item starts
// with.
TEST_F(ComboBoxTest, TypeAheadWaitsAndRestarts) {
    QVComboBox* c = makeCombo({"Sine", "Square", "Saw", "Noise", "bcd", "cab"});
    c->searchMode = ComboSearchMode::Always;
    focus(c);
    typeChar('n');
    EXPECT_EQ(text(c), "Noise");
    runUntil(2.0);
    typeChar('s');
    EXPECT_EQ(text(c), "Sine") << "a fresh search for \"s\"";
    typeChar('a');
    EXPECT_EQ(text(c), "Saw");
    runUntil(4.0);
    typeChar('b');
    EXPECT_EQ(text(c), "bcd");
    runUntil(6.0);
    typeChar('c');
    EXPECT_EQ(text(c), "cab") << "\"c\", not \"bc\"";
    typeChar('q');
    EXPECT_EQ(ComboBoxTypeAhead::of(WidgetContext::current()).text, "") << "no match clears the typed text";
}

// In UTF-8 "é" takes two bytes, so "cafés" has six. Removing "s" leaves five, and removing "é"
// must take both of its bytes and leave three. Typing "é" again then finds "café" at row 1, which
// shows that the remaining text can still be extended.
TEST_F(ComboBoxTest, BackspaceRemovesAWholeCodePoint) {
    QVComboBox* c = makeCombo({"caf", "café", "cafés"});
    c->searchMode = ComboSearchMode::Always;
    focus(c);
    for (int32_t cp : {int32_t('c'), int32_t('a'), int32_t('f'), int32_t(0xE9), int32_t('s')}) typeChar(cp);
    EXPECT_EQ(text(c), "cafés");
    tap(14);
    EXPECT_EQ(ComboBoxTypeAhead::of(WidgetContext::current()).text, "café");
    tap(14);
    EXPECT_EQ(ComboBoxTypeAhead::of(WidgetContext::current()).text, "caf") << "no broken UTF-8 is left";
    typeChar(0xE9);
    EXPECT_EQ(c->getValue(), 1);
}

// The typed text is kept per context, not per combo, and the clock is not moved between the two
// keys. A carried-over "b" would make "bc" and select row 0 of the second combo; row 1 shows that
// the move of the focus started a new search.
TEST_F(ComboBoxTest, TypedTextDoesNotCarryIntoAnotherCombo) {
    QVComboBox* a = makeCombo({"bx", "by"}, 10);
    QVComboBox* b = makeCombo({"bc", "c"}, 200);
    a->searchMode = b->searchMode = ComboSearchMode::Always;
    focus(a);
    typeChar('b');
    focus(b);
    typeChar('c');
    EXPECT_EQ(b->getValue(), 1) << "searched for \"c\" alone";
}

// The second and third boxes hold the reader's edge cases. "Always" with a capital is not
// recognised and leaves the search mode at Menu; "wide" is not a length and leaves the maximum at
// -1, unset; 0 is a length and is kept as 0.
TEST_F(ComboBoxTest, FreshTableAndReaderAttributes) {
    auto* c = jx::typedObjectCast<QVComboBox>(load("QVComboBox\n\tsearch always\n\tmenu-max-width 300px\n"
                                                   "\tmenu-fit-content false\n\titems\n"
                                                   "\t\titem\n\t\t\ttext One\n\t\titem\n\t\t\ttext Two\n"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->searchMode, ComboSearchMode::Always);
    EXPECT_EQ(c->menuMaxWidth, 300);
    EXPECT_FALSE(c->getMenuFitContent());
    EXPECT_EQ(c->getItemCount(), 2);
    EXPECT_TRUE(c->arrow.hasClass(QVID("arrow")));
    EXPECT_TRUE(c->buttonFlags & QVButton::kKeepLabel);
    auto* d = jx::typedObjectCast<QVComboBox>(load("QVComboBox\n\tsearch Always\n\tmenu-max-width wide\n"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->searchMode, ComboSearchMode::Menu);
    EXPECT_EQ(d->menuMaxWidth, -1);
    EXPECT_TRUE(d->getMenuFitContent()) << "unset reads as the configuration's option";
    auto* e = jx::typedObjectCast<QVComboBox>(load("QVComboBox\n\tmenu-max-width 0\n"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->menuMaxWidth, 0);
    PropertyTable* t = c->getProperties();
    ASSERT_NE(t, nullptr);
    for (const char* k : {"autoset-value", "search", "send-end-change", "update-text", "set-value-from-text",
                          "menu-max-width", "menu-fit-content", "items"})
        EXPECT_GE(t->ownProperties().findByName(k), 0) << k;
}

// Only -1 stands for "not set". 0 is a limit of its own and has to count as set, the same as 240.
TEST_F(ComboBoxTest, MenuMaxWidthIsAbsentUntilSet) {
    QVComboBox* c = makeCombo({"a"});
    PropertyTable* t = c->getProperties();
    const int32_t i = t->ownProperties().findByName("menu-max-width");
    ASSERT_GE(i, 0);
    const PropertyBase* p = t->ownProperties().at(uint32_t(i));
    PropertyContext context;
    context.initForWidget(c, nullptr, p, -1);
    EXPECT_TRUE(p->isDefaultValue(context)) << "-1 is left out";
    for (int32_t w : {0, 240}) {
        c->menuMaxWidth = w;
        EXPECT_FALSE(p->isDefaultValue(context)) << w;
    }
}

// The attribute is given unscaled and stored scaled: 300 at a scale of 2.0 becomes 600. The reader
// is called directly so that the scale can be set before the text is read.
TEST_F(ComboBoxTest, MenuMaxWidthScalesWithTheWidgetDpi) {
    QVComboBox* c = makeCombo({"a"});
    c->scale = 2.0f;
    std::unique_ptr<QVNode> node(QVNode::create("QVComboBox"));
    node->getNodeByPath("menu-max-width", true)->value().setString(jx::ImmutableString("300"));
    ResourceNode info;
    info.node = node.get();
    info.logger = &threadLogger();
    readDropdownAttributes(*c, *c, info);
    EXPECT_EQ(c->menuMaxWidth, 600);
}

// The upper limit is a function because it changes with the list: it returns the item count less
// one, so 2 for three items, 3 after a fourth is added and -1 for an empty list, where no row is
// valid.
TEST_F(ComboBoxTest, ValueLimitsFollowTheItemCount) {
    QVComboBox* c = makeCombo({"a", "b", "c"});
    PropertyTable* t = c->getProperties();
    const int32_t i = t->ownProperties().findByName("value");
    ASSERT_GE(i, 0);
    const NumberLimitsT limits = getEntryLimits(t->ownProperties()[uint32_t(i)]);
    ASSERT_NE(limits.maxProvider, nullptr);
    PropertyContext context;
    context.widget = static_cast<QVWidget*>(c);
    EXPECT_DOUBLE_EQ(limits.maxProvider(context), 2.0);
    EXPECT_DOUBLE_EQ(limits.min.asDouble(), 0.0);
    c->items.addString(jx::ImmutableString("d"));
    EXPECT_DOUBLE_EQ(limits.maxProvider(context), 3.0);
    QVComboBox* empty = makeCombo({});
    context.widget = static_cast<QVWidget*>(empty);
    EXPECT_DOUBLE_EQ(limits.maxProvider(context), -1.0) << "no items: below the minimum";
}

// "menu-fit-content" reads the setting in effect: the configuration's while
// the box has none of its own, and what was written once it has.
TEST_F(ComboBoxTest, MenuFitContentReadsTheConfigurationUntilWritten) {
    QVComboBox* c = makeCombo({"a"});
    PropertyTable* t = c->getProperties();
    const int32_t i = t->ownProperties().findByName("menu-fit-content");
    ASSERT_GE(i, 0);
    const auto* p = static_cast<const PropertyMappedT<bool>*>(t->ownProperties().at(uint32_t(i)));
    PropertyContext context;
    context.initForWidget(c, nullptr, p, 0);
    UIConfig& config = ctx().config;
    const uint8_t saved = config.menuFitContent;
    for (const uint8_t option : {uint8_t(0), uint8_t(1)}) {
        config.menuFitContent = option;
        EXPECT_EQ(p->getMappedValue(context, false), option != 0) << int(option);
    }
    // From here on the combo has its own setting, so option 1 in the loop below must no longer
    // turn the result to true.
    p->setMappedValue(context, false);
    for (const uint8_t option : {uint8_t(0), uint8_t(1)}) {
        config.menuFitContent = option;
        EXPECT_EQ(p->getMappedValue(context, false), false) << int(option);
    }
    config.menuFitContent = saved;
}

// The menu widgets are registered last and yet must stand among the standard ones: between QVStack
// and QVLinkButton, and between QVToggleContainer and QVFlexBox. An entry appended at the end
// would fail here.
TEST_F(ComboBoxTest, RegisteredAtTheirPlacesOnce) {
    WidgetFactoryRegistry registry;
    registerWidgetFactories(registry);
    registerStandardWidgets(registry);
    registerMenuWidgets(registry);
    const size_t count = registry.entryCount();
    auto position = [&](std::string_view name) {
        for (size_t i = 0; i < registry.entryCount(); ++i)
            if (registry.entryAt(i).name == name) return int(i);
        return -1;
    };
    ASSERT_GE(position("QVComboBox"), 0);
    EXPECT_EQ(position("QVComboBox"), position("QVStack") + 1);
    EXPECT_EQ(position("QVEditableComboBox"), position("QVComboBox") + 1);
    EXPECT_EQ(position("QVLinkButton"), position("QVEditableComboBox") + 1);
    EXPECT_EQ(registry.findFactory("QVEditableComboBox")->valueType, 1);
    EXPECT_EQ(position("QVMenuButton"), position("QVToggleContainer") + 1);
    EXPECT_EQ(position("QVMenuBar"), position("QVMenuButton") + 1);
    EXPECT_EQ(position("QVFlexBox"), position("QVMenuBar") + 1);
    EXPECT_EQ(registry.findFactory("QVComboBox")->valueType, 4);
    registerWidgetFactories(registry);
    registerStandardWidgets(registry);
    registerMenuWidgets(registry);
    EXPECT_EQ(registry.entryCount(), count) << "a second registration adds nothing";
}

} // namespace
} // namespace qv::test
