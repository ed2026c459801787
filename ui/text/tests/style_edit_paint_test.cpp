// Painting of the styled text document, its gutter decorators and the block caret.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "style_edit_support.h"

namespace qv {
namespace {

using Paint = test::StyleEditTest;

// Counts strings that are exactly one middle dot, which works because each marked space is drawn
// as a string of its own.
int32_t markers(const test::RecordingStyleListener& l) {
    return int32_t(std::count_if(l.strings.begin(), l.strings.end(),
                                 [](const test::DrawnString& s) { return s.text == "\xC2\xB7"; }));
}

TEST_F(Paint, WhitespaceMarkersByMode) {
    // Boundary mode marks the two leading and two trailing spaces of "  a b  " but not the single
    // inner one, hence 4. A block of spaces alone counts as leading throughout, hence 3.
    struct Case {
        int32_t mode;
        const char* text;
        int32_t expected;
    } cases[] = {
        {kWhitespaceBoundary, "  a b  ", 4}, {kWhitespaceLeading, "   ", 3}, {kWhitespaceLeading, " a b ", 1},
        {kWhitespaceTrailing, " a b  ", 2},  {kWhitespaceAll, " a b ", 3},   {kWhitespaceNone, " a b ", 0},
    };
    for (const Case& c : cases) {
        doc.setWhitespaceMode(c.mode);
        doc.setText(c.text);
        paint();
        EXPECT_EQ(markers(listener), c.expected) << c.mode << " '" << c.text << "'";
    }
}

// Wrapped right-aligned text as it is drawn: the space that would cross the
// edge ends the first line before the word it follows, and each line sits
// against the right edge with its own trailing space counted.
TEST_F(Paint, WrappedRightAlignedLinesAreDrawnAgainstTheEdge) {
    doc.setWrap(true);
    doc.setVisibleSize(int32_t(width("aaa aaa")) + 1, 300);
    doc.setAlign(3);
    doc.setText("aaa aaa aaa");
    paint();
    std::vector<test::DrawnString> words;
    for (const test::DrawnString& d : listener.strings)
        if (d.text.find('a') != std::string::npos) words.push_back(d);
    ASSERT_GE(words.size(), 2u);
    // The lines as drawn: their text and where each starts.
    std::vector<std::pair<float, std::string>> lines;
    std::vector<float> starts;
    for (const test::DrawnString& d : words) {
        // A new line starts whenever y changes, which relies on words being drawn line by line.
        // Only the x of a line's first word is kept, as that is where the line starts.
        if (lines.empty() || lines.back().first != d.y) lines.push_back({d.y, ""}), starts.push_back(d.x);
        lines.back().second += d.text;
    }
    ASSERT_EQ(lines.size(), 2u);
    // The first and the last occurrence are the same only when the word appears once.
    EXPECT_EQ(lines[0].second.find("aaa"), lines[0].second.rfind("aaa")) << "one word on the first line";
    const float edge = float(doc.visibleWidth);
    EXPECT_NEAR(starts[0], edge - width("aaa "), 1);
    EXPECT_NEAR(starts[1], edge - width("aaa aaa"), 1);
}

// Per painted row: the summed selection width.
int32_t rowWidth(const test::RecordingStyleListener& l, int32_t y) {
    int32_t w = 0;
    // A row may be covered by several rectangles, one beside the other, so their widths are added
    // up.
    for (const jx::Rect& r : l.selections)
        if (r.y == y) w += r.width;
    return w;
}

TEST_F(Paint, SelectionOverThreeBlocks) {
    doc.setText("abc\ndef\nghi");
    // Each of the first two blocks takes 4 bytes, so the range covers "bc", all of "def" and "g".
    // A selected line break shows as extra width, about one dash; the last row has no selected
    // break and gets none.
    doc.selectRange(1, 9);
    paint();
    TextBlock* second = doc.firstBlock()->next();
    const int32_t dash = int32_t(std::lround(width("-")));
    EXPECT_NEAR(rowWidth(listener, 0), width("bc") + dash, 2);
    EXPECT_NEAR(rowWidth(listener, second->y), width("def") + dash, 2);
    EXPECT_NEAR(rowWidth(listener, doc.lastBlock()->y), width("g"), 1);
    // Text is drawn over its selection.
    const auto firstText = std::find(listener.calls.begin(), listener.calls.end(), "text");
    // The base of a reverse iterator points one past the element found. With selections at 0 to 2
    // it is 3, so it may equal the position of the first text but not exceed it.
    const auto lastSelection = std::find(listener.calls.rbegin(), listener.calls.rend(), "selection").base();
    EXPECT_LE(lastSelection, firstText);
}

// A box of 20 x 10 that fills itself: an embedded object as an owner's factory makes it.
struct BoxContent : TextFragmentContent {
    float width(TextBlock&, Font*, TextFragment&) override { return 20; }
    int32_t height(TextBlock&, Font*, TextFragment&) override { return 10; }
    void paint(QVWidget* w, BlockPaintContext& c, TextFragment& f) override {
        c.listener->fillRect(w, {int32_t(c.ox + f.x), c.y + f.y, 20, 10}, 0xFF00FF00u);
    }
};
struct BoxFactory : TextFragmentContentFactory {
    TextFragmentContent* createContent(jx::StringView text, int32_t n) override {
        // The length is compared first, so five bytes are read only when the tag has that many.
        // Other tags go to the base factory, which keeps the ordinary markup working.
        if (n == 5 && std::string(text.data(), 5) == "<box>") return new BoxContent();
        return TextFragmentContentFactory::createContent(text, n);
    }
};

TEST_F(Paint, SelectedContentIsCoveredAfterItIsDrawn) {
    BoxFactory factory;
    // Set before the text, so that the box tag can become content when the text is taken in.
    doc.setContentFactory(&factory);
    doc.setStyling(true);
    doc.setText("a<box>b");
    doc.selectAll();
    paint();
    const auto fill = std::find(listener.calls.begin(), listener.calls.end(), "fill");
    ASSERT_NE(fill, listener.calls.end());
    // Ordinary text has its selection painted underneath; content fills its own area and would
    // hide it, so its selection comes last and has the size of the box.
    EXPECT_EQ(listener.calls.back(), "selection");
    EXPECT_LT(fill - listener.calls.begin(), int(listener.calls.size()) - 1);
    const jx::Rect box = listener.selections.back();
    EXPECT_EQ(box.width, 20);
    EXPECT_EQ(box.height, 10);
    // The factory is local to this test while the document lives on in the fixture, so the pointer
    // must be taken back.
    doc.setContentFactory(nullptr);
}

struct GrowingDecorator : GutterDecorator {
    // One block gives 15, two give 20 and three give 25, so the width changes exactly when the
    // number of blocks does.
    int32_t width(StyleEdit& d) override { return 10 + 5 * d.blockCount(); }
};

TEST_F(Paint, DecoratorWidthChangesRelayoutOncePerChange) {
    GrowingDecorator deco;
    doc.addGutterDecorator(&deco, false);
    EXPECT_EQ(doc.gutterWidth, 15);
    // An invalidation of the whole visible area stands for a full relayout. The recorded
    // invalidations are not cleared by painting, so the counts grow and are compared with the one
    // taken before the first key.
    auto fullRelayouts = [&] {
        return std::count(listener.invalidations.begin(), listener.invalidations.end(),
                          jx::Rect{0, 0, doc.visibleWidth, doc.visibleHeight});
    };
    const auto before = fullRelayouts();
    doc.handleKey(kKeyEnter, 0, 0);
    EXPECT_EQ(doc.gutterWidth, 20);
    EXPECT_EQ(fullRelayouts(), before + 1);
    // Typing a letter keeps two blocks and thus the gutter width, so no full relayout may follow.
    doc.insertCodepoint('x', 0);
    EXPECT_EQ(fullRelayouts(), before + 1);
    doc.handleKey(kKeyEnter, 0, 0);
    EXPECT_EQ(fullRelayouts(), before + 2);
    paint();
    ASSERT_EQ(listener.gutters.size(), 1u);
    EXPECT_EQ(listener.gutters[0].width, 25);
    doc.removeGutterDecorator(&deco);
    EXPECT_EQ(doc.gutterWidth, 0);
}

TEST_F(Paint, BlockCaretCoversTheWholeCharacter) {
    doc.caretStyle = kCaretBlock;
    doc.caretShown = 1;
    // The first character has one, two or three bytes, and the caret must cover it whole. A tab is
    // four space advances wide and has no character to draw. The euro literal is split because its
    // last hex escape would otherwise swallow the "5".
    struct Case {
        const char* text;
        const char* character; // null: none drawn
        float width;
    } cases[] = {
        {"\tx", nullptr, std::max(4 * doc.spaceAdvance(doc.font.get()), 1.0f)},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9", width("\xC3\xA9")},
        {"\xE2\x82\xAC"
         "5",
         "\xE2\x82\xAC", width("\xE2\x82\xAC")},
    };
    for (const Case& c : cases) {
        doc.setText(c.text);
        doc.setCaretPosition(doc.firstBlock(), 0, false, false);
        EXPECT_EQ(doc.caretWidth, int32_t(std::lround(c.width))) << c.text;
        paint();
        if (c.character) {
            ASSERT_EQ(listener.caretCharacters.size(), 1u) << c.text;
            EXPECT_EQ(listener.caretCharacters[0].text, c.character);
        } else {
            EXPECT_TRUE(listener.caretCharacters.empty()) << c.text;
        }
    }
}

TEST_F(Paint, UnderlineAndPasswordBullets) {
    doc.setStyling(true);
    doc.setText("<u>ab</u>");
    paint();
    ASSERT_EQ(listener.fills.size(), 1u);
    EXPECT_NEAR(listener.fills[0].width, width("ab"), 1);
    doc.setStyling(false);
    doc.setPassword(true);
    // Four bytes but three characters, so three bullets are expected. Positions and the block's
    // width follow the bullets rather than the hidden letters.
    doc.setText("p\xC3\xA9w");
    paint();
    ASSERT_EQ(listener.strings.size(), 3u);
    for (const test::DrawnString& s : listener.strings) EXPECT_EQ(s.text, "\xE2\x80\xA2");
    EXPECT_NEAR(listener.strings[2].x - listener.strings[0].x, 2 * width("\xE2\x80\xA2"), 0.01);
    EXPECT_NEAR(doc.firstBlock()->width, 3 * width("\xE2\x80\xA2"), 1);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Every plug-in call of one paint, in order, into one log with the listener's.
struct PaintLog {
    std::vector<std::string> calls;
};

struct LoggingHighlighter : SyntaxHighlighter {
    PaintLog* log;
    std::string name;
    LoggingHighlighter(PaintLog* l, std::string n) : log(l), name(std::move(n)) {}
    void add(const std::string& what) { log->calls.push_back(name + ":" + what); }
    void paintBackground(QVWidget*, StyleEdit&, TextBlock* first, const jx::Rect&, int32_t, int32_t,
                         FragmentStyleStack&) override {
        // Logs the first block to be painted, or -1 when there is none.
        add("begin " + std::to_string(first ? first->index : -1));
    }
    void paintBlock(QVWidget*, StyleEdit&, BlockPaintContext& c, bool last) override {
        add("line " + std::to_string(c.block->index) + (last ? " last" : ""));
    }
    void beforeBlock(QVWidget*, StyleEdit&, BlockPaintContext& c) override {
        add("text " + std::to_string(c.block->index));
    }
    void paintOverlay(QVWidget*, StyleEdit&) override { add("end"); }
};

struct LoggingDecorator : GutterDecorator {
    PaintLog* log;
    std::string name;
    int32_t pixels;
    LoggingDecorator(PaintLog* l, std::string n, int32_t w) : log(l), name(std::move(n)), pixels(w) {}
    int32_t width(StyleEdit&) override { return pixels; }
    void paint(QVWidget*, StyleEdit&, TextBlock*, int32_t index, const jx::Rect& r, int32_t,
               FragmentStyleStack&) override {
        log->calls.push_back(name + ":paint " + std::to_string(index) + " x" + std::to_string(r.x) + " w" +
                             std::to_string(r.width));
    }
    void endPaint(QVWidget*, StyleEdit&) override { log->calls.push_back(name + ":after"); }
};

struct LoggingListener : test::RecordingStyleListener {
    // Has to be set before the first paint, since the overrides below write through it.
    PaintLog* log = nullptr;
    void paintSelectionRect(QVWidget* w, const jx::Rect& r, int32_t f) override {
        RecordingStyleListener::paintSelectionRect(w, r, f);
        // Neighbouring selection rectangles become one entry, so the expected order does not
        // depend on how many rectangles a selection is made of.
        if (log->calls.empty() || log->calls.back() != "selection") log->calls.push_back("selection");
    }
    void paintCaret(QVWidget* w, const jx::Rect& r) override {
        RecordingStyleListener::paintCaret(w, r);
        log->calls.push_back("caret");
    }
    void paintGutterBackground(QVWidget* w, const jx::Rect& r) override {
        RecordingStyleListener::paintGutterBackground(w, r);
        log->calls.push_back("gutter");
    }
};

TEST_F(Paint, PlugInsAreCalledInTheirOrderAroundTheText) {
    PaintLog log;
    LoggingListener logging;
    logging.doc = &doc;
    logging.log = &log;
    doc.setListener(&logging);
    // Three blocks of which the paint shows the second and the third.
    doc.setText("one\ntwo\nthree\nfour");
    const int32_t L = doc.blockAt(1)->height;
    LoggingHighlighter a(&log, "a"), b(&log, "b");
    LoggingDecorator numbers(&log, "n", 30), gap(&log, "g", 6);
    doc.addSyntaxHighlighter(&b, false);
    // Added second but with the flag set, this one goes to the front, so "a" comes before "b" at
    // each stage.
    doc.addSyntaxHighlighter(&a, true);
    doc.addGutterDecorator(&numbers, false);
    doc.addGutterDecorator(&gap, false);
    EXPECT_EQ(doc.gutterWidth, 36);
    // The first block takes 4 bytes, so this selects the "w" of "two", inside the painted area.
    // Moving the caret below must keep the selection, since the log expects it to be painted.
    doc.selectRange(5, 6);
    doc.caretShown = 1;
    doc.setCaretOffset(5, false, true);
    log.calls.clear();
    // The area runs from L + 1 to 3 * L - 1, one pixel inside the second and third blocks at
    // either end. A taller one could touch the first or the fourth block and add their entries to
    // the log.
    doc.paint(nullptr, {0, L + 1, 400, 2 * L - 2}, doc.fontDescription, 0xFF000000u);
    // Backgrounds come first for both blocks, then the selection, the text and the caret, then the
    // overlays; the gutter is last. Within a stage the blocks go from top to bottom, and each
    // block visits its highlighters in list order.
    const std::vector<std::string> want = {
        "a:begin 1", "b:begin 1", "a:line 1", "b:line 1",         "a:line 2 last",    "b:line 2 last",
        "selection", "a:text 1",  "b:text 1", "a:text 2",         "b:text 2",         "caret",
        "a:end",     "b:end",     "gutter",   "n:paint 1 x0 w30", "g:paint 1 x30 w6", "n:after",
        "g:after"};
    EXPECT_EQ(log.calls, want);
    // Unlinking a decorator gives its width back at once, and without any
    // decorator the gutter is neither measured nor painted.
    doc.removeGutterDecorator(&numbers);
    EXPECT_EQ(doc.gutterWidth, 6);
    doc.removeGutterDecorator(&gap);
    EXPECT_EQ(doc.gutterWidth, 0);
    log.calls.clear();
    paint();
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "gutter"), 0);
    doc.removeSyntaxHighlighter(&a);
    doc.removeSyntaxHighlighter(&b);
    // The logging listener and its log end with this test, so the document goes back to the
    // fixture's listener.
    doc.setListener(&listener);
}

} // namespace
} // namespace qv
