#include "instrument_ui/plugin_app.h"

#include <atomic>
#include <new>

#include "app/gui_driver_host.h"
#include "app/ui_context.h"
#include "devtools/gui_driver/gui_driver.h"
#include "instrument_ui/editor.h"
#include "instrument_ui/editor_hosting.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"

namespace qva {

namespace {

std::atomic<bool> gSharedResourcesLoaded{false};

// The content root of the active viewport's root widget, or null.
qv::QVWidget* activeContentRoot() {
    qv::UIContext* ui = qv::currentUIContext();
    qv::Viewport* v = ui ? ui->viewports().getActiveViewport() : nullptr;
    if (!v || !ui->viewports().isLive(v) || !v->root) return nullptr;
    return v->root->getContentRoot();
}

// The viewport showing the widget lost the platform focus and has not had
// it back: whatever takes the focus meanwhile becomes what the window's
// return gives back.
bool focusAwayFrom(const qv::QVWidget* widget) {
    qv::UIContext* ui = qv::currentUIContext();
    qv::Viewport* v = ui ? ui->viewports().getViewportOfWidget(widget) : nullptr;
    return v && v->focusAway;
}

} // namespace

PluginApp::PluginApp(PluginAppHost* host) : host_(host) {
    binder.setStandardItems(true);
}

PluginApp::~PluginApp() {
    closeEditor();
}

void PluginApp::forgetSharedResources() {
    gSharedResourcesLoaded.store(false, std::memory_order_release);
}

bool PluginApp::sharedResourcesLoaded() {
    return gSharedResourcesLoaded.load(std::memory_order_acquire);
}

void PluginApp::initialize() {
    if (started_ || !host_) return;
    qv::registerAudioWidgetClasses();
    // With "--gui-driver" a client drives this UI context (the plug-in's
    // command line is its host's), made before the runtime starts: a
    // client of an instrument that does not start still has its answers.
    qv::GUIDriver::createIfRequested();
    // Both builds draw text in render mode 1 at every font size (setting 2):
    // glyphs advance by the font's own widths, each origin on a whole pixel.
    if (qv::currentUIContext()) qv::uiConfig().textRenderMode = 2;
    started_ = host_->start(*this);
    if (!started_) return;
    if (!gSharedResourcesLoaded.exchange(true, std::memory_order_acq_rel)) loadSharedResources();
    host_->buildEditor(*this);
}

qv::QVWidget* PluginApp::buildEditor(qv::QVWidget* parent) {
    if (!editor) editor = createEditor();
    qv::QVWidget* view = qv::openEditorView(runtime, binder, editor, parent);
    view_.set(view);
    return view;
}

qv::QVWidget* PluginApp::buildEditorInActiveViewport() {
    return buildEditor(activeContentRoot());
}

void PluginApp::closeEditor() {
    if (editor) {
        editor->viewClosed();
        delete editor;
        editor = nullptr;
    }
    // The widgets go with the view.
    if (qv::QVWidget* view = view_.get()) {
        view_.set(nullptr);
        delete view;
    }
    binder.detach();
    if (qv::QVWidget* content = activeContentRoot()) qv::attachVisualizers(content, nullptr);
}

void PluginApp::stop() {
    if (!started_) return;
    started_ = false;
    qv::stopGUIDriver();
    closeEditor();
    host_->stop(*this);
    if (!host_->keepsSharedResources() && gSharedResourcesLoaded.exchange(false, std::memory_order_acq_rel))
        releaseSharedResources();
    host_->releaseRuntime(*this);
}

void PluginApp::onFrame() {
    if (!started_ || !runtime) return;
    // The computer keyboard reaches the editor when nothing else has the
    // focus; not while the window is away, so that the widget the player
    // left (a search field) has the keyboard again when it comes back.
    if (qv::QVWidget* view = view_.get(); view && !qv::QVWidget::getFocusedWidget() && !focusAwayFrom(view))
        qv::QVWidget::setFocusedWidget(view, 0);
    binder.onIdle(editor);
    host_->frame(*this);
}

void PluginApp::save() {
    if (started_) host_->save(*this);
}

void PluginApp::onCloseRequest(int32_t, uint8_t& veto) {
    if (started_ && host_ && !host_->confirmQuit(*this)) veto = 1;
}

qv::BaseApplication* PluginAppFactory::create(int32_t) {
    return maker_ ? maker_(host_) : nullptr;
}

} // namespace qva
