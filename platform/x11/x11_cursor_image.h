#pragma once
// Windows cursor files read into ARGB images for Xcursor: the built-in
// cursor pictures are kept in that format.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::platform::x11 {

struct CursorImage {
    int32_t width = 0, height = 0;
    int32_t hotX = 0, hotY = 0; // from the file's directory entry
    // Premultiplied ARGB, rows top to bottom (Xcursor's pixel layout).
    std::vector<uint32_t> pixels;
};

// Reads the best image of a cursor (or icon) file: the largest, then the
// deepest. Bitmaps of 1, 4, 8, 24 and 32 bits with their AND mask; a 32-bit
// image without any alpha takes its transparency from the mask. False with
// a reason for anything malformed, truncated or unsupported (PNG images,
// compressed bitmaps).
bool readCursorFile(const uint8_t* data, size_t size, CursorImage& out, std::string& error);

// The built-in cursor file of a cursor kind; false for kinds without one.
bool embeddedCursorFile(int32_t kind, const uint8_t*& data, size_t& size);

} // namespace qv::platform::x11
