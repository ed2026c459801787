/*
 * Pins QVID hashes to fixed numbers and checks that literals, views, ImmutableStrings and hashes
 * continued from a first byte agree.
 */
#include "base/text_id.h"

#include <gtest/gtest.h>

namespace {

struct IdCase {
    const char* text;
    uint32_t id;
};

TEST(TextId, KnownIds) {
    const IdCase cases[] = {
        {"", 0u},
        {"a", 0xe40c292cu},
        {"T", 0xd10c0b43u},
        {"\xC3\xA9", 0x3cfa68c1u}, // e-acute: bytes >= 0x80 are sign-extended
        {"QVWidget", 0xfb821882u},
    };
    // The empty text has the reserved id 0, although hashing zero bytes simply returns the seed.
    for (const auto& c : cases) EXPECT_EQ(QVID(c.text).value, c.id) << c.text;
}

TEST(TextId, ContinueHashMatchesWholeText) {
    const char* texts[] = {"QVWidget", "ab", "\xC3\xA9t\xC3\xA9", "x"};
    for (const char* t : texts) {
        uint32_t first = jx::hashBytesFnv1a(t, 1, jx::kFnvOffsetBasis);
        // The first byte is hashed separately, then the second is passed by value with a pointer
        // to the rest. For "x" the second is the NUL, so the pointer is null and the seed comes
        // back unchanged.
        EXPECT_EQ(QVID::continueHash(t[1], t[1] ? t + 2 : nullptr, first), QVID(t).value) << t;
    }
    EXPECT_EQ(QVID::continueHash(0, "rest", 1234u), 1234u);
    EXPECT_EQ(jx::hashBytesFnv1a("abc", 0, 77u), 77u);
}

TEST(TextId, RunTimeTextsMatchLiterals) {
    // Text read at run time (with bytes past the id's end) hashes like the literal.
    jx::ImmutableString source("QVWidget.extra");
    EXPECT_EQ(QVID(source.substring(0, 8)), QVID("QVWidget"));
    EXPECT_EQ(QVID(jx::StringView(source.data(), 8)), QVID("QVWidget"));
    EXPECT_EQ(QVID(jx::ImmutableString()).value, 0u);
    EXPECT_EQ(QVID(jx::ImmutableString::fromStaticCString("\xC3\xA9")).value, 0x3cfa68c1u);
    EXPECT_EQ(QVID(static_cast<const char*>(nullptr)).value, 0u);
    static_assert(QVID(jx::StringView("T")).value == 0xd10c0b43u);
}

} // namespace
