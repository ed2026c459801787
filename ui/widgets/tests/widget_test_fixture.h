#pragma once
// The fixture the standard widgets' tests share: the input fixture's widget
// context, Core and main viewport, a message queue made current, a manual
// clock bound as the back end, the least process environment (logger) and
// the widget types registered for resource text. A panel that records the
// events bubbling up to it covers the root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/animation_manager.h"
#include "base/backend_interface.h"
#include "base/message_queue.h"
#include "base/wake_up.h"
#include "testing/process_env/least_process_env.h"
#include "ui/core/tests/input_fixture.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/widgets/widgets_library.h"

namespace qv::test {

class ManualClock : public BackendI {
public:
    void wake() override {}
    double clock() override { return now; }
    void writeText(const char*) override {}
    double now = 0.0;
};

// Counts the events of one type that reached it from a target.
class EventPanel : public RecordingWidget {
public:
    int countFrom(uint32_t type, const QVWidget* target) const {
        int n = 0;
        for (const auto& e : events)
            if (e.type == type && e.target == target) ++n;
        return n;
    }
};

class StandardWidgetsTest : public InputFixture {
protected:
    StandardWidgetsTest() {
        setCurrentMessageQueue(&queue);
        bindBackend(&clock);
        installStandardWidgetTypes();
        registerWidgetFactories(processWidgetFactories());
        registerStandardWidgets(processWidgetFactories());
        panel = place<EventPanel>(root(), {0, 0, 800, 600});
    }
    ~StandardWidgetsTest() override {
        root()->removeChild(panel, 0);
        delete panel;
        bindBackend(nullptr);
        setCurrentMessageQueue(nullptr);
    }
    // Advances the clock and delivers the messages that are due.
    void runUntil(double t) {
        clock.now = t;
        queue.processMessages();
    }
    void click(int32_t x, int32_t y, int32_t mods = 0) {
        press(x, y, 1, mods);
        release(x, y, 1, mods);
    }
    // The in-progress bytes of the Changed events the widget sent.
    std::vector<int> changesOf(const QVWidget* w) const {
        std::vector<int> out;
        for (const auto& e : panel->events)
            if (e.type == kEventChanged && e.target == w) out.push_back(e.repeat ? 1 : 0);
        return out;
    }
    // Widgets read from resource text into the panel; the first created one.
    QVWidget* load(const std::string& text) {
        EXPECT_TRUE(widgetsReader().loadResourceText(panel, text));
        return panel->lastChild();
    }

    kmo_test::LeastProcessEnv env;
    MessageQueue queue;
    ManualClock clock;
    EventPanel* panel = nullptr;
};

// With an animation manager of its own clock made current; frames step it.
class AnimatedWidgetsTest : public StandardWidgetsTest {
protected:
    AnimatedWidgetsTest() { setCurrentAnimationManager(&manager); }
    ~AnimatedWidgetsTest() override { setCurrentAnimationManager(nullptr); }
    // Runs `count` frames over `seconds`, with the deferred deletions of each.
    void frames(double seconds, int count) {
        for (int i = 0; i < count; ++i) {
            animationClock += seconds / count;
            manager.update();
            WidgetAnimations::processDeferredDeletes();
        }
    }
    double animationClock = 0;
    AnimationManager manager{&animationClock};
};

} // namespace qv::test
