#include "app/ui_context.h"

#include "app/process_env.h"
#include "devtools/render_stats_window.h"

namespace qv {

namespace {
thread_local UIContext* tCurrent = nullptr;
} // namespace

UIContext* currentUIContext() {
    return tCurrent;
}

void setCurrentUIContext(UIContext* context) {
    tCurrent = context;
    setCurrentMessageQueue(context ? &context->messageQueue() : nullptr);
    setThreadLogger(context ? &context->logger() : nullptr);
    setThreadUIConfig(context ? &context->config() : nullptr);
    setCurrentAnimationManager(context ? &context->animations() : nullptr);
}

UIConfig& uiConfig() {
    return tCurrent->config();
}
jx::Logger& logger() {
    return tCurrent->logger();
}
jx::LogSinkMemory& debugLogSink() {
    return tCurrent->debugLogSink();
}
FrameViewportTable& viewportManager() {
    return tCurrent->viewports();
}
uint64_t frameNumber() {
    return tCurrent ? tCurrent->frameNumber() : 0;
}
double animationTime() {
    return tCurrent->animationTime();
}
double animationDeltaTime() {
    return tCurrent->animationDeltaTime();
}
FrameViewport* activeViewport() {
    return tCurrent->viewports().getActiveViewport();
}
FrameWidget* activeViewportRoot() {
    return tCurrent->viewports().getActiveRoot();
}

namespace {
int32_t contextDpi() {
    FrameViewport* v = tCurrent ? tCurrent->viewports().getActiveViewport() : nullptr;
    return v ? FrameViewport::effectiveDpi(*v) : 96;
}
} // namespace

int32_t scaleByDpi(int axis, int16_t value) {
    if (axis != 0 && axis != 1) return 0;
    return int32_t(value) * contextDpi() / 96;
}
int32_t scaleByDpiUniform(int16_t value) {
    return int32_t(value) * contextDpi() / 96;
}

int32_t textRenderMode() {
    switch (tCurrent->config().textRenderMode) {
    case 1:
        return 0;
    case 2:
        return 1;
    default:
        return 2;
    }
}

int32_t textRenderModeForSize(int32_t size) {
    static const UIConfig kDefaults;
    return qv::textRenderModeForSize(tCurrent ? tCurrent->config() : kDefaults, size);
}

UIContext::UIContext(ProcessEnv* env)
    : env_(env), logger_(jx::ImmutableString::fromStaticCString("Debug"), jx::kLogDebug),
      debugLogSink_(&messageQueue_, jx::kLogTrace), debugOutSink_(jx::kLogTrace) {}

UIContext::~UIContext() = default;

UIContext* createUIContext(ProcessEnv* env, uint16_t slotId, uint64_t backendData) {
    UIContext* c = new (std::nothrow) UIContext(env);
    if (!c) return nullptr;
    c->slotId_ = slotId;
    c->backendData_ = backendData;
    UIContext* previous = currentUIContext();
    setCurrentUIContext(c);
    beginInstantAnimations(true);
    c->widgetAnimations_.connectSignals();
    if (env && env->defaultStyleContext()) {
        c->styleContext_ = env->defaultStyleContext();
        c->styleContext_->addRef();
    }
    c->viewports_.initialize();
    if (FrameViewport* v = c->viewports_.allocateViewport()) {
        v->width = v->platformWidth = 1200;
        v->height = v->platformHeight = 680;
        v->flags = 0;
        c->viewports_.setActiveViewport(v->id);
    }
    endInstantAnimations();
    if (env && env->spareApplication())
        c->application_ = env->takeSpareApplication();
    else if (ApplicationFactory* f = BaseApplication::getFactory())
        c->application_ = f->create(0);
    if (previous) setCurrentUIContext(previous);
    return c;
}

void destroyUIContext(UIContext* c) {
    if (!c) return;
    UIContext* previous = currentUIContext();
    setCurrentUIContext(c);
    c->contextDestroyed.emit(c);
    delete c->application_;
    c->application_ = nullptr;
    c->layers_.clearAllLists();
    c->windowCloser_.deletePendingMessages();
    c->tooltips_.detach();
    c->widgetAnimations_.teardown();
    c->animations_.abortAll();
    c->layers_.releaseAll();
    c->debugLogSink_.clear();
    if (c->styleContext_) {
        StyleContext* s = c->styleContext_;
        c->styleContext_ = nullptr;
        s->release();
    }
    setCurrentUIContext(previous == c ? nullptr : previous);
    // Members that post to the current queue must not see this context.
    UIContext* restore = currentUIContext();
    delete c;
    setCurrentUIContext(restore);
}

void UIContext::attach() {
    for (int i = 0; i < 4; ++i) hosts_[i] = hostInterfaceSlots()[i];
    logger_.addSink(&debugOutSink_, false);
    logger_.setLevel(jx::kLogInfo);
    FrameViewport* active = viewports_.getActiveViewport();
    uiScale_ = active ? float(FrameViewport::effectiveDpi(*active)) * (1.0f / 96.0f) : 1.0f;
    if (active) {
        if (active->root) active->root->setRect(active->clientRect());
        active->dirty = true;
    }
    repaintAll_ = true;
    tooltips_.attach();
    if (application_) application_->initialize();
    if (env_) env_->fontRegistry().ensureDefaults();
    updateDpiScales(env_ ? env_->processFrame() : 0, false);
    attached_ = true;
}

void UIContext::detach() {
    if (application_) application_->stop();
    tooltips_.detach();
    viewports_.destroyAll();
    layers_.releaseAll();
    for (int i = 0; i < 3; ++i) hosts_[i] = nullptr;
    attached_ = false;
    logger_.removeSink(&debugOutSink_);
}

namespace {
uint32_t platformFeatures(ProcessEnv* env) {
    return env ? env->core().platform.features : 0;
}
} // namespace

bool UIContext::showFileDialog(const HostFileDialogRequest& request) {
    HostInterface* h = host();
    if (!(platformFeatures(env_) & PlatformDescription::kFileDialogs) || !h) return false;
    FrameViewport* v = request.requester ? viewports_.getViewportOfWidget(request.requester) : nullptr;
    if (!v) v = viewports_.getActiveViewport();
    pendingDialog_ = request;
    // Without windows there is nothing for the window closer to close on refusal.
    return h->showFileDialog(v, pendingDialog_);
}

void UIContext::showInOwnViewport(const void* requestData, FrameWidget* widget, ViewportRequest request) {
    bool feature = platformFeatures(env_) & PlatformDescription::kPlatformViewports;
    HostInterface* h = host();
    if (!feature) {
        if (request)
            request(0, reinterpret_cast<uintptr_t>(widget), reinterpret_cast<uintptr_t>(requestData));
        return;
    }
    if (!h) {
        if (request) request(0, 0, 0);
        return;
    }
    FrameViewport* v = widget ? viewports_.getViewportOfWidget(widget) : nullptr;
    if (!v) v = viewports_.getActiveViewport();
    pendingViewport_ = std::move(request);
    if (!h->openOwnViewport(v, requestData)) {
        ViewportRequest refused = std::move(pendingViewport_);
        pendingViewport_ = nullptr;
        if (refused) refused(0, 0, 0);
    }
}

void UIContext::takePendingPopup(uint64_t a, uint64_t b, uint64_t c) {
    ViewportRequest pending = std::move(pendingViewport_);
    pendingViewport_ = nullptr;
    if (pending) pending(a, b, c);
}

bool UIContext::readResourceFile(jx::StringView name, const void*& out) {
    out = nullptr;
    HostInterface* h = host();
    if (!h) return false;
    // "part1|part2" names a resource by two path parts.
    for (size_t i = 0; i < name.length(); ++i)
        if (name[i] == '|') {
            out = h->readResourceAt(jx::StringView(name.data(), i),
                                    jx::StringView(name.data() + i + 1, name.length() - i - 1));
            return out != nullptr;
        }
    out = h->readResource(name);
    return out != nullptr;
}

bool UIContext::dropFiles(const std::vector<jx::ImmutableString>& files, FrameWidget* widget,
                          uint32_t flags) {
    HostInterface* h = host();
    if (!(platformFeatures(env_) & PlatformDescription::kFileDrops) || !h) return false;
    if (!h->acceptFileDrop(files, widget, flags)) return false;
    if (inputRoles) inputRoles->releaseCapture();
    return true;
}

void UIContext::syncStyleGeneration(FrameWidget* widget, const uint32_t* background) {
    if (!widget || widget != viewports_.getActiveRoot() || !styleContext_) return;
    if (styleContext_->counter == styleCounterSeen_) return;
    styleCounterSeen_ = styleContext_->counter;
    if (background) styleContext_->theme.background = *background;
    styleContext_->readThemeVariables();
}

bool UIContext::setAllStyleContextsFlag(uint32_t value) {
    bool changed = false;
    if (!env_) return false;
    for (StyleContext* s : env_->styleContexts())
        if (s->globalStateFlag != value) {
            s->setGlobalStateFlag(value);
            changed = true;
        }
    // The widget core restyles every widget of every viewport when one changed.
    if (changed) invalidateAllViewports();
    return changed;
}

void UIContext::invalidateAllViewports() {
    viewports_.forEach([](FrameViewport& v) { v.dirty = true; });
    repaintAll_ = true;
}

void UIContext::requestViewportClose(uint16_t viewportId) {
    // Without queued input the close request is handled at once.
    handleViewportCloseRequest(viewports_.getViewportById(viewportId));
}

void UIContext::handleViewportCloseRequest(FrameViewport* viewport) {
    if (!viewport) return;
    if (viewport->id == viewports_.activeId() && application_) {
        uint8_t veto = 0;
        application_->onCloseRequest(0, veto);
        if (veto) return;
    }
    // No windows without the standard widgets: the viewport itself closes.
    viewport->closing = true;
}

void UIContext::linkRepeat(int index, double due) {
    GamepadRepeat& e = repeats_[index];
    e.due = due;
    e.linked = true;
    // Before the first entry whose due time is not smaller.
    uint16_t at = repeatHead_, before = kNoEntry;
    while (at != kNoEntry && repeats_[at].due < due) {
        before = at;
        at = repeats_[at].next;
    }
    e.prev = before;
    e.next = at;
    if (before == kNoEntry)
        repeatHead_ = uint16_t(index);
    else
        repeats_[before].next = uint16_t(index);
    if (at != kNoEntry) repeats_[at].prev = uint16_t(index);
}

void UIContext::unlinkRepeat(int index) {
    GamepadRepeat& e = repeats_[index];
    if (!e.linked) return;
    if (e.prev == kNoEntry)
        repeatHead_ = e.next;
    else
        repeats_[e.prev].next = e.next;
    if (e.next != kNoEntry) repeats_[e.next].prev = e.prev;
    e = GamepadRepeat();
}

void UIContext::armGamepadRepeat(int index, double now) {
    if (index < 0 || index >= kGamepadButtons) return;
    unlinkRepeat(index);
    linkRepeat(index, now + config_.gamepadRepeatStartDelay);
}

void UIContext::disarmGamepadRepeat(int index) {
    if (index < 0 || index >= kGamepadButtons) return;
    unlinkRepeat(index);
}

} // namespace qv
