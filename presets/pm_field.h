#pragma once
// PmField: the preset pieces' edit field. It turns Enter, Esc and the loss
// of the keyboard focus into its owner's callbacks: a single-line field
// never passes Enter on, a multi-line one with a commit callback commits on
// Enter instead of breaking the line (Ctrl+Enter stays with the document).
// Tab and Shift+Tab leave a multi-line field as they leave any field.
#include <functional>

#include "ui/text/edit_field.h"

namespace qva {

class PmField : public qv::QVEditField {
    QVOBJECT(PmField, qv::QVEditField)

public:
    bool onEvent(qv::WidgetEvent& event) override;
    void onFocusChanged(bool focused, int32_t reason) override;
    // The document's Enter hook (Enter without Ctrl in a multi-line field).
    bool onEnter() override;

    std::function<void()> onCommit;
    std::function<void(qv::WidgetEvent&)> onEscape;
    bool commitOnFocusLoss = false;
};

} // namespace qva
