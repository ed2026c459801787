/*
 * Tests a multi-line text area by calling it directly and then reading its public fields or the
 * draw commands it recorded. Text goes in first, then the font is resolved and the lines are
 * split; wrapping and scrolling are settled by a layout pass, and painting comes last. The fixture
 * keeps the text area inside a select area that owns it, and lends both a widget context, a font
 * registry and a clipboard. Tests that need a scrolling parent take the text area out of the
 * select area and then delete it themselves. Separate tests cover the row-count tree, the
 * highlight ranges, the property table and loading from resource text.
 */
#include "ui/text/text_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "base/font_face.h"
#include "draw_record.h"
#include "font_test_support.h"
#include "label_test_support.h"
#include "text_select_support.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_base.h"
#include "ui/style/paint_props.h"
#include "ui/text/text_area_menu.h"
#include "ui/text/text_draw.h"
#include "ui/text/text_select_area.h"

namespace qv {
namespace {

// Lines of the text and their texts, without a font.
struct LinesCase {
    const char* text;
    std::vector<std::string> lines;
};

class TextAreaLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(TextAreaLines, SplitAtEachKindOfBreak) {
    // Declared before the widget, so the context is destroyed after it.
    ScopedWidgetContext scope;
    QVTextArea t;
    t.setText(jx::ImmutableString(GetParam().text));
    t.ensureLines();
    std::vector<std::string> got;
    for (int32_t i = 0; i < int32_t(t.lines.size()); ++i) got.emplace_back(t.lineText(i).sv());
    EXPECT_EQ(got, GetParam().lines);
}

// A break ends a line and does not open another one, so "one\ntwo\n" gives two lines and "\n" a
// single empty one. In "a\r\r\nb" the first \r is a break of its own and the following \r\n counts
// as one, which leaves one empty line between a and b.
const LinesCase kLineCases[] = {
    {"one\ntwo\n", {"one", "two"}},
    {"one\r\ntwo", {"one", "two"}},
    {"one\ntwo", {"one", "two"}},
    {"one\rtwo", {"one", "two"}},
    {"\n", {""}},
    {"", {}},
    {"a\r\n", {"a"}},
    {"a\n\nb", {"a", "", "b"}},
    {"a\r\r\nb", {"a", "", "b"}},
};
INSTANTIATE_TEST_SUITE_P(Breaks, TextAreaLines, ::testing::ValuesIn(kLineCases));

// A text area in DejaVu Sans 16 px, laid out in a view of its own.
class TextAreas : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves area and t null and the test body does not run; TearDown still does,
        // and resetting a null pointer does no harm.
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        scope.context.frameDeltaSource = &frame;
        area = std::make_unique<QVTextSelectArea>();
        area->setRect({0, 0, 400, 400});
        t = new QVTextArea();
        // The select area owns t from here on. TearDown frees both through it, so a test that
        // removes t has to delete it.
        area->insertChild(t, 0, nullptr, 0);
        t->setRect({0, 0, 300, 100});
        t->addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                if (e.type == kEventCustom && e.refId == QVID("selection").value) ++selectionEvents;
                return false;
            },
            this);
    }
    // Frees the widgets while the handler's captured fixture, the fonts and the clipboard still
    // exist.
    void TearDown() override { area.reset(); }
    void layout() {
        LayoutPassContext c;
        t->layoutChildren(c, false, false);
    }
    // The lines are split once the font is known. This is enough for offsets, selection and
    // painting; the wrapping tests also need layout().
    void set(const char* text) {
        t->setText(jx::ImmutableString(text));
        t->updateFont();
        t->ensureLines();
    }
    // The x of the middle of a byte's glyph on its line.
    int32_t xOf(int32_t offset) {
        // locateOffset answers a visual row, which equals the index into lines only as long as
        // nothing is wrapped. This helper is for unwrapped text.
        const int32_t line = t->locateOffset(offset);
        const jx::StringView lt = t->lineText(line);
        // One slot more than there are bytes, for the pen after the last one, so an offset at the
        // line end can be looked up too.
        std::vector<float> pos(lt.length() + 1);
        TextDrawParams p;
        // Gives the draw parameters a reference of their own, apart from the one the text area
        // holds.
        t->font->addRef();
        p.initWithFont(t->font, 17);
        p.renderMode = t->renderMode;
        glyphPositions(p, lt, pos.data());
        // Offsets count from the start of the text, positions from the start of the line. In
        // "ab\xD0\x96cd\nxy" the y is byte 8 and its line starts at 7, so its slot is 1.
        const int32_t i = offset - t->lines[line].start;
        // One pixel past the rounded pen lies at least half a pixel inside the glyph, so the point
        // cannot fall to the glyph before it.
        return int32_t(std::lround(pos[i])) + 1 + t->padding[0];
    }
    // Two pixels below the top of the row, so the point belongs to that row and not to the edge it
    // shares with the row above.
    WidgetPoint at(int32_t offset) { return {xOf(offset), t->locateOffset(offset) * t->lineHeight() + 2}; }
    // Sends the press straight to the widget's event handler; count is the number of presses in
    // the series, which chooses between caret, word and line. No release follows, so a pointer
    // selection stays open afterwards.
    void pressAt(int32_t offset, int32_t count, int32_t modifiers = 0) {
        WidgetEvent e(kEventMouseDown);
        const WidgetPoint p = at(offset);
        e.x = p.x, e.y = p.y, e.count = count, e.button = 1, e.modifiers = modifiers, e.target = t;
        t->onEvent(e);
    }
    // The result is the widget's own answer: true when it took the command, even if there was
    // nothing to do.
    bool command(const char* id) {
        WidgetEvent e(kEventShortcut);
        e.refId = QVID(id).value;
        e.target = t;
        return t->onEvent(e);
    }
    std::pair<int32_t, int32_t> selection() const { return {t->selectionStart, t->selectionEnd}; }
    // Paints the area in a text colour into a recording list.
    void paint(test::RecordingList& rec, uint32_t colour = 0xFF000000u) {
        PaintProps props;
        props.textColor = colour;
        t->onPaint(rec.list, props);
    }
    // The pen before every byte of a text in the area's font; the advance.
    float positions(const char* text, std::vector<float>& pos) {
        // One slot per byte and one for the pen at the end, as in xOf.
        pos.assign(std::strlen(text) + 1, 0.0f);
        TextDrawParams p;
        t->initDrawParams(p);
        return glyphPositions(p, jx::StringView(text), pos.data());
    }

    // Members are destroyed in reverse order: the select area goes before the clipboard and the
    // fonts, and the context goes last.
    ScopedWidgetContext scope;
    double frame = 1.0 / 60.0;
    test::LabelFonts fonts;
    test::MemoryClipboard clipboard;
    std::unique_ptr<QVTextSelectArea> area;
    QVTextArea* t = nullptr;
    int32_t selectionEvents = 0;
};

TEST_F(TextAreas, MeasuresTheVisibleLinesOnly) {
    std::string text;
    for (int i = 0; i < 25; ++i) text += "line " + std::to_string(i) + "\n";
    // The line height comes from the font and is 0 until one is resolved; the view below is sized
    // in multiples of it.
    t->updateFont();
    const int32_t lh = t->lineHeight();
    ASSERT_GT(lh, 0);
    t->setRect({0, 0, 300, 4 * lh});
    t->setText(jx::ImmutableString(text.c_str()));
    layout();
    ASSERT_EQ(t->lines.size(), 25u);
    for (int32_t i = 0; i < 25; ++i) EXPECT_EQ(t->lines[i].width > 0, i < 10) << i;
    // Stands in for a scroll container; the new offset takes effect with the next layout.
    t->contentOffset.y = 20 * lh;
    layout();
    EXPECT_EQ(t->topLine, 20);
    for (int32_t i = 0; i < 25; ++i) EXPECT_EQ(t->lines[i].width > 0, i < 10 || i >= 15) << i;
}

// Line widths are stored in font design units and turned into pixels by the font's scale when
// needed, so a new size changes the line height and leaves the stored widths valid.
TEST_F(TextAreas, SizeChangeWithinAFaceKeepsTheWidths) {
    set("some words");
    const float width = t->lines[0].width;
    ASSERT_GT(width, 0);
    jx::FontDescription d = t->fontDescription;
    d.setSize(32);
    t->setFontDescription(d);
    t->onFontChanged();
    EXPECT_EQ(t->lines[0].width, width) << "design units need no measuring again";
    EXPECT_GT(t->lineHeight(), 30);
}

// The two-byte character takes bytes 2 and 3, the break is byte 6 and the second line starts at 7.
// The literal is split in two because c and d are hex digits and would otherwise be read as part
// of the \x96 escape.
TEST_F(TextAreas, OffsetsAtPoints) {
    set("ab\xD0\x96"
        "cd\nxy");
    EXPECT_EQ(t->offsetAtPoint({-5, 2}), 0) << "left of the padding: the line start";
    EXPECT_EQ(t->offsetAtPoint({290, 2}), 6) << "right of the end: the line end";
    EXPECT_EQ(t->offsetAtPoint({xOf(2), 2}), 2) << "inside the two-byte character: its first byte";
    EXPECT_EQ(t->offsetAtPoint({xOf(8), 1000}), 8) << "below the last line: the last line";
    // Two pixels back lies just left of the c, in the right part of the character before it, and
    // the offset still goes to the nearer boundary, 4.
    EXPECT_EQ(t->offsetAtPoint({xOf(4) - 2, 2}), 4);
}

// A parent that scrolls its children vertically over 10000 pixels.
class ScrollingParent : public QVWidget {
public:
    ScrollInfo getScrollInfo() override {
        ScrollInfo s;
        s.yMax = 10000;
        s.y = y;
        return s;
    }
    // Only remembers the offset, without clamping it or moving a child. Tests that need the text
    // area to see it copy y into contentOffset themselves.
    void scrollTo(WidgetPoint offset, bool) override { y = offset.y; }
    int64_t y = 0;
};

TEST_F(TextAreas, LineHeightChangeKeepsTheTopLine) {
    ScrollingParent parent;
    parent.setRect({0, 0, 300, 100});
    // The text area now belongs to a parent on the stack, so it has to be taken out and deleted
    // before that parent goes out of scope.
    area->removeChild(t, 0);
    parent.insertChild(t, 0, nullptr, 0);
    std::string text;
    for (int i = 0; i < 40; ++i) text += "row\n";
    set(text.c_str());
    const int32_t a = t->lineHeight();
    t->viewRect = {0, 10 * a, 300, 100};
    parent.y = 10 * a;
    t->setLineHeightFactor(2.0f);
    const int32_t d = t->lineHeight();
    ASSERT_NE(a, d);
    // The offset is kept in lines, not pixels: if a row grew from 19 to 38 pixels, 190 would
    // become 380.
    EXPECT_EQ(t->viewRect.y, 10 * d) << "line 10 stays on top";
    EXPECT_EQ(parent.y, 10 * d) << "the scroll container followed";
    parent.removeChild(t, 0);
    delete t;
    // Leaves no dangling pointer in the fixture.
    t = nullptr;
}

// A list that scrolls by rows of its own: it takes vertical deltas whole.
class RowScrollingParent : public ScrollingParent {
public:
    // Declines a horizontal delta. A vertical one is added up and reported as taken, so no
    // scrollTo is needed here or further out.
    bool acceptScrollDelta(QVWidget*, int32_t dx, int32_t dy) override {
        if (dx != 0) return false;
        pending += dy;
        return true;
    }
    // The sum of the deltas taken, in pixels; y stays as it is.
    int32_t pending = 0;
};

TEST_F(TextAreas, ARowScrollingAncestorTakesTheTopLineShiftWhole) {
    ScrollingParent outer;
    RowScrollingParent rows;
    outer.setRect({0, 0, 300, 100});
    rows.setRect({0, 0, 300, 100});
    // Two nested scrollers: the inner one is asked first, and once it takes the delta the outer
    // one must not move as well.
    outer.insertChild(&rows, 0, nullptr, 0);
    area->removeChild(t, 0);
    rows.insertChild(t, 0, nullptr, 0);
    std::string text;
    for (int i = 0; i < 40; ++i) text += "row\n";
    set(text.c_str());
    const int32_t a = t->lineHeight();
    t->viewRect = {0, 10 * a, 300, 100};
    t->setLineHeightFactor(2.0f);
    const int32_t d = t->lineHeight();
    ASSERT_NE(a, d);
    // Ten lines lie above the view and each grew by d - a, and the whole shift arrives here in
    // pixels.
    EXPECT_EQ(rows.pending, 10 * (d - a));
    EXPECT_EQ(rows.y, 0) << "the rows scroll themselves later";
    EXPECT_EQ(outer.y, 0);
    EXPECT_EQ(t->viewRect.y, 10 * d);
    // The children are detached from the inside out, since rows and outer live on the stack and
    // neither may be freed by a parent.
    rows.removeChild(t, 0);
    outer.removeChild(&rows, 0);
    delete t;
    t = nullptr;
}

TEST_F(TextAreas, LineHeightAndTextSelectSetters) {
    // The factor is clamped to 0.1 at the low end and to 100 at the high end instead of being
    // refused.
    t->setLineHeightFactor(0);
    EXPECT_FLOAT_EQ(t->getLineHeightFactor(), 0.1f);
    t->setLineHeightFactor(1000);
    EXPECT_FLOAT_EQ(t->getLineHeightFactor(), 100.0f);
    set("text");
    t->setSelection(1, 3);
    // The flag is cleared first, so finding it set below proves that setTextSelect asked for the
    // repaint.
    t->flags &= ~QVWidget::kDirty;
    t->setTextSelect(false);
    EXPECT_EQ(selection(), std::make_pair(-1, -1));
    EXPECT_TRUE(t->flags & QVWidget::kDirty) << "repainted";
    // With selection off no point maps to an offset, not even one on the text.
    EXPECT_EQ(t->offsetAtPoint({5, 2}), -1);
}

// A press at a byte offset and the selection expected from it; end is the offset after the last
// selected byte.
struct WordCase {
    int32_t press;
    int32_t start, end;
};

TEST_F(TextAreas, DoublePressSelectsAWord) {
    set("hello  world, 50% a_b");
    // A run of spaces counts as a word (5 to 7), and the comma stands alone (12 to 13). A percent
    // sign stays with its number, "50%" at 14 to 17, and an underscore joins, "a_b" at 18 to 21.
    const WordCase cases[] = {{1, 0, 5}, {5, 5, 7}, {6, 5, 7}, {12, 12, 13}, {15, 14, 17}, {19, 18, 21}};
    for (const WordCase& c : cases) {
        pressAt(c.press, 2);
        EXPECT_EQ(selection(), std::make_pair(c.start, c.end)) << c.press;
        // The anchor moves to the start of the word, not to the pressed byte: a press at 1 leaves
        // it at 0.
        EXPECT_EQ(t->anchorStart, c.start);
    }
}

// The break is byte 3, so the first line with its break covers 0 to 4, while the last line has
// none and ends with the text at 7.
TEST_F(TextAreas, TripleAndFourthPresses) {
    set("one\ntwo");
    pressAt(1, 3);
    EXPECT_EQ(selection(), std::make_pair(0, 4)) << "with its line break";
    pressAt(5, 3);
    EXPECT_EQ(selection(), std::make_pair(4, 7)) << "the last line to the text end";
    pressAt(5, 4);
    EXPECT_EQ(selection(), std::make_pair(5, 5)) << "a fourth press is a single press";
}

TEST_F(TextAreas, ShiftPressExtendsFromTheAnchor) {
    set("0123456789abc");
    pressAt(3, 1);
    pressAt(10, 1, kModShift);
    EXPECT_EQ(selection(), std::make_pair(3, 10));
    // A plain press moves the anchor to 10. The shift press at 3 then extends backwards, and the
    // range is still stored with its smaller end first.
    pressAt(10, 1);
    pressAt(3, 1, kModShift);
    EXPECT_EQ(selection(), std::make_pair(3, 10));
    // Still set because no release was sent.
    EXPECT_TRUE(t->pointerSelecting);
}

TEST_F(TextAreas, CopyLeavesTheClipboardAloneWithoutASelection) {
    set("copy me");
    clipboard.text = "earlier";
    // The command is taken even with nothing selected, but it must not overwrite what the
    // clipboard holds.
    EXPECT_TRUE(command("copy"));
    EXPECT_EQ(clipboard.text, "earlier");
    EXPECT_EQ(clipboard.writes, 0);
    t->setSelection(5, 7);
    EXPECT_TRUE(command("copy"));
    EXPECT_EQ(clipboard.text, "me");
    EXPECT_TRUE(command("selectall"));
    EXPECT_EQ(selection(), std::make_pair(0, 7));
    // The text cannot be edited, so paste is left for others to handle.
    EXPECT_FALSE(command("paste"));
    t->setTextSelect(false);
    EXPECT_FALSE(command("copy"));
}

TEST_F(TextAreas, SelectionEventsWithoutAnArea) {
    set("abc");
    t->setSelection(0, 2);
    t->setSelection(2, 0); // the same range: nothing
    t->setSelection(1, 2);
    // The first and third calls each send an event. The second gives the same ends in reverse
    // order, which are sorted before the comparison and so change nothing.
    EXPECT_EQ(selectionEvents, 2);
    t->setArea(area.get());
    t->setSelection(0, 3);
    EXPECT_EQ(selectionEvents, 2) << "the area speaks for the selection";
}

TEST_F(TextAreas, WithAnAreaPressesGoToTheArea) {
    set("abcdef");
    t->setArea(area.get());
    // The select area and the text area both start at 0, 0, so a point in the one is the same
    // point in the other.
    const WidgetPoint p = at(2);
    area->invokePointerDown(p, 1, 1, 0, false);
    EXPECT_TRUE(area->dragging);
    EXPECT_EQ(area->startSource, static_cast<TextSelectSource*>(t));
    // The text area's own anchors stay unset, as the drag is tracked by the select area alone.
    EXPECT_EQ(t->anchorStart, -1);
    EXPECT_EQ(t->anchorEnd, -1);
    area->handlePointerMove(at(5), 0, false);
    area->handlePointerUp(at(5), 1, 0, false);
    // The drag from byte 2 to byte 5 takes bytes 2, 3 and 4.
    EXPECT_EQ(area->getSelectedText().sv(), "cde");
    // The command still goes to the text area, which copies the selection of its select area.
    EXPECT_TRUE(command("copy"));
    EXPECT_EQ(clipboard.text, "cde");
}

TEST_F(TextAreas, AFormattedAreaCopiesItsDisplayText) {
    t->setTextFormat(kTextFormatAnsi);
    set("\x1b[31mred\x1b[0m words");
    t->setArea(area.get());
    // Offsets refer to the display text, where the escape sequences are gone, so the selection
    // covers the nine bytes of "red words".
    EXPECT_TRUE(t->areaSelectAll());
    EXPECT_EQ(area->getSelectedText().sv(), "red words");
    EXPECT_TRUE(t->areaCopy());
    EXPECT_EQ(clipboard.text, "red words");
}

// Keeps the place and the number of items of the last opening. The members are static because the
// maker below captures nothing and finds the menu through last.
class RecordingMenu : public TextAreaMenuWindowI {
public:
    void open(WidgetPoint at, const std::vector<TextAreaMenuItem>& items) override {
        where = at;
        count = int32_t(items.size());
    }
    static inline WidgetPoint where{};
    static inline int32_t count = 0;
    static inline RecordingMenu* last = nullptr;
};

TEST_F(TextAreas, ContextMenuItemsAreFlagged) {
    auto flagsOf = [](const char* id) {
        for (const TextAreaMenuItem& i : textAreaMenuState()->items)
            if (i.id == QVID(id)) return i.flags;
        // All bits set stands for an item that is missing, which cannot be mistaken for an enabled
        // item's 0.
        return 0xFFFFFFFFu;
    };
    // There is no text and no selection yet, so copy and select all are both filled in as
    // disabled.
    EXPECT_TRUE(t->showContextMenu({10, 10})) << "no maker: no menu, the items are still filled";
    ASSERT_EQ(textAreaMenuState()->items.size(), 3u);
    EXPECT_EQ(flagsOf("copy"), TextAreaMenuItem::kDisabled);
    EXPECT_EQ(flagsOf("selectall"), TextAreaMenuItem::kDisabled);
    set("text");
    t->setSelection(0, 2);
    RecordingMenu menu;
    textAreaMenuMakers().make = [](QVWidget*, QVID) -> TextAreaMenuWindowI* { return RecordingMenu::last; };
    RecordingMenu::last = &menu;
    EXPECT_TRUE(t->showContextMenu({10, 10}));
    // The maker outlives this test and would go on handing out the address of a local menu, so it
    // is removed while that menu still exists.
    textAreaMenuMakers().make = nullptr;
    EXPECT_EQ(flagsOf("copy"), 0u);
    EXPECT_EQ(flagsOf("selectall"), 0u);
    // The menu opens one pixel up and left of the requested point, 10, 10 becoming 9, 9, which
    // puts that point inside it.
    EXPECT_EQ(RecordingMenu::where, (WidgetPoint{9, 9}));
    EXPECT_EQ(RecordingMenu::count, 3);
    t->setTextSelect(false);
    EXPECT_FALSE(t->showContextMenu({10, 10}));
}

TEST_F(TextAreas, PaintsTheSelectionPastTheLineEnd) {
    jx::FontDescription d = t->fontDescription;
    d.setSize(12);
    t->setFontDescription(d);
    set("ab\ncd");
    // Bytes 0 to 4 cover "ab", its break and the c, which makes one rectangle on each row.
    t->setSelection(0, 4);
    test::RecordingList rec;
    paint(rec, 0xC8102030u);
    const std::vector<test::RectCommand> rects = rec.rects();
    ASSERT_EQ(rects.size(), 2u);
    // The alpha 0xC8 is 200, and 30% of it is 60, or 0x3C; the colour bytes are unchanged.
    const uint32_t expected = 0x3C102030u; // 30% of the text's alpha
    EXPECT_EQ(rects[0].colour, expected);
    std::vector<float> pos;
    const float width = positions("ab", pos);
    // The selected break shows as a strip after the text, so the rectangle is wider than the
    // glyphs.
    EXPECT_FLOAT_EQ(rects[0].w, width + 4) << "4 pixels after the line at 12 px";
    // One run for each line: a selection does not split the glyphs.
    EXPECT_EQ(rec.glyphs().size(), 2u);
}

TEST(TextAreaCountTree, PrefixSumsAndLinesAgreeWithAPlainSum) {
    // A fixed seed makes every run use the same sequence.
    std::mt19937 rng(11);
    for (int32_t n : {1, 2, 7, 64, 100}) {
        TextAreaLineArrays tree;
        tree.reset(n);
        // After a reset each line counts one row, and the plain array starts the same way.
        std::vector<int32_t> plain(size_t(n), 1);
        for (int step = 0; step < 300; ++step) {
            const int32_t line = int32_t(rng() % uint32_t(n));
            const int32_t c = 1 + int32_t(rng() % 5);
            tree.setCount(line, c);
            plain[size_t(line)] = c;
            // The probe runs from 0 to n inclusive, because prefix(n), the sum of all lines, is
            // valid too.
            const int32_t probe = int32_t(rng() % uint32_t(n + 1));
            int32_t sum = 0;
            for (int32_t i = 0; i < probe; ++i) sum += plain[size_t(i)];
            ASSERT_EQ(tree.prefix(probe), sum) << n << " " << probe;
            // At least n, since no count falls below 1, so the modulo below never divides by zero.
            const int32_t total = tree.total();
            const int32_t v = int32_t(rng() % uint32_t(total));
            int32_t line2 = 0, acc = 0;
            while (acc + plain[size_t(line2)] <= v) acc += plain[size_t(line2++)];
            ASSERT_EQ(tree.lineOfVisual(v), line2) << n << " " << v;
        }
    }
    TextAreaLineArrays empty;
    EXPECT_EQ(empty.lineOfVisual(3), 0);
}

TEST_F(TextAreas, WrappedLinesAndRows) {
    t->setWrap(true);
    t->setRect({0, 0, 120, 200});
    set("short\n\nthis line is long enough to be broken into several rows here\nend");
    layout();
    ASSERT_EQ(t->lines.size(), 4u);
    EXPECT_GT(t->wrapWidth, 0);
    // A line that obviously fits is one row of the measured width, not the breaker's.
    const TextAreaVisualLine* first = t->windowRow(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->length, 5);
    // The measured width is scaled to pixels, a quarter pixel is added for each of the five bytes,
    // and the sum is rounded up.
    EXPECT_EQ(first->width, int32_t(std::ceil(t->lines[0].width * t->font->scale() + 0.25f * 5)));
    const TextAreaVisualLine* empty = t->windowRow(1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0) << "an empty line is one empty row";
    EXPECT_EQ(empty->width, 0);
    EXPECT_GT(t->lineCounts.count(2), 2);
    // The other three lines, the empty one included, take one row each.
    EXPECT_EQ(t->visualLineCount(), 3 + t->lineCounts.count(2));
    // Every row of the long line starts where the previous one stopped.
    int32_t at = t->lines[2].start;
    // Rows 0 and 1 belong to the first two lines, so the long line starts at row 2.
    for (int32_t v = 2; v < 2 + t->lineCounts.count(2); ++v) {
        const TextAreaVisualLine* r = t->windowRow(v);
        ASSERT_NE(r, nullptr);
        // Not an exact match: bytes at a break may belong to neither row, but rows must not
        // overlap.
        EXPECT_GE(r->start, at);
        EXPECT_LE(r->width, t->wrapWidth);
        at = r->start + r->length;
    }
    EXPECT_EQ(t->locateOffset(t->lines[3].start), t->visualLineCount() - 1);
}

TEST_F(TextAreas, NeverWrappedLinesCountOneRowEach) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "a rather long line of words that wraps in a narrow view\n";
    t->setWrap(true);
    t->updateFont();
    t->setRect({0, 0, 100, 3 * t->lineHeight()});
    set(text.c_str());
    layout();
    EXPECT_GT(t->lineCounts.count(0), 1);
    // Counts start at 1 and grow only when a line is really broken, so an unvisited line that
    // would wrap still counts as one row.
    EXPECT_EQ(t->lineCounts.count(200), 1) << "far below the view: never wrapped";
    EXPECT_LT(t->visualLines.size(), 60u) << "only the lines around the view are broken";
    int32_t sum = 0;
    for (int32_t i = 0; i < 300; ++i) sum += t->lineCounts.count(i);
    // The total is therefore an estimate which grows as more of the text comes into view.
    EXPECT_EQ(t->visualLineCount(), sum);
}

TEST_F(TextAreas, WrapOffAndOnKeepsTheFirstVisibleLine) {
    ScrollingParent parent;
    area->removeChild(t, 0);
    parent.insertChild(t, 0, nullptr, 0);
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + " with a few more words in it\n";
    t->updateFont();
    const int32_t lh = t->lineHeight();
    parent.setRect({0, 0, 100, 4 * lh});
    t->setRect({0, 0, 100, 4 * lh});
    set(text.c_str());
    // Does the scroll container's part: hands the parent's offset to the text area, then lays it
    // out. The layout may move the parent in turn, so tests read parent.y afterwards.
    auto follow = [&] {
        t->contentOffset.y = int32_t(parent.y);
        layout();
    };
    parent.y = 20 * lh;
    follow();
    ASSERT_EQ(t->topLine, 20);
    t->setWrap(true);
    follow();
    EXPECT_EQ(t->topLine, 20) << "wrapped: line 20 is still on top";
    EXPECT_GT(parent.y, 20 * lh) << "the rows above it pushed the view down";
    // Dividing the pixel offset by the line height gives the top row, which the count tree turns
    // back into a logical line.
    EXPECT_EQ(t->lineCounts.lineOfVisual(int32_t(parent.y) / lh), 20);
    t->setWrap(false);
    // Checked before the next layout: turning wrap off moves the parent at once.
    EXPECT_EQ(parent.y, 20 * lh) << "unwrapped again: line 20 on top";
    follow();
    EXPECT_EQ(t->topLine, 20);
    parent.removeChild(t, 0);
    delete t;
    t = nullptr;
}

TEST_F(TextAreas, NarrowingKeepsTheTopLineOrTheEnd) {
    ScrollingParent parent;
    area->removeChild(t, 0);
    parent.insertChild(t, 0, nullptr, 0);
    std::string text;
    for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + " has words enough to wrap twice\n";
    t->setWrap(true);
    t->updateFont();
    const int32_t lh = t->lineHeight();
    t->setRect({0, 0, 200, 4 * lh});
    set(text.c_str());
    auto follow = [&] {
        t->contentOffset.y = int32_t(parent.y);
        layout();
    };
    follow();
    // Rows above a jump are counted once wrapped: settle on line 20.
    for (int k = 0; k < 3 && t->topLine != 20; ++k) {
        parent.y = t->lineCounts.prefix(20) * lh;
        follow();
    }
    ASSERT_EQ(t->topLine, 20);
    t->setRect({0, 0, 110, 4 * lh});
    follow();
    EXPECT_EQ(t->topLine, 20) << "the same logical line stays on top";
    EXPECT_EQ(t->lineCounts.lineOfVisual(int32_t(parent.y) / lh), 20);

    // The view is four rows high, so this offset shows exactly the last four.
    parent.y = (t->visualLineCount() - 4) * lh; // the end in view
    follow();
    const int32_t before = t->visualLineCount();
    t->setRect({0, 0, 80, 4 * lh});
    follow();
    // With the end in view the end is held instead of the top line, so the shift covers all the
    // rows gained: ten more rows of 19 pixels would give 190.
    EXPECT_EQ(t->pendingShift, lh * (t->visualLineCount() - before)) << "the end moves with the new rows";
    parent.removeChild(t, 0);
    delete t;
    t = nullptr;
}

struct HighlightCase {
    const char* text;
    const char* pattern;
    std::vector<TextAreaRange> ranges;
};

TEST(TextAreaHighlight, RangesOfThePhraseElseOfItsWords) {
    // The whole phrase is searched first and its words only if it is not found. Touching or
    // overlapping hits merge: "ab ba" in "abab" hits 0 to 2, 1 to 3 and 2 to 4, which become 0 to
    // 4. Letter case is ignored for ASCII letters but not for the two-byte one, and a pattern of
    // blanks has no words to look for. Ranges come in text order, whatever the order in the
    // pattern.
    const HighlightCase cases[] = {
        {"two words here", "two words", {{0, 9}}},
        {"words and two", "two words", {{0, 5}, {10, 13}}},
        {"ABC abc", "b", {{1, 2}, {5, 6}}},
        {"aaaa", "aa", {{0, 4}}},
        {"abab", "ab ba", {{0, 4}}},
        {"x\xC3\x84x", "\xC3\xA4", {}},
        {"short", "much longer than it", {}},
        {"a\tb", " \t", {}},
    };
    for (const HighlightCase& c : cases) {
        TextAreaBaseStyle h;
        h.buildRanges(jx::StringView(c.text), jx::StringView(c.pattern));
        EXPECT_EQ(h.ranges, c.ranges) << c.text << " / " << c.pattern;
    }
}

TEST_F(TextAreas, PaintsThePublishedSearchTerms) {
    set("words and two");
    scope.context.textEntryStack.push_back({jx::ImmutableString("two words"), 1});
    test::RecordingList rec;
    paint(rec, 0xFF202020u);
    int32_t marked = 0;
    // Adds 1 for each rectangle in the highlight's background colour and 0 for the others.
    for (const test::RectCommand& r : rec.rects()) marked += r.colour == TextAreaBaseStyle::kBackground;
    EXPECT_EQ(marked, 2);
    const std::vector<test::GlyphCommand> runs = rec.glyphs();
    ASSERT_EQ(runs.size(), 3u) << "words | and | two";
    EXPECT_EQ(runs[0].colour, TextAreaBaseStyle::kColour);
    EXPECT_EQ(runs[0].glyphs.size(), 5u);
    // The stretch between the matches keeps the text's own colour.
    EXPECT_EQ(runs[1].colour, 0xFF202020u);
    EXPECT_EQ(runs[2].colour, TextAreaBaseStyle::kColour);
    t->setContextHighlight(false);
    // The search term is still published here, so the single run is due to the switch alone.
    test::RecordingList plain;
    paint(plain, 0xFF202020u);
    EXPECT_EQ(plain.glyphs().size(), 1u) << "context-highlight off: no highlight";
    scope.context.textEntryStack.clear();
}

// Where a drawn run starts: its origin plus its first glyph's pen.
float startOf(const test::GlyphCommand& c) {
    return c.x + (c.glyphs.empty() ? 0.0f : c.glyphs[0].pen);
}

TEST_F(TextAreas, EllipsisAtTheEndDropsTrailingSpaces) {
    t->setRect({0, 0, 90, 40});
    t->setOverflowEllipsis(true);
    set("aaaa bbbb cccc dddd eeee ffff");
    test::RecordingList rec;
    paint(rec, 0xFF000000u);
    const std::vector<test::GlyphCommand> runs = rec.glyphs();
    ASSERT_EQ(runs.size(), 2u);
    // Each byte of this text is one glyph, so a glyph count is also an index into the string and
    // into pos.
    const size_t kept = runs[0].glyphs.size();
    EXPECT_LT(kept, 29u);
    ASSERT_GT(kept, 0u);
    // A cut that falls after "aaaa bbbb " has to go back to nine glyphs, or a gap would show
    // before the dots.
    EXPECT_NE(std::string("aaaa bbbb cccc dddd eeee ffff")[kept - 1], ' ')
        << "no trailing space before the cut";
    EXPECT_EQ(runs[1].glyphs.size(), 3u) << "the ellipsis";
    std::vector<float> pos;
    positions("aaaa bbbb cccc dddd eeee ffff", pos);
    TextDrawParams p;
    t->initDrawParams(p);
    EXPECT_NEAR(startOf(runs[1]), startOf(runs[0]) + pos[kept], 1.0f) << "right after the last kept glyph";
    // One pixel over the 90 of the area is allowed for rounding.
    EXPECT_LE(startOf(runs[1]) + measureText(p, jx::StringView("...")), 91.0f);
}

TEST_F(TextAreas, EllipsisAtTheStartKeepsTheEndRightAligned) {
    t->setRect({0, 0, 90, 40});
    t->setOverflowEllipsis(true);
    t->setEllipsisMode(1);
    const char* text = "aaaa bbbb cccc dddd eeee ffff";
    set(text);
    test::RecordingList rec;
    paint(rec, 0xFF000000u);
    const std::vector<test::GlyphCommand> runs = rec.glyphs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].glyphs.size(), 3u) << "the ellipsis comes after the text in the list";
    const test::GlyphCommand& tail = runs[0];
    ASSERT_FALSE(tail.glyphs.empty());
    EXPECT_LT(tail.glyphs.size(), 29u);
    std::vector<float> pos;
    const float width = positions(text, pos);
    // The index of the first kept glyph: with 11 of the 29 kept, it is 18.
    const size_t from = 29 - tail.glyphs.size();
    // The width from that glyph to the end of the text, added to where the tail starts, gives its
    // right edge.
    EXPECT_NEAR(startOf(tail) + (width - pos[from]), 90.0f, 1.0f) << "the end stays against the right edge";
    EXPECT_LT(startOf(runs[1]), startOf(tail)) << "\"...\" before the tail";
}

TEST_F(TextAreas, BbcodeUnderlineOutsideTheHighlightOnly) {
    t->setTextFormat(kTextFormatBbcode);
    set("[u]under two[/u]");
    scope.context.textEntryStack.push_back({jx::ImmutableString("two"), 3});
    test::RecordingList rec;
    paint(rec, 0xFF000000u);
    scope.context.textEntryStack.clear();
    // The underline is drawn as a filled line for the first stretch only.
    const std::vector<test::GlyphCommand> runs = rec.glyphs();
    ASSERT_EQ(runs.size(), 2u);
    // The display text is "under two"; the highlight of "two" splits it after the space, which
    // stays in the first run.
    EXPECT_EQ(runs[0].glyphs.size(), 6u) << "\"under \"";
    EXPECT_EQ(runs[1].colour, TextAreaBaseStyle::kColour);
    // The rectangles also include the highlight's background, so the underline is picked out by
    // the text colour.
    std::vector<test::RectCommand> lines;
    for (const test::RectCommand& r : rec.rects())
        if (r.colour == 0xFF000000u) lines.push_back(r);
    ASSERT_EQ(lines.size(), 1u) << "the underline, not under the highlighted word";
    std::vector<float> pos;
    EXPECT_NEAR(lines[0].w, positions("under", pos), 0.5f) << "up to the last glyph before the space";
}

// A decoration from markup is drawn under (or through) its own stretch only.
struct DecorationCase {
    const char* markup;
    const char* word;
    bool underline; // else line-through
};

TEST_F(TextAreas, MarkupDecorationsAreDrawnUnderTheirStretch) {
    const DecorationCase cases[] = {{"[u]under[/u] plain", "under", true},
                                    {"[s]struck[/s] plain", "struck", false},
                                    {"__under__ plain", "under", true},
                                    {"~~struck~~ plain", "struck", false}};
    for (const DecorationCase& c : cases) {
        SCOPED_TRACE(c.markup);
        // The format is set before the text, because the same widget goes from one markup to the
        // other between cases.
        t->setTextFormat(c.markup[0] == '[' ? kTextFormatBbcode : kTextFormatDiscord);
        set(c.markup);
        test::RecordingList rec;
        paint(rec, 0xFF102030u);
        const std::vector<test::RectCommand> rects = rec.rects();
        ASSERT_EQ(rects.size(), 1u) << "one line, for the decorated word only";
        std::vector<float> pos;
        const float word = positions(c.word, pos);
        EXPECT_NEAR(rects[0].x, 0.0f, 0.01f);
        EXPECT_NEAR(rects[0].w, word, 0.5f);
        EXPECT_EQ(rects[0].colour, 0xFF102030u) << "in the text colour";
        const Font& f = *t->font;
        const float b = std::round(baselineOffset(kTextTop, &f, t->lineHeightFactor));
        // Both lines are placed from the rounded baseline and rounded again. With a baseline of
        // 15, a descent of -4 puts the underline at 18, and an ascent of 15 puts the line-through
        // at 7.5, rounded to 8.
        const float y = c.underline ? std::round(b - 0.75f * f.descent()) : std::round(b - f.ascent() / 2);
        EXPECT_FLOAT_EQ(rects[0].y, y);
    }
}

TEST_F(TextAreas, ABoldStretchPushesTheTextAfterIt) {
    const std::string bold = test::dejavuPath("DejaVuSans-Bold.ttf");
    if (bold.empty()) GTEST_SKIP() << "no DejaVu Sans Bold";
    // The bold face is registered under the family name of the regular one, so the area can find
    // it as a variant of its own font.
    fonts.registry.addFont("DejaVu Sans", 8u | (1u << 5) | (5u << 7), jx::StringView(bold), 0);
    t->setTextFormat(kTextFormatBbcode);
    set("[b]WWW[/b] iii");
    test::RecordingList rec;
    paint(rec);
    const std::vector<test::GlyphCommand> runs = rec.glyphs();
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].glyphs.size(), 3u);
    Font* variant = t->variantFont(1);
    // Without a matching face the regular font would come back, and the widths below would prove
    // nothing.
    ASSERT_NE(variant, t->font) << "a bold face to draw with";
    TextDrawParams p;
    variant->addRef();
    p.initWithFont(variant, 17);
    p.renderMode = t->renderMode;
    const float boldWidth = measureText(p, jx::StringView("WWW"));
    std::vector<float> pos;
    const float regularWidth = positions("WWW", pos);
    // The two widths must differ by far more than the tolerance below, or text placed by the
    // regular width would pass as well.
    ASSERT_GT(boldWidth, regularWidth + 1.0f);
    EXPECT_NEAR(startOf(runs[1]), boldWidth, 0.01f) << "the space after the bold word starts where it ends";
}

TEST_F(TextAreas, PaintsOnlyTheLinesTheClipMeets) {
    set("a\nb\nc\nd\ne");
    const int32_t lh = t->lineHeight();
    test::RecordingList rec;
    PaintProps props;
    props.textColor = 0xFF000000u;
    // Covers the third row alone, the one with the c.
    props.clip = {0, 2 * lh, 300, lh};
    t->onPaint(rec.list, props);
    const std::vector<test::PaintedRun> runs = rec.paintedRuns();
    ASSERT_EQ(runs.size(), 2u) << "the clipped line and the one above it, which may reach into it";
    const float bl = std::round(baselineOffset(kTextTop, t->font, t->lineHeightFactor));
    // Each line's baseline is its row's top plus the same rounded offset, so the two runs are from
    // rows 1 and 2.
    EXPECT_FLOAT_EQ(runs[0].y, float(lh) + bl);
    EXPECT_FLOAT_EQ(runs[1].y, float(2 * lh) + bl);
}

TEST_F(TextAreas, ACentredTextPaintsTheLineItsClipMeets) {
    t->setRect({0, 0, 300, 300});
    t->setVerticalAlign(2);
    set("a\nb");
    const int32_t lh = t->lineHeight();
    const int32_t top = t->verticalAlignOffset();
    // The offset must exceed the height of the text itself, so that a clip taken as if the text
    // began at 0 would meet no line at all.
    ASSERT_GT(top, 4 * lh) << "the two lines stand in the middle of the 300 pixels";
    test::RecordingList rec;
    PaintProps props;
    props.textColor = 0xFF000000u;
    // Taking off the offset leaves one line height, which is row 1. Without that step the clip
    // would start beyond row 5 of a two-line text, and nothing would be drawn.
    props.clip = {0, top + lh, 300, lh}; // the second line only
    t->onPaint(rec.list, props);
    const std::vector<test::PaintedRun> runs = rec.paintedRuns();
    ASSERT_FALSE(runs.empty()) << "a repaint of the second line alone draws it";
    const float bl = std::round(baselineOffset(kTextTop, t->font, t->lineHeightFactor));
    // The last run is the one checked, as the line above the clip may be painted too.
    EXPECT_FLOAT_EQ(runs.back().y, float(top + lh) + bl);
}

TEST(TextAreaWithoutFont, LayoutMeasuresNothingAndDividesByNothing) {
    ScopedWidgetContext scope;
    QVTextArea t;
    t.setRect({0, 0, 100, 50});
    t.setText(jx::ImmutableString("one\ntwo\nthree"));
    LayoutPassContext c;
    t.layoutChildren(c, false, false);
    // A scrolled view without a font: its top line would be 40 divided by a line height of 0.
    t.contentOffset.y = 40;
    t.layoutChildren(c, false, false);
    EXPECT_EQ(t.lineHeight(), 0);
    EXPECT_EQ(t.measuredCount, 0);
    // Splitting needs no font, so the lines are there although none was measured.
    EXPECT_EQ(t.lines.size(), 3u);
    EXPECT_EQ(t.offsetAtPoint({5, 5}), -1);
    EXPECT_FALSE(t.isPointOnText({5, 5}));
    PreferredSize s;
    t.calculateContentPreferredSize(s, {});
    EXPECT_EQ(s.prefWidth, 0);
    EXPECT_EQ(s.maxWidth, 10000);
}

TEST(TextAreaTable, KeysNamesAndRegistration) {
    PropertyTable* table = textAreaPropertyTable();
    EXPECT_EQ(table->category(), int32_t(PropertyTable::kCategoryText));
    const char* keys[] = {"squeezable",        "multiline",         "wrap",
                          "text-select",       "overflow-ellipsis", "ellipsis-mode",
                          "use-select-area",   "line-height",       "tab-spaces",
                          "context-highlight", "text-format"};
    const char* names[] = {"Squeezable",           "Multi-Line",        "Word Wrap",
                           "Text Selectable",      "Overflow Ellipsis", "Ellipsis Mode",
                           "Use Text Select Area", "Line Height",       "Tab Spaces",
                           "Context Highlight",    "Text Format"};
    const auto& own = table->ownProperties();
    // Keeps the subtraction below from wrapping round, as the size is unsigned.
    ASSERT_GE(own.size(), 11u);
    // The text area's rows are the last eleven, so rows that come before them do not disturb the
    // comparison.
    const size_t first = own.size() - 11;
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(std::string(own[first + i].property->key().sv()), keys[i]);
        EXPECT_EQ(std::string(own[first + i].property->displayName().sv()), names[i]);
    }
    // A registry of its own, so the test neither depends on the process-wide one nor changes it.
    WidgetFactoryRegistry registry;
    registerTextAreaClass(registry);
    const WidgetFactoryEntry* e = registry.findFactory("QVTextArea");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 1);
    EXPECT_EQ(e->properties, table);
    QVWidget* w = e->create();
    EXPECT_TRUE(w->isOfTypeIdOrInterface(textSelectSourceInterfaceId()));
    {
        // The rows declare no defaults: a fresh widget's values are values.
        PropertyContext at;
        // The inner block ends this context's life before the widget it refers to is deleted.
        at.initForWidget(w, nullptr, nullptr, 0);
        for (size_t i = own.size() - 11; i < own.size(); ++i)
            EXPECT_FALSE(own[i].property->isDefaultValue(at.withProperty(own[i].property, 0)))
                << own[i].property->key().sv();
    }
    EXPECT_NE(w->queryInterface(textSelectSourceInterfaceId()), nullptr);
    // The widget came from the factory without a parent, so the test has to free it.
    delete w;
}

} // namespace
} // namespace qv

#include "testing/ui_env/test_ui_context.h"
#include "ui/creation/widgets_reader.h"
#include "ui/text/label.h"

namespace qv {
namespace {

TEST(TextAreaReader, ResourceTextReadsTheAttributes) {
    kmo_test::TestUIContext context;
    // The class names must be registered before the text is read, since the reader creates widgets
    // by name.
    registerWidgetFactories(processWidgetFactories());
    registerTextWidgetClasses(processWidgetFactories());
    QVWidget root;
    root.setRect({0, 0, 200, 100});
    // Tabs give the nesting: one tab for the select area's own attribute and its children, two for
    // the attributes of a text area.
    ASSERT_TRUE(widgetsReader().loadResourceText(&root, "QVTextSelectArea\n"
                                                        "\tarea-active 0\n"
                                                        "\tQVTextArea\n"
                                                        "\t\tline-height 1.5\n"
                                                        "\t\ttab-spaces 4\n"
                                                        "\t\tcontext-highlight 0\n"
                                                        "\t\tellipsis-mode start\n"
                                                        "\t\ttext-format ansi\n"
                                                        "\t\ttext-select 0\n"
                                                        "\tQVTextArea\n"
                                                        "\t\tline-height 0\n"));
    auto* sel = static_cast<QVTextSelectArea*>(root.firstChild());
    ASSERT_NE(sel, nullptr);
    // The static_cast checks nothing, so the type is confirmed before the pointer is used as that
    // class; the same goes for the text area below.
    ASSERT_TRUE(sel->isOfTypeId(QVTextSelectArea::staticTypeId()));
    EXPECT_FALSE(sel->getAreaActive());
    auto* first = static_cast<QVTextArea*>(sel->firstChild());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isOfTypeId(QVTextArea::staticTypeId()));
    EXPECT_FLOAT_EQ(first->getLineHeightFactor(), 1.5f);
    EXPECT_EQ(first->getTabSpaces(), 4);
    EXPECT_FALSE(first->getContextHighlight());
    // The word "start" is read as mode 1, the one that keeps the end of the text.
    EXPECT_EQ(first->getEllipsisMode(), 1);
    EXPECT_EQ(first->getTextFormat(), kTextFormatAnsi);
    EXPECT_FALSE(first->getTextSelect());
    auto* second = static_cast<QVTextArea*>(first->nextSibling());
    ASSERT_NE(second, nullptr);
    // A height of 0 from the text is clamped just as it is by the setter.
    EXPECT_FLOAT_EQ(second->getLineHeightFactor(), 0.1f);
    // The root lives on the stack and the loaded widgets do not; they are freed while the UI
    // context still exists.
    root.deleteAllChildren();
}

} // namespace
} // namespace qv
