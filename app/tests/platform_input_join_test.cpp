// Input the window system produces beyond pointer and keys (touch, files
// dragged in from another program, touch-pad gestures, input-method text,
// the Caps Lock toggle and a native menu's answer) reaches the widgets
// through the program's own back end: a whole headless program run whose
// events enter on the window thread, as the X11 layer's do.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/tests/asking_framework.h"
#include "app/ui_context.h"
#include "platform/detached_platform.h"
#include "platform/headless/headless_window_layer.h"
#include "platform/platform_events.h"
#include "ui/core/drag_drop.h"
#include "ui/core/item_records.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/menus/native_menu.h"
#include "ui/text/edit_field.h"

namespace {

using qv::QVWidget;
using qv::platform::DetachedPlatform;

// Writes down what reaches it: touches, keys with the Caps Lock state the
// key-state table holds at that moment, file drags, wheels and clicks.
class Probe : public QVWidget {
    QVOBJECT(Probe, QVWidget)
public:
    // The key steps give the probe the focus, so it has to be focusable for key events to reach
    // it.
    Probe() { flags |= kFocusable; }
    // Returns true for what it has written down, which marks the event as handled. Anything it
    // does not record goes to the base class, except a drag without files, which is turned down.
    bool onEvent(qv::WidgetEvent& e) override {
        qv::WidgetContext* c = qv::WidgetContext::current();
        // Read from the widget context at dispatch and not from the event, so the log shows
        // whether the posted modifiers had updated the table before the key arrived. Without a
        // current context it reads as "0".
        const std::string caps = c && c->capsLockOn() ? "1" : "0";
        switch (e.type) {
        case qv::kEventTouchDown:
            return note("touch-down");
        case qv::kEventTouchUp:
            return note("touch-up");
        case qv::kEventTouchCancel:
            return note("touch-cancel");
        case qv::kEventKeyDown:
            return note("key-down caps " + caps);
        case qv::kEventKeyUp:
            return note("key-up caps " + caps);
        case qv::kEventWheel:
            return note("wheel");
        case qv::kEventClick:
            // The menu's answer arrives as a click whose refId names the chosen item. Clicks with
            // another id are left to the base class.
            if (e.refId == QVID("second").value) return note("click second");
            return QVWidget::onEvent(e);
        case qv::kEventDragEnter:
        case qv::kEventDragOver:
        case qv::kEventDragDrop:
            if (qv::DragSession* s = qv::getDragFiles(e)) {
                // The effect is set on enter, over and drop alike, so the probe accepts the copy
                // at every stage of the drag.
                s->setDropEffect(qv::kDropCopy);
                // An over event is accepted but not logged, as its number depends on the pointer's
                // movement and no step waits for it.
                if (e.type == qv::kEventDragOver) return true;
                // The paths are appended after a space each, so a drop of two files gives "drop
                // /tmp/pads.ostrelbank /tmp/leads.ostrelbank".
                std::string line = e.type == qv::kEventDragEnter ? "drag-enter" : "drop";
                if (const auto* files = s->getDraggedFiles())
                    for (const jx::ImmutableString& f : *files) line += " " + std::string(f.sv());
                return note(line);
            }
            return false;
        default:
            return QVWidget::onEvent(e);
        }
    }
    bool note(const std::string& line) {
        log.push_back(line);
        return true;
    }
    // Compares whole lines, and the log is not emptied between steps. A step must therefore wait
    // for a line that no earlier step could have written, as "key-down caps 1" and "key-up caps 0"
    // are.
    bool has(const std::string& line) const {
        for (const std::string& l : log)
            if (l == line) return true;
        return false;
    }
    std::vector<std::string> log;
};

void registerProbe(qv::WidgetFactoryRegistry& registry) {
    // Registering is skipped when the name is already known, so the batch may run more than once.
    if (!registry.findFactory("Probe")) registry.registerClass<Probe>("Probe", 0);
}

// One step of the run: what the window thread posts (with the main window's
// handle and the probe's and the field's centres in client pixels), and the
// state the widgets must reach before the next step starts.
struct Step {
    const char* name;
    // Runs on the window thread, so it should post events and leave the widgets alone.
    std::function<void(DetachedPlatform&, qv::platform::NativeWindow, int32_t px, int32_t py)> post;
    // Polled on the UI thread, where the probe's log and the field's text may be read.
    std::function<bool()> reached;
    std::function<void()> before; // on the UI thread, before posting
};

class InputFramework final : public AskingFrameworkBase {
public:
    InputFramework(qv::ProcessEnv& env, qv::platform::HeadlessWindowLayer& layer)
        : AskingFrameworkBase(env), layer_(layer) {}
    // The base class handles the queued input first, so the check afterwards sees what this
    // frame's events did. At most one step is started here in a frame.
    void processInputQueue() override {
        AskingFrameworkBase::processInputQueue();
        // The run polls while it waits for a state: a step whose input got
        // lost still ends at the time bound.
        int32_t& wait = frameState().requestedWait;
        // The reference points into the frame state, so this assignment changes the actual wait.
        // It can shorten the wait but not lengthen it, and a closing run is left alone.
        if (!closing) wait = std::min(wait, 10);
        if (frames < 3 || answered) return;
        // next already points past the running step, so the running one is steps[next - 1]. Before
        // the first step next is 0 and there is nothing to wait for.
        if (next > 0 && !steps[next - 1].reached()) return;
        startNext();
    }
    void startNext() {
        if (answered) return;
        // Reached once the last step's state has been seen. Clearing waitingFor marks success, and
        // answered ends the run.
        if (next == steps.size()) {
            waitingFor.clear();
            answered = true;
            return;
        }
        const Step& s = steps[next++];
        waitingFor = s.name;
        // Moves the focus or fills the menu table on this thread before the event is injected, so
        // the window thread's event cannot overtake the preparation.
        if (s.before) s.before();
        // The target is the probe's centre, measured anew for each step. With its size of 200 by
        // 100, that is 100 right of and 50 below its corner.
        const jx::Rect r = probe->getRectInRoot();
        const int32_t px = r.x + r.width / 2, py = r.y + r.height / 2;
        // The closure runs later on the window thread, so it takes copies of the post function and
        // the coordinates and does not refer to the local s. The window handle is looked up there,
        // from slot 0.
        layer_.inject([post = s.post, px, py](DetachedPlatform& p) { post(p, p.slot(0).window, px, py); });
    }
    void ask() override {
        if (!makeFirstContextCurrent()) return;
        qv::Viewport* v = uiContexts().front()->viewports().getActiveViewport();
        // The platform instance belongs to the running program, so the layer is given it here,
        // from inside the run, before the first inject().
        layer_.setPlatform(qv::platform::platformInstance());
        QVWidget* content = v->root->getContentRoot();
        // Tabs give the nesting: both widgets sit in the box layout, and the properties belong to
        // the widget above them. The ids are what the lookups below search for.
        qv::widgetsReader().loadResourceText(content, "QVBoxLayout\n"
                                                      "\tProbe\n"
                                                      "\t\tid probe\n"
                                                      "\t\tlp\n"
                                                      "\t\t\twidth 200\n"
                                                      "\t\t\theight 100\n"
                                                      "\tQVEditField\n"
                                                      "\t\tid field\n"
                                                      "\t\tlp\n"
                                                      "\t\t\twidth 200\n"
                                                      "\t\t\theight 30\n");
        probe = jx::typedObjectCast<Probe>(content->getWidget(QVID("probe")));
        field = jx::typedObjectCast<qv::QVEditField>(content->getWidget(QVID("field")));
        // With a widget missing, answered makes startNext() return before it touches the null
        // probe. waitingFor then still says "the tree", and the test reports that.
        if (!probe || !field) answered = true;
        startNext();
    }
    // The step whose state the run was waiting for when it ended ("": none).
    std::string waitingFor = "the tree";
    std::vector<Step> steps;
    size_t next = 0;
    Probe* probe = nullptr;
    qv::QVEditField* field = nullptr;

private:
    qv::platform::HeadlessWindowLayer& layer_;
};

// A missing field gives "(none)", which matches neither text the steps wait for.
std::string fieldText(const qv::QVEditField* f) {
    return f ? std::string(f->getText().sv()) : std::string("(none)");
}

TEST(PlatformInputJoin, TouchDragsGesturesTextCapsLockAndMenusReachTheWidgets) {
    qv::installFrameworkLibraries();
    // The layout text names "Probe", so its factory has to be announced before the run loads that
    // text.
    qv::addStartupWidgetBatch(&registerProbe);
    qv::platform::HeadlessWindowLayer layer;
    InputFramework fw(qv::ProcessEnv::instance(), layer);
    using qv::platform::NativeWindow;
    auto q = [](DetachedPlatform& p) -> qv::platform::EventQueue& { return p.eventQueue(); };
    // The steps capture this list, the menu rows and the framework by reference. All of them are
    // locals of the test, which does not return until the run is over.
    const std::vector<std::string> files{"/tmp/pads.ostrelbank", "/tmp/leads.ostrelbank"};
    qv::MenuItemSource menuRows;
    const qv::ItemIndex first =
        menuRows.appendItem(new qv::MenuItem(jx::ImmutableString("First"), QVID("first"), 0));
    const qv::ItemIndex second =
        menuRows.appendItem(new qv::MenuItem(jx::ImmutableString("Second"), QVID("second"), 0));
    constexpr int32_t kKeyA = 60, kCapsLock = detached::kModCapsLock;
    fw.steps = {
        {"caps lock on a key press",
         [&](DetachedPlatform& p, NativeWindow, int32_t, int32_t) {
             // The 1 after the modifiers marks a press, where the release below passes 0. Caps
             // Lock comes in through the modifiers alone; no Caps Lock key is ever posted.
             qv::platform::postKeyEvent(q(p), 0, kKeyA, kCapsLock, 1, 0, 'A', kKeyA);
         },
         [&] { return fw.probe->has("key-down caps 1"); }, [&] { QVWidget::setFocusedWidget(fw.probe, 0); }},
        {"caps lock off on the release",
         [&](DetachedPlatform& p, NativeWindow, int32_t, int32_t) {
             qv::platform::postKeyEvent(q(p), 0, kKeyA, 0, 0, 0, 'a', kKeyA);
         },
         [&] { return fw.probe->has("key-up caps 0"); },
         {}},
        {"a touch down and up",
         [&](DetachedPlatform& p, NativeWindow, int32_t x, int32_t y) {
             // Both events carry touch id 7, which ties the up to its down. The kind before the
             // coordinates is 0 for down, 1 for up and 3 for cancel.
             qv::platform::postTouchEvent(q(p), 0, 0, x, y, 7, 0);
             qv::platform::postTouchEvent(q(p), 0, 1, x, y, 7, 0);
         },
         [&] { return fw.probe->has("touch-down") && fw.probe->has("touch-up"); },
         {}},
        {"a touch cancelled",
         [&](DetachedPlatform& p, NativeWindow, int32_t x, int32_t y) {
             qv::platform::postTouchEvent(q(p), 0, 0, x, y, 8, 0);
             // The cancel gives 0, 0 instead of the probe's centre, so it is id 8 from the down
             // above that connects it to the probe.
             qv::platform::postTouchEvent(q(p), 0, 3, 0, 0, 8, 0);
         },
         [&] { return fw.probe->has("touch-cancel"); },
         {}},
        {"files dragged in and dropped",
         [&](DetachedPlatform& p, NativeWindow w, int32_t x, int32_t y) {
             // Enters 10 pixels left of the centre and then moves to it, so the drag makes a real
             // movement inside the probe. The file list is handed over at enter and again at the
             // drop.
             qv::platform::onDropTargetEnter(&p, w, files, qv::packPoint(x - 10, y));
             qv::platform::onDropTargetOver(&p, w, qv::packPoint(x, y));
             qv::platform::onDropTargetDrop(&p, w, files, qv::packPoint(x, y));
         },
         [&] { return fw.probe->has("drop /tmp/pads.ostrelbank /tmp/leads.ostrelbank"); },
         {}},
        {"a touch-pad pan turns into wheel notches",
         [&](DetachedPlatform& p, NativeWindow, int32_t x, int32_t y) {
             // A pan has to be framed by its begin and end. The probe gets no gesture event of its
             // own; the movement of 40 must reach it as a wheel event.
             qv::platform::onManipulationBegin(&p, 0, x, y, 0);
             qv::platform::onManipulationPan(&p, 0, 0, 40, 0);
             qv::platform::onManipulationPanEnd(&p, 0);
         },
         [&] { return fw.probe->has("wheel"); },
         {}},
        {"input-method composition text",
         [&](DetachedPlatform& p, NativeWindow, int32_t, int32_t) {
             qv::platform::postMarkedTextEvent(q(p), 0, "k", 1);
             // Marked text replaces the earlier marked text, so the field has to read "ka" and not
             // "kka".
             qv::platform::postMarkedTextEvent(q(p), 0, "ka", 2);
         },
         [&] { return fieldText(fw.field) == "ka"; }, [&] { QVWidget::setFocusedWidget(fw.field, 0); }},
        {"the composition committed",
         [&](DetachedPlatform& p, NativeWindow, int32_t, int32_t) {
             // The empty marked text takes the composition away before the final text is typed.
             // The field must then hold the one committed character, with no "ka" in front of it.
             qv::platform::postMarkedTextEvent(q(p), 0, "", 0);
             qv::platform::postTextInputEvent(q(p), 0, "\xE3\x81\x8B", 3); // U+304B
         },
         [&] { return fieldText(fw.field) == "\xE3\x81\x8B"; },
         {}},
        {"a native menu's answer",
         [&](DetachedPlatform& p, NativeWindow, int32_t, int32_t) {
             // The 1 is a zero-based position in menu.rows, so it picks the second row, and the
             // target receives a click carrying that item's id.
             qv::platform::postMenuClosedEvent(p, 1);
         },
         [&] { return fw.probe->has("click second") && qv::pendingNativeMenu().rows.empty(); },
         [&] {
             // Stands in for opening a menu: it fills the pending table with source, rows and
             // target. Handling the answer must empty the rows again, which the step also waits
             // for.
             qv::NativeMenuTable& menu = qv::pendingNativeMenu();
             menu.source = &menuRows;
             menu.rows = {first, second};
             menu.target.set(fw.probe);
         }},
    };
    qv::setBackendFramework(&fw);
    const int32_t result = qv::platform::runPlatformProgram(&layer, 0, nullptr, nullptr);
    qv::setBackendFramework(nullptr);
    EXPECT_EQ(result, 0);
    // This is the stronger check: next already equals the number of steps when the last one has
    // merely started, while waitingFor is cleared after its state was reached.
    EXPECT_EQ(fw.waitingFor, "") << "frames: " << fw.frames;
    EXPECT_EQ(fw.next, fw.steps.size());
}

} // namespace
