#include "vst3/plugin_widgets.h"

#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"

namespace qva {

namespace {

enum : int32_t { kGone = 2 }; // the visibility that takes no room

// A click on the button itself is consumed; everything else is the button's.
bool consumeClick(qv::QVButton& button, qv::WidgetEvent& event) {
    if (event.type == qv::kEventClick && event.target == &button) return true;
    return button.QVButton::onEvent(event);
}

template <class T> qv::QVWidget* make() {
    return new T;
}

} // namespace

AudioDeviceSelect::AudioDeviceSelect(bool output) : isOutput_(output ? 1 : 0) {
    setVisibility(kGone);
}

AudioSettingsButton::AudioSettingsButton() {
    setText(jx::ImmutableString("Audio Settings"));
    setVisibility(kGone);
}

bool AudioSettingsButton::onEvent(qv::WidgetEvent& event) {
    return consumeClick(*this, event);
}

ResourceEditorButton::ResourceEditorButton() {
    setText(jx::ImmutableString("Edit UI"));
    setVisibility(kGone);
}

bool ResourceEditorButton::onEvent(qv::WidgetEvent& event) {
    return consumeClick(*this, event);
}

void registerPluginStandaloneWidgets(qv::WidgetFactoryRegistry& registry) {
    if (registry.findFactory("AudioSettingsButton")) return;
    qv::QVButton button;
    qv::QVComboBox combo;
    registry.registerFactory("AudioSettingsButton", &make<AudioSettingsButton>,
                             AudioSettingsButton::staticTypeId(), 3, button.getProperties());
    registry.registerFactory("ResourceEditorButton", &make<ResourceEditorButton>,
                             ResourceEditorButton::staticTypeId(), 3, button.getProperties());
    registry.registerFactory("AudioInputSelect", &make<AudioInputSelect>, AudioInputSelect::staticTypeId(), 4,
                             combo.getProperties());
    registry.registerFactory("AudioOutputSelect", &make<AudioOutputSelect>, AudioOutputSelect::staticTypeId(),
                             4, combo.getProperties());
}

} // namespace qva
