/*
 * Keeps a stored colour and its hex text in step. The setters change the stored state and rewrite
 * the text through formatText, while typed text becomes the colour only in commitText, which Enter
 * and the loss of focus both call. sendingChange links commitText to onEvent: a Changed event
 * aimed at the field itself counts as handled and stops there, unless the flag says that a commit
 * is sending it.
 */
#include "ui/editors/hex_color_edit.h"

#include <cstdio>

#include "base/node_tree.h"
#include "ui/core/widget_context.h"
#include "ui/creation/widgets_reader.h"

namespace qv {

namespace {
const QVID kCloseShortcut("close");
} // namespace

int32_t formatHexColorText(char* out, size_t capacity, jx::Color c, bool showAlpha, bool uppercase) {
    if (capacity == 0) return 0;
    int n = 0;
    if (showAlpha)
        n = std::snprintf(out, capacity, uppercase ? "#%02X%02X%02X%02X" : "#%02x%02x%02x%02x", c.r, c.g, c.b,
                          c.a);
    else
        n = std::snprintf(out, capacity, uppercase ? "#%02X%02X%02X" : "#%02x%02x%02x", c.r, c.g, c.b);
    if (n < 0) return 0;
    // snprintf returns the length it wanted, not what fitted. With alpha the text has 9
    // characters, so a capacity of 8 gives n = 9 and the result is 7, the characters really
    // written before the terminator.
    return n < int(capacity) ? n : int(capacity) - 1;
}

QVHexColorEditField::QVHexColorEditField() {
    setFocusSelectAll(true);
    setEditType(kEditTypeText);
    colour = jx::Color(0, 0, 0, 255);
    formatText();
}

QVID QVHexColorEditField::getCssTypeId(QVID& out) {
    out = QVID("QVHexColorEditField");
    return out;
}

jx::ImmutableString& QVHexColorEditField::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVHexColorEditField");
    return out;
}

void QVHexColorEditField::setColor(jx::Color c) {
    if (c == colour) return;
    colour = c;
    formatText();
}

void QVHexColorEditField::setShowAlpha(bool on) {
    if (on == showAlpha) return;
    showAlpha = on;
    formatText();
}

void QVHexColorEditField::setUppercase(bool on) {
    if (on == uppercase) return;
    uppercase = on;
    formatText();
}

void QVHexColorEditField::formatText() {
    char text[16];
    formatHexColorText(text, sizeof text, colour, showAlpha, uppercase);
    WidgetBatchScope batch(this);
    setTextWithCaret(jx::ImmutableString(text), true);
}

void QVHexColorEditField::commitText(bool reformatOnFailure) {
    const jx::Color before = colour;
    const jx::ImmutableString text = getText();
    jx::Color parsed;
    if (jx::Color::tryParseHex(text.sv(), parsed)) {
        // While alpha is hidden, a typed alpha is dropped and the stored colour becomes opaque.
        if (!showAlpha) parsed.a = 255;
        colour = parsed;
        formatText();
    } else if (reformatOnFailure) {
        formatText();
    }
    // Compares with the colour held on entry, so retyping the same colour in another form rewrites
    // the text but sends nothing.
    if (colour == before) return;
    WidgetEvent changed(kEventChanged);
    changed.repeat = 0;
    sendingChange = true;
    // A handler of the event may delete this field, so the flag is cleared only if the field still
    // exists.
    WidgetSafePtrT<QVWidget> self(this);
    invokeEvent(this, changed);
    if (self) sendingChange = false;
}

bool QVHexColorEditField::onEvent(WidgetEvent& e) {
    // The edit field reports every text change; only a committed colour
    // leaves the field.
    if (e.type == kEventChanged && e.target == this) return !sendingChange;
    if (e.type == kEventKeyDown && e.key == key::kEnter) {
        commitText(false);
        return true;
    }
    if (e.type == kEventShortcut && e.refId == kCloseShortcut.value) {
        formatText();
        return true;
    }
    return QVEditFieldCustom::onEvent(e);
}

void QVHexColorEditField::onFocusChanged(bool focused, int32_t reason) {
    // commitText can run handlers that delete the field; the base class is called only if it
    // survived.
    WidgetSafePtrT<QVWidget> self(this);
    if (!focused) commitText(true);
    if (!self) return;
    QVEditFieldCustom::onFocusChanged(focused, reason);
}

void QVHexColorEditField::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode* node = info->node;
    jx::Logger& logger = *info->logger;
    setUppercase(node->readBool("uppercase", uppercase, logger));
    setShowAlpha(node->readBool("show-alpha", showAlpha, logger));
    const jx::ImmutableString text = node->readString("color", logger);
    if (!text.empty()) setColor(jx::Color::parseHex(text.sv()));
    QVWidget::onInflate(info);
}

} // namespace qv
