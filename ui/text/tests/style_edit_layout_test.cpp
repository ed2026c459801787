// The styled text document's layout and inline markup.
#include <gtest/gtest.h>

#include <cmath>

#include "base/font_renderer_dummy.h"
#include "style_edit_support.h"

namespace qv {
namespace {

using Layout = test::StyleEditTest;
using Markup = test::StyleEditTest;

// Joins the strings in draw order with nothing between them, so a line break leaves no trace in
// the result.
std::string drawnText(const test::RecordingStyleListener& l) {
    std::string s;
    for (const test::DrawnString& d : l.strings) s += d.text;
    return s;
}

// The drawn strings' fonts, by text.
Font* fontOfDrawn(const test::RecordingStyleListener& l, const char* text) {
    // The whole string has to match and the first match wins, so a test should ask for a word that
    // is drawn in one piece. Null means that nothing was drawn with that text.
    for (const test::DrawnString& d : l.strings)
        if (d.text == text) return d.font;
    return nullptr;
}

TEST_F(Layout, EmptyDocumentHasOneLineOfLineHeight) {
    doc.setText("");
    TextBlock& b = *doc.firstBlock();
    ASSERT_EQ(b.fragments.size(), 1u);
    EXPECT_EQ(b.fragments[0].lineHeight, doc.lineHeightFor());
    EXPECT_EQ(b.height, doc.lineHeightFor());
    EXPECT_EQ(doc.caretHeight, doc.lineHeightFor());
}

TEST(StyleEditLayout, LineSpacingSplitsEvenly) {
    FontRendererDummy dummy;
    Font* font = dummy.createFont(dummy.face(), 20);
    // The numbers below rest on this height: spacing 0.5 gives 20 * 1.5 = 30, and the extra 10 is
    // split into 5 above the text and 5 below, so the second block starts at 30.
    ASSERT_EQ(font->lineHeight(), 20);
    StyleEdit doc;
    doc.setMultiline(true);
    doc.setFontDirect(font);
    doc.setVisibleSize(300, 100);
    doc.setText("a\nb");
    const int32_t base = doc.baselineOffset();
    EXPECT_EQ(doc.lineHeightFor(), 20);
    doc.setLineSpacing(0.5f);
    EXPECT_EQ(doc.lineHeightFor(), 30);
    EXPECT_EQ(doc.baselineOffset(), base + 5);
    EXPECT_EQ(doc.blockTextTop(), 5);
    EXPECT_EQ(doc.firstBlock()->height, 30);
    EXPECT_EQ(doc.lastBlock()->y, 30);
}

TEST(StyleEditLayout, WithoutAFontCaretsSitOnTheirBlocks) {
    StyleEdit doc;
    doc.setMultiline(true);
    doc.setVisibleSize(300, 100);
    doc.setText("a\nb\nc");
    doc.lastBlock()->y = 20; // as an owner's font would stack them
    doc.setCaretPosition(doc.lastBlock(), 1, false, false);
    EXPECT_EQ(doc.caretY, 20);
    EXPECT_EQ(doc.caretWidth, 1);
}

TEST_F(Layout, LongWordOverflowsAndTheNextWordWraps) {
    doc.setWrap(true);
    // Ten pixels short of the long word, which therefore cannot fit even on a line of its own.
    // With no break before it, it stays on the first line and sticks out.
    doc.setVisibleSize(int32_t(width("abcdefghij")) - 10, 300);
    doc.setText("abcdefghij xy");
    TextBlock& b = *doc.firstBlock();
    ASSERT_EQ(b.fragments.size(), 3u);
    EXPECT_EQ(b.fragments[0].lineTop, 0);
    EXPECT_EQ(b.fragments[2].lineTop, doc.lineHeightFor());
    EXPECT_EQ(b.fragments[2].x, 0);
    EXPECT_GT(b.width, doc.visibleWidth);
    EXPECT_TRUE(doc.has(StyleEdit::kWrapped));
}

TEST_F(Layout, BreakRulesAtHyphensAndOpeningBrackets) {
    // "aaaa-bb" leaves room for half the second word, so the break falls after the hyphen and all
    // of "bbbb" moves down. "aaaa" leaves no room for the hyphen, yet the hyphen stays on the
    // first line. An opening bracket goes down with its word.
    struct Case {
        const char* text;
        const char* fits; // the text the width is measured on
        const char* secondLine;
    } cases[] = {
        {"aaaa-bbbb", "aaaa-bb", "bbbb"},
        {"aaaa-bbbb", "aaaa", "bbbb"},
        {"xx (yy", "xx (y", "(yy"},
        {"xx [yy", "xx [y", "[yy"},
    };
    doc.setWrap(true);
    for (const Case& c : cases) {
        doc.setVisibleSize(int32_t(width(c.fits)), 300);
        doc.setText(c.text);
        TextBlock& b = *doc.firstBlock();
        std::string second;
        for (TextFragment& f : b.fragments)
            if (f.lineTop > 0) second += b.text.substr(f.offset, f.length);
        EXPECT_EQ(second, c.secondLine) << c.text;
    }
}

// A trailing space that crosses the available width ends the line at the
// last opportunity before it; right alignment counts a line's trailing space.
TEST_F(Layout, ATrailingSpaceAcrossTheWidthEndsTheLine) {
    doc.setWrap(true);
    // The extra pixel makes up for the truncation, so two words with one space fit; the assertion
    // proves that a second space does not.
    doc.setVisibleSize(int32_t(width("aaa aaa")) + 1, 300);
    ASSERT_GT(width("aaa aaa "), float(doc.visibleWidth));
    doc.setAlign(3);
    doc.setText("aaa aaa aaa");
    TextBlock& b = *doc.firstBlock();
    // Words are fragments 0, 2 and 4, spaces 1 and 3. The break falls back to the first space, so
    // fragment 2 moves down.
    ASSERT_EQ(b.fragments.size(), 5u);
    const float avail = float(doc.visibleWidth);
    EXPECT_EQ(b.fragments[1].lineTop, 0);
    EXPECT_EQ(b.fragments[2].lineTop, doc.lineHeightFor()) << "the word before the space moves down";
    EXPECT_EQ(b.fragments[4].lineTop, doc.lineHeightFor());
    EXPECT_NEAR(b.fragments[0].x, avail - width("aaa "), 0.01) << "the first line is \"aaa \" with its space";
    EXPECT_NEAR(b.fragments[2].x, avail - width("aaa aaa"), 0.01);
}

// The last line's width is the right edge at its last opportunity: a
// closing fragment that permits no break after it is not counted.
TEST_F(Layout, TheLastLineEndsAtItsLastOpportunity) {
    doc.setWrap(true);
    doc.setVisibleSize(200, 300);
    doc.setAlign(3);
    // Splits into "aaa", a space and "(". The width ends after the space, so the bracket starts at
    // 200, just past the right edge.
    doc.setText("aaa (");
    TextBlock& b = *doc.firstBlock();
    ASSERT_EQ(b.fragments.size(), 3u);
    EXPECT_NEAR(b.fragments[0].x, 200 - width("aaa "), 0.01);
    // Without an opportunity past the first fragment the line's own end counts.
    doc.setText("aaa(");
    EXPECT_NEAR(doc.firstBlock()->fragments[0].x, 200 - width("aaa("), 0.01);
}

TEST_F(Layout, TabIsFourSpacesWherever) {
    doc.setText("\tab\tc");
    TextBlock& b = *doc.firstBlock();
    const float tab = std::max(4 * doc.spaceAdvance(doc.font.get()), 1.0f);
    EXPECT_GT(tab, 1.0f);
    EXPECT_FLOAT_EQ(doc.fragmentWidth(b.fragments[0], b, doc.font.get()), tab);
    EXPECT_FLOAT_EQ(doc.fragmentWidth(b.fragments[2], b, doc.font.get()), tab);
    // The second tab is as wide as the first although "ab" stands before it, so "c" starts at two
    // tabs plus "ab". Tab stops would make the second tab shorter.
    EXPECT_NEAR(b.fragments[3].x, 2 * tab + width("ab"), 0.01);
}

TEST_F(Layout, BulletParagraphHangsUnderItsText) {
    doc.setWrap(true);
    doc.setVisibleSize(int32_t(width("  - alpha beta ")) + 1, 300);
    doc.setText("  - alpha beta gamma delta");
    TextBlock& b = *doc.firstBlock();
    const float indent = doc.hangingIndent(b, doc.font.get(), 4);
    EXPECT_GT(indent, 0);
    // Keeps the test from passing when nothing wraps, and limits the check to the first word below
    // the first line.
    bool sawSecond = false;
    for (TextFragment& f : b.fragments)
        if (f.lineTop > 0 && f.kind() == kFragmentText && !sawSecond) {
            EXPECT_NEAR(f.x, indent, 0.01);
            EXPECT_EQ(b.text.substr(f.offset, f.length), "gamma");
            sawSecond = true;
        }
    EXPECT_TRUE(sawSecond);
}

TEST_F(Layout, NoVisibleWidthKeepsGeometryUnlessAdaptingToContent) {
    for (bool adapt : {false, true}) {
        // A fresh document, because the fixture's already has a visible size. Wrapping has no
        // width to work with here, so the height stays 0 unless the document adapts to its
        // content.
        StyleEdit d;
        d.setMultiline(true);
        d.setWrap(true);
        d.setAdaptToContent(adapt);
        d.setFont(fonts.description(16));
        d.setText("some words here");
        EXPECT_EQ(d.firstBlock()->height > 0, adapt);
    }
}

TEST_F(Layout, ScrollToCaretInTheLeftPaddingGoesToZero) {
    doc.setMultiline(false);
    doc.padding.left = 10;
    doc.setVisibleSize(60, 30);
    doc.setText("a long single line of text", true);
    doc.scrollToCaret();
    EXPECT_GT(doc.scrollX, 0);
    doc.setCaretPosition(doc.firstBlock(), 0, false, false);
    doc.scrollToCaret();
    // At offset 0 the caret sits behind 10 pixels of padding. Scrolling back only as far as the
    // caret would leave the padding hidden, so the scroll has to reach 0.
    EXPECT_EQ(doc.scrollX, 0);
}

TEST_F(Layout, BoldTextIsMeasuredWithTheBoldFont) {
    doc.setStyling(true);
    // Fragment 0 is the opening tag, 1 the bold word, 2 the closing tag, 3 the space and 4 the
    // plain word. The opening tag takes 6 bytes, so the bold word covers offsets 6 to 10, the
    // range selected below.
    doc.setText("<bold>WWWW</b> WWWW");
    TextBlock& b = *doc.firstBlock();
    ASSERT_TRUE(b.fragments[0].content);
    TextFragment& bold = b.fragments[1];
    TextFragment& plain = b.fragments[4];
    ASSERT_EQ(b.text.substr(bold.offset, bold.length), "WWWW");
    ASSERT_TRUE(bold.font);
    EXPECT_NE(bold.font.get(), doc.font.get());
    EXPECT_GT(bold.cachedWidth, plain.cachedWidth);
    // Caret and selection follow the bold glyphs.
    doc.setCaretPosition(&b, int32_t(bold.end()), false, false);
    // Offset 10 is both the end of the bold word and the start of the closing tag. The affinity is
    // written as a bare field, so the caret has to be computed again afterwards.
    doc.affinity = 1;
    doc.updateCaretPosition();
    EXPECT_EQ(doc.caretX, int32_t(std::lround(bold.x + bold.cachedWidth)));
    doc.selectRange(6, 10);
    paint();
    ASSERT_EQ(listener.selections.size(), 1u);
    EXPECT_EQ(listener.selections[0].width, int32_t(std::lround(bold.cachedWidth)));
    // Plain text after the closing tag starts where the bold text ends.
    EXPECT_NEAR(b.fragments[3].x, bold.x + bold.cachedWidth, 0.01);
}

TEST_F(Markup, TagsChangeTheStyleOfFollowingWords) {
    doc.setStyling(true);
    Font* regular = doc.font.get();
    jx::FontDescription boldD = doc.fontDescription;
    boldD.setWeightCode(8);
    jx::FontDescription italicBold = boldD;
    italicBold.setStyle(3);
    struct Case {
        const char* text;
        const char* word;
        bool bold, italic;
        // Red sits in the lowest byte, so #f00 becomes 0xFF0000FF. A closing tag ends the
        // innermost open style whatever its name; with nothing open it changes nothing. An
        // unreadable colour keeps the enclosing one but still takes a level: the first closing tag
        // ends "nope", the second ends the green, and "z" is black again.
        uint32_t colour;
    } cases[] = {
        {"plain <bold>strong</x> after", "strong", true, false, 0xFF000000u},
        {"plain <bold>strong</x> after", "after", false, false, 0xFF000000u},
        {"<italic>a <bold>both</b></i>", "both", true, true, 0xFF000000u},
        {"<color #f00>red</color> x", "red", false, false, 0xFF0000FFu},
        {"<color #0f0>g<color nope>kept</c>g2</c>", "kept", false, false, 0xFF00FF00u},
        {"<color #0f0>g<color nope>kept</c>g2</c>z", "z", false, false, 0xFF000000u},
        {"</b>still", "still", false, false, 0xFF000000u},
    };
    for (const Case& c : cases) {
        doc.setText(c.text);
        for (int pass = 0; pass < 2; ++pass) { // every paint gives the same styles
            paint();
            Font* f = fontOfDrawn(listener, c.word);
            ASSERT_NE(f, nullptr) << c.text << " " << c.word;
            const jx::FontDescription& d = f->face()->description();
            EXPECT_EQ(d.weightCode() == 8, c.bold) << c.text << " " << c.word;
            EXPECT_EQ(d.style() == 3, c.italic) << c.text << " " << c.word;
            if (!c.bold && !c.italic) {
                EXPECT_EQ(f, regular) << c.text;
            }
            for (const test::DrawnString& s : listener.strings) {
                if (s.text != c.word) continue;
                EXPECT_EQ(s.colour, c.colour) << c.text << " " << c.word;
            }
        }
    }
}

TEST_F(Markup, WhatIsNotATagShowsAsText) {
    doc.setStyling(true);
    // Tag names are case-sensitive, a colour tag needs a value, and a tag must close before its
    // line ends. Text that breaks such a rule is drawn as it stands.
    for (const char* text : {"<Bold>x", "<color>x", "a<b", "a<b\n>", "<b\xC3\xA9>", "<colour#f00>y"}) {
        doc.setText(text);
        paint();
        std::string expected = text;
        std::erase(expected, '\n');
        EXPECT_EQ(drawnText(listener), expected) << text;
    }
    doc.setStyling(false);
    doc.setText("<bold>x</bold>");
    paint();
    EXPECT_EQ(drawnText(listener), "<bold>x</bold>");
}

TEST_F(Markup, RuleSpansTheVisibleWidthAtTheLineTop) {
    doc.setStyling(true);
    doc.setText("x\n<hr>\ny");
    paint();
    ASSERT_EQ(listener.fills.size(), 1u);
    const jx::Rect r = listener.fills[0];
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, doc.visibleWidth);
    EXPECT_EQ(r.height, 2);
    EXPECT_EQ(r.y, doc.firstBlock()->next()->y);
}

TEST_F(Markup, StyleOpenedAboveTheVisibleAreaStillApplies) {
    doc.setStyling(true);
    std::string text = "<bold>start\n";
    for (int i = 0; i < 40; ++i) text += "line\n";
    text += "tail</b> done";
    doc.setText(text);
    const int32_t lastY = doc.lastBlock()->y;
    // Only a band of 20 pixels at the last block is painted. The bold style opened 41 blocks
    // higher has to be carried through blocks that are not drawn.
    doc.scrollY = lastY;
    paint(0, 20);
    Font* tail = fontOfDrawn(listener, "tail");
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->face()->description().weightCode(), 8u);
    EXPECT_EQ(fontOfDrawn(listener, "done"), doc.font.get());
    // Laid out with the bold font too.
    EXPECT_TRUE(doc.lastBlock()->fragments[0].font);
}

TEST_F(Markup, TypingATagRestylesTheBlocksBelow) {
    doc.setStyling(true);
    doc.setText("x\nword");
    // A null font stands for the document's own; a fragment holds a font only where markup changes
    // it.
    EXPECT_FALSE(doc.lastBlock()->fragments[0].font);
    doc.setCaretPosition(doc.firstBlock(), 0, false, false);
    doc.insertText("<bold>");
    EXPECT_TRUE(doc.lastBlock()->fragments[0].font);
    doc.undo();
    EXPECT_FALSE(doc.lastBlock()->fragments[0].font);
    // Deleting the tag's line restyles what follows it.
    doc.setText("<bold>x\ny\nz");
    EXPECT_TRUE(doc.lastBlock()->fragments[0].font);
    EXPECT_EQ(doc.contentTotal, 1);
    // Eight bytes are the six of the tag, the "x" and the line break, so the whole first block
    // goes and takes the one counted content with it.
    doc.selectRange(0, 8);
    doc.deleteSelected();
    EXPECT_EQ(doc.getText(), "y\nz");
    EXPECT_EQ(doc.contentTotal, 0);
    EXPECT_FALSE(doc.lastBlock()->fragments[0].font);
}

} // namespace
} // namespace qv
