#pragma once
// The standalone program's application in a UI context without a window
// system: a process environment started as the programs start it, a UI
// context whose application is a PluginApp over a StandaloneHost, and that
// host playing through a scripted driver. Frames run the input core; key
// and pointer input is posted to the main viewport as the platform posts it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/tests/process_test_support.h"
#include "app/ui_context.h"
#include "audio/instrument/ostrel_dsp.h"
#include "base/run_loop.h"
#include "instrument_ui/editor_hosting.h"
#include "instrument_ui/plugin_app.h"
#include "standalone/standalone_host.h"
#include "standalone/tests/scripted_audio_driver.h"
#include "ui/core/viewport_root.h"
#include "ui/creation/widgets_reader.h"

namespace ostrel::test {

// Two outputs (the second the default) and an input that prefers 48000.
inline std::vector<qva::AudioDeviceInfo> standardDevices() {
    qva::AudioDeviceInfo speakers = device(1, "Speakers", 2, 0);
    qva::AudioDeviceInfo headphones = device(2, "Headphones", 2, 0);
    headphones.isDefaultOutput = true;
    qva::AudioDeviceInfo mic = device(3, "Microphone", 0, 2);
    mic.isDefaultInput = true;
    return {speakers, headphones, mic};
}

class StandaloneApp : public ::testing::Test {
protected:
    // Starts with the devices that devices() answers.
    virtual std::vector<qva::AudioDeviceInfo> devices() { return standardDevices(); }
    // Runs before the context attaches, that is before the application starts.
    virtual void beforeAttach() {}

    void SetUp() override {
        ASSERT_NE(mkdtemp(folder), nullptr);
        setenv("XDG_CONFIG_HOME", folder, 1);
        qv::provideEditorKitClasses();
        qv::installFrameworkLibraries();
        options.noMidi = true;
        auto owned = std::make_unique<ScriptedAudioDriver>(devices());
        driver = owned.get();
        host = std::make_unique<StandaloneHost>(pluginEntryPoints(), options, std::move(owned));
        quiet = std::tmpfile();
        if (quiet) host->setReport(quiet);
        factory = std::make_unique<qva::PluginAppFactory>(
            [](qva::PluginAppHost* h) { return new qva::PluginApp(h); }, host.get());
        qv::registerApplicationFactory(factory.get());
        env.setCommandLine(0, nullptr);
        context = env.allocateUIContextSlot();
        ASSERT_NE(context, nullptr);
        qv::setCurrentUIContext(context);
        env.initialize(&backend, nullptr, {});
        beforeAttach();
        context->attach();
        viewport = context->viewports().getActiveViewport();
        ASSERT_NE(viewport, nullptr);
        viewport->visible = true;
        app = dynamic_cast<qva::PluginApp*>(context->application());
        ASSERT_NE(app, nullptr);
        ASSERT_TRUE(app->started());
    }
    void TearDown() override {
        if (context) {
            context->detach();
            while (env.uiContextCount() > 0) env.releaseUIContext(env.uiContextAt(0));
        }
        env.shutdown();
        qv::unregisterApplicationFactory(factory.get());
        host.reset();
        if (quiet) std::fclose(quiet);
        unsetenv("XDG_CONFIG_HOME");
    }
    // One frame as the back end runs it, with the calls posted to the UI thread.
    void frame() {
        backend.now += 1.0 / 60.0;
        env.updateFrameTiming();
        qv::processInputQueue(env);
        qv::async::RunLoop::current().pump();
    }
    // Frames until the condition holds (at most 600).
    bool frameUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    qv::QVWidget* load(const std::string& text) {
        qv::QVWidget* content = viewport->root->getContentRoot();
        EXPECT_TRUE(qv::widgetsReader().loadResourceText(content, text));
        return content->lastChild();
    }
    void key(int32_t k, int32_t modifiers, bool pressed) {
        env.core().postKey(viewport, k, false, modifiers, pressed, 0, 0, 0);
        frame();
    }
    void clickAt(qv::QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        const int32_t x = r.x + r.width / 2, y = r.y + r.height / 2;
        env.core().postPointerMove(viewport, x, y, 0);
        env.core().postPointerButton(viewport, x, y, 0, true, 0);
        env.core().postPointerButton(viewport, x, y, 0, false, 0);
        frame();
    }
    qva::AudioHost& audio() { return host->audioHost(); }

    char folder[32] = "/tmp/kmo_settings_XXXXXX";
    StandaloneOptions options;
    ScriptedAudioDriver* driver = nullptr;
    std::unique_ptr<StandaloneHost> host;
    std::unique_ptr<qva::PluginAppFactory> factory;
    std::FILE* quiet = nullptr;
    kmo_test::RecordingBackend backend;
    qv::ProcessEnv env;
    qv::UIContext* context = nullptr;
    qv::Viewport* viewport = nullptr;
    qva::PluginApp* app = nullptr;
};

} // namespace ostrel::test
