#pragma once
// The developer tools' overlays that the UI context's frame step shows: the
// render-statistics window and the frame-rate overlay. Without the
// developer tools the window has no content and the overlay draws nothing.
#include <cstdint>

#include "ui/core/widget.h"

namespace qv {

class DrawList;
struct Viewport;

class RenderStatsWindow : public QVWidget {
public:
    // Leaves the tree and is deleted.
    void close() { removeAndDelete(); }
};

inline void paintFrameCounterOverlay(DrawList& /*list*/, Viewport& /*viewport*/, int32_t /*position*/,
                                     int32_t /*insetX*/, int32_t /*insetY*/) {}

} // namespace qv
