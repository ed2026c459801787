/*
 * Advances the runtime's smoothing records once per block and turns them into per-sample control
 * signals with a one-pole filter. buildList must run before updateCoefficients, which gives only
 * listed parameters a coefficient and a buffer. In each block beginBlock sets targets and steps
 * and decides which parameters move, then render fills the buffers of those. Parameters at rest
 * are skipped there and hold one value.
 */
#include "audio/instrument/param_smoother.h"

#include <cmath>

#include "audio/plugin_descriptor.h"
#include "audio/processor.h"

namespace ostrel {

void ParamSmoother::buildList(const qva::ParameterRow* rows, int count) {
    listCount_ = 0;
    for (int p = 0; p < count && p < kMaxParams; ++p) {
        const qva::ParameterRow& row = rows[p];
        if ((row.flags & 0x02) == 0 && (row.flags & 0x04) == 0 && row.smoothingMs > 0.0f) {
            list_[listCount_++] = p;
            // A smoothing time of 30 ms gives a time constant of 10 ms, so a jump is about 95 %
            // done after the 30 ms.
            timeConstant_[p] = static_cast<double>(row.smoothingMs) * 0.001 / 3.0;
        }
    }
}

void ParamSmoother::updateCoefficients(double rate, uint32_t capacity) {
    for (int i = 0; i < listCount_; ++i) {
        const int p = list_[i];
        coefficient_[p] = timeConstant_[p] > 0.0 ? 1.0 - std::exp(-1.0 / (timeConstant_[p] * rate)) : 1.0;
    }
    // Buffers only grow. render writes frames * factor samples without a check, so the capacity
    // must cover the longest block at the factor in use.
    if (capacity_ >= capacity) return;
    for (int i = 0; i < listCount_; ++i) buffer_[list_[i]].assign(capacity, 0.0);
    capacity_ = capacity;
}

void ParamSmoother::beginBlock(qva::SmoothingRecord* records, uint32_t frames) {
    const uint32_t n = frames;
    for (int i = 0; i < listCount_; ++i) {
        const int p = list_[i];
        double start = 0.0;
        float increment = 0.0f;
        if (records) {
            qva::SmoothingRecord& r = records[p];
            const float next = r.target;
            // A smoothed value that became non-finite would stay so: it
            // jumps to the target like a snap.
            if (r.snap || !std::isfinite(r.current)) {
                r.current = next;
                start = next;
            } else if (r.current == next || n == 0) {
                start = r.current;
            } else {
                if (n != r.cachedLength) {
                    r.cachedLength = n;
                    r.decay = static_cast<float>(std::exp(-static_cast<double>(r.rate) * n));
                }
                const float old = r.current;
                float v = next - (next - old) * r.decay;
                // When v == old the float step has rounded away; without the jump the value would
                // stall short of its target.
                if (std::fabs(next - v) <= r.epsilon || v == old) v = next;
                r.current = v;
                start = old;
                // From 0 towards 1 with a decay of 0.5 over 64 frames, v is 0.5 and the target
                // climbs 0.0078125 per frame.
                increment = (v - old) / static_cast<float>(n);
            }
        } else {
            start = target_[p];
        }
        target_[p] = start;
        step_[p] = increment;
    }
    settle();
}

void ParamSmoother::settle() {
    if (!initialised) {
        // The first block starts on the targets instead of gliding up from zero.
        for (int i = 0; i < listCount_; ++i) current_[list_[i]] = target_[list_[i]];
        initialised = true;
    }
    rebuildActive();
}

void ParamSmoother::rebuildActive() {
    activeCount_ = 0;
    for (int i = 0; i < listCount_; ++i) {
        const int p = list_[i];
        // A value that became non-finite (a non-finite target reached the
        // filter) would never settle again; it restarts from its target.
        if (!std::isfinite(current_[p])) current_[p] = target_[p];
        // The tolerance grows with the target: 1e-9 at 0, about 1e-6 at 1000. A nonzero step keeps
        // a parameter active even while it sits on its target, because the target is about to
        // move.
        const bool rest =
            coefficient_[p] >= 1.0 ||
            (step_[p] == 0.0 && std::fabs(target_[p] - current_[p]) <= (std::fabs(target_[p]) + 1.0) * 1e-9);
        if (rest) {
            active_[p] = false;
            current_[p] = target_[p];
        } else {
            active_[p] = true;
            activeList_[activeCount_++] = p;
        }
    }
}

void ParamSmoother::render(uint32_t frames, int factor) {
    const uint32_t total = frames * static_cast<uint32_t>(factor);
    for (int i = 0; i < activeCount_; ++i) {
        const int p = activeList_[i];
        const double c = coefficient_[p];
        double y = current_[p];
        double t = target_[p];
        const double d = step_[p];
        double* out = buffer_[p].data();
        int phase = 0;
        for (uint32_t j = 0; j < total; ++j) {
            y = y + (t - y) * c;
            out[j] = y;
            // The step is per base-rate frame, so at factor 4 the target holds for four samples,
            // then moves.
            if (++phase == factor) {
                phase = 0;
                t = t + d;
            }
        }
        current_[p] = y;
        target_[p] = t;
    }
}

void ParamSmoother::snap() {
    for (int i = 0; i < listCount_; ++i) {
        const int p = list_[i];
        current_[p] = target_[p];
        active_[p] = false;
    }
    activeCount_ = 0;
}

} // namespace ostrel
