#pragma once
// The developer tools' overlays as the UI context sees them: the frame
// counter painted over every viewport and the render statistics window
// opened on the main viewport's root. The developer tools install the
// hooks at start-up (installDeveloperOverlays); without them nothing is
// drawn and no window opens.
#include <cstdint>

namespace qv {

class DrawList;
class QVWidget;
struct Viewport;

// The renderer's figures of the last frame, filled each frame before the
// UI contexts paint (the frame counter and the render statistics window).
struct RenderStats {
    float fps = 0;
    uint32_t commandBytesAllocated = 0, commandBytesUsed = 0;
    uint32_t vertexBytesAllocated = 0, vertexBytesUsed = 0;
    uint32_t indexBytesAllocated = 0, indexBytesUsed = 0;
    uint32_t drawCalls = 0, triangles = 0;
};

// What the render statistics window reads each frame; the composition
// root installs it (installRenderStatsFeed). Without it the window shows
// zeros.
struct RenderStatsFeed {
    const RenderStats* (*stats)() = nullptr;
    // The calling thread's UI context's frame delta, seconds.
    double (*frameDelta)() = nullptr;
};
void installRenderStatsFeed(const RenderStatsFeed& feed);
const RenderStatsFeed& renderStatsFeed();

// What the frame counter shows, as the UI context knows it this frame.
struct FrameCounterFigures {
    float fps = 0;         // frames per second of the render statistics
    double frameDelta = 0; // the UI context's frame delta, seconds
    uint64_t frameNumber = 0;
    bool continuousRepaint = false;
};

struct DeveloperOverlays {
    void (*paintFrameCounter)(DrawList& list, Viewport& viewport, int32_t corner, int32_t insetX,
                              int32_t insetY, const FrameCounterFigures& figures) = nullptr;
    // Adds the render statistics window to the root and answers it.
    QVWidget* (*openRenderStats)(QVWidget* root) = nullptr;
    void (*closeRenderStats)(QVWidget* window) = nullptr;
    // Destroys the developer tools' own style sheet; the process's shutdown
    // calls it after the style contexts gave their sheets back.
    void (*releaseStyleSheet)() = nullptr;
};

void installDeveloperOverlays(const DeveloperOverlays& hooks);
const DeveloperOverlays& developerOverlays();

} // namespace qv
