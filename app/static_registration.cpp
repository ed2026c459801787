#include "app/static_registration.h"

#include "analyzers/analyzer_registration.h"
#include "analyzers/analyzer_threads.h"
#include "app/clipboard.h"
#include "app/gui_driver_host.h"
#include "app/inline_value_editors.h"
#include "app/process_env.h"
#include "app/ui_context.h"
#include "audio_ui/audio_kit_registration.h"
#include "devtools/debug_window/developer_tools.h"
#include "devtools/log_view/log_view_library.h"
#include "devtools/pages/viewports_page.h"
#include "docking/docking_library.h"
#include "render/draw_context_layer.h"
#include "sequencing/sequencing_library.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/css/keyframe_animation.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_images.h"
#include "ui/css/transitions.h"
#include "ui/editors/editors_library.h"
#include "ui/filebrowser/extra_widget_classes.h"
#include "ui/filebrowser/file_loader.h"
#include "ui/image/image_library.h"
#include "ui/image/picture_widgets.h"
#include "ui/image/texcomp/bc7_encode.h"
#include "ui/lists/lists_library.h"
#include "ui/menus/menus_library.h"
#include "ui/properties/class_tables.h"
#include "ui/text/fonts/glyph_baking.h"
#include "ui/text/label.h"
#include "ui/text/style_edit.h"
#include "ui/text/text_library.h"
#include "ui/widgets/widgets_library.h"

namespace qv {

namespace {
constinit ApplicationFactory* gFactoryHead = nullptr;

constexpr PresetFieldStyle kPresetFieldStyle = {
    kEmbeddedFontFamily,
    0,
    0.6842105f,
    nullptr,
    0xFFC8D4D8u,
    0.25f,
    0.25f,
    0,
    nullptr,
    0,
    1.0f,
    0.0f,
    0.12f,
    -1.0f,
    0,
    0,
    0.42f,
    0.18f,
    0.58f,
    0.40f,
    0.0f,
    0.0f,
};
} // namespace

void registerApplicationFactory(ApplicationFactory* factory) {
    if (!factory) return;
    factory->nextFactory = gFactoryHead;
    gFactoryHead = factory;
}

void unregisterApplicationFactory(ApplicationFactory* factory) {
    for (ApplicationFactory** at = &gFactoryHead; *at; at = &(*at)->nextFactory)
        if (*at == factory) {
            *at = factory->nextFactory;
            factory->nextFactory = nullptr;
            return;
        }
}

BaseApplication::Factory* BaseApplication::getFactory() {
    return gFactoryHead;
}

void installFrameworkLibraries() {
    css::installStyleEngine();
    css::setStyleImageHost({[](uint32_t n) { return &ProcessEnv::instance().threadPoolWithWorkers(n); },
                            [](uint32_t frames) { ProcessEnv::instance().requestRepaintFrames(frames); }});
    installDrawContextLayer();
    installImageLibrary();
    setPictureImageTable(&ProcessEnv::instance().imageRepTable());
    texcomp::setTexcompHost({[](uint32_t n) { return &ProcessEnv::instance().threadPoolWithWorkers(n); }});
    installTextLibrary();
    setAnalyzerPoolHost([]() { return &ProcessEnv::instance().threadPoolWithWorkers(1); });
    // The file browser's loaders run on the process pool too.
    setFileBrowserHost({[](uint32_t n) { return &ProcessEnv::instance().threadPoolWithWorkers(n); }});
    setGlyphBakeHost({[]() { return &ProcessEnv::instance().threadPoolWithWorkers(1); },
                      []() { ProcessEnv::instance().requestRepaintFrames(1); }});
    // Styled text copies and pastes through the application's clipboard,
    // which follows the host's hooks.
    styleEditClipboard().getText = &getClipboardText;
    styleEditClipboard().setText = &setClipboardText;
    // The class tables before the registrations that record them.
    installPropertyTables();
    installWidgetCoreTypes();
    css::installCSSAnimations();
    css::widgetAnimationManagerSource = &viewportAnimationManager;
    installWidgetCreation();
    addStartupWidgetBatch(&registerTextWidgetClasses);
    installStandardWidgetTypes();
    // Menus take their places after the picture widgets, before the lists.
    installMenuWidgetTypes();
    installListWidgetTypes();
    installValueEditorTypes();
    // Item sources edit their cells inline with the value editors.
    installInlineValueEditors();
    // The analyzers fill their rows of the kit's table before its batch runs.
    provideAnalyzerWidgetClasses();
    // The sequencing editors fill their rows of the kit before its batch runs.
    provideSequencingKitClasses();
    installAudioKitWidgets();
    // The file browser and the other extra classes come after the kit.
    addStartupWidgetBatch(static_cast<void (*)(WidgetFactoryRegistry&)>(&registerExtraWidgetClasses));
    installDockingWidgetTypes();
    installGUIDriverHost();
    installRenderStatsFeed({[]() -> const RenderStats* { return &ProcessEnv::instance().renderStats(); },
                            []() {
                                UIContext* context = currentUIContext();
                                return context ? context->animationDeltaTime() : 0.0;
                            }});
    installDeveloperTools();
    // A resolved root tells its UI context, which then takes the theme's
    // variables (the disabled fade, the focus border) from the sheets.
    QVWidget::styleResolvedHook = [](QVWidget* root) {
        if (UIContext* context = currentUIContext())
            context->syncStyleGeneration(root, root->getComputedStyle());
    };
    // The Log page shows the asking thread's UI context's memory sink.
    installLogView({[]() -> jx::LogSinkMemory* {
        UIContext* context = currentUIContext();
        return context ? &context->debugLogSink() : nullptr;
    }});
    // The Viewports page badges each viewport after its widgets were painted.
    installViewportPaintFeed({[]() -> jx::SlotList<uint16_t, Viewport*>* {
                                  UIContext* context = currentUIContext();
                                  return context ? &context->afterPaint : nullptr;
                              },
                              [](uint16_t layer) -> DrawList* {
                                  UIContext* context = currentUIContext();
                                  return context ? context->layers().list(layer) : nullptr;
                              }});
    // File dialogs go to the asking thread's UI context.
    setFileDialogPresenter([](FileDialogRequest& request) {
        UIContext* context = currentUIContext();
        return context && context->showFileDialog(request);
    });
}

const PresetFieldStyle& presetFieldStyle() {
    return kPresetFieldStyle;
}

} // namespace qv
