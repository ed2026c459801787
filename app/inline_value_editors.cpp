#include "app/inline_value_editors.h"

#include "ui/core/item_source.h"
#include "ui/editors/color_swatch.h"
#include "ui/editors/number_edit.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/check_box.h"

namespace qv {

namespace {

// An editor that names the type of the value it edits (2 double, 3 bool,
// 4 int), so that ItemSource::applyInlineEditor reads its value, not its
// text; it stays the editor class it derives from.
template <class Editor, uint32_t kValueType> class TypedEditor final : public Editor {
public:
    uint32_t getValueType(QVID) const override { return kValueType; }
};

template <class Edit, class T> QVWidget* numberEditor(T value) {
    auto *edit = new TypedEditor < Edit, Edit::kIsDouble ? jx::kVariantDouble : jx::kVariantInt > ;
    edit->setDraggable(false);
    if constexpr (Edit::kIsDouble)
        edit->setValueDouble(value);
    else
        edit->setValue(value);
    return edit;
}

} // namespace

QVWidget* makeInlineValueEditor(const jx::Variant& value) {
    switch (value.type()) {
    case jx::kVariantDouble:
        return numberEditor<QVNumberEditFloat>(value.getDouble());
    case jx::kVariantInt:
        return numberEditor<QVNumberEditInt>(value.getInt());
    case jx::kVariantBool: {
        auto* box = new TypedEditor<QVCheckBox, jx::kVariantBool>;
        box->setValue(value.getBool() ? 1 : 0);
        return box;
    }
    case jx::kVariantColor: {
        auto* button = new QVColorButton;
        button->setColor(value.getColor());
        return button;
    }
    default: {
        auto* field = new QVEditField;
        field->setFocusSelectAll(true);
        field->setText(value.getString());
        return field;
    }
    }
}

bool colorOfInlineEditor(QVWidget* editor, jx::Color& out) {
    auto* button = jx::typedObjectCast<QVColorButton>(editor);
    if (!button) return false;
    out = button->getColor();
    return true;
}

void installInlineValueEditors() {
    ItemSource::valueEditorFactory = &makeInlineValueEditor;
    ItemSource::colorOfEditor = &colorOfInlineEditor;
}

} // namespace qv
