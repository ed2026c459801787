// The memory log sink as rows: attaching, clearing the view and the sink,
// lines written in pieces, the coloured and plain row formats, the values
// of items outside the rows, recycled rows, and writers on other threads.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "base/string_format.h"
#include "log_view_fixture.h"

namespace qv::test {
namespace {

// Counts the batches a source reports.
class BatchCounter : public ItemSourceViewer {
public:
    void onSourceDeleted() override {}
    void beforeSourceChange() override {}
    void afterSourceChange() override {}
    // Counts only the start of a reset, so a begin and end pair adds one.
    void beginReset() override { ++resets; }
    void endReset() override {}
    // Keeps just the first row of each changed range, which is enough for tests that change one
    // row at a time.
    void itemsChanged(const ItemIndex&, const ItemRangeList& ranges) override {
        for (size_t i = 0; i < ranges.size(); ++i) changed.push_back(ranges[i].first);
    }
    // Each range is kept as first row and number of rows: two rows added after 1000 are recorded
    // as (1000, 2).
    void beginInsert(const ItemIndex&, const ItemRangeList& ranges) override {
        for (size_t i = 0; i < ranges.size(); ++i) inserted.push_back(ranges[i]);
    }
    void endInsert(const ItemIndex&, const ItemRangeList&) override {}
    void beginRemove(const ItemIndex&, const ItemRangeList&) override {}
    void endRemove(const ItemIndex&, const ItemRangeList&) override {}
    void beginReorder(std::span<const ItemRef>) override {}
    void endReorder(std::span<const ItemRef>) override {}
    int resets = 0;
    std::vector<int32_t> changed;
    std::vector<std::pair<int32_t, int32_t>> inserted;
};

// Tests the row source directly, without a log widget. The counter is declared after the source
// and is therefore destroyed before it.
class LogRows : public LogViewTest {
protected:
    std::string textOf(int32_t row) { return std::string(rows.getItemString(item(row), 0).sv()); }
    // For a row out of range childAt gives an invalid index, so tests that need a bad row number
    // build the ItemIndex by hand.
    ItemIndex item(int32_t row) { return rows.childAt(row, rows.rootIndex()); }
    ItemSourceMemLogSink rows;
    BatchCounter batches;
};

TEST_F(LogRows, AttachingShowsEveryStoredEntryInOneReset) {
    writeInfo(1000);
    // The counter is attached before the sink here, so that the reset caused by setSink is seen.
    // Other tests attach it afterwards to leave that reset out.
    batches.setSource(&rows);
    rows.setSink(&sink);
    EXPECT_EQ(batches.resets, 1);
    EXPECT_EQ(rows.childCount(rows.rootIndex()), 1000);
    EXPECT_EQ(textOf(0), "line 0");
    EXPECT_EQ(textOf(999), "line 999");
    rows.setSink(&sink);
    EXPECT_EQ(batches.resets, 1) << "the same sink again changes nothing";
    writeInfo(2, "more ");
    // Both entries arrive as a single inserted range, not as one notification for each row.
    ASSERT_EQ(batches.inserted.size(), 1u);
    EXPECT_EQ(batches.inserted[0], std::make_pair(1000, 2));
    EXPECT_EQ(rows.rowCount(), 1002);
    batches.setSource(nullptr);
}

TEST_F(LogRows, ClearHidesTheEntriesFromThisViewOnly) {
    writeInfo(5);
    rows.setSink(&sink);
    rows.clear();
    EXPECT_EQ(rows.rowCount(), 0);
    writeInfo(2, "after ");
    ASSERT_EQ(rows.rowCount(), 2);
    // Rows are numbered from the first entry after the clear: the sink's sixth and seventh entries
    // are rows 0 and 1 of this view.
    EXPECT_EQ(textOf(0), "after 0");
    EXPECT_EQ(textOf(1), "after 1");
    EXPECT_EQ(sink.count(), 7) << "the hidden entries stay in the sink";
    ItemSourceMemLogSink second;
    second.setSink(&sink);
    EXPECT_EQ(second.rowCount(), 7) << "another view shows them";
    writeInfo(1, "both ");
    // This view counts two entries since its clear plus the new one; the second view counts all
    // eight.
    EXPECT_EQ(rows.rowCount(), 3) << "both views hear the sink";
    EXPECT_EQ(second.rowCount(), 8);
}

TEST_F(LogRows, ALineWrittenInPiecesStaysOneRowThatGrows) {
    writeInfo(2);
    rows.setSink(&sink);
    batches.setSource(&rows);
    jx::LogRecord piece{{}, jx::ImmutableString("ab"), -1, -1, jx::kLogInfo};
    sink.writePartial(piece, true);
    deliver();
    ASSERT_EQ(rows.rowCount(), 3);
    piece.text = jx::ImmutableString("cd");
    // The second piece extends the entry already shown, so it arrives as a change to row 2 and the
    // row count stays at 3.
    sink.writePartial(piece, true);
    deliver();
    EXPECT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(textOf(2), "abcd");
    EXPECT_EQ(batches.changed, std::vector<int32_t>{2});
    // A change to an entry hidden by clear is not a row change.
    rows.clear();
    piece.text = jx::ImmutableString("ef");
    sink.writePartial(piece, true);
    deliver();
    // The list still holds only the earlier change: the grown entry lies before this view's first
    // row and has no row number to report.
    EXPECT_EQ(batches.changed, std::vector<int32_t>{2});
    EXPECT_EQ(rows.rowCount(), 0);
    batches.setSource(nullptr);
}

TEST_F(LogRows, TheSinksOwnClearEmptiesTheRowsInOneReset) {
    writeInfo(4);
    rows.setSink(&sink);
    batches.setSource(&rows);
    sink.clear();
    // The counter was attached after setSink, so this one reset comes from the clear alone.
    EXPECT_EQ(batches.resets, 1);
    EXPECT_EQ(rows.rowCount(), 0);
    writeInfo(1);
    EXPECT_EQ(rows.rowCount(), 1);
    batches.setSource(nullptr);
}

TEST_F(LogRows, ItemsOutsideTheRowsHaveNoValue) {
    writeInfo(3);
    rows.setSink(&sink);
    // The source has a single column, 0, so even a valid row has no value in column 1.
    EXPECT_TRUE(rows.getItemValue(item(0), 1).isNone());
    EXPECT_TRUE(rows.getItemValue(rows.rootIndex(), 0).isNone());
    // Rows -1 and 3 are the nearest numbers outside the valid range 0 to 2.
    EXPECT_TRUE(rows.getItemValue(ItemIndex{0, &rows, -1, 0}, 0).isNone());
    EXPECT_TRUE(rows.getItemValue(ItemIndex{0, &rows, 3, 0}, 0).isNone());
    EXPECT_FALSE(rows.childAt(3, rows.rootIndex()).isValid());
    EXPECT_FALSE(rows.nextSibling(item(2)).isValid());
    EXPECT_EQ(rows.previousSibling(item(1)).row, 0);
    EXPECT_EQ(rows.parentOf(item(1)), rows.rootIndex());
    EXPECT_EQ(rows.lastChild(rows.rootIndex()).row, 2);
    EXPECT_EQ(rows.getColumnCount(), 1);
    // Without a sink the source stays usable and simply has no rows.
    rows.setSink(nullptr);
    EXPECT_EQ(rows.childCount(rows.rootIndex()), 0);
    EXPECT_FALSE(rows.hasChildren(rows.rootIndex()));
}

struct FormatCase {
    jx::LogLevel level;
    const char* shown; // with colorize on
};

TEST_F(LogRows, RowsAreColouredByLevelInTheAnsiFormat) {
    const FormatCase cases[] = {
        {jx::kLogTrace, "\x1b[90mtext\x1b[0m"},
        {jx::kLogDebug, "\x1b[37mtext\x1b[0m"},
        {jx::kLogInfo, "text"},
        {jx::kLogWarning, "\x1b[33mtext\x1b[0m"},
        {jx::kLogError, "\x1b[31;1mtext\x1b[0m"},
    };
    // Written in table order, so that row r can be compared with cases[r] below.
    for (const FormatCase& c : cases) write(c.level, "text");
    deliver();
    rows.setSink(&sink);
    int32_t extra = 0;
    for (int32_t r = 0; r < 5; ++r) {
        // The widget is created without a parent, so the unique_ptr owns it and frees it after
        // each row.
        std::unique_ptr<QVWidget> w(rows.createItemWidget(item(r), 0, nullptr, nullptr, extra));
        auto* area = jx::typedObjectCast<QVTextArea>(w.get());
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->getTextFormat(), uint32_t(kTextFormatAnsi));
        EXPECT_EQ(std::string(area->getText().sv()), cases[r].shown) << r;
        // getText above includes the colour sequence; shownTextOfRow gives the text that selection
        // and search offsets refer to.
        EXPECT_EQ(std::string(rows.shownTextOfRow(r).sv()), "text") << "the shown text has no sequences";
        EXPECT_TRUE(area->getWrap());
        EXPECT_TRUE(area->getSqueezable());
        EXPECT_TRUE(area->getUseSelectArea());
        EXPECT_FALSE(area->flags & QVWidget::kFocusable);
    }
    // Off: the plain text in the "none" format; a recycled widget takes the
    // new entry in the current format.
    rows.colorize = false;
    std::unique_ptr<QVWidget> w(rows.createItemWidget(item(0), 0, nullptr, nullptr, extra));
    // The third argument offers an existing widget for reuse. The same pointer comes back refilled
    // with row 3, and w still owns it.
    QVWidget* again = rows.createItemWidget(item(3), 0, w.get(), nullptr, extra);
    EXPECT_EQ(again, w.get());
    auto* area = jx::typedObjectCast<QVTextArea>(again);
    EXPECT_EQ(area->getTextFormat(), uint32_t(kTextFormatNone));
    EXPECT_EQ(std::string(area->getText().sv()), "text");
    // Only rows 0 to 4 exist, so row 9 gives no widget.
    EXPECT_EQ(rows.createItemWidget(ItemIndex{0, &rows, 9, 0}, 0, nullptr, nullptr, extra), nullptr);
}

TEST_F(LogRows, EntriesStoredColouredKeepTheirSequencesWithColorizeOff) {
    // The flag acts when an entry is written, so it has to be set before the write for the entry
    // to be stored with its colour.
    sink.setColorEnabled(true);
    write(jx::kLogWarning, "warm");
    deliver();
    rows.setSink(&sink);
    rows.colorize = false;
    int32_t extra = 0;
    std::unique_ptr<QVWidget> w(rows.createItemWidget(item(0), 0, nullptr, nullptr, extra));
    auto* area = jx::typedObjectCast<QVTextArea>(w.get());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(std::string(area->getText().sv()), "\x1b[33mwarm\x1b[0m");
    // With colorize off nothing interprets the sequence, so its bytes count as shown text and
    // appear here too.
    EXPECT_EQ(std::string(rows.shownTextOfRow(0).sv()), "\x1b[33mwarm\x1b[0m");
}

// With both colour flags on, the sink stores the entry coloured and the
// row shows it with its sequence once; entries stored plain are coloured
// by the row.
TEST_F(LogRows, EntriesStoredColouredAreNotColouredTwice) {
    // Written before the sink's colour flag is set, so it is stored plain and the row adds the
    // colour itself.
    write(jx::kLogError, "plain");
    deliver();
    sink.setColorEnabled(true);
    write(jx::kLogError, "stored");
    write(jx::kLogTrace, "\x1b[90mtrace");
    deliver();
    rows.setSink(&sink);
    int32_t extra = 0;
    // The third text brings its own sequence and the sink puts another in front, hence two at its
    // start. The row adds no third one.
    const char* expected[] = {"\x1b[31;1mplain\x1b[0m", "\x1b[31;1mstored\x1b[0m",
                              "\x1b[90m\x1b[90mtrace\x1b[0m"};
    for (int32_t r = 0; r < 3; ++r) {
        std::unique_ptr<QVWidget> w(rows.createItemWidget(item(r), 0, nullptr, nullptr, extra));
        auto* area = jx::typedObjectCast<QVTextArea>(w.get());
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(std::string(area->getText().sv()), expected[r]) << r;
    }
}

TEST(LogAnsiText, SequencesAreRemovedAsTheAnsiFormatRemovesThem) {
    EXPECT_EQ(std::string(stripAnsiSequences(jx::ImmutableString("plain")).sv()), "plain");
    EXPECT_EQ(std::string(stripAnsiSequences(jx::ImmutableString("\x1b[33mone two\x1b[0m")).sv()), "one two");
    // A sequence with several parameters, such as "31;1", is removed as a whole, also in the
    // middle of a text.
    EXPECT_EQ(std::string(stripAnsiSequences(jx::ImmutableString("a\x1b[31;1mb\x1b[0mc")).sv()), "abc");
    const jx::ImmutableString plain("no escapes here");
    // Equal data pointers show that the result shares the original buffer, which comparing the
    // contents could not tell.
    EXPECT_EQ(stripAnsiSequences(plain).data(), plain.data()) << "texts without ESC are not copied";
}

// Adds nothing to the fixture but gives the threaded test a suite name of its own, by which a
// gtest filter can select it.
class LogRowsConcurrency : public LogRows {};

TEST_F(LogRowsConcurrency, WritersOnOtherThreadsReachTheRowsOnTheUIThread) {
    rows.setSink(&sink);
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([this, t] {
            // The writers touch only the sink. The rows are read and changed on the test's thread,
            // when deliver runs.
            for (int i = 0; i < kEach; ++i)
                sink.write(jx::LogRecord{{}, jx::formatImmutable("t{} {}", t, i), -1, -1, jx::kLogInfo});
        });
    int32_t seen = 0;
    while (seen < kThreads * kEach) {
        deliver();
        // Checked on every pass, so an entry delivered twice fails here as soon as the count
        // exceeds 4 * 500 = 2000.
        ASSERT_LE(rows.rowCount(), kThreads * kEach);
        seen = rows.rowCount();
        if (seen < kThreads * kEach) std::this_thread::yield();
    }
    for (std::thread& w : writers) w.join();
    // After the join no writer is left, so one more delivery would bring in any surplus entry
    // before the final count.
    deliver();
    EXPECT_EQ(rows.rowCount(), kThreads * kEach);
}

} // namespace
} // namespace qv::test
