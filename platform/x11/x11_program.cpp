#include "platform/x11/x11_program.h"

#include <cstdio>
#include <string>

#include "platform/x11/x11_window_layer.h"

namespace qv::platform::x11 {

int32_t runX11Program(int argc, char** argv, void* userData, UIThreadEntry entry, void* entryUser,
                      const char* displayName) {
    X11WindowLayer layer;
    std::string error;
    if (!layer.open(displayName, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return runPlatformProgram(&layer, argc, argv, userData, entry, entryUser);
}

} // namespace qv::platform::x11
