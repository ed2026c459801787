#include "base/developer_overlays.h"

namespace qv {

namespace {
DeveloperOverlays gOverlays;
}

void installDeveloperOverlays(const DeveloperOverlays& hooks) {
    gOverlays = hooks;
}

const DeveloperOverlays& developerOverlays() {
    return gOverlays;
}

} // namespace qv
