// The blend modes against pixman's PDF separable and HSL operators.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdlib>

#include "ui/css/css_blend.h"

namespace qv::css {
namespace {

// Our colours (red low) to pixman's premultiplied a8r8g8b8.
uint32_t toPixman(uint32_t c) {
    const uint32_t a = c >> 24;
    // Adding 127 before dividing by 255 rounds to the nearest value instead of cutting off.
    auto pm = [a](uint32_t v) { return (v * a + 127) / 255; };
    // Red and blue trade places: red is the low byte in our layout but sits in bits 16 to 23 in
    // pixman's.
    return a << 24 | pm(c & 0xFF) << 16 | pm((c >> 8) & 0xFF) << 8 | pm((c >> 16) & 0xFF);
}

// Blends one pixel. Both images wrap the local variables directly, with a row stride of 4 bytes,
// so pixman writes its result straight into dst, where it remains after the images are released.
uint32_t pixmanComposite(uint32_t mode, uint32_t backdrop, uint32_t source) {
    uint32_t src = toPixman(source), dst = toPixman(backdrop);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &src, 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &dst, 4);
    // Relies on our modes being numbered from 1 in the same order as pixman's operators, starting
    // at multiply. Mode 0 would select an unrelated operator.
    pixman_image_composite32(pixman_op_t(PIXMAN_OP_MULTIPLY + int(mode) - 1), s, nullptr, d, 0, 0, 0, 0, 0, 0,
                             1, 1);
    pixman_image_unref(s);
    pixman_image_unref(d);
    return dst;
}

TEST(BlendReference, MatchesPixmanPremultiplied) {
    // Channels that premultiply exactly by these alphas, so both sides
    // blend the same inputs.
    const uint32_t channels[] = {0, 40, 125, 200, 255};
    // These alphas are 1, 3/5 and 1/5 of 255, and every channel above is a multiple of 5: 125 at
    // alpha 153 gives exactly 75.
    const uint32_t alphas[] = {255, 153, 51};
    int compared = 0;
    for (uint32_t mode = 1; mode <= 15; ++mode) {
        // The non-separable modes from hue upwards may differ by two steps, the others by one.
        const int tolerance = mode >= kBlendHue ? 2 : 1;
        for (uint32_t ab : alphas)
            for (uint32_t as : alphas)
                for (uint32_t i = 0; i < 5; ++i)
                    for (uint32_t j = 0; j < 5; ++j) {
                        // The index offsets keep the three channels from moving together: i = 0, j
                        // = 1 gives 0, 125, 40 here and 40, 0, 255 for the source.
                        const uint32_t b =
                            channels[i] | channels[(i + 2) % 5] << 8 | channels[j] << 16 | ab << 24;
                        const uint32_t s =
                            channels[j] | channels[i] << 8 | channels[(j + 3) % 5] << 16 | as << 24;
                        // blendPixel works on straight alpha, so its result is premultiplied
                        // before it is compared with pixman's.
                        const uint32_t ours = toPixman(blendPixel(mode, b, s, false));
                        const uint32_t ref = pixmanComposite(mode, b, s);
                        for (int k = 0; k < 32; k += 8) {
                            const int d = std::abs(int((ours >> k) & 0xFF) - int((ref >> k) & 0xFF));
                            EXPECT_LE(d, tolerance)
                                << "mode " << mode << " backdrop " << std::hex << b << " source " << s
                                << " ours " << ours << " pixman " << ref;
                        }
                        ++compared;
                    }
    }
    // 15 modes, 9 alpha pairs and 25 channel pairs; a loop that ran short would otherwise pass
    // unnoticed.
    EXPECT_EQ(compared, 15 * 9 * 25);
}

} // namespace
} // namespace qv::css
