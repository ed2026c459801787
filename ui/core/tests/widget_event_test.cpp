/*
 * Drives QVWidget::invokeEvent through small recording widgets, listeners and handlers, and
 * compares the order of their log entries with the expected one. An event goes to the target's
 * listeners, then the context's eventHook, then the target's handlers and its onEvent, and then
 * climbs to the parent's handlers and onEvent until something answers true. The recorders of a
 * test share one log, so a change of order shows up as a different vector. Parents delete the
 * children they still hold, so tests that put widgets on the stack take the child out before the
 * scope ends. The last two tests stand apart and check the event type names and the standard
 * shortcut table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_widgets.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_value.h"

namespace qv::test {
namespace {

// A widget that logs its onEvent and answers a chosen value.
class EventWidget : public QVWidget {
public:
    // Keeps only the pointer to the log, so the vector must outlive the widget; the name is taken
    // over by the move.
    EventWidget(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    bool onEvent(WidgetEvent&) override {
        log->push_back(name + ".onEvent");
        return answer;
    }
    std::string name;
    std::vector<std::string>* log;
    // With false the event goes on to the parent; a test sets true to make this widget the one
    // that ends the bubbling.
    bool answer = false;
};

// Records its call under a fixed name and answers a value chosen at construction, so one class
// serves both the listener that lets an event pass and the one that handles it.
class LogListener : public WidgetListener {
public:
    LogListener(std::vector<std::string>* l, bool a) : log(l), answer(a) {}
    bool onWidgetInvokeEvent(QVWidget*, const WidgetEvent&) override {
        log->push_back("listener");
        return answer;
    }
    std::vector<std::string>* log;
    bool answer;
};

// Builds a handler that owns a copy of its name but only points at the log. The returned handler
// may therefore outlive this call, but not the vector.
EventHandler logHandler(std::vector<std::string>* log, std::string name, bool answer) {
    return [log, name, answer](QVWidget*, const WidgetEvent&) {
        log->push_back(name);
        return answer;
    };
}

// Holds the log in the fixture, so it is still there for whatever a test body leaves connected or
// attached until its locals are gone.
class WidgetEventTest : public WidgetTest {
protected:
    std::vector<std::string> log;
};

TEST_F(WidgetEventTest, DeliveryOrderAndBubbling) {
    EventWidget parent("parent", &log), child("child", &log);
    // Both widgets are on the stack while insertChild makes the parent responsible for the child.
    // The removeChild at the end of the test undoes that; otherwise the parent would delete an
    // object it did not allocate.
    parent.insertChild(&child, 0, nullptr, 0);
    LogListener listener(&log, false);
    child.addListener(&listener);
    // The third parameter carries whether the event has been handled so far. This hook ignores it
    // and only marks its place in the order.
    jx::Slot<QVWidget*, const WidgetEvent&, bool&> hook(
        [this](QVWidget*, const WidgetEvent&, bool&) { log.push_back("hook"); });
    ctx().eventHook.connect(hook);
    child.addEventHandler(logHandler(&log, "childHandler", false), nullptr);
    parent.addEventHandler(logHandler(&log, "parentHandler", false), nullptr);

    WidgetEvent e(kEventCustom);
    EXPECT_FALSE(QVWidget::invokeEvent(&child, e));
    // The listener and the hook appear once, ahead of everything on the child; the parent adds its
    // own handler and onEvent afterwards. All of them answer false, which is why the whole chain
    // is seen and the result is false.
    EXPECT_EQ(log, (std::vector<std::string>{"listener", "hook", "childHandler", "child.onEvent",
                                             "parentHandler", "parent.onEvent"}));
    // The target is set by the delivery and still names the child after the event has bubbled to
    // the parent, so a parent's handler can tell where the event began.
    EXPECT_EQ(e.target, &child);
    parent.removeChild(&child, 0);
    child.removeListener(&listener);
}

TEST_F(WidgetEventTest, AHandlerThatHandlesStopsOnEventHereAndWhileBubbling) {
    EventWidget parent("parent", &log), child("child", &log);
    parent.insertChild(&child, 0, nullptr, 0);
    child.addEventHandler(logHandler(&log, "a", true), nullptr);
    child.addEventHandler(logHandler(&log, "b", false), nullptr);
    WidgetEvent e(kEventCustom);
    // The first handler answers true and the second false, and the result is still true: a later
    // false does not take back an earlier true.
    EXPECT_TRUE(QVWidget::invokeEvent(&child, e));
    // Every handler of the widget runs; its onEvent and the parent do not.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

    log.clear();
    // Both handlers were added with a null tag, so removing by null clears them. The child then
    // has only its onEvent, which answers false and lets the event climb.
    child.removeEventHandlers(nullptr);
    parent.addEventHandler(logHandler(&log, "p", true), nullptr);
    EXPECT_TRUE(QVWidget::invokeEvent(&child, e));
    // The parent's handler answers true, so "parent.onEvent" is missing: the rule that a handler
    // stops onEvent holds for each widget on the way up, not just for the target.
    EXPECT_EQ(log, (std::vector<std::string>{"child.onEvent", "p"}));
    parent.removeChild(&child, 0);
}

TEST_F(WidgetEventTest, ListenerThatHandlesStillLetsTheHookRunButNothingElse) {
    EventWidget w("w", &log);
    LogListener listener(&log, true);
    w.addListener(&listener);
    // Starts as false so that only a hook that really ran and was given true can turn it.
    bool hookSawHandled = false;
    jx::Slot<QVWidget*, const WidgetEvent&, bool&> hook(
        [&](QVWidget*, const WidgetEvent&, bool& handled) { hookSawHandled = handled; });
    ctx().eventHook.connect(hook);
    w.addEventHandler(logHandler(&log, "handler", false), nullptr);
    WidgetEvent e(kEventClick);
    EXPECT_TRUE(QVWidget::invokeEvent(&w, e));
    EXPECT_TRUE(hookSawHandled);
    // Neither "handler" nor "w.onEvent" is logged. The hook did run, but it writes to
    // hookSawHandled and not to the log.
    EXPECT_EQ(log, (std::vector<std::string>{"listener"}));
    w.removeListener(&listener);
}

// A listener is linked into one widget's list at a time; a widget being
// deleted takes none.
TEST_F(WidgetEventTest, HasListenerFollowsTheListenerItsListHolds) {
    EventWidget a("a", &log), b("b", &log);
    LogListener listener(&log, false);
    EXPECT_FALSE(a.hasListener(&listener));
    EXPECT_FALSE(a.hasListener(nullptr));
    ASSERT_TRUE(a.addListener(&listener));
    EXPECT_TRUE(a.hasListener(&listener));
    EXPECT_FALSE(b.hasListener(&listener));
    // Adding to b succeeds without a prior removal and moves the listener: a loses it in the same
    // call. Code that wants one listener on two widgets needs two listener objects.
    ASSERT_TRUE(b.addListener(&listener));
    EXPECT_FALSE(a.hasListener(&listener));
    EXPECT_TRUE(b.hasListener(&listener));
    a.removeListener(&listener); // a stranger's: b keeps it
    EXPECT_TRUE(b.hasListener(&listener));
    b.removeListener(&listener);
    EXPECT_FALSE(b.hasListener(&listener));
    // Sets the flag by hand to get the refusal without a real deletion. It is cleared at the end
    // so that b goes through its ordinary destruction.
    b.flags |= QVWidget::kDestroyed;
    EXPECT_FALSE(b.addListener(&listener));
    EXPECT_FALSE(b.hasListener(&listener));
    b.flags &= ~QVWidget::kDestroyed;
}

TEST_F(WidgetEventTest, BarrierOnTargetOrAncestorMakesDeliveryAnswerFalse) {
    EventWidget top("top", &log), middle("middle", &log), child("child", &log);
    top.insertChild(&middle, 0, nullptr, 0);
    middle.insertChild(&child, 0, nullptr, 0);
    // Makes the false answers below meaningful: if the event got past a barrier and reached top,
    // the result would be true.
    top.answer = true;

    child.flags |= QVWidget::kWidgetEventBarrier;
    WidgetEvent e(kEventCustom);
    EXPECT_FALSE(QVWidget::invokeEvent(&child, e));
    EXPECT_TRUE(log.empty());

    child.flags &= ~QVWidget::kWidgetEventBarrier;
    // Moves the barrier one level up. The child now runs its onEvent, and the event stops at
    // middle before middle or top can log anything.
    middle.flags |= QVWidget::kWidgetEventBarrier;
    EXPECT_FALSE(QVWidget::invokeEvent(&child, e));
    EXPECT_EQ(log, (std::vector<std::string>{"child.onEvent"}));
    middle.removeChild(&child, 0);
    top.removeChild(&middle, 0);
}

TEST_F(WidgetEventTest, DeletionDuringDeliveryAnswersTrue) {
    // Allocated with new because the handler deletes the parent in the middle of the delivery, and
    // the parent deletes the child.
    auto* parent = new EventWidget("parent", &log);
    auto* child = new EventWidget("child", &log);
    parent->insertChild(child, 0, nullptr, 0);
    child->addEventHandler(
        [&](QVWidget*, const WidgetEvent&) {
            delete parent; // takes the child with it
            return false;
        },
        nullptr);
    WidgetEvent e(kEventCustom);
    // The handler itself returned false, so the true can only come from the delivery noticing that
    // its widget is gone. The empty log shows that no onEvent was called on either deleted widget.
    EXPECT_TRUE(QVWidget::invokeEvent(child, e));
    EXPECT_TRUE(log.empty());
}

// A widget in its closing animation is dying, not destroyed: it still
// gets the hook, its handlers, onEvent and the bubbling to its parents.
// Only a destroyed one answers true at once.
class ClosingWidget : public EventWidget {
public:
    using EventWidget::EventWidget;
    // Answering true says a hide animation has started, so removeAndDelete marks the widget as
    // dying and leaves it with its parent instead of deleting it.
    bool animateHide() override { return true; }
};

TEST_F(WidgetEventTest, AWidgetInItsClosingAnimationStillGetsItsEvents) {
    EventWidget parent("parent", &log);
    auto* child = new ClosingWidget("child", &log);
    parent.insertChild(child, 0, nullptr, 0);
    child->removeAndDelete();
    // An assertion rather than an expectation: the lines below go on using child and delete it by
    // hand, which is valid only if removeAndDelete left it alive.
    ASSERT_EQ(child->parent, &parent) << "the closing animation keeps it";
    ASSERT_TRUE(child->flags & QVWidget::kDying);
    jx::Slot<QVWidget*, const WidgetEvent&, bool&> hook(
        [this](QVWidget*, const WidgetEvent&, bool&) { log.push_back("hook"); });
    ctx().eventHook.connect(hook);
    child->addEventHandler(logHandler(&log, "childHandler", false), nullptr);
    WidgetEvent e(kEventCustom);
    EXPECT_FALSE(QVWidget::invokeEvent(child, e));
    EXPECT_EQ(log, (std::vector<std::string>{"hook", "childHandler", "child.onEvent", "parent.onEvent"}));
    hook.disconnect();
    // The animation never finishes here, so the test detaches the child and deletes it itself.
    parent.removeChild(child, 0);
    delete child;
    // A destroyed one is reached by nothing: a delivery from the deletion
    // notice answers true at once.
    struct Notice : WidgetListener {
        // Called from inside the widget's deletion, where w is still a valid pointer but already
        // counts as destroyed. Delivering from here reaches the early answer of invokeEvent.
        void onWidgetDelete(QVWidget* w) override {
            WidgetEvent gone(kEventCustom);
            answered = QVWidget::invokeEvent(w, gone);
        }
        bool answered = false;
    } notice;
    // Has no handlers and a plain onEvent, so the true answer comes from its destroyed state and
    // not from something that handled the event.
    auto* doomed = new QVWidget;
    doomed->addListener(&notice);
    delete doomed;
    EXPECT_TRUE(notice.answered);
}

TEST_F(WidgetEventTest, RemovingHandlersByTagMovesTheLastIntoPlace) {
    QVWidget w;
    // Only the address serves as the tag; the value 0 is never looked at.
    int tag = 0;
    w.addEventHandler(logHandler(&log, "A", false), &tag);
    w.addEventHandler(logHandler(&log, "B", false), nullptr);
    w.addEventHandler(logHandler(&log, "C", false), &tag);
    w.addEventHandler(logHandler(&log, "D", false), nullptr);
    // From A, B, C, D the tagged A and C go. The last entry fills a gap, which leaves D, B; an
    // erase that kept the order would leave B, D. Callers must not rely on handler order after a
    // removal.
    w.removeEventHandlers(&tag);
    WidgetEvent e(kEventCustom);
    // Runs the handlers alone, without listeners, hook, onEvent or bubbling, so the log holds just
    // the list order.
    w.runEventHandlers(e);
    EXPECT_EQ(log, (std::vector<std::string>{"D", "B"}));
}

TEST_F(WidgetEventTest, AHandlerAppendedDuringThePassRunsInIt) {
    QVWidget w;
    w.addEventHandler(
        [&](QVWidget* self, const WidgetEvent&) {
            log.push_back("first");
            // The size test lets only the first run append. The list grows while it is being
            // walked, so the walk has to look at the current end of the list and not at a count
            // taken before it began.
            if (log.size() == 1) self->addEventHandler(logHandler(&log, "appended", false), nullptr);
            return false;
        },
        nullptr);
    WidgetEvent e(kEventCustom);
    w.runEventHandlers(e);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "appended"}));
}

TEST_F(WidgetEventTest, ChangedUpdatesTheBoundValueBeforeHandlers) {
    LoggingWidget a("a"), b("b");
    QVWidget root;
    root.insertChild(&a, 0, nullptr, 0);
    root.insertChild(&b, 0, nullptr, 0);
    // Both widgets carry an int value and are bound to the same name, "level", so a change in one
    // has to arrive in the other.
    a.valueKind = b.valueKind = WidgetValue::kInt;
    a.setConnection(QVID("level"), true);
    b.setConnection(QVID("level"), true);
    // A value that is neither the 7 expected nor a likely starting value, so a handler that never
    // ran is told apart.
    int seenByHandler = -1;
    a.addEventHandler(
        [&](QVWidget*, const WidgetEvent&) {
            seenByHandler = b.value;
            return false;
        },
        nullptr);
    // Written straight to the field, which by itself tells b nothing. The kEventChanged delivery
    // below passes it on, and does so before a's handler reads b.value.
    a.value = 7;
    WidgetEvent e(kEventChanged);
    QVWidget::invokeEvent(&a, e);
    EXPECT_EQ(b.value, 7);
    EXPECT_EQ(seenByHandler, 7);
    root.removeChild(&a, 0);
    root.removeChild(&b, 0);
}

TEST(WidgetEventNames, TypeNamesAndTheirEnd) {
    EXPECT_STREQ(eventTypeName(kEventClick), "Click");
    EXPECT_STREQ(eventTypeName(kEventDragEnter), "DragEnter");
    EXPECT_STREQ(eventTypeName(kEventAnimationStop), "AnimationStop");
    EXPECT_STREQ(eventTypeName(kEventCustom), "Custom");
    // A number without a name gives null, so callers must check before they print the result.
    EXPECT_EQ(eventTypeName(26), nullptr);
    WidgetEvent e;
    EXPECT_EQ(e.count, 1);
    EXPECT_EQ(e.item.row, -1);
    WidgetEventAnimationStop stop;
    // The derived event sets its own type number on construction, and isOfType also accepts the
    // base type it is derived from.
    EXPECT_EQ(stop.type, uint32_t(kEventAnimationStop));
    EXPECT_TRUE(stop.isOfType<WidgetEvent>());
}

TEST(StandardShortcuts, TableRows) {
    // One key press and the command it should find. A character of 0 means that only the key code
    // is known.
    struct Row {
        int32_t key;
        int32_t character;
        uint32_t mods;
        const char* command; // null: none
    };
    const Row rows[] = {
        {key::kZ, 0, kModCtrl | kModShift, "redo"},
        {key::kA + ('y' - 'a'), 0, kModCtrl | kModShift, "undo"},
        {key::kZ, 0, kModCtrl, "undo"},
        {key::kEsc, 0, 0, "close"},
        {key::kA + ('w' - 'a'), 0, kModCtrl, "close"},
        {key::kInsert, 0, kModShift, nullptr},
        {key::kInsert, 0, kModCtrl, "paste"},
        {key::kDel, 0, 0, "delete"},
        {key::kPgDn, 0, kModCtrl, "next_doc"},
        {key::kA + ('s' - 'a'), 0, kModCtrl, "save"},
        {key::kA + ('s' - 'a'), 0, kModCtrl | kModAlt, nullptr},
        {key::kA, 'c', kModCtrl, "copy"}, // the character wins over the key
    };
    // The rows are full modifier sets, not minimum ones: Ctrl+S saves while Ctrl+Alt+S finds
    // nothing, and Ctrl+Z and Ctrl+Shift+Z lead to different commands. Letter keys are counted
    // from kA, so 'y' - 'a' = 24 gives the key for Y.
    for (const Row& r : rows) {
        const uint32_t got = findStandardShortcut(shortcutKeyFor(r.key, r.character), r.mods);
        // A result of 0 stands for no command, which is what a row with a null command expects.
        EXPECT_EQ(got, r.command ? QVID(r.command).value : 0u) << r.key << " " << r.mods;
    }
    // Digit keys translate to their character codes, so key 3 without a character still looks up
    // '3'.
    EXPECT_EQ(shortcutKeyFor(key::kDigit0 + 3, 0), uint32_t('3'));
}

} // namespace
} // namespace qv::test
