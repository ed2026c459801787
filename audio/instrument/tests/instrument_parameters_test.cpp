/*
 * Checks the instrument's static description and the code that turns its parameter values into
 * text and back. The descriptor supplies the parameter rows, a ParameterTable is built from it,
 * and the table maps between plain and normalized values and calls the rows' own text functions or
 * its built-in ones. The value-text functions are also called directly, to pin down rounding,
 * limits, truncation and which texts a parser refuses. Factory programs are compared with the same
 * rows, so a change to a default or a row's order shows up in several tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/value_text.h"
#include "audio/parameter_table.h"
#include "testing/process_env/decimal_comma_locale.h"

namespace {

using namespace ostrel;

// Returns a copy of the formatted text, so results can be compared with == after the local buffer
// is gone.
std::string text(qva::ValueTextFn fn, float v) {
    char buffer[64];
    fn(v, buffer, sizeof buffer);
    return buffer;
}

TEST(InstrumentDescriptor, AnswersTheInstrumentsIdentity) {
    const qva::PluginDescriptor& d = pluginDescriptor();
    // Every call has to hand out the same object, not an equal copy.
    EXPECT_EQ(&d, &pluginDescriptor());
    EXPECT_STREQ(d.name, "KM-Ostrel");
    EXPECT_STREQ(d.vendor, "KelmorAudio");
    EXPECT_STREQ(d.category, "Instrument|Synth");
    EXPECT_EQ(d.version, 0x000100u);
    EXPECT_EQ((d.version >> 16) & 0xFF, 0u);
    EXPECT_EQ((d.version >> 8) & 0xFF, 1u);
    EXPECT_EQ(d.mainInputs, 0);
    EXPECT_EQ(d.mainOutputs, 2);
    EXPECT_EQ(d.editorWidth, 1400);
    EXPECT_EQ(d.editorHeight, 449);
    EXPECT_EQ(d.typeCode, 0x61756d75u);
    EXPECT_EQ(d.parameterCount, 43);
    EXPECT_EQ(d.programCount, 16);
    EXPECT_EQ(d.savedParameterCount(), 43);
    EXPECT_TRUE(d.validateLayouts());
    EXPECT_TRUE(d.validateGroups());
    EXPECT_EQ(d.channelLayouts(0), 0x0300);
    // Layout 0 is 0x0300, and the lookup that finds it passes 0 for the low byte and 3 for the
    // high byte; a pair that matches no layout gives -1.
    EXPECT_EQ(d.findLayout(0, 3), 0);
    EXPECT_EQ(d.findLayout(3, 3), -1);
}

TEST(InstrumentDescriptor, RowsHaveTheirIdsRangesAndSmoothing) {
    const qva::ParameterRow* rows = parameterTable();
    struct Expect {
        uint32_t index;
        const char* name;
        float max, def;
        uint16_t steps;
        uint32_t flags;
        float smoothing;
    };
    // In these samples, continuous rows have flags 0x1, no steps and 20 ms smoothing, while
    // stepped rows have 0x3 and no smoothing. A stepped row's maximum equals its step count, so 4
    // steps mean the five values 0 to 4.
    const Expect cases[] = {
        {0, "Tune 1", 1, 0.5f, 0, 0x1, 20},     {4, "Lfo Rate", 1, 0, 0, 0x1, 20},
        {5, "Voice 1 Level", 1, 1, 0, 0x1, 20}, {16, "Filter Level", 1, 1, 0, 0x1, 20},
        {17, "Reg 1", 4, 2, 4, 0x3, 0},         {30, "Lfo Wave", 3, 0, 3, 0x3, 0},
        {34, "Decay Switch", 1, 1, 1, 0x3, 0},  {40, "Volume", 1, 1, 0, 0x1, 20},
        {41, "Power", 1, 1, 1, 0x3, 0},         {42, "Oversample", 2, 0, 2, 0x3, 0},
    };
    for (const Expect& e : cases) {
        const qva::ParameterRow& r = rows[e.index];
        SCOPED_TRACE(e.name);
        // Ids start at 1 while rows are indexed from 0, so row 42 has id 43. The last loop holds
        // this for the whole table, which makes inserting or reordering rows change ids.
        EXPECT_EQ(r.id, e.index + 1);
        EXPECT_STREQ(r.name, e.name);
        EXPECT_EQ(r.minimum, 0.0f);
        EXPECT_EQ(r.maximum, e.max);
        EXPECT_EQ(r.defaultValue, e.def);
        EXPECT_EQ(r.steps, e.steps);
        EXPECT_EQ(r.flags, e.flags);
        EXPECT_EQ(r.smoothingMs, e.smoothing);
        EXPECT_NE(r.valueText, nullptr);
        EXPECT_EQ(r.textToValue != nullptr, e.steps > 0);
    }
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        // The first three rows, and no others, carry a snap function.
        EXPECT_EQ(rows[i].snap != nullptr, i <= 2) << i;
        EXPECT_EQ(rows[i].id, i + 1);
    }
}

TEST(FactoryPrograms, BankHoldsInitAndTheFifteenPrograms) {
    const qva::FactoryProgram* p = factoryPrograms();
    ASSERT_EQ(factoryProgramCount(), 16u);
    EXPECT_STREQ(p[0].name, "Init");
    // Init has to follow the table: changing a row's default without changing this program fails
    // here, with the row index in the message.
    for (uint32_t i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(p[0].values[i], parameterTable()[i].defaultValue) << i;
    EXPECT_STREQ(p[1].name, "01 Clarinet (Кларнет)");
    EXPECT_STREQ(p[15].name, "15 Fourth and Fifth (Оригинальное)");
    // Clarinet: register 8'... of voice 1, filter range 0.9, LFO rate 0.75, decay switch off.
    EXPECT_EQ(p[1].values[kReg1], 3.0f);
    EXPECT_FLOAT_EQ(p[1].values[kVoice1Level], 0.9f);
    EXPECT_FLOAT_EQ(p[1].values[kFilterRange], 0.9f);
    EXPECT_FLOAT_EQ(p[1].values[kLfoRate], 0.75f);
    EXPECT_EQ(p[1].values[kKeyTrack1], 1.0f);
    EXPECT_EQ(p[1].values[kDecaySwitch], 0.0f);
    EXPECT_EQ(p[1].values[kVolume], 1.0f);
    EXPECT_EQ(p[1].values[kTune], 0.5f);
    // Strings: unison and strings on; voice 2 on with level 0.2.
    EXPECT_EQ(p[11].values[kUnison], 1.0f);
    EXPECT_EQ(p[11].values[kStrings], 1.0f);
    EXPECT_EQ(p[11].values[kVoice2On], 1.0f);
    EXPECT_FLOAT_EQ(p[11].values[kVoice2Level], 0.2f);
    // Going through the formatter checks the stored tune as a musical interval, so its exact float
    // does not matter: a value near 0.0833 reads as five semitones below the centre 0.5.
    EXPECT_EQ(text(formatSemitones, p[15].values[kTune1]), "-5 st");
    EXPECT_EQ(text(formatSemitones, p[15].values[kTune3]), "+5 st");
    for (uint32_t i = 1; i < 16; ++i) {
        EXPECT_EQ(p[i].extraData, nullptr);
        EXPECT_EQ(p[i].values[kOversample], 0.0f);
        EXPECT_EQ(p[i].values[kMod1x3], 0.0f);
    }
}

class TableTest : public ::testing::Test {
protected:
    // Each test gets a newly built table. If the build fails, the fatal assertion in SetUp keeps
    // the test body from running.
    void SetUp() override { ASSERT_TRUE(table.build(pluginDescriptor())); }
    qva::ParameterTable table;
};

TEST_F(TableTest, BuildsDefaultsAndFindsIds) {
    EXPECT_EQ(table.count(), 43u);
    EXPECT_EQ(table.plain(kReg1), 2.0f);
    // Register 2 on a range of 0 to 4 is 0.5 normalized.
    EXPECT_EQ(table.normalized(kReg1), 0.5f);
    EXPECT_EQ(table.indexOfId(43), 42);
    EXPECT_EQ(table.indexOfId(1), 0);
    EXPECT_EQ(table.indexOfId(44), -1);
    EXPECT_EQ(table.indexOfId(0), -1);
    qva::ParameterTable empty;
    EXPECT_EQ(empty.indexOfId(1), -1);
}

TEST_F(TableTest, QuantizeAndNormalizedMapping) {
    // For this stepped row, NaN becomes 2, which is its default; other values are rounded to the
    // nearest step and held within 0 to 4. The continuous volume passes through unrounded.
    EXPECT_EQ(table.quantize(kReg1, NAN), 2.0f);
    EXPECT_EQ(table.quantize(kReg1, 2.6f), 3.0f);
    EXPECT_EQ(table.quantize(kReg1, 7.0f), 4.0f);
    EXPECT_EQ(table.quantize(kReg1, -3.0f), 0.0f);
    EXPECT_EQ(table.quantize(kVolume, 0.123f), 0.123f);
    // A stepped row divides 0..1 into steps + 1 equal parts instead of rounding to the nearest
    // step. Oversample has three: 0.33 * 3 = 0.99 gives 0, 0.34 * 3 = 1.02 gives 1 and 0.67 * 3 =
    // 2.01 gives 2. An input of 1.0 stays on the last step. For the continuous volume, NaN gives
    // 0, not the default of 1.
    struct Case {
        uint32_t row;
        float n, plain;
    } cases[] = {
        {kOversample, 0.33f, 0}, {kOversample, 0.34f, 1}, {kOversample, 0.67f, 2},
        {kReg1, 0.5f, 2},        {kReg1, 1.0f, 4},        {kReg1, 0.0f, 0},
        {kVolume, 0.25f, 0.25f}, {kVolume, 7.0f, 1.0f},   {kVolume, NAN, 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(table.fromNormalized(c.row, c.n), c.plain) << c.row << " " << c.n;
    // The way back divides by the step count, 3 / 4 = 0.75, and that value falls in the part for 3
    // again: 0.75 * 5 = 3.75.
    EXPECT_EQ(table.toNormalized(kReg1, 3.0f), 0.75f);
    EXPECT_EQ(table.toNormalized(kOversample, 1.0f), 0.5f);
}

TEST_F(TableTest, FormatValueUsesTheRowsOwnTextOrTheBuiltIns) {
    char buffer[32];
    table.formatValue(kReg1, 2.0f, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "8'");
    table.formatValue(kPower, 0.0f, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "OFF");
    // The built-in switch texts are "On" and "Off", so seeing either one here would mean that a
    // row had lost its own text function.
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        table.formatValue(i, table.plain(i), buffer, sizeof buffer);
        EXPECT_STRNE(buffer, "On") << i;
        EXPECT_STRNE(buffer, "Off") << i;
    }
    // Rows without a value-text function fall back to the built-in texts.
    qva::ParameterRow rows[3];
    // Three rows for three fallbacks: a switch that turns on from 0.5 upward, a number with two
    // decimals and its unit, and a stepped row with a single step, which reads like a switch.
    rows[0].id = 1, rows[0].flags = qva::kParamSwitch;
    rows[1].id = 2, rows[1].unit = "Hz", rows[1].maximum = 100;
    rows[2].id = 3, rows[2].flags = qva::kParamStepped, rows[2].steps = 1;
    qva::PluginDescriptor d;
    d.parameters = rows, d.parameterCount = 3;
    qva::ParameterTable own;
    own.build(d);
    own.formatValue(0, 0.5f, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "On");
    own.formatValue(0, 0.49f, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Off");
    own.formatValue(1, 12.345f, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "12.35 Hz");
    own.formatValue(2, 1.0f, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "On");
}

// A host types and shows value texts in its own process, whose numeric
// locale may have a decimal comma: every row's text and its reading back
// are what they are in the C locale.
TEST_F(TableTest, ValueTextsDoNotFollowTheProcesssDecimalComma) {
    struct Seen {
        std::string text;
        bool read;
        float back;
    };
    // Formats a value and reads the text back through the same table. The result starts at -1 so
    // that it is defined even when the read is refused.
    auto seenFor = [&](qva::ParameterTable& t, uint32_t i, float plain) {
        Seen s;
        char buffer[64];
        t.formatValue(i, plain, buffer, sizeof buffer);
        s.text = buffer;
        s.back = -1;
        s.read = t.parseValue(i, buffer, s.back);
        return s;
    };
    qva::ParameterRow rows[1];
    rows[0].id = 1, rows[0].unit = "Hz", rows[0].maximum = 100;
    qva::PluginDescriptor d;
    d.parameters = rows, d.parameterCount = 1;
    qva::ParameterTable own;
    ASSERT_TRUE(own.build(d));
    std::vector<Seen> plainC;
    // Visits five normalized positions per row and then the extra row with a unit, 43 * 5 + 1 =
    // 216 calls. The order must be the same on both passes, because the second one finds its
    // reference by counting.
    auto every = [&](auto&& each) {
        for (uint32_t i = 0; i < kParameterCount; ++i)
            for (float n : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f}) each(table, i, table.fromNormalized(i, n));
        each(own, 0u, 12.345f);
    };
    // The reference texts have to be collected before the locale object below is constructed.
    every([&](qva::ParameterTable& t, uint32_t i, float plain) { plainC.push_back(seenFor(t, i, plain)); });
    ASSERT_EQ(plainC.back().text, "12.35 Hz");
    ASSERT_TRUE(plainC.back().read);
    // The text keeps two decimals, so 12.345 comes back as 12.35.
    EXPECT_FLOAT_EQ(plainC.back().back, 12.35f);
    kmo_test::DecimalCommaLocale german;
    // On a machine without such a locale the comparison is reported as skipped, not passed; the
    // checks above have already run.
    if (!german.active()) GTEST_SKIP() << "no decimal-comma locale (scripts/install-deps.sh makes one)";
    size_t k = 0;
    every([&](qva::ParameterTable& t, uint32_t i, float plain) {
        const Seen s = seenFor(t, i, plain), &c = plainC[k++];
        EXPECT_EQ(s.text, c.text) << "row " << i;
        EXPECT_EQ(s.read, c.read) << "row " << i << " \"" << s.text << "\"";
        EXPECT_EQ(s.back, c.back) << "row " << i << " \"" << s.text << "\"";
    });
}

TEST(ValueText, FormatsTheInstrumentsUnits) {
    struct Case {
        qva::ValueTextFn fn;
        float v;
        const char* expected;
    } cases[] = {
        {formatSemitones, 0.5f, "+0 st"},
        {formatSemitones, 1.0f, "+6 st"},
        {formatSemitones, 0.5f + 1.0f / 24.0f, "+0.50 st"},
        {formatSemitones, 0.0833335f, "-5 st"},
        {formatCentsSigned, 0.0f, "-127.7 ct"},
        {formatVoiceLevel, 0.0f, "-inf dB"},
        {formatVoiceLevel, 1.0f, "+0.0 dB"},
        {formatVoiceLevel, 0.5f, "-11.9 dB"},
        {formatUnisonLevel, 1.0f, "+0.0 dB"},
        {formatFilterRange, 0.0f, "12.5 kHz"},
        {formatFilterRange, 1.0f, "68.0 Hz"},
        {formatAmpAttack, 1.0f, "5.45 s"},
        {formatFilterDecay, 0.0f, "215 ms"},
        {formatFilterDecay, 0.125f, "215 ms"},
        {formatVolume, 0.0f, "-inf dB"},
        {formatVolume, 0.5f, "-6.0 dB"},
        {formatLfoRate, 0.0f, "0.20 Hz"},
        {formatLfoRate, 1.0f, "17.0 Hz"},
        {formatVibratoDepth, 1.0f, "61.8 ct"},
        {formatPercent, 0.5f, "50.0 %"},
        {formatVolts, 1.0f, "10.00 V"},
        {formatFilterDepth, 0.0f, "+0.00 oct"},
        {formatTremoloDepth, 0.0f, "+0.00 oct"},
        {formatWaveform, 2.7f, "SAW"},
        {formatWaveform, -1.0f, "SQUARE"},
        {formatWaveform, NAN, "SQUARE"},
        {formatFootage, 1e30f, "2'"},
        {formatOversample, 1.0f, "2x"},
    };
    // Tunes count (v - 0.5) * 12 semitones and drop the decimals when the result is practically
    // whole: 0.0833335 gives -4.999998, shown as -5. Volume 0.5 is a linear gain, 20 * log10(0.5)
    // = -6.0 dB, while a voice level of 0.5 follows another curve to -11.9 dB. Filter range runs
    // downward in frequency, and filter decay stays at 215 ms up to at least 0.125. Stepped texts
    // hold out-of-range values at the nearest end and show NaN as the first name.
    for (const Case& c : cases) EXPECT_EQ(text(c.fn, c.v), c.expected) << c.v;
    char unknown[16];
    formatHertz(NAN, unknown, sizeof unknown);
    EXPECT_STREQ(unknown, "-- Hz");
    formatMilliseconds(12345, unknown, sizeof unknown);
    EXPECT_STREQ(unknown, "12.3 s");
}

TEST(ValueText, TruncatesToTheBuffer) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // A size of 4 leaves room for three characters and the terminator, so "12.5 kHz" is cut to
    // "12." and the byte just past the limit must keep its 'x'.
    formatFilterRange(0.0f, buffer, 4);
    EXPECT_STREQ(buffer, "12.");
    EXPECT_EQ(buffer[4], 'x');
    formatSwitch(1.0f, nullptr, 0); // nothing to write into
}

TEST(ValueText, ParsersInvertTheirFormats) {
    // Every stepped row: each step's text parses back to the step.
    const qva::ParameterRow* rows = parameterTable();
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        if (rows[i].textToValue == nullptr) continue;
        // The bound is inclusive because a row with n steps has n + 1 values.
        for (uint32_t s = 0; s <= rows[i].steps; ++s) {
            char buffer[32];
            rows[i].valueText(static_cast<float>(s), buffer, sizeof buffer);
            float out = -1;
            ASSERT_TRUE(rows[i].textToValue(buffer, &out)) << buffer;
            EXPECT_EQ(out, static_cast<float>(s)) << rows[i].name << " " << buffer;
        }
    }
    float out = 0;
    // A known name wins over the number it starts with, so "8'" is step 2, not 8. Text that is no
    // name is read as a number and handed on without rounding or limiting, as 3.6 and -0.25 show;
    // fitting it to the row is not the parser's job.
    EXPECT_TRUE(parseFootage("8'", &out));
    EXPECT_EQ(out, 2.0f);
    EXPECT_TRUE(parseFootage("3.6", &out));
    EXPECT_FLOAT_EQ(out, 3.6f);
    EXPECT_TRUE(parseSwitch(" 1 ", &out));
    EXPECT_EQ(out, 1.0f);
    EXPECT_TRUE(parseFootage("-2.5e-1", &out));
    EXPECT_EQ(out, -0.25f);
    // A refused text must leave the output alone, so the 9 has to survive all three calls.
    out = 9;
    EXPECT_FALSE(parseFootage("x", &out));
    EXPECT_FALSE(parseWaveform("saw", &out)); // names are case-sensitive
    EXPECT_FALSE(parsePower("", &out));
    EXPECT_EQ(out, 9.0f);
}

TEST(ValueText, ParsersReadTheNumberATextBeginsWith) {
    // What follows the number does not matter; only decimal digits count.
    struct Case {
        const char* text;
        float value;
    };
    // "7'" is no footage name, so it falls back to the number 7. "0x3" stops after the 0, and "1e"
    // gives 1 because an exponent without digits is not part of the number.
    const Case read[] = {{"2 and more", 2.0f},     {"1x", 1.0f},     {"2.5junk", 2.5f}, {"0x3", 0.0f},
                         {"1..2", 1.0f},           {"1e", 1.0f},     {"3\t", 3.0f},     {"1 2", 1.0f},
                         {"\t +4.5e-1 st", 0.45f}, {"-3 dB", -3.0f}, {"7'", 7.0f}};
    for (const Case& c : read) {
        float out = 9;
        EXPECT_TRUE(parseFootage(c.text, &out)) << c.text;
        EXPECT_FLOAT_EQ(out, c.value) << c.text;
        // Set again so that the second parser cannot pass on the first one's result.
        out = 9;
        EXPECT_TRUE(parseLfoWave(c.text, &out)) << c.text;
        EXPECT_FLOAT_EQ(out, c.value) << c.text;
    }
}

TEST(ValueText, ParsersRefuseWhatIsNoFiniteNumber) {
    // "1e39" would fit a double but exceeds the largest float, about 3.4e38, so it is refused like
    // infinity. "+-1" and "--1" fail because a single sign is allowed.
    const char* const junk[] = {"nan", "NAN", "-nan", "inf", "-infinity", "1e39", "-1e400", " ",
                                "+",   ".",   "e5",   "x 2", "+-1",       "--1",  "",       "\t"};
    for (const char* text : junk) {
        float out = 7;
        EXPECT_FALSE(parseFootage(text, &out)) << text;
        EXPECT_FALSE(parseSwitch(text, &out)) << text;
        EXPECT_FALSE(parseLfoWave(text, &out)) << text;
        EXPECT_EQ(out, 7.0f) << text;
    }
}

TEST(ValueText, SemitoneSnapLandsOnWholeSemitones) {
    EXPECT_EQ(parameterSemitoneSnap(0.5f), 0.5f);
    // One semitone is 1/12 of the range, counted from 0.5. An offset of 0.05 is 0.6 semitones and
    // goes to +1; 0.02 lies 5.76 below the centre and goes to -6; 0.3 lies 2.4 below and goes to
    // -2.
    EXPECT_NEAR(parameterSemitoneSnap(0.5f + 0.05f), 0.5f + 0.083333336f, 1e-7);
    EXPECT_NEAR(parameterSemitoneSnap(0.02f), 0.5f - 6 * 0.083333336f, 1e-6);
    char buffer[16];
    formatSemitones(parameterSemitoneSnap(0.3f), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "-2 st");
}

} // namespace
