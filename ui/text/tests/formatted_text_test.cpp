#include "ui/text/formatted_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

struct Parsed {
    std::string display;
    std::vector<FormattedRun> runs;
    // The style of the run that covers a display offset.
    FormattedStyle at(int32_t offset) const {
        for (const FormattedRun& r : runs)
            if (offset >= r.start && offset < r.end) return r.style;
        ADD_FAILURE() << "no run covers " << offset;
        return {};
    }
};

Parsed parse(uint32_t format, std::string_view text) {
    jx::StringBuilder display;
    Parsed p;
    EXPECT_TRUE(parseFormattedText(format, jx::StringView(text), display, p.runs));
    p.display = std::string(display.view().sv());
    // Runs always follow each other without gaps over the whole display text.
    int32_t at = 0;
    for (const FormattedRun& r : p.runs) {
        EXPECT_EQ(r.start, at) << text;
        EXPECT_LT(r.start, r.end) << text;
        at = r.end;
    }
    EXPECT_EQ(size_t(at), p.display.size()) << text;
    return p;
}

FormattedStyle colour(uint32_t c) {
    FormattedStyle s;
    s.hasColour = 1;
    s.colour = c;
    return s;
}

FormattedStyle flags(bool bold, bool italic, bool underline = false, bool strike = false) {
    FormattedStyle s;
    s.bold = bold, s.italic = italic, s.underline = underline, s.strikethrough = strike;
    return s;
}

// One case: the input, the display text, and the style at one offset of it.
struct Case {
    uint32_t format;
    const char* input;
    const char* display;
    int32_t offset;
    FormattedStyle style;
};

class FormattedCases : public ::testing::TestWithParam<Case> {};

TEST_P(FormattedCases, DisplayAndStyle) {
    const Case& c = GetParam();
    const Parsed p = parse(c.format, c.input);
    EXPECT_EQ(p.display, c.display);
    if (c.offset >= 0) {
        EXPECT_EQ(p.at(c.offset), c.style) << c.input;
    }
}

FormattedStyle boldColour(uint32_t c) {
    FormattedStyle s = colour(c);
    s.bold = 1;
    return s;
}

const Case kCases[] = {
    // Minecraft codes.
    {kTextFormatMinecraft,
     "\xC2\xA7"
     "cAB",
     "AB", 1, colour(0xFF5555FF)},
    {kTextFormatMinecraft,
     "\xC2\xA7l\xC2\xA7"
     "aG",
     "G", 0, colour(0xFF55FF55)},
    {kTextFormatMinecraft, "\xC2\xA7zq", "\xC2\xA7zq", 2, {}},
    {kTextFormatMinecraft,
     "\xC2\xA7"
     "Cx",
     "x", 0, colour(0xFF5555FF)},
    {kTextFormatMinecraft, "ab\xC2\xA7", "ab\xC2\xA7", 2, {}},
    {kTextFormatMinecraft, "\xC2\xA7l\xC2\xA7ob\xC2\xA7rn", "bn", 1, {}},
    {kTextFormatMinecraft, "\xC2\xA7n\xC2\xA7mu", "u", 0, flags(false, false, true, true)},
    {kTextFormatMinecraft, "\xC2\xA7kk\xC3\xA9", "k\xC3\xA9", 1, {}},
    // BBCode.
    {kTextFormatBbcode, "[b]x[/b]", "x", 0, flags(true, false)},
    {kTextFormatBbcode, "[color=red]r", "r", 0, colour(0xFF0000FF)},
    {kTextFormatBbcode, "[COLOR=ReD]r", "r", 0, colour(0xFF0000FF)},
    {kTextFormatBbcode, "[color=#A1b2C3]h", "h", 0, colour(0xFFC3B2A1)},
    {kTextFormatBbcode, "[color=#abc]h", "[color=#abc]h", 0, {}},
    {kTextFormatBbcode, "#abc", "#abc", 0, {}},
    {kTextFormatBbcode, "[color]c", "[color]c", 0, {}},
    {kTextFormatBbcode, "[color=nope]c", "[color=nope]c", 0, {}},
    {kTextFormatBbcode, "[/i]z", "z", 0, {}},
    {kTextFormatBbcode, "[b][i]x[/b]y", "xy", 1, {}},
    {kTextFormatBbcode, "[b][i]x[/i]y", "xy", 1, flags(true, false)},
    {kTextFormatBbcode, "[]", "[]", 0, {}},
    // A '[' before a tag, and tags after a ']' already passed.
    {kTextFormatBbcode, "[[b]x", "[x", 1, flags(true, false)},
    {kTextFormatBbcode, "[[[i]x", "[[x", 2, flags(false, true)},
    {kTextFormatBbcode, "[x] [b]y", "[x] y", 4, flags(true, false)},
    {kTextFormatBbcode, "[b]x] [u]y", "x] y", 3, flags(true, false, true)},
    {kTextFormatBbcode, "[i][b][u]x[/i]y", "xy", 1, {}},
    {kTextFormatBbcode, "[b][i][/u][/s]x", "x", 0, flags(true, true)},
    {kTextFormatBbcode, "[/]", "[/]", 0, {}},
    {kTextFormatBbcode, "[b unclosed", "[b unclosed", 0, {}},
    {kTextFormatBbcode, "[u][s]w", "w", 0, flags(false, false, true, true)},
    {kTextFormatBbcode, "[color=light_gray]g[/color]h", "gh", 1, {}},
    // Discord markers.
    {kTextFormatDiscord, "**a**", "a", 0, flags(true, false)},
    {kTextFormatDiscord, "***a***", "a", 0, flags(true, true)},
    {kTextFormatDiscord, "*a*", "a", 0, flags(false, true)},
    {kTextFormatDiscord, "_a_", "a", 0, flags(false, true)},
    {kTextFormatDiscord, "*a_b", "ab", 1, {}},
    {kTextFormatDiscord, "__a__", "a", 0, flags(false, false, true)},
    {kTextFormatDiscord, "~~a~~", "a", 0, flags(false, false, false, true)},
    {kTextFormatDiscord, "\\*a", "*a", 0, {}},
    {kTextFormatDiscord, "\\\\", "\\", 0, {}},
    {kTextFormatDiscord, "\\n", "\\n", 0, {}},
    {kTextFormatDiscord, "a~b", "a~b", 1, {}},
    {kTextFormatDiscord, "**b*i*", "bi", 1, flags(true, true)},
    // ANSI SGR.
    {kTextFormatAnsi, "\x1b[31;1mX", "X", 0, boldColour(0xFF0000AA)},
    {kTextFormatAnsi, "\x1b[1mA\x1b[0mB", "AB", 1, {}},
    {kTextFormatAnsi, "\x1b[1mA\x1b[mB", "AB", 1, {}},
    {kTextFormatAnsi, "\x1b[38;5;196mZ", "Z", 0, {}},
    {kTextFormatAnsi, "\x1b[3xyz", "\x1b[3xyz", 5, {}},
    {kTextFormatAnsi, "ok\x1b[31", "ok\x1b[31", 0, {}},
    {kTextFormatAnsi,
     "\x1b"
     "x",
     "\x1b"
     "x",
     0,
     {}},
    {kTextFormatAnsi, "\x1b[1234567890123456789012345678901234567890mQ", "Q", 0, {}},
    {kTextFormatAnsi, "\x1b[94;4mb\x1b[24;39mc", "bc", 1, {}},
    {kTextFormatAnsi, "\x1b[3;9mi\x1b[23mj", "ij", 1, flags(false, false, false, true)},
    {kTextFormatAnsi, "\x1b[1;1;1;1;1;1;1;1;31mk", "k", 0, flags(true, false)},
};

INSTANTIATE_TEST_SUITE_P(Parsers, FormattedCases, ::testing::ValuesIn(kCases));

TEST(FormattedText, EmptyTextGivesNothing) {
    for (uint32_t f = kTextFormatMinecraft; f <= kTextFormatAnsi; ++f) {
        const Parsed p = parse(f, "");
        EXPECT_TRUE(p.display.empty()) << f;
        EXPECT_TRUE(p.runs.empty()) << f;
    }
    jx::StringBuilder display;
    std::vector<FormattedRun> runs;
    EXPECT_FALSE(parseFormattedText(kTextFormatNone, jx::StringView("x"), display, runs));
}

TEST(FormattedText, RunsSplitWhereTheStyleChanges) {
    const Parsed p = parse(kTextFormatAnsi, "a\x1b[31mbc\x1b[0md");
    ASSERT_EQ(p.runs.size(), 3u);
    EXPECT_EQ(p.runs[0].end, 1);
    EXPECT_EQ(p.runs[1].start, 1);
    EXPECT_EQ(p.runs[1].end, 3);
    EXPECT_EQ(p.runs[1].style, colour(0xFF0000AA));
    EXPECT_EQ(p.runs[2].style, FormattedStyle{});
}

TEST(FormattedText, AParserReusesItsOutputs) {
    jx::StringBuilder display;
    std::vector<FormattedRun> runs;
    parseBbcodeText(jx::StringView("[b]long text here[/b]"), display, runs);
    parseBbcodeText(jx::StringView("x"), display, runs);
    EXPECT_EQ(display.view().sv(), "x");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].end, 1);
}

// Long runs of unmatched closes and of '[' parse to the same result as
// their short forms (their cost is measured by the benchmark).
TEST(FormattedText, HostileBbcodeRunsKeepTheirMeaning) {
    std::string opens, closes;
    for (int i = 0; i < 100000; ++i) opens += "[b]", closes += "[/i]";
    const Parsed unmatched = parse(kTextFormatBbcode, opens + closes + "x[/b]y");
    EXPECT_EQ(unmatched.display, "xy");
    EXPECT_EQ(unmatched.at(0), flags(true, false));
    EXPECT_EQ(unmatched.at(1), flags(true, false)); // one close of 100,000 opens
    const Parsed deep = parse(kTextFormatBbcode, "[i]" + opens + "x[/i]y");
    EXPECT_EQ(deep.at(0), flags(true, true));
    EXPECT_EQ(deep.at(1), FormattedStyle{});

    const std::string brackets(size_t(1) << 20, '[');
    const Parsed open = parse(kTextFormatBbcode, brackets);
    EXPECT_EQ(open.display, brackets);
    ASSERT_EQ(open.runs.size(), 1u);
    const Parsed closed = parse(kTextFormatBbcode, brackets + "b]x");
    EXPECT_EQ(closed.display, brackets.substr(1) + "x");
    EXPECT_EQ(closed.at(int32_t(brackets.size()) - 1), flags(true, false));
}

TEST(FormattedText, MultiByteTextPassesThrough) {
    const Parsed p = parse(kTextFormatDiscord, "**\xD0\x96**\xE2\x82\xAC");
    EXPECT_EQ(p.display, "\xD0\x96\xE2\x82\xAC");
    EXPECT_EQ(p.at(0), flags(true, false));
    EXPECT_EQ(p.at(2), FormattedStyle{});
}

} // namespace
} // namespace qv
