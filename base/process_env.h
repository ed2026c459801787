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

#include "base/font_registry.h"
#include "base/logger.h"
#include "base/open_hash_table.h"
#include "base/shared_image_store.h"
#include "base/string_table.h"
#include "base/thread_pool.h"
#include "base/virtual_file_system.h"
#include "css/style_context.h"
#include "platform/backend.h"
#include "render/drawing_layer.h"
#include "render/image_rep.h"
#include "ui/core/base_application.h"
#include "ui/core/core.h"
#include "ui/core/widget_factory_registry.h"

namespace qv {

class UIContext;
struct NodeRefState;

// Widget creation from resource text: the factories by widget type name
// (ui/core/widget_factory_registry.h); the widgets reader that uses them is
// in ui/creation (widgetsReader()).
// Tooltip texts by widget: the texts sit in 16-bit handle slots (256 made
// at start, more on demand), the index maps a widget's address to its slot.
class TooltipStore {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    TooltipStore() { texts_.reserve(256); }
    // Sets, replaces or (with an empty text) removes the widget's text.
    void set(const void* widget, const jx::ImmutableString& text);
    // The widget's text; empty when it has none.
    jx::ImmutableString get(const void* widget) const;
    uint16_t handleOf(const void* widget) const;
    size_t count() const { return size_t(index_.count()); }
    const jx::OpenHashTableT<uint16_t>& index() const { return index_; }
    void clear();

private:
    std::vector<jx::ImmutableString> texts_;
    std::vector<uint16_t> free_;
    jx::OpenHashTableT<uint16_t> index_{256};
};

struct RenderStats {
    uint64_t values[16] = {};
};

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
    FontRegistry& fontRegistry() { return fontRegistry_; }
    jx::StringTable& stringTable() { return stringTable_; }
    WidgetFactoryRegistry& widgetFactories() { return widgetFactories_; }
    async::ThreadPool& threadPool() { return threadPool_; }
    async::ThreadPool& threadPoolWithWorkers(uint32_t count) {
        threadPool_.grow(count);
        return threadPool_;
    }
    ImageRepTable& imageRepTable() { return imageReps_; }
    SharedImageStore& bitmapFragments() { return bitmapFragments_; }
    RenderStats& renderStats() { return renderStats_; }
    jx::Logger& processLogger() { return processLogger_; }
    TooltipStore& tooltips() { return tooltips_; }
    NodeRefState& nodeRefState() { return *nodeRefs_; }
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
    StyleContext* defaultStyleContext() const { return defaultStyle_; }
    StyleContext* createOwnedStyleContext();
    void deleteStyleContext(StyleContext* context);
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
    WidgetFactoryRegistry widgetFactories_;
    jx::StringTable stringTable_;
    FontRegistry fontRegistry_;
    ImageRepTable imageReps_;
    SharedImageStore bitmapFragments_;
    RenderStats renderStats_;
    jx::Logger processLogger_;
    std::unique_ptr<NodeRefState> nodeRefs_;
    TooltipStore tooltips_;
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
    StyleContext* defaultStyle_ = nullptr;
    std::vector<StyleContext*> styleContexts_;
};

// The calling thread's drawing layer (set by ProcessEnv::initialize on the
// UI thread), or null.
DrawingLayerI* threadDrawingLayer();
// The calling thread's UI thread marker word (0 when not marked).
uint32_t threadMarkerWord();

} // namespace qv
