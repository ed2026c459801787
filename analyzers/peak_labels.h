#pragma once
// The spectrum analyzer's peak labels: the most prominent peaks of the
// drawn spectrum, each labelled with its interpolated frequency and note
// name in a box with a leader line, placed so that no two boxes overlap.
#include <cstdint>
#include <vector>

#include "analyzers/plot_layer_support.h"

namespace qv {

// Columns of peaks above the threshold that stand at least prominence above
// their higher valley, highest first, at most limit of them; a plateau
// answers its middle column.
std::vector<int32_t> findPeakColumns(const float* values, int32_t count, float threshold, float prominence,
                                     int32_t limit);

class PlotLayerPeakLabels : public PlotLayer {
    QVOBJECT(PlotLayerPeakLabels, PlotLayer)

public:
    static constexpr uint32_t kBackgroundId = 0x30913716u;
    static constexpr uint32_t kTextId = 0xDD2FBC4Eu;
    static constexpr uint32_t kLineId = 0xB0946C97u;

    PlotLayerPeakLabels() = default;
    ~PlotLayerPeakLabels() override = default;

    void onStyleChanged() override;
    void paintOver(DrawList& list, const jx::Rect& plotRect) override;

    // A label that was placed in the last paint.
    struct Placed {
        jx::Rect box;
        int32_t column = 0;
        double frequency = 0;
    };

    double sampleRate = 44100.0;
    int32_t maxLabels = 5;
    HeldFont font;
    int64_t styleGeneration = -1;
    uint32_t peakBackground = 0xFF000000u;
    uint32_t peakTextColor = 0x96FFFFFFu;
    uint32_t peakLineColor = 0x28FFFFFFu;
    std::vector<int32_t> candidates;
    std::vector<jx::Rect> placedBoxes;
    std::vector<Placed> placed;
    uint32_t styleReads = 0;

private:
    void readColours(const QVWaveformPlotRoot& root);
    // The peak's interpolated frequency, or 0 when it has none.
    double refineFrequency(const QVWaveformPlotRoot& root, const jx::Rect& plotRect, int32_t column) const;
    bool isFree(const jx::Rect& box) const;
    bool moveUp(jx::Rect& box, int32_t limitTop) const;
    // The box of a label for the peak at column x: right of it, left of it,
    // or moved up on either side; false when it has no room.
    bool place(const jx::Rect& plotRect, int32_t x, int32_t y, int32_t width, int32_t height,
               const LayerScale& sc, jx::Rect& box, bool& right) const;
    void drawLabel(DrawList& list, const jx::Rect& box, float peakX, float peakY, bool right,
                   double frequency, const LayerScale& sc);
};

} // namespace qv
