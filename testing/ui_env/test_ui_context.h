#pragma once
// A UI context for the tests of the libraries below the composition root,
// as the widget core and the libraries on it see the thread's UI context:
// the widget context joined to an input core, a viewport manager with the
// main viewport (1200 x 680, active), the animation clock and frame delta,
// a kinetic scroll pool, a window closer, the process's font registry and a
// style context of its own (StyleContext::create). The context holds one
// reference to its style context, which goes with its last reference, so
// widgets that outlive the context still release theirs. While the object
// lives its message queue, logger ("Debug"), UI configuration, animation
// manager, widget context and layer pool are the thread's current ones; the
// ones current before are restored when it goes. Widgets of resource text
// come from the process's widget factory registry (processWidgetFactories),
// which the tests fill with the types they read.
#include "base/animation_manager.h"
#include "base/logger.h"
#include "base/message_queue.h"
#include "render/layer_pool.h"
#include "ui/core/core.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_context.h"
#include "ui/core/window_closer.h"
#include "ui/style/style_context.h"

namespace kmo_test {

class TestUIContext {
public:
    TestUIContext();
    ~TestUIContext();
    TestUIContext(const TestUIContext&) = delete;
    TestUIContext& operator=(const TestUIContext&) = delete;

    qv::WidgetContext& widgets() { return widgets_; }
    qv::MessageQueue& messageQueue() { return queue_; }
    qv::AnimationManager& animations() { return animations_; }
    qv::ViewportManager& viewports() { return viewports_; }
    qv::Viewport* mainViewport() { return viewports_.getActiveViewport(); }
    qv::StyleContext& styleContext() { return *style_; }
    jx::Logger& logger() { return logger_; }
    // The animation clock the widget context reads (seconds).
    double animationTime = 0.0;
    double frameDelta = 1.0 / 60.0;

private:
    // What was current before, restored in the destructor.
    struct Previous {
        qv::MessageQueue* queue;
        jx::Logger* logger;
        const qv::UIConfig* config;
        qv::AnimationManager* animations;
        qv::WidgetContext* widgets;
        qv::LayerPool* layers;
    };
    void makeCurrent();
    void restore(const Previous& previous);

    Previous previous_;
    qv::Core core_;
    qv::MessageQueue queue_;
    qv::AnimationManager animations_{&animationTime};
    jx::Logger logger_;
    qv::WidgetContext widgets_;
    qv::ViewportManager viewports_{&widgets_};
    qv::WindowCloser windowCloser_{&queue_};
    qv::KineticScrollPool kinetic_;
    qv::LayerPool layers_{this};
    qv::StyleContext* style_;
};

} // namespace kmo_test
