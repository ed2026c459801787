#pragma once
// PageKeyInput: the "Keyboard" page of the debug window. From its
// construction to its end it writes one line for every key-down, key-up
// and character event of the UI context, wherever it is typed, and shows
// the modifiers of the last key event on four display-only buttons.
#include <cstdint>
#include <string_view>

#include "base/logger.h"
#include "base/slot.h"
#include "ui/core/base_window.h"

namespace qv {

class QVButton;
class QVLogWidget;

// The name of a framework key code, always 13 characters, padded with
// blanks; "UNDEFINED    " for 0 and the codes the table does not name.
std::string_view keyCodeName(uint32_t code);

class PageKeyInput : public QVWindowPanel {
    QVOBJECT(PageKeyInput, QVWindowPanel)

public:
    PageKeyInput();
    ~PageKeyInput() override;

    bool onEvent(WidgetEvent& event) override;

    // The event hook's callback; never changes `handled`.
    void onWidgetEvent(QVWidget* widget, const WidgetEvent& event, bool& handled);

    jx::Slot<QVWidget*, const WidgetEvent&, bool&> eventSlot;
    jx::Logger logger;
    jx::LogSinkMemory sink;
    QVButton* altButton = nullptr;
    QVButton* shiftButton = nullptr;
    QVButton* ctrlButton = nullptr;
    QVButton* metaButton = nullptr;
    QVLogWidget* log = nullptr;
};

const char* keyboardPageLayoutText();

} // namespace qv
