#pragma once
// Touch-pad pan and pinch as a content transform that follows the fingers:
// the windowing system reports the transform while a gesture runs, and this
// state machine turns its changes into pan and zoom steps against the last
// transform taken as baseline. Portable: the X layer feeds it from XInput
// gesture events, tests feed it transforms.
#include <cstdint>

namespace qv::platform {

struct ContentTransform {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

// Where the gestures go (the platform's touch-pad callbacks in the layer).
class GestureSinkI {
public:
    virtual ~GestureSinkI() = default;
    virtual void panBegin(int32_t x, int32_t y) = 0;
    virtual void pan(int32_t stepX, int32_t stepY) = 0;
    virtual void panEnd() = 0;
    virtual void zoomBegin(int32_t x, int32_t y) = 0;
    virtual void zoom(float factor, float factorX, float factorY) = 0;
    virtual void zoomEnd() = 0;
    virtual void finished(int32_t x, int32_t y) = 0;
};

class TouchPadGestures {
public:
    enum State : int32_t { kIdle = 0, kPanning = 1, kEnded = 2, kZooming = 3, kFinished = 4 };
    // Input this long after a gesture's end tells that the fingers left.
    static constexpr double kFinishDelay = 0.3;

    explicit TouchPadGestures(GestureSinkI& sink) : sink_(sink) {}

    // The gesture starts running at the pointer (client coordinates) with
    // the current transform as baseline.
    void started(const ContentTransform& current, int32_t x, int32_t y);
    // The transform changed while running.
    void updated(const ContentTransform& current, int32_t x, int32_t y);
    // The gesture stopped running at time now (seconds); answers true when
    // it had been running (the source is then to be stopped).
    bool stopped(const ContentTransform& current, double now, int32_t x, int32_t y);
    // Touch-pad input at time now: after an end, more than kFinishDelay
    // later, the gesture is finished.
    void input(double now, int32_t x, int32_t y);
    // An interaction other than its end, after the gesture ended, finishes it.
    void interaction(bool isEnd, int32_t x, int32_t y);
    // The window went away.
    void reset();

    int32_t state() const { return state_; }
    const ContentTransform& baseline() const { return baseline_; }
    double endTime() const { return endTime_; }

private:
    void step(const ContentTransform& current, bool post, int32_t x, int32_t y);
    void finish(int32_t x, int32_t y);

    GestureSinkI& sink_;
    ContentTransform baseline_;
    double endTime_ = 0;
    int32_t state_ = kIdle;
};

} // namespace qv::platform
