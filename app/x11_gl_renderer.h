#pragma once
// The renderer of a run on an X display: OpenGL through EGL on a connection
// of the framework UI thread's own, its window surfaces held against the X
// window layer's release tokens. Where EGL gives no context one line says
// so and the run goes on without a renderer (the windows stay black).
#include <functional>
#include <memory>
#include <string>

#include "app/framework_backend.h"
#include "platform/x11/x11_connection_loss.h"
#include "render/draw_context.h"

struct _XDisplay;

namespace qv {

class RendererGL;

namespace platform::x11 {
class X11SurfaceViewports;
class X11WindowLayer;
} // namespace platform::x11

class X11GLRendererMaker final : public RendererMakerI {
public:
    X11GLRendererMaker();
    ~X11GLRendererMaker() override;
    X11GLRendererMaker(const X11GLRendererMaker&) = delete;
    X11GLRendererMaker& operator=(const X11GLRendererMaker&) = delete;

    // On the running platform's X window layer; null when the platform runs
    // another layer, its display cannot be opened or EGL fails.
    RendererViewportI* createRenderer(RendererI*& drawing, const void*& drawConfig) override;
    void destroyRenderer() override;

    // The GL renderer while one exists (UI thread).
    RendererGL* renderer() const { return renderer_.get(); }

    // Keeps the drawing connection open from one run to the next (a
    // plug-in's editors start and stop their thread many times in one
    // process). The driver keeps its display, and its threads, for the
    // process: a later run on the same connection takes them again, where
    // a new connection would make new ones each time.
    void keepDisplayOpen(bool keep) { keepDisplay_ = keep; }

    // Where the renderers it makes keep their linked programs between runs
    // ("" for nowhere: every start compiles them); set before the first.
    void setProgramCacheFolder(std::string folder) { programCacheFolder_ = std::move(folder); }

    // Starts opening the drawing connection to the display and the GL
    // device on a thread of its own, while the program creates its window
    // and starts its UI thread; the UI thread's renderer creation then
    // takes the device over instead of opening one (it opens one itself
    // when this one failed or is for another display). The driver's load,
    // EGL's start and the built-in programs' compiles thus run beside the
    // window's creation instead of on the UI thread.
    // A display lost while the device opens ends the wait for it (the
    // driver may never return from a request on a broken connection): the
    // device is left to its thread, never used or joined.
    void openDeviceAhead(const std::string& displayName);

    // Makes every later device creation fail as a display without EGL
    // would (tests of the fallback).
    void simulateNoEGL(bool fail) { failEGL_ = fail; }

private:
    RendererViewportI* open(platform::x11::X11WindowLayer& layer);
    void closeDisplay();
    // The device opened ahead, on this thread (false: none for the display).
    bool takeDeviceOpenedAhead(platform::x11::X11WindowLayer& layer);
    struct AheadDevice;
    static void openAhead(AheadDevice& ahead);
    // Until the device's thread is done (true), or until its display is
    // found lost (false): the thread may then never come back.
    static bool waitForAhead(AheadDevice& ahead, const std::function<bool()>& displayLost);
    RendererViewportI* attachSurfaces(platform::x11::X11WindowLayer& layer);

    _XDisplay* display_ = nullptr;
    // The layer the renderer draws for, while it does, and whether its
    // connection was found lost.
    platform::x11::X11WindowLayer* layer_ = nullptr;
    bool serverLost_ = false;
    // A connection lost with the server gets no more requests: it is closed
    // without the last round trip.
    platform::x11::ConnectionWatch watch_;
    std::unique_ptr<RendererGL> renderer_;
    std::unique_ptr<platform::x11::X11SurfaceViewports> surfaces_;
    DrawContextConfig config_ = DrawContextConfig::processDefaults();
    bool failEGL_ = false;
    bool keepDisplay_ = false;
    std::string displayName_;
    std::string programCacheFolder_;
    // The device opening ahead: shared with its thread, which may outlive
    // the maker when the display is lost under it.
    std::shared_ptr<AheadDevice> ahead_;
};

} // namespace qv
