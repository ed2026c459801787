// Clipboard image bytes of any kind, as another program offers them: a
// device-independent bitmap, an image/bmp file or a PNG. Whatever is accepted
// is a bitmap file that passes the check again; when it decodes, the pixels
// fill the image exactly.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/clipboard_bitmap.h"
#include "platform/clipboard_png.h"

namespace {

void checkFile(const std::vector<uint8_t>& file) {
    if (file.size() < 14) std::abort();
    qv::platform::BitmapLayout layout;
    if (!qv::platform::checkBitmapHeader(file.data() + 14, file.size() - 14, layout)) std::abort();
    std::vector<uint8_t> rgba;
    int32_t width = 0, height = 0;
    if (qv::platform::decodeBitmapFile(file, rgba, width, height) &&
        rgba.size() != size_t(width) * size_t(height) * 4)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    // The first byte picks the form, so one corpus reaches all three.
    const uint8_t* bytes = data + 1;
    const size_t n = size - 1;
    std::vector<uint8_t> file;
    bool ok = false;
    switch (data[0] % 3) {
    case 0:
        ok = qv::platform::bitmapFileFromDib(bytes, n, file);
        break;
    case 1:
        ok = qv::platform::bitmapFileFromBmp(bytes, n, file);
        break;
    default:
        ok = qv::platform::bitmapFileFromPng(bytes, n, file);
        break;
    }
    if (ok) checkFile(file);
    return 0;
}
