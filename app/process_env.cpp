#include "app/process_env.h"

#include <algorithm>
#include <climits>

#include "app/static_registration.h"
#include "app/ui_context.h"
#include "base/block_allocator.h"
#include "base/developer_overlays.h"
#include "base/logger.h"
#include "base/node_tree.h"
#include "base/run_loop.h"
#include "base/wake_up.h"
#include "ui/css/style_loading.h"
#include "ui/filebrowser/file_loader.h"

namespace qv {

namespace {
thread_local uint32_t tMarker = 0;

void deferOwnedStyleContext(void* env, StyleContext* context) {
    static_cast<ProcessEnv*>(env)->deferStyleContextRelease(context);
}

bool submitDrawingJob(void* user, void (*function)(void*), void* argument) {
    ProcessEnv::vgRunAsync(static_cast<ProcessEnv*>(user), function, argument);
    return true;
}
} // namespace

uint32_t threadMarkerWord() {
    return tMarker;
}

ProcessEnv& ProcessEnv::instance() {
    // Made during static initialisation by the first user at the latest and
    // destroyed with the other statics at exit.
    static ProcessEnv env;
    return env;
}

ProcessEnv::ProcessEnv() {
    if (!StyleContext::registrar) {
        StyleContext::registrar = this;
        StyleContext::registerNew = [](void* env) {
            return static_cast<ProcessEnv*>(env)->createOwnedStyleContext();
        };
        // Variable lookups without a context read the default one.
        StyleContext::defaultContextSource = [] {
            auto* env = static_cast<ProcessEnv*>(StyleContext::registrar);
            return env ? env->defaultStyleContext() : nullptr;
        };
    }
    for (uint16_t i = 0; i < kMaxUIContexts; ++i) {
        dense_[i] = i;
        sparse_[i] = 0xFFFF;
    }
}

ProcessEnv::~ProcessEnv() {
    // Handles that outlive the table still release and delete their entries.
    imageReps_.destroy();
    if (StyleContext::registrar == this) {
        StyleContext::registrar = nullptr;
        StyleContext::registerNew = nullptr;
        StyleContext::defaultContextSource = nullptr;
    }
    defaultStyle_ = nullptr;
    releasedStyleContexts_.clear();
    for (StyleContext* c : styleContexts_) delete c;
    styleContexts_.clear();
    delete spareApp_;
    spareApp_ = nullptr;
}

StyleContext* ProcessEnv::defaultStyleContext() const {
    if (!defaultStyle_) {
        defaultStyle_ = const_cast<ProcessEnv*>(this)->createOwnedStyleContext();
        defaultStyle_->addRef();
    }
    return defaultStyle_;
}

StyleContext* ProcessEnv::createOwnedStyleContext() {
    StyleContext* context = StyleContext::create();
    context->registered = true;
    context->releaseHook = &deferOwnedStyleContext;
    context->releaseOwner = this;
    styleContexts_.push_back(context);
    return context;
}

void ProcessEnv::deferStyleContextRelease(StyleContext* context) {
    if (std::find(releasedStyleContexts_.begin(), releasedStyleContexts_.end(), context) ==
        releasedStyleContexts_.end())
        releasedStyleContexts_.push_back(context);
}

void ProcessEnv::destroyReleasedStyleContexts() {
    // Destroying one context may release its parent: repeat until none is left.
    while (!releasedStyleContexts_.empty()) {
        std::vector<StyleContext*> queued;
        queued.swap(releasedStyleContexts_);
        for (StyleContext* c : queued)
            if (c->refCount() <= 0) deleteStyleContext(c);
    }
}

void ProcessEnv::deleteStyleContext(StyleContext* context) {
    auto it = std::find(styleContexts_.begin(), styleContexts_.end(), context);
    if (it == styleContexts_.end()) return;
    *it = styleContexts_.back();
    styleContexts_.pop_back();
    if (context == defaultStyle_) defaultStyle_ = nullptr;
    std::erase(releasedStyleContexts_, context);
    delete context;
}

void ProcessEnv::initialize(BackendI* backend, RendererI* renderer, const RendererConfig& config) {
    // A process starts its UI again after a shutdown (a plug-in's second
    // editor session): the pool takes jobs again.
    threadPool_.reopen();
    // 1. Mark the UI thread.
    if (tMarker == 0) tMarker = kUIThreadMarker;
    marker_ = tMarker;
    // 2, 3. Block allocators of this thread.
    jx::setThreadAllocatorBlockSize(0x80000);
    if (!jx::allocatorSlotActive()) jx::allocateAllocatorSlot();
    // 4. Back end, renderer, configuration.
    backend_ = backend;
    renderer_ = renderer;
    rendererConfig_ = config;
    bindBackend(backend);
    // 5. Renderer features the input core keeps; an environment started
    // again after a shutdown queues its input again.
    core_.queueing = true;
    DrawingLayerI* layer = installedDrawingLayer();
    uint32_t features = backend ? backend->features() : 0;
    core_.queryRendererFeatures(features, renderer && layer ? layer->rendererCapabilities() : 0);
    // 6. Native data of the back end.
    backendExtra_ = 0;
    if ((core_.platform.features & PlatformDescription::kKeepNativeData) && backend)
        backendExtra_ = reinterpret_cast<uintptr_t>(backend->nativeData());
    // 7. The first application.
    if (ApplicationFactory* factory = BaseApplication::getFactory()) {
        if (!spareApp_) {
            BaseApplication* app = factory->create(0);
            spareApp_ = app;
            firstApp_ = app;
        }
        if (spareApp_) spareApp_->configureRenderer(rendererConfig_);
    }
    // 8. Run loop and UI thread mark.
    (void)async::RunLoop::current();
    async::markUIThread();
    // 9. File systems.
    virtualFileSystem().mountDefaults();
    // 10. Fonts.
    fontRegistry().initialize();
    // 11-16. Drawing context.
    drawing_ = nullptr;
    if (layer && layer->create(rendererConfig_.drawContextConfig, renderer, &submitDrawingJob, this)) {
        drawing_ = layer;
        if (!renderer || !(layer->rendererCapabilities() & 4)) layer->clearOptionalCapabilities();
        layer->setFlipY(renderer ? layer->renderTargetsFlipY() : false);
        setThreadDrawingLayer(layer);
        if (renderer) bindRendererLayer(layer);
        layer->recycleTessellators();
    }
    // 17. The widget types of the installed libraries. Registering a type
    // makes one widget of it, and text widgets measure their text when
    // made: the default fonts are in place first (an application that
    // sets its own replaces them when its context attaches).
    fontRegistry().ensureDefaults();
    runStartupWidgetBatches(widgetFactories());
    // 18.
    initialized_ = true;
}

void ProcessEnv::shutdown() {
    // 1. Texture cache.
    if (drawing_) drawing_->releaseTextureCache();
    // 2. Applications.
    delete spareApp_;
    spareApp_ = nullptr;
    firstApp_ = nullptr;
    // 3. Thread pool: queued jobs still run, later ones are refused.
    threadPool_.shutdown();
    // 4-6. Style contexts and sheets.
    if (defaultStyle_) defaultStyle_->shutdown();
    // The other registered contexts give their shared sheets back too, so
    // none keeps a sheet of the list destroyed next.
    for (StyleContext* c : styleContexts_)
        if (c != defaultStyle_) c->shutdown();
    sheetsInUseAtShutdown_ = css::destroySharedStyleSheets(css::sharedStyleSheets());
    if (sheetsInUseAtShutdown_)
        jx::reportError("qv2: %zu shared style sheets were still in use at shutdown\n",
                        sheetsInUseAtShutdown_);
    destroyReleasedStyleContexts();
    bitmapFragments().flag = 0;
    if (developerOverlays().releaseStyleSheet) developerOverlays().releaseStyleSheet();
    // 7. Image textures.
    imageReps_.releaseTextures();
    bitmapFragments().releaseAllTextures();
    // 8. Drawing context.
    if (drawing_) {
        drawing_->releaseAllTextures();
        setThreadDrawingLayer(nullptr);
        bindRendererLayer(nullptr);
        drawing_->destroy();
    }
    setThreadDrawingLayer(nullptr);
    bindRendererLayer(nullptr);
    // 9. Fonts.
    fontRegistry().shutdown();
    // 10. Localised texts.
    stringTable().clear();
    // 11. File systems, once the file browsers' loads that read them are done.
    finishFileBrowserLoads();
    virtualFileSystem().unmountAll();
    // 12. Input core: late notifications are dispatched at once from now on.
    core_.resetOnShutdown();
    resetWakeFlags();
    // 13. Block allocator of this thread.
    jx::releaseThreadAllocator();
    jx::freeAllocatorSlot();
    // 14.
    drawing_ = nullptr;
    backend_ = nullptr;
    renderer_ = nullptr;
    backendExtra_ = 0;
    initialized_ = false;
    marker_ = 0;
    bindBackend(nullptr);
}

void ProcessEnv::vgRunAsync(ProcessEnv* env, void (*function)(void*), void* data) {
    if (!function) return;
    ProcessEnv& e = env ? *env : instance();
    if (!e.threadPool_.isShutDown()) {
        e.threadPool_.grow(1);
        if (e.threadPool_.enqueue([function, data] { function(data); })) return;
    }
    function(data);
}

void ProcessEnv::updateFrameTiming() {
    double now = backend_ ? backend_->clock() : 0.0;
    double delta = previousTime_ > 0.0 ? now - previousTime_ : frameDelta_;
    frameDelta_ = delta;
    previousTime_ = now;
    historySum_ += delta - history_[historyPos_];
    history_[historyPos_] = delta;
    historyPos_ = (historyPos_ + 1) % kFrameHistory;
    historyCount_ = std::min(historyCount_ + 1, kFrameHistory);
    averageDelta_ = historyCount_ > 0 ? historySum_ / historyCount_ : 1.0 / 60.0;
}

UIContext* ProcessEnv::allocateUIContextSlot(uint64_t backendData) {
    if (contextCount_ >= kMaxUIContexts) return nullptr;
    uint16_t handle = dense_[contextCount_];
    sparse_[handle] = contextCount_;
    ++contextCount_;
    UIContext* context = createUIContext(this, handle, backendData);
    if (!context) {
        --contextCount_;
        sparse_[handle] = 0xFFFF;
        return nullptr;
    }
    contexts_[handle] = context;
    return context;
}

void ProcessEnv::releaseUIContext(UIContext* context) {
    if (!context) return;
    uint16_t handle = context->slotId();
    if (handle >= kMaxUIContexts || contexts_[handle] != context) return;
    if (currentUIContext() == context) setCurrentUIContext(nullptr);
    destroyUIContext(context);
    contexts_[handle] = nullptr;
    // Swap the handle behind the live range.
    uint16_t index = sparse_[handle];
    uint16_t last = uint16_t(contextCount_ - 1);
    uint16_t lastHandle = dense_[last];
    dense_[index] = lastHandle;
    sparse_[lastHandle] = index;
    dense_[last] = handle;
    sparse_[handle] = 0xFFFF;
    --contextCount_;
    setCurrentUIContext(contextCount_ > 0 ? contexts_[dense_[0]] : nullptr);
}

double ProcessEnv::currentTime() {
    return qv::currentTime();
}

void ProcessEnv::requestQuit() {
    if (UIContext* c = currentUIContext()) c->requestQuit();
    if (backend_) backend_->wake();
}

// The close request goes through the input queue as the platform's own
// does and is handled in the next frame; without a viewport the program quits.
void ProcessEnv::requestCloseOrQuit() {
    UIContext* c = currentUIContext();
    Viewport* active = c ? c->viewports().getActiveViewport() : nullptr;
    if (!active) {
        requestQuit();
        return;
    }
    core_.postCloseRequest(active);
    if (backend_) backend_->wake();
}

uint32_t ProcessEnv::requestRepaintFrames(uint32_t frames) {
    uint32_t previous = core_.repaintFrames;
    // A count past the context's signed range still raises it, to the most.
    if (UIContext* c = currentUIContext())
        c->raiseRepaintFrames(int32_t(std::min<uint32_t>(frames, uint32_t(INT32_MAX))));
    if (frames > core_.repaintFrames) core_.repaintFrames = uint16_t(std::min<uint32_t>(frames, 0xFFFF));
    return previous;
}

} // namespace qv
