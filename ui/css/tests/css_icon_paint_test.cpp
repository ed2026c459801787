// Generated content of pseudo-elements and the paint props of a style.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/font_registry.h"
#include "ui/css/css_box_paint.h"
#include "ui/css/css_text.h"
#include "ui/css/tests/draw_list_support.h"
#include "ui/style/css_box_painter.h"
#include "ui/style/paint_props.h"
#include "ui/style/style_defaults.h"

namespace qv::css {
namespace {

struct DrawnText {
    std::string text;
    float x, y;
    int32_t flags;
    uint32_t colour;
    jx::FontDescription font;
};

std::vector<DrawnText>* gDrawn = nullptr;

// Text drawing that measures 7 px per byte and records what it draws.
struct TextRecorder {
    TextRecorder() {
        saved = installedTextDrawing;
        gDrawn = &drawn;
        installedTextDrawing.measureText = [](const TextDrawParams&, jx::StringView text) {
            return 7.0f * float(text.length());
        };
        installedTextDrawing.drawText = [](DrawList&, const TextDrawParams& p, float x, float y,
                                           jx::StringView text) {
            gDrawn->push_back({std::string(text.sv()), x, y, p.flags, p.colour, p.font->description()});
        };
        installBoxPainter();
    }
    ~TextRecorder() {
        installedTextDrawing = saved;
        gDrawn = nullptr;
    }
    TextDrawing saved;
    std::vector<DrawnText> drawn;
};

ComputedStyle iconStyle(uint32_t codePoint) {
    ComputedStyle s;
    s.hasContent = 1;
    s.contentCodepoint = codePoint;
    return s;
}

// Widgets paint ::before and ::after through the painter the engine
// installs: it draws the content as the icon painter does.
TEST(GeneratedContent, TheInstalledPainterDrawsWhatWidgetsAskFor) {
    testing::PaintFixture f;
    TextRecorder rec;
    const ComputedStyle s = iconStyle('x');
    paintGeneratedContent(f.list, {0, 0, 20, 20}, s, 0xFFFFFFFFu, 2, nullptr, 1, {}, {}, -1);
    if (rec.drawn.empty()) {
        GTEST_SKIP() << "no font back end in this build";
    }
    const std::vector<DrawnText> direct = rec.drawn;
    rec.drawn.clear();
    paintCSSIcon(f.list, {0, 0, 20, 20}, s, 0xFFFFFFFFu, 2, nullptr, 1, {}, {}, -1);
    ASSERT_EQ(rec.drawn.size(), 1u);
    EXPECT_EQ(rec.drawn[0].text, "x");
    EXPECT_FLOAT_EQ(rec.drawn[0].x, direct[0].x);
    EXPECT_FLOAT_EQ(rec.drawn[0].y, direct[0].y);
}

TEST(GeneratedContent, AGlyphWithoutFamilyAsksForTheIconFamilyAtTwelvePixels) {
    testing::PaintFixture f;
    TextRecorder rec;
    const ComputedStyle s = iconStyle(0xF0DA);
    paintGeneratedContent(f.list, {0, 0, 40, 20}, s, 0xFF112233u, 2, nullptr, 1.5f, {}, {}, -1);
    if (rec.drawn.empty()) {
        GTEST_SKIP() << "no font back end in this build";
    }
    ASSERT_EQ(rec.drawn.size(), 1u);
    EXPECT_EQ(rec.drawn[0].text, "\xEF\x83\x9A");
    EXPECT_EQ(rec.drawn[0].flags, 66) << "centred";
    EXPECT_FLOAT_EQ(rec.drawn[0].x, 20);
    EXPECT_FLOAT_EQ(rec.drawn[0].y, 10);
    EXPECT_EQ(rec.drawn[0].colour, 0xFF112233u);
    EXPECT_FLOAT_EQ(float(rec.drawn[0].font.sizeQuarters()) * 0.25f, 18) << "12 px x scale";
}

// The registry is the process's and other cases add to it, so this one
// sets up what it relies on: the icon family and a default font, which
// every inherited font ends up carrying.
TEST(GeneratedContent, TheContentFont) {
    FontRegistry& registry = processFontRegistry();
    registry.addFont("Test Sans", 0, "/nonexistent/test-sans.ttf", 0);
    registry.addFont("Test Mono", 0, "/nonexistent/test-mono.ttf", 0);
    registry.addFont("FontAwesome", 0, "/nonexistent/icons.ttf", 0);
    registry.setDefaultFont("Test Sans", 12);
    const uint16_t sans = registry.familyIdOf("Test Sans"), mono = registry.familyIdOf("Test Mono");
    const uint16_t icon = registry.familyIdOf("FontAwesome");
    ASSERT_LT(icon, jx::FontDescription::kFamilyUnknown);
    constexpr uint16_t kNone = jx::FontDescription::kFamilyUnset;
    struct Case {
        const char* what;
        uint16_t ownFamily, parentFamily;
        double parentSize;
        bool attributeText;
        float scale;
        uint16_t family;
        float size;
        uint32_t quarters;
    };
    const Case cases[] = {
        {"glyph, parent without family", kNone, kNone, 10, false, 2, icon, 10, 80},
        {"glyph, empty parent", kNone, kNone, 0, false, 1.5f, icon, 12, 72},
        {"glyph, parent with a family", kNone, mono, 10, false, 1, icon, 10, 40},
        {"glyph, own family", mono, sans, 10, false, 1, mono, 10, 40},
        {"attribute text, parent's family", kNone, mono, 10, true, 1, mono, 10, 40},
        {"attribute text, the default family", kNone, kNone, 0, true, 1, sans, 12, 48},
    };
    for (const Case& c : cases) {
        ComputedStyle glyph = iconStyle(0xF0DA);
        glyph.fontFamily = c.ownFamily;
        jx::FontDescription parent;
        parent.familyId = c.parentFamily;
        parent.setSize(c.parentSize);
        float size = 0;
        const jx::FontDescription d = generatedContentFont(glyph, parent, c.scale, c.attributeText, size);
        EXPECT_EQ(d.familyId, c.family) << c.what;
        EXPECT_FLOAT_EQ(size, c.size) << c.what;
        EXPECT_EQ(d.sizeQuarters(), c.quarters) << c.what;
    }
}

TEST(GeneratedContent, AttributeTextKeepsTheInheritedFamilyAndPlacedBoxesMeasureIt) {
    testing::PaintFixture f;
    TextRecorder rec;
    ComputedStyle s = iconStyle(0);
    s.contentAttr = 77;
    s.position = kKwAbsolute;
    s.paddingLeft = s.paddingRight = 3;
    s.backgroundColor = 0xFF0000FFu;
    jx::FontDescription parent;
    parent.familyId = 0;
    parent.setSize(10);
    paintGeneratedContent(f.list, {0, 0, 100, 40}, s, 0xFFFFFFFFu, 1, nullptr, 1, "abcd", parent, -1);
    const std::vector<testing::Command> rects = f.only(kOpFillRect);
    if (!rec.drawn.empty()) {
        EXPECT_EQ(rec.drawn[0].text, "abcd");
        EXPECT_EQ(rec.drawn[0].flags, 65);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_FLOAT_EQ(rects[0].f(2), 4 * 7 + 6) << "text width plus paddings";
        EXPECT_FLOAT_EQ(rects[0].f(3), 10 * 1.0f) << "the font size";
    } else {
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_FLOAT_EQ(rects[0].f(2), 6) << "nothing measured without a font";
    }
    f.list.clear();
    s.hasContent = 0;
    paintGeneratedContent(f.list, {0, 0, 100, 40}, s, 0xFFFFFFFFu, 1, nullptr, 1, "abcd", parent, -1);
    EXPECT_TRUE(f.commands().empty());
}

TEST(GeneratedContent, FadedContentRestoresTheList) {
    testing::PaintFixture f;
    TextRecorder rec;
    ComputedStyle s = iconStyle(0x41);
    s.opacity = 0.5f;
    s.rotate = 30;
    s.transformOriginX = 0;
    s.backgroundColor = 0xFF00FF00u;
    paintGeneratedContent(f.list, {0, 0, 20, 20}, s, 0xFFFFFFFFu, 2, nullptr, 1, {}, {}, -1);
    int depth = 0;
    for (const testing::Command& c : f.commands()) {
        if (c.opcode == kOpSave) ++depth;
        if (c.opcode == kOpRestore) --depth;
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(f.only(kOpMultiplyAlpha).size(), 1u);
    EXPECT_EQ(f.only(kOpRotate).size(), 1u) << "the box turns about its own origin, once";
    f.list.clear();
    s.opacity = 0;
    paintGeneratedContent(f.list, {0, 0, 20, 20}, s, 0xFFFFFFFFu, 2, nullptr, 1, {}, {}, -1);
    EXPECT_TRUE(f.commands().empty());
}

TEST(PaintProps, ColoursAlignmentAndShadows) {
    ComputedStyle s;
    s.color = 0xFF010203u, s.colorSet = 1;
    s.iconColor = 0xFF0A0B0Cu, s.iconColorSet = 1;
    s.textAlign = kKwRight;
    const ShadowValue shadows[2] = {{}, {}};
    s.textShadows = shadows, s.textShadowCount = 2, s.textShadowSet = 1;
    PaintProps p;
    s.fillPaintProps(p, 2);
    EXPECT_EQ(p.textColor, 0xFF010203u);
    EXPECT_EQ(p.secondColor, 0xFF0A0B0Cu);
    EXPECT_EQ(p.textAlign, 3u);
    EXPECT_EQ(p.textShadows, shadows);
    EXPECT_EQ(p.textShadowCount, 2u) << "the whole list, unscaled";
    ComputedStyle cleared;
    cleared.textShadowSet = 1;
    cleared.fillPaintProps(p, 2);
    EXPECT_EQ(p.textShadows, nullptr);
    EXPECT_EQ(p.textShadowCount, 0u);
    EXPECT_EQ(p.textColor, 0xFF010203u) << "kept when not set";
}

TEST(PaintProps, DecorationsOfEnclosingBoxesAddUp) {
    struct Case {
        uint32_t outer, inner, lines;
    };
    // Line bits: 1 none, 2 underline, 4 overline, 8 line-through.
    for (const Case c : {Case{8, 2, 10}, Case{8, 1, 1}, Case{1, 2, 2}, Case{0, 4, 4}, Case{2, 0, 2}}) {
        PaintProps p;
        ComputedStyle outer, inner;
        outer.textDecoration = c.outer;
        inner.textDecoration = c.inner;
        inner.textDecorationColor = 0xFF00FF00u;
        outer.fillPaintProps(p, 1);
        inner.fillPaintProps(p, 1);
        EXPECT_EQ(p.decorationBits & 0xF, c.lines) << c.outer << " then " << c.inner;
    }
}

TEST(PaintProps, TextColourAndAlignmentFallBack) {
    StyleDefaults d;
    d.textColor = 0xFF777777u;
    d.textAlign = 2;
    ComputedStyle own, parent, none;
    own.color = 0xFF000001u, own.colorSet = 1;
    parent.color = 0xFF000002u, parent.colorSet = 1;
    EXPECT_EQ(ComputedStyle::resolveTextColor(own, &parent, d), 0xFF000001u);
    EXPECT_EQ(ComputedStyle::resolveTextColor(none, &parent, d), 0xFF000002u);
    EXPECT_EQ(ComputedStyle::resolveTextColor(none, &none, d), 0xFF777777u);
    EXPECT_EQ(ComputedStyle::resolveTextColor(none, nullptr, d), 0xFF777777u);
    struct Case {
        uint8_t keyword;
        int32_t mode;
    };
    for (const Case c : {Case{kKwLeft, 1}, Case{kKwCenter, 2}, Case{kKwRight, 3}, Case{0, 2}, Case{99, 2}}) {
        ComputedStyle s;
        s.textAlign = c.keyword;
        EXPECT_EQ(ComputedStyle::resolveAlignMode(s, d), c.mode) << int(c.keyword);
    }
}

} // namespace
} // namespace qv::css
