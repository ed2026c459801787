#pragma once
// ShellProbe: the test shell's own widget (never in a deliverable). It is
// focusable, its value counts its Click events, its text collects the
// characters it receives, and each change raises Changed. It stands in for
// buttons and edit fields in the driver's end-to-end tests.
#include "ui/core/widget.h"

namespace qv {

class WidgetFactoryRegistry;

class ShellProbe : public QVWidget {
    QVOBJECT(ShellProbe, QVWidget)
public:
    ShellProbe();
    bool onEvent(WidgetEvent& event) override;
    int32_t getValue() const override { return clicks_; }
    jx::ImmutableString getText() const override { return text_; }
    // Stands in for an edit field: it takes the keyboard's characters.
    bool acceptsTextInput() const override { return true; }
    void setText(const jx::ImmutableString& text) override;

private:
    void raiseChanged();
    int32_t clicks_ = 0;
    jx::ImmutableString text_;
};

void registerShellWidgets(WidgetFactoryRegistry& registry);

} // namespace qv
