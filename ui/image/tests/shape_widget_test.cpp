// The shape widget: its outlines, the paint order around its children, its
// defaults and the resource text that fills its three records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/image/shape_widget.h"
#include "ui/image/svg_widget.h"
#include "ui/image/tests/picture_test_support.h"
#include "ui/style/paint_props.h"

namespace qv {
namespace {

using test::RecordedCommand;

constexpr uint32_t F = kOpFillColor, S = kOpStrokeColor;

// Paints a shape into a recording canvas and reduces the recording to what a test compares: the
// order of fills and strokes, or the points of the outline. Each helper clears the list first, so
// it reports its own call and nothing painted before.
struct ShapeFixture : ::testing::Test {
    test::RecordingCanvas canvas;
    QVShape shape;
    PaintProps props;
    // A square of 100 at the origin puts the centre at (50, 50) and the outer radius at 50, which
    // the expected points rely on.
    ShapeFixture() { shape.rect = {0, 0, 100, 100}; }
    std::vector<uint32_t> paintOps() {
        canvas.list().clear();
        shape.onPaint(canvas.list(), props);
        return canvas.ops({F, S});
    }
    std::vector<uint32_t> childrenOps() {
        canvas.list().clear();
        shape.onPaintChildren(canvas.list(), props);
        return canvas.ops({F, S});
    }
    // The points of the outline: move first, then every line.
    std::vector<std::pair<float, float>> outline() {
        // buildPath only records the outline, without filling or stroking it. In a recorded
        // command x is read at offset 0 and y at offset 4; other path commands are skipped.
        canvas.list().clear();
        shape.buildPath(canvas.list(), shape.getContentRect());
        std::vector<std::pair<float, float>> points;
        for (const RecordedCommand& c : canvas.commands())
            if (c.opcode == kOpMoveTo || c.opcode == kOpLineTo) points.emplace_back(c.f(0), c.f(4));
        return points;
    }
};

// A shape of a class of its own that names no CSS type (as the developer
// tools' spinning shape).
class DerivedShape : public QVShape {
    QVOBJECT(DerivedShape, QVShape)
};

TEST(PictureWidgetIdentity, StyleSheetsSelectThePictureClassesByTheirOwnNames) {
    QVShape shape;
    QVSVGWidget svg;
    DerivedShape derived;
    QVWidget plain;
    // The derived class is expected to answer with the name of its base, so style rules for
    // QVShape reach it as well.
    const std::pair<QVWidget*, const char*> cases[] = {
        {&shape, "QVShape"}, {&svg, "QVSVGWidget"}, {&derived, "QVShape"}, {&plain, "QVWidget"}};
    for (const auto& [widget, name] : cases) {
        // Fresh for each widget, so an answer left from the one before cannot pass for this one.
        jx::ImmutableString text;
        QVID id;
        EXPECT_EQ(widget->getCssTypeName(text).sv(), name);
        EXPECT_EQ(widget->getCssTypeId(id), QVID(name)) << name;
    }
}

TEST_F(ShapeFixture, WithoutChildrenFillAndStrokeArePaintedOnceFillFirstForOrders0And4) {
    // Without children, 0 and 4 fill first and the other four stroke first. That includes order 2,
    // which does fill first once there is a child, so the childless case is not simply the split
    // order with the children left out.
    const std::vector<uint32_t> fillFirst{F, S}, strokeFirst{S, F};
    const struct {
        ShapePaintOrder order;
        std::vector<uint32_t> ops;
    } cases[] = {
        {ShapePaintOrder(0), fillFirst},   {ShapePaintOrder(1), strokeFirst},
        {ShapePaintOrder(2), strokeFirst}, {ShapePaintOrder(3), strokeFirst},
        {ShapePaintOrder(4), fillFirst},   {ShapePaintOrder(5), strokeFirst},
    };
    for (const auto& c : cases) {
        shape.shape.paintOrder = c.order;
        EXPECT_EQ(paintOps(), c.ops) << int(c.order);
        // Everything was painted in onPaint, so nothing may be painted a second time here.
        EXPECT_TRUE(childrenOps().empty()) << int(c.order);
    }
}

TEST_F(ShapeFixture, WithChildrenTheOrderSplitsThePaintingAroundThem) {
    // One plain widget is enough to switch to the split painting. It is taken out again with
    // deleteAllChildren at the end.
    shape.insertChild(new QVWidget(), 0, nullptr, 0);
    const struct {
        int order;
        std::vector<uint32_t> before, after;
    } cases[] = {
        {0, {F, S}, {}}, {1, {S, F}, {}}, {2, {F}, {S}}, {3, {S}, {F}}, {4, {}, {F, S}}, {5, {}, {S, F}},
    };
    for (const auto& c : cases) {
        shape.shape.paintOrder = ShapePaintOrder(c.order);
        EXPECT_EQ(paintOps(), c.before) << c.order;
        EXPECT_EQ(childrenOps(), c.after) << c.order;
    }
    shape.deleteAllChildren();
}

TEST_F(ShapeFixture, BlendModeWrapsTheOwnPaintingAndZeroLeavesItAlone) {
    canvas.list().clear();
    shape.onPaint(canvas.list(), props);
    EXPECT_EQ(canvas.ops({kOpBlendMode}).size(), 1u) << "a new shape blends with Alpha";
    // Unset means that no blend command is recorded, as opposed to one that asks for Alpha.
    shape.shape.blendMode = BlendMode::Unset;
    canvas.list().clear();
    shape.onPaint(canvas.list(), props);
    EXPECT_TRUE(canvas.ops({kOpBlendMode}).empty());
    shape.shape.textColor = jx::Color(1, 2, 3, 4);
    // The canvas is not cleared here because just props is looked at: painting writes the shape's
    // text colour into it in packed form.
    shape.onPaint(canvas.list(), props);
    EXPECT_EQ(props.textColor, jx::Color(1, 2, 3, 4).packed());
}

TEST_F(ShapeFixture, ClipPathPaintsTheChildrenInsideAMaskOfTheShape) {
    shape.insertChild(new QVWidget(), 0, nullptr, 0);
    shape.shape.type = ShapeType::Star;
    shape.shape.clipPath = true;
    shape.shape.paintOrder = ShapePaintOrder::ChildrenStrokeFill;
    canvas.list().clear();
    shape.onPaintChildren(canvas.list(), props);
    // The first fill draws the mask between begin and apply, and the clip ends before the shape's
    // own stroke and fill, which therefore are not clipped. The paint order puts both after the
    // children.
    const std::vector<uint32_t> want{kOpBeginClipShape, F, kOpApplyClipShape, kOpEndClipShape, S, F};
    EXPECT_EQ(canvas.ops({kOpBeginClipShape, kOpApplyClipShape, kOpEndClipShape, F, S}), want);
    const auto cmds = canvas.commands();
    // The first fill in the recording is the mask, the later one the visible fill.
    const auto mask =
        std::find_if(cmds.begin(), cmds.end(), [](const RecordedCommand& c) { return c.opcode == F; });
    ASSERT_NE(mask, cmds.end());
    EXPECT_EQ(mask->u(0), 1u) << "a star's mask is filled as a concave shape";
    // Opaque white whatever the fill colour is, since the mask needs coverage and not colour.
    EXPECT_EQ(mask->u(4), 0xFFFFFFFFu);
    shape.deleteAllChildren();
}

TEST_F(ShapeFixture, PolygonsAndStarsStartAtTheTopCentre) {
    shape.shape.type = ShapeType::Polygon;
    // Counts below 2 are raised to 2, which leaves a line from the top centre to the bottom
    // centre.
    for (int32_t count : {0, 1}) {
        shape.shape.cornerCount = count;
        const auto points = outline();
        ASSERT_EQ(points.size(), 2u) << count;
        EXPECT_NEAR(points[0].first, 50, 1e-4);
        EXPECT_NEAR(points[0].second, 0, 1e-4);
        EXPECT_NEAR(points[1].first, 50, 1e-4);
        EXPECT_NEAR(points[1].second, 100, 1e-4);
    }
    shape.shape.type = ShapeType::Star;
    shape.shape.cornerCount = 5;
    const auto star = outline();
    // Five outer corners alternate with five inner ones. With the default ratio of 0.5 the inner
    // radius is 25, so the second point lies at about (64.7, 29.8).
    ASSERT_EQ(star.size(), 10u);
    EXPECT_NEAR(star[0].first, 50, 1e-4);
    EXPECT_NEAR(star[0].second, 0, 1e-4);
    // The first inner corner, at half the radius 36 degrees on.
    EXPECT_NEAR(star[1].first, 50 + 25 * std::sin(M_PI / 5), 1e-3);
    EXPECT_NEAR(star[1].second, 50 - 25 * std::cos(M_PI / 5), 1e-3);
}

TEST_F(ShapeFixture, HugeCornerCountsAreDrawnWithAThousandCornersAtMost) {
    shape.shape.cornerCount = 2000000000;
    shape.shape.type = ShapeType::Polygon;
    // The limit applies to the points drawn: one for each corner of a polygon, two for each corner
    // of a star. It keeps a huge count from a resource file from filling the command list.
    EXPECT_EQ(outline().size(), size_t(QVShape::kMaxCorners));
    shape.shape.type = ShapeType::Star;
    EXPECT_EQ(outline().size(), size_t(2 * QVShape::kMaxCorners));
    EXPECT_EQ(shape.shape.cornerCount, 2000000000) << "the stored value stays";
    shape.shape.cornerCount = -7;
    // A negative count is raised to 2 as well, and a star of two corners has four points.
    EXPECT_EQ(outline().size(), 4u);
}

TEST_F(ShapeFixture, PatternWithoutImageAndNoneFillPaintNothing) {
    shape.fill.type = ShapeFillType::Pattern;
    shape.setFillImage(jx::FilePath::fromCString("/missing.png"));
    // The missing image drops the fill but leaves the stroke as it was.
    EXPECT_EQ(paintOps(), std::vector<uint32_t>{S});
    EXPECT_TRUE(canvas.ops({kOpFillPaintTinted}).empty());
    shape.stroke.type = ShapeStrokeType::None;
    shape.fill.type = ShapeFillType::None;
    EXPECT_TRUE(paintOps().empty());
    EXPECT_TRUE(canvas.commands().empty()) << "nothing to paint: not even a path";
}

TEST_F(ShapeFixture, DashedStrokeUsesTheDashRecordAtTheWidgetScale) {
    shape.stroke.type = ShapeStrokeType::Dashed;
    shape.stroke.width = 3;
    shape.scale = 2;
    canvas.list().clear();
    // Called directly and not through onPaint, so there is no path or blend command and the
    // recording holds the stroke alone.
    shape.paintStroke(canvas.list());
    const auto cmds = canvas.commands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].opcode, uint32_t(kOpStrokeColorDashed));
}

TEST_F(ShapeFixture, ChildlessShapesPreferOneHundredDesignPixels) {
    PreferredSize size;
    shape.scale = 2;
    // 100 design pixels at scale 2 give 200, and the minimum, preferred and maximum sizes agree.
    shape.calculateContentPreferredSize(size, {});
    EXPECT_EQ(size.prefWidth, 200);
    EXPECT_EQ(size.prefHeight, 200);
    EXPECT_EQ(size.minWidth, 200);
    EXPECT_EQ(size.maxHeight, 200);
}

TEST(ShapeDefaults, ANewShapeHasTheTablesDefaults) {
    QVShape s;
    EXPECT_EQ(s.shape.type, ShapeType::Rect);
    EXPECT_EQ(s.shape.cornerCount, 5);
    EXPECT_FLOAT_EQ(s.shape.ratio, 0.5f);
    EXPECT_EQ(s.shape.blendMode, BlendMode::Alpha);
    EXPECT_EQ(s.fill.type, ShapeFillType::Color);
    EXPECT_EQ(s.fill.color, jx::Color(255, 0, 255, 255));
    EXPECT_FLOAT_EQ(s.fill.pattern.size.x, 200);
    EXPECT_EQ(s.fill.radialGradient.outerColor, jx::Color(255, 255, 255, 255));
    EXPECT_FLOAT_EQ(s.fill.boxGradient.fade, 50);
    EXPECT_EQ(s.stroke.type, ShapeStrokeType::Solid);
    EXPECT_FLOAT_EQ(s.stroke.width, 1);
    EXPECT_FLOAT_EQ(s.stroke.dashes.length, 20);
    EXPECT_EQ(s.stroke.color, jx::Color(0, 0, 0, 255));
    // The three records are the last properties of the table, in the order shape, fill, stroke. A
    // property added after them would shift these positions.
    const PropertyList& own = QVShape::propertyTable()->ownProperties();
    ASSERT_GE(own.size(), 3u);
    EXPECT_EQ(std::string(own[own.size() - 3].property->key().sv()), "shape");
    EXPECT_EQ(std::string(own[own.size() - 1].property->displayName().sv()), "Stroke");
}

TEST(ShapeResourceText, BlocksFillTheRecords) {
    test::ResourceRoot r;
    // A bare class name with no blocks gives the same defaults as a shape made in code.
    QVShape* s = r.read<QVShape>("QVShape\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->fill.color, jx::Color(255, 0, 255, 255));
    EXPECT_EQ(s->stroke.type, ShapeStrokeType::Solid);
    EXPECT_FLOAT_EQ(s->stroke.width, 1);
    EXPECT_EQ(s->shape.type, ShapeType::Rect);

    // Tabs carry the nesting: x and y belong to end, which belongs to linear-gradient inside fill.
    // What the text leaves out, here the start point and both colours, keeps its default.
    s = r.read<QVShape>("QVShape\n\tfill\n\t\tfill-type linear-gradient\n\t\tlinear-gradient\n\t\t\tend\n"
                        "\t\t\t\tx 100\n\t\t\t\ty 0\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->fill.type, ShapeFillType::LinearGradient);
    EXPECT_FLOAT_EQ(s->fill.linearGradient.end.x, 100);
    EXPECT_FLOAT_EQ(s->fill.linearGradient.end.y, 0);
    EXPECT_FLOAT_EQ(s->fill.linearGradient.start.x, 0);
    EXPECT_EQ(s->fill.linearGradient.innerColor, jx::Color(0, 0, 255, 255));
    EXPECT_EQ(s->fill.linearGradient.outerColor, jx::Color(255, 0, 0, 255));

    s = r.read<QVShape>("QVShape\n\tshape\n\t\ttype star\n\t\tcorner-count 7\n\t\tpaint-order nope\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->shape.type, ShapeType::Star);
    EXPECT_EQ(s->shape.cornerCount, 7);
    EXPECT_EQ(s->shape.paintOrder, ShapePaintOrder::FillStrokeChildren) << "unmatched names keep the value";
    // Each read makes a new shape, so the count is the default 5 and not the 7 read before.
    s = r.read<QVShape>("QVShape\n\tshape\n\t\ttype star\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->shape.cornerCount, 5);

    s = r.read<QVShape>("QVShape\n\tfill\n\t\tfill-color #00FF00\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->fill.color, jx::Color(0, 255, 0, 255));
    // Colour names are not understood here. The result is transparent black and not the default
    // colour, unlike an unmatched paint order, which leaves its field alone.
    s = r.read<QVShape>("QVShape\n\tfill\n\t\tfill-color green\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->fill.color, jx::Color(0, 0, 0, 0));

    // Setting one field of a nested block leaves its neighbours: length becomes 10 while ratio
    // stays 0.5.
    s = r.read<QVShape>("QVShape\n\tstroke\n\t\tstroke-type dashed\n\t\tdashes\n\t\t\tlength 10\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stroke.type, ShapeStrokeType::Dashed);
    EXPECT_FLOAT_EQ(s->stroke.dashes.length, 10);
    EXPECT_FLOAT_EQ(s->stroke.dashes.ratio, 0.5f);

    s = r.read<QVShape>("QVShape\n\tshape\n\t\tcorner-count 2000000000\n\t\ttype polygon\n");
    ASSERT_NE(s, nullptr);
    // Reading does not limit the count; that happens when the outline is built.
    EXPECT_EQ(s->shape.cornerCount, 2000000000);
}

} // namespace
} // namespace qv
