#pragma once
// UIContext: the per-thread state of the framework's user interface. A
// process holds at most 16, one per UI context slot of the ProcessEnv;
// normally one lives on the framework UI thread. Framework code does not
// pass the context around: each thread has a current UI context (null on a
// new thread) and the accessors read the member they need from it.
//
// The context is joined to the widget core's context of its thread
// (WidgetContext): that holds the hover, focus and capture roles, the
// viewport manager's records and the input state, and takes the UI
// context's configuration, animation clock, style context and kinetic
// scroll pool. The frame step drives the real widget trees of its
// viewports.
//
// Created (createUIContext) -> attached (attach) -> updated once per frame
// (advanceTime, update) -> detached (detach) -> destroyed (destroyUIContext).
#include <cstdint>
#include <memory>

#include "base/animation_manager.h"
#include "base/logger.h"
#include "base/message_queue.h"
#include "base/process_services.h"
#include "base/slot.h"
#include "base/ui_config.h"
#include "platform/file_dialog_request.h"
#include "platform/host_interface.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/layer_pool.h"
#include "ui/core/base_application.h"
#include "ui/core/core.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_listener.h"
#include "ui/core/window_closer.h"
#include "ui/style/style_context.h"
#include "ui/widgets/context_managers.h"

namespace qv {

class ProcessEnv;

// The context's layer pool (the render library's 512 draw lists, which
// the renderer reads through the viewports' layer ids) with the frame
// step's bookkeeping: a valid bit and the frame stamp of each layer's last
// paint. The pool takes the thread's drawing context when it first needs a
// list.
class LayerTable {
public:
    static constexpr uint16_t kCapacity = LayerPool::kCapacity;
    static constexpr uint16_t kNone = 0xFFFF;

    explicit LayerTable(void* owner) : pool_(owner) {}

    LayerPool& pool() { return pool_; }
    // A new layer: a list of the pool when the thread has a drawing
    // context (the id is the pool's handle, which the renderer reads), else
    // a layer without a list. kNone when all are used. A viewport root's
    // list is culled (its replay passes over fills and strokes under an
    // empty clip) and not geometry-cached.
    static constexpr uint32_t kRootListFlags = 2;
    uint16_t allocate() {
        if (!pool_.drawContext()) pool_.attachContext(DrawContext::current());
        uint16_t id = pool_.drawContext() ? pool_.allocate(kRootListFlags) : kNone;
        if (id >= kCapacity) {
            id = kNone;
            for (uint16_t i = 0; i < kCapacity && id == kNone; ++i)
                if (!entries_[i].live && !pool_.isLive(i)) id = i;
        }
        if (id == kNone) return kNone;
        entries_[id] = {true, false, 0};
        ++live_;
        return id;
    }
    // The layer's draw list; null for a layer without one.
    DrawList* list(uint16_t id) { return isLive(id) && pool_.isLive(id) ? &pool_.slot(id) : nullptr; }
    bool isLive(uint16_t id) const { return id < kCapacity && entries_[id].live; }
    bool isValid(uint16_t id) const { return isLive(id) && entries_[id].valid; }
    void setValid(uint16_t id, bool valid) {
        if (isLive(id)) entries_[id].valid = valid;
    }
    void stamp(uint16_t id, uint64_t frame) {
        if (isLive(id)) entries_[id].frame = frame;
    }
    uint64_t frameOf(uint16_t id) const { return isLive(id) ? entries_[id].frame : 0; }
    void clearList(uint16_t id) {
        setValid(id, false);
        if (isLive(id) && pool_.isLive(id)) pool_.invalidate(id);
    }
    void clearAllLists() {
        for (Entry& e : entries_) e.valid = false;
        pool_.clearAllLists();
    }
    // Gives one layer back: its entry and, when it has one, its list.
    void release(uint16_t id) {
        if (id >= kCapacity) return;
        if (entries_[id].live) {
            entries_[id] = {};
            --live_;
        }
        if (pool_.isLive(id)) pool_.release(id);
    }
    void releaseAll() {
        for (Entry& e : entries_) e = {};
        live_ = 0;
        pool_.releaseAll();
        pool_.detachContext();
    }
    uint16_t liveCount() const { return live_; }

private:
    struct Entry {
        bool live = false;
        bool valid = false;
        uint64_t frame = 0;
    };
    LayerPool pool_;
    Entry entries_[kCapacity];
    uint16_t live_ = 0;
};

class UIContext {
public:
    static constexpr int kGamepadButtons = 15;
    static constexpr uint16_t kFirstGamepadKey = 95;
    static constexpr uint16_t kNoEntry = 0xFFFF;
    static constexpr uint32_t kDefaultBackground = 0xff838383u;
    // The text colour of a frame without a style context.
    static constexpr uint32_t kDefaultTextColor = 0xff838383u;

    struct GamepadRepeat {
        uint16_t prev = kNoEntry;
        uint16_t next = kNoEntry;
        double due = 0.0;
        bool linked = false;
    };

    // Records of the frame step's work that the input core or a test reads.
    struct PaintProperties {
        uint32_t background = kDefaultBackground;
        bool noCache = false;
        int32_t textRenderMode = 2;
    };

    explicit UIContext(ProcessEnv* env);
    ~UIContext();
    UIContext(const UIContext&) = delete;
    UIContext& operator=(const UIContext&) = delete;

    void attach();
    void detach();
    bool isAttached() const { return attached_; }

    // The frame step (ui_context_frame.cpp). The viewports are settled
    // (roots to their client rectangles, asked-for closes done) before the
    // frame's input reaches them; the clock steps after it.
    void syncViewports();
    void advanceTime(uint32_t processFrame);
    void update(uint32_t processFrame, bool forceScale);
    void updateDpiScales(uint32_t processFrame, bool force);
    void findPointerTarget(CursorRecord& cursor, Viewport*& viewport);

    // Members.
    ProcessEnv* environment() const { return env_; }
    MessageQueue& messageQueue() { return messageQueue_; }
    AnimationManager& animations() { return animations_; }
    // The widget core's share of the context and its viewports.
    WidgetContext& widgets() { return widgets_; }
    UIConfig& config() { return widgets_.config; }
    ViewportManager& viewports() { return viewports_; }
    LayerTable& layers() { return layers_; }
    TooltipManager& tooltips() { return tooltips_; }
    WindowCloser& windowCloser() { return windowCloser_; }
    KineticScrollPool& kineticScrollers() { return kinetic_; }
    KineticScrollPool& kineticScrollManager() { return kinetic_; }
    // Input state the widget core keeps for the context.
    PointerState& pointer() { return widgets_.pointerState; }
    KeyState* keyStates() { return widgets_.keyStates; }
    PointerTracker& touchPoints() { return widgets_.touchPoints; }
    FocusNavigator& focusNavigator() { return widgets_.focusNavigator; }
    jx::Logger& logger() { return logger_; }
    jx::LogSinkMemory& debugLogSink() { return debugLogSink_; }
    jx::LogSinkDebugOut& debugOutSink() { return debugOutSink_; }
    BaseApplication* application() const { return application_; }
    uint64_t backendData() const { return backendData_; }
    StyleContext* styleContext() const { return styleContext_; }
    uint16_t slotId() const { return slotId_; }
    float uiScale() const { return uiScale_; }

    // Clock.
    double animationTime() const { return animationTime_; }
    double animationDeltaTime() const { return frameDelta_; }
    uint64_t frameNumber() const { return frameNumber_; }
    uint32_t settledMinimum() const { return settledMin_; }

    // Callback lists, called in registration order.
    jx::SlotList<uint16_t, uint16_t> activeViewportChanged;
    jx::SlotList<> perFrame;
    jx::SlotList<uint16_t, Viewport*> afterPaint;
    jx::SlotList<UIContext*> contextDestroyed;

    // Gamepad repeats: key codes 95..109.
    void armGamepadRepeat(int index, double now);
    void disarmGamepadRepeat(int index);
    const GamepadRepeat& gamepadRepeat(int index) const { return repeats_[index]; }
    uint16_t gamepadRepeatHead() const { return repeatHead_; }

    // Services.
    void invalidateAllViewports();
    void requestQuit() { quitRequested_ = true; }
    // Asked for, or the main viewport was closed (the widget core's quit).
    bool quitRequested() const { return quitRequested_ || widgets_.quitRequested; }
    int32_t requestedRepaintFrames() const { return requestedRepaintFrames_; }
    void raiseRepaintFrames(int32_t frames) {
        if (frames > requestedRepaintFrames_) requestedRepaintFrames_ = frames;
    }
    void lowerRepaintFrames() {
        if (requestedRepaintFrames_ > 0) --requestedRepaintFrames_;
    }
    const PaintProperties& lastPaintProperties() const { return lastPaint_; }
    bool repaintAll() const { return repaintAll_; }
    // The last update painted at least one viewport.
    bool paintedLastUpdate() const { return painted_; }
    // The render statistics window the developer tools opened, while it lives.
    QVWidget* renderStatsWindow() const { return renderStats_.get(); }

    // Host services; each refuses without the back-end feature or a host.
    using ViewportRequest = jx::Function<void(uint64_t, uint64_t, uint64_t)>;
    bool showFileDialog(const HostFileDialogRequest& request);
    void showInOwnViewport(const void* requestData, QVWidget* widget, ViewportRequest request);
    // Answers the platform's reply to a pending own-viewport request.
    void takePendingPopup(uint64_t a, uint64_t b, uint64_t c);
    // The platform message box for the viewport of a widget (the active
    // viewport when it has none). The result is called exactly once: later
    // with the answer's button number; at once with 0 when viewports are
    // not platform windows, the back end refuses, or a box of this context
    // is still on screen (that box keeps its own result); with 0 when the
    // context stops or goes before the box was answered.
    using MessageBoxResult = jx::Function<void(int32_t)>;
    void showInOwnViewport(const platform::MessageBoxRequest& request, QVWidget* widget,
                           MessageBoxResult result);
    // The order number of the pending message box (0: none); the back end
    // answers boxes in the order they were asked for.
    uint64_t pendingMessageBoxOrder() const { return pendingBoxOrder_; }
    // Hands the platform's answer to the pending result; false without one.
    bool takeMessageBoxAnswer(int32_t answer);
    // The platform file dialog that a request describes, over the active
    // viewport's window. The context keeps a copy as its one pending request
    // under a new request id; an earlier pending request is replaced and
    // answered as cancelled. The answer carrying the id is delivered to the
    // copy on the UI thread; answers with other ids are dropped. False:
    // nothing is shown (no active viewport, or the back end refused); a
    // request with an owner was then answered at once as cancelled, and no
    // other answer follows.
    bool showFileDialog(const FileDialogRequest& request);
    bool hasPendingFileDialog() const { return fileRequestPending_; }
    // The folder the last accepted dialog chose in, where the next one opens
    // (a program keeps it across runs).
    FileDialogFolderMemory& dialogFolder() { return dialogFolder_; }
    // The request id the pending file dialog's answer must carry (0: none).
    int32_t pendingFileDialogId() const { return widgets_.pendingFileDialogId; }
    // Hands the platform's answer to the pending request; false without one.
    bool takeFileDialogAnswer(bool accepted, const std::vector<jx::ImmutableString>& paths);
    // The platform window of a viewport went away: a file dialog pending over
    // it hears "cancelled" (after any answer the platform already sent).
    void viewportWindowGone(const Viewport* v);
    bool readResourceFile(jx::StringView name, const void*& out);
    bool dropFiles(const std::vector<jx::ImmutableString>& files, QVWidget* widget, uint32_t flags);
    HostInterface* host() const { return static_cast<HostInterface*>(hosts_[0]); }

    // Style bookkeeping: called when a widget's style was resolved.
    void syncStyleGeneration(QVWidget* widget, const css::ComputedStyle* style);
    // Sets the colour scheme (0 none, 1 light, 2 dark) of every registered
    // style context; true when one changed. This context's viewports
    // restyle and repaint whenever the scheme differs from the one they
    // were last styled under, also when another UI context of the process
    // already switched the shared style contexts.
    bool setAllStyleContextsColorScheme(uint8_t scheme);

private:
    friend UIContext* createUIContext(ProcessEnv* env, uint16_t slotId, uint64_t backendData);
    friend void destroyUIContext(UIContext* context);

    void dropPendingFileDialog();
    bool openOwnFileDialog(Viewport* v, const FileDialogRequest& request,
                           const platform::FileDialogOptions& options, int32_t id);
    void closeOwnFileDialog();
    void fireGamepadRepeats();
    void linkRepeat(int index, double due);
    void unlinkRepeat(int index);
    void syncStyleScale();
    void layoutViewports();
    void paintViewports();
    void paintViewport(Viewport& v);
    void upkeepRenderStats();
    void updateCursor();
    void computeWakeTime();
    int32_t textRenderModeForSize(int32_t size) const;

    ProcessEnv* env_;
    MessageQueue messageQueue_;
    double animationTime_ = 0.0;
    double frameDelta_ = 1.0 / 60.0;
    AnimationManager animations_{&animationTime_};
    WidgetContext widgets_;
    ViewportManager viewports_{&widgets_};
    // The active viewport id last announced to activeViewportChanged.
    uint16_t announcedViewport_ = ViewportManager::kNone;
    GamepadRepeat repeats_[kGamepadButtons];
    uint16_t repeatHead_ = kNoEntry;
    WindowCloser windowCloser_{&messageQueue_};
    KineticScrollPool kinetic_;
    TooltipManager tooltips_{&messageQueue_};
    LayerTable layers_{this};
    jx::Logger logger_;
    jx::LogSinkMemory debugLogSink_;
    jx::LogSinkDebugOut debugOutSink_;
    float uiScale_ = 1.0f;
    BaseApplication* application_ = nullptr;
    uint64_t backendData_ = 0;
    StyleContext* styleContext_ = nullptr;
    float largestScale_ = 0.0f;
    float pushedRasterScale_ = 0.0f;
    uint32_t styleCounterSeen_ = 0xFFFFFFFFu;
    // The scheme this context's viewports were last restyled for (0xFF:
    // none yet, so the first scheme event restyles them).
    uint8_t appliedColorScheme_ = 0xFF;
    uint32_t styleCounterRepaired_ = 0xFFFFFFFFu;
    uint8_t scaleRepairAttempts_ = 0;
    uint64_t frameNumber_ = 0;
    uint32_t settledMin_ = 0;
    bool repaintAll_ = false;
    bool layoutAnimating_ = false;
    bool painted_ = false;
    bool attached_ = false;
    bool inUpdate_ = false;
    bool quitRequested_ = false;
    int32_t requestedRepaintFrames_ = 0;
    uint16_t slotId_ = 0xFFFF;
    WidgetSafePtrT<QVWidget> renderStats_;
    PaintProperties lastPaint_;
    void* hosts_[4] = {};
    HostFileDialogRequest pendingDialog_;
    FileDialogRequest pendingFileRequest_;
    bool fileRequestPending_ = false;
    // The framework's file dialog of the pending request, while it is open.
    WidgetSafePtrT<QVWidget> ownFileDialog_;
    // Where a dialog without a start folder opens: the last one's folder.
    FileDialogFolderMemory dialogFolder_;
    uint16_t fileRequestViewport_ = 0xFFFF;
    ViewportRequest pendingViewport_;
    MessageBoxResult pendingBox_;
    uint64_t pendingBoxOrder_ = 0;
    // The widget core's services that this context answers.
    class Services : public WidgetServices {
    public:
        explicit Services(UIContext& owner);
        void releaseLayer(uint16_t handle) override;
        bool viewportMapping(const QVWidget* root, ViewportMapping& out) override;
        int32_t viewportDpi(const QVWidget* root) override;
        int32_t viewportOrder(const QVWidget* root) override;
        void closeTooltip() override;
        void showMessageBox(QVWidget* widget, const platform::MessageBoxRequest& request,
                            jx::Function<void(int32_t)> result) override;
        const void* loadCursorFile(const char* path) override;
        void freeCursor(const void* cursor) override;
        uint64_t cursorOwner() const override { return cursorOwner_; }

    private:
        // The live viewport that shows the root's tree, or null.
        Viewport* viewportOf(const QVWidget* root);
        UIContext& owner_;
        // One value per context of the process.
        const uint64_t cursorOwner_;
    };
    Services services_{*this};
};

UIContext* createUIContext(ProcessEnv* env, uint16_t slotId, uint64_t backendData);
void destroyUIContext(UIContext* context);

// The calling thread's current context (null on a new thread).
UIContext* currentUIContext();
void setCurrentUIContext(UIContext* context);
// The animation manager of the UI context whose viewport shows the widget,
// or null when none of the process's contexts shows it.
AnimationManager* viewportAnimationManager(const QVWidget* widget);

// Accessors of the current context; the context must exist.
UIConfig& uiConfig();
jx::Logger& logger();
jx::LogSinkMemory& debugLogSink();
ViewportManager& viewportManager();
PointerState& pointerState();
KeyState* keyStates();
PointerTracker& touchPoints();
KineticScrollPool& kineticScrollManager();
uint64_t backendUserData();
uint64_t frameNumber();
double animationTime();
double animationDeltaTime();
Viewport* activeViewport();
QVWidget* activeViewportRoot();
int32_t scaleByDpi(int axis, int16_t value);
int32_t scaleByDpiUniform(int16_t value);
int32_t textRenderMode();
int32_t textRenderModeForSize(int32_t size);

// The input core's frame step over every UI context of the environment:
// advance time, dispatch the queued input to the widget trees, lower the
// repaint requests, update, and set the wake timeout and flags.
void processInputQueue(ProcessEnv& env);

} // namespace qv
