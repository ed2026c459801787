#pragma once
// QVScaleContainer: shows a subtree laid out in fixed design units at any
// size. Each child keeps a design rectangle (a RectDBox in its parent-data
// slot); the container multiplies it by one uniform factor, places the child
// at the rounded edges and hands the factor on as the child's UI scale. With
// a design size it picks the factor that fits the whole design area.
#include "base/typed_object.h"
#include "ui/core/widget.h"

namespace qv {

class PropertyTable;

// One rectangle in design units, owned by the child it describes.
class RectDBox : public jx::TypedObject {
    QVOBJECT(RectDBox, jx::TypedObject)

public:
    RectDBox(double x, double y, double width, double height) : x(x), y(y), width(width), height(height) {}
    double x = 0, y = 0, width = 0, height = 0;
};

class QVScaleContainer : public QVWidget {
    QVOBJECT(QVScaleContainer, QVWidget)

public:
    static constexpr double kSmallestScale = 1e-6;

    QVScaleContainer() = default;

    PropertyTable* getProperties() override;
    float getScale() const override { return float(scale_); }
    void onResized(WidgetSize oldSize) override;
    void onInflate(const ResourceNode* node) override;

    // The "scale" property: factors of 0 or below store the smallest scale;
    // the current factor re-places nothing.
    void setScaleFactor(double factor);
    double scaleFactor() const { return scale_; }
    // Records the child's design rectangle and places it.
    void placeChild(QVWidget* child, double x, double y, double width, double height);
    // Places every direct child again from its design rectangle.
    void relayoutChildren();
    void setDesignSize(double width, double height);
    double designWidth() const { return designWidth_; }
    double designHeight() const { return designHeight_; }
    // The child's design rectangle; null when it has none yet.
    static const RectDBox* designRectOf(const QVWidget* child);

private:
    void applyFitFactor();

    double scale_ = 1.0;
    double designWidth_ = 0.0;
    double designHeight_ = 0.0;
};

// The class table: the widget table plus "scale".
PropertyTable* scaleContainerPropertyTable();
QVWidget* createScaleContainer();

} // namespace qv
