/*
 * Checks that texts given for a parameter row turn into the expected plain values and that unfit
 * texts are turned down. One test walks a table of texts with expected values, one a list of
 * refusals, one feeds the formatter's own output back to the reader, and one compares the wording
 * that says what a row accepts.
 */
#include "tools/ostrel_render/value_reading.h"

#include <gtest/gtest.h>

#include <cstring>

#include "audio/instrument/instrument_parameters.h"
#include "tools/ostrel_render/tests/instrument_rows.h"

namespace {

using ostrel_render::describeAcceptedValues;
using ostrel_render::formatRowValue;
using ostrel_render::readRowValue;

// One expected reading. Range ends, stepped rows and bare numbers demand an exact result; texts
// inside a continuous range get a tolerance, since several positions can print the same number.
// With tune rows running from -6 to +6 st over 0..1, "+0.50 st" lies 0.5 / 12 = 1/24 above the
// centre.
struct Reading {
    const char* parameter;
    const char* text;
    float plain;
    float tolerance;
};

// Value texts of each kind of row, and bare plain values.
const Reading kReadings[] = {
    {"Volume", "-6.0 dB", 0.5f, 0.004f},
    {"Volume", "-6 dB", 0.5f, 0.004f},
    {"Volume", "-inf dB", 0.0f, 0.0f},
    {"Volume", "+0.0 dB", 1.0f, 0.0f},
    {"Voice 1 Level", "+0.0 dB", 1.0f, 0.0f},
    {"Voice 2 Level", "-inf dB", 0.0f, 0.0f},
    {"Tune 1", "+0 st", 0.5f, 1e-4f},
    {"Tune 1", "+6 st", 1.0f, 0.0f},
    {"Tune 2", "-6 st", 0.0f, 0.0f},
    {"Tune 3", "+0.50 st", 0.5f + 1.0f / 24.0f, 1e-3f},
    {"Tune", "-127.7 ct", 0.0f, 0.0f},
    {"Tune", "+0.0 ct", 0.5f, 1e-3f},
    {"Filter Range", "12.5 kHz", 0.0f, 0.0f},
    {"Filter Range", "68 Hz", 1.0f, 0.0f},
    {"Filter Decay", "215 ms", 0.0f, 0.0f},
    {"Amp Attack", "5.45 s", 1.0f, 0.0f},
    {"Filter Sharpness", "50.0 %", 0.5f, 1e-3f},
    {"Amp Level", "5.00 V", 0.5f, 1e-3f},
    {"Reg 1", "8'", 2.0f, 0.0f},
    {"Wave 1", "SAW", 2.0f, 0.0f},
    {"Lfo Wave", "RAMP UP", 2.0f, 0.0f},
    {"Vibrato 1", "IN", 1.0f, 0.0f},
    {"Power", "OFF", 0.0f, 0.0f},
    {"Oversample", "4x", 2.0f, 0.0f},
    {"Volume", "0.25", 0.25f, 0.0f},
    {"Volume", " 0.25 ", 0.25f, 0.0f},
    {"Reg 1", "3", 3.0f, 0.0f},
};

TEST(ValueReading, ReadsTextsOfEveryKindAndPlainNumbers) {
    for (const Reading& r : kReadings) {
        // Starts outside the expected values, so a reader that returns true without writing a
        // result fails the comparison.
        float plain = -1.0f;
        ASSERT_TRUE(readRowValue(rowNamed(r.parameter), r.text, plain)) << r.parameter << " = " << r.text;
        EXPECT_NEAR(plain, r.plain, r.tolerance) << r.parameter << " = " << r.text;
    }
}

TEST(ValueReading, RefusesTextsOutsideTheRowOrInAnotherUnit) {
    // The refusals differ in cause: "+3.0 dB" lies above the row's end, "-6 Hz" has a foreign
    // unit, "dB" has no number, and "1.5" is a bare number out of range.
    const std::pair<const char*, const char*> refused[] = {
        {"Volume", "+3.0 dB"}, {"Volume", "loud"},     {"Volume", "-6 Hz"}, {"Volume", ""},
        {"Volume", "1.5"},     {"Volume", "nan"},      {"Tune 1", "+7 st"}, {"Filter Range", "20 kHz"},
        {"Reg 1", "9"},        {"Wave 1", "TRIANGLE"}, {"Power", "MAYBE"},  {"Lfo Rate", "dB"},
    };
    for (const auto& [parameter, text] : refused) {
        float plain = -1.0f;
        EXPECT_FALSE(readRowValue(rowNamed(parameter), text, plain)) << parameter << " = " << text;
    }
}

// Every text a continuous row prints reads back to a position that prints the
// same text: the reading follows the formatter across the whole range.
TEST(ValueReading, PrintedTextsOfContinuousRowsReadBackToTheSameText) {
    const qva::ParameterRow* rows = ostrel::parameterTable();
    for (uint32_t i = 0; i < ostrel::kParameterCount; ++i) {
        const qva::ParameterRow& row = rows[i];
        if (row.steps != 0) continue;
        for (int k = 0; k <= 200; ++k) {
            const float v = row.minimum + (row.maximum - row.minimum) * static_cast<float>(k) / 200.0f;
            const std::string text = formatRowValue(row, v);
            float back = -1.0f;
            ASSERT_TRUE(readRowValue(row, text, back)) << row.name << " = " << text;
            // Texts are compared instead of values, because neighbouring positions may share a
            // text and back need not equal v.
            EXPECT_EQ(formatRowValue(row, back), text) << row.name << " at " << v;
        }
    }
}

TEST(ValueReading, SaysWhatARowAccepts) {
    EXPECT_EQ(describeAcceptedValues(rowNamed("Wave 1")), "0..2 or one of SQUARE, PULSE, SAW");
    EXPECT_EQ(describeAcceptedValues(rowNamed("Volume")),
              "0..1 or a value text from \"-inf dB\" to \"+0.0 dB\"");
}

} // namespace
