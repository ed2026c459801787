#pragma once
// QVSwitch: a sliding on/off switch. The switch draws the track, its "fill"
// part the filled side and its "thumb" the knob; clicks toggle it, the thumb
// drags, and the thumb slides to its end over 0.2 s.
#include <cstdint>

#include "ui/core/widget.h"

namespace qv {

class QVSwitch : public QVWidget {
    QVOBJECT(QVSwitch, QVWidget)

public:
    class Thumb : public QVWidget {
        QVOBJECT(Thumb, QVWidget)

    public:
        void onCaptureChanged(bool captured) override;
    };

    QVSwitch();
    ~QVSwitch() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onCaptureChanged(bool captured) override;
    void onResized(WidgetSize oldSize) override;
    void setValue(int32_t value) override;
    int32_t getValue() const override;
    void calculatePreferredSize(PreferredSize& out, AvailableSize available) override;
    // Reads its attributes without animating: a switch written on starts on.
    void onInflate(const ResourceNode* info) override;

    // Moves the thumb to the value's end: at once without animate, in an
    // instant scope or when it is there already; else as a 0.2 s slide.
    void updateThumbPosition(bool animate);
    // Places thumb and fill for the current position.
    void placeParts();

    QVWidget fill;
    Thumb thumb;
    float position = 0.0f;
    bool dragged = false;
};

} // namespace qv
