/*
 * Drives FontRendererSTB over complete, damaged and hand-made fonts, checking metrics, kerning,
 * outlines and bitmaps against fixed numbers or against FreeType on the same file. Font bytes are
 * registered under a /test-fonts/ path, opened into a Face, then given a pixel size by createFont.
 * From there a glyph is reached either by code point, which yields a handle into the face, or by
 * raw glyph id in a hand-filled FaceGlyph. A font's glyph array is indexed by handle, so
 * growGlyphs has to follow the lookup that may add a glyph. Tests that need the DejaVu files skip
 * when those are absent.
 */
#include "ui/text/fonts/font_renderer_stb.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/text_id.h"
#include "crafted_fonts.h"
#include "font_test_support.h"

namespace qv {
namespace {

using test::dejavuPath;

constexpr uint32_t kRegular = 5u | (1u << 5) | (5u << 7);

// The caller owns the raw pointer that createFaceFromFile returns. Deleting the face is also what
// releases its file entry in the back end, which CollectionFacesShareOneFileEntry relies on.
struct FaceDeleter {
    void operator()(Face* f) const { delete f; }
};
using FacePtr = std::unique_ptr<Face, FaceDeleter>;

// Fixture for tests on the installed DejaVu files. The sans face has kerning and the mono face has
// none, so hasKerning() tells which of the two a face was read from.
class PortableBackEnd : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureFileSystems();
        sans = dejavuPath("DejaVuSans.ttf");
        mono = dejavuPath("DejaVuSansMono.ttf");
        // GTEST_SKIP returns from this function alone. A derived SetUp that calls this one must
        // look at IsSkipped() itself before it goes on.
        if (sans.empty() || mono.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    // Gives a null pointer when the path or the face index cannot be opened, so callers assert on
    // the result before using it.
    FacePtr open(const std::string& path, int32_t index = 0) {
        return FacePtr(backEnd.createFaceFromFile(jx::StringView(path), index, kRegular));
    }
    // Deleting a face updates this object's file table, so faces must die first. Locals of a test
    // body do, because the fixture's members are destroyed after the body has returned.
    FontRendererSTB backEnd;
    std::string sans, mono;
};

TEST_F(PortableBackEnd, DejaVuSansMetricsGlyphsAndKerning) {
    FacePtr face = open(sans);
    ASSERT_TRUE(face);
    // Face metrics are fractions of the em, here 2048 units: 1901 up and 483 down add up to the
    // line height of 2384.
    EXPECT_FLOAT_EQ(face->ascent(), 1901.0f / 2048);
    EXPECT_FLOAT_EQ(face->descent(), -483.0f / 2048);
    EXPECT_FLOAT_EQ(face->lineHeight(), 2384.0f / 2048);
    EXPECT_TRUE(face->hasKerning());
    EXPECT_EQ(face->description().weightCode(), 5u);
    // At 16 pixels one unit is 16 / 2048 = 0.0078125 pixels, so the ascent is 1901 * 0.0078125 =
    // 14.8515625 and the line height 2384 * 0.0078125 = 18.625.
    Font* font = backEnd.createFont(*face, 16);
    EXPECT_FLOAT_EQ(font->ascent(), 14.8515625f);
    EXPECT_FLOAT_EQ(font->descent(), -3.7734375f);
    EXPECT_FLOAT_EQ(font->lineHeight(), 18.625f);
    EXPECT_FLOAT_EQ(font->scale(), 0.0078125f);
    EXPECT_EQ(face->fonts().size(), 1u);

    const GlyphHandle a = face->glyphForCodePoint('A');
    // The handle indexes the face's glyph list, while key is the glyph id inside the font file.
    // Kerning takes keys, not handles, and answers in font units.
    EXPECT_EQ(face->glyph(a)->key, 36u);
    EXPECT_EQ(face->glyph(a)->advanceUnits(), 1401u);
    const GlyphHandle v = face->glyphForCodePoint('V');
    EXPECT_EQ(backEnd.kerning(*face, face->glyph(a)->key, face->glyph(v)->key), -131);

    // The font's array must have a slot for handle a before glyphs()[a] is passed as the place for
    // the bearings.
    font->growGlyphs();
    AsyncGlyphResult r;
    ASSERT_TRUE(backEnd.rasterizeGlyph(*font, r, font->glyphs()[a], *face->glyph(a)));
    EXPECT_EQ(r.width, 11u);
    EXPECT_EQ(r.height, 12u);
    EXPECT_EQ(font->glyphs()[a].bearingX, 0);
    // Bearings count downwards from the baseline: the 12 rows of the bitmap start at -12 and end
    // on the baseline.
    EXPECT_EQ(font->glyphs()[a].bearingY, -12);
    const GlyphHandle space = face->glyphForCodePoint(' ');
    // The space was looked up after growGlyphs, so its own slot may not exist yet; slot 0 serves
    // as the output argument instead.
    EXPECT_FALSE(backEnd.rasterizeGlyph(*font, r, font->glyphs()[0], *face->glyph(space)))
        << "a glyph without an outline has no bitmap";

    // A noncharacter, a surrogate and the first value past the Unicode range all map to 0.
    uint32_t key = 7;
    EXPECT_EQ(backEnd.mapCodePoint(key, *face, 0xFFFE), 0u);
    EXPECT_EQ(backEnd.mapCodePoint(key, *face, 0xD800), 0u);
    EXPECT_EQ(backEnd.mapCodePoint(key, *face, 0x110000), 0u);

    // Glyph ids at or past the 6238 long metrics take glyph 6237's advance.
    FaceGlyph last{6237, 0, 0};
    // Long metrics are numbered from 0, so 6237 is the last of the 6238 and its advance is the
    // reference for the ids below.
    backEnd.loadGlyphMetrics(*face, last);
    for (uint32_t id : {6238u, 6245u, 6252u}) {
        // The flag goes in before the metrics are loaded, which shows that loadGlyphMetrics sets
        // the advance without clearing the other bits of the glyph.
        FaceGlyph g{id, 0, FaceGlyph::kWhitespace};
        backEnd.loadGlyphMetrics(*face, g);
        EXPECT_EQ(g.advanceUnits(), last.advanceUnits()) << id;
        EXPECT_TRUE(g.whitespace()) << "the whitespace bit is kept";
    }
}

TEST_F(PortableBackEnd, MonoHasNoKernTableAndMemoryFilesOpenInPlace) {
    FacePtr monoFace = open(mono);
    ASSERT_TRUE(monoFace);
    EXPECT_FALSE(monoFace->hasKerning());

    // Static storage keeps the bytes alive for as long as the registered memory file can be read,
    // beyond the end of this test body.
    static const std::vector<uint8_t> bytes = test::readBytes(sans);
    test::addMemoryFont("/test-fonts/sans-in-memory.ttf", bytes);
    FacePtr memory = open("/test-fonts/sans-in-memory.ttf");
    ASSERT_TRUE(memory);
    EXPECT_TRUE(memory->hasKerning());
    EXPECT_EQ(memory->glyph(memory->glyphForCodePoint('A'))->key, 36u);
    // The two entries are the mono file and the memory file. The sans file was read by the test
    // itself and never opened through the back end.
    EXPECT_EQ(backEnd.fileCount(), 2u);
    EXPECT_EQ(open("/test-fonts/missing.ttf"), nullptr);
    EXPECT_EQ(open(sans, 1), nullptr) << "a single font has only face 0";
}

// Two faces of one .ttc must share an entry that is counted by faces: dropping the first leaves
// the entry in place, dropping the second removes it.
TEST_F(PortableBackEnd, CollectionFacesShareOneFileEntry) {
    static const std::vector<uint8_t> ttc =
        test::makeCollection({test::readBytes(sans), test::readBytes(mono)});
    test::addMemoryFont("/test-fonts/pair.ttc", ttc);
    FacePtr first = open("/test-fonts/pair.ttc", 0);
    FacePtr second = open("/test-fonts/pair.ttc", 1);
    ASSERT_TRUE(first && second);
    // Asking for a third face fails, and the count that follows shows that the failed open leaves
    // no extra entry behind.
    EXPECT_EQ(open("/test-fonts/pair.ttc", 2), nullptr);
    EXPECT_EQ(backEnd.fileCount(), 1u);
    EXPECT_TRUE(first->hasKerning());
    EXPECT_FALSE(second->hasKerning());
    first.reset();
    EXPECT_EQ(backEnd.fileCount(), 1u);
    second.reset();
    EXPECT_EQ(backEnd.fileCount(), 0u) << "the entry leaves the table with its last face";
}

TEST_F(PortableBackEnd, FirstKernSubtableVerticalMeansNoKerning) {
    static std::vector<uint8_t> bytes = test::readBytes(sans);
    // The pair's first member is the table's offset in the file; 0 would mean no kern table was
    // found, and the patch below would then land in the file header.
    const auto kern = test::tableOf(bytes, "kern");
    ASSERT_NE(kern.first, 0u);
    // The kern header takes 4 bytes, and the subtable's version and length 4 more, which puts its
    // coverage field at offset 8. With bit 0 clear the subtable is not horizontal.
    test::put16(bytes, kern.first + 8, 0); // coverage: vertical
    test::addMemoryFont("/test-fonts/vertical-kern.ttf", bytes);
    FacePtr face = open("/test-fonts/vertical-kern.ttf");
    ASSERT_TRUE(face);
    EXPECT_FALSE(face->hasKerning());
}

TEST_F(PortableBackEnd, PathsOfOneHashStayTwoFiles) {
    // Two font paths whose 32-bit FNV-1a hashes collide (a birthday search).
    std::unordered_map<uint32_t, std::string> seen;
    // The map goes from hash to path. When emplace refuses a hash, the entry already there holds
    // the other path of the pair, and filling second ends the loop. A well-spread 32-bit hash
    // needs about 80,000 paths for this, so the search stays short.
    std::string first, second;
    for (uint32_t i = 0; second.empty(); ++i) {
        std::string path = "/test-fonts/c" + std::to_string(i) + ".ttf";
        auto [it, added] = seen.emplace(::QVID(jx::StringView(path)).value, path);
        if (!added) first = it->second, second = path;
    }
    // The two paths get fonts that differ in kerning. A file table keyed by hash alone would give
    // b the sans bytes and a count of 1.
    static const std::vector<uint8_t> sansBytes = test::readBytes(sans), monoBytes = test::readBytes(mono);
    test::addMemoryFont(first, sansBytes);
    test::addMemoryFont(second, monoBytes);
    FacePtr a = open(first), b = open(second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(backEnd.fileCount(), 2u);
    EXPECT_TRUE(a->hasKerning());
    EXPECT_FALSE(b->hasKerning()) << "the second path reads its own bytes";
}

// FreeType over the same file: advances, kerning, outlines and bitmaps.
class AgainstFreeType : public PortableBackEnd {
protected:
    void SetUp() override {
        PortableBackEnd::SetUp();
        // A skip in the base SetUp has returned only to here, and sans may be empty, so FreeType
        // must not be started.
        if (IsSkipped()) return;
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        ASSERT_EQ(FT_New_Face(library, sans.c_str(), 0, &ft), 0);
        face = open(sans);
        ASSERT_TRUE(face);
    }
    // gtest runs TearDown even after a skipped or failed SetUp, so the FreeType handles may still
    // be null. The FreeType face has to go before the library that owns it.
    void TearDown() override {
        face.reset();
        if (ft) FT_Done_Face(ft);
        if (library) FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face ft = nullptr;
    FacePtr face;
};

// FT_LOAD_NO_SCALE and FT_KERNING_UNSCALED make FreeType answer in font units, so the numbers must
// match exactly, without tolerance.
TEST_F(AgainstFreeType, EveryAdvanceAndAsciiKerningPair) {
    for (FT_UInt id = 0; id < FT_UInt(ft->num_glyphs); ++id) {
        FT_Fixed advance = 0;
        ASSERT_EQ(FT_Get_Advance(ft, id, FT_LOAD_NO_SCALE, &advance), 0);
        FaceGlyph g{id, 0, 0};
        backEnd.loadGlyphMetrics(*face, g);
        ASSERT_EQ(g.advanceUnits(), uint32_t(advance)) << "glyph " << id;
    }
    int nonZero = 0;
    for (uint32_t l = 32; l < 127; ++l)
        for (uint32_t r = 32; r < 127; ++r) {
            // The keys of this back end are the font's own glyph ids, so FreeType's indices go
            // straight into kerning() with no handle lookup.
            const FT_UInt gl = FT_Get_Char_Index(ft, l), gr = FT_Get_Char_Index(ft, r);
            FT_Vector k{};
            FT_Get_Kerning(ft, gl, gr, FT_KERNING_UNSCALED, &k);
            ASSERT_EQ(backEnd.kerning(*face, gl, gr), int32_t(k.x)) << char(l) << char(r);
            nonZero += k.x != 0;
        }
    // Guards against a comparison that passes because both sides are 0 throughout: of the 95 * 95
    // = 9025 printable ASCII pairs, 220 must have kerning.
    EXPECT_EQ(nonZero, 220);
}

// One drawing command with its points as x, y pairs: 2 floats are used for 'M' and 'L', 4 for 'Q'
// and 6 for 'C'; the rest stay 0.
struct Step {
    char op;
    float v[6];
};
// Keeps the commands that glyphOutline sends, in order. Closes are counted apart rather than
// stored as steps, because FreeType's decomposition has no close callback and the two step lists
// must line up.
struct Recorder : GlyphOutlineSink {
    void moveTo(float x, float y) override { steps.push_back({'M', {x, y}}); }
    void lineTo(float x, float y) override { steps.push_back({'L', {x, y}}); }
    void quadTo(float cx, float cy, float x, float y) override { steps.push_back({'Q', {cx, cy, x, y}}); }
    void cubicTo(float a, float b, float c, float d, float x, float y) override {
        steps.push_back({'C', {a, b, c, d, x, y}});
    }
    void close() override { ++closes; }
    std::vector<Step> steps;
    int closes = 0;
};

// Turns a FreeType outline into the step list that Recorder makes. The callbacks are C function
// pointers, so the lambdas capture nothing and reach the vector through the user pointer.
std::vector<Step> freeTypeSteps(FT_Outline& outline) {
    std::vector<Step> steps;
    // Zeroed, the struct's shift and delta leave the coordinates as they are, in 26.6 fixed point.
    // Dividing by 64 gives pixels: 96 becomes 1.5.
    FT_Outline_Funcs funcs{};
    auto at = [](const FT_Vector* p, int i, float* v) {
        v[2 * i] = p->x / 64.0f, v[2 * i + 1] = p->y / 64.0f;
    };
    funcs.move_to = [](const FT_Vector* to, void* u) {
        Step s{'M', {}};
        s.v[0] = to->x / 64.0f, s.v[1] = to->y / 64.0f;
        static_cast<std::vector<Step>*>(u)->push_back(s);
        // A nonzero return would make FT_Outline_Decompose stop early and leave the list short.
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* u) {
        Step s{'L', {}};
        s.v[0] = to->x / 64.0f, s.v[1] = to->y / 64.0f;
        static_cast<std::vector<Step>*>(u)->push_back(s);
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
        Step s{'Q', {c->x / 64.0f, c->y / 64.0f, to->x / 64.0f, to->y / 64.0f}};
        static_cast<std::vector<Step>*>(u)->push_back(s);
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* a, const FT_Vector* b, const FT_Vector* to, void* u) {
        Step s{'C', {a->x / 64.0f, a->y / 64.0f, b->x / 64.0f, b->y / 64.0f, to->x / 64.0f, to->y / 64.0f}};
        static_cast<std::vector<Step>*>(u)->push_back(s);
        return 0;
    };
    (void)at;
    FT_Outline_Decompose(&outline, &funcs, &steps);
    return steps;
}

TEST_F(AgainstFreeType, AsciiOutlinesAt16Pixels) {
    Font* font = backEnd.createFont(*face, 16);
    // A width of 0 means the same as the height. Hinting is turned off in the loads below, since
    // it would move points away from the plain scaled outline.
    ASSERT_EQ(FT_Set_Pixel_Sizes(ft, 0, 16), 0);
    // Starts at 33 because the space has no outline and glyphOutline would have nothing to draw.
    for (uint32_t cp = 33; cp < 127; ++cp) {
        const GlyphHandle h = face->glyphForCodePoint(cp);
        Recorder ours;
        ASSERT_TRUE(backEnd.glyphOutline(*font, *face->glyph(h), ours));
        ASSERT_EQ(FT_Load_Char(ft, cp, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
        const std::vector<Step> theirs = freeTypeSteps(ft->glyph->outline);
        // The sizes must agree before the loop indexes both lists with one i.
        ASSERT_EQ(ours.steps.size(), theirs.size()) << char(cp);
        int moves = 0;
        for (size_t i = 0; i < theirs.size(); ++i) {
            ASSERT_EQ(ours.steps[i].op, theirs[i].op) << char(cp) << " step " << i;
            moves += theirs[i].op == 'M';
            // Compares just the floats that the command uses. The tolerance of 1/64 pixel is one
            // step of FreeType's 26.6 grid. The y values are compared without a change of sign, so
            // outlines count upwards, unlike bearingY.
            const int n = theirs[i].op == 'Q' ? 4 : theirs[i].op == 'C' ? 6 : 2;
            for (int k = 0; k < n; ++k)
                ASSERT_NEAR(ours.steps[i].v[k], theirs[i].v[k], 1.0 / 64) << char(cp) << " step " << i;
        }
        EXPECT_EQ(ours.closes, moves) << "each figure is closed";
    }
}

// Pixels are not compared one by one, since two rasterisers round edges differently. The four
// edges of the box may be 1 pixel off and the summed coverage 6 percent.
TEST_F(AgainstFreeType, AsciiBitmapsAt16_24And48Pixels) {
    for (float size : {16.0f, 24.0f, 48.0f}) {
        Font* font = backEnd.createFont(*face, size);
        font->growGlyphs();
        ASSERT_EQ(FT_Set_Pixel_Sizes(ft, 0, FT_UInt(size)), 0);
        for (uint32_t cp = 33; cp < 127; ++cp) {
            const GlyphHandle h = face->glyphForCodePoint(cp);
            // The lookup just above may have added a glyph to the face, so the array is grown
            // again before the reference g is taken from it.
            font->growGlyphs();
            AsyncGlyphResult r;
            FontGlyph& g = font->glyphs()[h];
            ASSERT_TRUE(backEnd.rasterizeGlyph(*font, r, g, *face->glyph(h))) << char(cp);
            uint64_t ours = 0;
            // Rows are stride bytes apart, which need not equal the width; the FreeType sum below
            // steps by pitch for the same reason.
            for (uint32_t y = 0; y < r.height; ++y)
                for (uint32_t x = 0; x < r.width; ++x) ours += r.pixels[y * r.stride + x];
            ASSERT_EQ(FT_Load_Char(ft, cp, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
            ASSERT_EQ(FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL), 0);
            const FT_Bitmap& b = ft->glyph->bitmap;
            // FreeType gives the bitmap's top as a height above the baseline, while bearingY grows
            // downwards, hence the sign.
            const int left = ft->glyph->bitmap_left, top = -ft->glyph->bitmap_top;
            EXPECT_NEAR(g.bearingX, left, 1) << char(cp) << " at " << size;
            EXPECT_NEAR(g.bearingX + int(r.width), left + int(b.width), 1) << char(cp) << " at " << size;
            EXPECT_NEAR(g.bearingY, top, 1) << char(cp) << " at " << size;
            EXPECT_NEAR(g.bearingY + int(r.height), top + int(b.rows), 1) << char(cp) << " at " << size;
            uint64_t theirs = 0;
            for (unsigned y = 0; y < b.rows; ++y)
                for (unsigned x = 0; x < b.width; ++x) theirs += b.buffer[y * unsigned(b.pitch) + x];
            EXPECT_NEAR(double(ours), double(theirs), 0.06 * double(theirs)) << char(cp) << " at " << size;
        }
    }
}

// Damaged copies: no face, or a face that maps, measures, kerns, rasterises
// and outlines without reading outside its data (AddressSanitizer watches).
void exercise(FontRendererSTB& backEnd, Face& face) {
    Font* font = backEnd.createFont(face, 16);
    for (uint32_t cp : {32u, 65u, 86u, 103u, 0xE9u, 0x416u, 0x1F600u}) {
        const GlyphHandle h = face.glyphForCodePoint(cp);
        // kNoGlyph is not an index, so it must not reach glyphs()[h] or glyph(h).
        if (h == kNoGlyph) continue;
        font->growGlyphs();
        AsyncGlyphResult r;
        backEnd.rasterizeGlyph(*font, r, font->glyphs()[h], *face.glyph(h));
        Recorder rec;
        backEnd.glyphOutline(*font, *face.glyph(h), rec);
        backEnd.kerning(face, face.glyph(h)->key, 36);
    }
    // The last id, 65535, lies outside any TrueType font, as the 16-bit glyph count allows ids up
    // to 65534.
    for (uint32_t id : {0u, 1u, 36u, 57u, 1000u, 6252u, 6253u, 65535u}) {
        FaceGlyph g{id, 0, 0};
        backEnd.loadGlyphMetrics(face, g);
        font->growGlyphs();
        AsyncGlyphResult r;
        // A raw id has no handle and so no slot in the font's array; a local FontGlyph takes the
        // bearings.
        FontGlyph fg;
        backEnd.rasterizeGlyph(*font, r, fg, g);
        Recorder rec;
        backEnd.glyphOutline(*font, g, rec);
    }
}

TEST_F(PortableBackEnd, TruncatedAndOverwrittenFontsReadOnlyTheirData) {
    const std::vector<uint8_t> whole = test::readBytes(sans);
    // The fixed seed repeats the same random sequence on each run, though the distribution may map
    // it to other cuts under another standard library.
    std::mt19937 random(1234);
    int faces = 0;
    // The first 40 copies are cut at 0, 37, 74 and so on up to 1443 bytes, which covers an empty
    // file and cuts close to the file header; the other 260 are cut anywhere.
    for (int i = 0; i < 300; ++i) {
        // Each copy lives in its own heap block, so a read past its end is caught.
        const size_t cut =
            i < 40 ? size_t(i) * 37 : std::uniform_int_distribution<size_t>(0, whole.size())(random);
        auto* bytes = &test::keptBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
        const std::string path = "/test-fonts/cut-" + std::to_string(i) + ".ttf";
        test::addMemoryFont(path, *bytes);
        if (FacePtr f = open(path)) {
            ++faces;
            exercise(backEnd, *f);
        }
    }
    EXPECT_GT(faces, 0) << "cuts past every table still open";
    // Overwrites 16 random bytes per copy, from offset 12 on, so that the 12-byte file header
    // survives and damage falls in the directory and tables. On odd copies one of the first 10
    // directory entries gets a random length: entries take 16 bytes with the length at 12, so
    // entry 3 is changed at 12 + 48 + 12 = 72.
    for (int i = 0; i < 200; ++i) {
        auto* bytes = &test::keptBytes(whole);
        for (int k = 0; k < 16; ++k) {
            const size_t at = std::uniform_int_distribution<size_t>(12, whole.size() - 1)(random);
            (*bytes)[at] = uint8_t(random());
        }
        // Half the copies also get a lying table directory entry.
        if (i % 2) test::put32(*bytes, 12 + 16 * size_t(random() % 10) + 12, uint32_t(random()));
        const std::string path = "/test-fonts/noise-" + std::to_string(i) + ".ttf";
        test::addMemoryFont(path, *bytes);
        if (FacePtr f = open(path)) exercise(backEnd, *f);
    }
}

TEST_F(PortableBackEnd, EveryTruncationOfTheFixturesReadsOnlyItsData) {
    for (const char* name : {"tiny.ttf", "tiny_pair.ttc"}) {
        const std::vector<uint8_t> whole = test::readBytes(std::string(KMO_TEXT_FIXTURES) + "/" + name);
        ASSERT_GT(whole.size(), 100u) << name;
        int faces = 0;
        // The bound is inclusive: the last round registers the complete file, which is what makes
        // the check on faces hold.
        for (size_t cut = 0; cut <= whole.size(); ++cut) {
            const std::vector<uint8_t>& bytes =
                test::keptBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
            const std::string path = std::string("/test-fonts/") + name + "-" + std::to_string(cut);
            test::addMemoryFont(path, bytes);
            // Index 1 matters for the collection; for the single font it has to be refused at each
            // cut.
            for (int32_t index = 0; index < 2; ++index)
                if (FacePtr f = open(path, index)) {
                    ++faces;
                    exercise(backEnd, *f);
                }
        }
        EXPECT_GT(faces, 0) << name << ": the whole file opens";
    }
    // The whole fixture: its triangle, composite and kerning pair.
    FacePtr tiny = open(std::string(KMO_TEXT_FIXTURES) + "/tiny.ttf");
    ASSERT_TRUE(tiny);
    const GlyphHandle a = tiny->glyphForCodePoint('A'), b = tiny->glyphForCodePoint('B');
    EXPECT_EQ(backEnd.kerning(*tiny, tiny->glyph(a)->key, tiny->glyph(b)->key), -50);
    Font* font = backEnd.createFont(*tiny, 20);
    AsyncGlyphResult r;
    FontGlyph g;
    EXPECT_TRUE(backEnd.rasterizeGlyph(*font, r, g, *tiny->glyph(b))) << "the composite draws its component";
    // Built from a bare glyph id, without the character map. Id 3 lies past the long metrics of
    // this font, so the advance comes from the last of them.
    FaceGlyph space{3, 0, 0};
    backEnd.loadGlyphMetrics(*tiny, space);
    EXPECT_EQ(space.advanceUnits(), 650u) << "past the long metrics: the last one's advance";
}

TEST_F(PortableBackEnd, SelfReferencingCompositeHasNoBitmap) {
    std::vector<uint8_t>& bytes = test::keptBytes(test::readBytes(sans));
    // Filled in by firstCompositeGlyph with the byte offset of the glyph's data; a returned id of
    // 0 means that no composite was found.
    uint32_t g = 0;
    const uint32_t id = test::firstCompositeGlyph(bytes, g);
    ASSERT_NE(id, 0u);
    // A glyph header takes 10 bytes and a component starts with 2 bytes of flags, so the first
    // component's glyph id sits at offset 12.
    test::put16(bytes, g + 10 + 2, uint16_t(id)); // its first component is itself
    test::addMemoryFont("/test-fonts/self-composite.ttf", bytes);
    FacePtr face = open("/test-fonts/self-composite.ttf");
    ASSERT_TRUE(face);
    Font* font = backEnd.createFont(*face, 16);
    const FaceGlyph composite{id, 0, 0};
    AsyncGlyphResult r;
    FontGlyph glyph;
    EXPECT_FALSE(backEnd.rasterizeGlyph(*font, r, glyph, composite));
    Recorder rec;
    EXPECT_FALSE(backEnd.glyphOutline(*font, composite, rec));
    // The refusal has to come before anything is sent to the sink, so that a caller is not left
    // with half an outline.
    EXPECT_TRUE(rec.steps.empty());
    // An ordinary glyph still draws with the same font and the same output objects after the
    // refusal.
    const GlyphHandle plain = face->glyphForCodePoint('A');
    EXPECT_TRUE(backEnd.rasterizeGlyph(*font, r, glyph, *face->glyph(plain)));
}

// Fonts made by the tests, byte by byte (crafted_fonts.h): hostile ones get
// no face, or glyphs without outline or bitmap, at a bounded cost.
namespace crafted = test::crafted;
using crafted::Bytes;
using crafted::op;

// Fixture for fonts built in memory. It does not need the DejaVu files, so these tests have no
// reason to skip.
class CraftedFont : public ::testing::Test {
protected:
    void SetUp() override { test::ensureFileSystems(); }
    FacePtr open(const Bytes& bytes) {
        // The static counter gives each font a new path across all tests, so a changed font is not
        // mistaken for one registered earlier.
        static int serial = 0;
        const std::string path = "/test-fonts/crafted-" + std::to_string(serial++) + ".ttf";
        test::addMemoryFont(path, test::keptBytes(bytes));
        return FacePtr(backEnd.createFaceFromFile(jx::StringView(path), 0, kRegular));
    }
    bool outline(Face& face, uint32_t glyph, Recorder* into = nullptr) {
        // Uses the face's first font and creates one at 100 pixels if there is none. After a
        // bitmap() call at another size on a fresh face, the outline would come out at that size.
        Font* font = face.fonts().empty() ? backEnd.createFont(face, 100) : face.fonts()[0].font;
        Recorder rec;
        return backEnd.glyphOutline(*font, FaceGlyph{glyph, 0, 0}, into ? *into : rec);
    }
    // Creates the font itself because the size varies by case. The bearings go into a local and
    // are dropped; callers look at the result and at r.
    bool bitmap(Face& face, float size, uint32_t glyph, AsyncGlyphResult& r) {
        Font* font = backEnd.createFont(face, size);
        FontGlyph g;
        return backEnd.rasterizeGlyph(*font, r, g, FaceGlyph{glyph, 0, 0});
    }
    FontRendererSTB backEnd;
};

// Glyph 1 draws through a local and a global subroutine.
crafted::CffFont plainCff() {
    // A subroutine number is stored minus a bias, 107 for lists this short, so -107 calls number
    // 0. Glyph 1 moves to (100, 100), the local routine draws to (300, 100) and the global one to
    // (300, 300).
    crafted::CffFont f;
    f.charStrings = {crafted::charstring({op(crafted::kEndchar)}),
                     crafted::charstring({100, 100, op(crafted::kRmoveto), -107, op(crafted::kCallsubr), -107,
                                          op(crafted::kCallgsubr), op(crafted::kEndchar)})};
    f.localSubrs = {crafted::charstring({200, 0, op(crafted::kRlineto), op(crafted::kReturn)})};
    f.globalSubrs = {crafted::charstring({0, 200, op(crafted::kRlineto), op(crafted::kReturn)}),
                     crafted::charstring({op(crafted::kReturn)})};
    return f;
}

// Glyphs 1 and 2 call local subroutine 0 of font dicts 0 and 1; FDSelect
// (format 3) gives no dict to glyphs 3 (which calls it too) and 4.
crafted::CffFont cidCff() {
    // The three calling glyphs share the same bytes, so any difference in their outlines comes
    // from the font dict chosen: routine 0 draws 200 units right in dict 0 and 300 units up in
    // dict 1.
    crafted::CffFont f;
    const Bytes calls = crafted::charstring(
        {100, 100, op(crafted::kRmoveto), -107, op(crafted::kCallsubr), op(crafted::kEndchar)});
    f.charStrings = {crafted::charstring({op(crafted::kEndchar)}), calls, calls, calls,
                     crafted::charstring({100, 100, op(crafted::kRmoveto), 50, 0, op(crafted::kRlineto),
                                          op(crafted::kEndchar)})};
    f.fontDictSubrs = {{crafted::charstring({200, 0, op(crafted::kRlineto), op(crafted::kReturn)})},
                       {crafted::charstring({0, 300, op(crafted::kRlineto), op(crafted::kReturn)})}};
    // Format 3 with 2 ranges: dict 0 from glyph 0, dict 1 from glyph 2, and the end mark at glyph
    // 3. Glyphs 3 and 4 therefore fall in neither range.
    f.fdSelect = {3, 0, 2, 0, 0, 0, 0, 2, 1, 0, 3, 0, 3};
    return f;
}

TEST_F(CraftedFont, CffGlyphsReadTheirOwnSubroutines) {
    FacePtr plain = open(crafted::cffFont(crafted::cffTable(plainCff()), 2));
    ASSERT_TRUE(plain);
    Recorder rec;
    ASSERT_TRUE(outline(*plain, 1, &rec));
    ASSERT_EQ(rec.steps.size(), 4u);
    // At 100 pixels the font's 100 units come out as 10 pixels. The fourth step is the line back
    // to the start that closes the figure.
    const float expected[][2] = {{10, 10}, {30, 10}, {30, 30}, {10, 10}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rec.steps[i].op, i == 0 ? 'M' : 'L') << i;
        EXPECT_NEAR(rec.steps[i].v[0], expected[i][0], 1e-4) << i;
        EXPECT_NEAR(rec.steps[i].v[1], expected[i][1], 1e-4) << i;
    }
    AsyncGlyphResult r;
    EXPECT_TRUE(bitmap(*plain, 100, 1, r));

    FacePtr cid = open(crafted::cffFont(crafted::cffTable(cidCff()), 5));
    ASSERT_TRUE(cid);
    // Step 1 is the line drawn by the subroutine. From (100, 100), dict 0 leads to (300, 100), or
    // (30, 10) in pixels, and dict 1 to (100, 400), or (10, 40).
    for (const auto& [glyph, x, y] : {std::tuple{1u, 30.0f, 10.0f}, std::tuple{2u, 10.0f, 40.0f}}) {
        Recorder steps;
        ASSERT_TRUE(outline(*cid, glyph, &steps)) << glyph;
        ASSERT_GE(steps.steps.size(), 2u) << glyph;
        EXPECT_NEAR(steps.steps[1].v[0], x, 1e-4) << glyph << ": its font dict's subroutine";
        EXPECT_NEAR(steps.steps[1].v[1], y, 1e-4) << glyph << ": its font dict's subroutine";
    }
    EXPECT_FALSE(outline(*cid, 3)) << "no font dict: no local subroutines to call";
    EXPECT_FALSE(bitmap(*cid, 100, 3, r));
    EXPECT_TRUE(outline(*cid, 4)) << "no font dict, and none needed";
}

// One part of a CFF table damaged: no face. The top dict's data starts 11
// bytes into its INDEX, its operands 5-byte integers: CharStrings' at 1,
// the Private dict's size and offset at 7 and 12 (in a CID-keyed font
// FDArray's at 7, FDSelect's at 14).
struct CffDamage {
    const char* what;
    bool cid;
    // Changes the table in place, at positions taken from the layout that cffTable filled in for
    // this very table.
    void (*damage)(Bytes& cff, const crafted::CffLayout& at);
};

// An INDEX here starts with a 2-byte count and a 1-byte offset size, followed by 4-byte offsets,
// with offset n at 3 + 4 * n. The two charstrings thus end at the offset stored at 3 + 4 * 2 = 11.
// CFF offsets count from 1, which makes a first offset of 0 or 2 invalid. Byte 8 of FDSelect is
// the dict of its second range.
const CffDamage kCffDamage[] = {
    {"name INDEX ends past 2^31", false,
     [](Bytes& b, const crafted::CffLayout&) { test::put32(b, 11, 0x7FFFFFF0); }},
    {"top dict INDEX starts at 2^31", false,
     [](Bytes& b, const crafted::CffLayout& at) { test::put32(b, at.topDicts + 3, 0x80000000); }},
    {"global subroutine offsets go back", false,
     [](Bytes& b, const crafted::CffLayout& at) { test::put32(b, at.globalSubrs + 7, 0x80000000); }},
    {"global subroutine INDEX ends past 2^31", false,
     [](Bytes& b, const crafted::CffLayout& at) { test::put32(b, at.globalSubrs + 11, 0x7FFFFFF0); }},
    {"CharStrings offset size 5", false,
     [](Bytes& b, const crafted::CffLayout& at) { b[at.charStrings + 2] = 5; }},
    {"CharStrings first offset 0", false,
     [](Bytes& b, const crafted::CffLayout& at) { test::put32(b, at.charStrings + 3, 0); }},
    {"CharStrings data past the table", false,
     [](Bytes& b, const crafted::CffLayout& at) { test::put32(b, at.charStrings + 3 + 4 * 2, 0x1000); }},
    {"CharStrings offsets past the table", false,
     [](Bytes& b, const crafted::CffLayout& at) { test::put16(b, at.charStrings, 0x4000); }},
    {"Private dict past the table", false,
     [](Bytes& b, const crafted::CffLayout& at) { test::put32(b, at.topDicts + 11 + 12, 0x10000); }},
    {"Subrs past the table", false,
     [](Bytes& b, const crafted::CffLayout& at) { test::put32(b, at.privateDict + 1, 0x10000); }},
    {"Subrs INDEX ends past 2^31", false,
     [](Bytes& b, const crafted::CffLayout& at) { test::put32(b, at.localSubrs + 3 + 4, 0x7FFFFFF0); }},
    {"FDSelect names a third font dict", true,
     [](Bytes& b, const crafted::CffLayout& at) { b[at.fdSelect + 8] = 2; }},
    {"FDSelect past the table", true,
     [](Bytes& b, const crafted::CffLayout& at) { test::put32(b, at.topDicts + 11 + 14, 0x10000); }},
    {"FDArray past the table", true,
     [](Bytes& b, const crafted::CffLayout& at) { test::put32(b, at.topDicts + 11 + 7, 0x10000); }},
    {"FDArray first offset 2", true,
     [](Bytes& b, const crafted::CffLayout& at) { test::put32(b, at.fontDicts + 3, 2); }},
    {"a font dict's Subrs INDEX ends past 2^31", true,
     [](Bytes& b, const crafted::CffLayout& at) { test::put32(b, at.fontDictSubrs[1] + 3 + 4, 0x7FFFFFF0); }},
};

TEST_F(CraftedFont, DamagedCffPartsGiveNoFace) {
    for (const CffDamage& c : kCffDamage) {
        crafted::CffLayout at;
        // Built anew for each row, so that one row's damage does not carry over into the next.
        Bytes cff = crafted::cffTable(c.cid ? cidCff() : plainCff(), &at);
        const uint16_t glyphs = c.cid ? 5 : 2;
        // Without this check a mistake in the builder would also give no face, and the expectation
        // after the damage would pass for the wrong reason.
        ASSERT_TRUE(open(crafted::cffFont(cff, glyphs))) << c.what << ": the intact table opens";
        c.damage(cff, at);
        EXPECT_FALSE(open(crafted::cffFont(cff, glyphs))) << c.what;
    }
}

TEST_F(CraftedFont, CffGlyphsPastTheCharStringsHaveNoOutline) {
    FacePtr face = open(crafted::cffFont(crafted::cffTable(plainCff()), 3)); // maxp: 3 glyphs, 2 charstrings
    ASSERT_TRUE(face);
    EXPECT_TRUE(outline(*face, 1));
    EXPECT_FALSE(outline(*face, 2));
    AsyncGlyphResult r;
    EXPECT_FALSE(bitmap(*face, 100, 2, r));
}

// stb keeps vertices in 16 bits (and converts the pen to int first): a pen
// outside that range refuses the glyph.
TEST_F(CraftedFont, CffPenOutside16BitsRefusesTheGlyph) {
    using namespace crafted;
    // 3000 * 24 * 32767 is 2,359,224,000, above the 2,147,483,647 that an int holds.
    Bytes farAway; // 3000 calls of a subroutine drawing 24 lines of 32767 units: past 2^31
    for (int i = 0; i < 3000; ++i) num(farAway, -107), add8(farAway, kCallgsubr);
    add8(farAway, kEndchar);
    // 24 lines take 48 operands, as many as a Type 2 charstring may have on its stack at once.
    Bytes longLines;
    for (int i = 0; i < 24; ++i) num(longLines, 32767), num(longLines, 0);
    add8(longLines, kRlineto), add8(longLines, kReturn);
    // The pen ends at 30000 + 2767.5 = 32767.5, which converts to the int 32767 and still fits.
    Bytes halfPast = charstring({30000, 0, op(kRmoveto)});
    fixed(halfPast, 2767.5), num(halfPast, 0), add8(halfPast, kRlineto), add8(halfPast, kEndchar);
    // Cases sit on both sides of each limit: 32767 and -32768 are read, 32768 and -32769 are
    // refused. The curve ends at 30000 again, but its first control point is at 35000, so control
    // points count as well.
    const struct {
        Bytes charstring;
        bool readable;
    } cases[] = {
        {charstring({30000, 0, op(kRmoveto), 2767, 0, op(kRlineto), op(kEndchar)}), true},
        {charstring({30000, 0, op(kRmoveto), 2768, 0, op(kRlineto), op(kEndchar)}), false},
        {halfPast, true},
        {charstring({0, -30000, op(kRmoveto), 0, -2768, op(kRlineto), op(kEndchar)}), true},
        {charstring({0, -30000, op(kRmoveto), 0, -2769, op(kRlineto), op(kEndchar)}), false},
        {charstring({30000, 0, op(kRmoveto), 5000, 0, -5000, 0, 0, 0, op(kRrcurveto), op(kEndchar)}), false},
        {farAway, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        CffFont f;
        f.charStrings = {charstring({op(kEndchar)}), cases[i].charstring};
        f.globalSubrs = {longLines};
        FacePtr face = open(cffFont(cffTable(f), 2));
        // The face opens in all cases; it is the single glyph that gets refused.
        ASSERT_TRUE(face) << i;
        EXPECT_EQ(outline(*face, 1), cases[i].readable) << i;
    }
}

// Subroutines calling the next one `calls` times, `levels` deep, the last
// only returning: each call runs 2 steps (number and operator), each
// return 1. Its steps in `steps`.
std::vector<Bytes> subroutineChain(int levels, int calls, uint64_t& steps) {
    using namespace crafted;
    // A few short routines give a run that grows with a power of `calls`. With 2 levels and 4
    // calls the last routine takes 1 step, the first 4 * (2 + 1) + 1 = 13, and the total is 4 * (2
    // + 13) = 60.
    std::vector<Bytes> subrs(static_cast<size_t>(levels));
    uint64_t inner = 1;
    for (int i = levels - 1; i >= 0; --i) {
        if (i + 1 < levels)
            for (int k = 0; k < calls; ++k)
                num(subrs[size_t(i)], i + 1 - 107), add8(subrs[size_t(i)], kCallgsubr);
        add8(subrs[size_t(i)], kReturn);
        if (i + 1 < levels) inner = uint64_t(calls) * (2 + inner) + 1;
    }
    // Counts the calls of the first routine too, so the caller's charstring must call it exactly
    // `calls` times for the number to be right.
    steps = uint64_t(calls) * (2 + inner);
    return subrs;
}

TEST_F(CraftedFont, CffGlyphRunsAtMostTheStepBudget) {
    using namespace crafted;
    uint64_t chainSteps = 0;
    const std::vector<Bytes> chain = subroutineChain(8, 4, chainSteps);
    // Also keeps the unsigned subtraction for the padding below from wrapping round.
    ASSERT_LT(chainSteps + 1, truetype::kMaxCharstringSteps);
    for (uint64_t extra : {0, 1}) {
        // Stem hints of no stems pad the run to the budget, and one past it.
        const uint64_t padding = truetype::kMaxCharstringSteps - chainSteps - 1 + extra;
        // Each padding byte is an operator of its own and costs one step. Padding, chain and the
        // final endchar add up to the budget when extra is 0, and to one more when it is 1.
        Bytes main(padding, kHstem);
        // The count of 4 must match the `calls` given to subroutineChain, or chainSteps would be
        // wrong.
        for (int k = 0; k < 4; ++k) num(main, -107), add8(main, kCallgsubr);
        add8(main, kEndchar);
        CffFont f;
        f.charStrings = {charstring({op(kEndchar)}), main};
        f.globalSubrs = chain;
        FacePtr face = open(cffFont(cffTable(f), 2));
        ASSERT_TRUE(face);
        EXPECT_EQ(outline(*face, 1), extra == 0) << "steps: budget + " << extra;
    }
}

// stb copies a composite's growing vertex array once per component: the
// points of a glyph and its components are bounded together.
TEST_F(CraftedFont, GlyfPointsAreBoundedAcrossComponents) {
    using crafted::compositeGlyph;
    const int16_t box[4] = {0, 0, 100, 100};
    // The limit lies at exactly 65536 points, whether they come from one simple glyph, from
    // repeated components or from a nested composite: glyph 4 adds a single point to the 65536 of
    // glyph 2 and is refused.
    const Bytes bytes = crafted::glyfFont({
        {},
        crafted::pointsAtOrigin(32768), // 1
        compositeGlyph({1, 1}, box),    // 2: 65536 points
        compositeGlyph({1, 1, 1}, box), // 3: 98304
        compositeGlyph({2, 5}, box),    // 4: 65537
        crafted::pointsAtOrigin(1),     // 5
        crafted::pointsAtOrigin(65536), // 6: the most a simple glyph has
        compositeGlyph({6}, box),       // 7
    });
    FacePtr face = open(bytes);
    ASSERT_TRUE(face);
    for (const auto& [glyph, readable] :
         {std::pair{1u, true}, {2u, true}, {3u, false}, {4u, false}, {5u, true}, {6u, true}, {7u, true}}) {
        Recorder rec;
        EXPECT_EQ(outline(*face, glyph, &rec), readable) << glyph;
        if (readable) {
            // Even with all its points at the origin, a readable glyph must send commands to the
            // sink.
            EXPECT_FALSE(rec.steps.empty()) << glyph;
        }
    }
}

// A glyph box of more than 16 ems (and a few pixels) gets no bitmap,
// whatever the 4096 x 4096 cap would allow.
TEST_F(CraftedFont, GlyphBoxesOfManyEmsHaveNoBitmap) {
    // 17 ems at 24 pixels are 408 pixels against a limit of 16 * 24 = 384 plus a few, so no
    // bitmap. At 200 they are 3400, below 4096 but still refused. At size 1, 16.5 ems are drawn
    // because the few extra pixels cover the half.
    const struct {
        uint16_t unitsPerEm;
        int16_t width, height;
        float size;
        bool drawn;
    } cases[] = {
        {1000, 15000, 1000, 24, true},  {1000, 17000, 1000, 24, false},  {1000, 1000, 17000, 24, false},
        {1000, 15000, 1000, 200, true}, {1000, 17000, 1000, 200, false}, {1000, 16500, 1000, 1, true},
        {16, 2000, 2800, 24, false}, // 125 by 175 ems: 3000 by 4200 pixels at 24
    };
    for (const auto& c : cases) {
        const int16_t box[4] = {0, 0, c.width, c.height};
        // A right triangle whose legs run along the whole width and height, so the box matches the
        // points. It is glyph 1, after an empty glyph 0.
        const Bytes glyph = crafted::simpleGlyph({0, 0, c.width, 0, 0, c.height}, box);
        FacePtr face = open(crafted::glyfFont({{}, glyph}, c.unitsPerEm));
        ASSERT_TRUE(face);
        AsyncGlyphResult r;
        EXPECT_EQ(bitmap(*face, c.size, 1, r), c.drawn) << c.width << " x " << c.height << " at " << c.size;
        if (c.drawn) {
            // The 4 stands for the few pixels above 16 ems: at size 1 a bitmap may be up to 20
            // pixels wide.
            EXPECT_LE(r.width, uint32_t(16 * c.size + 4));
        }
    }
}

} // namespace
} // namespace qv
