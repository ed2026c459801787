#include "vst3/vst3_editor_app.h"

#include <algorithm>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/ui_context.h"
#include "app/x11_gl_renderer.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/state_files.h"
#include "instrument_ui/editor_hosting.h"
#include "instrument_ui/editor_menu.h"
#include "instrument_ui/ostrel_app.h"
#include "platform/backend_detached.h"
#include "platform/detached_app.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/image/svg/svg_raster_cache.h"
#include "ui/menus/menus_library.h"
#include "vst3/plugin_widgets.h"
#include "vst3/vst3_plugin.h"

namespace qva {

namespace {

// Made before the first platform starts and kept until the library goes.
struct EditorFramework {
    Vst3AppHost host;
    PluginAppFactory factory{&ostrel::OstrelApp::create, &host};
    qv::FrameworkBackend framework{qv::ProcessEnv::instance()};
    qv::X11GLRendererMaker gl;
};
EditorFramework* gFramework = nullptr;
bool gLibrariesInstalled = false;

// The editor's own menus (a parameter's menu without a host menu, the
// combo boxes' lists) open as menu windows of the framework. The plug-in
// leaves "Enable viewports" off, so they get no platform windows of their
// own: they are drawn inside the editor's window, kept within it, and go
// with it.
bool openMenuWindow(const qv::MenuOpenRequest& r) {
    return qv::openMenuFor(r.target, r.menuId, r.items, r.atPoint, r.point);
}

} // namespace

bool Vst3AppHost::start(PluginApp& app) {
    registerPluginStandaloneWidgets(qv::processWidgetFactories());
    qv::UIContext* context = qv::currentUIContext();
    // The editor's window works at its screen's DPI: the framework's back
    // end gave its viewport that scale before this start, so the editor's
    // own menus, dialogs and the preset manager are drawn at it too.
    app.runtime =
        context ? reinterpret_cast<PluginRuntime*>(static_cast<uintptr_t>(context->backendData())) : nullptr;
    // Without a runtime the window stays empty and the hooks do nothing.
    if (!app.runtime) return false;
    if (editors_++ == 0) notices_.listenForDriverNotes();
    return true;
}

void Vst3AppHost::buildEditor(PluginApp& app) {
    app.buildEditorInActiveViewport();
    if (qv::UIContext* context = qv::currentUIContext())
        qv::setViewportCustomFrame(qv::ProcessEnv::instance().core(),
                                   context->viewports().getActiveViewport(), true);
}

void Vst3AppHost::frame(PluginApp& app) {
    if (!app.runtime) return;
    qv::Core& core = qv::ProcessEnv::instance().core();
    core.wakeTimeout = std::min(core.wakeTimeout, 16);
    notices_.takeDriverNotes();
    notices_.show(app.editorView());
}

void Vst3AppHost::stop(PluginApp& app) {
    app.runtime = nullptr;
    if (--editors_ == 0) Notices::stopListeningForDriverNotes();
}

bool Vst3AppHost::keepsSharedResources() const {
    return initializedPluginInstances() > 0;
}

int32_t withTemporaryBackend(int argc, char** argv, const detached::StartOptions& options) {
    detached::createHeldKeyTable();
    int32_t result;
    {
        qv::BackendDetached backend("qva", qv::platform::platformInstance(),
                                    gFramework ? &gFramework->framework : nullptr);
        result = detached::runDetachedApp(backend, argc, argv, options);
    }
    detached::freeHeldKeyTable();
    // Resources an instance kept went with the process environment.
    PluginApp::forgetSharedResources();
    return result;
}

int32_t editorThreadEntry(qv::platform::DetachedPlatform*, int argc, char** argv,
                          const detached::StartOptions& options, void*) {
    return withTemporaryBackend(argc, argv, options);
}

void installEditorFramework() {
    if (gFramework) return;
    if (!gLibrariesInstalled) {
        qv::provideEditorKitClasses();
        qv::installFrameworkLibraries();
        gLibrariesInstalled = true;
    }
    gFramework = new EditorFramework;
    gFramework->gl.keepDisplayOpen(true);
    const std::string cacheFolder = userCacheFolder(ostrel::pluginEntryPoints().descriptor().name);
    gFramework->gl.setProgramCacheFolder(cacheFolder + "/gl-programs");
    qv::setSvgRasterCacheFolder(cacheFolder + "/svg-rasters");
    gFramework->framework.setRendererMaker(&gFramework->gl);
    qv::setEditorMenuOpener(&openMenuWindow);
    qv::registerApplicationFactory(&gFramework->factory);
    qv::setBackendFramework(&gFramework->framework);
}

void removeEditorFramework() {
    if (!gFramework) return;
    qv::setBackendFramework(nullptr);
    qv::setEditorMenuOpener(nullptr);
    qv::unregisterApplicationFactory(&gFramework->factory);
    gFramework->framework.setRendererMaker(nullptr);
    delete gFramework;
    gFramework = nullptr;
    // The last editor's rasters reach their files before the host may
    // unload the plug-in.
    qv::finishSvgRasterStores();
}

} // namespace qva
