#pragma once
// The framework side of the detached back end: BackendFrameworkI over the
// process environment, its UI contexts (each joined to its widget context),
// their viewport managers and the input core. The back end's UI thread
// drives it: command line, first UI context, initialisation, attachment,
// one input-core frame per platform frame, detachment and shutdown.
#include <vector>

#include "platform/backend_detached.h"
#include "platform/backend_framework.h"

namespace qv {

class ProcessEnv;
class RendererI;
struct Viewport;

// Makes the renderer of a run, on the framework UI thread when the back end
// starts, and destroys it when the back end stops (after the environment
// shut down). A program installs the maker of its window system with
// FrameworkBackend::setRendererMaker; without one the run has no renderer.
class RendererMakerI {
public:
    virtual ~RendererMakerI() = default;
    // The renderer the back end presents viewports with, or null for none.
    // drawing: the renderer the drawing context is made with; drawConfig:
    // the drawing context's configuration (null: the built-in defaults);
    // both stay valid until destroyRenderer.
    virtual RendererViewportI* createRenderer(RendererI*& drawing, const void*& drawConfig) = 0;
    virtual void destroyRenderer() = 0;
};

class FrameworkBackend : public BackendFrameworkI {
public:
    explicit FrameworkBackend(ProcessEnv& env);

    void setCommandLine(int argc, char** argv) override;
    void setBackendInfo(const char* name, uint16_t word, uint32_t featureFlags) override;
    void setRendererName(const char* name) override;
    void setPlatformCallbacks(const PlatformCallbacks& callbacks) override { callbacks_ = callbacks; }
    void initialize(void* backend, RendererViewportI* renderer) override;
    void shutdown() override;
    RendererViewportI* createRenderer() override;
    void destroyRenderer(RendererViewportI* renderer) override;

    // The maker of the renderer (null: none); set before the back end starts.
    void setRendererMaker(RendererMakerI* maker) { maker_ = maker; }

    UIContext* allocateUIContext(void* userData) override;
    void releaseUIContext(UIContext* context) override;
    void setCurrentUIContext(UIContext* context) override;
    UIContext* currentUIContext() override;
    std::vector<UIContext*> uiContexts() override;
    void attachUIContext(UIContext* context) override;
    void detachUIContext(UIContext* context) override;
    void* backendUserData(UIContext* context) override;
    // The widget core's key-state table of the context (Caps Lock in the
    // entry after the last key).
    KeyStateBytes keyStates(UIContext* context) override;

    BackendViewport* activeViewport(UIContext* context) override;
    std::vector<BackendViewport*> viewports(UIContext* context) override;
    void invalidateViewport(BackendViewport* viewport) override;
    BackendViewport* focusedViewport() override;
    bool viewportHasFocusedWidget(BackendViewport* viewport) override;

    void processInputQueue() override;
    // The monitor list is the input core's (the process environment's).
    void setMonitors(const std::vector<platform::MonitorRecord>& list) override;
    const std::vector<platform::MonitorRecord>& monitors() override;
    std::vector<UIContext*> takeFinishedContexts() override;
    bool allContextsFinished() override;

    void postKey(BackendViewport* v, int32_t key, bool repeat, int32_t mods, bool pressed, int32_t reserved,
                 int32_t character, int32_t physical) override;
    void postChar(BackendViewport* v, uint32_t codePoint, bool repeat, int32_t mods) override;
    void postWheel(BackendViewport* v, uint64_t packedPos, float dx, float dy, int32_t mods) override;
    void postPointerMove(BackendViewport* v, uint64_t packedPos, int32_t mods) override;
    void postPointerButton(BackendViewport* v, uint64_t packedPos, int32_t button, bool pressed,
                           int32_t mods) override;
    void postMouseLeave(BackendViewport* v) override;
    // Input-method composition text: at once, with the viewport's context current.
    void deliverTextInput(BackendViewport* v, const jx::ImmutableString& text) override;
    // Phases 0 down, 1 up, 2 move; other phases post nothing.
    void postTouch(BackendViewport* v, int32_t phase, uint64_t packedPos, int32_t id, int32_t mods) override;
    void postTouchCancel(BackendViewport* v, int32_t id) override;
    // Files dragged in from another program and dropped, with the modifiers held.
    void postDragBegin(BackendViewport* v, const std::vector<jx::ImmutableString>& paths, uint64_t packedPos,
                       int32_t modifiers) override;
    void postDragOver(BackendViewport* v, uint64_t packedPos, int32_t modifiers) override;
    void postDragLeave(BackendViewport* v) override;
    void postDragDrop(BackendViewport* v, const std::vector<jx::ImmutableString>& paths,
                      uint64_t packedPos) override;
    // Touch-pad gestures: pan (update: the step), pinch, and the
    // interaction after a gesture finished (stops flings).
    void postPanBegin(BackendViewport* v, uint64_t packedPos, int32_t mods) override;
    void postPanUpdate(BackendViewport* v, uint64_t packedStep, int32_t mods) override;
    void postPanEnd(BackendViewport* v) override;
    void postPinchBegin(BackendViewport* v, uint64_t packedPos) override;
    void postPinchZoom(BackendViewport* v, float scale, float a, float b) override;
    void postPinchEnd(BackendViewport* v) override;
    void postGestureKind19(BackendViewport* v, uint64_t packedPos) override;
    // A native menu closed: the pending native menu completes.
    void finishNativeMenu(int32_t choice) override;
    void postCloseRequest(BackendViewport* v) override;
    void postFocusChanged(BackendViewport* v, bool gained) override;
    void postEventKind21(BackendViewport* v, int32_t mode) override;
    void postEventKind22(BackendViewport* v, bool visible) override;
    void postEventKind23(BackendViewport* v) override;
    void postColorScheme(uint8_t scheme) override;
    // A platform message box closed: its answer goes to the context that
    // asked first among those still waiting, with that context current.
    void postFileDialogResult(int32_t requestId, bool accepted,
                              const std::vector<jx::ImmutableString>& paths) override;
    // A file dialog pending over the viewport's window hears "cancelled".
    void viewportWindowGone(BackendViewport* v) override;
    void deliverPlatformNotice(int32_t result) override;
    void deliverMessageBoxAnswer(int32_t result, uint64_t ticket) override;

    const PlatformCallbacks& platformCallbacks() const { return callbacks_; }

private:
    // Hands the answer to the box `asker` has open, as its current context.
    void answerMessageBox(UIContext& asker, int32_t result);
    // The live viewport record behind a back-end viewport, or null.
    Viewport* viewportOf(BackendViewport* v);
    UIContext* contextOf(BackendViewport* v);
    void followWindowSizes();
    static bool followWindowScale(Viewport& v);
    void markPaintedViewports();

    ProcessEnv& env_;
    BackendViewportI* viewportBackend_ = nullptr;
    RendererMakerI* maker_ = nullptr;
    RendererViewportI* viewportRenderer_ = nullptr;
    // What the maker made for the drawing context.
    RendererI* drawingRenderer_ = nullptr;
    const void* drawConfig_ = nullptr;
    PlatformCallbacks callbacks_;
    // Contexts that finished since the last take, and every one reported.
    std::vector<UIContext*> finished_;
    std::vector<UIContext*> reported_;
};

} // namespace qv
