// The text editor's highlighters and gutter decorators on a StyleEdit in
// memory, through a listener that records every fill and string.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "devtools/text_editor/completion_model.h"
#include "devtools/text_editor/decorators.h"
#include "ui/text/tests/style_edit_support.h"
#include "ui/text/text_draw.h"

namespace qv::decorators {
namespace {

// Links highlighters and gutter decorators to an in-memory document, paints it and checks what the
// listener recorded. The colours are the key to the tests: each plug-in paints in its own, so
// fillsOf() and the string filters can pick its output out of everything painted. A paint starts a
// new record, so each check concerns the latest one. The plug-ins are mostly locals of a test
// while the document belongs to the fixture, so a linked one is unlinked before the test ends.
constexpr uint32_t kBand = 0xFF203040u, kGuide = 0xFF0000FFu, kNumber = 0xFF808080u, kActive = 0xFF00FFFFu;
// The marker line's band has a colour other than kBand, so it cannot be mistaken for the
// LineHighlighter's when both are linked.
constexpr uint32_t kMarker = 0xFF00FF00u, kActiveMarker = 0xFFFF00FFu, kMarkerLine = 0xFF102030u;

class Decorators : public test::StyleEditTest {
protected:
    // Pairs fills with fillColours by index. The result keeps the order of painting, and the guide
    // tests compare it entry by entry.
    std::vector<jx::Rect> fillsOf(uint32_t colour) const {
        std::vector<jx::Rect> out;
        for (size_t i = 0; i < listener.fills.size(); ++i)
            if (listener.fillColours[i] == colour) out.push_back(listener.fills[i]);
        return out;
    }
    // The height of a single line; a wrapped block is a multiple of it, so tests with wrapping use
    // the block's own height.
    int32_t L() const { return doc.lineHeightFor(); }
    // Rounded to whole pixels, as the gutter widths it is compared with are.
    int32_t measured(const char* text) {
        TextDrawParams p;
        p.initWithFont2(doc.font.get());
        return int32_t(std::lround(measureText(p, text)));
    }
};

// ---- line numbers --------------------------------------------------------------------------------

TEST_F(Decorators, LineNumbersReserveFourToTenDigits) {
    // The count is held between 4 and 10 digits. Up to 9999 the column stays at four, 10000 is the
    // first to need a fifth, and the largest int32_t, 2147483647, has ten.
    const struct {
        int32_t blocks, digits;
    } cases[] = {{0, 4},     {1, 4},      {999, 4},       {1000, 4},        {9999, 4},
                 {10000, 5}, {123456, 6}, {999999999, 9}, {1000000000, 10}, {2147483647, 10}};
    for (const auto& c : cases) EXPECT_EQ(LineNumberDecorator::digitsFor(c.blocks), c.digits) << c.blocks;

    LineNumberDecorator numbers;
    std::string text;
    // Starting at 1 gives 998 line breaks, and the final "x" makes the 999th block.
    for (int i = 1; i < 999; ++i) text += "x\n";
    doc.setText(text + "x");
    ASSERT_EQ(doc.blockCount(), 999);
    EXPECT_EQ(numbers.width(doc), measured("0000"));
    EXPECT_GT(numbers.width(doc), 20);

    // Without a font: 5 pixels a digit at 96 DPI, scaled as (DPI x 5 + 48) / 96.
    StyleEdit bare;
    bare.setMultiline(true);
    bare.setCrLf(false);
    std::string many;
    many.reserve(123456 * 2);
    // 123455 breaks and the last "x" make 123456 blocks, hence the factor 6 in the widths below.
    for (int i = 1; i < 123456; ++i) many += "\n";
    bare.setText(many + "x");
    ASSERT_EQ(bare.blockCount(), 123456);
    EXPECT_EQ(numbers.width(bare), 6 * 5);
    bare.setDpi(144);
    // (720 + 48) / 96 = 8 pixels a digit, 48 in all. The added 48 is half the divisor and turns
    // the integer division into rounding.
    EXPECT_EQ(numbers.width(bare), 6 * ((144 * 5 + 48) / 96));
    bare.setDpi(120);
    // (600 + 48) / 96 is 6.75, cut to 6, which is the exact 6.25 rounded.
    EXPECT_EQ(numbers.width(bare), 6 * 6);
}

TEST_F(Decorators, TheGutterFollowsTheLineCount) {
    std::string text;
    for (int i = 1; i < 9999; ++i) text += "\n";
    doc.setText(text + "x");
    ASSERT_EQ(doc.blockCount(), 9999);
    LineNumberDecorator numbers;
    doc.addGutterDecorator(&numbers, false);
    // The width is correct as soon as the decorator is linked and after each edit below, with no
    // paint in between.
    EXPECT_EQ(doc.gutterWidth, measured("0000"));
    // The ten-thousandth line needs a fifth digit, typed or inserted.
    doc.setCaretPosition(doc.lastBlock(), 1, false, true);
    doc.handleKey(kKeyEnter, 0, 0);
    EXPECT_EQ(doc.gutterWidth, measured("00000"));
    doc.handleKey(kKeyBackspace, 0, 0);
    EXPECT_EQ(doc.gutterWidth, measured("0000"));
    // The pasted text holds one line break, so it brings the count from 9999 to 10000 again.
    clipboard.text() = "x\ny";
    doc.paste();
    EXPECT_EQ(doc.blockCount(), 10000);
    EXPECT_EQ(doc.gutterWidth, measured("00000"));
    // Completion replaces text through its document adapter.
    StyleEditDocument adapter(&doc);
    const int64_t end = adapter.length();
    // The last three characters are the pasted "x\ny". Replacing them removes the one break, and
    // the fifth digit goes with it.
    adapter.replaceRange(end - 3, end, "z");
    EXPECT_EQ(doc.blockCount(), 9999);
    EXPECT_EQ(doc.gutterWidth, measured("0000"));
    // An insertion at the very start counts like one at the end: one more break makes 10000
    // blocks.
    adapter.replaceRange(0, 0, "a\nb");
    EXPECT_EQ(doc.gutterWidth, measured("00000"));
    doc.removeGutterDecorator(&numbers);
    EXPECT_EQ(doc.gutterWidth, 0);
}

TEST_F(Decorators, OneRightAlignedNumberPerBlockFromOne) {
    doc.setWrap(true);
    doc.setVisibleSize(160, 300);
    doc.setText("first\nsecond\nmany words that wrap onto several lines here\nlast");
    TextBlock* wrapped = doc.blockAt(2);
    // A precondition for the rest: if the block did not wrap, one number per block and one per
    // line would look the same.
    ASSERT_GE(wrapped->height, 2 * L()) << "the third block wraps";
    doc.setCaretPosition(wrapped, 3, false, true);
    LineNumberDecorator numbers(kNumber, kActive);
    doc.addGutterDecorator(&numbers, false);
    const int32_t column = doc.gutterWidth;
    ASSERT_EQ(column, measured("0000"));
    paint();
    std::vector<test::DrawnString> gutter;
    // The block text goes through the same listener, so the two number colours tell the gutter's
    // strings from it.
    for (const test::DrawnString& s : listener.strings)
        if (s.colour == kNumber || s.colour == kActive) gutter.push_back(s);
    ASSERT_EQ(gutter.size(), 4u);
    int32_t i = 0;
    for (TextBlock* b = doc.firstBlock(); b; b = b->next(), ++i) {
        const test::DrawnString& s = gutter[size_t(i)];
        EXPECT_EQ(s.text, std::to_string(i + 1));
        // The left edge plus the text's own width reaches the column's edge, so "1" starts further
        // right than a longer number would.
        EXPECT_EQ(int32_t(s.x) + measured(s.text.c_str()), column) << "right-aligned: " << s.text;
        // The number stands at the block's first line, even for the wrapped block, whose further
        // lines get none.
        EXPECT_EQ(int32_t(s.y), b->y + doc.blockTextTop());
        EXPECT_EQ(s.colour, b == wrapped ? kActive : kNumber) << s.text;
    }
    doc.removeGutterDecorator(&numbers);
}

TEST_F(Decorators, NumbersOfAScrolledViewStartAtItsFirstBlock) {
    std::string text;
    // Forty breaks make 41 blocks, the last one empty, which is plenty below the part that is
    // painted.
    for (int i = 0; i < 40; ++i) text += "line\n";
    doc.setText(text);
    LineNumberDecorator numbers(kNumber, kActive);
    doc.addGutterDecorator(&numbers, false);
    // The eleventh block starts one pixel above the view.
    doc.scrollY = 10 * L() + 1;
    paint(0, 5 * L());
    ASSERT_FALSE(listener.strings.empty());
    std::vector<std::string> shown;
    for (const test::DrawnString& s : listener.strings)
        if (s.colour == kNumber) shown.push_back(s.text);
    EXPECT_EQ(shown.front(), "11");
    // Five line heights starting one pixel into block 11 touch six blocks; the limit of 7 leaves
    // one to spare.
    EXPECT_LE(shown.size(), 7u) << "blocks below the column are not numbered";
    doc.removeGutterDecorator(&numbers);
}

// ---- caret line and padding ------------------------------------------------------------------------

TEST_F(Decorators, CaretLineBandCoversTheWholeBlockWhileNothingIsSelected) {
    doc.setWrap(true);
    doc.setVisibleSize(160, 300);
    doc.setText("top\nmany words that wrap onto several lines here\nbottom");
    TextBlock* wrapped = doc.blockAt(1);
    doc.setCaretPosition(wrapped, 2, false, true);
    LineHighlighter band(kBand);
    doc.addSyntaxHighlighter(&band, false);
    paint();
    ASSERT_EQ(fillsOf(kBand).size(), 1u);
    // The band spans the full visible width and all lines of the wrapped block, not just the
    // caret's line or the text.
    EXPECT_EQ(fillsOf(kBand)[0], (jx::Rect{0, wrapped->y, doc.visibleWidth, wrapped->height}));
    // A band is painted before the text drawn over it.
    EXPECT_EQ(listener.calls.front(), "fill");

    doc.selectRange(4, 9);
    paint();
    EXPECT_TRUE(fillsOf(kBand).empty()) << "no band while a selection exists";
    doc.removeSyntaxHighlighter(&band);
    // The selection is removed first; otherwise it would suppress the band by itself and the check
    // would say nothing about unlinking.
    doc.selectNone();
    paint();
    EXPECT_TRUE(fillsOf(kBand).empty()) << "unlinked: disabled";
}

TEST_F(Decorators, PaddingFillsItsColumnUnlessTransparent) {
    doc.setText("a\nb");
    LineNumberDecorator numbers(kNumber, kActive);
    // The first colour has an alpha of 0 and the second is opaque. The transparent padding still
    // takes its 6 pixels, so the gutter is n + 6 + 8 wide and the filled column starts at n + 6.
    GutterPadding clear(6, 0x00FFFFFFu), filled(8, 0xFF112233u);
    doc.addGutterDecorator(&numbers, false);
    doc.addGutterDecorator(&clear, false);
    doc.addGutterDecorator(&filled, false);
    const int32_t n = numbers.width(doc);
    EXPECT_EQ(doc.gutterWidth, n + 14);
    paint();
    EXPECT_TRUE(fillsOf(0x00FFFFFFu).empty());
    ASSERT_EQ(fillsOf(0xFF112233u).size(), 1u);
    EXPECT_EQ(fillsOf(0xFF112233u)[0], (jx::Rect{n + 6, 0, 8, 300}));
    // The casts give the braced list a single element type, which the range-based for needs.
    for (GutterDecorator* d :
         {(GutterDecorator*)&numbers, (GutterDecorator*)&clear, (GutterDecorator*)&filled})
        doc.removeGutterDecorator(d);
}

// ---- indentation guides ---------------------------------------------------------------------------

struct GuideCase {
    const char* name;
    // The expected guides stand in the order they are painted, which is the order they close in.
    // Guides closed by the same block come with the lowest level first: in the case with three
    // tabs levels 2 and 3 end before "c", and level 1 follows at the end.
    const char* text;
    // Guides as {level, first block, last block} (levels from 1).
    std::vector<std::array<int32_t, 3>> guides;
};

TEST_F(Decorators, GuidesFollowTabIndentation) {
    IndentGuideHighlighter guides(kGuide);
    doc.addSyntaxHighlighter(&guides, false);
    const GuideCase cases[] = {
        {"spaces do not indent", "  a\n    b\n  c", {}},
        {"one block", "\t\ta", {{1, 0, 0}, {2, 0, 0}}},
        {"a blank line does not interrupt", "\t\ta\n\n\t\tb", {{1, 0, 2}, {2, 0, 2}}},
        {"a blank line of tabs neither", "x\n\t\ta\n\t\n\t\tb\ny", {{1, 1, 3}, {2, 1, 3}}},
        {"one tab after three closes levels 2 and 3",
         "\t\t\ta\n\t\t\tb\n\tc",
         {{2, 0, 1}, {3, 0, 1}, {1, 0, 2}}},
        {"a deeper line opens at its own top", "\ta\n\t\tb\n\tc", {{2, 1, 1}, {1, 0, 2}}},
    };
    for (const GuideCase& c : cases) {
        doc.setText(c.text);
        // The caret goes to the end of the last block, which has text in each case, so it cannot
        // open the extra guide that a caret on a blank line does.
        doc.setCaretOffset(doc.documentOffsetOf({doc.lastBlock(), doc.lastBlock()->length()}), false, true);
        paint();
        const std::vector<jx::Rect> got = fillsOf(kGuide);
        ASSERT_EQ(got.size(), c.guides.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            const auto [level, from, to] = c.guides[i];
            TextBlock* a = doc.blockAt(from);
            TextBlock* b = doc.blockAt(to);
            // The tab of that level in the first block of the guide.
            const float tabX = a->fragments[size_t(level - 1)].x;
            EXPECT_EQ(got[i].x, int32_t(std::lround(tabX))) << c.name << " guide " << i;
            EXPECT_EQ(got[i].width, 1) << c.name;
            EXPECT_EQ(got[i].y, a->y) << c.name << " guide " << i;
            // The guide runs past the last block's bottom by the text's top offset, so it ends
            // where the next block's text area begins.
            EXPECT_EQ(got[i].y + got[i].height, b->bottom() + doc.blockTextTop()) << c.name << " guide " << i;
        }
    }
    doc.removeSyntaxHighlighter(&guides);
}

TEST_F(Decorators, TheCaretOnABlankLineOpensOneGuideUpToIt) {
    IndentGuideHighlighter guides(kGuide);
    doc.addSyntaxHighlighter(&guides, false);
    // Block 1 is blank (three tabs); the caret there shows the next level
    // of indentation on that line only, and never more than one new guide.
    const struct {
        // The neighbours have one tab, so level 1 runs through all three blocks. With the caret at
        // offset 0 or 1 nothing is added. At 2 or 3 it is past that level and level 2 opens on
        // block 1 alone; offset 3 does not open level 3 as well.
        int32_t block, offset;
        std::vector<std::array<int32_t, 3>> guides;
    } cases[] = {
        {2, 2, {{1, 0, 2}}},
        {1, 0, {{1, 0, 2}}},
        {1, 1, {{1, 0, 2}}},
        {1, 2, {{2, 1, 1}, {1, 0, 2}}},
        {1, 3, {{2, 1, 1}, {1, 0, 2}}},
    };
    doc.setText("\ta\n\t\t\t\n\tb");
    for (const auto& c : cases) {
        doc.setCaretPosition(doc.blockAt(c.block), c.offset, false, true);
        paint();
        const std::vector<jx::Rect> got = fillsOf(kGuide);
        ASSERT_EQ(got.size(), c.guides.size()) << c.block << ":" << c.offset;
        for (size_t i = 0; i < got.size(); ++i) {
            const auto [level, from, to] = c.guides[i];
            TextBlock* a = doc.blockAt(from);
            EXPECT_EQ(got[i].x, int32_t(std::lround(a->fragments[size_t(level - 1)].x))) << c.offset;
            // The guide opened by the caret, the only one here that starts below block 0, begins
            // at the text's top and not at the block's. One opened by indentation begins at the
            // block's top, as the previous test checks.
            EXPECT_EQ(got[i].y, a->y + (from > 0 ? doc.blockTextTop() : 0)) << c.offset << " guide " << i;
            EXPECT_EQ(got[i].y + got[i].height, doc.blockAt(to)->bottom() + doc.blockTextTop()) << c.offset;
        }
    }
    doc.removeSyntaxHighlighter(&guides);
}

TEST_F(Decorators, GuidesOfAnIndentationAboveTheViewStartAtTheTop) {
    IndentGuideHighlighter guides(kGuide);
    doc.addSyntaxHighlighter(&guides, false);
    doc.setText("\t\ta\n\t\tb\n\t\tc\n\t\td\n\t\te\nf");
    // Block 2 now starts at -1, so the indentation began two blocks above the view. The guides
    // have to be cut to 0 and not start at a negative position.
    doc.scrollY = 2 * L() + 1;
    paint();
    const std::vector<jx::Rect> got = fillsOf(kGuide);
    ASSERT_EQ(got.size(), 2u);
    for (const jx::Rect& r : got) {
        EXPECT_EQ(r.y, 0) << "from the top of the view";
        // Block positions are in document coordinates and fills in view coordinates, hence the
        // subtraction; tests without scrolling leave it out.
        EXPECT_EQ(r.y + r.height, doc.blockAt(4)->bottom() - doc.scrollY + doc.blockTextTop());
    }
    doc.removeSyntaxHighlighter(&guides);
}

TEST_F(Decorators, TheLastVisibleBlockLooksAheadAndThicknessFollowsTheDpi) {
    IndentGuideHighlighter guides(kGuide);
    doc.addSyntaxHighlighter(&guides, false);
    // The view ends on the blank line; the block below it goes on indented.
    doc.setText("\t\ta\n\n\t\tb\nc");
    doc.setCaretOffset(doc.documentOffsetOf({doc.lastBlock(), 1}), false, true);
    // One pixel short of two lines: blocks 0 and 1 are painted, and block 2 can only be known by
    // looking past the view.
    paint(0, 2 * L() - 1);
    std::vector<jx::Rect> got = fillsOf(kGuide);
    ASSERT_EQ(got.size(), 2u);
    for (const jx::Rect& r : got) EXPECT_EQ(r.y + r.height, doc.blockAt(1)->bottom() + doc.blockTextTop());
    // Below the blank line the indentation ends: the guides end with block 0.
    doc.setText("\t\ta\n\nb");
    doc.setCaretOffset(doc.documentOffsetOf({doc.lastBlock(), 1}), false, true);
    paint(0, 2 * L() - 1);
    got = fillsOf(kGuide);
    ASSERT_EQ(got.size(), 2u);
    for (const jx::Rect& r : got) EXPECT_EQ(r.y + r.height, doc.blockAt(0)->bottom() + doc.blockTextTop());

    doc.setDpi(192);
    paint();
    got = fillsOf(kGuide);
    ASSERT_FALSE(got.empty());
    // 240 / 96 is 2.5, cut to 2 pixels. At 96 DPI the same formula gives 144 / 96 = 1, the width
    // the other cases expect.
    EXPECT_EQ(got[0].width, (192 + 48) / 96);
    doc.removeSyntaxHighlighter(&guides);
}

// ---- marked ranges ---------------------------------------------------------------------------------

// Marks every occurrence of a word, as a search does.
struct WordMarkers : AbstractMarkerHighlighter {
    // Set before linking. Left empty, the search marks nothing, and a test can add its markers by
    // hand.
    std::string word;
    // Counts the searches, including those with an empty word, so tests can tell a new search from
    // markers left as they were.
    int32_t rebuilt = 0;
    WordMarkers() : AbstractMarkerHighlighter(kMarkerLine, kMarker, kActiveMarker) {}
    void findMarkers(StyleEdit& doc) override {
        ++rebuilt;
        if (word.empty()) return;
        const std::string text = doc.getText();
        // The search goes on one character after the start of a match and not after its end, so
        // overlapping matches are tried too: "aa" in "aaa" gives 0 to 2 and 1 to 3.
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            addMarker(doc, int32_t(at), int32_t(at + word.size()));
    }
};

// Marks `word` in a document holding `text`.
void linkMarkers(StyleEdit& doc, WordMarkers& marks, const char* word, const char* text) {
    // Word and text come first because linking already runs the search; the callers count the
    // markers right after this.
    marks.word = word;
    doc.setText(text);
    doc.addSyntaxHighlighter(&marks, false);
}

// The x extent a colour's fills cover on one row.
std::pair<int32_t, int32_t> extent(const std::vector<jx::Rect>& rects, int32_t y) {
    // A marker over several fragments may be painted as several fills, so they are joined into one
    // span. The row must equal the fills' top exactly; if none is there, left stays at INT32_MAX
    // and right at INT32_MIN, and the callers' comparisons fail.
    int32_t left = INT32_MAX, right = INT32_MIN;
    for (const jx::Rect& r : rects)
        if (r.y == y) left = std::min(left, r.x), right = std::max(right, r.x + r.width);
    return {left, right};
}

TEST_F(Decorators, AMarkerPaintsOverEveryFragmentItCovers) {
    WordMarkers marks;
    linkMarkers(doc, marks, "foo bar", "foo bar baz\nzz foo bar");
    ASSERT_EQ(marks.markers().size(), 2u);
    // Before "zz", so in the second marker's block but outside the marker: both markers keep the
    // normal colour, while the block still gets its band.
    doc.setCaretPosition(doc.lastBlock(), 0, false, true);
    paint();
    const std::vector<jx::Rect> normal = fillsOf(kMarker);
    const auto [left, right] = extent(normal, 0);
    EXPECT_EQ(left, 0);
    EXPECT_NEAR(right, width("foo bar"), 1) << "both words, not the first only";
    const auto [left2, right2] = extent(normal, doc.lastBlock()->y);
    EXPECT_NEAR(left2, width("zz "), 1);
    EXPECT_NEAR(right2 - left2, width("foo bar"), 1);
    // The caret's block holds a marker: its band, in the line-highlight colour.
    ASSERT_EQ(fillsOf(kMarkerLine).size(), 1u);
    EXPECT_EQ(fillsOf(kMarkerLine)[0].y, doc.lastBlock()->y);
    doc.removeSyntaxHighlighter(&marks);
}

TEST_F(Decorators, TheMarkerHoldingTheCaretIsActive) {
    WordMarkers marks;
    linkMarkers(doc, marks, "ab", "ab ab\nab");
    ASSERT_EQ(marks.markers().size(), 3u);
    const struct {
        // The markers cover 0 to 2, 3 to 5 and 6 to 8. Both ends belong to a marker, so caret 2,
        // just after the first "ab", activates it as caret 0 does, and caret 3 activates the
        // second. One active marker leaves two normal ones.
        int32_t caret;
        size_t active, normal, bands;
    } cases[] = {{0, 1, 2, 1}, {2, 1, 2, 1}, {3, 1, 2, 1}, {7, 1, 2, 1}};
    for (const auto& c : cases) {
        doc.setCaretOffset(c.caret, false, true);
        paint();
        EXPECT_EQ(fillsOf(kActiveMarker).size(), c.active) << c.caret;
        EXPECT_EQ(fillsOf(kMarker).size(), c.normal) << c.caret;
        EXPECT_EQ(fillsOf(kMarkerLine).size(), c.bands) << c.caret;
    }
    // Edits find the markers anew.
    const int32_t before = marks.rebuilt;
    doc.setCaretOffset(0, false, true);
    // The text becomes "xab ab\nab": still three matches, the first now at offset 1.
    doc.insertCodepoint('x', 0);
    EXPECT_GT(marks.rebuilt, before);
    EXPECT_EQ(marks.markers().size(), 3u);
    EXPECT_EQ(marks.markers()[0].documentOffset, 1);
    // So does linking or unlinking any plug-in.
    GutterPadding gap(5, 0);
    LineHighlighter band(kBand);
    // The steps share one document and run in order. Typing " ab" after the inserted "x" gives "x
    // abab ab\nab" with four matches, and the counts after it build on that. The first two
    // plug-ins linked are also unlinked here, so only marks is left to remove at the end.
    const struct {
        const char* name;
        std::function<void()> change;
        size_t markers;
    } steps[] = {
        {"a decorator linked", [&] { doc.addGutterDecorator(&gap, false); }, 3},
        {"a highlighter linked", [&] { doc.addSyntaxHighlighter(&band, true); }, 3},
        {"text typed", [&] { type(" ab"); }, 4},
        {"a highlighter unlinked", [&] { doc.removeSyntaxHighlighter(&band); }, 4},
        {"a decorator unlinked", [&] { doc.removeGutterDecorator(&gap); }, 4},
        {"text replaced", [&] { doc.setText("x"); }, 0},
    };
    for (const auto& step : steps) {
        // Read again for each step, so a search made by an earlier step cannot count for a later
        // one.
        const int32_t rebuilt = marks.rebuilt;
        step.change();
        EXPECT_GT(marks.rebuilt, rebuilt) << step.name;
        EXPECT_EQ(marks.markers().size(), step.markers) << step.name;
    }
    doc.removeSyntaxHighlighter(&marks);
}

TEST_F(Decorators, MarkersOfBlocksAnEditFreedAreFoundAgainBeforePainting) {
    WordMarkers marks;
    linkMarkers(doc, marks, "ab", "ab\nab\nab");
    ASSERT_EQ(marks.markers().size(), 3u);
    // The document's own deletion frees a block and tells no highlighter.
    doc.selectRange(1, 4);
    doc.deleteSelection();
    ASSERT_EQ(doc.getText(), "ab\nab");
    const int32_t rebuilt = marks.rebuilt;
    paint();
    EXPECT_EQ(marks.rebuilt, rebuilt + 1);
    EXPECT_EQ(marks.markers().size(), 2u);
    // The caret is inside the first marker after the deletion, so the two colours are added up;
    // only the total matters here.
    EXPECT_EQ(fillsOf(kMarker).size() + fillsOf(kActiveMarker).size(), 2u);
    paint();
    // The second paint finds the markers up to date and does not search again.
    EXPECT_EQ(marks.rebuilt, rebuilt + 1) << "once";
    doc.removeSyntaxHighlighter(&marks);
}

TEST_F(Decorators, OnlyTheMarkersOfVisibleBlocksArePainted) {
    WordMarkers marks;
    marks.word = "m";
    std::string text;
    for (int i = 0; i < 30; ++i) text += "m m\n";
    doc.setText(text);
    doc.addSyntaxHighlighter(&marks, false);
    EXPECT_EQ(marks.markers().size(), 60u);
    // The markers are in strictly rising order of their document offsets, without duplicates.
    for (size_t i = 1; i < marks.markers().size(); ++i)
        EXPECT_LT(marks.markers()[i - 1].documentOffset, marks.markers()[i].documentOffset);
    // The last block is empty and outside the view, so no marker is active and all painted ones
    // have the normal colour.
    doc.setCaretPosition(doc.lastBlock(), 0, false, true);
    // Blocks 10 to 12 in view, block 10 from one pixel above its top.
    doc.scrollY = 10 * L() + 1;
    // The view ends exactly at the bottom of block 12: 10 L + 1 plus 3 L - 1 is 13 L.
    paint(0, 3 * L() - 1);
    const std::vector<jx::Rect> got = fillsOf(kMarker);
    EXPECT_EQ(got.size(), 6u) << "two markers on each of three blocks";
    for (const jx::Rect& r : got) {
        EXPECT_GE(r.y, -1);
        EXPECT_LT(r.y, 3 * L() - 1);
    }
    // Without an edit, painting does not search again, so the emptied list stays empty.
    marks.clearMarkers();
    paint();
    EXPECT_TRUE(fillsOf(kMarker).empty());
    doc.removeSyntaxHighlighter(&marks);
}

// One long line with a marker on each of its words: only the markers in
// view are painted, however many the line holds, wherever the view is.
TEST_F(Decorators, ALongLinePaintsOnlyTheMarkersInView) {
    WordMarkers marks;
    constexpr int32_t kWords = 20000;
    std::string text;
    for (int32_t i = 0; i < kWords; ++i) text += "e ";
    doc.setText(text);
    doc.addSyntaxHighlighter(&marks, false);
    // The word is empty, so linking found nothing and each marker is appended by hand, in rising
    // order. The line is the first block, so an offset in the block is also the one in the
    // document: word i is the single character at 2 * i.
    for (int32_t i = 0; i < kWords; ++i)
        ASSERT_TRUE(marks.appendMarker(doc, doc.firstBlock(), 2 * i, 1, 2 * i));
    // At the end of the text, one space past the last marker, so that none is active and kMarker
    // finds them all.
    doc.setCaretOffset(2 * kWords, false, true);
    // An upper limit: the words that fit into 400 pixels and the lines that fit into 300, each
    // with 2 more for those cut off at the edges.
    const int32_t perRow = int32_t(400 / width("e ")) + 2, rows = 300 / L() + 2;
    const jx::Rect view{-2, -2, 404, 304}; // the painted area, and a pixel or two for rounding
    for (const int32_t scroll : {0, 5000}) {
        // If the long line wraps, its block is high and the view scrolls down; if it stays on one
        // row, the view scrolls sideways. Either way the second round looks at the middle of the
        // line and not its start.
        doc.scrollX = doc.scrollY = 0;
        (doc.firstBlock()->height > 2 * L() ? doc.scrollY : doc.scrollX) = scroll;
        paint();
        const std::vector<jx::Rect> got = fillsOf(kMarker);
        // Without this check a paint that drew no marker at all would pass the limit below.
        ASSERT_FALSE(got.empty()) << scroll;
        EXPECT_LE(int32_t(got.size()), perRow * rows) << scroll;
        for (const jx::Rect& r : got) {
            EXPECT_TRUE(r.intersects(view)) << scroll << ": " << r.x << ", " << r.y;
            EXPECT_NEAR(r.width, width("e"), 1);
        }
    }
    doc.removeSyntaxHighlighter(&marks);
}

TEST_F(Decorators, MarkersOutsideTheTextOrAcrossBlocksAreRefused) {
    WordMarkers marks;
    doc.setText("abc\ndef");
    // The highlighter is not linked in this test; it is given the document with each call, so only
    // the markers added here are in the list.
    marks.clearMarkers();
    // Offsets 0 to 3 lie in "abc" and 4 to 7 in "def". The three refused ranges run from one block
    // into the other, past the end of the text, and backwards; none of them leaves an entry
    // behind.
    EXPECT_FALSE(marks.addMarker(doc, 2, 6)) << "across a block boundary";
    EXPECT_FALSE(marks.addMarker(doc, 5, 99));
    EXPECT_FALSE(marks.addMarker(doc, 3, 1));
    EXPECT_TRUE(marks.addMarker(doc, 5, 7));
    // Added after the marker at 5 but expected first: a new marker is put in its place by document
    // offset, not at the end.
    EXPECT_TRUE(marks.addMarker(doc, 0, 2));
    ASSERT_EQ(marks.markers().size(), 2u);
    EXPECT_EQ(marks.markers()[0].documentOffset, 0);
    EXPECT_EQ(marks.markers()[1].start.block, doc.lastBlock());
}

} // namespace
} // namespace qv::decorators
