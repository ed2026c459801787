#pragma once
// CSS transitions: when a widget's state combination changes, every
// animatable property that the new style lists in its transitions runs
// from the value it had to the new one as a CSSTransitionAnimation on the
// widget's animation manager. The shared computed styles are never
// changed: the paint pass copies a style and CSSTransitionStateRecord::applyTo
// writes the current values into the copy. UI thread only.
#include <cstdint>

#include "base/animation_manager.h"
#include "ui/css/animated_value.h"
#include "ui/css/css_state_store.h"
#include "ui/style/css_animation_state.h"

namespace qv {
class QVWidget;
}

namespace qv::css {

class CSSTransitionAnimation;

// The colours a widget uses where its style sets none.
struct FallbackColors {
    uint32_t text = 0, icon = 0, decoration = 0;
    bool operator==(const FallbackColors&) const = default;
};

// The manager that runs a widget's animations: the one the installed source
// gives (the UI context of the widget's viewport), else the thread's.
inline AnimationManager* (*widgetAnimationManagerSource)(const QVWidget* widget) = nullptr;
AnimationManager* animationManagerForWidget(const QVWidget* widget);

// Unlinks an animation from the manager that runs it without telling it.
void unlinkFromManager(AnimationObject* animation);

// Whether the layout owns the property of the widget's own box (pseudo 0):
// min and max sizes, width and height always, insets unless the widget's
// base style is placed relative. Such properties never animate there.
bool layoutDrivenForOwnBox(const QVWidget* widget, uint8_t pseudo, uint8_t property);

// The reference length a percentage of the property resolves against in
// design pixels, or -1 when there is none.
float percentBasisFor(const QVWidget* widget, uint8_t pseudo, uint8_t property, const ComputedStyle& style);

// The transitions of one widget, newest first.
class CSSTransitionStateRecord final : public CSSTransitionState {
public:
    bool hasStateVariant(uint8_t part) const override;
    void applyTo(ComputedStyle& style, uint8_t part) const override;
    bool hasRunning() const override { return first != nullptr; }

    // Stops the first transition of that part and property.
    void cancel(uint8_t part, uint8_t property);
    // Stops every transition of a part.
    void cancelPart(uint8_t part);
    CSSTransitionAnimation* find(uint8_t part, uint8_t property) const;
    void unlink(CSSTransitionAnimation* transition);
    void stopAll();
    void reset(QVWidget* w) { widget = w, first = nullptr; }

    QVWidget* widget = nullptr;
    CSSTransitionAnimation* first = nullptr;
};

class CSSTransitionAnimation final : public AnimationObject {
    QVOBJECT(CSSTransitionAnimation, AnimationObject)
public:
    // Recycled through a process-wide free list.
    static void* operator new(size_t size);
    static void operator delete(void* memory);
    CSSTransitionAnimation() = default;
    ~CSSTransitionAnimation() override;

    void onAnimationStart() override { hasProgress = 0; }
    void onAnimationUpdate(double progress) override;
    void onAnimationStop(bool aborted) override;

    CSSTransitionStateRecord* owner = nullptr;
    CSSTransitionAnimation* next = nullptr;
    uint8_t property = 0;
    uint8_t kind = 0;
    uint8_t pseudoElement = 0;
    uint32_t fromColor = 0, toColor = 0, currentColor = 0, reverseFromColor = 0;
    float fromNumber = 0, toNumber = 0, currentNumber = 0, reverseFromNumber = 0;
    float lastTarget = 0;
    ShadowBlend* shadows = nullptr;
    TimingFunction timing{2, kTimingEasing, kJumpEnd, 0, 0, 0, 0, 0};
    uint8_t currentIsPercent = 0;
    uint8_t hasProgress = 0;
    uint8_t reverseFromIsPercent = 0;
    uint8_t lastTargetIsPercent = 0;
    double lastProgress = 0;
    float reverseFactor = 1;
    // The manager that runs it, for the clock.
    AnimationManager* manager = nullptr;
};

using TransitionStateStore = PagedStateStore<CSSTransitionStateRecord, CSSTransitionState>;
// The process-wide store, created on first use.
TransitionStateStore& transitionStateStore();

// Starts, retargets, reverses or stops the transitions of one part of a
// widget for a change from one style to another.
void startCSSTransitions(QVWidget* widget, const ComputedStyle* oldStyle, const ComputedStyle* newStyle,
                         uint8_t pseudo, const FallbackColors& fallbacks);

// How many transition objects and shadow blends the free lists hold, and
// how many were ever taken from the heap.
struct TransitionPoolCounts {
    uint32_t freeTransitions, freeBlends, heapTransitions, heapBlends;
};
TransitionPoolCounts transitionPoolCounts();

// Installs the store and the starter the widget core calls.
void installCSSTransitions();

} // namespace qv::css
