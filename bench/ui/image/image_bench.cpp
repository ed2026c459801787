// decodeImageFile of a 2048 x 2048 PNG from a memory file against a plain
// stb_image decode and libpng's of the same bytes; decodeBc7Blocks over the
// instrument plate's size; the keep-compressed load of a container lying in
// memory (no copy, so its time does not grow with the image).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "base/virtual_file_system.h"
#include "render/image_buffer.h"
#include "ui/image/image_decode.h"
#include "ui/image/image_library.h"
#include "ui/image/png_encode.h"
#include "ui/image/stb_codecs.h"
#include "ui/image/texcomp/bc7_decode.h"

namespace {

// A photo-like 2048 x 2048 picture: gradients with some texture.
const std::vector<uint8_t>& bigPng() {
    // Built once and kept until exit: the three PNG benchmarks read the same bytes, and the memory
    // file is mounted on this very buffer.
    static const std::vector<uint8_t> png = [] {
        const int n = 2048;
        std::vector<uint8_t> px(size_t(n) * n * 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                uint8_t* p = &px[(size_t(y) * n + x) * 4];
                // The shift binds tighter than the mask, so the texture term is 0 to 15. Added to
                // x / 8 it can pass 255 and wraps in the cast: 255 + 15 is stored as 14.
                p[0] = uint8_t(x / 8 + ((x * y) >> 11 & 15));
                p[1] = uint8_t(y / 8 + ((x ^ y) & 7));
                p[2] = uint8_t((x + y) / 16);
                p[3] = 255;
            }
        std::vector<uint8_t> out;
        qv::encodePngToMemory(px.data(), n, n, out, 0);
        return out;
    }();
    return png;
}

// Two benchmarks call this, in an order that depends on the filter. The static initialiser makes
// the mounting happen once, whichever comes first.
void mountOnce() {
    static const bool mounted = [] {
        jx::virtualFileSystem().mountDefaults();
        qv::installImageLibrary();
        jx::virtualFileSystem().addMemoryFile("/bench/big.png", bigPng().data(), int64_t(bigPng().size()));
        return true;
    }();
    (void)mounted;
}

void BM_DecodeImageFilePng(benchmark::State& state) {
    mountOnce();
    for (auto _ : state) {
        qv::ImageBuffer image;
        if (qv::decodeImageFile("/bench/big.png", 96, image, 0, false) != 0) state.SkipWithError("decode");
        benchmark::DoNotOptimize(image.pixels());
    }
}
BENCHMARK(BM_DecodeImageFilePng)->Unit(benchmark::kMillisecond);

void BM_StbImagePng(benchmark::State& state) {
    const std::vector<uint8_t>& png = bigPng();
    for (auto _ : state) {
        int w = 0, h = 0;
        uint8_t* px = qv::stb::loadRgba(png.data(), int(png.size()), w, h); // stb_image alone
        benchmark::DoNotOptimize(px);
        // Freed inside the loop, so the time covers the allocation and release of the pixels as
        // well as the decode.
        qv::stb::freeImage(px);
    }
}
BENCHMARK(BM_StbImagePng)->Unit(benchmark::kMillisecond);

void BM_LibpngPng(benchmark::State& state) {
    const std::vector<uint8_t>& png = bigPng();
    std::vector<uint8_t> out;
    for (auto _ : state) {
        png_image image;
        // libpng's simplified API wants the structure zeroed and the version set before the read
        // begins.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        // The format is chosen after the header is read and before the size is computed, since
        // PNG_IMAGE_SIZE depends on both. The buffer keeps its capacity, so only the first
        // iteration allocates it.
        image.format = PNG_FORMAT_RGBA;
        out.resize(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LibpngPng)->Unit(benchmark::kMillisecond);

// Blocks of modes 1, 5, 6 and 7 (what the shipped containers hold) in turn.
std::vector<uint8_t> plateBlocks(uint32_t across, uint32_t down) {
    std::vector<uint8_t> blocks(size_t(across) * down * 16);
    uint32_t seed = 12345;
    // A fixed seed gives the same blocks in every run. Bits 16 to 23 are taken because the low
    // bits of such a generator repeat after short periods.
    for (uint8_t& b : blocks) b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    const int modes[4] = {1, 5, 6, 7};
    for (size_t n = 0; n < blocks.size() / 16; ++n) {
        const int mode = modes[n % 4];
        uint8_t& first = blocks[n * 16];
        // A BC7 block's mode is the position of the lowest set bit in its first byte. For mode 5
        // the mask clears bits 0 to 5 and bit 5 is set, so 0xFF becomes 0xE0; mode 7 always gives
        // 0x80.
        first = uint8_t((first & ~((2u << mode) - 1)) | (1u << mode));
    }
    return blocks;
}

void BM_DecodeBc7Plate(benchmark::State& state) {
    const uint32_t w = 2652, h = 804; // 663 x 201 blocks
    const std::vector<uint8_t> blocks = plateBlocks(w / 4, h / 4);
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (auto _ : state) {
        qv::texcomp::decodeBc7Blocks(blocks.data(), w, h, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(w) * h * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeBc7Plate)->Unit(benchmark::kMillisecond);

void BM_KeepCompressedLoad(benchmark::State& state) {
    mountOnce();
    // Keeps the plate's proportions and rounds the height down to whole blocks: a width of 664
    // gives 201, then 200, and 5304 gives 1608.
    const uint32_t w = uint32_t(state.range(0)), h = w * 804 / 2652 / 4 * 4;
    // When the outer vector grows, the inner vectors are moved and keep their heap buffers, so
    // pointers already handed to addMemoryFile stay valid.
    static std::vector<std::vector<uint8_t>> files; // outlive the mount
    // The header is 24 bytes: 8 of signature, then width, height and block byte count at offsets
    // 8, 12 and 16. The last four stay zero, and the blocks follow.
    std::vector<uint8_t> file(24);
    std::memcpy(file.data(), "QVTX\1\0\1\0", 8);
    const std::vector<uint8_t> blocks = plateBlocks(w / 4, h / 4);
    const uint32_t fields[3] = {w, h, uint32_t(blocks.size())};
    std::memcpy(&file[8], fields, 12);
    file.insert(file.end(), blocks.begin(), blocks.end());
    files.push_back(std::move(file));
    const std::string path = "/bench/plate" + std::to_string(w) + ".png";
    // The library may call this function several times while it settles the iteration count. Each
    // call then mounts the path with a new buffer, and the earlier ones stay in files.
    jx::virtualFileSystem().addMemoryFile(path, files.back().data(), int64_t(files.back().size()));
    for (auto _ : state) {
        qv::ImageBuffer image;
        if (qv::decodeImageFile(path, 96, image, 0, true) != 0 || image.format() != 4)
            state.SkipWithError("load");
        benchmark::DoNotOptimize(image.pixels());
    }
}
// From the smallest to the largest the pixel count grows about 64 times, so a load that copied the
// blocks would show it in the times.
BENCHMARK(BM_KeepCompressedLoad)->Arg(664)->Arg(2652)->Arg(5304)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
