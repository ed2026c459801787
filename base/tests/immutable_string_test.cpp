/*
 * Checks a reference-counted string whose copies share one heap block, and which has no block at
 * all when it is empty or refers to static text. Many tests compare block addresses and reference
 * counts as well as text, because sharing, reuse and release are part of the contract. A block is
 * written in place only while one string owns it; otherwise assignment moves to a new block. The
 * remaining tests cover comparison, search, case conversion and number formatting, partly against
 * printf, and the last one copies and releases strings on several threads.
 */
#include "base/immutable_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

using jx::ImmutableString;
using jx::StringView;

namespace {

// Compares data() as an address, not as text: an empty string must point at the shared kEmptyText,
// so a separate buffer holding only a terminator would fail.
void expectEmptyForm(const ImmutableString& s, const char* what) {
    EXPECT_EQ(s.block(), nullptr) << what;
    EXPECT_EQ(s.length(), 0u) << what;
    EXPECT_EQ(s.data(), jx::kEmptyText) << what;
    EXPECT_EQ(s.data()[0], 0) << what;
}

TEST(ImmutableString, EveryEmptyInputGivesTheOneEmptyForm) {
    // Starts with text, so the result shows that formatting nothing also releases the former
    // content.
    ImmutableString formatted("x");
    EXPECT_TRUE(ImmutableString::setFormatted(formatted, "%s", ""));
    ImmutableString reused("abc");
    // Assigning an empty view gives up the block even though this string is its only owner.
    // clearForReuse is the call that keeps it.
    reused.assign(StringView());
    // Covers a null pointer with a nonzero length, a start exactly at the end (3) and a start past
    // the end (7), besides the plain empty inputs.
    const ImmutableString cases[] = {
        ImmutableString(),
        ImmutableString(static_cast<const char*>(nullptr)),
        ImmutableString(""),
        ImmutableString::fromView(nullptr, 5),
        ImmutableString::fromView("abc", 0),
        ImmutableString::fromCString(nullptr),
        ImmutableString::fromStaticCString(nullptr),
        ImmutableString::fromStaticCString(""),
        ImmutableString("abc").substring(3),
        ImmutableString("abc").substring(7, 2),
        StringView().toLowerAscii(),
        ImmutableString().toUpper(),
        formatted,
        reused,
        jx::formatString("%.0s", "gone"),
    };
    int i = 0;
    // The label is the position in the list above, counted from 0.
    for (const auto& s : cases) expectEmptyForm(s, std::to_string(i++).c_str());
}

TEST(ImmutableString, CopiesShareTheBlockAndCountIt) {
    ImmutableString a("hello");
    ASSERT_NE(a.block(), nullptr);
    EXPECT_EQ(a.refCount(), 1);
    {
        ImmutableString b = a;
        ImmutableString c;
        c = b;
        EXPECT_EQ(b.data(), a.data());
        EXPECT_EQ(c.block(), a.block());
        // a, b and c each hold one reference to the same block.
        EXPECT_EQ(a.refCount(), 3);
        ImmutableString& alias = c;
        c = alias; // self-assignment keeps the count
        EXPECT_EQ(a.refCount(), 3);
        // Raw bytes with the right size and alignment. copyConstruct must not release an old value
        // here, because no string lives in this storage yet.
        alignas(ImmutableString) unsigned char storage[sizeof(ImmutableString)];
        ImmutableString::copyConstruct(storage, a);
        EXPECT_EQ(a.refCount(), 4);
        // An object built in raw storage isn't destroyed automatically, so the fourth reference
        // has to be given back by hand. std::launder is needed to get a valid pointer to the
        // object from the address of the bytes.
        std::launder(reinterpret_cast<ImmutableString*>(storage))->~ImmutableString();
        EXPECT_EQ(a.refCount(), 3);
    }
    EXPECT_EQ(a.refCount(), 1);

    ImmutableString moved;
    // The reference is handed over instead of counted again, so the count stays at 1 and the
    // source falls back to the empty form.
    moved.moveAssign(a);
    expectEmptyForm(a, "moved-from");
    EXPECT_EQ(moved, "hello");
    EXPECT_EQ(moved.refCount(), 1);

    // Assigning a copy that shares the target's block must not free it.
    ImmutableString d = moved;
    moved = d;
    EXPECT_EQ(moved, "hello");
    EXPECT_EQ(moved.refCount(), 2);
}

TEST(ImmutableString, LiteralHasNoBlock) {
    // fromStaticCString keeps this pointer and copies nothing, so the text must outlive the string
    // and all its copies. A static array meets that.
    static const char kText[] = "literal";
    ImmutableString s = ImmutableString::fromStaticCString(kText);
    EXPECT_EQ(s.block(), nullptr);
    EXPECT_EQ(s.data(), kText);
    EXPECT_EQ(s.length(), 7u);
    ImmutableString copy = s;
    EXPECT_EQ(copy.data(), kText);
}

TEST(ImmutableString, AssignReusesAnUnsharedBlock) {
    ImmutableString s("0123456789");
    const jx::StringBlock* block = s.block();
    s.assign("abc");
    EXPECT_EQ(s.block(), block);
    // Capacity stays at the block's original 10 characters while the length drops to 3, so later
    // texts of up to 10 characters still fit.
    EXPECT_EQ(s.blockCapacity(), 10u);
    EXPECT_EQ(s.length(), 3u);
    EXPECT_STREQ(s.c_str(), "abc");

    // A shared block is never written.
    ImmutableString other = s;
    s.assign("xy");
    // other still refers to the old block, so writing "xy" into it would have changed other too.
    EXPECT_NE(s.block(), block);
    EXPECT_EQ(other, "abc");
    EXPECT_EQ(s, "xy");

    // Too large for the block: a new block of exactly the new length.
    ImmutableString t("ab");
    t.assign("abcdef");
    EXPECT_EQ(t.blockCapacity(), 6u);
    EXPECT_EQ(t, "abcdef");
}

TEST(ImmutableString, AssignFromOwnText) {
    for (bool shared : {false, true}) {
        ImmutableString s("hello world");
        ImmutableString keep;
        // A second owner forces assign to take a new block while the source text lies in the old
        // one. Without it, source and target are the same block.
        if (shared) keep = s;
        s.assign(StringView(s.data() + 6, 5));
        EXPECT_EQ(s, "world") << shared;
        // Position 5 held the space of "hello world", so a missing terminator would show here.
        EXPECT_EQ(s.c_str()[5], 0);
        // Overlapping move towards the end of the same block.
        ImmutableString t("abcdefgh");
        if (shared) keep = t;
        // In the unshared case bytes 1 to 7 move to 0 to 6 and overlap, so the copy has to allow
        // for overlapping ranges.
        t.assign(StringView(t.data() + 1, 7));
        EXPECT_EQ(t, "bcdefgh") << shared;
        // The whole own text onto itself.
        ImmutableString u("ab");
        if (shared) keep = u;
        u.assign(u.view());
        EXPECT_EQ(u, "ab") << shared;
    }
}

TEST(ImmutableString, ClearForReuse) {
    ImmutableString s("abcdef");
    const auto* block = s.block();
    s.clearForReuse();
    // The length is 0 but the block is still there, so this state is not the block-free empty
    // form. Code that tests for emptiness should use empty() or the length, not block().
    EXPECT_EQ(s.block(), block);
    EXPECT_EQ(s.length(), 0u);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.c_str()[0], 0);
    s.assign("xyz");
    EXPECT_EQ(s.block(), block);

    ImmutableString shared = s;
    // With a second owner the block can't be kept for writing, so the string lets go of it and
    // takes the ordinary empty form.
    s.clearForReuse();
    expectEmptyForm(s, "shared");
    EXPECT_EQ(shared, "xyz");
}

TEST(ImmutableString, RangeDestruction) {
    ImmutableString items[3] = {ImmutableString("a"), ImmutableString("b"), ImmutableString("c")};
    ImmutableString copy = items[1];
    // The end is exclusive, so items[2] is untouched. The destroyed strings must be left in the
    // empty form, because the array's own destructors still run over them at the end of the scope.
    jx::destroyStringRange(items, items + 2);
    expectEmptyForm(items[0], "0");
    expectEmptyForm(items[1], "1");
    EXPECT_EQ(items[2], "c");
    // copy shared the block of items[1], so the destruction lowered the count from 2 to 1 instead
    // of freeing the text.
    EXPECT_EQ(copy.refCount(), 1);
    // Runs over two strings that are already empty, which must do no harm.
    jx::destroyStringRangeBackward(items, items + 3);
    expectEmptyForm(items[2], "2");
    ImmutableString pair[2] = {ImmutableString("k"), ImmutableString("v")};
    jx::destroyStringPair(pair);
    expectEmptyForm(pair[0], "p0");
    expectEmptyForm(pair[1], "p1");
}

TEST(ImmutableString, Compare) {
    // The result is exactly -1, 0 or 1, and a text that is a prefix of the other sorts first. In
    // the accent row the first byte is 0xC3, or 195, against 122 for z; read as a signed char it
    // would be negative and sort the other way.
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"ab", "abc", -1}, {"b", "abc", 1}, {"abc", "abc", 0},
        {"", "", 0},       {"", "a", -1},   {"\xC3\xA9", "z", 1}, // bytes compare unsigned
        {"a", "", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImmutableString(c.a).compare(c.b), c.result) << c.a << " vs " << c.b;
        // Swapping the operands must flip the sign, which catches an order that only holds in one
        // direction.
        EXPECT_EQ(ImmutableString(c.b).compare(c.a), -c.result) << c.b << " vs " << c.a;
    }
    // Embedded NUL bytes take part.
    EXPECT_EQ(ImmutableString::fromView("a\0b", 3).compare(StringView("a\0c", 3)), -1);
}

TEST(ImmutableString, SearchAndSubstring) {
    ImmutableString s("hello, world");
    EXPECT_EQ(s.find("o"), 4);
    // The second argument is the first position to try, so the match at 4 is passed over for the
    // one at 8.
    EXPECT_EQ(s.find("o", 5), 8);
    EXPECT_EQ(s.find("world"), 7);
    EXPECT_EQ(s.find("world", 8), -1);
    EXPECT_EQ(s.find("", 3), 3);
    // The text has 12 characters, so position 12 is its end and an empty needle still matches
    // there; 13 lies outside.
    EXPECT_EQ(s.find("", 12), 12);
    EXPECT_EQ(s.find("", 13), -1);
    EXPECT_EQ(s.find("a much longer needle than the text"), -1);
    // The argument is a set of characters, not a substring: the comma at 5 comes before the space
    // at 6.
    EXPECT_EQ(s.findFirstOf(", "), 5);
    EXPECT_EQ(s.findFirstOf("xyz"), -1);
    EXPECT_EQ(s.findFirstOf(""), -1);
    EXPECT_EQ(s.findFirstOf("h", 12), -1);
    EXPECT_EQ(s.findLastChar('o'), 8);
    // The second argument is the last position looked at, inclusive. 7 excludes the match at 8 and
    // leaves 4, and 0 looks at the first character only.
    EXPECT_EQ(s.findLastChar('o', 7), 4);
    EXPECT_EQ(s.findLastChar('h', 0), 0);
    EXPECT_EQ(s.findLastChar('q'), -1);
    EXPECT_EQ(ImmutableString().findLastChar('a'), -1);

    EXPECT_EQ(s.substring(7), "world");
    EXPECT_EQ(s.substring(0, 5), "hello");
    // A length past the end is cut to what is left, here 5 of the 100 asked for.
    EXPECT_EQ(s.substring(7, 100), "world");
    EXPECT_EQ(s.substring(11, 1), "d");
    EXPECT_EQ(s.substring(4, 0).block(), nullptr);
}

// A suffix shares the block and keeps it alive; it ends where the text
// ends, so its characters stay terminated.
TEST(ImmutableString, SharedSuffix) {
    ImmutableString s("hello, world");
    // Points 7 characters into the same block instead of copying, so data() and the start of the
    // block differ from here on.
    ImmutableString suffix = s.sharedSuffix(7);
    EXPECT_EQ(suffix, "world");
    EXPECT_EQ(suffix.block(), s.block());
    EXPECT_EQ(s.refCount(), 2);
    EXPECT_EQ(std::string(suffix.c_str()), "world");
    EXPECT_EQ(s.sharedSuffix(0).data(), s.data());
    EXPECT_EQ(s.sharedSuffix(12).block(), nullptr);
    EXPECT_EQ(s.sharedSuffix(99).block(), nullptr);
    // Static text has no block to share, so the suffix is just a pointer further into the literal.
    EXPECT_EQ(ImmutableString::fromStaticCString("literal").sharedSuffix(3), "eral");
    s.clear();
    EXPECT_EQ(suffix.refCount(), 1);
    EXPECT_EQ(suffix, "world");
    // Sole owner of the block: a new text reuses it from its start.
    suffix.assign("hello, there");
    // The new text has 12 characters, as many as the original. Writing at the suffix's old offset
    // of 7 would leave room for only 5.
    EXPECT_EQ(suffix, "hello, there");
    EXPECT_EQ(std::string(suffix.c_str()), "hello, there");
}

TEST(ImmutableString, CaseConversion) {
    // In each row the output has as many bytes as the input. The row ending in a lone 0xC3 checks
    // that the first byte of a pair is left alone when the text stops before its second.
    struct Case {
        const char* in;
        const char* lower;
        const char* upper;
    } cases[] = {
        {"Hello World 123", "hello world 123", "HELLO WORLD 123"},
        // a-grave, e-acute, o-tilde: o-tilde has no mapping.
        {"\xC3\xA0\xC3\xA9\xC3\xB5", "\xC3\xA0\xC3\xA9\xC3\xB5", "\xC3\x80\xC3\x89\xC3\xB5"},
        // y-diaeresis becomes U+0178 (same two-byte length).
        {"\xC3\xBF", "\xC3\xBF", "\xC5\xB8"},
        {"\xC5\xB8", "\xC3\xBF", "\xC5\xB8"},
        // OE ligature.
        {"\xC5\x92\xC5\x93", "\xC5\x93\xC5\x93", "\xC5\x92\xC5\x92"},
        // Invalid bytes and unmapped letters pass through.
        {"A\xFF\xC3", "a\xFF\xC3", "A\xFF\xC3"},
        {"\xD0\x96", "\xD0\x96", "\xD0\x96"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImmutableString(c.in).toLower(), c.lower) << c.in;
        EXPECT_EQ(ImmutableString(c.in).toUpper(), c.upper) << c.in;
    }
    // The ASCII variant leaves bytes above 0x7F alone, so the two-byte letter stays as it was.
    EXPECT_EQ(StringView("AbC\xC3\x80").toLowerAscii(), "abc\xC3\x80");
}

TEST(ImmutableString, PrintfFormatting) {
    ImmutableString s;
    EXPECT_TRUE(ImmutableString::setFormatted(s, "%d-%s", 42, "x"));
    EXPECT_EQ(s, "42-x");

    // 300 characters take the second pass.
    std::string expected(300, 'q');
    EXPECT_TRUE(ImmutableString::setFormatted(s, "%s", expected.c_str()));
    EXPECT_EQ(s.length(), 300u);
    EXPECT_EQ(s.sv(), expected);
    EXPECT_EQ(s.c_str()[300], 0);

    // The boundary of the stack buffer.
    for (size_t n : {254u, 255u, 256u, 257u}) {
        // A terminator adds one byte, so 255 characters need 256 bytes and 256 need 257. The
        // lengths on both sides catch a result cut short by one.
        std::string text(n, 'z');
        ImmutableString t = jx::formatString("%s", text.c_str());
        EXPECT_EQ(t.sv(), text) << n;
    }
}

TEST(ImmutableString, IntegersToText) {
    // The smallest value has no positive counterpart in int32_t, so simply negating it before
    // taking digits would overflow.
    EXPECT_EQ(ImmutableString::fromInt(std::numeric_limits<int32_t>::min()), "-2147483648");
    EXPECT_EQ(ImmutableString::fromInt(std::numeric_limits<int32_t>::max()), "2147483647");
    EXPECT_EQ(ImmutableString::fromUInt(4294967295u), "4294967295");
    EXPECT_EQ(ImmutableString::fromUInt64(18446744073709551615ull), "18446744073709551615");
    // Every digit count and the pair boundaries agree with printf.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        // A signed right shift by 0 to 31 bits mixes long and short numbers of both signs; without
        // it nearly all would have nine or ten digits. A shift of 31 leaves 0 or -1.
        int32_t v = static_cast<int32_t>(rng()) >> (rng() % 32);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d", v);
        ASSERT_EQ(ImmutableString::fromInt(v), buf);
    }
    for (int v : {0, 5, 9, 10, 99, 100, 101, -1, -10, -100}) {
        EXPECT_EQ(ImmutableString::fromInt(v), std::to_string(v).c_str());
    }
}

TEST(ImmutableString, DoublesToText) {
    // Copies the bits unchanged, so the sign, the quiet bit and the payload of a NaN are exactly
    // those written in the table.
    auto nanWithBits = [](uint64_t bits) { return std::bit_cast<double>(bits); };
    // Six significant digits are kept, so 1234567 rounds to 1.23457e+06. Exponent form starts at
    // 1e6 and below 0.0001. For NaNs, bit 51 separates quiet from signaling, and a negative quiet
    // NaN prints (ind) only when the rest of its payload is zero: adding the lowest bit turns it
    // into plain -nan.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {1e6, "1e+06"},
        {-0.0, "-0"},
        {0.0, "0"},
        {123456, "123456"},
        {1234567, "1.23457e+06"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-2.5, "-2.5"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {nanWithBits(0x7FF8000000000000ull), "nan"},
        {nanWithBits(0xFFF8000000000000ull), "-nan(ind)"},
        {nanWithBits(0xFFF8000000000001ull), "-nan"},
        {nanWithBits(0x7FF8000000000001ull), "nan"},
        {nanWithBits(0x7FF0000000000001ull), "nan(snan)"},
        {nanWithBits(0xFFF0000000000001ull), "-nan(snan)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ImmutableString::fromDouble(c.value), c.text) << c.text;

    // Finite values follow %g.
    std::mt19937_64 rng(11);
    for (int i = 0; i < 2000; ++i) {
        // A whole number from -1000000 to 999999 is scaled by a power of two from -60 to 59, which
        // gives both signs and values in fixed as well as exponent form.
        double v =
            std::ldexp(static_cast<double>(rng() % 2000000) - 1000000.0, static_cast<int>(rng() % 120) - 60);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", v);
        ASSERT_EQ(ImmutableString::fromDouble(v), buf) << v;
    }
}

TEST(ImmutableString, ConcurrentCopiesKeepTheCount) {
    ImmutableString shared("shared across threads");
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&shared] {
                for (int i = 0; i < 20000; ++i) {
                    // Each round takes two references and releases both, so a single lost update
                    // among the threads would leave a final count other than 1.
                    ImmutableString copy = shared;
                    ImmutableString other;
                    other = copy;
                }
            });
        // The count is steady only once all threads have ended. They also use shared by reference,
        // so it must not go away before this.
        for (auto& th : threads) th.join();
    }
    EXPECT_EQ(shared.refCount(), 1);

    // The last release may happen on any thread; the block is freed exactly once.
    ImmutableString last("released by whichever thread finishes last");
    std::vector<std::thread> owners;
    // Each thread owns a reference through its captured copy, unlike the loop above, where all
    // threads copy from one string.
    for (int t = 0; t < 4; ++t)
        owners.emplace_back([copy = last]() mutable {
            for (int i = 0; i < 5000; ++i) {
                ImmutableString again = copy;
                copy = again;
            }
        });
    // Drops this thread's reference while the others may still be running, so who releases last is
    // left to chance.
    last.clear();
    for (auto& th : owners) th.join();
}

} // namespace
