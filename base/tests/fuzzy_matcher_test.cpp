#include "base/fuzzy_matcher.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using Positions = std::vector<uint16_t>;

int32_t score(const char* pattern, const char* candidate, Positions* pos = nullptr) {
    jx::FuzzyMatcher m{jx::StringView(pattern)};
    return m.match(jx::StringView(candidate), pos);
}

TEST(FuzzyMatcher, LowerAsciiOnlyTouchesAsciiLetters) {
    jx::ImmutableString out("old");
    jx::FuzzyMatcher::lowerAscii("AbZ_@[\xC3\x89", out);
    EXPECT_EQ(out, "abz_@[\xC3\x89"); // '@' and '[' border 'A'..'Z'; UTF-8 bytes unchanged
    jx::FuzzyMatcher::lowerAscii("", out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(out.block(), nullptr);
}

TEST(FuzzyMatcher, ExactMatchScoresRunStartAndCase) {
    Positions pos;
    EXPECT_EQ(score("abc", "abc", &pos), 32); // 1 + 7 + 13, start 8, three exact-case bonuses
    EXPECT_EQ(pos, (Positions{0, 1, 2}));
    // Same letters in another case lose the three case bonuses only.
    EXPECT_EQ(score("abc", "ABC", &pos), 29);
    EXPECT_EQ(pos, (Positions{0, 1, 2}));
    // Long runs: gains 1, 7, 13, 19, then 3d + 10.
    EXPECT_EQ(score("abcdef", "abcdef"), 1 + 7 + 13 + 19 + 22 + 25 + 8 + 6);
}

struct ScoreCase {
    const char* pattern;
    const char* candidate;
    int32_t score;
    Positions positions;
};

TEST(FuzzyMatcher, ScoreTable) {
    const ScoreCase cases[] = {
        {"fb", "foo_bar", 10 + 6, {0, 4}}, // word start after '_'
        {"fb", "foobar", 10 + 2, {0, 3}},  // b after a letter
        {"fb", "fooBar", 10 + 3, {0, 3}},  // camel hump (case differs: no case bonus)
        {"fb", "FooBar", 9 + 3, {0, 3}},   // F differs in case: no case bonus at the start
        {"fb", "foo/bar", 10 + 7, {0, 4}}, // path separator
        {"ab", "xab", 2 + 8, {1, 2}},      // no start bonus away from index 0
        {"b", "a.b", 1 + 1 + 4, {2}},
        {"ab", "ab_b", 18, {0, 1}}, // the run beats the later word start
        {"abc", "ab", 0, {}},       // longer than the candidate
        {"", "abc", 0, {}},         // empty pattern
        {"abc", "", 0, {}},
        {"ca", "abc", 0, {}}, // wrong order
        {"zz", "abz", 0, {}},
    };
    for (const auto& c : cases) {
        Positions pos{99};
        EXPECT_EQ(score(c.pattern, c.candidate, &pos), c.score) << c.pattern << " / " << c.candidate;
        EXPECT_EQ(pos, c.positions) << c.pattern << " / " << c.candidate;
    }
    EXPECT_GT(score("fb", "foo_bar"), score("fb", "foobar"));
    EXPECT_GT(score("fb", "fooBar"), score("fb", "foobar"));
}

TEST(FuzzyMatcher, WorkspaceReuseAcrossCandidates) {
    // A long candidate first, then short ones: stale cells must not leak in.
    jx::FuzzyMatcher m{jx::StringView("abc")};
    std::string longText(300, 'a');
    longText += "bc";
    EXPECT_GT(m.match(jx::StringView(longText.c_str())), 0);
    EXPECT_EQ(m.match("abc"), 32);
    EXPECT_EQ(m.match("ab"), 0);
    EXPECT_EQ(m.match("xyz"), 0);
    EXPECT_EQ(m.match("abc"), 32);

    // The explicit form with a caller's workspace agrees.
    jx::FuzzyMatcher::Workspace ws;
    ws.reserve(3, 10);
    EXPECT_GE(ws.score.size(), 30u);
    jx::ImmutableString lower;
    jx::FuzzyMatcher::lowerAscii("xABc", lower);
    Positions pos;
    EXPECT_EQ(m.match(m.lowerPattern(), "xABc", lower, ws, &pos), m.match("xABc"));
    EXPECT_EQ(pos, (Positions{1, 2, 3}));

    // Shorter candidates reuse the grown matrices.
    const int32_t* cells = ws.score.data();
    jx::FuzzyMatcher::lowerAscii("abc", lower);
    EXPECT_EQ(m.match(m.lowerPattern(), "abc", lower, ws), 32);
    EXPECT_EQ(ws.score.data(), cells);
}

TEST(FuzzyMatcher, PositionsFollowAValidAlignment) {
    const char* candidates[] = {"a_b_c_abc", "abxabc", "AxBxCabc", "aaabbbccc", "c/b/a/abc"};
    for (const char* cand : candidates) {
        Positions pos;
        ASSERT_GT(score("abc", cand, &pos), 0) << cand;
        ASSERT_EQ(pos.size(), 3u) << cand;
        std::string lowered(cand);
        for (char& ch : lowered) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(lowered[pos[i]], "abc"[i]) << cand;
            if (i) {
                EXPECT_LT(pos[i - 1], pos[i]) << cand;
            }
        }
    }
}

TEST(FuzzyMatcher, OverlongCandidatesAreNotMatched) {
    std::string text(jx::FuzzyMatcher::kMaxCandidateLength + 1, 'x');
    text[0] = 'a';
    EXPECT_EQ(score("a", text.c_str()), 0);
    text.pop_back();
    Positions pos;
    EXPECT_EQ(score("a", text.c_str(), &pos), 10);
    EXPECT_EQ(pos, (Positions{0}));
}

// The workspace never grows past what the longest matchable candidate
// needs: an 8 MiB candidate (never matched) takes no more room than one of
// kMaxCandidateLength, and a pattern longer than the candidate none extra.
TEST(FuzzyMatcher, TheWorkspaceIsBoundedByTheCandidateLimit) {
    constexpr size_t kMax = jx::FuzzyMatcher::kMaxCandidateLength;
    const struct {
        size_t pattern, candidate, cells;
    } cases[] = {{3, 8u << 20, 3 * kMax}, {3, kMax, 3 * kMax}, {kMax * 2, 100, 100 * 100}, {4, 10, 40}};
    for (const auto& c : cases) {
        jx::FuzzyMatcher::Workspace ws;
        ws.reserve(c.pattern, c.candidate);
        EXPECT_EQ(ws.score.size(), c.cells) << c.pattern << " x " << c.candidate;
        EXPECT_EQ(ws.run.size(), c.cells) << c.pattern << " x " << c.candidate;
    }
    // Its own workspace too, through match: an overlong candidate takes none.
    jx::FuzzyMatcher m{jx::StringView("abc")};
    m.reserve(3, 8u << 20);
    std::string huge(8u << 20, 'a');
    EXPECT_EQ(m.match(jx::StringView(huge.data(), huge.size())), 0);
}

TEST(FuzzyMatcher, Subsequence) {
    struct Case {
        const char* pattern;
        const char* candidate;
        bool expected;
    } cases[] = {
        {"", "", true},       {"", "abc", true}, {"abc", "ab", false}, {"ac", "abc", true},
        {"ca", "abc", false}, {"A", "a", false}, {"aa", "aba", true},  {"abc", "abc", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jx::FuzzyMatcher(jx::StringView(c.pattern)).isSubsequence(c.candidate), c.expected)
            << c.pattern << " in " << c.candidate;
}

} // namespace
