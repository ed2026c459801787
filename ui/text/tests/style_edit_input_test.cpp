// Keys and the pointer of the styled text document.
#include <gtest/gtest.h>

#include "style_edit_support.h"

namespace qv {
namespace {

using Keys = test::StyleEditTest;

TEST_F(Keys, ArrowsCrossBlocksAndLineBreaks) {
    doc.setText("ab\r\ncd");
    doc.setCaretPosition(doc.lastBlock(), 0, false, false);
    doc.handleKey(kKeyLeft, 0, 0);
    EXPECT_EQ(doc.caret, (TextPosition{doc.firstBlock(), 2}));
    doc.handleKey(kKeyRight, 0, 0);
    EXPECT_EQ(doc.caret, (TextPosition{doc.lastBlock(), 0}));
}

TEST_F(Keys, WordMoves) {
    struct Case {
        const char* text;
        int32_t from, to;
        bool forward;
    } cases[] = {
        {"one  two", 0, 5, true}, {"., ;word", 0, 4, true}, {"..\nx", 0, 2, true},
        {"one two", 7, 4, false}, {"a.. b", 5, 4, false},   {"ab", 2, 0, false},
    };
    for (const Case& c : cases) {
        doc.setText(c.text);
        doc.setCaretPosition(doc.firstBlock(), c.from, false, false);
        doc.handleKey(c.forward ? kKeyRight : kKeyLeft, kModCtrl, 0);
        EXPECT_EQ(doc.caret.offset, c.to) << c.text;
        EXPECT_EQ(doc.caret.block, doc.firstBlock()) << c.text;
    }
}

TEST_F(Keys, CtrlBackspaceDeletesTheLastWordOnly) {
    doc.setText("one two", true);
    doc.handleKey(kKeyBackspace, kModCtrl, 0);
    EXPECT_EQ(doc.getText(), "one ");
}

TEST_F(Keys, HomeDownUpKeepsTheRememberedX) {
    doc.setText("abcdef\nabcdef\nabcdef");
    doc.setCaretOffset(10, false, false);
    doc.handleKey(kKeyHome, 0, 0);
    EXPECT_EQ(doc.caret.offset, 0);
    const int32_t x = doc.caretX;
    doc.handleKey(kKeyDown, 0, 0);
    EXPECT_EQ(doc.caret.block, doc.lastBlock());
    doc.handleKey(kKeyUp, 0, 0);
    EXPECT_EQ(doc.caret.block->index, 1);
    EXPECT_EQ(doc.caretX, x);
    doc.handleKey(kKeyEnd, 0, 0);
    EXPECT_EQ(doc.caret.offset, 6);
    doc.handleKey(kKeyEnd, kModCtrl, 0);
    EXPECT_EQ(doc.caret, (TextPosition{doc.lastBlock(), 6}));
}

TEST_F(Keys, EndInAWrappedBlockStopsAtTheLine) {
    doc.setWrap(true);
    doc.setVisibleSize(int32_t(width("word word ")) + 2, 300);
    doc.setText("word word word word");
    doc.setCaretOffset(0, false, false);
    doc.handleKey(kKeyEnd, 0, 0);
    EXPECT_LT(doc.caret.offset, 19);
    EXPECT_GE(doc.caret.offset, 9);
    EXPECT_EQ(doc.caretY, 0);
}

TEST_F(Keys, ReadOnlyArrowsMoveButAreNotHandled) {
    doc.setText("abc");
    doc.setReadOnly(true);
    doc.setCaretOffset(0, false, false);
    EXPECT_FALSE(doc.handleKey(kKeyRight, 0, 0));
    EXPECT_EQ(doc.caret.offset, 1);
    EXPECT_TRUE(doc.handleKey(kKeyRight, kModShift, 0));
    EXPECT_TRUE(doc.hasSelection());
    EXPECT_FALSE(doc.handleKey(kKeyBackspace, 0, 0));
    EXPECT_EQ(doc.getText(), "abc");
}

TEST_F(Keys, CtrlEightCyclesWhitespaceModes) {
    for (int32_t i = 1; i <= 5; ++i) {
        EXPECT_TRUE(doc.handleKey(0, kModCtrl, 56));
        EXPECT_EQ(doc.whitespaceMode(), i % 5);
    }
}

TEST_F(Keys, EnterAsksTheListener) {
    doc.setMultiline(false);
    listener.enterAnswer = true;
    EXPECT_TRUE(doc.handleKey(kKeyEnter, 0, 0));
    EXPECT_EQ(listener.enters, 1);
    listener.enterAnswer = false;
    EXPECT_FALSE(doc.handleKey(kKeyEnter, 0, 0));
}

jx::Vec2F pointOf(StyleEdit& doc, int32_t block, int32_t offset) {
    TextBlock* b = doc.blockAt(block);
    const jx::Vec2F p = doc.pointAtOffset(*b, offset);
    return {p.x + 1, p.y + 2};
}

TEST_F(Keys, ClickCountsSelectWordsAndLines) {
    doc.setText("alpha beta gamma\nnext");
    const jx::Vec2F inBeta = pointOf(doc, 0, 8);
    std::string s;
    doc.mouseDown(inBeta, 1, 2, 0, false);
    doc.mouseUp(inBeta, 1, 0, false);
    doc.getSelectedText(s);
    EXPECT_EQ(s, "beta");
    doc.mouseDown(inBeta, 1, 3, 0, false);
    doc.mouseUp(inBeta, 1, 0, false);
    doc.getSelectedText(s);
    EXPECT_EQ(s, "alpha beta gamma\n");
    doc.mouseDown(inBeta, 1, 4, 0, false);
    EXPECT_FALSE(doc.hasSelection());
    doc.mouseUp(inBeta, 1, 0, false);
    EXPECT_EQ(doc.caret.offset, 8);
}

TEST_F(Keys, DoubleClickDragSelectsWholeWords) {
    doc.setText("alpha beta gamma");
    doc.mouseDown(pointOf(doc, 0, 2), 1, 2, 0, false);
    doc.mouseMove(pointOf(doc, 0, 8));
    doc.mouseUp(pointOf(doc, 0, 8), 1, 0, false);
    std::string s;
    doc.getSelectedText(s);
    EXPECT_EQ(s, "alpha beta");
    EXPECT_EQ(listener.presses, 1);
}

TEST_F(Keys, ShiftClickExtendsAndDeferredPressPlacesOnRelease) {
    doc.setText("abcdefgh");
    doc.mouseDown(pointOf(doc, 0, 2), 1, 1, 0, false);
    doc.mouseUp(pointOf(doc, 0, 2), 1, 0, false);
    doc.mouseDown(pointOf(doc, 0, 6), 1, 1, kModShift, false);
    doc.mouseUp(pointOf(doc, 0, 6), 1, kModShift, false);
    std::string s;
    doc.getSelectedText(s);
    EXPECT_EQ(s, "cdef");
    doc.mouseDown(pointOf(doc, 0, 1), 1, 1, 0, true);
    EXPECT_TRUE(doc.hasSelection());
    doc.mouseUp(pointOf(doc, 0, 1), 1, 0, true);
    EXPECT_FALSE(doc.hasSelection());
    EXPECT_EQ(doc.caret.offset, 1);
    EXPECT_FALSE(doc.mouseDown(pointOf(doc, 0, 1), 2, 1, 0, false));
}

} // namespace
} // namespace qv
