// The input queue: post operations that append or merge records, the drain
// at the start of the frame, dispatch of each record to its viewport's root,
// the key path, composition text and the frame statistics.
#include "ui/core/core.h"

#include <algorithm>
#include <cstdint>

#include "base/thread.h"
#include "base/wake_up.h"
#include "render/texture_cache.h"
#include "ui/core/touch_input.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {
WidgetPoint toRoot(Viewport* v, int32_t x, int32_t y) {
    if (v && v->root) return {x - v->root->getRect().x, y - v->root->getRect().y};
    return {x, y};
}
InputRecord make(uint32_t kind, Viewport* v) {
    InputRecord r;
    r.kind = kind;
    r.viewport = v;
    return r;
}
// A record at a position in viewport coordinates, kept relative to the root.
InputRecord makeAt(uint32_t kind, Viewport* v, int32_t x, int32_t y, int32_t mods = 0) {
    InputRecord r = make(kind, v);
    const WidgetPoint p = toRoot(v, x, y);
    r.x = p.x;
    r.y = p.y;
    r.modifiers = mods;
    return r;
}
// Modifier keys come in left and right pairs: 1, 2 Alt; 3, 4 Ctrl; 5, 6 Shift; 7, 8 Win.
// A press adds the pair's bit; a release drops it only when the other key is not held.
int32_t applyModifierKey(const WidgetContext* ctx, int32_t keyCode, bool pressed, int32_t mods) {
    if (keyCode < key::kLeftAlt || keyCode > key::kRightWin) return mods;
    static const int32_t kBits[4] = {kModAlt, kModCtrl, kModShift, kModWin};
    const int32_t bit = kBits[(keyCode - 1) / 2];
    const int32_t partner = (keyCode % 2) ? keyCode + 1 : keyCode - 1;
    if (pressed || ctx->keyStates[partner].isPressed()) return mods | bit;
    return mods & ~bit;
}

// Records that carry no viewport by design.
bool hasNoViewport(uint32_t kind) {
    return kind == Core::kFileDialogResult || kind == Core::kPlatformFrame || kind == Core::kColorScheme;
}
} // namespace

// ---- posting ----

void Core::post(InputRecord r) {
    // The UI thread handles the record in its next frame: it must not sleep.
    requestWakeUp();
    if (!queueing) {
        dispatchInputEvent(r);
        return;
    }
    if (!inputQueue.empty()) {
        InputRecord& last = inputQueue.back();
        if (last.kind == r.kind && last.viewport == r.viewport) {
            switch (r.kind) {
            case kWheel:
                last.dx += r.dx;
                last.dy += r.dy;
                last.x = r.x;
                last.y = r.y;
                last.modifiers = r.modifiers;
                return;
            case kPointerMove:
                last.x = r.x;
                last.y = r.y;
                last.modifiers = r.modifiers;
                return;
            case kPanUpdate:
                last.panX += r.panX;
                last.panY += r.panY;
                last.modifiers = r.modifiers;
                return;
            case kPinchZoom:
                last.scale *= r.scale;
                last.pointX = r.pointX;
                last.pointY = r.pointY;
                return;
            default:
                break;
            }
        }
        if (r.kind == kTouchMove)
            for (size_t i = inputQueue.size(); i-- > 0 && inputQueue[i].kind == kTouchMove;)
                if (inputQueue[i].touchId == r.touchId) {
                    inputQueue[i].x = r.x;
                    inputQueue[i].y = r.y;
                    inputQueue[i].modifiers = r.modifiers;
                    inputQueue[i].viewport = r.viewport;
                    return;
                }
    }
    inputQueue.push_back(r);
}

void Core::postPointerButton(Viewport* v, int32_t x, int32_t y, int32_t button, bool pressed, int32_t mods) {
    InputRecord r = makeAt(kPointerButton, v, x, y);
    r.button = button, r.pressed = pressed, r.modifiers = mods;
    post(r);
}
void Core::postWheel(Viewport* v, int32_t x, int32_t y, float dx, float dy, int32_t mods) {
    InputRecord r = makeAt(kWheel, v, x, y);
    r.dx = dx, r.dy = dy, r.modifiers = mods;
    post(r);
}
void Core::postPointerMove(Viewport* v, int32_t x, int32_t y, int32_t mods) {
    InputRecord r = makeAt(kPointerMove, v, x, y, mods);
    post(r);
}
void Core::postMouseLeave(Viewport* v) {
    post(make(kMouseLeave, v));
}
void Core::postViewportDeactivated(Viewport* v) {
    post(make(kViewportDeactivated, v));
}
void Core::postKey(Viewport* v, int32_t key, bool repeat, int32_t mods, bool pressed, int32_t raw,
                   int32_t character, int32_t scanKey) {
    InputRecord r = make(kKey, v);
    r.key = key, r.modifiers = mods, r.pressed = pressed, r.repeat = repeat, r.raw = raw,
    r.character = character;
    r.scanKey = scanKey;
    post(r);
}
void Core::postKeyFromDriver(Viewport* v, int32_t key, bool repeat, int32_t mods, bool pressed) {
    const uint32_t c = getHostKeyCallback(uint32_t(key));
    int32_t mapped = key;
    if (c != 0 && hostKeyCallback)
        for (int32_t k = 59; k <= 94; ++k)
            if (hostKeyCallback(uint32_t(k)) == c) {
                mapped = k;
                break;
            }
    postKey(v, mapped, repeat, mods, pressed, 0, int32_t(c), key);
}
void Core::postChar(Viewport* v, int32_t codePoint, uint8_t flag, int32_t mods) {
    InputRecord r = make(kChar, v);
    r.character = codePoint, r.repeat = flag, r.modifiers = mods;
    post(r);
}
void Core::postReleaseHeldKeys(Viewport* v) {
    post(make(kReleaseHeldKeys, v));
}
void Core::postTouchDown(Viewport* v, int32_t x, int32_t y, int32_t id, int32_t mods) {
    InputRecord r = makeAt(kTouchDown, v, x, y);
    r.touchId = id, r.modifiers = mods;
    post(r);
}
void Core::postTouchUp(Viewport* v, int32_t x, int32_t y, int32_t id, int32_t mods) {
    InputRecord r = makeAt(kTouchUp, v, x, y);
    r.touchId = id, r.modifiers = mods;
    post(r);
}
void Core::postTouchMove(Viewport* v, int32_t x, int32_t y, int32_t id, int32_t mods) {
    InputRecord r = makeAt(kTouchMove, v, x, y);
    r.touchId = id, r.modifiers = mods;
    post(r);
}
void Core::postViewportLeave(Viewport* v) {
    post(make(kViewportLeave, v));
}
void Core::postTouchCancel(Viewport* v, int32_t id) {
    InputRecord r = make(kTouchCancel, v);
    r.touchId = id;
    post(r);
}
void Core::postPanBegin(Viewport* v, int32_t x, int32_t y, int32_t mods) {
    InputRecord r = makeAt(kPanBegin, v, x, y, mods);
    post(r);
}
void Core::postPanUpdate(Viewport* v, int32_t dx, int32_t dy, int32_t mods) {
    InputRecord r = make(kPanUpdate, v);
    r.panX = dx, r.panY = dy, r.modifiers = mods;
    post(r);
}
void Core::postPanEnd(Viewport* v) {
    post(make(kPanEnd, v));
}
void Core::postPinchBegin(Viewport* v, int32_t x, int32_t y) {
    InputRecord r = makeAt(kPinchBegin, v, x, y);
    post(r);
}
void Core::postPinchZoom(Viewport* v, float scale, float px, float py) {
    InputRecord r = make(kPinchZoom, v);
    r.scale = scale, r.pointX = px, r.pointY = py;
    post(r);
}
void Core::postPinchEnd(Viewport* v) {
    post(make(kPinchEnd, v));
}
void Core::postFlingStop(Viewport* v, int32_t x, int32_t y) {
    InputRecord r = makeAt(kFlingStop, v, x, y);
    post(r);
}
void Core::postFocusChanged(Viewport* v, bool gained) {
    InputRecord r = make(kFocusChanged, v);
    r.pressed = gained;
    post(r);
}
void Core::postWindowState(Viewport* v, int32_t state) {
    InputRecord r = make(kWindowState, v);
    r.state = state;
    post(r);
}
void Core::postVisibilityChanged(Viewport* v, bool visible) {
    InputRecord r = make(kVisibilityChanged, v);
    r.pressed = visible;
    post(r);
}
void Core::postWindowMoved(Viewport* v) {
    post(make(kWindowMoved, v));
}
void Core::postCloseRequest(Viewport* v) {
    post(make(kCloseRequest, v));
}
void Core::postPlatformFrame() {
    post(make(kPlatformFrame, nullptr));
}
void Core::postColorScheme(uint8_t scheme) {
    InputRecord r = make(kColorScheme, nullptr);
    r.state = scheme;
    post(r);
}
void Core::postFileDialogResult(int32_t requestId, uint8_t outcome,
                                const std::vector<jx::ImmutableString>& paths) {
    InputRecord r = make(kFileDialogResult, nullptr);
    r.requestId = requestId, r.pressed = outcome;
    r.pathFirst = uint32_t(pendingPaths.size()), r.pathCount = uint32_t(paths.size());
    pendingPaths.insert(pendingPaths.end(), paths.begin(), paths.end());
    post(r);
}
int32_t Core::newFileDialogRequestId() {
    lastFileDialogRequestId = lastFileDialogRequestId == INT32_MAX ? 1 : lastFileDialogRequestId + 1;
    return lastFileDialogRequestId;
}
void Core::postDragEnter(Viewport* v, const std::vector<jx::ImmutableString>& paths, int32_t x, int32_t y,
                         int32_t mods) {
    InputRecord r = makeAt(kDragEnter, v, x, y, mods);
    r.pathFirst = uint32_t(pendingPaths.size()), r.pathCount = uint32_t(paths.size());
    pendingPaths.insert(pendingPaths.end(), paths.begin(), paths.end());
    post(r);
}
void Core::postDragOver(Viewport* v, int32_t x, int32_t y, int32_t mods) {
    InputRecord r = makeAt(kDragOver, v, x, y, mods);
    post(r);
}
void Core::postDragLeave(Viewport* v) {
    post(make(kDragLeave, v));
}
void Core::postFileDrop(Viewport* v, const std::vector<jx::ImmutableString>& paths, int32_t x, int32_t y) {
    InputRecord r = makeAt(kFileDrop, v, x, y);
    r.pathFirst = uint32_t(pendingPaths.size()), r.pathCount = uint32_t(paths.size());
    pendingPaths.insert(pendingPaths.end(), paths.begin(), paths.end());
    post(r);
}

void Core::removeViewportEvents(Viewport* v) {
    if (draining_) {
        // Records before the one being dispatched shift the walk back; when
        // that record goes too, the walk goes on at its place.
        size_t before = 0;
        for (size_t i = 0; i < drainIndex_ && i < inputQueue.size(); ++i)
            if (inputQueue[i].viewport == v) ++before;
        if (drainIndex_ < inputQueue.size() && inputQueue[drainIndex_].viewport == v) currentRemoved_ = true;
        drainIndex_ -= before;
    }
    inputQueue.erase(std::remove_if(inputQueue.begin(), inputQueue.end(),
                                    [v](const InputRecord& r) { return r.viewport == v; }),
                     inputQueue.end());
    // The core outlives every context's viewports (a plug-in's editors
    // come and go in one process): one that goes takes the pointer lock
    // and the cursor with it, or a later context's frame would read it.
    if (pointerLockViewport == v) pointerLockViewport = nullptr;
    if (cursorViewport == v) cursorViewport = nullptr;
}

// ---- the frame ----

void Core::drainInputQueue() {
    if (inputQueue.empty()) return;
    queueing = false;
    // Dispatch may post (at once, queueing is off) and may remove records of
    // viewports that go away (removeViewportEvents keeps the index on the
    // record being dispatched), so the queue is walked by index.
    draining_ = true;
    for (drainIndex_ = 0; drainIndex_ < inputQueue.size();) {
        const InputRecord r = inputQueue[drainIndex_];
        currentRemoved_ = false;
        dispatchInputEvent(r);
        if (!currentRemoved_) ++drainIndex_;
    }
    draining_ = false;
    inputQueue.clear();
    pendingPaths.clear();
    queueing = true;
}

void Core::takeFrameSample(const RendererFrameFigures* figures) {
    const int64_t now = cpuClock ? cpuClock() : jx::threadCpuTime();
    InputFrameStats& s = frameStats;
    if (s.sampled) {
        int64_t cpu = now - s.lastSample - excludedCpu;
        if (cpu < 0) cpu = 0;
        ++s.frames;
        s.totalCpu += cpu;
        s.maxCpu = std::max(s.maxCpu, cpu);
        if (cpu > 2000000) ++s.over2ms;
        if (cpu > 8000000) ++s.over8ms;
        if (cpu > 16000000) ++s.over16ms;
        s.driverTotal += excludedCpu;
        s.waitMs = figures ? figures->waitMs : nextWaitMs;
        s.minWaitMs = std::min(s.minWaitMs, s.waitMs);
    }
    if (figures) sampleRenderer(*figures, s.sampled);
    s.lastSample = now;
    s.sampled = true;
    excludedCpu = 0;
}

void Core::addDrawnFrame(const uint32_t* c) {
    InputFrameStats& s = frameStats;
    auto add = [](uint64_t& total, uint64_t& max, uint64_t value) {
        total += value;
        max = std::max(max, value);
    };
    if (c[12] > 0) ++s.staleFrames;
    s.staleListsTotal += c[12];
    add(s.trianglesTotal, s.trianglesMax, c[7]);
    add(s.drawsTotal, s.drawsMax, c[6]);
    add(s.uploadTotal, s.uploadMax, uint64_t(c[3]) + c[5] + c[9]);
}

void Core::addFrameDamage(const RendererFrameFigures& f) {
    InputFrameStats& s = frameStats;
    s.damagedPixelsTotal += f.damagedPixels;
    s.damagedPixelsMax = std::max<uint64_t>(s.damagedPixelsMax, f.damagedPixels);
    s.wholeFrames += f.wholeFrame ? 1 : 0;
    s.damagedFrames += f.damagedPixels > 0 ? 1 : 0;
    const int32_t* b = f.damageBounds;
    if (b[2] <= 0 || b[3] <= 0) return;
    int32_t* u = s.damageBounds;
    if (u[2] <= 0 || u[3] <= 0) {
        std::copy(b, b + 4, u);
        return;
    }
    const int32_t right = std::max(u[0] + u[2], b[0] + b[2]), bottom = std::max(u[1] + u[3], b[1] + b[3]);
    u[0] = std::min(u[0], b[0]);
    u[1] = std::min(u[1], b[1]);
    u[2] = right - u[0];
    u[3] = bottom - u[1];
}

void Core::sampleRenderer(const RendererFrameFigures& f, bool count) {
    const uint32_t* c = f.counters;
    // Running counters: rebuilds 8, asynchronous jobs 15, adopted builds 16.
    const uint32_t running[3] = {c[8], c[15], c[16]};
    uint64_t grown[3] = {};
    for (int i = 0; i < 3; ++i)
        grown[i] = rendererSampled ? uint32_t(running[i] - lastRendererRunning[i]) : 0;
    std::copy(running, running + 3, lastRendererRunning);
    rendererSampled = true;
    if (!count) return;
    InputFrameStats& s = frameStats;
    auto add = [](uint64_t& total, uint64_t& max, uint64_t value) {
        total += value;
        max = std::max(max, value);
    };
    add(s.listsTotal, s.listsMax, f.lists);
    add(s.rebuildsTotal, s.rebuildsMax, grown[0]);
    s.asyncJobsTotal += grown[1];
    s.asyncBuildsTotal += grown[2];
    // Per-frame counters: uploads 3, 5 and 9, draws 6, triangles 7, stale
    // lists 12. An update that drew no list presented nothing: the renderer
    // still holds the last drawn frame's counters, which are not its own.
    if (f.lists > 0) {
        addDrawnFrame(c);
        addFrameDamage(f);
    }
    s.residentBytes = c[10];
    s.cachedMeshBytes = c[13];
    s.cmdlistBytes = c[0];
    s.cmdlistUsed = c[1];
    s.frameBytes = uint64_t(c[2]) + c[4];
    s.cacheTableBytes = c[17];
    s.scratchBytes = c[18];
}

void Core::resetFrameStats() {
    frameStats = InputFrameStats();
    excludedCpu = 0;
    takeFrameSample();
}

void Core::processInputQueue() {
    takeFrameSample();
    if (queueing) drainInputQueue();
    ++frameCounter;
    for (WidgetContext* ctx : contexts)
        if (ctx->clockSource) ctx->clock = *ctx->clockSource;
    // The frame boundary of the offscreen targets: what went unused goes.
    getRenderGlobals().evictUnused();
    nextWaitMs = kNoWakeTimeout;
    quitContexts = 0;
    int32_t keptKind = 0;
    const void* keptData = nullptr;
    Viewport* keptViewport = nullptr;
    for (size_t i = 0; i < contexts.size(); ++i) {
        WidgetContext* ctx = contexts[i];
        WidgetContext* previous = WidgetContext::current();
        WidgetContext::setCurrent(ctx);
        ctx->frameUpdate();
        WidgetContext::setCurrent(previous);
        if (ctx->quitRequested) {
            ++quitContexts;
            continue;
        }
        if (i == activeContext) {
            keptKind = cursorKind;
            keptData = cursorData;
            keptViewport = cursorViewport;
        }
    }
    cursorKind = keptKind;
    cursorData = keptData;
    cursorViewport = keptViewport;
    finishContextFrames(quitContexts);
}

void Core::finishContextFrames(uint32_t quits) {
    quitContexts = quits;
    allQuit = !contexts.empty() && quitContexts == contexts.size();
    if (forcedFrames > 0) {
        nextWaitMs = 0;
        --forcedFrames;
    }
    for (WidgetContext* ctx : contexts)
        if (ctx->forcedFrames > 0) --ctx->forcedFrames;
    if (continuousRepaint) nextWaitMs = 0;
    updateTextInputRect();
}

void Core::updateTextInputRect() {
    textInputRectValid = false;
    for (WidgetContext* ctx : contexts) {
        QVWidget* f = ctx->focused;
        if (!f || QVWidget::isDyingInTree(f) || !f->acceptsTextInput()) continue;
        jx::Rect r = f->getTextInputRect();
        Viewport* v = ctx->viewports ? ctx->viewports->getViewportOfWidget(f) : nullptr;
        const int32_t w = v ? std::max(v->frameWidth, 0) : r.x + r.width;
        const int32_t h = v ? std::max(v->frameHeight, 0) : r.y + r.height;
        const int32_t left = std::max(r.x, 0), top = std::max(r.y, 0);
        const int32_t right = std::min(r.x + r.width, w), bottom = std::min(r.y + r.height, h);
        textInputRect[0] = left;
        textInputRect[1] = top;
        textInputRect[2] = right > left ? right - left : 0;
        textInputRect[3] = bottom > top ? bottom - top : 0;
        if (textInputRect[2] == 0 || textInputRect[3] == 0) textInputRect[2] = textInputRect[3] = 0;
        textInputRectValid = true;
        break;
    }
}

void Core::recordInputContext(WidgetContext* ctx, Viewport* v) {
    ctx->inputViewport = v;
    uint16_t index = 0xFFFF;
    for (size_t i = 0; i < contexts.size(); ++i)
        if (contexts[i] == ctx) index = uint16_t(i);
    if (activeContext != index && activeContext < contexts.size())
        contexts[activeContext]->inputViewport = nullptr;
    activeContext = index;
}

namespace {

// Whether a pointer position is within the double-click distance of an
// earlier press (the distance scaled to the root's DPI).
bool withinClickDistance(const WidgetContext* ctx, QVViewportRoot* root, WidgetPoint p, WidgetPoint press) {
    const int32_t limit = root->getDpi().scaleLength(ctx->config.doubleClickMaxDistance);
    const int32_t dx = p.x - press.x, dy = p.y - press.y;
    return int64_t(dx) * dx + int64_t(dy) * dy <= int64_t(limit) * limit;
}

} // namespace

WidgetContext* Core::inputTarget(const InputRecord& r) {
    Viewport* v = r.viewport;
    WidgetContext* ctx = v ? v->widgetContext : WidgetContext::current();
    if (r.kind == kFileDialogResult) {
        // The answer belongs to the context that asked, whichever is current;
        // one for a request nobody waits for any more is dropped.
        ctx = nullptr;
        for (WidgetContext* c : contexts)
            if (c->pendingFileDialog && c->pendingFileDialogId == r.requestId) {
                ctx = c;
                break;
            }
    }
    if (!hasNoViewport(r.kind)) {
        if (!v || !ctx || !ctx->viewports || !ctx->viewports->isLive(v)) return nullptr;
    }
    return ctx;
}

void Core::dispatchInputEvent(const InputRecord& r) {
    WidgetContext* ctx = inputTarget(r);
    if (!ctx) return;
    Viewport* v = r.viewport;
    WidgetContext* previous = WidgetContext::current();
    WidgetContext::setCurrent(ctx);
    QVViewportRoot* root = v ? v->root : nullptr;
    const bool ctrlShift = (r.modifiers & (kModCtrl | kModShift)) == (kModCtrl | kModShift);
    switch (r.kind) {
    case kPointerButton:
        recordInputContext(ctx, v);
        ctx->inputArrived = true;
        lastPointerX = r.x, lastPointerY = r.y, modifiers = r.modifiers;
        if (root && r.pressed)
            pointerPressed(ctx, v, root, r, ctrlShift);
        else if (root)
            pointerReleased(ctx, root, r, ctrlShift);
        // The platform ends an outgoing drag with the left button's release.
        if (!r.pressed && r.button == 1) ctx->touchDragState().outgoingDragSource.set(nullptr);
        ctx->findPointerTarget();
        break;
    case kPointerMove:
        recordInputContext(ctx, v);
        ctx->inputArrived = true;
        lastPointerX = r.x, lastPointerY = r.y, modifiers = r.modifiers;
        if (!root) break;
        ctx->pointerState.x = r.x, ctx->pointerState.y = r.y;
        if (ctrlShift && !ctx->captured) break;
        root->handlePointerMove({r.x, r.y}, r.modifiers, ctrlShift);
        break;
    case kWheel:
        ctx->inputArrived = true;
        lastPointerX = r.x, lastPointerY = r.y, modifiers = r.modifiers;
        if (root) root->handleWheel({r.x, r.y}, r.dx, r.dy, r.modifiers);
        break;
    case kMouseLeave:
    case kViewportDeactivated:
    case kViewportLeave:
        pointerLeft(ctx, v, root, r);
        break;
    case kKey:
        dispatchKey(ctx, r);
        break;
    case kChar:
        modifiers = r.modifiers;
        if (root) dispatchCharacter(ctx, v, root, r);
        break;
    case kReleaseHeldKeys:
        releaseHeldKeys(ctx, root);
        break;
    case kTouchDown:
    case kTouchMove:
        recordInputContext(ctx, v);
        ctx->inputArrived = true;
        modifiers = r.modifiers;
        if (root) ctx->service().touchInput(root, r);
        break;
    case kTouchUp:
        ctx->inputArrived = true;
        modifiers = r.modifiers;
        if (root) ctx->service().touchInput(root, r);
        break;
    case kTouchCancel:
        ctx->inputArrived = true;
        if (root) ctx->service().touchInput(root, r);
        break;
    case kPanBegin:
    case kPanUpdate:
    case kPanEnd:
    case kPinchBegin:
    case kPinchZoom:
    case kPinchEnd:
    case kFlingStop:
        if (root) ctx->service().touchInput(root, r);
        break;
    case kFocusChanged:
    case kWindowState:
    case kVisibilityChanged:
    case kWindowMoved:
    case kCloseRequest:
        dispatchWindowChange(ctx, v, root, r);
        break;
    case kPlatformFrame:
        for (WidgetContext* c : contexts) c->platformFrame.emit();
        break;
    case kColorScheme:
        for (WidgetContext* c : contexts)
            if (c->colorSchemeChanged) c->colorSchemeChanged(uint8_t(r.state));
        break;
    case kFileDialogResult:
        answerFileDialog(ctx, r);
        break;
    case kDragEnter:
    case kDragOver:
    case kDragLeave:
    case kFileDrop:
        dispatchOutsideDrag(ctx, root, r);
        break;
    default:
        break;
    }
    WidgetContext::setCurrent(previous);
}

void Core::pointerPressed(WidgetContext* ctx, Viewport* v, QVViewportRoot* root, const InputRecord& r,
                          bool ctrlShift) {
    PointerState& ps = ctx->pointerState;
    const WidgetPoint p{r.x, r.y};
    if (!ctx->captured && p.x >= 0 && p.y >= 0 && p.x < root->getRect().width &&
        p.y < root->getRect().height && ctx->viewports)
        ctx->viewports->bringToFront(v);
    // A press in a viewport brings the user back to it, whatever the
    // platform told of its focus (a host's window around an embedded one
    // may tell nothing): its widgets may take the keyboard again.
    v->focusAway = false;
    int32_t count = 1;
    if (r.button == 1) {
        // A left press near the last one in time and place counts on.
        const bool fresh = ps.leftPressRoot != root ||
                           ctx->clock - ps.leftPressTime >= ctx->config.doubleClickTime ||
                           !withinClickDistance(ctx, root, p, ps.leftPressPosition);
        ps.clickCount = fresh ? 1 : ps.clickCount + 1;
        ps.leftPressTime = ctx->clock;
        ps.leftPressPosition = p;
        ps.leftPressRoot = root;
        count = ps.clickCount;
    } else if (r.button == 3) {
        ps.rightPressPosition = p;
        ps.rightPressRoot = root;
    }
    ps.setPressed(r.button, true);
    ps.x = p.x, ps.y = p.y;
    root->invokePointerDown(p, r.button, count, r.modifiers, ctrlShift);
}

void Core::pointerReleased(WidgetContext* ctx, QVViewportRoot* root, const InputRecord& r, bool ctrlShift) {
    PointerState& ps = ctx->pointerState;
    const WidgetPoint p{r.x, r.y};
    ps.setPressed(r.button, false);
    ps.x = p.x, ps.y = p.y;
    const bool cancelled = QVWidget::getCancelClick();
    WidgetSafePtrT<QVWidget> rootAlive(root);
    root->handlePointerUp(p, r.button, r.modifiers, ctrlShift);
    if (r.button != 3 || !rootAlive) return;
    // A right release near its press over the hovered widget asks it for a
    // context menu.
    if (!ctx->captured) root->handlePointerMove(p, r.modifiers, ctrlShift);
    const bool rightClick =
        ps.rightPressRoot == root && withinClickDistance(ctx, root, p, ps.rightPressPosition);
    if (rightClick && ctx->hovered && !ctx->captured && !cancelled) {
        WidgetEvent e(kEventContextMenu);
        e.x = ctx->localPointerPosition.x;
        e.y = ctx->localPointerPosition.y;
        e.modifiers = r.modifiers;
        QVWidget::invokeEvent(ctx->hovered, e);
    }
}

void Core::pointerLeft(WidgetContext* ctx, Viewport* v, QVViewportRoot* root, const InputRecord& r) {
    ctx->inputArrived = true;
    if (r.kind == kMouseLeave) {
        if (ctx->inputViewport == v) ctx->inputViewport = nullptr;
        if (root && !ctx->captured) {
            if (ctx->hovered && QVWidget::isAncestorOf(root, ctx->hovered))
                QVWidget::setHoveredWidget(nullptr, false);
            ctx->service().closeTooltip();
            lastPointerX = lastPointerY = 0;
        }
        return;
    }
    // A deactivated or left viewport ends a capture held in it.
    if (ctx->captured && root) {
        QVWidget* top = ctx->captured;
        while (top->parent) top = top->parent;
        if (top == root) QVWidget::setCapturedWidget(nullptr, 1, false);
    }
}

void Core::cancelPresses(WidgetContext* ctx, Viewport* v, QVViewportRoot* root) {
    QVWidget* held = ctx->captured;
    QVWidget* top = held;
    while (top && top->parent) top = top->parent;
    if (held && root && top == root) {
        WidgetSafePtrT<QVWidget> alive(held);
        WidgetEvent e(kEventTouchCancel);
        QVWidget::invokeEvent(held, e);
        if (alive && ctx->captured == alive.get()) QVWidget::setCapturedWidget(nullptr, 1, false);
        pointerRestorePending = false;
    }
    if (pointerLockViewport == v) pointerLockViewport = nullptr;
    ctx->pointerState.clearPressed();
    ctx->service().closeTooltip();
}

void Core::dispatchCharacter(WidgetContext* ctx, Viewport* v, QVViewportRoot* root, const InputRecord& r) {
    if (root->handleCharacter(r.character, r.repeat, r.modifiers)) return;
    // Unhandled: the keyboard target gets it when it takes text and is not
    // the focused widget (which had it already).
    QVWidget* t = getKeyboardTarget(v);
    if (t && t != ctx->focused && !QVWidget::isDyingInTree(t) && t->acceptsTextInput()) {
        WidgetEvent e(kEventKeyChar);
        e.codePoint = r.character;
        e.repeat = r.repeat;
        e.modifiers = r.modifiers;
        QVWidget::invokeEvent(t, e);
    }
}

void Core::releaseHeldKeys(WidgetContext* ctx, QVViewportRoot* root) {
    for (int32_t k = 0; k < key::kCount; ++k) {
        KeyState& ks = ctx->keyStates[k];
        if (!ks.isPressed()) continue;
        const KeyState stored = ks;
        ks = KeyState();
        if (k >= key::kGamepadFirst) ctx->gamepadButtonChanged(k, false);
        modifiers = applyModifierKey(ctx, k, false, modifiers);
        if (root)
            root->handleKey(k, false, stored.word & 0xFF, false, stored.raw, stored.character,
                            stored.scanKey);
    }
}

void Core::dispatchWindowChange(WidgetContext* ctx, Viewport* v, QVViewportRoot* root, const InputRecord& r) {
    switch (r.kind) {
    case kFocusChanged: {
        if (ctx->config.ignorePlatformFocusChange || !ctx->viewports) break;
        ViewportManager& vm = *ctx->viewports;
        if (r.pressed && vm.focusedViewport() == v) {
            vm.setFocusedViewport(v, false);
            QVWidget::setFocusedWidget(nullptr, 1);
        }
        vm.setFocusedViewport(v, r.pressed != 0);
        break;
    }
    case kWindowState:
        if (root)
            if (QVBaseWindow* w = root->getActiveWindow()) {
                if (w->isOfTypeId(QVBaseWindow::staticTypeId()) && w->dockFrame)
                    w->setSetting(QVBaseWindow::kMaximised, r.state == 2);
            }
        break;
    case kVisibilityChanged:
        if (v->visible != (r.pressed != 0)) {
            v->visible = r.pressed != 0;
            if (!v->visible) cancelPresses(ctx, v, root);
            if (v->visible && ctx->viewports) ctx->viewports->invalidateViewport(v);
            ctx->viewportVisibility.emit(v, v->visible);
        }
        break;
    case kWindowMoved:
        if (root) {
            root->onMoved({root->getRect().x, root->getRect().y});
            for (QVWidget* c = root->firstChild(); c; c = c->nextSibling())
                c->onMoved({c->getRect().x, c->getRect().y});
        }
        break;
    default: // kCloseRequest
        if (ctx->viewports) ctx->viewports->requestViewportClose(v);
        break;
    }
}

std::vector<jx::ImmutableString> Core::recordPaths(const InputRecord& r) const {
    std::vector<jx::ImmutableString> paths;
    for (uint32_t i = 0; i < r.pathCount && r.pathFirst + i < pendingPaths.size(); ++i)
        paths.push_back(pendingPaths[r.pathFirst + i]);
    return paths;
}

void Core::answerFileDialog(WidgetContext* ctx, const InputRecord& r) {
    const std::vector<jx::ImmutableString> paths = recordPaths(r);
    auto callback = std::move(ctx->pendingFileDialog);
    ctx->pendingFileDialog = nullptr;
    ctx->pendingFileDialogId = 0;
    if (callback) callback(r.requestId, r.pressed, paths);
}

void Core::dispatchOutsideDrag(WidgetContext* ctx, QVViewportRoot* root, const InputRecord& r) {
    const std::vector<jx::ImmutableString> paths = recordPaths(r);
    // The pointer follows the drag as a pointer move record would: on an
    // enter, on a move of a live drag, and on a drop that starts the drag
    // (with the modifiers last seen, as a drop carries none).
    const QVWidget* handler = ctx->touchDragState().outsideDragHandler.get();
    const bool live = handler && !QVWidget::isDyingInTree(handler);
    const bool follows =
        r.kind == kDragEnter || (r.kind == kDragOver && live) || (r.kind == kFileDrop && !live);
    if (root && follows) {
        lastPointerX = r.x, lastPointerY = r.y;
        if (r.kind != kFileDrop) modifiers = r.modifiers;
        ctx->pointerState.x = r.x, ctx->pointerState.y = r.y;
        root->handlePointerMove({r.x, r.y}, modifiers, false);
    }
    dropEffect = ctx->service().outsideDrag(root, r, paths);
    // A drop clears the pressed-button marks whatever became of it.
    if (r.kind == kFileDrop) ctx->pointerState.clearPressed();
}

void Core::dispatchKey(WidgetContext* ctx, const InputRecord& r) {
    int32_t character = r.character;
    if ((character >= 1 && character <= 31) || character == 127) character = 0;
    if (r.key < 0 || r.key >= key::kCount) return;
    KeyState& ks = ctx->keyStates[r.key];
    int32_t raw = r.raw, scanKey = r.scanKey;
    if (!r.pressed) {
        if (raw == 0 && character == 0) {
            raw = ks.raw;
            character = ks.character;
        }
        if (scanKey == 0) scanKey = ks.scanKey;
    }
    modifiers = applyModifierKey(ctx, r.key, r.pressed != 0, r.modifiers);
    ks.word = uint16_t((r.modifiers & 0xFF) | (r.pressed ? 0x0100 : 0) | (r.repeat ? 0x1000 : 0));
    if (r.pressed) {
        ks.raw = raw;
        ks.character = character;
        ks.scanKey = scanKey;
    }
    if (QVWidget::getFocusVisible() && r.pressed && r.key == key::kEsc && r.modifiers == 0 &&
        !ctx->config.alwaysShowFocusVisible)
        QVWidget::setFocusVisible(false);
    if (r.key >= key::kGamepadFirst && r.key <= key::kGamepadLast && !r.repeat)
        ctx->gamepadButtonChanged(r.key, r.pressed);
    if (r.pressed && ctx->focused) {
        const uint32_t command =
            findStandardShortcut(shortcutKeyFor(r.key, character), uint32_t(r.modifiers));
        if (command) {
            WidgetEvent e(kEventShortcut);
            e.key = r.key;
            e.modifiers = r.modifiers;
            e.refId = command;
            if (QVWidget::invokeEvent(ctx->focused, e)) return;
        }
    }
    if (r.viewport && r.viewport->root)
        r.viewport->root->handleKey(r.key, r.repeat != 0, r.modifiers, r.pressed != 0, raw, character,
                                    scanKey);
}

QVWidget* Core::getKeyboardTarget(Viewport* v) {
    WidgetContext* ctx = v ? v->widgetContext : nullptr;
    if (!ctx) return nullptr;
    if (ctx->focused) return ctx->focused->acceptsTextInput() ? ctx->focused : nullptr;
    if (v->root && v->root->getActiveWindow())
        if (QVWidget* w = v->root->lastFocusedWidget.get())
            if (!QVWidget::isDyingInTree(w) && w->acceptsTextInput()) return w;
    return nullptr;
}

bool Core::viewportWantsKeyboard(Viewport* v) {
    WidgetContext* ctx = v ? v->widgetContext : nullptr;
    if (!ctx || !v->root) return false;
    QVWidget* start = v->root;
    if (ctx->focused && QVWidget::isAncestorOf(v->root, ctx->focused) &&
        !QVWidget::isDyingInTree(ctx->focused))
        start = ctx->focused;
    for (QVWidget* w = start; w; w = w->parent)
        if (w->wantsKeyboardInput()) return true;
    return false;
}

void Core::setPointerLockViewport(Viewport* v, bool locked) {
    if (locked) {
        pointerLockViewport = v;
        pointerRestorePending = false;
    } else if (!v || pointerLockViewport == v) {
        pointerLockViewport = nullptr;
    }
}

void Core::deliverTextInput(Viewport* v, const jx::ImmutableString& text) {
    WidgetContext* ctx = v ? v->widgetContext : nullptr;
    if (!ctx) return;
    QVWidget* target = getKeyboardTarget(v);
    if (!target) return;
    const std::string_view a = ctx->compositionText.sv(), b = text.sv();
    // The common prefix in whole characters (a lead byte and its continuation bytes).
    size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size()) {
        size_t end = prefix + 1;
        while (end < a.size() && (uint8_t(a[end]) & 0xC0) == 0x80) ++end;
        size_t endB = prefix + 1;
        while (endB < b.size() && (uint8_t(b[endB]) & 0xC0) == 0x80) ++endB;
        if (end != endB || a.substr(prefix, end - prefix) != b.substr(prefix, endB - prefix)) break;
        prefix = end;
    }
    if (prefix == a.size() && prefix == b.size()) return;
    const jx::ImmutableString oldSuffix(a.substr(prefix)), newSuffix(b.substr(prefix));
    target->onTextComposition(oldSuffix, newSuffix);
    ctx->compositionText = text;
}

void Core::resetOnShutdown() {
    lastPointerX = lastPointerY = 0;
    modifiers = 0;
    inputQueue.clear();
    pendingPaths.clear();
    queueing = false;
}

} // namespace qv
