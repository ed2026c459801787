// The text-run and gradient scanners that feed the SVG widget's text, and
// the entity decoder they share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/image/svg/svg_text.h"

namespace {

using namespace qv;

// Runs both scanners over one document. The gradients are scanned first because the run scanner
// looks up url(#id) fills in that list. Runs hold offsets and lengths into the shared buffer
// instead of their own strings, so text, classes and family are cut out of it on request.
struct Scan {
    std::vector<SvgTextGradient> gradients;
    std::vector<SvgTextRun> runs;
    std::vector<char> buffer;

    explicit Scan(const std::string& svg) {
        scanSvgGradients(svg.data(), svg.size(), gradients);
        extractSvgTextRuns(svg.data(), svg.size(), runs, buffer, gradients);
    }
    // at() throws on a missing run, so a wrong index fails the test instead of reading past the
    // vector; the plain [] after it is then in range.
    std::string text(size_t i) const { return slice(runs.at(i).textOffset, runs[i].textLength); }
    std::string classes(size_t i) const { return slice(runs.at(i).classOffset, runs[i].classLength); }
    std::string family(size_t i) const { return slice(runs.at(i).familyOffset, runs[i].familyLength); }
    std::string slice(uint32_t at, uint32_t n) const { return std::string(buffer.data() + at, n); }
};

std::string decode(const std::string& s) {
    std::vector<char> out;
    decodeXmlEntities(s.data(), s.data() + s.size(), out);
    return std::string(out.begin(), out.end());
}

// A reference that can't be decoded must come out byte for byte, not vanish or turn into a
// replacement. That covers unknown names, empty or malformed numbers, code point zero and a
// missing semicolon. Valid numbers become UTF-8: U+263A gives the three bytes E2 98 BA, and
// U+10FFFF gives four.
TEST(SvgTextEntities, DecodesNamesAndReferencesAndKeepsTheRestAsWritten) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"A&amp;B &#x263A; &lt;", "A&B \xE2\x98\xBA <"},
        {"&quot;&apos;&gt;", "\"'>"},
        {"&#65;&#X42;&#x63;", "ABc"},
        {"&#xe9;&#x10000;&#x10FFFF;", "\xC3\xA9\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"&nbsp;", "&nbsp;"},
        {"&#0;", "&#0;"},
        {"&#;&#x;&#12a;", "&#;&#x;&#12a;"},
        {"a & b", "a & b"},
        {"&averyverylongname;", "&averyverylongname;"},
        // Surrogates and values past U+10FFFF are no characters.
        {"&#xD800;", "&#xD800;"},
        {"&#xDFFF;", "&#xDFFF;"},
        {"&#x110000;", "&#x110000;"},
        {"&#1114112;", "&#1114112;"},
        // 2^32 + 65 would wrap onto "A" in 32 bits.
        {"&#4294967361;", "&#4294967361;"},
        {"&#x100000041;", "&#x100000041;"},
        {"&amp", "&amp"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.in), c.out) << c.in;
}

// Colours are packed with alpha in the top byte, then blue, green and red, so #F00 reads
// 0xFF0000FF.
TEST(SvgTextGradients, ReadsEndpointsUnitsAndStops) {
    Scan s(R"(<svg><defs>
        <linearGradient id="bb" x1="0.25"><stop offset="0" stop-color="#F00"/></linearGradient>
        <linearGradient id="us" gradientUnits="userSpaceOnUse" y2="5px"/>
        <radialGradient id="r" cx="9"><stop offset="50%" stop-color="#00FF00" stop-opacity="0.5"/>
          <stop offset=".5" stop-color="blue" stop-opacity="x"/></radialGradient>
        <linearGradient x2="3"><stop offset="1"/></linearGradient>
        </defs></svg>)");
    ASSERT_EQ(s.gradients.size(), 3u); // the one without an id is dropped
    const SvgTextGradient& bb = s.gradients[0];
    EXPECT_STREQ(bb.id, "bb");
    EXPECT_EQ(bb.radial, 0);
    EXPECT_EQ(bb.userSpace, 0);
    EXPECT_FLOAT_EQ(bb.x1, 0.25f);
    // An x2 left out depends on the units: 1 here, but 0 for the userSpaceOnUse gradient below.
    EXPECT_FLOAT_EQ(bb.x2, 1);
    ASSERT_EQ(bb.stopCount, 1);
    EXPECT_EQ(bb.stops[0].color, 0xFF0000FFu);
    const SvgTextGradient& us = s.gradients[1];
    EXPECT_EQ(us.userSpace, 1);
    EXPECT_FLOAT_EQ(us.x2, 0);
    EXPECT_FLOAT_EQ(us.y2, 5);
    EXPECT_EQ(us.stopCount, 0);
    const SvgTextGradient& r = s.gradients[2];
    EXPECT_EQ(r.radial, 1);
    // The radial gradient's cx of 9 does not reach the endpoints, which keep 1 and 1.
    EXPECT_FLOAT_EQ(r.x2, 1);
    EXPECT_FLOAT_EQ(r.y2, 1);
    ASSERT_EQ(r.stopCount, 2);
    EXPECT_FLOAT_EQ(r.stops[0].offset, 0.5f);
    // Opacity 0.5 becomes alpha 0x80, as 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(r.stops[0].color, 0x8000FF00u);
    EXPECT_EQ(r.stops[1].color, 0xFF000000u); // "blue" is no hex colour; no digits count as 1
}

// Ids keep 39 characters and further stops are dropped, not written over the last one.
TEST(SvgTextGradients, KeepsTheFirstEightStopsAndCutsLongIds) {
    std::string svg = "<linearGradient id=\"" + std::string(60, 'g') + "\">";
    for (int i = 0; i < 10; ++i) svg += "<stop offset=\"" + std::to_string(i) + "\"/>";
    svg += "</linearGradient>";
    Scan s(svg);
    ASSERT_EQ(s.gradients.size(), 1u);
    EXPECT_EQ(std::string(s.gradients[0].id), std::string(39, 'g'));
    ASSERT_EQ(s.gradients[0].stopCount, 8);
    // Stop 7 still carrying offset 7 shows that the first eight were kept, and that offsets are
    // not clamped to 1.
    EXPECT_FLOAT_EQ(s.gradients[0].stops[7].offset, 7);
}

// Classes of nested groups are joined outermost first, and a group without a class adds no extra
// space. The self-closing g and symbol must not open a scope: otherwise "plain" would pick up
// class x and "after" would be skipped as a definition.
TEST(SvgTextRuns, SkipsDefinitionsAndJoinsGroupClasses) {
    Scan s(R"(<svg><defs><text>hidden</text></defs>
        <g class="panel"><g><g class="title dark"><text x="1">Shown</text></g></g></g>
        <g class="x"/><text>plain</text><symbol/><text>after</text></svg>)");
    ASSERT_EQ(s.runs.size(), 3u);
    EXPECT_EQ(s.text(0), "Shown");
    EXPECT_EQ(s.classes(0), "panel title dark");
    EXPECT_EQ(s.text(1), "plain");
    EXPECT_EQ(s.runs[1].classLength, 0u);
    EXPECT_EQ(s.text(2), "after");
}

// A tspan without a fill inherits none from its text and is dropped too, while one with its own
// fill is drawn again.
TEST(SvgTextRuns, FillNoneAndSelfClosingTextMakeNoRun) {
    Scan s(R"(<text fill="none">gone<tspan>too</tspan><tspan fill="#0000FF">back</tspan></text>
        <text x="3"/><text fill="none">x</text>)");
    ASSERT_EQ(s.runs.size(), 1u);
    EXPECT_EQ(s.text(0), "back");
    EXPECT_EQ(s.runs[0].color, 0xFFFF0000u);
}

// Once a text has tspans, its loose characters ("drop", " between ") make no run.
TEST(SvgTextRuns, TspansStartFromTheirTextsValues) {
    Scan s(R"(<text x="10" y="20" font-size="9px" font-family="Sans"
        >drop<tspan dx="5" font-weight="bold">A</tspan> between <tspan y="30" font-style="italic">B</tspan></text>)");
    ASSERT_EQ(s.runs.size(), 2u);
    EXPECT_EQ(s.text(0), "A");
    // The text's x of 10 plus the tspan's dx of 5.
    EXPECT_FLOAT_EQ(s.runs[0].x, 15);
    EXPECT_EQ(s.runs[0].weight, 700);
    EXPECT_FLOAT_EQ(s.runs[0].fontSize, 9);
    EXPECT_EQ(s.family(0), "Sans");
    EXPECT_EQ(s.text(1), "B");
    // Back to the text's own x: neither the first tspan's dx nor its bold weight carries over to
    // its sibling.
    EXPECT_FLOAT_EQ(s.runs[1].x, 10);
    EXPECT_FLOAT_EQ(s.runs[1].y, 30);
    EXPECT_EQ(s.runs[1].weight, 400);
    EXPECT_EQ(s.runs[1].italic, 1);
}

// Each row changes a few attributes and expects defaults for the rest. Numbers stop at the
// exponent, so -2.5e3 reads as -2.5, and a weight of 0 falls back to 400. A missing fill means
// opaque black, but an unreadable colour or unknown gradient gives 0. Names must match whole, so
// xfill and data-x are ignored. An eight-digit colour is byte-reversed: #12345678 becomes
// 0x78563412.
TEST(SvgTextRuns, ReadsTheTextAttributes) {
    const struct {
        const char* attributes;
        float x, fontSize, spacing;
        int anchor, weight;
        uint32_t color;
    } cases[] = {
        {"", 0, 12, 0, 0, 400, 0xFF000000u},
        {"x='4' text-anchor='middle'", 4, 12, 0, 1, 400, 0xFF000000u},
        {"text-anchor = \"end\" font-weight=\"0\"", 0, 12, 0, 2, 400, 0xFF000000u},
        {"x=\"\" text-anchor=\"left\" font-weight=\"300\"", 0, 12, 0, 0, 300, 0xFF000000u},
        {"x=\"-2.5e3\" font-size=\"none\" letter-spacing=\"2px\"", -2.5f, 12, 2, 0, 400, 0xFF000000u},
        {"fill=\"#12345678\"", 0, 12, 0, 0, 400, 0x78563412u},
        {"fill=\"red\"", 0, 12, 0, 0, 400, 0},
        {"fill=\"url(#missing)\"", 0, 12, 0, 0, 400, 0},
        {"xfill=\"#FFF\" data-x=\"9\"", 0, 12, 0, 0, 400, 0xFF000000u},
    };
    for (const auto& c : cases) {
        Scan s(std::string("<text ") + c.attributes + ">t</text>");
        ASSERT_EQ(s.runs.size(), 1u) << c.attributes;
        const SvgTextRun& r = s.runs[0];
        EXPECT_FLOAT_EQ(r.x, c.x) << c.attributes;
        EXPECT_FLOAT_EQ(r.fontSize, c.fontSize) << c.attributes;
        EXPECT_FLOAT_EQ(r.letterSpacing, c.spacing) << c.attributes;
        EXPECT_EQ(r.anchor, c.anchor) << c.attributes;
        EXPECT_EQ(r.weight, c.weight) << c.attributes;
        EXPECT_EQ(r.color, c.color) << c.attributes;
        EXPECT_EQ(r.gradient, -1) << c.attributes;
    }
}

TEST(SvgTextRuns, GradientFillsTakeTheFirstStopAndLinearOnesTheirIndex) {
    // The svg delimiter is needed because url(#r)" contains the two characters that would end a
    // plain raw string.
    Scan s(R"svg(<radialGradient id="r"><stop stop-color="#00F"/></radialGradient>
        <linearGradient id="empty"/>
        <linearGradient id="l"><stop stop-color="#0F0"/><stop offset="1" stop-color="#F00"/></linearGradient>
        <text fill="url(#r)">a</text><text fill="url(#l)">b</text><text fill="url(#empty)">c</text>)svg");
    ASSERT_EQ(s.runs.size(), 3u);
    EXPECT_EQ(s.runs[0].color, 0xFFFF0000u);
    // A radial fill keeps only its first stop's colour and gets no index.
    EXPECT_EQ(s.runs[0].gradient, -1);
    EXPECT_EQ(s.runs[1].color, 0xFF00FF00u);
    // The index counts every gradient scanned, radial and empty ones included, so "l" comes third
    // and has index 2.
    EXPECT_EQ(s.runs[1].gradient, 2);
    EXPECT_EQ(s.runs[2].gradient, -1);
    EXPECT_EQ(s.runs[2].color, 0u);
}

// 32767 is the largest signed 16-bit value; index 32768 would wrap to a negative number, so it is
// reported as -1. Every gradient has a stop, since one without stops gives -1 anyway and would
// hide the limit.
TEST(SvgTextRuns, IndicesPastTheSixteenBitRangeMeanNone) {
    std::string svg;
    for (int i = 0; i < 32770; ++i)
        svg += "<linearGradient id=\"g" + std::to_string(i) + "\"><stop/></linearGradient>";
    svg += "<text fill=\"url(#g32767)\">a</text><text fill=\"url(#g32768)\">b</text>";
    Scan s(svg);
    ASSERT_EQ(s.runs.size(), 2u);
    EXPECT_EQ(s.runs[0].gradient, 32767);
    EXPECT_EQ(s.runs[1].gradient, -1);
}

// Input cut off inside a tag, an attribute list or an open element must end the scan with at most
// one run.
TEST(SvgTextRuns, UnfinishedInputStopsCleanly) {
    for (const char* svg : {"<text", "<text x=\"1\">abc", "<g class=\"a\"", "<defs", "<text><tspan x=\"1\"",
                            "<text><tspan>open", "<linearGradient id=\"a\"><stop offset=\"1\"", "<"}) {
        Scan s(svg);
        EXPECT_LE(s.runs.size(), 1u) << svg;
    }
    // Text whose closing tag never comes still yields what was read up to the end.
    Scan open("<text x=\"1\">abc");
    ASSERT_EQ(open.runs.size(), 1u);
    EXPECT_EQ(open.text(0), "abc");
    // Both outputs start non-empty so that the call has something to clear; the null pointer comes
    // with a length of 10 to show that the length alone is not relied on.
    std::vector<SvgTextRun> runs(3);
    std::vector<char> buffer(5);
    extractSvgTextRuns(nullptr, 10, runs, buffer, {});
    EXPECT_TRUE(runs.empty() && buffer.empty());
}

} // namespace
