#include "render/gl/egl_device.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "render/gl/driver_shader_cache.h"

namespace qv::gl {

namespace {

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
    return false;
}

EGLContext createContext(EGLDisplay display, EGLConfig config, int32_t major, int32_t minor) {
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 major,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 minor,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    return eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
}

// Pins the GL driver's libraries for the life of the process. Mesa unloads
// its driver when a display goes (X connections close, displays are
// terminated), and whatever it left behind (leak reports, handlers) would
// then point into code that is gone.
void keepDriverLoaded() {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        char* path = std::strchr(line, '/');
        if (!path) continue;
        path[std::strcspn(path, "\n")] = 0;
        if (std::strstr(path, "libEGL_mesa") || std::strstr(path, "/dri/") ||
            std::strstr(path, "libgallium") || std::strstr(path, "libglapi"))
            dlopen(path, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
    std::fclose(maps);
}

// The devices open on each EGL display. Mesa hands out one EGL display per
// native display pointer and keeps it until it is terminated, with the X
// connection it was made on: a display left initialised after its X
// connection closed would be handed to the next connection that happens to
// get the same address, and draw through the freed one.
std::mutex gDisplayUsersMutex;
std::map<EGLDisplay, int>& displayUsers() {
    static auto* users = new std::map<EGLDisplay, int>;
    return *users;
}

void holdDisplay(EGLDisplay display) {
    const std::lock_guard<std::mutex> lock(gDisplayUsersMutex);
    ++displayUsers()[display];
}

// Terminates the display once no device uses it (`held`: the caller was
// one of them). Displays on no X connection stay initialised: terminating
// them only costs the next device a driver start.
void releaseDisplay(EGLDisplay display, bool held, bool onX) {
    const std::lock_guard<std::mutex> lock(gDisplayUsersMutex);
    auto& users = displayUsers();
    auto it = users.find(display);
    int left = it == users.end() ? 0 : it->second;
    if (held && left > 0) --left;
    if (left > 0) {
        it->second = left;
        return;
    }
    if (it != users.end()) users.erase(it);
    if (onX || !held) eglTerminate(display);
}

} // namespace

void* EglDevice::procAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool EglDevice::isContextLost(int32_t error) {
    return error == EGL_CONTEXT_LOST;
}

bool EglDevice::open(void* xDisplay, bool only33) {
    if (context_) return true;
    // Before the driver's first display: it maps its cache file there.
    prepareDriverShaderCache();
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    EGLDisplay display = EGL_NO_DISPLAY;
    if (xDisplay) {
        if (hasExtension(clientExtensions, "EGL_KHR_platform_x11") ||
            hasExtension(clientExtensions, "EGL_EXT_platform_x11"))
            display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, xDisplay, nullptr);
    } else if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (display == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) return false;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        releaseDisplay(display, false, xDisplay != nullptr);
        return false;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    const bool surfaceless = hasExtension(extensions, "EGL_KHR_surfaceless_context");
    noConfigContext_ = hasExtension(extensions, "EGL_KHR_no_config_context");
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!noConfigContext_) {
        const EGLint wanted[] = {EGL_SURFACE_TYPE,
                                 xDisplay ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1) {
            releaseDisplay(display, false, xDisplay != nullptr);
            return false;
        }
    }
    EGLContext context = only33 ? EGL_NO_CONTEXT : createContext(display, config, 4, 3);
    int32_t version = 43;
    if (context == EGL_NO_CONTEXT) {
        context = createContext(display, config, 3, 3);
        version = 33;
    }
    if (context == EGL_NO_CONTEXT || !surfaceless ||
        !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        releaseDisplay(display, false, xDisplay != nullptr);
        return false;
    }
    keepDriverLoaded();
    holdDisplay(display);
    // The damage extensions: what a swap may skip and what the back
    // buffer still holds.
    bufferAge_ = hasExtension(extensions, "EGL_EXT_buffer_age");
    if (hasExtension(extensions, "EGL_KHR_swap_buffers_with_damage"))
        swapWithDamage_ = procAddress("eglSwapBuffersWithDamageKHR");
    else if (hasExtension(extensions, "EGL_EXT_swap_buffers_with_damage"))
        swapWithDamage_ = procAddress("eglSwapBuffersWithDamageEXT");
    if (hasExtension(extensions, "EGL_KHR_partial_update")) {
        setDamageRegion_ = procAddress("eglSetDamageRegionKHR");
        bufferAge_ = bufferAge_ || setDamageRegion_ != nullptr;
    }
    display_ = display;
    context_ = context;
    contextConfig_ = config;
    xDisplay_ = xDisplay;
    major_ = version / 10;
    minor_ = version % 10;
    return true;
}

void EglDevice::close() {
    if (!display_) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    eglReleaseThread();
    // The last device on an X connection terminates its EGL display, so the
    // display cannot outlive the connection (the driver stays loaded).
    releaseDisplay(display_, true, xDisplay_ != nullptr);
    display_ = context_ = contextConfig_ = xDisplay_ = nullptr;
    swapWithDamage_ = setDamageRegion_ = nullptr;
    bufferAge_ = false;
    major_ = minor_ = 0;
}

void* EglDevice::chooseWindowConfig(bool alpha) const {
    if (!display_ || !xDisplay_) return nullptr;
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_WINDOW_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_ALPHA_SIZE,
                             alpha ? 8 : 0,
                             EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display_, wanted, configs, 64, &count)) return nullptr;
    // The first configuration with exactly the asked alpha depth: a window
    // of a 24-bit visual must not get a surface with alpha and the reverse.
    // Among those, one whose back buffer may be preserved over a swap
    // comes first: a frame then draws only what changed.
    void* fitting = nullptr;
    for (EGLint i = 0; i < count; ++i) {
        EGLint a = 0, types = 0;
        eglGetConfigAttrib(display_, configs[i], EGL_ALPHA_SIZE, &a);
        eglGetConfigAttrib(display_, configs[i], EGL_SURFACE_TYPE, &types);
        if ((a > 0) != alpha) continue;
        if (types & EGL_SWAP_BEHAVIOR_PRESERVED_BIT) return configs[i];
        if (!fitting) fitting = configs[i];
    }
    return fitting;
}

uint32_t EglDevice::windowVisualId(bool alpha) const {
    void* config = chooseWindowConfig(alpha);
    if (!config) return 0;
    EGLint visual = 0;
    eglGetConfigAttrib(display_, config, EGL_NATIVE_VISUAL_ID, &visual);
    return uint32_t(visual);
}

EglWindowSurface* EglDevice::createWindowSurface(unsigned long xWindow, bool alpha) {
    void* config = chooseWindowConfig(alpha);
    if (!config || !xWindow) return nullptr;
    // The X platform takes a pointer to the Window.
    unsigned long window = xWindow;
    EGLSurface surface = eglCreatePlatformWindowSurface(display_, config, &window, nullptr);
    if (surface == EGL_NO_SURFACE) return nullptr;
    auto* s = new EglWindowSurface;
    s->surface = surface;
    s->config = config;
    s->alpha = alpha;
    EGLint types = 0;
    eglGetConfigAttrib(display_, config, EGL_SURFACE_TYPE, &types);
    s->preserved = (types & EGL_SWAP_BEHAVIOR_PRESERVED_BIT) &&
                   eglSurfaceAttrib(display_, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED) == EGL_TRUE;
    return s;
}

EglWindowSurface* EglDevice::createOffscreenSurface(bool alpha, int32_t width, int32_t height) {
    void* config = chooseWindowConfig(alpha);
    EGLint types = 0;
    if (!config || !eglGetConfigAttrib(display_, config, EGL_SURFACE_TYPE, &types) ||
        !(types & EGL_PBUFFER_BIT))
        return nullptr;
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display_, config, size);
    if (surface == EGL_NO_SURFACE) return nullptr;
    auto* s = new EglWindowSurface;
    s->surface = surface;
    s->config = config;
    s->alpha = alpha;
    return s;
}

void EglDevice::destroyWindowSurface(EglWindowSurface* s) {
    if (!s) return;
    if (display_) {
        if (eglGetCurrentSurface(EGL_DRAW) == s->surface) makeCurrent(nullptr);
        eglDestroySurface(display_, s->surface);
    }
    delete s;
}

bool EglDevice::makeCurrent(EglWindowSurface* s) {
    if (!display_) return false;
    EGLSurface surface = s ? s->surface : EGL_NO_SURFACE;
    if (eglGetCurrentContext() == context_ && eglGetCurrentSurface(EGL_DRAW) == surface) return true;
    return eglMakeCurrent(display_, surface, surface, context_) == EGL_TRUE;
}

void EglDevice::releaseCurrent() {
    if (display_ && eglGetCurrentContext() == context_)
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

namespace {

// EGL counts rows from the bottom of the window.
std::vector<EGLint> bottomUpRects(const SurfaceRect* rects, int32_t count, int32_t windowHeight) {
    std::vector<EGLint> out;
    out.reserve(size_t(count) * 4);
    for (int32_t i = 0; i < count; ++i) {
        const SurfaceRect& r = rects[i];
        out.insert(out.end(), {r.x, windowHeight - (r.y + r.height), r.width, r.height});
    }
    return out;
}

} // namespace

int32_t EglDevice::swap(EglWindowSurface* s, int32_t interval, const SurfaceRect* damage, int32_t count,
                        int32_t windowHeight) {
    if (!display_ || !s || !makeCurrent(s)) return EGL_BAD_SURFACE;
    if (s->swapInterval != interval) {
        eglSwapInterval(display_, interval);
        s->swapInterval = interval;
    }
    if (damage && count > 0 && swapWithDamage_) {
        std::vector<EGLint> rects = bottomUpRects(damage, count, windowHeight);
        auto swapDamaged = reinterpret_cast<PFNEGLSWAPBUFFERSWITHDAMAGEKHRPROC>(swapWithDamage_);
        return swapDamaged(display_, s->surface, rects.data(), count) == EGL_TRUE ? 0 : eglGetError();
    }
    return eglSwapBuffers(display_, s->surface) == EGL_TRUE ? 0 : eglGetError();
}

int32_t EglDevice::bufferAge(EglWindowSurface* s) {
    if (!display_ || !s) return 0;
    if (s->preserved) return 1;
    if (!bufferAge_ || !makeCurrent(s)) return 0;
    EGLint age = 0;
    if (eglQuerySurface(display_, s->surface, EGL_BUFFER_AGE_EXT, &age) != EGL_TRUE) return 0;
    return age;
}

void EglDevice::setDamageRegion(EglWindowSurface* s, const SurfaceRect* rects, int32_t count,
                                int32_t windowHeight) {
    if (!display_ || !s || !setDamageRegion_ || count <= 0) return;
    std::vector<EGLint> bottomUp = bottomUpRects(rects, count, windowHeight);
    auto setRegion = reinterpret_cast<PFNEGLSETDAMAGEREGIONKHRPROC>(setDamageRegion_);
    setRegion(display_, s->surface, bottomUp.data(), count);
}

} // namespace qv::gl
