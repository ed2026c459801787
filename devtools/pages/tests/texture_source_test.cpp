// The texture table: byte counts and names by format, the kilobyte text,
// the sort keys with the handle as tie-break, the header's three-click
// cycle, and rebuilds that notify only when a row differs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/pages/tests/texture_page_support.h"
#include "devtools/pages/texture_source.h"

namespace qv::test {
namespace {

// Builds texture tables from a test draw context and checks their texts, sort orders and change
// notices. Textures are made in the context first, rebuild() then copies them into rows, and the
// helpers read the result back as cell texts or as the row order of handles. Sorting and
// rebuilding act on the rows the source already holds, so the tests attach a viewer that counts
// resets and reorders to see which of them were announced.
std::string cell(TextureSource& s, int32_t row, int32_t column) {
    return std::string(s.getItemString(s.childAt(row, s.rootIndex()), column).sv());
}

std::vector<uint16_t> handles(const TextureSource& s) {
    std::vector<uint16_t> out;
    for (const TextureSourceItem& r : s.rows) out.push_back(r.handle);
    return out;
}

TEST(TextureSourceTest, BytesNamesAndKilobytesByFormat) {
    struct Case {
        int32_t format, width, height;
        uint32_t bytes;
        const char* name;
        const char* memory;
    };
    // Sizes are width by height by the format's bytes per pixel: 4 for RGBA8, 2 for R16F and RG8,
    // 1 for A8 and BC7. The unknown format 7 counts as one byte and is named "?". Kilobytes are
    // rounded up, so 10000 bytes read 10 kB and a single byte 1 kB.
    const Case cases[] = {
        {1, 256, 256, 262144, "RGBA8", "256 kB"},
        {1, 2048, 2048, 16777216, "RGBA8", "16,384 kB"},
        {4, 100, 100, 10000, "BC7", "10 kB"},
        {0, 1, 1, 1, "A8", "1 kB"},
        {2, 10, 10, 200, "R16F", "1 kB"},
        {3, 16, 16, 512, "RG8", "1 kB"},
        {7, 10, 10, 100, "?", "1 kB"},
        {0, 0, 0, 0, "A8", "0 kB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textureByteCount(c.format, c.width, c.height), c.bytes) << c.name << " " << c.width;
        EXPECT_STREQ(textureFormatName(c.format), c.name);
        EXPECT_EQ(formatKilobytes(c.bytes), c.memory) << c.bytes;
    }
    // One byte over a full kilobyte already counts as the next one.
    EXPECT_EQ(formatKilobytes(1025), "2 kB");
    EXPECT_EQ(formatKilobytes(1024ull * 1234567), "1,234,567 kB");
    EXPECT_EQ(formatKilobytes(1024ull * 123), "123 kB");
}

TEST(TextureSourceTest, RowsShowTheDrawContextsTextures) {
    TestDrawContext draw;
    const uint16_t a = draw.make(256, 256, kTextureRGBA8);
    const uint16_t b = draw.make(100, 100, kTextureBC7);
    TextureSource source;
    EXPECT_TRUE(source.rebuild());
    ASSERT_EQ(source.childCount(source.rootIndex()), 2);
    EXPECT_EQ(cell(source, 0, 0), "Texture " + std::to_string(a));
    EXPECT_EQ(cell(source, 0, 1), "256 x 256");
    EXPECT_EQ(cell(source, 0, 2), "256 kB");
    EXPECT_EQ(cell(source, 0, 3), "RGBA8");
    EXPECT_EQ(cell(source, 1, 0), "Texture " + std::to_string(b));
    EXPECT_EQ(cell(source, 1, 2), "10 kB");
    EXPECT_EQ(cell(source, 1, 3), "BC7");
    // The table has columns 0 to 3, so column 4 has no value, and neither has the root, which is
    // no row.
    EXPECT_TRUE(source.getItemValue(source.childAt(0, source.rootIndex()), 4).isNone());
    EXPECT_TRUE(source.getItemValue(source.rootIndex(), 0).isNone());
    EXPECT_FALSE(source.childAt(2, source.rootIndex()).isValid());
    EXPECT_EQ(source.indexOfHandle(b).row, 1);
    EXPECT_FALSE(source.indexOfHandle(0x1234).isValid());
    ColumnInfo info;
    const char* titles[] = {"Name", "Size", "Memory", "Format"};
    for (int32_t c = 0; c < 4; ++c) {
        source.describeColumn(c, info);
        EXPECT_EQ(info.name.sv(), titles[c]);
    }
    // A column outside the table must leave the caller's info as it was, which the preset name
    // shows.
    info.name = jx::ImmutableString("kept");
    source.describeColumn(4, info);
    EXPECT_EQ(info.name.sv(), "kept");
}

TEST(TextureSourceTest, SortKeysBreakTiesByHandleAndTheNameHeaderCyclesBack) {
    TestDrawContext draw;
    const uint16_t t0 = draw.make(64, 32, kTextureRGBA8);
    const uint16_t t1 = draw.make(32, 64, kTextureA8);
    const uint16_t t2 = draw.make(8, 8, kTextureRGBA8);
    TextureSource source;
    source.rebuild();
    BatchCounter batches;
    batches.setSource(&source);
    source.sortByColumn(2, 1);
    // The order comes first in the call and the column second. 64 x 32 and 32 x 64 both cover 2048
    // pixels, and the tie goes to the lower handle even in descending order.
    EXPECT_EQ(handles(source), (std::vector<uint16_t>{t0, t1, t2})) << "equal areas in handle order";
    source.sortByColumn(1, 2);
    // By memory: 256, 2048 and 8192 bytes.
    EXPECT_EQ(handles(source), (std::vector<uint16_t>{t2, t1, t0}));
    source.sortByColumn(1, 3);
    // A8 comes before RGBA8, and the two RGBA8 textures stay in handle order.
    EXPECT_EQ(handles(source), (std::vector<uint16_t>{t1, t0, t2}));
    // The header's cycle on "Name": ascending, descending, then none.
    source.sortByColumn(1, 0);
    EXPECT_EQ(handles(source), (std::vector<uint16_t>{t0, t1, t2}));
    source.sortByColumn(2, 0);
    EXPECT_EQ(handles(source), (std::vector<uint16_t>{t2, t1, t0}));
    source.sortByColumn(1, -1);
    // Without a sort order the rows return to ascending handles.
    EXPECT_EQ(handles(source), (std::vector<uint16_t>{t0, t1, t2}));
    // Each of the six calls is announced as one reorder, and a sort is not a reset.
    EXPECT_EQ(batches.reorders, 6);
    EXPECT_EQ(batches.resets, 0);
    batches.setSource(nullptr);
}

TEST(TextureSourceTest, RebuildNotifiesOnlyWhenARowDiffers) {
    TestDrawContext draw;
    const uint16_t t0 = draw.make(16, 16, kTextureRGBA8);
    const uint16_t t1 = draw.make(16, 16, kTextureRGBA8);
    const uint16_t t2 = draw.make(16, 16, kTextureRGBA8);
    TextureSource source;
    BatchCounter batches;
    batches.setSource(&source);
    EXPECT_TRUE(source.rebuild());
    EXPECT_EQ(batches.resets, 1);
    EXPECT_FALSE(source.rebuild());
    // Releasing and retaking a handle reorders the context's live list.
    draw.context->releaseTexture(t0);
    EXPECT_TRUE(source.rebuild());
    EXPECT_EQ(handles(source), (std::vector<uint16_t>{t1, t2}));
    // The context hands the released number out again, so the set of textures is the same as at
    // the start.
    ASSERT_EQ(draw.make(16, 16, kTextureRGBA8), t0);
    // Checks the test's own premise: the rebuild below has to bring the rows back into handle
    // order itself.
    EXPECT_NE(draw.context->liveTextureHandle(0), t0) << "the context lists the handles in another order";
    EXPECT_TRUE(source.rebuild());
    // One reset each for the first fill, the removal and the return of the texture; the rebuild
    // without a change added none.
    EXPECT_EQ(batches.resets, 3);
    EXPECT_FALSE(source.rebuild()) << "the same textures in another order";
    EXPECT_EQ(batches.resets, 3);
    // A size change keeps the place under the handle order and is a change.
    draw.context->releaseTexture(t1);
    ASSERT_EQ(draw.make(64, 8, kTextureA8), t1);
    EXPECT_TRUE(source.rebuild());
    EXPECT_EQ(handles(source), (std::vector<uint16_t>{t0, t1, t2}));
    EXPECT_EQ(source.rows[1].width, 64);
    // 64 * 8 pixels at one byte each.
    EXPECT_EQ(source.rows[1].bytes, 512u);
    EXPECT_EQ(batches.resets, 4);
    batches.setSource(nullptr);
}

TEST(TextureSourceTest, TheStagingRowsKeepTheirCapacity) {
    TestDrawContext draw;
    for (int i = 0; i < 12; ++i) draw.make(4, 4, kTextureA8);
    TextureSource source;
    source.rebuild();
    // Taken after the first rebuild has grown the buffer. Later rebuilds of the same size must
    // reuse it, so the capacity may neither grow nor be given away.
    const size_t capacity = source.stagingCapacity();
    EXPECT_GE(capacity, 12u);
    for (int i = 0; i < 3; ++i) source.rebuild();
    EXPECT_EQ(source.stagingCapacity(), capacity);
}

} // namespace
} // namespace qv::test
