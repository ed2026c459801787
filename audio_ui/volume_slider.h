#pragma once
// QVVolumeSlider, a vertical fader for a gain from -60 to +12 dB with a
// printed scale, and QVKnobControl, a plain rotary control over a range.
// Both report changes through a change callback their owner sets.
//
// Colours, custom properties of the style looked up by id:
//   "--volume-slider-track", "--volume-slider-major-tick", "--volume-slider-minor-tick",
//   "--volume-slider-label", "--volume-slider-thumb-body", "--volume-slider-thumb-shadow",
//   "--volume-slider-thumb-highlight", "--volume-slider-thumb-border", "--volume-slider-grip-line";
//   "--knob-control-arc", "--knob-control-inactive-arc", "--knob-control-track",
//   "--knob-control-rim", "--knob-control-pointer".
#include <cstdint>
#include <functional>

#include "audio_ui/meter_support.h"
#include "base/rect.h"
#include "ui/core/widget.h"

namespace qv {

// The fader law: position 0 (bottom) .. 1 (top) of a gain in dB, and back.
float faderPosition(float gain);
float faderGain(float position);

class QVVolumeSlider : public QVWidget {
    QVOBJECT(QVVolumeSlider, QVWidget)

public:
    using ChangeCallback = std::function<void(float)>;

    QVVolumeSlider() = default;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void calculatePreferredSize(PreferredSize& out, AvailableSize available) override;

    void setChangeCallback(ChangeCallback callback) { callback_ = std::move(callback); }
    float value() const { return value_; }
    bool dragging() const { return dragging_; }
    // In widget coordinates.
    jx::RectF thumbRect() const;
    float travel() const;
    // The y of the thumb centre for a gain.
    float tickY(float gain) const;

private:
    float design(float length) const { return getDpi().scaleLengthF(length); }
    void setGain(float gain);
    void refreshColours(const PaintProps& props);
    void paintScale(DrawList& d) const;
    void paintThumb(DrawList& d) const;

    ChangeCallback callback_;
    KitFont font_;
    float labelSize_ = 12;
    float value_ = 0;
    bool dragging_ = false;
    float dragOffset_ = 0;
    int32_t pressCount_ = 0;
    struct Colours {
        uint32_t track = 0, majorTick = 0, minorTick = 0, label = 0;
        uint32_t body = 0, shadow = 0, highlight = 0, border = 0, grip = 0;
    } colours_;
    KitStyleCache cache_;
};

class QVKnobControl : public QVWidget {
    QVOBJECT(QVKnobControl, QVWidget)

public:
    using ChangeCallback = std::function<void(float)>;

    QVKnobControl() = default;
    void setValueDouble(double value) override;
    double getValueDouble() const override { return value_; }
    void onResized(WidgetSize oldSize) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;

    void setChangeCallback(ChangeCallback callback) { callback_ = std::move(callback); }
    // Limited to the range again, stored with its angle, told to the callback.
    void applyValue(float value);
    void setRange(float minimum, float maximum);
    void setBipolar(bool on) { bipolar_ = on; }
    void setActive(bool on) { active_ = on; }
    float angle() const { return angle_; }
    float minimum() const { return minimum_; }
    float maximum() const { return maximum_; }

private:
    bool drag(WidgetEvent& event);
    void refreshColours(const PaintProps& props);

    ChangeCallback callback_;
    float x_ = 0, y_ = 0, radius_ = 16;
    float value_ = 0, minimum_ = 0, maximum_ = 1;
    float angle_ = -140;
    bool bipolar_ = false, active_ = true;
    uint32_t arc_ = 0xFF007FFFu, inactiveArc_ = 0x4DFFFFFFu, track_ = 0xB3808080u;
    uint32_t rim_ = 0x80FFFFFFu, pointer_ = 0xFFFFFFFFu;
    KitStyleCache cache_;
};

} // namespace qv
