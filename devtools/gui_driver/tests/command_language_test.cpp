// The command language's words, options, numbers and names, and the JSON
// string writer.
#include <gtest/gtest.h>

#include <string>

#include "devtools/gui_driver/command_language.h"

namespace qv {
namespace {

// data() may be null when nothing was appended, and a std::string must not be built from null. The
// result ends at the first zero byte or the length, whichever the constructor is given, so the
// length is passed.
std::string json(jx::StringView text, bool quoted = true) {
    jx::ByteBuffer out;
    appendJsonString(out, text, quoted);
    return std::string(out.data() ? out.data() : "", size_t(out.length()));
}

TEST(CommandLanguage, JsonStringsEscapeAndReplaceInvalidUtf8) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"\t\"\x01", "\"\\t\\\"\\u0001\""},
        {"\x08\x0c\n\r\\", "\"\\b\\f\\n\\r\\\\\""},
        {"\x7f\xc3\xa9", "\"\x7f\xc3\xa9\""},
        {"", "\"\""},
        {"\xc3\x28", "\"\\ufffd(\""},
        {"\xe2\x82", "\"\\ufffd\\ufffd\""},
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"\xf0\x9f\x98\x80!", "\"\xf0\x9f\x98\x80!\""},
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json(c.in), c.out) << c.in;
    EXPECT_EQ(json(jx::StringView(nullptr)), "\"\"");
    EXPECT_EQ(json("a\"b", false), "a\\\"b");
}

// nextWord consumes the view it is given, so successive calls walk the line. The option cases fix
// that keys ignore case, the first duplicate wins, an unclosed quote hides everything after it,
// and an option may follow a closing quote directly.
TEST(CommandLanguage, WordsAndOptions) {
    jx::StringView text = "  one\ttwo  ";
    EXPECT_EQ(nextWord(text).sv(), "one");
    EXPECT_EQ(nextWord(text).sv(), "two");
    EXPECT_TRUE(nextWord(text).empty());
    EXPECT_TRUE(text.empty());

    const struct {
        const char* args;
        const char* key;
        bool found;
        const char* value;
    } cases[] = {
        {"by=text val=\"Save As\" nth=2", "val", true, "Save As"},
        {"by=text val=\"Save As\" nth=2", "NTH", true, "2"},
        {"val=\"Save As nth=2", "val", false, ""},
        {"val=\"Save As nth=2", "nth", false, ""},
        {"id=a id=b", "id", true, "a"},
        {"word x=y", "x", true, "y"},
        {"id=", "id", true, ""},
        {"ids=3 id", "id", false, ""},
        {"a=\"q\"id=5", "id", true, "5"},
    };
    for (const auto& c : cases) {
        // The flag is needed because "id=" and a missing id both return an empty value.
        bool found = false;
        EXPECT_EQ(findOption(c.args, c.key, &found).sv(), c.value) << c.args << " " << c.key;
        EXPECT_EQ(found, c.found) << c.args << " " << c.key;
    }
}

// Reading stops at the first character that isn't a digit. The last two words differ by one
// leading zero, and the longer gives 0 because its final 1 lies beyond the length that is read.
TEST(CommandLanguage, Numbers) {
    const struct {
        const char* word;
        int64_t value;
    } cases[] = {{"12", 12},
                 {"-3", -3},
                 {"+4", 4},
                 {"12abc", 12},
                 {"abc", 0},
                 {"", 0},
                 {"4294967295", 4294967295LL},
                 {"0000000000000000000000000000001", 1},
                 {"00000000000000000000000000000001", 0}};
    for (const auto& c : cases) EXPECT_EQ(parseDriverInteger(c.word), c.value) << c.word;
    // The 64-bit result keeps the full unsigned 32-bit range, so the cast loses nothing.
    EXPECT_EQ(uint32_t(parseDriverInteger("4294967295")), 0xFFFFFFFFu);
}

// An exponent without digits is dropped, so "2e+" is 2, and "0x10" stops at the x. Values too
// large for a float are clamped to the largest finite one with their sign, so no infinity or NaN
// comes out of these words.
TEST(CommandLanguage, RealNumbersAreDecimalOnly) {
    const struct {
        const char* word;
        float value;
    } cases[] = {{"-2.5e1x", -25.0f},
                 {"x", 0.0f},
                 {"", 0.0f},
                 {"1.5", 1.5f},
                 {"+.5", 0.5f},
                 {"-3.", -3.0f},
                 {"2e", 2.0f},
                 {"2e+", 2.0f},
                 {"2E-1", 0.2f},
                 {"inf", 0.0f},
                 {"-infinity", 0.0f},
                 {"nan", 0.0f},
                 {"0x10", 0.0f},
                 {".", 0.0f},
                 {"-", 0.0f},
                 {"1e99", 3.40282347e38f},
                 {"-1e400", -3.40282347e38f},
                 {"1e-400", 0.0f},
                 {"1,5", 1.0f},
                 {"0000000000000000000000000000001.5", 1.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(parseDriverReal(c.word), c.value) << c.word;
}

// Letters, digits and function keys have consecutive codes: "a" is 69 and "z" is 69 + 25 = 94,
// "f1" is 37 and "F12" is 37 + 11 = 48. Unknown names give 0, as does "f01" with its leading zero.
TEST(CommandLanguage, KeyModifierAndButtonNames) {
    const struct {
        const char* word;
        int32_t code;
    } keys[] = {{"A", 69},   {"a", 69},      {"z", 94},        {"Z", 94},    {"0", 59},        {"9", 68},
                {"esc", 10}, {"ESCAPE", 10}, {"return", 11},   {"f1", 37},   {"F12", 48},      {"f13", 0},
                {"f0", 0},   {"f01", 0},     {"+", 26},        {"plus", 26}, {"~", 36},        {"`", 36},
                {"\\", 35},  {"space", 13},  {"nosuchkey", 0}, {"", 0},      {"pagedown", 24}, {"'", 31}};
    for (const auto& k : keys) EXPECT_EQ(parseKeyName(k.word), k.code) << k.word;

    // The bits are combined: ctrl 1 and shift 2 make 3. Unknown words and empty pieces between
    // separators add nothing and don't spoil the rest.
    const struct {
        const char* word;
        int32_t bits;
    } mods[] = {{"ctrl+shift", 3}, {"CTRL|Shift", 3}, {"shift+ctrl+", 3}, {"ctrl+bogus", 1},
                {"meta", 8},       {"cmd", 8},        {"super", 8},       {"", 0},
                {"alt", 4},        {"++|", 0}};
    for (const auto& m : mods) EXPECT_EQ(parseModifiers(m.word), m.bits) << m.word;

    EXPECT_EQ(parseButton("left"), 1);
    EXPECT_EQ(parseButton("middle"), 2);
    EXPECT_EQ(parseButton("RIGHT"), 3);
    // Unlike keys, an unknown or empty button name has no error value but counts as left.
    EXPECT_EQ(parseButton("other"), 1);
    EXPECT_EQ(parseButton(""), 1);
}

} // namespace
} // namespace qv
