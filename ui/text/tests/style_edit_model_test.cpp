// The styled text document's model: blocks, positions, selection, settings.
#include <gtest/gtest.h>

#include "style_edit_support.h"

namespace qv {
namespace {

using Doc = test::StyleEditTest;

TEST(StyleEditModel, NewDocumentIsOneEmptyBlock) {
    StyleEdit doc;
    EXPECT_EQ(doc.flags, 0x408u);
    EXPECT_EQ(doc.blockCount(), 1);
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_EQ(doc.getText(), "");
    ASSERT_EQ(doc.firstBlock()->fragments.size(), 1u);
    EXPECT_EQ(doc.caret.block, doc.firstBlock());
}

TEST(StyleEditModel, EmptinessOfOneBlock) {
    // In a multi-line document a single break, LF or CR LF, still counts as empty, while two
    // breaks do not. The single-line case is empty although "x" follows the break.
    struct Case {
        const char* text;
        bool multiline, empty;
    } cases[] = {{"\r\n", true, true},
                 {"\n", true, true},
                 {"x", true, false},
                 {"\n\n", true, false},
                 {"\r\nx", false, true}};
    for (const Case& c : cases) {
        StyleEdit doc;
        doc.setMultiline(c.multiline);
        doc.setText(c.text);
        EXPECT_EQ(doc.isEmpty(), c.empty) << c.text;
    }
}

TEST_F(Doc, CaretFromOffsetAtAndPastTheEnd) {
    doc.setText("ab\ncd");
    TextPosition p;
    ASSERT_TRUE(doc.caretFromOffset(p, 5, false));
    EXPECT_EQ(p.block, doc.lastBlock());
    EXPECT_EQ(p.offset, 2);
    EXPECT_FALSE(doc.caretFromOffset(p, 6, false));
    // The first block is "ab" plus its break, 3 bytes, so offset 3 is both its end and the start
    // of the second block. The flag decides: true takes the later block, false the earlier.
    ASSERT_TRUE(doc.caretFromOffset(p, 3, true));
    EXPECT_EQ(p.block, doc.lastBlock());
    EXPECT_EQ(p.offset, 0);
    ASSERT_TRUE(doc.caretFromOffset(p, 3, false));
    EXPECT_EQ(p.block, doc.firstBlock());
}

TEST_F(Doc, CaretInsideCrLfSnapsBeforeItOrToTheNextBlock) {
    doc.setText("ab\r\ncd");
    ASSERT_EQ(doc.blockCount(), 2);
    // Offset 3 lies between CR and LF, where no caret may stand. Without the last flag it moves
    // back to 2, with it on to the next block.
    doc.setCaretPosition(doc.firstBlock(), 3, true, false);
    EXPECT_EQ(doc.caret, (TextPosition{doc.firstBlock(), 2}));
    doc.setCaretPosition(doc.firstBlock(), 3, true, true);
    EXPECT_EQ(doc.caret, (TextPosition{doc.lastBlock(), 0}));
    // Offsets beyond a block walk into the next ones.
    doc.setCaretPosition(doc.firstBlock(), 5, false, false);
    EXPECT_EQ(doc.caret, (TextPosition{doc.lastBlock(), 1}));
}

TEST_F(Doc, SelectRangeOrdersAndClears) {
    doc.setText("hello\nworld");
    // The ends may come in either order. "hello" and its break take 6 bytes, so offset 8 is offset
    // 2 of the second block.
    doc.selectRange(8, 2);
    ASSERT_TRUE(doc.hasSelection());
    EXPECT_EQ(doc.selectionStart, (TextPosition{doc.firstBlock(), 2}));
    EXPECT_EQ(doc.selectionEnd, (TextPosition{doc.lastBlock(), 2}));
    std::string s;
    doc.getSelectedText(s);
    EXPECT_EQ(s, "llo\nwo");
    // Equal ends clear the selection, and reading it then empties the string instead of leaving
    // the old text in it.
    doc.selectRange(3, 3);
    EXPECT_FALSE(doc.hasSelection());
    doc.getSelectedText(s);
    EXPECT_EQ(s, "");
}

TEST_F(Doc, SelectAllTwiceReportsNoChange) {
    doc.setText("a\nb\nc");
    EXPECT_TRUE(doc.selectAll());
    EXPECT_TRUE(doc.isAllSelected());
    EXPECT_FALSE(doc.selectAll());
    EXPECT_TRUE(doc.selectNone());
    EXPECT_FALSE(doc.selectNone());
}

TEST_F(Doc, LineSpacingIsClamped) {
    doc.setLineSpacing(25);
    EXPECT_EQ(doc.lineSpacing, 10.0f);
    doc.setLineSpacing(-3);
    EXPECT_EQ(doc.lineSpacing, -1.0f);
}

TEST_F(Doc, CapitalizeChangesDrawnTextOnly) {
    // Mode 40 leaves the letter after a hyphen alone, giving "X-yz", while mode 38 below raises
    // it, giving "Aé-Z". The tab and the space are missing from the drawn text because neither is
    // drawn as a string.
    doc.setTextTransform(40);
    doc.setText("ab\tcd x-yz");
    EXPECT_EQ(std::string(doc.transformText("ab\tcd x-yz").data(), 10), "Ab\tCd X-yz");
    paint();
    std::string drawn;
    for (const test::DrawnString& s : listener.strings) drawn += s.text;
    EXPECT_EQ(drawn, "AbCdX-yz");
    EXPECT_EQ(doc.getText(), "ab\tcd x-yz");
    doc.setTextTransform(38);
    EXPECT_EQ(std::string(doc.transformText("aé-z").data(), 5), "Aé-Z");
}

TEST_F(Doc, ExtendSelectionFromMovesTheCaretEnd) {
    doc.setText("abcdef");
    doc.setCaretPosition(doc.firstBlock(), 4, false, false);
    doc.extendSelectionFrom({doc.firstBlock(), 1});
    EXPECT_EQ(doc.selectionStart.offset, 1);
    EXPECT_EQ(doc.selectionEnd.offset, 4);
    doc.setCaretPosition(doc.firstBlock(), 0, false, false);
    // A selection from 1 to 4 exists already and the given position is its end at 4. That end
    // follows the caret to 0 while 1 stays fixed, so the ordered result is 0 to 1.
    doc.extendSelectionFrom({doc.firstBlock(), 4});
    EXPECT_EQ(doc.selectionStart.offset, 0);
    EXPECT_EQ(doc.selectionEnd.offset, 1);
}

TEST_F(Doc, SetTextWithCaretAtEndAndEmptyText) {
    doc.setText("one\ntwo", true);
    EXPECT_EQ(doc.caret, (TextPosition{doc.lastBlock(), 3}));
    const int32_t changes = listener.changes;
    doc.setText("");
    EXPECT_EQ(listener.changes, changes + 1);
    // Replacing empty text with empty text is no change and sends no notification.
    doc.setText("");
    EXPECT_EQ(listener.changes, changes + 1);
    EXPECT_TRUE(doc.undoStack.undoRecords.empty());
}

} // namespace
} // namespace qv
