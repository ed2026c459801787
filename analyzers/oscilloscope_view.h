#pragma once
// QVOscilloscope: the oscilloscope widget. A waveform plot over the
// processor's two 65536-sample capture rings: every frame it pulls audio,
// places the visible window by the trigger mode (free running, the rising
// zero crossing before the centre, or the correlation's position), scales
// vertically by hand or automatically, refreshes the graticule and lets
// the phosphor layer draw. XY mode draws channel 0 against channel 1;
// freezing holds the rings and lets the user scroll and zoom through them.
#include <cstdint>

#include "analyzers/analyzer_settings.h"
#include "analyzers/audio_listener.h"
#include "analyzers/graticule.h"
#include "analyzers/oscilloscope_processor.h"
#include "analyzers/oscilloscope_window.h"
#include "analyzers/phosphor.h"
#include "audio_ui/audio_visualizer.h"
#include "audio_ui/waveform_plot.h"

namespace qv {

class QVOscilloscope : public QVWaveformPlot, public IAudioVisualizer, public IOscilloscopeSettingsTarget {
    QVOBJECT(QVOscilloscope, QVWaveformPlot)

public:
    static constexpr uint32_t kMaxXyPoints = 32768;
    static constexpr uint64_t kZeroCrossingLookBack = 32768;

    QVOscilloscope();
    ~QVOscilloscope() override;

    bool isOfTypeIdOrInterface(jx::TypeId id) const override;
    void* queryInterface(jx::TypeId id) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void zoomAt(double zoomX, double zoomY, WidgetPoint anchor, bool flag) override;

    void setAudioSource(qva::VisualizerAudioSource* source) override;
    // The analyzer view's settings: the row tells which one changed.
    void applyOscilloscopeSettings(const OscilloscopeSettings& settings, int32_t row) override;
    void reportOscilloscopeState(OscilloscopeSettings& settings) const override;

    // The trace's vertical scale; the widget's DPI scale keeps its own overload.
    using QVWidget::setScale;
    void setScale(float value);
    void setAutoScale(bool on);
    void applyScale();
    void setTimeSpan(double seconds);
    void applyTimeSpan();
    void setTriggerMode(int32_t mode);
    void setFrozen(bool on);

    // The frame's steps (layout steps; tests call them directly).
    void updateTrace(double frameDelta);
    void updateGraticule();
    void fillXyPoints();

    OscilloscopeProcessor processor;
    PlotLayerPhosphor phosphor;
    PlotLayerGraticule graticule;
    VisualizerFeed feed;
    uint64_t xyReadPosition = 0;
    double timeSpan = 0.05;
    uint32_t timeSpanGeneration = 0;
    int32_t zoomGuard = 0;
    float scale = 1.0f;
    bool autoScale = false;
    float currentScale = 1.0f;
    float scaleTarget = 0.9f;
    float minScale = 0.0625f, maxScale = 64.0f;
    float scaleAttack = 0.05f, scaleRelease = 0.5f;
    // The ring position shown at the left end of the data range (the root
    // is given it modulo the ring length).
    uint64_t sampleOffset = 0;

private:
    void setOffset(uint64_t offset);
    void resyncPlot();
    void freezeRange();
    void unfreezeRange();
    void applySampleRate(double rate);
};

} // namespace qv
