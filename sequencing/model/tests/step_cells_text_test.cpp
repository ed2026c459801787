/*
 * Checks the text form of the step clipboard, from writing and parsing to the integer reader
 * beneath them. Tests fill a StepEditModel clipboard by editing or parsing, write it out with
 * writeStepCells and compare the text, or parse a text and inspect the cells and origin. A parse
 * either replaces the whole clipboard or fails and leaves it alone. A randomized round trip at the
 * end ties both directions together: whatever the editing calls produce has to be readable again.
 */
#include "sequencing/model/step_cells_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::seq::EditStep;
using qv::seq::parseStepCells;
using qv::seq::StepCellReader;
using qv::seq::StepEditModel;

// Parses from a buffer of exactly the text's bytes, without a terminator,
// so a read past the end is an AddressSanitizer report.
bool parse(StepEditModel& m, const std::string& text) {
    std::vector<char> bytes(text.begin(), text.end());
    return parseStepCells(m, bytes.data(), bytes.size());
}

// After the header word come version, cell count and the origin's step and row. A cell then has
// step, row, velocity, flags, ratchet and octave, and in version 2 eight params.
const std::string kOne = "QVSTEPCELLS 2 1 4 10 0 0 100 0 1 0 0 0 0 0 0 0 0 0";
const std::string kOneV1 = "QVSTEPCELLS 1 1 4 10 0 0 100 0 1 0";

// Passing both end iterators makes std::equal return false for lists of different size instead of
// reading past the shorter one.
bool sameCells(const std::vector<qv::seq::EditStep>& a, const std::vector<qv::seq::EditStep>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), qv::seq::sameCellFields);
}

TEST(StepCellsWrite, OneStepAndAnEmptyClipboard) {
    StepEditModel m(16, 24);
    EXPECT_EQ(std::string(m.writeStepCells().view()), "");
    // The copied step becomes the origin 4 10, so its own cell is written relative to that as 0 0.
    m.addStep(4, 10, 100, false);
    m.copySelection();
    EXPECT_EQ(std::string(m.writeStepCells().view()), kOne);
}

TEST(StepCellsWrite, SignedFieldsKeepTheirSign) {
    StepEditModel m(16, 24);
    EditStep c;
    c.step = 3;
    c.row = 2;
    c.velocity = 127;
    c.flags = 255;
    c.ratchet = 8;
    c.octave = -8;
    c.params[7] = 255;
    // Filled directly so the cell can hold extreme values. The cell's 3 2 and the origin's 7 9 are
    // written separately and never added up.
    m.clipboard = {c};
    m.clipboardStep = 7;
    m.clipboardRow = 9;
    EXPECT_EQ(std::string(m.writeStepCells().view()),
              "QVSTEPCELLS 2 1 7 9 3 2 127 255 8 -8 0 0 0 0 0 0 0 255");
}

TEST(StepCellsRead, MalformedAndOutOfRangeTextsFail) {
    // Many entries go just past a limit: step 256, row 128, velocity 0 or 128, flags 256, ratchet
    // 9, octave 9 or -9, and a count of 0 or 1025. A further whole number after the last cell is
    // also refused, since the text then holds more than its count says.
    const char* bad[] = {
        "",
        "QVSTEPCELLS",
        "QVSTEPCELLS2 1 4 10 0 0 100 0 1 0",
        "qvstepcells 1 1 4 10 0 0 100 0 1 0",
        "x QVSTEPCELLS 1 1 4 10 0 0 100 0 1 0",
        "QVSTEPCELLS 3 1 4 10 0 0 100 0 1 0",
        "QVSTEPCELLS 1 0 4 10",
        "QVSTEPCELLS 1 1025 4 10 0 0 100 0 1 0",
        "QVSTEPCELLS 1 1 -1 10 0 0 100 0 1 0",
        "QVSTEPCELLS 1 1 4 -1 0 0 100 0 1 0",
        "QVSTEPCELLS 1 1 4 10 0 0 0 0 1 0",
        "QVSTEPCELLS 1 1 4 10 0 0 128 0 1 0",
        "QVSTEPCELLS 1 1 4 10 0 0 100 0 9 0",
        "QVSTEPCELLS 1 1 4 10 0 0 100 0 1 9",
        "QVSTEPCELLS 1 1 4 10 0 0 100 0 1 -9",
        "QVSTEPCELLS 1 1 4 10 256 0 100 0 1 0",
        "QVSTEPCELLS 1 1 4 10 0 128 100 0 1 0",
        "QVSTEPCELLS 1 1 4 10 0 0 100 256 1 0",
        "QVSTEPCELLS 1 1 4 10 0 0 100 0 1 0 5",
        "QVSTEPCELLS 2 1 4 10 0 0 100 0 1 0 0 0 0 0 0 0 0 256",
        "QVSTEPCELLS 2 1 4 10 0 0 100 0 1 0 0 0 0 0 0 0 0",
        "QVSTEPCELLS 1 2 4 10 0 0 100 0 1 0",
        "QVSTEPCELLS 1 1 4 10 0 0 100 0 1 0x",
        "QVSTEPCELLS 1 1 4 10 0 0 +100 0 1 0",
        "QVSTEPCELLS 1 1 4 1000000 0 1000000 100 0 1 0",
        "QVSTEPCELLS 1 1 4 1000001 0 0 100 0 1 0",
        "QVSTEPCELLS 1 1 4 10 0 0 100 0 1 -",
    };
    for (const char* text : bad) {
        StepEditModel m(16, 24);
        EXPECT_FALSE(parse(m, text)) << '"' << text << '"';
        // A failure must not leave cells read before the error behind.
        EXPECT_TRUE(m.clipboard.empty());
    }
    StepEditModel m(16, 24);
    // A null pointer is refused even though the length claims ten bytes.
    EXPECT_FALSE(parseStepCells(m, nullptr, 10));
}

TEST(StepCellsRead, WhiteSpaceEdgeValuesAndTrailingWordsPass) {
    struct Case {
        const char* text;
        int32_t ratchet, octave, originStep;
    };
    // Text after the last cell is ignored as long as it is no whole number, so "words" and "7x"
    // pass. Ratchet 0 is accepted here and only corrected on paste.
    const Case good[] = {
        {"QVSTEPCELLS 1 1 4 10 0 0 100 0 1 0", 1, 0, 4},
        {"\r\n\t QVSTEPCELLS\t1\n1\r\n4 10  0\t0 100 0 1 0\n", 1, 0, 4},
        {"QVSTEPCELLS 1 1 4 10 0 0 100 0 0 -8", 0, -8, 4},
        {"QVSTEPCELLS 1 1 4 10 0 0 100 0 1 0 words", 1, 0, 4},
        {"QVSTEPCELLS 1 1 4 10 0 0 100 0 1 0 7x", 1, 0, 4},
        {"QVSTEPCELLS 1 1 0000004 10 0 0 100 0 1 -0", 1, 0, 4},
        {"QVSTEPCELLS 1 1 1000000 10 0 0 100 0 1 8", 1, 8, 1000000},
    };
    for (const Case& c : good) {
        StepEditModel m(16, 24);
        ASSERT_TRUE(parse(m, c.text)) << '"' << c.text << '"';
        ASSERT_EQ(m.clipboard.size(), 1u);
        EXPECT_EQ(m.clipboard[0].ratchet, c.ratchet);
        EXPECT_EQ(m.clipboard[0].octave, c.octave);
        EXPECT_EQ(m.clipboardStep, c.originStep);
        EXPECT_EQ(m.clipboardRow, 10);
    }
}

TEST(StepCellsRead, IntegerTokens) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // The limit is 1000000 in either direction. A minus sign must touch its digits, a plus sign is
    // refused, and a token has to end at white space or at the end of the text.
    const Case cases[] = {
        {"0000001", true, 1},
        {"-0", true, 0},
        {"1000000", true, 1000000},
        {"-1000000", true, -1000000},
        {"1000001", false, 0},
        {"99999999999", false, 0},
        {"12x", false, 0},
        {"+5", false, 0},
        {"-", false, 0},
        {"- 5", false, 0},
        {"", false, 0},
        {" \t\n", false, 0},
        {"\n 42\t", true, 42},
    };
    for (const Case& c : cases) {
        std::vector<char> bytes(c.text, c.text + std::strlen(c.text));
        StepCellReader r{bytes.data(), bytes.data() + bytes.size()};
        // No case expects -77, so a successful read that stored nothing would be noticed.
        int32_t v = -77;
        EXPECT_EQ(r.readInt(v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(StepCellsRead, TheLengthEndsTheText) {
    // The bytes after the length would add a digit to the last token.
    const std::string text = kOne + "999";
    StepEditModel m(16, 24);
    ASSERT_TRUE(parseStepCells(m, text.data(), kOne.size()));
    EXPECT_EQ(m.clipboard[0].params[7], 0);
    // With the full size the last token becomes 0999, which is above 255, so the parse fails.
    EXPECT_FALSE(parseStepCells(m, text.data(), text.size()));
}

TEST(StepCellsRead, VersionOneTakesTheDefaultsAndWritesBackAsVersionTwo) {
    StepEditModel m(16, 24);
    // Distinct values reveal a param that is dropped or put in the wrong place.
    for (int i = 0; i < 8; ++i) m.defaultParams[i] = uint8_t(10 + i);
    ASSERT_TRUE(parse(m, kOneV1));
    EXPECT_EQ(std::string(m.writeStepCells().view()),
              "QVSTEPCELLS 2 1 4 10 0 0 100 0 1 0 10 11 12 13 14 15 16 17");
    ASSERT_EQ(m.clipboard.size(), 1u);
    // Ids and selection are not part of the text, so parsed cells carry zeros there.
    EXPECT_EQ(m.clipboard[0].id, 0u);
    EXPECT_EQ(m.clipboard[0].selected, 0);
}

TEST(StepCellsRead, AFailedReadLeavesTheClipboardAndOrigin) {
    StepEditModel m(16, 24);
    ASSERT_TRUE(parse(m, kOne));
    // Cutting the last two characters removes one param and leaves the cell with seven of its
    // eight.
    const std::string truncated = kOne.substr(0, kOne.size() - 2);
    EXPECT_FALSE(parse(m, truncated));
    // The new origin and the first cell are valid, and only the very last token is bad. A parser
    // that stored values while reading would already have changed the clipboard.
    EXPECT_FALSE(parse(m, "QVSTEPCELLS 2 2 9 9 0 0 100 0 1 0 0 0 0 0 0 0 0 0 1 0 100 0 1 0 0 0 0 0 0 0 0 x"));
    ASSERT_EQ(m.clipboard.size(), 1u);
    EXPECT_EQ(m.clipboardStep, 4);
    EXPECT_EQ(m.clipboardRow, 10);
}

TEST(StepCellsRead, PastedRatchetZeroBecomesOne) {
    StepEditModel m(16, 24);
    ASSERT_TRUE(parse(m, "QVSTEPCELLS 1 1 4 10 2 3 100 0 0 0"));
    // Pasting at 0, 0 puts the cell at its own offset 2, 3; the origin 4 10 in the text plays no
    // part.
    m.paste(0, 0);
    ASSERT_EQ(m.steps.size(), 1u);
    EXPECT_EQ(m.steps[0].step, 2);
    EXPECT_EQ(m.steps[0].row, 3);
    EXPECT_EQ(m.steps[0].ratchet, 1);
}

// Random patterns through every edit that changes cells, then copy, write
// and read back.
TEST(StepCellsRoundTrip, EveryWrittenTextReadsBackToTheSameCells) {
    // The fixed seed makes a failing round repeatable with the same standard library; the
    // distribution's results may differ between libraries.
    std::mt19937 rng(20261228);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 300; ++round) {
        // Sizes below zero and well above the usual range are included, so the model's own limits
        // are exercised as well.
        StepEditModel m(pick(-5, 400), pick(-2, 300));
        m.octaveWrap = pick(0, 1);
        m.rowsPerOctave = int16_t(pick(-1, 40));
        m.monophonic = pick(0, 4) == 0;
        m.fixedLength = pick(0, 1);
        for (int i = 0; i < 8; ++i) m.defaultParams[i] = uint8_t(pick(0, 255));
        for (int op = 0, n = pick(1, 60); op < n; ++op) {
            switch (pick(0, 9)) {
            case 0:
                m.addStep(pick(-2, 260), pick(-2, 130), pick(-10, 300), pick(0, 1));
                break;
            case 1:
                m.setRatchet(pick(0, 255), pick(0, 127), pick(-3, 12));
                break;
            case 2:
                m.transpose(pick(-200, 200));
                break;
            case 3:
                m.rotate(pick(-300, 300));
                break;
            case 4:
                m.duplicateSelection();
                break;
            case 5:
                m.moveSelectionBy(pick(-300, 300), pick(-300, 300));
                break;
            case 6:
                m.selectRect(pick(0, 255), pick(0, 255), pick(0, 127), pick(0, 127), pick(0, 2));
                break;
            case 7:
                m.reverse();
                break;
            case 8:
                m.setStepCount(pick(-5, 300));
                break;
            default:
                // The guard is needed because an empty list would ask pick for a range from 0 to
                // -1, which the distribution does not allow.
                if (!m.steps.empty())
                    m.steps[size_t(pick(0, int(m.steps.size()) - 1))].flags = uint8_t(pick(0, 255));
            }
            // Pasting now and then in the middle of a round feeds copied cells back into the edits
            // that follow.
            if (pick(0, 6) == 0) {
                m.copySelection();
                m.paste(pick(-20, 300), pick(-20, 150));
            }
        }
        m.copySelection();
        const jx::ImmutableString text = m.writeStepCells();
        StepEditModel back(16, 24);
        // An empty clipboard writes an empty text, which the parser refuses, so such a round ends
        // here.
        if (m.clipboard.empty()) {
            EXPECT_EQ(text.length(), 0u);
            continue;
        }
        ASSERT_TRUE(parseStepCells(back, text.data(), text.length())) << text.data();
        EXPECT_TRUE(sameCells(back.clipboard, m.clipboard)) << text.data();
        EXPECT_EQ(back.clipboardStep, m.clipboardStep);
        EXPECT_EQ(back.clipboardRow, m.clipboardRow);
        // Writing the parsed cells again must give the identical text, which also catches
        // differences the cell comparison might not look at.
        EXPECT_EQ(std::string(back.writeStepCells().view()), std::string(text.view()));
    }
}

} // namespace
