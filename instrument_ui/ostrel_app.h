#pragma once
// The instrument's application and its editor, ahead of the editor itself:
// OstrelApp runs the start hook of PluginApp and turns viewports on.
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

} // namespace ostrel
