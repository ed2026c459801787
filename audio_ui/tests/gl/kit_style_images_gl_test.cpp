// Style images through the GL renderer, read back: a strip knob shows its
// selected frame only, and a cell cut out of the instrument's control
// sheet with the kit's drawing helper shows that cell only.
#include <gtest/gtest.h>

#include <vector>

#include "audio_ui/kit_style_image.h"
#include "audio_ui/knob.h"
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

// A distinct opaque colour per index (packed as the image table reads it).
uint32_t colourOf(int32_t i) {
    // Over the 24 indices used here only blue wraps: index 9 gives 40 + 333 = 373, masked to 117.
    // Red climbs by 9 and green falls by 10 per index, so neighbours differ by more than the
    // tolerance of 3 used when comparing.
    const uint32_t r = uint32_t(20 + 9 * i) & 0xFF, g = uint32_t(250 - 10 * i) & 0xFF,
                   b = uint32_t(40 + 37 * i) & 0xFF;
    return 0xFF000000u | (b << 16) | (g << 8) | r;
}

// Unpacks a colour into the channel order of the read-back pixels. Alpha is fixed at 255 because
// colourOf makes opaque colours only.
Rgba rgbaOf(uint32_t c) {
    return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), 255};
}

// Fixture with a styled but empty root. Each test adds its own image, then either paints the
// widget tree through paint() or records straight into the list and captures it.
class KitStyleImagesOnGL : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Nothing below may run without a working GL setup. The holder then stays without a
        // context and TearDown skips its own part.
        if (IsSkipped() || HasFailure()) return;
        css::installStyleEngine();
        setSize(100, 80);
        viewport.clearColor = 0xFF000000u;
        root.flags2 |= QVWidget::kOwnStyleContext;
        root.setRect({0, 0, 100, 80});
        holder.ensureOwnContext(root);
    }
    void TearDown() override {
        if (holder.context) {
            // The sheet test makes no knob, and deleting the null pointer does nothing.
            delete knob;
            holder.detach(root);
        }
        GLTest::TearDown();
    }
    // The vector must hold w * h pixels, since the row stride is passed as w * 4 bytes with no
    // padding. The callers assert that the result is not null.
    BitmapFragment* addImage(const char* name, int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
        return holder.context->imageTable()->addFromPixels(QVID(name).value, packImageSize(w, h), w * 4,
                                                           pixels.data(), kPlaceTexture);
    }
    void paint() {
        list().clear();
        PaintProps props;
        root.paintRoot(list(), props);
        ASSERT_TRUE(capture());
    }

    ScopedWidgetContext scoped;
    QVWidget root;
    css::StyleContextHolder holder;
    QVKnob* knob = nullptr;
};

TEST_F(KitStyleImagesOnGL, StripKnobShowsTheSelectedFrameOnly) {
    // 64 x 640: ten frames of 64 x 64, each its own colour.
    std::vector<uint32_t> strip;
    // Frame f fills rows 64 * f to 64 * f + 63, so frame 5 starts at row 320.
    for (int32_t f = 0; f < 10; ++f) strip.insert(strip.end(), size_t(64 * 64), colourOf(f));
    ASSERT_NE(addImage("strip.png", 64, 640, strip), nullptr);
    ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                        ".strip { background-image: url(strip.png) }", 1));
    knob = new QVKnob();
    root.insertChild(knob, 0, nullptr, 0);
    knob->setCssClass(jx::ImmutableString("strip"));
    // Runs once the class is set and the image is registered, so the knob's style can find
    // strip.png.
    root.resolveStyle();
    knob->setRect({10, 8, 64, 64});
    // Called directly because this test sets the rectangle by hand and runs no layout pass. The
    // strip is also the knob's background image, hence the check of the no-background flag
    // afterwards.
    knob->updateStripLayout();
    EXPECT_TRUE(knob->flags & QVWidget::kNoBackground);
    struct Case {
        double value;
        int32_t frame;
    } cases[] = {{0.5, 5}, {0.0, 0}, {1.0, 9}};
    // Value 1.0 has to select the last frame, 9, and not one past the end. Starting in the middle
    // also makes the knob move both down and up between paints.
    for (const Case& c : cases) {
        knob->setValueDouble(c.value);
        paint();
        // The knob covers x 10 to 73 and y 8 to 71. The outer samples lie close to its corners,
        // where a neighbouring frame would bleed in first.
        for (auto [x, y] : {std::pair{11, 9}, {42, 40}, {72, 70}})
            EXPECT_TRUE(near(at(x, y), rgbaOf(colourOf(c.frame)), 3))
                << "value " << c.value << " at " << x << ", " << y;
        EXPECT_TRUE(near(at(90, 40), {0, 0, 0, 255})) << "nothing beside the knob";
    }
}

// The control sheet's source rectangles (x, y, w, h), one per sprite.
constexpr int32_t kSheetCells[24][4] = {
    {0, 0, 278, 278},    {0, 278, 278, 278},  {0, 556, 298, 298},  {0, 854, 298, 298},  {0, 1152, 272, 272},
    {0, 1424, 272, 272}, {0, 1696, 280, 288}, {0, 1984, 280, 288}, {0, 2272, 288, 280}, {0, 2552, 288, 280},
    {0, 2832, 288, 280}, {0, 3112, 320, 282}, {0, 3394, 72, 72},   {0, 3466, 72, 72},   {0, 3538, 105, 357},
    {0, 3895, 105, 357}, {0, 4252, 105, 357}, {0, 4609, 105, 357}, {0, 4966, 105, 357}, {0, 5323, 105, 357},
    {0, 5680, 105, 357}, {0, 6037, 105, 357}, {0, 6394, 75, 266},  {0, 6660, 75, 266},
};

TEST_F(KitStyleImagesOnGL, SheetCellCutIntoItsCellShowsThatCellOnly) {
    // 320 is the widest cell, and 6926 is where the last one ends (6660 + 266). Everything outside
    // a cell stays white, so sampling beside a narrow cell would show up.
    constexpr int32_t kW = 320, kH = 6926;
    std::vector<uint32_t> sheet(size_t(kW) * size_t(kH), 0xFFFFFFFFu);
    for (int32_t i = 0; i < 24; ++i) {
        const int32_t* c = kSheetCells[i];
        // Paints each cell in the colour of its index. The cells are stacked without gaps, so a
        // row too many at the top or bottom picks up another cell's colour.
        for (int32_t y = c[1]; y < c[1] + c[3]; ++y)
            for (int32_t x = c[0]; x < c[0] + c[2]; ++x) sheet[size_t(y) * kW + size_t(x)] = colourOf(i);
    }
    BitmapFragment* image = addImage("controls.png", kW, kH, sheet);
    ASSERT_NE(image, nullptr);
    list().clear();
    // Cell 13 is the 72 x 72 square at y = 3466. Cell 12 touches it above, cell 14 begins right
    // below at 3538, and white lies to its right. Drawn at 36 x 36 it is halved, so the filtering
    // at its edges is tested as well.
    const int32_t* lampOn = kSheetCells[13];
    ASSERT_TRUE(drawStyleImageRegion(list(), image, {lampOn[0], lampOn[1], lampOn[2], lampOn[3]},
                                     {20.0f, 10.0f, 36.0f, 36.0f}, 0xFFFFFFFFu, 0));
    ASSERT_TRUE(capture());
    // The target covers x 20 to 55 and y 10 to 45, so these are its four corner pixels and its
    // centre.
    for (auto [x, y] : {std::pair{20, 10}, {38, 28}, {55, 45}, {55, 10}, {20, 45}})
        EXPECT_TRUE(near(at(x, y), rgbaOf(colourOf(13)), 3)) << x << ", " << y;
    // The first pixel beyond each side must keep the clear colour.
    for (auto [x, y] : {std::pair{19, 28}, {56, 28}, {38, 9}, {38, 46}})
        EXPECT_TRUE(near(at(x, y), {0, 0, 0, 255})) << "outside the cell at " << x << ", " << y;
}

} // namespace
} // namespace qv
