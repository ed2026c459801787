/*
 * Runs widget animations and reports their progress to the widgets they target. An animation
 * registers itself with the current context's manager when constructed and leaves that list when
 * destroyed. Start, update and stop callbacks then write opacity, rectangle, transform or value
 * into the target, or call a user callback. Managers on one thread are chained in a list, so that
 * a widget's animations can be ended whichever manager holds them. Widgets due to be deleted or
 * detached are queued, and the queues are worked off in a separate pass.
 */
#include "ui/core/widget_animation.h"

#include "ui/core/widget_context.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int32_t roundAway(double v) {
    return int32_t(v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}

// Aborts in whichever manager runs it (another context's, too), so a
// running animation always gets its stop before it goes.
void abortWithDelete(WidgetAnimationObject* a) {
    AnimationManager::abortAnywhere(a);
}

} // namespace

// ---- the manager ----

namespace {
// Head of this thread's chain of live managers, linked through nextOnThread_ without owning them.
thread_local WidgetAnimationManager* tManagers = nullptr;
} // namespace

WidgetAnimationManager::WidgetAnimationManager(WidgetContext* owner) : owner_(owner) {
    nextOnThread_ = tManagers;
    tManagers = this;
    dyingSlot_.setCallback([](QVWidget* w, uint8_t* veto) { dyingHook(w, veto); });
    addedSlot_.setCallback(
        [](QVWidget* parent, QVWidget* child, int32_t info) { addedHook(parent, child, info); });
}

WidgetAnimationManager::~WidgetAnimationManager() {
    // The order matters: the slots go first so that the deferred removals and deletes below no
    // longer reach this manager's hooks.
    dyingSlot_.disconnect();
    addedSlot_.disconnect();
    processDeferredDeletes();
    // Surviving animations lose their back pointer, so their destructors skip the erase from a
    // list that no longer exists.
    for (WidgetAnimationObject* a : animations_) a->manager_ = nullptr;
    animations_.clear();
    // Walking a pointer to the link lets the head and a middle entry be unlinked the same way.
    for (WidgetAnimationManager** at = &tManagers; *at; at = &(*at)->nextOnThread_)
        if (*at == this) {
            *at = nextOnThread_;
            break;
        }
}

WidgetAnimationManager& WidgetAnimationManager::current() {
    if (WidgetContext* c = WidgetContext::current()) return c->widgetAnimations();
    // Without a current context, animations register with a per-thread spare that has no owner.
    static thread_local WidgetAnimationManager spare(nullptr);
    return spare;
}

void WidgetAnimationManager::connectSignals() {
    // A manager without an owner has no signals to connect, so the spare one never runs the show
    // and hide hooks.
    if (!owner_) return;
    owner_->widgetDying.connect(dyingSlot_);
    owner_->childAdded.connect(addedSlot_);
}

template <class Match> void WidgetAnimationManager::abortMatching(QVWidget* widget, Match&& match) {
    if (!widget) return;
    // Aborting runs callbacks that may end other animations: walk a copy and
    // skip entries that have gone meanwhile.
    const std::vector<WidgetAnimationObject*> snapshot = animations_;
    for (WidgetAnimationObject* a : snapshot) {
        // The lookup compares pointers only and must come before a->target is read, since the
        // snapshot entry may already be destroyed.
        if (std::find(animations_.begin(), animations_.end(), a) == animations_.end()) continue;
        if (a->target != widget || !match(a)) continue;
        abortWithDelete(a);
    }
}

void WidgetAnimationManager::abortAnimationsOf(QVWidget* widget, jx::TypeId type) {
    // A null type matches every animation of the widget.
    abortMatching(widget, [type](const WidgetAnimationObject* a) { return !type || a->isOfTypeId(type); });
}

void WidgetAnimationManager::abortAnimationsWithId(QVWidget* widget, QVID id) {
    abortMatching(widget, [id](const WidgetAnimationObject* a) { return a->id == id; });
}

void WidgetAnimationManager::finishAnimationsOf(QVWidget* widget) {
    abortAnimationsOf(widget, nullptr);
}

// Ends the widget's animations in the current manager first, then in each other manager on this
// thread that still has one.
void WidgetAnimationManager::finishAnimationsEverywhere(QVWidget* widget) {
    if (!widget) return;
    current().finishAnimationsOf(widget);
    // The callbacks of an abort may end a context: walk a copy and skip
    // managers that have gone meanwhile.
    std::vector<WidgetAnimationManager*> managers;
    for (WidgetAnimationManager* m = tManagers; m; m = m->nextOnThread_) managers.push_back(m);
    for (WidgetAnimationManager* m : managers) {
        bool live = false;
        // Compares addresses against the live chain, so m is dereferenced only once it is known to
        // still exist.
        for (WidgetAnimationManager* at = tManagers; at && !live; at = at->nextOnThread_) live = at == m;
        if (live && m->findAnimation(widget)) m->finishAnimationsOf(widget);
    }
}

// Returns the earliest registered match, or null when there is none; a null type accepts any.
WidgetAnimationObject* WidgetAnimationManager::findAnimation(QVWidget* widget, jx::TypeId type) const {
    for (WidgetAnimationObject* a : animations_)
        if (a->target == widget && (!type || a->isOfTypeId(type))) return a;
    return nullptr;
}

void WidgetAnimationManager::deleteAfterAnimations(QVWidget* widget) {
    if (widget) deleteList_.emplace_back(widget);
}

void WidgetAnimationManager::removeAfterAnimations(QVWidget* widget) {
    if (widget) removeList_.emplace_back(widget);
}

void WidgetAnimationManager::processDeferredDeletes() {
    // Entries appended while the pass runs are handled in the same pass.
    for (size_t i = 0; i < deleteList_.size(); ++i) {
        QVWidget* w = deleteList_[i].get();
        if (!w) continue;
        // The widget is detached from its parent before it is deleted.
        if (w->parent) w->parent->removeChild(w, 0);
        delete w;
    }
    deleteList_.clear();
    // These widgets are only detached, never deleted here. They come after the delete list, so a
    // widget queued for deletion during this loop waits for the next pass.
    for (size_t i = 0; i < removeList_.size(); ++i) {
        QVWidget* w = removeList_[i].get();
        if (w && w->parent) w->parent->removeChild(w, 0);
    }
    removeList_.clear();
}

void WidgetAnimationManager::dyingHook(QVWidget* widget, uint8_t* veto) {
    // A hide animation that starts sets bit 0 of the veto and leaves the other bits as they were.
    if (widget && veto && widget->animateHide()) *veto |= 1;
}

void WidgetAnimationManager::addedHook(QVWidget*, QVWidget* child, InvokeInfo info) {
    // An info value of 1 adds the child without its show animation.
    if (child && info != 1) child->animateShow();
}

// ---- the objects ----

WidgetAnimationObject::WidgetAnimationObject(QVWidget* widget)
    : target(widget), manager_(&WidgetAnimationManager::current()) {
    manager_->animations_.push_back(this);
}

WidgetAnimationObject::~WidgetAnimationObject() {
    if (!manager_) return;
    auto& v = manager_->animations_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void WidgetAnimationObject::notifyStop(bool aborted) {
    // The target hears of the stop first; the base notification follows even when there is no
    // target.
    if (target) {
        WidgetEventAnimationStop event;
        event.animation = this;
        event.aborted = aborted;
        QVWidget::invokeEvent(target, event);
    }
    AnimationObject::notifyStop(aborted);
}

WidgetAnimationOpacity::WidgetAnimationOpacity(QVWidget* widget, float f, float t, bool del)
    : WidgetAnimationObject(widget), deleteAfter(del ? 1 : 0), from(f), to(t) {}

void WidgetAnimationOpacity::onAnimationStart() {
    if (!target) return;
    target->invalidate();
    target->setOpacity(from);
}

void WidgetAnimationOpacity::onAnimationUpdate(double p) {
    // Linear blend from + p * (to - from): going from 1 to 0.5, p = 0.5 gives 0.75.
    if (target) target->setOpacity(std::fma(float(p), to - from, from));
}

void WidgetAnimationOpacity::onAnimationStop(bool aborted) {
    if (!target) return;
    // The end opacity is applied even on abort, but only a completed run queues the widget for
    // deletion.
    target->setOpacity(to);
    if (deleteAfter && !aborted) WidgetAnimations::deleteAfterAnimations(target);
}

WidgetAnimationRect::WidgetAnimationRect(QVWidget* widget, const jx::Rect& f, const jx::Rect& t)
    : WidgetAnimationObject(widget), from(f), to(t) {}

// Builds an animation relative to the widget's own rectangle. from and to stay empty here and, for
// the slide modes, are filled in by the first update.
WidgetAnimationRect* WidgetAnimationRect::rectTo(QVWidget* widget, const jx::Rect& d, int32_t m) {
    auto* a = new WidgetAnimationRect(widget, {}, {});
    a->delta = d;
    a->mode = m;
    return a;
}

void WidgetAnimationRect::onAnimationStart() {
    if (!target) return;
    target->invalidate();
    // The slide modes have no start rectangle yet, so writing from here would collapse the widget
    // to an empty one.
    if (mode == kEdges || mode == kCentred) target->setRect(from);
}

void WidgetAnimationRect::onAnimationUpdate(double p) {
    if (!target) return;
    if (mode == kSlideOut || mode == kSlideIn) {
        const jx::Rect r = target->rect;
        // An all-zero rectangle gives no position to slide from or to. The abort may end this
        // object, so the method returns without touching it again.
        if (r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0) {
            abortWithDelete(this);
            return;
        }
        from = to = r;
        // The current rectangle is one end and the shifted copy the other. With x = 10 and delta.x
        // = 100, kSlideOut runs from 10 to 110 and kSlideIn from 110 to 10. Switching to kEdges
        // makes this happen only once.
        jx::Rect& moved = mode == kSlideOut ? to : from;
        moved = {moved.x + delta.x, moved.y + delta.y, moved.width + delta.width,
                 moved.height + delta.height};
        mode = kEdges;
    }
    jx::Rect r;
    if (mode == kEdges) {
        auto lerp = [p](double a, double b) { return a + p * (b - a); };
        r.x = roundAway(lerp(from.x, to.x));
        r.y = roundAway(lerp(from.y, to.y));
        // Rounds the right edge and subtracts x, rather than rounding the width by itself. From x
        // 0, width 10 to x 5, width 15 at p = 0.5, x is 3, the right edge 15 and the width 12; a
        // width rounded alone would be 13 and push the edge to 16. Adding as double avoids integer
        // overflow.
        r.width = roundAway(lerp(double(from.x) + from.width, double(to.x) + to.width)) - r.x;
        r.height = roundAway(lerp(double(from.y) + from.height, double(to.y) + to.height)) - r.y;
    } else {
        // Blends the centre and the two half sizes separately, so an unchanged size stays constant
        // while the widget moves. From position 0, size 10 to position 20, size 20 at p = 0.5: l
        // is -8, the centre 17.5 rounds to 18, so pos is 10 and size is 8 + 8 = 16. For odd sizes
        // the far half takes the extra unit.
        auto axis = [p](int32_t fp, int32_t fs, int32_t tp, int32_t ts, int32_t& pos, int32_t& size) {
            const int32_t hf = fs / 2, ht = ts / 2;
            const int32_t l = roundAway(-hf + p * (-ht + hf));
            const double c = (fp + hf) + p * ((tp + ht) - (fp + hf));
            pos = l + roundAway(c);
            size = roundAway((fs - hf) + p * ((ts - ht) - (fs - hf))) - l;
        };
        axis(from.x, from.width, to.x, to.width, r.x, r.width);
        axis(from.y, from.height, to.y, to.height, r.y, r.height);
    }
    target->setRect(r);
}

void WidgetAnimationRect::onAnimationStop(bool) {
    if (!target) return;
    // Only kEdges snaps to its end. A slide stopped before its first update still has an empty to,
    // which must not be applied.
    if (mode == kEdges) target->setRect(to);
    target->invalidate();
    target->invalidateLayout(3, true);
}

WidgetAnimationRenderTransform::WidgetAnimationRenderTransform(QVWidget* widget, const RenderTransform& f,
                                                               const RenderTransform& t, bool h)
    : WidgetAnimationObject(widget), from(f), to(t), hide(h ? 1 : 0) {}

void WidgetAnimationRenderTransform::onAnimationStart() {
    if (!target) return;
    RenderTransform r = from;
    r.scale = std::max(r.scale, 0.0f);
    target->setRenderTransform(r);
}

void WidgetAnimationRenderTransform::onAnimationUpdate(double p) {
    if (!target) return;
    const float q = float(p);
    auto mix = [q](float a, float b) { return a + q * (b - a); };
    RenderTransform r;
    // The clamp keeps the scale from going negative, for instance when p goes beyond 1 on the way
    // to 0.
    r.scale = std::max(mix(from.scale, to.scale), 0.0f);
    r.rotation = mix(from.rotation, to.rotation);
    r.translateX = mix(from.translateX, to.translateX);
    r.translateY = mix(from.translateY, to.translateY);
    r.originX = mix(from.originX, to.originX);
    r.originY = mix(from.originY, to.originY);
    target->setRenderTransform(r);
}

void WidgetAnimationRenderTransform::onAnimationStop(bool aborted) {
    if (!target) return;
    // A completed run that deletes its widget leaves the last transform in place and skips the
    // hide. Every other stop, aborts included, applies the end transform.
    if (deleteAfter && !aborted) {
        WidgetAnimations::deleteAfterAnimations(target);
        return;
    }
    target->setRenderTransform(to);
    if (hide) target->setVisibility(QVWidget::kGone);
}

// Adds delta to the target's value in steps instead of setting absolute values, so changes made by
// others during the run are kept.
WidgetAnimationValueDelta::WidgetAnimationValueDelta(QVWidget* widget, double d)
    : WidgetAnimationObject(widget), delta(d) {}

void WidgetAnimationValueDelta::onAnimationStart() {
    lastProgress = 0;
    carried = 0;
}

double WidgetAnimationValueDelta::getTargetValue() const {
    return target ? target->getValueDouble() : 0.0;
}
void WidgetAnimationValueDelta::setTargetValue(double value) {
    if (target) target->setValueDouble(value);
}

void WidgetAnimationValueDelta::onAnimationUpdate(double p) {
    if (!target || p == lastProgress) return;
    // With delta 10 and a target that truncates to integers, p = 0.25 asks for 2.5, gets 2 and
    // carries 0.5; p = 0.5 then asks for 3 and the total is 5.
    const double step = (p - lastProgress) * delta + carried;
    lastProgress = p;
    const double before = getTargetValue();
    setTargetValue(before + step);
    // Reading the value back shows how much of the step the target really accepted.
    const double taken = getTargetValue() - before;
    // Keep what truncation lost for the next step; a value held at a limit
    // does not pile up a debt.
    const double rest = step - taken;
    carried = std::fabs(rest) < 1.0 ? rest : 0.0;
}

// The callable gets 0 at the start, p on each update and 1 when the run completes; an abort makes
// no final call.
WidgetAnimationCallback::WidgetAnimationCallback(QVWidget* widget, Callable c)
    : WidgetAnimationObject(widget), callable(std::move(c)) {}

void WidgetAnimationCallback::onAnimationStart() {
    if (callable) callable(this, 0.0);
}

void WidgetAnimationCallback::onAnimationUpdate(double p) {
    if (callable) callable(this, p);
}

void WidgetAnimationCallback::onAnimationStop(bool aborted) {
    if (callable && !aborted) callable(this, 1.0);
}

} // namespace qv

namespace qv {

// Covers every manager on the calling thread, not just the current context's.
void WidgetServices::finishAnimationsOf(QVWidget* widget) {
    WidgetAnimationManager::finishAnimationsEverywhere(widget);
}

} // namespace qv
