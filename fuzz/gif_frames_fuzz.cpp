// Any bytes as an animated GIF: the size limit holds before and after
// decoding, and the frames and delays match their counts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ui/image/animated_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    qv::GifFrames frames;
    // A limit keeps single runs fast; the default limit is tested alone.
    if (qv::decodeGifFrames(copy.get(), size, frames, 1 << 22) == 0) {
        const uint64_t pixels =
            uint64_t(frames.width) * uint64_t(frames.height) * uint64_t(frames.frameCount);
        if (pixels > (1u << 22) || frames.pixels.size() != pixels * 4 ||
            frames.delays.size() != size_t(frames.frameCount))
            std::abort();
        for (int32_t d : frames.delays)
            if (d < 1) std::abort();
    }
    return 0;
}
