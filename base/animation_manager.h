#pragma once
// Animations of a UI context. An AnimationObject is started with a curve, a
// duration in seconds and a start mode; once per frame the manager computes
// each running animation's progress from the context's animation clock,
// applies the curve and tells the animation and its listeners. Finished
// animations are notified and deleted. The clock itself runs at
// animationDurationScale times real time, so durations are never rescaled
// here. An instant scope makes every animation started inside it take no
// time. An animation that moves nothing until it ends (a layout waiting out
// its settle time) can rest: the manager then asks for no frames for it,
// only for its end. UI thread only.
#include <cstdint>
#include <limits>

#include "base/easing.h"
#include "base/function.h"
#include "base/link_list.h"
#include "base/typed_object.h"

namespace qv {

class AnimationObject;
class AnimationManager;

class AnimationListener : public jx::LinkOf<AnimationListener> {
public:
    virtual ~AnimationListener() = default;
    virtual void onAnimationStart(AnimationObject* /*animation*/) {}
    virtual void onAnimationUpdate(AnimationObject* /*animation*/, double /*progress*/) {}
    virtual void onAnimationStop(AnimationObject* /*animation*/, bool /*aborted*/) {}
};

class AnimationObject : public jx::TypedObject, public jx::LinkOf<AnimationObject> {
    QVOBJECT(AnimationObject, jx::TypedObject)
public:
    using StopCallback = jx::Function<void(AnimationObject*, bool)>;

    AnimationObject() = default;
    ~AnimationObject() override;

    virtual void onAnimationStart() {}
    virtual void onAnimationUpdate(double /*progress*/) {}
    virtual void onAnimationStop(bool /*aborted*/) {}
    // Calls onAnimationStop, the stop callback, then every listener.
    virtual void notifyStop(bool aborted);

    void setStopCallback(StopCallback callback) { stopCallback_ = std::move(callback); }
    void addListener(AnimationListener* listener) { listeners_.addLast(listener); }
    void removeListener(AnimationListener* listener) { listeners_.remove(listener); }

    bool isRunning() const { return jx::LinkOf<AnimationObject>::isLinked(); }
    double startTime() const { return startTime_; }
    double duration() const { return duration_; }
    // Raises or cuts the duration of a started animation; the manager
    // reads it at the next frame (never negative).
    void setDuration(double seconds) { duration_ = seconds >= 0.0 ? seconds : 0.0; }
    // A resting animation moves nothing until its end: frames drawn
    // meanwhile would show nothing new, so the manager asks for none until
    // then (nextUpdateTime). Its updates still come in frames drawn for
    // something else. A start clears it. An animation in its start delay
    // rests by itself once its first update has shown its start.
    void setResting(bool resting) { resting_ = resting; }
    bool isResting() const { return resting_; }
    uint32_t generation() const { return generation_; }
    jx::EasingFunction curve() const { return curve_; }

private:
    friend class AnimationManager;

    double startTime_ = 0.0;
    double duration_ = 0.0;
    bool startOnFirstUpdate_ = false;
    jx::EasingFunction curve_ = nullptr;
    StopCallback stopCallback_;
    jx::LinkListOf<AnimationListener> listeners_;
    bool inUpdate_ = false;
    bool deleteRequested_ = false;
    bool resting_ = false;
    bool updatedSinceStart_ = false;
    uint32_t generation_ = 0;
};

class AnimationManager {
public:
    enum StartMode : int32_t {
        kStartNow = 0,
        kStartOnFirstUpdate = 1,
        kStartAfterDelay = 2,
    };

    // clock: the owning context's animation time in seconds.
    explicit AnimationManager(const double* clock);
    ~AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // Starts or restarts; the manager owns a running animation.
    void startAnimation(AnimationObject* animation, int32_t curve, double duration, int32_t mode = kStartNow,
                        double delay = 0.0);
    void startAnimationWithCurve(AnimationObject* animation, jx::EasingFunction curve, double duration,
                                 int32_t mode = kStartNow, double delay = 0.0);
    void startAnimationDelayed(AnimationObject* animation, int32_t curve, double duration, double delay) {
        startAnimation(animation, curve, duration, kStartAfterDelay, delay);
    }
    // One frame.
    void update();
    // When the running animations next need a frame, on the animation
    // clock: now while one of them moves, else the nearest end of the
    // resting ones or start of the delayed ones (kNever without any).
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    double nextUpdateTime() const;
    void abort(AnimationObject* animation, bool deleteIt);
    void abortAll();
    // Aborts the animation in whichever manager runs it; deletes it.
    static void abortAnywhere(AnimationObject* animation);

    void beginInstant() { ++instantDepth_; }
    void endInstant() { --instantDepth_; }
    int32_t instantDepth() const { return instantDepth_; }
    bool hasRunning() const { return !running_.isEmpty(); }
    int32_t runningCount() const { return running_.count(); }
    double now() const { return clock_ ? *clock_ : 0.0; }
    // Inside update(): an animation is being stepped.
    bool isUpdating() const { return updating_ > 0; }
    // Above 0 while the manager is inside an animation's start or stop
    // callbacks (its own, its stop callback and its listeners').
    int32_t callbackDepth() const { return callbackDepth_; }

private:
    static void destroy(AnimationObject* animation);
    // The manager whose running list holds the animation, or null.
    static AnimationManager* runnerOf(AnimationObject* animation);
    void notifyStart(AnimationObject* animation);
    void notifyStop(AnimationObject* animation, bool aborted);

    jx::LinkListOf<AnimationObject> running_;
    const double* clock_;
    int32_t instantDepth_ = 0;
    int32_t updating_ = 0;
    int32_t callbackDepth_ = 0;
    AnimationManager* next_ = nullptr;
};

// The calling thread's manager: the one its current UI context installed
// (setCurrentAnimationManager). animationManager needs one; the other
// answers null without.
AnimationManager& animationManager();
AnimationManager* animationManagerIfAny();
void setCurrentAnimationManager(AnimationManager* manager);

// A scope on the calling thread's manager; armed scopes make animations
// started inside them instant.
void beginInstantAnimations(bool armed);
void endInstantAnimations();

class InstantAnimationScope {
public:
    explicit InstantAnimationScope(bool armed = true) : armed_(armed) {
        if (armed_) beginInstantAnimations(true);
    }
    ~InstantAnimationScope() {
        if (armed_) endInstantAnimations();
    }
    InstantAnimationScope(const InstantAnimationScope&) = delete;
    InstantAnimationScope& operator=(const InstantAnimationScope&) = delete;

private:
    bool armed_;
};

} // namespace qv
