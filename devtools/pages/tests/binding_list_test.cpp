// Binding variables to editors: the push at binding time, the write-back on
// a Changed event, sibling refresh through a list, the value rules per type,
// and the handlers and entries that go with their widgets and lists.
#include "devtools/pages/binding_list.h"

#include <gtest/gtest.h>

#include "ui/editors/tests/number_edit_support.h"
#include "ui/widgets/check_box.h"

namespace qv::test {
namespace {

// A widget with a plain integer value and no painting of its own.
class ValueWidget : public QVWidget {
public:
    // Stores the value without raising a Changed event, so a test that expects a write-back has to
    // send one through changed().
    void setValue(int32_t v) override { value = v; }
    int32_t getValue() const override { return value; }
    int32_t value = 0;
};

// Places editors on the fixture's panel and drives them either with real input or with a Changed
// event sent straight to their handlers.
class BindingListTest : public NumberEditTest {
protected:
    // The field covers y to y + 24, so a click meant for the field at 10 uses a height such as 20.
    QVNumberEditInt* fieldAt(int32_t y) { return place<QVNumberEditInt>(panel, {10, y, 200, 24}); }
    // Types `text` into the field at (50, y) and commits it with Enter;
    // `beforeCommit` runs between the two (typing raises Changed events
    // of the text too).
    template <class F = void (*)()>
    void enter(
        int32_t y, const char* text, F beforeCommit = [] {}) {
        click(50, y);
        typeText(text);
        // A test that counts calls resets its counters here, so that what typing raised is left
        // out and the commit alone is counted.
        beforeCommit();
        tap(key::kEnter);
    }
    // Runs the handlers of runOn, or of target itself, with an event that names target. The result
    // tells whether a handler took the event.
    static bool changed(QVWidget* target, QVWidget* runOn = nullptr) {
        WidgetEvent e(kEventChanged);
        e.target = target;
        return (runOn ? runOn : target)->runEventHandlers(e);
    }
};

// Both editors share a list and a variable, so a commit in one has to reach the variable and the
// other editor in a single pass. The refresh of the other editor must not start a second pass.
TEST_F(BindingListTest, EditorsOfOneVariableFollowEachOtherAndWriteOnce) {
    int32_t variable = 4;
    BindingList list;
    auto* a = fieldAt(10);
    auto* b = fieldAt(50);
    bindWidget(a, variable, &list);
    bindWidget(b, variable, &list);
    EXPECT_EQ(a->getValue(), 4) << "binding shows the variable";
    EXPECT_EQ(b->getValue(), 4);
    int before = 0, after = 0;
    list.addObserver([&](QVWidget*) { ++before; }, [&](QVWidget*) { ++after; });
    // Drops the events recorded during setup, so that the counts below come from the edits alone.
    panel->events.clear();

    auto reset = [&] { before = after = 0; };
    enter(20, "17", reset);
    EXPECT_EQ(variable, 17);
    EXPECT_EQ(b->getValue(), 17) << "the other editor shows the new value";
    EXPECT_EQ(before, 1) << "one write-back pass, the echo ends at once";
    EXPECT_EQ(after, 1);
    EXPECT_EQ(panel->countFrom(kEventChanged, a), 0) << "a handled Changed stops at the editor";
    EXPECT_EQ(panel->countFrom(kEventChanged, b), 0);

    // The height 60 falls in the second field, so this checks the opposite direction.
    enter(60, "9", reset);
    EXPECT_EQ(variable, 9);
    EXPECT_EQ(a->getValue(), 9);
    EXPECT_EQ(before, 1);
}

// The event names one widget but runs through the handlers of another. The handler has to compare
// the target before it reads its editor.
TEST_F(BindingListTest, ChangedOfAnotherWidgetIsIgnoredAndNotHandled) {
    int32_t variable = 3;
    BindingList list;
    auto* a = fieldAt(10);
    auto* other = fieldAt(50);
    bindWidget(a, variable, &list);
    other->setValue(99);
    a->value = 42; // what a read-back would take
    // A handler that ignored the target would store 42 here and report the event as handled.
    EXPECT_FALSE(changed(other, a));
    EXPECT_EQ(variable, 3);
    WidgetEvent click(kEventClick);
    click.target = a;
    EXPECT_FALSE(a->runEventHandlers(click)) << "only Changed events are taken";
    EXPECT_EQ(variable, 3);
}

// Deleting a bound widget empties its slot but keeps the slot in the list, so the other entries
// keep their indices.
TEST_F(BindingListTest, DeletedEditorFreesItsSlotForTheNextBinding) {
    int32_t x = 1, y = 2, z = 3;
    BindingList list;
    auto* a = fieldAt(10);
    auto* b = fieldAt(50);
    bindWidget(a, x, &list);
    bindWidget(b, y, &list);
    ASSERT_EQ(list.slotCount(), 2u);
    // removeChild leaves the widget alive and with the caller, hence the separate delete.
    panel->removeChild(a, 0);
    delete a;
    EXPECT_EQ(list.entryAt(0), nullptr);
    EXPECT_EQ(list.freeSlotCount(), 1);
    auto* c = fieldAt(90);
    bindWidget(c, z, &list);
    EXPECT_EQ(list.slotCount(), 2u) << "entries are never compacted, the free slot is reused";
    ASSERT_NE(list.entryAt(0), nullptr);
    EXPECT_EQ(list.entryAt(0)->widget, c);
    EXPECT_EQ(list.freeSlotCount(), 0);
    // Clicks the third field, placed at 90. The write reaches z through the reused slot, and y
    // keeps 2.
    enter(100, "8");
    EXPECT_EQ(z, 8);
    EXPECT_EQ(y, 2);
}

// Binding a bound widget replaces its entry and its handler, for the same variable as well as for
// another one. Two handlers would show up as two calls for one commit.
TEST_F(BindingListTest, BindingAgainLeavesOneEntryAndOneHandler) {
    int32_t first = 5, second = 6;
    BindingList list;
    auto* a = fieldAt(10);
    int calls = 0;
    bindWidget(
        a, first, [&](QVWidget*) { ++calls; }, &list);
    bindWidget(
        a, first, [&](QVWidget*) { ++calls; }, &list);
    EXPECT_EQ(list.entryCountFor(a), 1);
    EXPECT_EQ(a->eventHandlers.size(), 1u);
    enter(20, "11", [&] { calls = 0; });
    EXPECT_EQ(calls, 1) << "one handler writes back";
    // The same widget moves to a different variable and shows that variable's value at once.
    bindWidget(a, second, &list);
    EXPECT_EQ(list.entryCountFor(a), 1);
    EXPECT_EQ(a->getValue(), 6);
    enter(20, "12");
    EXPECT_EQ(second, 12);
    EXPECT_EQ(first, 11) << "the earlier variable is no longer written";
}

TEST_F(BindingListTest, WithoutAListEveryChangeWritesAndNothingElseIsRefreshed) {
    int32_t variable = 0;
    auto* a = fieldAt(10);
    auto* b = fieldAt(50);
    bindWidget(a, variable, nullptr);
    bindWidget(b, variable, nullptr);
    enter(20, "21");
    EXPECT_EQ(variable, 21);
    EXPECT_EQ(b->getValue(), 0) << "no list, no refresh of the other editor";
    enter(20, "22");
    EXPECT_EQ(variable, 22);
    // No list removes these handlers. They refer to a local variable, while the fields belong to
    // the fixture's panel, so they are taken off by the variable's address before it goes out of
    // scope.
    a->removeEventHandlers(&variable);
    b->removeEventHandlers(&variable);
}

// Each row: the editor's integer value and what the variable holds after.
struct UShortCase {
    int32_t editor;
    unsigned short stored;
};

TEST_F(BindingListTest, ValueRulesPerType) {
    BindingList list;
    auto* f = fieldAt(10);
    unsigned short u = 7;
    bindWidget(f, u, &list);
    EXPECT_EQ(f->getValue(), 7) << "widened on the way in";
    // The stored value is the editor's value modulo 65536: 70000 - 65536 = 4464, -1 becomes 65535
    // and 65536 becomes 0.
    for (const UShortCase& c :
         {UShortCase{70000, 4464}, UShortCase{65535, 65535}, UShortCase{-1, 65535}, UShortCase{65536, 0}}) {
        f->setValue(c.editor);
        EXPECT_EQ(u, c.stored) << c.editor;
    }
    // Ends the binding to u, so the next part tests the same field with a bool alone.
    list.clear();

    bool flag = false;
    bindWidget(f, flag, &list);
    EXPECT_EQ(f->getValue(), 0);
    for (int32_t v : {5, -3, 1}) {
        // Returns the flag to false before each value; otherwise the true left by the previous
        // round would hide a missed write.
        f->setValue(0);
        EXPECT_FALSE(flag);
        f->setValue(v);
        EXPECT_TRUE(flag) << "any non-zero value is true: " << v;
    }
    list.clear();

    auto* box = place<QVCheckBox>(panel, {10, 100, 100, 20});
    bool on = true;
    bindWidget(box, on, &list);
    EXPECT_EQ(box->getValue(), 1);
    box->setValue(0);
    EXPECT_FALSE(on);

    jx::Easing easing = jx::Easing::EaseOutQuad;
    auto* asInt = place<ValueWidget>(panel, {10, 130, 10, 10});
    bindWidget(asInt, easing, &list);
    EXPECT_EQ(asInt->value, int32_t(jx::Easing::EaseOutQuad));
    // Written to the field directly, so the variable changes only when the event on the next line
    // runs the handler.
    asInt->value = int32_t(jx::Easing::Linear);
    EXPECT_TRUE(changed(asInt));
    EXPECT_EQ(easing, jx::Easing::Linear);
}

TEST_F(BindingListTest, ThreeArgumentFormRepaintsTheEditedWidget) {
    BindingList list;
    bool flag = false;
    auto* w = place<ValueWidget>(panel, {10, 10, 10, 10});
    bindWidget(w, flag, &list);
    // Cleared after binding, so the dirty flag found at the end comes from the Changed handler and
    // not from setup.
    w->flags &= ~QVWidget::kDirty;
    w->value = 3;
    EXPECT_TRUE(changed(w));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(w->flags & QVWidget::kDirty);
}

// Covers the three ways an entry ends: unbinding one widget, destroying the list and clearing it.
// In each case the handler has to leave the widget too, since it would otherwise refer to an entry
// that is gone.
TEST_F(BindingListTest, NoHandlerOutlivesItsEntry) {
    int32_t variable = 1;
    auto* a = fieldAt(10);
    auto* b = fieldAt(50);
    {
        auto list = std::make_unique<BindingList>();
        bindWidget(a, variable, list.get());
        bindWidget(b, variable, list.get());
        list->unbindWidget(a);
        EXPECT_TRUE(a->eventHandlers.empty()) << "unbinding takes the handler";
        EXPECT_EQ(b->eventHandlers.size(), 1u);
        // Focuses the second field and leaves typed text uncommitted, so the commit happens after
        // the list is destroyed.
        click(50, 60);
        ASSERT_EQ(QVWidget::getFocusedWidget(), b);
        typeText("5");
    }
    EXPECT_TRUE(b->eventHandlers.empty()) << "the list's end takes the handler";
    // The focused editor commits after its list went: nothing reaches the list.
    tap(key::kEnter);
    // The editor still takes its own text, but the variable keeps 1 because no handler is left to
    // write it.
    EXPECT_EQ(b->getValue(), 5);
    EXPECT_EQ(variable, 1);

    BindingList list;
    bindWidget(a, variable, &list);
    list.clear();
    EXPECT_TRUE(a->eventHandlers.empty()) << "clearing takes the handler";
    // Clearing drops the slots themselves, unlike the deletion of a widget, which leaves a free
    // slot behind.
    EXPECT_EQ(list.slotCount(), 0u);
    bindWidget(a, variable, &list);
    a->setValue(30);
    EXPECT_EQ(variable, 30) << "the list is usable after clearing";
}

} // namespace
} // namespace qv::test
