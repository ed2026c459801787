// The piano keyboard strip: its notes, geometry, labels and hover, drawn
// directly and through the spectrum plot's layer.
#include "analyzers/keyboard_strip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "analyzers/tests/plot_layer_test_support.h"
#include "render/draw_commands.h"
#include "ui/style/computed_style.h"

namespace qv {
namespace {

constexpr uint32_t kKeyLine = 0xFF746860u, kBackground = 0xE6000000u, kHover = 0x40FFFFFFu,
                   kHoverLabel = 0xFFEEEAE6u;

double hzOf(double note) {
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

class KeyboardStripTest : public kmo_test::PlotLayerFixture {
protected:
    void SetUp() override {
        PlotLayerFixture::SetUp();
        root.addLayer(&layer);
    }
    // 20 .. 20000 Hz over 1000 px, logarithmic.
    static double mapped(double hz) { return 1000.0 * std::log10(hz / 20.0) / 3.0; }
    int32_t pos(double note) const { return roundAway(mapped(hzOf(note))); }
    void draw(int32_t hovered, double labelSize = 8.25, int32_t thickness = 34) {
        rec.list.clear();
        label.release();
        jx::FontDescription d = fonts.registry.defaultFont();
        d.setSize(labelSize);
        label.adopt(fonts.registry.getFont(d, 7));
        KeyboardStyle style;
        style.font = label.get();
        style.hoveredNote = hovered;
        drawKeyboardStrip(rec.list, {0, 0, 1000, thickness}, StripOrientation::Horizontal, &mapped, 20, 20000,
                          1, kKeyLine, style);
    }
    bool hasRect(uint32_t colour, float x, float y, float w, float h) const {
        for (const auto& r : rec.rects())
            if (r.colour == colour && r.x == x && r.y == y && r.w == w && r.h == h) return true;
        return false;
    }
    PianoKeyboardLayer layer;
    HeldFont label;
};

TEST_F(KeyboardStripTest, NotesAndSizes) {
    const NoteRange r = keyboardNoteRange(20, 20000);
    EXPECT_EQ(r.first, 14);
    EXPECT_EQ(r.last, 137);
    EXPECT_DOUBLE_EQ(keyboardLabelSize(34, 1), 8.25);
    EXPECT_DOUBLE_EQ(keyboardLabelSize(51, 2), (51 - 4 - 32) * 0.75);
}

TEST_F(KeyboardStripTest, KeysTileTheStripAndBlackKeysSitOnTheirNotes) {
    if (!hasFonts) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    draw(-1);
    const auto rects = rec.rects();
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].colour, kBackground);
    EXPECT_EQ(rects[0].h, 34);
    // C#4: along its note +-0.42, 21 px (round(0.62 x 34)) long from the top.
    EXPECT_TRUE(hasRect(kKeyLine, pos(60.58), 0, pos(61.42) - pos(60.58), 21));
    // The far edge line along the bottom.
    EXPECT_TRUE(hasRect(kKeyLine, rects[0].x, 33, rects[0].w, 1));
    // The C4 label inside the C4 key at the far edge; the C4-D4 separator
    // (at C#4's centre) stops above it.
    const auto c4 = runsOf("C4", 8.25f);
    ASSERT_EQ(c4.size(), 1u);
    EXPECT_NEAR(c4[0].x, pos(59.5) + 2, 0.5);
    EXPECT_GT(c4[0].x, pos(59.5));
    EXPECT_LT(c4[0].x, pos(61));
    EXPECT_NEAR(c4[0].y, 34 - 1 - 8.25, 1.0);
    bool separator = false;
    for (const auto& r : rects)
        if (r.colour == kKeyLine && r.x == pos(61) && r.w == 1 && r.y == 21) {
            separator = true;
            EXPECT_LT(r.y + r.h, 33) << "stops above the label";
            EXPECT_LE(r.y + r.h, c4[0].y + 1);
        }
    EXPECT_TRUE(separator);
}

TEST_F(KeyboardStripTest, ZoomedOutTooFarDrawsNothing) {
    KeyboardStyle style;
    const auto squeezed = [](double hz) { return 100.0 * std::log10(hz / 20.0) / 3.0; };
    drawKeyboardStrip(rec.list, {0, 0, 100, 34}, StripOrientation::Horizontal, squeezed, 20, 20000, 1,
                      kKeyLine, style);
    EXPECT_TRUE(rec.opcodes().empty());
    drawKeyboardStrip(rec.list, {0, 0, 1000, 2}, StripOrientation::Horizontal, &mapped, 20, 20000, 1,
                      kKeyLine, style);
    EXPECT_TRUE(rec.opcodes().empty()) << "thinner than two lines";
}

TEST_F(KeyboardStripTest, HoveredKeysAndTheirLabel) {
    if (!hasFonts) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    draw(69);
    // A4's white key: between the black keys' inner edges above them, edge
    // to edge below.
    EXPECT_TRUE(hasRect(kHover, pos(68.42), 0, pos(69.58) - pos(68.42), 21));
    EXPECT_TRUE(hasRect(kHover, pos(68), 21, pos(70) - pos(68), 13));
    const auto a4 = runsOf("A4", 8.25f);
    ASSERT_EQ(a4.size(), 1u);
    EXPECT_EQ(a4[0].colour, kHoverLabel);
    EXPECT_EQ(runsOf("C4", 8.25f).size(), 1u) << "no octave label under A4's";
    // Hovering C4 hides the octave label under its own label.
    draw(60);
    const auto c4 = runsOf("C4", 8.25f);
    ASSERT_EQ(c4.size(), 1u);
    EXPECT_EQ(c4[0].colour, kHoverLabel);
    // A hovered black key is drawn in the hover colour.
    draw(70);
    EXPECT_TRUE(hasRect(kHover, pos(69.58), 0, pos(70.42) - pos(69.58), 21));
    EXPECT_FALSE(hasRect(kKeyLine, pos(69.58), 0, pos(70.42) - pos(69.58), 21));
}

TEST_F(KeyboardStripTest, VerticalStripsRunUpwardsFromTheRightEdge) {
    if (!hasFonts) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const auto upwards = [](double hz) { return 1000.0 - mapped(hz); };
    jx::FontDescription d = fonts.registry.defaultFont();
    d.setSize(8.25);
    label.adopt(fonts.registry.getFont(d, 7));
    KeyboardStyle style;
    style.font = label.get();
    drawKeyboardStrip(rec.list, {100, 0, 34, 1000}, StripOrientation::Vertical, upwards, 20, 20000, 1,
                      kKeyLine, style);
    const auto y = [&](double note) { return roundAway(1000.0 - mapped(hzOf(note))); };
    // C#4 from the right edge leftwards, 21 px, between its note's edges.
    EXPECT_TRUE(hasRect(kKeyLine, 134 - 21, y(61.42), 21, y(60.58) - y(61.42)));
    // The far edge line along the left edge.
    bool farEdge = false;
    for (const auto& r : rec.rects())
        farEdge = farEdge || (r.colour == kKeyLine && r.x == 100 && r.w == 1 && r.h > 900);
    EXPECT_TRUE(farEdge);
    const auto c4 = runsOf("C4", 8.25f);
    ASSERT_EQ(c4.size(), 1u);
    EXPECT_NEAR(c4[0].x, 100 + 2, 0.5) << "against the far edge";
    EXPECT_LT(c4[0].y, y(59.5));
    EXPECT_GT(c4[0].y, y(63));
}

TEST_F(KeyboardStripTest, TheLayerDrawsAlongTheBottomOfTheLogarithmicPlot) {
    root.setBottomInset(34);
    layer.paintOver(rec.list, plot());
    auto rects = rec.rects();
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].y, 266);
    EXPECT_EQ(rects[0].h, 34);
    // At 1.5 x: 51 px.
    root.setScale(1.5f, true);
    rec.list.clear();
    layer.paintOver(rec.list, plot());
    rects = rec.rects();
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].h, 51);
    EXPECT_EQ(rects[0].y, 300 - 51);
    root.setScale(1.0f, true);
    // On the linear axis: nothing.
    root.setLogFrequency(false);
    rec.list.clear();
    layer.paintOver(rec.list, plot());
    EXPECT_TRUE(rec.rects().empty());
}

// The layer labels its keys in the owner's font at the strip's label size
// (8.25 px at scale 1, 11.25 at 1.5 where the lines are 2 px), and reads
// its colours once per style generation.
TEST_F(KeyboardStripTest, TheLayersLabelSizeAndColoursPerStyleGeneration) {
    if (!hasFonts) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    root.setBottomInset(34);
    const auto labelSizes = [&] {
        rec.list.clear();
        layer.paintOver(rec.list, plot());
        std::set<float> sizes;
        rec.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
            if (op == kOpGlyphs)
                if (auto* font = readField<Font*>(p, 0)) sizes.insert(font->size());
        });
        return sizes;
    };
    EXPECT_EQ(labelSizes(), (std::set<float>{8.25f}));
    EXPECT_EQ(runsOf("C4", 8.25f).size(), 1u);
    root.setScale(1.5f, true);
    EXPECT_EQ(labelSizes(), (std::set<float>{11.25f}));
    root.setScale(1.0f, true);
    EXPECT_EQ(layer.styleReads, 1u) << "one style generation";
    css::ComputedStyle style;
    root.onComputedStyleChanged(&style);
    labelSizes();
    labelSizes();
    EXPECT_EQ(layer.styleReads, 2u);
}

// Through the layer: the key under the pointer is the nearest note of the
// frequency there, tinted and named; another widget's pointer names none.
TEST_F(KeyboardStripTest, TheLayerNamesTheKeyUnderThePointer) {
    if (!hasFonts) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    root.setBottomInset(34);
    const int32_t x = int32_t(std::lround(root.valueToPixelX(hzOf(69.3), plot())));
    hover(x, 290);
    layer.paintOver(rec.list, plot());
    const auto a4 = runsOf("A4", 8.25f);
    ASSERT_EQ(a4.size(), 1u);
    EXPECT_EQ(a4[0].colour, kHoverLabel);
    const int32_t a = int32_t(std::lround(root.valueToPixelX(hzOf(68), plot())));
    const int32_t b = int32_t(std::lround(root.valueToPixelX(hzOf(70), plot())));
    EXPECT_TRUE(hasRect(kHover, a, 266 + 21, b - a, 13)) << "its white key tinted";
    rec.list.clear();
    QVWidget other;
    QVWidget::setHoveredWidget(&other, false);
    layer.paintOver(rec.list, plot());
    EXPECT_TRUE(runsOf("A4", 8.25f).empty());
    EXPECT_TRUE(rectsOf(kHover).empty());
    QVWidget::setHoveredWidget(nullptr, false);
}

} // namespace
} // namespace qv
