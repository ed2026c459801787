#pragma once
// QVWaveformPlotRoot: draws one or two channels of samples or spectral bins
// into its content rectangle, one decimated column per device pixel. It
// keeps a full and a visible range on a linear axis (samples or Hz) or on a
// logarithmic one (octaves above 8.1758 Hz), a vertical value range, layers
// painted under and over the trace, and a cache of columns rebuilt only
// when the data, the ranges or the width change.
#include <cstdint>
#include <functional>
#include <memory>

#include "audio_ui/waveform_decimation.h"
#include "audio_ui/waveform_trace.h"
#include "base/link_list.h"
#include "base/typed_object.h"
#include "ui/core/widget.h"

namespace qv {

class PeakPyramid;
class QVWaveformPlotRoot;

// Something painted under or over the trace, owned by the root once added.
class PlotLayer : public jx::TypedObject, public jx::LinkOf<PlotLayer> {
    QVOBJECT(PlotLayer, jx::TypedObject)

public:
    PlotLayer() = default;
    ~PlotLayer() override = default;
    // Drops cached resources (the plot's size or colours changed).
    virtual void invalidateCache() {}
    // The owner's style was resolved again: cached fonts and colours go.
    virtual void onStyleChanged() {}
    virtual void paintUnder(DrawList& /*list*/, const jx::Rect& /*plotRect*/) {}
    virtual void paintOver(DrawList& /*list*/, const jx::Rect& /*plotRect*/) {}

    void setEnabled(bool on);
    bool isEnabled() const { return enabled; }
    // The plot root the layer was added to, or null.
    QVWaveformPlotRoot* plotRoot() const;

    QVWidget* owner = nullptr;
    bool enabled = true;
};

struct AxisRange {
    double lo = 0.0;
    double hi = 0.0;
    friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

// Octave units of the logarithmic axis: log2(f / 440) + 5.75, and back.
double frequencyToOctaves(double hz);
double octavesToFrequency(double octaves);

class QVWaveformPlotRoot : public QVWidget {
    QVOBJECT(QVWaveformPlotRoot, QVWidget)

public:
    using ValueTransform = std::function<float(double x, float value)>;

    QVWaveformPlotRoot();
    ~QVWaveformPlotRoot() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    // Re-reads the trace colours and tells every layer.
    bool onComputedStyleChanged(const css::ComputedStyle* style) override;
    WidgetPoint getChildTranslation() const override;
    ZoomInfo getZoomInfo() override;
    void zoomAt(double zoomX, double zoomY, WidgetPoint anchor, bool flag) override;

    // ---- layers ----
    void addLayer(PlotLayer* layer);
    void removeLayer(PlotLayer* layer);
    jx::LinkListOf<PlotLayer>& layers() { return layers_; }

    // ---- settings ----
    void markDirty();
    bool isDirty() const { return dirty_; }
    void setWrapAround(bool on);
    void setSampleOffset(int32_t offset);
    void setDrawMode(int32_t mode);
    void setDecimationParameter(int32_t scanLimit);
    void setChannelOverlay(bool allChannels);
    void setDisplayOption(int32_t fillMode);
    void setTraceKind(int32_t kind);
    void setTraceEnabled(bool on);
    void setLineWidth(float width);
    void setBottomInset(int32_t inset);
    void setValueTransform(ValueTransform transform);
    void setRangeY(float vmin, float vmax);
    void setRangeX(double lo, double hi);
    void setVisibleValueRange(double lo, double hi);
    void setVisibleStart(double x);
    void setFullRange(double lo, double hi);
    void setLogFrequency(bool on);

    // ---- data ----
    // A pyramid whose levels do not hold a block per channel is not kept.
    void setWaveData(const PlotDataDescriptor& data, const PeakPyramid* peaks, bool resetView);
    void setSpectrumData(const PlotDataDescriptor& data, bool resetView, AxisRange frequencies,
                         AxisRange initial);

    // ---- coordinates ----
    double valueToPixelX(double x, const jx::Rect& r) const;
    double pixelToValueX(int32_t px) const;
    double pixelToValueXInRect(int32_t px, const jx::Rect& r) const;
    AxisRange axisRangeToValues(double lo, double hi) const;
    double frequencyToBin(double x) const;
    double valueToPixelY(double value) const;
    double pixelToValueY(int32_t py) const;
    jx::Rect getPlotRect() const;
    double getZoom() const;
    // Rebuilds the columns now when the data, a range or the width changed
    // (a layer that draws from them before the paint).
    void updateColumns();

    // ---- state ----
    const AxisRange& visibleRange() const { return visible_; }
    const AxisRange& fullRange() const { return full_; }
    const AxisRange& frequencyRange() const { return frequencies_; }
    float valueMin() const { return vmin_; }
    float valueMax() const { return vmax_; }
    bool isSpectral() const { return spectral_; }
    bool isLogarithmic() const { return logarithmic_; }
    const PlotDataDescriptor& data() const { return data_; }
    const PeakPyramid* peaks() const { return peaks_; }
    const PixelColumns& columns(int channel) const { return columns_[channel & 1]; }
    int32_t lastColumnCount() const { return lastColumnCount_; }
    int32_t traceKind() const { return traceKind_; }
    bool isTraceEnabled() const { return traceEnabled_; }
    int32_t fillMode() const { return fillMode_; }
    // Grows by one whenever the root's style is resolved again (0 before).
    uint32_t styleGeneration() const { return styleGeneration_; }

    TraceStyle leftStyle;
    TraceStyle rightStyle;
    // Set directly by an owner that needs them.
    PositionMapping customMapping;
    bool splitLanes = false;

private:
    void applyData(const PlotDataDescriptor& data, const PeakPyramid* peaks, bool resetView, AxisRange range);
    void rebuildColumns(const jx::Rect& content);
    PositionMapping builtInMapping() const;
    void paintLayers(DrawList& painter, const jx::Rect& plot, bool over);
    void paintTraces(DrawList& painter, const jx::Rect& plot);
    void drawTrace(DrawList& painter, const jx::Rect& r, int channel, float penWidth);
    void setDirtyAndRepaint();
    void followTraceStyles();

    int32_t traceKind_ = kTracePlain;
    int32_t fillMode_ = kFillToNone;
    bool traceEnabled_ = true;
    float lineWidth_ = 1.0f;
    int32_t bottomInset_ = 0;
    uint32_t styleGeneration_ = 0;
    ValueTransform transform_;
    PixelColumns columns_[2];
    jx::LinkListOf<PlotLayer> layers_;
    AxisRange visible_;
    AxisRange full_;
    AxisRange frequencies_{0.0, 22050.0};
    float vmin_ = -1.0f;
    float vmax_ = 1.0f;
    const PeakPyramid* peaks_ = nullptr;
    PlotDataDescriptor data_;
    bool allChannels_ = false;
    int32_t scanLimit_ = 40;
    int32_t lastColumnCount_ = 0;
    int32_t sampleOffset_ = 0;
    int32_t drawMode_ = kDrawModeLinear;
    bool dirty_ = true;
    bool logarithmic_ = false;
    bool spectral_ = false;
    bool wrapAround_ = false;
};

} // namespace qv
