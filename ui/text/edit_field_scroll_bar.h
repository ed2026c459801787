#pragma once
// The edit field's two inner scroll bars as the text library sees them: the
// standard widgets library owns the scroll bar widget and installs a maker
// at start-up (installStandardWidgetTypes). Without a maker a field has no
// bars and scrolls only through its keys, the wheel and drag selection.
#include <cstdint>

namespace qv {

class QVWidget;

class EditFieldScrollBarI {
public:
    virtual ~EditFieldScrollBarI() = default;
    // The bar itself, a child of the field; its axis, value, visibility and
    // preferred size are the widget's. A user's move reaches the field as a
    // Changed event whose target is this widget.
    virtual QVWidget& widget() = 0;
    // The range and the visible part of the content; the value is clamped into it.
    virtual void setLimits(double minimum, double maximum, double visible) = 0;
    virtual void setValue(double value) = 0;
    virtual double value() const = 0;
};

struct EditFieldScrollBarMakers {
    // A new bar on an axis (0 horizontal, 1 vertical), owned by the caller.
    EditFieldScrollBarI* (*make)(int32_t axis) = nullptr;
};
inline EditFieldScrollBarMakers& editFieldScrollBarMakers() {
    static EditFieldScrollBarMakers makers;
    return makers;
}

} // namespace qv
