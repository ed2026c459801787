#pragma once
// The standalone program's widget types in the plug-in: a panel's resource
// text may name them, so they exist with the standalone's class names and
// type chains, but created gone (no room, not drawn) and inert:
// "AudioSettingsButton" and "ResourceEditorButton" consume their clicks,
// "AudioInputSelect" and "AudioOutputSelect" never list devices.
#include <cstdint>

#include "ui/menus/combo_box.h"
#include "ui/widgets/button.h"

namespace qv {
class WidgetFactoryRegistry;
}

namespace qva {

// A device picker without devices: the combo box's own event handler and
// layout, which list nothing; no shared device-list state.
class AudioDeviceSelect : public qv::QVComboBox {
    QVOBJECT(AudioDeviceSelect, qv::QVComboBox)

public:
    explicit AudioDeviceSelect(bool output);
    bool isOutput() const { return isOutput_ != 0; }

private:
    uint8_t isOutput_;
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

// "Audio Settings", gone; a click on it is consumed and does nothing.
class AudioSettingsButton : public qv::QVButton {
    QVOBJECT(AudioSettingsButton, qv::QVButton)

public:
    AudioSettingsButton();
    bool onEvent(qv::WidgetEvent& event) override;
};

// "Edit UI", gone; a click on it is consumed and does nothing.
class ResourceEditorButton : public qv::QVButton {
    QVOBJECT(ResourceEditorButton, qv::QVButton)

public:
    ResourceEditorButton();
    bool onEvent(qv::WidgetEvent& event) override;
};

// Registers the four types unless the registry knows "AudioSettingsButton".
void registerPluginStandaloneWidgets(qv::WidgetFactoryRegistry& registry);

} // namespace qva
