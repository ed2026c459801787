// Undefined behaviour that UBSan finds ends the program, as a memory error
// that ASan finds does: a decoder that writes past a table and then returns
// its usual failure must not pass. Linked into the image tests and the image
// decoders' fuzz targets.
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
