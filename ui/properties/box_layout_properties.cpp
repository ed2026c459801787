/*
 * Builds the table through which a QVBoxLayout's settings can be read and written by key, on top
 * of the table for plain widgets. The installer at the end registers a function pointer, and the
 * first call through it creates and fills the table; later calls return the same one. A property
 * pairs a setter with a getter, either members of the box itself or, for enumerated settings, the
 * small converting functions below. The table is given pointers to the properties, so these are
 * static and live as long as it does.
 */
#include "ui/properties/box_layout_properties.h"

#include "ui/core/box_layout.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_types.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

namespace qv {

namespace {

constexpr const char* kOwner = "QVBoxLayout";

// The box keeps its enumerated settings as plain integers in the order of
// the enumerations; these accessors give the properties their enum types.
#define BOX_ENUM_ACCESSORS(Name, Enum)                                                                       \
    Enum get##Name(const QVBoxLayout* box) {                                                                 \
        return static_cast<Enum>(uint32_t(box->get##Name()));                                                \
    }                                                                                                        \
    void set##Name(QVBoxLayout* box, Enum value) {                                                           \
        box->set##Name(int32_t(value));                                                                      \
    }
// The first argument names the accessors and the second the type, which may differ: Overflow with
// LayoutOverflow makes getOverflow() and setOverflow(), which speak LayoutOverflow to the property
// and a plain integer to the box. The casts keep the number unchanged, so reordering an
// enumeration would change the meaning of a setting without a compile error.
BOX_ENUM_ACCESSORS(CrossAxisSize, CrossAxisSize)
BOX_ENUM_ACCESSORS(CrossAxisAlign, CrossAxisAlign)
BOX_ENUM_ACCESSORS(Overflow, LayoutOverflow)
BOX_ENUM_ACCESSORS(Distribution, LayoutDistribution)
BOX_ENUM_ACCESSORS(MainAxisAlign, MainAxisAlign)
BOX_ENUM_ACCESSORS(DragResize, LayoutGapDrag)
#undef BOX_ENUM_ACCESSORS

int32_t effectiveSpacing(const PropertyContext& context) {
    // The casts are not checked at run time, so the context must hold a QVBoxLayout or null. Null
    // comes through both casts as null and yields kUnsetLength.
    const auto* box = static_cast<const QVBoxLayout*>(static_cast<QVWidget*>(context.widget));
    return box ? box->getEffectiveSpacing() : kUnsetLength;
}

// Returns the same property with its concrete type kept, so a call can sit directly inside
// addProperty(&describe(...)).
template <class P> P& describe(P& property, const char* displayName, const char* description) {
    property.setDisplayName(jx::ImmutableString(displayName));
    property.setDescription(jx::ImmutableString(description));
    return property;
}

// Leaves the setter and getter types open, because some properties use member function pointers
// and others pointers to the free functions above.
template <class SetFuncT, class GetFuncT> using BoxProperty = PropertyDetailT<SetFuncT, GetFuncT>;

// Declares a static variable, because the table keeps being used after the filling lambda has
// returned. decltype takes the exact pointer types from the arguments, so an overloaded setter or
// getter could not be passed without a cast.
#define BOX_PROPERTY(var, key, setter, getter)                                                               \
    static BoxProperty<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter,     \
                                                               kOwner)

} // namespace

PropertyTable* boxLayoutPropertyTable() {
    // Being local, the table is created on the first call, and widgetPropertyTable() is called at
    // that moment to supply its parent.
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    // The guard keeps repeated calls from adding the properties again. The lambda needs no capture
    // to reach the table, since that is static.
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryNone);

        BOX_PROPERTY(spacing, "spacing", &QVBoxLayout::setSpacing, &QVBoxLayout::getSpacing);
        describe(spacing, "Spacing", "Spacing between child widgets. Uses skin spacing when set to default.");
        // The default is the unset marker, not a number of units. A box left at the default takes
        // its spacing from elsewhere, which the display getter below makes visible.
        spacing.setDefaultValue(kUnsetLength);
        spacing.addHints(0x10 | kHintDisplayForm);
        // Affects what is shown, not what is stored: with spacing unset, getSpacing() still
        // supplies the value while effectiveSpacing() supplies the number the layout really uses.
        spacing.setDisplayGetter(&effectiveSpacing);
        table.addProperty(&spacing);

        // The names here are the free functions made by the macro, not the box's members, so the
        // property carries the enumeration type instead of an integer.
        BOX_PROPERTY(crossSize, "cross-axis-size", &setCrossAxisSize, &getCrossAxisSize);
        table.addProperty(&describe(crossSize, "Cross-Axis Size", "Cross-axis sizing of child widgets."));

        BOX_PROPERTY(crossAlign, "cross-axis-align", &setCrossAxisAlign, &getCrossAxisAlign);
        table.addProperty(
            &describe(crossAlign, "Cross-Axis Align", "Cross-axis alignment of child widgets."));

        BOX_PROPERTY(overflow, "overflow", &setOverflow, &getOverflow);
        table.addProperty(
            &describe(overflow, "Overflow", "Behavior when children don't fit, even at minimum size."));

        // No conversion is needed for this setting, so the members of the box are passed directly.
        BOX_PROPERTY(fadeout, "overflow-fadeout", &QVBoxLayout::setOverflowFadeout,
                     &QVBoxLayout::getOverflowFadeout);
        table.addProperty(&describe(fadeout, "Paint Fadeout", "Paint a fadeout when content overflows."));

        BOX_PROPERTY(paintSpaces, "paint-spaces", &QVBoxLayout::setPaintSpaces, &QVBoxLayout::getPaintSpaces);
        table.addProperty(
            &describe(paintSpaces, "Paint Spaces", "Paint spaces between children using the skin element."));

        BOX_PROPERTY(distribution, "distribution", &setDistribution, &getDistribution);
        table.addProperty(
            &describe(distribution, "Distribution", "Main-axis size distribution mode for child widgets."));

        BOX_PROPERTY(mainAlign, "main-axis-align", &setMainAxisAlign, &getMainAxisAlign);
        table.addProperty(
            &describe(mainAlign, "Main-Axis Align", "Main-axis alignment when extra space is available."));

        BOX_PROPERTY(reverse, "reverse-order", &QVBoxLayout::setReverseOrder, &QVBoxLayout::getReverseOrder);
        table.addProperty(&describe(reverse, "Reverse Order", "Reverse the layout order."));

        BOX_PROPERTY(ignoreMain, "ignore-max-main", &QVBoxLayout::setIgnoreMaxMain,
                     &QVBoxLayout::getIgnoreMaxMain);
        table.addProperty(&describe(ignoreMain, "Ignore Max Main",
                                    "Report an unrestricted main-axis max preferred size instead of the "
                                    "combined max of the children."));

        BOX_PROPERTY(ignoreCross, "ignore-max-cross", &QVBoxLayout::setIgnoreMaxCross,
                     &QVBoxLayout::getIgnoreMaxCross);
        table.addProperty(&describe(ignoreCross, "Ignore Max Cross",
                                    "Report an unrestricted cross-axis max preferred size instead of the "
                                    "combined max of the children."));

        // Another converted setting: the property sees LayoutGapDrag, the box an integer.
        BOX_PROPERTY(dragResize, "drag-resize", &setDragResize, &getDragResize);
        table.addProperty(
            &describe(dragResize, "Gap Dragging", "Allow resizing children by dragging between them."));
    });
    return &table;
}

#undef BOX_PROPERTY

// Hands over the function rather than its result, so registering does not itself build the table.
// It has to run before a lookup can find the box's properties through this source.
void installBoxLayoutPropertyTable() {
    setBoxLayoutPropertyTableSource(&boxLayoutPropertyTable);
}

} // namespace qv
