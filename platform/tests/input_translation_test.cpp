/*
 * Checks with tables of edge values how platform keys, modifier bits and UTF-8 text input are
 * turned into what the framework expects.
 */
#include "platform/input_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qv::platform;

// The pairs sit at the ends of runs with a fixed shift: 1 and 85 move up by 9, 94 and 108 by 1.
// Codes outside the table, negative ones included, give 0.
TEST(InputTranslation, PlatformKeysToFrameworkKeys) {
    struct Case {
        int32_t platform, framework;
    } cases[] = {{0, 0},  {1, 10}, {85, 94}, {86, 3},  {87, 4},    {88, 1},  {89, 2}, {90, 5},
                 {91, 6}, {92, 7}, {93, 8},  {94, 95}, {108, 109}, {109, 0}, {-1, 0}, {255, 0}};
    for (const Case& c : cases) EXPECT_EQ(mapPlatformKey(c.platform), c.framework) << c.platform;
}

// Two platform bits can share one framework bit: 0x1 and 0x2 both give 0x4, 0x40 and 0x80 both
// 0x8. 0x100 has no counterpart, so all nine bits together give 0xF.
TEST(InputTranslation, ModifierPairsMergeIntoFrameworkBits) {
    struct Case {
        int32_t platform, framework;
    } cases[] = {{0x18, 0x3}, {0x1, 0x4}, {0x80, 0x8},  {0x2, 0x4}, {0x24, 0x3},
                 {0x40, 0x8}, {0x100, 0}, {0x1FF, 0xF}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(mapModifiers(c.platform), c.framework) << std::hex << c.platform;
}

// Control characters and the private use range U+E000 to U+F8FF are refused; 0x20 and 0xF900 are
// the first characters accepted after them.
TEST(InputTranslation, CharacterFilter) {
    EXPECT_FALSE(isPostableCharacter(0x07));
    EXPECT_FALSE(isPostableCharacter(0x1F));
    EXPECT_FALSE(isPostableCharacter(0x7F));
    EXPECT_FALSE(isPostableCharacter(0xE000));
    EXPECT_FALSE(isPostableCharacter(0xF8FF));
    EXPECT_TRUE(isPostableCharacter(0x20));
    EXPECT_TRUE(isPostableCharacter(0xE9));
    EXPECT_TRUE(isPostableCharacter(0xF900));
}

std::vector<uint32_t> decode(const std::string& s) {
    std::vector<uint32_t> out;
    decodeTextInput(s.data(), s.size(), [&](uint32_t c) { out.push_back(c); });
    return out;
}

TEST(InputTranslation, TextInputDecodingSkipsBrokenBytesAlone) {
    EXPECT_EQ(decode("a\xC3\xA9"), (std::vector<uint32_t>{0x61, 0xE9}));
    EXPECT_EQ(decode("a\xE2\x82\xAC"), (std::vector<uint32_t>{0x61, 0x20AC}));
    EXPECT_EQ(decode("\xF0\x9F\x98\x80"), (std::vector<uint32_t>{0x1F600}));
    // A truncated three-byte sequence at the end: the lead is skipped, then
    // the lone continuation byte is skipped too.
    EXPECT_EQ(decode("a\xE2\x82"), (std::vector<uint32_t>{0x61}));
    EXPECT_EQ(decode("\x80x"), (std::vector<uint32_t>{'x'}));
    EXPECT_TRUE(decode("").empty());
}

} // namespace
