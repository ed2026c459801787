// encodeBC7 on the panel-sized picture (the panel fixture rasterised,
// 2652 x 804) and a 1024 x 1024 gradient at Fast, Normal and Best, on one
// thread and on eight, next to Mesa's BPTC compressor (llvmpipe compresses
// an RGBA upload into a BPTC texture). Counters: Mpixel/s and the PSNR
// against the source.
#include <benchmark/benchmark.h>

#include <GL/glcorearb.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/thread_pool.h"
#include "render/gl/egl_device.h"
#include "render/image_buffer.h"
#include "ui/image/svg/svg_rasterizer.h"
#include "ui/image/texcomp/bc7_decode.h"
#include "ui/image/texcomp/bc7_encode.h"

namespace {

// Pixels are RGBA, 8 bits a channel, rows packed with no padding. An empty rgba marks a picture
// that could not be loaded, and both benchmarks test for it before they start.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// A missing fixture or a failed rasterisation gives back a Picture with empty rgba, not an error.
Picture panel() {
    Picture p;
    FILE* f = std::fopen(KMO_SVG_FIXTURES "/panel.svg", "rb");
    if (!f) return p;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    qv::ImageBuffer image;
    if (qv::rasterizeSvgToBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 96, image, 0) !=
        0)
        return p;
    p.width = uint32_t(image.width());
    p.height = uint32_t(image.height());
    const auto* px = static_cast<const uint8_t*>(image.pixels());
    // The raster is copied because image dies with this function. One run of width * height * 4
    // bytes is read, so the rows must lie without gaps.
    p.rgba.assign(px, px + size_t(p.width) * p.height * 4);
    return p;
}

Picture gradient() {
    Picture p{1024, 1024, std::vector<uint8_t>(size_t(1024) * 1024 * 4)};
    for (uint32_t y = 0; y < 1024; ++y)
        for (uint32_t x = 0; x < 1024; ++x) {
            uint8_t* px = &p.rgba[(size_t(y) * 1024 + x) * 4];
            // The divisors keep every channel within a byte over 1024 pixels: 1023 / 4 is 255, and
            // the largest sum, 2046 / 8, is 255 too, so no ramp wraps.
            px[0] = uint8_t(x / 4);
            px[1] = uint8_t(y / 4);
            px[2] = uint8_t((x + y) / 8);
            px[3] = 255;
        }
    return p;
}

// The first call builds both pictures, whichever was asked for, and later runs share them. Callers
// fetch theirs before the timed loop, which keeps this work out of the figures.
const Picture& picture(int64_t which) {
    static const Picture pictures[2] = {panel(), gradient()};
    return pictures[which ? 1 : 0];
}

double psnr(const Picture& p, const std::vector<uint8_t>& blocks) {
    // Blocks cover whole 4 x 4 tiles, so decoding needs sides rounded up to a multiple of four:
    // 2652 x 804 stays as it is, while a width of 1025 would become 1028.
    const uint32_t pw = (p.width + 3) & ~3u, ph = (p.height + 3) & ~3u;
    std::vector<uint8_t> back(size_t(pw) * ph * 4);
    qv::texcomp::decodeBc7Blocks(blocks.data(), pw, ph, back.data());
    double sum = 0;
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c) {
                // The two buffers have different row lengths once the width is padded, hence
                // p.width for the source and pw for the decoded side. Padding pixels and alpha
                // stay out of the sum.
                const double d = double(p.rgba[(size_t(y) * p.width + x) * 4 + c]) -
                                 double(back[(size_t(y) * pw + x) * 4 + c]);
                sum += d * d;
            }
    // This is peak squared over the mean squared error of three channels. An error of 1 in every
    // sample gives 10 * log10(65025), about 48.1 dB. An exact match would divide by zero, so it
    // reports 99.
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * 3.0 * double(p.width) * p.height / sum);
}

// The host callbacks in BM_EncodeBC7 capture nothing and read these two globals instead, so both
// are set before the callbacks are installed.
uint32_t gThreads = 1;
qv::async::ThreadPool* gPool = nullptr;

void report(benchmark::State& state, const Picture& p, const std::vector<uint8_t>& blocks) {
    state.counters["Mpix/s"] = benchmark::Counter(
        double(p.width) * p.height * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    // The decoding and comparison happen here, after the timed loop.
    state.counters["PSNR"] = psnr(p, blocks);
}

// Arguments: picture (0 panel, 1 gradient), setting (1 to 3), hardware threads.
void BM_EncodeBC7(benchmark::State& state) {
    const Picture& p = picture(state.range(0));
    if (p.rgba.empty()) return state.SkipWithError("no panel fixture");
    // One pool serves all runs. A run's thread count reaches the encoder through gThreads, not
    // through the pool's size.
    static qv::async::ThreadPool pool(8);
    gPool = &pool;
    gThreads = uint32_t(state.range(2));
    qv::texcomp::setTexcompHost({[](uint32_t n) {
                                     gPool->grow(n);
                                     return gPool;
                                 },
                                 [] { return gThreads; }});
    qv::CompressedImage out;
    for (auto _ : state)
        if (!qv::texcomp::encodeBC7(p.rgba.data(), p.width, p.height, uint64_t(p.width) * 4,
                                    qv::TextureCompression(state.range(1)), out))
            return state.SkipWithError("encode");
    qv::texcomp::setTexcompHost({});
    report(state, p, out.blocks);
}
// The work may run on pool threads, whose CPU time the calling thread's clock misses, so wall time
// is what gets compared.
BENCHMARK(BM_EncodeBC7)
    ->ArgsProduct({{0, 1}, {1, 2, 3}, {1, 8}})
    ->ArgNames({"picture", "setting", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

template <class F> F load(const char* name) {
    return reinterpret_cast<F>(qv::gl::EglDevice::procAddress(name));
}

void BM_MesaEncode(benchmark::State& state) {
    const Picture& p = picture(state.range(0));
    // The device and the result of opening it are kept for the whole process, so the second
    // picture reuses the first one's context.
    static qv::gl::EglDevice device;
    static const bool open = device.open(nullptr);
    if (!open || p.rgba.empty()) return state.SkipWithError("no EGL surfaceless context or no picture");
    auto gen = load<PFNGLGENTEXTURESPROC>("glGenTextures");
    auto del = load<PFNGLDELETETEXTURESPROC>("glDeleteTextures");
    auto bind = load<PFNGLBINDTEXTUREPROC>("glBindTexture");
    auto image = load<PFNGLTEXIMAGE2DPROC>("glTexImage2D");
    auto read = load<PFNGLGETCOMPRESSEDTEXIMAGEPROC>("glGetCompressedTexImage");
    auto store = load<PFNGLPIXELSTOREIPROC>("glPixelStorei");
    // Each 4 x 4 tile takes 16 bytes, with partial tiles counted whole: 663 * 201 * 16 = 2,132,208
    // bytes for the panel.
    std::vector<uint8_t> blocks(size_t((p.width + 3) / 4) * ((p.height + 3) / 4) * 16);
    for (auto _ : state) {
        GLuint texture = 0;
        gen(1, &texture);
        bind(GL_TEXTURE_2D, texture);
        store(GL_UNPACK_ALIGNMENT, 1);
        image(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_BPTC_UNORM, GLsizei(p.width), GLsizei(p.height), 0,
              GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
        // Reading back makes the driver finish compressing within the timed iteration, and leaves
        // the blocks that report() scores afterwards.
        read(GL_TEXTURE_2D, 0, blocks.data());
        del(1, &texture);
    }
    report(state, p, blocks);
}
BENCHMARK(BM_MesaEncode)->Arg(0)->Arg(1)->ArgName("picture")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
