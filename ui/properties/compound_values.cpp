#include "ui/properties/compound_values.h"

#include "base/font_registry.h"
#include "ui/core/widget.h"

namespace qv {

// ---- accessors ----

namespace {
int32_t common(int32_t a, int32_t b, int32_t c) {
    return a == b && b == c ? a : kUnsetLength;
}
} // namespace

void setLayoutWidth(LayoutParams* lp, int32_t v) {
    lp->minWidth = lp->prefWidth = lp->maxWidth = v;
}
int32_t getLayoutWidth(LayoutParams* lp) {
    return common(lp->minWidth, lp->prefWidth, lp->maxWidth);
}
void setLayoutHeight(LayoutParams* lp, int32_t v) {
    lp->minHeight = lp->prefHeight = lp->maxHeight = v;
}
int32_t getLayoutHeight(LayoutParams* lp) {
    return common(lp->minHeight, lp->prefHeight, lp->maxHeight);
}

void setTransformScale(RenderTransform* t, float v) {
    t->scale = v;
}
float getTransformScale(RenderTransform* t) {
    return t->scale;
}
void setTransformRotation(RenderTransform* t, float v) {
    t->rotation = v;
}
float getTransformRotation(RenderTransform* t) {
    return t->rotation;
}
void setTransformTranslation(RenderTransform* t, const jx::Vec2F& v) {
    t->translateX = v.x;
    t->translateY = v.y;
}
jx::Vec2F getTransformTranslation(RenderTransform* t) {
    return {t->translateX, t->translateY};
}
void setTransformRelativeCenter(RenderTransform* t, const jx::Vec2F& v) {
    t->originX = v.x;
    t->originY = v.y;
}
jx::Vec2F getTransformRelativeCenter(RenderTransform* t) {
    return {t->originX, t->originY};
}

void setFontFamilyName(FontStyleHelper* f, const jx::ImmutableString& name) {
    f->family = processFontRegistry().familyIdOf(name.view());
}
jx::ImmutableString getFontFamilyName(FontStyleHelper* f) {
    return processFontRegistry().familyNameOf(f->family);
}

LayoutParams effectiveLayoutParams(QVWidget* widget) {
    LayoutParams lp;
    if (!widget) return lp;
    if (const LayoutParams* own = widget->getLayoutParams()) lp = *own;
    const bool widths =
        lp.minWidth > kUnsetLength && lp.minWidth == lp.prefWidth && lp.prefWidth == lp.maxWidth;
    const bool heights =
        lp.minHeight > kUnsetLength && lp.minHeight == lp.prefHeight && lp.prefHeight == lp.maxHeight;
    if (widths && heights) return lp;
    PreferredSize computed;
    widget->calculateLayoutConstraints(computed, AvailableSize{30000, 30000});
    const DpiScale dpi = widget->getDpi();
    auto fill = [&](int32_t& field, int32_t deviceLength) {
        if (field <= kUnsetLength) field = dpi.unscaleLength(deviceLength);
    };
    fill(lp.minWidth, computed.minWidth);
    fill(lp.prefWidth, computed.prefWidth);
    fill(lp.maxWidth, computed.maxWidth);
    fill(lp.minHeight, computed.minHeight);
    fill(lp.prefHeight, computed.prefHeight);
    fill(lp.maxHeight, computed.maxHeight);
    return lp;
}

FontStyleHelper fontStyleFromDescription(const jx::FontDescription& font, uint32_t optionWord) {
    FontStyleHelper f;
    f.size = static_cast<float>(font.sizeQuarters() * 0.25);
    f.family = font.familyId;
    f.bold = (font.word & 0x18u) != 0;
    f.italic = (font.word & 0x40u) != 0;
    f.underline = (optionWord >> 24) & 1u;
    f.overline = (optionWord >> 25) & 1u;
    f.strikethrough = (optionWord >> 26) & 1u;
    return f;
}

jx::FontDescription fontDescriptionFromStyle(const FontStyleHelper& style) {
    double size = style.size;
    if (!(size > 0)) size = 0;
    if (size > jx::FontDescription::kMaxSize) size = jx::FontDescription::kMaxSize;
    const uint32_t quarters = static_cast<uint16_t>(static_cast<uint32_t>(size * 4));
    jx::FontDescription d;
    d.familyId = style.family;
    d.word = (quarters << jx::FontDescription::kSizeShift) | (style.bold ? 8u : 5u) |
             (style.italic ? 0x60u : 0x20u);
    return d;
}

uint32_t textDecorationBits(const FontStyleHelper& style) {
    return ((style.underline ? 2u : 0u) | (style.overline ? 4u : 0u) | (style.strikethrough ? 8u : 0u)) << 23;
}

// ---- registrations ----
// Each field has one descriptor in the process, made on first use and
// listed by every compound of its record type; the first compound it is
// appended to becomes its parent.

namespace {

template <class P> P* declare(P* p, const char* label, uint32_t hints = 0) {
    if (label) p->setDisplayName(jx::ImmutableString(label));
    p->addHints(hints);
    return p;
}

template <class R, class T> auto* member(const char* key, T R::*field, const char* owner) {
    using Parent = const R&;
    return newDetailProperty<Parent>(key, field, field, owner);
}
template <class R, class T> auto* memberOfCopy(const char* key, T R::*field, const char* owner) {
    return newDetailProperty<R>(key, field, field, owner);
}

void appendAll(MultiPropertyBase& owner, std::initializer_list<PropertyBase*> list) {
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

constexpr uint32_t kHintHidden = kHintNotApplicable; // 0x80: a hidden item in the inspector tree

} // namespace

void SubPropertyRegistration<LayoutParams>::run(MultiPropertyBase& owner) {
    using LP = LayoutParams;
    using Parent = const LayoutParams&;
    const char* const kOwner = "LayoutParams";
    auto unset = [](auto* p) {
        p->setDefaultValue(kUnsetLength);
        return p;
    };
    static PropertyBase* const list[] = {
        unset(declare(newDetailProperty<Parent>("width", &setLayoutWidth, &getLayoutWidth, kOwner), "Width",
                      kHintHidden)),
        unset(declare(newDetailProperty<Parent>("height", &setLayoutHeight, &getLayoutHeight, kOwner),
                      "Height", kHintHidden)),
        unset(declare(newDetailProperty<Parent>("min-width", &setLayoutLength<&LP::minWidth>,
                                                &layoutLength<&LP::minWidth>, kOwner),
                      "Min Width", kHintDisplayForm)),
        unset(declare(newDetailProperty<Parent>("pref-width", &setLayoutLength<&LP::prefWidth>,
                                                &layoutLength<&LP::prefWidth>, kOwner),
                      "Pref Width", kHintDisplayForm)),
        unset(declare(newDetailProperty<Parent>("max-width", &setLayoutLength<&LP::maxWidth>,
                                                &layoutLength<&LP::maxWidth>, kOwner),
                      "Max Width", kHintDisplayForm)),
        unset(declare(newDetailProperty<Parent>("min-height", &setLayoutLength<&LP::minHeight>,
                                                &layoutLength<&LP::minHeight>, kOwner),
                      "Min Height", kHintDisplayForm)),
        unset(declare(newDetailProperty<Parent>("pref-height", &setLayoutLength<&LP::prefHeight>,
                                                &layoutLength<&LP::prefHeight>, kOwner),
                      "Pref Height", kHintDisplayForm)),
        unset(declare(newDetailProperty<Parent>("max-height", &setLayoutLength<&LP::maxHeight>,
                                                &layoutLength<&LP::maxHeight>, kOwner),
                      "Max Height", kHintDisplayForm)),
    };
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

void SubPropertyRegistration<jx::Vec2F, RenderTransform>::run(MultiPropertyBase& owner) {
    static PropertyBase* const x = memberOfCopy("x", &jx::Vec2F::x, "jx::Vec2F");
    static PropertyBase* const y = memberOfCopy("y", &jx::Vec2F::y, "jx::Vec2F");
    appendAll(owner, {x, y});
}

void SubPropertyRegistration<RenderTransform>::run(MultiPropertyBase& owner) {
    using Parent = const RenderTransform&;
    const char* const kOwner = "RenderTransform";
    static PropertyBase* const translate = declare(
        newDetailProperty<Parent>("translate", &setTransformTranslation, &getTransformTranslation, kOwner),
        "Translation");
    static PropertyBase* const rotate = [&] {
        auto* p =
            declare(newDetailProperty<Parent>("rotate", &setTransformRotation, &getTransformRotation, kOwner),
                    "Rotation");
        p->setDefaultValue(0.0f);
        p->limits().dragRange = std::pair<float, float>{0.0f, 360.0f};
        return p;
    }();
    static PropertyBase* const center =
        declare(newDetailProperty<Parent>("relative-center", &setTransformRelativeCenter,
                                          &getTransformRelativeCenter, kOwner),
                "Relative Center");
    static PropertyBase* const scale = [&] {
        auto* p = declare(newDetailProperty<Parent>("scale", &setTransformScale, &getTransformScale, kOwner),
                          "Scale");
        p->setDefaultValue(1.0f);
        return p;
    }();
    appendAll(owner, {translate, rotate, center, scale});
}

void SubPropertyRegistration<ScrollAxisOptions>::run(MultiPropertyBase& owner) {
    using S = ScrollAxisOptions;
    const char* const kOwner = "ScrollAxisOptions";
    static PropertyBase* const list[] = {
        declare(memberOfCopy("scrollbar", &S::scrollbar, kOwner), "Scrollbar"),
        declare(memberOfCopy("align", &S::align, kOwner), "Align Content"),
        declare(memberOfCopy("adapt-content", &S::adaptContent, kOwner), "Adapt Content"),
        declare(memberOfCopy("adapt-to-content", &S::adaptToContent, kOwner), "Adapt To Content"),
        declare(memberOfCopy("overlay", &S::overlay, kOwner), "Overlay"),
        declare(memberOfCopy("auto-hide", &S::autoHide, kOwner), "Auto Hide"),
    };
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

void SubPropertyRegistration<FontStyleHelper>::run(MultiPropertyBase& owner) {
    using F = FontStyleHelper;
    const char* const kOwner = "FontStyleHelper";
    auto mark = [&](const char* key, bool F::*field, const char* label) {
        auto* p = declare(memberOfCopy(key, field, kOwner), label, kHintDisplayForm);
        p->setDefaultValue(false);
        return p;
    };
    static PropertyBase* const name = [&] {
        auto* p = declare(newDetailProperty<F>("name", &setFontFamilyName, &getFontFamilyName, kOwner),
                          "Name", kHintDisplayForm);
        p->setDefaultValue(jx::ImmutableString());
        p->setDescription(jx::ImmutableString("Font family to use."));
        return p;
    }();
    static PropertyBase* const size = [&] {
        auto* p = declare(memberOfCopy("size", &F::size, kOwner), "Size", kHintDisplayForm);
        p->setDefaultValue(0.0f);
        p->limits().min = 1.0f;
        p->limits().dragRange = std::pair<float, float>{1.0f, 128.0f};
        p->setDigits(1);
        return p;
    }();
    static PropertyBase* const bold = mark("bold", &F::bold, "Bold");
    static PropertyBase* const italic = mark("italic", &F::italic, "Italic");
    static PropertyBase* const underline = mark("underline", &F::underline, "Underline");
    static PropertyBase* const strike = mark("strikethrough", &F::strikethrough, "Strikethrough");
    static PropertyBase* const overline = mark("overline", &F::overline, "Overline");
    appendAll(owner, {name, size, bold, italic, underline, strike, overline});
}

void SubPropertyRegistration<WidgetConnectionInfo>::run(MultiPropertyBase& owner) {
    static PropertyBase* const name =
        memberOfCopy("name", &WidgetConnectionInfo::name, "WidgetConnectionInfo");
    static PropertyBase* const global =
        memberOfCopy("global", &WidgetConnectionInfo::global, "WidgetConnectionInfo");
    appendAll(owner, {name, global});
}

void SubPropertyRegistration<jx::EdgeInset>::run(MultiPropertyBase& owner) {
    using E = jx::EdgeInset;
    const char* const kOwner = "jx::EdgeInset";
    // Listed clockwise from the top, unlike the record's order.
    static PropertyBase* const list[] = {
        declare(member("top", &E::top, kOwner), nullptr, kHintDisplayForm),
        declare(member("right", &E::right, kOwner), nullptr, kHintDisplayForm),
        declare(member("bottom", &E::bottom, kOwner), nullptr, kHintDisplayForm),
        declare(member("left", &E::left, kOwner), nullptr, kHintDisplayForm),
    };
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

void SubPropertyRegistration<jx::Rect>::run(MultiPropertyBase& owner) {
    using R = jx::Rect;
    static PropertyBase* const list[] = {
        member("x", &R::x, "jx::Rect"),
        member("y", &R::y, "jx::Rect"),
        member("w", &R::width, "jx::Rect"),
        member("h", &R::height, "jx::Rect"),
    };
    for (PropertyBase* p : list) owner.appendSubProperty(p);
}

void SubPropertyRegistration<jx::Range>::run(MultiPropertyBase& owner) {
    static PropertyBase* const min = memberOfCopy("min", &jx::Range::min, "jx::Range");
    static PropertyBase* const max = memberOfCopy("max", &jx::Range::max, "jx::Range");
    appendAll(owner, {min, max});
}

void SubPropertyRegistration<jx::RangeD>::run(MultiPropertyBase& owner) {
    static PropertyBase* const min = memberOfCopy("min", &jx::RangeD::min, "jx::RangeD");
    static PropertyBase* const max = memberOfCopy("max", &jx::RangeD::max, "jx::RangeD");
    appendAll(owner, {min, max});
}

// ---- whole-value forms ----

namespace {
bool isNumber(const jx::Variant& v) {
    return v.type() == jx::kVariantDouble || v.type() == jx::kVariantInt || v.type() == jx::kVariantUInt64;
}
} // namespace

bool rectFromVariant(const PropertyContext& context, const jx::Variant& in) {
    auto* w = static_cast<QVWidget*>(context.widget);
    const jx::VariantArray* items = in.getArray();
    if (!w || !items || items->count() != 4) return false;
    int32_t v[4];
    for (int i = 0; i < 4; ++i) {
        const jx::Variant* item = items->tryGet(i);
        if (!item || !isNumber(*item)) return false;
        v[i] = item->getInt();
    }
    const DpiScale dpi = w->getDpi();
    const jx::Rect anchors{dpi.scaleLength(v[0]), dpi.scaleLength(v[1]), dpi.scaleLength(v[2]),
                           dpi.scaleLength(v[3])};
    if (w->parent)
        w->parent->applyGravity(w, anchors);
    else
        w->setRect({anchors.x, anchors.y, anchors.width - anchors.x, anchors.height - anchors.y});
    return true;
}

bool rectToVariant(const PropertyContext& context, jx::Variant& out, bool) {
    auto* w = static_cast<QVWidget*>(context.widget);
    if (!w) return false;
    // The anchors as the widget holds them, in device pixels (the reader
    // takes design pixels).
    const jx::Rect a = QVWidget::getGravityAnchors(w);
    jx::VariantArray* items = new jx::VariantArray;
    for (int32_t v : {a.x, a.y, a.width, a.height})
        if (jx::Variant* item = items->addNew()) item->setInt(v);
    out.clear();
    out.setArray(items, 1);
    return true;
}

bool parseInsetsFromVariant(const jx::Variant& in, DpiScale dpi, jx::EdgeInset& out) {
    auto length = [&](const jx::Variant* v) {
        return static_cast<int16_t>(v ? dpi.lengthFromValue(*v, 0) : 0);
    };
    if (const jx::VariantArray* items = in.getArray()) {
        if (items->count() == 4) {
            out = jx::EdgeInset{length(items->tryGet(3)), length(items->tryGet(0)), length(items->tryGet(1)),
                                length(items->tryGet(2))};
            return true;
        }
        if (items->count() == 2) {
            const int16_t vertical = length(items->tryGet(0));
            const int16_t horizontal = length(items->tryGet(1));
            out = jx::EdgeInset{horizontal, vertical, horizontal, vertical};
            return true;
        }
        return false;
    }
    if (in.type() == jx::kVariantDouble || in.type() == jx::kVariantInt) {
        const int16_t all = length(&in);
        out = jx::EdgeInset{all, all, all, all};
        return true;
    }
    return false;
}

bool paddingFromVariant(const PropertyContext& context, const jx::Variant& in) {
    auto* w = static_cast<QVWidget*>(context.widget);
    jx::EdgeInset e;
    if (!w || !parseInsetsFromVariant(in, w->getDpi(), e)) return false;
    w->setPadding(e.left, e.top, e.right, e.bottom);
    return true;
}

} // namespace qv
