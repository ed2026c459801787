#pragma once
// Cursor files made in a test: one 32-bit image per size, each transparent
// but for an opaque 3 x 3 block centred on its hot spot.
#include <cstdint>
#include <vector>

namespace qv::platform::test {

struct CursorFileImage {
    int32_t size = 32;
    int32_t hotX = 0, hotY = 0;
};

inline void putLE(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

inline std::vector<uint8_t> cursorFile(const std::vector<CursorFileImage>& images) {
    std::vector<std::vector<uint8_t>> bitmaps;
    for (const CursorFileImage& im : images) {
        const int32_t n = im.size;
        std::vector<uint8_t> bmp;
        for (uint32_t word : {40u, uint32_t(n), uint32_t(2 * n)}) putLE(bmp, word, 4);
        putLE(bmp, 1, 2);
        putLE(bmp, 32, 2);
        for (int i = 0; i < 6; ++i) putLE(bmp, 0, 4);
        // Rows bottom to top; the AND mask is all clear (alpha decides).
        for (int32_t row = n - 1; row >= 0; --row)
            for (int32_t x = 0; x < n; ++x) {
                const bool on = x >= im.hotX - 1 && x <= im.hotX + 1 && row >= im.hotY - 1 && row <= im.hotY + 1;
                putLE(bmp, on ? 0xFF102030u : 0u, 4);
            }
        bmp.insert(bmp.end(), size_t((n + 31) / 32 * 4) * n, 0);
        bitmaps.push_back(std::move(bmp));
    }
    std::vector<uint8_t> file;
    putLE(file, 0, 2);
    putLE(file, 2, 2);
    putLE(file, uint32_t(images.size()), 2);
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const CursorFileImage& im = images[i];
        file.push_back(uint8_t(im.size & 0xFF));
        file.push_back(uint8_t(im.size & 0xFF));
        file.push_back(0);
        file.push_back(0);
        putLE(file, uint32_t(im.hotX), 2);
        putLE(file, uint32_t(im.hotY), 2);
        putLE(file, uint32_t(bitmaps[i].size()), 4);
        putLE(file, offset, 4);
        offset += uint32_t(bitmaps[i].size());
    }
    for (const auto& b : bitmaps) file.insert(file.end(), b.begin(), b.end());
    return file;
}

// A pencil-like pair: 32 x 32 with its point at (2, 30), 64 x 64 at (4, 60).
inline std::vector<uint8_t> pencilCursorFile() {
    return cursorFile({{32, 2, 30}, {64, 4, 60}});
}

} // namespace qv::platform::test
