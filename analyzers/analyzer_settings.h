#pragma once
// The analyzer view's settings: one table of 66 rows, one per control of
// its bar and settings panels. A row's index is the setting's identity: its
// control's id is kAnalyzerControlIdBase + row, and a look file stores its
// value under the row's key. The value formatters write the chips' texts;
// the conversions turn chip positions into the analyzers' quantities.
#include <cstddef>
#include <cstdint>

#include "analyzers/phosphor.h"
#include "base/typed_object.h"
#include "ui/editors/gradient_stops.h"

namespace qv {

enum class AnalyzerMode : uint8_t { Spectrum = 0, Spectrogram = 1, Oscilloscope = 2 };
constexpr int32_t kAnalyzerModeCount = 3;

enum class AnalyzerSettingKind : uint8_t {
    BarChip = 0,
    BarLatch = 1,
    PanelChip = 2,
    GradientSetting = 3,
    ColorSetting = 4,
    LookSetting = 5,
};

// Writes a value's text; answers what snprintf answers.
using AnalyzerValueFormatter = int (*)(void* context, double value, char* buffer, size_t size);

struct AnalyzerSettingRow {
    const char* label;
    double minimum, maximum, defaultValue;
    int64_t stepCount;
    const char* const* options;
    int64_t optionCount;
    AnalyzerValueFormatter formatter;
    AnalyzerMode mode;
    AnalyzerSettingKind kind;
    uint8_t stepped;
    uint16_t key;
    uint16_t look;
};

constexpr int32_t kAnalyzerSettingCount = 66;
constexpr uint32_t kAnalyzerControlIdBase = 0x616E6C00u;
extern const AnalyzerSettingRow kAnalyzerSettings[kAnalyzerSettingCount];

// Rows the view reads by name.
enum AnalyzerRow : int32_t {
    kRowSpectrumFft = 0,
    kRowSpectrumTilt = 1,
    kRowSpectrumFreeze = 2,
    kRowSpectrumLook = 3,
    kRowSpectrumScale = 4,
    kRowSpectrumMin = 7,
    kRowSpectrumMax = 8,
    kRowFill = 13,
    kRowLine = 14,
    kRowWidth = 15,
    kRowColor = 16,
    kRowRamp = 17,
    kRowRampBy = 18,
    kRowDepth = 19,
    kRowStretch = 20,
    kRowEven = 21,
    kRowPeak = 22,
    kRowMap = 29,
    kRowScopeScale = 36,
    kRowScopeTime = 37,
    kRowScopeXy = 38,
    kRowScopeFreeze = 39,
    kRowScopeLook = 40,
    kRowScopeFit = 41,
    kRowScopeSync = 42,
    kRowScopeCorr = 43,
    kRowScopeChan = 44,
    kRowTrace = 45,
    kRowTrace2 = 46,
    kRowBeam = 47,
    kRowPersist = 50,
    kRowFace = 56,
    kRowGrid = 65,
};

// The row of a look-file key; -1 for a key that names no row.
int32_t analyzerRowOfKey(uint32_t key);
bool isOptionRow(const AnalyzerSettingRow& row);
// A value from outside (a look file) made safe for a chip row: -1 answer
// (false) for a non-finite value; otherwise clamped into the row's range,
// and rounded to an index for option rows and stepped rows.
bool sanitizeRowValue(const AnalyzerSettingRow& row, double& value);

// ---- conversions between chip positions and the analyzers' quantities ----
// 256 << k and 1024 << k for a rounded k in 0..6 and 0..4.
int32_t spectrumFftSizeOfStep(double k);
int32_t correlationSizeOfStep(double k);
// (1/120) / (1 + 69 v^3) seconds per spectrogram row.
double spectrogramHopSeconds(double v);
// 2^((v - 0.5) x 8): 1/16 .. 16.
float oscilloscopeScaleOf(double v);
// Ten divisions of 10^(5v) x 1e-5 seconds.
double oscilloscopeSpanOf(double v);
// 4000^v x 0.0005 seconds.
double persistenceSecondsOf(double v);
// The inverses the view writes back into its chips.
double timeChipOfSpan(double spanSeconds);
double scaleChipOfGain(double gain);
double persistChipOfSeconds(double seconds);
double correlationChipOfSize(int32_t size);

// ---- value formatters ----
int formatFftSize(void*, double v, char* out, size_t n);
int formatCorrelationSize(void*, double v, char* out, size_t n);
int formatTilt(void*, double v, char* out, size_t n);
int formatDb(void*, double v, char* out, size_t n);
int formatFall(void*, double v, char* out, size_t n);
int formatSeconds(void*, double v, char* out, size_t n);
int formatSpeed(void*, double v, char* out, size_t n);
int formatPalette(void*, double v, char* out, size_t n);
int formatOneDecimal(void*, double v, char* out, size_t n);
int formatTwoDecimals(void*, double v, char* out, size_t n);
int formatPixels(void*, double v, char* out, size_t n);
int formatPixelsOneDecimal(void*, double v, char* out, size_t n);
int formatPercent(void*, double v, char* out, size_t n);
int formatPersistence(void*, double v, char* out, size_t n);
int formatTimePerDivisionChip(void*, double v, char* out, size_t n);
int formatScaleFactor(void*, double v, char* out, size_t n);

// Colours: look files and the built-in tables write 0xAARRGGBB, the
// framework packs 0xAABBGGRR; the swap is its own inverse.
constexpr uint32_t swapRedBlue(uint32_t c) {
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

// What the view writes into the oscilloscope and its phosphor and
// graticule layers, kept by the view so that the oscilloscope widget
// takes it when it is on the stage. The phosphor's part is the layer's own
// settings record.
struct OscilloscopeSettings : PhosphorSettings {
    float scale = 1.0f;
    double timeSpan = 0.05;
    int32_t timeSpanGeneration = 0;
    bool frozen = false;
    bool autoScale = false;
    float currentScale = 1.0f;
    int32_t triggerMode = 3;
    int32_t correlationSize = 8192; // the correlation processor's own default
    uint32_t gridColor = 0x00FFFFFFu;

    void setTraceGradient(int32_t trace, const GradientStops& stops);
    const GradientStops& traceGradientInEffect(int32_t trace) const { return gradient[trace & 1]; }
    void setTimeSpan(double seconds);
};

// What an oscilloscope widget offers the analyzer view, answered through
// isOfTypeIdOrInterface and queryInterface like IAudioVisualizer: it takes
// the settings after the view applied a row, and reports the time span,
// its change count and the automatic gain it is using.
class IOscilloscopeSettingsTarget {
public:
    virtual ~IOscilloscopeSettingsTarget() = default;
    virtual void applyOscilloscopeSettings(const OscilloscopeSettings& settings, int32_t row) = 0;
    // Fills timeSpan, timeSpanGeneration, autoScale, currentScale and
    // correlationSize from the oscilloscope and its processor.
    virtual void reportOscilloscopeState(OscilloscopeSettings& settings) const = 0;

    static jx::TypeId interfaceTypeId() { return &marker_; }

private:
    static inline const char marker_ = 0;
};

inline IOscilloscopeSettingsTarget* queryOscilloscopeSettingsTarget(jx::TypedObject* object) {
    if (object == nullptr || !object->isOfTypeIdOrInterface(IOscilloscopeSettingsTarget::interfaceTypeId()))
        return nullptr;
    return static_cast<IOscilloscopeSettingsTarget*>(
        object->queryInterface(IOscilloscopeSettingsTarget::interfaceTypeId()));
}

} // namespace qv
