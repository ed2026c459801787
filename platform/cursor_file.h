#pragma once
// Windows cursor (and icon) files read into ARGB images: the built-in cursor
// pictures are kept in that format, and custom cursors are loaded from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::platform {

struct CursorImage {
    int32_t width = 0, height = 0;
    int32_t hotX = 0, hotY = 0; // from the chosen image's directory entry
    // Premultiplied ARGB, rows top to bottom (Xcursor's pixel layout).
    std::vector<uint32_t> pixels;
};

// Reads one image of a cursor file: the one nearest wantedSize pixels wide
// (the larger of two as near), or the largest when wantedSize is 0; then the
// deepest. Bitmaps of 1, 4, 8, 24 and 32 bits with their AND mask; a 32-bit
// image without any alpha takes its transparency from the mask. False with
// a reason for anything malformed, truncated or unsupported (PNG images,
// compressed bitmaps).
bool readCursorFile(const uint8_t* data, size_t size, CursorImage& out, std::string& error,
                    int32_t wantedSize = 0);

// Cursor files larger than this are not read, from disk or from any file
// system.
constexpr size_t kMaxCursorFileBytes = size_t(1) << 20;
// The bytes of a cursor file on disk; false (and no bytes) when it is not a
// regular file (a fifo is refused without waiting), cannot be read, is
// empty or is larger than kMaxCursorFileBytes.
bool readCursorPath(const std::string& path, std::vector<uint8_t>& bytes);

} // namespace qv::platform
