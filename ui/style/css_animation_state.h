#pragma once
// CSS transitions and keyframe animations as the widget core drives them:
// the per-widget states behind 16-bit handles, and the starters the paint
// pass calls when a widget's look changes. Until the CSS engine installs
// its stores and starters nothing runs: allocation answers kNoHandle and
// the starters do nothing.
#include <cstdint>

#include "ui/style/computed_style.h"

namespace qv {

class QVWidget;

// Pseudo-element index: 0 the widget's own box, 1 ::before, 2 ::after.
class CSSTransitionState {
public:
    virtual ~CSSTransitionState() = default;
    // Whether a transition of that part runs.
    virtual bool hasStateVariant(uint8_t part) const = 0;
    // Writes the current values of that part's transitions into a style.
    virtual void applyTo(css::ComputedStyle& style, uint8_t part) const = 0;
    // Whether any transition still runs; a state with none may be released.
    virtual bool hasRunning() const = 0;
};

class CSSAnimationState {
public:
    virtual ~CSSAnimationState() = default;
    virtual void applyTo(css::ComputedStyle& style, uint8_t part) const = 0;
    // Resumes instances suspended while the widget was not shown.
    virtual void restartPending() = 0;
    virtual bool hasRunning() const = 0;
    // Whether a value of a running animation differs from the style, so
    // that the style needs the animated values written into a copy.
    virtual bool differsFrom(const css::ComputedStyle& style, uint8_t part) const = 0;
};

// A process-wide store of states addressed by 16-bit handles (0xFFFF none).
template <class State> class CSSStateStore {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    virtual ~CSSStateStore() = default;
    virtual uint16_t allocateFor(QVWidget* widget) = 0;
    virtual State* stateOf(uint16_t handle) = 0;
    virtual void releaseHandle(uint16_t handle) = 0;

    // The installed store, or null.
    static CSSStateStore*& installed() {
        static CSSStateStore* store = nullptr;
        return store;
    }
    static uint16_t allocate(QVWidget* widget) {
        CSSStateStore* s = installed();
        return s ? s->allocateFor(widget) : kNone;
    }
    static State* get(uint16_t handle) {
        CSSStateStore* s = installed();
        return (s && handle != kNone) ? s->stateOf(handle) : nullptr;
    }
    static void release(uint16_t handle) {
        CSSStateStore* s = installed();
        if (s && handle != kNone) s->releaseHandle(handle);
    }
};

using CSSTransitionStateStore = CSSStateStore<CSSTransitionState>;
using CSSAnimationStateStore = CSSStateStore<CSSAnimationState>;

namespace css {

// Starts the transitions of one part from the old look to the new one;
// the colours stand in for unset text, second and decoration colours.
using StartTransitionsFunction = void (*)(QVWidget* widget, const ComputedStyle* oldStyle,
                                          const ComputedStyle* newStyle, uint8_t part, uint32_t textColor,
                                          uint32_t secondColor, uint32_t decorationColor);
// Starts or updates the keyframe animations of one part (old may be null).
using StartAnimationsFunction = void (*)(QVWidget* widget, const ComputedStyle* oldStyle,
                                         const ComputedStyle* newStyle, uint8_t part);
inline StartTransitionsFunction installedTransitionStarter = nullptr;
inline StartAnimationsFunction installedAnimationStarter = nullptr;

inline void startCSSTransitions(QVWidget* widget, const ComputedStyle* oldStyle,
                                const ComputedStyle* newStyle, uint8_t part, uint32_t textColor,
                                uint32_t secondColor, uint32_t decorationColor) {
    if (installedTransitionStarter)
        installedTransitionStarter(widget, oldStyle, newStyle, part, textColor, secondColor, decorationColor);
}

inline void startCSSAnimations(QVWidget* widget, const ComputedStyle* oldStyle, const ComputedStyle* newStyle,
                               uint8_t part) {
    if (installedAnimationStarter) installedAnimationStarter(widget, oldStyle, newStyle, part);
}

} // namespace css

} // namespace qv
