/*
 * Checks how font feature lists are traded for 16-bit handles, how those handles die, and how code
 * points become UTF-8 bytes. The low byte of a handle is the slot and the high byte its
 * generation, and 0 means no list. The table hands back the caller's own pointer, so whoever owns
 * the records must have them forgotten before they go. The first two tests fill or wear out a
 * table of their own, and the third goes through the shared one.
 */
#include "ui/css/css_shared_tables.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/css/css_parser.h"
#include "ui/css/style_sheet.h"

namespace qv::css {
namespace {

TEST(FontFeatureTable, InternLookupAndFullTable) {
    auto table = std::make_unique<FontFeatureTable>();
    std::vector<FontFeatureRecord> pool(300);
    EXPECT_EQ(table->intern(nullptr, 1), 0);
    EXPECT_EQ(table->intern(pool.data(), 0), 0);
    const uint16_t first = table->intern(pool.data(), 2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(table->intern(pool.data(), 2), first) << "the same list, the same handle";
    EXPECT_NE(table->intern(pool.data(), 3), first) << "another count is another list";
    // Two lists are in already, and i runs from 2 to 254, which adds 253 more: 2 + 253 = 255, the
    // full table.
    for (uint32_t i = 2; i < 255; ++i) EXPECT_NE(table->intern(&pool[i], 1), 0) << i;
    EXPECT_EQ(table->used(), 255u);
    EXPECT_EQ(table->intern(&pool[260], 1), 0) << "the 256th distinct list";
    auto [list, count] = table->lookup(first);
    EXPECT_EQ(list, pool.data());
    EXPECT_EQ(count, 2);
    EXPECT_EQ(table->lookup(0).first, nullptr);
    EXPECT_EQ(table->lookup(0x01FF).first, nullptr) << "a slot never used";
}

// A list is forgotten through the address range of its records. The slot then comes back with a
// higher generation, so an old handle finds null instead of the new list.
TEST(FontFeatureTable, StaleHandlesNeverNameNewerLists) {
    auto table = std::make_unique<FontFeatureTable>();
    std::vector<FontFeatureRecord> a(4), b(4);
    const uint16_t old = table->intern(a.data(), 1);
    table->forgetRange(a.data(), a.data() + a.size());
    EXPECT_EQ(table->lookup(old).first, nullptr);
    const uint16_t reused = table->intern(b.data(), 1);
    EXPECT_EQ(reused & 0xFF, old & 0xFF) << "the freed slot is reused";
    EXPECT_EQ(table->lookup(old).first, nullptr) << "under a new generation";
    EXPECT_EQ(table->lookup(reused).first, b.data());
    table->forgetRange(nullptr, b.data());
    table->forgetRange(b.data(), b.data());
    EXPECT_EQ(table->lookup(reused).first, b.data()) << "empty ranges forget nothing";

    // Go round the slot's generations: it is retired, never wrapped.
    std::vector<uint16_t> handles{old, reused};
    // Handles run 0x0001, 0x0101, 0x0201 up to 0xFF01, and the next list gets 0x0002. The two
    // handles above plus 254 rounds make 256, so 300 rounds are enough to reach the break.
    for (int i = 0; i < 300; ++i) {
        table->forgetRange(b.data(), b.data() + b.size());
        const uint16_t h = table->intern(b.data(), 1);
        for (uint16_t earlier : handles) EXPECT_EQ(table->lookup(earlier).first, nullptr);
        if ((h & 0xFF) != (old & 0xFF)) {
            EXPECT_EQ(h, 0x0002) << "a retired slot gives way to a new one";
            break;
        }
        handles.push_back(h);
    }
    EXPECT_EQ(handles.size(), 256u) << "one handle per generation";
}

TEST(FontFeatureTable, SheetDestroyForgetsItsLists) {
    StyleSheet sheet;
    const FontFeatureRecord rec[2] = {{0x6C696761, 1}, {0x6B65726E, 0}};
    const uint16_t id = sheet.addFontFeatures(rec);
    // The span's address is the key in the shared table, so destroy() has to clear the entry along
    // with the sheet's records.
    const auto span = sheet.fontFeatures(id);
    const uint16_t h = FontFeatureTable::shared().intern(span.data(), uint8_t(span.size()));
    ASSERT_NE(h, 0);
    EXPECT_EQ(FontFeatureTable::shared().lookup(h).second, 2);
    sheet.destroy();
    EXPECT_EQ(FontFeatureTable::shared().lookup(h).first, nullptr);
}

TEST(EncodeUtf8, LengthsAndReplacement) {
    struct Case {
        uint32_t code;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {0x41, {0x41}},
        {0xE9, {0xC3, 0xA9}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
        {0xD800, {0xEF, 0xBF, 0xBD}},
        {0xDFFF, {0xEF, 0xBF, 0xBD}},
        {0x110000, {0xEF, 0xBF, 0xBD}},
        {0xFFFFFFFF, {0xEF, 0xBF, 0xBD}},
    };
    // Surrogates and codes above 0x10FFFF come out as the three bytes of U+FFFD. For 0xE9 the
    // upper bits 00011 go into 0xC3 and the lower 101001 into 0xA9.
    for (const Case& c : cases) {
        uint8_t out[4] = {};
        const int32_t n = encodeUtf8(c.code, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << std::hex << c.code;
    }
}

} // namespace
} // namespace qv::css
