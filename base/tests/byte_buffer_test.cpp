/*
 * Tests a growable byte buffer, a text view searched by byte, and a table of shared strings looked
 * up by id. The buffer tests pin down exact capacities as well as contents, because append,
 * reserve and the directory helper each grow the storage by a different rule. Several also append
 * from the buffer's own storage, where growth moves the bytes being read. The string table tests
 * compare blocks and reference counts to show that texts are shared and not copied.
 */
#include "base/byte_buffer.h"
#include "base/string_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using jx::ByteBuffer;

// Built from the length and not from a terminator, so embedded NULs are kept and an uncounted one
// at the end is left out.
std::string contentOf(const ByteBuffer& b) {
    return std::string(b.data(), size_t(b.length()));
}

// A small first append gets 32 bytes. Once the content no longer fits, the new capacity is twice
// the needed length: 33 bytes give 66, then 93 give 186. Appending nothing changes nothing.
TEST(ByteBuffer, GrowthTable) {
    struct Step {
        int count;
        int capacity;
    };
    // Each row appends to the result of the previous rows.
    const Step steps[] = {{1, 32}, {30, 32}, {1, 32}, {1, 66}, {60, 186}, {0, 186}};
    ByteBuffer b;
    std::string expected;
    char next = 'a';
    for (const Step& s : steps) {
        // Each step uses the next letter, so a chunk lost or misplaced during growth shows up in
        // the final comparison.
        std::string chunk(size_t(s.count), next++);
        ASSERT_TRUE(b.append(chunk.data(), s.count));
        expected += chunk;
        EXPECT_EQ(b.capacity(), s.capacity) << "after " << expected.size();
    }
    EXPECT_EQ(contentOf(b), expected);

    ByteBuffer big;
    std::string forty(40, 'x');
    ASSERT_TRUE(big.append(forty.data(), 40));
    EXPECT_EQ(big.capacity(), 80);
}

// Appending zero bytes fails while there is no storage but succeeds once there is some. The
// oversized counts must be refused before any copying, as the source holds a single character;
// adding INT64_MAX to the length of 3 would itself overflow 64 bits.
TEST(ByteBuffer, RefusedAppendsKeepTheContent) {
    ByteBuffer b;
    EXPECT_FALSE(b.append("x", 0)); // nothing appended to a buffer that never grew
    EXPECT_EQ(b.data(), nullptr);
    ASSERT_TRUE(b.append("abc", 3));
    EXPECT_FALSE(b.append("x", -1));
    EXPECT_FALSE(b.append("x", ByteBuffer::kMaxLength)); // would pass 2^31 - 1
    EXPECT_FALSE(b.append("x", INT64_MAX));
    EXPECT_TRUE(b.append("x", 0));
    EXPECT_EQ(contentOf(b), "abc");
    EXPECT_EQ(b.capacity(), 32);
}

TEST(ByteBuffer, AppendFromItselfSurvivesGrowth) {
    ByteBuffer b;
    std::string start(32, 'q');
    start[0] = 'A';
    start[31] = 'Z';
    ASSERT_TRUE(b.reserve(32));
    ASSERT_TRUE(b.append(start.data(), 32));
    // The buffer must be exactly full here, so that appending its own 32 bytes forces the storage
    // to grow.
    ASSERT_EQ(b.capacity(), 32);
    ASSERT_TRUE(b.append(b.data(), b.length())); // storage moves while copying from it
    EXPECT_EQ(contentOf(b), start + start);
    ASSERT_TRUE(b.setLength(5));
    // The 64 bytes of content left room to spare, so this self-append needs no growth: "Aqqqq"
    // gains the three bytes from offset 1.
    ASSERT_TRUE(b.append(b.data() + 1, 3));
    EXPECT_EQ(contentOf(b), "Aqqqqqqq");
}

// Reserve allocates just what is asked, 10 and not the 32 of a first append, and does not shrink.
// Refused calls leave length and capacity as they were, and freeing the block returns the buffer
// to its initial null state.
TEST(ByteBuffer, ReserveAndSetLength) {
    ByteBuffer b;
    EXPECT_TRUE(b.reserve(0));
    EXPECT_EQ(b.data(), nullptr);
    ASSERT_TRUE(b.reserve(10));
    EXPECT_EQ(b.capacity(), 10);
    ASSERT_TRUE(b.reserve(5)); // already enough: unchanged
    EXPECT_EQ(b.capacity(), 10);
    ASSERT_TRUE(b.append("0123456789", 10)); // fits exactly: no growth
    EXPECT_EQ(b.capacity(), 10);
    EXPECT_FALSE(b.setLength(11));
    EXPECT_FALSE(b.setLength(-1));
    EXPECT_EQ(b.length(), 10);
    ASSERT_TRUE(b.setLength(4));
    EXPECT_EQ(contentOf(b), "0123");
    EXPECT_FALSE(b.reserve(ByteBuffer::kMaxLength + 1));
    EXPECT_EQ(b.capacity(), 10);
    b.freeHeldBlock();
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(b.length(), 0);
    EXPECT_EQ(b.capacity(), 0);
}

// Each call writes a NUL behind the content without counting it, and the next append overwrites
// it. That is why 5 + 0 + 6 characters give a length of 11 with no NUL in between.
TEST(ByteBuffer, CStringsEndWithAnUncountedNul) {
    ByteBuffer b;
    jx::ImmutableString s("hello");
    ASSERT_TRUE(b.appendCString(s));
    ASSERT_TRUE(b.appendCString(jx::ImmutableString()));
    ASSERT_TRUE(b.appendCString(" world"));
    EXPECT_EQ(contentOf(b), "hello world");
    EXPECT_EQ(b.data()[b.length()], '\0');
    EXPECT_STREQ(b.data(), "hello world");
}

// The directory runs through the last separator, which may be a slash or a backslash, and a path
// without one gives "./". The "x:" prefix shows that the result is appended and does not replace
// what is there.
TEST(ByteBuffer, DirectoryOfTable) {
    struct Case {
        const char* path;
        const char* dir;
    } cases[] = {
        {"res/ui/main.txt", "res/ui/"}, {"main.txt", "./"},  {"", "./"},       {"/abs", "/"},
        {"a\\b\\c.txt", "a\\b\\"},      {"a/b\\c", "a/b\\"}, {"dir/", "dir/"}, {"a\\b/c", "a\\b/"},
    };
    for (const auto& c : cases) {
        ByteBuffer b;
        ASSERT_TRUE(b.appendCString("x:"));
        ASSERT_TRUE(b.appendDirectoryOf(c.path)) << c.path;
        EXPECT_EQ(contentOf(b), std::string("x:") + c.dir) << c.path;
        EXPECT_EQ(b.data()[b.length()], '\0');
        EXPECT_GE(b.capacity(), b.length() + 1);
    }
    // The storage first grows to exactly the needed size.
    ByteBuffer exact;
    ASSERT_TRUE(exact.appendDirectoryOf("res/ui/main.txt"));
    // Seven characters of "res/ui/" plus the terminator.
    EXPECT_EQ(exact.capacity(), 8);
    // A path inside the buffer itself survives the growth.
    ASSERT_TRUE(exact.appendDirectoryOf(exact.view()));
    EXPECT_EQ(contentOf(exact), "res/ui/res/ui/");
}

// The start offset is inclusive, and the result counts from the beginning of the text, not from
// the start offset: a comma sought from 2 is found at 3. A start at or past the length finds
// nothing.
TEST(TextBuffer, FindByte) {
    jx::TextBuffer t("a,b,c", 5);
    struct Case {
        char byte;
        uint64_t start;
        int64_t offset;
    } cases[] = {
        {',', 0, 1},  {',', 1, 1},   {',', 2, 3},  {',', 4, -1}, {'c', 4, 4},
        {'a', 5, -1}, {'a', 99, -1}, {'z', 0, -1}, {'a', 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(t.findByte(c.byte, c.start), c.offset) << c.byte << "@" << c.start;
    // 0xFF is negative where char is signed, so this also checks that the search compares bytes
    // and not widened values of mixed sign.
    const char withNul[] = {'x', '\0', '\xFF', 'y'};
    jx::TextBuffer raw(withNul, 4);
    EXPECT_EQ(raw.findByte('\xFF', 0), 2);
    EXPECT_EQ(raw.findByte('y', 0), 3); // searches past a NUL
    EXPECT_EQ(jx::TextBuffer().findByte('a', 0), -1);
}

TEST(StringTable, LookupsAndPlaceholder) {
    jx::StringTable table;
    EXPECT_EQ(table.getString(QVID("missing")), "<TRANSLATE!>");
    EXPECT_EQ(table.getString(QVID(7u)).data(), jx::StringTable::placeholder().data()); // one shared text
    jx::ImmutableString hello("Hello");
    table.setString(QVID("greeting"), hello);
    jx::ImmutableString got = table.getString(QVID("greeting"));
    EXPECT_EQ(got, "Hello");
    EXPECT_EQ(got.block(), hello.block()); // shared, not copied
    EXPECT_EQ(table.getStringOr(QVID("greeting"), jx::ImmutableString("fb")), "Hello");
    jx::ImmutableString fallback("fb");
    EXPECT_EQ(table.getStringOr(QVID("other"), fallback).block(), fallback.block());
    table.setString(QVID("greeting"), jx::ImmutableString("Hi"));
    EXPECT_EQ(table.getString(QVID("greeting")), "Hi");
    EXPECT_EQ(table.size(), 1u);
    // The variable got still holds a reference from the earlier lookup, so the test compares
    // against the current count instead of a fixed number.
    const int32_t before = hello.refCount();
    table.setString(QVID("again"), hello);
    EXPECT_EQ(hello.refCount(), before + 1);
    table.clear();
    EXPECT_EQ(hello.refCount(), before); // the table released its copy
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.getString(QVID("greeting")), "<TRANSLATE!>");
}

} // namespace
