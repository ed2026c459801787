#include "instrument_ui/ostrel_app.h"

#include <new>

#include "app/ui_context.h"

namespace ostrel {

qva::PluginApp* OstrelApp::create(qva::PluginAppHost* host) {
    return new (std::nothrow) OstrelApp(host);
}

void OstrelApp::initialize() {
    PluginApp::initialize();
    // "Enable viewports": windows of the editor become platform windows.
    if (qv::currentUIContext()) qv::uiConfig().enableViewports = 1;
}

} // namespace ostrel
