#pragma once
// Compound values whose fields are sub-properties: the records themselves
// (where the widget core has none), their field accessors, the
// sub-property registrations of each record type, and the whole-value
// Variant forms of a widget's "rect" and "padding".
//
// Include this header wherever a compound property over one of these types
// is built, so that its registration is the one below.
#include <cstdint>

#include "base/font_description.h"
#include "base/range.h"
#include "base/rect.h"
#include "ui/core/widget_types.h"
#include "ui/properties/enum_types.h"
#include "ui/properties/property_detail.h"

namespace qv {

class QVWidget;

// A font as the "font" attribute shows it.
struct FontStyleHelper {
    float size = 0;
    uint16_t family = 0xFFFF; // unset
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    bool overline = false;
    friend bool operator==(const FontStyleHelper&, const FontStyleHelper&) = default;
};

// A widget's value connection.
struct WidgetConnectionInfo {
    QVID name;
    bool global = false;
    friend bool operator==(const WidgetConnectionInfo&, const WidgetConnectionInfo&) = default;
};

// A connection takes a text as its name; the global mark stays.
template <> struct CompoundFromVariant<WidgetConnectionInfo> {
    static constexpr bool kDefined = true;
    static bool convert(const jx::Variant& in, WidgetConnectionInfo& v) {
        if (in.type() != jx::kVariantString) return false;
        v.name = QVID(in.stringRef().view());
        return true;
    }
};

// The options of one scroll axis.
struct ScrollAxisOptions {
    ScrollbarMode scrollbar = ScrollbarMode::On;
    AlignContent align = AlignContent::Start;
    AdaptContent adaptContent = AdaptContent::Grow;
    AdaptToContent adaptToContent = AdaptToContent::None;
    bool overlay = false;
    bool autoHide = false;
    friend bool operator==(const ScrollAxisOptions&, const ScrollAxisOptions&) = default;
};

// ---- field accessors ----
// "width" / "height": all three lengths of the axis; reading answers their
// common value, or -5555 when they differ.
void setLayoutWidth(LayoutParams* lp, int32_t v);
int32_t getLayoutWidth(LayoutParams* lp);
void setLayoutHeight(LayoutParams* lp, int32_t v);
int32_t getLayoutHeight(LayoutParams* lp);
template <int32_t LayoutParams::*Field> void setLayoutLength(LayoutParams* lp, const int32_t& v) {
    if (&(lp->*Field) != &v) lp->*Field = v;
}
template <int32_t LayoutParams::*Field> int32_t& layoutLength(LayoutParams* lp) {
    return lp->*Field;
}

void setTransformScale(RenderTransform* t, float v);
float getTransformScale(RenderTransform* t);
void setTransformRotation(RenderTransform* t, float v);
float getTransformRotation(RenderTransform* t);
void setTransformTranslation(RenderTransform* t, const jx::Vec2F& v);
jx::Vec2F getTransformTranslation(RenderTransform* t);
void setTransformRelativeCenter(RenderTransform* t, const jx::Vec2F& v);
jx::Vec2F getTransformRelativeCenter(RenderTransform* t);

// The family id of the name in the process font registry (0xFFFF for the
// empty name, 0xFFFE for a name it does not know), and back.
void setFontFamilyName(FontStyleHelper* f, const jx::ImmutableString& name);
jx::ImmutableString getFontFamilyName(FontStyleHelper* f);

// ---- widget accessors ----
// The layout parameters in effect: the widget's own, with the lengths it
// leaves unset filled from its computed constraints (converted back to
// design pixels); when both axes are set as one length each, its own.
LayoutParams effectiveLayoutParams(QVWidget* widget);

// A font description and the widget's text-decoration bits (underline
// 1 << 24, overline 1 << 25, strikethrough 1 << 26 of its option word) as
// the "font" attribute shows them, and back. Sizes clamp to 0..16383.75.
FontStyleHelper fontStyleFromDescription(const jx::FontDescription& font, uint32_t optionWord);
jx::FontDescription fontDescriptionFromStyle(const FontStyleHelper& style);
uint32_t textDecorationBits(const FontStyleHelper& style);
constexpr uint32_t kTextDecorationMask = 0xFu << 23;

// ---- registrations ----
#define QV_DECLARE_SUB_PROPERTIES(T)                                                                         \
    template <> struct SubPropertyRegistration<T> { static void run(MultiPropertyBase& owner); };
QV_DECLARE_SUB_PROPERTIES(LayoutParams)
QV_DECLARE_SUB_PROPERTIES(RenderTransform)
template <> struct SubPropertyRegistration<jx::Vec2F, RenderTransform> {
    static void run(MultiPropertyBase& owner);
};
QV_DECLARE_SUB_PROPERTIES(ScrollAxisOptions)
QV_DECLARE_SUB_PROPERTIES(FontStyleHelper)
QV_DECLARE_SUB_PROPERTIES(WidgetConnectionInfo)
QV_DECLARE_SUB_PROPERTIES(jx::EdgeInset)
QV_DECLARE_SUB_PROPERTIES(jx::Rect)
QV_DECLARE_SUB_PROPERTIES(jx::Range)
QV_DECLARE_SUB_PROPERTIES(jx::RangeD)
#undef QV_DECLARE_SUB_PROPERTIES

// ---- whole-value Variant forms ----
// "rect" as an array of four numbers x1, y1, x2, y2 (the anchors the
// widget's gravity places it by) in design pixels. Reading converts the
// widget's anchors back to design pixels, so a read-then-write keeps the
// rectangle at any DPI. Anything but four numbers is refused.
bool rectFromVariant(const PropertyContext& context, const jx::Variant& in);
bool rectToVariant(const PropertyContext& context, jx::Variant& out, bool display);

// Padding from a Variant: four elements give top, right, bottom, left; two
// give top and bottom, then right and left; one number all four edges.
// Lengths are design pixels (a text may end in "px"). Anything else is
// refused and the output is untouched.
bool parseInsetsFromVariant(const jx::Variant& in, DpiScale dpi, jx::EdgeInset& out);
// The "padding" from-Variant hook: sets the widget's padding.
bool paddingFromVariant(const PropertyContext& context, const jx::Variant& in);

} // namespace qv
