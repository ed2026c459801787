// The decorators as a user sees them: a StyleEdit painted through a
// listener that draws into a draw list, replayed by the GL renderer and
// read back. The caret line band, the guide columns and the line numbers'
// glyphs in the gutter are found in the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "devtools/text_editor/decorators.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/text/tests/style_edit_support.h"
#include "ui/text/text_draw.h"

namespace qv::decorators {
namespace {

// Colours are 0xAABBGGRR.
constexpr uint32_t kGutterBg = 0xFF402020u; // dark blue
constexpr uint32_t kBand = 0xFF005000u;     // dark green
constexpr uint32_t kGuide = 0xFF0000FFu;    // red
constexpr uint32_t kNumbers = 0xFFFFFFFFu;  // white
constexpr uint32_t kPadding = 0xFF00FFFFu;  // yellow
constexpr uint32_t kMarker = 0xFFFF00FFu;   // magenta
constexpr uint32_t kActive = 0xFFFFFF00u;   // cyan

// Draws the document's requests as the edit field does.
struct DrawListListener : test::RecordingStyleListener {
    DrawList* list = nullptr;
    StyleEdit* edit = nullptr;
    void drawString(QVWidget*, jx::Vec2F at, Font* font, uint32_t colour, jx::StringView text) override {
        if (!font) return;
        font->addRef();
        TextDrawParams p;
        p.initWithFontColorFlags(font, colour, 17);
        p.renderMode = 1;
        edit->applyTextSettings(p);
        drawText(*list, p, at.x, at.y, text);
    }
    void fillRect(QVWidget*, const jx::Rect& r, uint32_t colour) override { list->fillRectInt(r, colour); }
    void paintGutterBackground(QVWidget*, const jx::Rect& r) override { list->fillRectInt(r, kGutterBg); }
};

class DecoratorsOnGL : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        setSize(240, 120);
        viewport.clearColor = 0xFF000000u;
        drawing.list = &list();
        drawing.edit = &doc;
        doc.setListener(&drawing);
        doc.setMultiline(true);
        doc.setCrLf(false);
        doc.setFont(fonts.description(16));
        doc.setVisibleSize(240, 120);
    }
    void TearDown() override {
        doc.setListener(nullptr);
        GLTest::TearDown();
    }
    bool is(int x, int y, uint32_t colour) {
        return test::near(
            at(x, y), {int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF), 255}, 2);
    }
    float width(const char* text) { return doc.measureRun(*doc.firstBlock(), doc.font.get(), text).x; }
    test::StyleFonts fonts;
    DrawListListener drawing;
    StyleEdit doc;
};

TEST_F(DecoratorsOnGL, BandGuidesAndNumbersShowInThePixels) {
    doc.setText("\t\tfoo\n\t\tbar\nbaz\nqux");
    LineHighlighter band(kBand);
    IndentGuideHighlighter guides(kGuide);
    LineNumberDecorator numbers(kNumbers, kNumbers);
    GutterPadding padding(4, kPadding);
    doc.addSyntaxHighlighter(&band, false);
    doc.addSyntaxHighlighter(&guides, false);
    doc.addGutterDecorator(&numbers, false);
    doc.addGutterDecorator(&padding, false);
    TextBlock* caretBlock = doc.blockAt(2);
    doc.setCaretPosition(caretBlock, 3, false, true);
    doc.paint(nullptr, {0, 0, 240, 120}, doc.fontDescription, 0xFF808080u);
    ASSERT_TRUE(capture());

    const int32_t column = numbers.width(doc);
    ASSERT_EQ(doc.gutterWidth, column + 4);
    const int32_t L = doc.lineHeightFor();
    auto middle = [&](int32_t block) { return doc.blockAt(block)->y + L / 2; };

    // The caret line band behind the third block, right of its text; the
    // other blocks keep the background.
    EXPECT_TRUE(is(220, middle(2), kBand));
    EXPECT_TRUE(is(220, middle(1), 0xFF000000u));
    EXPECT_TRUE(is(220, middle(3), 0xFF000000u));

    // Two guide columns, one pixel wide, at the tabs of the first two blocks.
    const int32_t text = doc.gutterWidth;
    for (int32_t level = 0; level < 2; ++level) {
        const int32_t x = text + int32_t(std::lround(doc.blockAt(0)->fragments[size_t(level)].x));
        for (int32_t block = 0; block < 2; ++block) {
            EXPECT_TRUE(is(x, middle(block), kGuide)) << "level " << level + 1 << " block " << block;
            EXPECT_FALSE(is(x + 1, middle(block), kGuide));
        }
        EXPECT_FALSE(is(x, middle(3), kGuide)) << "closed before the unindented block";
    }

    // The padding column, and the numbers' glyphs in the gutter: lit pixels
    // in each block's row, the rightmost near the column's right edge.
    EXPECT_TRUE(is(column + 1, middle(0), kPadding));
    EXPECT_TRUE(is(column + 2, middle(3), kPadding));
    for (int32_t block = 0; block < 4; ++block) {
        const int32_t top = doc.blockAt(block)->y;
        int lit = 0, rightmost = -1;
        for (int y = top; y < top + L; ++y)
            for (int x = 0; x < column; ++x)
                if (at(x, y).r > 160 && at(x, y).g > 160) ++lit, rightmost = std::max(rightmost, x);
        EXPECT_GT(lit, 8) << "number " << block + 1;
        EXPECT_GE(rightmost, column - 4) << "right-aligned: number " << block + 1;
        EXPECT_TRUE(is(1, top + 1, kGutterBg)) << "the gutter is painted over the band";
    }

    // A selection takes the band away.
    list().clear();
    doc.selectRange(0, 3);
    doc.paint(nullptr, {0, 0, 240, 120}, doc.fontDescription, 0xFF808080u);
    ASSERT_TRUE(capture());
    EXPECT_FALSE(is(220, middle(2), kBand));
    doc.removeSyntaxHighlighter(&band);
    doc.removeSyntaxHighlighter(&guides);
    doc.removeGutterDecorator(&numbers);
    doc.removeGutterDecorator(&padding);
}

// Marks every "foo bar", as a search for it does.
struct FooBarMarkers : AbstractMarkerHighlighter {
    FooBarMarkers() : AbstractMarkerHighlighter(kBand, kMarker, kActive) {}
    void findMarkers(StyleEdit& doc) override {
        const std::string text = doc.getText();
        for (size_t at = text.find("foo bar"); at != std::string::npos; at = text.find("foo bar", at + 1))
            addMarker(doc, int32_t(at), int32_t(at + 7));
    }
};

TEST_F(DecoratorsOnGL, AMatchPastASpaceIsMarkedOverBothWords) {
    doc.setText("x foo bar y\nfoo bar");
    FooBarMarkers marks;
    doc.addSyntaxHighlighter(&marks, false);
    doc.setCaretPosition(doc.blockAt(1), 5, false, true);
    doc.paint(nullptr, {0, 0, 240, 120}, doc.fontDescription, 0xFFFFFFFFu);
    ASSERT_TRUE(capture());
    // One pixel row under each block's top, where no glyph reaches.
    auto row = [&](int32_t block) { return doc.blockAt(block)->y + 1; };
    auto x = [&](const char* before) { return int32_t(std::lround(width(before))); };
    for (const char* inside : {"x f", "x foo", "x foo b", "x foo ba"})
        EXPECT_TRUE(is(x(inside), row(0), kMarker)) << "after \"" << inside << "\"";
    EXPECT_TRUE(is(x("x") - 2, row(0), 0xFF000000u)) << "before the match";
    EXPECT_TRUE(is(x("x foo bar y") - 2, row(0), 0xFF000000u)) << "after the match";
    // The caret's match is active, over both words, and its line is banded.
    EXPECT_TRUE(is(x("f"), row(1), kActive));
    EXPECT_TRUE(is(x("foo ba"), row(1), kActive));
    EXPECT_TRUE(is(220, row(1), kBand));
    doc.removeSyntaxHighlighter(&marks);
}

} // namespace
} // namespace qv::decorators
