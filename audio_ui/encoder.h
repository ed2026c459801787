#pragma once
// QVEncoder: an endless rotary encoder. A knob with no range of its own: a
// position counted in detents, turned by drags and the wheel in whole
// detents; the graphic shows the position modulo the detents per turn.
// Pressing it with the push modifiers works its push switch.
#include <cstdint>

#include "audio_ui/knob.h"

namespace qv {

class QVEncoder : public QVKnob {
    QVOBJECT(QVEncoder, QVKnob)

public:
    using StepHandler = void (*)(void* context, QVEncoder* encoder, int32_t detents);
    using PushHandler = void (*)(void* context, QVEncoder* encoder, bool pushed);

    QVEncoder();

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onCaptureChanged(bool captured) override;
    void onInflate(const ResourceNode* node) override;

    void setStepHandler(StepHandler handler, void* context) {
        stepHandler_ = handler;
        stepContext_ = context;
    }
    void setPushHandler(PushHandler handler, void* context) {
        pushHandler_ = handler;
        pushContext_ = context;
    }
    void advance(int32_t detents);
    void setPushed(bool pushed);
    bool isPushed() const { return pushed_ != 0; }
    int64_t getPosition() const { return position_; }
    void setDipsPerDetent(double dips) { dipsPerDetent_ = dips > 0.1 ? dips : 0.1; }
    double getDipsPerDetent() const { return dipsPerDetent_; }
    void setDetentsPerTurn(int32_t n);
    int32_t getDetentsPerTurn() const { return detentsPerTurn_; }
    void setPushModifiers(int32_t mods) { pushModifiers_ = mods; }
    int32_t getPushModifiers() const { return pushModifiers_; }

private:
    bool onEncoderDrag(WidgetEvent& event);
    bool onEncoderWheel(const WidgetEvent& event);
    void showPosition();

    StepHandler stepHandler_ = nullptr;
    void* stepContext_ = nullptr;
    PushHandler pushHandler_ = nullptr;
    void* pushContext_ = nullptr;
    double dipsPerDetent_ = 6.0;
    double dragRemainder_ = 0.0;
    double wheelRemainder_ = 0.0;
    int64_t position_ = 0;
    int32_t detentsPerTurn_ = 24;
    int32_t pushModifiers_ = kModAlt;
    uint8_t pushed_ = 0;
};

PropertyTable* encoderPropertyTable();

} // namespace qv
