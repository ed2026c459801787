#pragma once
// Animations whose target is a widget: opacity fades, rectangle moves,
// render-transform blends, value nudges and callbacks with the eased
// progress. The thread's AnimationManager drives them; the widget
// animation list below knows every live one, aborts them when their widget
// goes and deletes or removes widgets whose closing animation has ended.
#include <functional>
#include <vector>

#include "base/animation_manager.h"
#include "ui/core/widget.h"

namespace qv {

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

// The thread's list of widget animations and the widgets waiting for
// theirs to end.
class WidgetAnimations {
public:
    // Aborts and deletes every animation of the widget (of a type, when given).
    static void finishAnimationsOf(QVWidget* widget);
    static void abortAnimationsOf(QVWidget* widget, jx::TypeId type);
    // Only those of the widget that carry the id.
    static void abortAnimationsWithId(QVWidget* widget, QVID id);
    static WidgetAnimationObject* findAnimation(QVWidget* widget, jx::TypeId type = nullptr);
    static void deleteAfterAnimations(QVWidget* widget);
    static void removeAfterAnimations(QVWidget* widget);
    static void processDeferredDeletes();
    // Hooks on the UI context's signals: a dying widget may veto its
    // deletion by starting a closing animation (animateHide); an inserted,
    // not moved, widget may start its opening animation (animateShow).
    static void dyingHook(QVWidget* widget, uint8_t* veto);
    static void addedHook(QVWidget* parent, QVWidget* child, InvokeInfo info);
    static int32_t liveCount();

private:
    friend class WidgetAnimationObject;
    template <class Match> static void abortMatching(QVWidget* widget, Match&& match);
    struct List {
        std::vector<WidgetAnimationObject*> animations;
        std::vector<WidgetSafePtrT<QVWidget>> deleteList;
        std::vector<WidgetSafePtrT<QVWidget>> removeList;
    };
    static List& list();
};

} // namespace qv
