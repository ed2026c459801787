#pragma once
// Parameter smoothing: the continuous parameters as per-sample control
// signals at the internal rate, as the nodes read them during a block.

#include <cstdint>
#include <vector>

namespace qva {
struct BlockContext;
struct ParameterRow;
struct SmoothingRecord;
} // namespace qva

namespace ostrel {

// One parameter as the nodes read it during a block: a per-sample buffer at
// the internal rate while the parameter moves, else one value for the block.
struct ParamSignal {
    const double* buffer = nullptr;
    double value = 0.0;

    bool active() const { return buffer != nullptr; }
    double at(uint32_t j) const { return buffer ? buffer[j] : value; }
};

// Turns the continuous parameters into per-sample control signals at the
// internal rate: once per block the runtime's smoothing record is advanced
// into a block-start target and a per-base-rate-sample increment; per sample
// a one-pole filter follows that linearly stepped target.
class ParamSmoother {
public:
    static constexpr int kMaxParams = 43;

    // Lists every row that is neither stepped (0x02) nor flagged 0x04 and has
    // a smoothing time; its time constant is a third of that time.
    void buildList(const qva::ParameterRow* rows, int count);

    void updateCoefficients(double rate, uint32_t capacity);
    void beginBlock(qva::SmoothingRecord* records, uint32_t frames);
    void render(uint32_t frames, int factor);
    // Every listed parameter jumps to its target and stops moving.
    void snap();

    // Sets every listed target to a fixed value with no step (warm-up).
    void setTarget(int p, double target) {
        target_[p] = target;
        step_[p] = 0.0;
    }
    // Jumps current to target when not yet initialised, then rebuilds the
    // active list.
    void settle();
    void rebuildActive();

    ParamSignal signal(int p) const {
        ParamSignal s;
        s.value = current_[p];
        if (active_[p]) s.buffer = buffer_[p].data();
        return s;
    }

    bool isActive(int p) const { return active_[p]; }
    bool anyActive() const { return activeCount_ > 0; }
    int activeCount() const { return activeCount_; }
    int listCount() const { return listCount_; }
    int listed(int i) const { return list_[i]; }
    double timeConstant(int p) const { return timeConstant_[p]; }
    double coefficient(int p) const { return coefficient_[p]; }
    double current(int p) const { return current_[p]; }
    double target(int p) const { return target_[p]; }
    double step(int p) const { return step_[p]; }
    const double* buffer(int p) const { return buffer_[p].data(); }
    uint32_t capacity() const { return capacity_; }

    bool initialised = false;

private:
    int32_t list_[kMaxParams] = {};
    int32_t listCount_ = 0;
    double timeConstant_[kMaxParams] = {};
    double coefficient_[kMaxParams] = {};
    double current_[kMaxParams] = {};
    double target_[kMaxParams] = {};
    double step_[kMaxParams] = {};
    bool active_[kMaxParams] = {};
    int32_t activeList_[kMaxParams] = {};
    int32_t activeCount_ = 0;
    std::vector<double> buffer_[kMaxParams];
    uint32_t capacity_ = 0;
};

} // namespace ostrel
