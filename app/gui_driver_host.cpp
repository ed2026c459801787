#include "app/gui_driver_host.h"

#include "app/process_env.h"
#include "app/ui_context.h"
#include "devtools/gui_driver/gui_driver.h"
#include "ui/core/viewport_manager.h"

namespace qv {

namespace {

class ProcessGUIDriverHost : public GUIDriverHost {
public:
    std::pair<int, char**> commandLine() override { return ProcessEnv::instance().commandLine(); }
    WidgetContext* widgetContext() override {
        UIContext* context = currentUIContext();
        return context ? &context->widgets() : nullptr;
    }
    jx::SlotList<>* perFrameSignal() override {
        UIContext* context = currentUIContext();
        return context ? &context->perFrame : nullptr;
    }
    bool queryQuitVetoed() override {
        UIContext* context = currentUIContext();
        BaseApplication* application = context ? context->application() : nullptr;
        uint8_t veto = 0;
        if (application) application->onCloseRequest(1, veto);
        return veto != 0;
    }
    void requestQuit() override { ProcessEnv::instance().requestQuit(); }
    bool requestCloseOrQuit() override {
        UIContext* context = currentUIContext();
        int live = 0;
        if (context) context->viewports().forEach([&](Viewport&) { ++live; });
        const bool quits = !context || !context->viewports().getActiveViewport() || live <= 1;
        ProcessEnv::instance().requestCloseOrQuit();
        return quits;
    }
    void requestFrames(int32_t frames) override {
        ProcessEnv& env = ProcessEnv::instance();
        env.requestRepaintFrames(uint32_t(frames > 0 ? frames : 1));
        if (env.backend()) env.backend()->wake();
    }
};

} // namespace

void installGUIDriverHost() {
    static ProcessGUIDriverHost host;
    setGUIDriverHost(&host);
}

void stopGUIDriver() {
    if (GUIDriver* driver = GUIDriver::instance()) driver->stop();
}

} // namespace qv
