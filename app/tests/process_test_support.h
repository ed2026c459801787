#pragma once
// An application for process environment tests beside the recording back
// end and drawing layer of the test support. Each records what the
// environment asks of it in one shared log, so a test can check the order
// of start-up and shutdown steps.
#include <string>

#include "app/process_env.h"
#include "testing/ui_env/recording_layers.h"
#include "ui/core/base_application.h"

namespace kmo_test {

class RecordingApp : public qv::BaseApplication {
public:
    RecordingApp() { ++alive(); }
    ~RecordingApp() override {
        --alive();
        callLog().push_back("app.deleted");
    }
    void configureRenderer(qv::RendererConfig& config) override {
        callLog().push_back("app.configureRenderer");
        config.flag = 7;
    }
    void initialize() override { callLog().push_back("app.initialize"); }
    void stop() override { callLog().push_back("app.stop"); }
    void onFrame() override { callLog().push_back("app.onFrame"); }
    void onCloseRequest(int32_t, uint8_t& veto) override { veto = vetoClose; }
    static int& alive() {
        static int n = 0;
        return n;
    }
    uint8_t vetoClose = 0;
};

// The test program's application factory, registered by static initialisation.
class RecordingFactory : public qv::ApplicationFactory {
public:
    qv::BaseApplication* create(int32_t argument) override {
        callLog().push_back("factory.create(" + std::to_string(argument) + ")");
        return new RecordingApp();
    }
};

// A stand-alone environment bound to a recording back end and drawing
// layer for the lifetime of the object.
class InitializedEnv {
public:
    explicit InitializedEnv(bool withRenderer = true) {
        qv::installDrawingLayer(&layer);
        env.initialize(&backend, withRenderer ? reinterpret_cast<qv::RendererI*>(&rendererTag) : nullptr, {});
    }
    ~InitializedEnv() {
        while (env.uiContextCount() > 0) env.releaseUIContext(env.uiContextAt(0));
        if (env.isInitialized()) env.shutdown();
        qv::installDrawingLayer(nullptr);
    }
    RecordingBackend backend;
    RecordingDrawingLayer layer;
    int rendererTag = 0;
    qv::ProcessEnv env;
};

} // namespace kmo_test
