/*
 * Draws one texture at a chosen zoom over a solid or checkered background and keeps the widget
 * that shows it as large as the zoomed picture. A new source rectangle or zoom goes through
 * updateSize, which works out the size in device pixels and hands the layout the same size in
 * design pixels. Painting centres that size in the content rectangle. The container holds the
 * viewer as a member, reports the zoom limits and, when a zoom is applied, stores it in the viewer
 * and announces it with a custom event.
 */
#include "devtools/pages/texture_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/draw_list.h"
#include "render/renderer_access.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/style/paint_props.h"

namespace qv {

namespace {

// A device length in design pixels for {96, s}, rounded to nearest, in 64
// bits and limited to the 32-bit range.
int32_t deviceToDesign(int32_t value, DpiScale dpi) {
    if (dpi.to == 96 || value == 0) return value;
    const int64_t s = dpi.to;
    // Adding s / 2 before the division gives the rounding: at 144, a length of 301 becomes (28896
    // + 72) / 144 = 201.
    const int64_t d = (int64_t(value) * 96 + s / 2) / s;
    return int32_t(
        std::clamp<int64_t>(d, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void fillCheckerboard(DrawList& list, const jx::Rect& r, const jx::Rect& a, uint32_t base, uint32_t square,
                      int32_t cell) {
    list.fillRectInt(a, base);
    const int32_t s = std::max(cell, 1);
    const auto mod = [s](int32_t v) { return ((v % s) + s) % s; };
    const int32_t right = a.x + a.width, bottom = a.y + a.height;
    // Starts on the grid line at or before the visible top, so the pattern stays fixed to the
    // rectangle and does not slide when the clip moves.
    for (int32_t y = a.y - mod(a.y - r.y); y < bottom; y += s) {
        const int32_t j = (y - r.y) / s;
        int32_t x = a.x - mod(a.x - r.x);
        // Squares lie where column plus row is even. With r.x = 10, a.x = 37 and cells of 8, x
        // starts at 34, which is column 3; in row 0 that sum is odd, so the first square is at 42.
        if ((((x - r.x) / s) + j) % 2 != 0) x += s;
        for (; x < right; x += 2 * s) {
            const jx::Rect c = jx::Rect{x, y, s, s}.intersect(a);
            if (c.width > 0 && c.height > 0) list.fillRectInt(c, square);
        }
    }
}

} // namespace

int32_t designToDevice(int32_t value, DpiScale dpi) {
    // A cell of 8 becomes (8 * 144 + 48) / 96 = 12 at 144.
    return dpi.to == 96 ? value : (value * int32_t(dpi.to) + 48) / 96;
}

void paintTextureBackground(DrawList& list, const jx::Rect& rect, const jx::Rect& clip, uint8_t kind,
                            uint32_t customColour, int32_t cell) {
    const jx::Rect a = rect.intersect(clip);
    if (a.width <= 0 || a.height <= 0) return;
    switch (kind) {
    case kBackgroundBlack:
        list.fillRectInt(a, 0xFF000000u);
        return;
    case kBackgroundWhite:
        list.fillRectInt(a, 0xFFFFFFFFu);
        return;
    case kBackgroundCustom:
        list.fillRectInt(a, (customColour & 0x00FFFFFFu) | 0xFF000000u);
        return;
    case kBackgroundLightChecker:
        fillCheckerboard(list, rect, a, 0xFFCCCCCCu, 0xFF999999u, cell);
        return;
    case kBackgroundDarkChecker:
        fillCheckerboard(list, rect, a, 0xFF303030u, 0xFF000000u, cell);
        return;
    default:
        fillCheckerboard(list, rect, a, 0, 0, cell);
        return;
    }
}

// ---- TextureViewer ----

TextureViewer::~TextureViewer() = default;

void TextureViewer::setTexture(uint16_t handle, const jx::Rect& source) {
    // An unchanged handle and rectangle cause no new layout or paint, so the page can call this
    // after every table change.
    if (handle == texture && source == sourceRect) return;
    texture = handle;
    sourceRect = source;
    updateSize();
    invalidate();
}

void TextureViewer::setBackground(uint8_t kind, uint32_t colour) {
    backgroundKind = kind;
    customColour = colour;
    invalidate();
}

void TextureViewer::updateSize() {
    LayoutParams lp;
    if (sourceRect.width > 0 && sourceRect.height > 0) {
        // Halves round up. A side of 4 texels at zoom 0.1 gives floor(0.9) = 0, and onPaint then
        // draws nothing.
        displayedWidth = int32_t(std::floor(double(sourceRect.width) * zoom + 0.5));
        displayedHeight = int32_t(std::floor(double(sourceRect.height) * zoom + 0.5));
        const DpiScale dpi = getDpi();
        const int32_t w = deviceToDesign(displayedWidth, dpi), h = deviceToDesign(displayedHeight, dpi);
        lp.minWidth = lp.prefWidth = lp.maxWidth = w;
        lp.minHeight = lp.prefHeight = lp.maxHeight = h;
    } else {
        // Nothing to show: no size, so neither a stale background nor a
        // scroll range is left behind.
        displayedWidth = displayedHeight = 0;
    }
    setLayoutParams(lp);
    invalidate();
}

jx::Rect TextureViewer::destinationRect() const {
    const jx::Rect c = getContentRect();
    return {c.x + (c.width - displayedWidth) / 2, c.y + (c.height - displayedHeight) / 2, displayedWidth,
            displayedHeight};
}

void TextureViewer::onPaint(DrawList& painter, PaintProps& props) {
    if (displayedWidth < 1 || displayedHeight < 1) return;
    const jx::Rect dest = destinationRect();
    // The background goes first so that it shows through transparent texels; it is painted even
    // when the handle is not valid.
    paintTextureBackground(painter, dest, props.clip, backgroundKind, customColour,
                           designToDevice(kCellDesign, getDpi()));
    // The saved state keeps the sampling mode from reaching whatever is painted afterwards.
    painter.save();
    painter.setImageSampling(5);
    if (textureIsValid(texture) && sourceRect.width > 0 && sourceRect.height > 0)
        painter.drawImageRectInt(dest, sourceRect, texture);
    painter.restore();
}

// ---- TextureScrollContainer ----

TextureScrollContainer::TextureScrollContainer() {
    addChild(&viewer, 0, nullptr, 0);
}

TextureScrollContainer::~TextureScrollContainer() {
    // The viewer is a member and is destroyed before the base class, so it has to leave the widget
    // tree here, while both still exist.
    if (viewer.parent) viewer.parent->removeChild(&viewer, 0);
}

ZoomInfo TextureScrollContainer::getZoomInfo() {
    ZoomInfo z;
    z.xMin = z.yMin = kMinZoom;
    z.xMax = z.yMax = kMaxZoom;
    z.xZoom = z.yZoom = viewer.zoom;
    z.uniform = 1;
    return z;
}

// The vertical zoom is ignored because getZoomInfo reports a uniform zoom. The size is updated
// before the event is sent, so a handler already reads the new one.
void TextureScrollContainer::applyZoom(double zoomX, double, WidgetPoint, bool, bool& changed) {
    viewer.zoom = zoomX;
    viewer.updateSize();
    changed = true;
    WidgetEvent event(kEventCustom);
    event.refId = QVID("zoom").value;
    QVWidget::invokeEvent(this, event);
}

void registerTextureWidgets(WidgetFactoryRegistry& registry) {
    if (!registry.findFactory("TextureScrollContainer"))
        registry.registerClass<TextureScrollContainer>("TextureScrollContainer", 0);
}

} // namespace qv
