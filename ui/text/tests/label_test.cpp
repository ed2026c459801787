#include "ui/text/label.h"

#include <gtest/gtest.h>

#include <string>

#include "base/font_registry.h"
#include "base/node_tree.h"
#include "draw_record.h"
#include "font_test_support.h"
#include "label_test_support.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_base.h"
#include "ui/style/paint_props.h"
#include "ui/text/fonts/font_renderer_stb.h"

namespace qv {
namespace {

// Labels in DejaVu Sans at 16 pixels, drawn into a recording list.
class Labels : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    void TearDown() override { delete label; }
    QVLabel& make(const char* text, int32_t width = 100, int32_t height = 30) {
        label = new QVLabel();
        label->rect = {0, 0, width, height};
        label->setText(jx::ImmutableString(text));
        return *label;
    }
    std::vector<test::GlyphCommand> paint(QVLabel& l) {
        PaintProps props;
        props.textColor = 0xFF000000u;
        l.onPaint(rec.list, props);
        return rec.glyphs();
    }
    test::LabelFonts fonts;
    FontRegistry& registry = fonts.registry;
    test::RecordingList rec;
    QVLabel* label = nullptr;
};

TEST_F(Labels, PreferredSizeVerticalFitAndLineHeight) {
    QVLabel& l = make("AV");
    PreferredSize s;
    l.calculateContentPreferredSize(s, {});
    EXPECT_EQ(s.prefWidth, 21);
    EXPECT_EQ(s.prefHeight, 19);
    EXPECT_EQ(s.minWidth, 21);
    EXPECT_EQ(s.maxHeight, 19);
    l.setLineHeight(1.5f);
    l.calculateContentPreferredSize(s, {});
    EXPECT_EQ(s.prefHeight, 28);
    EXPECT_EQ(l.label.verticalOffset, -4);
    l.setLineHeight(0);
    l.setTextVertFit(kFitBaselineAscent);
    l.calculateContentPreferredSize(s, {});
    EXPECT_EQ(s.prefHeight, 15);
    l.setSqueezable(true);
    l.calculateContentPreferredSize(s, {});
    EXPECT_EQ(s.minWidth, 0);
    l.setTextVertFit(kFitFull);
    l.setTextDirection(kTextUp);
    l.calculateContentPreferredSize(s, {});
    EXPECT_EQ(s.prefWidth, 19) << "vertical text swaps the axes";
    EXPECT_EQ(s.prefHeight, 21);
}

TEST_F(Labels, OriginsOfTheAlignments) {
    QVLabel& l = make("AV");
    const std::pair<int32_t, int32_t> expected[] = {{0, 5}, {39, 5}, {79, 5}};
    for (int32_t align = 1; align <= 3; ++align) {
        l.setTextAlign(align);
        int32_t x = -1, y = -1;
        l.textOrigin(x, y);
        EXPECT_EQ(std::make_pair(x, y), expected[align - 1]) << align;
    }
    l.setTextAlign(1);
    l.setEllipsisMode(kEllipsisStart);
    int32_t x = 0, y = 0;
    l.textOrigin(x, y);
    EXPECT_EQ(x, 79) << "ellipsis at the start right-aligns even text that fits";
}

TEST_F(Labels, StartAtNewlineTooltipAndTransforms) {
    QVLabel& l = make("First\nSecond");
    l.setStartAtNewline(true);
    l.ensureFont();
    l.label.updateLayout();
    EXPECT_EQ(std::string(l.label.shown().sv()), "Second");
    QVLabel& plain = *new QVLabel();
    plain.setText(jx::ImmutableString("no newline"));
    plain.setStartAtNewline(true);
    plain.ensureFont();
    plain.label.updateLayout();
    EXPECT_EQ(std::string(plain.label.shown().sv()), "no newline");
    delete &plain;

    QVLabel& narrow = *new QVLabel();
    narrow.rect = {0, 0, 10, 20};
    narrow.setText(jx::ImmutableString("wide text\nsecond"));
    narrow.setTextTransform(kTransformUpper, 0);
    narrow.setStartAtNewline(true);
    narrow.ensureFont();
    narrow.label.updateLayout();
    jx::ImmutableString tip;
    ASSERT_TRUE(narrow.getTooltipText(tip));
    EXPECT_EQ(std::string(tip.sv()), "wide text\nsecond") << "the whole source text";
    EXPECT_EQ(std::string(narrow.label.shown().sv()), "SECOND");
    narrow.setOverflowTooltip(false);
    EXPECT_FALSE(narrow.getTooltipText(tip));
    delete &narrow;

    EXPECT_EQ(std::string(
                  transformLabelText(jx::ImmutableString("ab cd\tef\ngh-ij.kl"), kTransformCapitalize).sv()),
              "Ab Cd\tEf\nGh-ij.kl");
    EXPECT_EQ(std::string(transformLabelText(jx::ImmutableString("xY\xC3\xA9"), kTransformUpper).sv()),
              "XY\xC3\x89");
    EXPECT_EQ(std::string(transformLabelText(jx::ImmutableString("xY"), 7).sv()), "xY");
}

TEST_F(Labels, HitTestingUnderHitOnlyText) {
    QVLabel& l = make("");
    EXPECT_EQ(l.hitTest({50, 10}, false), 3) << "an empty label is not a hit target";
    l.setHitOnlyText(false);
    EXPECT_EQ(l.hitTest({50, 10}, false), 1);
    l.setHitOnlyText(true);
    l.setText(jx::ImmutableString("AV"));
    l.setTextAlign(1);
    EXPECT_EQ(l.hitTest({10, 10}, false), 1);
    EXPECT_EQ(l.hitTest({30, 10}, false), 3);
    l.setTextDirection(kTextDown);
    EXPECT_EQ(l.hitTest({10, 10}, false), 1) << "vertical text along its drawn extent";
    EXPECT_EQ(l.hitTest({10, 25}, false), 3);
}

TEST_F(Labels, EllipsisAtTheEndAndTheStart) {
    const float textWidth = 21;
    // Content exactly as wide as the text: no ellipsis.
    QVLabel& fits = make("AV", int32_t(textWidth));
    auto runs = paint(fits);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].glyphs.size(), 2u);
    delete label;

    rec.list.clear();
    QVLabel& wide = make("AVAVAV", 40);
    runs = paint(wide);
    ASSERT_EQ(runs.size(), 2u) << "the glyphs that fit, then \"...\"";
    EXPECT_LT(runs[0].glyphs.size(), 6u);
    EXPECT_EQ(runs[1].glyphs.size(), 3u);
    const float cut = runs[1].glyphs[0].pen + runs[1].x;
    EXPECT_LE(cut, 40.0f);
    delete label;

    rec.list.clear();
    QVLabel& tiny = make("AVAVAV", 14);
    runs = paint(tiny);
    ASSERT_EQ(runs.size(), 1u) << "\"...\" alone is wider than the content: only glyphs";
    EXPECT_EQ(runs[0].glyphs.size(), 1u) << "the glyphs that fit the content";
    delete label;

    rec.list.clear();
    QVLabel& start = make("AVAVAV", 40);
    start.setEllipsisMode(kEllipsisStart);
    runs = paint(start);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].glyphs.size(), 3u) << "\"...\" first";
    const auto& tail = runs[1].glyphs;
    ASSERT_FALSE(tail.empty());
    EXPECT_LE(runs[1].x + tail.back().pen, 40.0f);
}

TEST_F(Labels, VerticalLabelThatDoesNotFitShowsItsFirstGlyphsAndTheEllipsis) {
    QVLabel& l = make("AVAVAVAV", 30, 40);
    l.setTextDirection(kTextDown);
    const auto runs = paint(l);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_LT(runs[0].glyphs.size(), 8u) << "not the whole text";
    const float end = runs[0].glyphs.back().pen;
    EXPECT_LE(end, 40.0f);
    // The ellipsis is drawn past the glyphs, not over them.
    EXPECT_EQ(runs[1].glyphs.size(), 3u);
}

// A viewport at a fixed DPI for every tree.
class FixedViewportDpi : public WidgetServices {
public:
    explicit FixedViewportDpi(int32_t dpi) : dpi_(dpi) {}
    int32_t viewportDpi(const QVWidget*) override { return dpi_; }

private:
    int32_t dpi_;
};

// Inside a scaled container the label's DPI can fall on the other side of
// 144 from its viewport's; it measures in the viewport's mode, which its
// painter uses, so a label sized to its text draws all of it.
TEST_F(Labels, SizedToItsTextInAScaledContainerItDrawsTheWholeText) {
    struct Case {
        int32_t viewportDpi;
        float scale;
    };
    const Case cases[] = {{96, 1.5f}, {96, 2.0f}, {144, 1.0f}, {192, 1.0f}};
    const char* texts[] = {"FilterCutoff", "iiiiiiiiiiiiiiiiiiii", "Resonance1.25", "lllllll.lllllll"};
    for (const Case& c : cases) {
        ScopedWidgetContext scope;
        FixedViewportDpi service(c.viewportDpi);
        scope.context.services = &service;
        PaintProps props;
        props.textColor = 0xFF000000u;
        props.textRenderMode = c.viewportDpi < 144 ? 2 : 1;
        for (const char* text : texts) {
            QVLabel& l = make(text);
            l.setScale(c.scale, true);
            PreferredSize s;
            l.calculateContentPreferredSize(s, {});
            EXPECT_EQ(l.label.renderMode, props.textRenderMode) << c.viewportDpi << " " << c.scale;
            l.rect = {0, 0, s.prefWidth, s.prefHeight};
            rec.list.clear();
            l.onPaint(rec.list, props);
            const auto runs = rec.glyphs();
            ASSERT_EQ(runs.size(), 1u) << text << " at " << c.viewportDpi << " scale " << c.scale;
            EXPECT_EQ(runs[0].glyphs.size(), std::string(text).size()) << text;
            delete label;
            label = nullptr;
        }
    }
}

TEST(LabelTable, KeysNamesKindsAndNoDefaults) {
    PropertyTable* table = labelPropertyTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->category(), int32_t(PropertyTable::kCategoryText));
    const char* keys[] = {"text-direction", "text-vert-fit", "ellipsis-mode",    "text-align-to-parent",
                          "squeezable",     "hit-only-text", "start-at-newline", "overflow-tooltip"};
    const char* names[] = {
        "Text Direction", "Text Vertical Fit", "Ellipsis Mode",    "Align Text to parent rect",
        "Squeezable",     "Hit Only Text",     "Start At Newline", "Overflow Tooltip"};
    // The widget's properties come first, then the label's eight.
    const auto& own = table->ownProperties();
    ASSERT_GE(own.size(), 8u);
    const size_t first = own.size() - 8;
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(std::string(own[first + i].property->key().sv()), keys[i]);
        EXPECT_EQ(std::string(own[first + i].property->displayName().sv()), names[i]);
    }
    EXPECT_NE(std::string(own[first + 2].property->description().sv()).find("end: \"abcdef...\""),
              std::string::npos);

    WidgetFactoryRegistry registry;
    registerTextWidgetClasses(registry);
    const size_t once = registry.entryCount();
    EXPECT_GE(once, 1u);
    registerTextWidgetClasses(registry);
    EXPECT_EQ(registry.entryCount(), once) << "a second call registers nothing";
    const WidgetFactoryEntry* e = registry.findFactory("QVLabel");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 1);
    EXPECT_EQ(e->properties, table);
    QVWidget* w = e->create();
    EXPECT_TRUE(w->isOfTypeId(QVLabel::staticTypeId()));
    {
        // The rows declare no defaults: a fresh widget's values are values.
        PropertyContext at;
        at.initForWidget(w, nullptr, nullptr, 0);
        for (size_t i = own.size() - 8; i < own.size(); ++i)
            EXPECT_FALSE(own[i].property->isDefaultValue(at.withProperty(own[i].property, 0)))
                << own[i].property->key().sv();
    }
    delete w;
}

} // namespace
} // namespace qv

#include "testing/ui_env/test_ui_context.h"
#include "ui/creation/widgets_reader.h"

namespace qv {
namespace {

TEST_F(Labels, ResourceTextReadsTheLabelsAttributes) {
    kmo_test::TestUIContext context;
    registerWidgetFactories(processWidgetFactories());
    registerTextWidgetClasses(processWidgetFactories());
    QVWidget root;
    root.setRect({0, 0, 200, 100});
    ASSERT_TRUE(widgetsReader().loadResourceText(&root, "QVLabel\n"
                                                        "\ttext First\\nSecond\n"
                                                        "\tstart-at-newline 1\n"
                                                        "\ttext-vert-fit baseline-ascent\n"
                                                        "\tellipsis-mode start\n"
                                                        "\tsqueezable 1\n"
                                                        "\thit-only-text 0\n"
                                                        "QVLabel\n"
                                                        "\ttext-vert-fit Full\n"
                                                        "\ttext-direction down\n"));
    auto* first = static_cast<QVLabel*>(root.firstChild());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isOfTypeId(QVLabel::staticTypeId()));
    first->ensureFont();
    first->label.updateLayout();
    EXPECT_EQ(std::string(first->label.shown().sv()), "Second");
    EXPECT_EQ(first->getTextVertFit(), kFitBaselineAscent);
    EXPECT_EQ(first->getEllipsisMode(), kEllipsisStart);
    EXPECT_TRUE(first->getSqueezable());
    EXPECT_FALSE(first->getHitOnlyText());
    auto* second = static_cast<QVLabel*>(first->nextSibling());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getTextVertFit(), kFitFull) << "names match byte for byte";
    EXPECT_EQ(second->getTextDirection(), kTextDown);
    root.deleteAllChildren();
}

} // namespace
} // namespace qv

namespace qv {
namespace {

FontRegistry* gEmptyRegistry = nullptr;

TEST(LabelPlaceholder, WithoutFontsALabelDrawsThePlaceholderBoxes) {
    FontRegistry empty;
    gEmptyRegistry = &empty;
    QVWidget::fontRegistrySource = [] { return gEmptyRegistry; };
    test::RecordingList rec;
    {
        QVLabel l;
        l.rect = {0, 0, 200, 30};
        l.setText(jx::ImmutableString("Ab c"));
        PaintProps props;
        l.onPaint(rec.list, props);
        ASSERT_NE(l.label.font, nullptr);
        EXPECT_EQ(l.label.font->face(), &empty.dummyRenderer().face());
        const auto runs = rec.glyphs();
        ASSERT_EQ(runs.size(), 1u);
        ASSERT_EQ(runs[0].glyphs.size(), 4u);
        EXPECT_EQ(runs[0].glyphs[0].glyph, 0) << "every character is the box";
        EXPECT_EQ(runs[0].glyphs[2].glyph, kNoGlyph) << "the space takes room, draws nothing";
        const float advance = 1300.0f / 2048 * l.label.font->size();
        EXPECT_NEAR(runs[0].glyphs[3].pen - runs[0].glyphs[0].pen, 3 * advance, 2.0f);
        rec.list.clear();
    }
    QVWidget::fontRegistrySource = nullptr;
}

} // namespace
} // namespace qv
