#pragma once
// QVWaveformPlot: the zoomable, scrollable frame around a waveform plot
// root. Its scrolled content is a virtual width (zoom x visible width); the
// horizontal scroll position, a ruler along the top and a zoom slider in the
// scroll-bar row follow the root's visible range. Wheel, two-finger
// gestures, the slider and ruler drags zoom and scroll it. The analyzer
// views derive from it.
#include <cstdint>

#include "audio_ui/waveform_plot_root.h"
#include "ui/core/touch_input.h"
#include "ui/widgets/ruler.h"
#include "ui/widgets/scroll_container.h"
#include "ui/widgets/slider.h"

namespace qv {

class IAudioVisualizer;

class QVWaveformPlot : public QVScrollContainerBase {
    QVOBJECT(QVWaveformPlot, QVScrollContainerBase)

public:
    enum : int32_t { kRulerNone = 0, kRulerAbove = 1, kRulerOverlaid = 2 };

    QVWaveformPlot();
    ~QVWaveformPlot() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onResized(WidgetSize oldSize) override;
    void onScrollChanged(WidgetPoint oldScroll) override;
    ZoomInfo getZoomInfo() override { return root.getZoomInfo(); }
    QVWidget* getContentRoot() override { return &content; }
    bool calculateScrolledContentSize(PreferredSize& out, AvailableSize available, WidgetSize& cap) override;
    WidgetSize getScrolledContentSize() override { return getScrollExtent(); }
    void applyZoom(double zoomX, double zoomY, WidgetPoint anchor, bool flag, bool& changed) override;
    void placeScrolledContent(const jx::Rect& rect) override;
    // The base limits; none across while not scrollable.
    void updateScrollLimits(int32_t contentWidth, int32_t contentHeight) override;

    void setWaveData(const PlotDataDescriptor& data, const PeakPyramid* peaks, bool resetView);
    void setSpectrumData(const PlotDataDescriptor& data, bool resetView, AxisRange frequencies,
                         AxisRange initial);
    void setLogFrequency(bool on);
    void setRangeY(float vmin, float vmax);
    void setRulerMode(int32_t mode);
    int32_t getRulerMode() const { return rulerMode_; }
    void setScrollable(bool on);
    bool isScrollable() const { return scrollable_; }
    void setSampleRate(double rate) { sampleRate_ = rate; }
    double getSampleRate() const { return sampleRate_; }

    // The view's visualizer interface when it has one; null for null.
    static IAudioVisualizer* asAudioVisualizer(QVWaveformPlot* plot);

    // {round(zoomed width), root height}.
    WidgetSize getScrollExtent() const;
    double zoomedWidth() const;
    void updateScrollExtent();
    void syncRuler();
    void syncZoomSlider();

    QVWidget content;
    QVWaveformPlotRoot root;
    QVSlider zoomSlider;
    QVRuler ruler;
    TouchGestureDecoder gestures;

private:
    // The steps that bring scroll state, ruler and slider after the root.
    void resyncAll();
    void refreshLimits();
    void placeRootAndRuler();

    int32_t rulerMode_ = kRulerAbove;
    double sampleRate_ = 44100.0;
    bool layoutDone_ = false;
    bool scrollable_ = true;
};

// A ruler value in Hz: octave units and note numbers on a logarithmic
// ruler are converted; anything else is returned unchanged.
double rulerValueToFrequency(const QVRuler& ruler, double value);

} // namespace qv
