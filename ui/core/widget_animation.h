#pragma once
// Animations whose target is a widget: opacity fades, rectangle moves,
// render-transform blends, value nudges and callbacks with the eased
// progress. The thread's AnimationManager drives them; the widget
// animation list below knows every live one, aborts them when their widget
// goes and deletes or removes widgets whose closing animation has ended.
#include <functional>
#include <vector>

#include "base/animation_manager.h"
#include "base/slot.h"
#include "ui/core/widget.h"

namespace qv {

class WidgetAnimationManager;

class WidgetAnimationObject : public AnimationObject {
    QVOBJECT(WidgetAnimationObject, AnimationObject)

public:
    explicit WidgetAnimationObject(QVWidget* widget);
    ~WidgetAnimationObject() override;
    // Every end, completed or aborted, first tells the widget with one
    // AnimationStop event, then runs the stop action, callback and listeners.
    void notifyStop(bool aborted) override;

    QVWidget* target = nullptr;
    // Tells the animations of one widget apart (0 none).
    QVID id;

private:
    friend class WidgetAnimationManager;
    // The list this animation is in (the manager current at its making);
    // null once that manager went.
    WidgetAnimationManager* manager_ = nullptr;
};

class WidgetAnimationOpacity : public WidgetAnimationObject {
    QVOBJECT(WidgetAnimationOpacity, WidgetAnimationObject)

public:
    WidgetAnimationOpacity(QVWidget* widget, float from, float to, bool deleteAfter);
    void onAnimationStart() override;
    void onAnimationUpdate(double progress) override;
    void onAnimationStop(bool aborted) override;

    uint8_t deleteAfter = 0;
    float from = 0, to = 0;
};

class WidgetAnimationRect : public WidgetAnimationObject {
    QVOBJECT(WidgetAnimationRect, WidgetAnimationObject)

public:
    enum : int32_t { kEdges = 0, kCentred = 1, kSlideOut = 2, kSlideIn = 3 };
    WidgetAnimationRect(QVWidget* widget, const jx::Rect& from, const jx::Rect& to);
    // From and to are taken from the widget at the first frame (modes 2 and 3).
    static WidgetAnimationRect* rectTo(QVWidget* widget, const jx::Rect& delta, int32_t mode);
    void onAnimationStart() override;
    void onAnimationUpdate(double progress) override;
    void onAnimationStop(bool aborted) override;

    int32_t mode = kEdges;
    jx::Rect from, to, delta;
};

class WidgetAnimationRenderTransform : public WidgetAnimationObject {
    QVOBJECT(WidgetAnimationRenderTransform, WidgetAnimationObject)

public:
    WidgetAnimationRenderTransform(QVWidget* widget, const RenderTransform& from, const RenderTransform& to,
                                   bool hide);
    void onAnimationStart() override;
    void onAnimationUpdate(double progress) override;
    void onAnimationStop(bool aborted) override;

    uint8_t deleteAfter = 0;
    RenderTransform from, to;
    uint8_t hide = 0;
};

class WidgetAnimationValueDelta : public WidgetAnimationObject {
    QVOBJECT(WidgetAnimationValueDelta, WidgetAnimationObject)

public:
    WidgetAnimationValueDelta(QVWidget* widget, double delta);
    void onAnimationStart() override;
    void onAnimationUpdate(double progress) override;
    virtual double getTargetValue() const;
    virtual void setTargetValue(double value);

    double delta = 0;
    double lastProgress = 0;
    // The part of the steps so far that the target's value has not taken
    // (an integer-valued widget truncates each step).
    double carried = 0;
};

class WidgetAnimationCallback : public WidgetAnimationObject {
    QVOBJECT(WidgetAnimationCallback, WidgetAnimationObject)

public:
    using Callable = std::function<void(WidgetAnimationCallback*, double)>;
    WidgetAnimationCallback(QVWidget* widget, Callable callable);
    void onAnimationStart() override;
    void onAnimationUpdate(double progress) override;
    void onAnimationStop(bool aborted) override;

    Callable callable;
};

class WidgetContext;

// A UI context's list of widget animations and of the widgets waiting for
// theirs to end. Each context has its own (WidgetContext::widgetAnimations),
// so one context's frame never deletes or removes what another queued; code
// running without a context uses the thread's spare one.
class WidgetAnimationManager {
public:
    explicit WidgetAnimationManager(WidgetContext* owner);
    // Drops the hooks, runs the pending deletes and removes, and lets go of
    // the animations still listed (they outlive it unlinked).
    ~WidgetAnimationManager();
    WidgetAnimationManager(const WidgetAnimationManager&) = delete;
    WidgetAnimationManager& operator=(const WidgetAnimationManager&) = delete;

    // The current context's manager, else the thread's spare one.
    static WidgetAnimationManager& current();

    // Hooks on the owner's signals: a dying widget may veto its deletion by
    // starting a closing animation (animateHide); an inserted, not moved,
    // widget may start its opening animation (animateShow).
    void connectSignals();
    static void dyingHook(QVWidget* widget, uint8_t* veto);
    static void addedHook(QVWidget* parent, QVWidget* child, InvokeInfo info);

    // Aborts and deletes every animation of the widget (of a type, when given).
    void finishAnimationsOf(QVWidget* widget);
    void abortAnimationsOf(QVWidget* widget, jx::TypeId type);
    // Only those of the widget that carry the id.
    void abortAnimationsWithId(QVWidget* widget, QVID id);
    WidgetAnimationObject* findAnimation(QVWidget* widget, jx::TypeId type = nullptr) const;
    void deleteAfterAnimations(QVWidget* widget);
    void removeAfterAnimations(QVWidget* widget);
    // The owner's frame runs it: deletes, then removes, what was queued here.
    void processDeferredDeletes();
    int32_t liveCount() const { return int32_t(animations_.size()); }
    WidgetContext* owner() const { return owner_; }
    // A widget that goes aborts its animations in every manager of the
    // thread, so none outlives it even when it was animated under another
    // context than the one current at its deletion.
    static void finishAnimationsEverywhere(QVWidget* widget);

private:
    friend class WidgetAnimationObject;
    template <class Match> void abortMatching(QVWidget* widget, Match&& match);

    WidgetContext* owner_;
    std::vector<WidgetAnimationObject*> animations_;
    std::vector<WidgetSafePtrT<QVWidget>> deleteList_;
    std::vector<WidgetSafePtrT<QVWidget>> removeList_;
    jx::Slot<QVWidget*, uint8_t*> dyingSlot_;
    jx::Slot<QVWidget*, QVWidget*, int32_t> addedSlot_;
    // The thread's managers, newest first.
    WidgetAnimationManager* nextOnThread_ = nullptr;
};

// The current context's widget animation manager, for the widgets' own calls.
class WidgetAnimations {
public:
    static void finishAnimationsOf(QVWidget* widget) {
        WidgetAnimationManager::current().finishAnimationsOf(widget);
    }
    static void abortAnimationsOf(QVWidget* widget, jx::TypeId type) {
        WidgetAnimationManager::current().abortAnimationsOf(widget, type);
    }
    static void abortAnimationsWithId(QVWidget* widget, QVID id) {
        WidgetAnimationManager::current().abortAnimationsWithId(widget, id);
    }
    static WidgetAnimationObject* findAnimation(QVWidget* widget, jx::TypeId type = nullptr) {
        return WidgetAnimationManager::current().findAnimation(widget, type);
    }
    static void deleteAfterAnimations(QVWidget* widget) {
        WidgetAnimationManager::current().deleteAfterAnimations(widget);
    }
    static void removeAfterAnimations(QVWidget* widget) {
        WidgetAnimationManager::current().removeAfterAnimations(widget);
    }
    static void processDeferredDeletes() { WidgetAnimationManager::current().processDeferredDeletes(); }
    static void dyingHook(QVWidget* widget, uint8_t* veto) {
        WidgetAnimationManager::dyingHook(widget, veto);
    }
    static void addedHook(QVWidget* parent, QVWidget* child, InvokeInfo info) {
        WidgetAnimationManager::addedHook(parent, child, info);
    }
    static int32_t liveCount() { return WidgetAnimationManager::current().liveCount(); }
};

} // namespace qv
