#pragma once
// RenderStatsWindow: a small always-on-top window over the main viewport
// with the renderer's figures of the last frame and, in a drawer that
// slides out to the side, a plot of the last 500 frame times. The UI
// context opens and closes it from UIConfig::showRenderStats; its close
// button turns that setting off.
#include <cstdint>

#include "base/developer_overlays.h"
#include "devtools/pages/plot.h"
#include "ui/core/viewport_root.h"

namespace qv {

class QVLabel;
class QVToggleContainer;

class RenderStatsWindow : public QVWindow {
    QVOBJECT(RenderStatsWindow, QVWindow)
public:
    static constexpr int32_t kFrameTimes = 500;
    // Window settings: resizable, always on top, 0x10 and platform-move drags.
    static constexpr uint32_t kSettings = 0x612;

    // The plot is a member: it leaves its container before the tree goes.
    ~RenderStatsWindow() override;
    void onAddedToParent(InvokeInfo info) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    // The width follows the preferred size (the drawer's); y and height stay.
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;

    // Rewrites the labels from the record (and the atlas and settings).
    void updateLabels(const RenderStats& stats, double frameDelta);
    // One painted frame: labels when the record changed, then the frame
    // time into the ring.
    void recordFrame(const RenderStats& stats, double frameDelta);

    QVToggleContainer* drawer = nullptr;
    enum Label {
        kFps,
        kFrameTime,
        kDrawCalls,
        kTriangles,
        kCmdMem,
        kVbMem,
        kIbMem,
        kCache,
        kAtlasSize,
        kAtlasCount,
        kAtlasFill,
        kLabelCount
    };
    QVLabel* labels[kLabelCount] = {};
    RenderStats last;
    Plot plot;
    float frameTimes[kFrameTimes] = {};
    int32_t writeIndex = 0;

private:
    bool setUp_ = false;
};

// The hooks of the UI context: a window added to the root at its preferred
// size, and its closing.
QVWidget* openRenderStatsWindow(QVWidget* root);
void closeRenderStatsWindow(QVWidget* window);

} // namespace qv
