/*
 * Finds a pattern in the log's rows and keeps the matches sorted, together with a current match
 * and a cursor position. Long logs are scanned in portions: setPattern scans the first, and
 * continueScan resumes at scanned_ whenever rows remain or have been added. A jump that finds no
 * target yet stays pending until a later portion supplies one or the rows run out. generation_ is
 * raised when the matches or the current one change in a way that concerns the display.
 */
#include "devtools/log_view/log_search.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "devtools/log_view/log_sink_source.h"
#include "devtools/log_view/log_widget.h"

namespace qv {

namespace {

// ASCII letters only: the process locale never changes what matches.
constexpr std::array<uint8_t, 256> kLower = [] {
    std::array<uint8_t, 256> t{};
    // 'A' (65) becomes 97, which is 'a'. Bytes from 128 up map to themselves, so multi-byte
    // characters must match exactly.
    for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i >= 'A' && i <= 'Z' ? i + 32 : i);
    return t;
}();

// Matches do not overlap: "aa" in "aaaa" is found at 0 and 2. The pattern must not be empty, or
// the search would never advance; scanLogRows makes sure of that.
void findExact(std::string_view text, std::string_view pattern, int32_t row, std::vector<LogMatch>& out) {
    size_t at = text.find(pattern);
    while (at != std::string_view::npos) {
        out.push_back({row, int32_t(at)});
        at = text.find(pattern, at + pattern.size());
    }
}

// Only the text is folded here, so the pattern must arrive in lower case and hold at least one
// byte. Offsets are byte positions in the row.
void findFolded(std::string_view text, std::string_view lowered, int32_t row, std::vector<LogMatch>& out) {
    const size_t n = text.size(), m = lowered.size();
    if (m > n) return;
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    const auto* p = reinterpret_cast<const uint8_t*>(lowered.data());
    const uint8_t first = p[0];
    size_t i = 0;
    while (i + m <= n) {
        if (kLower[t[i]] != first) {
            ++i;
            continue;
        }
        size_t k = 1;
        while (k < m && kLower[t[i + k]] == p[k]) ++k;
        if (k == m) {
            out.push_back({row, int32_t(i)});
            i += m;
        } else {
            ++i;
        }
    }
}

} // namespace

// Returns the first row not scanned, which is where the next call has to start. An empty pattern
// counts every row as done.
int32_t scanLogRows(const ItemSourceMemLogSink& rows, int32_t from, int32_t to, jx::StringView pattern,
                    bool matchCase, std::vector<LogMatch>& out) {
    if (pattern.empty()) return to;
    std::string lowered;
    if (!matchCase) {
        lowered.assign(pattern.data(), pattern.length());
        for (char& c : lowered) c = char(kLower[uint8_t(c)]);
    }
    const std::string_view exact(pattern.data(), pattern.length());
    int64_t budget = kLogScanBudget;
    int32_t r = from;
    while (r < to) {
        const jx::ImmutableString text = rows.shownTextOfRow(r);
        const std::string_view t(text.data(), text.length());
        if (matchCase)
            findExact(t, exact, r, out);
        else
            findFolded(t, lowered, r, out);
        // Charged after the row is finished, so a row is never split and each call with from < to
        // advances by at least one row, even if that row alone exceeds the budget.
        budget -= int64_t(t.size());
        ++r;
        if (budget <= 0) break;
    }
    return r;
}

// Zero without an owner, which makes setPattern return before it uses owner_.
int32_t LogSearch::rowCount() const {
    return owner_ ? owner_->rowSource().rowCount() : 0;
}

int32_t LogSearch::scanFrom(int32_t from, int32_t to) {
    return scanLogRows(owner_->rowSource(), from, to, pattern_.view(), matchCase_, matches_);
}

// The first match at or after the position, or -1 if there are no matches. With matches in rows 2,
// 5 and 9, a position in row 6 gives 2; one in row 12 gives 3, one past the end, or 0 with wrap.
// Callers without wrap must check for that end value.
int32_t LogSearch::lowerBound(LogMatch position, bool wrap) const {
    if (matches_.empty()) return -1;
    const auto at = std::lower_bound(matches_.begin(), matches_.end(), position);
    const int32_t i = int32_t(at - matches_.begin());
    if (i == int32_t(matches_.size()) && wrap) return 0;
    return i;
}

bool LogSearch::rescanRows(int32_t first, int32_t last) {
    if (pattern_.empty() || !owner_) return false;
    bool changed = false;
    // Stops at scanned_, because later rows are still to be read by continueScan.
    for (int32_t r = std::max(first, 0); r <= last && r < scanned_; ++r) changed |= rescanRow(r);
    if (!changed) return false;
    ++generation_;
    owner_->invalidate();
    return true;
}

bool LogSearch::rescanRow(int32_t row) {
    std::vector<LogMatch> fresh;
    scanLogRows(owner_->rowSource(), row, row + 1, pattern_.view(), matchCase_, fresh);
    const auto lo = std::lower_bound(matches_.begin(), matches_.end(), LogMatch{row, 0});
    const auto hi = std::lower_bound(lo, matches_.end(), LogMatch{row + 1, 0});
    if (std::equal(lo, hi, fresh.begin(), fresh.end())) return false;
    const int32_t from = int32_t(lo - matches_.begin()), to = int32_t(hi - matches_.begin());
    const int32_t grown = int32_t(fresh.size()) - (to - from);
    // Copied before the erase, as current_ may point into the part being replaced.
    const LogMatch was = current_ >= 0 ? matches_[size_t(current_)] : LogMatch{};
    matches_.erase(lo, hi);
    matches_.insert(matches_.begin() + from, fresh.begin(), fresh.end());
    // Matches behind the row shift with its count: if the row held matches 3 and 4 and now has
    // four, grown is 2 and a current match 6 becomes 8. A current match before the row keeps its
    // index.
    if (current_ >= to) {
        current_ += grown;
    } else if (current_ >= from) {
        // The current match keeps its place when the row still has it.
        const auto same = std::find(fresh.begin(), fresh.end(), was);
        current_ = same != fresh.end() ? from + int32_t(same - fresh.begin()) : lowerBound(cursor_, true);
    }
    return true;
}

// Leaves the cursor and the pattern alone, so a new scan can still start its jump from where the
// user was.
void LogSearch::dropMatches() {
    matches_.clear();
    scanned_ = 0;
    current_ = -1;
    jumpPending_ = false;
}

void LogSearch::scrollToCurrentOrCursor() {
    if (!owner_) return;
    owner_->scrollToMatch(current_ >= 0 && current_ < matchCount() ? matches_[size_t(current_)] : cursor_);
}

void LogSearch::setPattern(const jx::ImmutableString& text, bool matchCase) {
    if (text == pattern_ && matchCase == matchCase_) {
        // Setting the same pattern again makes a match placed by setCursor count as navigated to,
        // so the next step moves on from it.
        if (!navigated_) {
            navigated_ = true;
            ++generation_;
        }
        return;
    }
    if (text.empty()) {
        matchCase_ = matchCase;
        if (!pattern_.empty()) {
            ++generation_;
            if (owner_) owner_->invalidate();
            dropMatches();
            pattern_ = jx::ImmutableString();
        }
        scrollToCurrentOrCursor();
        return;
    }
    ++generation_;
    if (owner_) owner_->invalidate();
    pattern_ = text;
    matchCase_ = matchCase;
    dropMatches();
    navigated_ = true;
    jumpPending_ = true;
    const int32_t n = rowCount();
    // The jump stays pending, so continueScan can carry it out once rows arrive.
    if (n <= 0) return;
    scanned_ = scanFrom(0, n);
    if (scanned_ < n) owner_->requestSearchLayout();
    const int32_t d = lowerBound(cursor_, false);
    // Three outcomes: a match at or after the cursor is taken at once; if all rows are scanned,
    // the search wraps to the first match; otherwise earlier matches are kept and the jump waits
    // for more rows.
    if (d >= 0 && d < matchCount()) {
        current_ = d;
        jumpPending_ = false;
        owner_->scrollToMatch(matches_[size_t(d)]);
    } else if (scanned_ >= n) {
        jumpPending_ = false;
        current_ = matches_.empty() ? -1 : 0;
        scrollToCurrentOrCursor();
    } else if (matches_.empty()) {
        return;
    }
    ++generation_;
}

void LogSearch::clear() {
    if (pattern_.empty()) return;
    ++generation_;
    if (owner_) owner_->invalidate();
    dropMatches();
    pattern_ = jx::ImmutableString();
}

void LogSearch::restart() {
    // The cursor goes back to the start even without a pattern. An existing pattern is kept, and
    // continueScan then reads from row 0 without a pending jump, so the view is not scrolled.
    cursor_ = {};
    if (pattern_.empty()) return;
    ++generation_;
    if (owner_) owner_->invalidate();
    dropMatches();
}

bool LogSearch::continueScan() {
    if (pattern_.empty() || !owner_) return false;
    const int32_t n = rowCount();
    // Fewer rows than already scanned means the stored row numbers no longer hold, so everything
    // is scanned anew.
    if (n < scanned_) {
        matches_.clear();
        ++generation_;
        scanned_ = 0;
        current_ = -1;
    }
    if (n == scanned_) return false;
    const size_t oldCount = matches_.size();
    const LogMatch oldLast = oldCount ? matches_.back() : LogMatch{};
    scanned_ = scanFrom(scanned_, n);
    const bool rowsRemain = scanned_ < n;
    if (rowsRemain) owner_->requestSearchLayout();
    const bool added = matches_.size() != oldCount;
    if (!jumpPending_) {
        if (!added) return false;
        const int32_t d = lowerBound(cursor_, true);
        // New matches past the realised rows need no new generation unless the current match
        // changes or these are the first ones. If the last old match lies before the last realised
        // row, a new one may be on display.
        if (d != current_ || oldCount == 0 || oldLast.row < owner_->lastRealisedRow()) ++generation_;
        current_ = d;
        return true;
    }
    const int32_t d = lowerBound(cursor_, false);
    if (d >= 0 && d < matchCount()) {
        current_ = d;
        jumpPending_ = false;
        owner_->scrollToMatch(matches_[size_t(d)]);
    } else if (rowsRemain) {
        if (!added) return false;
        ++generation_;
        return true;
    } else {
        jumpPending_ = false;
        current_ = matches_.empty() ? -1 : 0;
        scrollToCurrentOrCursor();
    }
    ++generation_;
    return added || !rowsRemain;
}

void LogSearch::next(bool wrap) {
    step(true, wrap);
}

void LogSearch::previous(bool wrap) {
    step(false, wrap);
}

void LogSearch::step(bool forward, bool wrap) {
    if (matches_.empty()) {
        current_ = -1;
        return;
    }
    const int32_t last = matchCount() - 1;
    int32_t index;
    if (current_ >= 0 && navigated_) {
        if (forward)
            index = current_ < last ? current_ + 1 : (wrap ? 0 : last);
        else
            index = current_ > 0 ? current_ - 1 : (wrap ? last : 0);
        // Already at the end without wrap, or at the only match: nothing moves and the generation
        // stays.
        if (index == current_) return;
    } else if (forward) {
        // A current match placed by a click or a selection (not navigated
        // to) is itself the first match at or after the cursor: "next"
        // goes there.
        index = lowerBound(cursor_, false);
        // With no match at or after the cursor, the first one is taken, whatever wrap says.
        if (index < 0 || index > last) index = 0;
    } else {
        // The last match at or before the cursor, else the last match.
        const auto after = std::upper_bound(matches_.begin(), matches_.end(), cursor_);
        // With matches in rows 2, 5 and 9 and the cursor in row 6, upper_bound points at index 2,
        // so index 1 is chosen.
        index = after == matches_.begin() ? last : int32_t(after - matches_.begin()) - 1;
    }
    navigated_ = true;
    current_ = index;
    // Moving the cursor along lets a later pattern start its search from this match.
    cursor_ = matches_[size_t(index)];
    owner_->scrollToMatch(cursor_);
    ++generation_;
}

void LogSearch::setCursor(LogMatch position) {
    cursor_ = position;
    if (matches_.empty()) return;
    // A position behind the last match gives the end value, which is limited to the last match:
    // with 3 matches, 3 becomes 2.
    const int32_t d = std::min(lowerBound(position, false), matchCount() - 1);
    if (d == current_ && !navigated_) return;
    ++generation_;
    current_ = d;
    navigated_ = false;
    owner_->onSearchCursorPlaced();
}

} // namespace qv
