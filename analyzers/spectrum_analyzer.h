#pragma once
// QVSpectrumAnalyzer: the live spectrum of the left channel of an audio
// source on a logarithmic frequency axis in dB, over a frequency and level
// grid, with optional peak labels and a piano keyboard strip under the
// plot, a spectral tilt, a falling display and a peak-hold trace. The
// analysis runs on its processor's worker; the view takes the newest
// spectrum once per frame while it has a source.
#include <cstdint>
#include <vector>

#include "analyzers/audio_listener.h"
#include "analyzers/keyboard_strip.h"
#include "analyzers/peak_labels.h"
#include "analyzers/spectrum_grid.h"
#include "analyzers/spectrum_processor.h"
#include "audio_ui/audio_visualizer.h"
#include "audio_ui/waveform_plot.h"

namespace qv {

class QVSpectrumAnalyzer : public QVWaveformPlot, public IAudioVisualizer {
    QVOBJECT(QVSpectrumAnalyzer, QVWaveformPlot)

public:
    static constexpr int32_t kDefaultFftSize = 8192;

    QVSpectrumAnalyzer();
    ~QVSpectrumAnalyzer() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool isOfTypeIdOrInterface(jx::TypeId id) const override;
    void* queryInterface(jx::TypeId id) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;

    void setAudioSource(qva::VisualizerAudioSource* source) override;

    void setTilt(double dbPerOctave);
    double getTilt() const { return tilt; }
    void setDecayRate(double dbPerSecond);
    void setPeakHold(bool on);
    void setHoldTime(double seconds) { holdTime = seconds > 0 ? seconds : 0.0; }
    void setPeakLabelsVisible(bool on);
    void setKeyboardVisible(bool on);
    // The level the tilt makes of y at an axis value.
    float tilted(double axisValue, float y) const;

    // Takes the processor's newest frame into the plot (a layout step).
    void pullSpectrum();

    SpectrumAnalyzerProcessor processor;
    PlotLayerLogFreqGrid grid;
    PianoKeyboardLayer keyboard;
    PlotLayerPeakLabels peakLabels;
    VisualizerFeed feed;
    double tilt = 0.0;
    AxisRange visibleRange{20.0, 24000.0};
    std::vector<float> decayedSpectrum;
    std::vector<float> heldSpectrum;
    float holdTimer = 0.0f;
    bool peakHold = false;
    double decayRate = 0.0;
    double holdTime = 4.0;
    double pendingTime = 0.0;
};

} // namespace qv
