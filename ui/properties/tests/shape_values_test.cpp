#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/properties/number_limits.h"
#include "ui/properties/shape_values.h"

using namespace qv;

namespace {

struct Shape {
    ShapeFill fill;
    ShapeOutline shape;
    ShapeStroke stroke;
    SVGParams params;
    int paramSets = 0;
    const SVGParams& getParams() const { return params; }
    void setParams(const SVGParams& p) {
        params = p;
        ++paramSets;
    }
};

auto& fillP() {
    static auto* p = newDetailProperty("fill", &Shape::fill, &Shape::fill, "QVShape");
    return *p;
}
auto& shapeP() {
    static auto* p = newDetailProperty("shape", &Shape::shape, &Shape::shape, "QVShape");
    return *p;
}
auto& strokeP() {
    static auto* p = newDetailProperty("stroke", &Shape::stroke, &Shape::stroke, "QVShape");
    return *p;
}
auto& paramsP() {
    static auto* p = newDetailProperty("params", &Shape::setParams, &Shape::getParams, "QVSVGWidget");
    return *p;
}

std::vector<std::string> keys(const PropertyBase& p) {
    std::vector<std::string> out;
    for (const PropertyList::Entry& e : *p.getSubProperties()) out.emplace_back(e.property->name().sv());
    return out;
}
const PropertyBase* sub(const PropertyBase& p, const char* key) {
    const PropertyList* list = p.getSubProperties();
    const int32_t i = list->findByName(key);
    return i < 0 ? nullptr : list->at(static_cast<uint32_t>(i));
}
PropertyContext element(const PropertyBase* p) {
    PropertyContext c;
    c.property = p;
    return c;
}

} // namespace

TEST(ShapeValues, VocabulariesInOrder) {
    EXPECT_EQ(keys(fillP()), (std::vector<std::string>{"type", "color", "pattern", "linear-gradient",
                                                       "box-gradient", "radial-gradient"}));
    EXPECT_EQ(keys(*sub(fillP(), "box-gradient")),
              (std::vector<std::string>{"topLeft", "size", "fade", "radius", "innerColor", "outerColor"}));
    EXPECT_EQ(keys(shapeP()), (std::vector<std::string>{"type", "clip-path", "corner-radius", "corner-count",
                                                        "ratio", "paint-order", "blend-mode", "text-color"}));
    EXPECT_EQ(keys(strokeP()), (std::vector<std::string>{"type", "width", "dashes", "color"}));
    EXPECT_EQ(keys(*sub(strokeP(), "dashes")), (std::vector<std::string>{"length", "ratio", "offset"}));
    EXPECT_EQ(keys(paramsP()).size(), 8u);
    EXPECT_EQ(sub(fillP(), "pattern")->ownerClassName(), "Fill");
    EXPECT_TRUE(sub(fillP(), "color")->inPlaceWritable());
    EXPECT_TRUE(sub(paramsP(), "no-fill")->inPlaceReadable());
    EXPECT_FALSE(sub(paramsP(), "no-fill")->inPlaceWritable());
}

// The stroke's width and colour carry the stroke-part flag, and only they.
TEST(ShapeValues, StrokeWidthAndColourCarryTheStrokePartFlag) {
    const struct {
        const PropertyBase* owner;
        const char* key;
        bool flagged;
    } rows[] = {
        {&strokeP(), "type", false}, {&strokeP(), "width", true}, {&strokeP(), "dashes", false},
        {&strokeP(), "color", true}, {&fillP(), "color", false},  {&shapeP(), "type", false},
    };
    for (const auto& r : rows) {
        const PropertyBase* p = sub(*r.owner, r.key);
        ASSERT_NE(p, nullptr) << r.key;
        EXPECT_EQ((p->hints() & kHintStrokePart) != 0, r.flagged) << r.owner->name().sv() << " " << r.key;
    }
}

TEST(ShapeValues, VectorPairsPerRecordType) {
    const PropertyBase* box = sub(fillP(), "box-gradient");
    const PropertyBase* topLeft = sub(*box, "topLeft");
    const PropertyBase* size = sub(*box, "size");
    EXPECT_EQ(sub(*topLeft, "x"), sub(*size, "x"));
    EXPECT_EQ(sub(*topLeft, "x")->parent(), topLeft);
    const PropertyBase* linearStart = sub(*sub(fillP(), "linear-gradient"), "start");
    EXPECT_NE(sub(*linearStart, "x"), sub(*topLeft, "x")) << "each record type has its own pair";
}

TEST(ShapeValues, LimitsAndDeepPaths) {
    const NumberLimitsT corners = deriveDefaultLimits(sub(shapeP(), "corner-count"));
    ASSERT_TRUE(corners.hasMin);
    EXPECT_EQ(corners.min.asInt(), 2);
    EXPECT_FALSE(corners.hasMax);
    EXPECT_DOUBLE_EQ(corners.dragHigh, 12);
    const NumberLimitsT ratio = deriveDefaultLimits(sub(*sub(strokeP(), "dashes"), "ratio"));
    EXPECT_DOUBLE_EQ(ratio.max.asDouble(), 1.0);
    EXPECT_FALSE(deriveDefaultLimits(sub(*sub(strokeP(), "dashes"), "length")).hasMin);
    EXPECT_FALSE(deriveDefaultLimits(sub(shapeP(), "corner-radius")).hasMin);

    // fill -> radial-gradient -> center -> y, in place.
    Shape s;
    const PropertyBase* radial = sub(fillP(), "radial-gradient");
    const PropertyBase* center = sub(*radial, "center");
    const PropertyContext path[] = {element(sub(*center, "y")), element(center), element(radial)};
    PropertyContext top;
    top.init(&fillP(), &s, 1, 0);
    double y = 0.75;
    ASSERT_TRUE(fillP().transferAlongPath(top, path, 3, kTransferSet, &y));
    EXPECT_FLOAT_EQ(s.fill.radialGradient.center.y, 0.75f);
    jx::Variant v;
    v.setString(jx::ImmutableString("#00ff00"));
    const PropertyContext colorPath[] = {element(sub(*radial, "innerColor")), element(radial)};
    ASSERT_TRUE(fillP().transferAlongPath(top, colorPath, 2, kTransferFromVariant, &v));
    EXPECT_EQ(s.fill.radialGradient.innerColor, jx::Color(0, 255, 0, 255));
    // A compound target takes Variants only through hooks.
    const PropertyContext compoundPath[] = {element(radial)};
    EXPECT_FALSE(fillP().transferAlongPath(top, compoundPath, 1, kTransferFromVariant, &v));
    int32_t count = 0;
    EXPECT_TRUE(fillP().transferAlongPath(top, compoundPath, 1, kTransferCount, &count));
    EXPECT_EQ(count, 1);

    // The SVG parameters are behind a constant reference: one setter call.
    PropertyContext ptop;
    ptop.init(&paramsP(), &s, 1, 0);
    const PropertyContext joinPath[] = {element(sub(paramsP(), "stroke-join"))};
    int32_t join = 2;
    ASSERT_TRUE(paramsP().transferAlongPath(ptop, joinPath, 1, kTransferSet, &join));
    EXPECT_EQ(s.params.strokeJoin, 2);
    EXPECT_EQ(s.paramSets, 1);
}
