/*
 * Describes every analyzer setting in one table and gives the arithmetic around it. A stored key
 * leads through analyzerRowOfKey to a row, sanitizeRowValue fits a value to that row, and a
 * conversion turns the value into a size, time or factor. The row's formatter prints the same
 * quantity, so a conversion and its formatter have to change together. The inverse functions lead
 * from a real quantity back to the position of its chip.
 */
#include "analyzers/analyzer_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "analyzers/graticule.h"
#include "analyzers/spectrogram_palettes.h"
#include "base/c_numbers.h"
#include "base/color.h"

namespace qv {

namespace {

// In all these lists the index of a name is the value of the setting, so reordering one changes
// what stored values mean.
constexpr const char* kOffOn[] = {"OFF", "ON"};
constexpr const char* kLinLog[] = {"LIN", "LOG"};
constexpr const char* kSmoothModes[] = {"STEP", "LINE", "CURVE"};
constexpr const char* kRampBy[] = {"LINE", "LEVEL"};
constexpr const char* kDirections[] = {"R>L", "L>R", "T>B", "B>T"};
constexpr const char* kSyncModes[] = {"FREE", "ZERO", "CORR"};
constexpr const char* kChannels[] = {"L", "R", "MID", "L+R", "L|R"};
constexpr const char* kBlends[] = {"LIGHT", "INK"};

using M = AnalyzerMode;
using K = AnalyzerSettingKind;

// A chip or latch over a range with a formatter.
constexpr AnalyzerSettingRow ranged(const char* label, M mode, K kind, bool stepped, double lo, double hi,
                                    double def, int64_t steps, AnalyzerValueFormatter f, uint16_t key,
                                    bool look = false) {
    // The null option list and the count of 0 are what make isOptionRow answer false for these
    // rows.
    return {label, lo, hi, def, steps, nullptr, 0, f, mode, kind, uint8_t(stepped), key, uint16_t(look)};
}
// A chip or latch that shows option names.
template <size_t N>
constexpr AnalyzerSettingRow options(const char* label, M mode, K kind, bool stepped,
                                     const char* const (&o)[N], double def, uint16_t key, bool look = false) {
    // The range follows from the array: the three names of kSmoothModes give 0 to 2 and three
    // steps.
    return {label, 0,    double(N - 1),    def, int64_t(N),    o, int64_t(N), nullptr,
            mode,  kind, uint8_t(stepped), key, uint16_t(look)};
}
// A colour, gradient or look row.
constexpr AnalyzerSettingRow held(const char* label, M mode, K kind, uint16_t key, bool look) {
    // Range, default and steps stay 0, as a colour, gradient or look is not a number that
    // sanitizeRowValue could fit.
    return {label, 0, 0, 0, 0, nullptr, 0, nullptr, mode, kind, 0, key, uint16_t(look)};
}

int printed(char* out, size_t n, const char* format, double v) {
    return jx::snprintfC(out, n, format, v);
}

double roundAwayD(double v) {
    // Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    return std::round(v);
}

} // namespace

// clang-format off
const AnalyzerSettingRow kAnalyzerSettings[kAnalyzerSettingCount] = {
    ranged("FFT", M::Spectrum, K::BarChip, true, 0, 6, 5, 7, &formatFftSize, 10),
    ranged("TILT", M::Spectrum, K::BarChip, false, -18, 18, 0, 37, &formatTilt, 11),
    options("FREEZE", M::Spectrum, K::BarLatch, false, kOffOn, 0, 12),
    held("LOOK", M::Spectrum, K::LookSetting, 19, false),
    options("SCALE", M::Spectrum, K::PanelChip, true, kLinLog, 1, 13),
    options("SMOOTH", M::Spectrum, K::PanelChip, true, kSmoothModes, 2, 14),
    options("KEYS", M::Spectrum, K::PanelChip, true, kOffOn, 0, 15),
    ranged("MIN", M::Spectrum, K::PanelChip, false, -180, -12, -120, 169, &formatDb, 20),
    ranged("MAX", M::Spectrum, K::PanelChip, false, -60, 24, 6, 85, &formatDb, 21),
    ranged("FALL", M::Spectrum, K::PanelChip, false, 0, 120, 0, 121, &formatFall, 23),
    options("PEAKS", M::Spectrum, K::PanelChip, true, kOffOn, 0, 22),
    ranged("HOLD", M::Spectrum, K::PanelChip, false, 0, 10, 4, 101, &formatSeconds, 28),
    options("LABELS", M::Spectrum, K::PanelChip, true, kOffOn, 0, 44),
    options("FILL", M::Spectrum, K::PanelChip, true, kOffOn, 1, 16, true),
    options("LINE", M::Spectrum, K::PanelChip, true, kOffOn, 1, 17, true),
    ranged("WIDTH", M::Spectrum, K::PanelChip, false, 0.5, 6, 1.5, 12, &formatPixelsOneDecimal, 18, true),
    held("COLOR", M::Spectrum, K::ColorSetting, 24, true),
    held("RAMP", M::Spectrum, K::GradientSetting, 25, true),
    options("RAMP BY", M::Spectrum, K::PanelChip, true, kRampBy, 0, 26, true),
    ranged("DEPTH", M::Spectrum, K::PanelChip, false, 3, 120, 40, 118, &formatDb, 29, true),
    ranged("STRETCH", M::Spectrum, K::PanelChip, false, 0, 1, 1, 0, &formatPercent, 43, true),
    ranged("EVEN", M::Spectrum, K::PanelChip, false, 0, 1, 0, 0, &formatPercent, 91, true),
    held("PEAK", M::Spectrum, K::ColorSetting, 27, true),
    ranged("FFT", M::Spectrogram, K::BarChip, true, 0, 6, 3, 7, &formatFftSize, 30),
    options("FREEZE", M::Spectrogram, K::BarLatch, false, kOffOn, 0, 31),
    ranged("FLOOR", M::Spectrogram, K::PanelChip, false, -180, 0, -90, 181, &formatDb, 32),
    ranged("RANGE", M::Spectrogram, K::PanelChip, false, 6, 180, 90, 175, &formatDb, 33),
    ranged("TILT", M::Spectrogram, K::PanelChip, false, -18, 18, 0, 37, &formatTilt, 34),
    ranged("SPEED", M::Spectrogram, K::PanelChip, false, 0, 1, 0.4, 0, &formatSpeed, 35),
    ranged("MAP", M::Spectrogram, K::PanelChip, true, 0, 0, 0, 0, &formatPalette, 36),
    options("DIR", M::Spectrogram, K::PanelChip, true, kDirections, 0, 37),
    options("SCALE", M::Spectrogram, K::PanelChip, true, kLinLog, 1, 38),
    options("STEREO", M::Spectrogram, K::PanelChip, true, kOffOn, 0, 39),
    options("SHARP", M::Spectrogram, K::PanelChip, true, kOffOn, 0, 40),
    options("SMOOTH", M::Spectrogram, K::PanelChip, true, kOffOn, 1, 41),
    options("KEYS", M::Spectrogram, K::PanelChip, true, kOffOn, 0, 42),
    ranged("SCALE", M::Oscilloscope, K::BarChip, false, 0, 1, 0.5, 0, &formatScaleFactor, 60),
    ranged("TIME", M::Oscilloscope, K::BarChip, false, 0, 1, 0.53979400087, 0, &formatTimePerDivisionChip, 61),
    options("XY", M::Oscilloscope, K::BarLatch, false, kOffOn, 0, 62),
    options("FREEZE", M::Oscilloscope, K::BarLatch, false, kOffOn, 0, 63),
    held("LOOK", M::Oscilloscope, K::LookSetting, 64, false),
    options("FIT", M::Oscilloscope, K::PanelChip, true, kOffOn, 0, 65),
    options("SYNC", M::Oscilloscope, K::PanelChip, true, kSyncModes, 2, 66),
    ranged("CORR", M::Oscilloscope, K::PanelChip, true, 0, 4, 2, 5, &formatCorrelationSize, 67),
    options("CHAN", M::Oscilloscope, K::PanelChip, true, kChannels, 0, 68),
    held("TRACE", M::Oscilloscope, K::GradientSetting, 69, true),
    held("TRACE 2", M::Oscilloscope, K::GradientSetting, 70, true),
    ranged("BEAM", M::Oscilloscope, K::PanelChip, false, 1, 40, 15, 0, &formatPixels, 71, true),
    ranged("GAIN", M::Oscilloscope, K::PanelChip, false, 0.05, 8, 1, 0, &formatTwoDecimals, 72, true),
    options("AUTOGAIN", M::Oscilloscope, K::PanelChip, true, kOffOn, 1, 73, true),
    ranged("PERSIST", M::Oscilloscope, K::PanelChip, false, 0, 1, 0.36119054063, 0, &formatPersistence, 74, true),
    ranged("TRAIL", M::Oscilloscope, K::PanelChip, false, 0, 4, 0.8, 0, &formatOneDecimal, 75, true),
    ranged("GAMMA", M::Oscilloscope, K::PanelChip, false, 0.2, 3, 0.5, 0, &formatTwoDecimals, 76, true),
    options("BLOOM", M::Oscilloscope, K::PanelChip, true, kOffOn, 1, 77, true),
    ranged("GLOW", M::Oscilloscope, K::PanelChip, false, 0, 8, 0.6, 0, &formatTwoDecimals, 78, true),
    ranged("RADIUS", M::Oscilloscope, K::PanelChip, false, 1, 200, 24, 0, &formatPixels, 79, true),
    held("FACE", M::Oscilloscope, K::ColorSetting, 80, true),
    options("BLEND", M::Oscilloscope, K::PanelChip, true, kBlends, 0, 90, true),
    ranged("LIFT", M::Oscilloscope, K::PanelChip, false, 0, 1, 0, 0, &formatPercent, 81, true),
    ranged("VIGNETTE", M::Oscilloscope, K::PanelChip, false, 0, 1, 0, 0, &formatPercent, 82, true),
    ranged("SCAN", M::Oscilloscope, K::PanelChip, false, 0, 1, 0, 0, &formatPercent, 83, true),
    ranged("GRAIN", M::Oscilloscope, K::PanelChip, false, 0, 1, 0, 0, &formatPercent, 84, true),
    ranged("GLASS", M::Oscilloscope, K::PanelChip, false, 0, 1, 0, 0, &formatPercent, 85, true),
    ranged("BEND", M::Oscilloscope, K::PanelChip, false, 0, 1, 0, 0, &formatPercent, 88, true),
    ranged("DUST", M::Oscilloscope, K::PanelChip, false, 0, 1, 0, 0, &formatPercent, 89, true),
    held("GRID", M::Oscilloscope, K::ColorSetting, 87, true),
};
// clang-format on

int32_t analyzerRowOfKey(uint32_t key) {
    // Built once, on the first call. Keys index the array directly, so each key in
    // kAnalyzerSettings must be below 128 and unique, as a repeated one would hide the earlier
    // row. Row numbers must fit an int8_t. Key 10 gives row 0, and a key of no row gives -1.
    static const std::array<int8_t, 128> table = [] {
        std::array<int8_t, 128> t{};
        t.fill(-1);
        for (int32_t i = 0; i < kAnalyzerSettingCount; ++i) t[kAnalyzerSettings[i].key] = int8_t(i);
        return t;
    }();
    return key < table.size() ? table[key] : -1;
}

bool isOptionRow(const AnalyzerSettingRow& row) {
    return row.optionCount > 0;
}

bool sanitizeRowValue(const AnalyzerSettingRow& row, double& value) {
    // value is left untouched when the answer is false.
    if (!std::isfinite(value)) return false;
    // clamp requires its lower bound not to exceed the upper one, and the inner max guarantees
    // that even for a row whose maximum lies below its minimum.
    value = std::clamp(value, row.minimum, std::max(row.minimum, row.maximum));
    // Rounding after the clamp cannot leave the range, because the bounds of stepped and option
    // rows are whole numbers. FFT 5.5 becomes 6, while WIDTH 1.23 stays as it is, since its step
    // count alone does not make it stepped.
    if (isOptionRow(row) || row.stepped) value = roundAwayD(value);
    return true;
}

// ---- conversions ----

int32_t spectrumFftSizeOfStep(double k) {
    // The clamp keeps the shift between 0 and 6, for sizes from 256 to 16384; step 5 gives 8192. k
    // must not be NaN, which clamp would let through to the integer cast.
    return 256 << int32_t(std::clamp(roundAwayD(k), 0.0, 6.0));
}

int32_t correlationSizeOfStep(double k) {
    // Steps 0 to 4 give 1024 to 16384, so the default step 2 means 4096.
    return 1024 << int32_t(std::clamp(roundAwayD(k), 0.0, 4.0));
}

double spectrogramHopSeconds(double v) {
    // Runs from 1/120 s at v = 0 down to 1/8400 s at v = 1. The cube makes the lower part of the
    // range change slowly: the default 0.4 gives 1 + 69 * 0.064 = 5.416 and so about 1.54 ms.
    return (1.0 / 120.0) / (1.0 + 69.0 * v * v * v);
}

float oscilloscopeScaleOf(double v) {
    // Eight octaves centred on 1: v = 0 gives 1/16, 0.5 gives 1 and 1 gives 16.
    return float(std::exp2((v - 0.5) * 8.0));
}

double oscilloscopeSpanOf(double v) {
    // The time per division, from 10 microseconds to 1 second, times ten divisions. The default
    // 0.53979400087 gives 10^2.699 = 500, hence 5 ms per division and a span of 50 ms.
    return std::pow(10.0, 5.0 * v) * 1e-5 * 10.0;
}

double persistenceSecondsOf(double v) {
    // Logarithmic from 0.5 ms at v = 0 to 2 s at v = 1. The row's default, about 0.361, gives 10
    // ms.
    return std::pow(4000.0, v) * 0.0005;
}

double timeChipOfSpan(double span) {
    // Inverse of oscilloscopeSpanOf: 0.05 s gives log10(500) / 5 = 0.5398. The floor of 1e-9 keeps
    // zero and negative spans out of the logarithm, and they end at 0. Spans beyond 10 s end at 1.
    return std::clamp(std::log10(std::max(span / 10.0, 1e-9) / 1e-5) / 5.0, 0.0, 1.0);
}

double scaleChipOfGain(double g) {
    // Inverse of oscilloscopeScaleOf: a gain of 4 gives 0.125 * 2 + 0.5 = 0.75. Gains outside 1/16
    // to 16 stick to the nearer end.
    return std::clamp(0.125 * std::log2(std::max(g, 1e-6)) + 0.5, 0.0, 1.0);
}

double persistChipOfSeconds(double p) {
    // Inverse of persistenceSecondsOf: 0.01 s gives ln 20 / ln 4000, about 0.361.
    return std::clamp(std::log(std::max(p, 1e-9) / 0.0005) / std::log(4000.0), 0.0, 1.0);
}

double correlationChipOfSize(int32_t size) {
    // Only the lower end is limited. 4096 gives 2, a size between two powers of two gives a
    // fraction, and one above 16384 gives more than the row's maximum of 4.
    return std::log2(double(std::max(size, 1024)) / 1024.0);
}

// ---- formatters ----

int formatFftSize(void*, double v, char* out, size_t n) {
    // The result is snprintf's: the length the full text needs, which can be n or more when the
    // text was cut.
    return std::snprintf(out, n, "%d", spectrumFftSizeOfStep(v));
}

int formatCorrelationSize(void*, double v, char* out, size_t n) {
    return std::snprintf(out, n, "%d", correlationSizeOfStep(v));
}

int formatTilt(void*, double v, char* out, size_t n) {
    // The plus flag prints a sign for zero too, as "+0 dB/oct".
    return printed(out, n, "%+.0f dB/oct", v);
}

int formatDb(void*, double v, char* out, size_t n) {
    return printed(out, n, "%.0f dB", v);
}

int formatFall(void*, double v, char* out, size_t n) {
    // Zero means that falling is switched off, so it gets a word and not "0 dB/s".
    if (v <= 0) return std::snprintf(out, n, "OFF");
    return printed(out, n, "%.0f dB/s", v);
}

int formatSeconds(void*, double v, char* out, size_t n) {
    return printed(out, n, "%.1f s", v);
}

int formatSpeed(void*, double v, char* out, size_t n) {
    // Repeats the formula of spectrogramHopSeconds in milliseconds, so both must change together.
    // The default 0.4 prints "1.5 ms".
    return printed(out, n, "%.1f ms", 1000.0 / (120.0 * (1.0 + 69.0 * v * v * v)));
}

int formatPalette(void*, double v, char* out, size_t n) {
    const char* name = spectrogramPaletteName(int32_t(roundAwayD(v)));
    // A null pointer must not reach %s, so a palette without a name prints as an empty text.
    return std::snprintf(out, n, "%s", name ? name : "");
}

int formatOneDecimal(void*, double v, char* out, size_t n) {
    return printed(out, n, "%.1f", v);
}

int formatTwoDecimals(void*, double v, char* out, size_t n) {
    return printed(out, n, "%.2f", v);
}

int formatPixels(void*, double v, char* out, size_t n) {
    return printed(out, n, "%.0f px", v);
}

int formatPixelsOneDecimal(void*, double v, char* out, size_t n) {
    return printed(out, n, "%.1f px", v);
}

int formatPercent(void*, double v, char* out, size_t n) {
    return printed(out, n, "%.0f%%", v * 100.0);
}

int formatPersistence(void*, double v, char* out, size_t n) {
    const double t = persistenceSecondsOf(v);
    // The precision follows the size: 2 s prints "2.00 s", 0.25 s prints "250 ms" and 0.01 s
    // prints "10.0 ms".
    if (t >= 1.0) return printed(out, n, "%.2f s", t);
    if (t >= 0.1) return printed(out, n, "%.0f ms", t * 1000.0);
    return printed(out, n, "%.1f ms", t * 1000.0);
}

int formatTimePerDivisionChip(void*, double v, char* out, size_t n) {
    // Needed because the text is measured in out afterwards.
    if (!out || n == 0) return 0;
    // The expression of oscilloscopeSpanOf without its factor of ten, because the chip shows one
    // division.
    formatTimePerDivision(std::pow(10.0, 5.0 * v) * 1e-5, out, n);
    // This is the length of the text actually stored, unlike the snprintf-based formatters, which
    // report the length needed.
    return int(std::char_traits<char>::length(out));
}

int formatScaleFactor(void*, double v, char* out, size_t n) {
    // The formula of oscilloscopeScaleOf, kept in double. The factors 16, 1 and 1/16 print as
    // "16x", "1.0x" and "0.06x".
    const double c = std::exp2((v - 0.5) * 8.0);
    if (c >= 10.0) return printed(out, n, "%.0fx", c);
    if (c >= 1.0) return printed(out, n, "%.1fx", c);
    return printed(out, n, "%.2fx", c);
}

// ---- OscilloscopeSettings ----

void OscilloscopeSettings::setTraceGradient(int32_t trace, const GradientStops& stops) {
    // Only 0 and 1 are traces; other numbers are ignored without a sign to the caller.
    if (trace < 0 || trace > 1) return;
    gradient[trace] = stops;
    // Set even when stops is empty, so the flag records that a gradient was given, not that it has
    // stops.
    customGradient[trace] = true;
}

void OscilloscopeSettings::setTimeSpan(double seconds) {
    // Zero, negative and NaN spans all fail this comparison and keep the old span. There is no
    // upper limit here.
    if (seconds > 0) timeSpan = seconds;
}

} // namespace qv
