/*
 * Holds the data, axis ranges and styles of a waveform plot and paints them from a cached set of
 * pixel columns. Setters that affect the columns mark them dirty, and the next paint with data
 * rebuilds them before drawing layers and traces. The full and visible ranges are in axis units:
 * octaves on a logarithmic axis, otherwise samples for wave data and frequencies for a spectrum.
 * Callers that have plain values go through the conversion methods. The data descriptor holds raw
 * channel pointers and the pyramid is kept by pointer, so both must outlive their use here.
 */
#include "audio_ui/waveform_plot_root.h"

#include <algorithm>
#include <cmath>

#include "audio_ui/peak_pyramid.h"
#include "render/draw_list.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {

const QVID kPlotClass("waveform-plot");
const QVID kZoomEvent("zoom");
// Floor for frequencies before they go to the logarithm, which has no finite result at zero.
constexpr double kLowestLogFrequency = 1e-8;
constexpr double kMinimumSpan = 1e-4;
constexpr double kDefaultTopFrequency = 22050.0;
constexpr double kLowestShownFrequency = 20.0;

// Such a line width is a marker and not a length: paintTraces hands it to the band builders
// without DPI scaling.
bool isUnsetLength(float v) {
    return v <= -5555.0f;
}

} // namespace

// One unit is one octave and 440 Hz lies at 5.75, so 880 Hz is 6.75 and 20 Hz about 1.29. Zero
// gives minus infinity and a negative value NaN, which is why setFullRange raises its lower end
// first.
double frequencyToOctaves(double hz) {
    return std::log2(hz / 440.0) + 5.75;
}

double octavesToFrequency(double octaves) {
    return 440.0 * std::exp2(octaves - 5.75);
}

// ---- layers ----

void PlotLayer::setEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    // A layer can be switched before it has been added and has no owner then.
    if (owner) owner->invalidate();
}

QVWaveformPlotRoot* PlotLayer::plotRoot() const {
    // addLayer is the only place that sets the owner.
    return static_cast<QVWaveformPlotRoot*>(owner);
}

// ---- the root ----

QV_CSS_TYPE_NAMED(QVWaveformPlotRoot)

QVWaveformPlotRoot::QVWaveformPlotRoot() {
    addClass(kPlotClass);
}

// Layers still in the list are deleted with the root, so a layer passed to addLayer must be
// allocated with new and must not be deleted elsewhere while it is listed.
QVWaveformPlotRoot::~QVWaveformPlotRoot() {
    layers_.deleteAll();
}

void QVWaveformPlotRoot::addLayer(PlotLayer* layer) {
    if (!layer) return;
    layer->owner = this;
    layers_.addLast(layer);
}

void QVWaveformPlotRoot::removeLayer(PlotLayer* layer) {
    if (layer) layers_.remove(layer);
}

// Used where a change alters the columns. Setters that affect just the drawing, such as
// setTraceEnabled, call invalidate alone and keep the cached columns.
void QVWaveformPlotRoot::setDirtyAndRepaint() {
    dirty_ = true;
    invalidate();
}

void QVWaveformPlotRoot::markDirty() {
    setDirtyAndRepaint();
}

void QVWaveformPlotRoot::setWrapAround(bool on) {
    wrapAround_ = on;
    dirty_ = true;
}

void QVWaveformPlotRoot::setSampleOffset(int32_t offset) {
    if (sampleOffset_ == offset) return;
    sampleOffset_ = offset;
    setDirtyAndRepaint();
}

void QVWaveformPlotRoot::setDrawMode(int32_t mode) {
    if (drawMode_ == mode) return;
    drawMode_ = mode;
    setDirtyAndRepaint();
}

void QVWaveformPlotRoot::setDecimationParameter(int32_t scanLimit) {
    if (scanLimit_ == scanLimit) return;
    scanLimit_ = scanLimit;
    setDirtyAndRepaint();
}

void QVWaveformPlotRoot::setChannelOverlay(bool allChannels) {
    if (allChannels_ == allChannels) return;
    allChannels_ = allChannels;
    setDirtyAndRepaint();
}

void QVWaveformPlotRoot::setDisplayOption(int32_t fillMode) {
    if (fillMode_ == fillMode) return;
    fillMode_ = fillMode;
    setDirtyAndRepaint();
}

void QVWaveformPlotRoot::setTraceKind(int32_t kind) {
    if (traceKind_ == kind) return;
    traceKind_ = kind;
    setDirtyAndRepaint();
}

void QVWaveformPlotRoot::setTraceEnabled(bool on) {
    if (traceEnabled_ == on) return;
    traceEnabled_ = on;
    invalidate();
}

void QVWaveformPlotRoot::setLineWidth(float width) {
    if (lineWidth_ == width) return;
    lineWidth_ = width;
    setDirtyAndRepaint();
}

void QVWaveformPlotRoot::setBottomInset(int32_t inset) {
    inset = std::max(inset, 0);
    if (bottomInset_ == inset) return;
    // The inset changes the height of the plot but not its width, so the columns remain valid.
    bottomInset_ = inset;
    invalidate();
}

void QVWaveformPlotRoot::setValueTransform(ValueTransform transform) {
    transform_ = std::move(transform);
    setDirtyAndRepaint();
}

void QVWaveformPlotRoot::setRangeY(float vmin, float vmax) {
    if (vmin_ == vmin && vmax_ == vmax) return;
    vmin_ = vmin;
    vmax_ = vmax;
    // The limits enter the columns through applyTraceFill, so they have to be rebuilt as well.
    dirty_ = true;
}

void QVWaveformPlotRoot::setRangeX(double lo, double hi) {
    const AxisRange r{lo, hi};
    if (r == visible_) return;
    visible_ = r;
    setDirtyAndRepaint();
}

// Takes plain values, such as frequencies, and converts them to axis units, whereas setRangeX
// expects axis units already.
void QVWaveformPlotRoot::setVisibleValueRange(double lo, double hi) {
    if (logarithmic_) {
        lo = frequencyToOctaves(lo);
        hi = frequencyToOctaves(hi);
    }
    setRangeX(lo, hi);
}

// Moves the view and keeps its span, so the zoom is unchanged. The start is not limited to the
// full range here.
void QVWaveformPlotRoot::setVisibleStart(double x) {
    if (x == visible_.lo) return;
    const double span = visible_.hi - visible_.lo;
    visible_ = {x, x + span};
    setDirtyAndRepaint();
}

void QVWaveformPlotRoot::setFullRange(double lo, double hi) {
    lo = std::max(lo, logarithmic_ ? kLowestLogFrequency : 0.0);
    // Keeps the range from being empty or reversed, since its span is used as a divisor: 20 to 20
    // becomes 20 to 20.0001. This happens before the conversion, while both ends are still plain
    // values.
    hi = std::max(hi, lo + kMinimumSpan);
    if (logarithmic_) {
        lo = frequencyToOctaves(lo);
        hi = frequencyToOctaves(hi);
    }
    full_ = {lo, hi};
    dirty_ = true;
}

void QVWaveformPlotRoot::setLogFrequency(bool on) {
    if (logarithmic_ == on) return;
    logarithmic_ = on;
    dirty_ = true;
    if (spectral_ && on) {
        // A top of 1 or less, or a range that is empty, reversed or NaN, is replaced by the
        // default band.
        if (frequencies_.hi <= 1.0 || !(frequencies_.lo < frequencies_.hi))
            frequencies_ = {0.0, kDefaultTopFrequency};
        // The axis normally begins at 20 Hz or at the data's own lower end if that is higher: 0 to
        // 22050 Hz becomes about 1.29 to 11.40 octaves. If the top is itself at or below 20 Hz,
        // the start is put just under it so that the lower end stays below the upper.
        const double below = frequencies_.hi - kLowestLogFrequency;
        const double lower =
            below < kLowestShownFrequency ? below : std::max(frequencies_.lo, kLowestShownFrequency);
        full_ = {frequencyToOctaves(lower), frequencyToOctaves(frequencies_.hi)};
    } else if (spectral_) {
        full_ = frequencies_;
    } else if (on) {
        frequencies_ = {0.0, kDefaultTopFrequency};
        full_ = {frequencyToOctaves(kLowestShownFrequency), frequencyToOctaves(kDefaultTopFrequency)};
    } else {
        full_ = {0.0, double(data_.length)};
    }
    // The old view was in the units of the other axis, so the whole range is shown again.
    visible_ = full_;
    invalidate();
}

// ---- data ----

void QVWaveformPlotRoot::applyData(const PlotDataDescriptor& data, const PeakPyramid* peaks, bool resetView,
                                   AxisRange range) {
    // Read before data_ is replaced, to tell below whether the length has changed.
    const uint32_t oldLength = data_.length;
    peaks_ = peaks;
    lastColumnCount_ = 0;
    dirty_ = true;
    data_ = data;
    const double fullSpan = full_.hi - full_.lo;
    // Shows the whole new range when asked to, when there are no data, or when the old full range
    // has no span to scale from.
    if (resetView || data.length == 0 || !(fullSpan > 0)) {
        full_ = visible_ = range;
    } else {
        if (data.length != oldLength) {
            auto rescale = [&](double v) {
                // Keeps the same fraction of the data in view: 250 to 500 of 1000 samples becomes
                // 500 to 1000 of 2000. It reads the old full_, so full_ may be replaced only
                // afterwards. With an unchanged length the view stays exactly as it was.
                return range.lo + (range.hi - range.lo) * (v - full_.lo) / fullSpan;
            };
            visible_ = {rescale(visible_.lo), rescale(visible_.hi)};
        }
        full_ = range;
    }
    invalidate();
}

void QVWaveformPlotRoot::setWaveData(const PlotDataDescriptor& data, const PeakPyramid* peaks,
                                     bool resetView) {
    // A view left from a spectrum is in frequencies and has no meaning for samples.
    if (spectral_) resetView = true;
    spectral_ = false;
    AxisRange range{0.0, double(data.length)};
    if (logarithmic_) {
        // Time-domain data on the logarithmic axis show the audible octaves,
        // as turning the axis on does.
        frequencies_ = {0.0, kDefaultTopFrequency};
        range = {frequencyToOctaves(kLowestShownFrequency), frequencyToOctaves(kDefaultTopFrequency)};
    }
    // An unusable pyramid is dropped here, so rebuildColumns then works from the raw samples.
    applyData(data, peaks && peaks->usable() ? peaks : nullptr, resetView, range);
}

void QVWaveformPlotRoot::setSpectrumData(const PlotDataDescriptor& data, bool resetView,
                                         AxisRange frequencies, AxisRange initial) {
    if (!spectral_) {
        spectral_ = true;
        resetView = true;
    }
    frequencies_ = frequencies;
    if (logarithmic_) initial = {frequencyToOctaves(initial.lo), frequencyToOctaves(initial.hi)};
    applyData(data, nullptr, resetView, initial);
}

// ---- coordinates ----

double QVWaveformPlotRoot::valueToPixelX(double x, const jx::Rect& r) const {
    const double v = logarithmic_ ? frequencyToOctaves(x) : x;
    const double span = visible_.hi - visible_.lo;
    if (!(span > 0)) return 0.0;
    // With 100 to 300 visible on a linear axis across 400 pixels that start at 10, the value 200
    // lands at 210.
    return r.x + (v - visible_.lo) * r.width / span;
}

double QVWaveformPlotRoot::pixelToValueXInRect(int32_t px, const jx::Rect& r) const {
    double v = visible_.lo;
    if (r.width > 0) v += (visible_.hi - visible_.lo) * double(px - r.x) / double(r.width);
    return logarithmic_ ? octavesToFrequency(v) : v;
}

double QVWaveformPlotRoot::pixelToValueX(int32_t px) const {
    return pixelToValueXInRect(px, getContentRect());
}

AxisRange QVWaveformPlotRoot::axisRangeToValues(double lo, double hi) const {
    if (!logarithmic_) return {lo, hi};
    return {octavesToFrequency(lo), octavesToFrequency(hi)};
}

// Fractional index into the data for a frequency: with 1024 values over 0 to 22050 Hz, 11025 Hz
// gives 512. For wave data on a linear axis the position already is a sample index and is returned
// as it is.
double QVWaveformPlotRoot::frequencyToBin(double x) const {
    if (!spectral_ && !logarithmic_) return x;
    const double span = frequencies_.hi - frequencies_.lo;
    if (!(span > 0)) return 0.0;
    return (x - frequencies_.lo) * double(data_.length) / span;
}

jx::Rect QVWaveformPlotRoot::getPlotRect() const {
    jx::Rect r = getContentRect();
    int32_t inset = bottomInset_;
    if (inset != 0 && getDpi().to != 96) inset = getDpi().scaleLength(inset);
    // Leaves at least one row: an inset of 150 in a height of 100 is cut to 99. A height of zero
    // makes the inset negative, and the rectangle then stays as it is.
    inset = std::min(inset, r.height - 1);
    if (inset > 0) r.height -= inset;
    return r;
}

double QVWaveformPlotRoot::valueToPixelY(double value) const {
    const double range = double(vmax_) - double(vmin_);
    if (!(range > 0)) return 0.0;
    const jx::Rect r = getPlotRect();
    // Pixels grow downwards, so vmin lies on the bottom edge and vmax on the top. For -1 to 1 over
    // 200 rows starting at 0, the value 0 is at 100.
    return r.y + r.height - (value - vmin_) * r.height / range;
}

double QVWaveformPlotRoot::pixelToValueY(int32_t py) const {
    const jx::Rect r = getPlotRect();
    if (r.height <= 0) return vmin_;
    return vmin_ + (double(vmax_) - double(vmin_)) * double(r.y + r.height - py) / double(r.height);
}

// The floor on the visible span avoids a division by zero when the view has collapsed.
double QVWaveformPlotRoot::getZoom() const {
    return (full_.hi - full_.lo) / std::max(1e-10, visible_.hi - visible_.lo);
}

ZoomInfo QVWaveformPlotRoot::getZoomInfo() {
    ZoomInfo z;
    z.xMin = 1.0;
    if (logarithmic_) {
        z.xMax = 24.0;
    } else {
        const double d = double(getDpi().scaleLength(25));
        // At the highest zoom one axis unit takes 25 scaled pixels: 44100 samples on 1000 pixels
        // at scale 1 leave 40 in view, a zoom of 1102.5. Short data can bring the result below 1.
        z.xMax = (full_.hi - full_.lo) / (std::max(5.0, double(getContentRect().width)) / d);
    }
    z.xZoom = getZoom();
    z.yMin = z.yMax = z.yZoom = 1.0;
    z.uniform = 0;
    return z;
}

void QVWaveformPlotRoot::zoomAt(double zoomX, double, WidgetPoint anchor, bool) {
    const ZoomInfo info = getZoomInfo();
    double z = zoomX;
    if (!std::isfinite(z)) return;
    if (z > info.xMax) z = info.xMax;
    // Applied after the upper limit so that the minimum wins where xMax is below 1: ten samples on
    // 1000 pixels give an xMax of 0.25, and the zoom becomes 1.
    if (z < info.xMin) z = info.xMin;
    // An unchanged zoom ends here, without a zoom event.
    if (z == getZoom()) return;
    // Before the first layout, or collapsed, there is no width to place the
    // anchor in: the lower end stays.
    const double width = double(getContentRect().width);
    double f = width > 0 ? double(anchor.x) / width : 0.0;
    f = std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
    const double span = (full_.hi - full_.lo) / z;
    // t is the axis position under the anchor and keeps its relative place f. From 0 to 1000 with
    // zoom 4 and f = 0.5, t is 500, the new span 250 and the view 375 to 625. A view that would
    // pass one end of the full range is moved back inside with its span intact.
    const double t = visible_.lo + f * (visible_.hi - visible_.lo);
    AxisRange r{t - f * span, 0.0};
    if (r.lo < full_.lo) {
        r = {full_.lo, full_.lo + span};
    } else {
        r.hi = t + (1.0 - f) * span;
        if (r.hi > full_.hi) r = {full_.hi - span, full_.hi};
    }
    r.lo = std::clamp(r.lo, full_.lo, std::max(full_.lo, full_.hi));
    r.hi = std::clamp(r.hi, full_.lo, std::max(full_.lo, full_.hi));
    if (!(r == visible_)) {
        visible_ = r;
        setDirtyAndRepaint();
    }
    // Tells the enclosing frame to bring its scroll state, ruler and slider up to date; it is sent
    // even if the range came out the same.
    WidgetEvent e(kEventCustom);
    e.refId = kZoomEvent.value;
    invokeEvent(this, e);
}

// ---- layout and style ----

WidgetPoint QVWaveformPlotRoot::getChildTranslation() const {
    if (!parent) return {};
    const ScrollInfo s = parent->getScrollInfo();
    return {int32_t(-s.x), int32_t(-s.y)};
}

void QVWaveformPlotRoot::layoutChildren(LayoutPassContext&, bool, bool) {
    if (getContentRect().width != lastColumnCount_) dirty_ = true;
}

void QVWaveformPlotRoot::followTraceStyles() {
    auto follow = [this](TraceStyle& style, const char* name) {
        const uint32_t c = getStyleLength(name, style.fillTopColour);
        // Colours set by code survive as long as the style's follow flag is off. Otherwise the one
        // style colour is used for both fills and both edges.
        if (!style.coloursFollowStyle) return;
        style.fillTopColour = style.fillBottomColour = c;
        style.upperEdgeColour = style.lowerEdgeColour = c;
    };
    follow(leftStyle, "--waveform-left");
    follow(rightStyle, "--waveform-right");
}

void QVWaveformPlotRoot::onContentRectChanged(const jx::Rect& oldContentRect) {
    QVWidget::onContentRectChanged(oldContentRect);
    followTraceStyles();
    for (PlotLayer* l = layers_.first(); l; l = jx::LinkOf<PlotLayer>::elementOf(l->next))
        l->invalidateCache();
}

bool QVWaveformPlotRoot::onComputedStyleChanged(const css::ComputedStyle* style) {
    const bool changed = QVWidget::onComputedStyleChanged(style);
    followTraceStyles();
    // Raised before the layers are notified, so a layer that reads the generation in its hook gets
    // the new number.
    ++styleGeneration_;
    for (PlotLayer* l = layers_.first(); l; l = jx::LinkOf<PlotLayer>::elementOf(l->next))
        l->onStyleChanged();
    invalidate();
    return changed;
}

// ---- painting ----

PositionMapping QVWaveformPlotRoot::builtInMapping() const {
    const double lowest = frequencies_.lo, span = frequencies_.hi - frequencies_.lo;
    const double length = double(data_.length);
    const bool log = logarithmic_;
    // Captures copies of the values, not the root, so a mapping goes on with the range and length
    // it was made from. With 1024 values over 0 to 22050 Hz, axis position 5.75 is 440 Hz and
    // sample position 20.43.
    return [lowest, span, length, log](double x) {
        if (!(span > 0)) return 0.0;
        const double hz = log ? octavesToFrequency(x) : x;
        return (hz - lowest) * length / span;
    };
}

void QVWaveformPlotRoot::rebuildColumns(const jx::Rect& content) {
    const int32_t n = std::max(content.width, 0);
    lastColumnCount_ = n;
    const uint32_t channels = std::min<uint32_t>(data_.channelCount, 2);
    for (uint32_t c = 0; c < 2; ++c) {
        if (c < channels)
            columns_[c].resize(size_t(n));
        else
            columns_[c].clear();
    }
    SampleRange range{visible_.lo, visible_.hi};
    PositionMapping mapping;
    // A custom mapping takes precedence, and the sample offset is then not applied. The offset
    // counts only for wave data on a linear axis; the other cases go through the built-in mapping.
    if (customMapping) {
        mapping = customMapping;
    } else if (!spectral_ && !logarithmic_) {
        range.start += sampleOffset_;
        range.end += sampleOffset_;
    } else {
        mapping = builtInMapping();
    }
    const PositionMapping* m = mapping ? &mapping : nullptr;
    // The pyramid route takes no wrap flag, so wrapAround_ has an effect only when the columns
    // come from raw samples.
    if (peaks_)
        decimateChannelsFromPeaks(data_, *peaks_, range, columns_[0], columns_[1], drawMode_, scanLimit_, m);
    else
        decimateChannels(data_, range, columns_[0], columns_[1], wrapAround_, drawMode_, scanLimit_, m);
    // Runs before the fill, because the fill works with vmin_ and vmax_ and these are compared
    // with transformed values. x is the axis position at the left of the column, in octaves on a
    // logarithmic axis.
    if (transform_) {
        const double step = (visible_.hi - visible_.lo) / std::max(n, 1);
        for (PixelColumns& cols : columns_) {
            double x = visible_.lo;
            for (PixelColumn& col : cols) {
                col.first = transform_(x, col.first);
                col.second = transform_(x, col.second);
                x += step;
            }
        }
    }
    for (uint32_t c = 0; c < channels; ++c) applyTraceFill(fillMode_, columns_[c], vmin_, vmax_);
}

void QVWaveformPlotRoot::paintLayers(DrawList& painter, const jx::Rect& plot, bool over) {
    // The next link is read after the layer's paint call returns, so a layer must not remove or
    // delete itself while painting.
    for (PlotLayer* l = layers_.first(); l; l = jx::LinkOf<PlotLayer>::elementOf(l->next)) {
        if (!l->enabled) continue;
        if (over)
            l->paintOver(painter, plot);
        else
            l->paintUnder(painter, plot);
    }
}

void QVWaveformPlotRoot::drawTrace(DrawList& painter, const jx::Rect& r, int channel, float penWidth) {
    const PixelColumns& cols = columns_[channel];
    const TraceStyle& style = channel == 0 ? leftStyle : rightStyle;
    // A channel the data do not have has an empty vector, which makes the count zero.
    const int32_t n = std::min<int32_t>(lastColumnCount_, int32_t(cols.size()));
    switch (traceKind_) {
    case kTracePlain:
        return columnsToPixels(painter, r, vmin_, vmax_, cols.data(), n, style);
    case kTraceDilated:
        return buildDilatedBand(painter, r, vmin_, vmax_, cols.data(), n, penWidth, style);
    case kTraceCentreLine:
        return buildCentreLineBand(painter, r, vmin_, vmax_, cols.data(), n, penWidth, style);
    default:
        return;
    }
}

void QVWaveformPlotRoot::paintTraces(DrawList& painter, const jx::Rect& plot) {
    float pen = lineWidth_;
    if (!isUnsetLength(pen) && pen != 0.0f && getDpi().to != 96) pen = getDpi().scaleLengthF(pen);
    const uint32_t channels = std::min<uint32_t>(data_.channelCount, 2);
    if (splitLanes && channels > 1) {
        const int32_t upper = plot.height / 2;
        drawTrace(painter, {plot.x, plot.y, plot.width, upper}, 0, pen);
        // The lower lane takes the odd row: a height of 101 is split into 50 and 51.
        drawTrace(painter, {plot.x, plot.y + upper, plot.width, plot.height - upper}, 1, pen);
    } else if (allChannels_) {
        for (uint32_t c = 0; c < channels; ++c) drawTrace(painter, plot, int(c), pen);
    } else if (channels > 0) {
        drawTrace(painter, plot, 0, pen);
    }
}

void QVWaveformPlotRoot::updateColumns() {
    const jx::Rect content = getContentRect();
    // Repaints that change neither the data, the range nor the width reuse the cached columns.
    if (!dirty_ && content.width == lastColumnCount_) return;
    rebuildColumns(content);
    dirty_ = false;
}

void QVWaveformPlotRoot::onPaint(DrawList& painter, PaintProps&) {
    const jx::Rect plot = getPlotRect();
    // Without data the layers are still painted, clipped to the plot area, and the columns are
    // left alone.
    if (data_.length == 0) {
        if (layers_.isEmpty()) return;
        for (bool over : {false, true}) {
            painter.save();
            painter.clipRectInt(plot);
            paintLayers(painter, plot, over);
            painter.restore();
        }
        return;
    }
    // Comes before the layers, so one that reads the columns finds them current.
    updateColumns();
    const jx::Rect content = getContentRect();
    painter.save();
    // Layers may draw into the bottom inset, while the traces are held to the plot area by the
    // inner clip.
    painter.clipRectInt(content);
    paintLayers(painter, plot, false);
    painter.save();
    painter.clipRectInt(plot);
    if (traceEnabled_) paintTraces(painter, plot);
    painter.restore();
    paintLayers(painter, plot, true);
    painter.restore();
}

} // namespace qv
