// Editing of the styled text document and its undo history.
#include <gtest/gtest.h>

#include <random>

#include "style_edit_support.h"

namespace qv {
namespace {

using Edit = test::StyleEditTest;

// Every block holds at most one line break, at its end; all but the last end with one.
::testing::AssertionResult blocksWellFormed(StyleEdit& doc) {
    int32_t index = 0, y = 0;
    for (TextBlock* b = doc.firstBlock(); b; b = b->next(), ++index) {
        const std::string& t = b->text;
        size_t breakAt = t.find_first_of("\r\n");
        const bool ends = !t.empty() && (t.back() == '\n' || t.back() == '\r');
        if (breakAt != std::string::npos) {
            const size_t len =
                (t[breakAt] == '\r' && breakAt + 1 < t.size() && t[breakAt + 1] == '\n') ? 2 : 1;
            if (breakAt + len != t.size())
                return ::testing::AssertionFailure() << "inner break in block " << index;
        }
        if (b->next() && !ends)
            return ::testing::AssertionFailure() << "block " << index << " lacks its break";
        if (b->index != index || b->y != y)
            return ::testing::AssertionFailure() << "block " << index << " misplaced";
        y += b->height;
    }
    if (doc.caret.block == nullptr) return ::testing::AssertionFailure() << "no caret";
    return ::testing::AssertionSuccess();
}

TEST_F(Edit, TypingGroupsWordsWithTheirSpaces) {
    type("ab cd");
    ASSERT_EQ(doc.undoStack.undoRecords.size(), 2u);
    EXPECT_EQ(doc.undoStack.undoRecords[0].text, "ab ");
    EXPECT_EQ(doc.undoStack.undoRecords[1].text, "cd");
    doc.undo();
    EXPECT_EQ(doc.getText(), "ab ");
    doc.redo();
    EXPECT_EQ(doc.getText(), "ab cd");
}

TEST_F(Edit, LineBreaksInUndoRecords) {
    struct Case {
        bool crlf;
        size_t records;
    } cases[] = {{true, 3}, {false, 2}};
    for (const Case& c : cases) {
        doc.setCrLf(c.crlf);
        doc.setText(c.crlf ? "\r\n" : "\n");
        type("a\nb");
        EXPECT_EQ(doc.undoStack.undoRecords.size(), c.records) << c.crlf;
        EXPECT_EQ(doc.getText(), c.crlf ? "a\r\nb\r\n" : "a\nb\n");
    }
}

TEST_F(Edit, PastingIntoSingleAndMultiLineDocuments) {
    doc.setMultiline(false);
    test::StyleEditMemoryClipboard::text() = "one\ntwo";
    doc.paste();
    EXPECT_EQ(doc.getText(), "one");
    doc.setMultiline(true);
    doc.setText("AB");
    doc.setCaretPosition(doc.firstBlock(), 1, false, false);
    test::StyleEditMemoryClipboard::text() = "x\r\ny";
    doc.paste();
    EXPECT_EQ(blockTexts(), (std::vector<std::string>{"Ax\r\n", "yB"}));
    EXPECT_EQ(doc.caret, (TextPosition{doc.lastBlock(), 1}));
    EXPECT_TRUE(blocksWellFormed(doc));
}

TEST_F(Edit, PastedCrBeforeALineBreakKeepsTheTextInOrder) {
    // The pasted CR joins the LF already there; what follows it must still come next.
    doc.setText("ab\nc");
    doc.setCaretOffset(2, false, false);
    test::StyleEditMemoryClipboard::text() = "x\ny\rz";
    doc.paste();
    EXPECT_EQ(doc.getText(), "abx\ny\rz\nc");
    EXPECT_TRUE(blocksWellFormed(doc));
    doc.undo();
    EXPECT_EQ(doc.getText(), "ab\nc");
    doc.redo();
    EXPECT_EQ(doc.getText(), "abx\ny\rz\nc");
}

TEST_F(Edit, TextAfterANulGoesToANewBlockAndNothingIsLost) {
    using namespace std::string_literals;
    doc.setText("AB");
    doc.setCaretPosition(doc.firstBlock(), 1, false, false);
    test::StyleEditMemoryClipboard::text() = "x\0y\nz"s;
    doc.paste();
    EXPECT_EQ(doc.getText(), "Ax\0y\nzB"s);
    EXPECT_EQ(blockTexts(), (std::vector<std::string>{"Ax\0"s, "y\n", "zB"}));
    EXPECT_EQ(doc.caret, (TextPosition{doc.lastBlock(), 1}));
    // Typing after the NUL goes into the block that follows it.
    doc.setCaretPosition(doc.firstBlock(), 3, false, false);
    type("q");
    EXPECT_EQ(blockTexts(), (std::vector<std::string>{"Ax\0"s, "qy\n", "zB"}));
    doc.undo();
    doc.undo();
    EXPECT_EQ(doc.getText(), "AB");
    doc.redo();
    EXPECT_EQ(doc.getText(), "Ax\0y\nzB"s);
    // Single-line: the NUL ends the text as a line break does there; the
    // document stays one block.
    doc.setMultiline(false);
    doc.setText("");
    test::StyleEditMemoryClipboard::text() = "a\0b"s;
    doc.paste();
    EXPECT_EQ(doc.getText(), "a");
    EXPECT_EQ(doc.firstBlock(), doc.lastBlock());
}

TEST_F(Edit, UndoingDeletionsReselectsWords) {
    doc.setText("one two");
    doc.selectRange(4, 7);
    doc.deleteSelected();
    doc.undo();
    EXPECT_EQ(doc.getText(), "one two");
    ASSERT_TRUE(doc.hasSelection());
    EXPECT_EQ(doc.selectionStart.offset, 4);
    EXPECT_EQ(doc.selectionEnd.offset, 7);
    doc.selectNone();
    doc.handleKey(kKeyBackspace, 0, 0);
    EXPECT_EQ(doc.getText(), "one tw");
    doc.undo();
    EXPECT_EQ(doc.getText(), "one two");
    EXPECT_FALSE(doc.hasSelection());
}

TEST_F(Edit, TabAndShiftTabOverLines) {
    doc.setText("a\n\tb\nc");
    doc.selectRange(0, 6);
    doc.handleKey(kKeyTab, kModShift, 0);
    EXPECT_EQ(doc.getText(), "a\nb\nc");
    doc.undo();
    EXPECT_EQ(doc.getText(), "a\n\tb\nc");
    doc.setText("a\nb\nc");
    doc.selectRange(0, 5);
    doc.handleKey(kKeyTab, 0, 0);
    EXPECT_EQ(doc.getText(), "\ta\n\tb\n\tc");
    doc.undo();
    EXPECT_EQ(doc.getText(), "a\nb\nc");
    doc.redo();
    EXPECT_EQ(doc.getText(), "\ta\n\tb\n\tc");
    EXPECT_TRUE(blocksWellFormed(doc));
}

TEST_F(Edit, EnterAtTheEndAndInTheMiddle) {
    struct Case {
        const char* text;
        int32_t caret;
        std::vector<std::string> blocks;
        int32_t caretBlock, caretOffset;
    } cases[] = {
        {"abc", 3, {"abc\n", "\n"}, 1, 0},
        {"\t\tabcd", 4, {"\t\tab\n", "\t\tcd"}, 1, 2},
        // One new line holding the tabs, no empty line between.
        {"\t\tabc", 5, {"\t\tabc\n", "\t\t"}, 1, 2},
        {"ab\ncd", 1, {"a\n", "b\n", "cd"}, 1, 0},
    };
    for (const Case& c : cases) {
        doc.setText(c.text);
        doc.setCaretOffset(c.caret, false, false);
        doc.handleKey(kKeyEnter, 0, 0);
        EXPECT_EQ(blockTexts(), c.blocks) << c.text;
        EXPECT_EQ(doc.caret.block->index, c.caretBlock) << c.text;
        EXPECT_EQ(doc.caret.offset, c.caretOffset) << c.text;
        EXPECT_TRUE(blocksWellFormed(doc));
    }
}

TEST_F(Edit, DuplicateLines) {
    struct Case {
        const char* text;
        int32_t from, to; // selection; from == to: caret only
        const char* result;
    } cases[] = {
        {"abc", 1, 1, "abc\nabc"},
        {"x\nabc", 3, 3, "x\nabc\nabc"},
        {"a\nb\nc", 0, 3, "a\nb\na\nb\nc"},
    };
    for (const Case& c : cases) {
        doc.setText(c.text);
        doc.setCaretOffset(c.from, false, false);
        if (c.to != c.from) doc.selectRange(c.from, c.to);
        EXPECT_TRUE(doc.handleKey(0, kModCtrl, 100));
        EXPECT_EQ(doc.getText(), c.result) << c.text;
        EXPECT_TRUE(blocksWellFormed(doc));
        doc.undo();
        EXPECT_EQ(doc.getText(), c.text);
    }
}

TEST_F(Edit, DuplicatingUpToAnEmptyLastLineKeepsTheSelectionInside) {
    doc.setText("a\nb");
    doc.selectRange(2, 3);
    doc.deleteSelected();
    ASSERT_EQ(blockTexts(), (std::vector<std::string>{"a\n", ""}));
    doc.selectRange(1, 2);
    doc.handleKey(0, kModCtrl, 100);
    EXPECT_EQ(doc.getText(), "a\na\n");
    ASSERT_TRUE(doc.hasSelection());
    EXPECT_LE(doc.selectionStart.offset, doc.selectionStart.block->length());
    EXPECT_LE(doc.selectionEnd.offset, doc.selectionEnd.block->length());
    std::string copied;
    doc.getSelectedText(copied);
    EXPECT_EQ(copied, "\n");
    EXPECT_TRUE(blocksWellFormed(doc));
}

TEST_F(Edit, CutWithoutSelectionDeletesTheNextCharacter) {
    doc.setText("abc");
    test::StyleEditMemoryClipboard::text() = "kept";
    doc.setCaretOffset(1, false, false);
    doc.cut();
    EXPECT_EQ(doc.getText(), "ac");
    EXPECT_EQ(test::StyleEditMemoryClipboard::text(), "kept");
    doc.selectRange(0, 1);
    doc.cut();
    EXPECT_EQ(test::StyleEditMemoryClipboard::text(), "a");
    doc.setPassword(true);
    doc.selectAll();
    doc.copy();
    doc.cut();
    EXPECT_EQ(test::StyleEditMemoryClipboard::text(), "a");
    EXPECT_EQ(doc.getText(), "c");
}

TEST_F(Edit, ReadOnlyMakesNoRecordsAndRefusesBadCodePoints) {
    doc.setReadOnly(true);
    EXPECT_FALSE(doc.insertCodepoint('a', 0));
    doc.insertText("x");
    EXPECT_TRUE(doc.undoStack.undoRecords.empty());
    doc.setReadOnly(false);
    for (uint32_t cp : {0u, 0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu})
        EXPECT_FALSE(doc.insertCodepoint(cp, 0)) << cp;
    EXPECT_FALSE(doc.insertCodepoint('a', kModCtrl));
    EXPECT_TRUE(doc.insertCodepoint(0x10FFFF, 0));
    EXPECT_TRUE(doc.insertCodepoint('a', kModCtrl | kModAlt));
    EXPECT_EQ(doc.getText(), "x\xF4\x8F\xBF\xBF"
                             "a");
}

// Random edits: undoing all gives the start text back, redoing all the end text.
void randomEdits(StyleEdit& doc, std::mt19937& rng, int32_t steps, std::string* log = nullptr) {
    static const char* pastes[] = {"x", "two words", "a\nb", "\r\n", "line\r\nmore\nend", "\t", "é€"};
    for (int32_t i = 0; i < steps; ++i) {
        const int32_t total = int32_t(doc.getText().size());
        const uint32_t op = rng() % 10;
        if (rng() % 3 == 0 && total > 0) {
            const int32_t a = int32_t(rng() % uint32_t(total + 1)), b = int32_t(rng() % uint32_t(total + 1));
            doc.selectRange(a, b);
        } else if (total > 0) {
            doc.setCaretOffset(int32_t(rng() % uint32_t(total + 1)), true, false);
        }
        if (log) {
            const bool sel = doc.hasSelection();
            *log += "[" + doc.getText() + "] selection " +
                    std::to_string(sel ? doc.documentOffsetOf(doc.selectionStart) : -1) + "-" +
                    std::to_string(sel ? doc.documentOffsetOf(doc.selectionEnd) : -1) + " caret " +
                    std::to_string(doc.caretOffset()) + " op " + std::to_string(op) + "\n";
        }
        switch (op) {
        case 0:
            doc.insertCodepoint("ab \xC3"[rng() % 3], 0);
            break;
        case 1:
            test::StyleEditMemoryClipboard::text() = pastes[rng() % 7], doc.paste();
            break;
        case 2:
            doc.handleKey(kKeyBackspace, rng() % 2 ? kModCtrl : 0, 0);
            break;
        case 3:
            doc.handleKey(kKeyDelete, 0, 0);
            break;
        case 4:
            doc.handleKey(kKeyTab, rng() % 2 ? kModShift : 0, 0);
            break;
        case 5:
            doc.handleKey(0, kModCtrl, 100);
            break;
        case 6:
            doc.handleKey(kKeyEnter, 0, 0);
            break;
        case 7:
            doc.cut();
            break;
        case 8:
            doc.insertCodepoint(0x20AC, 0);
            break;
        default:
            doc.handleKey(kKeyEnter, 0, 0);
            break;
        }
    }
}

TEST_F(Edit, RandomSequencesUndoAndRedoCompletely) {
    std::mt19937 rng(54);
    for (int32_t run = 0; run < 300; ++run) {
        doc.setCrLf(run % 2 == 0);
        doc.setWrap(run % 3 == 0);
        doc.setText(run % 4 ? "start\nof\ttext" : "");
        const std::string start = doc.getText();
        std::string log;
        randomEdits(doc, rng, 12, &log);
        ASSERT_TRUE(blocksWellFormed(doc)) << run;
        const std::string end = doc.getText();
        while (!doc.undoStack.undoRecords.empty()) doc.undo();
        ASSERT_EQ(doc.getText(), start) << run << "\n" << log;
        ASSERT_TRUE(blocksWellFormed(doc)) << run;
        while (!doc.undoStack.redoRecords.empty()) doc.redo();
        ASSERT_EQ(doc.getText(), end) << run << "\n" << log;
        ASSERT_TRUE(blocksWellFormed(doc)) << run;
    }
}

// Many lines pasted or duplicated into a long document move the text after
// them once, not once a line: the invalidations stay in proportion to the
// lines, and every block ends where a fresh layout of the text puts it.
TEST_F(Edit, ManyLinesPastedOrDuplicatedMoveTheTextAfterThemOnce) {
    const int32_t lines = 2000;
    for (const bool styled : {false, true}) {
        std::string many;
        for (int32_t i = 0; i < lines; ++i)
            many += styled && i % 2 == 0 ? "<bold>line " + std::to_string(i) + "\n"
                                         : "line " + std::to_string(i) + (styled ? "</b>\n" : "\n");
        doc.setStyling(styled);
        const auto placedAsAFreshLayout = [&]() -> ::testing::AssertionResult {
            StyleEdit fresh;
            fresh.setMultiline(true);
            fresh.setCrLf(false);
            fresh.setStyling(styled);
            fresh.setFont(fonts.description(16));
            fresh.setVisibleSize(400, 300);
            fresh.setText(doc.getText());
            TextBlock* a = doc.firstBlock();
            for (TextBlock* b = fresh.firstBlock(); a && b; a = a->next(), b = b->next())
                if (a->index != b->index || a->y != b->y || a->height != b->height || a->width != b->width ||
                    a->endStyle != b->endStyle)
                    return ::testing::AssertionFailure() << "block " << b->index << " differs";
            return ::testing::AssertionSuccess();
        };
        for (const bool duplicate : {false, true}) {
            SCOPED_TRACE(std::string(styled ? "styled, " : "") + (duplicate ? "duplicated" : "pasted"));
            doc.setText(many);
            const int32_t before = doc.blockCount();
            doc.setCaretPosition(doc.firstBlock()->next(), 2, false, false);
            listener.invalidations.clear();
            if (duplicate) {
                doc.selectAll();
                doc.handleKey(0, kModCtrl, 100);
            } else {
                test::StyleEditMemoryClipboard::text() = many;
                doc.paste();
            }
            EXPECT_EQ(doc.blockCount(), before + lines);
            EXPECT_LT(listener.invalidations.size(), size_t(20 * lines)) << "once a line would be millions";
            EXPECT_TRUE(blocksWellFormed(doc));
            EXPECT_TRUE(placedAsAFreshLayout());
            doc.undo();
            EXPECT_EQ(doc.getText(), many);
            EXPECT_TRUE(blocksWellFormed(doc));
        }
    }
}

} // namespace
} // namespace qv
