#include "platform/clipboard_png.h"

#include <cstdlib>

#include "platform/clipboard_bitmap.h"
#include "platform/png_codec.h"

namespace qv::platform {

bool bitmapFileFromPng(const uint8_t* png, size_t size, std::vector<uint8_t>& file) {
    if (!png || size == 0) return false;
    // Another program's image: a stream that says more than its picture is
    // refused, as a size past the clipboard's limits is.
    const PngLimits limits{kMaxClipboardImageSide, kMaxClipboardImageBytes / 4, true};
    int32_t w = 0, h = 0;
    uint8_t* rgba = decodePngRgba(png, uint64_t(size), limits, w, h);
    if (!rgba) return false;
    file = bitmapFileFromRgba(rgba, w, h);
    std::free(rgba);
    return !file.empty();
}

} // namespace qv::platform
