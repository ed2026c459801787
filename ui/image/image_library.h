#pragma once
// Installs the image library into the layers below it: the renderer's
// image services (decoding, BC7 blocks, the renderer's formats) and the
// image table's decoder, and adds the picture widgets (image, SVG and
// shape) to the start-up widget registration. Programs, and test and
// benchmark mains that decode images, call it once at start-up; a static
// library's static initialiser would be dropped by the linker.

#include <cstdint>

namespace qv {

void installImageLibrary();

// The installed BC7 block decoder: the blocks of a w x h image (multiples of
// 4) to RGBA rows of w x 4 bytes, in bands of block rows through the image
// services' parallel loop when the image is large (the renderer's own
// decodes of compressed textures go through it as well). False for sizes
// that are not whole blocks.
bool decodeBc7Image(const void* blocks, int32_t w, int32_t h, uint8_t* out);

} // namespace qv
