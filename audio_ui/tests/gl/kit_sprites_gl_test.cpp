// The sprite button and the LED drawn from their style images by the
// paint pass, replayed by the GL renderer headless and read back: the
// button shows the half of its state, the LED its off or lit frame and the
// glow frame added over it.
#include <gtest/gtest.h>

#include <vector>

#include "audio_ui/sprite_button.h"
#include "render/bitmap_fragments.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"

namespace qv {
namespace {

using test::near;
using test::Rgba;

// Colours are packed with red in the lowest byte and alpha in the highest. So 0xFF800000 reads
// back as blue 0x80 and 0xFF000080 as red 0x80, which lets the glow test tell the two frames apart
// by channel.
constexpr uint32_t kRedPixel = 0xFF0000FFu, kGreenPixel = 0xFF00FF00u, kGreyPixel = 0xFF404040u,
                   kBluePixel = 0xFF800000u, kGlowPixel = 0xFF000080u;

// Fixture with a root widget that has its own style context, one sprite button and one LED side by
// side. SetUp builds the style sheet and images, frame() paints and reads back, and each test then
// samples single pixels.
class KitSpritesOnGL : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // The base SetUp may have skipped or failed. Returning here leaves holder without a
        // context, which is what TearDown checks before it deletes anything.
        if (IsSkipped() || HasFailure()) return;
        css::installStyleEngine();
        setSize(100, 60);
        viewport.clearColor = 0xFF000000u;
        root.flags2 |= QVWidget::kOwnStyleContext;
        root.setRect({0, 0, 100, 60});
        button = new QVSpriteButton();
        led = new QVLed();
        root.insertChild(button, 0, nullptr, 0);
        root.insertChild(led, 1, nullptr, 0);
        button->setCssClass(jx::ImmutableString("sprite"));
        led->setCssClass(jx::ImmutableString("led"));
        holder.ensureOwnContext(root);
        ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                            ".sprite { background-image: url(sprite.png) } "
                                            ".led { background-image: url(led.png) }",
                                            1));
        // 40 x 80: red above (off), green below (on).
        addFrames("sprite.png", 40, {kRedPixel, kGreenPixel});
        // 20 x 60: grey off, blue lit, red-ish glow.
        addFrames("led.png", 20, {kGreyPixel, kBluePixel, kGlowPixel});
        // Styles resolve only after the sheet and both images are in place, because the url names
        // are looked up in this context's image table.
        root.resolveStyle();
        // Each widget is exactly one frame in size, so a 40 x 40 half of the 40 x 80 sprite is
        // drawn unscaled.
        button->setRect({0, 0, 40, 40});
        led->setRect({60, 0, 20, 20});
    }
    void TearDown() override {
        if (holder.context) {
            // The widgets go before the style context is detached from the root.
            delete button;
            delete led;
            holder.detach(root);
        }
        GLTest::TearDown();
    }
    // Stacks one square of solid colour per entry, top to bottom. A side of 20 with three frames
    // gives a 20 x 60 image with rows of 80 bytes.
    void addFrames(const char* name, int32_t side, const std::vector<uint32_t>& frames) {
        const int32_t h = side * int32_t(frames.size());
        std::vector<uint32_t> pixels;
        for (uint32_t f : frames) pixels.insert(pixels.end(), size_t(side) * size_t(side), f);
        ASSERT_NE(holder.context->imageTable()->addFromPixels(QVID(name).value, packImageSize(side, h),
                                                              side * 4, pixels.data(), kPlaceAtlas),
                  nullptr);
    }
    void frame() {
        // The list is emptied first so that a second frame() in the same test does not replay the
        // previous drawing.
        list().clear();
        PaintProps props;
        root.paintRoot(list(), props);
        ASSERT_TRUE(capture());
    }

    // Declared first, so it is constructed before the root widget and destroyed after it.
    ScopedWidgetContext scoped;
    QVWidget root;
    css::StyleContextHolder holder;
    QVSpriteButton* button = nullptr;
    QVLed* led = nullptr;
};

TEST_F(KitSpritesOnGL, SpriteButtonShowsTheHalfOfItsState) {
    // The preferred size is one frame, half the 80 pixel image height, and comes from the resolved
    // style.
    ASSERT_NE(button->getLayoutParams(), nullptr);
    EXPECT_EQ(button->getLayoutParams()->prefWidth, 40);
    EXPECT_EQ(button->getLayoutParams()->prefHeight, 40);
    frame();
    // Two points lie near opposite corners and one in the middle. Were the whole image squeezed
    // in, green would show at y = 37.
    for (auto [x, y] : {std::pair{2, 2}, {20, 20}, {37, 37}})
        EXPECT_TRUE(near(at(x, y), {255, 0, 0, 255}, 3)) << "off at " << x << ", " << y;
    EXPECT_TRUE(near(at(50, 20), {0, 0, 0, 255})) << "nothing beside the button";
    button->setValue(1);
    frame();
    for (auto [x, y] : {std::pair{2, 2}, {20, 20}, {37, 37}})
        EXPECT_TRUE(near(at(x, y), {0, 255, 0, 255}, 3)) << "on at " << x << ", " << y;
}

TEST_F(KitSpritesOnGL, LedFramesAndAdditiveGlow) {
    // With no gain the base frame is seen alone.
    led->setGlowGain(0);
    frame();
    EXPECT_TRUE(near(at(70, 10), {0x40, 0x40, 0x40, 255}, 3)) << "off, no glow";
    // A value of exactly 0.5 already selects the lit frame.
    led->setValueDouble(0.5);
    frame();
    EXPECT_TRUE(near(at(70, 10), {0, 0, 0x80, 255}, 3)) << "lit at the threshold";
    // Red 0x80 is added to blue 0x80 and both channels survive. Ordinary blending of the opaque
    // glow frame would have replaced the blue.
    led->setGlowGain(2);
    frame();
    EXPECT_TRUE(near(at(70, 10), {0x80, 0, 0x80, 255}, 3)) << "the glow frame added at full strength";
    EXPECT_TRUE(near(at(90, 10), {0, 0, 0, 255})) << "inside the LED only";
}

} // namespace
} // namespace qv
