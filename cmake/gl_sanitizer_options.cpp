// Leak reports of the GL driver itself: Mesa's llvmpipe and the EGL loader
// keep allocations for the life of the process (the driver's screen,
// compiled shader code, libraries opened at run time). Only allocations
// made under those libraries are suppressed; the renderer's own stay
// checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa\n"
           "leak:libgallium\n"
           "leak:swrast_dri\n"
           "leak:libLLVM\n"
           "leak:libglapi\n"
           "leak:libGLdispatch\n";
}
