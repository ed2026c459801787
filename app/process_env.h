#pragma once
// ProcessEnv: the one process-wide environment of the GUI framework. It is
// a static object, reachable through ProcessEnv::instance from static
// initialisation on, and owns what all UI contexts of the process share:
// the input core, frame timing, the command line, the widget factories, the
// virtual file systems, the string table, the font registry, the image
// stores, the process logger, the thread pool, the table of up to 16 UI
// contexts, the back end, the renderer and the drawing layer, the first
// application object and the style contexts.
//
// Life: static construction (no platform calls) -> initialize (UI thread,
// back end bound) -> shutdown (same thread, every UI context released) ->
// static destruction. Services that need no back end (file systems, string
// table, loggers, thread pool) work in every phase; clock and texture
// functions answer neutral values while nothing is bound.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/backend_interface.h"
#include "base/developer_overlays.h"
#include "base/font_registry.h"
#include "base/logger.h"
#include "base/process_services.h"
#include "base/shared_image_store.h"
#include "base/string_table.h"
#include "base/thread_pool.h"
#include "base/virtual_file_system.h"
#include "render/drawing_layer.h"
#include "render/image_rep.h"
#include "render/renderer_access.h"
#include "ui/core/base_application.h"
#include "ui/core/core.h"
#include "ui/core/tooltip_store.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/style/style_context.h"

namespace qv {

class UIContext;
struct NodeRefState;

class ProcessEnv {
public:
    static constexpr uint16_t kMaxUIContexts = 16;
    // "bgfx" read as a little-endian word: marks the framework UI thread.
    static constexpr uint32_t kUIThreadMarker = 0x78666762u;
    static constexpr int kFrameHistory = 120;

    static ProcessEnv& instance();

    ProcessEnv();
    ~ProcessEnv();
    ProcessEnv(const ProcessEnv&) = delete;
    ProcessEnv& operator=(const ProcessEnv&) = delete;

    void setCommandLine(int argc, char** argv) {
        argc_ = argc;
        argv_ = argv;
    }
    std::pair<int, char**> commandLine() const { return {argc_, argv_}; }

    void initialize(BackendI* backend, RendererI* renderer, const RendererConfig& config);
    void shutdown();
    bool isInitialized() const { return initialized_; }
    // How many shared style sheets a context still used when the last
    // shutdown destroyed them (every context gives its sheets back first,
    // so 0; anything else is reported).
    size_t sheetsInUseAtShutdown() const { return sheetsInUseAtShutdown_; }

    // UI context slots.
    UIContext* allocateUIContextSlot(uint64_t backendData = 0);
    void releaseUIContext(UIContext* context);
    uint16_t uiContextCount() const { return contextCount_; }
    UIContext* uiContextAt(uint16_t denseIndex) const {
        return denseIndex < contextCount_ ? contexts_[dense_[denseIndex]] : nullptr;
    }
    UIContext* uiContextOfHandle(uint16_t handle) const {
        return handle < kMaxUIContexts ? contexts_[handle] : nullptr;
    }
    const uint16_t* denseHandles() const { return dense_; }

    // Frame timing (once per frame).
    void updateFrameTiming();
    double frameDelta() const { return frameDelta_; }
    double averageDelta() const { return averageDelta_; }
    static double framesPerSecond(double frameTime) { return frameTime > 0 ? 1.0 / frameTime : 0.0; }
    uint32_t processFrame() const { return processFrame_; }
    uint32_t& processFrameCounter() { return processFrame_; }
    uint32_t& lastHandledFrame() { return lastHandledFrame_; }

    // Services.
    Core& core() { return core_; }
    jx::VirtualFileSystem virtualFileSystem() const { return jx::virtualFileSystem(); }
    // The foundation's and the widget core's process-wide objects.
    FontRegistry& fontRegistry() { return processFontRegistry(); }
    jx::StringTable& stringTable() { return processStringTable(); }
    WidgetFactoryRegistry& widgetFactories() { return processWidgetFactories(); }
    async::ThreadPool& threadPool() { return threadPool_; }
    async::ThreadPool& threadPoolWithWorkers(uint32_t count) {
        threadPool_.grow(count);
        return threadPool_;
    }
    ImageRepTable& imageRepTable() { return imageReps_; }
    SharedImageStore& bitmapFragments() { return SharedImageStore::process(); }
    RenderStats& renderStats() { return renderStats_; }
    jx::Logger& processLogger() { return qv::processLogger(); }
    TooltipStore& tooltips() { return TooltipStore::process(); }
    NodeRefState& nodeRefState() { return processNodeRefState(); }
    BackendI* backend() const { return backend_; }
    RendererI* renderer() const { return renderer_; }
    // The drawing layer while a drawing context exists, else null.
    DrawingLayerI* drawingLayer() const { return drawing_; }
    uint64_t backendExtra() const { return backendExtra_; }
    const RendererConfig& rendererConfig() const { return rendererConfig_; }
    uint32_t uiThreadMarker() const { return marker_; }

    // Applications.
    BaseApplication* takeSpareApplication() {
        BaseApplication* app = spareApp_;
        spareApp_ = nullptr;
        return app;
    }
    BaseApplication* spareApplication() const { return spareApp_; }
    BaseApplication* firstApplication() const { return firstApp_; }

    // Style contexts.
    // The default context, made on first use (by the style engine's
    // factory when it is installed by then); the environment holds one reference.
    StyleContext* defaultStyleContext() const;
    // A registered context with no references (createRegisteredStyleContext).
    StyleContext* createOwnedStyleContext();
    // Removes a registered context from the list and destroys it.
    void deleteStyleContext(StyleContext* context);
    // Queues a registered context whose last reference went; the frame step
    // and shutdown destroy the queued ones that still have none.
    void deferStyleContextRelease(StyleContext* context);
    void destroyReleasedStyleContexts();
    const std::vector<StyleContext*>& styleContexts() const { return styleContexts_; }

    // Clock and wake-up.
    static double currentTime();
    void requestQuit();
    void requestCloseOrQuit();
    uint32_t requestRepaintFrames(uint32_t frames);

    // The job runner handed to the drawing layer: queues on the pool, or
    // runs at once when the pool refuses.
    static void vgRunAsync(ProcessEnv* env, void (*function)(void*), void* data);

private:
    Core core_;
    // Frame timing.
    double previousTime_ = 0.0;
    double frameDelta_ = 1.0 / 60.0;
    double history_[kFrameHistory] = {};
    double historySum_ = 0.0;
    double averageDelta_ = 1.0 / 60.0;
    int32_t historyPos_ = 0;
    int32_t historyCount_ = 0;
    uint32_t processFrame_ = 0;
    uint32_t lastHandledFrame_ = 0;
    int argc_ = 0;
    char** argv_ = nullptr;
    ImageRepTable imageReps_;
    RenderStats renderStats_;
    async::ThreadPool threadPool_;
    // UI context slots: the dense order lists the live handles first.
    uint16_t contextCount_ = 0;
    uint16_t dense_[kMaxUIContexts];
    uint16_t sparse_[kMaxUIContexts];
    UIContext* contexts_[kMaxUIContexts] = {};
    BackendI* backend_ = nullptr;
    RendererI* renderer_ = nullptr;
    uint64_t backendExtra_ = 0;
    DrawingLayerI* drawing_ = nullptr;
    uint32_t marker_ = 0;
    bool initialized_ = false;
    RendererConfig rendererConfig_;
    BaseApplication* spareApp_ = nullptr;
    BaseApplication* firstApp_ = nullptr;
    mutable StyleContext* defaultStyle_ = nullptr;
    std::vector<StyleContext*> styleContexts_;
    std::vector<StyleContext*> releasedStyleContexts_;
    size_t sheetsInUseAtShutdown_ = 0;
};

// The calling thread's UI thread marker word (0 when not marked).
uint32_t threadMarkerWord();

} // namespace qv
