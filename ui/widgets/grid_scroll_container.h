#pragma once
// Two small containers resource text can create: QVGridScrollContainer, a
// scroll container that paints a three-level background grid under its
// scrolled content (it scrolls but does not zoom), and
// QVRenderScaleContainer, a plain widget that renders its whole subtree at
// one uniform scale.
#include <cstdint>

#include "ui/widgets/scroll_container.h"

namespace qv {

class WidgetFactoryRegistry;

// Filled rectangles of the grid; the container's paint hands them to the
// draw list, tests record them.
class GridLineOutput {
public:
    virtual ~GridLineOutput() = default;
    virtual void fill(const jx::Rect& r, uint32_t colour) = 0;
};

struct GridLevel {
    uint32_t colour;
    float width; // design px
};

// The smallest power of two whose on-screen size is at least the minimum
// cell: a window span of content units shown over a span of pixels.
double gridBaseStep(double minimumCell, double windowSpan, double pixelSpan);

class QVGridScrollContainer : public QVScrollContainer {
    QVOBJECT(QVGridScrollContainer, QVScrollContainer)

public:
    QVGridScrollContainer();

    bool onEvent(WidgetEvent& event) override;
    ZoomInfo getZoomInfo() override { return ZoomInfo{}; }
    void applyZoom(double zoomX, double zoomY, WidgetPoint anchor, bool flag, bool& changed) override;
    void paintContentBackground(DrawList& painter, PaintProps& props) override;

    // The grid over an area showing the window (x0, y0)-(x1, y1) of content
    // units, at a DPI scale.
    void paintGrid(const jx::Rect& area, double x0, double y0, double x1, double y1, double dpiScale,
                   GridLineOutput& out) const;

    GridLevel levels[3] = {{0x40FF0000u, 1.0f}, {0xC0FF0000u, 1.0f}, {0xFFFF00FFu, 1.0f}};
    int32_t minimumCell = 12;
    uint32_t backgroundColour = 0;
};

class QVRenderScaleContainer : public QVWidget {
    QVOBJECT(QVRenderScaleContainer, QVWidget)

public:
    QVRenderScaleContainer();

    PropertyTable* getProperties() override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onResized(WidgetSize) override {}
    void onInflate(const ResourceNode* info) override;

    // The scale (setScale and its getter under names that leave the DPI
    // scale of QVWidget alone): stored as at least 0.000001, and the render
    // transform follows.
    void setRenderScale(double scale);
    double getRenderScale() const { return scale_; }

private:
    double scale_ = 1.0;
};

PropertyTable* renderScaleContainerPropertyTable();

// Registers "QVGridScrollContainer", "QVRenderScaleContainer" and
// "QVRuler", in that order, for the framework's extra widget classes.
void registerExtraStandardWidgets(WidgetFactoryRegistry& registry);

} // namespace qv
