// The frame step of a UI context: the clock step before input is
// dispatched, and the update after it, which runs the posted work,
// messages and animations, keeps hover and focus valid, restyles, lays out
// and paints the viewports, picks the cursor and lowers the wake timeout.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/process_env.h"
#include "app/ui_context.h"
#include "base/run_loop.h"
#include "base/wake_up.h"
#include "devtools/render_stats_window.h"

namespace qv {

void UIContext::advanceTime(uint32_t /*processFrame*/) {
    if (inUpdate_) return;
    double envDelta = env_ ? env_->frameDelta() : 1.0 / 60.0;
    double delta = config_.animationDurationScale * envDelta;
    frameDelta_ = delta;
    animationTime_ = std::fma(config_.animationDurationScale, envDelta, animationTime_);
    syncViewports();
    fireGamepadRepeats();
    if (viewports_.activeId() != viewports_.announcedId()) {
        uint16_t previous = viewports_.announcedId();
        activeViewportChanged.emit(viewports_.activeId(), previous);
        viewports_.setAnnouncedId(viewports_.activeId());
    }
}

void UIContext::syncViewports() {
    std::vector<uint16_t> closing;
    viewports_.forEach([&](FrameViewport& v) {
        if (v.closing) {
            closing.push_back(v.id);
            return;
        }
        if (!v.root) return;
        WidgetRect r = v.clientRect();
        if (!(r == v.root->rect)) {
            v.root->setRect(r);
            v.dirty = true;
        }
    });
    std::sort(closing.begin(), closing.end());
    for (uint16_t id : closing) viewports_.destroyViewport(viewports_.getViewportById(id));
}

void UIContext::fireGamepadRepeats() {
    double now = currentTime();
    while (repeatHead_ != kNoEntry && now > repeats_[repeatHead_].due) {
        int index = repeatHead_;
        queuedKeys_.push_back({viewports_.activeId(), uint16_t(kFirstGamepadKey + index)});
        unlinkRepeat(index);
        linkRepeat(index, now + config_.gamepadRepeatInterval);
    }
}

void UIContext::updateDpiScales(uint32_t /*processFrame*/, bool force) {
    float largest = 0.0f;
    viewports_.forEach([&](FrameViewport& v) {
        largest = std::max(largest, float(FrameViewport::effectiveDpi(v)) * (1.0f / 96.0f));
    });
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
    viewports_.forEach([&](FrameViewport& v) {
        if (v.root) v.root->setScale(float(FrameViewport::effectiveDpi(v)) * (1.0f / 96.0f), force);
    });
}

void UIContext::syncStyleScale() {
    StyleContext* s = styleContext_;
    if (!s || s->counter != styleCounterSeen_) return;
    if (s->counter != styleCounterRepaired_) scaleRepairAttempts_ = 0;
    float requested = s->requestedScale();
    if (requested == 0.0f || requested == s->currentScale) {
        scaleRepairAttempts_ = 0;
        return;
    }
    if (scaleRepairAttempts_ >= 4) return;
    s->currentScale = requested;
    s->refreshVariables();
    ++scaleRepairAttempts_;
    styleCounterRepaired_ = s->counter;
}

void UIContext::layoutViewports() {
    perFrame.emit();
    FrameViewport* active = viewports_.getActiveViewport();
    if (config_.showRenderStats && !renderStats_ && active && active->root) {
        renderStats_ = new RenderStatsWindow();
        renderStats_->parent = active->root;
        renderStats_->setRect(active->clientRect());
    } else if (!config_.showRenderStats && renderStats_) {
        renderStats_->close();
        delete renderStats_;
        renderStats_ = nullptr;
    }
    layoutAnimating_ = false;
    viewports_.forEach([&](FrameViewport& v) {
        if (!v.root || !v.visible) return;
        v.root->layoutWindowTree();
        if (v.root->flags & FrameWidget::kRepaintBits) v.dirty = true;
        if (v.root->flags2 & FrameWidget::kLayoutAnimating) layoutAnimating_ = true;
    });
}

void UIContext::update(uint32_t processFrame, bool forceScale) {
    if (inUpdate_) return;
    inUpdate_ = true;
    updateDpiScales(processFrame, forceScale);
    if (application_) application_->onFrame();
    async::RunLoop::current().pump();
    messageQueue_.processMessages();
    animations_.update();
    kinetic_.update();
    widgetAnimations_.processDeferredDeletes();
    // Hover and focus upkeep belong to the owner of the roles.
    if (inputRoles) inputRoles->upkeepRoles();
    // Style contexts: compaction once per process frame.
    if (env_ && env_->processFrame() != env_->lastHandledFrame()) {
        env_->lastHandledFrame() = env_->processFrame();
        for (StyleContext* s : env_->styleContexts())
            if (s->needsCompaction()) s->bumpGeneration();
    }
    syncStyleScale();
    // Resolve styles: the active root first.
    FrameWidget* activeRoot = viewports_.getActiveRoot();
    if (activeRoot) activeRoot->resolveStyle();
    viewports_.forEach([&](FrameViewport& v) {
        if (v.root && v.root != activeRoot) v.root->resolveStyle();
    });
    layoutViewports();
    paintViewports();
    if (env_) {
        CursorRecord cursor;
        FrameViewport* viewport = nullptr;
        findPointerTarget(cursor, viewport);
        env_->core().cursor = cursor;
        env_->core().frameCursorViewport = viewport;
    }
    computeWakeTime();
    inUpdate_ = false;
}

void UIContext::findPointerTarget(CursorRecord& cursor, FrameViewport*& viewport) {
    cursor = CursorRecord();
    if (inputRoles) inputRoles->pointerCursor(cursor);
    viewport = viewports_.getActiveViewport();
}

void UIContext::paintViewports() {
    uint32_t repaintFrames = env_ ? env_->core().repaintFrames : 1;
    settledMin_ = repaintFrames;
    repaintAll_ = false;
    painted_ = false;
    bool force = (env_ && env_->core().continuousRepaint) || requestedRepaintFrames_ > 0;
    bool frameNeeded = false;
    viewports_.forEach([&](FrameViewport& v) {
        if (!v.root || !v.visible || v.width <= 0 || v.height <= 0) return;
        bool needs = force || v.dirty || v.layer == LayerTable::kNone || !layers_.isValid(v.layer) ||
                     v.root->anyWindowNeedsRepaint();
        if (needs) {
            v.dirty = true;
            v.settledFrames = 0;
            frameNeeded = true;
        } else if (v.settledFrames < repaintFrames) {
            frameNeeded = true;
        }
        settledMin_ = std::min(settledMin_, v.settledFrames);
    });
    if (!frameNeeded) return;
    ++frameNumber_;
    viewports_.forEach([&](FrameViewport& v) {
        if ((v.dirty || v.settledFrames < repaintFrames) && v.root && v.visible && v.width > 0 &&
            v.height > 0) {
            paintViewport(v);
            painted_ = painted_ || v.painted;
        } else {
            v.dirty = false;
            v.painted = false;
        }
    });
}

void UIContext::paintViewport(FrameViewport& v) {
    if (!layers_.isLive(v.layer)) v.layer = layers_.allocate();
    layers_.clearList(v.layer);
    layers_.stamp(v.layer, frameNumber_);
    uint16_t dpi = FrameViewport::effectiveDpi(v);
    lastPaint_.background = styleContext_ ? styleContext_->theme.background : kDefaultBackground;
    lastPaint_.noCache = !config_.cacheDrawLists;
    lastPaint_.textRenderMode = qv::textRenderModeForSize(dpi);
    if (env_) env_->fontRegistry().setScale(std::max(float(dpi) / 96.0f, 1.0f));
    v.lastPaintFrame = frameNumber_;
    v.dirty = false;
    v.painted = true;
    v.root->paintRoot(v.layer);
    afterPaint.emit(v.layer, &v);
    if (application_) application_->onViewportPainted(v.layer, v);
    if (config_.showFrameRate)
        paintFrameCounterOverlay(v.layer, v, config_.frameRatePosition, config_.frameRateInsetX,
                                 config_.frameRateInsetY);
    if (v.root->flags & FrameWidget::kRepaintBits) {
        v.dirty = true;
        repaintAll_ = true;
    }
    layers_.setValid(v.layer, true);
    uint32_t repaintFrames = env_ ? env_->core().repaintFrames : 1;
    if (v.settledFrames < repaintFrames) ++v.settledFrames;
}

void UIContext::computeWakeTime() {
    if (!env_) return;
    Core& core = env_->core();
    int32_t& timeout = core.wakeTimeout;
    bool anyVisible = false;
    viewports_.forEach([&](FrameViewport& v) { anyVisible = anyVisible || v.visible; });
    if (anyVisible && (core.continuousRepaint || settledMin_ < core.repaintFrames || repaintAll_ ||
                       layoutAnimating_ || animations_.hasRunning() || kinetic_.isAnyActive())) {
        timeout = 0;
        return;
    }
    int64_t timer = async::RunLoop::current().msUntilNextTimer();
    if (timer >= 0) timeout = int32_t(std::min<int64_t>(timeout, timer));
    double now = currentTime();
    if (repeatHead_ != kNoEntry) {
        int64_t d = int64_t(std::trunc(std::max(repeats_[repeatHead_].due - now, 0.0) * 1000.0));
        if (d >= 0) timeout = int32_t(std::min<int64_t>(timeout, d));
    }
    double t = messageQueue_.nextDueTime();
    if (std::fabs(t - 2147483647.0) > 2147483647.0 * 0x1p-52) {
        int64_t d = int64_t(std::trunc(std::max(t - now, 0.0) * 1000.0));
        timeout = int32_t(std::min<int64_t>(timeout, d));
    }
}

void processInputQueue(ProcessEnv& env) {
    beginWakeFrame();
    uint32_t frame = ++env.processFrameCounter();
    UIContext* previous = currentUIContext();
    for (uint16_t i = 0; i < env.uiContextCount(); ++i)
        if (UIContext* c = env.uiContextAt(i)) {
            setCurrentUIContext(c);
            c->advanceTime(frame);
        }
    // Queued input events are dispatched here by the widget core.
    for (uint16_t i = 0; i < env.uiContextCount(); ++i)
        if (UIContext* c = env.uiContextAt(i)) c->lowerRepaintFrames();
    env.core().wakeTimeout = Core::kNoWakeTimeout;
    for (uint16_t i = 0; i < env.uiContextCount(); ++i)
        if (UIContext* c = env.uiContextAt(i)) {
            setCurrentUIContext(c);
            c->update(frame, frame < 2);
        }
    endWakeFrame(env.core().wakeTimeout);
    setCurrentUIContext(previous);
}

} // namespace qv
