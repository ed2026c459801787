// The FM algorithm diagram: the grid of an algorithm in a rectangle, the
// links, carrier lines and bus it strokes, the masked value and the box
// fills from the style's custom properties.
#include <gtest/gtest.h>

#include <vector>

#include "audio_ui/fm_algorithm.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"

namespace qv {
namespace {

using Point = std::pair<float, float>;

// Collects where each path or part of a path starts. Links, carrier lines and the bus are
// recognised by these points.
std::vector<Point> moves(const test::RecordingList& rec) {
    std::vector<Point> out;
    for (const auto& f : rec.floatsOf(kOpMoveTo, 2)) out.push_back({f[0], f[1]});
    return out;
}

// Compares with a small tolerance, since the expected points are computed in floating point.
bool contains(const std::vector<Point>& points, float x, float y) {
    for (const Point& p : points)
        if (std::abs(p.first - x) < 1e-3f && std::abs(p.second - y) < 1e-3f) return true;
    return false;
}

// The fill colours in paint order.
std::vector<uint32_t> fills(const test::RecordingList& rec) {
    std::vector<uint32_t> out;
    rec.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
        if (op == kOpFillColor) out.push_back(readField<uint32_t>(p, 4));
    });
    return out;
}

TEST(FmAlgorithmGeometry, FourColumnsInOneRow) {
    const FmAlgorithmGeometry g = fmAlgorithmGeometry(kFmAlgorithms[0], 0, 0, 200, 100);
    EXPECT_FLOAT_EQ(g.columns, 4);
    EXPECT_FLOAT_EQ(g.rows, 1.35f);
    EXPECT_FLOAT_EQ(g.cell, 40) << "min(200 / 5, 100 / 1.5)";
    EXPECT_FLOAT_EQ(g.originX, 0);
    EXPECT_FLOAT_EQ(g.originY, 23) << "(100 - 40 x 1.35) / 2";
    EXPECT_FLOAT_EQ(g.centreX[3], 140);
    EXPECT_FLOAT_EQ(g.box, 22.4f);
    EXPECT_FLOAT_EQ(g.lineWidth, 1.6f);
    // 23 is the top of the grid and 54 its height, 1.35 x 40; the bus lies 0.12 of a cell above
    // the bottom.
    EXPECT_FLOAT_EQ(g.busY, 23 + 54 - 4.8f);
    EXPECT_FLOAT_EQ(g.busStartX, 140) << "the one carrier";
    EXPECT_FLOAT_EQ(g.busEndX, 184);
    // A short rectangle: the rows never count below 1.5.
    const FmAlgorithmGeometry flat = fmAlgorithmGeometry(kFmAlgorithms[0], 0, 0, 1000, 30);
    // Height decides here: 30 / 1.5 = 20, against 1000 / 5 = 200 from the width.
    EXPECT_FLOAT_EQ(flat.cell, 20);
}

TEST(FmAlgorithmGeometry, TableRowsHoldTheirOperators) {
    for (const FmAlgorithmLayout& l : kFmAlgorithms) {
        EXPECT_LE(l.linkCount, 3);
        // Operators count from 0 in the table, so bit 3, value 8, is operator 4.
        EXPECT_NE(l.carrierMask & 8, 0) << "operator 4 always reaches the output";
        for (int i = 0; i < l.linkCount; ++i) {
            EXPECT_LT(l.links[i][0], 4);
            EXPECT_LT(l.links[i][1], 4);
            // A link holds source then target. Because the source is always the lower number, the
            // table has no cycles; feedback is not a link but a separate switch, set with
            // setFeedback.
            EXPECT_LT(l.links[i][0], l.links[i][1]) << "modulators come before what they modulate";
        }
    }
}

class FmAlgorithmPaint : public ::testing::Test {
protected:
    void SetUp() override {
        css::installStyleEngine();
        // Marks the root as the owner of its style context, which the test with custom properties
        // creates later through the holder.
        root.flags2 |= QVWidget::kOwnStyleContext;
        root.rect = {0, 0, 400, 400};
        fm = new QVFmAlgorithm();
        root.insertChild(fm, 0, nullptr, 0);
        fm->setRect({0, 0, 200, 100});
    }
    void TearDown() override {
        delete fm;
        // Only a test that loads a style sheet has a context to detach, so the others skip this.
        if (holder.context) holder.detach(root);
    }
    void paint(int32_t algorithm, bool feedback = true) {
        fm->setValue(algorithm);
        fm->setFeedback(feedback);
        rec.list.clear();
        PaintProps props;
        props.textColor = kText;
        fm->onPaint(rec.list, props);
    }
    static constexpr uint32_t kText = 0xff202122;
    // Declared before root and holder, so it is destroyed after them and the widget context
    // outlives the widgets.
    ScopedWidgetContext scoped;
    test::RecordingList rec;
    QVWidget root;
    css::StyleContextHolder holder;
    QVFmAlgorithm* fm = nullptr;
};

TEST_F(FmAlgorithmPaint, AlgorithmSevenHasNoLinksAndFourCarrierLines) {
    paint(7, false);
    const FmAlgorithmGeometry g = fmAlgorithmGeometry(kFmAlgorithms[7], 0, 0, 200, 100);
    const std::vector<Point> m = moves(rec);
    // Four carrier lines, the bus and nothing else among the paths' starts.
    ASSERT_EQ(m.size(), 4u + 2u) << "the bus path also moves to its arrow head";
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(contains(m, g.centreX[i], g.centreY[i] + g.box / 2)) << i;
    EXPECT_TRUE(contains(m, g.centreX[0], g.busY)) << "the bus starts at operator 1";
    // Four carrier lines, one bus with its arrow head in the same stroke, and one more stroke per
    // operator.
    EXPECT_EQ(rec.floatsOf(kOpStrokeColor, 1).size(), 4u + 1u + 4u);
    EXPECT_EQ(rec.glyphs().size(), 4u) << "one digit per operator";
}

TEST_F(FmAlgorithmPaint, LinksRunFromRightEdgeToLeftEdge) {
    paint(0, false);
    const FmAlgorithmGeometry g = fmAlgorithmGeometry(kFmAlgorithms[0], 0, 0, 200, 100);
    const std::vector<Point> m = moves(rec);
    // In algorithm 0 operators 1 to 3 each feed another, so a link starts at the middle of each
    // one's right edge.
    for (int s : {0, 1, 2}) EXPECT_TRUE(contains(m, g.centreX[s] + g.box / 2, g.centreY[s])) << s;
    EXPECT_FALSE(contains(m, g.centreX[0], g.centreY[0] + g.box / 2)) << "operator 1 is no carrier";
    paint(0, true);
    // The loop starts above the middle, 0.4 x 11.2 = 4.48 pixels up, which keeps it apart from the
    // link leaving the same edge.
    EXPECT_TRUE(contains(moves(rec), g.centreX[0] + g.box / 2, g.centreY[0] - 0.4f * g.box / 2))
        << "the feedback loop leaves operator 1's right side";
}

TEST_F(FmAlgorithmPaint, ValueIsMaskedAndNeverHits) {
    // The low three bits are kept: 9 becomes 1 and -1 becomes 7. Any integer thus gives a valid
    // row of the table.
    fm->setValue(9);
    EXPECT_EQ(fm->getValue(), 1);
    fm->setValue(-1);
    EXPECT_EQ(fm->getValue(), 7);
    EXPECT_EQ(fm->hitTest({10, 10}, false), 0);
    EXPECT_FALSE(fm->flags & QVWidget::kFocusable);
    jx::ImmutableString name;
    EXPECT_EQ(fm->getCssTypeName(name).sv(), "QVFmAlgorithm");
    EXPECT_STREQ(fm->getClassName(), "QVFmAlgorithm");
    EXPECT_TRUE(fm->isOfType<QVWidget>());
}

TEST_F(FmAlgorithmPaint, CarrierAndModulatorFills) {
    paint(4);
    // Modulators default to the text colour with its alpha replaced by 0x30, while carriers use it
    // unchanged. In algorithm 4 operators 2 and 4 are the carriers.
    const uint32_t faint = (kText & 0xffffff) | 0x30000000u;
    EXPECT_EQ(fills(rec), (std::vector<uint32_t>{faint, kText, faint, kText})) << "defaults from the text";

    // The order matters: the context must exist before the sheet is loaded into it, and the style
    // is resolved again before the next paint can see the properties.
    holder.ensureOwnContext(root);
    ASSERT_TRUE(css::loadStyleSheetText(
        static_cast<css::EngineStyleContext*>(holder.context),
        ":root { --fm-carrier: red; --fm-modulator: blue; --fm-carrier-text: lime }", 1));
    root.resolveStyle();
    paint(4);
    // Colours are packed with red in the lowest byte, so 0xff0000ff is the red of the carriers and
    // 0xffff0000 the blue of the modulators.
    EXPECT_EQ(fills(rec), (std::vector<uint32_t>{0xffff0000u, 0xff0000ffu, 0xffff0000u, 0xff0000ffu}));
    std::vector<uint32_t> digits;
    for (const test::GlyphCommand& g : rec.glyphs()) digits.push_back(g.colour);
    // The sheet sets a text colour for carriers alone, so the digits of operators 1 and 3 keep the
    // text colour.
    EXPECT_EQ(digits, (std::vector<uint32_t>{kText, 0xff00ff00u, kText, 0xff00ff00u})) << "carrier digits";
}

TEST_F(FmAlgorithmPaint, EmptyRectangleDrawsNothing) {
    // With no width there is no cell to draw in, and the paint must return before it records a
    // single operation.
    fm->setRect({0, 0, 0, 100});
    paint(3);
    EXPECT_TRUE(rec.opcodes().empty());
}

} // namespace
} // namespace qv
