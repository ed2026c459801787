/*
 * Builds the analyzer view from the settings table and keeps its controls and the three analyzers
 * in step. The constructor makes the tree, then a control for each table row, then applies the
 * starting values and picks the first mode. Later a control's change event reaches onEvent, is
 * turned back into its row through the id and goes to applySetting, unless updating_ says that the
 * view is writing the chips itself. Values the oscilloscope changed come back in backPropagate
 * after a layout pass. setMode moves one shared footer between the settings panels, and a press
 * outside an open panel closes it.
 */
#include "analyzers/analyzer_view.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "analyzers/recorder_card.h"
#include "analyzers/spectrogram_palettes.h"
#include "analyzers/spectrogram_view.h"
#include "analyzers/spectrum_analyzer.h"
#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/icon_button.h"
#include "audio_ui/value_chip.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/editors/color_swatch.h"
#include "ui/editors/gradient_panel.h"
#include "ui/style/paint_props.h"
#include "ui/widgets/button.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv {

namespace {

constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;
// The index here and in kModeTooltips is the AnalyzerMode value, which also indexes the view's
// arrays of analyzers, sections, overlays and buttons.
constexpr const char* kAnalyzerClasses[3] = {"QVSpectrumAnalyzer", "QVSpectrogram", "QVOscilloscope"};
constexpr const char* kModeTooltips[3] = {"Spectrum", "Spectrogram", "Oscilloscope"};

// An analyzer by its class name: the process registry's factory, else the
// audio kit's row of that name; null when neither has one.
QVWidget* createAnalyzer(const char* name) {
    if (const WidgetFactoryEntry* e = processWidgetFactories().findFactory(name); e && e->create)
        return e->create();
    // The kit's rows are counted from 1, so the last valid row is kAudioKitRowCount itself.
    for (size_t row = 1; row <= kAudioKitRowCount; ++row) {
        const AudioKitClass c = audioKitRow(row);
        if (c.filled() && c.name == name) return c.create();
    }
    return nullptr;
}

QVBoxLayout* box(int32_t axis, uint32_t gravity, const char* cssClass) {
    auto* b = new QVBoxLayout(axis);
    b->setGravity(gravity);
    b->flags |= QVWidget::kIgnoreDirectInput;
    if (cssClass) b->setCssClass(jx::ImmutableString(cssClass));
    return b;
}

void add(QVWidget* parent, QVWidget* child) {
    parent->insertChild(child, 0, nullptr, 0);
}

void setGone(QVWidget* w, bool gone) {
    // Null is accepted because createAnalyzer may find no class for a mode, which leaves that
    // analyzer's slot empty.
    if (w) w->setVisibility(gone ? QVWidget::kGone : QVWidget::kVisible);
}

// The chip texts of a row's value formatter (context: the row).
void chipText(uint64_t row, double v, char* out, size_t n) {
    // A row outside the table, or one without a formatter, yields an empty text instead of leaving
    // the buffer unwritten.
    const AnalyzerValueFormatter f =
        row < uint64_t(kAnalyzerSettingCount) ? kAnalyzerSettings[row].formatter : nullptr;
    if (f)
        f(nullptr, v, out, n);
    else if (n)
        out[0] = 0;
}

const GradientStops* paletteSwatch(uint64_t, int32_t index) {
    return &spectrogramPalette(index).stops;
}

// Splits the table in two: these kinds go into the mode's section of the bar, the others into its
// settings panel.
bool isBarKind(AnalyzerSettingKind k) {
    return k == AnalyzerSettingKind::BarChip || k == AnalyzerSettingKind::BarLatch;
}

} // namespace

QVAnalyzerView::QVAnalyzerView() : QVBoxLayout(kAxisY) {
    pressWatcher_.setCallback(this, &QVAnalyzerView::onAnyEvent);
    setGravity(kAllSides);
    setSpacing(0);
    setDistribution(kDistributeGravity);
    setCrossAxisAlign(kAlignGravity);
    // The order matters: buildControls puts its controls into the sections and overlays that
    // buildTree made, and setUpControls needs both the controls and the analyzers.
    buildTree();
    buildControls();
    setUpControls();
    setMode(0);
    // Connected last, so the watcher cannot be called for a view that is still being built.
    if (WidgetContext* ctx = WidgetContext::current()) ctx->eventHook.connect(pressWatcher_);
}

QVAnalyzerView::~QVAnalyzerView() {
    // The carrier hangs outside this view's own tree, so deleting the view's children would not
    // remove it. The safe pointer is null if it has already gone.
    if (QVAnalyzerCardLayer* carrier = detachedLayer_.get()) carrier->removeAndDelete();
    pressWatcher_.disconnect();
    // Takes the audio source away from the analyzers while they still exist.
    if (stage_) attachVisualizers(stage_, nullptr);
}

QVID QVAnalyzerView::getCssTypeId(QVID& out) {
    out = QVID("QVAnalyzerView");
    return out;
}

jx::ImmutableString& QVAnalyzerView::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVAnalyzerView");
    return out;
}

bool QVAnalyzerView::isOfTypeIdOrInterface(jx::TypeId id) const {
    return id == IAudioVisualizer::interfaceTypeId() || QVBoxLayout::isOfTypeIdOrInterface(id);
}

void* QVAnalyzerView::queryInterface(jx::TypeId id) {
    // The cast moves the pointer to the interface's part of the object before it becomes a void
    // pointer. The caller must cast it back to IAudioVisualizer and to nothing else.
    if (id == IAudioVisualizer::interfaceTypeId()) return static_cast<IAudioVisualizer*>(this);
    return QVBoxLayout::queryInterface(id);
}

// ---- the tree ----

void QVAnalyzerView::buildTree() {
    grip_ = new QVMover;
    grip_->setGravity(kGravityLeft | kGravityRight | kGravityTop);
    grip_->setEnabled(false);
    grip_->flags |= kIgnoreDirectInput;
    add(this, grip_);
    buildBar(grip_);

    stage_ = new QVAnalyzerStage;
    stage_->setGravity(kAllSides);
    stage_->setCssClass(jx::ImmutableString("analyzer-stage"));
    add(this, stage_);
    for (int32_t m = 0; m < 3; ++m) {
        analyzers_[m] = createAnalyzer(kAnalyzerClasses[m]);
        if (analyzers_[m]) add(stage_, analyzers_[m]);
    }
    // The process registry may supply a different class under the same name, so the typed pointer
    // is set only after the type is checked. Code that uses spectrum_ has to allow for null.
    if (analyzers_[0] && analyzers_[0]->isOfTypeId(QVSpectrumAnalyzer::staticTypeId()))
        spectrum_ = static_cast<QVSpectrumAnalyzer*>(analyzers_[0]);
    if (analyzers_[1] && analyzers_[1]->isOfTypeId(QVSpectrogram::staticTypeId()))
        spectrogram_ = static_cast<QVSpectrogram*>(analyzers_[1]);
    for (int32_t m = 0; m < 3; ++m) {
        overlays_[m] = new QVAnalyzerOverlay;
        // Panels shrink and grow about their top-right corner, the one the stage pins them to.
        overlays_[m]->originX = 1.0f;
        overlays_[m]->originY = 0.0f;
        add(stage_, overlays_[m]);
    }
    // There is one footer for the three panels. It gets no parent here; setMode puts it into the
    // panel of the current mode.
    footer_ = new QVBoxLayout(kAxisY);
    footer_->setSpacing(0);
    footer_->setGravity(kGravityLeft | kGravityRight);
    footer_->setCrossAxisAlign(kAlignGravity);

    ScrollAxisOptions axis;
    axis.overlay = true;
    axis.autoHide = true;
    // The spectrogram is left out. The other two are changed only if they really are waveform
    // plots, and they trade the zoom slider for scroll bars that lie over the plot and hide
    // themselves.
    for (QVWidget* w : {analyzers_[0], analyzers_[2]}) {
        if (!w || !w->isOfTypeId(QVWaveformPlot::staticTypeId())) continue;
        auto* plot = static_cast<QVWaveformPlot*>(w);
        plot->setScrollAxisX(axis);
        plot->setScrollAxisY(axis);
        plot->zoomSlider.setVisibility(kGone);
    }
}

void QVAnalyzerView::buildBar(QVWidget* grip) {
    bar_ = box(kAxisX, kAllSides, "analyzer-bar");
    bar_->setDistribution(kDistributeGravity);
    bar_->setOverflow(kOverflowClip);
    add(grip, bar_);

    QVBoxLayout* modes = box(kAxisX, kGravityLeft | kGravityTop, "analyzer-modes");
    modes->setIsGroupRoot(true);
    modes->setSpacing(0);
    add(bar_, modes);
    for (int32_t m = 0; m < 3; ++m) {
        auto* b = new QVIconButton;
        b->setIcon(uint8_t(m + 1));
        b->setToggleMode(true);
        b->setToggleOnDown(true);
        // The shared group id ties the three buttons together under the group root set above.
        b->groupId = QVID("analyzer-mode");
        QVWidget::setTooltip(b, jx::ImmutableString(kModeTooltips[m]));
        modeButtons_[m] = b;
        add(modes, b);
    }
    QVBoxLayout* center = box(kAxisX, kGravityLeft | kGravityRight | kGravityTop, "analyzer-center");
    center->setOverflow(kOverflowClip);
    add(bar_, center);
    for (int32_t m = 0; m < 3; ++m) {
        sections_[m] = box(kAxisX, kGravityLeft, "analyzer-section");
        sections_[m]->setCrossAxisAlign(kAlignCenter);
        add(center, sections_[m]);
    }
    QVBoxLayout* right = box(kAxisX, kGravityRight | kGravityTop, "analyzer-right");
    add(bar_, right);
    // The recorder's button and pill stay gone: no recorder card is attached.
    recordButton_ = new QVButton;
    recordButton_->setText(jx::ImmutableString("REC"));
    recordButton_->setCssClass(jx::ImmutableString("analyzer-record"));
    recordButton_->flags &= ~kFocusable;
    recordButton_->label.setSqueezable(false);
    QVWidget::setTooltip(recordButton_, jx::ImmutableString("Recorder"));
    recordButton_->setVisibility(kGone);
    add(right, recordButton_);
    recordPill_ = box(kAxisX, kGravityLeft, "analyzer-rec-pill");
    recordPill_->setSpacing(0);
    recordPill_->setVisibility(kGone);
    add(right, recordPill_);
    settingsButton_ = new QVIconButton;
    settingsButton_->setIcon(5);
    settingsButton_->setToggleMode(true);
    settingsButton_->setToggleOnDown(true);
    QVWidget::setTooltip(settingsButton_, jx::ImmutableString("Display settings"));
    add(right, settingsButton_);
}

void QVAnalyzerView::buildControls() {
    for (int32_t row = 0; row < kAnalyzerSettingCount; ++row) buildControl(row);
}

// Records two widgets for a row. controls_ holds the one whose change events count, and holders_
// the chip around it: the same widget for plain chips, a different one for colours, gradients and
// looks, and null for latches.
void QVAnalyzerView::buildControl(int32_t row) {
    const AnalyzerSettingRow& r = kAnalyzerSettings[row];
    const int32_t m = int32_t(r.mode);
    QVWidget* control = nullptr;
    QVValueChip* chip = nullptr;
    switch (r.kind) {
    case AnalyzerSettingKind::BarLatch: {
        auto* latch = new QVButton;
        latch->setToggleMode(true);
        latch->setToggleOnDown(true);
        latch->flags &= ~kFocusable;
        latch->setText(jx::ImmutableString(r.label));
        latch->setCssClass(jx::ImmutableString("analyzer-latch"));
        latch->label.setSqueezable(false);
        // A latch holds a whole number, so the table's double is rounded rather than cut off.
        latch->setValue(int32_t(std::lround(r.defaultValue)));
        control = latch;
        break;
    }
    case AnalyzerSettingKind::GradientSetting:
    case AnalyzerSettingKind::ColorSetting:
    case AnalyzerSettingKind::LookSetting: {
        chip = new QVValueChip;
        chip->setLabel(r.label);
        if (r.kind == AnalyzerSettingKind::GradientSetting) {
            auto* g = new QVGradientButton;
            g->flags &= ~kFocusable;
            control = g;
        } else if (r.kind == AnalyzerSettingKind::ColorSetting) {
            auto* c = new QVColorButton;
            c->flags &= ~kFocusable;
            // The face colour has no opacity setting and starts as opaque black; the other colours
            // start as white with an alpha of 0.
            const bool face = row == kRowFace;
            c->setShowOpacity(!face);
            c->setColor(face ? jx::Color(0, 0, 0, 255) : jx::Color(255, 255, 255, 0));
            control = c;
        } else {
            // The chip shows the whole picker, but the row's control is the chooser inside it,
            // since that is the widget that carries the row's id.
            pickers_[size_t(m)] = new QVLookPicker(this, r.mode);
            chip->setContentWidget(pickers_[size_t(m)]);
            control = pickers_[size_t(m)]->chooser;
        }
        if (r.kind != AnalyzerSettingKind::LookSetting) chip->setContentWidget(control);
        break;
    }
    default:
        chip = new QVValueChip;
        chip->setLabel(r.label);
        // Option rows bring their own texts. The others get a range and have chipText write their
        // value, with the row number as the context that leads back to the formatter.
        if (r.optionCount > 0) {
            chip->setItems(r.options, int32_t(r.optionCount));
        } else {
            chip->setRange(r.minimum, r.maximum);
            chip->setStepCount(int32_t(r.stepCount));
            chip->setLabelProvider(&chipText, uint64_t(row));
        }
        chip->setMenuChip(r.stepped != 0);
        chip->setDefaultValue(r.defaultValue);
        chip->setValueDouble(r.defaultValue);
        control = chip;
        break;
    }
    // The id is how onEvent finds the row again: row 37 becomes 0x616E6C25, and subtracting the
    // base gives 37.
    control->id = QVID(kAnalyzerControlIdBase + uint32_t(row));
    controls_[row] = control;
    holders_[row] = chip;
    QVWidget* placed = chip ? static_cast<QVWidget*>(chip) : control;
    if (isBarKind(r.kind)) {
        add(sections_[m], placed);
    } else {
        add(overlays_[m], placed);
        // Keeps the longest label length of each mode's panel, counted in bytes. It is complete
        // only when the last row has been built, so applyLabelWidths hands it out afterwards.
        labelWidths_[m] = std::max(labelWidths_[m], int32_t(std::strlen(r.label)));
    }
}

void QVAnalyzerView::applyLabelWidths() {
    for (int32_t row = 0; row < kAnalyzerSettingCount; ++row)
        if (!isBarKind(kAnalyzerSettings[row].kind) && holders_[row])
            holders_[row]->setLayoutCount(labelWidths_[int32_t(kAnalyzerSettings[row].mode)]);
    // The footer's chips line up with the rows above them, so their width has to be set again when
    // the footer moves to another mode. The test skips this while no mode is chosen.
    if (mode_ < 3)
        for (QVWidget* c = footer_->firstChild(); c; c = c->nextSibling())
            if (c->isOfTypeId(QVValueChip::staticTypeId()))
                static_cast<QVValueChip*>(c)->setLayoutCount(labelWidths_[mode_]);
}

void QVAnalyzerView::setUpControls() {
    // While the guard lives, change events from the chips are swallowed by onEvent. The values
    // reach the analyzers through applyRows at the end instead.
    AnalyzerControlsGuard guard(updating_);
    if (auto* map = holders_[kRowMap]) {
        const int32_t n = spectrogramPaletteCount();
        // With five palettes the chip runs from 0 to 4 in five steps. With fewer than two it is
        // pinned to 0 and keeps one step, so the count does not become 0.
        map->setRange(0, n < 2 ? 0 : n - 1);
        map->setStepCount(n < 2 ? 1 : n);
        map->setSwatchProvider(&paletteSwatch, 0);
    }
    if (IOscilloscopeSettingsTarget* target = queryOscilloscopeSettingsTarget(analyzers_[2]))
        target->reportOscilloscopeState(scope);
    // The chip starts from the size the oscilloscope reports, or from the default in scope when
    // there is no such target. 8192 is 1024 << 3, which is chip position 3.
    setRowValue(kRowScopeCorr, correlationChipOfSize(scope.correlationSize));
    applyLabelWidths();
    if (spectrum_) spectrum_->root.setDisplayOption(2);
    relistLooks(AnalyzerMode::Spectrum);
    relistLooks(AnalyzerMode::Oscilloscope);
    syncTraceGradients();
    applyRows();
}

// Pushes the rows in table order, leaving out gradients and looks. The spectrum's style follows
// once the other rows have been applied.
void QVAnalyzerView::applyRows() {
    for (int32_t row = 0; row < kAnalyzerSettingCount; ++row) {
        const AnalyzerSettingKind k = kAnalyzerSettings[row].kind;
        if (k != AnalyzerSettingKind::GradientSetting && k != AnalyzerSettingKind::LookSetting)
            applySetting(row);
    }
    applySpectrumStyle();
}

// ---- modes and the panel ----

void QVAnalyzerView::setMode(int32_t m) {
    // Choosing the current mode again does nothing, so the open panel is not disturbed.
    if (m < 0 || m > 2 || m == mode_) return;
    const uint8_t previous = mode_;
    mode_ = uint8_t(m);
    for (int32_t k = 0; k < 3; ++k) {
        setGone(analyzers_[k], k != m);
        setGone(sections_[k], k != m);
        // Written for each button, so that the bar also follows a mode set from code rather than
        // by a press.
        modeButtons_[k]->setValue(k == m ? 1 : 0);
    }
    // The footer has to leave its old panel before it is added to the new one.
    if (footer_->parent) footer_->parent->removeChild(footer_, 0);
    if (previous < 3) {
        // The old panel must forget the footer too; otherwise it would go on measuring and placing
        // a widget that now belongs to another panel.
        overlays_[previous]->footer = nullptr;
        overlays_[previous]->invalidateLayout(3, true);
        // Hidden at once, without the closing animation, because the new mode's panel takes its
        // place in the same step.
        overlays_[previous]->jumpReveal(0.0f);
    }
    QVAnalyzerOverlay* now = overlays_[m];
    add(now, footer_);
    now->footer = footer_;
    now->invalidateLayout(3, true);
    applyLabelWidths();
    // Places the new panel, with the footer already in it, before it becomes visible.
    if (settingsOpen_) stage_->placeLayers();
    now->jumpReveal(settingsOpen_ ? 1.0f : 0.0f);
    invalidateLayout(3, true);
}

void QVAnalyzerView::setSettingsOpen(bool open) {
    if (open == settingsOpen_) return;
    // Set before the button's value, so a change event raised by setValue comes back here and ends
    // at the test above.
    settingsOpen_ = open;
    settingsButton_->setValue(open ? 1 : 0);
    if (open) {
        // The card and the panel share the stage: the card goes first.
        showRecorder(false);
        // The panel may have changed since it was last shown, so it is measured and placed before
        // the reveal starts.
        stage_->placeLayers();
    }
    if (mode_ < 3) overlays_[mode_]->setReveal(open, true);
}

bool QVAnalyzerView::onEvent(WidgetEvent& e) {
    if (onRecorderEvent(e)) return true;
    if (e.type == kEventChanged && e.target) {
        for (int32_t m = 0; m < 3; ++m) {
            if (e.target != modeButtons_[m]) continue;
            // Only a button that has just been switched on changes the mode. The event of a button
            // going off is still consumed, but has no effect.
            if (modeButtons_[m]->getValue() != 0 && m != mode_) setMode(m);
            return true;
        }
        if (e.target == settingsButton_) {
            setSettingsOpen(settingsButton_->getValue() != 0);
            return true;
        }
        // The subtraction is unsigned, so an id below the base wraps to a huge number and fails
        // the range test. The pointer comparison then turns away a foreign widget that happens to
        // carry such an id.
        const uint32_t row = e.target->id.value - kAnalyzerControlIdBase;
        if (row < uint32_t(kAnalyzerSettingCount) && controls_[row] == e.target) {
            // The event counts as handled even while updating_ is set, so writes by the view
            // itself do not travel further up the tree.
            if (!updating_) applySetting(int32_t(row));
            return true;
        }
    }
    return QVBoxLayout::onEvent(e);
}

// Whether target is widget or lies inside it; a popup counts as part of
// the widget that opened it.
bool QVAnalyzerView::isInside(const QVWidget* target, const QVWidget* widget) const {
    for (const QVWidget* w = target; w;) {
        if (w == widget) return true;
        // A menu opened from a chip has its own place in the widget tree. Stepping to its opener
        // keeps a press in that menu from closing the panel.
        if (w->isOfTypeId(QVPopupWindow::staticTypeId()))
            w = static_cast<const QVPopupWindow*>(w)->getTarget();
        else
            w = w->parent;
    }
    return false;
}

void QVAnalyzerView::onAnyEvent(QVWidget* target, const WidgetEvent& e, bool& handled) {
    // A pending confirmation gets the event first and may use it up, in which case the panel stays
    // as it is.
    if (watchConfirmation(target, e)) {
        handled = true;
        return;
    }
    if (e.type != kEventMouseDown && e.type != kEventTouchDown && e.type != kEventContextMenu) return;
    if (!settingsOpen_ || mode_ > 2 || !target) return;
    // The settings button is excepted because it toggles on the press itself: closing the panel
    // here first would make that same press open it again.
    if (isInside(target, overlays_[mode_]) || isInside(target, settingsButton_)) return;
    // handled is left alone, so the press that closes the panel still does its work on the widget
    // it hit.
    settingsOpen_ = false;
    settingsButton_->setValue(0);
    overlays_[mode_]->setReveal(false, true);
}

// ---- frames ----

void QVAnalyzerView::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVBoxLayout::layoutChildren(context, force, underTransform);
    // Runs after the children are laid out, so the chips pick up changes the oscilloscope made on
    // its own.
    backPropagate();
    if (card_ &&
        (recorderShown_ || card_->recording || card_->playing || recordPill_->getVisibility() == kVisible)) {
        updateRecorderPill();
        followCardLayerHeight();
        // The pill's time keeps running.
        if (card_->recording || card_->playing) invalidateLayout(1, true);
    }
}

void QVAnalyzerView::backPropagate() {
    IOscilloscopeSettingsTarget* target = queryOscilloscopeSettingsTarget(analyzers_[2]);
    if (target) target->reportOscilloscopeState(scope);
    // Without the guard, writing a reported value into a chip would send it straight back to the
    // oscilloscope as if the user had set it.
    AnalyzerControlsGuard guard(updating_);
    // The change count decides, not the span: the chip is rewritten only when the oscilloscope
    // reports a new count. A span of 0.1 seconds puts it at 0.6.
    if (scope.timeSpanGeneration != seenTimeSpanGeneration_) {
        seenTimeSpanGeneration_ = scope.timeSpanGeneration;
        setRowValue(kRowScopeTime, timeChipOfSpan(scope.timeSpan));
    }
    // Under automatic gain the scale chip shows the gain in use; a gain of 2 stands at 0.625. In
    // the other modes this chip is hidden, so it is not updated.
    if (mode_ == uint8_t(AnalyzerMode::Oscilloscope) && scope.autoScale) {
        const double before = rowValue(kRowScopeScale);
        setRowValue(kRowScopeScale, scaleChipOfGain(scope.currentScale));
        // Asking for a new layout only on a real change is what stops this from repeating, since
        // that layout would bring control back here.
        if (rowValue(kRowScopeScale) != before) invalidateLayout(3, true);
    }
}

bool QVAnalyzerView::onComputedStyleChanged(const css::ComputedStyle* style) {
    const bool changed = QVBoxLayout::onComputedStyleChanged(style);
    ++styleGeneration_;
    return changed;
}

void QVAnalyzerView::onPaint(DrawList& painter, PaintProps& props) {
    QVBoxLayout::onPaint(painter, props);
    // Most paints end here. The colours below are looked up again only after a style change or
    // when the text or second colour differs.
    if (seenGeneration_ == styleGeneration_ && seenColours_[0] == props.textColor &&
        seenColours_[1] == props.secondColor)
        return;
    seenGeneration_ = styleGeneration_;
    seenColours_[0] = props.textColor;
    seenColours_[1] = props.secondColor;
    // Falls back to the text colour when the style sets no theme colour. It is read before the two
    // calls below, so they run with the new value.
    themeColor_ = getStyleLengthById(kThemeColorId, props.textColor);
    applySpectrumStyle();
    syncTraceGradients();
}

void QVAnalyzerView::setAudioSource(qva::VisualizerAudioSource* source) {
    source_ = source;
    // The analyzers below the stage and the recorder card, when there is one, are given the same
    // source; the destructor passes null here to detach them.
    attachVisualizers(stage_, source);
    if (card_) card_->setSource(source);
}

} // namespace qv
