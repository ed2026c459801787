/*
 * Draws a background grid behind scrolled content, scales a widget subtree at render time, and
 * registers the widget classes under their names. For the grid, paintContentBackground finds the
 * window of content units in view, paintGrid chooses a step for each axis, and gridLines sends
 * clipped rectangles to a GridLineOutput. For the scale, the constructor, the "scale" property and
 * inflation all go through setRenderScale, so the stored value and the render transform change
 * together.
 */
#include "ui/widgets/grid_scroll_container.h"

#include <cmath>
#include <cstdio>

#include "render/draw_list.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/ruler.h"
#include "ui/widgets/scale_property.h"

namespace qv {

namespace {

constexpr double kSmallestScale = 0.000001;
// Bounds the lines of one level whatever the window holds.
constexpr int64_t kMaxLines = 100000;

class DrawListGridOutput : public GridLineOutput {
public:
    explicit DrawListGridOutput(DrawList& list) : list_(list) {}
    void fill(const jx::Rect& r, uint32_t colour) override { list_.fillRectInt(r, colour); }

private:
    DrawList& list_;
};

// The lines of one level along one direction: every `step` content units
// from the first multiple at or below lo while below hi.
void gridLines(const jx::Rect& area, bool vertical, double lo, double hi, double step, int32_t w,
               bool skipFourth, uint32_t colour, GridLineOutput& out) {
    const int32_t origin = vertical ? area.x : area.y;
    const double pixels = vertical ? area.width : area.height;
    const int64_t first = int64_t(std::floor(lo / step));
    // The limit counts from first, not from zero, because first can be negative or large when the
    // window is scrolled far away.
    for (int64_t k = first; k - first < kMaxLines; ++k) {
        const double at = double(k) * step;
        if (!(at < hi)) break;
        // The next level has four times this step, so its lines are this level's multiples of
        // four. Leaving them out keeps translucent colours from blending twice. Negative k works
        // too, as -4 % 4 is 0.
        if (skipFourth && k % 4 == 0) continue;
        // Maps content units to pixels and centres the line: with a window of 0 to 100 over 200
        // pixels, unit 16 lands 32 pixels from the origin. The first line may start below lo,
        // which is why the result is clipped.
        const int32_t p = origin + int32_t(std::lround((at - lo) * pixels / (hi - lo))) - w / 2;
        const jx::Rect line =
            vertical ? jx::Rect{p, area.y, w, area.height} : jx::Rect{area.x, p, area.width, w};
        const jx::Rect cut = line.intersect(area);
        if (cut.width > 0 && cut.height > 0) out.fill(cut, colour);
    }
}

} // namespace

// Rounds up in the exponent. A cell of 12 with 800 units over 800 pixels gives log2(12) = 3.58, so
// 4 and a step of 16; with 400 units over the same pixels it gives 8 units, again 16 pixels. The
// arguments must be positive.
double gridBaseStep(double minimumCell, double windowSpan, double pixelSpan) {
    return std::exp2(std::ceil(std::log2(minimumCell * windowSpan / pixelSpan)));
}

// ---- QVGridScrollContainer ----

QVGridScrollContainer::QVGridScrollContainer() {
    setClipAlways(true);
    addClass(QVID("padding"));
    addClass(QVID("large"));
}

bool QVGridScrollContainer::onEvent(WidgetEvent& event) {
    // Ctrl with a key from kUp to kRight is reported as unhandled before the base class sees it.
    // The modifiers must equal kModCtrl, so Ctrl with Shift still goes to the base.
    if (event.type == kEventKeyDown && event.modifiers == kModCtrl && event.key >= key::kUp &&
        event.key <= key::kRight)
        return false;
    return QVScrollContainerBase::onEvent(event);
}

void QVGridScrollContainer::applyZoom(double, double, WidgetPoint, bool, bool& changed) {
    changed = false;
}

void QVGridScrollContainer::paintGrid(const jx::Rect& area, double x0, double y0, double x1, double y1,
                                      double dpiScale, GridLineOutput& out) const {
    // Also keeps the division and logarithm in gridBaseStep on positive input.
    if (x1 - x0 < 1 || y1 - y0 < 1 || area.width <= 0 || area.height <= 0) return;
    const double m = std::max(1.0, std::round(minimumCell * dpiScale));
    const double sx = gridBaseStep(m, x1 - x0, area.width);
    const double sy = gridBaseStep(m, y1 - y0, area.height);
    for (int i = 0; i < 3; ++i) {
        // The factors are 1, 4 and 16, so a base step of 16 gives lines at 16, 64 and 256 units.
        // The last level skips nothing, having no coarser one to draw its lines.
        const double f = double(1 << (2 * i));
        const int32_t w = int32_t(std::lround(levels[i].width * dpiScale));
        const bool skip = i < 2;
        gridLines(area, true, x0, x1, f * sx, w, skip, levels[i].colour, out);
        gridLines(area, false, y0, y1, f * sy, w, skip, levels[i].colour, out);
    }
}

void QVGridScrollContainer::paintContentBackground(DrawList& painter, PaintProps&) {
    const jx::Rect r = root.getContentRect();
    if (backgroundColour >> 24) painter.fillRectInt(r, backgroundColour);
    double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    if (const QVWidget* content = contentWidget()) {
        // With content, the window starts at the scroll position less the content's own offset, so
        // the grid moves with the content. The spans equal the pixel size, one unit to a pixel.
        x0 = double(info_.x - content->getRect().x);
        y0 = double(info_.y - content->getRect().y);
        x1 = x0 + r.width;
        y1 = y0 + r.height;
    }
    DrawListGridOutput out(painter);
    paintGrid(r, x0, y0, x1, y1, double(getDpi().to) / 96.0, out);
}

// ---- QVRenderScaleContainer ----

namespace {

// "scale": printed with four significant digits; takes only numbers.
class ScaleProperty : public ScaleFactorPropertyT<decltype(&QVRenderScaleContainer::setRenderScale),
                                                  decltype(&QVRenderScaleContainer::getRenderScale)> {
public:
    ScaleProperty()
        : ScaleFactorPropertyT(&QVRenderScaleContainer::setRenderScale,
                               &QVRenderScaleContainer::getRenderScale, "QVRenderScaleContainer") {}
};

} // namespace

PropertyTable* renderScaleContainerPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        // Static because the table is handed its address and outlives this call.
        static ScaleProperty scale;
        scale.setDefaultValue(1.0);
        table.addProperty(&describeProperty(scale, "Scale",
                                            "Uniform render-time scale applied to the whole subtree "
                                            "(1.0 = design size)."));
    });
    return &table;
}

QVRenderScaleContainer::QVRenderScaleContainer() {
    setRenderScale(1.0);
}

PropertyTable* QVRenderScaleContainer::getProperties() {
    return renderScaleContainerPropertyTable();
}

void QVRenderScaleContainer::setRenderScale(double scale) {
    // Written so that NaN, which fails the comparison, becomes the smallest scale just as zero and
    // negative values do.
    scale_ = scale > kSmallestScale ? scale : kSmallestScale;
    RenderTransform t;
    t.scale = float(scale_);
    t.originX = 0;
    t.originY = 0;
    setRenderTransform(t);
}

void QVRenderScaleContainer::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    props.noCulling = 1;
}

void QVRenderScaleContainer::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger)
        setRenderScale(info->node->readDouble("scale", scale_, *info->logger));
    QVWidget::onInflate(info);
}

// ---- registration ----

void registerExtraStandardWidgets(WidgetFactoryRegistry& registry) {
    // The first name stands for the whole set, so a repeated call registers nothing twice.
    if (registry.findFactory("QVGridScrollContainer")) return;
    registry.registerClass<QVGridScrollContainer>("QVGridScrollContainer", 0);
    registry.registerClass<QVRenderScaleContainer>("QVRenderScaleContainer", 0);
    registry.registerClass<QVRuler>("QVRuler", 0);
}

} // namespace qv
