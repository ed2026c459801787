#include "tools/gui_shell/shell_probe.h"

#include <string>

#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"

namespace qv {

ShellProbe::ShellProbe() {
    flags |= kFocusable;
}

void ShellProbe::setText(const jx::ImmutableString& text) {
    text_ = text;
    raiseChanged();
}

void ShellProbe::raiseChanged() {
    WidgetEvent changed(kEventChanged);
    changed.target = this;
    invokeEvent(this, changed);
}

bool ShellProbe::onEvent(WidgetEvent& event) {
    if (event.target != this) return QVWidget::onEvent(event);
    if (event.type == kEventClick) {
        ++clicks_;
        raiseChanged();
        return true;
    }
    if (event.type == kEventKeyChar && event.codePoint > 0) {
        std::string text(text_.data(), text_.length());
        const uint32_t c = uint32_t(event.codePoint);
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += char(0xE0 | (c >> 12));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        } else {
            text += char(0xF0 | (c >> 18));
            text += char(0x80 | ((c >> 12) & 0x3F));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        }
        setText(jx::ImmutableString(text));
        return true;
    }
    return QVWidget::onEvent(event);
}

void registerShellWidgets(WidgetFactoryRegistry& registry) {
    if (!registry.findFactory("ShellProbe")) registry.registerClass<ShellProbe>("ShellProbe", 0);
}

} // namespace qv
