#include "instrument_ui/ostrel_app.h"

#include <new>

#include "app/static_registration.h"
#include "app/ui_context.h"
#include "base/font_registry.h"
#include "devtools/debug_window/debug_window_shortcuts.h"
#include "instrument_ui/ostrel_ui.h"
#include "presets/style_sheets.h"

namespace ostrel {

qva::PluginApp* OstrelApp::create(qva::PluginAppHost* host) {
    return new (std::nothrow) OstrelApp(host);
}

void OstrelApp::initialize() {
    PluginApp::initialize();
    qv::installDebugWindowShortcuts();
    // "Enable viewports": windows of the editor become platform windows.
    if (host() && host()->standaloneBuild() && qv::currentUIContext()) qv::uiConfig().enableViewports = 1;
}

qva::Editor* OstrelApp::createEditor() {
    OstrelUI* editor = OstrelUI::create();
    if (editor && host() && host()->hostShowsLoad()) editor->stripBuild = OstrelUI::StripBuild::Plugin;
    return editor;
}

void OstrelApp::ensureBaseSettings(qv::StyleContext& context) {
    qv::LengthBasis wanted = context.lengthBasis;
    wanted.baseFontSize = 12;
    wanted.dpi = 96;
    wanted.exRatio = 0.5f;
    wanted.chRatio = 0.5f;
    if (wanted.sameMetrics(context.lengthBasis)) return;
    context.lengthBasis = wanted;
    context.refreshVariables();
}

void OstrelApp::setDefaultFonts() {
    qv::FontRegistry& fonts = qv::processFontRegistry();
    const jx::StringView family(qv::kEmbeddedFontFamily);
    fonts.addFont(family, 0, jx::StringView(kEmbeddedFontPath), 0);
    // Weight code 8 (700) in bits 0-3; style and stretch as the defaults.
    constexpr uint32_t kBold = 8;
    fonts.addFont(family, kBold, jx::StringView(kEmbeddedBoldFontPath), 0);
    fonts.setDefaultFont(family, 12);
    fonts.setDefaultMonospace(family, 11);
}

void OstrelApp::loadResources() {
    setDefaultFonts();
    qv::UIContext* ui = qv::currentUIContext();
    qv::StyleContext* root = ui ? ui->styleContext() : nullptr;
    if (!root) return;
    // A sheet that does not load is reported by the loader; the next one
    // loads all the same.
    for (const char* path : kStyleSheetPaths) {
        ensureBaseSettings(*root);
        qva::loadStyleSheetFile(path, root, kStyleSheetOrigin);
    }
    // The sheets' theme variables (the fade of disabled widgets among them)
    // hold from the first frame.
    root->readThemeVariables();
}

} // namespace ostrel
