#pragma once
// The Textures page's view: TextureScrollContainer, a scroll container
// whose only content is a TextureViewer. The viewer paints a rectangle of
// one draw-context texture at a zoom of 0.1 to 100 device pixels per texel
// over one of five backgrounds and takes exactly its zoomed size, so the
// container scrolls it when it is larger than the visible area and places
// it by the axes' alignment when smaller. Zoom requests reach the viewer
// only through QVScrollContainerBase::zoomAt, which clamps them.
#include <cstdint>

#include "base/rect.h"
#include "ui/core/widget.h"
#include "ui/widgets/scroll_container.h"

namespace qv {

class DrawList;
class WidgetFactoryRegistry;

enum TextureBackgroundKind : uint8_t {
    kBackgroundLightChecker = 0,
    kBackgroundDarkChecker = 1,
    kBackgroundBlack = 2,
    kBackgroundWhite = 3,
    kBackgroundCustom = 4,
};

// Fills the part of `rect` inside `clip`: a plain colour, or a checkerboard
// of `cell`-pixel squares whose grid starts at the rectangle's corner (a
// square there). Only the cells that meet the clip are generated. The
// custom colour is painted opaque.
void paintTextureBackground(DrawList& list, const jx::Rect& rect, const jx::Rect& clip, uint8_t kind,
                            uint32_t customColour, int32_t cell);

// A design length in device pixels for the DPI pair {96, s}: (v s + 48) / 96.
int32_t designToDevice(int32_t value, DpiScale dpi);

class TextureViewer : public QVWidget {
    QVOBJECT(TextureViewer, QVWidget)

public:
    static constexpr int32_t kCellDesign = 8;

    TextureViewer() = default;
    ~TextureViewer() override;

    void setTexture(uint16_t handle, const jx::Rect& source);
    void setBackground(uint8_t kind, uint32_t customColour);
    // The displayed size from the source rectangle and the zoom, and the
    // layout constraints that fix the viewer at it (in design pixels).
    void updateSize();
    void onPaint(DrawList& painter, PaintProps& props) override;
    // Where the texture goes inside the content rectangle: centred, an odd
    // pixel to the right and bottom.
    jx::Rect destinationRect() const;

    jx::Rect sourceRect{0, 0, 0, 0};
    double zoom = 1.0;
    int32_t displayedWidth = 0, displayedHeight = 0;
    uint16_t texture = 0xFFFF;
    uint32_t customColour = 0;
    uint8_t backgroundKind = kBackgroundLightChecker;
};

class TextureScrollContainer : public QVScrollContainer {
    QVOBJECT(TextureScrollContainer, QVScrollContainer)

public:
    static constexpr double kMinZoom = 0.1, kMaxZoom = 100.0;

    TextureScrollContainer();
    ~TextureScrollContainer() override;

    ZoomInfo getZoomInfo() override;
    void applyZoom(double zoomX, double zoomY, WidgetPoint anchor, bool flag, bool& changed) override;

    TextureViewer& textureViewer() { return viewer; }

    TextureViewer viewer;
};

// "TextureScrollContainer" for resource text, with the scroll container's
// attributes; a name registered before keeps its entry.
void registerTextureWidgets(WidgetFactoryRegistry& registry);

} // namespace qv
