/*
 * Keeps the scroll position, ruler and zoom slider in step with the visible range held by the plot
 * root. Input goes the other way: a scroll, slider move, ruler drag or zoom first changes the
 * root's range, and the other controls are then derived from it again, mostly through resyncAll.
 * Scroll positions are pixels of a virtual width, while the root works in axis units, so the
 * scroll handlers convert between the two. Layout has to place the root before the resync, because
 * its width enters every scroll and zoom figure.
 */
#include "audio_ui/waveform_plot.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "audio_ui/audio_visualizer.h"
#include "base/log_scale.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {

// Has to be the same name as in the root's file, where zoomAt puts this id into the event that
// onEvent recognises here.
const QVID kZoomEvent("zoom");
const QVID kBarRowClass("window-background");
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;
constexpr int32_t kRulerHeight = 20;
constexpr int32_t kMaxContentLength = 10000;

ScrollAxisOptions axisWith(ScrollbarMode mode) {
    ScrollAxisOptions o;
    o.scrollbar = mode;
    o.adaptContent = AdaptContent::None;
    return o;
}

// Rounds a length to a non-negative 32-bit value. The negated comparison also sends NaN to 0, and
// the upper bound is tested before llround because a result that does not fit must not be
// converted.
int32_t saturatedRound(double v) {
    if (!(v > 0)) return 0;
    return v >= double(INT32_MAX) ? INT32_MAX : int32_t(std::llround(v));
}

} // namespace

// Octave value 5.75 and note 69 both stand for 440 Hz; 6.75 and note 81 give 880 Hz. The octave
// formula has to agree with octavesToFrequency of the root, or a ruler drag on a logarithmic axis
// would land on another range than the one shown.
double rulerValueToFrequency(const QVRuler& ruler, double value) {
    if (!ruler.getLogarithmic()) return value;
    if (ruler.getType() == RulerType::Frequency) return 440.0 * std::exp2(value - 5.75);
    if (ruler.getType() == RulerType::MidiNote) return 440.0 * std::exp2((value - 69.0) / 12.0);
    return value;
}

QV_CSS_TYPE_NAMED(QVWaveformPlot)

QVWaveformPlot::QVWaveformPlot() {
    root.setGravity(kAllSides);
    zoomSlider.setAxis(0);
    // The slider holds a place from 0 to 1 on a logarithmic zoom scale, not the zoom itself;
    // syncZoomSlider and onEvent convert in opposite directions.
    zoomSlider.setRange({0.0, 1.0});
    LayoutParams sliderSize;
    sliderSize.minWidth = 15;
    sliderSize.prefWidth = 100;
    sliderSize.minHeight = 15;
    sliderSize.prefHeight = 15;
    zoomSlider.setLayoutParams(sliderSize);
    zoomSlider.setGravity(kGravityRight);
    hBarBox.insertChild(&zoomSlider, 0, nullptr, 0);
    hBarBox.addClass(kBarRowClass);
    hBarBox.setPadding(0, 0, int16_t(getDpi().scaleLength(5)), 0);
    root.setRect(content.getContentRect());
    content.insertChild(&root, 0, nullptr, 0);
    LayoutParams rulerSize;
    rulerSize.minHeight = rulerSize.prefHeight = rulerSize.maxHeight = kRulerHeight;
    ruler.setLayoutParams(rulerSize);
    content.insertChild(&ruler, 0, nullptr, 0);
    contentRoot = &content;
    insertChild(&content, 0, nullptr, 0);
    setScrollAxisX(axisWith(ScrollbarMode::On));
    setScrollAxisY(axisWith(ScrollbarMode::Off));
    wheelMode = WheelScrolling::Flip;
    gestures.setTarget(this);
}

QVWaveformPlot::~QVWaveformPlot() {
    // The child widgets are members and are destroyed before the base class destructor runs, so
    // they are detached here first. The parent tests leave alone a widget that has since been
    // moved to another parent.
    gestures.setTarget(nullptr);
    if (zoomSlider.parent == &hBarBox) hBarBox.removeChild(&zoomSlider, 0);
    if (ruler.parent == &content) content.removeChild(&ruler, 0);
    if (root.parent == &content) content.removeChild(&root, 0);
    if (content.parent == this) removeChild(&content, 0);
    contentRoot = nullptr;
}

IAudioVisualizer* QVWaveformPlot::asAudioVisualizer(QVWaveformPlot* plot) {
    return queryAudioVisualizer(plot);
}

// ---- the virtual width ----

double QVWaveformPlot::zoomedWidth() const {
    // Counts a root without width as one pixel wide, so the result does not drop to zero before
    // the first layout. Zoom 4 on 500 visible pixels gives 2000.
    return root.getZoom() * double(std::max(1, root.getContentRect().width));
}

WidgetSize QVWaveformPlot::getScrollExtent() const {
    return {saturatedRound(zoomedWidth()), root.getRect().height};
}

bool QVWaveformPlot::calculateScrolledContentSize(PreferredSize& out, AvailableSize, WidgetSize&) {
    const WidgetSize extent = getScrollExtent();
    out = {1, std::max(1, extent.width), kMaxContentLength, 1, extent.height, kMaxContentLength, 0};
    return true;
}

// Derives the horizontal scroll state from the root's visible range. With a full range of 0 to
// 1000, 250 to 500 visible and a 500 pixel root, the virtual width is 2000, the position 500 and
// the maximum 1500. These figures are 64-bit, whereas getScrollExtent saturates at 32 bits.
void QVWaveformPlot::updateScrollExtent() {
    const int64_t W = std::llround(std::min(zoomedWidth(), 1e15));
    const AxisRange& full = root.fullRange();
    const double span = full.hi - full.lo;
    // Reset before the early returns, so an empty range or a frame that does not scroll ends up
    // with the default state instead of old values.
    info_ = ScrollInfo{};
    if (!(span > 0) || W < 1) return;
    if (!scrollable_) return;
    const double position = (root.visibleRange().lo - full.lo) / span * double(W);
    info_.xMax = std::max<int64_t>(0, W - root.getContentRect().width);
    info_.x = std::isfinite(position) ? std::llround(std::clamp(position, -1e15, 1e15)) : 0;
}

void QVWaveformPlot::updateScrollLimits(int32_t contentWidth, int32_t contentHeight) {
    QVScrollContainerBase::updateScrollLimits(contentWidth, contentHeight);
    if (scrollable_) return;
    // Has to follow the base call, whose limits it replaces.
    info_.xMin = info_.xMax = info_.x = 0;
}

void QVWaveformPlot::refreshLimits() {
    const WidgetSize extent = getScrollExtent();
    updateScrollLimits(extent.width, extent.height);
    updateScrollBars();
}

void QVWaveformPlot::syncRuler() {
    const ZoomInfo z = root.getZoomInfo();
    if (ruler.getMaxZoom() != std::max(1.0, z.xMax)) {
        ruler.setMaxZoom(z.xMax);
        ruler.invalidate();
    }
    const AxisRange& v = root.visibleRange();
    const AxisRange& f = root.fullRange();
    if (root.isSpectral()) {
        const AxisRange vh = root.axisRangeToValues(v.lo, v.hi), fh = root.axisRangeToValues(f.lo, f.hi);
        ruler.setVisibleRange({vh.lo, vh.hi}, {fh.lo, fh.hi});
    } else {
        // The root counts samples and the ruler gets seconds: 22050 samples at a rate of 44100 are
        // 0.5. Without a positive rate the sample numbers are passed on undivided.
        const double r = sampleRate_ > 0 ? sampleRate_ : 1.0;
        ruler.setVisibleRangeClamped({v.lo / r, v.hi / r}, {f.lo / r, f.hi / r}, false);
    }
}

void QVWaveformPlot::syncZoomSlider() {
    const ZoomInfo z = root.getZoomInfo();
    WidgetBatchScope quiet(this);
    zoomSlider.setValue(jx::mapLogScale({z.xMin, z.xMax}, z.xZoom), false);
}

// The order matters: updateScrollExtent replaces info_ as a whole, so the limits are refreshed
// after it.
void QVWaveformPlot::resyncAll() {
    updateScrollExtent();
    syncRuler();
    refreshLimits();
    syncZoomSlider();
}

// ---- operations ----

void QVWaveformPlot::setWaveData(const PlotDataDescriptor& data, const PeakPyramid* peaks, bool resetView) {
    WidgetBatchScope batch(this);
    root.setWaveData(data, peaks, resetView);
    resyncAll();
}

void QVWaveformPlot::setSpectrumData(const PlotDataDescriptor& data, bool resetView, AxisRange frequencies,
                                     AxisRange initial) {
    WidgetBatchScope batch(this);
    root.setSpectrumData(data, resetView, frequencies, initial);
    resyncAll();
}

void QVWaveformPlot::setLogFrequency(bool on) {
    WidgetBatchScope batch(this);
    // The root goes first because switching the axis replaces its full and visible range, which
    // the steps below read.
    root.setLogFrequency(on);
    ruler.setLogarithmic(on);
    updateScrollExtent();
    syncRuler();
    syncZoomSlider();
}

void QVWaveformPlot::setRangeY(float vmin, float vmax) {
    WidgetBatchScope batch(this);
    root.setRangeY(vmin, vmax);
    updateScrollExtent();
    syncRuler();
    syncZoomSlider();
}

void QVWaveformPlot::setRulerMode(int32_t mode) {
    if (rulerMode_ == mode) return;
    rulerMode_ = mode;
    // Without this layoutChildren would return before placeRootAndRuler and the old arrangement
    // would stay.
    layoutDone_ = false;
    invalidateLayout(3, true);
}

void QVWaveformPlot::setScrollable(bool on) {
    if (scrollable_ == on) return;
    scrollable_ = on;
    WidgetBatchScope batch(this);
    ScrollAxisOptions o = xOptions;
    o.scrollbar = on ? ScrollbarMode::On : ScrollbarMode::Off;
    setScrollAxisX(o);
    updateScrollExtent();
    refreshLimits();
    syncZoomSlider();
}

// ---- container hooks ----

void QVWaveformPlot::applyZoom(double zoomX, double zoomY, WidgetPoint anchor, bool flag, bool& changed) {
    changed = false;
    WidgetBatchScope batch(this);
    // zoomAt divides the anchor by the root's own width, so the point has to be in the root's
    // coordinates.
    root.zoomAt(zoomX, zoomY, root.convertFromAncestor(anchor, this), flag);
    resyncAll();
}

void QVWaveformPlot::placeScrolledContent(const jx::Rect&) {
    // The rectangle passed in is not used; clearing the flag lets the next layoutChildren place
    // root and ruler within the content.
    layoutDone_ = false;
    WidgetBatchScope batch(this);
    updateScrollExtent();
    syncRuler();
    syncZoomSlider();
}

void QVWaveformPlot::onResized(WidgetSize oldSize) {
    QVScrollContainerBase::onResized(oldSize);
    WidgetBatchScope batch(this);
    resyncAll();
}

void QVWaveformPlot::onScrollChanged(WidgetPoint) {
    const double w = zoomedWidth();
    const AxisRange& full = root.fullRange();
    if (!(w > 0)) return;
    WidgetBatchScope batch(this);
    // The reverse of updateScrollExtent: pixel 500 of 2000 on a full range of 0 to 1000 starts the
    // view at 250. The visible span stays, so the zoom slider needs no update.
    root.setVisibleStart(full.lo + (double(info_.x) / w) * (full.hi - full.lo));
    updateScrollExtent();
    syncRuler();
}

void QVWaveformPlot::placeRootAndRuler() {
    const jx::Rect r = content.getContentRect();
    // Limited to the available height, so the root's share under the ruler cannot become negative.
    const int32_t h = std::min(r.height, getDpi().scaleLength(kRulerHeight));
    switch (rulerMode_) {
    case kRulerNone:
        root.setRect(r);
        ruler.setVisibility(kGone);
        break;
    case kRulerAbove:
        ruler.setVisibility(kVisible);
        ruler.setRect({r.x, r.y, r.width, h});
        root.setRect({r.x, r.y + h, r.width, r.height - h});
        break;
    case kRulerOverlaid:
        ruler.setVisibility(kVisible);
        root.setRect(r);
        ruler.setRect({r.x, r.y, r.width, h});
        break;
    default:
        return;
    }
}

void QVWaveformPlot::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVScrollContainerBase::layoutChildren(context, force, underTransform);
    if (layoutDone_) return;
    layoutDone_ = true;
    placeRootAndRuler();
    // The root's width sets the virtual width: bring the rest after it.
    WidgetBatchScope batch(this);
    resyncAll();
}

// ---- events ----

bool QVWaveformPlot::onEvent(WidgetEvent& event) {
    if (gestures.onEvent(event)) {
        setCancelClick(true);
        return true;
    }
    if (event.type == kEventCustom && event.refId == kZoomEvent.value) {
        WidgetBatchScope batch(this);
        resyncAll();
        return true;
    }
    if (event.type == kEventChanged && event.target == &zoomSlider) {
        stopKineticScroll(&root, false);
        const ZoomInfo z = root.getZoomInfo();
        const double zoom = jx::unmapLogScale({z.xMin, z.xMax}, zoomSlider.getValueDouble());
        // The vertical zoom is handed back as it was; the slider changes the horizontal one.
        zoomAt(zoom, z.yZoom, {0, 0}, true);
        return true;
    }
    if (event.type == kEventChanged && event.target == &ruler) {
        WidgetBatchScope batch(this);
        const jx::RangeD v = ruler.getVisibleRange();
        if (root.isSpectral()) {
            root.setVisibleValueRange(rulerValueToFrequency(ruler, v.min),
                                      rulerValueToFrequency(ruler, v.max));
        } else {
            // Undoes the division in syncRuler: 0.5 seconds at 44100 become sample 22050.
            const double k = ruler.getType() == RulerType::Time ? sampleRate_ : 1.0;
            root.setRangeX(v.min * k, v.max * k);
        }
        resyncAll();
        return true;
    }
    return QVScrollContainerBase::onEvent(event);
}

} // namespace qv
