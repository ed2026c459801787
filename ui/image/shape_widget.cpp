/*
 * Builds a widget's outline as one path and paints it in up to two passes, around the children.
 * onInflate reads nested layout blocks into the public shape, fill and stroke structs over the
 * constructor's defaults, and the property table exposes the same three structs. onPaint draws the
 * parts that lie below the children; onPaintChildren optionally clips the children and then draws
 * the remaining parts. Both split the work by the numeric paint order, so their conditions must
 * stay complementary. paintFill and paintStroke work on the painter's current path, so buildPath
 * has to run before them.
 */
#include "ui/image/shape_widget.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/node_tree.h"
#include "render/draw_list.h"
#include "ui/creation/widgets_reader.h"
#include "ui/image/picture_widgets.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/style/paint_props.h"

namespace qv {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kFillAntialias = 4, kFillEvenOdd = 1, kStrokeAntialias = 16;

// The numbers compared below mean, from bottom to top: 0 fill, stroke, children; 1 stroke, fill,
// children; 2 fill, children, stroke; 3 stroke, children, fill; 4 children, fill, stroke; 5
// children, stroke, fill. Renumbering the enum would silently reorder the painting.
int32_t order(const QVShape& s) {
    return int32_t(s.shape.paintOrder);
}

// Returns its argument, so a detail can be named inside the addProperty call.
template <class P> P* describe(P* p, const char* displayName) {
    p->setDisplayName(jx::ImmutableString(displayName));
    return p;
}

} // namespace

// These values stay in force for whatever a layout leaves out: a layout that only switches
// fill-type to the box gradient gets the 500 x 500 red-to-green one set here.
QVShape::QVShape() {
    shape.cornerCount = 5;
    shape.ratio = 0.5f;
    shape.blendMode = BlendMode::Alpha;
    fill.type = FillType::Color;
    fill.color = jx::Color(255, 0, 255, 255);
    fill.pattern.size = {200, 200};
    fill.linearGradient.end = {500, 500};
    fill.linearGradient.innerColor = jx::Color(0, 0, 255, 255);
    fill.linearGradient.outerColor = jx::Color(255, 0, 0, 255);
    fill.boxGradient.size = {500, 500};
    fill.boxGradient.fade = 50;
    fill.boxGradient.radius = 100;
    fill.boxGradient.innerColor = jx::Color(255, 0, 0, 255);
    fill.boxGradient.outerColor = jx::Color(0, 255, 0, 255);
    fill.radialGradient.outerRadius = 500;
    fill.radialGradient.innerColor = jx::Color(0, 0, 255, 255);
    fill.radialGradient.outerColor = jx::Color(255, 255, 255, 255);
    stroke.type = StrokeType::Solid;
    stroke.width = 1;
    stroke.dashes = {20, 0.5f, 0};
    stroke.color = jx::Color(0, 0, 0, 255);
}

// One table serves the whole class and is built on the widget's own table. The details are static
// because the table is handed their addresses and outlives the call.
PropertyTable* QVShape::propertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        // The member pointer is passed twice, once for reading and once for writing: the whole
        // struct is the property, not its single fields.
        static PropertyDetailT<decltype(&QVShape::shape), decltype(&QVShape::shape)> shapeP(
            jx::ImmutableString("shape"), &QVShape::shape, &QVShape::shape, "QVShape");
        static PropertyDetailT<decltype(&QVShape::fill), decltype(&QVShape::fill)> fillP(
            jx::ImmutableString("fill"), &QVShape::fill, &QVShape::fill, "QVShape");
        static PropertyDetailT<decltype(&QVShape::stroke), decltype(&QVShape::stroke)> strokeP(
            jx::ImmutableString("stroke"), &QVShape::stroke, &QVShape::stroke, "QVShape");
        table.addProperty(describe(&shapeP, "Shape"));
        table.addProperty(describe(&fillP, "Fill"));
        table.addProperty(describe(&strokeP, "Stroke"));
    });
    return &table;
}

PropertyTable* QVShape::getProperties() {
    return propertyTable();
}

// Style sheets select the class by its own name.
QVID QVShape::getCssTypeId(QVID& out) {
    out = QVID("QVShape");
    return out;
}

// The returned reference is the caller's own object, so it lives only as long as that object does.
jx::ImmutableString& QVShape::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVShape");
    return out;
}

// The path is resolved here, for the DPI in force at the call. The image shows only while the fill
// type is Pattern.
void QVShape::setFillImage(const jx::FilePath& path) {
    fillImage = findOrLoadPicture(path.text(), getDpi().to);
    invalidate();
}

// Unlike the fill image, this one needs no type of its own: once its texture is valid it replaces
// the solid or dashed colour.
void QVShape::setStrokeImage(const jx::FilePath& path) {
    strokeImage = findOrLoadPicture(path.text(), getDpi().to);
    invalidate();
}

// Only builds the path and paints nothing, so the same outline serves fill, stroke and clip. An
// enum value outside the cases leaves an empty path.
void QVShape::buildPath(DrawList& painter, const jx::Rect& r) {
    painter.beginPath();
    const float x = float(r.x), y = float(r.y), w = float(r.width), h = float(r.height);
    // Caps the count from above only; zero and negative counts are raised in the polygon and star
    // case.
    const int32_t count = std::min(shape.cornerCount, kMaxCorners);
    switch (shape.type) {
    case ShapeType::Rect: {
        // The radius is scaled by the widget's scale, while r is taken as given. Zero or a
        // negative radius gives the plain rectangle.
        const float radius = shape.cornerRadius * getScale();
        if (radius > 0)
            painter.roundedRect(x, y, w, h, radius);
        else
            painter.rect(x, y, w, h);
        return;
    }
    case ShapeType::Ellipse:
        painter.ellipse(x + w / 2, y + h / 2, w / 2, h / 2);
        return;
    case ShapeType::Polygon:
    case ShapeType::Star: {
        const bool star = shape.type == ShapeType::Star;
        // A star has an outer and an inner vertex per corner, so 5 corners make 10 vertices. The
        // lower limits (2 for a polygon, 4 for a star) also keep the division below away from
        // zero.
        const int32_t corners = star ? 2 * (count > 1 ? count : 2) : std::max(count, 2);
        const double step = 2 * std::numbers::pi / corners;
        for (int32_t i = 0; i < corners; ++i) {
            // Starts a quarter turn back, which puts vertex 0 at the top centre, y being downward.
            const double a = i * step - std::numbers::pi / 2;
            // Odd vertices of a star are pulled towards the centre by the ratio. With 5 corners,
            // ratio 0.5 and a 100 x 100 rectangle at the origin, vertex 0 lands on (50, 0) and
            // vertex 1, at -54 degrees, on about (64.7, 29.8). Width and height scale separately,
            // so the figure stretches with the rectangle.
            const double f = star && (i & 1) ? shape.ratio : 1.0;
            const float px = x + float((w + std::cos(a) * f * w) / 2);
            const float py = y + float((h + std::sin(a) * f * h) / 2);
            if (i == 0)
                painter.moveTo(px, py);
            else
                painter.lineTo(px, py);
        }
        painter.closePath();
        return;
    }
    }
}

// Fills the path built last; the caller has already ruled out FillType::None, which would paint
// nothing here anyway.
void QVShape::paintFill(DrawList& painter) {
    const uint32_t flags = kFillAntialias | (shape.type == ShapeType::Star ? kFillEvenOdd : 0);
    switch (fill.type) {
    case FillType::Color:
        painter.fillColor(fill.color.packed(), flags);
        return;
    case FillType::Pattern: {
        const uint16_t texture = fillImage.texture();
        // A pattern without a valid texture paints nothing; there is no fall-back to the fill
        // colour.
        if (!textureIsValid(texture)) return;
        const PattternSpec& p = fill.pattern;
        painter.fillPaintTinted(
            painter.imagePattern(p.center.x, p.center.y, p.size.x, p.size.y, p.angle, texture), kWhite,
            flags);
        return;
    }
    case FillType::LinearGradient: {
        const LinearGradientSpec& g = fill.linearGradient;
        painter.fillPaint(painter.linearGradient(g.start.x, g.start.y, g.end.x, g.end.y,
                                                 g.innerColor.packed(), g.outerColor.packed()),
                          flags);
        return;
    }
    case FillType::BoxGradient: {
        const BoxGradientSpec& g = fill.boxGradient;
        painter.fillPaint(painter.boxGradient(g.topLeft.x, g.topLeft.y, g.size.x, g.size.y, g.radius, g.fade,
                                              g.innerColor.packed(), g.outerColor.packed()),
                          flags);
        return;
    }
    case FillType::RadialGradient: {
        const RadialGradientSpec& g = fill.radialGradient;
        painter.fillPaint(painter.radialGradient(g.center.x, g.center.y, g.innerRadius, g.outerRadius,
                                                 g.innerColor.packed(), g.outerColor.packed()),
                          flags);
        return;
    }
    case FillType::None:
        return;
    }
}

void QVShape::paintStroke(DrawList& painter) {
    const float width = stroke.width * getScale();
    const TextureSize size = strokeImage.size();
    // The image wins over the stroke type, so dashes are ignored while it is valid. The size check
    // keeps an empty tile from reaching the pattern.
    if (textureIsValid(strokeImage.texture()) && size.width > 0 && size.height > 0) {
        const PaintHandle pattern =
            painter.imagePattern(0, 0, float(size.width), float(size.height), 0, strokeImage.texture());
        painter.strokePaintTinted(pattern, kWhite, width, kStrokeAntialias);
        return;
    }
    // Every type other than Dashed takes the solid branch, None included, so callers must test for
    // None first, as onPaint and onPaintChildren do.
    if (stroke.type == StrokeType::Dashed)
        painter.strokeColorDashed(stroke.color.packed(), width, kStrokeAntialias, stroke.dashes.length,
                                  stroke.dashes.ratio, stroke.dashes.offset);
    else
        painter.strokeColor(stroke.color.packed(), width, kStrokeAntialias);
}

// fillFirst matters only when both parts are wanted; otherwise the one part is painted either way.
void QVShape::paintParts(DrawList& painter, bool withFill, bool withStroke, bool fillFirst) {
    if (fillFirst && withFill) paintFill(painter);
    if (withStroke) paintStroke(painter);
    if (!fillFirst && withFill) paintFill(painter);
}

void QVShape::onPaint(DrawList& painter, PaintProps& props) {
    // Comes before the early return, so the children receive the text colour even from a shape
    // that paints nothing itself. An alpha of 0 means no colour is set.
    if (shape.textColor.a) props.textColor = shape.textColor.packed();
    const bool children = firstChild() != nullptr;
    const int32_t o = order(*this);
    // With children, only the parts below them are painted here. Without children both are, since
    // onPaintChildren then adds nothing.
    const bool withStroke = stroke.type != StrokeType::None && (!children || o == 0 || o == 1 || o == 3);
    const bool withFill = fill.type != FillType::None && (!children || o == 0 || o == 1 || o == 2);
    if (!withStroke && !withFill) return;
    // Saved only after the early return above, so each save meets its restore.
    const bool blend = shape.blendMode != BlendMode::Unset;
    if (blend) {
        painter.save();
        painter.setBlendMode(uint32_t(shape.blendMode));
    }
    buildPath(painter, getContentRect());
    // Fill first for orders 0 and 4 only; a childless shape of order 2
    // strokes first like the others.
    paintParts(painter, withFill, withStroke, o == 0 || o == 4);
    if (blend) painter.restore();
}

void QVShape::onPaintChildren(DrawList& painter, PaintProps& props) {
    if (!firstChild()) {
        QVWidget::onPaintChildren(painter, props);
        return;
    }
    const int32_t o = order(*this);
    // The exact complement of the conditions in onPaint: for each order from 0 to 5, a part is
    // painted in one of the two methods and never in both.
    const bool strokeAfter = stroke.type != StrokeType::None && (o == 2 || o == 4 || o == 5);
    const bool fillAfter = fill.type != FillType::None && (o == 3 || o == 4 || o == 5);
    if (shape.clipPath) {
        painter.beginClipShape(0);
        buildPath(painter, getContentRect());
        // The clip is the outline itself, filled without the antialias flag. A star carries the
        // even-odd flag, as in paintFill, so clip and fill follow the same rule.
        painter.fillColor(kWhite, shape.type == ShapeType::Star ? kFillEvenOdd : 0);
        painter.applyClipShape();
        QVWidget::onPaintChildren(painter, props);
        painter.endClipShape();
    } else {
        QVWidget::onPaintChildren(painter, props);
    }
    if (!strokeAfter && !fillAfter) return;
    // The path must be built again, because the clip and the children may have replaced it. This
    // runs after the clip has ended, so a stroke above the children keeps its outer half.
    buildPath(painter, getContentRect());
    paintParts(painter, fillAfter, strokeAfter, o == 3 || o == 4);
}

void QVShape::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    if (firstChild()) {
        QVWidget::calculateContentPreferredSize(out, available);
        return;
    }
    // Multiplies before dividing to keep the integer result close: 120 DPI gives 12000 / 96 = 125.
    // Minimum, preferred and maximum are equal, so a childless shape asks for one fixed square.
    const int32_t side = 100 * getDpi().to / 96;
    out = PreferredSize{};
    out.minWidth = out.prefWidth = out.maxWidth = side;
    out.minHeight = out.prefHeight = out.maxHeight = side;
}

namespace {

// Reads one layout block. The node is null when sub finds no such block, so it has to be tested
// before any other call. The readers pass the present value as the fallback.
struct BlockReader {
    QVNode* node;
    jx::Logger& logger;

    void number(const char* key, float& v) { v = node->readFloat(key, v, logger); }
    // The two coordinates are separate attributes named after the key: "center" is read from
    // "center>x" and "center>y".
    void point(const char* key, jx::Vec2F& v) {
        const std::string base(key);
        v.x = node->readFloat(jx::StringView((base + ">x").c_str()), v.x, logger);
        v.y = node->readFloat(jx::StringView((base + ">y").c_str()), v.y, logger);
    }
    void color(const char* key, jx::Color& v) {
        const jx::ImmutableString text = node->readString(key, logger);
        // An empty text keeps the present colour instead of being parsed.
        if (!text.empty()) v = jx::Color::parseHex(text.view());
    }
    // Goes through the enum's underlying integer type, with the names taken from its table.
    template <class E> void choice(const char* key, E& v) {
        using S = std::underlying_type_t<E>;
        v = E(readEnumAttribute<S>(node, key, S(v), EnumNames<E>::table(), logger));
    }
    BlockReader sub(const char* key) const { return {node->findNodeResolved(key, logger), logger}; }
};

void readShapeBlock(BlockReader r, ShapeOutline& s) {
    s.clipPath = r.node->readBool("clip-path", s.clipPath, r.logger);
    r.number("corner-radius", s.cornerRadius);
    s.cornerCount = r.node->readInt("corner-count", s.cornerCount, r.logger);
    r.number("ratio", s.ratio);
    r.choice("type", s.type);
    r.choice("paint-order", s.paintOrder);
    r.choice("blend-mode", s.blendMode);
    r.color("text-color", s.textColor);
}

// Reads every block that is present, whatever the fill type, so the type can be switched later
// with the other specs already filled.
void readGradientBlocks(BlockReader r, ShapeFill& f) {
    if (BlockReader p = r.sub("image-pattern"); p.node) {
        p.point("center", f.pattern.center);
        p.point("size", f.pattern.size);
        p.number("angle", f.pattern.angle);
    }
    if (BlockReader g = r.sub("linear-gradient"); g.node) {
        g.point("start", f.linearGradient.start);
        g.point("end", f.linearGradient.end);
        g.color("innerColor", f.linearGradient.innerColor);
        g.color("outerColor", f.linearGradient.outerColor);
    }
    if (BlockReader g = r.sub("box-gradient"); g.node) {
        g.point("topLeft", f.boxGradient.topLeft);
        g.point("size", f.boxGradient.size);
        g.number("fade", f.boxGradient.fade);
        g.number("radius", f.boxGradient.radius);
        g.color("innerColor", f.boxGradient.innerColor);
        g.color("outerColor", f.boxGradient.outerColor);
    }
    if (BlockReader g = r.sub("radial-gradient"); g.node) {
        g.point("center", f.radialGradient.center);
        g.number("innerRadius", f.radialGradient.innerRadius);
        g.number("outerRadius", f.radialGradient.outerRadius);
        g.color("innerColor", f.radialGradient.innerColor);
        g.color("outerColor", f.radialGradient.outerColor);
    }
}

} // namespace

void QVShape::onInflate(const ResourceNode* info) {
    // Without a node or logger the block reading is skipped, but the base class below still gets
    // its call.
    if (info && info->node && info->logger) {
        jx::Logger& logger = *info->logger;
        const BlockReader top{info->node, logger};
        if (BlockReader r = top.sub("shape"); r.node) readShapeBlock(r, shape);
        if (BlockReader r = top.sub("fill"); r.node) {
            r.choice("fill-type", fill.type);
            r.color("fill-color", fill.color);
            const jx::ImmutableString image = r.node->readString("fill-image", logger);
            // Goes through the setter, since the image must be looked up and not merely stored as
            // a path.
            if (!image.empty()) setFillImage(jx::FilePath::fromString(image));
            readGradientBlocks(r, fill);
        }
        if (BlockReader r = top.sub("stroke"); r.node) {
            r.choice("stroke-type", stroke.type);
            r.number("stroke-width", stroke.width);
            r.color("stroke-color", stroke.color);
            const jx::ImmutableString image = r.node->readString("stroke-image", logger);
            if (!image.empty()) setStrokeImage(jx::FilePath::fromString(image));
            if (BlockReader d = r.sub("dashes"); d.node) {
                d.number("length", stroke.dashes.length);
                d.number("ratio", stroke.dashes.ratio);
                d.number("offset", stroke.dashes.offset);
            }
        }
    }
    QVWidget::onInflate(info);
}

} // namespace qv
