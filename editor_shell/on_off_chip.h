#pragma once
// OnOffChip: the toggle of a yes-or-no metadata field (the favourite) in
// the preset manager's details. Its caption says the state it shows: "ON"
// while on, "OFF" while off, whichever way the value changed (a click, or
// the details following the selection).
#include "ui/widgets/button.h"

namespace qv {

class OnOffChip : public QVButton {
    QVOBJECT(OnOffChip, QVButton)

public:
    OnOffChip() {
        setToggleMode(true);
        showState();
    }
    void setValue(int32_t value) override {
        QVButton::setValue(value);
        showState();
    }

private:
    void showState() { setText(jx::ImmutableString(getValue() ? "ON" : "OFF")); }
};

} // namespace qv
