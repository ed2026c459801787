#pragma once
// QVAnalyzerView: one widget that hosts the spectrum analyzer, the
// spectrogram and the oscilloscope on a stage and shows one at a time.
// Above them a bar holds three mode buttons, the open mode's quick
// controls and a settings button that reveals the mode's settings panel;
// every control is built from the settings table, and the spectrum and
// the oscilloscope take looks, built-in or saved as files.
//
// The analyzers are created by their class names through the widget
// factory, so one that is not registered leaves its place on the stage
// empty. The oscilloscope's settings are kept in OscilloscopeSettings and
// handed to the oscilloscope through IOscilloscopeSettingsTarget.
//
// Style colours: the theme colour, a custom property known only by its id
// (the spectrum's colour when its "COLOR" is transparent; default the text
// colour), and the panels' "--analyzer-overlay-background-htdmepm".
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analyzers/analyzer_looks.h"
#include "analyzers/analyzer_settings.h"
#include "analyzers/analyzer_stage.h"
#include "audio_ui/audio_visualizer.h"
#include "base/slot.h"
#include "ui/core/box_layout.h"
#include "ui/text/edit_field.h"

namespace qv {

class QVAnalyzerView;
class QVButton;
class QVLabel;
class RecorderCard;
class QVColorButton;
class QVGradientButton;
class QVIconButton;
class QVMover;
class QVSpectrogram;
class QVSpectrumAnalyzer;
class QVValueChip;

// The name field of a look save: Enter saves, the close shortcut or
// losing the focus ends without saving.
class QVLookNameField : public QVEditField {
    QVOBJECT(QVLookNameField, QVEditField)

public:
    explicit QVLookNameField(class QVLookPicker* picker) : picker_(picker) {}
    bool onEvent(WidgetEvent& event) override;
    void onFocusChanged(bool focused, int32_t reason) override;

private:
    QVLookPicker* picker_;
};

// A mode's look chooser with its save and remove buttons.
class QVLookPicker : public QVBoxLayout {
    QVOBJECT(QVLookPicker, QVBoxLayout)

public:
    QVLookPicker(QVAnalyzerView* view, AnalyzerMode mode);
    bool onEvent(WidgetEvent& event) override;

    void beginNaming();
    void endNaming(bool commit);
    void updateButtons();
    void relayout();
    bool isNaming() const;

    QVValueChip* chooser = nullptr;
    QVLookNameField* nameField = nullptr;
    QVButton* saveButton = nullptr;
    QVButton* removeButton = nullptr;

private:
    QVAnalyzerView* view_;
    AnalyzerMode mode_;
};

class QVAnalyzerView : public QVBoxLayout, public IAudioVisualizer {
    QVOBJECT(QVAnalyzerView, QVBoxLayout)

public:
    // The custom property of the theme colour: only its id is known.
    static constexpr QVID kThemeColorId{0x8C80D5B2u};
    static constexpr uint8_t kNoMode = 3;

    QVAnalyzerView();
    ~QVAnalyzerView() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool isOfTypeIdOrInterface(jx::TypeId id) const override;
    void* queryInterface(jx::TypeId id) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    bool onComputedStyleChanged(const css::ComputedStyle* style) override;

    void setAudioSource(qva::VisualizerAudioSource* source) override;

    void setMode(int32_t mode);
    int32_t mode() const { return mode_; }
    void setSettingsOpen(bool open);
    bool settingsOpen() const { return settingsOpen_; }

    // ---- settings ----
    void applySetting(int32_t row);
    void applyLookSettings(AnalyzerMode mode);
    void applySpectrumStyle();
    void freezeMode(AnalyzerMode mode, bool on);
    void syncTraceGradients();
    // The row's current value: a chip's value, a latch's 0 or 1.
    double rowValue(int32_t row) const;
    // A chip's step index or a latch's integer value is not 0.
    bool rowOn(int32_t row) const;
    // A chip's step index, a latch's integer value.
    int32_t rowStep(int32_t row) const;
    // A colour row's colour (framework packing), a gradient row's stops.
    uint32_t rowColour(int32_t row) const;
    const GradientStops* rowStops(int32_t row) const;
    // Writes a control with the updating-controls guard set.
    void setRowValue(int32_t row, double value);
    void setRowColour(int32_t row, uint32_t packed);
    void setRowStops(int32_t row, const GradientStops& stops);

    // ---- looks ----
    void relistLooks(AnalyzerMode mode);
    void selectLook(AnalyzerMode mode, int32_t index);
    void loadLook(AnalyzerMode mode, int32_t index);
    int32_t saveLook(AnalyzerMode mode, const std::string& name);
    bool removeLook(AnalyzerMode mode);
    void applyBuiltinLook(AnalyzerMode mode, int32_t index);
    void writeLook(AnalyzerMode mode, std::vector<uint8_t>& bytes) const;
    bool readLook(AnalyzerMode mode, const uint8_t* bytes, size_t size);
    // Sets a mode's look folder (empty: none) and lists it again.
    void setLookFolder(AnalyzerMode mode, const std::string& folder);
    LookCatalog& catalog(AnalyzerMode mode) { return catalogs_[size_t(mode)]; }
    QVLookPicker* picker(AnalyzerMode mode) const { return pickers_[size_t(mode)]; }

    // ---- parts ----
    QVWidget* control(int32_t row) const {
        return row >= 0 && row < kAnalyzerSettingCount ? controls_[row] : nullptr;
    }
    // The chip a row sits in (the control itself for chip rows).
    QVValueChip* holder(int32_t row) const { return holders_[row]; }
    QVIconButton* modeButton(int32_t m) const { return modeButtons_[m]; }
    QVIconButton* settingsButton() const { return settingsButton_; }
    QVButton* recordButton() const { return recordButton_; }
    QVWidget* recordPill() const { return recordPill_; }
    QVWidget* section(int32_t m) const { return sections_[m]; }
    QVAnalyzerStage* stage() const { return stage_; }
    QVAnalyzerOverlay* overlay(int32_t m) const { return overlays_[m]; }
    QVWidget* analyzer(int32_t m) const { return analyzers_[m]; }
    QVSpectrumAnalyzer* spectrum() const { return spectrum_; }
    QVSpectrogram* spectrogram() const { return spectrogram_; }
    QVWidget* panelFooter() const { return footer_; }
    bool updatingControls() const { return updating_ != 0; }
    bool rampEnabled() const { return rampEnabled_; }
    uint32_t themeColor() const { return themeColor_; }

    // ---- the recorder ----
    // Attaches a recorder card inside its layer (embedding code; none is
    // attached in this program): the layer joins the stage, the card gets
    // the view's source, and the REC button, the pill and the delete
    // confirmation come to life. Both become the view's, deleted with it.
    // With detachedCards set, the card's layer is carried by a card layer
    // above the window's root, styled by the card's context.
    void attachRecorderCard(RecorderCard* card, QVAnalyzerLayer* layer);
    QVAnalyzerCardLayer* detachedCardLayer() const { return detachedLayer_.get(); }
    // Carry the cards above the window's root; nothing in the instrument
    // sets it.
    bool detachedCards = false;
    void showRecorder(bool show);
    bool recorderShown() const { return recorderShown_; }
    void updateRecorderPill();
    void followCardLayerHeight();
    // The confirmation before the selected recording goes to the trash.
    void beginDeleteConfirmation();
    void endDeleteConfirmation(bool confirmed);
    bool confirming() const { return confirming_; }
    QVIconButton* recordDot() const { return recordDot_; }
    QVLabel* recordTime() const { return recordTime_; }
    QVLabel* confirmLabel() const { return confirmLabel_; }
    QVButton* confirmYes() const { return confirmYes_; }
    QVButton* confirmNo() const { return confirmNo_; }
    QVAnalyzerLayer* confirmLayer(int32_t i) const { return confirmLayers_[size_t(i & 1)]; }
    QVWidget* bar() const { return bar_; }

    OscilloscopeSettings scope;

private:
    void buildConfirmation();
    // Puts a card layer above the window's root and the layer in it.
    bool carryAboveRoot(QVAnalyzerLayer* layer);
    bool onRecorderEvent(WidgetEvent& event);
    bool watchConfirmation(QVWidget* target, const WidgetEvent& event);
    friend class QVLookPicker;
    void buildTree();
    void buildBar(QVWidget* grip);
    void buildControls();
    void buildControl(int32_t row);
    void setUpControls();
    void applyLabelWidths();
    void applyRows();
    void backPropagate();
    void applyOscilloscopeRow(int32_t row);
    // Gives the oscilloscope on the stage the settings, naming the row.
    void handOverOscilloscopeRow(int32_t row);
    void applySpectrogramRow(int32_t row);
    void applySpectrumRow(int32_t row);
    void applyScopeLook(int32_t index);
    void applySpectrumLook(int32_t index);
    void readRecords(AnalyzerMode mode, const std::vector<LookRecord>& records);
    void onAnyEvent(QVWidget* target, const WidgetEvent& event, bool& handled);
    bool isInside(const QVWidget* target, const QVWidget* widget) const;
    QVWidget* modeLayout(AnalyzerMode mode) const;

    QVMover* grip_ = nullptr;
    QVBoxLayout* bar_ = nullptr;
    std::array<QVIconButton*, 3> modeButtons_{};
    std::array<QVBoxLayout*, 3> sections_{};
    QVIconButton* settingsButton_ = nullptr;
    QVButton* recordButton_ = nullptr;
    QVBoxLayout* recordPill_ = nullptr;
    QVAnalyzerStage* stage_ = nullptr;
    std::array<QVWidget*, 3> analyzers_{};
    QVSpectrumAnalyzer* spectrum_ = nullptr;
    QVSpectrogram* spectrogram_ = nullptr;
    std::array<QVAnalyzerOverlay*, 3> overlays_{};
    QVBoxLayout* footer_ = nullptr;
    std::array<QVWidget*, kAnalyzerSettingCount> controls_{};
    std::array<QVValueChip*, kAnalyzerSettingCount> holders_{};
    std::array<LookCatalog, 3> catalogs_{};
    std::array<QVLookPicker*, 3> pickers_{};
    std::array<int32_t, 3> labelWidths_{};
    uint8_t mode_ = kNoMode;
    bool settingsOpen_ = false;
    uint8_t updating_ = 0;
    bool rampEnabled_ = false;
    uint32_t themeColor_ = 0xFFFFFFFFu;
    int64_t styleGeneration_ = 0, seenGeneration_ = -1;
    uint32_t seenColours_[2] = {0, 0};
    int32_t seenTimeSpanGeneration_ = 0;
    qva::VisualizerAudioSource* source_ = nullptr;
    jx::Slot<QVWidget*, const WidgetEvent&, bool&> pressWatcher_;
    RecorderCard* card_ = nullptr;
    QVAnalyzerLayer* cardLayer_ = nullptr;
    WidgetSafePtrT<QVAnalyzerCardLayer> detachedLayer_;
    bool recorderShown_ = false;
    bool confirming_ = false;
    std::array<QVAnalyzerLayer*, 2> confirmLayers_{};
    QVLabel* confirmLabel_ = nullptr;
    QVButton* confirmYes_ = nullptr;
    QVButton* confirmNo_ = nullptr;
    QVIconButton* recordDot_ = nullptr;
    QVLabel* recordTime_ = nullptr;
    int32_t pillSeconds_ = -1;
    // The card layer's preferred height at the last layout while shown.
    int32_t cardLayerHeight_ = -1;
};

// Sets the updating-controls guard for a scope.
class AnalyzerControlsGuard {
public:
    explicit AnalyzerControlsGuard(uint8_t& flag) : flag_(flag), old_(flag) { flag_ = 1; }
    ~AnalyzerControlsGuard() { flag_ = old_; }
    AnalyzerControlsGuard(const AnalyzerControlsGuard&) = delete;
    AnalyzerControlsGuard& operator=(const AnalyzerControlsGuard&) = delete;

private:
    uint8_t& flag_;
    uint8_t old_;
};

} // namespace qv
