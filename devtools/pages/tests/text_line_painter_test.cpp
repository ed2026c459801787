// The text-line painter over a recording draw list: DejaVu Sans Mono as the
// default monospace font, boxes merged into cells that never overlap.
#include <gtest/gtest.h>

#include <cstring>

#include "base/font_registry.h"
#include "devtools/pages/text_line_painter.h"
#include "ui/core/widget.h"
#include "ui/text/tests/draw_record.h"
#include "ui/text/tests/label_test_support.h"

namespace qv::test {
namespace {

using Rect = jx::RectT<int32_t>;

// The area that more than one rectangle covers.
int64_t overlapArea(const std::vector<RectCommand>& rects) {
    // Each pair is added on its own, so a spot under three rectangles counts three times. The
    // tests compare the sum with 0, where this makes no difference.
    int64_t area = 0;
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j) {
            const float w =
                std::min(rects[i].x + rects[i].w, rects[j].x + rects[j].w) - std::max(rects[i].x, rects[j].x);
            const float h =
                std::min(rects[i].y + rects[i].h, rects[j].y + rects[j].h) - std::max(rects[i].y, rects[j].y);
            // Both sides must be positive: for rectangles apart in both directions they are both
            // negative, and their product would look like an area. Rectangles that merely touch
            // have a side of 0.
            if (w > 0 && h > 0) area += int64_t(w * h);
        }
    return area;
}

// Each test gets its own fonts, widget and recording list. A skip in SetUp also skips the test's
// body, so the tests can rely on open fonts.
class TextLinePainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        // Any face serves as the default monospace font here.
        fonts.registry.setDefaultMonospace("DejaVu Sans", 12);
        widget.setRect({0, 0, 400, 300});
    }
    LabelFonts fonts;
    QVWidget widget;
    RecordingList recording;
};

TEST_F(TextLinePainterTest, ThreeLinesShareOneEvenBackground) {
    {
        // The painter draws when it is destroyed, so the inner block has to end before the
        // recording is read.
        TextLinePainter painter(recording.list, &widget);
        ASSERT_NE(painter.font(), nullptr);
        painter.print("viewport %d", 3);
        painter.print("pos %d, %d", 10, 20);
        painter.print("size %d x %d", 640, 480);
    }
    const auto rects = recording.rects();
    ASSERT_FALSE(rects.empty());
    for (const auto& r : rects) EXPECT_EQ(r.colour, 0x80000000u);
    // The background is half transparent, so a spot painted twice would come out darker than the
    // rest.
    EXPECT_EQ(overlapArea(rects), 0);
    const auto glyphs = recording.glyphs();
    // Each printed line becomes one glyph run, in the order of the calls.
    ASSERT_EQ(glyphs.size(), 3u);
    for (const auto& g : glyphs) EXPECT_EQ(g.colour, 0xFFFFFFFFu);
    EXPECT_LT(glyphs[0].y, glyphs[1].y);
    EXPECT_LT(glyphs[1].y, glyphs[2].y);
}

TEST_F(TextLinePainterTest, PositionPaddingAndTransparentBackground) {
    TextLinePainter painter(recording.list, &widget);
    painter.contentRect = {5, 7, 300, 200};
    painter.setPosition(10, 20);
    painter.print("abc");
    ASSERT_EQ(painter.boxes().size(), 1u);
    const Rect box = painter.boxes()[0];
    // The box keeps the painter's own coordinates and reaches 5 pixels left of the text and 2
    // above it. The content rectangle's offset is not in it yet.
    EXPECT_EQ(box.x, 10 - 5);
    EXPECT_EQ(box.y, 20 - 2);
    EXPECT_EQ(painter.lines()[0].x, 10);
    EXPECT_EQ(painter.lines()[0].y, 20);
    painter.flush();
    ASSERT_EQ(recording.glyphs().size(), 1u);
    const auto g = recording.glyphs()[0];
    // The offset is added when drawing: the pen is at 10 + 5 = 15, and the box at 5 + 5 = 10.
    EXPECT_FLOAT_EQ(g.x + g.glyphs[0].pen, 15.0f);
    EXPECT_EQ(recording.rects()[0].x, 10.0f);

    painter.backgroundColour = 0x00FFFFFFu;
    painter.print("no box");
    // Shows two things: the flush has emptied the list of boxes, and a colour with zero alpha adds
    // none for the new line.
    EXPECT_TRUE(painter.boxes().empty());
}

TEST_F(TextLinePainterTest, PaddingScalesWithTheDpi) {
    struct Case {
        uint16_t to;
        int32_t padX, padY;
    };
    // The padding of 5 by 2 grows with the ratio of the two values and is rounded: at 144 / 96 =
    // 1.5 the 7.5 becomes 8 and the 2 becomes 3.
    for (const Case c : {Case{96, 5, 2}, Case{192, 10, 4}, Case{144, 8, 3}}) {
        TextLinePainter painter(recording.list, &widget);
        painter.dpi = {96, c.to};
        painter.print("x");
        ASSERT_EQ(painter.boxes().size(), 1u);
        EXPECT_EQ(painter.boxes()[0].x, -c.padX) << c.to;
        EXPECT_EQ(painter.boxes()[0].y, -c.padY) << c.to;
    }
}

TEST_F(TextLinePainterTest, AnchoredBlockEndsAtTheCorner) {
    TextLinePainter painter(recording.list, &widget);
    painter.contentRect = {20, 30, 300, 200};
    painter.anchor = 3;
    painter.print("first line");
    painter.print("second");
    painter.flush();
    float right = 0, bottom = 0;
    for (const auto& r : recording.rects()) {
        right = std::max(right, r.x + r.w);
        bottom = std::max(bottom, r.y + r.h);
    }
    // The block, padding included, ends at the content rectangle's far corner: 20 + 300 = 320 and
    // 30 + 200 = 230.
    EXPECT_FLOAT_EQ(right, 320.0f);
    EXPECT_FLOAT_EQ(bottom, 230.0f);
}

TEST_F(TextLinePainterTest, ClipSavesAndRestoresAroundTheDrawing) {
    for (const bool clip : {true, false}) {
        // A new list for each round, or the clip command from the first round would be found in
        // the second.
        RecordingList list;
        {
            TextLinePainter painter(list.list, &widget);
            painter.clip = clip;
            painter.print("clipped");
        }
        const auto ops = list.opcodes();
        const bool clipped = std::find(ops.begin(), ops.end(), uint32_t(kOpClipRect)) != ops.end();
        EXPECT_EQ(clipped, clip);
    }
}

TEST_F(TextLinePainterTest, NothingWithoutLinesAndLongFormatsAreCut) {
    { TextLinePainter painter(recording.list, &widget); }
    // A painter without lines records no command at all, not even a clip around nothing.
    EXPECT_TRUE(recording.opcodes().empty());
    TextLinePainter painter(recording.list, &widget);
    const std::string longText(2000, 'w');
    painter.print("%s", longText.c_str());
    painter.print("%s", "");
    ASSERT_EQ(painter.lines().size(), 2u);
    // The 2000 characters are cut to 1023 without an error.
    EXPECT_EQ(painter.lines()[0].text.size(), 1023u);
    EXPECT_TRUE(painter.lines()[1].text.empty());
    // The line after the long one is empty but still takes its place below it.
    EXPECT_GT(painter.lines()[1].y, painter.lines()[0].y);
}

// Every point of the grid lies in the union exactly when one cell holds it.
TEST(DecomposeRectUnion, CellsCoverTheUnionOnce) {
    // Two boxes crossing at a corner, a chain of three where each overlaps the one before, two far
    // apart, and a single one.
    const std::vector<std::vector<Rect>> cases = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}},
        {{0, 0, 10, 4}, {0, 3, 10, 4}, {2, 6, 3, 4}},
        {{0, 0, 4, 4}, {10, 10, 2, 2}},
        {{3, 3, 5, 5}},
    };
    for (const auto& boxes : cases) {
        jx::BlockAllocVector<Rect> cells;
        decomposeRectUnion(boxes.data(), boxes.size(), cells);
        for (int y = -1; y < 22; ++y)
            for (int x = -1; x < 22; ++x) {
                // Right and bottom edges are exclusive, so a point on the border of two touching
                // cells belongs to one of them.
                const auto in = [&](const Rect& r) {
                    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                };
                const bool inUnion = std::any_of(boxes.begin(), boxes.end(), in);
                const auto covering = std::count_if(cells.begin(), cells.end(), in);
                EXPECT_EQ(covering, inUnion ? 1 : 0) << x << "," << y;
            }
    }
    // No boxes give no cells, with a null pointer allowed when the count is 0. A box without width
    // has no area and gives none either.
    jx::BlockAllocVector<Rect> none;
    decomposeRectUnion(nullptr, 0, none);
    EXPECT_TRUE(none.empty());
    const Rect flat{1, 1, 0, 5};
    decomposeRectUnion(&flat, 1, none);
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace qv::test
