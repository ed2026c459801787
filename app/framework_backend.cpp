/*
 * Connects a platform back end to the process environment: it sets up renderer and UI contexts,
 * turns window events into posts on the core and hands the outcome of each pass back. Most events
 * name their target by a BackendViewport pointer, which is first looked up among the contexts'
 * viewports. A processInputQueue call takes in window sizes, runs the queue, then publishes
 * cursor, wait and text input state and the contexts that asked to quit. createRenderer has to run
 * before initialize for the made renderer to reach the drawing context.
 */
#include "app/framework_backend.h"

#include <algorithm>
#include <cstddef>

#include "app/process_env.h"
#include "app/ui_context.h"
#include "base/file_drag.h"
#include "ui/core/drag_drop.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget.h"
#include "ui/menus/native_menu.h"

namespace qv {

namespace {
// A packed point holds x in the low 32 bits and y in the high 32. Going through uint32_t and then
// int32_t keeps the sign: a low half of 0xFFFFFFFB is x = -5.
int32_t packedX(uint64_t p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p & 0xFFFFFFFFu));
}
int32_t packedY(uint64_t p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p >> 32));
}

// Outgoing file drags go to the detached back end's platform; once the
// platform took one the source widget no longer holds the pointer, and a
// drag that comes back into the program starts from it.
bool startDetachedFileDrag(void* backend, const std::vector<jx::ImmutableString>& paths, void* source) {
    // The void pointer must have been made from a BackendDetached pointer, as initialize does.
    // When the platform refuses the drag, the widget keeps its pointer capture and nothing is
    // noted.
    if (!static_cast<BackendDetached*>(backend)->startFileDrag(paths)) return false;
    auto* widget = static_cast<QVWidget*>(source);
    QVWidget::releaseCaptureIfHeld(widget);
    QVDragHandlerWidget::noteOutgoingPlatformDrag(widget);
    return true;
}
} // namespace

FrameworkBackend::FrameworkBackend(ProcessEnv& env) : env_(env) {}

void FrameworkBackend::setCommandLine(int argc, char** argv) {
    env_.setCommandLine(argc, argv);
}

// The number between name and flags is not used, and the short name is fixed.
void FrameworkBackend::setBackendInfo(const char* name, uint16_t, uint32_t featureFlags) {
    PlatformDescription& p = env_.core().platform;
    p.backendName = name;
    p.backendShortName = "detached";
    p.features = featureFlags;
}

void FrameworkBackend::setRendererName(const char* name) {
    env_.core().platform.rendererName = name;
}

void FrameworkBackend::initialize(void* backend, RendererViewportI* renderer) {
    // The cast from void does no adjustment, so callers must pass a pointer that was a BackendI
    // pointer before it became void. The dynamic casts below then find out what else the back end
    // can do; without BackendViewportI the viewport back end stays null.
    BackendI* b = static_cast<BackendI*>(backend);
    viewportBackend_ = dynamic_cast<BackendViewportI*>(b);
    if (auto* detached = dynamic_cast<BackendDetached*>(b))
        installFileDragStarter(&startDetachedFileDrag, detached);
    // The drawing context gets the made renderer only when the back end
    // presents with it.
    const bool made = renderer && renderer == viewportRenderer_;
    RendererConfig config;
    config.drawContextConfig = made ? drawConfig_ : nullptr;
    env_.initialize(b, made ? drawingRenderer_ : nullptr, config);
    // Contexts allocated before this call get the viewport back end here; later ones get it in
    // allocateUIContext.
    for (UIContext* c : uiContexts()) c->viewports().setBackend(viewportBackend_);
}

void FrameworkBackend::shutdown() {
    // The starter goes first, so that no file drag can be sent to the back end while the
    // environment shuts down.
    installFileDragStarter(nullptr, nullptr);
    env_.shutdown();
    viewportBackend_ = nullptr;
    // The monitors of a platform that is gone; the next start lists them anew.
    env_.core().monitors.clear();
}

// Keeps at most one renderer: a second call returns the first one again. The maker fills in the
// drawing renderer and its config, which initialize later passes on.
RendererViewportI* FrameworkBackend::createRenderer() {
    if (!maker_ || viewportRenderer_) return viewportRenderer_;
    drawingRenderer_ = nullptr;
    drawConfig_ = nullptr;
    viewportRenderer_ = maker_->createRenderer(drawingRenderer_, drawConfig_);
    // After a failure, whatever the maker wrote into the two outputs is cleared, so the three
    // members are either set by one successful call or null.
    if (!viewportRenderer_) {
        drawingRenderer_ = nullptr;
        drawConfig_ = nullptr;
    }
    return viewportRenderer_;
}

void FrameworkBackend::destroyRenderer(RendererViewportI* renderer) {
    // A null pointer or a renderer that did not come from createRenderer is ignored. So is a
    // second destroy, because the member is null by then.
    if (!maker_ || !renderer || renderer != viewportRenderer_) return;
    maker_->destroyRenderer();
    viewportRenderer_ = nullptr;
    drawingRenderer_ = nullptr;
    drawConfig_ = nullptr;
}

UIContext* FrameworkBackend::allocateUIContext(void* userData) {
    // The user data is kept as an integer with the context and turned back into a pointer by
    // backendUserData.
    UIContext* c = env_.allocateUIContextSlot(reinterpret_cast<uintptr_t>(userData));
    if (!c) return nullptr;
    if (viewportBackend_) c->viewports().setBackend(viewportBackend_);
    if (Viewport* v = c->viewports().getActiveViewport()) v->visible = true;
    return c;
}

void FrameworkBackend::releaseUIContext(UIContext* context) {
    // Both lists hold plain pointers, so the context leaves them before it is released. Otherwise
    // takeFinishedContexts could hand out a dead pointer, and a new context at the same address
    // would count as already reported.
    finished_.erase(std::remove(finished_.begin(), finished_.end(), context), finished_.end());
    reported_.erase(std::remove(reported_.begin(), reported_.end(), context), reported_.end());
    env_.releaseUIContext(context);
}

void FrameworkBackend::setCurrentUIContext(UIContext* context) {
    // The qv:: is needed: inside the class the plain name means this method, and the call would
    // recurse without end.
    qv::setCurrentUIContext(context);
}

UIContext* FrameworkBackend::currentUIContext() {
    return qv::currentUIContext();
}

// Empty slots are skipped, so the result holds no nulls. It is a fresh list, and a caller's loop
// over it is not disturbed when slots change.
std::vector<UIContext*> FrameworkBackend::uiContexts() {
    std::vector<UIContext*> out;
    for (uint16_t i = 0; i < env_.uiContextCount(); ++i)
        if (UIContext* c = env_.uiContextAt(i)) out.push_back(c);
    return out;
}

void FrameworkBackend::attachUIContext(UIContext* context) {
    if (!context) return;
    // The application starts at its window's scale.
    context->viewports().forEach([](Viewport& v) { followWindowScale(v); });
    context->attach();
}

void FrameworkBackend::detachUIContext(UIContext* context) {
    if (context && context->isAttached()) context->detach();
}

// Gives the back end the key states as raw bytes, with the size of one KeyState as the step from
// one key to the next. This works only while word is the first member and both caps lock constants
// agree, which the assertions hold at compile time.
KeyStateBytes FrameworkBackend::keyStates(UIContext* context) {
    static_assert(offsetof(KeyState, word) == 0, "the back end writes the word's bytes");
    static_assert(key::kCapsLockState == kCapsLockKeyState);
    if (!context) return {};
    return {reinterpret_cast<uint8_t*>(context->keyStates()), sizeof(KeyState)};
}

void* FrameworkBackend::backendUserData(UIContext* context) {
    return context ? reinterpret_cast<void*>(static_cast<uintptr_t>(context->backendData())) : nullptr;
}

BackendViewport* FrameworkBackend::activeViewport(UIContext* context) {
    if (!context) return nullptr;
    Viewport* v = context->viewports().getActiveViewport();
    // The active viewport is handed out only while the manager still counts it as live.
    return context->viewports().isLive(v) ? v : nullptr;
}

std::vector<BackendViewport*> FrameworkBackend::viewports(UIContext* context) {
    std::vector<BackendViewport*> out;
    if (context) context->viewports().forEach([&](Viewport& v) { out.push_back(&v); });
    return out;
}

// Finds the owner by comparing addresses and never reads through v, so a pointer to a viewport
// that has been removed simply matches nothing and gives null.
UIContext* FrameworkBackend::contextOf(BackendViewport* v) {
    if (!v) return nullptr;
    for (UIContext* c : uiContexts()) {
        bool found = false;
        c->viewports().forEach([&](Viewport& r) { found = found || &r == v; });
        if (found) return c;
    }
    return nullptr;
}

Viewport* FrameworkBackend::viewportOf(BackendViewport* v) {
    // The downcast is valid because contextOf has just found v among the contexts' own Viewport
    // objects.
    return contextOf(v) ? static_cast<Viewport*>(v) : nullptr;
}

void FrameworkBackend::invalidateViewport(BackendViewport* v) {
    if (UIContext* c = contextOf(v)) c->viewports().invalidateViewport(static_cast<Viewport*>(v));
}

BackendViewport* FrameworkBackend::focusedViewport() {
    UIContext* c = qv::currentUIContext();
    return c ? c->viewports().focusedViewport() : nullptr;
}

// The focused widget is taken from the context that owns v, not from the current one, and its
// viewport must be v itself: focus in a sibling viewport of the same context does not count.
bool FrameworkBackend::viewportHasFocusedWidget(BackendViewport* v) {
    UIContext* c = contextOf(v);
    QVWidget* focused = c ? c->widgets().focused : nullptr;
    return focused && c->viewports().getViewportOfWidget(focused) == v;
}

// The back end reports a window's DPI as the viewport's scale (DPI / 96):
// the monitor scale follows it, and the viewport's content is laid out and
// drawn at the window's scale.
bool FrameworkBackend::followWindowScale(Viewport& v) {
    // Viewports without a back end slot are left alone. The negated comparison turns away zero,
    // negative and NaN scales alike.
    if (!v.backendSlot || !(v.scale > 0.0f)) return false;
    const float content = v.contentScale > 0.0f ? v.contentScale : 1.0f;
    // The window's scale is the monitor scale times the content scale. At 144 DPI the scale is
    // 1.5, and a content scale of 1.25 leaves 1.2 for the monitor. A content scale that is not
    // positive counts as 1.
    const float monitor = v.scale / content;
    // Unchanged inputs give exactly the same quotient, so plain equality is enough, and callers
    // learn of real changes only.
    if (monitor == v.monitorScale) return false;
    v.monitorScale = monitor;
    return true;
}

// The back end reports a window's size in pixels in the framebuffer
// fields; the viewport's frame (its root's rectangle) follows them.
void FrameworkBackend::followWindowSizes() {
    for (UIContext* c : uiContexts())
        c->viewports().forEach([&](Viewport& v) {
            // A new scale needs a repaint even when the size in pixels stays the same, so this
            // comes before the size checks.
            if (followWindowScale(v)) c->viewports().invalidateViewport(&v);
            // A size that is zero or negative is not taken over; the viewport keeps its last
            // frame.
            if (!v.backendSlot || v.framebufferWidth <= 0 || v.framebufferHeight <= 0) return;
            // Without this test each pass would invalidate every viewport, and the program would
            // repaint without end.
            if (v.frameWidth == v.framebufferWidth && v.frameHeight == v.framebufferHeight) return;
            v.frameWidth = v.framebufferWidth;
            v.frameHeight = v.framebufferHeight;
            c->viewports().invalidateViewport(&v);
        });
}

// Every viewport painted in this frame is presented by the back end's frame.
void FrameworkBackend::markPaintedViewports() {
    for (UIContext* c : uiContexts()) {
        // The painted flags are looked at only in contexts that painted in the last update.
        if (!c->paintedLastUpdate()) continue;
        c->viewports().forEach([](Viewport& v) {
            if (!v.painted) return;
            v.hasRoot = v.root != nullptr;
            v.needsPresentation = 1;
        });
    }
}

void FrameworkBackend::setMonitors(const std::vector<platform::MonitorRecord>& list) {
    env_.core().monitors = list;
}

const std::vector<platform::MonitorRecord>& FrameworkBackend::monitors() {
    return env_.core().monitors;
}

void FrameworkBackend::processInputQueue() {
    // Sizes and scales come first so that this pass lays out and paints with the window's present
    // values. Painted viewports are marked after the queue has run, and the core's state is copied
    // last, so it includes what the handlers have just asked for.
    followWindowSizes();
    env_.updateFrameTiming();
    // Names the free function; the plain name would find this method, which takes no argument.
    qv::processInputQueue(env_);
    markPaintedViewports();
    Core& core = env_.core();
    CoreFrameState& state = frameState();
    state.cursorKind = core.cursor.shape;
    state.customCursor = uint64_t(reinterpret_cast<uintptr_t>(core.cursor.handle));
    state.cursorViewport = core.cursorViewport;
    state.pointerLockViewport = core.pointerLockViewport;
    state.restorePending = core.pointerRestorePending;
    state.restoreX = core.pointerRestoreX;
    state.restoreY = core.pointerRestoreY;
    state.requestedWait = core.wakeTimeout;
    state.presentSync = core.verticalSync ? 1 : 0;
    state.imeEnabled = core.textInputRectValid;
    state.imeX = core.textInputRect[0];
    state.imeY = core.textInputRect[1];
    state.imeWidth = core.textInputRect[2];
    state.imeHeight = core.textInputRect[3];
    for (UIContext* c : uiContexts())
        if (c->quitRequested() && std::find(reported_.begin(), reported_.end(), c) == reported_.end()) {
            finished_.push_back(c);
            reported_.push_back(c);
        }
}

std::vector<UIContext*> FrameworkBackend::takeFinishedContexts() {
    std::vector<UIContext*> out;
    // The swap hands over the list and leaves an empty one, so a context is not returned twice.
    out.swap(finished_);
    return out;
}

bool FrameworkBackend::allContextsFinished() {
    const std::vector<UIContext*> all = uiContexts();
    // No contexts is not the same as all finished, so a program that has yet to allocate its first
    // one is not told to end.
    if (all.empty()) return false;
    for (UIContext* c : all)
        if (!c->quitRequested()) return false;
    return true;
}

void FrameworkBackend::postKey(BackendViewport* v, int32_t key, bool repeat, int32_t mods, bool pressed,
                               int32_t reserved, int32_t character, int32_t physical) {
    // An unknown viewport is passed on as null here and in postChar, whereas pointer, touch and
    // drag events without a viewport are dropped.
    env_.core().postKey(viewportOf(v), key, repeat, mods, pressed, reserved, character, physical);
}

void FrameworkBackend::postChar(BackendViewport* v, uint32_t codePoint, bool repeat, int32_t mods) {
    env_.core().postChar(viewportOf(v), int32_t(codePoint), repeat ? 1 : 0, mods);
}

void FrameworkBackend::postWheel(BackendViewport* v, uint64_t p, float dx, float dy, int32_t mods) {
    if (Viewport* r = viewportOf(v)) env_.core().postWheel(r, packedX(p), packedY(p), dx, dy, mods);
}

void FrameworkBackend::postPointerMove(BackendViewport* v, uint64_t p, int32_t mods) {
    if (Viewport* r = viewportOf(v)) env_.core().postPointerMove(r, packedX(p), packedY(p), mods);
}

void FrameworkBackend::postPointerButton(BackendViewport* v, uint64_t p, int32_t button, bool pressed,
                                         int32_t mods) {
    if (Viewport* r = viewportOf(v))
        env_.core().postPointerButton(r, packedX(p), packedY(p), button, pressed, mods);
}

void FrameworkBackend::postMouseLeave(BackendViewport* v) {
    if (Viewport* r = viewportOf(v)) env_.core().postMouseLeave(r);
}

void FrameworkBackend::deliverTextInput(BackendViewport* v, const jx::ImmutableString& text) {
    Viewport* r = viewportOf(v);
    if (!r) return;
    // The text goes to the core with the viewport's own context as the current one, which it
    // remains afterwards.
    setCurrentUIContext(contextOf(v));
    env_.core().deliverTextInput(r, text);
}

void FrameworkBackend::postTouch(BackendViewport* v, int32_t phase, uint64_t p, int32_t id, int32_t mods) {
    Viewport* r = viewportOf(v);
    if (!r) return;
    Core& core = env_.core();
    // Phase 0 is down, 1 is up and 2 is move; other values do nothing. Cancelling has its own
    // call, postTouchCancel.
    if (phase == 0)
        core.postTouchDown(r, packedX(p), packedY(p), id, mods);
    else if (phase == 1)
        core.postTouchUp(r, packedX(p), packedY(p), id, mods);
    else if (phase == 2)
        core.postTouchMove(r, packedX(p), packedY(p), id, mods);
}

void FrameworkBackend::postTouchCancel(BackendViewport* v, int32_t id) {
    if (Viewport* r = viewportOf(v)) env_.core().postTouchCancel(r, id);
}

void FrameworkBackend::postDragBegin(BackendViewport* v, const std::vector<jx::ImmutableString>& paths,
                                     uint64_t p, int32_t modifiers) {
    if (Viewport* r = viewportOf(v)) env_.core().postDragEnter(r, paths, packedX(p), packedY(p), modifiers);
}

void FrameworkBackend::postDragOver(BackendViewport* v, uint64_t p, int32_t modifiers) {
    if (Viewport* r = viewportOf(v)) env_.core().postDragOver(r, packedX(p), packedY(p), modifiers);
}

void FrameworkBackend::postDragLeave(BackendViewport* v) {
    if (Viewport* r = viewportOf(v)) env_.core().postDragLeave(r);
}

void FrameworkBackend::postDragDrop(BackendViewport* v, const std::vector<jx::ImmutableString>& paths,
                                    uint64_t p) {
    if (Viewport* r = viewportOf(v)) env_.core().postFileDrop(r, paths, packedX(p), packedY(p));
}

void FrameworkBackend::postPanBegin(BackendViewport* v, uint64_t p, int32_t mods) {
    if (Viewport* r = viewportOf(v)) env_.core().postPanBegin(r, packedX(p), packedY(p), mods);
}

void FrameworkBackend::postPanUpdate(BackendViewport* v, uint64_t step, int32_t mods) {
    if (Viewport* r = viewportOf(v)) env_.core().postPanUpdate(r, packedX(step), packedY(step), mods);
}

void FrameworkBackend::postPanEnd(BackendViewport* v) {
    if (Viewport* r = viewportOf(v)) env_.core().postPanEnd(r);
}

void FrameworkBackend::postPinchBegin(BackendViewport* v, uint64_t p) {
    if (Viewport* r = viewportOf(v)) env_.core().postPinchBegin(r, packedX(p), packedY(p));
}

void FrameworkBackend::postPinchZoom(BackendViewport* v, float scale, float a, float b) {
    if (Viewport* r = viewportOf(v)) env_.core().postPinchZoom(r, scale, a, b);
}

void FrameworkBackend::postPinchEnd(BackendViewport* v) {
    if (Viewport* r = viewportOf(v)) env_.core().postPinchEnd(r);
}

void FrameworkBackend::postGestureKind19(BackendViewport* v, uint64_t p) {
    // Kind 19 reaches the core as the stop of a fling.
    if (Viewport* r = viewportOf(v)) env_.core().postFlingStop(r, packedX(p), packedY(p));
}

void FrameworkBackend::finishNativeMenu(int32_t choice) {
    // The qualified name keeps this from calling itself.
    qv::finishNativeMenu(choice);
}

void FrameworkBackend::postCloseRequest(BackendViewport* v) {
    if (Viewport* r = viewportOf(v)) env_.core().postCloseRequest(r);
}

void FrameworkBackend::postFocusChanged(BackendViewport* v, bool gained) {
    if (Viewport* r = viewportOf(v)) env_.core().postFocusChanged(r, gained);
}

void FrameworkBackend::postEventKind21(BackendViewport* v, int32_t mode) {
    // Kind 21 carries a window state, and the two kinds that follow carry visibility and a moved
    // window.
    if (Viewport* r = viewportOf(v)) env_.core().postWindowState(r, mode);
}

void FrameworkBackend::postEventKind22(BackendViewport* v, bool visible) {
    if (Viewport* r = viewportOf(v)) env_.core().postVisibilityChanged(r, visible);
}

void FrameworkBackend::postEventKind23(BackendViewport* v) {
    if (Viewport* r = viewportOf(v)) env_.core().postWindowMoved(r);
}

void FrameworkBackend::postColorScheme(uint8_t scheme) {
    env_.core().postColorScheme(scheme);
}

void FrameworkBackend::postFileDialogResult(int32_t requestId, bool accepted,
                                            const std::vector<jx::ImmutableString>& paths) {
    env_.core().postFileDialogResult(requestId, accepted ? 1 : 0, paths);
}

void FrameworkBackend::viewportWindowGone(BackendViewport* v) {
    if (UIContext* c = contextOf(v)) c->viewportWindowGone(static_cast<Viewport*>(v));
}

void FrameworkBackend::deliverPlatformNotice(int32_t result) {
    UIContext* asker = nullptr;
    for (UIContext* c : uiContexts()) {
        // The order number grows stale for no one but says who asked first: the smallest one above
        // 0 wins, and 0 means no box is waiting. With orders 7, 0 and 4 the context with 4 gets
        // the answer; with none waiting the result is dropped.
        const uint64_t order = c->pendingMessageBoxOrder();
        if (order && (!asker || order < asker->pendingMessageBoxOrder())) asker = c;
    }
    if (asker) answerMessageBox(*asker, result);
}

void FrameworkBackend::deliverMessageBoxAnswer(int32_t result, uint64_t ticket) {
    // Ticket 0 has to be handled before the search, since contexts without a waiting box have
    // order 0 and would match it. A ticket that matches no context is dropped.
    if (ticket == 0) return deliverPlatformNotice(result);
    // A box refused while another context's box is up answers its own
    // asker, not the oldest one.
    for (UIContext* c : uiContexts())
        if (c->pendingMessageBoxOrder() == ticket) return answerMessageBox(*c, result);
}

void FrameworkBackend::answerMessageBox(UIContext& asker, int32_t result) {
    UIContext* previous = currentUIContext();
    // The asker is the current context while it takes the answer, so code that runs from there
    // finds its own context. The one from before is put back afterwards, even if it was null.
    setCurrentUIContext(&asker);
    asker.takeMessageBoxAnswer(result);
    setCurrentUIContext(previous);
}

} // namespace qv
