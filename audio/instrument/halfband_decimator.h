#pragma once
// The decimator that brings the oversampled signal back to the base rate:
// a cascade of polyphase IIR half-band stages.

#include <cstdint>

namespace ostrel {

// Cascade of polyphase IIR half-band stages that brings an oversampled
// signal (factor 2, 4, 8 or 16) back to the base rate one frame at a time.
// Each stage is a pair of allpass chains; stage 0 is the last one (its output
// is at the base rate) and uses the steeper coefficient set.
class HalfbandDecimator {
public:
    static constexpr int kMaxStages = 4;
    static constexpr int kMaxSectionsA = 5;
    static constexpr int kMaxSectionsB = 4;

    struct AllpassSection {
        double a = 0.0;
        double x1 = 0.0;
        double y1 = 0.0;
    };

    struct Stage {
        AllpassSection branchA[kMaxSectionsA];
        AllpassSection branchB[kMaxSectionsB];
        int32_t countA = 0;
        int32_t countB = 0;
        double delayedOdd = 0.0;
    };

    // Sets the number of stages in use for an oversampling factor
    // (1 -> 0 stages, 2 -> 1, 4 -> 2, 8 -> 3, 16 -> 4).
    void configure(int factor);
    // Consumes 2^stageCount() consecutive internal-rate samples.
    double decimate(const double* in);
    // Clears the filter state of every stage that has coefficients.
    void resetStages();
    // Loads up to 9 coefficients into a stage, alternating between branch A
    // (even positions) and branch B (odd positions), and clears it.
    void setCoefficients(int stage, const double* c, int count);

    int stageCount() const { return stagesInUse_; }
    int allocatedStages() const { return allocated_; }
    const Stage& stage(int s) const { return stages_[s]; }

private:
    static void clearStage(Stage& st);

    Stage stages_[kMaxStages];
    int32_t stagesInUse_ = 0;
    int32_t allocated_ = 0;
    double scratchA_[16] = {};
    double scratchB_[16] = {};
};

} // namespace ostrel
