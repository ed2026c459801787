/*
 * Covers ASCII case folding and search, the case table for accented letters, UTF-8 decoding,
 * encoding and stepping, and conversion between UTF-8 and UTF-16. Malformed input is treated
 * differently by layer, and the tests fix each rule. utf8Decode returns 0xFFFF and leaves the
 * cursor where it was, so its caller must do the skipping. utf8Step also reports 0xFFFF but moves
 * on, and the UTF-16 conversions write U+FFFD instead.
 */
#include "base/text_functions.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf16.h"

using jx::ImmutableString;
using jx::StringView;

namespace {

TEST(TextFunctions, CaseInsensitiveComparison) {
    EXPECT_TRUE(jx::equalsIgnoreCase("Hello", "hELLO"));
    EXPECT_FALSE(jx::equalsIgnoreCase("Hello", "Hell"));
    EXPECT_FALSE(jx::equalsIgnoreCase("\xC3\x80", "\xC3\xA0")); // only ASCII folds
    EXPECT_TRUE(jx::equalsIgnoreCase("", ""));
    // The bare literal is measured up to its first NUL, giving length 1, while the explicit view
    // has length 3 and includes the NUL.
    EXPECT_FALSE(StringView::equals("a\0b", StringView("a\0b", 3)));
    EXPECT_TRUE(StringView::equals(StringView("a\0b", 3), StringView("a\0b", 3)));

    EXPECT_TRUE(StringView::endsWithIgnoreCase("image.PNG", ".png"));
    EXPECT_TRUE(StringView::endsWithIgnoreCase("x", ""));
    EXPECT_FALSE(StringView::endsWithIgnoreCase("png", ".png"));
    EXPECT_FALSE(StringView::endsWithIgnoreCase("image.jpg", ".png"));

    const char* text = "The Quick Brown";
    EXPECT_EQ(jx::findIgnoreCase(text, "quick"), text + 4);
    EXPECT_EQ(jx::findIgnoreCase(text, "BROWN"), text + 10);
    EXPECT_EQ(jx::findIgnoreCase(text, "browns"), nullptr);
    EXPECT_EQ(jx::findIgnoreCase(text, "fox"), nullptr);
    EXPECT_EQ(jx::findIgnoreCase(text, ""), text);
    // A null needle counts as empty and matches at the start, whereas a null text gives null.
    EXPECT_EQ(jx::findIgnoreCase(text, nullptr), text);
    EXPECT_EQ(jx::findIgnoreCase(nullptr, "a"), nullptr);
    const char* overlap = "aaab";
    // The attempt at offset 0 matches "aa" and then fails on the third character. The search must
    // resume at offset 1, not behind the part already matched.
    EXPECT_EQ(jx::findIgnoreCase(overlap, "AAB"), overlap + 1);

    EXPECT_EQ(jx::cStringLength(nullptr), 0u);
    EXPECT_EQ(jx::cStringLength("abc"), 3u);
    EXPECT_EQ(jx::cStringCompareN("abcx", "abcy", 3), 0);
    EXPECT_LT(jx::cStringCompareN("abcx", "abcy", 4), 0);

    EXPECT_TRUE(StringView("-.5").looksNumeric());
    // Only the start is judged, so trailing text does no harm. A minus and a point may come before
    // the first digit, but a plus or a space may not.
    EXPECT_TRUE(StringView("12 a").looksNumeric());
    EXPECT_FALSE(StringView("+1").looksNumeric());
    EXPECT_FALSE(StringView("-").looksNumeric());
    EXPECT_FALSE(StringView(" 1").looksNumeric());
}

TEST(TextFunctions, CodepointCaseTable) {
    // Every mapped pair round-trips; the unmapped Latin-1 letters stay.
    int mapped = 0;
    // The range holds 31 codepoints. Eight have no mapping, the ones listed after the loop, which
    // leaves the 23 counted here.
    for (uint32_t cp = 192; cp <= 222; ++cp) {
        uint32_t lower = jx::codepointToLower(cp);
        if (lower != cp) {
            EXPECT_EQ(lower, cp + 32);
            EXPECT_EQ(jx::codepointToUpper(lower), cp);
            ++mapped;
        } else {
            // A gap has to hold in both directions: 195 has no lower form, so 195 + 32 = 227 must
            // not map up to it either.
            EXPECT_EQ(jx::codepointToUpper(cp + 32), cp + 32) << cp;
        }
    }
    EXPECT_EQ(mapped, 23);
    for (uint32_t cp : {195u, 204u, 208u, 210u, 213u, 221u, 222u, 215u})
        EXPECT_EQ(jx::codepointToLower(cp), cp);
    EXPECT_EQ(jx::codepointToUpper(247u), 247u); // division sign
    EXPECT_EQ(jx::codepointToLower(338u), 339u);
    // This pair lies outside the +32 rule, so adding or subtracting 32 cannot replace the table.
    EXPECT_EQ(jx::codepointToUpper(255u), 376u);
    EXPECT_EQ(jx::codepointToLower(376u), 255u);
    EXPECT_EQ(jx::codepointToLower('A'), uint32_t('A')); // ASCII is not handled here
}

TEST(Utf8, Decode) {
    struct Case {
        const char* bytes;
        size_t length;
        uint32_t value;
        size_t consumed;
    } cases[] = {
        {"A", 1, 'A', 1},
        {"\xC3\xA9", 2, 0xE9, 2},
        {"\xE2\x82\xAC", 3, 0x20AC, 3},
        {"\xF0\x9F\x8E\xB9", 4, 0x1F3B9, 4},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF, 4},
        {"\xFF", 1, 0xFFFF, 0},
        {"\x80", 1, 0xFFFF, 0},         // continuation as lead
        {"\xC0\x80", 2, 0xFFFF, 0},     // overlong
        {"\xE0\x9F\xBF", 3, 0xFFFF, 0}, // overlong three-byte
        {"\xED\xA0\x80", 3, 0xFFFF, 0}, // surrogate
        {"\xF4\x90\x80\x80", 4, 0xFFFF, 0},
        {"\xF8\x88\x80\x80\x80", 5, 0xFFFF, 0},
        {"\xE2\x82", 2, 0xFFFF, 0},     // cut by the end
        {"\xE2\x28\xA1", 3, 0xFFFF, 0}, // bad continuation
        {"\0", 1, 0, 1},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const char* cursor = c.bytes;
        EXPECT_EQ(jx::utf8Decode(cursor, c.bytes + c.length), c.value)
            << int(static_cast<unsigned char>(c.bytes[0]));
        // The value alone is ambiguous: a NUL byte and empty input both decode to 0, and only the
        // cursor, moved by 1 or by 0, tells them apart.
        EXPECT_EQ(static_cast<size_t>(cursor - c.bytes), c.consumed);
    }
}

TEST(Utf8, LengthStepAndEncode) {
    const char text[] = "\x41\xC3\xA9\xFF\x42";
    // Five bytes make four units: A, the two-byte e-acute, the stray 0xFF counted as one, and B.
    EXPECT_EQ(jx::utf8Length(text, 5), 4u);
    EXPECT_EQ(jx::utf8Length("ab\0cd", 5), 2u); // a NUL ends the count
    // A sequence cut short counts byte by byte, not as one character.
    EXPECT_EQ(jx::utf8Length("\xE2\x82", 2), 2u);

    int32_t pos = 0;
    std::vector<uint32_t> seen;
    while (pos < 5) seen.push_back(jx::utf8Step(text, pos, 5));
    // The bad byte yields 0xFFFF and still advances by one; without that the loop would never end.
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x41, 0xE9, 0xFFFF, 0x42}));
    EXPECT_EQ(pos, 5);

    struct EncodeCase {
        uint32_t cp;
        const char* bytes;
    } enc[] = {{0x24, "\x24"},
               {0xE9, "\xC3\xA9"},
               {0x20AC, "\xE2\x82\xAC"},
               {0xD800, "\xED\xA0\x80"},
               {0x1F3B9, "\xF0\x9F\x8E\xB9"},
               {0x110000, "\xEF\xBF\xBF"}};
    // The encoder accepts a surrogate and writes its three bytes, which utf8Decode refuses. A
    // value above 0x10FFFF comes out as the bytes of 0xFFFF.
    for (const auto& e : enc) {
        char out[4];
        int n = jx::utf8Encode(e.cp, out);
        // The length comes from n because out has room for four bytes and no terminator.
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), e.bytes) << e.cp;
    }
    // Encode and decode agree on every scalar value.
    for (uint32_t cp = 1; cp <= 0x10FFFF; cp += (cp < 0x1000 ? 1 : 97)) {
        // Surrogates are left out because they can be encoded but not decoded again.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        char out[4];
        int n = jx::utf8Encode(cp, out);
        const char* cursor = out;
        ASSERT_EQ(jx::utf8Decode(cursor, out + n), cp);
        ASSERT_EQ(cursor, out + n);
    }
}

TEST(Utf8, Boundaries) {
    // a, e-acute, euro, note, b
    const char text[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9"
                        "b";
    // That is 1 + 2 + 3 + 4 + 1 bytes. The final b sits in its own literal because a hex escape
    // would otherwise swallow it as another digit.
    const int32_t length = 11;
    std::vector<int32_t> forward;
    for (int32_t pos = 0; pos < length;) {
        jx::utf8Next(text, pos, length);
        forward.push_back(pos);
    }
    EXPECT_EQ(forward, (std::vector<int32_t>{1, 3, 6, 10, 11}));
    std::vector<int32_t> backward;
    for (int32_t pos = length; pos > 0;) {
        jx::utf8StepBack(text, pos);
        backward.push_back(pos);
    }
    EXPECT_EQ(backward, (std::vector<int32_t>{10, 6, 3, 1, 0}));
    int32_t zero = 0;
    // Stepping back from 0 stays at 0, just as stepping forward from the end stays at the end.
    jx::utf8StepBack(text, zero);
    EXPECT_EQ(zero, 0);
    int32_t end = length;
    jx::utf8Next(text, end, length);
    EXPECT_EQ(end, length);
    // Runs of continuation bytes move at most four bytes per step.
    const char cont[] = "\x80\x80\x80\x80\x80\x80";
    int32_t p = 6;
    jx::utf8StepBack(cont, p);
    // Without a lead byte to stop at, the step gives up after four: 6 - 4 = 2.
    EXPECT_EQ(p, 2);
    p = 0;
    jx::utf8Next(cont, p, 6);
    EXPECT_EQ(p, 4);
}

TEST(Utf16, RoundTrips) {
    struct Case {
        const char* utf8;
        std::u16string wide;
    } cases[] = {
        {"plain", u"plain"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x8E\xB9", u"\U0001F3B9"},
    };
    for (const auto& c : cases) {
        // The note lies above U+FFFF, so its four UTF-8 bytes become a surrogate pair, two units
        // in the wide text.
        EXPECT_EQ(jx::utf8ToWide(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(jx::wideToUtf8(c.wide.c_str()), c.utf8);
    }
    // A text longer than any small buffer.
    std::string long8;
    std::u16string long16;
    for (int i = 0; i < 1500; ++i) {
        long8 += "\xD0\x96";
        long16 += u'\u0416';
    }
    // 1500 two-byte letters make 3000 bytes on one side and 1500 units on the other.
    EXPECT_EQ(jx::utf8ToWide(long8), long16);
    EXPECT_EQ(jx::wideToUtf8(long16.c_str()).sv(), long8);
}

TEST(Utf16, MalformedInputIsReplaced) {
    EXPECT_EQ(jx::utf8ToWide("a\xFF"
                             "b"),
              u"a\uFFFDb");
    // Each byte of a truncated or forbidden sequence gets its own U+FFFD: two here, three for the
    // encoded surrogate below.
    EXPECT_EQ(jx::utf8ToWide("\xE2\x82"), u"\uFFFD\uFFFD");
    EXPECT_EQ(jx::utf8ToWide("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(jx::utf8ToWide(StringView("a\0b", 3)), std::u16string(u"a\0b", 3)); // explicit length
    const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00, 0};
    // Both lone halves are replaced, the high one followed by a plain letter and the low one with
    // no high half before it.
    EXPECT_EQ(jx::wideToUtf8(lone), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

TEST(Utf16, IntoExistingTargets) {
    std::u16string target = u"old contents that are long";
    const char16_t* storage = target.data();
    EXPECT_TRUE(jx::utf8ToWideInto("new", target));
    EXPECT_EQ(target, u"new");
    // The new text is shorter than the old, so writing it must not reallocate.
    EXPECT_EQ(target.data(), storage); // storage reused
    EXPECT_TRUE(jx::utf8ToWideInto(StringView(), target));
    EXPECT_TRUE(target.empty());

    ImmutableString s("keep");
    EXPECT_TRUE(jx::wideToUtf8Into(u"fresh", s));
    EXPECT_EQ(s, "fresh");
    EXPECT_TRUE(jx::wideToUtf8Into(nullptr, s));
    EXPECT_EQ(s.data(), jx::kEmptyText);
    // Refilled first, so that the next call has something to clear.
    s = "x";
    EXPECT_TRUE(jx::wideToUtf8Into(u"", s));
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(jx::wideToUtf8(static_cast<const char16_t*>(nullptr)).data(), jx::kEmptyText);
    EXPECT_TRUE(jx::utf8ToWide("").empty());
}

} // namespace
