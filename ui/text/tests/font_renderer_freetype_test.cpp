/*
 * Tests the FreeType font back end on fixture fonts against three references: the stb back end for
 * kerning and outlines, HarfBuzz called directly for shaping, and literal numbers for metrics. A
 * test obtains a face by family name or file, creates a font of some pixel size from it, and then
 * maps code points, shapes runs or rasterises glyphs. The shaped-run cache is observed through a
 * miss counter that earlier calls have already moved, so tests compare differences. Bake jobs
 * return pixels the caller frees, while rasterising on the spot returns the back end's scratch
 * buffer, valid until reused.
 */
#include "ui/text/fonts/font_renderer_freetype.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <hb.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/run_loop.h"
#include "base/thread_pool.h"
#include "draw_record.h"
#include "font_test_support.h"
#include "ui/text/fonts/font_renderer_stb.h"
#include "ui/text/fonts/glyph_baking.h"
#include "ui/text/fonts/run_shaping.h"
#include "ui/text/text_draw.h"
#include "ui/text/text_library.h"

namespace qv {
namespace {

// A style packs three fields: the low five bits, the bits from 5 and the bits from 7. kRegular is
// 5 + 32 + 640 = 677 and kBold is 680, so the two differ in the low field alone.
constexpr uint32_t kRegular = 5u | (1u << 5) | (5u << 7);
constexpr uint32_t kBold = 8u | (1u << 5) | (5u << 7);

struct FaceDeleter {
    void operator()(Face* f) const { delete f; }
};
using FacePtr = std::unique_ptr<Face, FaceDeleter>;

// A fontconfig configuration of fixture fonts only, never the machine's.
class SystemBackEnd : public ::testing::Test {
protected:
    // Builds a new back end for each test. A skip leaves before the configuration exists, and
    // GoogleTest then does not run the test body, so bodies may use backEnd without checking it.
    void SetUp() override {
        test::ensureFileSystems();
        sans = test::dejavuPath("DejaVuSans.ttf");
        const std::string bold = test::dejavuPath("DejaVuSans-Bold.ttf");
        mono = test::dejavuPath("DejaVuSansMono.ttf");
        if (sans.empty() || bold.empty() || mono.empty())
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        config = FcConfigCreate();
        for (const std::string& f : {sans, bold, mono})
            FcConfigAppFontAddFile(config, (const FcChar8*)f.c_str());
        // There are 33 fallback fonts, one more than the 32 slots a face has, so that the test of
        // the slot limit can ask for one too many.
        for (int i = 0; i < 33; ++i) {
            // File names carry two digits: 5 gives fallback_05.ttf and 32 gives fallback_32.ttf.
            const std::string name = std::string(KMO_TEXT_FIXTURES) + "/fallback/fallback_" +
                                     (i < 10 ? "0" : "") + std::to_string(i) + ".ttf";
            FcConfigAppFontAddFile(config, (const FcChar8*)name.c_str());
        }
        const std::string colour = std::string(KMO_TEXT_FIXTURES) + "/colour.ttf";
        FcConfigAppFontAddFile(config, (const FcChar8*)colour.c_str());
        backEnd = std::make_unique<FontRendererFreeType>(config);
        FcConfigDestroy(config); // the back end holds its own reference
    }
    // Gives an empty pointer when no family of that name exists, so callers assert on the result
    // before using it. The face ends with the pointer.
    FacePtr byName(const char* name, uint32_t style = kRegular) {
        return FacePtr(backEnd->createFaceByName(jx::StringView(name), style));
    }
    FcConfig* config = nullptr;
    // A member of the fixture, so it outlives the faces, which are locals of the test bodies and
    // were created by it.
    std::unique_ptr<FontRendererFreeType> backEnd;
    // The path in sans lets the stb back end and HarfBuzz open the same file that the FreeType
    // back end finds by name.
    std::string sans, mono;
};

std::string styleOf(Face& face) {
    // The FreeType face's style name, through an outline-free probe: the
    // advance of 'A' differs between DejaVu Sans and its bold face.
    FaceGlyph g{face.glyph(face.glyphForCodePoint('A'))->key, 0, 0};
    // The record starts with a key and zero metrics, so the advance read next must come from this
    // call and not from a value already stored in the face.
    face.renderer()->loadGlyphMetrics(face, g);
    return g.advanceUnits() == 1401 ? "Book" : g.advanceUnits() == 1585 ? "Bold" : "other";
}

TEST_F(SystemBackEnd, FamiliesMatchExactlyWithTheirStyles) {
    FacePtr regular = byName("DejaVu Sans");
    FacePtr bold = byName("DejaVu Sans", kBold);
    // Family names match whole but without regard to case.
    FacePtr lower = byName("dejavu sans");
    ASSERT_TRUE(regular && bold && lower);
    EXPECT_EQ(styleOf(*regular), "Book");
    EXPECT_EQ(styleOf(*bold), "Bold");
    EXPECT_EQ(byName("No Such Family"), nullptr) << "no substitute family";
    EXPECT_EQ(byName(""), nullptr);
    // Which family stands for "monospace" depends on the configuration, so it is only required
    // that some name comes back.
    EXPECT_EQ(std::string(backEnd->genericFamilyName("monospace").sv()).empty(), false);
}

TEST_F(SystemBackEnd, MetricsAdvancesKerningAndWidthsAgreeWithThePortableBackEnd) {
    FacePtr face = byName("DejaVu Sans");
    ASSERT_TRUE(face);
    // At 16 pixels and 2048 units per em the scale is 16 / 2048 = 0.0078125. The line height is
    // the ascent plus the depth of the descent, 15 + 4 = 19.
    Font* font = backEnd->createFont(*face, 16);
    EXPECT_EQ(font->ascent(), 15.0f);
    EXPECT_EQ(font->descent(), -4.0f);
    EXPECT_EQ(font->lineHeight(), 19.0f);
    EXPECT_FLOAT_EQ(font->scale(), 0.0078125f);
    EXPECT_TRUE(face->hasKerning());
    FacePtr monoFace = byName("DejaVu Sans Mono");
    ASSERT_TRUE(monoFace);
    EXPECT_FALSE(monoFace->hasKerning());

    FontRendererSTB portable;
    FacePtr stb(portable.createFaceFromFile(jx::StringView(sans), 0, kRegular));
    ASSERT_TRUE(stb);
    // Covers the 95 printable ASCII characters on both sides, 9025 pairs. The keys come from the
    // FreeType face but serve both back ends, because both opened the same file and so number its
    // glyphs alike.
    for (uint32_t l = 32; l < 127; ++l)
        for (uint32_t r = 32; r < 127; ++r) {
            const uint32_t kl = face->glyph(face->glyphForCodePoint(l))->key;
            const uint32_t kr = face->glyph(face->glyphForCodePoint(r))->key;
            ASSERT_EQ(backEnd->kerning(*face, kl, kr), portable.kerning(*stb, kl, kr)) << char(l) << char(r);
        }
    TextDrawParams p;
    // A reference is added before the font goes to the parameters, so their hold on it is counted
    // apart from the pointer used here.
    font->addRef();
    p.initWithFont(font, 17);
    // Mode 0 leaves positions unrounded: 20.8671875 is 2671 font units at 0.0078125 pixels each.
    // Mode 2 below gives whole pixels, 21.
    p.renderMode = 0;
    EXPECT_FLOAT_EQ(measureText(p, jx::StringView("AV")), 20.8671875f);
    p.renderMode = 2;
    EXPECT_FLOAT_EQ(measureText(p, jx::StringView("AV")), 21.0f);
}

// Flattens an outline into one list of coordinates and a count of closed contours. The kind of
// step is not stored; moves and lines add 2 numbers, quadratic curves 4 and cubic ones 6, so
// differing curve types usually show up as differing lengths.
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
    for (uint32_t cp = 33; cp < 127; ++cp) {
        const FaceGlyph& g = *face->glyph(face->glyphForCodePoint(cp));
        Steps ours, theirs;
        ASSERT_TRUE(backEnd->glyphOutline(*font, g, ours));
        ASSERT_TRUE(portable.glyphOutline(*stbFont, g, theirs));
        // Must stop the test on a mismatch, since the next loop indexes both lists by the length
        // of the first.
        ASSERT_EQ(ours.v.size(), theirs.v.size()) << char(cp);
        // The tolerance of 1/64 pixel is one unit of FreeType's 26.6 fixed-point coordinates.
        for (size_t i = 0; i < ours.v.size(); ++i) ASSERT_NEAR(ours.v[i], theirs.v[i], 1.0 / 64) << char(cp);
        EXPECT_EQ(ours.closes, theirs.closes);
    }
}

// The file a mapping of this process at the address shows, or "".
std::string mappedFile(const void* address) {
    std::ifstream maps("/proc/self/maps");
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    for (std::string line; std::getline(maps, line);) {
        uintptr_t from = 0, to = 0;
        // A line begins with a hexadecimal range whose end is exclusive, so an address equal to
        // the end belongs to another mapping. The scan's result is tested first, so a line that
        // does not parse is passed over before its range is compared.
        if (std::sscanf(line.c_str(), "%zx-%zx", &from, &to) != 2 || at < from || at >= to) continue;
        // The path runs from the first slash to the end of the line. An anonymous mapping, or one
        // named in brackets such as the heap, has no slash and gives an empty string.
        const size_t slash = line.find('/');
        return slash == std::string::npos ? std::string() : line.substr(slash);
    }
    return {};
}

TEST_F(SystemBackEnd, MemoryFilesOpenInPlaceAndTablesRead) {
    // Static because the face reads these bytes in place: the buffer has to stay where it is for
    // as long as the registered memory font may be used.
    static const std::vector<uint8_t> bytes = test::readBytes(sans);
    test::addMemoryFont("/test-fonts/system-memory.ttf", bytes);
    FacePtr memory(backEnd->createFaceFromFile("/test-fonts/system-memory.ttf", 0, kRegular));
    ASSERT_TRUE(memory);
    EXPECT_EQ(FontRendererFreeType::faceData(*memory), bytes.data()) << "read in place, not copied";
    FacePtr disk(backEnd->createFaceFromFile(jx::StringView(sans), 0, kRegular));
    ASSERT_TRUE(disk);
    char real[PATH_MAX];
    // The process map lists resolved paths, so symbolic links in the font's path are resolved
    // before the two are compared.
    ASSERT_TRUE(realpath(sans.c_str(), real));
    EXPECT_EQ(mappedFile(FontRendererFreeType::faceData(*disk)), real) << "a disk file is mapped, not copied";
    std::vector<uint8_t> table;
    EXPECT_TRUE(backEnd->fontTable(*disk, 0x47535542, table)); // GSUB
    EXPECT_EQ(table.size(), 5598u);
    // A tag the font does not have must also empty the output, which still holds the 5598 bytes of
    // the table read just before.
    EXPECT_FALSE(backEnd->fontTable(*disk, 0x5A5A5A5A, table));
    EXPECT_TRUE(table.empty());
    Font* font = backEnd->createFont(*disk, 16);
    font->growGlyphs();
    AsyncGlyphResult r;
    const GlyphHandle space = disk->glyphForCodePoint(' ');
    FontGlyph g;
    // A false result also covers a glyph with nothing to draw, so it is not by itself a sign of a
    // broken font.
    EXPECT_FALSE(backEnd->rasterizeGlyph(*font, r, g, *disk->glyph(space))) << "a space has no bitmap";
    const GlyphHandle a = disk->glyphForCodePoint('A');
    ASSERT_TRUE(backEnd->rasterizeGlyph(*font, r, g, *disk->glyph(a)));
    EXPECT_GT(r.width, 0u);
}

// Without a configuration of its own the back end loads the system's at the
// first lookup by name, never for a face from a file.
TEST(SystemBackEndStart, TheSystemConfigurationLoadsAtTheFirstLookupByName) {
    test::ensureFileSystems();
    const std::string sans = test::dejavuPath("DejaVuSans.ttf");
    if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // Built without a configuration, which the fixture would have supplied; hence a plain TEST.
    // The order below matters: the face from a file has to come before the lookup by name, or the
    // flag would already be set.
    FontRendererFreeType backEnd;
    ASSERT_TRUE(backEnd.usable());
    FacePtr file(backEnd.createFaceFromFile(jx::StringView(sans), 0, kRegular));
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(backEnd.configurationLoaded()) << "a face from a file loaded the system's fonts";
    FacePtr named(backEnd.createFaceByName("DejaVu Sans", kRegular));
    EXPECT_TRUE(backEnd.configurationLoaded());
    EXPECT_NE(named, nullptr) << "the system's DejaVu Sans was not found";
}

TEST_F(SystemBackEnd, FallbackFacesTakeSlotsUpTo32) {
    FacePtr face = byName("DejaVu Sans");
    ASSERT_TRUE(face);
    uint32_t key = 0;
    for (uint32_t i = 0; i < 32; ++i) {
        // The key is an output with the glyph id in its low 16 bits and the fallback slot above
        // them. Slot 0 is the face itself, so the first fallback font gets slot 1. Each code point
        // from U+E000 on is met here for the first time and brings in a new font.
        backEnd->mapCodePoint(key, *face, 0xE000 + i);
        ASSERT_NE(key & 0xFFFF, 0u) << i;
        EXPECT_EQ(key >> 16, FontRendererFreeType::fallbackCount(*face)) << "a new slot for each new face";
    }
    EXPECT_EQ(FontRendererFreeType::fallbackCount(*face), 32);
    // The key still holds the last successful mapping, so a result of 0 shows that a failed
    // mapping clears it.
    backEnd->mapCodePoint(key, *face, 0xE020);
    EXPECT_EQ(key, 0u) << "a 33rd face is not attached";
    // U+E005 was the sixth code point mapped above, which is why it answers with slot 6 even
    // though all slots are now taken.
    backEnd->mapCodePoint(key, *face, 0xE005);
    EXPECT_EQ(key >> 16, 6u) << "a face met again keeps its slot";
    // The fallback glyph's advance in the own face's units: 650 of 1000 units.
    FaceGlyph g{key, 0, 0};
    ASSERT_TRUE(backEnd->loadGlyphMetrics(*face, g));
    // An advance of 600 in an em of 1000 is 1228.8 in an em of 2048, and adding a half before
    // flooring makes it 1229.
    EXPECT_EQ(g.advanceUnits(), uint32_t(std::floor(2048.0 / 1000 * 600 + 0.5)));
    // One past U+10FFFF, the last code point of Unicode, so no font can map it.
    backEnd->mapCodePoint(key, *face, 0x110000);
    EXPECT_EQ(key, 0u);
}

// HarfBuzz's own shaping of a string over a font file at units-per-em scale.
struct HbGlyph {
    // The glyph's index in the font file, not a character.
    uint32_t id;
    // Where the glyph is drawn, in font units from the start of the run, with its own offset
    // included.
    double x;
    // The byte offset in the UTF-8 text where the glyph's cluster starts.
    uint32_t cluster;
};
// Returns the glyphs in visual order and the run's total advance through the last parameter, both
// in font units. Callers multiply by pixel size over units per em to compare with a shaped run.
std::vector<HbGlyph> harfBuzz(const std::string& path, const std::string& text, double& advance) {
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
    // Set before the guess, which fills in just the properties still unset. A fixed language keeps
    // the result independent of the process's locale, while script and direction are guessed from
    // the text.
    hb_buffer_set_language(buffer, hb_language_from_string("en-us", -1));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
    std::vector<HbGlyph> out;
    advance = 0;
    for (unsigned i = 0; i < n; ++i) {
        // After shaping, HarfBuzz's codepoint field holds a glyph id. The offset moves this one
        // glyph, whereas the advance below moves the pen for those that follow.
        out.push_back({info[i].codepoint, advance + pos[i].x_offset, info[i].cluster});
        advance += pos[i].x_advance;
    }
    // The arrays read above belong to the buffer, so it is released only after their contents have
    // been copied. Font, face and blob hold references to what they were made from, and each call
    // here drops the one taken in this function.
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return out;
}

TEST_F(SystemBackEnd, ShapedRunsEqualHarfBuzzAndAreCached) {
    FacePtr face = byName("DejaVu Sans");
    ASSERT_TRUE(face);
    Font* font = backEnd->createFont(*face, 16);
    const float scale = 16.0f / 2048;
    // The texts cover a mark placed over its base letter, a ligature, and four Arabic letters that
    // join and run from right to left.
    for (const std::string& text :
         {std::string("q\xCC\x81"), std::string("office"), std::string("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85")}) {
        double advance = 0;
        const auto expected = harfBuzz(sans, text, advance);
        GlyphRun run;
        // One entry for each byte and one for the end of the text. The -1 filling makes an entry
        // the shaper did not write stand out.
        std::vector<int32_t> caret(text.size() + 1, -1);
        float pen = 0;
        const int32_t n =
            shapeRun(*font, jx::StringView(text), 0, int32_t(text.size()), 0, pen, run, caret.data());
        // The counts must agree before the loop uses the expected list's indices on the run.
        ASSERT_EQ(size_t(n), expected.size()) << text;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(face->glyph(run.glyphs[i].glyph)->key & 0xFFFF, expected[i].id) << text << " " << i;
            EXPECT_NEAR(run.glyphs[i].pen, expected[i].x * scale, 1e-4) << text << " " << i;
        }
        EXPECT_NEAR(pen, advance * scale, 1e-4);
        if (text == "office") {
            // The glyphs are o, ffi, c and e. Bytes 1 to 3 all name the ligature, glyph 1, then c
            // is 2, e is 3, and the end is the glyph count, 4.
            EXPECT_EQ(caret, (std::vector<int32_t>{0, 1, 1, 1, 2, 3, 4}));
        }
        // Picks out the q with its mark, as the other two texts have 6 and 8 bytes.
        if (text.size() == 3) {
            EXPECT_FLOAT_EQ(run.glyphs[1].pen, 8.8671875f) << "the mark's offset";
            EXPECT_FLOAT_EQ(pen, 10.15625f);
        }
    }
    // Snapped in mode 2: the pen moves by a whole pixel and the mark sits
    // at round(x + pen) - pen.
    GlyphRun run;
    float pen = 0.25f;
    const std::string qAcute = "q\xCC\x81";
    shapeRun(*font, jx::StringView(qAcute), 0, 3, 2, pen, run, nullptr);
    // The pen starts at 0.25 and the advance is 10.15625; the sum 10.40625 rounds to 10. The
    // mark's 8.8671875 + 0.25 rounds to 9, which leaves 8.75 relative to the starting pen.
    EXPECT_FLOAT_EQ(pen, 10.0f);
    EXPECT_FLOAT_EQ(run.glyphs[1].pen, std::round(8.8671875f + 0.25f) - 0.25f);

    // The cache: a second call does not shape; one that wants a caret map
    // after an entry stored without one shapes again.
    const std::string ten = "abcdefghij";
    // Taken after the shaping above, so the differences below count the calls on this text alone.
    const uint32_t misses = shapedRunMisses();
    pen = 0;
    shapeRun(*font, jx::StringView(ten), 0, 10, 0, pen, run, nullptr);
    shapeRun(*font, jx::StringView(ten), 0, 10, 0, pen, run, nullptr);
    EXPECT_EQ(shapedRunMisses(), misses + 1);
    std::vector<int32_t> caret(11);
    // The stored entry has no caret map to answer from, so this call counts as a miss and replaces
    // the entry. The call after it then hits.
    shapeRun(*font, jx::StringView(ten), 0, 10, 0, pen, run, caret.data());
    EXPECT_EQ(shapedRunMisses(), misses + 2);
    shapeRun(*font, jx::StringView(ten), 0, 10, 0, pen, run, caret.data());
    EXPECT_EQ(shapedRunMisses(), misses + 2) << "rewritten with caret data";
    EXPECT_EQ(caret[10], 10);

    // More than 48 UTF-16 units: nothing; 36 glyphs come back whole, uncached.
    const std::string long49(49, 'x');
    EXPECT_EQ(shapeRun(*font, jx::StringView(long49), 0, 49, 0, pen, run, nullptr), 0);
    const std::string s36(36, 'y');
    EXPECT_EQ(shapeRun(*font, jx::StringView(s36), 0, 36, 0, pen, run, nullptr), 36);
    // The first call with this text has already been made, so the one further miss can only come
    // from the repeat.
    const uint32_t before36 = shapedRunMisses();
    shapeRun(*font, jx::StringView(s36), 0, 36, 0, pen, run, nullptr);
    EXPECT_EQ(shapedRunMisses(), before36 + 1) << "not cached";
}

// Packs four characters with the first in the highest byte, as OpenType tags are written: "GSUB"
// gives 0x47535542. The array type admits just four characters and the terminator, so a tag of
// another length does not compile. The casts keep a negative char from spreading its sign over the
// higher bytes.
constexpr uint32_t tagOf(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint8_t(t[3]);
}

// The font's glyph ids of a run (its records name the face's glyph table).
std::vector<uint32_t> glyphIds(const Face& face, const GlyphRun& run) {
    std::vector<uint32_t> ids;
    // A record without a glyph becomes 0, since kNoGlyph must not be used to look into the face's
    // table. The mask drops the fallback slot and keeps the id in the font file.
    for (const GlyphRecord& g : run.glyphs)
        ids.push_back(g.glyph == kNoGlyph ? 0 : face.glyph(g.glyph)->key & 0xFFFF);
    return ids;
}

// Feature settings reach HarfBuzz: DejaVu Sans Mono (the instrument's font)
// has discretionary ligatures and no default ones; DejaVu Sans has default
// ligatures that "liga" 0 turns off.
TEST_F(SystemBackEnd, FeatureSettingsChangeTheShapedGlyphs) {
    using F = css::FontFeatureRecord;
    struct Case {
        const char* family;
        const char* text;
        // In the order given to the shaper; an empty list leaves the font's defaults in force.
        std::vector<F> features;
        std::vector<uint32_t> ids;
    };
    // One id for each character, with 3 for the space. With ligatures, 3042 replaces the pair 73,
    // 76 and 3043 replaces 73, 79, while 5044 stands for the three glyphs 73, 73, 76 of the other
    // font.
    const std::vector<uint32_t> monoPlain = {73, 76, 3, 73, 73, 79}, sansPlain = {82, 73, 73, 76, 70, 72};
    // Besides single settings, the cases show that an unknown tag changes nothing, neither alone
    // nor in front of a known one, and that of two settings for the same tag the later wins.
    const Case cases[] = {
        {"DejaVu Sans Mono", "fi ffl", {}, monoPlain},
        {"DejaVu Sans Mono", "fi ffl", {{tagOf("dlig"), 1}}, {3042, 3, 73, 3043}},
        {"DejaVu Sans Mono", "fi ffl", {{tagOf("dlig"), 0}}, monoPlain},
        {"DejaVu Sans Mono", "fi ffl", {{tagOf("xxxx"), 1}}, monoPlain},
        {"DejaVu Sans", "office", {}, {82, 5044, 70, 72}},
        {"DejaVu Sans", "office", {{tagOf("liga"), 0}}, sansPlain},
        {"DejaVu Sans", "office", {{tagOf("liga"), 0}, {tagOf("liga"), 1}}, {82, 5044, 70, 72}},
        {"DejaVu Sans", "office", {{tagOf("xxxx"), 1}, {tagOf("liga"), 0}}, sansPlain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.text + " " + std::to_string(c.features.size()));
        FacePtr face = byName(c.family);
        ASSERT_TRUE(face);
        Font* font = backEnd->createFont(*face, 16);
        const std::string text = c.text;
        GlyphRun run;
        float pen = 0;
        // The features are passed as a pointer and a count into the case's own vector, which lives
        // longer than the call.
        shapeRun(*font, jx::StringView(text), 0, int32_t(text.size()), 0, pen, run, nullptr,
                 {c.features.data(), uint8_t(c.features.size())});
        EXPECT_EQ(glyphIds(*face, run), c.ids);
    }
}

// Runs with different features never share a cache entry; equal features
// in another list share one; a run without features hits as before.
TEST_F(SystemBackEnd, ShapedRunsAreCachedByTheirFeatures) {
    FacePtr face = byName("DejaVu Sans");
    ASSERT_TRUE(face);
    Font* font = backEnd->createFont(*face, 16);
    const std::string text = "offices";
    // Two arrays with equal contents at different addresses: a cache that compared pointers would
    // miss on the second.
    const css::FontFeatureRecord off[] = {{tagOf("liga"), 0}}, offAgain[] = {{tagOf("liga"), 0}};
    auto shape = [&](ShapingFeatures f) {
        GlyphRun run;
        float pen = 0;
        shapeRun(*font, jx::StringView(text), 0, int32_t(text.size()), 0, pen, run, nullptr, f);
        // The glyph count tells the results apart: "offices" gives 5 glyphs with the ffi ligature
        // and 7 without it.
        return run.glyphs.size();
    };
    const uint32_t misses = shapedRunMisses();
    EXPECT_EQ(shape({}), 5u);
    EXPECT_EQ(shape({off, 1}), 7u);
    EXPECT_EQ(shapedRunMisses(), misses + 2);
    EXPECT_EQ(shape({}), 5u);
    EXPECT_EQ(shape({offAgain, 1}), 7u);
    EXPECT_EQ(shapedRunMisses(), misses + 2) << "both answered from the cache";
    // More features than an entry keeps: shaped each time, never cached.
    std::vector<css::FontFeatureRecord> many(kCachedFeatures + 1, {tagOf("kern"), 1});
    // The setting that matters comes last, beyond the number an entry keeps, so a result of 7
    // glyphs shows that the list is not cut short on its way to the shaper.
    many.back() = {tagOf("liga"), 0};
    EXPECT_EQ(shape({many.data(), uint8_t(many.size())}), 7u);
    EXPECT_EQ(shape({many.data(), uint8_t(many.size())}), 7u);
    // The two misses from before plus one for each of the two calls just made.
    EXPECT_EQ(shapedRunMisses(), misses + 4);
}

// A line with features is shaped word by word, long words in pieces the
// cache holds; without features the same line is laid out as before.
TEST_F(SystemBackEnd, LinesWithFeaturesAreShapedWordByWord) {
    FacePtr face = byName("DejaVu Sans Mono");
    ASSERT_TRUE(face);
    Font* font = backEnd->createFont(*face, 16);
    const css::FontFeatureRecord dlig[] = {{tagOf("dlig"), 1}};
    std::string longWord;
    // Builds a word of 46 bytes, enough to need several pieces, in which a cut between an f and
    // its i would lose a ligature.
    for (int i = 0; i < 23; ++i) longWord += "fi";
    const std::string text = "fi office " + longWord + " fl";
    // Both variants use shaping mode 1, so the features are the single difference between them.
    // The caret map may be null.
    auto layout = [&](bool features, int32_t* caret) {
        TextDrawParams p;
        font->addRef();
        p.initWithFont(font, 17);
        p.shapingMode = 1, p.renderMode = 0;
        if (features) p.fontFeatures = dlig, p.fontFeatureCount = 1;
        GlyphRun run;
        layoutShapedRuns(run, p, 0, jx::StringView(text), caret, {});
        return glyphIds(*face, run);
    };
    const std::vector<uint32_t> plain = layout(false, nullptr);
    EXPECT_EQ(plain.size(), text.size()) << "one record per byte, as before";
    EXPECT_EQ(std::count(plain.begin(), plain.end(), 3042u), 0);
    std::vector<int32_t> caret(text.size() + 1, -1);
    const std::vector<uint32_t> shaped = layout(true, caret.data());
    // One from the first word, one inside "office" and 23 from the long word make 25. The last
    // word supplies the single fl.
    EXPECT_EQ(std::count(shaped.begin(), shaped.end(), 3042u), 25) << "every fi, also in the 46-byte word";
    EXPECT_EQ(std::count(shaped.begin(), shaped.end(), 3043u), 1);
    EXPECT_EQ(size_t(caret.back()), shaped.size());
    // The entry for the second byte repeats the first's, so a position inside the ligature leads
    // to the same glyph.
    EXPECT_EQ(caret[1], caret[0]) << "both bytes of a ligature name its glyph";

    // Caret positions follow the shaped glyphs: a ligature is one cell.
    TextDrawParams p;
    font->addRef();
    p.initWithFont(font, 17);
    p.shapingMode = 1, p.renderMode = 0, p.fontFeatures = dlig, p.fontFeatureCount = 1;
    // An advance of 1233 units at 16 pixels is 9.6328125 pixels.
    const float cell = 1233.0f * 16 / 2048;
    float x[7];
    EXPECT_NEAR(glyphPositions(p, jx::StringView("fi ffl"), x), 4 * cell, 1e-3);
    // One position for each of the six bytes and one for the end. The i shares the start of the fi
    // ligature at 0, and the l shares that of fl at three cells; the f in between stands alone.
    const float expected[7] = {0, 0, cell, 2 * cell, 3 * cell, 3 * cell, 4 * cell};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(x[i], expected[i], 1e-3) << i;
}

TEST_F(SystemBackEnd, FontAtAFreedAddressMissesTheOldEntries) {
    FacePtr face = byName("DejaVu Sans");
    ASSERT_TRUE(face);
    Font* first = backEnd->createFont(*face, 16);
    const std::string text = "xyz";
    GlyphRun run;
    float pen = 0;
    shapeRun(*first, jx::StringView(text), 0, 3, 0, pen, run, nullptr);
    const uint64_t oldSerial = first->serial();
    // The face still lists this font, so its entry is cleared before the font is deleted by hand;
    // otherwise the face would keep a pointer to freed memory.
    face->fonts()[0].font = nullptr;
    delete first;
    // The allocator may hand out the address just freed. Cache entries must therefore be told
    // apart by the serial number, which differs whether or not the address is the same.
    Font* second = backEnd->createFont(*face, 24);
    EXPECT_NE(second->serial(), oldSerial);
    const uint32_t misses = shapedRunMisses();
    pen = 0;
    shapeRun(*second, jx::StringView(text), 0, 3, 0, pen, run, nullptr);
    EXPECT_EQ(shapedRunMisses(), misses + 1) << "shaped for the new font";
    EXPECT_GT(pen, 20.0f) << "at the new font's size";
}

TEST_F(SystemBackEnd, ColourFallbackIsCachedForItsBlock) {
    FacePtr face = byName("DejaVu Sans");
    ASSERT_TRUE(face);
    uint32_t key = 0;
    backEnd->mapCodePoint(key, *face, 0x1F680);
    EXPECT_EQ(key >> 16, 1u) << "the colour fixture in slot 1";
    EXPECT_EQ(key & 0xFFFF, 4u);
    EXPECT_TRUE(FontRendererFreeType::fallbackHasColour(*face, 1));
    // The code point's upper part, 0x1F6, is 502, and its low byte is 246, the entry asked for
    // here. Code points that share these upper bits share the entry.
    EXPECT_EQ(FontRendererFreeType::fallbackCacheEntry(*face, 246), 1) << "the block U+1F600 to U+1F6FF";
    backEnd->mapCodePoint(key, *face, 0x1F6F8);
    EXPECT_EQ(key, 5u | 1u << 16) << "found through the block's entry";
    // Still one fallback font: the second lookup reused the slot and attached nothing.
    EXPECT_EQ(FontRendererFreeType::fallbackCount(*face), 1);
    // The fallback glyph's advance converted into DejaVu's units.
    FaceGlyph g{key, 0, 0};
    ASSERT_TRUE(backEnd->loadGlyphMetrics(*face, g));
    // An advance of 650 in an em of 1000 is 1331.2 in an em of 2048, which rounds to 1331.
    EXPECT_EQ(g.advanceUnits(), uint32_t(std::floor(2048.0 / 1000 * 650 + 0.5)));
}

TEST(ColourGlyphs, UnpremultiplyingSwapsRedAndBlue) {
    // The entry for alpha 128 is 65280 / 128 = 510, a factor in 256ths. A channel of 128 becomes
    // 128 * 510 / 256 = 255, and one of 64 becomes 127.5, which rounds to 128.
    EXPECT_EQ(unpremultiplyTable()[128], 510);
    // Three pixels in blue, green, red, alpha order: half transparent, opaque and fully
    // transparent. The last one has no alpha to divide by, and its channels come out unchanged
    // apart from the swap.
    const uint8_t bgra[12] = {64, 64, 128, 128, 10, 20, 30, 255, 7, 8, 9, 0};
    uint8_t rgba[12];
    unpremultiplyToRgba(bgra, rgba, 3);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>{255, 128, 128, 128}));
    EXPECT_EQ(std::vector<uint8_t>(rgba + 4, rgba + 8), (std::vector<uint8_t>{30, 20, 10, 255}));
    EXPECT_EQ(std::vector<uint8_t>(rgba + 8, rgba + 12), (std::vector<uint8_t>{9, 8, 7, 0}));
}

// The table holds 65280 / a rounded to the nearest, so a channel exactly
// half of its alpha comes out as 128, not 127.
TEST(ColourGlyphs, UnpremultiplyingRoundsToTheNearest) {
    const struct {
        uint8_t alpha;
        uint16_t entry;
    } entries[] = {{1, 65280}, {7, 9326}, {14, 4663}, {26, 2511}, {254, 257}};
    for (const auto& e : entries) EXPECT_EQ(unpremultiplyTable()[e.alpha], e.entry) << int(e.alpha);
    // With the rounded entry 4663, a channel of 7 at alpha 14 gives 32641 / 256 = 127.504, which
    // rounds to 128. The truncated entry 4662 would give 127.48 and so 127.
    const uint8_t bgra[8] = {7, 7, 7, 14, 13, 13, 13, 26};
    uint8_t rgba[8];
    unpremultiplyToRgba(bgra, rgba, 2);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8),
              (std::vector<uint8_t>{128, 128, 128, 14, 128, 128, 128, 26}));
}

TEST_F(SystemBackEnd, ColourGlyphsBakeOnAWorkerInTheirLayersColours) {
    const std::string path = std::string(KMO_TEXT_FIXTURES) + "/colour.ttf";
    FacePtr face(backEnd->createFaceFromFile(jx::StringView(path), 0, kRegular));
    ASSERT_TRUE(face);
    // Large enough that the second layer (shifted by 50 units) leaves some
    // pixels of the first uncovered.
    Font* font = backEnd->createFont(*face, 100);
    // Copied by value, so that looking up the next glyph cannot disturb this record should the
    // face's table grow.
    const FaceGlyph rocket = *face->glyph(face->glyphForCodePoint(0x1F680));
    const FaceGlyph plain = *face->glyph(face->glyphForCodePoint('A'));
    AsyncGlyphJob rocketJob, plainJob;
    ASSERT_TRUE(backEnd->createAsyncGlyphJob(rocketJob, *font, rocket));
    ASSERT_TRUE(backEnd->createAsyncGlyphJob(plainJob, *font, plain)) << "every glyph of a colour face";
    AsyncGlyphResult colour, coverage;
    // The results are written on the worker and read here after the join, which orders the two
    // without a lock.
    std::thread worker([&] {
        colour = rocketJob();
        coverage = plainJob();
    });
    worker.join();
    ASSERT_NE(colour.pixels, nullptr);
    EXPECT_EQ(colour.format, uint32_t(AsyncGlyphResult::kRGBA));
    EXPECT_EQ(colour.colour, 1);
    // Somewhere only the red layer lies, somewhere red under half blue.
    bool red = false, both = false;
    for (uint32_t i = 0; i < colour.width * colour.height; ++i) {
        const uint8_t* p = colour.pixels + 4 * i;
        // Red covers the pixel fully and no blue lies over it; one step of rounding is allowed.
        // The next line looks for opaque pixels in which red and blue are each about half, as a
        // half-transparent blue over red gives.
        red |= p[3] == 255 && p[0] >= 254 && p[2] <= 1;
        both |= p[3] == 255 && std::abs(int(p[0]) - 127) <= 1 && std::abs(int(p[2]) - 128) <= 1;
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(both);
    ASSERT_NE(coverage.pixels, nullptr);
    EXPECT_EQ(coverage.format, uint32_t(AsyncGlyphResult::kCoverage));
    EXPECT_EQ(coverage.colour, 0);
    // The pixels of a job's result belong to the caller, who releases them with free.
    std::free(colour.pixels);
    std::free(coverage.pixels);

    FacePtr plainFace = byName("DejaVu Sans");
    Font* plainFont = backEnd->createFont(*plainFace, 20);
    AsyncGlyphJob none;
    // A face without colour gets no job from the back end, whereas the plain letter of the colour
    // face above did.
    EXPECT_FALSE(
        backEnd->createAsyncGlyphJob(none, *plainFont, *plainFace->glyph(plainFace->glyphForCodePoint('A'))));
}

// On the spot (the bake pool is gone, or a baked bitmap lost its region) a
// colour glyph keeps its colours: the same pixels the job gives, in the
// back end's scratch buffer, which keeps room for a somewhat larger glyph.
TEST_F(SystemBackEnd, ColourGlyphsRasteriseOnTheSpotAsTheirJobDoes) {
    const std::string path = std::string(KMO_TEXT_FIXTURES) + "/colour.ttf";
    FacePtr face(backEnd->createFaceFromFile(jx::StringView(path), 0, kRegular));
    ASSERT_TRUE(face);
    // One font size for each glyph, with the pixel format and bytes per pixel expected for it. The
    // letter checks that a colour face still gives one-byte coverage for a plain glyph.
    struct Case {
        uint32_t codePoint;
        float size;
        uint32_t format, bpp;
    } const cases[] = {{0x1F680, 100, AsyncGlyphResult::kRGBA, 4},
                       {0x1F6F8, 40, AsyncGlyphResult::kRGBA, 4},
                       {'A', 60, AsyncGlyphResult::kCoverage, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePoint);
        Font* font = backEnd->createFont(*face, c.size);
        const FaceGlyph record = *face->glyph(face->glyphForCodePoint(c.codePoint));
        AsyncGlyphJob job;
        ASSERT_TRUE(backEnd->createAsyncGlyphJob(job, *font, record));
        const AsyncGlyphResult baked = job();
        FontGlyph glyph;
        AsyncGlyphResult now;
        ASSERT_TRUE(backEnd->rasterizeGlyph(*font, now, glyph, record));
        EXPECT_EQ(now.format, c.format);
        EXPECT_EQ(now.colour, c.bpp == 4 ? 1 : 0);
        // Rows follow each other without padding, so stride times height is the exact number of
        // bytes compared further down.
        EXPECT_EQ(now.stride, now.width * c.bpp);
        EXPECT_EQ(glyph.bearingX, now.bearingX);
        EXPECT_EQ(glyph.bearingY, now.bearingY);
        ASSERT_NE(baked.pixels, nullptr);
        EXPECT_EQ(std::make_tuple(now.width, now.height, now.stride, now.format, now.bearingX, now.bearingY),
                  std::make_tuple(baked.width, baked.height, baked.stride, baked.format, baked.bearingX,
                                  baked.bearingY));
        EXPECT_EQ(std::vector<uint8_t>(now.pixels, now.pixels + size_t(now.stride) * now.height),
                  std::vector<uint8_t>(baked.pixels, baked.pixels + size_t(baked.stride) * baked.height));
        // Only the job's pixels are freed; those in now lie in the back end's scratch buffer.
        std::free(baked.pixels);
    }
    // The rocket's red layer, and red under the half-transparent blue one.
    Font* font = backEnd->createFont(*face, 100);
    const FaceGlyph rocket = *face->glyph(face->glyphForCodePoint(0x1F680));
    FontGlyph glyph;
    AsyncGlyphResult r;
    ASSERT_TRUE(backEnd->rasterizeGlyph(*font, r, glyph, rocket));
    bool red = false, both = false;
    for (uint32_t i = 0; i < r.width * r.height; ++i) {
        const uint8_t* p = r.pixels + 4 * i;
        red |= p[3] == 255 && p[0] >= 254 && p[1] <= 1 && p[2] <= 1;
        both |= p[3] == 255 && std::abs(int(p[0]) - 127) <= 1 && std::abs(int(p[2]) - 128) <= 1;
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(both);
    // A glyph a fifth larger in each direction fits the room left.
    const uint8_t* room = r.pixels;
    const uint32_t area = r.width * r.height;
    Font* larger = backEnd->createFont(*face, 120);
    ASSERT_TRUE(backEnd->rasterizeGlyph(*larger, r, glyph, rocket));
    // From 100 to 120 pixels each side grows by 1.2 and the area by about 1.44, so a third more is
    // a bound that proves the second glyph needed more bytes than the first.
    EXPECT_GT(r.width * r.height, area * 4 / 3);
    EXPECT_EQ(r.pixels, room) << "the scratch buffer grew with room to spare";
}

TEST_F(SystemBackEnd, ColourGlyphBakesThroughThePoolIntoTheAtlas) {
    // A finished bake posts its completion to the UI thread. Marking this thread as that one lets
    // the loop below run the completion here.
    async::markUIThread();
    installTextLibrary();
    async::ThreadPool pool(2);
    setGlyphBakePool(&pool);
    test::RecordingList rec; // a draw context with its atlas, current on this thread
    const std::string path = std::string(KMO_TEXT_FIXTURES) + "/colour.ttf";
    {
        FacePtr face(backEnd->createFaceFromFile(jx::StringView(path), 0, kRegular));
        ASSERT_TRUE(face);
        Font* font = backEnd->createFont(*face, 24);
        const GlyphHandle h = face->glyphForCodePoint(0x1F6F8);
        // Done after the handle was obtained, so that the font's own table reaches the handle that
        // indexes it below.
        font->growGlyphs();
        ASSERT_TRUE(font->bakeGlyphAsync(h, rec.context->atlas().generation()));
        pool.shutdown(); // the job has run and posted its completion
        while (async::postedToUIThreadCount() > 0) async::RunLoop::current().pump();
        const FontGlyph& g = font->glyphs()[h];
        EXPECT_TRUE(g.rasterised());
        EXPECT_TRUE(g.colour());
        EXPECT_TRUE(g.hasRegion());
        EXPECT_GT(g.pixelWidth(), 0);
    }
    // The pool is a local of this test, so the global pointer to it is cleared before it goes out
    // of scope. The face and its font have already ended with the inner block, while the draw
    // context still existed.
    setGlyphBakePool(nullptr);
}

TEST_F(SystemBackEnd, ShapedLayoutUsesTheShaper) {
    FacePtr face = byName("DejaVu Sans");
    ASSERT_TRUE(face);
    Font* font = backEnd->createFont(*face, 16);
    TextDrawParams p;
    font->addRef();
    p.initWithFont(font, 17);
    p.renderMode = 0;
    p.shapingMode = 1;
    // "e" U+0301 shapes to the precomposed glyph (1260 units), "x" follows
    // without kerning across the range.
    EXPECT_FLOAT_EQ(measureText(p, jx::StringView("e\xCC\x81x")), 19.3125f);
}

// A font's colour layers may lie far apart or cover a huge box: FreeType
// would render their union, gigabytes for a 24-pixel glyph. Such a glyph
// is refused, on the spot and as a bake job, and nothing larger than its
// size can need is ever rasterised.
TEST_F(SystemBackEnd, AColourGlyphOfHugeLayersIsRefusedUnrendered) {
    const std::string path = std::string(KMO_TEXT_FIXTURES) + "/huge_colour_layers.ttf";
    FacePtr face(backEnd->createFaceFromFile(jx::StringView(path), 0, kRegular));
    ASSERT_TRUE(face);
    const float size = 24;
    Font* font = backEnd->createFont(*face, size);
    ASSERT_TRUE(font);
    // The largest side accepted for this size: 16 * 24 + 256 = 640 pixels.
    const uint32_t side = uint32_t(16 * size + 256);
    int32_t refused = 0;
    for (uint32_t cp : {0x20u, 0x41u, 0x42u, 0xE9u, 0x1F600u, 0x1F680u, 0x1F6F8u}) {
        const GlyphHandle h = face->glyphForCodePoint(cp);
        // The list of code points is wider than the face's coverage, so those it does not map are
        // passed over.
        if (h == kNoGlyph) continue;
        // Needed inside the loop, because a code point just looked up may have added a handle that
        // the font's table does not reach yet.
        font->growGlyphs();
        AsyncGlyphResult r;
        if (!backEnd->rasterizeGlyph(*font, r, font->glyphs()[h], *face->glyph(h))) {
            ++refused;
        } else {
            EXPECT_LE(r.width, side) << "U+" << std::hex << cp;
            EXPECT_LE(r.height, side) << "U+" << std::hex << cp;
        }
        // The same glyph as a bake job on a worker.
        AsyncGlyphJob job;
        if (!backEnd->createAsyncGlyphJob(job, *font, *face->glyph(h))) continue;
        const AsyncGlyphResult baked = job();
        EXPECT_LE(baked.width, side) << "U+" << std::hex << cp;
        EXPECT_LE(baked.height, side) << "U+" << std::hex << cp;
        // Freeing a null pointer does nothing, so a job that gave no pixels needs no branch of its
        // own.
        std::free(baked.pixels);
    }
    EXPECT_GT(refused, 0) << "the face's huge glyph was rendered";
}

} // namespace
} // namespace qv
