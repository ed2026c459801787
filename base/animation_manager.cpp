/*
 * Steps the animations in each manager's running list and links the managers in a chain, so that
 * an animation can be found in whichever one runs it. startAnimation puts an object on the list;
 * update computes its progress and, at the end, unlinks it, notifies and deletes it. Callbacks may
 * restart, abort or delete the animation being stepped, and the generation number, inUpdate_ and
 * deleteRequested_ tell update what happened. The current manager and the instant scopes are per
 * thread, while the chain is shared without a lock.
 */
#include "base/animation_manager.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace {
AnimationManager* gManagers = nullptr; // newest first
// Armed instant scopes per thread, so endInstantAnimations matches its begin.
thread_local std::vector<bool> tInstantScopes;
} // namespace

AnimationObject::~AnimationObject() {
    // Listeners are not owned; unlink them so they do not point at a dead list.
    while (AnimationListener* l = listeners_.first()) listeners_.remove(l);
}

void AnimationObject::notifyStop(bool aborted) {
    onAnimationStop(aborted);
    if (stopCallback_) stopCallback_(this, aborted);
    jx::LinkListOf<AnimationListener>::Iterator it(listeners_);
    while (AnimationListener* l = it.next()) l->onAnimationStop(this, aborted);
}

// Keeps the pointer and reads it anew for each now(), so the clock must outlive the manager.
AnimationManager::AnimationManager(const double* clock) : clock_(clock) {
    next_ = gManagers;
    gManagers = this;
}

// Aborts while still in the chain, so stop callbacks can find this manager. The walk holds the
// address of the pointer to change, which handles the head and later entries alike.
AnimationManager::~AnimationManager() {
    abortAll();
    for (AnimationManager** at = &gManagers; *at; at = &(*at)->next_)
        if (*at == this) {
            *at = next_;
            break;
        }
}

// update still reads the object after its callbacks return, so a deletion asked for from inside
// them is only noted and update carries it out. A restart in the meantime cancels it.
void AnimationManager::destroy(AnimationObject* animation) {
    if (animation->inUpdate_)
        animation->deleteRequested_ = true;
    else
        delete animation;
}

namespace {
// Counts a callback round on its manager for as long as it runs.
struct CallbackScope {
    int32_t& depth;
    explicit CallbackScope(int32_t& d) : depth(d) { ++depth; }
    ~CallbackScope() { --depth; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};
} // namespace

void AnimationManager::notifyStart(AnimationObject* a) {
    CallbackScope scope(callbackDepth_);
    a->onAnimationStart();
    jx::LinkListOf<AnimationListener>::Iterator it(a->listeners_);
    while (AnimationListener* l = it.next()) l->onAnimationStart(a);
}

void AnimationManager::notifyStop(AnimationObject* a, bool aborted) {
    CallbackScope scope(callbackDepth_);
    a->notifyStop(aborted);
}

void AnimationManager::startAnimation(AnimationObject* a, int32_t curve, double duration, int32_t mode,
                                      double delay) {
    if (!a) return;
    // The list is taken from the link itself because it may belong to another manager. Unlinking
    // comes before the notification, so stop callbacks see the animation as no longer running.
    if (a->jx::LinkOf<AnimationObject>::isLinked()) {
        static_cast<jx::LinkList*>(a->jx::LinkOf<AnimationObject>::list)
            ->remove(static_cast<jx::LinkOf<AnimationObject>*>(a));
        notifyStop(a, true);
    }
    if (instantDepth_ > 0) duration = 0.0;
    a->startOnFirstUpdate_ = mode == kStartOnFirstUpdate;
    a->startTime_ = now() + (mode == kStartAfterDelay ? delay : 0.0);
    a->duration_ = std::max(duration, 0.0);
    // std::max returns its first argument when the comparison fails, so a NaN passes through the
    // line above.
    if (!(a->duration_ >= 0.0)) a->duration_ = 0.0; // NaN
    a->curve_ = jx::easingFunction(curve);
    // Lets update recognise a restart made by the callbacks of the very step it is in.
    ++a->generation_;
    a->deleteRequested_ = false;
    a->resting_ = false;
    a->updatedSinceStart_ = false;
    running_.addLast(a);
    notifyStart(a);
}

void AnimationManager::startAnimationWithCurve(AnimationObject* a, jx::EasingFunction curve, double duration,
                                               int32_t mode, double delay) {
    // The start callbacks run inside this call, before the given curve is stored. A null curve
    // keeps the one chosen here.
    startAnimation(a, 9, duration, mode, delay);
    if (a && curve) a->curve_ = curve;
}

void AnimationManager::update() {
    struct Stepping {
        int32_t& depth;
        explicit Stepping(int32_t& d) : depth(d) { ++depth; }
        ~Stepping() { --depth; }
    } stepping(updating_);
    // Read once, so all animations in this round are stepped to the same time.
    double t = now();
    jx::LinkListOf<AnimationObject>::Iterator it(running_);
    while (AnimationObject* a = it.next()) {
        if (a->startOnFirstUpdate_) {
            a->startTime_ = t;
            a->startOnFirstUpdate_ = false;
        }
        double p;
        if (a->duration_ > 0.0) {
            // Started at 10 with a duration of 0.5, time 10.2 gives 0.4 and 10.7 is capped at 1.
            // During a start delay the quotient is negative and is held at 0.
            p = (t - a->startTime_) / a->duration_;
            p = p > 1.0 ? 1.0 : std::max(p, 0.0);
        } else {
            p = 1.0;
        }
        double eased = a->curve_ ? a->curve_(p) : p;
        uint32_t generation = a->generation_;
        a->inUpdate_ = true;
        a->updatedSinceStart_ = true;
        a->onAnimationUpdate(eased);
        {
            jx::LinkListOf<AnimationListener>::Iterator li(a->listeners_);
            while (AnimationListener* l = li.next()) l->onAnimationUpdate(a, eased);
        }
        a->inUpdate_ = false;
        if (a->deleteRequested_) {
            // The abort already unlinked it, but a stop callback may have started it again before
            // the deletion was noted.
            if (running_.contains(a)) running_.remove(a);
            delete a;
            continue;
        }
        // A callback aborted it without deletion or started it on another manager, so it is no
        // longer this manager's to finish.
        if (!running_.contains(a)) continue;
        // The end is judged by p, not by the eased value, which a curve may take past 1 early. A
        // changed generation means a new run has begun, which this step's p must not end.
        if (a->generation_ == generation && p >= 1.0) {
            running_.remove(a);
            notifyStop(a, false);
            delete a;
        }
    }
}

// At time 5, a resting animation ending at 5.3 and a delayed one starting at 5.1 give 5.1. One
// moving animation is enough to give 5.
double AnimationManager::nextUpdateTime() const {
    const double t = now();
    double next = kNever;
    for (jx::Link* link = running_.LinkList::first(); link; link = link->next) {
        const AnimationObject* a = jx::LinkOf<AnimationObject>::elementOf(link);
        // Not started yet: its first update fixes its timing.
        if (a->startOnFirstUpdate_) return t;
        if (a->resting_) {
            next = std::min(next, a->startTime_ + a->duration_);
        } else if (a->updatedSinceStart_ && a->startTime_ > t) {
            // In its delay it shows its start, as its first update did.
            next = std::min(next, a->startTime_);
        } else {
            return t;
        }
    }
    return std::max(next, t); // an end already passed is due now
}

AnimationManager* AnimationManager::runnerOf(AnimationObject* a) {
    for (AnimationManager* m = gManagers; m; m = m->next_)
        if (m->running_.contains(a)) return m;
    return nullptr;
}

void AnimationManager::abort(AnimationObject* a, bool deleteIt) {
    if (!a) return;
    // An animation that another context's manager runs stops there, with
    // its stop callbacks, before it may go.
    AnimationManager* runner = running_.contains(a) ? this : a->isRunning() ? runnerOf(a) : nullptr;
    // An animation that is not running gets no stop callbacks. Without deleteIt the caller is left
    // owning the object.
    if (runner) {
        runner->running_.remove(a);
        runner->notifyStop(a, true);
    }
    if (deleteIt) destroy(a);
}

void AnimationManager::abortAll() {
    while (AnimationObject* a = running_.first()) abort(a, true);
}

void AnimationManager::abortAnywhere(AnimationObject* a) {
    if (!a) return;
    // Goes through the manager that runs it, so the callbacks count towards that manager's
    // callbackDepth().
    if (AnimationManager* m = runnerOf(a)) {
        m->abort(a, true);
        return;
    }
    destroy(a);
}

namespace {
thread_local AnimationManager* tCurrentManager = nullptr;
} // namespace

AnimationManager& animationManager() {
    return *tCurrentManager;
}

AnimationManager* animationManagerIfAny() {
    return tCurrentManager;
}

void setCurrentAnimationManager(AnimationManager* manager) {
    tCurrentManager = manager;
}

void beginInstantAnimations(bool armed) {
    // Unarmed scopes are recorded too, so that nested ends pair up with their own begins.
    tInstantScopes.push_back(armed);
    if (armed)
        if (AnimationManager* m = animationManagerIfAny()) m->beginInstant();
}

void endInstantAnimations() {
    if (tInstantScopes.empty()) return;
    bool armed = tInstantScopes.back();
    tInstantScopes.pop_back();
    // The manager is looked up again here, so the one that was current at the begin must be
    // current at the end for its depth to balance.
    if (armed)
        if (AnimationManager* m = animationManagerIfAny()) m->endInstant();
}

} // namespace qv
