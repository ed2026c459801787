// Cursor and icon files of any bytes: an image read is as large as it
// says, within the sizes a cursor file can state, with its hot spot from
// the directory; a refusal always says why, whichever size is wanted.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/cursor_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // A block of exactly the input's size, so a read past it is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(bytes.get(), data, size);
    for (const int32_t wanted : {0, 32, 64}) {
        qv::platform::CursorImage image;
        std::string error;
        if (!qv::platform::readCursorFile(bytes.get(), size, image, error, wanted)) {
            if (error.empty()) std::abort();
            continue;
        }
        if (image.width < 1 || image.width > 256 || image.height < 1 || image.height > 256) std::abort();
        if (image.pixels.size() != size_t(image.width) * size_t(image.height)) std::abort();
        if (image.hotX < 0 || image.hotX >= image.width || image.hotY < 0 || image.hotY >= image.height)
            std::abort();
        for (const uint32_t p : image.pixels) {
            // Premultiplied: no colour channel above the alpha.
            const uint32_t a = p >> 24;
            if ((p >> 16 & 0xFF) > a || (p >> 8 & 0xFF) > a || (p & 0xFF) > a) std::abort();
        }
    }
    return 0;
}
