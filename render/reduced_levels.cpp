/*
 * Builds the chain of halved images into one allocation, each level computed from the one just
 * written before it. byteSize fixes the allocation and build walks the same sizes again, so both
 * must halve alike. A level of more than one band goes to the parallel loop when there is one;
 * otherwise it is done inline by the same row function.
 */
#include "render/reduced_levels.h"

#include <algorithm>
#include <new>

#include "render/bitmap_fragments.h"

namespace qv {

void halveLevelRows(const uint8_t* above, int32_t width, int32_t height, uint8_t* out, int32_t firstRow,
                    int32_t endRow) {
    const int32_t w = std::max(1, width / 2);
    const size_t stride = size_t(width) * 4;
    for (int32_t y = firstRow; y < endRow; ++y) {
        // The clamps matter on a side of 1, where both samples fall on index 0. A width of 5 gives
        // 2 texels, from columns 0-1 and 2-3. Adding 2 before the shift rounds: 10, 11, 11 and 11
        // sum to 43, and 45 >> 2 is 11.
        const uint8_t* top = above + size_t(std::min(2 * y, height - 1)) * stride;
        const uint8_t* bottom = above + size_t(std::min(2 * y + 1, height - 1)) * stride;
        uint8_t* row = out + size_t(y) * size_t(w) * 4;
        for (int32_t x = 0; x < w; ++x) {
            const size_t left = size_t(std::min(2 * x, width - 1)) * 4;
            const size_t right = size_t(std::min(2 * x + 1, width - 1)) * 4;
            for (size_t c = 0; c < 4; ++c)
                row[size_t(x) * 4 + c] =
                    uint8_t((top[left + c] + top[right + c] + bottom[left + c] + bottom[right + c] + 2) >> 2);
        }
    }
}

namespace {

// Bands of output rows of one level.
struct HalvingBands {
    // Shared by all bands of a level and only read by them; out is the start of the level, not of
    // a band, and the bands write separate rows.
    const uint8_t* above;
    int32_t width, height;
    uint8_t* out;
    int32_t rows, rowsPerBand;
};

void halveBand(void* user, uint32_t band) {
    const HalvingBands& b = *static_cast<const HalvingBands*>(user);
    const int32_t first = int32_t(band) * b.rowsPerBand;
    halveLevelRows(b.above, b.width, b.height, b.out, first, std::min(b.rows, first + b.rowsPerBand));
}

} // namespace

uint32_t ReducedLevels::count(int32_t width, int32_t height) {
    uint32_t n = 0;
    if (width <= 0 || height <= 0) return 0;
    // A 5 x 3 image goes to 2 x 1 and then 1 x 1, so the count is 2; byteSize gives 12 for it. A 1
    // x 1 image has none.
    for (int32_t w = width, h = height; w > 1 || h > 1; ++n) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    return n;
}

uint64_t ReducedLevels::byteSize(int32_t width, int32_t height) {
    uint64_t total = 0;
    if (width <= 0 || height <= 0) return 0;
    for (int32_t w = width, h = height; w > 1 || h > 1;) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        total += uint64_t(w) * uint64_t(h) * 4;
    }
    return total;
}

bool ReducedLevels::build(const uint8_t* rgba, int32_t width, int32_t height) {
    levels_.clear();
    texels_.reset();
    if (!rgba || width <= 0 || height <= 0) return false;
    const size_t total = size_t(byteSize(width, height));
    // Only a 1 x 1 image gets here with 0 bytes: it succeeds with no levels.
    if (total == 0) return true;
    // Every byte is written below: the memory is not cleared first.
    texels_.reset(new (std::nothrow) uint8_t[total]);
    if (!texels_) return false;
    constexpr int64_t kBandPixels = 65536;
    const auto forEach = imageServices().forEachParallel;
    const uint8_t* above = rgba;
    uint8_t* next = texels_.get();
    for (int32_t w = width, h = height; w > 1 || h > 1;) {
        const int32_t lw = std::max(1, w / 2), lh = std::max(1, h / 2);
        // For a 2048 x 2048 image, level 1 is 1024 wide, so 64 rows make a band and there are 16
        // bands; level 3, 256 x 256, fits in one band and runs inline.
        const int32_t rowsPerBand = int32_t(std::max<int64_t>(1, kBandPixels / lw));
        const uint32_t bands = uint32_t((lh + rowsPerBand - 1) / rowsPerBand);
        if (bands > 1 && forEach) {
            HalvingBands b{above, w, h, next, lh, rowsPerBand};
            // The loop must finish every band before it returns: b lives on this stack, and the
            // next level reads the rows written here.
            forEach(bands, &halveBand, &b);
        } else {
            halveLevelRows(above, w, h, next, 0, lh);
        }
        levels_.push_back({next, lw, lh});
        above = next;
        next += size_t(lw) * size_t(lh) * 4;
        w = lw;
        h = lh;
    }
    return true;
}

} // namespace qv
