// Leak reports of libraries that keep allocations for the life of the
// process: the GL driver (as in the renderer's tests) and one block of the
// X client library that runs of many editor sessions leave now and then
// (36 bytes, allocated inside libxcb with no caller of ours on its stack).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa\n"
           "leak:libgallium\n"
           "leak:swrast_dri\n"
           "leak:libLLVM\n"
           "leak:libglapi\n"
           "leak:libGLdispatch\n"
           "leak:libxcb.so\n";
}
