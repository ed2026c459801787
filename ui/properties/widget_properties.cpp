#include "ui/properties/widget_properties.h"

#include <cmath>

#include "ui/core/widget.h"
#include "ui/properties/compound_values.h"
#include "ui/properties/enum_types.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

namespace qv {

// ---- shared setters ----

void setWidgetInheritsFont(QVWidget* w, bool inherits) {
    if (!w || getWidgetInheritsFont(w) == inherits) return;
    w->flags2 ^= QVWidget::kNoInheritFont;
    w->updateFontInheritance();
    w->invalidateFont();
}

bool getWidgetInheritsFont(const QVWidget* w) {
    return w && !(w->flags2 & QVWidget::kNoInheritFont);
}

void setWidgetFontStyle(QVWidget* w, const FontStyleHelper& style) {
    if (!w) return;
    w->setFontDescription(fontDescriptionFromStyle(style));
    w->stateWord = (w->stateWord & ~kTextDecorationMask) | textDecorationBits(style);
}

FontStyleHelper getWidgetFontStyle(const QVWidget* w) {
    return w ? fontStyleFromDescription(w->fontDescription, w->stateWord) : FontStyleHelper{};
}

FontStyleHelper getWidgetEffectiveFontStyle(const QVWidget* widget) {
    if (!widget) return {};
    auto* w = const_cast<QVWidget*>(widget);
    jx::FontDescription font = w->resolvedFont;
    if (!(w->flags & QVWidget::kFontResolved) || font.isUnset()) {
        const jx::FontDescription inherited = w->parent && !w->parent->resolvedFont.isUnset()
                                                  ? w->parent->resolvedFont
                                                  : w->getDefaultFontDescription();
        w->resolveFontDescription(font, inherited, w->fontDescription);
    }
    // The description in effect as it is: its size in quarter units.
    return fontStyleFromDescription(font, w->stateWord);
}

namespace {

constexpr const char* kOwner = "QVWidget";

// ---- accessors of the rows ----

QVID getId(const QVWidget* w) {
    return w->id;
}
void setGroupId(QVWidget* w, QVID id) {
    w->groupId = id;
}
QVID getGroupId(const QVWidget* w) {
    return w->groupId;
}

// {0, false} without a connection.
WidgetConnectionInfo getConnection(const QVWidget* w) {
    WidgetConnectionInfo info;
    info.name = w->getConnectionName(&info.global);
    return info;
}
void setConnection(QVWidget* w, const WidgetConnectionInfo& info) {
    w->setConnection(info.name, info.global);
}

void setValueBool(QVWidget* w, bool on) {
    w->setValue(on ? 1 : 0);
}
bool getValueBool(const QVWidget* w) {
    return w->getValue() != 0;
}

// One flag bit of a flag word, written without side effects.
template <uint32_t QVWidget::*Word, uint32_t Bit> void setFlag(QVWidget* w, bool on) {
    w->*Word = on ? (w->*Word | Bit) : (w->*Word & ~Bit);
}
template <uint32_t QVWidget::*Word, uint32_t Bit> bool getFlag(const QVWidget* w) {
    return (w->*Word & Bit) != 0;
}

float getOpacity(const QVWidget* w) {
    return w->opacity;
}

void setTextAlign(QVWidget* w, TextAlign a) {
    w->setTextAlign(int32_t(a));
}
TextAlign getTextAlign(const QVWidget* w) {
    return TextAlign(uint32_t(w->getTextAlign()));
}
void setAxis(QVWidget* w, LayoutAxis a) {
    w->setAxis(int32_t(a));
}
LayoutAxis getAxis(const QVWidget* w) {
    return LayoutAxis(uint32_t(w->getAxis()));
}
void setGravity(QVWidget* w, Gravity g) {
    w->setGravity(uint32_t(g));
}
Gravity getGravity(const QVWidget* w) {
    return Gravity(w->getGravity());
}
void setVisibility(QVWidget* w, Visibility v) {
    w->setVisibility(int32_t(v));
}
Visibility getVisibility(const QVWidget* w) {
    return Visibility(uint32_t(w->getVisibility()));
}
void setState(QVWidget* w, WidgetState s) {
    w->setState(uint32_t(s));
}
WidgetState getState(const QVWidget* w) {
    return WidgetState(w->widgetState);
}

jx::ImmutableString getTooltip(QVWidget* w) {
    return QVWidget::getTooltip(w);
}
jx::ImmutableString getCssClass(const QVWidget* w) {
    return w->cssClassText;
}

FontStyleHelper effectiveFont(const PropertyContext& context) {
    return getWidgetEffectiveFontStyle(static_cast<const QVWidget*>(context.widget));
}
LayoutParams effectiveLayout(const PropertyContext& context) {
    return effectiveLayoutParams(static_cast<QVWidget*>(context.widget));
}

jx::EdgeInset currentPadding(const QVWidget* w) {
    return jx::EdgeInset{w->padding[0], w->padding[1], w->padding[2], w->padding[3]};
}
std::optional<jx::EdgeInset> getPadding(const QVWidget* w) {
    if (!(w->flags2 & QVWidget::kCustomPadding)) return std::nullopt;
    return currentPadding(w);
}
void setPadding(QVWidget* w, const jx::EdgeInset& e) {
    w->setPadding(e.left, e.top, e.right, e.bottom);
}
jx::EdgeInset displayPadding(const PropertyContext& context) {
    const auto* w = static_cast<const QVWidget*>(context.widget);
    return w ? currentPadding(w) : jx::EdgeInset{};
}

template <class P> P& describe(P& property, const char* displayName, const char* description) {
    property.setDisplayName(jx::ImmutableString(displayName));
    property.setDescription(jx::ImmutableString(description));
    return property;
}

template <class SetFuncT, class GetFuncT> using WidgetProperty = PropertyDetailT<SetFuncT, GetFuncT>;

#define WIDGET_PROPERTY(var, key, setter, getter)                                                            \
    static WidgetProperty<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter,  \
                                                                  kOwner)

#define FLAG_PROPERTY(var, key, word, bit, displayName, description)                                         \
    WIDGET_PROPERTY(var, key, (&setFlag<&QVWidget::word, QVWidget::bit>),                                    \
                    (&getFlag<&QVWidget::word, QVWidget::bit>));                                             \
    table.addProperty(&describe(var, displayName, description))

} // namespace

void fillWidgetPropertyTable(PropertyTable& table) {
    table.setCategory(PropertyTable::kCategoryNone);

    WIDGET_PROPERTY(id, "id", &QVWidget::setId, &getId);
    table.addProperty(&describe(
        id, "ID",
        "ID reference for this widget. Use to retrieve the widget with getWidget or QVSafeGetByID."));

    WIDGET_PROPERTY(groupId, "group-id", &setGroupId, &getGroupId);
    table.addProperty(
        &describe(groupId, "Group ID",
                  "Group ID reference. Widgets with the same group ID under the same group root are "
                  "automatically synchronized."));

    WIDGET_PROPERTY(connection, "connection", &setConnection, &getConnection);
    connection.addHints(0x40);
    table.addProperty(&describe(connection, "Connection",
                                "Connect to a widget value. Changes automatically propagate to all connected "
                                "widgets."));

    // Three properties answer to "value"; the widget's value type picks the one that applies.
    WIDGET_PROPERTY(valueInt, "value", &QVWidget::setValue, &QVWidget::getValue);
    valueInt.setApplicabilityPredicate(&appliesToIntValue);
    table.addProperty(&describe(valueInt, "Value", "Integer value."));

    WIDGET_PROPERTY(valueDouble, "value-double", &QVWidget::setValueDouble, &QVWidget::getValueDouble);
    valueDouble.setKey(jx::ImmutableString("value"));
    valueDouble.setApplicabilityPredicate(&appliesToDoubleValue);
    table.addProperty(&describe(valueDouble, "Value", "Double precision value."));

    WIDGET_PROPERTY(valueBool, "value-bool", &setValueBool, &getValueBool);
    valueBool.setKey(jx::ImmutableString("value"));
    valueBool.addHints(kHintToggleSwitch);
    valueBool.setApplicabilityPredicate(&appliesToBoolValue);
    table.addProperty(&describe(valueBool, "Value", "Boolean value."));

    WIDGET_PROPERTY(groupRoot, "is-group-root", &QVWidget::setIsGroupRoot,
                    (&getFlag<&QVWidget::flags, QVWidget::kIsGroupRoot>));
    table.addProperty(
        &describe(groupRoot, "Group Root",
                  "Make this widget a group root. Grouped widgets toggle others with the same group "
                  "ID under the nearest group root."));

    FLAG_PROPERTY(focusable, "focusable", flags, kFocusable, "Focusable",
                  "Allow this widget to receive focus.");
    FLAG_PROPERTY(keyClick, "key-click", flags, kClickOnCommitKey, "Key Click",
                  "Emulate a click when focused and pressing enter or space.");
    FLAG_PROPERTY(longClick, "want-long-click", flags, kWantLongClick, "Long-Click",
                  "Generate long-click events (falls back to context menu if unhandled).");
    FLAG_PROPERTY(ignoreInput, "ignore-input", flags, kIgnoreInput, "Ignore Input",
                  "Ignore all input, as if the widget didn't exist.");
    FLAG_PROPERTY(inheritCursor, "inherit-mouse-cursor", flags2, kInheritCursor, "Inherit Mouse Cursor",
                  "Inherit the mouse cursor from the parent widget.");
    FLAG_PROPERTY(ignoreDirect, "ignore-direct-input", flags, kIgnoreDirectInput, "Ignore Direct Input",
                  "Ignore direct input but allow input to children.");
    FLAG_PROPERTY(noChildInput, "no-child-input", flags, kHitSelfOnly, "No Input to Children",
                  "Allow direct input but block input to children.");
    FLAG_PROPERTY(noBackground, "no-background", flags, kNoBackground, "Paint No Background",
                  "Disable painting of the skin background for this widget.");
    FLAG_PROPERTY(noDefaultFocus, "no-default-focus", flags2, kNoDefaultFocus, "No Default Focus",
                  "Disable painting of the default tab focus skin.");
    FLAG_PROPERTY(noKeyFocus, "no-key-focus", flags2, kSkipInNavigation, "No Key Focus",
                  "Don't allow key focus (i.e. tab key).");
    FLAG_PROPERTY(noKeyFocusChildren, "no-key-focus-children", flags2, kNavigationLeaf,
                  "No Key Focus Children", "Don't allow key focus to children.");
    FLAG_PROPERTY(parentBackground, "parent-background", flags2, kParentBackground, "Paint Parent Background",
                  "Paint the skin background of ancestors if it has not been painted.");

    WIDGET_PROPERTY(opacity, "opacity", &QVWidget::setOpacity, &getOpacity);
    opacity.limits().min = 0.0f;
    opacity.limits().max = 1.0f;
    opacity.setDigits(3);
    opacity.addHints(0x8);
    table.addProperty(
        &describe(opacity, "Opacity",
                  "Opacity for this widget and its children (0.0-1.0). Invisible widgets receive no "
                  "input."));

    WIDGET_PROPERTY(text, "text", &QVWidget::setText, &QVWidget::getText);
    table.addProperty(&describe(text, "Text", "Text content of this widget."));

    WIDGET_PROPERTY(textAlign, "text-align", &setTextAlign, &getTextAlign);
    table.addProperty(&describe(textAlign, "Text Align",
                                "Text alignment when the available space is larger than the text."));

    WIDGET_PROPERTY(axis, "axis", &setAxis, &getAxis);
    table.addProperty(&describe(axis, "Axis", "Axis along which the content is laid out."));

    WIDGET_PROPERTY(gravity, "gravity", &setGravity, &getGravity);
    table.addProperty(
        &describe(gravity, "Gravity",
                  "Widget gravity. Controls layout behavior and resize/anchoring within the parent."));

    WIDGET_PROPERTY(visibility, "visibility", &setVisibility, &getVisibility);
    table.addProperty(
        &describe(visibility, "Visibility",
                  "Visibility for this widget and its children. Non-visible widgets receive no input."));

    WIDGET_PROPERTY(state, "state", &setState, &getState);
    table.addProperty(
        &describe(state, "State", "Widget state flags. Affects which skin state is used when drawing."));

    WIDGET_PROPERTY(tooltip, "tooltip", &QVWidget::setTooltip, &getTooltip);
    table.addProperty(&describe(tooltip, "Tooltip", "Tooltip text shown on hover."));

    WIDGET_PROPERTY(cssClass, "css-class", &QVWidget::setCssClass, &getCssClass);
    table.addProperty(
        &describe(cssClass, "CSS Class", "Space-separated CSS class names for CSS selector matching."));

    WIDGET_PROPERTY(font, "font", &setWidgetFontStyle, &getWidgetFontStyle);
    font.addHints(0x2 | kHintDisplayForm);
    font.setDisplayGetter(&effectiveFont);
    table.addProperty(
        &describe(font, "Font", "Font style and description. Inherited from parent when unspecified."));

    WIDGET_PROPERTY(inheritFont, "inherit-font", &setWidgetInheritsFont, &getWidgetInheritsFont);
    table.addProperty(&describe(inheritFont, "Inherit Font", "Inherit font from parent widget."));

    WIDGET_PROPERTY(lp, "lp", &QVWidget::setLayoutParams, &QVWidget::getLayoutParams);
    lp.setDisplayGetter(&effectiveLayout);
    table.addProperty(
        &describe(lp, "Layout Params", "Layout parameters (width, height, min, max, preferred)."));

    WIDGET_PROPERTY(padding, "padding", &setPadding, &getPadding);
    padding.addHints(0x10);
    padding.setDisplayGetter(&displayPadding);
    padding.setFromVariantHook(&paddingFromVariant);
    table.addProperty(&describe(padding, "Padding", "Custom padding, overriding the skin element padding."));

    WIDGET_PROPERTY(renderTransform, "render-transform", &QVWidget::setRenderTransform,
                    &QVWidget::getRenderTransform);
    table.addProperty(&describe(renderTransform, "Render Transform",
                                "Render transform applied after layout and before painting."));

    // Its Variant form is the four anchors x1, y1, x2, y2 the gravity places the widget by.
    WIDGET_PROPERTY(rect, "rect", &QVWidget::setRect, &QVWidget::getRect);
    rect.addHints(0x50);
    rect.setToVariantHook(&rectToVariant);
    rect.setFromVariantHook(&rectFromVariant);
    table.addProperty(&describe(rect, "Rect",
                                "Widget rect, relative to the parent. Skin may paint outside this rect (e.g. "
                                "shadows)."));
}

#undef FLAG_PROPERTY
#undef WIDGET_PROPERTY

} // namespace qv
