#pragma once
// The program entry on an X display: opens the display, then runs the
// platform over the X window layer. Without a display one line goes to
// standard error and the result is 1.
#include <cstdint>

#include "platform/detached_platform.h"

namespace qv::platform::x11 {

// displayName null: $DISPLAY.
int32_t runX11Program(int argc, char** argv, void* userData, UIThreadEntry entry = nullptr,
                      void* entryUser = nullptr, const char* displayName = nullptr);

} // namespace qv::platform::x11
