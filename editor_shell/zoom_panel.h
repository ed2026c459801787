#pragma once
// The editor's working area: a scroll container whose content is a scale
// container (the canvas) holding the plate and the panel at their design
// size. The panel fits the canvas to the view, zooms up to four times (pinch,
// Ctrl+wheel) and pans, keeps the status strip at the fitted size along the
// bottom of the visible canvas, shows a round reset button while zoomed that
// animates back to the fitted view, and keeps the popup region in which the
// strip's menus open.
#include <cstdint>

#include "base/function.h"
#include "editor_shell/scale_container.h"
#include "ui/core/widget_listener.h"
#include "ui/widgets/button.h"
#include "ui/widgets/scroll_container.h"

namespace qv {

// The scrolled content. With scale-to-width on, its width alone sets its scale.
class ZoomCanvas : public QVScaleContainer {
    QVOBJECT(ZoomCanvas, QVScaleContainer)

public:
    void onResized(WidgetSize oldSize) override;

    bool scaleToWidth = false;
};

// The round button in the top right corner that returns to the fitted view.
class ZoomResetButton : public QVWidget {
    QVOBJECT(ZoomResetButton, QVWidget)

public:
    static constexpr uint32_t kPressedFill = 0xe8333333;
    static constexpr uint32_t kFill = 0xd0181818;
    static constexpr uint32_t kEdge = 0x60000000;

    ZoomResetButton();
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onResized(WidgetSize oldSize) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    bool onEvent(WidgetEvent& event) override;

    jx::Function<void(WidgetEvent&)> clickAction;
    bool pressed = false;
    QVIcon icon;
};

// The rectangle strip menus are placed in; the pointer passes through it.
class PopupRegion : public QVWidget {
    QVOBJECT(PopupRegion, QVWidget)

public:
    PopupRegion();
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    int32_t hitTest(WidgetPoint point, bool touch) override;
};

class ZoomPanel : public QVScrollContainer {
    QVOBJECT(ZoomPanel, QVScrollContainer)

public:
    static constexpr double kShownZoom = 1.001;
    static constexpr double kWidthFitShare = 0.94;
    static constexpr double kFadeSeconds = 0.18;
    static constexpr double kResetSeconds = 0.3;
    static constexpr double kPinchFlingFactor = 1.4;
    static constexpr int32_t kBigButton = 44;
    static constexpr int32_t kSmallButton = 28;
    static constexpr uint16_t kNoTouch = 0xffff;

    struct TrackedTouch {
        uint16_t id = kNoTouch;
        WidgetPoint last;
    };

    ZoomPanel();
    ~ZoomPanel() override;

    // ---- scroll container operations ----
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onResized(WidgetSize oldSize) override;
    ZoomInfo getZoomInfo() override;
    // Zooms about a point of the panel and keeps the canvas point under it
    // there (also while the fitted canvas is centred in a larger view).
    void zoomAt(double zoomX, double zoomY, WidgetPoint anchor, bool clamp) override;
    bool calculateScrolledContentSize(PreferredSize& out, AvailableSize available, WidgetSize& cap) override;
    // The zoom-changed notification of the zoom-at operation.
    void applyZoom(double zoomX, double zoomY, WidgetPoint anchor, bool flag, bool& changed) override;
    void updateScrollLimits(int32_t contentWidth, int32_t contentHeight) override;

    // ---- own operations (empty here) ----
    // After every zoom change, with the new zoom.
    virtual void onZoomChanged(double newZoom);
    // After every placement of the strip, with the fit scale it was placed at.
    virtual void onStripPlaced(QVWidget* placedStrip, double fitScale);

    // The panel's and the canvas's design size.
    void setDesignSize(double width, double height);
    // The strip (inserted into the panel when it is elsewhere) and its
    // height in canvas design units; then places it.
    void setStrip(QVWidget* widget, double designHeight);

    // The scale that fits a design size to the content rectangle; 1 without
    // a design size or a view. Only the width counts when the fit-width flag
    // and `widthOnly` are both on.
    double fitScale(double width, double height, bool widthOnly) const;
    // Whether fitting the width alone keeps the canvas within the view's
    // height / 0.94.
    bool fitsByWidth(double width, double height) const;
    double effectiveFitScale() const;
    // The reset button's action: back to zoom 1 in 0.3 s.
    void animateZoomToFit();
    void placeStrip();
    void placePopupRegion();

    ZoomCanvas canvas;
    ZoomResetButton resetButton;
    PopupRegion popupRegion;
    WidgetSafePtrT<QVWidget> strip;
    double stripHeight = 0;
    jx::Rect stripRect{};
    double stripFitScale = -1;
    bool resetShown = false;
    bool fitWidth = false;
    bool widthOnly = false;
    double designWidth = 0;
    double designHeight = 0;
    double zoom = 1.0;
    double maxZoom = 4.0;
    TrackedTouch touches[2];
    int32_t trackedCount = 0;
    bool pinchCandidate = false;
    int32_t initialDistance = 0;
    bool pinching = false;

private:
    bool trackTouch(WidgetEvent& event);
    void untrackTouch(uint16_t id);
    void refreshTouches();
    int32_t touchDistance();
    void maybeStartPinch();
    void pinchStep();
    WidgetPoint touchMidpoint() const;
    void placeResetButton();
    bool hasDesign() const { return designWidth > 0 && designHeight > 0; }
};

} // namespace qv
