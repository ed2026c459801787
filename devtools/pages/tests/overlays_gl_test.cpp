// The overlays and a screenshot on the GL renderer, read back on EGL
// surfaceless: the frame counter's translucent box, the plot's line, and
// the PNG of a captured frame with its rows as the renderer gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/debug_window/frame_counter.h"
#include "devtools/debug_window/tests/frame_counter_support.h"
#include "devtools/gui_driver/screenshot_job.h"
#include "devtools/gui_driver/tests/png_reply.h"
#include "devtools/pages/plot.h"
#include "devtools/pages/text_line_painter.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/text/tests/label_test_support.h"

namespace qv::test {
namespace {

// Draws overlays with the real GL renderer and checks single pixels of the result. Each test
// records into list(), renders and reads back with capture, then compares pixels through at and
// near with some tolerance; the screenshot test instead sends the captured image through the PNG
// encoder and decoder. The viewport is 200 by 100 and cleared to white, unless a test picks
// another colour before it captures.
class OverlaysGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked before the renderer is used.
        if (IsSkipped() || HasFatalFailure()) return;
        setSize(200, 100);
        viewport.clearColor = 0xFFFFFFFFu;
    }
    // White text beyond the content rectangle's right edge, on black.
    int brightPixelsRightOf(bool clip) {
        QVWidget widget;
        // The widget covers only the left 60 of 200 pixels, and the sixteen letters start at its
        // left edge, so unclipped text runs well past it.
        widget.setRect({0, 0, 60, 100});
        {
            // The inner block ends the painter's life before the capture.
            TextLinePainter painter(list(), &widget);
            painter.clip = clip;
            painter.backgroundColour = 0;
            painter.setPosition(0, 10);
            painter.print("WWWWWWWWWWWWWWWW");
        }
        // A negative count fails both the test for 0 and the test for more than 20, so a failed
        // capture can't pass as clipped text.
        if (!capture()) return -1;
        int bright = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 62; x < width; ++x) bright += at(x, y).r > 128 ? 1 : 0;
        list().clear();
        return bright;
    }
    // Outlives the lists that hold its glyphs (they are cleared in TearDown).
    LabelFonts fonts;
};

TEST_F(OverlaysGLTest, FrameCounterBoxIsBlackAtAlpha150) {
    if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    QVWidget root;
    root.setRect({0, 0, 200, 100});
    FrameCounterFigures figures;
    figures.frameNumber = 3;
    drawFrameCounter(list(), &root, 3, 10, 20, figures);
    ASSERT_TRUE(capture());
    const jx::RectT<int32_t> m = measuredCounterText(root, figures);
    // The box is the measured text plus 2 in each direction, 10 from the right edge and 20 from
    // the bottom. A text of 80 by 30 would put its corner at 200 - 82 - 10 = 108 and 100 - 32 - 20
    // = 48.
    const int x = 200 - (m.width + 2) - 10, y = 100 - (m.height + 2) - 20;
    // The padding row has no text: white under black at 150 / 255.
    EXPECT_TRUE(near(at(x, y), {105, 105, 105, 255}, 3));
    EXPECT_TRUE(near(at(x - 2, y), {255, 255, 255, 255}));
    EXPECT_TRUE(near(at(x, y - 2), {255, 255, 255, 255}));
    EXPECT_TRUE(near(at(199, 99), {255, 255, 255, 255}));
}

TEST_F(OverlaysGLTest, PlotLineSitsAtTheSampleHeight) {
    Plot plot;
    plot.setRect({0, 0, 200, 100});
    plot.minimum = 0;
    plot.maximum = 0.04f;
    const float sample = 0.02f;
    plot.samples = &sample;
    plot.count = 1;
    PaintProps props;
    plot.onPaint(list(), props);
    ASSERT_TRUE(capture());
    // 0.02 is half of the range up to 0.04, so the line lies at half of the height of 100. The
    // wider tolerance allows for smoothed edges.
    EXPECT_TRUE(near(at(100, 50), {255, 0, 0, 255}, 8));
    EXPECT_TRUE(near(at(100, 30), {255, 255, 255, 255}));
    EXPECT_TRUE(near(at(100, 70), {255, 255, 255, 255}));
}

TEST_F(OverlaysGLTest, LinePainterClipCutsTextOutsideTheContent) {
    if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    fonts.registry.setDefaultMonospace("DejaVu Sans", 16);
    viewport.clearColor = 0xFF000000u;
    EXPECT_EQ(brightPixelsRightOf(true), 0);
    // The same text without clipping must show up here, or the zero above could just mean that
    // nothing was drawn.
    EXPECT_GT(brightPixelsRightOf(false), 20);
}

TEST_F(OverlaysGLTest, ScreenshotOfACaptureKeepsItsRowsFromTheTop) {
    list().fillRect(10, 4, 20, 8, 0xFF0000FFu);
    ImageBuffer image;
    ASSERT_TRUE(renderer.captureViewport(&viewport, image));
    ScreenshotJob job;
    job.width = job.logicalWidth = image.width();
    job.height = job.logicalHeight = image.height();
    uint64_t bytes = 0;
    // The detached pixel buffer now belongs to the job, which frees it.
    job.pixels.reset(static_cast<uint8_t*>(image.detachPixels(bytes)));
    ASSERT_NE(job.pixels, nullptr);
    const Picture picture = decodePng(pngOfReply(encodeScreenshot(job)));
    ASSERT_EQ(picture.width, 200);
    ASSERT_EQ(picture.height, 100);
    const auto px = [&](int x, int y) {
        const uint32_t p = picture.at(x, y);
        return Rgba{int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF), int(p >> 24)};
    };
    EXPECT_TRUE(near(px(10, 4), {255, 0, 0, 255}));
    // The rectangle covers x 10 to 29 and y 4 to 11, so this is its last pixel.
    EXPECT_TRUE(near(px(29, 11), {255, 0, 0, 255}));
    EXPECT_TRUE(near(px(20, 2), {255, 255, 255, 255}));
    // Upside down, the rectangle would fill rows 88 to 95 and this pixel would be red.
    EXPECT_TRUE(near(px(20, 90), {255, 255, 255, 255}));
}

} // namespace
} // namespace qv::test
