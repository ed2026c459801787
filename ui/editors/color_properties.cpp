// The class tables of the colour widgets, each a copy of its base class's
// table with category 0 and its own properties appended once.
#include "ui/editors/color_picker.h"
#include "ui/editors/color_swatch.h"
#include "ui/editors/hex_color_edit.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"

namespace qv {

namespace {

// Builds the property tables that tie string keys to the colour widgets' setters and getters. Each
// table function copies its base class's table on the first call, fills the copy through
// TableFillOnce and returns the same pointer from then on, so the instances of a class share one
// table. The picker and the button use one filling template, as both have the same four accessor
// pairs, while the swatch and the hex field add their own. The getProperties overrides at the end
// hand out the table of each class.
#define COLOR_PROPERTY(var, key, setter, getter, owner)                                                      \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   owner)

// "color", "show-opacity", "show-hex", "hex-uppercase" of the picker and the button.
template <class W> void fillPickerOptions(PropertyTable& table, const char* owner, bool popup) {
    table.setCategory(PropertyTable::kCategoryNone);
    // The table receives the address of this object, so it has to be static: an automatic variable
    // would be gone once the function returns. Each W gets its own set of these statics, and owner
    // is read just once, when they are initialised.
    COLOR_PROPERTY(colour, "color", &W::setColor, &W::getColor, owner);
    table.addProperty(&describeProperty(colour, "Color", ""));
    COLOR_PROPERTY(opacity, "show-opacity", &W::setShowOpacity, &W::getShowOpacity, owner);
    // The popup flag changes only the help text: the button passes true because its options act on
    // the picker it opens, the picker passes false.
    table.addProperty(&describeProperty(opacity, "Show Opacity",
                                        popup ? "Show or hide the opacity slider in the popup picker."
                                              : "Show or hide the opacity slider."));
    COLOR_PROPERTY(hex, "show-hex", &W::setShowHex, &W::getShowHex, owner);
    table.addProperty(&describeProperty(hex, "Show Hex",
                                        popup ? "Show or hide the hex color edit field in the popup picker."
                                              : "Show or hide the hex color edit field."));
    COLOR_PROPERTY(upper, "hex-uppercase", &W::setHexUppercase, &W::getHexUppercase, owner);
    table.addProperty(
        &describeProperty(upper, "Hex Uppercase", "Use uppercase hex digits in the hex field."));
}

} // namespace

PropertyTable* colorButtonPropertyTable() {
    static PropertyTable table(buttonPropertyTable());
    static TableFillOnce filled;
    // The lambda needs no capture, since table has static storage.
    filled.run([] { fillPickerOptions<QVColorButton>(table, "QVColorButton", true); });
    return &table;
}

PropertyTable* colorPickerPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] { fillPickerOptions<QVColorPicker>(table, "QVColorPicker", false); });
    return &table;
}

PropertyTable* colorSwatchPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        using S = QVColorSwatch;
        constexpr const char* kOwner = "QVColorSwatch";
        table.setCategory(PropertyTable::kCategoryNone);
        COLOR_PROPERTY(colour, "color", &S::setColor, &S::getColor, kOwner);
        table.addProperty(&describeProperty(colour, "Color", ""));
        // The circle shape has no entry here; it is set through setCircle or the "shape" attribute
        // read in onInflate.
        COLOR_PROPERTY(editable, "editable", &S::setEditable, &S::getEditable, kOwner);
        table.addProperty(&describeProperty(editable, "Editable", ""));
    });
    return &table;
}

PropertyTable* hexColorEditFieldPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        using H = QVHexColorEditField;
        constexpr const char* kOwner = "QVHexColorEditField";
        table.setCategory(PropertyTable::kCategoryNone);
        COLOR_PROPERTY(colour, "color", &H::setColor, &H::getColor, kOwner);
        table.addProperty(&describeProperty(colour, "Color", ""));
        // The key is "uppercase" here but "hex-uppercase" on the picker and the button, so the two
        // are not interchangeable.
        COLOR_PROPERTY(upper, "uppercase", &H::setUppercase, &H::getUppercase, kOwner);
        table.addProperty(&describeProperty(upper, "Uppercase",
                                            "Format hex digits as uppercase (A-F) or lowercase (a-f)."));
        COLOR_PROPERTY(alpha, "show-alpha", &H::setShowAlpha, &H::getShowAlpha, kOwner);
        table.addProperty(&describeProperty(alpha, "Show Alpha", "Include alpha channel in the hex string."));
    });
    return &table;
}

#undef COLOR_PROPERTY

PropertyTable* QVColorButton::getProperties() {
    return colorButtonPropertyTable();
}

// Virtual, so a picker reached through a QVWidget pointer still yields the table with its own four
// entries.
PropertyTable* QVColorPicker::getProperties() {
    return colorPickerPropertyTable();
}

PropertyTable* QVColorSwatch::getProperties() {
    return colorSwatchPropertyTable();
}

PropertyTable* QVHexColorEditField::getProperties() {
    return hexColorEditFieldPropertyTable();
}

} // namespace qv
