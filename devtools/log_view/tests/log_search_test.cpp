// The log search: matches, case, a scan spread over frames, stepping with
// wrap-around, the cursor from a click, clearing, highlights on the
// realised rows, the give-up of a scroll that never lands, and coloured
// rows searched as they are shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_view_fixture.h"

namespace qv::test {
namespace {

// Checks the log's search from the pattern down to the lit rows. A pattern set through find is
// scanned partly at once and partly during later layouts, into a list of matches ordered by row
// and byte offset. Stepping moves the current index through that list, while a click or drag only
// places a cursor from which the next step starts. Highlights reach the row areas when frames run,
// so tests call frames before they read them. Offsets count bytes of the text as shown, without
// the colour sequences the row adds.
class LogSearchTest : public LogViewTest {
protected:
    LogSearch& search() { return log->search(); }
    // Flattened to pairs, so that one comparison covers the number of matches, their order and
    // their positions.
    std::vector<std::pair<int32_t, int32_t>> matches() {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const LogMatch& m : search().matches()) out.push_back({m.row, m.offset});
        return out;
    }
    // Match case is on by default here, whereas the find bar starts with it off.
    void find(const char* text, bool matchCase = true) {
        search().setPattern(jx::ImmutableString(text), matchCase);
    }
    // A row that is not realised also gives an empty list, so emptiness alone does not prove that
    // a shown row is unlit. Tests that depend on this check rowArea first.
    std::vector<TextAreaHighlight> highlightsOf(int32_t row) {
        QVTextArea* a = rowArea(row);
        return a ? a->highlightRanges : std::vector<TextAreaHighlight>{};
    }
};

TEST_F(LogSearchTest, MatchesDoNotOverlapWithinARow) {
    LOG_VIEW_NEEDS_FONTS();
    write(jx::kLogInfo, "aaaa");
    write(jx::kLogInfo, "xaax");
    deliver();
    makeLog();
    find("aa");
    // In "aaaa" the scan resumes after the end of each match: offset 0 is taken, offset 1 would
    // overlap it, and offset 2 is next.
    EXPECT_EQ(matches(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 2}, {1, 1}}));
    EXPECT_EQ(search().current(), 0);
}

TEST_F(LogSearchTest, WithoutMatchCaseOnlyAsciiLettersIgnoreCase) {
    LOG_VIEW_NEEDS_FONTS();
    write(jx::kLogInfo, "an error");
    write(jx::kLogInfo, "Error: ERROR");
    write(jx::kLogInfo, "\xc3\x89t\xc3\xa9");
    deliver();
    makeLog();
    find("ERROR", false);
    EXPECT_EQ(matches(), (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {1, 0}, {1, 7}}));
    find("ERROR", true);
    EXPECT_EQ(matches(), (std::vector<std::pair<int32_t, int32_t>>{{1, 7}}));
    // The row is a two-byte capital letter, "t" and the two-byte small letter, so the small one
    // starts at byte 3. The capital at byte 0 is not matched although case is ignored.
    find("\xc3\xa9", false);
    EXPECT_EQ(matches(), (std::vector<std::pair<int32_t, int32_t>>{{2, 3}}))
        << "a non-ASCII letter only itself";
}

TEST_F(LogSearchTest, ALargeLogIsScannedOverSeveralFramesAndTheFirstMatchIsShownAtOnce) {
    LOG_VIEW_NEEDS_FONTS();
    // 10 MB of 100-byte rows, a match every 10,000 rows.
    const std::string filler(90, 'x');
    for (int32_t i = 0; i < 100000; ++i)
        write(jx::kLogInfo, (i % 10000 == 5000 ? "needle " : "hay    ") + filler + std::to_string(i % 10));
    deliver();
    makeLog(400, 300);
    frames();
    find("needle");
    EXPECT_LT(search().scannedRows(), 100000) << "one call searches about 2 MiB";
    // A row is 7 + 90 + 1 = 98 bytes, so 2 MiB covers about 21,400 rows. The first call therefore
    // passes the matches in rows 5000 and 15000 and stops far short of the end.
    EXPECT_GT(search().scannedRows(), 15000);
    const int32_t first = search().matchCount();
    EXPECT_GE(first, 1);
    EXPECT_EQ(search().current(), 0) << "the first match at or after the cursor";
    std::vector<int32_t> counts{first};
    bool shown = false;
    // At about 21,400 rows a call, four more layouts finish the scan; the limit of 20 keeps the
    // loop finite if it stalls.
    for (int i = 0; i < 20 && search().scannedRows() < 100000; ++i) {
        layout();
        counts.push_back(search().matchCount());
        // Remembered once true, because only one of these layouts has to find row 5000 realised.
        shown = shown || rowWidget(5000) != nullptr;
    }
    EXPECT_TRUE(shown) << "scrolled to while the scan still runs";
    EXPECT_EQ(search().scannedRows(), 100000);
    EXPECT_EQ(search().matchCount(), 10);
    EXPECT_GE(counts.size(), 3u) << "several frames";
    // The last match is in row 95000, which four portions of about 21,400 rows do not reach, so
    // the count before the final one is still below 10.
    EXPECT_LT(counts[counts.size() - 2], 10) << "the count grows while the scan runs";
    EXPECT_EQ(search().current(), 0);
}

TEST_F(LogSearchTest, AnEmptyPatternsNewCaseOptionShowsTheCursor) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(300);
    makeLog(400, 300);
    frames();
    ASSERT_EQ(rowWidget(10), nullptr) << "the newest rows are shown";
    search().setCursor({10, 0});
    // Runs one layout at a time and stops as soon as the row is realised, since a scroll may take
    // several layouts to arrive.
    const auto shownWithin = [&](int32_t row, int layouts) {
        for (int i = 0; i < layouts && !rowWidget(row); ++i) layout();
        return rowWidget(row) != nullptr;
    };
    find("", false); // no pattern was set: only the case option changes
    EXPECT_TRUE(shownWithin(10, 60)) << "scrolled to the cursor";
    // With a pattern, clearing it goes back to the current match.
    find("line 29");
    ASSERT_GE(search().matchCount(), 1);
    EXPECT_TRUE(shownWithin(29, 60));
    // Moving to the end leaves row 29 unrealised, so showing row 10 afterwards takes a new scroll.
    log->scrollTo({0, int32_t(log->getScrollInfo().yMax)}, false);
    frames();
    ASSERT_EQ(rowWidget(29), nullptr);
    find("");
    EXPECT_TRUE(shownWithin(10, 60)) << "no match left: the cursor";
}

TEST_F(LogSearchTest, StepsWrapAroundAndOneMatchStaysInPlace) {
    LOG_VIEW_NEEDS_FONTS();
    for (const char* t : {"one hit", "none", "hit two", "hit three"}) write(jx::kLogInfo, t);
    deliver();
    makeLog();
    find("hit");
    ASSERT_EQ(search().matchCount(), 3);
    EXPECT_EQ(search().current(), 0);
    search().next(true);
    search().next(true);
    EXPECT_EQ(search().current(), 2);
    search().next(true);
    EXPECT_EQ(search().current(), 0) << "next from the last goes to the first";
    search().previous(true);
    EXPECT_EQ(search().current(), 2) << "previous from the first goes to the last";
    search().next(false);
    EXPECT_EQ(search().current(), 2) << "without wrap the last stays";
    find("none");
    ASSERT_EQ(search().matchCount(), 1);
    const int32_t generation = search().generation();
    search().next(true);
    search().previous(true);
    EXPECT_EQ(search().current(), 0);
    EXPECT_EQ(search().generation(), generation) << "one match: nothing moves";
    // No match lies at or after row 9. With wrap the answer is the first match; without it the
    // answer is 1, the match count, which is not a valid index into the matches.
    EXPECT_EQ(search().lowerBound({9, 0}, true), 0);
    EXPECT_EQ(search().lowerBound({9, 0}, false), 1);
}

TEST_F(LogSearchTest, NextFromAClickGoesToTheFirstMatchAtOrAfterIt) {
    LOG_VIEW_NEEDS_FONTS();
    for (int i = 0; i < 6; ++i) write(jx::kLogInfo, "match row " + std::to_string(i));
    deliver();
    makeLog(400, 300);
    frames();
    find("row");
    ASSERT_EQ(search().matchCount(), 6);
    search().next(true);
    search().next(true);
    ASSERT_EQ(search().current(), 2);
    // A click into row 4 before its match places the cursor there.
    QVTextArea* area = rowArea(4);
    ASSERT_NE(area, nullptr);
    // The point lies 2 pixels into the text, ahead of "row" at offset 6. It is converted because
    // press and release take root coordinates.
    const WidgetPoint at =
        QVWidget::convertBetween(area, {area->padding[0] + 2, area->rect.height / 2}, root());
    press(at.x, at.y);
    release(at.x, at.y);
    frames();
    EXPECT_EQ(search().cursor().row, 4);
    // The click ends navigation, so the next step searches from the cursor and reaches match 4.
    // Plain stepping from match 2 would give 3.
    EXPECT_FALSE(search().navigated());
    search().next(true);
    EXPECT_EQ(search().current(), 4);
    EXPECT_TRUE(search().navigated());
}

TEST_F(LogSearchTest, HighlightsFollowTheMatchesAndMarkTheCurrentOneWhileNavigated) {
    LOG_VIEW_NEEDS_FONTS();
    write(jx::kLogInfo, "ab ab");
    write(jx::kLogInfo, "none");
    write(jx::kLogInfo, "ab");
    deliver();
    makeLog();
    frames();
    find("ab");
    frames();
    std::vector<TextAreaHighlight> h = highlightsOf(0);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].start, 0u);
    // The end is exclusive: "ab" at offset 0 covers bytes 0 and 1, and the second match starts at
    // 3 after the space.
    EXPECT_EQ(h[0].end, 2u);
    EXPECT_TRUE(h[0].current);
    EXPECT_EQ(h[1].start, 3u);
    EXPECT_FALSE(h[1].current);
    EXPECT_TRUE(highlightsOf(1).empty());
    ASSERT_EQ(highlightsOf(2).size(), 1u);
    search().setCursor({2, 0});
    frames();
    EXPECT_FALSE(highlightsOf(2)[0].current) << "placed by a click, not navigated";
    EXPECT_FALSE(highlightsOf(0)[0].current);
    // Emptying the text removes every highlight and goes back to the cursor.
    find("");
    frames();
    EXPECT_TRUE(highlightsOf(0).empty());
    EXPECT_TRUE(highlightsOf(2).empty());
    EXPECT_EQ(search().matchCount(), 0);
}

TEST_F(LogSearchTest, HighlightsStayTrueOverRecycledRowsAndColourChanges) {
    LOG_VIEW_NEEDS_FONTS();
    // Odd rows are warnings, so plain and coloured rows alternate. Only rows 0 to 19 contain
    // "mark".
    for (int i = 0; i < 400; ++i)
        write(i % 2 ? jx::kLogWarning : jx::kLogInfo, i < 20 ? "mark " + std::to_string(i) : "plain");
    deliver();
    makeLog(400, 200);
    frames();
    find("mark");
    frames(4);
    ASSERT_NE(rowArea(0), nullptr);
    EXPECT_EQ(highlightsOf(0).size(), 1u);
    find("");
    frames();
    // Back at the bottom, on areas that showed rows 0..19, no highlight.
    log->scrollItemToOffset(log->rowSource().childAt(399, log->rowSource().rootIndex()), 0);
    frames(4);
    for (int32_t r = log->rowContainer.firstRealisedRow; r <= log->rowContainer.lastRealisedRow; ++r)
        EXPECT_TRUE(highlightsOf(r).empty()) << r;
    // An entry stored coloured: searched as shown, with colorize on and off.
    write(jx::kLogWarning, "mark late");
    deliver();
    find("late");
    frames(4);
    EXPECT_EQ(matches(), (std::vector<std::pair<int32_t, int32_t>>{{400, 5}}));
    // With colorize off the stored sequence becomes part of the shown text. "\x1b[33m" is five
    // bytes long, so the match moves from offset 5 to 10.
    log->setColorize(false);
    frames(4);
    EXPECT_EQ(matches(), (std::vector<std::pair<int32_t, int32_t>>{{400, 10}}))
        << "after the sequence now shown";
}

TEST_F(LogSearchTest, ClearingTheLogRestartsTheScanOnLaterRowsWithTheSameText) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(5, "find me ");
    makeLog();
    find("find");
    ASSERT_EQ(search().matchCount(), 5);
    log->clear();
    EXPECT_EQ(search().matchCount(), 0);
    // Clearing drops the matches but keeps the pattern, so rows written later are searched without
    // another call to find.
    EXPECT_EQ(std::string(search().pattern().sv()), "find");
    writeInfo(2, "find again ");
    frames();
    EXPECT_EQ(matches(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}}));
    // The sink's own clear: fewer rows than scanned restarts from row 0.
    sink.clear();
    writeInfo(1, "x find ");
    frames();
    EXPECT_EQ(matches(), (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
}

TEST_F(LogSearchTest, ALineWrittenInPiecesIsSearchedAgainAsItGrows) {
    LOG_VIEW_NEEDS_FONTS();
    using Matches = std::vector<std::pair<int32_t, int32_t>>;
    write(jx::kLogInfo, "ab ");
    jx::LogRecord piece{{}, jx::ImmutableString("x a"), -1, -1, jx::kLogInfo};
    sink.writePartial(piece, true);
    // This whole line takes row 2 while the piece in row 1 is still open. The next piece then
    // grows a row in the middle, with a match behind it.
    write(jx::kLogInfo, "ab");
    deliver();
    makeLog();
    find("ab");
    frames();
    ASSERT_EQ(matches(), (Matches{{0, 0}, {2, 0}}));
    search().next(true);
    ASSERT_EQ(search().current(), 1);
    const int32_t before = search().generation();
    // The piece completes a match across its start and adds another.
    piece.text = jx::ImmutableString("b ab");
    sink.writePartial(piece, true);
    deliver();
    frames();
    // Row 1 is now "x ab ab". Its matches at 2 and 5 go in before the one in row 2, whose index
    // moves from 1 to 3.
    EXPECT_EQ(matches(), (Matches{{0, 0}, {1, 2}, {1, 5}, {2, 0}}));
    EXPECT_NE(search().generation(), before);
    EXPECT_EQ(search().current(), 3) << "the current match stays the same match";
    const std::vector<TextAreaHighlight> lit = highlightsOf(1);
    ASSERT_EQ(lit.size(), 2u) << "the grown row is lit anew";
    EXPECT_EQ(lit[0].start, 2u);
    EXPECT_EQ(lit[1].start, 5u);
    search().previous(true);
    EXPECT_EQ(search().current(), 2) << "stepping reaches the new matches";
}

TEST_F(LogSearchTest, AScrollThatNeverLandsGivesUpAfterSixtyRetries) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(3);
    makeLog();
    frames();
    log->scrollToMatch({1, 5000}); // past the end of the row's text: never shown
    EXPECT_TRUE(log->scrollPending());
    // The request outlives 60 frames and is dropped within the two that follow, so an unreachable
    // offset does not keep the log scrolling for ever.
    frames(60);
    EXPECT_TRUE(log->scrollPending()) << "60 retries";
    frames(2);
    EXPECT_FALSE(log->scrollPending());
}

TEST_F(LogSearchTest, ColouredRowsAreSearchedAsShown) {
    LOG_VIEW_NEEDS_FONTS();
    write(jx::kLogWarning, "first second");
    deliver();
    makeLog();
    frames();
    ASSERT_EQ(rowText(0), "\x1b[33mfirst second\x1b[0m");
    find("second");
    frames();
    // The word starts at byte 6 of the shown text. In the row's full text it would be 11, after
    // the five bytes of the colour sequence.
    EXPECT_EQ(matches(), (std::vector<std::pair<int32_t, int32_t>>{{0, 6}}));
    const std::vector<TextAreaHighlight> h = highlightsOf(0);
    ASSERT_EQ(h.size(), 1u);
    const std::string shown(rowArea(0)->shownText().sv());
    EXPECT_EQ(shown.substr(h[0].start, h[0].end - h[0].start), "second") << "exactly the word";
    // "33m" does occur in the row's full text, as checked above, so a scan of that text would find
    // it.
    find("33m");
    EXPECT_EQ(search().matchCount(), 0) << "escape sequences are not text";
}

} // namespace
} // namespace qv::test
