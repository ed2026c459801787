/* Linked into every program of a sanitizer build. An undefined-behaviour
   report ends the program with a failing status and a stack trace, so a
   test, a fuzz run or a script that starts the program fails on it; the
   libraries are built in recover mode, which alone would only print the
   report and carry on. UBSAN_OPTIONS still overrides each flag. */
__attribute__((visibility("default"), used)) const char* __ubsan_default_options(void) {
    return "halt_on_error=1:print_stacktrace=1";
}
