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

// The driver's libraries are opened at run time and keep thread-local
// state, so their threads have dynamic TLS blocks. The sanitizer runtime of
// g++ 12 and clang 14 follows those blocks through its __tls_get_addr hook
// and takes a block that starts 16 bytes into a page for one with the
// header glibc dropped in 2.25: it reads the two words before the block as
// its bounds. The leak check at exit then scans that range and, now and
// then, dies in its tracer ("Tracer caught signal 11") after every test
// passed. Without the hook the blocks are plain heap memory reached from
// the thread's control block, and the check still scans them.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
