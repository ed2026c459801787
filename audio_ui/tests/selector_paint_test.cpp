// The selector's look on a real sheet: each cell's box and label colour
// come from the "QVSelectorOption" element in the cell's state, and the
// label size is fitted to the cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "audio_ui/selector.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/style/computed_style.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/text/text_draw.h"

namespace qv {
namespace {

const std::string kSheet = "QVSelectorOption { background-color: #202020; color: #a0a0a0 } "
                           "QVSelectorOption.selected { background-color: #ff0000; color: #00ff00 } "
                           "QVSelectorOption:hover { color: #0000ff } "
                           "QVSelectorOption.previous { color: #ffff00 }";

class SelectorLook : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        css::installStyleEngine();
        root.flags2 |= QVWidget::kOwnStyleContext;
        root.rect = {0, 0, 400, 200};
        selector = new QVSelector();
        root.insertChild(selector, 0, nullptr, 0);
        holder.ensureOwnContext(root);
    }
    void TearDown() override {
        delete selector;
        holder.detach(root);
    }
    void loadSheet() {
        ASSERT_TRUE(
            css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context), kSheet, 1));
        root.resolveStyle();
    }
    std::vector<test::GlyphCommand> paint() {
        rec.list.clear();
        PaintProps props;
        selector->onPaint(rec.list, props);
        return rec.glyphs();
    }
    // The width of the widest label at 64 pixels in the registry's default font.
    float widestAt64(const std::vector<const char*>& labels) {
        jx::FontDescription d = fonts.registry.defaultFont();
        d.setSizeQuarters(256);
        TextDrawParams p;
        p.initWithFont(fonts.registry.getFont(d, 7), 17);
        float w = 1;
        for (const char* l : labels) w = std::max(w, measureText(p, l));
        return w;
    }

    test::LabelFonts fonts;
    ScopedWidgetContext scoped;
    test::RecordingList rec;
    QVWidget root;
    css::StyleContextHolder holder;
    QVSelector* selector = nullptr;
};

TEST_F(SelectorLook, LabelsFitTheirCells) {
    // Two options in two columns: a 124 x 34 selector has an inset of 2 and
    // cells of 60 x 30.
    const std::vector<const char*> labels = {"Triangle", "Sawtooth"};
    selector->setColumns(2);
    selector->setOptions(labels.data(), 2);
    selector->setRect({0, 0, 124, 34});
    const float expected =
        std::clamp(std::min(54.0f * 64.0f / widestAt64(labels), 26.0f * 0.78f), 5.0f, 22.0f);
    EXPECT_FLOAT_EQ(selector->getOptionFontSize(), expected);
    EXPECT_LT(expected, 20.28f) << "the width decides here";
    const char* const shortLabels[] = {"A", "B"};
    selector->setOptions(shortLabels, 2);
    EXPECT_FLOAT_EQ(selector->getOptionFontSize(), 26.0f * 0.78f) << "the height decides";
    // Cells too small for any text, a very long label, and a size set by hand.
    selector->setRect({0, 0, 16, 9});
    EXPECT_FLOAT_EQ(selector->getOptionFontSize(), 6.0f);
    const char* const longLabel[] = {"A label far too long to fit such a small cell at all", "B"};
    selector->setOptions(longLabel, 2);
    selector->setRect({0, 0, 124, 34});
    EXPECT_FLOAT_EQ(selector->getOptionFontSize(), 5.0f);
    selector->setFontSize(9.5f);
    EXPECT_FLOAT_EQ(selector->getOptionFontSize(), 9.5f);
}

TEST_F(SelectorLook, CellsTakeTheOptionElementsStyleForTheirState) {
    loadSheet();
    const char* const labels[] = {"A", "B", "C", "D"};
    selector->setOptions(labels, 4);
    selector->setColumns(4);
    selector->setRect({0, 0, 200, 40});
    selector->setSelectedIndex(1);
    selector->setPreviousSelected(3);
    WidgetEvent move(kEventMouseMove);
    const jx::Rect third = selector->cellRect(2);
    move.x = third.x + third.width / 2, move.y = third.y + third.height / 2;
    selector->onEvent(move);
    ASSERT_EQ(selector->getHoveredIndex(), 2);

    const std::vector<test::GlyphCommand> runs = paint();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].colour, 0xFFA0A0A0u) << "plain";
    EXPECT_EQ(runs[1].colour, 0xFF00FF00u) << "selected";
    EXPECT_EQ(runs[2].colour, 0xFFFF0000u) << "plain and hovered";
    EXPECT_EQ(runs[3].colour, 0xFF00FFFFu) << "previous";
    const css::ComputedStyle* selected = selector->optionStyle(1).styleFor(0);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->backgroundColor, 0xFF0000FFu);
    EXPECT_EQ(selector->optionStyle(0).styleFor(0)->backgroundColor, 0xFF202020u);
}

TEST_F(SelectorLook, WithoutRulesOrContextTheLabelsTakeThePaintColour) {
    root.resolveStyle(); // a context without a sheet: no colour given
    const char* const labels[] = {"A", "B"};
    selector->setOptions(labels, 2);
    selector->setRect({0, 0, 100, 30});
    std::vector<test::GlyphCommand> runs = paint();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(runs[1].colour, 0xFFFFFFFFu);
    // A selector outside any styled tree sets nothing up and still draws.
    QVSelector loose;
    loose.setOptions(labels, 2);
    loose.setRect({0, 0, 100, 30});
    rec.list.clear();
    PaintProps props;
    props.textColor = 0xFF123456u;
    loose.onPaint(rec.list, props);
    runs = rec.glyphs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].colour, 0xFF123456u);
    EXPECT_FALSE(loose.optionStyle(0).ready());
    // No options: nothing is drawn.
    selector->setOptions(nullptr, 0);
    EXPECT_TRUE(paint().empty());
}

} // namespace
} // namespace qv
