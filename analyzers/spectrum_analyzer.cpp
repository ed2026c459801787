/*
 * Draws the newest spectrum as a plotted trace, with optional decay, held peaks, peak labels and a
 * keyboard strip. Each layout pass adds up elapsed time, feeds audio to the processor and takes
 * its latest frame, if there is one. The levels then pass through the decay and the peak hold
 * before they reach the plot, which applies the tilt through a callback. The accumulated time is
 * what links the passes: it sets how far levels fall and how long peaks stay.
 */
#include "analyzers/spectrum_analyzer.h"

#include <algorithm>

#include "base/font_registry.h"
#include "ui/core/core.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {

const QVID kWindowBackgroundClass("window-background");
constexpr float kLowestLevel = -120.0f, kHighestLevel = 6.0f;
constexpr int32_t kSplineDrawMode = 2;
constexpr int32_t kScanLimit = 5;
constexpr AxisRange kEmptyDataRange{20.0, 22050.0};
// While live the view wants the next frame within this many milliseconds.
constexpr int32_t kLiveFrameWaitMs = 16;
// The traces' colours until a style sets "--waveform-left" and
// "--waveform-right": the spectrum, and the held peaks under it.
constexpr uint32_t kSpectrumColour = 0xFFF0C060u, kHeldColour = 0x80B0B0B0u;

void setTraceColour(TraceStyle& style, uint32_t colour) {
    style.fillTopColour = style.fillBottomColour = colour;
    style.upperEdgeColour = style.lowerEdgeColour = colour;
}

// Tries the installed source first, then the current context, then the registry of the process; a
// null answer moves on to the next.
FontRegistry& widgetFontRegistry() {
    if (QVWidget::fontRegistrySource)
        if (FontRegistry* r = QVWidget::fontRegistrySource()) return *r;
    if (WidgetContext* c = WidgetContext::current())
        if (c->fontRegistry) return *c->fontRegistry;
    return processFontRegistry();
}

double frameDelta() {
    WidgetContext* c = WidgetContext::current();
    return c ? c->frameDelta() : 1.0 / 60.0;
}

} // namespace

QV_CSS_TYPE_NAMED(QVSpectrumAnalyzer)

QVSpectrumAnalyzer::QVSpectrumAnalyzer() {
    const jx::FontDescription mono = widgetFontRegistry().defaultMonospace();
    if (!mono.isUnset()) setFontDescription(mono);
    setRangeY(kLowestLevel, kHighestLevel);
    setLogFrequency(true);
    root.setDrawMode(kSplineDrawMode);
    root.setDecimationParameter(kScanLimit);
    root.setVisibleValueRange(visibleRange.lo, visibleRange.hi);
    root.setRangeX(root.visibleRange().lo, root.visibleRange().hi);
    root.setTraceKind(kTracePlain);
    setTraceColour(root.leftStyle, kSpectrumColour);
    // Held peaks are handed over as the second channel, so the right trace's style is theirs.
    setTraceColour(root.rightStyle, kHeldColour);
    root.addLayer(&grid);
    root.addLayer(&keyboard);
    root.addLayer(&peakLabels);
    keyboard.setEnabled(false);
    peakLabels.setEnabled(false);
    ruler.removeClass(kWindowBackgroundClass);
    ruler.setType(RulerType::Frequency);
    ruler.setTicksAtBottom(false);
    ruler.setLogarithmic(true);
    setRulerMode(kRulerOverlaid);
    processor.setFftSize(kDefaultFftSize);
    setOverflowFadeout(false);
    setClipAlways(true);
    syncRuler();
    root.setValueTransform([this](double x, float y) { return tilted(x, y); });
}

QVSpectrumAnalyzer::~QVSpectrumAnalyzer() {
    // The transform captures this object and the plot was given the addresses of the layers, so
    // both are withdrawn before the members go away.
    root.setValueTransform({});
    root.removeLayer(&grid);
    root.removeLayer(&keyboard);
    root.removeLayer(&peakLabels);
    decayedSpectrum = {};
    heldSpectrum = {};
    feed.detach();
    grid.font.release();
    peakLabels.font.release();
}

bool QVSpectrumAnalyzer::isOfTypeIdOrInterface(jx::TypeId id) const {
    return id == IAudioVisualizer::interfaceTypeId() || QVWaveformPlot::isOfTypeIdOrInterface(id);
}

void* QVSpectrumAnalyzer::queryInterface(jx::TypeId id) {
    if (id == IAudioVisualizer::interfaceTypeId()) return static_cast<IAudioVisualizer*>(this);
    return nullptr;
}

// The tilt pivots on axis value 5, which keeps its level: with a tilt of 3, a point at 7 rises by
// 6 dB and one at 3 drops by 6. A linear axis is left untilted.
float QVSpectrumAnalyzer::tilted(double axisValue, float y) const {
    if (!root.isLogarithmic()) return y;
    return float(double(y) + (axisValue - 5.0) * tilt);
}

void QVSpectrumAnalyzer::setAudioSource(qva::VisualizerAudioSource* source) {
    feed.setAudioSource(source);
    if (source) invalidateLayout(1, true);
}

void QVSpectrumAnalyzer::setTilt(double dbPerOctave) {
    if (dbPerOctave == tilt) return;
    tilt = dbPerOctave;
    // The plot sees the tilt just through the callback, so it has to be told that the results have
    // changed.
    root.markDirty();
}

void QVSpectrumAnalyzer::setDecayRate(double dbPerSecond) {
    decayRate = dbPerSecond > 0 ? dbPerSecond : 0.0;
    // Without the old levels, a decay switched on again starts from the frame then current.
    if (decayRate == 0) decayedSpectrum.clear();
}

void QVSpectrumAnalyzer::setPeakHold(bool on) {
    if (peakHold == on) return;
    peakHold = on;
    // An empty vector differs in size from the next frame, which makes pullSpectrum start the hold
    // afresh.
    heldSpectrum.clear();
    holdTimer = 0.0f;
    root.setChannelOverlay(on);
}

void QVSpectrumAnalyzer::setPeakLabelsVisible(bool on) {
    if (peakLabels.isEnabled() == on) return;
    peakLabels.setEnabled(on);
    root.invalidate();
}

void QVSpectrumAnalyzer::setKeyboardVisible(bool on) {
    if (keyboard.isEnabled() == on) return;
    keyboard.setEnabled(on);
    root.invalidate();
}

void QVSpectrumAnalyzer::pullSpectrum() {
    if (processor.paused()) {
        // Time spent paused is dropped, so that the trace does not fall by the whole pause on
        // resuming.
        pendingTime = 0;
        return;
    }
    const SpectrumFrame* frame = processor.takeLatestFrame();
    // The pending time is kept here, so the next frame's decay covers the passes that brought
    // none. At 20 dB per second, three passes of 1/60 s make a fall of 1 dB.
    if (!frame) return;
    // The negated comparison also catches a rate that is not a number.
    if (frame->n < 1 || !(frame->sampleRate > 0)) {
        setSpectrumData({}, true, kEmptyDataRange, visibleRange);
        return;
    }
    const size_t bins = std::min(size_t(frame->n / 2 + 1), frame->bins.size());
    const float* shown = frame->bins.data();
    if (decayRate > 0) {
        // After a change of transform size the old levels belong to other frequencies, so the
        // trace restarts from the frame.
        if (decayedSpectrum.size() != bins) {
            decayedSpectrum.assign(shown, shown + bins);
        } else {
            const float fall = float(decayRate * pendingTime);
            for (size_t k = 0; k < bins; ++k)
                decayedSpectrum[k] = std::max(decayedSpectrum[k] - fall, shown[k]);
        }
        shown = decayedSpectrum.data();
    }
    if (peakHold) {
        holdTimer += float(pendingTime);
        // Peaks are taken from the decayed trace when decay is on. After holdTime seconds all of
        // them restart together from the current levels.
        if (heldSpectrum.size() != bins || double(holdTimer) >= holdTime) {
            heldSpectrum.assign(shown, shown + bins);
            holdTimer = 0.0f;
        } else {
            for (size_t k = 0; k < bins; ++k) heldSpectrum[k] = std::max(heldSpectrum[k], shown[k]);
        }
    }
    pendingTime = 0;
    PlotDataDescriptor data;
    data.channel0 = shown;
    data.channel1 = peakHold ? heldSpectrum.data() : nullptr;
    data.channelCount = peakHold ? 2 : 1;
    data.length = uint32_t(bins);
    data.spectral = 1;
    // Compared before the grid's rate is updated below, since that stored rate is the one of the
    // previous frame.
    const bool reset = frame->sampleRate != grid.sampleRate;
    setSpectrumData(data, reset, {0.0, frame->sampleRate / 2.0}, visibleRange);
    grid.sampleRate = peakLabels.sampleRate = frame->sampleRate;
}

void QVSpectrumAnalyzer::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    // Time is added before pullSpectrum uses it up, and the audio is fed in before the frame is
    // taken.
    pendingTime += frameDelta();
    pullSamplesInto(feed, processor);
    // Room for the keys is reserved on a logarithmic axis alone, and before the base class lays
    // out the plot.
    root.setBottomInset(keyboard.isEnabled() && root.isLogarithmic() ? PianoKeyboardLayer::kStripHeight : 0);
    pullSpectrum();
    QVWaveformPlot::layoutChildren(context, force, underTransform);
    // Further passes are requested just while a source is attached; setAudioSource starts them
    // again.
    if (feed.source) {
        invalidate();
        invalidateLayout(1, true);
        if (WidgetContext* c = WidgetContext::current(); c && c->core)
            c->core->wakeTimeout = std::min(c->core->wakeTimeout, kLiveFrameWaitMs);
    }
}

} // namespace qv
