// The kinetic scroller records: drags with a rubber band, the release
// velocity, flings, edge bounces, animated scrolls, tracking, pinch and
// wheel zoom. Positions are device pixels; speeds of the fling curve are
// design pixels a second.
#include <algorithm>
#include <cmath>

#include "base/log_scale.h"
#include "base/wake_up.h"
#include "ui/core/widget.h"
#include "ui/widgets/kinetic_scroll_record.h"

namespace qv {

namespace {

// The slope at the edge is three times this, 0.52, so a drag just past the edge shows about half
// the pointer's travel. kRubberInverse is the reciprocal and must change with it.
constexpr double kRubberScale = 0.17333333333333334;
constexpr double kRubberInverse = 5.769230769230768;

double signOf(double v) {
    return v < 0 ? -1.0 : 1.0;
}

// Signed distance outside the range: with 0 to 100, position -7 gives -7, 120 gives 20, and
// anything inside gives 0. The sign tells which edge was passed.
int64_t overscrollOf(int64_t pos, int64_t mn, int64_t mx) {
    return pos < mn ? pos - mn : pos > mx ? pos - mx : 0;
}

struct FlingRow {
    double logSpeed, k, p, a;
};
// Rows must stay in ascending logSpeed, because interpolateFling searches upwards and divides by
// the gap between neighbours.
constexpr FlingRow kFlingRows[] = {
    {6.15, 7.073, 1.788, 0.949}, {8.15, 5.339, 1.194, 1.048}, {8.96, 4.822, 1.335, 0.798},
    {9.23, 4.248, 1.47, 0.765},  {9.47, 3.85, 1.499, 0.691},
};

// Speeds outside the table take the nearest end row unchanged. Inside, the values are blended
// linearly: L = 7.15 is halfway between the first two rows, so k is 6.206.
FlingRow interpolateFling(double L) {
    const int n = int(sizeof(kFlingRows) / sizeof(kFlingRows[0]));
    if (L <= kFlingRows[0].logSpeed) return kFlingRows[0];
    if (L >= kFlingRows[n - 1].logSpeed) return kFlingRows[n - 1];
    int i = 0;
    while (L > kFlingRows[i + 1].logSpeed) ++i;
    const FlingRow& a = kFlingRows[i];
    const FlingRow& b = kFlingRows[i + 1];
    const double f = (L - a.logSpeed) / (b.logSpeed - a.logSpeed);
    return {L, a.k + f * (b.k - a.k), a.p + f * (b.p - a.p), a.a + f * (b.a - a.a)};
}

// One axis of a scroll info: minimum, maximum and position.
struct AxisInfo {
    int64_t mn, mx, pos;
};
AxisInfo axisOf(const ScrollInfo& s, int i) {
    return i == 0 ? AxisInfo{s.xMin, s.xMax, s.x} : AxisInfo{s.yMin, s.yMax, s.y};
}

} // namespace

// ---- the parts ----

double rubberBandOffset(double raw, double size) {
    const double L = std::max(1.0, size);
    // For size 300, a raw distance of 30 gives g = 0.1 and an offset of about 14; a raw 300 gives
    // 52. The cap at 3 makes c at least -2, which limits the offset to 1.56 times the size.
    const double g = std::min(std::fabs(raw) / L, 3.0);
    const double c = 1.0 - g;
    return signOf(raw) * kRubberScale * L * (1.0 - c * c * c);
}

double rubberBandDistance(double offset, double size) {
    const double L = std::max(1.0, size);
    // The floor of -8 matches the cap in rubberBandOffset: its cube root is -2, so the distance
    // returned is at most three times the size.
    const double c = std::max(1.0 - std::fabs(offset) * kRubberInverse / L, -8.0);
    return signOf(offset) * L * (1.0 - std::cbrt(c));
}

void FlingCurve::begin(double position, double velocity, double dpiScale) {
    direction = velocity >= 0 ? 1.0 : -1.0;
    start = current = position;
    time = previousTime = distance = 0;
    scale = std::max(dpiScale, 1.0);
    // The table works in design pixels, so 2000 device px/s at scale 2 looks up the logarithm of
    // 1000. Below 1 px/s the curve is left finished with no duration, which also keeps the
    // logarithm from going negative.
    const double b = std::fabs(velocity) / scale;
    if (b < 1.0) {
        done = true;
        duration = 0;
        amplitude = 0;
        return;
    }
    const FlingRow row = interpolateFling(std::log(b));
    decay = row.k;
    exponent = row.p;
    amplitude = row.a * b;
    // Solves speedAt(t) = 1, so the fling ends when it has slowed to one design pixel a second. A
    // start of 1000 px/s lasts about 1.05 s. An amplitude of 1 or less gives duration 0 and a
    // finished curve.
    duration = std::pow(std::log(std::max(amplitude, 1.0)) / decay, 1.0 / exponent);
    done = duration <= 0;
}

double FlingCurve::speedAt(double t) const {
    return amplitude * std::exp(-decay * std::pow(t, exponent));
}

// The sum of two decaying exponentials, whose amplitudes set the starting offset and speed.
// fling() and flingStep() choose different pairs for their two kinds of bounce.
double EdgeBounce::offsetAt(double t) const {
    return fastAmplitude * std::exp(kFastRate * t) + slowAmplitude * std::exp(kSlowRate * t);
}

void KineticAxis::push(double dt, double delta) {
    ring[writeIndex] = {dt, delta};
    writeIndex = (writeIndex + 1) % kRing;
    // Keeps counting past kRing; releaseVelocity caps it when reading, and writeIndex alone
    // decides which slot is overwritten.
    ++sampleCount;
}

// lastPosition is left as it was, so whoever starts a new motion has to set it from the container.
void KineticAxis::reset() {
    clearRing();
    curve.done = true;
    bounce.done = true;
    smoother.reset(0);
    target = 0;
    rubberDistance = 0;
    remainder = 0;
    beyondEdge = false;
    relativeTarget = false;
}

double KineticAxis::releaseVelocity() const {
    const uint32_t count = std::min(sampleCount, kRing);
    double sumDt = 0, sumDelta = 0, best = 0;
    bool haveBest = false;
    const Sample* newer = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        // Walks from the newest sample backwards. Adding kRing - 1 before subtracting i keeps the
        // unsigned index from wrapping below zero.
        const Sample& s = ring[(writeIndex + kRing - 1 - i) % kRing];
        // A change of direction ends the walk, so movement before a turn does not cancel the
        // movement after it. The three newest samples are taken regardless, which lets a little
        // jitter pass.
        if (i >= 3 && newer && s.delta != 0 && newer->delta != 0 && (s.delta < 0) != (newer->delta < 0))
            break;
        sumDt += s.dt;
        sumDelta += s.delta;
        // Speeds are measured over pairs of neighbours, and pairs with almost no time between them
        // are skipped because they would give huge values.
        if (newer && s.dt + newer->dt > 0.0001) {
            const double v = (s.delta + newer->delta) / (s.dt + newer->dt);
            if (!haveBest || std::fabs(v) > std::fabs(best)) best = v;
            haveBest = true;
        }
        newer = &s;
        // Tested after adding, so the sample that crosses 50 ms still counts.
        if (sumDt > 0.05) break;
    }
    // Less than 5 pixels of net travel counts as a still pointer. Otherwise the fastest pair
    // weighs 0.7 and the mean 0.3: 1000 and 800 px/s give 940.
    if (std::fabs(sumDelta) < 5.0) return 0.0;
    double v = sumDelta / (sumDt + 0.00001);
    if (haveBest) v = 0.7 * best + 0.3 * v;
    return std::clamp(v, -64000.0, 64000.0);
}

// ---- the record ----

std::unique_ptr<KineticScroller> makeKineticScrollRecord() {
    return std::make_unique<KineticScrollRecord>();
}

double KineticScrollRecord::dpiScale() const {
    QVWidget* c = container();
    return c ? double(c->getDpi().to) / 96.0 : 1.0;
}

// Unlike stop(), this also drops options_ and the axis lock. stop() keeps the options, since they
// are read once in onBound and the next animated scroll still needs them.
void KineticScrollRecord::reset() {
    for (KineticAxis& a : axes_) a.reset();
    tracked_.set(nullptr);
    for (int32_t& v : trackedRect_) v = 9999;
    trackingStart_ = 0;
    trackingDuration_ = 1.0;
    revealKind_[0] = revealKind_[1] = 1;
    state_ = kIdle;
    axisLock_ = 0;
    lastSampleTime_ = 0;
    targetZoom_[0] = targetZoom_[1] = 1.0;
    zoomAnchor_ = {};
    options_ = ScrollOptions{};
}

void KineticScrollRecord::onBound() {
    options_ = container()->getScrollOptions();
}

void KineticScrollRecord::stop() {
    if (state_ == kIdle) return;
    tracked_.set(nullptr);
    for (KineticAxis& a : axes_) a.reset();
    trackingDuration_ = 1.0;
    revealKind_[0] = revealKind_[1] = 1;
    targetZoom_[0] = targetZoom_[1] = 1.0;
    zoomAnchor_ = {};
    lastSampleTime_ = 0;
    state_ = kIdle;
}

// A change of state goes through stop(), which clears the axes, the tracked widget, the zoom
// anchor and the sample time. Callers must therefore set their own values after this call, and
// read what they need from the old state before it. Entering the current state again keeps
// everything.
void KineticScrollRecord::enter(int32_t state) {
    if (state_ == state) return;
    stop();
    state_ = state;
}

void KineticScrollRecord::scrollContainerTo(int64_t x, int64_t y) {
    if (QVWidget* c = container()) c->scrollTo({int32_t(x), int32_t(y)}, false);
}

// ---- dragging ----

void KineticScrollRecord::startDragState() {
    // dragBy comes through here for each move, so a drag under way must keep its samples.
    if (state_ == kDragging) return;
    enter(kDragging);
    QVWidget* c = container();
    // Set back by about one frame, so that the first move has a time span to divide by.
    lastSampleTime_ = currentTime() - 0.016;
    axisLock_ = 0;
    const ScrollInfo s = c->getScrollInfo();
    for (int i = 0; i < 2; ++i) {
        const AxisInfo a = axisOf(s, i);
        axes_[i].lastPosition = a.pos;
        // A drag may begin while the container is still past its edge. The raw distance is
        // recovered from the shown offset so the band continues without a jump: 14 pixels shown at
        // size 300 become a distance of 30.
        const int64_t o = overscrollOf(a.pos, a.mn, a.mx);
        if (o != 0) {
            const int32_t size = i == 0 ? c->rect.width : c->rect.height;
            axes_[i].beyondEdge = true;
            axes_[i].rubberDistance = int32_t(std::lround(rubberBandDistance(double(o), size)));
        }
    }
}

void KineticScrollRecord::beginDrag() {
    startDragState();
}

// Returns the axis's new position and updates its band. rubberDistance holds the pointer's raw
// travel past the edge, while the position shows the damped offset. A range with no room to scroll
// cannot start a band.
int64_t KineticScrollRecord::rubberBand(KineticAxis& a, int32_t x, int64_t pos, int64_t mn, int64_t mx,
                                        int32_t size, bool noOver) {
    if (x == 0 || noOver) return pos;
    if (!a.beyondEdge) {
        if (!(mn < mx)) return pos;
        a.beyondEdge = true;
        a.rubberDistance = x;
        return (x < 0 ? mn : mx) + std::llround(rubberBandOffset(x, size));
    }
    // Pulling further out adds raw travel, then damps the total. Damping each delta alone would
    // make the resistance depend on how the movement was split up.
    if ((x < 0) == (a.rubberDistance < 0)) {
        a.rubberDistance += x;
        return (a.rubberDistance < 0 ? mn : mx) + std::llround(rubberBandOffset(a.rubberDistance, size));
    }
    const double o = double(std::llround(rubberBandOffset(a.rubberDistance, size)));
    // Moving back shrinks the shown offset one for one, and the raw distance is recalculated to
    // match. At size 300 with 14 shown, a delta of -4 shows 10 and stores 21.
    if (std::fabs(double(x)) < std::fabs(o)) {
        const double shown = o + x;
        a.rubberDistance = int32_t(std::lround(rubberBandDistance(shown, size)));
        return (a.rubberDistance > 0 ? mx : mn) + std::llround(shown);
    }
    // The pull back covers the whole offset, so the axis ends exactly on its edge. The side has to
    // be read before the distance is cleared.
    const bool atMax = a.rubberDistance > 0;
    a.rubberDistance = 0;
    a.beyondEdge = false;
    return atMax ? mx : mn;
}

bool KineticScrollRecord::dragBy(WidgetPoint d, int32_t) {
    QVWidget* c = container();
    if (!c) return false;
    startDragState();
    const double now = currentTime();
    const ScrollOptions live = c->getScrollOptions();
    if (live.options0 & QVWidget::kScrollDominantAxisOnly) {
        // The first move that is not zero picks the axis for the rest of the drag; equal amounts
        // pick the vertical one.
        if (axisLock_ == 0 && (d.x != 0 || d.y != 0)) axisLock_ = std::abs(d.x) > std::abs(d.y) ? 1 : 2;
        if (axisLock_ == 1) d.y = 0;
        if (axisLock_ == 2) d.x = 0;
    }
    const int32_t delta[2] = {d.x, d.y};
    ScrollInfo s = c->getScrollInfo();
    WidgetPoint ordinary{};
    for (int i = 0; i < 2; ++i) {
        KineticAxis& a = axes_[i];
        const AxisInfo ax = axisOf(s, i);
        const int64_t o = overscrollOf(ax.pos, ax.mn, ax.mx);
        // A move back that is at least as large as the overscroll releases the band first, so the
        // whole delta goes through ordinary scrolling below. With 14 pixels past the edge, -20
        // releases it and -4 does not.
        if (a.beyondEdge && o != 0 && delta[i] != 0 && (delta[i] < 0) != (o < 0) &&
            std::abs(int64_t(delta[i])) >= std::abs(o)) {
            a.rubberDistance = 0;
            a.beyondEdge = false;
        }
        if (!a.beyondEdge) (i == 0 ? ordinary.x : ordinary.y) = delta[i];
    }
    // The container may be gone after the scroll, so nothing of it is touched until this pointer
    // has been checked.
    WidgetSafePtrT<QVWidget> alive(c);
    QVWidget::scrollAncestorsBy(c, ordinary);
    if (!alive) return true;
    const double dt = std::max(0.0, now - lastSampleTime_);
    // Records the pointer's movement, not the container's, so the release velocity is not reduced
    // by the band or by an edge.
    for (int i = 0; i < 2; ++i) axes_[i].push(dt, delta[i]);
    lastSampleTime_ = now;
    s = c->getScrollInfo();
    const bool noOver = (live.options0 & kNoOverscroll) != 0;
    int64_t next[2];
    for (int i = 0; i < 2; ++i) {
        const AxisInfo ax = axisOf(s, i);
        // An axis on the band passes its whole delta, as it took no part in the scroll above. The
        // other passes what scrollAncestorsBy left in ordinary.
        const int32_t left = axes_[i].beyondEdge ? delta[i] : (i == 0 ? ordinary.x : ordinary.y);
        const int32_t size = i == 0 ? c->rect.width : c->rect.height;
        next[i] = rubberBand(axes_[i], left, ax.pos, ax.mn, ax.mx, size, noOver);
    }
    if (next[0] != s.x || next[1] != s.y) scrollContainerTo(next[0], next[1]);
    return true;
}

// ---- release and fling ----

void KineticScrollRecord::fling(double bounceRate) {
    QVWidget* c = container();
    if (!c) return;
    const double now = currentTime();
    // After a rest of more than 50 ms the samples are dropped and the release velocity is zero. A
    // shorter rest is added as time without movement, which lowers the mean.
    if (now - lastSampleTime_ > 0.05) {
        for (KineticAxis& a : axes_) a.clearRing();
    } else if (now > lastSampleTime_) {
        for (KineticAxis& a : axes_) a.push(now - lastSampleTime_, 0);
    }
    const ScrollInfo s = c->getScrollInfo();
    const bool noOver = (c->getScrollOptions().options0 & kNoOverscroll) != 0;
    double v[2] = {0, 0};
    int64_t over[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const AxisInfo ax = axisOf(s, i);
        over[i] = noOver ? 0 : overscrollOf(ax.pos, ax.mn, ax.mx);
        if (over[i] == 0) v[i] = axes_[i].releaseVelocity();
    }
    const bool moving = over[0] || over[1] || std::fabs(v[0]) >= 0.01 || std::fabs(v[1]) >= 0.01;
    if (!moving) v[0] = v[1] = 0;
    // Must come before the bounces are filled in, because leaving the drag state resets both axes.
    // The velocities were read above for the same reason.
    startFling(v[0], v[1]);
    for (int i = 0; i < 2; ++i) {
        if (over[i] == 0) continue;
        EdgeBounce& b = axes_[i].bounce;
        const double e = double(over[i]);
        b = EdgeBounce{};
        b.done = false;
        b.rate = bounceRate;
        b.threshold = std::max(dpiScale(), 0.5);
        b.towardsMinimum = e < 0;
        // The two amplitudes add up to e, so the bounce starts at the offset now shown. Multiplied
        // by their rates they cancel out, so it starts at rest and then returns to the edge.
        b.fastAmplitude = -0.28250804505749977 * e;
        b.slowAmplitude = 1.2825080450574998 * e;
        axes_[i].beyondEdge = true;
        axes_[i].curve.done = true;
    }
}

void KineticScrollRecord::startFling(double vx, double vy) {
    const bool was = state_ == kFlinging;
    enter(kFlinging);
    const ScrollInfo s = container()->getScrollInfo();
    const double v[2] = {vx, vy};
    for (int i = 0; i < 2; ++i) {
        const AxisInfo ax = axisOf(s, i);
        if (!was) axes_[i].lastPosition = ax.pos;
        axes_[i].remainder = 0;
        axes_[i].curve.begin(double(ax.pos), v[i], dpiScale());
    }
    lastSampleTime_ = currentTime();
}

void KineticScrollRecord::flingStep(double h) {
    QVWidget* c = container();
    const double now = currentTime();
    // Limits the step to the time that has really passed since the last one, so a second call at
    // the same time does nothing.
    h = std::min(h, now - lastSampleTime_);
    if (h <= 0) return;
    lastSampleTime_ = now;
    ScrollInfo s = c->getScrollInfo();
    for (int i = 0; i < 2; ++i) axes_[i].lastPosition = axisOf(s, i).pos;
    int32_t applied[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        KineticAxis& a = axes_[i];
        FlingCurve& f = a.curve;
        if (!a.bounce.done || f.done) continue;
        const double t0 = f.time, t1 = std::min(f.time + h, f.duration);
        // Two-point Gauss-Legendre integration of the speed: 0.2886751346 is 1 / (2 * sqrt(3)),
        // which places the two samples on either side of the middle. The last step is cut at the
        // curve's duration.
        const double mid = (t0 + t1) / 2, half = (t1 - t0) * 0.2886751346;
        const double d =
            f.direction * f.scale * (t1 - t0) / 2 * (f.speedAt(mid - half) + f.speedAt(mid + half));
        f.previousTime = t0;
        f.time = t1;
        f.distance += d;
        if (t1 >= f.duration) f.done = true;
        // Carries the part of a pixel that rounding leaves over. Two steps of 0.4 move 0 and then
        // 1, leaving -0.2 for the next, so slow flings do not lose distance.
        a.remainder += d;
        applied[i] = int32_t(std::lround(a.remainder));
        a.remainder -= applied[i];
    }
    WidgetPoint step{applied[0], applied[1]};
    WidgetSafePtrT<QVWidget> alive(c);
    if (step.x || step.y) QVWidget::scrollAncestorsBy(c, step);
    if (!alive) return;
    s = c->getScrollInfo();
    const bool noOver = (c->getScrollOptions().options0 & kNoOverscroll) != 0;
    for (int i = 0; i < 2; ++i) {
        KineticAxis& a = axes_[i];
        const AxisInfo ax = axisOf(s, i);
        const bool atEdge = ax.pos <= ax.mn || ax.pos >= ax.mx;
        // An edge matters only to an axis that moved in this step and still has speed left. The
        // range must also have room to scroll.
        if (applied[i] == 0 || a.curve.done || !a.bounce.done || !(ax.mn < ax.mx) || !atEdge) continue;
        if (noOver) {
            a.curve.done = true; // the fling stops at the edge
            continue;
        }
        const double u =
            std::clamp(a.curve.direction * a.curve.scale * a.curve.speedAt(a.curve.time), -5000.0, 5000.0);
        a.bounce = EdgeBounce{};
        a.bounce.done = false;
        a.bounce.rate = 1.0;
        a.bounce.threshold = std::max(dpiScale(), 0.5);
        a.bounce.towardsMinimum = ax.pos <= ax.mn;
        // Opposite amplitudes cancel at time 0, so the bounce begins on the edge itself. The
        // factor is 1 over the difference of the two rates, which makes its starting speed equal
        // to u: 1000 px/s gives about 38 on each side.
        a.bounce.fastAmplitude = -0.03806934938134405 * u;
        a.bounce.slowAmplitude = 0.03806934938134405 * u;
        a.curve.done = true;
    }
    int64_t pos[2] = {s.x, s.y};
    bool bounced = false;
    for (int i = 0; i < 2; ++i) {
        EdgeBounce& b = axes_[i].bounce;
        if (b.done) continue;
        const AxisInfo ax = axisOf(s, i);
        // Time advances before the offset is read, since a bounce that begins on the edge has
        // offset 0 at time 0 and would count as finished. A rate of 0.8 makes the bounce last 1.25
        // times as long.
        b.time += h * b.rate;
        double off = b.offsetAt(b.time);
        if (std::fabs(off) < b.threshold) {
            b.done = true;
            off = 0;
            axes_[i].beyondEdge = false;
        }
        pos[i] = (b.towardsMinimum ? ax.mn : ax.mx) + std::llround(off);
        bounced = true;
    }
    if (bounced) scrollContainerTo(pos[0], pos[1]);
    if (!alive) return;
    const bool done =
        axes_[0].bounce.done && axes_[0].curve.done && axes_[1].bounce.done && axes_[1].curve.done;
    if (done) return stop();
    if (step.x || step.y || applied[0] || applied[1] || bounced) {
        s = c->getScrollInfo();
        for (int i = 0; i < 2; ++i) axes_[i].lastPosition = axisOf(s, i).pos;
    } else {
        // Nothing moved by a whole pixel, so no scroll has touched the container in this step; the
        // motion is still running and asks for a repaint itself.
        c->invalidate();
    }
}

void KineticScrollRecord::endDrag() {
    const bool over = axes_[0].beyondEdge || axes_[1].beyondEdge;
    // Past the edge, a drag turns into a bounce at rate 0.8. Ending both curves stops any glide on
    // the other axis while the bounce runs on; within the range everything stops at once.
    if ((state_ == kDragging || state_ == kFlinging) && over) {
        if (state_ == kDragging) fling(0.8);
        axes_[0].curve.done = axes_[1].curve.done = true;
        return;
    }
    stop();
}

// ---- animated scrolling ----

void KineticScrollRecord::startAnimation() {
    // A new target during an animation keeps the smoother as it is, so the motion carries on from
    // its present state.
    if (state_ == kAnimating) return;
    enter(kAnimating);
    const ScrollInfo s = container()->getScrollInfo();
    for (int i = 0; i < 2; ++i) {
        const int64_t p = axisOf(s, i).pos;
        axes_[i].target = double(p);
        axes_[i].lastPosition = p;
        axes_[i].smoother.reset(double(p));
    }
}

void KineticScrollRecord::animateScrollBy(int32_t dx, int32_t dy, bool relative, double, double) {
    if (!container()) return;
    if (tracked_.get()) stop();
    startAnimation();
    const int32_t d[2] = {dx, dy};
    for (int i = 0; i < 2; ++i) {
        KineticAxis& a = axes_[i];
        a.relativeTarget = true;
        // A relative call adds to the pending target, so quick wheel turns build up. At position
        // 100 with target 150 and sensitivity 1, a delta of 50 aims at 200; a call that is not
        // relative aims at 150.
        a.target = (relative ? a.target : double(a.lastPosition)) + options_.wheelSensitivity * d[i];
    }
}

void KineticScrollRecord::animateScrollTo(int32_t x, int32_t y) {
    if (!container()) return;
    if (tracked_.get()) stop();
    startAnimation();
    axes_[0].target = x;
    axes_[1].target = y;
    axes_[0].relativeTarget = axes_[1].relativeTarget = false;
}

bool KineticScrollRecord::aimsAtPosition() const {
    return state_ == kAnimating && !tracked_.get() && !axes_[0].relativeTarget && !axes_[1].relativeTarget;
}

void KineticScrollRecord::revealWidget(QVWidget* widget, int32_t xKind, int32_t yKind, double duration) {
    if (!container() || !widget) return;
    startAnimation();
    // Set after startAnimation, which clears the tracked widget when it changes the state.
    tracked_.set(widget);
    trackingStart_ = currentTime();
    trackingDuration_ = duration;
    revealKind_[0] = xKind;
    revealKind_[1] = yKind;
    for (int32_t& v : trackedRect_) v = 9999;
}

void KineticScrollRecord::animationStep(double h) {
    QVWidget* c = container();
    const double now = currentTime();
    ScrollInfo s = c->getScrollInfo();
    for (int i = 0; i < 2; ++i) {
        KineticAxis& a = axes_[i];
        const int64_t p = axisOf(s, i).pos;
        if (p == a.lastPosition) continue;
        const double diff = double(p - a.lastPosition);
        // Something else moved the container since the last step. The smoother is told of the
        // difference, and a relative target shifts with it, while an absolute target stays where
        // it was.
        a.smoother.accumulate(diff);
        if (a.relativeTarget) a.target += diff;
        a.lastPosition = p;
    }
    bool settled = true;
    QVWidget* target = c->getScrollTarget();
    QVWidget* w = tracked_.get();
    if (w && target && QVWidget::isAncestorOf(target, w)) {
        // Gives up two seconds after the planned duration, so a widget that keeps moving cannot
        // hold the animation open.
        if (now - trackingStart_ > trackingDuration_ + 2.0) return stop();
        const WidgetPoint d = computeScrollToRevealDelta(c, w, revealKind_[0], revealKind_[1]);
        // Recomputed in each step, because the widget may move while it is being revealed.
        axes_[0].target = double(s.x + d.x);
        axes_[1].target = double(s.y + d.y);
        const jx::Rect r = w->getRectInRoot();
        const jx::Rect t = target->getRectInRoot();
        const WidgetPoint tr = target->getChildTranslation();
        const int32_t now4[4] = {r.x - t.x - tr.x, r.y - t.y - tr.y, r.width, r.height};
        const bool same = std::equal(now4, now4 + 4, trackedRect_);
        std::copy(now4, now4 + 4, trackedRect_);
        // Reaching the target is not enough while tracking: at least a second must have passed,
        // the widget's rectangle must match the previous step's, and it must be visible.
        settled = now - trackingStart_ >= 1.0 && same && w->isVisibleWithin(target);
    }
    int64_t rounded[2];
    for (int i = 0; i < 2; ++i) rounded[i] = std::llround(axes_[i].smoother.step(axes_[i].target, h));
    WidgetPoint d{int32_t(rounded[0] - axes_[0].lastPosition), int32_t(rounded[1] - axes_[1].lastPosition)};
    const WidgetPoint wanted = d;
    WidgetSafePtrT<QVWidget> alive(c);
    QVWidget::scrollAncestorsBy(c, d);
    if (!alive) return;
    // Assumes the whole step was taken. An axis that was blocked is corrected at the end from the
    // container's real position.
    for (int i = 0; i < 2; ++i) axes_[i].lastPosition = rounded[i];
    const int32_t left[2] = {d.x, d.y};
    if (settled) {
        bool done = true;
        for (int i = 0; i < 2; ++i)
            done = done && (rounded[i] == std::llround(axes_[i].target) || left[i] != 0);
        if (done) return stop();
    }
    (void)wanted;
    s = c->getScrollInfo();
    for (int i = 0; i < 2; ++i) {
        // scrollAncestorsBy leaves in d what it could not scroll. Such an axis takes its real
        // position as the new target, so the smoother stops pushing against the edge.
        if (left[i] == 0) continue;
        const int64_t p = axisOf(s, i).pos;
        axes_[i].lastPosition = p;
        axes_[i].target = double(p);
        axes_[i].smoother.reset(double(p));
    }
}

// ---- zoom ----

void KineticScrollRecord::beginPinch(WidgetPoint anchor) {
    enter(kPinching);
    zoomAnchor_ = anchor;
}

bool KineticScrollRecord::pinchZoom(double factor, double fx, double fy, WidgetPoint anchor) {
    QVWidget* c = container();
    if (!c) return false;
    if (state_ != kPinching) beginPinch(anchor);
    const ZoomInfo z = c->getZoomInfo();
    double nx = z.uniform ? factor * z.xZoom : fx * z.xZoom;
    double ny = z.uniform ? factor * z.yZoom : fy * z.yZoom;
    // std::clamp needs its bounds in order, so the upper one is raised to xMin when the range is
    // inverted.
    nx = std::clamp(nx, z.xMin, std::max(z.xMin, z.xMax));
    ny = std::clamp(ny, z.yMin, std::max(z.yMin, z.yMax));
    WidgetSafePtrT<QVWidget> alive(c);
    c->zoomAt(nx, ny, zoomAnchor_, false);
    if (!alive) return true;
    const ScrollInfo s = c->getScrollInfo();
    // The zoom was made around the previous anchor; this scroll then follows the anchor's own
    // movement. An anchor going from 100 to 110 lowers x by 10, so the content moves along with
    // the fingers.
    scrollContainerTo(s.x + (zoomAnchor_.x - anchor.x), s.y + (zoomAnchor_.y - anchor.y));
    zoomAnchor_ = anchor;
    return true;
}

void KineticScrollRecord::startWheelZoom(WidgetPoint anchor) {
    if (state_ != kWheelZooming) {
        enter(kWheelZooming);
        const ZoomInfo z = container()->getZoomInfo();
        targetZoom_[0] = z.xZoom;
        targetZoom_[1] = z.yZoom;
        // The smoother works on the logarithmic scale, so equal steps change the zoom by equal
        // ratios. It is loaded with the current zoom so that the first step does not jump.
        axes_[0].smoother.reset(jx::mapLogScale({z.xMin, z.xMax}, z.xZoom));
        axes_[1].smoother.reset(jx::mapLogScale({z.yMin, z.yMax}, z.yZoom));
    }
    zoomAnchor_ = anchor;
}

void KineticScrollRecord::zoomByWheel(float, float dy, WidgetPoint anchor) {
    QVWidget* c = container();
    if (!c) return;
    startWheelZoom(anchor);
    const ZoomInfo z = c->getZoomInfo();
    const jx::RangeD rx{z.xMin, z.xMax};
    // From the container's zoom as it stands (zoom x 2^-dy), not from the
    // target of the smoothing that is under way.
    const double mapped = jx::mapLogScale(rx, z.xZoom) - jx::logScaleFactor(rx) * dy;
    targetZoom_[0] = std::clamp(jx::unmapLogScale(rx, mapped), z.xMin, std::max(z.xMin, z.xMax));
    // The wheel changes the x target, while y is held at the container's present zoom within its
    // limits.
    targetZoom_[1] = std::clamp(z.yZoom, z.yMin, std::max(z.yMin, z.yMax));
}

void KineticScrollRecord::zoomStep(double h) {
    QVWidget* c = container();
    const ZoomInfo z = c->getZoomInfo();
    const jx::RangeD r[2] = {{z.xMin, z.xMax}, {z.yMin, z.yMax}};
    double out[2];
    bool moving = false;
    for (int i = 0; i < 2; ++i) {
        const double mappedTarget = jx::mapLogScale(r[i], targetZoom_[i]);
        const double v = axes_[i].smoother.step(mappedTarget, h);
        // Compared on the logarithmic scale, and one axis still moving keeps both going.
        moving = moving || std::fabs(v - mappedTarget) >= 0.00001;
        out[i] = jx::unmapLogScale(r[i], std::clamp(v, 0.0, 1.0));
    }
    if (moving) {
        c->zoomAt(out[0], out[1], zoomAnchor_, true);
        return;
    }
    // The last step applies the target itself instead of the smoothed value, so no small remainder
    // stays in the zoom.
    c->zoomAt(targetZoom_[0], targetZoom_[1], zoomAnchor_, true);
    stop();
}

// Advances the motions that run on time. Dragging and pinching are moved by their own input calls,
// so they fall to the default and do nothing here.
void KineticScrollRecord::step() {
    if (!container()) return;
    const double h = frameDelta();
    switch (state_) {
    case kFlinging:
        return flingStep(h);
    case kAnimating:
        return animationStep(h);
    case kWheelZooming:
        return zoomStep(h);
    default:
        return;
    }
}

} // namespace qv
