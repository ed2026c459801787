#pragma once
// QVHexColorEditField: a one-line field that shows a colour as hex text
// ("#RRGGBB" or "#RRGGBBAA") and takes typed hex text back as the colour.
// Enter commits (text that does not parse stays as typed), leaving the
// field commits and restores the stored colour's text on failure, and the
// "close" shortcut undoes the typing. A commit that changes the colour
// sends one final Changed event; the setters and the typing itself send
// none.
#include <cstddef>
#include <cstdint>

#include "base/color.h"
#include "ui/text/edit_field.h"

namespace qv {

class PropertyTable;

// "#%02X%02X%02X%02X" (or without alpha, or lowercase) into a buffer of at
// least 16 bytes; the length written.
int32_t formatHexColorText(char* out, size_t capacity, jx::Color colour, bool showAlpha, bool uppercase);

class QVHexColorEditField : public QVEditFieldCustom {
    QVOBJECT(QVHexColorEditField, QVEditFieldCustom)

public:
    QVHexColorEditField();
    ~QVHexColorEditField() override = default;

    // ---- widget operations ----
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onFocusChanged(bool focused, int32_t reason) override;
    void onInflate(const ResourceNode* node) override;

    void setColor(jx::Color colour);
    jx::Color getColor() const { return colour; }
    void setShowAlpha(bool on);
    bool getShowAlpha() const { return showAlpha; }
    void setUppercase(bool on);
    bool getUppercase() const { return uppercase; }

    // Takes the text as the colour; text that does not parse is replaced
    // by the stored colour's text only when reformatOnFailure is set.
    void commitText(bool reformatOnFailure);
    // Writes the stored colour's text without sending an event.
    void formatText();

    jx::Color colour = jx::Color(0, 0, 0, 255);
    bool uppercase = true;
    bool showAlpha = true;
    bool sendingChange = false;
};

// The hex field's table: a copy of QVWidget's (not the edit field's).
PropertyTable* hexColorEditFieldPropertyTable();

} // namespace qv
