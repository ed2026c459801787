#pragma once
// The spectrum analyzer's grid layer: under the traces, frequency lines on
// a logarithmic (or linear) axis with Hz labels and level lines with dB
// labels; over them, while the pointer is over the plot, a crosshair with
// the frequency (and its note name) and the level. Also the note names of
// fractional MIDI notes that the peak labels and the keyboard share.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analyzers/plot_layer_support.h"

namespace qv {

// Appends the note's name: the nearest note with its octave ("A4"), and,
// when the note lies half a cent or more away from it, the cents to it
// (-50 .. +50, "A4 +20", "A4 -4").
void formatNoteName(std::string& out, float note);
// The name of a whole note with sharps and its octave ("C#4").
std::string wholeNoteName(int32_t note);

struct FrequencyTicks {
    struct Line {
        double offset = 0; // pixels from the plot's left
        double frequency = 0;
        bool major = false;
    };
    double visibleLow = 20, visibleHigh = 20000;
    double low = 20, high = 20000;
    double widthPx = 1000;
    double minSpacingPx = 100;
    int32_t logarithmic = 1;
    double logScale = 0;
    double lowestFrequency = 10;
    double topDecade = 10000;
    double usedLow = 20, usedHigh = 20000;
    bool valid = false;
    std::vector<double> minorPositions;
    std::vector<std::pair<double, double>> majorTicks;
    std::vector<Line> lines;
    // Counts the rebuilds (the layer keeps its ticks between paints).
    uint32_t builds = 0;

    FrequencyTicks() { recomputeScale(); }
    // Takes the plot's state; anything that changed clears valid.
    void update(double visibleLowHz, double visibleHighHz, double width, double minSpacing, bool log);
    // Rebuilds the lines when not valid.
    void rebuild();
    void recomputeScale();
    // The normalised position of a frequency, and pixels of a span.
    double position(double f) const;
    double spanPx(double a, double b) const;
    double offsetOf(double f) const;

private:
    void buildLogarithmic();
    void buildLinear();
    // A digit interval [a, a + 10 b] (top level) or one step below it.
    // Answers whether it succeeded; stop is set when the interval ran past
    // the used range.
    bool subdivide(double a, double b, bool deeper, int32_t depth, bool& stop);
    void finish();
};

struct LevelTicks {
    struct Line {
        double offset = 0; // pixels from the plot's top
        double value = 0;
        bool major = false;
    };
    double visibleLow = -60, visibleHigh = 6;
    double low = -60, high = 6;
    double heightPx = 1000;
    double minSpacingPx = 30;
    bool valid = false;
    std::vector<Line> lines;
    uint32_t builds = 0;

    void update(double lowDb, double highDb, double height, double minSpacing);
    void rebuild();
};

// Colours of the grid and the readout, by style id with their defaults.
struct GridColours {
    uint32_t majorFrequencyLine = 0x28FFFFFFu;
    uint32_t majorLevelLine = 0x14FFFFFFu;
    uint32_t minorLine = 0x0AFFFFFFu;
    uint32_t label = 0x3CFFFFFFu;
};
struct ReadoutColours {
    uint32_t line = 0x28FFFFFFu;
    uint32_t text = 0x96FFFFFFu;
    uint32_t background = 0xFF000000u;
};

class PlotLayerLogFreqGrid : public PlotLayer {
    QVOBJECT(PlotLayerLogFreqGrid, PlotLayer)

public:
    static constexpr uint32_t kMajorFrequencyLineId = 0x0EEA5BB2u;
    static constexpr uint32_t kMajorLevelLineId = 0x153A61CBu;
    static constexpr uint32_t kMinorLineId = 0x0127647Eu;
    static constexpr uint32_t kLabelId = 0xA9C3F9AEu;
    static constexpr uint32_t kReadoutLineId = 0x8937AFFAu;
    static constexpr uint32_t kReadoutTextId = 0x3187614Eu;
    static constexpr uint32_t kReadoutBackgroundId = 0xB731BDB0u;

    PlotLayerLogFreqGrid() = default;
    ~PlotLayerLogFreqGrid() override = default;

    void onStyleChanged() override;
    void paintUnder(DrawList& list, const jx::Rect& plotRect) override;
    void paintOver(DrawList& list, const jx::Rect& plotRect) override;

    // The readout's first text at a frequency.
    static std::string frequencyReadout(double f);

    double sampleRate = 44100.0;
    HeldFont font;
    FrequencyTicks frequencyTicks;
    LevelTicks levelTicks;
    GridColours colours;
    ReadoutColours readout;
    int64_t gridGeneration = -1;
    int64_t readoutGeneration = -1;
    // Counts the style reads (colours are read once per style generation).
    uint32_t styleReads = 0;

private:
    void updateTicks(const jx::Rect& plotRect);
    Font* ownerFont();
    void drawReadoutBox(DrawList& list, const std::string& text, int32_t x, int32_t y, const LayerScale& sc);
};

} // namespace qv
