// The BC7 encoder against Mesa: what we write decodes there exactly as
// our decoder reads it, opaque pictures stay opaque, and every setting is
// at least as good as Mesa's own compressor on every test picture.
#include <gtest/gtest.h>

#include <cstdio>

#include "ui/image/tests/bc7_encode_support.h"
#include "ui/image/tests/bc7_mesa_support.h"

namespace {

using qv::CompressedImage;
using qv::TextureCompression;
using qv::test::MesaBptc;
using qv::test::Picture;

constexpr TextureCompression kSettings[] = {TextureCompression::Fast, TextureCompression::Normal,
                                            TextureCompression::Best};

// Rows in the source are paddedWidth pixels apart but only w are kept, so w must not exceed
// paddedWidth and h must not exceed the padded height. For a picture 37 wide the rows start 160
// bytes apart and 148 bytes of each are copied.
std::vector<uint8_t> cropPadded(const std::vector<uint8_t>& padded, uint32_t paddedWidth, uint32_t w,
                                uint32_t h) {
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&out[size_t(y) * w * 4], &padded[size_t(y) * paddedWidth * 4], size_t(w) * 4);
    return out;
}

class Bc7EncodeMesa : public MesaBptc {
protected:
    // Checks agreement and opacity; returns our PSNR.
    double check(const Picture& p, TextureCompression mode) {
        CompressedImage c;
        EXPECT_TRUE(qv::texcomp::encodeBC7(p.rgba.data(), p.width, p.height, uint64_t(p.width) * 4, mode, c));
        // Our decoder's result and Mesa's are both cropped to the picture, so padding pixels take
        // no part in the comparison.
        const std::vector<uint8_t> ours = qv::test::decodeCropped(c, p.width, p.height);
        const std::vector<uint8_t> mesa =
            cropPadded(mesaDecode(c.blocks, c.paddedWidth, c.paddedHeight), c.paddedWidth, p.width, p.height);
        EXPECT_TRUE(ours == mesa) << p.width << "x" << p.height << " setting " << int(mode);
        if (!qv::test::hasTransparency(p))
            for (size_t i = 3; i < mesa.size(); i += 4)
                if (mesa[i] != 255) {
                    ADD_FAILURE() << "alpha " << int(mesa[i]) << " in an opaque picture " << p.width << "x"
                                  << p.height;
                    // One wrong alpha fails the picture, so the loop stops at the first instead of
                    // reporting every pixel.
                    break;
                }
        return qv::test::psnr(p.rgba, ours, qv::test::hasTransparency(p));
    }

    double mesaPsnr(const Picture& p) {
        CompressedImage c;
        c.blocks = mesaEncode(p.rgba, int(p.width), int(p.height));
        // mesaEncode returns bare blocks, while decodeCropped needs the padded size to step
        // through them. Rounding up to a multiple of 4 turns 37 into 40 and 125 into 128.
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
            // The 1e-9 lets a tie pass even when the two PSNR sums round differently.
            EXPECT_GE(ours + 1e-9, reference) << p.width << "x" << p.height << " setting " << int(mode);
        }
    }
}

TEST_F(Bc7EncodeMesa, PanelDocumentQuality) {
    const Picture panel = qv::test::panelPicture();
    // panelPicture returns a 0 x 0 picture when the fixture can't be read or rasterised, so the
    // size is asserted before anything is encoded.
    ASSERT_EQ(panel.width, 2652u);
    ASSERT_EQ(panel.height, 804u);
    const double reference = mesaPsnr(panel);
    const double fast = check(panel, TextureCompression::Fast);
    const double best = check(panel, TextureCompression::Best);
    // These floors hold whatever Mesa scores; the comparison with its result comes after them.
    EXPECT_GE(fast, 35.0);
    EXPECT_GE(best, 38.0);
    EXPECT_GE(fast, reference);
    std::printf("panel PSNR: Fast %.2f dB, Best %.2f dB, Mesa %.2f dB\n", fast, best, reference);
}

} // namespace
