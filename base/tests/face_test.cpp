/*
 * Checks how characters become glyph records, with a table in place of a real font. A code point
 * passes from the face to the back end's mapCodePoint(), which gives a key; the key selects or
 * adds a record, and loadGlyphMetrics() fills in its advance. Fonts made from a face share its
 * records and keep a glyph vector of their own, indexed by the same handles. The hash map is
 * tested alone, and the dummy renderer through its own face.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/font_face.h"
#include "base/font_renderer_dummy.h"
#include "base/glyph_index_map.h"
#include "base/tests/font_fakes.h"

namespace qv {
namespace {

// A back end whose character map is a table; advances are 100 + glyph id.
struct TableBackEnd : test::FakeFontBackEnd {
    // Returns the key itself as the result, so key 0 reads as false: a code point listed with 0
    // and one absent from the table look the same to the face.
    uint32_t mapCodePoint(uint32_t& key, Face&, uint32_t cp) override {
        ++mapped;
        const auto it = keys.find(cp);
        return key = it == keys.end() ? 0 : it->second;
    }
    bool loadGlyphMetrics(Face&, FaceGlyph& g) override {
        ++metrics;
        // The whitespace flag lives in the same word as the advance, so it is carried over before
        // the rest is replaced. Only the low 16 bits of the key count: key 36 gives 136, key
        // 0x10007 gives 107.
        g.advance = (g.advance & FaceGlyph::kWhitespace) | (100 + (g.key & 0xFFFF));
        return true;
    }

    std::map<uint32_t, uint32_t> keys;
    int mapped = 0, metrics = 0;
};

TEST(GlyphIndexMap, HashSlotsGrowthAndRefusals) {
    EXPECT_EQ(GlyphIndexMap::hash(1) % 256, 183u);
    int block = -1;
    uint64_t offset = 1;
    // Block 0 holds slots 0 to 255 and block 1 the next 256; from there each block doubles, so
    // block b starts at slot 128 << b. Slot 0x7FFFFF falls in block 15, which starts at 0x400000,
    // at offset 0x3FFFFF.
    const std::pair<uint64_t, std::pair<int, uint64_t>> places[] = {
        {0, {0, 0}},   {255, {0, 255}},  {256, {1, 0}},  {511, {1, 255}},
        {512, {2, 0}}, {1023, {2, 511}}, {1024, {3, 0}}, {0x7FFFFF, {15, 0x3FFFFF}}};
    for (const auto& p : places) {
        GlyphIndexMap::slotPlace(p.first, block, offset);
        EXPECT_EQ(block, p.second.first) << p.first;
        EXPECT_EQ(offset, p.second.second) << p.first;
    }

    GlyphIndexMap map;
    EXPECT_EQ(map.find(5), GlyphIndexMap::kNone) << "an empty map finds nothing";
    EXPECT_FALSE(map.insert(0xFFFFFFFFu, 1));
    EXPECT_TRUE(map.insert(7, 70));
    EXPECT_FALSE(map.insert(7, 71)) << "a present key keeps its value";
    EXPECT_EQ(map.find(7), 70);
    const uint32_t* block0 = map.blockKeys(0);
    for (uint32_t k = 1000; map.count() < 192; ++k) map.insert(k, uint16_t(k & 0x7FFF));
    EXPECT_EQ(map.capacity(), 256u) << "192 of 256: not grown before the next insert";
    map.insert(5000, 1);
    EXPECT_EQ(map.capacity(), 512u);
    // Starts at 193 entries, so it adds 2807 keys, 10000 to 12806. 3000 is above three quarters of
    // 2048 (1536) and below that of 4096 (3072), hence the capacity.
    for (uint32_t k = 10000; map.count() < 3000; ++k) map.insert(k, uint16_t(k & 0x7FFF));
    EXPECT_EQ(map.capacity(), 4096u);
    EXPECT_EQ(map.blockKeys(0), block0) << "blocks never move";
    EXPECT_EQ(map.find(7), 70);
    EXPECT_EQ(map.find(5000), 1);
    for (uint32_t k = 10000; k < 10000 + 2807; ++k) ASSERT_EQ(map.find(k), uint16_t(k & 0x7FFF));
    EXPECT_EQ(map.find(10000 + 2807), GlyphIndexMap::kNone);
    map.clear();
    EXPECT_EQ(map.count(), 0u);
    EXPECT_EQ(map.capacity(), 4096u);
    EXPECT_EQ(map.find(7), GlyphIndexMap::kNone);
}

TEST(GlyphIndexMap, CapacityStopsAt0x800000Slots) {
    GlyphIndexMap map;
    uint32_t k = 0;
    while (map.capacity() < GlyphIndexMap::kMaxCapacity ||
           map.count() < GlyphIndexMap::kMaxCapacity * 3 / 4 + 10)
        ASSERT_TRUE(map.insert(k++, 1)) << k;
    EXPECT_EQ(map.capacity(), GlyphIndexMap::kMaxCapacity);
}

TEST(Face, CodePointsShareRecordsAndWhitespaceGetsItsOwn) {
    TableBackEnd be;
    be.keys = {{'A', 36}, {0x391, 36}, {'B', 37}, {' ', 3}, {0xA0, 3}, {'\t', 0}, {'\n', 0}};
    Face face(&be, 0);
    EXPECT_EQ(face.glyphCount(), 1u);
    EXPECT_EQ(face.glyph(0)->codePoint, 0xFFFFFFFFu);

    const GlyphHandle a = face.glyphForCodePoint('A');
    EXPECT_EQ(a, 1);
    EXPECT_EQ(face.glyph(a)->advanceUnits(), 136u);
    EXPECT_EQ(face.glyphForCodePoint(0x391), a) << "two code points of one glyph share a record";
    EXPECT_EQ(face.glyph(a)->codePoint, uint32_t('A'));
    EXPECT_EQ(face.mappedCodePoint(0x391), a);

    const GlyphHandle space = face.glyphForCodePoint(' ');
    EXPECT_TRUE(face.glyph(space)->whitespace());
    // 0xA0 shares key 3 with the space but is not counted as whitespace, so this lookup clears the
    // flag the space had set on the record.
    EXPECT_EQ(face.glyphForCodePoint(0xA0), space);
    EXPECT_FALSE(face.glyph(space)->whitespace()) << "the whitespace bit follows the last code point mapped";

    // A whitespace code point without a glyph has a record of its own (key 0).
    const GlyphHandle tab = face.glyphForCodePoint('\t');
    EXPECT_NE(tab, 0);
    EXPECT_EQ(face.glyph(tab)->key, 0u);
    EXPECT_TRUE(face.glyph(tab)->whitespace());
    EXPECT_EQ(face.glyphForCodePoint('\n'), tab) << "whitespace of glyph 0 shares that record";

    // Code points the face cannot show map to record 0, whose advance loads once.
    const int before = be.metrics;
    EXPECT_EQ(face.glyphForCodePoint('Z'), 0);
    EXPECT_EQ(face.glyphForCodePoint(0x4E00), 0);
    EXPECT_EQ(be.metrics, before + 1);
    EXPECT_EQ(face.glyph(0)->advanceUnits(), 100u);
    EXPECT_EQ(face.mappedCodePoint('Z'), 0);
    EXPECT_EQ(face.lookupCodePoint(0xFFFFFFFFu), kNoGlyph) << "invalid UTF-8 has no glyph";

    float units = 0;
    EXPECT_TRUE(face.spaceAdvance(units));
    EXPECT_EQ(units, 103.0f);
}

TEST(Face, TableOf65535RecordsGivesNoGlyphForNewCodePoints) {
    TableBackEnd be;
    // Distinct keys with non-zero glyph ids.
    for (uint32_t i = 0; i < 65540; ++i) be.keys[0x10000 + i] = ((i % 60000) + 1) | ((i / 60000 + 1) << 16);
    Face face(&be, 0);
    // Record 0 exists from the start, so the loop adds 65534 more, for code points 0x10000 to
    // 0x1FFFD.
    for (uint32_t cp = 0x10000; face.glyphCount() < Face::kMaxRecords; ++cp)
        ASSERT_NE(face.glyphForCodePoint(cp), kNoGlyph);
    EXPECT_EQ(face.glyphCount(), 65535u);
    EXPECT_EQ(face.glyphForCodePoint(0x10000 + 65534), kNoGlyph) << "record 65535 would read as no glyph";
    // With the table full, even a key that already has a record is refused here: 0x20005 is the
    // key of i = 60004.
    EXPECT_EQ(face.addGlyphForKey(0x20005), kNoGlyph);
    EXPECT_EQ(face.glyphCount(), 65535u);
    EXPECT_EQ(face.glyphForCodePoint(0x10005), 6) << "mapped code points still answer";
}

TEST(Face, FontsAreFoundByTheirQuantisedSize) {
    TableBackEnd be;
    Face face(&be, 5u | (3u << 5));
    Font* font = be.createFont(face, 12.1f);
    EXPECT_EQ(font->sizeQuarters(), 48u) << "48.4 quarter pixels truncate";
    EXPECT_EQ(face.findFontOfSize(12.0f), font);
    // The search takes its size as given: the font stores 12.0, so asking for the 12.1 it was
    // created with finds nothing.
    EXPECT_EQ(face.findFontOfSize(12.1f), nullptr);
    EXPECT_EQ(font->description().style(), 3u) << "style fields come from the face";
    EXPECT_EQ(face.refCount(), 1u) << "the font holds its face";
    Font* big = be.createFont(face, 1e9f);
    // 65535 quarter pixels, the most that 16 bits hold; a larger size is clamped to it.
    EXPECT_EQ(big->size(), 16383.75f);
    EXPECT_EQ(face.fonts().size(), 2u);
    delete big;
    face.fonts()[1].font = nullptr;
    Font* again = be.createFont(face, 20);
    EXPECT_EQ(face.fonts().size(), 2u) << "a free entry is reused";
    EXPECT_EQ(face.fonts()[1].font, again);
}

TEST(Face, GlyphOfKeyGrowsTheFontsGlyphVector) {
    TableBackEnd be;
    be.keys = {{'A', 36}};
    Face face(&be, 0);
    Font* font = be.createFont(face, 10);
    // glyphOfKey() does not add a record to the face: before 'A' is mapped it finds nothing and
    // leaves the vector empty. Afterwards the vector has two entries, for handles 0 and 1.
    EXPECT_EQ(font->glyphOfKey(36), kNoGlyph);
    EXPECT_TRUE(font->glyphs().empty());
    face.glyphForCodePoint('A');
    EXPECT_EQ(font->glyphOfKey(36), 1);
    ASSERT_EQ(font->glyphs().size(), 2u);
    EXPECT_EQ(font->glyphs()[1].region, FontGlyph::kNoRegion);
    const GlyphHandle shaped = face.addGlyphForKey(0x10007);
    EXPECT_EQ(font->glyphOfKey(0x10007), shaped);
    EXPECT_EQ(face.glyph(shaped)->codePoint, 0u);
}

TEST(FontRendererDummy, BoxesAndAdvancesOfThePlaceholder) {
    FontRendererDummy dummy;
    Face& face = dummy.face();
    EXPECT_EQ(face.description().sizeQuarters(), 0xFFFFu) << "family id + 1 = 0xFFFF";
    EXPECT_EQ(face.description().weightCode(), 5u);
    Font* font = dummy.createFont(face, 20);
    EXPECT_EQ(font->ascent(), 16.0f);
    EXPECT_EQ(font->descent(), -4.0f);
    EXPECT_EQ(font->lineHeight(), 20.0f);
    const GlyphHandle x = face.glyphForCodePoint('x');
    const GlyphHandle space = face.glyphForCodePoint(' ');
    EXPECT_EQ(x, 0);
    EXPECT_NE(space, 0);
    for (GlyphHandle h : {x, space})
        EXPECT_FLOAT_EQ(face.glyph(h)->advanceUnits() * font->scale(), 12.6953125f) << "whitespace included";

    AsyncGlyphResult r;
    // A new font's vector is empty, so it must grow before entry 0 can be referred to; growth
    // after that could move the entries and leave g dangling.
    font->growGlyphs();
    FontGlyph& g = font->glyphs()[0];
    ASSERT_TRUE(dummy.rasterizeGlyph(*font, r, g, *face.glyph(0)));
    EXPECT_EQ(r.height, 14u);
    EXPECT_EQ(r.width, 8u);
    EXPECT_EQ(g.bearingY, -14);
    EXPECT_EQ(g.bearingX, 0);
    for (uint32_t y = 0; y < r.height; ++y)
        for (uint32_t xx = 0; xx < r.width; ++xx) {
            // A frame one pixel wide. Rows are stride pixels apart, which need not equal the
            // width.
            const bool edge = y == 0 || y == 13 || xx == 0 || xx == 7;
            ASSERT_EQ(r.pixels[y * r.stride + xx], edge ? 255 : 0) << xx << "," << y;
        }
    EXPECT_EQ(dummy.kerning(face, 1, 2), 0);
    dummy.reset();
    EXPECT_TRUE(face.fonts().empty());
}

} // namespace
} // namespace qv
