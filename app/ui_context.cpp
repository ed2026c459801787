#include "app/ui_context.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "app/process_env.h"
#include "base/virtual_file_system.h"
#include "base/wake_up.h"
#include "platform/cursor_file.h"
#include "platform/file_dialog_portal_data.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_animation.h"
#include "ui/filebrowser/file_dialog.h"

namespace qv {

namespace {
thread_local UIContext* tCurrent = nullptr;
} // namespace

UIContext* currentUIContext() {
    return tCurrent;
}

AnimationManager* viewportAnimationManager(const QVWidget* widget) {
    if (!widget) return nullptr;
    const QVWidget* top = widget;
    while (top->parent) top = top->parent;
    UIContext* current = tCurrent;
    const auto* root = jx::typedObjectCast<const QVViewportRoot>(top);
    const WidgetContext* owner = root && root->getViewport() ? root->getViewport()->widgetContext : nullptr;
    if (!owner) {
        // A window root the current context's viewports know by their records.
        const bool shown = current && current->viewports().getViewportOfWidget(widget);
        return shown ? &current->animations() : nullptr;
    }
    if (current && &current->widgets() == owner) return &current->animations();
    // Only the contexts' addresses are compared: their viewports stay theirs.
    const ProcessEnv& env = current ? *current->environment() : ProcessEnv::instance();
    for (uint16_t i = 0; i < env.uiContextCount(); ++i)
        if (UIContext* c = env.uiContextAt(i); c && &c->widgets() == owner) return &c->animations();
    return nullptr;
}

void setCurrentUIContext(UIContext* context) {
    tCurrent = context;
    setCurrentMessageQueue(context ? &context->messageQueue() : nullptr);
    setThreadLogger(context ? &context->logger() : nullptr);
    setThreadUIConfig(context ? &context->config() : nullptr);
    setCurrentAnimationManager(context ? &context->animations() : nullptr);
    WidgetContext::setCurrent(context ? &context->widgets() : nullptr);
    LayerPool::setCurrent(context ? &context->layers().pool() : nullptr);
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
ViewportManager& viewportManager() {
    return tCurrent->viewports();
}
PointerState& pointerState() {
    return tCurrent->pointer();
}
KeyState* keyStates() {
    return tCurrent->keyStates();
}
PointerTracker& touchPoints() {
    return tCurrent->touchPoints();
}
KineticScrollPool& kineticScrollManager() {
    return tCurrent->kineticScrollManager();
}
uint64_t backendUserData() {
    return tCurrent->backendData();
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
Viewport* activeViewport() {
    return tCurrent->viewports().getActiveViewport();
}
QVWidget* activeViewportRoot() {
    return tCurrent->viewports().getActiveRoot();
}

namespace {
int32_t contextDpi() {
    Viewport* v = tCurrent ? tCurrent->viewports().getActiveViewport() : nullptr;
    return v ? Viewport::effectiveDpi(*v) : 96;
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
      debugLogSink_(&messageQueue_, jx::kLogTrace), debugOutSink_(jx::kLogTrace) {
    // The join: the widget core's context works on this context's viewports,
    // clock, input core, style context, fonts and kinetic scroll pool.
    widgets_.viewports = &viewports_;
    // Every viewport record names this context for the back end (a record
    // keeps it through its reuse).
    for (uint16_t id = 1; id < ViewportManager::kCapacity; ++id)
        viewports_.getViewportById(id)->context = this;
    widgets_.clockSource = &animationTime_;
    widgets_.frameDeltaSource = &frameDelta_;
    widgets_.kineticScrollPool = &kinetic_;
    windowCloser_.attach(&widgets_);
    widgets_.windowCloser = &windowCloser_;
    // A platform close request of the active viewport asks the application first.
    widgets_.closeRequestVeto = [this](Viewport* v) {
        if (!v || v->id != viewports_.activeId() || !application_) return false;
        uint8_t veto = 0;
        application_->onCloseRequest(0, veto);
        return veto != 0;
    };
    widgets_.colorSchemeChanged = [this](uint8_t scheme) { setAllStyleContextsColorScheme(scheme); };
    // The input core's gamepad buttons repeat on this context's list, which
    // the clock step fires and the wake time follows.
    widgets_.gamepadRepeatKeeper = [this](int32_t key, bool pressed) {
        if (pressed)
            armGamepadRepeat(key - kFirstGamepadKey, currentTime());
        else
            disarmGamepadRepeat(key - kFirstGamepadKey);
    };
    widgets_.services = &services_;
    if (env_) {
        widgets_.core = &env_->core();
        widgets_.fontRegistry = &env_->fontRegistry();
        env_->core().contexts.push_back(&widgets_);
    }
}

UIContext::~UIContext() {
    // A context destroyed without detaching hears no further report lines.
    jx::unfollowReportLines(&debugLogSink_);
    // The trees go before the widget context they were made in.
    WidgetContext* previous = WidgetContext::current();
    WidgetContext::setCurrent(&widgets_);
    // A box never answered (the context went without stopping) hears 0.
    takeMessageBoxAnswer(0);
    viewports_.destroyAll();
    WidgetContext::setCurrent(previous == &widgets_ ? nullptr : previous);
    if (env_) {
        std::vector<WidgetContext*>& list = env_->core().contexts;
        list.erase(std::remove(list.begin(), list.end(), &widgets_), list.end());
    }
}

UIContext* createUIContext(ProcessEnv* env, uint16_t slotId, uint64_t backendData) {
    UIContext* c = new (std::nothrow) UIContext(env);
    if (!c) return nullptr;
    c->slotId_ = slotId;
    c->backendData_ = backendData;
    UIContext* previous = currentUIContext();
    setCurrentUIContext(c);
    beginInstantAnimations(true);
    if (env && env->defaultStyleContext()) {
        c->styleContext_ = env->defaultStyleContext();
        c->styleContext_->addRef();
    }
    c->widgets_.styleContext = c->styleContext_;
    c->viewports_.destroyAll();
    if (Viewport* v = c->viewports_.allocateViewport()) {
        v->frameWidth = v->width = 1200;
        v->frameHeight = v->height = 680;
        v->flags = 0;
        if (v->root) v->root->setRect(v->clientRect());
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
    c->viewports_.destroyAll();
    c->widgets_.widgetAnimations().processDeferredDeletes();
    c->animations_.abortAll();
    c->layers_.releaseAll();
    c->debugLogSink_.clear();
    if (c->styleContext_) {
        StyleContext* s = c->styleContext_;
        c->styleContext_ = nullptr;
        c->widgets_.styleContext = nullptr;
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
    // The Log page of the developer tools reads the memory sink: it hears
    // the same lines as standard error from here on, the application's
    // start below included, and first the report lines written before the
    // context attached (the program's earliest start lines among them).
    logger_.addSink(&debugLogSink_, false);
    jx::followReportLines(&debugLogSink_);
    logger_.setLevel(jx::kLogInfo);
    Viewport* active = viewports_.getActiveViewport();
    uiScale_ = active ? float(Viewport::effectiveDpi(*active)) * (1.0f / 96.0f) : 1.0f;
    if (active) {
        if (active->root) active->root->setRect(active->clientRect());
        active->needsRepaint = true;
    }
    repaintAll_ = true;
    tooltips_.attach(&widgets_, &perFrame);
    widgets_.frameSignal = &perFrame;
    if (application_) application_->initialize();
    if (env_) env_->fontRegistry().ensureDefaults();
    updateDpiScales(env_ ? env_->processFrame() : 0, false);
    attached_ = true;
}

void UIContext::detach() {
    // A box still open answers "closed without a button" while its asker lives.
    takeMessageBoxAnswer(0);
    if (application_) application_->stop();
    tooltips_.detach();
    viewports_.destroyAll();
    layers_.releaseAll();
    for (int i = 0; i < 3; ++i) hosts_[i] = nullptr;
    attached_ = false;
    logger_.removeSink(&debugOutSink_);
    logger_.removeSink(&debugLogSink_);
    jx::unfollowReportLines(&debugLogSink_);
}

namespace {
uint32_t platformFeatures(ProcessEnv* env) {
    return env ? env->core().platform.features : 0;
}

// A request that cannot be shown: the asker hears what a dismissed dialog
// tells it, at once; answers false (nothing shown).
bool answerCancelled(const FileDialogRequest& request) {
    FileDialogRequest answered = request;
    answered.deliverResult(false, {});
    return false;
}
} // namespace

bool UIContext::showFileDialog(const HostFileDialogRequest& request) {
    HostInterface* h = host();
    if (!(platformFeatures(env_) & PlatformDescription::kFileDialogs) || !h) return false;
    Viewport* v = request.requester
                      ? viewports_.getViewportOfWidget(static_cast<QVWidget*>(request.requester))
                      : nullptr;
    if (!v) v = viewports_.getActiveViewport();
    pendingDialog_ = request;
    // Without windows there is nothing for the window closer to close on refusal.
    return h->showFileDialog(v, pendingDialog_);
}

bool UIContext::showFileDialog(const FileDialogRequest& request) {
    BackendViewportI* backend = viewports_.backend();
    Viewport* v = viewports_.getActiveViewport();
    if (!request.owner()) return false;
    // Without a window the platform would drop the request unanswered.
    if (!backend || !v || !widgets_.core) return answerCancelled(request);
    // The replaced request's asker hears that its dialog was dismissed; the
    // answer of that dialog, should one still come, carries its old id.
    takeFileDialogAnswer(false, {});
    closeOwnFileDialog();
    const bool portal = backend->hasFileDialogPortal();
    std::vector<std::string> preset;
    // A kind that runs no dialog fails at once (unaccepted, no paths).
    if (!portal && !platform::presetDialogPaths(request.options().kind, preset))
        return answerCancelled(request);
    platform::FileDialogOptions options = request.options();
    dialogFolder_.startIn(options);
    const int32_t id = widgets_.core->newFileDialogRequestId();
    pendingFileRequest_ = request;
    fileRequestPending_ = true;
    fileRequestViewport_ = v->id;
    widgets_.pendingFileDialogId = id;
    widgets_.pendingFileDialog = [this](int32_t, uint8_t accepted,
                                        const std::vector<jx::ImmutableString>& paths) {
        takeFileDialogAnswer(accepted != 0, paths);
    };
    if (!portal) return openOwnFileDialog(v, request, options, id);
    if (backend->showFileDialog(v, options, id)) return true;
    dropPendingFileDialog();
    return answerCancelled(request);
}

// Without a desktop file chooser: the framework's dialog, whose answer goes
// the way a platform answer goes, as a posted result with the request's id.
bool UIContext::openOwnFileDialog(Viewport* v, const FileDialogRequest& request,
                                  const platform::FileDialogOptions& options, int32_t id) {
    Core* core = widgets_.core;
    QVFileDialog* dialog = QVFileDialog::open(
        v->root, options, request.owner(),
        [core, id](int32_t result, const std::vector<jx::ImmutableString>& paths) {
            core->postFileDialogResult(id, result == platform::kDialogAccepted ? 1 : 0, paths);
        });
    if (dialog) {
        ownFileDialog_.set(dialog);
        return true;
    }
    dropPendingFileDialog();
    return answerCancelled(request);
}

void UIContext::closeOwnFileDialog() {
    QVWidget* dialog = ownFileDialog_.get();
    ownFileDialog_.set(nullptr);
    if (auto* window = jx::typedObjectCast<QVFileDialog>(dialog); window && !window->isClosing())
        window->close();
}

void UIContext::dropPendingFileDialog() {
    fileRequestPending_ = false;
    pendingFileRequest_ = FileDialogRequest();
    widgets_.pendingFileDialog = nullptr;
    widgets_.pendingFileDialogId = 0;
}

void UIContext::viewportWindowGone(const Viewport* v) {
    if (!fileRequestPending_ || !v || v->id != fileRequestViewport_ || !widgets_.core) return;
    // Queued behind any answer the platform sent before the window went.
    widgets_.core->postFileDialogResult(widgets_.pendingFileDialogId, 0, {});
}

bool UIContext::takeFileDialogAnswer(bool accepted, const std::vector<jx::ImmutableString>& paths) {
    if (!fileRequestPending_) return false;
    FileDialogRequest request = std::move(pendingFileRequest_);
    dropPendingFileDialog();
    if (accepted) dialogFolder_.remember(request.options().kind, paths);
    request.deliverResult(accepted, paths);
    return true;
}

void UIContext::showInOwnViewport(const void* requestData, QVWidget* widget, ViewportRequest request) {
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
    Viewport* v = widget ? viewports_.getViewportOfWidget(widget) : nullptr;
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

namespace {
// Message boxes are answered in the order they were asked for, across the
// UI contexts of the process.
std::atomic<uint64_t> gMessageBoxOrder{0};
} // namespace

void UIContext::showInOwnViewport(const platform::MessageBoxRequest& request, QVWidget* widget,
                                  MessageBoxResult result) {
    // The platform's close notice carries no box of its own: with one box
    // per context on screen, each answer reaches the result that asked.
    if (pendingBoxOrder_) {
        if (result) result(0);
        return;
    }
    BackendViewportI* backend = viewports_.backend();
    Viewport* v = widget ? viewports_.getViewportOfWidget(widget) : nullptr;
    if (!v) v = viewports_.getActiveViewport();
    const bool feature = platformFeatures(env_) & PlatformDescription::kPlatformViewports;
    if (!feature || !backend || !viewports_.isLive(v)) {
        if (result) result(0);
        return;
    }
    pendingBox_ = std::move(result);
    pendingBoxOrder_ = ++gMessageBoxOrder;
    platform::MessageBoxRequest ticketed = request;
    ticketed.ticket = pendingBoxOrder_;
    if (!backend->showMessageBox(v, ticketed)) {
        MessageBoxResult refused = std::move(pendingBox_);
        pendingBox_ = nullptr;
        pendingBoxOrder_ = 0;
        if (refused) refused(0);
    }
}

bool UIContext::takeMessageBoxAnswer(int32_t answer) {
    if (!pendingBoxOrder_) return false;
    MessageBoxResult pending = std::move(pendingBox_);
    pendingBox_ = nullptr;
    pendingBoxOrder_ = 0;
    if (pending) pending(answer);
    return true;
}

namespace {
std::atomic<uint64_t> gCursorOwners{0};
} // namespace

UIContext::Services::Services(UIContext& owner) : owner_(owner), cursorOwner_(++gCursorOwners) {}

void UIContext::Services::releaseLayer(uint16_t handle) {
    owner_.layers_.release(handle);
}

Viewport* UIContext::Services::viewportOf(const QVWidget* root) {
    Viewport* v = root ? owner_.viewports_.getViewportOfWidget(root) : nullptr;
    return owner_.viewports_.isLive(v) ? v : nullptr;
}

bool UIContext::Services::viewportMapping(const QVWidget* root, ViewportMapping& out) {
    if (!owner_.viewports_.isPlatformWindowed()) return false;
    const Viewport* v = viewportOf(root);
    if (!v) return false;
    // A window the platform has not placed yet sits at the screen's origin.
    out.originX = v->x == kUnsetPosition ? 0 : v->x;
    out.originY = v->y == kUnsetPosition ? 0 : v->y;
    out.logicalWidth = v->frameWidth;
    out.platformWidth = v->width;
    return true;
}

int32_t UIContext::Services::viewportDpi(const QVWidget* root) {
    const Viewport* v = viewportOf(root);
    return v ? Viewport::effectiveDpi(*v) : 0;
}

int32_t UIContext::Services::viewportOrder(const QVWidget* root) {
    const Viewport* v = viewportOf(root);
    if (!v) return -1;
    uint16_t ids[ViewportManager::kCapacity];
    const int32_t count = owner_.viewports_.listInZOrder(ids, false);
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] == v->id) return i;
    return -1;
}

void UIContext::Services::closeTooltip() {
    owner_.tooltips_.closeTooltip();
}

void UIContext::Services::showMessageBox(QVWidget* widget, const platform::MessageBoxRequest& request,
                                         jx::Function<void(int32_t)> result) {
    owner_.showInOwnViewport(request, widget, std::move(result));
}

const void* UIContext::Services::loadCursorFile(const char* path) {
    BackendViewportI* backend = owner_.viewports_.backend();
    if (!backend || !path || !*path) return nullptr;
    std::vector<uint8_t> bytes;
    uint64_t handle = 0;
    const jx::VirtualFileSystem files = jx::virtualFileSystem();
    const jx::StringView name(path);
    // Within the size of a cursor file, whichever route the bytes take; the
    // path on disk only when no file system holds the file (the back end
    // reads regular files only).
    const bool read = files.readWholeFile(name, bytes, nullptr, platform::kMaxCursorFileBytes);
    if (read && !bytes.empty())
        handle = backend->createCursor(bytes.data(), bytes.size());
    else if (read || !std::unique_ptr<jx::FileSystemFileI>(files.openRead(name)))
        handle = backend->loadCursorFile(path);
    return reinterpret_cast<const void*>(uintptr_t(handle));
}

void UIContext::Services::freeCursor(const void* cursor) {
    BackendViewportI* backend = owner_.viewports_.backend();
    if (backend && cursor) backend->freeCursor(uint64_t(reinterpret_cast<uintptr_t>(cursor)));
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

bool UIContext::dropFiles(const std::vector<jx::ImmutableString>& files, QVWidget* widget, uint32_t flags) {
    HostInterface* h = host();
    if (!(platformFeatures(env_) & PlatformDescription::kFileDrops) || !h) return false;
    if (!h->acceptFileDrop(files, widget, flags)) return false;
    widgets_.releaseCapture();
    return true;
}

void UIContext::syncStyleGeneration(QVWidget* widget, const css::ComputedStyle* style) {
    if (!widget || widget != viewports_.getActiveRoot() || !styleContext_) return;
    if (styleContext_->generation == styleCounterSeen_) return;
    styleCounterSeen_ = styleContext_->generation;
    if (style) {
        if (style->colorSpecified) styleContext_->theme.defaultTextColor = style->color;
        styleContext_->theme.defaultFont = style->fontBits;
        styleContext_->theme.defaultFontFamily = style->fontFamily;
    }
    styleContext_->readThemeVariables();
}

bool UIContext::setAllStyleContextsColorScheme(uint8_t scheme) {
    bool changed = false;
    if (!env_) return false;
    for (StyleContext* s : env_->styleContexts())
        if (s->media.colorScheme != scheme) {
            s->setColorScheme(scheme);
            changed = true;
        }
    // The style contexts are shared by every UI context of the process: the
    // first to hear of a change switches them, and each restyles its own
    // viewports once for the new scheme.
    const bool restyle = changed || appliedColorScheme_ != scheme;
    appliedColorScheme_ = scheme;
    if (restyle) {
        viewports_.forEach([](Viewport& v) {
            if (v.root) v.root->invalidateStyle();
        });
        invalidateAllViewports();
    }
    return changed;
}

void UIContext::invalidateAllViewports() {
    viewports_.forEach([](Viewport& v) { v.needsRepaint = true; });
    repaintAll_ = true;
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
    linkRepeat(index, now + config().gamepadRepeatStartDelay);
}

void UIContext::disarmGamepadRepeat(int index) {
    if (index < 0 || index >= kGamepadButtons) return;
    unlinkRepeat(index);
}

} // namespace qv
