#include "app/x11_gl_renderer.h"

#include "base/logger.h"
#include "base/startup_log.h"
#include "platform/x11/x11_connection_loss.h"
#include "platform/x11/x11_surfaces.h"
#include "platform/x11/x11_window_layer.h"
#include "render/gl/renderer_gl.h"
#include "render/texture_cache.h"

#include <X11/Xlib.h>
#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

struct X11GLRendererMaker::AheadDevice {
    std::string name, programCacheFolder;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false; // the thread is out of the driver for good
    int fd = -1;       // the connection's socket, once open
    _XDisplay* display = nullptr;
    platform::x11::ConnectionWatch watch;
    std::unique_ptr<RendererGL> renderer;
};

namespace {

// The server's end of a connection closed: the socket reads as the end of
// the stream (a peek, nothing taken from the reader that owns it).
bool peerClosed(int fd) {
    char c;
    const ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// Whether a connection to the window's display was refused because the
// server is going: the loss told on another connection, the window's own
// connection lost, or its socket closed by the server within a moment (a
// server that ends closes its clients' sockets as it goes; one that only
// refuses a connection keeps them open).
bool serverGoing(platform::x11::X11WindowLayer& layer, const std::string& name) {
    const int fd = layer.connectionFd();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    for (;;) {
        if (layer.connectionLost() || platform::x11::connectionLossTold(name.c_str()) ||
            (fd >= 0 && peerClosed(fd)))
            return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Devices given up on with their lost display, and their connections: kept
// as they are for the rest of the process, since releasing either sends
// requests the broken connection would make the driver wait on.
std::mutex gAbandonedMutex;
std::vector<std::shared_ptr<void>>* gAbandoned = nullptr;

void keepAbandoned(std::shared_ptr<void> device) {
    std::lock_guard<std::mutex> lock(gAbandonedMutex);
    if (!gAbandoned) gAbandoned = new std::vector<std::shared_ptr<void>>;
    gAbandoned->push_back(std::move(device));
}

} // namespace

X11GLRendererMaker::X11GLRendererMaker() = default;

X11GLRendererMaker::~X11GLRendererMaker() {
    destroyRenderer();
    closeDisplay();
    if (!ahead_) return;
    if (!waitForAhead(*ahead_, [] { return false; })) {
        keepAbandoned(std::move(ahead_));
        return;
    }
    ahead_->renderer.reset();
    if (ahead_->display) {
        platform::x11::unregisterOwnDisplay(ahead_->display);
        XCloseDisplay(ahead_->display);
    }
}

void X11GLRendererMaker::openDeviceAhead(const std::string& displayName) {
    if (ahead_ || renderer_) return;
    auto ahead = std::make_shared<AheadDevice>();
    ahead->name = displayName;
    ahead->programCacheFolder = programCacheFolder_;
    ahead_ = ahead;
    std::thread([ahead] {
        pthread_setname_np(pthread_self(), "GL device");
        openAhead(*ahead);
    }).detach();
}

void X11GLRendererMaker::openAhead(AheadDevice& ahead) {
    _XDisplay* display =
        platform::x11::openWatchedDisplay(ahead.name.empty() ? nullptr : ahead.name.c_str(), ahead.watch);
    std::unique_ptr<RendererGL> renderer;
    if (display) {
        platform::x11::registerOwnDisplay(display);
        {
            std::lock_guard<std::mutex> lock(ahead.mutex);
            ahead.display = display;
            ahead.fd = ConnectionNumber(display);
        }
        renderer = std::make_unique<RendererGL>();
        renderer->setProgramCacheFolder(ahead.programCacheFolder);
        if (renderer->createDevice(display)) {
            jx::startupMark("GL device opened ahead (display, EGL, GL pipeline)");
            // The driver's present never returns from a broken connection:
            // a server gone while the device opened gets no present (the
            // round trip meets the loss; the maker gives up on the rest).
            XSync(display, False);
            if (!ahead.watch.lost()) renderer->warmPresent();
            renderer->releaseThread();
            jx::startupMark("GL present warmed ahead");
        } else {
            renderer.reset();
        }
    }
    std::lock_guard<std::mutex> lock(ahead.mutex);
    ahead.renderer = std::move(renderer);
    ahead.done = true;
    ahead.finished.notify_all();
}

bool X11GLRendererMaker::waitForAhead(AheadDevice& ahead, const std::function<bool()>& displayLost) {
    std::unique_lock<std::mutex> lock(ahead.mutex);
    while (!ahead.finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return ahead.done; })) {
        if (displayLost() || ahead.watch.lost() || (ahead.fd >= 0 && peerClosed(ahead.fd))) return false;
    }
    return true;
}

bool X11GLRendererMaker::takeDeviceOpenedAhead(platform::x11::X11WindowLayer& layer) {
    if (!ahead_) return false;
    std::shared_ptr<AheadDevice> ahead = std::move(ahead_);
    if (!waitForAhead(*ahead, [&layer] { return layer.connectionLost(); })) {
        keepAbandoned(std::move(ahead));
        return false;
    }
    std::unique_ptr<RendererGL> renderer = std::move(ahead->renderer);
    _XDisplay* display = ahead->display;
    ahead->display = nullptr;
    if (renderer && layer.displayName() == ahead->name && !display_ && !failEGL_ &&
        renderer->takeOverOnThisThread()) {
        display_ = display;
        watch_.watch(display_);
        displayName_ = ahead->name;
        renderer_ = std::move(renderer);
        return true;
    }
    // Not for this display (or not usable here): it goes, made current
    // here to release its objects, before its connection closes.
    renderer.reset();
    if (display) {
        platform::x11::unregisterOwnDisplay(display);
        XCloseDisplay(display);
    }
    return false;
}

void X11GLRendererMaker::closeDisplay() {
    if (!display_) return;
    platform::x11::unregisterOwnDisplay(display_);
    if (watch_.lost() || serverLost_) {
        // Its closing would send requests (and print Xlib's complaints)
        // on the broken connection the driver already met.
        platform::x11::keepLostDisplay(display_);
    } else {
        // What the driver still sends fails, if at all, while ours.
        XSync(display_, False);
        XCloseDisplay(display_);
    }
    display_ = nullptr;
}

RendererViewportI* X11GLRendererMaker::createRenderer(RendererI*& drawing, const void*& drawConfig) {
    drawing = nullptr;
    drawConfig = nullptr;
    if (surfaces_) {
        drawing = renderer_.get();
        drawConfig = &config_;
        return surfaces_.get();
    }
    platform::DetachedPlatform* p = platform::platformInstance();
    auto* layer = p ? dynamic_cast<platform::x11::X11WindowLayer*>(p->layer()) : nullptr;
    if (!layer) return nullptr;
    RendererViewportI* made = open(*layer);
    if (!made) {
        destroyRenderer();
        return nullptr;
    }
    drawing = renderer_.get();
    drawConfig = &config_;
    return made;
}

// The UI thread's own connection to the layer's display, the renderer on
// it and the surfaces against the layer's release tokens.
RendererViewportI* X11GLRendererMaker::open(platform::x11::X11WindowLayer& layer) {
    layer_ = &layer;
    const std::string& name = layer.displayName();
    if (takeDeviceOpenedAhead(layer)) return attachSurfaces(layer);
    // The window's own connection is gone: no drawing either, and nothing
    // more to say than the loss itself.
    if (layer.connectionLost()) return nullptr;
    if (display_ && name != displayName_) closeDisplay();
    if (!display_) {
        display_ = platform::x11::openWatchedDisplay(name.empty() ? nullptr : name.c_str(), watch_);
    }
    displayName_ = name;
    if (!display_) {
        // Refused as the server goes: its loss is all there is to tell.
        if (serverGoing(layer, name)) return nullptr;
        jx::reportError("GL: the display \"%s\" cannot be opened for drawing; the window stays black\n",
                        name.c_str());
        return nullptr;
    }
    platform::x11::registerOwnDisplay(display_);
    renderer_ = std::make_unique<RendererGL>();
    renderer_->setProgramCacheFolder(programCacheFolder_);
    if (failEGL_ || !renderer_->createDevice(display_)) {
        jx::reportError("GL: EGL gives no OpenGL 3.3 context on \"%s\"; running without a renderer (the "
                        "window stays black)\n",
                        name.c_str());
        return nullptr;
    }
    return attachSurfaces(layer);
}

RendererViewportI* X11GLRendererMaker::attachSurfaces(platform::x11::X11WindowLayer& layer) {
    config_ = DrawContextConfig::processDefaults();
    renderer_->installLayerTargets(config_);
    surfaces_ = std::make_unique<platform::x11::X11SurfaceViewports>(layer, *renderer_, display_);
    return surfaces_.get();
}

void X11GLRendererMaker::destroyRenderer() {
    // The window's connection lost: this one went with the same server,
    // whether or not a request of ours has met it yet.
    if (layer_ && layer_->connectionLost()) serverLost_ = true;
    layer_ = nullptr;
    // Surfaces first (their tokens let the windows go), then the layer
    // targets the texture cache pointed at, the renderer and its display.
    const bool targetsInstalled = surfaces_ != nullptr;
    surfaces_.reset();
    if (targetsInstalled) getRenderGlobals().setTargetFunctions(nullptr, nullptr, nullptr);
    renderer_.reset();
    if (keepDisplay_ && display_) {
        if (!watch_.lost() && !serverLost_) XSync(display_, False);
    } else
        closeDisplay();
}

} // namespace qv
