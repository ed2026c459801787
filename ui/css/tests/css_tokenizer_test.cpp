/*
 * Runs short texts through the tokenizer and checks the type, text, number and flags of what comes
 * out. Tokens are views into the text given to init(), so that text has to outlive them. Malformed
 * input still yields tokens, some flagged as bad, and reading goes on behind them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/text_id.h"
#include "ui/css/css_tokenizer.h"

using namespace qv::css;
using T = CSSTokenType;

namespace {

// The tokens of a text, which stays alive until the next call.
std::vector<CSSToken> tokens(std::string text, CSSTokenizer& tz) {
    // Static storage keeps the views valid after the return. A second call replaces the text, so a
    // vector from an earlier call must not be read after it.
    static std::string held;
    held = std::move(text);
    tz.init(held.data(), held.size());
    std::vector<CSSToken> out;
    for (;;) {
        CSSToken t = tz.consume();
        // Eof is left out, so the sizes checked below count real tokens.
        if (t.type == T::Eof) break;
        out.push_back(t);
    }
    return out;
}

// One row of the table test: only the first token of the text is compared, and value stays 0 for
// tokens that are not numeric.
struct Case {
    const char* text;
    T type;
    const char* tokenText;
    float value;
};

} // namespace

TEST(CSSTokenizer, ByteOrderMark) {
    CSSTokenizer tz;
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_TRUE(tokens(bom, tz).empty());
    const std::string twoBytes = "\xEF\xBB";
    const auto t = tokens(twoBytes, tz);
    ASSERT_EQ(t.size(), 1u); // one name of the two bytes
    EXPECT_EQ(t[0].type, T::Ident);
    const std::string marked = bom + "a";
    tz.init(marked.data(), marked.size());
    EXPECT_EQ(tz.consume().view(), "a");
    // Offsets count from the start of the text, with the three skipped bytes included.
    EXPECT_EQ(tz.tokenStart, 3u);
}

TEST(CSSTokenizer, CommentsAndWhitespaceFlag) {
    CSSTokenizer tz;
    const std::string text = "a/**/b /**/c";
    tz.init(text.data(), text.size());
    EXPECT_EQ(tz.consume().view(), "a");
    EXPECT_EQ(tz.consume().view(), "b");
    EXPECT_EQ(tz.whitespaceBefore, 0);
    EXPECT_EQ(tz.consume().view(), "c");
    EXPECT_EQ(tz.whitespaceBefore, 1);
    const auto line = tokens("// x\ncolor", tz);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].view(), "color");
    EXPECT_TRUE(tokens("/* never closed", tz).empty());
}

// Escapes stay undecoded in the view, and the marks around a name or string are cut off: "#123"
// gives "123". An exponent too large stops at the greatest float instead of infinity, yet "0e999"
// stays 0. In "1em" no digit follows the e, so it begins a unit. A url name spelled with an escape
// makes a plain Function token.
TEST(CSSTokenizer, TokenTable) {
    const Case cases[] = {
        {"-x", T::Ident, "-x", 0},
        {"--x", T::Ident, "--x", 0},
        {"-\\31 x", T::Ident, "-\\31 x", 0},
        {"-5", T::Number, "-5", -5},
        {"-", T::Minus, "-", 0},
        {"+.5em", T::Dimension, "+.5em", 0.5f},
        {"1e3", T::Number, "1e3", 1000},
        {"1em", T::Dimension, "1em", 1},
        {"50%", T::Percentage, "50%", 50},
        {"1e999", T::Number, "1e999", 3.4028235e38f},
        {"1e-999", T::Number, "1e-999", 0},
        {"0e999", T::Number, "0e999", 0},
        {"12345678901234567890", T::Number, "12345678901234567890", 1.2345679e19f},
        {"#123", T::Hash, "123", 0},
        {"@media", T::AtKeyword, "media", 0},
        {"url( a.png )", T::Url, "a.png", 0},
        {"url(\"a b\")", T::Url, "a b", 0},
        {"URL(x)", T::Url, "x", 0},
        {"u\\72l(x", T::Function, "u\\72l", 0},
        {"rgb(", T::Function, "rgb", 0},
        {"'it''", T::String, "it", 0},
        {"~", T::Tilde, "~", 0},
        {"<", T::Delim, "<", 0},
        {"\\", T::Delim, "\\", 0},
    };
    CSSTokenizer tz;
    for (const Case& c : cases) {
        const std::string text = c.text;
        tz.init(text.data(), text.size());
        const CSSToken t = tz.consume();
        EXPECT_EQ(t.type, c.type) << c.text;
        EXPECT_EQ(t.view(), c.tokenText) << c.text;
        EXPECT_FLOAT_EQ(t.value, c.value) << c.text;
    }
}

TEST(CSSTokenizer, NumberFlagsAndUnits) {
    CSSTokenizer tz;
    auto t = tokens("1e3 10 1e+ 2.0", tz);
    ASSERT_EQ(t.size(), 5u);
    // The flag follows the notation, not the value: 1e3 and 2.0 are whole numbers but carry it.
    EXPECT_EQ(t[0].nonInteger, 1);
    EXPECT_EQ(t[1].nonInteger, 0);
    EXPECT_EQ(t[2].type, T::Dimension);
    // With no digit after "1e+", the e becomes the unit and the plus a token of its own, which
    // makes five tokens out of four words.
    EXPECT_EQ(t[2].unit(), "e");
    EXPECT_EQ(t[3].type, T::Plus);
    EXPECT_EQ(t[4].nonInteger, 1);
    tz.init("-0", 2);
    // -0 compares equal to 0, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(tz.consume().value));
}

TEST(CSSTokenizer, SplitTokens) {
    CSSTokenizer tz;
    auto t = tokens("# a @1", tz);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].type, T::Delim);
    EXPECT_EQ(t[1].type, T::Ident);
    // A digit cannot begin an at-keyword, so '@' stands alone here, whereas '#' does take digits,
    // as "#123" in the table shows.
    EXPECT_EQ(t[2].type, T::Delim);
    EXPECT_EQ(t[2].view(), "@");
    EXPECT_EQ(t[3].type, T::Number);
}

TEST(CSSTokenizer, StringsAndBadTokens) {
    CSSTokenizer tz;
    auto t = tokens("\"abc\nx", tz);
    // A raw newline ends the string as bad, and x is read as the next token. The end of the text
    // closes a string or url without the flag.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].type, T::String);
    EXPECT_EQ(t[0].bad, 1);
    EXPECT_EQ(t[0].view(), "abc");
    EXPECT_EQ(tz.badTokens, 1);
    t = tokens("\"abc", tz);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].bad, 0);
    EXPECT_EQ(t[0].view(), "abc");
    t = tokens("\"a\\\nb\"", tz); // escaped newline continues the string
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].bad, 0);
    EXPECT_EQ(t[0].hasEscapes, 1);

    t = tokens("url(a b) c", tz);
    // A bad url is swallowed up to its closing parenthesis, so only c is left after it.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].type, T::Url);
    EXPECT_EQ(t[0].bad, 1);
    EXPECT_EQ(t[1].view(), "c");
    t = tokens("url(a\"b) c", tz);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].bad, 1);
    t = tokens("url(a", tz);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].bad, 0);
}

TEST(CSSTokenizer, PeekHoldsOneTokenAndConsumeCounts) {
    CSSTokenizer tz;
    tz.init("a b", 3);
    const CSSToken& p = tz.peek();
    EXPECT_EQ(p.view(), "a");
    EXPECT_EQ(tz.peek().view(), "a");
    // Peeking does not count as consuming, however often it is done.
    EXPECT_EQ(tz.consumedTokens, 0);
    EXPECT_EQ(tz.consume().view(), "a");
    EXPECT_EQ(tz.consume().view(), "b");
    EXPECT_EQ(tz.consumedTokens, 2);
    EXPECT_EQ(tz.consume().type, T::Eof);
}

TEST(CSSTokenizer, NonAsciiNamesHashSignExtended) {
    CSSTokenizer tz;
    const std::string text = ".\xC3\xA9";
    const auto t = tokens(text, tz);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].type, T::Ident);
    // Both bytes of the name are above 0x7F, where signed and unsigned chars differ (0xC3 is -61
    // or 195). The fixed id pins which reading the hash uses.
    EXPECT_EQ(QVID(t[1].view()).value, 0x3cfa68c1u);
}
