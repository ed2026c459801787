#pragma once
// The inspector's property editors for single values: a check box or a
// switch for Bool, text fields for String and Id, number fields for Int and
// Float, a drop-down for Enum and a check box per flag of a flag set. Each
// holds its editing widget as a member and writes on the widget's Changed
// event with that event's change reason.
#include <cstdint>

#include "devtools/inspector/enum_item_source.h"
#include "devtools/inspector/property_editor_base.h"
#include "ui/editors/number_edit.h"
#include "ui/menus/combo_box.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/switch.h"

namespace qv {

// The two Bool editors share one behaviour over their widget.
template <class WidgetT> class PropertyEditorBoolT : public PropertyEditorMappedBaseT<bool> {
public:
    PropertyEditorBoolT();
    ~PropertyEditorBoolT() override;
    bool onEvent(WidgetEvent& event) override;
    void refresh() override;

    WidgetT control;
};

class PropertyEditorBoolCheckbox : public PropertyEditorBoolT<QVCheckBox> {
    QVOBJECT(PropertyEditorBoolCheckbox, PropertyEditorMappedBaseT<bool>)
};

class PropertyEditorBoolToggleSwitch : public PropertyEditorBoolT<QVSwitch> {
    QVOBJECT(PropertyEditorBoolToggleSwitch, PropertyEditorMappedBaseT<bool>)
};

// The String and Id editors: one text field.
template <class T> class PropertyEditorTextFieldT : public PropertyEditorMappedBaseT<T> {
public:
    PropertyEditorTextFieldT();
    ~PropertyEditorTextFieldT() override;

    QVEditField field;
};

class PropertyEditorString : public PropertyEditorTextFieldT<jx::ImmutableString> {
    QVOBJECT(PropertyEditorString, PropertyEditorMappedBaseT<jx::ImmutableString>)

public:
    bool onEvent(WidgetEvent& event) override;
    void refresh() override;
};

class PropertyEditorId : public PropertyEditorTextFieldT<QVID> {
    QVOBJECT(PropertyEditorId, PropertyEditorMappedBaseT<QVID>)

public:
    bool onEvent(WidgetEvent& event) override;
    void refresh() override;
};

// The two number editors share one behaviour on int and double values.
template <class T, class FieldT> class PropertyEditorNumberT : public PropertyEditorMappedBaseT<T> {
public:
    PropertyEditorNumberT();
    ~PropertyEditorNumberT() override;
    bool onEvent(WidgetEvent& event) override;
    void configure() override;
    void refresh() override;

    FieldT field;
};

class PropertyEditorInteger : public PropertyEditorNumberT<int32_t, QVNumberEditInt> {
    QVOBJECT(PropertyEditorInteger, PropertyEditorMappedBaseT<int32_t>)
};

class PropertyEditorFloatingPoint : public PropertyEditorNumberT<double, QVNumberEditFloat> {
    QVOBJECT(PropertyEditorFloatingPoint, PropertyEditorMappedBaseT<double>)
};

class PropertyEditorEnumDropdown : public PropertyEditorEnumBase {
    QVOBJECT(PropertyEditorEnumDropdown, PropertyEditorEnumBase)

public:
    PropertyEditorEnumDropdown();
    ~PropertyEditorEnumDropdown() override;
    bool onEvent(WidgetEvent& event) override;
    void configure() override;
    void refresh() override;

    QVComboBox combo;
    // Declared after the combo box: it goes first and detaches its viewer.
    ItemSourceEnumV entries;
};

class PropertyEditorFlagItemCheckbox : public PropertyEditorFlagItemBase {
    QVOBJECT(PropertyEditorFlagItemCheckbox, PropertyEditorFlagItemBase)

public:
    PropertyEditorFlagItemCheckbox();
    ~PropertyEditorFlagItemCheckbox() override;
    bool onEvent(WidgetEvent& event) override;
    void refresh() override;
    // The bits of the entry the row's flag index names; none without one.
    std::optional<int64_t> entryBits() const;

    QVCheckBox check;
};

} // namespace qv
