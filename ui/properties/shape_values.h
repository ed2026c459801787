#pragma once
// The records a shape widget draws with (fill, outline shape, stroke, with
// their gradient, pattern and dash records) and the drawing parameters of
// an SVG widget, with the sub-properties of each. Every field is a data
// member of its record, reached in place.
#include <cstdint>

#include "base/color.h"
#include "base/immutable_string.h"
#include "base/rect.h"
#include "ui/properties/enum_types.h"
#include "ui/properties/property_detail.h"

namespace qv {

// (The spelling is the one resource tools know the record by.)
struct PattternSpec {
    jx::Vec2F center;
    jx::Vec2F size;
    float angle = 0;
};
using PatternSpec = PattternSpec;

struct LinearGradientSpec {
    jx::Vec2F start;
    jx::Vec2F end;
    jx::Color innerColor;
    jx::Color outerColor;
};

struct BoxGradientSpec {
    jx::Vec2F topLeft;
    jx::Vec2F size;
    float fade = 0;
    float radius = 0;
    jx::Color innerColor;
    jx::Color outerColor;
};

struct RadialGradientSpec {
    jx::Vec2F center;
    float innerRadius = 0;
    float outerRadius = 0;
    jx::Color innerColor;
    jx::Color outerColor;
};

// The type selects which of the other fields applies; all are kept. The
// pattern image belongs to the shape widget, next to this record.
struct ShapeFill {
    ShapeFillType type = ShapeFillType::None;
    jx::Color color;
    PattternSpec pattern;
    LinearGradientSpec linearGradient;
    BoxGradientSpec boxGradient;
    RadialGradientSpec radialGradient;
};

struct ShapeOutline {
    ShapeType type = ShapeType::Rect;
    bool clipPath = false;
    float cornerRadius = 0;
    int32_t cornerCount = 0;
    float ratio = 0;
    ShapePaintOrder paintOrder = ShapePaintOrder::FillStrokeChildren;
    BlendMode blendMode = BlendMode::Unset;
    jx::Color textColor;
};

struct DashParameters {
    float length = 0;
    float ratio = 0;
    float offset = 0;
};

struct ShapeStroke {
    ShapeStrokeType type = ShapeStrokeType::None;
    float width = 0;
    DashParameters dashes;
    jx::Color color;
};

struct SVGParams {
    bool replaceFillWithStroke = false;
    bool noFill = false;
    bool noFillAntialias = false;
    bool noStroke = false;
    bool noStrokeAntialias = false;
    bool overrideStrokeJoin = false;
    int32_t strokeJoin = 0;
    float widthMultiply = 1;
    // Set in code only: blank-separated class names whose shapes and text
    // runs are not drawn (empty: none), and non-zero to draw through a
    // render-target texture.
    jx::ImmutableString hiddenClasses;
    uint64_t textureCache = 0;
};

#define QV_DECLARE_SUB_PROPERTIES(...)                                                                       \
    template <> struct SubPropertyRegistration<__VA_ARGS__> { static void run(MultiPropertyBase& owner); };
QV_DECLARE_SUB_PROPERTIES(ShapeFill)
QV_DECLARE_SUB_PROPERTIES(PattternSpec)
QV_DECLARE_SUB_PROPERTIES(LinearGradientSpec)
QV_DECLARE_SUB_PROPERTIES(BoxGradientSpec)
QV_DECLARE_SUB_PROPERTIES(RadialGradientSpec)
// Each gradient and pattern record has its own pair of vector fields.
QV_DECLARE_SUB_PROPERTIES(jx::Vec2F, PattternSpec)
QV_DECLARE_SUB_PROPERTIES(jx::Vec2F, LinearGradientSpec)
QV_DECLARE_SUB_PROPERTIES(jx::Vec2F, BoxGradientSpec)
QV_DECLARE_SUB_PROPERTIES(jx::Vec2F, RadialGradientSpec)
QV_DECLARE_SUB_PROPERTIES(ShapeOutline)
QV_DECLARE_SUB_PROPERTIES(ShapeStroke)
QV_DECLARE_SUB_PROPERTIES(DashParameters)
QV_DECLARE_SUB_PROPERTIES(SVGParams)
#undef QV_DECLARE_SUB_PROPERTIES

} // namespace qv
