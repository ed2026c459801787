#pragma once
// The reduced levels of an RGBA8 image, built on the CPU so that a
// texture's levels go up with it instead of being made by the GPU (on a
// software rasteriser, making levels compiles drawing code on the UI
// thread). Each level is half the one above, rounded down and at least
// one texel, down to 1 x 1; each texel is the mean of the 2 x 2 texels it
// covers (rounded to nearest; on an odd side the last row or column of
// the level above is left out, on a side of 1 the same texel counts
// twice). Large levels are built in bands through the image services'
// parallel loop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

struct ReducedLevel {
    const uint8_t* texels = nullptr; // RGBA rows of width x 4 bytes
    int32_t width = 0, height = 0;
};

class ReducedLevels {
public:
    // Levels 1 and on of a w x h image with rows of w x 4 bytes; false
    // (and no levels) when the memory cannot be had or the size is bad.
    bool build(const uint8_t* rgba, int32_t width, int32_t height);
    const std::vector<ReducedLevel>& levels() const { return levels_; }
    // The levels' texels, level 1 first, each right after the one above:
    // byteSize(width, height) bytes.
    const uint8_t* texels() const { return texels_.get(); }

    // How many levels below level 0 a w x h image has, and the bytes of
    // all of them (0 for a bad size).
    static uint32_t count(int32_t width, int32_t height);
    static uint64_t byteSize(int32_t width, int32_t height);

private:
    std::unique_ptr<uint8_t[]> texels_;
    std::vector<ReducedLevel> levels_;
};

// One level from the level above it (w x h, rows of w x 4 bytes) into
// rows of max(1, w / 2) x 4 bytes, for output rows [firstRow, endRow).
void halveLevelRows(const uint8_t* above, int32_t width, int32_t height, uint8_t* out, int32_t firstRow,
                    int32_t endRow);

} // namespace qv
