#pragma once
// QVHardwareKey: a momentary key standing in for a device's button. It
// reports press and release (sliding off the key releases it) with the
// modifiers; the owner can also show it as held without a pointer.
#include <cstdint>

#include "ui/core/widget.h"

namespace qv {

class QVHardwareKey : public QVWidget {
    QVOBJECT(QVHardwareKey, QVWidget)

public:
    using KeyHandler = void (*)(void* context, QVHardwareKey* key, bool press, uint32_t modifiers);

    QVHardwareKey() = default;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onCaptureChanged(bool captured) override;

    void setKeyHandler(KeyHandler handler, void* context) {
        handler_ = handler;
        context_ = context;
    }
    bool isPressed() const { return pressed_ != 0; }
    bool isHeld() const { return held_ != 0; }
    // Shows the key as active without a pointer.
    void setHeld(bool held);
    // The "active" state bit follows pressed or held.
    void updateActiveState();

private:
    // Stores a new state and tells the handler; false when nothing changed.
    bool setPressed(bool pressed, uint32_t modifiers);

    KeyHandler handler_ = nullptr;
    void* context_ = nullptr;
    uint8_t pressed_ = 0;
    uint8_t held_ = 0;
};

} // namespace qv
