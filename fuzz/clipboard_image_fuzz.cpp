// Clipboard images of any bytes, taken as a PNG, a device-independent
// bitmap and a bitmap file: what is accepted becomes a bitmap file that
// decodes to as many pixels as its sides say, within the image limits (a
// decoded PNG always does).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/clipboard_bitmap.h"
#include "platform/clipboard_png.h"

namespace {

// A bitmap file made from accepted bytes: a run-length encoded one is
// handed on as it is and may not decode here; one that decodes has the
// pixels its sides say.
void checkFile(const std::vector<uint8_t>& file, bool mustDecode) {
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    if (!qv::platform::decodeBitmapFile(file, rgba, w, h)) {
        if (mustDecode) std::abort();
        return;
    }
    if (w <= 0 || h <= 0 || w > qv::platform::kMaxClipboardImageSide ||
        h > qv::platform::kMaxClipboardImageSide)
        std::abort();
    if (rgba.size() != size_t(w) * size_t(h) * 4) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> file;
    if (qv::platform::bitmapFileFromPng(data, size, file)) checkFile(file, true);
    file.clear();
    if (qv::platform::bitmapFileFromDib(data, size, file)) checkFile(file, false);
    file.clear();
    if (qv::platform::bitmapFileFromBmp(data, size, file)) checkFile(file, false);
    // Any bytes as a bitmap file of our own: decoded or refused, never more.
    std::vector<uint8_t> asFile(data, data + size), rgba;
    int32_t w = 0, h = 0;
    if (qv::platform::decodeBitmapFile(asFile, rgba, w, h) && rgba.size() != size_t(w) * size_t(h) * 4)
        std::abort();
    return 0;
}
