// The inspect overlay over a target in the root: its bands from the
// target's margins, borders and paddings, the label above or below the
// target and away from the debug window, the colours from custom
// properties, and the DPI-scaled label.
#include <gtest/gtest.h>

#include "devtools/debug_window/tests/debug_window_support.h"
#include "devtools/inspector/inspect_overlay.h"
#include "render/draw_commands.h"
#include "ui/css/style_inspector.h"
#include "ui/style/custom_property_map.h"
#include "ui/style/style_value.h"
#include "ui/text/tests/draw_record.h"

namespace qv::test {
namespace {

// The target sits at 100, 100 with a size of 120 by 40. Expected label and window positions in the
// tests are relative to the overlay's origin, which equals the target's while there are no
// margins.
class InspectOverlayTest : public DebugWindowTest {
protected:
    void SetUp() override {
        target = place<QVWidget>(root(), {100, 100, 120, 40});
        overlay = new InspectOverlay();
    }
    // Although setTarget makes the overlay a child of the root, the fixture still holds it and
    // deletes it here.
    void TearDown() override { delete overlay; }
    QVWidget* target = nullptr;
    InspectOverlay* overlay = nullptr;
};

TEST_F(InspectOverlayTest, ItCoversTheTargetAsTheRootsLastChild) {
    // The second argument is the window to keep clear of the bands and the label. Null means there
    // is none.
    overlay->setTarget(target, nullptr);
    EXPECT_EQ(overlay->parent, root());
    EXPECT_EQ(root()->lastChild(), overlay);
    EXPECT_EQ(overlay->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(overlay->getRect(), target->getRect()) << "no margins: the margin band is the border band";
    EXPECT_EQ(overlay->labelText().sv(),
              std::string(css::describeWidgetSelector(*target).sv()) + "  120 x 40");
    // The overlay lies right over the target, so without this flag it could take the input meant
    // for the widgets below it.
    EXPECT_TRUE(overlay->flags & QVWidget::kIgnoreInput);
    overlay->setTarget(nullptr, nullptr);
    EXPECT_EQ(overlay->getVisibility(), QVWidget::kGone);
}

TEST_F(InspectOverlayTest, ANegativeContentSizeIsPrinted) {
    // The paddings exceed the size on both axes: 120 - 70 - 70 and 40 - 30 - 30 both give -20. The
    // label must print this and not clamp it to 0.
    target->setPadding(70, 30, 70, 30);
    overlay->setTarget(target, nullptr);
    const std::string text(overlay->labelText().sv());
    // The expected ending is nine characters long. Only the end is compared, because the selector
    // in front of it varies with the widget.
    EXPECT_EQ(text.substr(text.size() - 9), "-20 x -20") << text;
}

TEST_F(InspectOverlayTest, BandsAreCutAroundTheKeepClearWindow) {
    jx::Rect pieces[4];
    // The strips above and below the hole take the full width, and those at its sides only the
    // hole's height. So no two pieces overlap, and their areas add up to 10000 - 400 = 9600.
    ASSERT_EQ(cutAround({0, 0, 100, 100}, {40, 40, 20, 20}, pieces), 4);
    EXPECT_EQ(pieces[0], (jx::Rect{0, 0, 100, 40}));
    EXPECT_EQ(pieces[1], (jx::Rect{0, 60, 100, 40}));
    EXPECT_EQ(pieces[2], (jx::Rect{0, 40, 40, 20}));
    EXPECT_EQ(pieces[3], (jx::Rect{60, 40, 40, 20}));
    EXPECT_EQ(cutAround({0, 0, 100, 100}, {-10, -10, 200, 200}, pieces), 0) << "fully covered";
    // The hole starts at x 200, beyond the right edge at 100, so the rectangle comes back whole as
    // a single piece.
    ASSERT_EQ(cutAround({0, 0, 100, 100}, {200, 0, 10, 10}, pieces), 1);
    EXPECT_EQ(pieces[0], (jx::Rect{0, 0, 100, 100}));
    auto* window = place<QVWidget>(root(), {150, 0, 300, 120});
    overlay->setTarget(target, window);
    // The window is given in the overlay's coordinates: 150 - 100 = 50 and 0 - 100 = -100, with
    // its size unchanged.
    EXPECT_EQ(overlay->keepClearRect(), (jx::Rect{50, -100, 300, 120}));
    delete window;
}

TEST_F(InspectOverlayTest, NoBandPaintsUnderTheKeepClearWindow) {
    target->setPadding(4, 4, 4, 4);
    // The window covers x from 160 on and the target ends at 220, so the hole begins 60 pixels
    // into the overlay and spans its full height.
    auto* window = place<QVWidget>(root(), {160, 0, 300, 600});
    overlay->setTarget(target, window);
    RecordingList rec;
    PaintProps props;
    overlay->onPaint(rec.list, props);
    const jx::Rect hole = overlay->keepClearRect();
    int pieces = 0;
    for (const auto& r : rec.floatsOf(kOpRect, 4)) {
        // Counted because the loop would also pass if nothing had been painted at all.
        ++pieces;
        // The comparisons are strict, so a piece that ends exactly where the hole begins does not
        // count as inside.
        const bool inside = r[0] < hole.x + hole.width && hole.x < r[0] + r[2] &&
                            r[1] < hole.y + hole.height && hole.y < r[1] + r[3];
        EXPECT_FALSE(inside) << r[0] << "," << r[1] << " " << r[2] << "x" << r[3];
    }
    EXPECT_EQ(pieces, 4) << "each band keeps its part left of the window";
    delete window;
}

TEST_F(InspectOverlayTest, TheLabelGoesAboveBelowOrNowhere) {
    overlay->setTarget(target, nullptr);
    jx::RectT<int32_t> box;
    float x = 0, y = 0;
    // The placement needs a font to measure the label, so without one there is nothing to check.
    if (!fontsOpen) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    ASSERT_TRUE(overlay->labelPlacement(box, x, y)) << "a label with a font is placed";
    EXPECT_FLOAT_EQ(y, -20.0f) << "20 pixels above the target";
    EXPECT_FLOAT_EQ(x, 6.0f);
    // At y 5 a label 20 pixels higher would leave the root at -15. It goes below the target
    // instead, at the height of 40 plus 4.
    target->setRect({100, 5, 120, 40});
    overlay->setTarget(target, nullptr);
    ASSERT_TRUE(overlay->labelPlacement(box, x, y));
    EXPECT_FLOAT_EQ(y, 44.0f) << "at the top of the root: 4 pixels below";
    target->setRect({100, 100, 120, 40});
    // The window takes y 60 to 100, just where a label above the target at y 80 would lie.
    auto* window = place<QVWidget>(root(), {90, 60, 300, 40});
    overlay->setTarget(target, window);
    ASSERT_TRUE(overlay->labelPlacement(box, x, y));
    EXPECT_FLOAT_EQ(y, 44.0f) << "the window above: the label moves below";
    window->setRect({0, 0, 800, 600});
    // The target is set again after each move, so that the label is placed from the new
    // rectangles.
    overlay->setTarget(target, window);
    EXPECT_FALSE(overlay->labelPlacement(box, x, y)) << "covered on both sides: no label";
    delete window;
}

TEST_F(InspectOverlayTest, At192DpiTheLabelScales) {
    // With a scale of 2 the distances double: 20 pixels above become 40, and the left offset of 6
    // becomes 12.
    root()->setScale(2.0f, true);
    overlay->setTarget(target, nullptr);
    jx::RectT<int32_t> box;
    float x = 0, y = 0;
    if (!fontsOpen) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    ASSERT_TRUE(overlay->labelPlacement(box, x, y)) << "a label with a font is placed";
    EXPECT_FLOAT_EQ(y, -40.0f);
    EXPECT_FLOAT_EQ(x, 12.0f);
    EXPECT_EQ(box.x, 0) << "the inset of 12 left of the text";
    // The box starts 6 pixels above the text, so here at -40 - 6 = -46.
    EXPECT_EQ(box.y, int32_t(y) - 6);
}

TEST_F(InspectOverlayTest, ColoursComeFromColoursOrOneReference) {
    css::CustomPropertyMap map;
    // The margin colour is one reference away from a colour, which is followed.
    map.add(QVID("--inspect-margin").value, css::StyleValue::varRef(QVID("--held").value, 0));
    map.add(QVID("--held").value, css::StyleValue::color(0x11223344u));
    // The border colour needs two steps, first to "--hop" and then to "--held". Only one is taken,
    // and what it finds is a reference and no colour.
    map.add(QVID("--inspect-border").value, css::StyleValue::varRef(QVID("--hop").value, 0));
    map.add(QVID("--hop").value, css::StyleValue::varRef(QVID("--held").value, 0));
    // A number is not a colour, so the padding band keeps its default as well.
    map.add(QVID("--inspect-padding").value, css::StyleValue::integer(3));
    map.add(QVID("--inspect-content").value, css::StyleValue::color(0x55667788u));
    overlay->readColors(map);
    EXPECT_EQ(overlay->bandColor(InspectOverlay::kMargin), 0x11223344u);
    EXPECT_EQ(overlay->bandColor(InspectOverlay::kBorder), InspectOverlay::kDefaultColors[1])
        << "a reference to a reference keeps the old colour";
    EXPECT_EQ(overlay->bandColor(InspectOverlay::kPadding), InspectOverlay::kDefaultColors[2]);
    EXPECT_EQ(overlay->bandColor(InspectOverlay::kContent), 0x55667788u);
}

} // namespace
} // namespace qv::test
