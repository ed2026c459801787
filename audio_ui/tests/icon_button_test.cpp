// The icon button's drawing: the icon square, stroke widths, the level
// grid's alphas, ids outside the table and the dimmed toggle look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio_ui/icon_button.h"
#include "base/font_face.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Colours and flags are stored in the float slots of the draw commands. Copying the bytes recovers
// the integer, where a numeric conversion would change it.
uint32_t bits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(IconButtonDrawing, EveryIdDrawsAndOthersDoNot) {
    RecordingList rec;
    // Fill and stroke commands per id: strokes as stroked paths, fills as filled ones.
    struct Case {
        uint8_t id;
        size_t strokes, fills;
    } cases[] = {{1, 1, 0},  {2, 0, 12}, {3, 1, 0},  {4, 0, 2},  {5, 3, 3},  {6, 0, 1},
                 {7, 0, 1},  {8, 0, 1},  {9, 1, 0},  {10, 1, 0}, {11, 0, 2}, {12, 0, 2},
                 {13, 1, 0}, {14, 2, 0}, {15, 5, 0}, {16, 4, 0}, {17, 2, 0}};
    // The table lists ids 1 to 17 with the exact number of commands each must produce.
    for (const Case& c : cases) {
        // Cleared per id, so the counts never include the previous icon.
        rec.list.clear();
        EXPECT_TRUE(QVIconButton::drawIcon(rec.list, c.id, 0, 0, 40, 0xff808080));
        EXPECT_EQ(rec.floatsOf(kOpStrokeColor, 3).size(), c.strokes) << int(c.id);
        EXPECT_EQ(rec.floatsOf(kOpFillColor, 2).size(), c.fills) << int(c.id);
        for (const auto& s : rec.floatsOf(kOpStrokeColor, 2)) {
            EXPECT_EQ(bits(s[1]), 25u) << "round stroke flags";
            // Icon 5 is left out of the width check only; its flags are still compared. For the
            // others 0.09 x 40 gives 3.6.
            if (c.id != 5) {
                EXPECT_FLOAT_EQ(s[0], 3.6f) << "0.09 x side";
            }
        }
    }
    // The ids just outside the table and the largest byte value must return false and leave the
    // list empty.
    for (uint8_t id : {uint8_t(0), uint8_t(18), uint8_t(255)}) {
        rec.list.clear();
        EXPECT_FALSE(QVIconButton::drawIcon(rec.list, id, 0, 0, 40, 0xff808080));
        EXPECT_TRUE(rec.opcodes().empty());
    }
    rec.list.clear();
    // A valid id is refused too when the side is only 1.
    EXPECT_FALSE(QVIconButton::drawIcon(rec.list, 6, 0, 0, 1, 0xff808080));
    rec.list.clear();
    // 0.09 x 5 would be 0.45, so the width is raised to 1.
    QVIconButton::drawIcon(rec.list, 13, 0, 0, 5, 0xff808080);
    EXPECT_FLOAT_EQ(rec.floatsOf(kOpStrokeColor, 1)[0][0], 1.0f) << "at least one pixel";
}

TEST(IconButtonDrawing, LevelGridAlphasAndBoxes) {
    RecordingList rec;
    // With side 120 the grid has four columns of 30 and three rows of 40, starting at (10, 20).
    QVIconButton::drawIcon(rec.list, 2, 10, 20, 120, 0x80ffffff);
    const auto fills = rec.floatsOf(kOpFillColor, 2);
    ASSERT_EQ(fills.size(), 12u);
    EXPECT_EQ(bits(fills[2][1]) >> 24, 0x80u) << "A = 1.0";
    // The level scales the alpha of the given colour: 128 x 0.3 = 38.4, rounded to 38. A level of
    // 1.0 leaves 0x80 unchanged.
    EXPECT_EQ(bits(fills[0][1]) >> 24, uint32_t(std::lround(128 * 0.3)));
    const auto boxes = rec.floatsOf(kOpRoundedRect, 5);
    ASSERT_EQ(boxes.size(), 12u);
    // Boxes are recorded row by row, so index 5 is row 1, column 1 (1 x 4 + 1).
    EXPECT_FLOAT_EQ(boxes[5][0], 10 + 30.0f) << "column 1";
    EXPECT_FLOAT_EQ(boxes[5][1], 20 + 40.0f) << "row 1";
    // The same 5.4 gap is taken from both directions, leaving 24.6 x 34.6. The corner radius
    // follows the shorter side.
    EXPECT_FLOAT_EQ(boxes[5][2], 30 - 5.4f);
    EXPECT_FLOAT_EQ(boxes[5][3], 40 - 5.4f);
    EXPECT_FLOAT_EQ(boxes[5][4], 0.15f * (30 - 5.4f));
}

class IconButtonTest : public StandardWidgetsTest {};

TEST_F(IconButtonTest, SquareCentredAndToggleOffDimmedUntilHovered) {
    auto* b = place<QVIconButton>(panel, {100, 100, 100, 50});
    EXPECT_FALSE(b->flags & QVWidget::kFocusable);
    EXPECT_STREQ(b->getClassName(), "QVIconButton");
    // Icon 6 is a single filled circle, so its centre and radius show directly where the icon
    // square was placed.
    b->setIcon(6);
    RecordingList rec;
    PaintProps props;
    props.textColor = 0xff204060;
    b->onPaint(rec.list, props);
    auto circles = rec.floatsOf(kOpCircle, 3);
    ASSERT_EQ(circles.size(), 1u);
    // s = 40, square at (30, 5).
    EXPECT_FLOAT_EQ(circles[0][0], 50.0f);
    // Coordinates are local to the button. The side is 0.8 x 50 = 40, centred by (100 - 40) / 2 =
    // 30 and (50 - 40) / 2 = 5, which puts the centre at (50, 25).
    EXPECT_FLOAT_EQ(circles[0][1], 25.0f);
    EXPECT_FLOAT_EQ(circles[0][2], 12.0f);
    EXPECT_EQ(bits(rec.floatsOf(kOpFillColor, 2)[0][1]), 0xff204060u);

    // An unset toggle halves the alpha, 0xff to 0x80, until the pointer is over it. Hovering
    // brings the full text colour back without changing the value.
    b->setToggleMode(true);
    rec.list.clear();
    b->onPaint(rec.list, props);
    EXPECT_EQ(bits(rec.floatsOf(kOpFillColor, 2)[0][1]) >> 24, 0x80u) << "off and not hovered";
    // The middle of the button in root coordinates.
    move(150, 125);
    ASSERT_EQ(QVWidget::getHoveredWidget(), b);
    rec.list.clear();
    b->onPaint(rec.list, props);
    EXPECT_EQ(bits(rec.floatsOf(kOpFillColor, 2)[0][1]), 0xff204060u);
    panel->removeChild(b, 0);
    delete b;
}

TEST_F(IconButtonTest, PreferredSizeFromTheLineHeight) {
    LabelFonts fonts;
    if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    QVIconButton sized;
    Font* font = sized.getFont();
    ASSERT_NE(font, nullptr);
    const int32_t h = int32_t(std::ceil(font->lineHeight()));
    // getFont() hands out a reference that the caller releases; only the rounded height is needed
    // from here on.
    font->release();
    PreferredSize out;
    sized.calculateContentPreferredSize(out, AvailableSize{});
    EXPECT_EQ(out.minWidth, h);
    // The width is computed from the line height already rounded up: a height of 17 would give
    // 23.8 and so 24.
    EXPECT_EQ(out.prefWidth, int32_t(std::ceil(1.4 * h)));
    EXPECT_EQ(out.minHeight, h);
    EXPECT_EQ(out.prefHeight, h);
    EXPECT_EQ(out.maxWidth, 10000);
    EXPECT_EQ(out.maxHeight, 10000);
}

} // namespace
} // namespace qv::test
