#pragma once
// The standard widgets' kinetic scroller: the record behind each of the 16
// pooled scrollers. Per axis it keeps a ring of recent pointer moves for the
// release velocity, a fling curve, an edge bounce and a smoother for
// animated scrolls and wheel zoom; it tracks a child until it is revealed,
// and runs pinch zoom. Everything it holds is inside the record, so nothing
// allocates while it scrolls.
#include <cstdint>
#include <memory>

#include "base/smoothing_filter.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget_listener.h"

namespace qv {

// Eases the displayed position (or log-scale zoom) towards a target.
using OnePoleSmoother = jx::SmoothingFilter;

// The rubber band: the displayed offset of a raw distance beyond the edge
// of a container of size L, and its inverse.
double rubberBandOffset(double raw, double size);
double rubberBandDistance(double offset, double size);

struct FlingCurve {
    double start = 0, amplitude = 0, decay = 0, exponent = 1, scale = 1, duration = 0;
    double time = 0, previousTime = 0, distance = 0, current = 0, direction = 1;
    bool done = true;
    // Starts from a position with a velocity in device px/s at a DPI scale.
    void begin(double position, double velocity, double dpiScale);
    // The curve's speed at time t in design px/s.
    double speedAt(double t) const;
};

struct EdgeBounce {
    static constexpr double kFastRate = -33.68873032765816;
    static constexpr double kSlowRate = -7.420879254530768;
    double time = 0, threshold = 0.5;
    bool done = true, towardsMinimum = false;
    double rate = 1, fastAmplitude = 0, slowAmplitude = 0;
    double offsetAt(double t) const;
};

struct KineticAxis {
    static constexpr uint32_t kRing = 128;
    struct Sample {
        double dt = 0, delta = 0;
    };
    Sample ring[kRing];
    uint32_t writeIndex = 0;
    uint32_t sampleCount = 0;
    FlingCurve curve;
    EdgeBounce bounce;
    OnePoleSmoother smoother;
    double target = 0;
    int64_t lastPosition = 0;
    int32_t rubberDistance = 0;
    double remainder = 0;
    bool beyondEdge = false;
    bool relativeTarget = false;

    void push(double dt, double delta);
    void clearRing() { writeIndex = sampleCount = 0; }
    void reset();
    // The release velocity in px/s from the newest samples.
    double releaseVelocity() const;
};

class KineticScrollRecord final : public KineticScroller {
public:
    int32_t state() const override { return state_; }
    void beginDrag() override;
    bool dragBy(WidgetPoint delta, int32_t mode) override;
    void fling(double bounceRate) override;
    void endDrag() override;
    void stop() override;
    void animateScrollBy(int32_t dx, int32_t dy, bool relative, double durationFactor,
                         double easingFactor) override;
    void animateScrollTo(int32_t x, int32_t y) override;
    bool aimsAtPosition() const override;
    void revealWidget(QVWidget* widget, int32_t xKind, int32_t yKind, double duration) override;
    void zoomByWheel(float dx, float dy, WidgetPoint anchor) override;
    void beginPinch(WidgetPoint anchor) override;
    bool pinchZoom(double factor, double factorX, double factorY, WidgetPoint anchor) override;
    void step() override;

    const KineticAxis& axis(int i) const { return axes_[i]; }

protected:
    void reset() override;
    void onBound() override;

private:
    void enter(int32_t state);
    void startDragState();
    void startFling(double vx, double vy);
    void startAnimation();
    void startWheelZoom(WidgetPoint anchor);
    void flingStep(double h);
    void animationStep(double h);
    void zoomStep(double h);
    // Rubber band of one axis: the position after a leftover delta.
    int64_t rubberBand(KineticAxis& a, int32_t x, int64_t pos, int64_t mn, int64_t mx, int32_t size,
                       bool noOver);
    void scrollContainerTo(int64_t x, int64_t y);
    double dpiScale() const;

    KineticAxis axes_[2];
    WidgetSafePtrT<QVWidget> tracked_;
    int32_t trackedRect_[4] = {9999, 9999, 9999, 9999};
    double trackingStart_ = 0;
    double trackingDuration_ = 1.0;
    int32_t revealKind_[2] = {1, 1};
    int32_t state_ = kIdle;
    uint8_t axisLock_ = 0;
    double lastSampleTime_ = 0;
    double targetZoom_[2] = {1.0, 1.0};
    WidgetPoint zoomAnchor_;
    ScrollOptions options_;
};

std::unique_ptr<KineticScroller> makeKineticScrollRecord();

} // namespace qv
