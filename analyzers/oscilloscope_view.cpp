/*
 * Runs the oscilloscope's frame in a fixed order: layoutChildren pulls audio into the processor's
 * rings, updateTrace turns the trigger's choice of ring position into the plot's sample offset,
 * updateGraticule derives the division sizes from the resulting range, and then the phosphor layer
 * is updated. The time span in seconds is the lasting setting and the zoom follows from it;
 * zoomGuard marks zooms that merely carry it out. Freezing replaces the moving offset by a fixed
 * one and shifts the visible range to match.
 */
#include "analyzers/oscilloscope_view.h"

#include <algorithm>
#include <cmath>

#include "ui/core/core.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget_context.h"
#include "ui/properties/enum_types.h"

namespace qv {

namespace {

const QVID kWindowBackgroundClass("window-background");
// While live the view wants the next frame within this many milliseconds.
constexpr int32_t kLiveFrameWaitMs = 16;

// The plot root's own trace (when the phosphor cannot draw) in the
// phosphor's default colours until a style sets "--waveform-left" and
// "--waveform-right".
void setTraceColour(TraceStyle& style, uint32_t colour) {
    style.fillTopColour = style.fillBottomColour = colour;
    style.upperEdgeColour = style.lowerEdgeColour = colour;
}

double frameDelta() {
    WidgetContext* c = WidgetContext::current();
    return c ? c->frameDelta() : 1.0 / 60.0;
}

} // namespace

QVOscilloscope::QVOscilloscope() {
    root.setWrapAround(true);
    zoomSlider.setVisibility(kGone);
    setOverflowFadeout(false);
    ruler.setTicksAtBottom(false);
    ruler.setDragPan(false);
    wheelMode = WheelScrolling::Off;
    setRulerMode(kRulerOverlaid);
    setScrollable(false);
    root.addLayer(&phosphor);
    root.addLayer(&graticule);
    root.setTraceEnabled(false);
    setTraceColour(root.leftStyle, jx::hsvToRgb(0.5f, 1.0f, 1.0f, 1.0f).packed());
    setTraceColour(root.rightStyle, jx::hsvToRgb(0.3f, 1.0f, 1.0f, 1.0f).packed());
    ruler.removeClass(kWindowBackgroundClass);
    updateGraticule();
}

QVOscilloscope::~QVOscilloscope() {
    // The layers are members of this class and so die before the inherited root; they must leave
    // it first, or it would be left with dangling pointers.
    root.removeLayer(&graticule);
    root.removeLayer(&phosphor);
    feed.detach();
    graticule.releaseTarget();
    graticule.font.release();
    phosphor.releaseResources();
}

bool QVOscilloscope::isOfTypeIdOrInterface(jx::TypeId id) const {
    return id == IAudioVisualizer::interfaceTypeId() ||
           id == IOscilloscopeSettingsTarget::interfaceTypeId() || QVWaveformPlot::isOfTypeIdOrInterface(id);
}

void* QVOscilloscope::queryInterface(jx::TypeId id) {
    // Each interface is a separate base at its own address, so the cast has to come before the
    // conversion to void*; a bare this would be the wrong pointer.
    if (id == IAudioVisualizer::interfaceTypeId()) return static_cast<IAudioVisualizer*>(this);
    if (id == IOscilloscopeSettingsTarget::interfaceTypeId())
        return static_cast<IOscilloscopeSettingsTarget*>(this);
    return nullptr;
}

void QVOscilloscope::setAudioSource(qva::VisualizerAudioSource* source) {
    feed.setAudioSource(source);
    if (source) invalidateLayout(1, true);
}

// ---- settings ----

void QVOscilloscope::applyOscilloscopeSettings(const OscilloscopeSettings& s, int32_t row) {
    switch (row) {
    case kRowScopeScale:
        setScale(s.scale);
        break;
    case kRowScopeTime:
        setTimeSpan(s.timeSpan);
        break;
    case kRowScopeFreeze:
        setFrozen(s.frozen);
        break;
    case kRowScopeFit:
        setAutoScale(s.autoScale);
        break;
    case kRowScopeSync:
        // setTriggerMode drops the correlation reference, so applying the mode already in use is
        // skipped to keep the lock on the waveform.
        if (processor.triggerMode != s.triggerMode) setTriggerMode(s.triggerMode);
        break;
    case kRowScopeCorr:
        processor.setCorrelationSize(s.correlationSize);
        break;
    case kRowTrace:
    case kRowTrace2: {
        const int32_t t = row - kRowTrace;
        if (s.customGradient[t]) {
            phosphor.setTraceGradient(t, s.gradient[t]);
        } else if (phosphor.customGradient[t]) {
            phosphor.customGradient[t] = false;
            phosphor.lutDirty = true;
        }
        break;
    }
    case kRowGrid:
        graticule.setColor(s.gridColor);
        break;
    default:
        if (row == kRowScopeXy || row == kRowScopeChan || (row >= kRowBeam && row <= kRowGrid)) {
            // Every other setting of the beam and the screen: the record
            // is the layer's own, gradients aside (set above, with the LUT).
            const GradientStops gradients[2] = {phosphor.gradient[0], phosphor.gradient[1]};
            const bool custom[2] = {phosphor.customGradient[0], phosphor.customGradient[1]};
            // This copies the gradients too, without raising lutDirty; the layer's own, saved
            // above, are therefore put back, or gradient and lookup table could disagree.
            static_cast<PhosphorSettings&>(phosphor) = s;
            for (int32_t t = 0; t < 2; ++t) {
                phosphor.gradient[t] = gradients[t];
                phosphor.customGradient[t] = custom[t];
            }
            if (row == kRowScopeXy) setScrollable(processor.frozen && !phosphor.xyMode);
        }
        break;
    }
    updateGraticule();
    invalidateLayout(1, true);
    invalidate();
}

void QVOscilloscope::reportOscilloscopeState(OscilloscopeSettings& s) const {
    s.timeSpan = timeSpan;
    // The generation moves when a zoom changed the span or a requested one could not be shown, so
    // a reader can tell that its own value is out of date.
    s.timeSpanGeneration = int32_t(timeSpanGeneration);
    s.autoScale = autoScale;
    s.currentScale = currentScale;
    s.correlationSize = processor.correlationSize();
}

void QVOscilloscope::setScale(float value) {
    scale = std::clamp(value, 0.0625f, 64.0f);
    if (!autoScale) applyScale();
}

void QVOscilloscope::setAutoScale(bool on) {
    if (on == autoScale) return;
    autoScale = on;
    if (on)
        currentScale = scale;
    else
        applyScale();
}

// Turns whichever scale is in force into a value range: scale 2 gives -0.5 .. 0.5 and an xyRange
// of 0.5.
void QVOscilloscope::applyScale() {
    const float s = std::clamp(autoScale ? currentScale : scale, 0.0625f, 64.0f);
    root.setRangeY(-1.0f / s, 1.0f / s);
    phosphor.xyRange = 1.0f / s;
}

void QVOscilloscope::setTimeSpan(double seconds) {
    if (!(seconds > 0)) return;
    timeSpan = seconds;
    applyTimeSpan();
}

// Turns the span into a zoom factor: 0.05 s at 48000 Hz is 2400 samples, and 65536 / 2400 asks for
// a zoom of about 27.3 before the limits. Without a range or a rate it changes nothing;
// updateTrace calls it again once the ring's range is in place.
void QVOscilloscope::applyTimeSpan() {
    const double total = root.fullRange().hi - root.fullRange().lo;
    const double rate = getSampleRate();
    const double spanSamples = timeSpan * rate;
    if (!(total > 0) || !(spanSamples > 0)) return;
    const ZoomInfo z = getZoomInfo();
    double zoom = total / spanSamples;
    zoom = zoom > z.xMax ? z.xMax : std::max(zoom, z.xMin);
    // A frozen view zooms around its middle; a live one around its left edge, since updateTrace
    // sets the offset anew anyway.
    const int32_t pivot = processor.frozen ? root.getContentRect().width / 2 : 0;
    ++zoomGuard;
    zoomAt(zoom, 1.0, {pivot, 0}, true);
    --zoomGuard;
    const double shown = (root.visibleRange().hi - root.visibleRange().lo) / rate;
    // When the limits prevented the requested span, the shown one becomes the setting. The 0.1 %
    // tolerance keeps rounding from counting as a change: at 0.05 s, differences up to 0.00005 s
    // are ignored.
    if (shown > 0 && std::abs(shown - timeSpan) > 0.001 * timeSpan) {
        timeSpan = shown;
        ++timeSpanGeneration;
    }
}

void QVOscilloscope::zoomAt(double zoomX, double zoomY, WidgetPoint anchor, bool flag) {
    QVWaveformPlot::zoomAt(zoomX, zoomY, anchor, flag);
    // Inside the guard a zoom must not overwrite the stored span; any other zoom, such as the
    // wheel's, becomes the new span.
    if (zoomGuard > 0) return;
    const double rate = getSampleRate();
    if (!(rate > 0)) return;
    const double shown = (root.visibleRange().hi - root.visibleRange().lo) / rate;
    if (shown > 0 && shown != timeSpan) {
        timeSpan = shown;
        ++timeSpanGeneration;
    }
}

void QVOscilloscope::setTriggerMode(int32_t mode) {
    processor.resetReference();
    processor.triggerMode = mode;
}

// The seconds-to-samples conversions follow the audio's rate, so a span
// shows the same time at 48 kHz as at 44.1 kHz.
void QVOscilloscope::applySampleRate(double rate) {
    if (!(rate > 0) || rate == getSampleRate()) return;
    // The rate has to be stored first, because the two calls below read it back: 0.05 s is 2205
    // samples at 44100 Hz but 2400 at 48000.
    setSampleRate(rate);
    applyTimeSpan();
    updateGraticule();
}

// ---- freezing ----

void QVOscilloscope::setOffset(uint64_t offset) {
    sampleOffset = offset;
    root.setSampleOffset(rootSampleOffset(offset));
}

void QVOscilloscope::resyncPlot() {
    // Needed after setting the range directly instead of through zoomAt. The extent comes first
    // because the scroll limits are taken from it.
    updateScrollExtent();
    syncRuler();
    const WidgetSize extent = getScrollExtent();
    updateScrollLimits(extent.width, extent.height);
    updateScrollBars();
    syncZoomSlider();
}

void QVOscilloscope::freezeRange() {
    WidgetBatchScope batch(this);
    // The sample at the left edge is offset + lo, and that sum must survive. With 100000 samples
    // counted, offset 97600 and a visible 0 .. 2400, the new offset is 34464 and the shift 63136,
    // so the range becomes 63136 .. 65536 and still covers samples 97600 .. 100000.
    const FreezeShift f = oscilloscopeFreezeShift(processor.ring(0).count.load(), sampleOffset);
    const AxisRange v = root.visibleRange();
    setOffset(f.offset);
    root.setRangeX(v.lo + double(f.shift), v.hi + double(f.shift));
    resyncPlot();
}

void QVOscilloscope::unfreezeRange() {
    WidgetBatchScope batch(this);
    const AxisRange v = root.visibleRange();
    setOffset(0);
    root.setRangeX(0, v.hi - v.lo);
    resyncPlot();
}

void QVOscilloscope::setFrozen(bool on) {
    const bool changed = processor.frozen != on;
    processor.frozen = on;
    updateGraticule();
    ruler.setDragPan(on);
    setScrollable(on && !phosphor.xyMode);
    // Repeating the present state refreshes the controls above but must not move the range:
    // another unfreezeRange would send it back to 0.
    if (!changed) return;
    if (on)
        freezeRange();
    else
        unfreezeRange();
}

// ---- per frame ----

void QVOscilloscope::updateTrace(double dt) {
    if (processor.frozen) return;
    const PlotDataDescriptor data{processor.ring(0).samples, processor.ring(1).samples, 2,
                                  uint32_t(kOscilloscopeRing), 0};
    // True until the plot's full range matches the ring; the zoom for the stored time span can
    // only be worked out after that, hence the applyTimeSpan below.
    const bool reset = std::lround(root.fullRange().hi) != long(kOscilloscopeRing);
    ++zoomGuard;
    setWaveData(data, nullptr, reset);
    --zoomGuard;
    if (reset) applyTimeSpan();
    if (processor.triggerMode == OscilloscopeProcessor::kCorrelation) processor.scheduleCorrelation();
    const double lo = root.visibleRange().lo, span = root.visibleRange().hi - lo;
    const uint64_t w = processor.ring(0).count.load(std::memory_order_relaxed);
    // The anchor that puts the right edge on the newest sample: with 100000 counted and 2400
    // visible it is 98800. No trigger may anchor later, or the window would reach past what has
    // been written.
    const double newest = double(w) - span / 2;
    double e = newest;
    if (processor.triggerMode == OscilloscopeProcessor::kZeroCrossing) {
        const uint64_t c = processor.findRisingZeroCrossing(roundPosition(std::floor(std::max(newest, 0.0))),
                                                            kZeroCrossingLookBack);
        if (c != 0) e = double(c);
    } else if (processor.triggerMode == OscilloscopeProcessor::kCorrelation) {
        e = std::min(double(processor.correlationDisplayPosition()), newest);
    }
    setOffset(oscilloscopeOffset(e, lo, span));
    if (autoScale) {
        // The peak is taken over the newest time span's worth of samples, at least one, wherever
        // the trigger has put the window.
        const double m = std::max(1.0, timeSpan * getSampleRate());
        const uint64_t from = double(w) > m ? w - uint64_t(m) : 0;
        const int32_t mode = phosphor.channelMode;
        const bool xy = phosphor.xyMode;
        // Mode 0 measures channel 0 alone and mode 1 channel 1 alone; the other modes and XY
        // measure both.
        const float peak = processor.peakLevel(from, w, xy || mode != 1, xy || mode != 0);
        currentScale = autoScaleStep(currentScale, peak, dt,
                                     {scaleTarget, minScale, maxScale, scaleAttack, scaleRelease});
        applyScale();
    }
    invalidate();
    invalidateLayout(1, true);
}

void QVOscilloscope::updateGraticule() {
    const bool frozen = processor.frozen, xy = phosphor.xyMode;
    const bool enabled = !frozen && !xy;
    graticule.setEnabled(enabled);
    setRulerMode(frozen && !xy ? kRulerOverlaid : kRulerNone);
    if (!enabled) {
        graticule.refreshStyle();
        ruler.setOverrideValues(graticule.colours.label, graticule.colours.center);
        return;
    }
    graticule.split = phosphor.channelMode == 4;
    const double rate = getSampleRate();
    const double span = root.visibleRange().hi - root.visibleRange().lo;
    // Ten divisions across and eight up: a visible 0.05 s gives 0.005 s each, and a range of -1 ..
    // 1 gives 0.25 each, or 0.5 when split.
    graticule.secondsPerDivision = rate > 0 ? span / rate / 10.0 : 0.0;
    graticule.fullScalePerDivision =
        double(root.valueMax() - root.valueMin()) * 0.125 * (graticule.split ? 2.0 : 1.0);
}

void QVOscilloscope::fillXyPoints() {
    const uint64_t w = processor.ring(0).count.load(std::memory_order_relaxed);
    // With nothing new, or a count that has fallen behind the reader, catch up and draw no points;
    // the unsigned difference below would otherwise wrap.
    if (xyReadPosition >= w) {
        xyReadPosition = w;
        phosphor.xyPoints.clear();
        return;
    }
    uint64_t n = w - xyReadPosition;
    // A reader too far behind gives up the oldest points: with 90000 waiting at count 100000 it
    // resumes at 67232.
    if (n > kMaxXyPoints) {
        xyReadPosition = w - kMaxXyPoints;
        n = kMaxXyPoints;
    }
    phosphor.xyPoints.resize(size_t(n));
    const float* a = processor.ring(0).samples;
    const float* b = processor.ring(1).samples;
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t p = (xyReadPosition + i) & SampleRing::kMask;
        phosphor.xyPoints[size_t(i)] = {a[p], b[p]};
    }
    xyReadPosition += n;
}

void QVOscilloscope::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    const double dt = frameDelta();
    feed.pullSamples(
        [this](double rate) {
            processor.prepare(int32_t(rate), 2);
            xyReadPosition = processor.ring(0).count.load(std::memory_order_relaxed);
            applySampleRate(rate);
        },
        [this](const AudioBlock& block) { processor.processBlock(block); });
    updateTrace(dt);
    updateGraticule();
    if (feed.source) {
        phosphor.frozen = processor.frozen;
        const bool drawn = phosphor.hasScreen() && graticule.isEnabled();
        graticule.drawnByPhosphor = drawn;
        graticule.labelInset = drawn ? phosphor.bend * 0.07f : 0.0f;
        const jx::Rect content = root.getContentRect();
        phosphor.gridTexture =
            drawn ? graticule.renderToTexture(content.width, content.height) : PlotLayerPhosphor::kNone;
        if (phosphor.xyMode) fillXyPoints();
        phosphor.update(dt);
        // Asked after the update, so the root's own trace steps in during the very frame in which
        // the phosphor has no composite.
        root.setTraceEnabled(!phosphor.hasComposite());
        if (WidgetContext* c = WidgetContext::current(); c && c->core)
            c->core->wakeTimeout = std::min(c->core->wakeTimeout, kLiveFrameWaitMs);
        invalidate();
        invalidateLayout(1, true);
    } else {
        root.setTraceEnabled(!phosphor.hasComposite());
    }
    QVWaveformPlot::layoutChildren(context, force, underTransform);
}

bool QVOscilloscope::onEvent(WidgetEvent& event) {
    // While live, the offset follows the trigger and there is nothing to scroll, so the plain
    // wheel zooms at the pointer; frozen, XY and modified wheel events go to the base class.
    if (event.type == kEventWheel && event.modifiers == 0 && !processor.frozen && !phosphor.xyMode &&
        event.wheelY != 0) {
        const ZoomInfo z = getZoomInfo();
        if (z.xMax > z.xMin || z.yMax > z.yMin) {
            const WidgetPoint at = event.target ? convertBetween(event.target, {event.x, event.y}, this)
                                                : WidgetPoint{event.x, event.y};
            if (KineticScroller* k = QVWidget::getKineticScroller(this))
                k->zoomByWheel(event.wheelX, event.wheelY, at);
        }
        // Handled even when the limits leave nothing to zoom, so the base class does not act on
        // it.
        return true;
    }
    return QVWaveformPlot::onEvent(event);
}

} // namespace qv
