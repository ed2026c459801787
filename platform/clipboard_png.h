#pragma once
// PNG images from the clipboard, handed on as 32-bit bitmap files.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::platform {

// False when the bytes are not a PNG image that decodes.
bool bitmapFileFromPng(const uint8_t* png, size_t size, std::vector<uint8_t>& file);

} // namespace qv::platform
