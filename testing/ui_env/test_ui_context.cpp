#include "testing/ui_env/test_ui_context.h"

#include "base/font_registry.h"
#include "base/process_services.h"
#include "base/ui_config.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_animation.h"

namespace kmo_test {

namespace {
// A style context that goes with its last reference.
qv::StyleContext* makeStyleContext() {
    qv::StyleContext* context = qv::StyleContext::create();
    context->registered = true;
    context->releaseHook = [](void*, qv::StyleContext* released) { delete released; };
    context->addRef();
    return context;
}
} // namespace

TestUIContext::TestUIContext()
    : previous_{qv::currentMessageQueue(),
                &qv::threadLogger() == &qv::processLogger() ? nullptr : &qv::threadLogger(),
                qv::threadUIConfig(),
                qv::animationManagerIfAny(),
                qv::WidgetContext::current(),
                qv::LayerPool::current()},
      logger_(jx::ImmutableString::fromStaticCString("Debug"), jx::kLogDebug), style_(makeStyleContext()) {
    // The join a UI context makes with the widget core's context.
    widgets_.viewports = &viewports_;
    widgets_.clockSource = &animationTime;
    widgets_.frameDeltaSource = &frameDelta;
    widgets_.kineticScrollPool = &kinetic_;
    windowCloser_.attach(&widgets_);
    widgets_.windowCloser = &windowCloser_;
    widgets_.core = &core_;
    widgets_.fontRegistry = &qv::processFontRegistry();
    widgets_.styleContext = style_;
    core_.contexts.push_back(&widgets_);
    makeCurrent();
    // The main viewport, made without animations as a new context makes it.
    qv::beginInstantAnimations(true);
    if (qv::Viewport* v = viewports_.allocateViewport()) {
        v->frameWidth = v->width = 1200;
        v->frameHeight = v->height = 680;
        v->flags = 0;
        if (v->root) v->root->setRect(v->clientRect());
        viewports_.setActiveViewport(v->id);
    }
    qv::endInstantAnimations();
}

TestUIContext::~TestUIContext() {
    // The trees go before the widget context they were made in.
    makeCurrent();
    windowCloser_.deletePendingMessages();
    viewports_.destroyAll();
    widgets_.widgetAnimations().processDeferredDeletes();
    animations_.abortAll();
    layers_.releaseAll();
    layers_.detachContext();
    widgets_.styleContext = nullptr;
    style_->release();
    restore(previous_);
}

void TestUIContext::makeCurrent() {
    qv::setCurrentMessageQueue(&queue_);
    qv::setThreadLogger(&logger_);
    qv::setThreadUIConfig(&widgets_.config);
    qv::setCurrentAnimationManager(&animations_);
    qv::WidgetContext::setCurrent(&widgets_);
    qv::LayerPool::setCurrent(&layers_);
}

void TestUIContext::restore(const Previous& previous) {
    qv::setCurrentMessageQueue(previous.queue);
    qv::setThreadLogger(previous.logger);
    qv::setThreadUIConfig(previous.config);
    qv::setCurrentAnimationManager(previous.animations);
    qv::WidgetContext::setCurrent(previous.widgets);
    qv::LayerPool::setCurrent(previous.layers);
}

} // namespace kmo_test
