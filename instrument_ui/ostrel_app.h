#pragma once
// OstrelApp: the instrument's application. Its start hook runs PluginApp's
// and installs the developer tools' shortcuts, and in the standalone
// program turns viewports on; its resource hook registers the embedded
// font and loads the instrument's style sheets; its editor is OstrelUI,
// with the plug-in's status strip when the host shows the load itself.
#include <cstdint>

#include "instrument_ui/plugin_app.h"

namespace qv {
class StyleContext;
}

namespace ostrel {

// The instrument's style sheets in the order they load, and their origin.
constexpr const char* kStyleSheetPaths[6] = {
    "/resources/ostrel/strip.css",        "/resources/ostrel/preset_manager.css",
    "/resources/ostrel/ostrel.css",       "/resources/ostrel/ostrel-render.css",
    "/resources/ostrel/dialog_frame.css", "/resources/ostrel/file_dialog.css",
};
constexpr uint16_t kStyleSheetOrigin = 200;
constexpr const char* kEmbeddedFontPath = "/resources/ostrel/dejavu-sans-mono.ttf";
// Its bold face, which the strip and the manager draw.
constexpr const char* kEmbeddedBoldFontPath = "/resources/ostrel/dejavu-sans-mono-bold.ttf";

class OstrelApp : public qva::PluginApp {
public:
    explicit OstrelApp(qva::PluginAppHost* host) : PluginApp(host) {}
    static qva::PluginApp* create(qva::PluginAppHost* host);
    void initialize() override;
    void loadSharedResources() override { loadResources(); }
    qva::Editor* createEditor() override;

    // The embedded font (regular and bold) as the default UI (12) and
    // monospace (11) family, then the six sheets into the current UI context's root style context.
    static void loadResources();
    // The embedded font's part alone: a program that calls it before the
    // framework starts has its defaults in place for the widgets the start
    // makes, and the system's fonts are not looked up for them.
    static void setDefaultFonts();
    // Font size 12, 96 DPI and the factors 0.5 and 0.5 as the context's
    // length basis; its variables are refreshed when that changed it.
    static void ensureBaseSettings(qv::StyleContext& context);
};

} // namespace ostrel
