#pragma once
// PNG encoding of RGBA8 pixels (rows of width x 4 bytes, top row first)
// through the platform library's codec, PNG files written whole, and
// Base64 text. Safe on any thread: an encode's settings are its own.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// Mode 1: the fast mode (compression level 5, filter None on every row);
// any other value: libpng's defaults (smaller files).
constexpr int32_t kPngFastMode = 1;

// The output holds exactly the PNG file; false (output empty) without
// pixels, for a size below 1 or too large to encode, or when encoding fails.
bool encodePngToMemory(const uint8_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& output,
                       int32_t mode);
// Writes the PNG to the path on disk (not through the virtual file system)
// as the base library replaces files: a fresh temporary file beside it,
// renamed over it once whole; false, with an existing file unchanged, when
// it cannot be encoded or written.
bool writePngFile(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t mode);
// The same for one-channel rows of width bytes: an 8-bit grey PNG.
bool writeGreyPngFile(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t mode);

// Appends RFC 4648 Base64 ("+", "/", "=" padding, no line breaks), first
// growing the capacity by exactly ceil(length / 3) x 4 bytes.
void appendBase64(std::vector<uint8_t>& output, const uint8_t* bytes, size_t length);

} // namespace qv
