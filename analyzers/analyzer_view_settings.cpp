// The analyzer view's settings: reading and writing its controls, and what
// each row of the settings table does to the analyzers.
#include <algorithm>
#include <cmath>

#include "analyzers/analyzer_view.h"
#include "analyzers/spectrogram_view.h"
#include "analyzers/spectrum_analyzer.h"
#include "audio_ui/value_chip.h"
#include "ui/editors/color_swatch.h"
#include "ui/editors/gradient_panel.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {

// Replaces the top byte and keeps the colour bits. Alpha is limited to 0..1 and rounded, not
// truncated: 0.5 becomes 127.5, then 128, so 0x00336699 turns into 0x80336699.
uint32_t withAlpha(uint32_t packed, double alpha) {
    const double a = std::clamp(alpha, 0.0, 1.0) * 255.0;
    return (packed & 0x00FFFFFFu) | uint32_t(std::lround(a)) << 24;
}

void setDisabled(QVWidget* w, bool on) {
    if (w) w->setStateBits(QVWidget::kStateDisabled, on);
}

} // namespace

// ---- controls ----

double QVAnalyzerView::rowValue(int32_t row) const {
    const QVWidget* c = control(row);
    // A row without a control reads as 0 here and in rowStep, so rowOn reports it as off.
    if (!c) return 0;
    if (kAnalyzerSettings[row].kind == AnalyzerSettingKind::BarLatch) return double(c->getValue());
    return c->getValueDouble();
}

int32_t QVAnalyzerView::rowStep(int32_t row) const {
    const QVWidget* c = control(row);
    if (!c) return 0;
    if (c->isOfTypeId(QVValueChip::staticTypeId())) return static_cast<const QVValueChip*>(c)->stepIndex();
    return c->getValue();
}

bool QVAnalyzerView::rowOn(int32_t row) const {
    return rowStep(row) != 0;
}

uint32_t QVAnalyzerView::rowColour(int32_t row) const {
    // The kind test is what makes the cast valid. A row of another kind gives 0, whose zero alpha
    // applySpectrumStyle takes to mean that no colour was chosen.
    if (kAnalyzerSettings[row].kind != AnalyzerSettingKind::ColorSetting) return 0;
    return static_cast<const QVColorButton*>(controls_[row])->getColor().packed();
}

// The result points into the button's own gradient, not to a copy, and is null for a row of
// another kind. Callers that dereference it directly must pass a gradient row.
const GradientStops* QVAnalyzerView::rowStops(int32_t row) const {
    if (kAnalyzerSettings[row].kind != AnalyzerSettingKind::GradientSetting) return nullptr;
    return &static_cast<const QVGradientButton*>(controls_[row])->getGradient().stops;
}

void QVAnalyzerView::setRowValue(int32_t row, double v) {
    QVWidget* c = control(row);
    if (!c) return;
    AnalyzerControlsGuard guard(updating_);
    if (kAnalyzerSettings[row].kind == AnalyzerSettingKind::BarLatch)
        c->setValue(v != 0 ? 1 : 0);
    else
        c->setValueDouble(v);
}

void QVAnalyzerView::setRowColour(int32_t row, uint32_t packed) {
    if (kAnalyzerSettings[row].kind != AnalyzerSettingKind::ColorSetting) return;
    AnalyzerControlsGuard guard(updating_);
    static_cast<QVColorButton*>(controls_[row])->setColor(jx::Color::fromPacked(packed));
}

void QVAnalyzerView::setRowStops(int32_t row, const GradientStops& stops) {
    if (kAnalyzerSettings[row].kind != AnalyzerSettingKind::GradientSetting) return;
    AnalyzerControlsGuard guard(updating_);
    Gradient g;
    g.stops = stops;
    static_cast<QVGradientButton*>(controls_[row])->setGradient(g);
}

// ---- applying rows ----

void QVAnalyzerView::applySetting(int32_t row) {
    // The row indexes the table next, so this check has to come first. The handlers do not repeat
    // it.
    if (row < 0 || row >= kAnalyzerSettingCount) return;
    switch (kAnalyzerSettings[row].mode) {
    case AnalyzerMode::Spectrum:
        applySpectrumRow(row);
        break;
    case AnalyzerMode::Spectrogram:
        applySpectrogramRow(row);
        break;
    case AnalyzerMode::Oscilloscope:
        applyOscilloscopeRow(row);
        break;
    }
}

// Look, freeze and style rows leave before the switch; freezeMode and applySpectrumStyle test
// spectrum_ themselves. The style rows share one rebuild instead of having a setter each.
void QVAnalyzerView::applySpectrumRow(int32_t row) {
    const double v = rowValue(row);
    const bool on = rowOn(row);
    const int32_t k = rowStep(row);
    if (row == kRowSpectrumLook) return loadLook(AnalyzerMode::Spectrum, k);
    // With this set, applySpectrumStyle paints with the ramp control's own stops and does not
    // overwrite them with the derived pair.
    if (row == kRowRamp) rampEnabled_ = true;
    if (row == kRowSpectrumFreeze) return freezeMode(AnalyzerMode::Spectrum, on);
    if (row >= kRowFill) return applySpectrumStyle();
    QVSpectrumAnalyzer* s = spectrum_;
    if (!s) return;
    switch (row) {
    case kRowSpectrumFft:
        s->processor.setFftSize(spectrumFftSizeOfStep(k));
        break;
    case kRowSpectrumTilt:
        s->setTilt(v);
        break;
    case kRowSpectrumScale:
        s->setLogFrequency(on);
        setDisabled(holders_[kRowSpectrumTilt], !on);
        s->root.markDirty();
        break;
    case 5:
        s->root.setDrawMode(std::clamp(k, 0, 2));
        break;
    case 6:
        s->setKeyboardVisible(on);
        break;
    case kRowSpectrumMin:
    case kRowSpectrumMax: {
        // Both bounds come from both controls, so either row sets the whole range and keeps it at
        // least 6 wide. With -20 and -18, the lower bound drops to -24 and the upper one rises to
        // -14.
        const double lo = rowValue(kRowSpectrumMin), hi = rowValue(kRowSpectrumMax);
        s->setRangeY(float(std::min(lo, hi - 6)), float(std::max(hi, lo + 6)));
        s->root.markDirty();
        // The style divides the glow depth by the range, so it has to be worked out again.
        applySpectrumStyle();
        break;
    }
    case 9:
        s->setDecayRate(v);
        break;
    case 10:
        s->setPeakHold(on);
        break;
    case 11:
        s->setHoldTime(std::max(v, 0.0));
        break;
    case 12:
        s->setPeakLabelsVisible(on);
        break;
    default:
        break;
    }
}

void QVAnalyzerView::applySpectrogramRow(int32_t row) {
    QVSpectrogram* g = spectrogram_;
    if (!g) return;
    const double v = rowValue(row);
    const bool on = rowOn(row);
    const int32_t k = rowStep(row);
    switch (row) {
    case 23:
        g->processor.setFftSize(spectrumFftSizeOfStep(k));
        g->scroll.resyncFrames = 3;
        break;
    case 24:
        freezeMode(AnalyzerMode::Spectrogram, on);
        break;
    case 25:
        g->floorDb = v;
        break;
    case 26:
        g->rangeDb = v;
        break;
    case 27:
        g->tiltDb = v;
        g->scroll.resyncFrames = 3;
        break;
    case 28:
        g->setHopSeconds(spectrogramHopSeconds(v));
        g->scroll.resyncFrames = 1;
        break;
    case kRowMap:
        g->setPalette(k);
        break;
    case 30:
        g->direction = k;
        break;
    case 31:
        g->processor.setLogFrequency(on);
        break;
    case 32:
        g->stereo = on;
        break;
    case 33:
        g->processor.setReassign(on);
        g->scroll.resyncFrames = 3;
        break;
    case 34:
        g->scroll.smooth = on;
        break;
    case 35:
        g->showKeys = on;
        break;
    default:
        break;
    }
    g->invalidate();
}

// A setting goes into scope first and is handed over at the end, so that the target gets the new
// value. Look and freeze return early; freezeMode does its own hand-over.
void QVAnalyzerView::applyOscilloscopeRow(int32_t row) {
    const double v = rowValue(row);
    const bool on = rowOn(row);
    const int32_t k = rowStep(row);
    OscilloscopeSettings& s = scope;
    switch (row) {
    case kRowScopeScale:
        s.scale = std::clamp(oscilloscopeScaleOf(v), 0.0625f, 64.0f);
        break;
    case kRowScopeTime:
        s.setTimeSpan(oscilloscopeSpanOf(v));
        break;
    case kRowScopeXy:
        s.xyMode = on;
        setDisabled(holders_[kRowScopeTime], on);
        break;
    case kRowScopeFreeze:
        return freezeMode(AnalyzerMode::Oscilloscope, on);
    case kRowScopeLook:
        return loadLook(AnalyzerMode::Oscilloscope, k);
    case kRowScopeFit:
        // Fitting starts from the manual scale, but only on the change from off to on: applying
        // the row again while it is on must not throw away the scale reached so far.
        if (on && !s.autoScale) s.currentScale = s.scale;
        s.autoScale = on;
        setDisabled(holders_[kRowScopeScale], on);
        // autoScale is already false here. This stores the manual scale again and hands over that
        // row before the fit row itself.
        if (!on) applySetting(kRowScopeScale);
        invalidateLayout(3, true);
        break;
    case kRowScopeSync: {
        static constexpr int32_t kTriggers[3] = {0, 1, 3};
        s.triggerMode = kTriggers[std::clamp(k, 0, 2)];
        break;
    }
    case kRowScopeCorr:
        s.correlationSize = correlationSizeOfStep(k);
        break;
    case kRowScopeChan:
        s.channelMode = k;
        // Only channel modes 3 and 4 show the second trace's gradient; the overlay is laid out
        // again because its rows may have changed.
        if (holders_[kRowTrace2]) holders_[kRowTrace2]->setVisibility(k == 3 || k == 4 ? kVisible : kGone);
        overlays_[size_t(AnalyzerMode::Oscilloscope)]->invalidateLayout(3, true);
        break;
    case kRowTrace:
    case kRowTrace2:
        // The subtraction gives the trace index, 0 or 1, which needs kRowTrace2 to follow
        // kRowTrace directly.
        s.setTraceGradient(row - kRowTrace, *rowStops(row));
        break;
    case kRowBeam:
        s.beamWidth = float(v);
        break;
    case 48:
        s.intensity = float(v);
        break;
    case 49:
        s.autoIntensity = on;
        break;
    case kRowPersist:
        s.persistence = persistenceSecondsOf(v);
        break;
    case 51:
        s.trail = float(v);
        break;
    case 52:
        s.gamma = float(v);
        break;
    case 53:
        s.bloomEnabled = on;
        break;
    case 54:
        s.glow = float(v);
        break;
    case 55:
        s.bloomRadius = float(v);
        break;
    case kRowFace:
        s.faceColor = rowColour(row);
        break;
    case 57:
        s.inkBlend = k != 0;
        break;
    case kRowGrid:
        s.gridColor = rowColour(row);
        break;
    default:
        if (row >= 58 && row <= 64) {
            // Order and length must match rows 58 to 64: row 61 gives index 3, which is grain. A
            // field added to the list needs the range test changed too.
            float* fields[] = {&s.lift, &s.vignette, &s.scanlines, &s.grain, &s.glass, &s.bend, &s.dust};
            *fields[row - 58] = float(v);
        }
        break;
    }
    handOverOscilloscopeRow(row);
}

void QVAnalyzerView::handOverOscilloscopeRow(int32_t row) {
    // Without a target nothing is sent, but the settings stay in scope.
    if (IOscilloscopeSettingsTarget* t = queryOscilloscopeSettingsTarget(analyzers_[2]))
        t->applyOscilloscopeSettings(scope, row);
}

void QVAnalyzerView::freezeMode(AnalyzerMode m, bool on) {
    switch (m) {
    case AnalyzerMode::Spectrum:
        if (spectrum_) spectrum_->processor.setPaused(on);
        break;
    case AnalyzerMode::Spectrogram:
        if (spectrogram_) spectrogram_->setFrozen(on);
        break;
    case AnalyzerMode::Oscilloscope:
        scope.frozen = on;
        handOverOscilloscopeRow(kRowScopeFreeze);
        break;
    }
}

void QVAnalyzerView::applyLookSettings(AnalyzerMode m) {
    for (int32_t row = 0; row < kAnalyzerSettingCount; ++row) {
        const AnalyzerSettingRow& r = kAnalyzerSettings[row];
        if (r.mode != m || !r.look) continue;
        // Applying the look row would call loadLook again while a look is being applied.
        if (r.kind == AnalyzerSettingKind::LookSetting) continue;
        // A gradient row is not sent through applySetting: for the ramp that would set
        // rampEnabled_, and for a trace it would copy the control's stops over the gradient in
        // scope.
        if (r.kind != AnalyzerSettingKind::GradientSetting)
            applySetting(row);
        else if (m == AnalyzerMode::Oscilloscope)
            handOverOscilloscopeRow(row); // the look already set the gradient
    }
    if (m == AnalyzerMode::Spectrum) applySpectrumStyle();
}

void QVAnalyzerView::applySpectrumStyle() {
    if (!spectrum_) return;
    QVWaveformPlotRoot& root = spectrum_->root;
    const uint32_t colour = rowColour(kRowColor);
    // A colour with zero alpha stands for no choice, and the theme's colour takes its place.
    const uint32_t base = (colour >> 24) > 0 ? colour : themeColor_;
    const double a = double(base >> 24) / 255.0;
    const float width = float(rowValue(kRowWidth));

    TraceStyle& t = root.leftStyle;
    t.coloursFollowStyle = 0;
    t.upperEdgeColour = base;
    t.lowerEdgeColour = 0x00FFFFFFu;
    t.strokeWidth = width;
    t.fillOn = rowOn(kRowFill);
    t.strokeOn = rowOn(kRowLine);
    // The lower limit of 1 keeps the division below away from zero. A depth of 30 over a range of
    // 90 gives a glow depth of one third.
    const double range = std::max(1.0, double(root.valueMax()) - double(root.valueMin()));
    // The fill fades from 22 percent of the base alpha to none while the colour bits stay the
    // same, so only its opacity changes. An opaque base gives 56.1, rounded to 56.
    t.fillTopColour = withAlpha(base, a * 0.22);
    t.fillBottomColour = base & 0x00FFFFFFu;
    t.gradientOn = 1;
    GradientStops twoStops;
    twoStops.insertStop(0.0f, jx::Color::fromPacked(t.fillTopColour), 0.5f);
    twoStops.insertStop(1.0f, jx::Color::fromPacked(t.fillBottomColour), 0.5f);
    t.gradientStops = rampEnabled_ ? *rowStops(kRowRamp) : twoStops;
    t.glowAmount = rowOn(kRowRampBy) ? 0.0f : 1.0f;
    t.glowDepth = float(rowValue(kRowDepth) / range);
    t.glowFollow = float(rowValue(kRowStretch));
    t.smoothingAmount = float(rowValue(kRowEven));

    TraceStyle& p = root.rightStyle;
    p.fillOn = 0;
    p.coloursFollowStyle = 0;
    p.strokeOn = 1;
    const uint32_t peak = rowColour(kRowPeak);
    // Without a peak colour of its own the trace takes the base at 60 percent, which is an alpha
    // of 153 for an opaque base.
    p.upperEdgeColour = (peak >> 24) > 0 ? peak : withAlpha(base, a * 0.6);
    p.lowerEdgeColour = 0x00FFFFFFu;
    p.strokeWidth = std::max(1.0f, width * 0.75f);

    // While no ramp has been set, the ramp control follows the derived pair. It is written through
    // setRowStops because applySetting would turn rampEnabled_ on.
    if (!rampEnabled_) setRowStops(kRowRamp, twoStops);
    root.markDirty();
    spectrum_->invalidate();
}

// Runs opposite to the trace rows of applyOscilloscopeRow: the gradients in scope go to the
// controls. setRowStops takes the guard again, so guards on updating_ have to nest.
void QVAnalyzerView::syncTraceGradients() {
    AnalyzerControlsGuard guard(updating_);
    setRowStops(kRowTrace, scope.traceGradientInEffect(0));
    setRowStops(kRowTrace2, scope.traceGradientInEffect(1));
}

} // namespace qv
