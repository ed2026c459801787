#pragma once
// PluginApp: the instrument's application object, the base of OstrelApp in
// both deliverables. It holds what both builds hold (the runtime, the
// parameter binder, the editor and its view) and runs the framework's
// hooks; the state of one deliverable (the standalone program's audio host,
// MIDI objects and files, or the plug-in's host connection) lives in that
// deliverable's folder behind the PluginAppHost it installs.
#include <cstdint>

#include "ui/core/base_application.h"

namespace qv {
class QVWidget;
}

namespace qva {

class PluginRuntime;
class PluginApp;

// One deliverable's side of the application.
class PluginAppHost {
public:
    virtual ~PluginAppHost() = default;
    // The start hook: prepares the runtime and the deliverable's services;
    // false when the instrument cannot run (then nothing was started).
    virtual bool start(PluginApp& app) = 0;
    // Once per frame on the UI thread.
    virtual void frame(PluginApp& /*app*/) {}
    // Writes the files the deliverable keeps.
    virtual void save(PluginApp& /*app*/) {}
    // The stop hook: the deliverable's teardown (saving included).
    virtual void stop(PluginApp& app) = 0;
    // Opens the audio settings window, or closes the open one (only the
    // standalone program has one).
    virtual void toggleAudioSettingsWindow(PluginApp& /*app*/) {}
};

class PluginApp : public qv::BaseApplication {
public:
    explicit PluginApp(PluginAppHost* host) : host_(host) {}

    // Start, stop, per-frame and save hooks; each goes to the host. The
    // start and stop hooks also start and stop the GUI driver.
    void initialize() override;
    void stop() override;
    void onFrame() override;
    void save() override;
    // Fonts and style sheets shared by every editor of the process; none
    // exist before the editor's resources do.
    virtual void loadSharedResources() {}
    virtual void releaseSharedResources() {}

    // The audio settings window of the deliverable, opened or closed.
    void toggleAudioSettingsWindow() {
        if (started_ && host_) host_->toggleAudioSettingsWindow(*this);
    }

    bool started() const { return started_; }
    PluginAppHost* host() const { return host_; }

    // Shared by both builds; the host sets the runtime at start.
    PluginRuntime* runtime = nullptr;
    void* binder = nullptr;
    qv::QVWidget* editor = nullptr;
    qv::QVWidget* editorView = nullptr;

private:
    PluginAppHost* host_;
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
