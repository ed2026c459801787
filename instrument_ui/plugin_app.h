#pragma once
// PluginApp: the instrument's application object, the base of OstrelApp in
// both deliverables. It holds what both builds hold (the runtime, the
// parameter binder, the editor and its view) and runs the framework's
// hooks; the state of one deliverable (the standalone program's audio host,
// MIDI objects and files, or the plug-in's host connection) lives in that
// deliverable's folder behind the PluginAppHost it installs.
//
// Start: the audio widget classes are registered, text is drawn in render
// mode 1 at every size (the UI configuration's setting 2), the host brings the
// runtime up, the shared resources load once per process (a process-wide
// flag) and the host builds the editor where its build shows it. Each
// frame: the view takes the focus when nothing has it and the binder runs
// its idle step, which ends in the editor's refresh. Stop: the editor is
// told its view is gone and deleted with the view, the binder detaches and
// the visualizers of the active viewport lose their source; then the host
// stops.
#include <cstdint>

#include "instrument_ui/param_binder.h"
#include "ui/core/base_application.h"
#include "ui/core/widget_listener.h"

namespace qv {
class QVWidget;
}

namespace qva {

class Editor;
class PluginRuntime;
class PluginApp;

// One deliverable's side of the application.
class PluginAppHost {
public:
    virtual ~PluginAppHost() = default;
    // The start hook: prepares the runtime and the deliverable's services;
    // false when the instrument cannot run (then nothing was started).
    virtual bool start(PluginApp& app) = 0;
    // After the start and the shared resources: builds the editor where
    // this deliverable shows it (the standalone program: the active
    // viewport's content root, PluginApp::buildEditorInActiveViewport).
    virtual void buildEditor(PluginApp& /*app*/) {}
    // Once per frame on the UI thread, after the binder's idle step.
    virtual void frame(PluginApp& /*app*/) {}
    // Writes the files the deliverable keeps.
    virtual void save(PluginApp& /*app*/) {}
    // Before the main window closes: false keeps it open (something could
    // not be saved and the user is asked).
    virtual bool confirmQuit(PluginApp& /*app*/) { return true; }
    // The stop hook: the deliverable's teardown (saving included), after
    // the editor closed.
    virtual void stop(PluginApp& app) = 0;
    // Whether this is the standalone program (its own windows and audio).
    virtual bool standaloneBuild() const { return false; }
    // Whether the host shows the processing load itself (the plug-in's
    // host does): the editor's strip then has no load readout.
    virtual bool hostShowsLoad() const { return false; }
    // Whether the shared resources stay loaded past this stop (the
    // plug-in keeps them while an instance is initialised).
    virtual bool keepsSharedResources() const { return false; }
    // The stop hook's last step, after the shared resources: gives back
    // what the runtime holds, where this deliverable owns the runtime (the
    // plug-in's runtime belongs to its processor, not to the editor).
    virtual void releaseRuntime(PluginApp& /*app*/) {}
    // Opens the audio settings window, or closes the open one (only the
    // standalone program has one).
    virtual void toggleAudioSettingsWindow(PluginApp& /*app*/) {}
};

class PluginApp : public qv::BaseApplication {
public:
    explicit PluginApp(PluginAppHost* host);
    ~PluginApp() override;

    // Start, stop, per-frame and save hooks; the start and stop hooks also
    // start and stop the GUI driver.
    void initialize() override;
    void stop() override;
    void onFrame() override;
    void save() override;
    // The host's confirmQuit vetoes the close.
    void onCloseRequest(int32_t reason, uint8_t& veto) override;
    // Fonts and style sheets shared by every editor of the process, loaded
    // at the first start while the process-wide flag is clear.
    virtual void loadSharedResources() {}
    virtual void releaseSharedResources() {}
    // A new editor of the instrument (null: the application shows none).
    virtual Editor* createEditor() { return nullptr; }

    // Creates the editor and builds its view into the parent; the view or
    // null (the editor is kept either way until the stop).
    qv::QVWidget* buildEditor(qv::QVWidget* parent);
    // The same into the content root of the active viewport's root.
    qv::QVWidget* buildEditorInActiveViewport();
    // Tells the editor its view is gone, deletes both, detaches the binder
    // and the visualizers of the active viewport.
    void closeEditor();

    // The audio settings window of the deliverable, opened or closed.
    void toggleAudioSettingsWindow() {
        if (started_ && host_) host_->toggleAudioSettingsWindow(*this);
    }

    bool started() const { return started_; }
    PluginAppHost* host() const { return host_; }
    qv::QVWidget* editorView() const { return view_.get(); }
    // Whether this process's shared resources are loaded.
    static bool sharedResourcesLoaded();
    // The process environment that held them shut down (a plug-in's UI
    // thread ended while an instance kept them): the next start loads them.
    static void forgetSharedResources();

    // Shared by both builds; the host sets the runtime at start.
    PluginRuntime* runtime = nullptr;
    qv::ParamBinder binder;
    Editor* editor = nullptr;

private:
    PluginAppHost* host_;
    qv::WidgetSafePtrT<qv::QVWidget> view_;
    bool started_ = false;
};

// The application factory a deliverable registers at start-up: makes the
// instrument's application over the deliverable's host.
class PluginAppFactory : public qv::ApplicationFactory {
public:
    using Maker = PluginApp* (*)(PluginAppHost* host);
    PluginAppFactory(Maker maker, PluginAppHost* host) : maker_(maker), host_(host) {}
    qv::BaseApplication* create(int32_t argument) override;

private:
    Maker maker_;
    PluginAppHost* host_;
};

} // namespace qva
