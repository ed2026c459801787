// The frame counter over a recording draw list: its text, its box and its
// four corners, at 96 and 192 DPI.
#include <gtest/gtest.h>

#include <cstring>

#include "base/font_registry.h"
#include "devtools/debug_window/frame_counter.h"
#include "devtools/debug_window/tests/frame_counter_support.h"
#include "render/draw_commands.h"
#include "ui/core/widget.h"
#include "ui/text/tests/draw_record.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/text/text_draw.h"

namespace qv::test {
namespace {

std::string textOf(const FrameCounterFigures& f) {
    // The same 32 bytes that the drawing tests' measuring helper uses, so the cut checked below
    // applies there too.
    char text[32];
    formatFrameCounter(text, f);
    return text;
}

TEST(FrameCounterText, DigitOrRateAndFrameTime) {
    FrameCounterFigures f;
    // Runs past 10 and 20 so that the wrap is seen twice: 9 gives "9", 10 gives "0" and 22 gives
    // "2".
    for (uint64_t n = 0; n < 23; ++n) {
        f.frameNumber = n;
        EXPECT_EQ(textOf(f), std::to_string(n % 10));
    }
    f.continuousRepaint = true;
    f.fps = 60.0f;
    // The delta is in seconds and the text in milliseconds: 1 / 60 s is 16.666… ms, printed as
    // 16.67.
    f.frameDelta = 1.0 / 60.0;
    EXPECT_EQ(textOf(f), "fps 60.0\t (16.67 ms)");
    // Written out, 1e30 alone has 31 digits before the point, so with "fps " in front the text
    // cannot fit. 31 characters remain and the last byte holds the terminator.
    f.fps = 1e30f;
    f.frameDelta = 1e9;
    EXPECT_EQ(textOf(f).size(), 31u) << "cut to the 32-byte buffer";
}

class FrameCounterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here also skips the test body, whose expected boxes all come from measured
        // text.
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        root.setRect({0, 0, 640, 480});
    }
    jx::RectT<int32_t> measured(const FrameCounterFigures& f) { return measuredCounterText(root, f); }
    LabelFonts fonts;
    QVWidget root;
};

TEST_F(FrameCounterTest, BoxSitsInEachCorner) {
    FrameCounterFigures f;
    f.frameNumber = 7;
    const auto m = measured(f);
    // One pixel of padding on each side of the text, hence 2 in each direction.
    const int w = m.width + 2, h = m.height + 2;
    struct Case {
        int corner;
        float x, y;
    };
    // Corner 1 is right, 2 is bottom and 3 is both; 7 is out of range and lands where 0 does. For
    // a box 12 wide, the right-hand x is 640 - 12 - 10 = 618.
    for (const Case c : {Case{0, 10, 20}, Case{1, 640.0f - w - 10, 20}, Case{2, 10, 480.0f - h - 20},
                         Case{3, 640.0f - w - 10, 480.0f - h - 20}, Case{7, 10, 20}}) {
        RecordingList rec;
        drawFrameCounter(rec.list, &root, c.corner, 10, 20, f);
        const auto rects = rec.rects();
        ASSERT_EQ(rects.size(), 1u) << c.corner;
        EXPECT_EQ(rects[0].colour, 0x96000000u);
        EXPECT_FLOAT_EQ(rects[0].x, c.x) << c.corner;
        EXPECT_FLOAT_EQ(rects[0].y, c.y) << c.corner;
        EXPECT_FLOAT_EQ(rects[0].w, float(w));
        EXPECT_FLOAT_EQ(rects[0].h, float(h));
        const auto glyphs = rec.glyphs();
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(glyphs[0].colour, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(glyphs[0].x + glyphs[0].glyphs[0].pen, c.x + 1) << "text at the box plus the padding";
    }
}

TEST_F(FrameCounterTest, DoubleDpiDoublesPaddingAndInsets) {
    // Set before measuring, so that the expected text size is taken at the scaled font. Padding
    // grows from 1 to 2 a side (4 in all) and the insets from 10 and 20 to 20 and 40.
    root.scale = 2.0f;
    FrameCounterFigures f;
    f.frameNumber = 4;
    const auto m = measured(f);
    RecordingList rec;
    drawFrameCounter(rec.list, &root, 3, 10, 20, f);
    const auto rects = rec.rects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].w, float(m.width + 4));
    EXPECT_FLOAT_EQ(rects[0].h, float(m.height + 4));
    EXPECT_FLOAT_EQ(rects[0].x, 640.0f - rects[0].w - 20);
    EXPECT_FLOAT_EQ(rects[0].y, 480.0f - rects[0].h - 40);
}

TEST(FrameCounterFont, NoFontNoCounter) {
    QVWidget::fontRegistrySource = [] { return static_cast<FontRegistry*>(nullptr); };
    QVWidget root;
    root.setRect({0, 0, 100, 100});
    RecordingList rec;
    drawFrameCounter(rec.list, &root, 0, 0, 0, FrameCounterFigures{});
    // A null root is accepted as well and draws nothing.
    drawFrameCounter(rec.list, nullptr, 0, 0, 0, FrameCounterFigures{});
    EXPECT_TRUE(rec.opcodes().empty());
    // The source is static and outlives this test; left in place, it would take the font away from
    // the tests that follow.
    QVWidget::fontRegistrySource = nullptr;
}

} // namespace
} // namespace qv::test
