// The frame step of a UI context: the viewports settled before input is
// dispatched, the clock step after it, and the update after that, which
// runs the posted work, messages and animations, keeps hover and focus
// valid, restyles, lays out and paints the viewports, picks the cursor and
// lowers the wake timeout.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "app/process_env.h"
#include "app/ui_context.h"
#include "base/developer_overlays.h"
#include "base/run_loop.h"
#include "base/wake_up.h"
#include "render/draw_context.h"
#include "render/texture_cache.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
#include "ui/core/widget_animation.h"

namespace qv {

void UIContext::advanceTime(uint32_t /*processFrame*/) {
    if (inUpdate_) return;
    double envDelta = env_ ? env_->frameDelta() : 1.0 / 60.0;
    const double scale = config().animationDurationScale;
    frameDelta_ = scale * envDelta;
    animationTime_ = std::fma(scale, envDelta, animationTime_);
    widgets_.clock = animationTime_;
    syncViewports();
    fireGamepadRepeats();
    if (viewports_.activeId() != announcedViewport_) {
        uint16_t previous = announcedViewport_;
        activeViewportChanged.emit(viewports_.activeId(), previous);
        announcedViewport_ = viewports_.activeId();
    }
}

void UIContext::syncViewports() {
    std::vector<uint16_t> closing;
    viewports_.forEach([&](Viewport& v) {
        if (v.closeRequested) {
            closing.push_back(v.id);
            return;
        }
        if (!v.root) return;
        const jx::Rect r = v.clientRect();
        if (!(r == v.root->getRect())) {
            v.root->setRect(r);
            v.needsRepaint = true;
        }
    });
    std::sort(closing.begin(), closing.end());
    for (uint16_t id : closing) viewports_.destroyViewport(viewports_.getViewportById(id));
}

void UIContext::fireGamepadRepeats() {
    double now = currentTime();
    while (repeatHead_ != kNoEntry && now > repeats_[repeatHead_].due) {
        int index = repeatHead_;
        if (env_)
            env_->core().postKey(viewports_.getActiveViewport(), kFirstGamepadKey + index, true, 0, true, 0,
                                 0, 0);
        unlinkRepeat(index);
        linkRepeat(index, now + config().gamepadRepeatInterval);
    }
}

void UIContext::updateDpiScales(uint32_t /*processFrame*/, bool force) {
    float largest = 0.0f;
    viewports_.forEach(
        [&](Viewport& v) { largest = std::max(largest, float(Viewport::effectiveDpi(v)) * (1.0f / 96.0f)); });
    largestScale_ = largest;
    float d = largest;
    if (env_) {
        for (uint16_t i = 0; i < env_->uiContextCount(); ++i)
            if (UIContext* c = env_->uiContextAt(i)) d = std::max(d, c->largestScale_);
        if (d > 0.0f) {
            for (StyleContext* s : env_->styleContexts()) s->setRasterScale(d);
            if (d != pushedRasterScale_) {
                pushedRasterScale_ = d;
                force = true;
            }
        }
    }
    viewports_.forEach([&](Viewport& v) {
        if (v.root) v.root->setScale(float(Viewport::effectiveDpi(v)) * (1.0f / 96.0f), force);
    });
}

void UIContext::syncStyleScale() {
    // The root context's base font size follows the theme's default font.
    StyleContext* s = styleContext_;
    if (!s || s->generation != styleCounterSeen_) return;
    if (s->generation != styleCounterRepaired_) scaleRepairAttempts_ = 0;
    jx::FontDescription font;
    font.word = s->theme.defaultFont;
    const float requested = float(font.size());
    if (requested == 0.0f || requested == s->lengthBasis.baseFontSize) {
        scaleRepairAttempts_ = 0;
        return;
    }
    if (scaleRepairAttempts_ >= 4) return;
    s->lengthBasis.baseFontSize = requested;
    s->refreshVariables();
    ++scaleRepairAttempts_;
    styleCounterRepaired_ = s->generation;
}

void UIContext::upkeepRenderStats() {
    Viewport* active = viewports_.getActiveViewport();
    const DeveloperOverlays& tools = developerOverlays();
    if (config().showRenderStats && !renderStats_ && active && active->root && tools.openRenderStats) {
        renderStats_ = tools.openRenderStats(active->root);
    } else if (!config().showRenderStats && renderStats_) {
        QVWidget* window = renderStats_.get();
        renderStats_ = nullptr;
        if (tools.closeRenderStats) tools.closeRenderStats(window);
    }
}

void UIContext::layoutViewports() {
    perFrame.emit();
    upkeepRenderStats();
    layoutAnimating_ = false;
    viewports_.forEach([&](Viewport& v) {
        if (!v.root || !v.visible) return;
        v.root->layoutWindowTree();
        if (v.root->flags & QVWidget::kRepaintBits) v.needsRepaint = true;
        if (v.root->flags2 & QVWidget::kLayoutAnimating) layoutAnimating_ = true;
    });
}

void UIContext::update(uint32_t processFrame, bool forceScale) {
    if (inUpdate_) return;
    inUpdate_ = true;
    WidgetContext* previous = WidgetContext::current();
    WidgetContext::setCurrent(&widgets_);
    updateDpiScales(processFrame, forceScale);
    if (application_) application_->onFrame();
    async::RunLoop::current().pump();
    messageQueue_.processMessages();
    animations_.update();
    kinetic_.update(frameDelta_);
    widgets_.widgetAnimations().processDeferredDeletes();
    widgets_.processDeferredDeletes();
    widgets_.upkeepHover();
    widgets_.upkeepFocus();
    // Style contexts: compaction once per process frame.
    if (env_ && env_->processFrame() != env_->lastHandledFrame()) {
        env_->lastHandledFrame() = env_->processFrame();
        for (StyleContext* s : env_->styleContexts())
            if (s->needsCompaction()) s->bumpGeneration();
    }
    syncStyleScale();
    // Resolve styles: the active root first.
    QVWidget* activeRoot = viewports_.getActiveRoot();
    if (activeRoot) activeRoot->resolveStyle();
    viewports_.forEach([&](Viewport& v) {
        if (v.root && v.root != activeRoot) v.root->resolveStyle();
    });
    layoutViewports();
    // Contexts whose last reference went during the frame.
    if (env_) env_->destroyReleasedStyleContexts();
    // Hover follows widgets that the layout moved under a still pointer.
    widgets_.rehoverUnderStillPointer();
    paintViewports();
    updateCursor();
    computeWakeTime();
    widgets_.inputArrived = false;
    WidgetContext::setCurrent(previous);
    inUpdate_ = false;
}

void UIContext::updateCursor() {
    CursorRecord cursor;
    Viewport* viewport = nullptr;
    findPointerTarget(cursor, viewport);
    if (!env_) return;
    Core& core = env_->core();
    core.cursor = cursor;
    core.cursorViewport = viewport;
}

void UIContext::findPointerTarget(CursorRecord& cursor, Viewport*& viewport) {
    cursor = CursorRecord();
    viewport = viewports_.getActiveViewport();
    QVWidget* shown = widgets_.pointerTargetShown();
    if (!shown) return;
    WidgetContext* previous = WidgetContext::current();
    WidgetContext::setCurrent(&widgets_);
    widgets_.pointerCursor(cursor);
    WidgetContext::setCurrent(previous);
    viewport = viewports_.getViewportOfWidget(shown);
}

void UIContext::paintViewports() {
    uint32_t repaintFrames = env_ ? env_->core().repaintFrames : 1;
    settledMin_ = repaintFrames;
    repaintAll_ = false;
    painted_ = false;
    bool force = (env_ && env_->core().continuousRepaint) || requestedRepaintFrames_ > 0;
    bool frameNeeded = false;
    viewports_.forEach([&](Viewport& v) {
        if (!v.root || !v.visible || v.width <= 0 || v.height <= 0) return;
        bool needs = force || v.needsRepaint || v.layer == LayerTable::kNone || !layers_.isValid(v.layer) ||
                     v.root->needsRepaintFromCover();
        if (needs) {
            v.needsRepaint = true;
            v.settledFrames = 0;
            frameNeeded = true;
        } else if (v.settledFrames < repaintFrames) {
            frameNeeded = true;
        }
        settledMin_ = std::min(settledMin_, v.settledFrames);
    });
    if (!frameNeeded) return;
    ++frameNumber_;
    viewports_.forEach([&](Viewport& v) {
        if ((v.needsRepaint || v.settledFrames < repaintFrames) && v.root && v.visible && v.width > 0 &&
            v.height > 0) {
            paintViewport(v);
            painted_ = painted_ || v.painted;
        } else {
            v.needsRepaint = false;
            v.painted = false;
        }
    });
}

void UIContext::paintViewport(Viewport& v) {
    if (!layers_.isLive(v.layer)) v.layer = layers_.allocate();
    layers_.clearList(v.layer);
    layers_.stamp(v.layer, frameNumber_);
    DrawList* list = layers_.list(v.layer);
    const uint16_t dpi = Viewport::effectiveDpi(v);
    const UIConfig& c = config();
    lastPaint_.background = styleContext_ ? styleContext_->theme.defaultTextColor : kDefaultBackground;
    lastPaint_.noCache = !c.cacheDrawLists;
    lastPaint_.textRenderMode = qv::textRenderModeForSize(c, dpi);
    // The surface keeps its own clear colour: the theme's colour is the
    // text colour the paint pass starts from, not a background.
    if (env_) env_->fontRegistry().setScale(std::max(float(dpi) / 96.0f, 1.0f));
    v.lastPaintFrame = frameNumber_;
    v.needsRepaint = false;
    v.painted = true;
    // Without a drawing context the pass still runs (the trees settle),
    // into a list that records nothing.
    DrawList unrecorded;
    DrawList& target = list ? *list : unrecorded;
    // What the list holds is this frame's painting, recorded anew.
    target.contentKey = frameNumber_;
    target.layerFlags |= 1;
    PaintProps props;
    props.scale = float(dpi) / 96.0f;
    // Text that no style colours takes the theme's text colour.
    props.textColor = styleContext_ ? styleContext_->theme.defaultTextColor : kDefaultTextColor;
    props.textRenderMode = lastPaint_.textRenderMode;
    props.noLayerCaching = lastPaint_.noCache;
    v.root->paintRoot(target, props);
    afterPaint.emit(v.layer, &v);
    if (application_) application_->onViewportPainted(v.layer, v);
    if (c.showFrameRate && developerOverlays().paintFrameCounter) {
        FrameCounterFigures figures;
        figures.fps = env_ ? env_->renderStats().fps : 0.0f;
        figures.frameDelta = frameDelta_;
        figures.frameNumber = frameNumber_;
        figures.continuousRepaint = env_ && env_->core().continuousRepaint;
        developerOverlays().paintFrameCounter(target, v, c.frameRatePosition, c.frameRateInsetX,
                                              c.frameRateInsetY, figures);
    }
    if (v.root->flags & QVWidget::kRepaintBits) {
        v.needsRepaint = true;
        repaintAll_ = true;
    }
    layers_.setValid(v.layer, true);
    uint32_t repaintFrames = env_ ? env_->core().repaintFrames : 1;
    if (v.settledFrames < repaintFrames) ++v.settledFrames;
}

namespace {
// The wait until `due`, rounded up to whole milliseconds: a wait that ends
// before it (less than a millisecond rounded down to 0) finds nothing due
// and the UI thread spins until it is. A nanosecond of rounding error in
// the difference is not a millisecond more.
int64_t msUntil(double due, double now) {
    return int64_t(std::ceil(std::max(due - now, 0.0) * 1000.0 - 1e-6));
}
} // namespace

void UIContext::computeWakeTime() {
    if (!env_) return;
    Core& core = env_->core();
    int32_t& timeout = core.wakeTimeout;
    bool anyVisible = false;
    viewports_.forEach([&](Viewport& v) { anyVisible = anyVisible || v.visible; });
    // Animations that move need every frame; resting ones only their end.
    const double animationDue = animations_.nextUpdateTime();
    if (anyVisible && (core.continuousRepaint || settledMin_ < core.repaintFrames || repaintAll_ ||
                       layoutAnimating_ || animationDue <= animationTime_ || kinetic_.isAnyActive())) {
        timeout = 0;
        return;
    }
    // The animation clock runs at the duration scale; a stopped clock ends nothing.
    const double scale = config().animationDurationScale;
    if (anyVisible && animationDue != AnimationManager::kNever && scale > 0.0) {
        const double ms = std::ceil((animationDue - animationTime_) / scale * 1000.0);
        timeout = int32_t(std::min<double>(timeout, ms));
    }
    int64_t timer = async::RunLoop::current().msUntilNextTimer();
    if (timer >= 0) timeout = int32_t(std::min<int64_t>(timeout, timer));
    double now = currentTime();
    if (repeatHead_ != kNoEntry)
        timeout = int32_t(std::min<int64_t>(timeout, msUntil(repeats_[repeatHead_].due, now)));
    double t = messageQueue_.nextDueTime();
    if (std::fabs(t - 2147483647.0) > 2147483647.0 * 0x1p-52)
        timeout = int32_t(std::min<int64_t>(timeout, msUntil(t, now)));
}

namespace {
// The frame statistics' figures of the frame that just ended.
RendererFrameFigures lastFrameFigures(ProcessEnv& env) {
    RendererFrameFigures f;
    if (DrawContext* draw = DrawContext::current()) {
        const FrameStats& published = draw->getFrameStats();
        std::copy(std::begin(published.counters), std::end(published.counters), f.counters);
        const FrameDamageFigures& damage = draw->getFrameDamage();
        f.damagedPixels = damage.pixels;
        f.damageRects = damage.rects;
        f.wholeFrame = damage.whole;
        std::copy(std::begin(damage.bounds), std::end(damage.bounds), f.damageBounds);
    }
    // A viewport keeps its painted mark through updates that paint nothing.
    for (uint16_t i = 0; i < env.uiContextCount(); ++i)
        if (UIContext* c = env.uiContextAt(i); c && c->paintedLastUpdate())
            c->viewports().forEach([&](Viewport& v) { f.lists += v.painted ? 1 : 0; });
    f.waitMs = env.core().wakeTimeout;
    return f;
}
} // namespace

// The record that the overlays show: the draw context's counters of the
// last frame and the average frame rate.
static void fillRenderStats(ProcessEnv& env, const RendererFrameFigures& figures) {
    RenderStats& s = env.renderStats();
    const uint32_t* c = figures.counters;
    s.commandBytesAllocated = c[kStatCmdReserved];
    s.commandBytesUsed = c[kStatCmdUsed];
    s.vertexBytesAllocated = c[kStatPoolBytes];
    s.vertexBytesUsed = c[kStatVertexUpload];
    s.indexBytesAllocated = c[kStatIndexBytes];
    s.indexBytesUsed = c[kStatIndexUpload];
    s.drawCalls = c[kStatDraws];
    s.triangles = c[kStatTriangles];
    const double average = env.averageDelta();
    s.fps = average > 0 ? float(1.0 / average) : 0.0f;
}

// The largest "Min atlas size" of the UI contexts (0 without one).
static int32_t largestMinAtlasSize(ProcessEnv& env) {
    int32_t side = 0;
    for (uint16_t i = 0; i < env.uiContextCount(); ++i)
        if (UIContext* c = env.uiContextAt(i)) side = std::max(side, int32_t(c->config().minAtlasSize));
    return side;
}

void processInputQueue(ProcessEnv& env) {
    const RendererFrameFigures figures = lastFrameFigures(env);
    fillRenderStats(env, figures);
    env.core().takeFrameSample(&figures);
    beginWakeFrame();
    UIContext* previous = currentUIContext();
    for (uint16_t i = 0; i < env.uiContextCount(); ++i)
        if (UIContext* c = env.uiContextAt(i)) {
            setCurrentUIContext(c);
            c->syncViewports();
        }
    // The queued input goes to the widget trees first: the clocks move and
    // gamepad repeats are posted after it (a release queued when its repeat
    // falls due disarms the repeat before it fires; the repeats posted now
    // wait in the queue for the next frame).
    env.core().drainInputQueue();
    uint32_t frame = ++env.processFrameCounter();
    for (uint16_t i = 0; i < env.uiContextCount(); ++i)
        if (UIContext* c = env.uiContextAt(i)) {
            setCurrentUIContext(c);
            c->advanceTime(frame);
        }
    // The frame boundary of the offscreen targets: what went unused goes.
    getRenderGlobals().evictUnused();
    // Nothing is drawn into an atlas page smaller than a context asks for.
    if (DrawContext* draw = DrawContext::current()) draw->atlas().growToAtLeast(largestMinAtlasSize(env));
    for (uint16_t i = 0; i < env.uiContextCount(); ++i)
        if (UIContext* c = env.uiContextAt(i)) c->lowerRepaintFrames();
    Core& core = env.core();
    core.wakeTimeout = Core::kNoWakeTimeout;
    core.nextWaitMs = Core::kNoWakeTimeout;
    uint32_t quits = 0;
    // Every context's update writes its cursor; the back end shows the one
    // of the context the latest pointer or touch input went to.
    const WidgetContext* active =
        core.activeContext < core.contexts.size() ? core.contexts[core.activeContext] : nullptr;
    CursorRecord cursor;
    Viewport* cursorViewport = nullptr;
    bool cursorKept = false;
    for (uint16_t i = 0; i < env.uiContextCount(); ++i)
        if (UIContext* c = env.uiContextAt(i)) {
            setCurrentUIContext(c);
            c->update(frame, frame < 2);
            if (c->quitRequested()) {
                ++quits;
                continue;
            }
            if (&c->widgets() == active) {
                cursor = core.cursor;
                cursorViewport = core.cursorViewport;
                cursorKept = true;
            } else if (!cursorKept && !cursorViewport) {
                // Without an active context: no cursor, meant for the
                // first context's viewport.
                cursorViewport = core.cursorViewport;
            }
        }
    core.cursor = cursor;
    core.cursorViewport = cursorViewport;
    // Sized fonts nobody used for 240 frames give their glyphs back and go,
    // and with them the faces no font holds any more.
    env.fontRegistry().updateGlyphCaches(frame);
    env.fontRegistry().collectUnusedFaces();
    // Every context has run: the atlas compacts away what was released.
    if (DrawContext* draw = DrawContext::current(); draw && draw->atlas().deadCount() != 0)
        draw->atlas().repack();
    // Forced and continuous frames, quit counts and the input-method area.
    core.finishContextFrames(quits);
    if (core.nextWaitMs == 0) core.wakeTimeout = 0;
    endWakeFrame(core.wakeTimeout);
    setCurrentUIContext(previous);
}

} // namespace qv
