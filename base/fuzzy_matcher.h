#pragma once
// FuzzyMatcher scores how well a typed pattern matches a candidate whose
// characters contain the pattern's in order (search fields, command and
// completion lists). The best alignment is found by dynamic programming over
// pattern x candidate; consecutive runs, word starts after separators,
// camel-case humps, the first character and exact letter case earn bonuses.
// The matched positions can be reported for highlighting.
#include "base/immutable_string.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jx {

class FuzzyMatcher {
public:
    // Score and run matrices (row per pattern character), reused between
    // calls; they grow only when a longer candidate comes, and never past
    // what a candidate of kMaxCandidateLength needs.
    struct Workspace {
        std::vector<int32_t> score;
        std::vector<int32_t> run;
        void reserve(size_t patternLength, size_t candidateLength);
    };

    // Candidates longer than this are not matched: positions are 16-bit.
    static constexpr size_t kMaxCandidateLength = 65536;

    FuzzyMatcher() = default;
    explicit FuzzyMatcher(StringView pattern) { setPattern(pattern); }

    void setPattern(StringView pattern);
    const ImmutableString& pattern() const { return pattern_; }
    const ImmutableString& lowerPattern() const { return lowerPattern_; }

    // `out` = `text` with 'A'..'Z' lower-cased (the empty form for an empty view).
    static void lowerAscii(StringView text, ImmutableString& out);

    // Grows this matcher's own workspace.
    void reserve(size_t patternLength, size_t candidateLength) {
        workspace_.reserve(patternLength, candidateLength);
    }

    // The score of the best alignment, 0 for no match. `lowerPattern` is the
    // lower-cased pattern (exact-case bonuses compare against the pattern as
    // set); `candidate` is the text as written and `lowerCandidate` its
    // lower-cased copy. Positions, when asked for, are the matched candidate
    // indexes in increasing order (cleared when there is no match).
    int32_t match(StringView lowerPattern, StringView candidate, StringView lowerCandidate,
                  Workspace& workspace, std::vector<uint16_t>* positions = nullptr) const;
    // The same with this matcher's pattern and workspace; lower-cases the candidate itself.
    int32_t match(StringView candidate, std::vector<uint16_t>* positions = nullptr);

    // The pattern's bytes occur in `candidate` in order (byte-exact).
    bool isSubsequence(StringView candidate) const { return isSubsequence(pattern_.view(), candidate); }
    // The same for a given pattern (a lowered one against lowered candidates):
    // true for an empty pattern, false for one longer than the candidate.
    static bool isSubsequence(StringView pattern, StringView candidate);

private:
    ImmutableString pattern_;
    ImmutableString lowerPattern_;
    std::string lowerCandidate_;
    Workspace workspace_;
};

} // namespace jx
