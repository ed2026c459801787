#pragma once
// The standalone program's own widget types, placed by resource text: the
// audio device pickers "AudioInputSelect" and "AudioOutputSelect", the
// "AudioSettingsButton" that opens and closes the audio settings window,
// and the hidden "ResourceEditorButton". A picker lists the audio host's
// devices on the UI thread and applies the user's pick on a pool worker,
// because opening a stream can take a while; the job passes the program's
// picker gate, so the teardown waits for it and later jobs do nothing.
#include <cstdint>
#include <memory>

#include "audio/drivers/audio_host.h"
#include "ui/menus/combo_box.h"
#include "ui/widgets/button.h"

namespace qv {
class WidgetFactoryRegistry;
}

namespace ostrel {

class JobGate;

// The device lists of the pickers and of the settings window. Values: a
// device id, 0 for "None", -2 for the system default; "-" is a separator.
void fillInputDeviceList(const qva::AudioHost& host, qv::StringItemSource& items);
void fillOutputDeviceList(const qva::AudioHost& host, qv::StringItemSource& items);
// An item value of the lists.
jx::Variant intVariant(int32_t value);
// Empties a combo box's items and leaves it with no row selected.
void clearComboItems(qv::QVComboBox& combo);

// The pick of one side applied to the host's current parameters: what a
// picker's job does inside the gate. False when the gate was closed or the
// token has no owner any more (nothing was changed).
bool applyDeviceChoice(qva::AudioHost& host, JobGate& gate, const std::weak_ptr<int>& token, bool output,
                       int32_t value);

class AudioDeviceSelect : public qv::QVComboBox {
    QVOBJECT(AudioDeviceSelect, qv::QVComboBox)

public:
    explicit AudioDeviceSelect(bool output);
    ~AudioDeviceSelect() override;

    bool onEvent(qv::WidgetEvent& event) override;
    void layoutChildren(qv::LayoutPassContext& context, bool force, bool underTransform) override;

    void fillList();
    void showCurrentDevice();

    bool isOutput() const { return isOutput_ != 0; }
    bool filled() const { return filled_ != 0; }
    // Asynchronous work keeps weak references only.
    std::weak_ptr<int> token() const { return aliveToken_; }

private:
    uint8_t isOutput_;
    uint8_t filled_ = 0;
    uint8_t updating_ = 0;
    int32_t deviceGeneration_ = 0;
    std::shared_ptr<int> aliveToken_;
};

class AudioInputSelect : public AudioDeviceSelect {
    QVOBJECT(AudioInputSelect, AudioDeviceSelect)

public:
    AudioInputSelect() : AudioDeviceSelect(false) {}
};

class AudioOutputSelect : public AudioDeviceSelect {
    QVOBJECT(AudioOutputSelect, AudioDeviceSelect)

public:
    AudioOutputSelect() : AudioDeviceSelect(true) {}
};

class AudioSettingsButton : public qv::QVButton {
    QVOBJECT(AudioSettingsButton, qv::QVButton)

public:
    bool onEvent(qv::WidgetEvent& event) override;
};

class ResourceEditorButton : public qv::QVButton {
    QVOBJECT(ResourceEditorButton, qv::QVButton)

public:
    bool onEvent(qv::WidgetEvent& event) override;
};

// Registers the four type names unless "AudioSettingsButton" is known.
void registerStandaloneWidgetTypes(qv::WidgetFactoryRegistry& registry);

} // namespace ostrel
