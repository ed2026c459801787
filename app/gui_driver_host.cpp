#include "app/gui_driver_host.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/process_env.h"
#include "app/ui_context.h"
#include "devtools/gui_driver/gui_driver.h"
#include "render/image_buffer.h"
#include "render/renderer.h"
#include "ui/core/viewport_manager.h"

namespace qv {

namespace {

// The NUL-separated arguments of the process (a plug-in's host program).
class ProcessArguments {
public:
    bool read(const char* path) {
        FILE* file = std::fopen(path, "rb");
        if (!file) return false;
        char chunk[4096];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes_.size() < (1u << 20))
            bytes_.append(chunk, n);
        std::fclose(file);
        if (bytes_.empty()) return false;
        if (bytes_.back() != '\0') bytes_ += '\0';
        for (size_t at = 0; at < bytes_.size(); at = bytes_.find('\0', at) + 1)
            pointers_.push_back(bytes_.data() + at);
        pointers_.push_back(nullptr);
        return true;
    }
    std::pair<int, char**> commandLine() {
        return {int(pointers_.size()) - 1, pointers_.empty() ? nullptr : pointers_.data()};
    }

private:
    std::string bytes_;
    std::vector<char*> pointers_;
};

class ProcessGUIDriverHost : public GUIDriverHost {
public:
    // The arguments the program received; without any (a plug-in whose
    // entry was given none) those of the host process.
    std::pair<int, char**> commandLine() override {
        const auto line = ProcessEnv::instance().commandLine();
        if (line.first > 0 && line.second) return line;
        if (!procRead_) {
            procRead_ = true;
            procArgs_.read("/proc/self/cmdline");
        }
        return procArgs_.commandLine();
    }
    WidgetContext* widgetContext() override {
        UIContext* context = currentUIContext();
        return context ? &context->widgets() : nullptr;
    }
    jx::SlotList<>* perFrameSignal() override {
        UIContext* context = currentUIContext();
        return context ? &context->perFrame : nullptr;
    }
    jx::SlotList<uint16_t, Viewport*>* paintSignal() override {
        UIContext* context = currentUIContext();
        return context ? &context->afterPaint : nullptr;
    }
    DrawList* layerDrawList(uint16_t layer) override {
        UIContext* context = currentUIContext();
        return context ? context->layers().list(layer) : nullptr;
    }
    bool queryQuitVetoed() override {
        UIContext* context = currentUIContext();
        BaseApplication* application = context ? context->application() : nullptr;
        uint8_t veto = 0;
        if (application) application->queryQuit(1, veto);
        return veto != 0;
    }
    void requestQuit() override { environment().requestQuit(); }
    void requestCloseOrQuit() override { environment().requestCloseOrQuit(); }
    bool isEnding() override {
        UIContext* context = currentUIContext();
        return !context || context->quitRequested();
    }
    bool hasRenderer() override { return environment().renderer() != nullptr; }
    bool captureViewportBitmap(Viewport* viewport, ImageBuffer& out) override {
        RendererI* renderer = environment().renderer();
        return renderer && viewport && renderer->captureViewport(viewport->forBackend(), out);
    }
    async::ThreadPool* threadPool() override { return &environment().threadPool(); }
    void requestFrames(int32_t frames) override {
        ProcessEnv& env = environment();
        env.requestRepaintFrames(uint32_t(frames > 0 ? frames : 1));
        if (env.backend()) env.backend()->wake();
    }

private:
    // The calling thread's UI context's environment (the process's one).
    static ProcessEnv& environment() {
        UIContext* context = currentUIContext();
        return context && context->environment() ? *context->environment() : ProcessEnv::instance();
    }
    bool procRead_ = false;
    ProcessArguments procArgs_;
};

} // namespace

void installGUIDriverHost() {
    static ProcessGUIDriverHost host;
    setGUIDriverHost(&host);
}

void stopGUIDriver() {
    // Only the last UI context's end stops it (a plug-in may open another).
    UIContext* context = currentUIContext();
    ProcessEnv* env = context ? context->environment() : nullptr;
    if ((env ? env : &ProcessEnv::instance())->uiContextCount() > 1) return;
    if (GUIDriver* driver = GUIDriver::instance()) driver->stop();
}

} // namespace qv
