#pragma once
// The gradient editors: QVGradientEditor, a strip showing a gradient over a
// checkerboard with a handle per stop and a tick per segment midpoint,
// where stops and midpoints are dragged, selected, inserted and deleted;
// and QVGradientSwatch, a plain preview of a gradient.
#include <cstdint>

#include "ui/core/widget.h"
#include "ui/editors/gradient_stops.h"

namespace qv {

// Paints the checkerboard and the gradient as 32..128 corner-coloured bands.
void paintGradientStrip(DrawList& painter, const jx::Rect& r, const GradientStops& stops, float scale);

class QVGradientEditor : public QVWidget {
    QVOBJECT(QVGradientEditor, QVWidget)

public:
    QVGradientEditor();

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onCaptureChanged(bool captured) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    // Repaints and sends Changed with the in-progress byte.
    void notifyChanged();
    int32_t insertStopAt(float position);
    void deleteSelectedStop();
    void reverseStops();
    void setGradient(const Gradient& g);
    const Gradient& getGradient() const { return gradient; }
    void setStopColor(int32_t index, jx::Color colour);
    void setStopMidpoint(int32_t index, float midpoint);
    void setStopPosition(int32_t index, float position);
    void setType(GradientType type);
    bool hasSelection() const { return selected >= 0 && uint32_t(selected) < gradient.stops.count(); }

    int32_t hitStop(WidgetPoint p) const;
    int32_t hitMidpoint(WidgetPoint p) const;
    float positionFromX(int32_t px) const;
    int32_t stopX(float position) const;

    Gradient gradient;
    int32_t selected = 0;
    uint8_t dragKind = 0;
    int32_t dragIndex = -1;
    uint8_t inProgress = 0;

private:
    bool onDelete();
    void dragTo(int32_t px);
};

class QVGradientSwatch : public QVWidget {
    QVOBJECT(QVGradientSwatch, QVWidget)

public:
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void setGradient(const Gradient& g);
    const Gradient& getGradient() const { return gradient; }

    Gradient gradient;
};

} // namespace qv
