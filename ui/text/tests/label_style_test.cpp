// Labels styled by a real sheet: the widget core's style pass resolves the
// font, colour and text shadows from the cascade, the paint pass hands them
// to the label in its paint props, and the draw list holds the shadows
// (last to first) under the text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/font_registry.h"
#include "draw_record.h"
#include "label_test_support.h"
#include "ui/core/widget_context.h"
#include "ui/css/css_text.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/style/css_box_painter.h"
#include "ui/style/paint_props.h"
#include "ui/text/label.h"
#include "ui/text/text_area.h"
#include "ui/text/text_draw.h"
#include "ui/text/text_library.h"

namespace qv {
namespace {

const std::string kSheet = ".title { font-size: 20px; color: #336699; "
                           "text-shadow: 1px 2px #ff0000, -3px 0 #0000ff } "
                           ".plain { text-shadow: none }";

// A style root with its own context holding one label, in DejaVu Sans.
class StyledLabel : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        root.flags2 |= QVWidget::kOwnStyleContext;
        label = new QVLabel();
        root.insertChild(label, 0, nullptr, 0);
        label->setText(jx::ImmutableString("AV"));
        holder.ensureOwnContext(root);
        ASSERT_TRUE(
            css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context), kSheet, 1));
    }
    void TearDown() override {
        delete label;
        holder.detach(root);
    }
    // The style pass, then the paint pass from the root.
    std::vector<test::GlyphCommand> styleAndPaint(const char* cssClass, float scale) {
        label->setCssClass(jx::ImmutableString(cssClass));
        root.setScale(scale, true);
        root.resolveStyle();
        root.rect = {0, 0, 200, 60};
        label->rect = {0, 0, 200, 60};
        PaintProps props;
        props.textColor = 0xFF000000u;
        root.paintRoot(rec.list, props);
        return rec.glyphs();
    }

    test::LabelFonts fonts;
    FontRegistry& registry = fonts.registry;
    ScopedWidgetContext scoped;
    test::RecordingList rec;
    QVWidget root;
    css::StyleContextHolder holder;
    QVLabel* label = nullptr;
};

TEST_F(StyledLabel, FontColourAndShadowsFromTheSheet) {
    struct Case {
        float scale;
        float size;
        int32_t red[2], blue[2];
    };
    // Offsets scale by the DPI scale and round half away from zero.
    const Case cases[] = {{1.0f, 20, {1, 2}, {-3, 0}}, {1.5f, 30, {2, 3}, {-5, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        rec.list.clear();
        const std::vector<test::GlyphCommand> runs = styleAndPaint("title", c.scale);
        ASSERT_TRUE(label->label.font);
        EXPECT_EQ(label->label.font->size(), c.size);
        ASSERT_EQ(runs.size(), 3u) << "two shadows, then the text";
        EXPECT_EQ(runs[0].colour, 0xFFFF0000u) << "the last shadow first";
        EXPECT_EQ(runs[1].colour, 0xFF0000FFu);
        EXPECT_EQ(runs[2].colour, 0xFF996633u);
        const test::GlyphCommand& text = runs[2];
        ASSERT_EQ(text.glyphs.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const test::GlyphCommand& shadow = runs[size_t(i)];
            const int32_t* d = i == 0 ? c.blue : c.red;
            ASSERT_EQ(shadow.glyphs.size(), 2u);
            EXPECT_EQ(shadow.glyphs[0].pen + shadow.x - text.glyphs[0].pen - text.x, float(d[0]));
            EXPECT_EQ(shadow.y - text.y, float(d[1]));
            EXPECT_EQ(shadow.glyphs[1].glyph, text.glyphs[1].glyph);
        }
    }
    // A later style without a size: the label leaves its 30 px font for the
    // registry's default one.
    rec.list.clear();
    ASSERT_EQ(styleAndPaint("plain", 1.5f).size(), 1u);
    EXPECT_EQ(label->label.font->size(), 16.0f);
}

// A text area whose font was set once follows the cascade as a label
// does: an ancestor's class that changes its size and weight (a list row
// marked loaded, then not), and the scale, each reach the font it draws
// with, back and forth.
TEST_F(StyledLabel, ATextAreaFollowsItsAncestorsClassAndTheScale) {
    auto* area = new QVTextArea();
    root.insertChild(area, 0, nullptr, 0);
    area->setText(jx::ImmutableString("Keys One"));
    ASSERT_TRUE(
        css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                "QVTextArea { font-size: 12px } .loaded QVTextArea { font-size: 14px; "
                                "font-weight: bold }",
                                2));
    const auto drawnWith = [&](const char* rootClass, float scale) {
        root.setCssClass(jx::ImmutableString(rootClass));
        styleAndPaint("", scale);
        area->rect = {0, 60, 200, 40};
        PaintProps props;
        area->onPaint(rec.list, props);
        return area->font ? area->font->size() : 0.0f;
    };
    EXPECT_EQ(drawnWith("", 1.0f), 12.0f);
    EXPECT_EQ(drawnWith("loaded", 1.0f), 14.0f) << "the ancestor's class did not reach the font";
    EXPECT_EQ(drawnWith("", 1.0f), 12.0f) << "the class gone, the font stays";
    EXPECT_EQ(drawnWith("", 1.5f), 18.0f) << "the scale did not reach the font";
    EXPECT_EQ(drawnWith("", 1.0f), 12.0f);
    root.removeChild(area, 0);
    delete area;
}

// Sheets select labels by their type name, alone and under a parent.
TEST_F(StyledLabel, TheTypeSelectorQVLabelMatches) {
    QVID type;
    EXPECT_EQ(label->getCssTypeId(type), QVID("QVLabel"));
    jx::ImmutableString name;
    EXPECT_EQ(label->getCssTypeName(name).sv(), "QVLabel");
    ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                        "QVLabel { font-size: 26px } .under QVLabel { font-size: 13px }", 2));
    styleAndPaint("", 1.0f);
    ASSERT_TRUE(label->label.font);
    EXPECT_EQ(label->label.font->size(), 26.0f);
    root.setCssClass(jx::ImmutableString("under"));
    styleAndPaint("", 1.0f);
    EXPECT_EQ(label->label.font->size(), 13.0f);
}

TEST_F(StyledLabel, NoneClearsTheShadowsAndTheExtraLayerFollows) {
    std::vector<test::GlyphCommand> runs = styleAndPaint("plain", 1.0f);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].colour, 0xFF000000u);

    // The extra offset layer: unscaled offsets, its own colour, after the
    // shadows; offsets of 0 paint no copy.
    rec.list.clear();
    label->setScale(2.0f, false);
    PaintProps props;
    props.textColor = 0xFF000000u;
    css::ShadowValue shadow;
    shadow.offsetX = 1, shadow.color = 0xFF00FF00u;
    props.textShadows = &shadow, props.textShadowCount = 1;
    props.extraOffsetOn = 1, props.extraOffsetX = 0, props.extraOffsetY = 1,
    props.extraOffsetColor = 0xFFFFFFFFu;
    label->onPaint(rec.list, props);
    runs = rec.glyphs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].colour, 0xFF00FF00u);
    EXPECT_EQ(runs[0].glyphs[0].pen + runs[0].x - runs[2].glyphs[0].pen - runs[2].x, 2.0f);
    EXPECT_EQ(runs[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(runs[1].y - runs[2].y, 1.0f);
    rec.list.clear();
    props.extraOffsetY = 0;
    shadow.offsetX = 0;
    label->onPaint(rec.list, props);
    EXPECT_EQ(rec.glyphs().size(), 1u);
}

TEST_F(StyledLabel, TheCssPainterDrawsThroughTheTextLibrary) {
    Font* font = registry.getFont(registry.defaultFont(), 7);
    ASSERT_TRUE(font);
    const jx::StringView text("AV");
    const css::TextDrawing saved = css::installedTextDrawing;
    css::installedTextDrawing = {};
    {
        font->addRef();
        css::TextDrawParams p;
        p.initWithFontColorFlagsMode(font, 0xFF0000FFu, 66);
        EXPECT_EQ(css::measureText(p, text), 0.0f) << "nothing measures before the text library is installed";
        css::drawText(rec.list, p, 50, 10, text);
        EXPECT_TRUE(rec.glyphs().empty());
    }
    installTextLibrary();
    {
        font->addRef();
        css::TextDrawParams p;
        p.initWithFontColorFlagsMode(font, 0xFF0000FFu, 66);
        p.renderMode = 0;
        font->addRef();
        TextDrawParams q;
        q.initWithFontColorFlagsMode(font, 0xFF0000FFu, 66);
        q.renderMode = 0;
        EXPECT_FLOAT_EQ(css::measureText(p, text), 20.8671875f);
        EXPECT_EQ(css::measureText(p, text), measureText(q, text));
        css::drawText(rec.list, p, 50, 10, text);
        const std::vector<test::GlyphCommand> runs = rec.glyphs();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].colour, 0xFF0000FFu);
        EXPECT_EQ(runs[0].x, -10.0f) << "flag 0x2 centres the run: -round(20.87 / 2)";
        EXPECT_EQ(runs[0].glyphs.size(), 2u);
    }
    css::installedTextDrawing = saved;
    Font::releaseRef(font);
}

} // namespace
} // namespace qv
