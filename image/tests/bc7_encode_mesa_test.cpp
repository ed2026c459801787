// The BC7 encoder against Mesa: what we write decodes there exactly as
// our decoder reads it, opaque pictures stay opaque, and every setting is
// at least as good as Mesa's own compressor on every test picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "image/svg/svg_rasterizer.h"
#include "image/tests/bc7_encode_support.h"
#include "image/tests/bc7_mesa_support.h"
#include "render/image_buffer.h"

namespace {

using qv::CompressedImage;
using qv::TextureCompression;
using qv::test::MesaBptc;
using qv::test::Picture;

constexpr TextureCompression kSettings[] = {TextureCompression::Fast, TextureCompression::Normal,
                                            TextureCompression::Best};

std::vector<uint8_t> cropPadded(const std::vector<uint8_t>& padded, uint32_t paddedWidth, uint32_t w,
                                uint32_t h) {
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&out[size_t(y) * w * 4], &padded[size_t(y) * paddedWidth * 4], size_t(w) * 4);
    return out;
}

// The panel-like fixture rasterised at scale 1.
Picture panelPicture() {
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
    const uint8_t* pixels = static_cast<const uint8_t*>(image.pixels());
    p.rgba.assign(pixels, pixels + size_t(p.width) * p.height * 4);
    return p;
}

class Bc7EncodeMesa : public MesaBptc {
protected:
    // Checks agreement and opacity; returns our PSNR.
    double check(const Picture& p, TextureCompression mode) {
        CompressedImage c;
        EXPECT_TRUE(qv::texcomp::encodeBC7(p.rgba.data(), p.width, p.height, uint64_t(p.width) * 4, mode, c));
        const std::vector<uint8_t> ours = qv::test::decodeCropped(c, p.width, p.height);
        const std::vector<uint8_t> mesa =
            cropPadded(mesaDecode(c.blocks, c.paddedWidth, c.paddedHeight), c.paddedWidth, p.width, p.height);
        EXPECT_TRUE(ours == mesa) << p.width << "x" << p.height << " setting " << int(mode);
        if (!qv::test::hasTransparency(p))
            for (size_t i = 3; i < mesa.size(); i += 4)
                if (mesa[i] != 255) {
                    ADD_FAILURE() << "alpha " << int(mesa[i]) << " in an opaque picture " << p.width << "x"
                                  << p.height;
                    break;
                }
        return qv::test::psnr(p.rgba, ours, qv::test::hasTransparency(p));
    }

    double mesaPsnr(const Picture& p) {
        CompressedImage c;
        c.blocks = mesaEncode(p.rgba, int(p.width), int(p.height));
        c.paddedWidth = uint16_t((p.width + 3) & ~3u);
        c.paddedHeight = uint16_t((p.height + 3) & ~3u);
        return qv::test::psnr(p.rgba, qv::test::decodeCropped(c, p.width, p.height),
                              qv::test::hasTransparency(p));
    }
};

TEST_F(Bc7EncodeMesa, DecodesAlikeAndBeatsMesasCompressor) {
    for (const Picture& p : qv::test::testPictures()) {
        const double reference = mesaPsnr(p);
        for (TextureCompression mode : kSettings) {
            const double ours = check(p, mode);
            EXPECT_GE(ours + 1e-9, reference) << p.width << "x" << p.height << " setting " << int(mode);
        }
    }
}

TEST_F(Bc7EncodeMesa, PanelDocumentQuality) {
    const Picture panel = panelPicture();
    ASSERT_EQ(panel.width, 2652u);
    ASSERT_EQ(panel.height, 804u);
    const double reference = mesaPsnr(panel);
    const double fast = check(panel, TextureCompression::Fast);
    const double best = check(panel, TextureCompression::Best);
    EXPECT_GE(fast, 35.0);
    EXPECT_GE(best, 38.0);
    EXPECT_GE(fast, reference);
    std::printf("panel PSNR: Fast %.2f dB, Best %.2f dB, Mesa %.2f dB\n", fast, best, reference);
}

} // namespace
