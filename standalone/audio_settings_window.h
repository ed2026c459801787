#pragma once
// The audio settings window of the standalone program: the driver, the
// output and input devices, the sample rate and four level meters (input
// and output, left and right). The panel is inflated from a fixed layout
// text and talks to the audio host on the UI thread; a device change
// blocks the UI thread while the stream reopens. It writes nothing itself:
// the application saves the settings after each stream configuration.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/drivers/audio_host.h"
#include "ui/core/base_window.h"
#include "ui/menus/combo_box.h"
#include "ui/widgets/windows/window.h"

namespace ostrel {

// The window's style sheet in the resource container, and the class its
// rules are scoped by.
constexpr const char* kAudioSettingsStylePath = "/resources/ostrel/audio_settings.css";
constexpr const char* kAudioSettingsClass = "audio-settings";

extern const char kAudioSettingsLayoutText[];
extern const size_t kAudioSettingsLayoutSize;

// The meter position (0..1) of a linear peak level: 0 to 0.2 linear in
// level below -24 dB, then 0.2 to 1.0 linear in decibels up to 0 dB.
double meterPosition(double level);

// The caption of the meters' row, and the ids of the Midi tab's lines.
constexpr const char* kLevelsLabel = "Levels In / Out";
constexpr const char* kMidiStatusId = "midi_status";

class QVAudioDeviceSettingsPanel : public qv::QVWindowPanel {
    QVOBJECT(QVAudioDeviceSettingsPanel, qv::QVWindowPanel)

public:
    // midiStatus: what the Midi tab tells of the program's MIDI input, one
    // label per line ("\n" between lines); the tab holds no controls.
    explicit QVAudioDeviceSettingsPanel(qva::AudioHost& host, const std::string& midiStatus = {});

    bool onEvent(qv::WidgetEvent& event) override;
    void layoutChildren(qv::LayoutPassContext& context, bool force, bool underTransform) override;

    void refresh();
    void showCurrentSettings();
    void fillSampleRates(const qva::AudioStreamParameters& p);
    // Whether the widget reader took the whole layout text.
    bool layoutLoaded() const { return layoutLoaded_; }

    qv::QVComboBox* driverSelect = nullptr;
    qv::QVComboBox* outputSelect = nullptr;
    qv::QVComboBox* inputSelect = nullptr;
    qv::QVComboBox* rateSelect = nullptr;
    qv::QVWidget* inputLeftMeter = nullptr;
    qv::QVWidget* inputRightMeter = nullptr;
    qv::QVWidget* outputLeftMeter = nullptr;
    qv::QVWidget* outputRightMeter = nullptr;

private:
    void labelTheMeters();
    void showMidiStatus(const std::string& status);
    bool onDriverPicked();
    bool onDevicePicked(bool output);
    bool onRatePicked();
    void updateMeters();

    qva::AudioHost& host_;
    uint8_t updating_ = 0;
    int32_t deviceGeneration_ = 0;
    bool layoutLoaded_ = false;
};

class QVAudioDeviceSettingsWindow : public qv::QVWindow {
    QVOBJECT(QVAudioDeviceSettingsWindow, qv::QVWindow)

public:
    explicit QVAudioDeviceSettingsWindow(qva::AudioHost& host, const std::string& midiStatus = {});
    ~QVAudioDeviceSettingsWindow() override;

    QVAudioDeviceSettingsPanel& panel() { return panel_; }

private:
    // Destroyed before the window.
    QVAudioDeviceSettingsPanel panel_;
};

} // namespace ostrel
