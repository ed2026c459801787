#pragma once
// QVShape: paints a rectangle (optionally rounded), an ellipse, a regular
// polygon or a star into its content rectangle, filled with a colour, an
// image pattern or a gradient and outlined with a solid, dashed or image
// stroke, below or above its children as its paint order says. It can clip
// its children to the shape and hand them a text colour. Variants derive
// from it and reuse buildPath, paintFill and paintStroke.
#include <cstdint>

#include "base/file_path.h"
#include "render/image_rep.h"
#include "ui/core/widget.h"
#include "ui/properties/shape_values.h"

namespace qv {

class QVShape : public QVWidget {
    QVOBJECT(QVShape, QVWidget)

public:
    using Shape = ShapeOutline;
    using Fill = ShapeFill;
    using Stroke = ShapeStroke;
    using PaintOrder = ShapePaintOrder;
    using FillType = ShapeFillType;
    using StrokeType = ShapeStrokeType;

    // Polygons and stars use at most this many corners: no widget is large
    // enough to tell more from an ellipse.
    static constexpr int32_t kMaxCorners = 1024;

    QVShape();

    static PropertyTable* propertyTable();
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    PropertyTable* getProperties() override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onPaintChildren(DrawList& painter, PaintProps& props) override;
    void onInflate(const ResourceNode* info) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    // The pattern or stroke image from the shared image table at the
    // widget's DPI; then repaints.
    void setFillImage(const jx::FilePath& path);
    void setStrokeImage(const jx::FilePath& path);

    // Begins a path and adds the shape's outline over the rectangle.
    void buildPath(DrawList& painter, const jx::Rect& r);
    // Fill and stroke of the current path.
    void paintFill(DrawList& painter);
    void paintStroke(DrawList& painter);

    Shape shape;
    Fill fill;
    Stroke stroke;
    ImageRepPtr fillImage;
    ImageRepPtr strokeImage;

private:
    void paintParts(DrawList& painter, bool withFill, bool withStroke, bool fillFirst);
};

} // namespace qv
