#include "ui/properties/shape_values.h"

namespace qv {

namespace {

// A field of a record held in place (readable and writable).
template <class R, class T>
PropertyDetailT<T R::*, T R::*, R&>* field(const char* key, T R::*m, const char* owner) {
    return newDetailProperty<R&>(key, m, m, owner);
}

template <class T, class R>
PropertyDetailT<T R::*, T R::*, R&>* limited(const char* key, T R::*m, const char* owner,
                                             std::optional<T> min, std::optional<T> max,
                                             std::optional<std::pair<T, T>> drag) {
    auto* p = field(key, m, owner);
    p->limits().min = min;
    p->limits().max = max;
    p->limits().dragRange = drag;
    return p;
}

void appendAll(MultiPropertyBase& owner, std::initializer_list<PropertyBase*> list) {
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

// The vector pair of one record type: made once, listed by both its
// vector fields, linked to the first.
template <class R> void vectorFields(MultiPropertyBase& owner) {
    static PropertyBase* const x =
        newDetailProperty<jx::Vec2F&>("x", &jx::Vec2F::x, &jx::Vec2F::x, "jx::Vec2F");
    static PropertyBase* const y =
        newDetailProperty<jx::Vec2F&>("y", &jx::Vec2F::y, &jx::Vec2F::y, "jx::Vec2F");
    appendAll(owner, {x, y});
}

} // namespace

void SubPropertyRegistration<jx::Vec2F, PattternSpec>::run(MultiPropertyBase& owner) {
    vectorFields<PattternSpec>(owner);
}
void SubPropertyRegistration<jx::Vec2F, LinearGradientSpec>::run(MultiPropertyBase& owner) {
    vectorFields<LinearGradientSpec>(owner);
}
void SubPropertyRegistration<jx::Vec2F, BoxGradientSpec>::run(MultiPropertyBase& owner) {
    vectorFields<BoxGradientSpec>(owner);
}
void SubPropertyRegistration<jx::Vec2F, RadialGradientSpec>::run(MultiPropertyBase& owner) {
    vectorFields<RadialGradientSpec>(owner);
}

void SubPropertyRegistration<ShapeFill>::run(MultiPropertyBase& owner) {
    using F = ShapeFill;
    static PropertyBase* const list[] = {
        field("type", &F::type, "Fill"),
        field("color", &F::color, "Fill"),
        field("pattern", &F::pattern, "Fill"),
        field("linear-gradient", &F::linearGradient, "Fill"),
        field("box-gradient", &F::boxGradient, "Fill"),
        field("radial-gradient", &F::radialGradient, "Fill"),
    };
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

void SubPropertyRegistration<PattternSpec>::run(MultiPropertyBase& owner) {
    using S = PattternSpec;
    static PropertyBase* const list[] = {
        field("center", &S::center, "PatternSpec"),
        field("size", &S::size, "PatternSpec"),
        field("angle", &S::angle, "PatternSpec"),
    };
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

void SubPropertyRegistration<LinearGradientSpec>::run(MultiPropertyBase& owner) {
    using S = LinearGradientSpec;
    const char* const kOwner = "LinearGradientSpec";
    static PropertyBase* const list[] = {
        field("start", &S::start, kOwner),
        field("end", &S::end, kOwner),
        field("innerColor", &S::innerColor, kOwner),
        field("outerColor", &S::outerColor, kOwner),
    };
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

void SubPropertyRegistration<BoxGradientSpec>::run(MultiPropertyBase& owner) {
    using S = BoxGradientSpec;
    const char* const kOwner = "BoxGradientSpec";
    static PropertyBase* const list[] = {
        field("topLeft", &S::topLeft, kOwner),
        field("size", &S::size, kOwner),
        field("fade", &S::fade, kOwner),
        field("radius", &S::radius, kOwner),
        field("innerColor", &S::innerColor, kOwner),
        field("outerColor", &S::outerColor, kOwner),
    };
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

void SubPropertyRegistration<RadialGradientSpec>::run(MultiPropertyBase& owner) {
    using S = RadialGradientSpec;
    const char* const kOwner = "RadialGradientSpec";
    static PropertyBase* const list[] = {
        field("center", &S::center, kOwner),           field("innerRadius", &S::innerRadius, kOwner),
        field("outerRadius", &S::outerRadius, kOwner), field("innerColor", &S::innerColor, kOwner),
        field("outerColor", &S::outerColor, kOwner),
    };
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

void SubPropertyRegistration<ShapeOutline>::run(MultiPropertyBase& owner) {
    using S = ShapeOutline;
    const char* const kOwner = "Shape";
    static PropertyBase* const list[] = {
        field("type", &S::type, kOwner),
        field("clip-path", &S::clipPath, kOwner),
        field("corner-radius", &S::cornerRadius, kOwner),
        limited<int32_t>("corner-count", &S::cornerCount, kOwner, 2, std::nullopt,
                         std::pair<int32_t, int32_t>{2, 12}),
        limited<float>("ratio", &S::ratio, kOwner, 0.0f, 1.0f, std::nullopt),
        field("paint-order", &S::paintOrder, kOwner),
        field("blend-mode", &S::blendMode, kOwner),
        field("text-color", &S::textColor, kOwner),
    };
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

void SubPropertyRegistration<DashParameters>::run(MultiPropertyBase& owner) {
    using D = DashParameters;
    const char* const kOwner = "DashParameters";
    static PropertyBase* const list[] = {
        field("length", &D::length, kOwner),
        limited<float>("ratio", &D::ratio, kOwner, 0.0f, 1.0f, std::nullopt),
        limited<float>("offset", &D::offset, kOwner, 0.0f, 1.0f, std::nullopt),
    };
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

void SubPropertyRegistration<ShapeStroke>::run(MultiPropertyBase& owner) {
    using S = ShapeStroke;
    static PropertyBase* const list[] = {
        field("type", &S::type, "Stroke"),
        [] {
            PropertyBase* width = field("width", &S::width, "Stroke");
            width->addHints(kHintStrokePart);
            return width;
        }(),
        field("dashes", &S::dashes, "Stroke"),
        [] {
            PropertyBase* color = field("color", &S::color, "Stroke");
            color->addHints(kHintStrokePart);
            return color;
        }(),
    };
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

void SubPropertyRegistration<SVGParams>::run(MultiPropertyBase& owner) {
    using P = SVGParams;
    const char* const kOwner = "SVGParams";
    auto read = [&](auto m, const char* key) { return newDetailProperty<const P&>(key, m, m, kOwner); };
    static PropertyBase* const list[] = {
        read(&P::replaceFillWithStroke, "replace-fill-with-stroke"),
        read(&P::noFill, "no-fill"),
        read(&P::noFillAntialias, "no-fill-antialias"),
        read(&P::noStroke, "no-stroke"),
        read(&P::noStrokeAntialias, "no-stroke-antialias"),
        read(&P::overrideStrokeJoin, "override-stroke-join"),
        read(&P::strokeJoin, "stroke-join"),
        read(&P::widthMultiply, "width-multiply"),
    };
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

} // namespace qv
