#pragma once
// The EGL side of the GL renderer: one display and one context, made
// current on the calling (UI) thread. Headless use opens the surfaceless
// platform and renders into framebuffer objects only; with an X display the
// same context also draws into window surfaces.
#include <cstdint>

namespace qv::gl {

// A window surface of one X window.
struct EglWindowSurface {
    void* surface = nullptr; // EGLSurface
    void* config = nullptr;  // EGLConfig
    int32_t swapInterval = -1;
    bool alpha = false;
    // The back buffer keeps its pixels over a swap (EGL_BUFFER_PRESERVED).
    bool preserved = false;
};

// A rectangle of a window's pixels, rows from the top.
struct SurfaceRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

class EglDevice {
public:
    EglDevice() = default;
    EglDevice(const EglDevice&) = delete;
    EglDevice& operator=(const EglDevice&) = delete;
    ~EglDevice() { close(); }

    // xDisplay: an X11 Display* (window surfaces), or null for headless.
    // Asks for 4.3 core (unless only33), then 3.3 core; the context is
    // current on return.
    bool open(void* xDisplay, bool only33 = false);
    void close();
    bool isOpen() const { return context_ != nullptr; }
    int32_t majorVersion() const { return major_; }
    int32_t minorVersion() const { return minor_; }
    bool headless() const { return xDisplay_ == nullptr; }

    // The X visual id a window must be created with to take a surface
    // (alpha: a 32-bit visual for transparent windows); 0 headless or
    // when no configuration fits.
    uint32_t windowVisualId(bool alpha) const;
    // A surface for an X Window (an XID); null on failure or headless.
    EglWindowSurface* createWindowSurface(unsigned long xWindow, bool alpha);
    // An off-screen surface of the pixel layout a window surface of that
    // alpha gets (a pbuffer of the same configuration); null headless or
    // where that configuration makes none. Freed by destroyWindowSurface.
    EglWindowSurface* createOffscreenSurface(bool alpha, int32_t width, int32_t height);
    // Must run before the X window goes.
    void destroyWindowSurface(EglWindowSurface* surface);
    // Makes the context current with the surface (null: no surface).
    bool makeCurrent(EglWindowSurface* surface);
    // Leaves the context current on no thread, so that another thread can
    // make it current (a device opened on one thread, used on another).
    void releaseCurrent();
    // Swaps the surface's buffers with the given interval (set when it
    // changes); 0 when it worked, else the EGL error. With damage (count
    // above 0) the rectangles that changed are handed to the driver where
    // it takes them (swap_buffers_with_damage), so only they are shown anew.
    int32_t swap(EglWindowSurface* surface, int32_t interval, const SurfaceRect* damage = nullptr,
                 int32_t count = 0, int32_t windowHeight = 0);
    // How many frames old the back buffer's pixels are: 1 for a preserved
    // buffer after its first swap, the driver's buffer age where it tells
    // one, else 0 (unknown: everything must be drawn).
    int32_t bufferAge(EglWindowSurface* surface);
    // Tells the driver which rectangles of the back buffer this frame
    // draws (partial update), before the first drawing into it.
    void setDamageRegion(EglWindowSurface* surface, const SurfaceRect* rects, int32_t count,
                         int32_t windowHeight);
    // Which of the damage extensions the display offers.
    bool hasSwapWithDamage() const { return swapWithDamage_ != nullptr; }
    bool hasBufferAge() const { return bufferAge_; }
    bool hasPartialUpdate() const { return setDamageRegion_ != nullptr; }

    static void* procAddress(const char* name);
    static bool isContextLost(int32_t error);

private:
    void* chooseWindowConfig(bool alpha) const;

    void* display_ = nullptr; // EGLDisplay
    void* context_ = nullptr; // EGLContext
    void* contextConfig_ = nullptr;
    void* xDisplay_ = nullptr;
    bool noConfigContext_ = false;
    bool bufferAge_ = false;
    void* swapWithDamage_ = nullptr;  // PFNEGLSWAPBUFFERSWITHDAMAGEKHRPROC (or EXT)
    void* setDamageRegion_ = nullptr; // PFNEGLSETDAMAGEREGIONKHRPROC
    int32_t major_ = 0, minor_ = 0;
};

} // namespace qv::gl
