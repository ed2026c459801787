#pragma once
// The editor view in the host's window. Vst3ViewBase answers the host's
// size questions, opens the editor's child window inside the host's window
// when attached and closes it when removed, and ticks on the host's UI
// thread: the editor's edits go to the host, the processor's idle hook
// runs, a pending parameter menu shows in the host's own menu and the
// editor's resize request becomes a resizeView. Vst3ViewX11 is the X11
// view: platform type "X11EmbedWindowID", its 33 ms tick a timer of the
// frame's run loop. Every method runs on the host's UI thread.
#include <atomic>
#include <cstdint>

#include "platform/window_layer.h"
#include "vst3/abi/gui.h"

namespace qva {

class Vst3Plugin;

class Vst3ViewBase : public vst3::IPlugView {
public:
    explicit Vst3ViewBase(Vst3Plugin* plugin);
    Vst3ViewBase(const Vst3ViewBase&) = delete;
    Vst3ViewBase& operator=(const Vst3ViewBase&) = delete;

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;
    vst3::tresult isPlatformTypeSupported(vst3::FIDString type) override;
    vst3::tresult attached(void* parent, vst3::FIDString type) override;
    vst3::tresult removed() override;
    vst3::tresult onWheel(float) override { return vst3::kResultFalse; }
    vst3::tresult onKeyDown(char16_t, int16_t, int16_t) override { return vst3::kResultFalse; }
    vst3::tresult onKeyUp(char16_t, int16_t, int16_t) override { return vst3::kResultFalse; }
    vst3::tresult getSize(vst3::ViewRect* size) override;
    vst3::tresult onSize(vst3::ViewRect* newSize) override;
    vst3::tresult onFocus(vst3::TBool) override { return vst3::kResultOk; }
    vst3::tresult setFrame(vst3::IPlugFrame* frame) override;
    vst3::tresult canResize() override;
    vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) override;

    virtual const char* platformType() const = 0;
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
    virtual bool timerRunning() const = 0;

    // One tick: the host's debts and the editor's edits to the host, idle,
    // host menu, resize request.
    void tick();
    // The object terminates with this view attached: the window was closed
    // by the object; the view only stops and forgets it.
    void detachForTerminate();

    bool isAttached() const { return attached_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    qv::platform::NativeWindow window() const { return window_; }
    vst3::IPlugFrame* frame() const { return frame_; }

protected:
    virtual ~Vst3ViewBase();
    // Destruction while attached: stops and closes (the last release).
    void closeOnDestruction();

    std::atomic<int32_t> refCount_{1};
    Vst3Plugin* plugin_;
    vst3::IPlugFrame* frame_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    bool attached_ = false;
    // A size the host gave that the size rule does not keep: the next tick
    // asks the host for the editor's size instead.
    bool sizeAnswerOwed_ = false;
    int32_t answeredWidth_ = 0, answeredHeight_ = 0; // the host's size last answered
    // The size the view told the host it opens at, when the host's window
    // had another size at attached: the next tick asks the host for it,
    // unless the host gave a size of its own first (0 x 0: none).
    int32_t wantedWidth_ = 0, wantedHeight_ = 0;
    qv::platform::NativeWindow window_ = 0;

private:
    void serveResizeRequest();
    // The size a view of the object opens at now.
    void startingSize(int32_t& width, int32_t& height) const;
};

class Vst3ViewX11 final : public Vst3ViewBase {
public:
    explicit Vst3ViewX11(Vst3Plugin* plugin);

    const char* platformType() const override { return vst3::kPlatformTypeX11EmbedWindowID; }
    void startTimer() override;
    void stopTimer() override;
    vst3::tresult setFrame(vst3::IPlugFrame* frame) override;

    // The run loop of the frame (a new reference), or null.
    vst3::Linux::IRunLoop* frameRunLoop() const;
    bool timerRunning() const override { return timerLoop_ != nullptr; }

private:
    ~Vst3ViewX11() override;

    // The tick's handler; it knows its view.
    class TickHandler final : public vst3::Linux::ITimerHandler {
    public:
        explicit TickHandler(Vst3ViewX11* view) : view_(view) {}
        vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        void onTimer() override;

    private:
        Vst3ViewX11* view_;
    };

    TickHandler ticks_{this};
    vst3::Linux::IRunLoop* timerLoop_ = nullptr; // one reference while the timer runs
    bool warnedNoTimer_ = false;
};

} // namespace qva
