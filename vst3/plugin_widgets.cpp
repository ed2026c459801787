#include "vst3/plugin_widgets.h"

#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/menus/combo_box.h"
#include "ui/widgets/button.h"

namespace qva {

namespace {

enum : int32_t { kGone = 2 }; // the visibility that takes no room

class InertButton final : public qv::QVButton {
public:
    explicit InertButton(const char* text) {
        setText(jx::ImmutableString(text));
        setVisibility(kGone);
    }
    bool onEvent(qv::WidgetEvent& event) override {
        if (event.type == qv::kEventClick) return true;
        return QVButton::onEvent(event);
    }
};

// A device picker without devices: the combo box's own handler, nothing
// listed, no shared device state.
class InertDeviceSelect final : public qv::QVComboBox {
public:
    InertDeviceSelect() { setVisibility(kGone); }
};

qv::QVWidget* makeAudioSettingsButton() {
    return new InertButton("Audio Settings");
}
qv::QVWidget* makeResourceEditorButton() {
    return new InertButton("Edit UI");
}
qv::QVWidget* makeDeviceSelect() {
    return new InertDeviceSelect;
}

} // namespace

void registerPluginStandaloneWidgets(qv::WidgetFactoryRegistry& registry) {
    if (registry.findFactory("AudioSettingsButton")) return;
    qv::QVButton button;
    qv::QVComboBox combo;
    registry.registerFactory("AudioSettingsButton", &makeAudioSettingsButton, qv::QVButton::staticTypeId(), 0,
                             button.getProperties());
    registry.registerFactory("ResourceEditorButton", &makeResourceEditorButton, qv::QVButton::staticTypeId(),
                             0, button.getProperties());
    registry.registerFactory("AudioInputSelect", &makeDeviceSelect, qv::QVComboBox::staticTypeId(), 0,
                             combo.getProperties());
    registry.registerFactory("AudioOutputSelect", &makeDeviceSelect, qv::QVComboBox::staticTypeId(), 0,
                             combo.getProperties());
}

} // namespace qva
