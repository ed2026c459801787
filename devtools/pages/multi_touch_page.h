#pragma once
// PageMultiTouch: the "Multi-Touch" page of the debug window. A drawing
// surface where each touch draws a trail in the colour of its id; ended
// trails stay until "Clear". The mouse pointer shows as a grey dot, and
// while the pointer is over the surface three translucent circles mark the
// press and pointer positions as three coordinate conversions give them,
// so a mismatch between them shows at once.
#include <cstdint>
#include <vector>

#include "base/color.h"
#include "base/rect.h"
#include "ui/core/base_window.h"

namespace qv {

// One touch from its first point to its end; points are stored divided by
// the painter's width when they were recorded, so the drawing keeps its
// proportions when the painter is resized.
struct TouchTrack {
    int32_t id = 0;
    std::vector<jx::Vec2F> points;
};

class MultiTouchPainter : public QVWidget {
    QVOBJECT(MultiTouchPainter, QVWidget)

public:
    static constexpr int32_t kTouchIds = 10;
    static constexpr int32_t kAway = -9999;

    MultiTouchPainter();
    ~MultiTouchPainter() override;

    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onPaintChildren(DrawList& painter, PaintProps& props) override;

    // A track's points, already in pixels, as a line and dots.
    void drawTrack(DrawList& painter, const jx::Vec2F* points, size_t count, jx::Color colour);
    template <class Out>
    static void scalePoints(const std::vector<jx::Vec2F>& stored, Out& out, jx::Vec2F offset, float factor) {
        out.clear();
        for (const jx::Vec2F& p : stored) out.push_back({p.x * factor + offset.x, p.y * factor + offset.y});
    }
    void clearTracks();

    std::vector<TouchTrack> finishedTracks;
    std::vector<TouchTrack> activeTracks;
    WidgetPoint hoverPoint{-9000, -9000};
    jx::Color palette[kTouchIds];
    bool drawLines = true;
    bool drawDots = true;

private:
    bool onTouch(const WidgetEvent& event);
    void append(TouchTrack& track, const WidgetEvent& event);
    float dpiRatio() const;
};

class PageMultiTouch : public QVWindowPanel {
    QVOBJECT(PageMultiTouch, QVWindowPanel)

public:
    PageMultiTouch();
    ~PageMultiTouch() override;

    bool onEvent(WidgetEvent& event) override;

    MultiTouchPainter painter;
};

// The page's resource text.
const char* multiTouchPageLayoutText();

} // namespace qv
