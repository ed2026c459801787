#pragma once
// The kinetic scroller that gives a scroll container its motion (drags,
// flings, edge bounces, animated scrolls towards a target, tracking a child
// until it is revealed, pinch and wheel zoom) and the per-context pool of 16
// of them that containers borrow while something moves them.
//
// The widget core reaches scrollers only through this header: KineticScroller
// is the interface the standard widgets implement, KineticScrollPool the
// bookkeeping the UI context owns. Both are header-only, so the widget core
// and the UI context use them without linking the standard widgets. A pool
// whose records were never installed holds no scroller: acquire answers null
// and every scrolling request of the widget core moves at once.
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/core/widget_types.h"

namespace qv {

class QVWidget;

class KineticScroller {
public:
    enum State : int32_t {
        kIdle = 0,
        kDragging = 1,
        kFlinging = 2,
        kAnimating = 3,
        kPinching = 4,
        kWheelZooming = 5,
    };
    // Reveal kinds of revealWidget and computeScrollToRevealDelta.
    enum RevealKind : int32_t {
        kRevealNone = 0,
        kRevealStartWins = 1,
        kRevealEndWins = 2,
        kRevealNearest = 3,
        kRevealCentre = 4,
    };

    // ScrollOptions::options0 bit: no rubber band and no edge bounce.
    static constexpr uint16_t kNoOverscroll = 2;

    KineticScroller() = default;
    KineticScroller(const KineticScroller&) = delete;
    KineticScroller& operator=(const KineticScroller&) = delete;
    virtual ~KineticScroller() = default;

    // The container this record is bound to (not owned), or null.
    QVWidget* container() const { return container_; }

    // Sets or clears a container's has-kinetic-scroller mark; the widget
    // core installs it. (This header touches no widget itself, so the UI
    // context can hold the pool without linking the widget core.)
    static inline void (*markContainer)(QVWidget* container, bool bound) = nullptr;

    // Binds the record to a container, or unbinds it with null. The old
    // container loses its mark, the record goes back to idle with its
    // defaults, and the new container gets the mark.
    void bind(QVWidget* container) {
        if (container_ && markContainer) markContainer(container_, false);
        container_ = nullptr;
        reset();
        container_ = container;
        if (container_) {
            if (markContainer) markContainer(container_, true);
            onBound();
        }
    }

    virtual int32_t state() const = 0;
    // Drags: beginDrag starts one (a touch-pad pan); dragBy moves the content
    // by a pointer movement in a mode (0 mouse, 1 touch, 2 immediate) and
    // answers whether it moved; fling releases with a bounce rate (0.8 after a
    // drag, 1.4 after a gesture); endDrag is a press on the way: a drag or
    // fling with an overscrolled axis only finishes its bounce, anything
    // else stops.
    virtual void beginDrag() = 0;
    virtual bool dragBy(WidgetPoint delta, int32_t mode) = 0;
    virtual void fling(double bounceRate) = 0;
    virtual void endDrag() = 0;
    virtual void stop() = 0;
    // Animated scrolling: by a delta (relative: from the current target,
    // else from the position), with duration and easing factors; to a position.
    virtual void animateScrollBy(int32_t dx, int32_t dy, bool relative, double durationFactor,
                                 double easingFactor) = 0;
    virtual void animateScrollTo(int32_t x, int32_t y) = 0;
    // Whether it still animates towards the position animateScrollTo gave;
    // a wheel or key scroll, a reveal, a drag or a stop since then answers
    // false.
    virtual bool aimsAtPosition() const { return state() == kAnimating; }
    // Follows a widget until it is visible by the reveal kinds, for a duration.
    virtual void revealWidget(QVWidget* widget, int32_t xKind, int32_t yKind, double duration) = 0;
    // Zoom: by wheel amounts at an anchor; a pinch begins at an anchor and
    // applies a uniform factor or per-axis factors at the anchor it moved to.
    virtual void zoomByWheel(float dx, float dy, WidgetPoint anchor) = 0;
    virtual void beginPinch(WidgetPoint anchor) = 0;
    virtual bool pinchZoom(double factor, double factorX, double factorY, WidgetPoint anchor) = 0;
    // One frame of a fling, animation or wheel zoom, over the frame delta.
    virtual void step() = 0;
    void setFrameDelta(double seconds) { frameDelta_ = seconds > 0 ? seconds : 1.0 / 60.0; }
    double frameDelta() const { return frameDelta_; }

protected:
    // Back to idle with every field at its default (bind calls it).
    virtual void reset() = 0;
    // The container was just bound (its scroll options may be copied here).
    virtual void onBound() {}

private:
    QVWidget* container_ = nullptr;
    double frameDelta_ = 1.0 / 60.0;
};

class KineticScrollPool {
public:
    static constexpr uint16_t kCapacity = 16;
    static constexpr uint16_t kNone = 0xFFFF;
    using Factory = std::function<std::unique_ptr<KineticScroller>()>;
    // The maker of the records every new pool starts with; the standard
    // widgets install theirs at start-up. Without one a pool holds no records.
    static inline std::unique_ptr<KineticScroller> (*recordMaker)() = nullptr;

    KineticScrollPool() {
        for (uint16_t i = 0; i < kCapacity; ++i) {
            handles_[i] = i;
            places_[i] = i;
        }
        if (recordMaker) installScrollers(recordMaker);
    }
    ~KineticScrollPool() { releaseAll(); }
    KineticScrollPool(const KineticScrollPool&) = delete;
    KineticScrollPool& operator=(const KineticScrollPool&) = delete;

    // The standard widgets make the 16 records once, before any is acquired;
    // a factory that gives null for any of them leaves the pool without records.
    bool installScrollers(const Factory& make) {
        if (active_ != 0 || !make) return false;
        std::unique_ptr<KineticScroller> made[kCapacity];
        for (auto& s : made)
            if (!(s = make())) return false;
        for (uint16_t i = 0; i < kCapacity; ++i) records_[i] = std::move(made[i]);
        installed_ = true;
        return true;
    }
    bool hasScrollers() const { return installed_; }

    // A reset scroller bound to the container; null when all 16 are active
    // or no records were installed.
    KineticScroller* acquire(QVWidget* container) {
        if (!installed_ || !container || active_ >= kCapacity) return nullptr;
        KineticScroller* s = records_[handles_[active_]].get();
        ++active_;
        s->bind(container);
        return s;
    }
    // The place in the active list of the container's scroller, kNone when none.
    uint16_t findByContainer(const QVWidget* container) const {
        if (!container) return kNone;
        for (uint16_t i = 0; i < active_; ++i)
            if (records_[handles_[i]]->container() == container) return i;
        return kNone;
    }
    KineticScroller* at(uint16_t place) const {
        return place < active_ ? records_[handles_[place]].get() : nullptr;
    }
    // Unbinds and resets the scroller at a place and returns its slot.
    void release(uint16_t place) {
        if (place >= active_) return;
        const uint16_t handle = handles_[place];
        const uint16_t last = uint16_t(active_ - 1);
        handles_[place] = handles_[last];
        places_[handles_[place]] = place;
        handles_[last] = handle;
        places_[handle] = last;
        --active_;
        records_[handle]->bind(nullptr);
    }
    void releaseScroller(KineticScroller* scroller) {
        for (uint16_t i = 0; i < active_; ++i)
            if (records_[handles_[i]].get() == scroller) {
                release(i);
                return;
            }
    }
    void releaseAll() {
        while (active_ > 0) release(uint16_t(active_ - 1));
    }

    uint16_t activeCount() const { return active_; }
    // Whether a scroller moves by itself (fling, animation, wheel zoom), so
    // that frames must keep coming.
    bool isAnyActive() const {
        for (uint16_t i = 0; i < active_; ++i)
            if (movesByItself(records_[handles_[i]]->state())) return true;
        return false;
    }
    // The frame step over the animation frame delta: flinging, animating
    // and zooming scrollers advance; one that ends idle is released at once
    // and its place examined again.
    void update(double frameDelta = 1.0 / 60.0) {
        for (uint16_t i = 0; i < active_;) {
            const uint16_t handle = handles_[i];
            KineticScroller* s = records_[handle].get();
            s->setFrameDelta(frameDelta);
            if (movesByItself(s->state())) s->step();
            // The step may have released scrollers (a container deleted by
            // its scroll): then this place holds another one, or none.
            if (i >= active_ || handles_[i] != handle) continue;
            if (s->state() == KineticScroller::kIdle)
                release(i);
            else
                ++i;
        }
    }

private:
    static bool movesByItself(int32_t state) {
        return state == KineticScroller::kFlinging || state == KineticScroller::kAnimating ||
               state == KineticScroller::kWheelZooming;
    }

    uint16_t active_ = 0;
    uint16_t handles_[kCapacity];
    uint16_t places_[kCapacity];
    std::unique_ptr<KineticScroller> records_[kCapacity];
    bool installed_ = false;
};

} // namespace qv
