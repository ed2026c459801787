#include "platform/touchpad_gestures.h"

#include <cmath>

namespace qv::platform {

namespace {

float ratio(float a, float b, float baseA, float baseB) {
    float base = std::hypot(baseA, baseB);
    return base > 0 ? std::hypot(a, b) / base : 1.0f;
}

} // namespace

void TouchPadGestures::started(const ContentTransform& current, int32_t x, int32_t y) {
    if (state_ == kPanning) return;
    state_ = kPanning;
    sink_.panBegin(x, y);
    step(current, false, x, y);
}

void TouchPadGestures::updated(const ContentTransform& current, int32_t x, int32_t y) {
    if (state_ == kPanning || state_ == kZooming) step(current, true, x, y);
}

bool TouchPadGestures::stopped(const ContentTransform& current, double now, int32_t x, int32_t y) {
    if (state_ == kZooming) {
        step(current, true, x, y);
        state_ = kEnded;
        endTime_ = now;
        sink_.zoomEnd();
        return true;
    }
    if (state_ == kPanning) {
        step(current, true, x, y);
        endTime_ = now;
        state_ = kEnded;
        sink_.panEnd();
        return true;
    }
    return false;
}

void TouchPadGestures::input(double now, int32_t x, int32_t y) {
    if (state_ == kEnded && now - endTime_ > kFinishDelay) finish(x, y);
}

void TouchPadGestures::interaction(bool isEnd, int32_t x, int32_t y) {
    if (state_ == kEnded && !isEnd) finish(x, y);
}

void TouchPadGestures::reset() {
    state_ = kIdle;
    baseline_ = ContentTransform{};
    endTime_ = 0;
}

void TouchPadGestures::finish(int32_t x, int32_t y) {
    sink_.finished(x, y);
    state_ = kFinished;
}

void TouchPadGestures::step(const ContentTransform& t, bool post, int32_t x, int32_t y) {
    const ContentTransform& b = baseline_;
    int32_t stepX = int32_t(std::lround(t.dx - b.dx));
    int32_t stepY = int32_t(std::lround(t.dy - b.dy));
    float scale = b.m11 != 0 ? t.m11 / b.m11 : 1.0f;
    float u = ratio(t.m11, t.m12, b.m11, b.m12);
    float v = ratio(t.m21, t.m22, b.m21, b.m22);
    bool scaled = std::fabs(scale - 1) >= 1e-8f || std::fabs(u - 1) >= 1e-8f || std::fabs(v - 1) >= 1e-8f;
    if (stepX == 0 && stepY == 0 && !scaled) return; // small steps add up against the same baseline
    if (post) {
        if (scaled && state_ != kZooming) {
            state_ = kZooming;
            sink_.zoomBegin(x, y);
        }
        if (state_ == kZooming)
            sink_.zoom(scale, u, v);
        else if (state_ == kPanning)
            sink_.pan(stepX, stepY);
    }
    baseline_ = t;
}

} // namespace qv::platform
