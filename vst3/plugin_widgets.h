#pragma once
// The standalone program's widget types in the plug-in: a panel's resource
// text may name them, so they exist, but created gone (no room, not drawn)
// and inert: "AudioSettingsButton" and "ResourceEditorButton" consume their
// clicks, "AudioInputSelect" and "AudioOutputSelect" never list devices.
namespace qv {
class WidgetFactoryRegistry;
}

namespace qva {

// Registers the four types unless the registry knows "AudioSettingsButton".
void registerPluginStandaloneWidgets(qv::WidgetFactoryRegistry& registry);

} // namespace qva
