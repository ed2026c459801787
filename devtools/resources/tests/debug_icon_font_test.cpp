// The built icon font: registered once under "DebugIcons", added to the
// memory file system only when nothing is there, and every icon's code
// point gives a real glyph with ink (not the missing-glyph box).
#include <gtest/gtest.h>

#include <string>

#include "base/font_registry.h"
#include "base/virtual_file_system.h"
#include "devtools/resources/debug_icon_font.h"
#include "ui/text/fonts/font_renderer_stb.h"
#include "ui/text/tests/font_test_support.h"
#include "ui/text/text_draw.h"

namespace qv::test {
namespace {

std::string utf8(uint32_t cp) {
    std::string s;
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
    return s;
}

TEST(DebugIconFont, EveryIconIsAGlyphWithInk) {
    ensureFileSystems();
    FontRegistry registry;
    registry.addRenderer(new FontRendererSTB());
    ASSERT_TRUE(ensureDebugIconFont(registry));
    const uint16_t family = registry.familyIdOf(kDebugIconFamily);
    ASSERT_NE(registry.familyAt(family), nullptr);
    EXPECT_EQ(registry.familyAt(family)->sources.size(), 1u);
    ASSERT_TRUE(ensureDebugIconFont(registry));
    EXPECT_EQ(registry.familyAt(family)->sources.size(), 1u) << "registered once";

    jx::FontDescription d;
    d.familyId = family;
    d.setSize(24);
    d.fillDefaults();
    Font* font = registry.getFont(d, FontRegistry::kCreate);
    ASSERT_NE(font, nullptr);
    TextDrawParams params;
    params.initWithFont(font, 17);
    for (uint32_t cp :
         {kIconClose, kIconChevronRight, kIconChevronLeft, kIconPin, kIconInspect, kIconMagnifier,
          kIconCaseSensitive, kIconArrowUp, kIconArrowDown, kIconRemove, kIconCloseButton, kIconPlotButton}) {
        const std::string text = utf8(cp);
        GlyphRun run;
        layoutGlyphRun(run, params, 0, jx::StringView(text));
        ASSERT_EQ(run.glyphs.size(), 1u) << std::hex << cp;
        EXPECT_NE(run.glyphs[0].glyph, 0) << std::hex << cp << ": the missing-glyph box";
        float box[4];
        measureTextInRect(params, 0, 0, jx::StringView(text), box);
        EXPECT_GT(box[2], 10.0f) << std::hex << cp;
    }
    // A code point outside the font is the box.
    GlyphRun missing;
    layoutGlyphRun(missing, params, 0, jx::StringView(utf8(0xE0FF)));
    ASSERT_EQ(missing.glyphs.size(), 1u);
    EXPECT_EQ(missing.glyphs[0].glyph, 0);
}

TEST(DebugIconFont, BuiltInBytesStartAsTrueType) {
    ASSERT_GT(kDebugIconFontSize, 12u);
    EXPECT_EQ(kDebugIconFontData[0], 0);
    EXPECT_EQ(kDebugIconFontData[1], 1);
    EXPECT_EQ(kDebugIconFontData[2], 0);
    EXPECT_EQ(kDebugIconFontData[3], 0);
}

} // namespace
} // namespace qv::test
