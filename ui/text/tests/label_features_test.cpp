// Font features from a style sheet reach a label's shaped glyphs: the
// style pass interns the computed style's feature list, the label keeps
// the handle, and its text is shaped with the features (DejaVu Sans on the
// system back end: "office" has a default ffi ligature). An edit field
// hands the same handle to its document.
#include <gtest/gtest.h>

#include <string>

#include "draw_record.h"
#include "label_test_support.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/style/font_feature_table.h"
#include "ui/style/paint_props.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"

namespace qv {
namespace {

const std::string kSheet = ".liga { font-feature-settings: \"liga\" } "
                           ".off { font-feature-settings: \"liga\" 0, \"xxxx\" } "
                           ".variant { font-variant-ligatures: no-common-ligatures } "
                           ".unknown { font-feature-settings: \"xxxx\" 1 } "
                           ".empty { font-variant: normal }";

class FeatureLabel : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fonts.open(true)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        root.flags2 |= QVWidget::kOwnStyleContext;
        label = new QVLabel();
        root.insertChild(label, 0, nullptr, 0);
        label->setText(jx::ImmutableString("office"));
        holder.ensureOwnContext(root);
        ASSERT_TRUE(
            css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context), kSheet, 1));
    }
    void TearDown() override {
        delete label;
        holder.detach(root);
    }
    // The glyph ids the label draws after the style pass with a class (0 for
    // a space, which takes room and draws nothing).
    std::vector<uint32_t> paintedIds(const char* cssClass) {
        label->setCssClass(jx::ImmutableString(cssClass));
        root.resolveStyle();
        root.rect = {0, 0, 300, 60};
        label->rect = {0, 0, 300, 60};
        rec.list.clear();
        PaintProps props;
        props.textColor = 0xFF000000u;
        root.paintRoot(rec.list, props);
        std::vector<uint32_t> ids;
        const std::vector<test::GlyphCommand> runs = rec.glyphs();
        if (runs.size() != 1 || !label->label.font) return ids;
        const Face& face = *label->label.font->face();
        for (const GlyphRecord& g : runs[0].glyphs)
            ids.push_back(g.glyph == kNoGlyph ? 0 : face.glyph(g.glyph)->key & 0xFFFF); // 0: a space
        return ids;
    }

    test::LabelFonts fonts;
    ScopedWidgetContext scoped;
    test::RecordingList rec;
    QVWidget root;
    css::StyleContextHolder holder;
    QVLabel* label = nullptr;
};

TEST_F(FeatureLabel, TheSheetsFeaturesShapeTheLabelsText) {
    const std::vector<uint32_t> plain = {82, 73, 73, 76, 70, 72}, ligature = {82, 5044, 70, 72};
    const struct {
        const char* cssClass;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"", plain},           // no features: laid out glyph by glyph, as before
        {"liga", ligature},    // shaped with the font's ligatures
        {"off", plain},        // "liga" 0 turns the default off
        {"variant", plain},    // the variant keyword does the same
        {"unknown", ligature}, // an unknown tag is ignored, the text still shaped
        {"empty", plain},      // an empty list is no features
        {"liga", ligature},    // and back: the changed handle drops the cache
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cssClass);
        EXPECT_EQ(paintedIds(c.cssClass), c.ids);
    }
}

// The instrument's font, DejaVu Sans Mono, has discretionary ligatures of
// one cell each: the label measures (and so sizes) the shaped text.
TEST_F(FeatureLabel, TheMeasuredWidthIsTheShapedOne) {
    const std::string mono = test::dejavuPath("DejaVuSansMono.ttf");
    if (mono.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // The registry's default font (sheets name families of the process's
    // registry, not this test's).
    fonts.registry.addFont("DejaVu Sans Mono", 5u | (1u << 5) | (5u << 7), jx::StringView(mono), 0);
    fonts.registry.setDefaultFont("DejaVu Sans Mono", 16);
    ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                        ".mono { color: #000 } "
                                        ".dlig { font-variant-ligatures: discretionary-ligatures }",
                                        2));
    label->setText(jx::ImmutableString("fi ffl"));
    EXPECT_EQ(paintedIds("mono"), (std::vector<uint32_t>{73, 76, 0, 73, 73, 79}));
    const int32_t plainWidth = label->label.cachedWidth;
    EXPECT_EQ(paintedIds("dlig"), (std::vector<uint32_t>{3042, 0, 73, 3043}));
    EXPECT_EQ(plainWidth, 60) << "six cells, each advance rounded to 10 px";
    EXPECT_EQ(label->label.cachedWidth, 39) << "four cells, rounded per word";
}

// The edit field's document keeps the face handle of the field's style
// (and the style's text transform): its lookup is the sheet's list.
TEST_F(FeatureLabel, AnEditFieldsDocumentTakesTheStylesFaceHandle) {
    ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                        ".dlig { font-variant-ligatures: discretionary-ligatures; "
                                        "text-transform: uppercase }",
                                        2));
    auto* field = new QVEditFieldCustom();
    root.insertChild(field, 1, nullptr, 0);
    field->setCssClass(jx::ImmutableString("dlig"));
    root.resolveStyle();
    EXPECT_EQ(field->document.textTransform, 38);
    const auto [list, count] = css::FontFeatureTable::shared().lookup(uint16_t(field->document.faceHandle));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].tag, 0x646C6967u); // "dlig"
    EXPECT_EQ(list[0].value, 1);
    field->setCssClass(jx::ImmutableString(""));
    root.resolveStyle();
    EXPECT_EQ(field->document.faceHandle, 0) << "a style without features";
    EXPECT_EQ(field->document.textTransform, 0);
    delete field;
}

} // namespace
} // namespace qv
