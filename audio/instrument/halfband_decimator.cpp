#include "audio/instrument/halfband_decimator.h"

#include <algorithm>
#include <utility>

namespace ostrel {

namespace {

// Steep set for the final stage, 9 allpass coefficients.
constexpr double kFinalStage[9] = {
    0.030056471440868836, 0.11361863769336279, 0.23391209152677755, 0.3709574055630915, 0.5080922671877239,
    0.6352778911517134,   0.7492580196861427,  0.8521612309081639,  0.9500794549889766,
};

// Lighter set for the earlier, higher-rate stages.
constexpr double kEarlyStage[4] = {
    0.042454439555322805,
    0.17073896638055033,
    0.39331856747028787,
    0.7457127173448399,
};

inline double runBranch(HalfbandDecimator::AllpassSection* s, int count, double v) {
    for (int i = 0; i < count; ++i) {
        const double y = (v - s[i].y1) * s[i].a + s[i].x1;
        s[i].x1 = v;
        s[i].y1 = y;
        v = y;
    }
    return v;
}

} // namespace

void HalfbandDecimator::clearStage(Stage& st) {
    for (auto& s : st.branchA) {
        s.x1 = 0.0;
        s.y1 = 0.0;
    }
    for (auto& s : st.branchB) {
        s.x1 = 0.0;
        s.y1 = 0.0;
    }
    st.delayedOdd = 0.0;
}

void HalfbandDecimator::setCoefficients(int stage, const double* c, int count) {
    if (stage < 0 || stage >= kMaxStages) return;
    count = std::clamp(count, 0, 9);
    Stage& st = stages_[stage];
    st.countA = 0;
    st.countB = 0;
    for (int i = 0; i < count; ++i) {
        if ((i & 1) == 0)
            st.branchA[st.countA++].a = c[i];
        else
            st.branchB[st.countB++].a = c[i];
    }
    clearStage(st);
}

void HalfbandDecimator::configure(int factor) {
    int stages = 0;
    if (factor >= 2) {
        stages = 1;
        while (stages < kMaxStages && (1 << (stages + 1)) <= factor) ++stages;
    }
    if (stages == stagesInUse_) return;
    for (int s = allocated_; s < stages; ++s) {
        if (s == 0)
            setCoefficients(s, kFinalStage, 9);
        else
            setCoefficients(s, kEarlyStage, 4);
    }
    for (int s = stagesInUse_; s < std::min(stages, allocated_); ++s) clearStage(stages_[s]);
    allocated_ = std::max(allocated_, stages);
    stagesInUse_ = stages;
}

double HalfbandDecimator::decimate(const double* in) {
    const int k = stagesInUse_;
    if (k == 0) return in[0];
    int n = 1 << k;
    double* a = scratchA_;
    double* b = scratchB_;
    std::copy(in, in + n, a);
    for (int s = k - 1; s >= 0; --s) {
        Stage& st = stages_[s];
        n /= 2;
        for (int j = 0; j < n; ++j) {
            const double even = a[2 * j];
            const double odd = a[2 * j + 1];
            const double ya = runBranch(st.branchA, st.countA, even);
            const double yb = runBranch(st.branchB, st.countB, st.delayedOdd);
            st.delayedOdd = odd;
            b[j] = (ya + yb) * 0.5;
        }
        std::swap(a, b);
    }
    return a[0];
}

void HalfbandDecimator::resetStages() {
    for (int s = 0; s < allocated_; ++s) clearStage(stages_[s]);
}

} // namespace ostrel
