/*
 * Checks how jx::StringBuilder grows, copies, edits, searches and formats text, and how it gives
 * its block away as an ImmutableString. Expected capacities are exact numbers, so a change to the
 * growth rule or to the sizing of a first allocation shows up here. Many tests end in
 * expectBlockConsistent, because take() passes the block on unchanged and depends on a correct
 * header and closing NUL. Several tests also pass a builder views or pointers into its own text,
 * which growing or shifting that text would disturb.
 */
#include "base/string_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/string_format.h"

using jx::ImmutableString;
using jx::StringBuilder;
using jx::StringView;

namespace {

// The block header must follow the length and a NUL must follow the text at
// every moment, so take() can hand the block over as it is.
void expectBlockConsistent(const StringBuilder& b) {
    if (!b.block()) return;
    // The header's capacity field holds the text length, not the room available: after 17 single
    // appends it reads 17 while b.capacity() reads 24.
    EXPECT_EQ(b.block()->capacity, b.length());
    EXPECT_EQ(b.data()[b.length()], 0);
    EXPECT_LE(b.length(), b.capacity());
}

TEST(StringBuilder, CapacityGrowsByHalf) {
    StringBuilder b;
    std::vector<size_t> capacities;
    // The 82nd character is the first that no longer fits in 81, so the loop ends just after the
    // last growth, 81 + 40 = 121.
    for (int i = 0; i < 82; ++i) {
        b.appendChar('x');
        if (capacities.empty() || capacities.back() != b.capacity()) capacities.push_back(b.capacity());
        expectBlockConsistent(b);
    }
    EXPECT_EQ(capacities, (std::vector<size_t>{16, 24, 36, 54, 81, 121}));
    // A large append jumps straight to what it needs.
    StringBuilder c;
    c.append(std::string(100, 'y').data(), 100);
    EXPECT_EQ(c.capacity(), 100u);
    c.appendChar('z');
    // Half as much again applies from any size: the full 100 becomes 100 + 50.
    EXPECT_EQ(c.capacity(), 150u);
}

TEST(StringBuilder, ConstructionAndAssignmentAllocateExactly) {
    StringBuilder a("hello");
    EXPECT_EQ(a.capacity(), 5u);
    StringBuilder b(ImmutableString("four"));
    EXPECT_EQ(b.capacity(), 4u);
    StringBuilder c(a);
    EXPECT_EQ(c.view(), "hello");
    EXPECT_NE(c.data(), a.data());
    c.assignCString(nullptr);
    EXPECT_TRUE(c.empty());
    // Assigning null drops the block itself, unlike clear(), which keeps it.
    EXPECT_EQ(c.block(), nullptr);
    c.assignSpan("abcdef", 3);
    EXPECT_EQ(c.view(), "abc");
    EXPECT_EQ(c.capacity(), 3u);
    // Assigning a view of the own text.
    c.assignView(StringView(c.data() + 1, 2));
    EXPECT_EQ(c.view(), "bc");
    StringBuilder moved(std::move(a));
    EXPECT_EQ(moved.view(), "hello");
    // A moved-from builder is back in the unallocated state, with neither block nor capacity.
    EXPECT_EQ(a.block(), nullptr);
    EXPECT_EQ(a.capacity(), 0u);
    b = std::move(moved);
    EXPECT_EQ(b.view(), "hello");
    expectBlockConsistent(b);
    expectBlockConsistent(c);
}

TEST(StringBuilder, AppendingOwnTextWhileGrowing) {
    StringBuilder b("0123456789abcdef"); // capacity 16, full
    // The view points into a full block, so making room for 32 characters moves the text away from
    // under the source.
    b.appendView(b.view());
    EXPECT_EQ(b.view(), "0123456789abcdef0123456789abcdef");
    b.appendView(StringView(b.data() + 30, 2));
    EXPECT_EQ(b.view(), "0123456789abcdef0123456789abcdefef");
    expectBlockConsistent(b);

    StringBuilder c("abcdef");
    // The source spans the insertion point: opening the gap at 3 separates "abc" from "def", yet
    // the inserted copy must read "abcdef".
    c.insert(3, c.view());
    EXPECT_EQ(c.view(), "abcabcdefdef");
    // Here the source, the last three characters, lies wholly behind the insertion point and
    // shifts along with the tail.
    c.insert(0, StringView(c.data() + 9, 3));
    EXPECT_EQ(c.view(), "defabcabcdefdef");
    expectBlockConsistent(c);
}

TEST(StringBuilder, EditingOperations) {
    StringBuilder b("hello world");
    b.insert(5, ",");
    EXPECT_EQ(b.view(), "hello, world");
    b.insert(100, "!"); // past the end appends
    EXPECT_EQ(b.view(), "hello, world!");
    b.erase(5, 1);
    EXPECT_EQ(b.view(), "hello world!");
    // Without a count, erase removes everything from the position on.
    b.erase(5);
    EXPECT_EQ(b.view(), "hello");
    // A count past the end is cut to what is left, here the two characters "lo".
    b.erase(3, 1000);
    EXPECT_EQ(b.view(), "hel");
    // A position equal to the length is allowed and removes nothing.
    b.erase(3, 1);
    EXPECT_EQ(b.view(), "hel");
    b.removeLast();
    EXPECT_EQ(b.view(), "he");
    b.resize(5, '.');
    EXPECT_EQ(b.view(), "he...");
    b.resize(1);
    EXPECT_EQ(b.view(), "h");
    expectBlockConsistent(b);
    b.clear();
    EXPECT_TRUE(b.empty());
    // Clearing keeps the block, so the room can be used again.
    EXPECT_NE(b.block(), nullptr);
    b.removeLast();
    EXPECT_TRUE(b.empty());
    expectBlockConsistent(b);

    StringBuilder t(" \t\r\n\v\fpadded text \n");
    t.trim();
    EXPECT_EQ(t.view(), "padded text");
    StringBuilder blank("  \t ");
    blank.trim();
    EXPECT_TRUE(blank.empty());
    expectBlockConsistent(blank);
}

TEST(StringBuilder, Queries) {
    StringBuilder b("find the needle");
    EXPECT_TRUE(b.contains(""));
    EXPECT_TRUE(b.contains("needle"));
    // A needle longer than the text must give false without reading past the end.
    EXPECT_FALSE(b.contains("needles and pins, a longer text"));
    EXPECT_FALSE(b.contains("pin"));
    EXPECT_EQ(b.findChar('e'), 7);
    EXPECT_EQ(b.findChar('e', 8), 10);
    EXPECT_EQ(b.findChar('q'), -1);
    // The text has 15 characters, so this search starts right at the end and finds nothing.
    EXPECT_EQ(b.findChar('f', 15), -1);

    StringBuilder empty;
    EXPECT_FALSE(empty.contains("a"));
    EXPECT_EQ(empty.findChar('a'), -1);
    EXPECT_STREQ(empty.cString(), "");
    // Asking an unallocated builder for a C string leaves it with a capacity of 1.
    EXPECT_EQ(empty.capacity(), 1u);
    StringBuilder e2;
    // With no text, lastChar() still returns a readable pointer, to a NUL.
    EXPECT_EQ(*e2.lastChar(), 0);
    EXPECT_EQ(*b.lastChar(), 'e');
}

TEST(StringBuilder, TakeHandsTheBlockOver) {
    StringBuilder b;
    b.appendCString("abc");
    b.appendChar('d');
    // The address is kept before take() so that the next check can prove the block was handed
    // over, not copied.
    const jx::StringBlock* block = b.block();
    ImmutableString s = b.take();
    EXPECT_EQ(s.block(), block);
    EXPECT_EQ(s.refCount(), 1);
    EXPECT_EQ(s, "abcd");
    EXPECT_EQ(s.c_str()[4], 0);
    EXPECT_EQ(b.block(), nullptr);
    EXPECT_EQ(b.length(), 0u);
    EXPECT_EQ(b.capacity(), 0u);
    // The builder is reusable and does not disturb the taken string.
    b.appendCString("xyz");
    EXPECT_EQ(s, "abcd");
    EXPECT_EQ(b.take(), "xyz");

    // An unallocated builder and an allocated but empty one give the empty form.
    StringBuilder none;
    EXPECT_EQ(none.take().data(), jx::kEmptyText);
    StringBuilder cleared("abc");
    cleared.clear();
    ImmutableString e = cleared.take();
    EXPECT_EQ(e.block(), nullptr);
    EXPECT_EQ(e.data(), jx::kEmptyText);
}

TEST(StringBuilder, PrintfAppend) {
    StringBuilder b("n=");
    EXPECT_TRUE(b.appendFormatted("%d/%s", 7, "x"));
    EXPECT_EQ(b.view(), "n=7/x");
    std::string big(400, 'w');
    EXPECT_TRUE(b.appendFormatted("%s", big.c_str()));
    EXPECT_EQ(b.length(), 405u);
    // An argument that points into the builder itself.
    StringBuilder self("0123456789");
    // Each pass appends the whole text to itself, doubling it: 10 * 2^6 = 640. The argument must
    // be read correctly even when the append has to grow the block it points into.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(self.appendFormatted("%s", self.cString()));
    EXPECT_EQ(self.length(), 640u);
    EXPECT_EQ(self.view().sv().substr(630), "0123456789");
    expectBlockConsistent(self);
}

TEST(StringFormat, BraceFormatting) {
    ImmutableString name("osc");
    struct Case {
        ImmutableString got;
        const char* want;
    } cases[] = {
        {jx::formatImmutable("{}-{}", name, ImmutableString("2")), "osc-2"},
        {jx::formatImmutable("[{:>5}]", StringView("ab")), "[   ab]"},
        {jx::formatImmutable("{} {} {}", StringView("v"), 42, 1.5), "v 42 1.5"},
        {jx::formatImmutable("{:08x}", 0xBEEFu), "0000beef"},
        {jx::formatImmutable("{}", std::string(300, 'k')), nullptr},
    };
    for (const auto& c : cases) {
        // The 300-character case has no expected text; its length is checked after the loop.
        if (c.want) {
            EXPECT_EQ(c.got, c.want);
        }
        EXPECT_EQ(c.got.blockCapacity(), c.got.length()) << "exactly one block of the text's length";
        EXPECT_EQ(c.got.c_str()[c.got.length()], 0);
    }
    EXPECT_EQ(cases[4].got.length(), 300u);
    ImmutableString empty = jx::formatImmutable("{}", StringView());
    EXPECT_EQ(empty.data(), jx::kEmptyText);

    StringBuilder b("x=");
    jx::appendFormat(b, "{}", 3);
    EXPECT_EQ(b.view(), "x=3");
}

} // namespace
