/*
 * Checks the FreeType back end against the DejaVu fonts and a set of fallback fixtures, all
 * registered in a fontconfig configuration made afresh for each test. The fixture builds the back
 * end and byName hands out owned faces. The stb back end, opened on the same font file, is the
 * reference for kerning and outlines. Other expectations are exact numbers taken from the fonts,
 * so different font files can change them.
 */
#include "text/fonts/font_renderer_freetype.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>
#include <memory>
#include <string>

#include "font_test_support.h"
#include "text/fonts/font_renderer_stb.h"
#include "text/text_draw.h"

namespace qv {
namespace {

// The two packed styles differ only in their lowest field, 5 against 8; the fields at bits 5 and 7
// are equal, so a lookup with one or the other varies nothing else.
constexpr uint32_t kRegular = 5u | (1u << 5) | (5u << 7);
constexpr uint32_t kBold = 8u | (1u << 5) | (5u << 7);

// The back ends answer faces as raw pointers; the tests own them through this deleter.
struct FaceDeleter {
    void operator()(Face* f) const { delete f; }
};
using FacePtr = std::unique_ptr<Face, FaceDeleter>;

// A fontconfig configuration of fixture fonts only, never the machine's.
class SystemBackEnd : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureFileSystems();
        sans = test::dejavuPath("DejaVuSans.ttf");
        const std::string bold = test::dejavuPath("DejaVuSans-Bold.ttf");
        mono = test::dejavuPath("DejaVuSansMono.ttf");
        // Skipping in SetUp keeps the test body from running, so no test meets a null backEnd.
        if (sans.empty() || bold.empty() || mono.empty())
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        config = FcConfigCreate();
        for (const std::string& f : {sans, bold, mono})
            FcConfigAppFontAddFile(config, (const FcChar8*)f.c_str());
        // Files 00 to 32, one more than the 32 fallback slots, so that the last one can be
        // refused.
        for (int i = 0; i < 33; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "%s/fallback/fallback_%02d.ttf", KMO_TEXT_FIXTURES, i);
            FcConfigAppFontAddFile(config, (const FcChar8*)name);
        }
        backEnd = std::make_unique<FontRendererFreeType>(config);
        FcConfigDestroy(config); // the back end holds its own reference
    }
    // Gives a null pointer when no family has that name.
    FacePtr byName(const char* name, uint32_t style = kRegular) {
        return FacePtr(backEnd->createFaceByName(jx::StringView(name), style));
    }
    FcConfig* config = nullptr;
    std::unique_ptr<FontRendererFreeType> backEnd;
    std::string sans, mono;
};

std::string styleOf(Face& face) {
    // The FreeType face's style name, through an outline-free probe: the
    // advance of 'A' differs between DejaVu Sans and its bold face.
    FaceGlyph g{face.glyph(face.glyphForCodePoint('A'))->key, 0, 0};
    // Fills the local glyph's advance; only the key is taken from the face's own glyph.
    face.renderer()->loadGlyphMetrics(face, g);
    return g.advanceUnits() == 1401 ? "Book" : g.advanceUnits() == 1585 ? "Bold" : "other";
}

TEST_F(SystemBackEnd, FamiliesMatchExactlyWithTheirStyles) {
    FacePtr regular = byName("DejaVu Sans");
    FacePtr bold = byName("DejaVu Sans", kBold);
    FacePtr lower = byName("dejavu sans");
    ASSERT_TRUE(regular && bold && lower);
    EXPECT_EQ(styleOf(*regular), "Book");
    EXPECT_EQ(styleOf(*bold), "Bold");
    // Fontconfig's usual matching answers the closest font for an unknown name, so the back end
    // has to reject a family that differs.
    EXPECT_EQ(byName("No Such Family"), nullptr) << "no substitute family";
    EXPECT_EQ(byName(""), nullptr);
    EXPECT_EQ(std::string(backEnd->genericFamilyName("monospace").sv()).empty(), false);
}

TEST_F(SystemBackEnd, MetricsAdvancesKerningAndWidthsAgreeWithThePortableBackEnd) {
    FacePtr face = byName("DejaVu Sans");
    ASSERT_TRUE(face);
    Font* font = backEnd->createFont(*face, 16);
    EXPECT_EQ(font->ascent(), 15.0f);
    EXPECT_EQ(font->descent(), -4.0f);
    EXPECT_EQ(font->lineHeight(), 19.0f);
    // 16 pixels over 2048 units per em.
    EXPECT_FLOAT_EQ(font->scale(), 0.0078125f);
    EXPECT_TRUE(face->hasKerning());
    FacePtr monoFace = byName("DejaVu Sans Mono");
    ASSERT_TRUE(monoFace);
    EXPECT_FALSE(monoFace->hasKerning());

    // Declared before stb, so that the face is deleted while its back end still exists.
    FontRendererSTB portable;
    FacePtr stb(portable.createFaceFromFile(jx::StringView(sans), 0, kRegular));
    ASSERT_TRUE(stb);
    // All 95 x 95 pairs of printable ASCII.
    for (uint32_t l = 32; l < 127; ++l)
        for (uint32_t r = 32; r < 127; ++r) {
            // The keys found through the FreeType face go to both back ends, which therefore must
            // number the file's glyphs alike.
            const uint32_t kl = face->glyph(face->glyphForCodePoint(l))->key;
            const uint32_t kr = face->glyph(face->glyphForCodePoint(r))->key;
            ASSERT_EQ(backEnd->kerning(*face, kl, kr), portable.kerning(*stb, kl, kr)) << char(l) << char(r);
        }
    TextDrawParams p;
    font->addRef();
    p.initWithFont(font, 17);
    p.renderMode = 0;
    // 2671 font units at the scale of 1/128 are 20.8671875; render mode 2 measures the same text
    // in whole pixels.
    EXPECT_FLOAT_EQ(measureText(p, jx::StringView("AV")), 20.8671875f);
    p.renderMode = 2;
    EXPECT_FLOAT_EQ(measureText(p, jx::StringView("AV")), 21.0f);
}

// Flattens an outline into its coordinates in call order. The kind of segment is not kept; it
// shows only in the number of floats added: 2, 4 or 6.
struct Steps : GlyphOutlineSink {
    void moveTo(float x, float y) override { v.push_back(x), v.push_back(y); }
    void lineTo(float x, float y) override { v.push_back(x), v.push_back(y); }
    void quadTo(float a, float b, float x, float y) override { v.insert(v.end(), {a, b, x, y}); }
    void cubicTo(float a, float b, float c, float d, float x, float y) override {
        v.insert(v.end(), {a, b, c, d, x, y});
    }
    void close() override { ++closes; }
    std::vector<float> v;
    int closes = 0;
};

TEST_F(SystemBackEnd, OutlinesMatchThePortableBackEnd) {
    FacePtr face = byName("DejaVu Sans");
    ASSERT_TRUE(face);
    Font* font = backEnd->createFont(*face, 16);
    FontRendererSTB portable;
    FacePtr stb(portable.createFaceFromFile(jx::StringView(sans), 0, kRegular));
    Font* stbFont = portable.createFont(*stb, 16);
    // Starts after the space, which has no outline to compare.
    for (uint32_t cp = 33; cp < 127; ++cp) {
        const FaceGlyph& g = *face->glyph(face->glyphForCodePoint(cp));
        Steps ours, theirs;
        ASSERT_TRUE(backEnd->glyphOutline(*font, g, ours));
        ASSERT_TRUE(portable.glyphOutline(*stbFont, g, theirs));
        // The sizes must agree before the loop below indexes both lists with one counter.
        ASSERT_EQ(ours.v.size(), theirs.v.size()) << char(cp);
        // FreeType holds scaled outlines in 26.6 fixed point, so a coordinate may be off by a step
        // of 1/64 pixel.
        for (size_t i = 0; i < ours.v.size(); ++i) ASSERT_NEAR(ours.v[i], theirs.v[i], 1.0 / 64) << char(cp);
        EXPECT_EQ(ours.closes, theirs.closes);
    }
}

TEST_F(SystemBackEnd, MemoryFilesOpenInPlaceAndTablesRead) {
    // Static, so that the bytes stay in place for as long as the registered file and the face read
    // from them.
    static const std::vector<uint8_t> bytes = test::readBytes(sans);
    test::addMemoryFont("/test-fonts/system-memory.ttf", bytes);
    FacePtr memory(backEnd->createFaceFromFile("/test-fonts/system-memory.ttf", 0, kRegular));
    ASSERT_TRUE(memory);
    EXPECT_EQ(FontRendererFreeType::faceData(*memory), bytes.data()) << "read in place, not copied";
    FacePtr disk(backEnd->createFaceFromFile(jx::StringView(sans), 0, kRegular));
    ASSERT_TRUE(disk);
    std::vector<uint8_t> table;
    EXPECT_TRUE(backEnd->fontTable(*disk, 0x47535542, table)); // GSUB
    EXPECT_EQ(table.size(), 5598u);
    EXPECT_FALSE(backEnd->fontTable(*disk, 0x5A5A5A5A, table));
    // The call before left 5598 bytes in table; a failed read must clear them.
    EXPECT_TRUE(table.empty());
    Font* font = backEnd->createFont(*disk, 16);
    font->growGlyphs();
    AsyncGlyphResult r;
    const GlyphHandle space = disk->glyphForCodePoint(' ');
    FontGlyph g;
    EXPECT_FALSE(backEnd->rasterizeGlyph(*font, r, g, *disk->glyph(space))) << "a space has no bitmap";
    const GlyphHandle a = disk->glyphForCodePoint('A');
    ASSERT_TRUE(backEnd->rasterizeGlyph(*font, r, g, *disk->glyph(a)));
    EXPECT_GT(r.width, 0u);
}

TEST_F(SystemBackEnd, FallbackFacesTakeSlotsUpTo32) {
    FacePtr face = byName("DejaVu Sans");
    ASSERT_TRUE(face);
    uint32_t key = 0;
    for (uint32_t i = 0; i < 32; ++i) {
        // The key holds the glyph in its low 16 bits and the fallback slot above them. Slots count
        // from 1: after the first pass the key's upper half and the count are both 1.
        backEnd->mapCodePoint(key, *face, 0xE000 + i);
        ASSERT_NE(key & 0xFFFF, 0u) << i;
        EXPECT_EQ(key >> 16, FontRendererFreeType::fallbackCount(*face)) << "a new slot for each new face";
    }
    EXPECT_EQ(FontRendererFreeType::fallbackCount(*face), 32);
    // U+E020 is the 33rd code point asked for, with every slot taken; key still holds the last
    // answer and must be reset to 0.
    backEnd->mapCodePoint(key, *face, 0xE020);
    EXPECT_EQ(key, 0u) << "a 33rd face is not attached";
    backEnd->mapCodePoint(key, *face, 0xE005);
    // U+E005 was the sixth face attached, hence slot 6.
    EXPECT_EQ(key >> 16, 6u) << "a face met again keeps its slot";
    // The fallback glyph's advance in the own face's units: 650 of 1000 units.
    FaceGlyph g{key, 0, 0};
    ASSERT_TRUE(backEnd->loadGlyphMetrics(*face, g));
    // 2048 / 1000 * 600 is 1228.8, which rounds to 1229.
    EXPECT_EQ(g.advanceUnits(), uint32_t(std::floor(2048.0 / 1000 * 600 + 0.5)));
    // One past the last Unicode code point, U+10FFFF.
    backEnd->mapCodePoint(key, *face, 0x110000);
    EXPECT_EQ(key, 0u);
}

} // namespace
} // namespace qv
