#pragma once
// The instrument's application and its editor, ahead of the editor itself:
// OstrelApp runs the start hook of PluginApp and turns viewports on;
// OstrelUI::create makes no editor yet, so every editor step of the
// deliverables takes its "no editor" side.
#include "instrument_ui/plugin_app.h"

namespace qv {
class QVWidget;
}

namespace ostrel {

class OstrelApp : public qva::PluginApp {
public:
    explicit OstrelApp(qva::PluginAppHost* host) : PluginApp(host) {}
    static qva::PluginApp* create(qva::PluginAppHost* host);
    void initialize() override;
};

class OstrelUI {
public:
    // The instrument's editor for the application; null until it exists.
    static qv::QVWidget* create(OstrelApp& app);
};

} // namespace ostrel
