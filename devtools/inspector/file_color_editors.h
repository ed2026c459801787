#pragma once
// The two property editors that combine two widgets: PropertyEditorFile (a
// path field with a "..." button inside it that opens the open-file
// dialog; the field takes dropped files) and PropertyEditorColor (a hex
// colour field beside a colour button).
#include <cstdint>

#include "devtools/inspector/property_editor_base.h"
#include "platform/file_dialog_request.h"
#include "ui/core/widget_listener.h"
#include "ui/editors/color_swatch.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/button.h"

namespace qv {

class PropertyEditorFile : public PropertyEditorMappedBaseT<jx::ImmutableString> {
    QVOBJECT(PropertyEditorFile, PropertyEditorMappedBaseT<jx::ImmutableString>)

public:
    PropertyEditorFile();
    ~PropertyEditorFile() override;
    bool onEvent(WidgetEvent& event) override;
    void refresh() override;
    // Writes a path the dialog delivered, normalised, and shows it.
    void takeChosenPath(const jx::ImmutableString& path);

    QVBoxLayout box{QVBoxLayout::kAxisX};
    QVEditField field;
    QVButton browse;
    // Ties open dialogs to the editor: their answers go with it.
    FileDialogOwnerList dialogOwner;

private:
    void openDialog();
    bool onDragEvent(WidgetEvent& event);
};

class PropertyEditorColor : public PropertyEditorMappedBaseT<jx::Color> {
    QVOBJECT(PropertyEditorColor, PropertyEditorMappedBaseT<jx::Color>)

public:
    PropertyEditorColor();
    ~PropertyEditorColor() override;
    bool onEvent(WidgetEvent& event) override;
    void refresh() override;
    // Whether the hex field holds the keyboard focus (the user is typing).
    bool isFieldFocused() const;

    QVBoxLayout box{QVBoxLayout::kAxisX};
    QVEditField field;
    QVColorButton button;

private:
    // The canonical text of a typed colour waits until focus leaves.
    class FieldFocusListener : public WidgetListener {
    public:
        explicit FieldFocusListener(PropertyEditorColor* editor) : editor_(editor) {}
        void onWidgetFocusChanged(QVWidget* widget, bool focused, int32_t reason) override;

    private:
        PropertyEditorColor* editor_;
    };
    void showCanonicalText();

    FieldFocusListener focusListener_{this};
    bool canonicalPending_ = false;
};

} // namespace qv
