/*
 * Scores a candidate with a table of one row per pattern byte and one column per candidate byte.
 * setPattern keeps the pattern both as typed and lower-cased. The shorter match overload
 * lower-cases the candidate into a member buffer and passes it with the member workspace to the
 * const overload, which fills the tables and takes the score from the last cell. Lower-cased bytes
 * decide what matches; the original spelling only adds bonuses. isSubsequence is a separate yes/no
 * test that uses no table.
 */
#include "base/fuzzy_matcher.h"

#include <algorithm>
#include <climits>

namespace jx {
namespace {

// Bonus for a match right after this byte: path separators, then word separators.
int separatorBonus(char c) {
    switch (c) {
    case '/':
    case '\\':
        return 5;
    case ' ':
    case '"':
    case '\'':
    case '-':
    case '.':
    case ':':
    case '_':
        return 4;
    default:
        return 0;
    }
}

// Gain of extending a run of d consecutive matches.
int32_t runGain(int32_t d) {
    // Gains rise by 6 a step up to 19, then by 3, so d = 4 gives 22. Four adjacent matches earn 1
    // + 7 + 13 + 19 = 40 before other bonuses, four isolated ones only 4.
    switch (d) {
    case 0:
        return 1;
    case 1:
        return 7;
    case 2:
        return 13;
    case 3:
        return 19;
    default:
        return 3 * d + 10;
    }
}

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

} // namespace

void FuzzyMatcher::Workspace::reserve(size_t patternLength, size_t candidateLength) {
    // Longer candidates are never matched, and a pattern longer than the
    // candidate matches nothing: neither needs room.
    candidateLength = std::min(candidateLength, kMaxCandidateLength);
    patternLength = std::min(patternLength, candidateLength);
    const size_t cells = patternLength * candidateLength;
    // Old contents may stay, because match writes each cell before it reads it.
    if (score.size() < cells) score.resize(cells);
    if (run.size() < cells) run.resize(cells);
}

void FuzzyMatcher::setPattern(StringView pattern) {
    pattern_ = ImmutableString(pattern);
    lowerAscii(pattern, lowerPattern_);
}

void FuzzyMatcher::lowerAscii(StringView text, ImmutableString& out) {
    if (text.empty()) {
        out.clear();
        return;
    }
    char* chars = nullptr;
    ImmutableString lowered = ImmutableString::withLength(text.length(), &chars);
    for (size_t i = 0; i < text.length(); ++i) {
        char c = text[i];
        chars[i] = isUpper(c) ? char(c + 32) : c;
    }
    // Replaced only after the last read of text, so text may be a view of out itself.
    out = std::move(lowered);
}

int32_t FuzzyMatcher::match(StringView lowerPattern, StringView candidate, StringView lowerCandidate,
                            Workspace& ws, std::vector<uint16_t>* positions) const {
    if (positions) positions->clear();
    const size_t P = lowerPattern.length();
    const size_t N = std::min(candidate.length(), lowerCandidate.length());
    if (P == 0 || N == 0 || N < P || N > kMaxCandidateLength) return 0;
    // Exact-case bonuses compare against the pattern as typed when it belongs
    // to the lowered pattern given; otherwise against the lowered one.
    StringView typed = pattern_.length() == P ? pattern_.view() : lowerPattern;

    ws.reserve(P, N);
    int32_t* score = ws.score.data();
    int32_t* run = ws.run.data();

    for (size_t j = 0; j < P; ++j) {
        int32_t* srow = score + j * N;
        int32_t* rrow = run + j * N;
        const int32_t* sprev = j > 0 ? score + (j - 1) * N : nullptr;
        const int32_t* rprev = j > 0 ? run + (j - 1) * N : nullptr;
        const char pc = lowerPattern[j];
        for (size_t k = 0; k < N; ++k) {
            const int32_t left = k > 0 ? srow[k - 1] : 0;
            // A zero in the previous row means the pattern so far does not fit before k. Zero can
            // serve as that mark because each match gains at least 1.
            if (j > 0 && (k == 0 || sprev[k - 1] == 0)) {
                srow[k] = left;
                rrow[k] = 0;
                continue;
            }
            const int32_t e = (j > 0 && k > 0) ? sprev[k - 1] : 0;
            const int32_t d = (j > 0 && k > 0) ? rprev[k - 1] : 0;
            if (pc != lowerCandidate[k]) {
                srow[k] = left;
                rrow[k] = 0;
                continue;
            }
            int64_t h = runGain(d);
            if (typed[j] == candidate[k]) h += 1;
            if (k == 0) {
                h += 8;
            } else {
                // With pattern "ab", candidate "ab" scores 10 (1 + 1 exact + 8 first) and then 7 +
                // 1, giving 18; "a_b" scores 10 and then 1 + 1 + 4, giving 16. The capital bonus
                // applies only without a separator and outside a run.
                int bonus = separatorBonus(candidate[k - 1]);
                if (bonus != 0)
                    h += bonus;
                else if (d == 0 && isUpper(candidate[k]))
                    h += 2;
            }
            // Saturate rather than wrap on absurdly long runs.
            const int64_t total = std::min<int64_t>(int64_t(e) + h, INT32_MAX);
            // A tie goes to the later match. A nonzero run marks a real match, while a carried
            // score has run 0, so the last marked cell at or before k is where the score at k came
            // from; the walk back relies on this.
            if (h > 0 && total >= left) {
                srow[k] = int32_t(total);
                rrow[k] = d + 1;
            } else {
                srow[k] = left;
                rrow[k] = 0;
            }
        }
    }

    const int32_t result = score[(P - 1) * N + (N - 1)];
    if (result <= 0) return 0;
    if (positions) {
        // Walk back from the end, taking the last matched cell of each row.
        size_t row = P;
        for (size_t k = N; k-- > 0 && row > 0;) {
            if (run[(row - 1) * N + k] != 0) {
                // Fits 16 bits, since N is at most 65536 and k at most 65535.
                positions->push_back(uint16_t(k));
                --row;
            }
        }
        std::reverse(positions->begin(), positions->end());
    }
    return result;
}

int32_t FuzzyMatcher::match(StringView candidate, std::vector<uint16_t>* positions) {
    // A reused buffer, so matching many candidates does not allocate per call.
    lowerCandidate_.resize(candidate.length());
    for (size_t i = 0; i < candidate.length(); ++i)
        lowerCandidate_[i] = isUpper(candidate[i]) ? char(candidate[i] + 32) : candidate[i];
    return match(lowerPattern_, candidate, StringView(lowerCandidate_.data(), lowerCandidate_.size()),
                 workspace_, positions);
}

bool FuzzyMatcher::isSubsequence(StringView pattern, StringView candidate) {
    const size_t P = pattern.length();
    if (P == 0) return true;
    if (candidate.length() < P) return false;
    size_t j = 0;
    // Taking the earliest occurrence of each byte is enough, as it leaves the longest remainder
    // for the rest.
    for (size_t k = 0; k < candidate.length() && j < P; ++k)
        if (candidate[k] == pattern[j]) ++j;
    return j == P;
}

} // namespace jx
