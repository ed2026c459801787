/*
 * Turns parameter values into display text, and the text of choice parameters back into values. A
 * formatter first maps its value to a physical quantity by a table or a circuit formula, then
 * hands it to a shared helper that picks the precision and skips a null or zero-sized buffer.
 * Formatting and parsing of a choice use the same name table, so a displayed name reads back as
 * its index. Nothing is kept between calls; the tables are constant.
 */
#include "audio/instrument/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/c_numbers.h"

namespace ostrel {

namespace {

// The format must consume exactly one double.
void put(char* buffer, size_t size, const char* format, double x) {
    if (buffer == nullptr || size == 0) return;
    jx::snprintfC(buffer, size, format, x);
}

void putText(char* buffer, size_t size, const char* text) {
    if (buffer == nullptr || size == 0) return;
    // Passing the text as an argument keeps a percent sign in it from being taken as a format.
    std::snprintf(buffer, size, "%s", text);
}

// Picks the format by the magnitude: below 9.995, 99.95, 999.5, 9995, above.
void formatScaled(double x, const char* unit, const char* bigUnit, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return;
    // NaN fails each comparison below and would otherwise be printed with the big unit.
    if (std::isnan(x)) {
        std::snprintf(buffer, size, "-- %s", unit);
        return;
    }
    const double a = std::fabs(x);
    // The limits sit where rounding would add a digit: 9.995 becomes "10.0" rather than "10.00",
    // and 999.5 Hz becomes "1.00 kHz" rather than "1000 Hz".
    if (a < 9.995)
        jx::snprintfC(buffer, size, "%.2f %s", x, unit);
    else if (a < 99.95)
        jx::snprintfC(buffer, size, "%.1f %s", x, unit);
    else if (a < 999.5)
        jx::snprintfC(buffer, size, "%.0f %s", x, unit);
    else if (a < 9995.0)
        jx::snprintfC(buffer, size, "%.2f %s", x * 0.001, bigUnit);
    else
        jx::snprintfC(buffer, size, "%.1f %s", x * 0.001, bigUnit);
}

double octavesPerVolt() {
    return std::log2(183.8235294117647) / 0.15315577460323485;
}

// Geometric interpolation between neighbouring table points, p in 0 .. last.
double interpolateTable(const double* table, int last, double p) {
    // Written as a negation so that NaN also takes the first entry and never reaches the integer
    // cast.
    if (!(p > 0.0)) return table[0];
    // Keeps table[i + 1] inside the table for the last point and beyond.
    if (p >= last) return table[last];
    const int i = static_cast<int>(p);
    // Equal steps of p multiply by equal ratios, so entries must be positive. Halfway between
    // 12500 and 8700 this gives their geometric mean, about 10428.
    return table[i] * std::pow(table[i + 1] / table[i], p - i);
}

// Nine points span eight intervals: v = 0.5 lands on point 4, which is 544.9 ms in the amp attack
// table.
void formatEnvelopeTime(const double (&table)[9], float v, char* buffer, size_t size) {
    formatMilliseconds(interpolateTable(table, 8, static_cast<double>(v) * 8.0), buffer, size);
}

void formatChoice(const char* const* names, int count, float v, char* buffer, size_t size) {
    long i = 0;
    // Tested before rounding, so huge values and infinity never reach lroundf. Halves round away
    // from zero: 1.5 picks name 2.
    if (v > static_cast<float>(count - 1))
        i = count - 1;
    else if (v > 0.0f) // NaN and negative values give the first name
        i = std::lroundf(v);
    putText(buffer, size, names[i]);
}

// A value text that is not a name is read as the decimal number it begins
// with (leading white space and a sign allowed), whatever follows it: "2
// and more" is 2. Nothing read is no value, and neither is a number that
// is not finite as an f32 ("nan", "inf", "1e39"). Only decimal digits are
// read ("0x3" is 0), in every locale.
bool parseDecimal(const char* text, float* out) {
    const char* c = text;
    while (*c == ' ' || (*c >= '\t' && *c <= '\r')) ++c;
    // from_chars takes a minus sign but no plus, so the plus is skipped by hand. The check after
    // it stops "+-3" from being read as -3.
    if (*c == '+') {
        ++c;
        if (*c == '-' || *c == '+') return false;
    }
    double number = 0.0;
    const char* end = c + std::strlen(c);
    const std::from_chars_result r = std::from_chars(c, end, number, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr == c) return false;
    const float value = static_cast<float>(number);
    // from_chars accepts "nan" and "inf" without an error, and a double may overflow when
    // narrowed, so both forms are checked. On failure *out is left untouched.
    if (!std::isfinite(number) || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

bool parseChoice(const char* const* names, int count, const char* text, float* out) {
    if (text == nullptr || out == nullptr) return false;
    // Names go first because many begin with a digit: "8'" has to give index 2, not the number 8.
    // The match is exact, including case.
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(text, names[i]) == 0) {
            *out = static_cast<float>(i);
            return true;
        }
    }
    return parseDecimal(text, out);
}

// The position of a name in these tables is the parameter value it stands for, so reordering one
// changes what existing values mean.
const char* const kFootage[5] = {"32'", "16'", "8'", "4'", "2'"};
const char* const kWaveforms[3] = {"SQUARE", "PULSE", "SAW"};
const char* const kLfoWaves[4] = {"TRIANGLE", "SQUARE", "RAMP UP", "RAMP DOWN"};
const char* const kSwitch[2] = {"OUT", "IN"};
const char* const kUnisonModes[2] = {"VOICES", "UNISON"};
const char* const kPower[2] = {"OFF", "ON"};
const char* const kOversample[3] = {"1x", "2x", "4x"};

const double kAmpAttackMs[9] = {1.4, 51.2, 137.3, 286.5, 544.9, 992.8, 1769.2, 3115.8, 5453.9};
const double kFilterAttackMs[9] = {1.1, 36.9, 98.8, 206.1, 392.0, 714.2, 1272.9, 2242.4, 3927.3};
const double kAmpDecayMs[9] = {25.8, 39.7, 107.1, 223.8, 426.1, 776.2, 1382.0, 2429.5, 4238.5};
// The first two points are equal, so the display stays at "215 ms" over the first eighth of the
// range.
const double kFilterDecayMs[9] = {215.4, 215.4, 215.5, 252.7, 448.8, 815.2, 1449.1, 2543.5, 4424.4};
// Eleven points, falling; interpolation works the same with ratios below 1.
const double kFilterRangeHz[11] = {12500, 8700, 5600, 3400, 2000, 1200, 700, 410, 230, 130, 68};

} // namespace

void formatHertz(double hz, char* buffer, size_t size) {
    formatScaled(hz, "Hz", "kHz", buffer, size);
}

void formatMilliseconds(double ms, char* buffer, size_t size) {
    formatScaled(ms, "ms", "s", buffer, size);
}

void formatDecibels(double gain, char* buffer, size_t size) {
    // Zero, negative and NaN gains all fail this test and show as "-inf dB", as do gains at or
    // below -200 dB.
    if (gain > 0.0) {
        const double d = 20.0 * std::log10(gain);
        if (!std::isnan(d) && d > -200.0) {
            put(buffer, size, "%+.1f dB", d);
            return;
        }
    }
    putText(buffer, size, "-inf dB");
}

// Level of a potentiometer p with a resistor r above it, feeding 10000 ohms. The divider fraction
// is divided by the load plus the two arms in parallel, then related to the same figure at v = 1
// (g1), so full level reads "+0.0 dB". In mode 0, v = 0.5 gives about -11.9 dB.
void formatLevelNetwork(int mode, double v, char* buffer, size_t size) {
    const double p = mode == 3 ? 10000.0 : 47000.0;
    const double r = mode == 3 ? 2500.0 : 1304.3478260869565;
    const double top = p * (1.0 - v) + r;
    const double total = top + p * v;
    const double g = (v * p / total) / (v * p * top / total + 10000.0);
    const double g1 = (p / (p + r)) / (p * r / (p + r) + 10000.0);
    formatDecibels(g / g1, buffer, size);
}

void formatSemitones(float v, char* buffer, size_t size) {
    // The range is half an octave either way: v = 0.25 gives -3 semitones.
    const double b = (static_cast<double>(v) - 0.5) * 2.0 * 0.49999999999999994;
    const double st = b * 12.0;
    const double r = std::round(st);
    // Within 0.005 the decimals would show as .00, so they are dropped. The bound on r keeps the
    // int cast in range, and NaN goes to the other branch.
    if (std::fabs(st - r) < 0.005 && std::fabs(r) < 1e6) {
        if (buffer != nullptr && size > 0) std::snprintf(buffer, size, "%+d st", static_cast<int>(r));
    } else {
        put(buffer, size, "%+.2f st", st);
    }
}

float parameterSemitoneSnap(float normalized) {
    const float q = 0.083333336f;
    // The grid of twelfths is counted from the centre, so 0.5 stays 0.5. An input of 0.6 is 1.2
    // steps up and snaps to one, about 0.5833, which displays as "+1 st".
    return 0.5f + std::roundf((normalized - 0.5f) / q) * q;
}

void formatCentsSigned(float v, char* buffer, size_t size) {
    // Centre reads "+0.0 ct" and v = 1 reads "+127.7 ct".
    put(buffer, size, "%+.1f ct", (static_cast<double>(v) - 0.5) * 2.0 * 0.10638297872340426 * 1200.0);
}

void formatVibratoDepth(float v, char* buffer, size_t size) {
    put(buffer, size, "%.1f ct", static_cast<double>(v) * 4.84 * 0.010638297872340425 * 1200.0);
}

void formatLfoRate(float v, char* buffer, size_t size) {
    // The exponent constant is ln 81, so b falls from 1 at v = 0 through 0.1 at v = 0.5 to 0 at v
    // = 1.
    const double b = (std::exp((1.0 - v) * 4.394449154672439) - 1.0) / 80.0;
    const double r = b * 470000.0 + (1.0 - b) * 470000.0 * 4700.0 / ((1.0 - b) * 470000.0 + 4700.0);
    // The period grows with r, so the rate rises with v, from about 0.20 Hz to about 17.0 Hz.
    const double f = 1.0 / ((r - 4700.0) * 4.9326 / 470000.0 + 0.0594);
    formatHertz(f, buffer, size);
}

void formatVoiceLevel(float v, char* buffer, size_t size) {
    formatLevelNetwork(0, v, buffer, size);
}

void formatUnisonLevel(float v, char* buffer, size_t size) {
    formatLevelNetwork(3, v, buffer, size);
}

void formatFilterDepth(float v, char* buffer, size_t size) {
    const double x = v;
    // The position-dependent part vanishes at both ends: 47000 at v = 0 and v = 1, 49500 halfway.
    const double r = 47000.0 + 10000.0 * x * (1.0 - x);
    // A node voltage: the source through r, weighed against the sum of the conductances at the
    // node. At v = 1 the result is about +9.31 octaves.
    const double u = 5.29 * (x / r) / (1.0 / r + 0.0005600499375780274 + 1.2195121951219513e-05);
    put(buffer, size, "%+.2f oct", octavesPerVolt() * u);
}

void formatTremoloDepth(float v, char* buffer, size_t size) {
    const double x = v;
    const double r = 82000.0 + 10000.0 * x * (1.0 - x);
    // The same calculation with other resistances; v = 1 gives about +4.88 octaves.
    const double u = 4.84 * (x / r) / (1.0 / r + 0.0005813265333227083);
    put(buffer, size, "%+.2f oct", octavesPerVolt() * u);
}

void formatFilterRange(float v, char* buffer, size_t size) {
    formatHertz(interpolateTable(kFilterRangeHz, 10, static_cast<double>(v) * 10.0), buffer, size);
}

void formatAmpAttack(float v, char* buffer, size_t size) {
    formatEnvelopeTime(kAmpAttackMs, v, buffer, size);
}
void formatFilterAttack(float v, char* buffer, size_t size) {
    formatEnvelopeTime(kFilterAttackMs, v, buffer, size);
}
void formatAmpDecay(float v, char* buffer, size_t size) {
    formatEnvelopeTime(kAmpDecayMs, v, buffer, size);
}
void formatFilterDecay(float v, char* buffer, size_t size) {
    formatEnvelopeTime(kFilterDecayMs, v, buffer, size);
}

void formatPercent(float v, char* buffer, size_t size) {
    put(buffer, size, "%.1f %%", static_cast<double>(v) * 100.0);
}

void formatVolts(float v, char* buffer, size_t size) {
    put(buffer, size, "%.2f V", static_cast<double>(v) * 10.0);
}

void formatVolume(float v, char* buffer, size_t size) {
    // The value is used directly as an amplitude factor, so 0.5 shows "-6.0 dB".
    formatDecibels(v, buffer, size);
}

// The array bound in the parameter is not enforced by the language, so the count is passed on
// explicitly.
bool parseChoice2(const char* const names[2], const char* text, float* out) {
    return parseChoice(names, 2, text, out);
}
bool parseChoice3(const char* const names[3], const char* text, float* out) {
    return parseChoice(names, 3, text, out);
}

void formatFootage(float v, char* buffer, size_t size) {
    formatChoice(kFootage, 5, v, buffer, size);
}
bool parseFootage(const char* text, float* out) {
    return parseChoice(kFootage, 5, text, out);
}
void formatWaveform(float v, char* buffer, size_t size) {
    formatChoice(kWaveforms, 3, v, buffer, size);
}
bool parseWaveform(const char* text, float* out) {
    return parseChoice3(kWaveforms, text, out);
}
void formatLfoWave(float v, char* buffer, size_t size) {
    formatChoice(kLfoWaves, 4, v, buffer, size);
}
bool parseLfoWave(const char* text, float* out) {
    return parseChoice(kLfoWaves, 4, text, out);
}
void formatSwitch(float v, char* buffer, size_t size) {
    formatChoice(kSwitch, 2, v, buffer, size);
}
bool parseSwitch(const char* text, float* out) {
    return parseChoice2(kSwitch, text, out);
}
void formatUnisonMode(float v, char* buffer, size_t size) {
    formatChoice(kUnisonModes, 2, v, buffer, size);
}
bool parseUnisonMode(const char* text, float* out) {
    return parseChoice2(kUnisonModes, text, out);
}
void formatPower(float v, char* buffer, size_t size) {
    formatChoice(kPower, 2, v, buffer, size);
}
bool parsePower(const char* text, float* out) {
    return parseChoice2(kPower, text, out);
}
// The value is an index, not the factor: 1 shows "2x" and 2 shows "4x".
void formatOversample(float v, char* buffer, size_t size) {
    formatChoice(kOversample, 3, v, buffer, size);
}
// "2x" matches a name and gives 1; without the x, "2" is read as the plain number 2.
bool parseOversample(const char* text, float* out) {
    return parseChoice3(kOversample, text, out);
}

} // namespace ostrel
