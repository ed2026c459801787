// Selections across log rows: ends held by anchors while their rows are
// not realised, their highlight restored when the rows come back, select
// all over the whole log, copy read from the entries, and the search
// cursor a drag selection leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "log_view_fixture.h"
#include "ui/text/text_draw.h"

namespace qv::test {
namespace {

class LogSelection : public LogViewTest {
protected:
    // A drag from the middle of one realised row to the middle of another,
    // as the pointer does it.
    void dragBetween(int32_t fromRow, int32_t fromOffset, int32_t toRow, int32_t toOffset) {
        bringIntoView(fromRow);
        const WidgetPoint a = pointAt(fromRow, fromOffset);
        press(a.x, a.y);
        // The pointer moves inside the first row before the list scrolls.
        const WidgetPoint near = pointAt(fromRow, fromOffset + (toRow >= fromRow ? 2 : -2));
        move(near.x, near.y);
        frames();
        bringIntoView(toRow);
        const WidgetPoint b = pointAt(toRow, toOffset);
        move(b.x, b.y);
        frames();
        release(b.x, b.y);
        frames();
    }
    void bringIntoView(int32_t row) {
        log->scrollItemToOffset(log->rowSource().childAt(row, log->rowSource().rootIndex()), 40);
        frames(4);
    }
    // The root point of a byte offset in a realised row's first line.
    WidgetPoint pointAt(int32_t row, int32_t offset) {
        QVTextArea* area = rowArea(row);
        EXPECT_NE(area, nullptr) << row;
        if (!area) return {};
        TextDrawParams p;
        area->initDrawParams(p);
        const std::string text(area->shownText().sv());
        const float x = measureText(p, jx::StringView(text.data(), size_t(offset)));
        return QVWidget::convertBetween(area, {area->padding[0] + int32_t(x) + 1, area->padding[1] + 3},
                                        root());
    }
    std::string copied() {
        clipboard.text.clear();
        log->copy();
        return clipboard.text;
    }
};

TEST_F(LogSelection, ASelectionWhoseEndsAreNotRealisedCopiesEveryRowBetween) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(3000, "entry number ");
    makeLog(400, 300);
    frames();
    // "entry number 10" from offset 6, to "entry number 2000" up to offset 6.
    dragBetween(10, 6, 2000, 6);
    ASSERT_TRUE(log->hasSelection());
    EXPECT_EQ(log->startAnchor().row(), 10);
    EXPECT_EQ(log->endAnchor().row(), 2000);
    bringIntoView(1000);
    ASSERT_EQ(rowWidget(10), nullptr);
    ASSERT_EQ(rowWidget(2000), nullptr);
    const std::string text = copied();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1990) << "1991 lines";
    EXPECT_EQ(text.substr(0, text.find('\n')), "number 10");
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "entry ");
    EXPECT_NE(text.find("\nentry number 1000\n"), std::string::npos);
    // Rows between the ends come into view fully selected.
    int32_t a = -1, b = -1;
    ASSERT_NE(rowArea(1000), nullptr);
    rowArea(1000)->getSelectionRange(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, rowArea(1000)->textLength());
    // Back at row 10 its highlight runs from the start offset again.
    bringIntoView(10);
    ASSERT_NE(rowArea(10), nullptr);
    rowArea(10)->getSelectionRange(a, b);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, rowArea(10)->textLength());
}

TEST_F(LogSelection, SelectAllCopiesEveryRowJoinedByLineFeeds) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(50000, "r");
    makeLog();
    frames();
    ASSERT_TRUE(log->selectAll());
    const std::string text = copied();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 49999);
    EXPECT_EQ(text.substr(0, 3), "r0\n");
    EXPECT_EQ(text.substr(text.size() - 7), "\nr49999") << "no line feed at the end";
    const int32_t last = log->rowSource().rowCount() - 1;
    ASSERT_NE(rowArea(last), nullptr);
    int32_t a = -1, b = -1;
    rowArea(last)->getSelectionRange(a, b);
    EXPECT_EQ(b, rowArea(last)->textLength()) << "realised rows show the selection";
}

TEST_F(LogSelection, SelectAllOnAnEmptyLogClearsAndCopiesNothing) {
    LOG_VIEW_NEEDS_FONTS();
    makeLog();
    frames();
    EXPECT_FALSE(log->selectAll());
    EXPECT_FALSE(log->hasSelection());
    clipboard.text = "before";
    EXPECT_FALSE(log->copy());
    EXPECT_EQ(clipboard.text, "before");
}

TEST_F(LogSelection, WithinOneRowUpToItsLastCharacter) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(5, "abcdef");
    makeLog();
    frames();
    log->setSelectionStart(-1, rowArea(2), 3, 3);
    log->setSelectionEnd(-1, rowArea(2), 7);
    EXPECT_EQ(copied(), "def2");
    log->setSelectionEnd(-1, rowArea(2), -1);
    EXPECT_EQ(copied(), "def2") << "an end of -1 runs to the end";
    log->setSelectionStart(-1, rowArea(2), 9, 9);
    log->setSelectionEnd(-1, rowArea(2), 12);
    EXPECT_EQ(copied(), "") << "past the end gives nothing";
}

TEST_F(LogSelection, AfterADragNextGoesToTheFirstMatchAtOrAfterTheEarlierEnd) {
    LOG_VIEW_NEEDS_FONTS();
    for (int i = 0; i < 8; ++i) write(jx::kLogInfo, "key " + std::to_string(i) + " key");
    deliver();
    makeLog(400, 300);
    frames();
    log->search().setPattern(jx::ImmutableString("key"), true);
    log->search().next(true);
    // Upward: from row 5 offset 2 back to row 3 offset 3.
    dragBetween(5, 2, 3, 3);
    EXPECT_EQ(log->search().cursor().row, 3);
    EXPECT_EQ(log->search().cursor().offset, 3);
    log->search().next(true);
    const LogMatch m = log->search().matches()[size_t(log->search().current())];
    EXPECT_EQ(m.row, 3);
    EXPECT_EQ(m.offset, 6) << "the second key of row 3";
}

TEST_F(LogSelection, AColouredRowCopiesAsPlainText) {
    LOG_VIEW_NEEDS_FONTS();
    write(jx::kLogWarning, "first second");
    write(jx::kLogError, "caf\xc3\xa9 end");
    deliver();
    makeLog();
    frames();
    ASSERT_TRUE(log->selectAll());
    EXPECT_EQ(copied(), "first second\ncaf\xc3\xa9 end");
    log->setSelectionStart(-1, rowArea(1), 3, 3);
    log->setSelectionEnd(-1, rowArea(1), 5);
    EXPECT_EQ(copied(), "\xc3\xa9") << "shown offsets cut whole characters";
}

} // namespace
} // namespace qv::test
