// The completion document over a StyleEdit: offsets over the blocks, words
// of letters, digits, "-" and "_", and replacement as completion inserts.
#include <gtest/gtest.h>

#include <string>

#include "devtools/text_editor/completion_model.h"
#include "ui/text/tests/style_edit_support.h"

namespace qv {
namespace {

// Checks the adapter that presents a StyleEdit's blocks to completion as one run of byte offsets,
// with one newline byte between blocks. The fixture attaches the adapter to the inherited
// document; the tests edit that document directly or through replaceRange and compare what the
// adapter reads with the expected text. Separate tests cover an adapter with no document attached
// and the names given to completion kinds.
class CompletionDocument : public test::StyleEditTest {
protected:
    void SetUp() override {
        StyleEditTest::SetUp();
        if (IsSkipped()) return;
        adapter.attach(&doc);
    }
    std::string text(int64_t a, int64_t b) {
        // The builder is shared by all calls, so this relies on getText replacing its contents
        // instead of appending.
        adapter.getText(a, b, out);
        return std::string(out.view().sv());
    }
    std::pair<int64_t, int64_t> word(int64_t at) {
        // Start values that no word range can have, so an output left unwritten would show.
        int64_t s = -5, e = -5;
        adapter.wordRangeAt(at, s, e);
        return {s, e};
    }
    StyleEditDocument adapter;
    jx::StringBuilder out;
};

TEST_F(CompletionDocument, WordsAreLettersDigitsHyphensAndUnderscores) {
    doc.setText("abc-def ghi");
    const struct {
        int64_t at, start, end;
    } cases[] = {{5, 0, 7}, {0, 0, 7}, {7, 0, 7}, {8, 8, 11}, {11, 8, 11}, {99, 8, 11}, {-3, 0, 7}};
    // The hyphen at 3 joins both halves into the word 0 to 7. Offset 7, just past its end, still
    // belongs to it, while 8 starts "ghi". Offsets outside the text are clamped, 99 to 11 and -3
    // to 0.
    for (const auto& c : cases) EXPECT_EQ(word(c.at), std::make_pair(c.start, c.end)) << c.at;
    doc.setText("a_b9 x\xC3\xA9y");
    EXPECT_EQ(word(2), std::make_pair(int64_t(0), int64_t(4)));
    // The accented letter takes bytes 6 and 7, neither of them a word byte, so x and y are
    // separate words at 5 and 8.
    EXPECT_EQ(word(6), std::make_pair(int64_t(5), int64_t(6))) << "a non-ASCII letter ends a word";
    EXPECT_EQ(word(8), std::make_pair(int64_t(8), int64_t(9)));
    for (int b = 0; b < 256; ++b) {
        const bool want = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                          b == '-' || b == '_';
        EXPECT_EQ(adapter.isWordChar(uint8_t(b)), want) << b;
    }
}

TEST_F(CompletionDocument, BytesAndTextAcrossBlocks) {
    doc.setText("ab\ncd\nef");
    // Six letters and two newlines between the three blocks.
    EXPECT_EQ(adapter.length(), 8);
    const std::string all = "ab\ncd\nef";
    for (int64_t i = -2; i <= 9; ++i)
        EXPECT_EQ(adapter.charAt(i), i >= 0 && i < 8 ? uint8_t(all[size_t(i)]) : 0) << i;
    EXPECT_EQ(adapter.charAt(adapter.length()), 0);
    EXPECT_EQ(text(1, 7), "b\ncd\ne");
    EXPECT_EQ(text(-4, 2), "ab");
    EXPECT_EQ(text(5, 2), "") << "start beyond end";
    EXPECT_EQ(text(6, 100), "ef");
    // An edit makes the adapter forget the block it remembered, also
    // without resetCache: the block may have been freed.
    EXPECT_EQ(adapter.charAt(4), 'd');
    doc.setText("xyz");
    EXPECT_EQ(adapter.charAt(1), 'y');
    EXPECT_EQ(adapter.charAt(4), 0);
    doc.setText("ab\ncd");
    EXPECT_EQ(adapter.charAt(3), 'c');
    doc.setCaretPosition(doc.firstBlock(), 2, false, true);
    doc.handleKey(kKeyDelete, 0, 0); // joins the blocks, freeing the second
    // The text is now "abcd" in one block, so d has moved from offset 4 to 3.
    EXPECT_EQ(adapter.charAt(3), 'd');
    doc.setCaretPosition(doc.firstBlock(), 0, false, true);
    doc.insertCodepoint('Z', 0);
    EXPECT_EQ(adapter.charAt(0), 'Z');
    adapter.resetCache();
    EXPECT_EQ(adapter.charAt(1), 'a');
}

TEST_F(CompletionDocument, ReplaceRangeInsertsDeletesAndPlacesTheCaret) {
    doc.setText("hello world");
    // The result is the offset just after the inserted text, where the caret goes as well: 5 plus
    // one byte is 6.
    EXPECT_EQ(adapter.replaceRange(5, 5, ","), 6) << "equal ends insert without deleting";
    EXPECT_EQ(doc.getText(), "hello, world");
    EXPECT_EQ(adapter.caretOffset(), 6);
    EXPECT_EQ(adapter.replaceRange(7, 12, "there"), 12);
    EXPECT_EQ(doc.getText(), "hello, there");
    const int32_t changes = listener.changes;
    EXPECT_EQ(adapter.replaceRange(0, 5, ""), 0);
    EXPECT_EQ(doc.getText(), ", there");
    EXPECT_GT(listener.changes, changes) << "the document's listener hears of it";
    // A selection elsewhere is not deleted by an insertion.
    doc.selectRange(2, 7);
    EXPECT_EQ(adapter.replaceRange(0, 0, "so"), 2);
    EXPECT_EQ(doc.getText(), "so, there");
    EXPECT_FALSE(doc.hasSelection());
    // Ranges past the text are clamped to it.
    EXPECT_EQ(adapter.replaceRange(7, 99, "ee!"), 10);
    EXPECT_EQ(doc.getText(), "so, theee!");
}

TEST(CompletionDocumentDetached, AnswersNothing) {
    StyleEditDocument adapter;
    jx::StringBuilder out;
    out.appendView("stale");
    adapter.getText(0, 10, out);
    EXPECT_TRUE(out.view().empty());
    EXPECT_EQ(adapter.caretOffset(), 0);
    EXPECT_EQ(adapter.length(), 0);
    EXPECT_EQ(adapter.charAt(0), 0);
    // With no document nothing is inserted, and the start comes back unchanged.
    EXPECT_EQ(adapter.replaceRange(7, 9, "x"), 7);
    int64_t s = 3, e = 4;
    adapter.wordRangeAt(2, s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);
}

TEST(CompletionKinds, IconNamesAndClasses) {
    EXPECT_STREQ(completionKindIconName(kCompletionKeyword), "Completion.Keyword");
    EXPECT_STREQ(completionKindCssClass(kCompletionEnumMember), "completion-enummember");
    EXPECT_STREQ(completionKindIconName(kCompletionConstant), "Completion.Constant");
    // Values without a kind of their own, negative ones included, fall back to the text icon and
    // class.
    for (int32_t other : {0, -1, 12, 1000}) {
        EXPECT_STREQ(completionKindIconName(other), "Completion.Text");
        EXPECT_STREQ(completionKindCssClass(other), "completion-text");
    }
}

} // namespace
} // namespace qv
