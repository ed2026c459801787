#include "base/developer_overlays.h"

namespace qv {

namespace {
DeveloperOverlays gOverlays;
RenderStatsFeed gFeed;
} // namespace

void installDeveloperOverlays(const DeveloperOverlays& hooks) {
    gOverlays = hooks;
}

const DeveloperOverlays& developerOverlays() {
    return gOverlays;
}

void installRenderStatsFeed(const RenderStatsFeed& feed) {
    gFeed = feed;
}

const RenderStatsFeed& renderStatsFeed() {
    return gFeed;
}

} // namespace qv
