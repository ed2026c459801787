#include "devtools/debug_window/developer_tools.h"

#include "base/developer_overlays.h"
#include "devtools/debug_window/frame_counter.h"

namespace qv {

void installDeveloperTools() {
    DeveloperOverlays hooks;
    hooks.paintFrameCounter = &paintFrameCounterOverlay;
    installDeveloperOverlays(hooks);
}

} // namespace qv
