#pragma once
// RenderStatsWindow: a small always-on-top window over the main viewport
// with the renderer's figures of the last frame and, in a drawer that
// slides out to the side, a plot of the last 500 frame times. The UI
// context opens and closes it from UIConfig::showRenderStats; its close
// button turns that setting off.
#include <cstdint>

#include "base/rect.h"

#include "base/developer_overlays.h"
#include "devtools/pages/plot.h"
#include "ui/core/viewport_root.h"
#include "ui/widgets/windows/window.h"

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

    // The window's answer for the resize edge under the pointer (0 none, 1
    // top, 2 bottom, 3 left, 4 right, 5 to 8 the corners top-left,
    // top-right, bottom-left, bottom-right), limited while the drawer is
    // not fully open: no horizontal edges, corners resize vertically.
    int32_t limitResizeEdge(int32_t edge) const;
    int32_t hitTestResizeEdge(WidgetPoint point, bool touch) const override {
        return limitResizeEdge(QVWindow::hitTestResizeEdge(point, touch));
    }
    // A rectangle that a border resize drag proposes: with the drawer
    // closed only y and height change; with it open a width change goes to
    // the plot (the drawer content's preferred width), and a left edge
    // dragged inward moves the window by what it shrank. Moving the window
    // keeps its size and goes straight to setRect.
    jx::Rect rectFromUser(const jx::Rect& proposed);
    void setWindowRect(const jx::Rect& proposed) override { setRect(rectFromUser(proposed)); }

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
