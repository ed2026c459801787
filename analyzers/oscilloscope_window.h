#pragma once
// Where the oscilloscope's visible window sits in its capture rings: the
// plot root's sample offset for an anchor, the shift that keeps the same
// samples on screen when freezing, and the automatic scale's step. Ring
// positions are 64-bit counts; the plot root is handed only the offset
// reduced modulo the ring length, which shows the same samples because
// the root reads its ring data modulo the data length.
#include <cstdint>

namespace qv {

constexpr uint64_t kOscilloscopeRing = 65536;

// The offset (a ring position) that centres anchor e in a visible range
// lo .. lo + span: round(e - lo - span / 2), at least 0.
uint64_t oscilloscopeOffset(double anchor, double lo, double span);
// What the plot root gets: the offset modulo the ring length.
int32_t rootSampleOffset(uint64_t offset);
// Freezing: the oldest held sample becomes the offset; the visible range
// moves by the returned amount so that the same samples stay on screen.
struct FreezeShift {
    uint64_t offset = 0;
    int64_t shift = 0;
};
FreezeShift oscilloscopeFreezeShift(uint64_t count, uint64_t oldOffset);

struct AutoScale {
    float target = 0.9f;
    float minScale = 0.0625f, maxScale = 64.0f;
    float attack = 0.05f, release = 0.5f;
};
// One frame of the automatic scale for a peak over dt seconds: towards
// target / peak, with the attack constant when lowering and the release
// constant when raising; unchanged for a peak at or below 1e-6 or dt <= 0.
float autoScaleStep(float current, float peak, double dt, const AutoScale& a);

} // namespace qv
