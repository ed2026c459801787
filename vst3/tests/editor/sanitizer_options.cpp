// Leak reports of libraries that keep allocations for the life of the
// process: the GL driver (as in the renderer's tests), and one block of the
// X client library. That block is 36 bytes, one packet (an event or error,
// 32 bytes, with its full sequence number) that libxcb's reader took off a
// connection and nobody freed; its stack holds no caller of ours (none of
// our code calls libxcb: the X layer and the GL renderer go through Xlib
// and EGL). It shows in every run of AFrameWithoutRunLoopShowsTheEditor-
// WithoutTicks followed by AHostWindowDestroyedBeforeRemovedClosesCleanly
// (an editor on the plug-in's own window thread, then a host window
// destroyed under the GL surface of the kept renderer connection), and in
// neither test alone; with full stack unwinding the timing changes and it
// does not show, so the caller inside the GL driver or Xlib is not known.
// The pattern names libxcb's module only.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa\n"
           "leak:libgallium\n"
           "leak:swrast_dri\n"
           "leak:libLLVM\n"
           "leak:libglapi\n"
           "leak:libGLdispatch\n"
           "leak:libxcb.so.1\n";
}
