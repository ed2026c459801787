#pragma once
// The developer tools' overlays that the UI context's frame step shows: the
// render-statistics window and the frame-rate overlay. Without the
// developer tools the window has no content and the overlay draws nothing.
#include <cstdint>

#include "ui/core/frame_widget.h"

namespace qv {

struct FrameViewport;

class RenderStatsWindow : public FrameWidget {
public:
    void close() { closed = true; }
    bool closed = false;
};

inline void paintFrameCounterOverlay(uint16_t /*layer*/, FrameViewport& /*viewport*/, int32_t /*position*/,
                                     int32_t /*insetX*/, int32_t /*insetY*/) {}

} // namespace qv
