// The scale container's placement, fitting, resource attributes and table.
#include "editor_shell/scale_container.h"

#include <cmath>
#include <limits>

#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/scale_property.h"

namespace qv {

namespace {

// Nearest integer, halves away from zero; 0 outside the 32-bit range.
int32_t roundEdge(double v) {
    // The range test is negated so that NaN, which fails every comparison, also ends as 0 and
    // never reaches the integer conversion.
    const double r = std::round(v);
    if (!(r >= double(std::numeric_limits<int32_t>::min()) &&
          r <= double(std::numeric_limits<int32_t>::max())))
        return 0;
    return int32_t(r);
}

// "scale": shown with four significant digits; takes only numbers.
class ScaleFactorProperty : public ScaleFactorPropertyT<decltype(&QVScaleContainer::setScaleFactor),
                                                        decltype(&QVScaleContainer::scaleFactor)> {
public:
    ScaleFactorProperty()
        : ScaleFactorPropertyT(&QVScaleContainer::setScaleFactor, &QVScaleContainer::scaleFactor,
                               "QVScaleContainer") {}
};

} // namespace

PropertyTable* scaleContainerPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        // Static, so the property outlives this call along with the table that is given its
        // address.
        static ScaleFactorProperty scale;
        table.addProperty(&describeProperty(scale, "Scale",
                                            "Uniform scale applied to the subtree: its UI scale and every "
                                            "child's design rect (1.0 = design size)."));
    });
    return &table;
}

QVWidget* createScaleContainer() {
    return new QVScaleContainer();
}

PropertyTable* QVScaleContainer::getProperties() {
    return scaleContainerPropertyTable();
}

// Answers null for a null child, an empty slot and a slot holding an object of another type.
const RectDBox* QVScaleContainer::designRectOf(const QVWidget* child) {
    jx::TypedObject* o = child ? child->parentData.getObject() : nullptr;
    return o && o->isOfTypeId(RectDBox::staticTypeId()) ? static_cast<const RectDBox*>(o) : nullptr;
}

void QVScaleContainer::setScaleFactor(double factor) {
    // Written so that NaN, too, falls to the smallest scale.
    const double x = factor > kSmallestScale ? factor : kSmallestScale;
    if (x == scale_) return;
    scale_ = x;
    // scale_ is stored before this loop because getScale() reads it. The children get their new UI
    // scale first and their new rectangles after.
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) c->setScale(getScale(), false);
    relayoutChildren();
}

void QVScaleContainer::relayoutChildren() {
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
        if (const RectDBox* box = designRectOf(c)) {
            placeChild(c, box->x, box->y, box->width, box->height);
        } else {
            // A child without a design rectangle has its present pixel rectangle taken as one, and
            // placeChild records it. At factor 2 a child at 10, 10 moves to 20, 20, and later
            // factors start from 10, 10 again.
            const jx::Rect& r = c->getRect();
            placeChild(c, r.x, r.y, r.width, r.height);
        }
    }
}

void QVScaleContainer::placeChild(QVWidget* child, double x, double y, double width, double height) {
    if (!child) return;
    jx::TypedObject* o = child->parentData.getObject();
    if (o && o->isOfTypeId(RectDBox::staticTypeId())) {
        *static_cast<RectDBox*>(o) = RectDBox(x, y, width, height);
    } else {
        // An object of another type in the slot is dropped in favour of the design rectangle.
        child->parentData.clear();
        child->parentData.setObject(new RectDBox(x, y, width, height));
    }
    // Edges are rounded, not sizes, so children that share a design edge still meet. At 0.5, spans
    // 0 to 5 and 5 to 10 become 0 to 3 and 3 to 5: widths 3 and 2, with no gap.
    const int32_t left = roundEdge(scale_ * x), top = roundEdge(scale_ * y);
    const int32_t right = roundEdge((x + width) * scale_), bottom = roundEdge((y + height) * scale_);
    child->setRect(jx::Rect{left, top, right - left, bottom - top});
}

void QVScaleContainer::applyFitFactor() {
    const int32_t w = getRect().width, h = getRect().height;
    // Without a positive design size, or with a side under 2 pixels, the current factor stays.
    if (!(designWidth_ > 0 && designHeight_ > 0 && w >= 2 && h >= 2)) return;
    // The smaller ratio wins so that both sides fit: a design of 800 by 400 in 400 by 300 gives
    // 0.5, not 0.75.
    setScaleFactor(std::min(double(h) / designHeight_, double(w) / designWidth_));
}

void QVScaleContainer::setDesignSize(double width, double height) {
    if (width == designWidth_ && height == designHeight_) return;
    designWidth_ = width;
    designHeight_ = height;
    applyFitFactor();
}

// With a design size set, each resize fits again and so replaces a factor set by hand.
void QVScaleContainer::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    applyFitFactor();
}

void QVScaleContainer::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        QVNode& node = *info->node;
        jx::Logger& logger = *info->logger;
        // The present values serve as defaults, so an attribute that is absent changes nothing.
        const double h = node.readDouble("design-height", designHeight_, logger);
        const double w = node.readDouble("design-width", designWidth_, logger);
        if (w != designWidth_ || h != designHeight_) {
            designWidth_ = w;
            designHeight_ = h;
            applyFitFactor();
        }
        // Read after the fit, so an explicit "scale" overrides it; without one, the fitted factor
        // is read back and setScaleFactor returns early.
        setScaleFactor(node.readDouble("scale", scale_, logger));
    }
    QVWidget::onInflate(info);
}

} // namespace qv
