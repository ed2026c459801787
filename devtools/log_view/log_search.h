#pragma once
// LogSearch: the find engine of a log widget. It finds every occurrence of
// a text in the log rows incrementally (a bounded number of bytes per
// layout pass, so a huge log never stalls a frame), keeps the matches
// sorted by (row, offset) so every positional lookup is a binary search,
// steps through them with wrap-around and tells its widget where to
// scroll. Offsets are byte offsets into a row's shown text.
#include <compare>
#include <cstdint>
#include <vector>

#include "base/immutable_string.h"

namespace qv {

class QVLogWidget;
class ItemSourceMemLogSink;

struct LogMatch {
    int32_t row = 0;
    int32_t offset = 0;
    friend auto operator<=>(const LogMatch&, const LogMatch&) = default;
};

// Bytes of row text searched per scan call (at least one row is).
constexpr int64_t kLogScanBudget = 0x200000;

// Appends the matches of rows [from, to) to `out` until the budget is
// spent; answers the next row to scan. Matches in a row do not overlap.
// Without match case only the ASCII letters ignore case.
int32_t scanLogRows(const ItemSourceMemLogSink& rows, int32_t from, int32_t to, jx::StringView pattern,
                    bool matchCase, std::vector<LogMatch>& out);

class LogSearch {
public:
    explicit LogSearch(QVLogWidget* owner) : owner_(owner) {}

    void setPattern(const jx::ImmutableString& text, bool matchCase);
    // Drops the pattern and the matches.
    void clear();
    void next(bool wrap);
    void previous(bool wrap);
    // Where next and previous start from: a click or a selection.
    void setCursor(LogMatch position);
    // The layout's step: scans further; true when something changed.
    bool continueScan();
    // The first match at or after a position; -1 without matches; with
    // wrap a position after the last match gives 0, else the count.
    int32_t lowerBound(LogMatch position, bool wrap) const;
    // Rows [first, last] of those already scanned changed their text (a
    // line written in pieces grew): their matches are found again. True
    // when the matches changed.
    bool rescanRows(int32_t first, int32_t last);
    // The log was cleared under the search: the matches go and the scan
    // starts again with the same pattern, the cursor at the top.
    void restart();

    const jx::ImmutableString& pattern() const { return pattern_; }
    const std::vector<LogMatch>& matches() const { return matches_; }
    int32_t matchCount() const { return int32_t(matches_.size()); }
    int32_t current() const { return current_; }
    int32_t generation() const { return generation_; }
    int32_t scannedRows() const { return scanned_; }
    LogMatch cursor() const { return cursor_; }
    bool navigated() const { return navigated_; }
    bool matchCase() const { return matchCase_; }
    bool jumpPending() const { return jumpPending_; }

private:
    int32_t rowCount() const;
    void step(bool forward, bool wrap);
    int32_t scanFrom(int32_t from, int32_t to);
    bool rescanRow(int32_t row);
    void scrollToCurrentOrCursor();
    void dropMatches();

    jx::ImmutableString pattern_;
    QVLogWidget* owner_;
    std::vector<LogMatch> matches_;
    LogMatch cursor_;
    int32_t current_ = -1;
    int32_t scanned_ = 0;
    int32_t generation_ = 0;
    bool matchCase_ = true;
    bool navigated_ = true;
    bool jumpPending_ = false;
};

} // namespace qv
