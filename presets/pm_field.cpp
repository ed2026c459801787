#include "presets/pm_field.h"

#include "ui/core/widget_event.h"

namespace qva {

using namespace qv;

bool PmField::onEvent(WidgetEvent& event) {
    if (event.type == kEventKeyDown && event.key == key::kEsc && onEscape) {
        onEscape(event);
        return true;
    }
    // A form's field: Tab and Shift+Tab move on from a multi-line one too
    // (the focus keys answer them), and no tab character is typed.
    if (getMultiline() && !(event.modifiers & (kModCtrl | kModAlt))) {
        if (event.type == kEventKeyDown && event.key == key::kTab) return false;
        if (event.type == kEventKeyChar && event.codePoint == '\t') return true;
    }
    if (event.type == kEventKeyDown && event.key == key::kEnter) {
        if (!getMultiline()) {
            if (onCommit) onCommit();
            return true;
        }
        // The document breaks the line before it asks its Enter hook, so a
        // committing multi-line field answers Enter here, ahead of it.
        if (onCommit && !(event.modifiers & (kModCtrl | kModAlt))) return onEnter();
    }
    return QVEditField::onEvent(event);
}

bool PmField::onEnter() {
    if (!onCommit) return false;
    onCommit();
    return true;
}

void PmField::onFocusChanged(bool focused, int32_t reason) {
    QVEditField::onFocusChanged(focused, reason);
    if (!focused && commitOnFocusLoss && onCommit) onCommit();
}

} // namespace qva
