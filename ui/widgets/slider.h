#pragma once
// QVSlider: a horizontal or vertical value slider. The widget is the track,
// its Range part the filled side up to the thumb, its Thumb the draggable
// knob. The value is a double in [minimum, maximum] mapped to the track by a
// power curve that may straddle zero; drags (fine with Ctrl), a press that
// jumps the thumb, the wheel and the arrow keys change it, and Changed
// events say whether the gesture is still under way.
#include <cstdint>

#include "base/range.h"
#include "ui/core/widget.h"

namespace qv {

// The in-progress byte of a Changed event: set while a drag or key gesture
// still changes the value.
inline bool isChangeInProgress(const WidgetEvent& event) {
    return event.repeat != 0;
}

class QVSlider : public QVWidget {
    QVOBJECT(QVSlider, QVWidget)

public:
    class Range : public QVWidget {
        QVOBJECT(Range, QVWidget)

    public:
        QVID getCssTypeId(QVID& out) override;
        jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    };
    class Thumb : public QVWidget {
        QVOBJECT(Thumb, QVWidget)

    public:
        QVID getCssTypeId(QVID& out) override;
        jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
        void onCaptureChanged(bool captured) override;
    };

    // slider flags
    enum : uint8_t { kDragDirect = 1, kWheel = 2, kMouseLock = 4, kChangePending = 8 };
    // The state the Enter key toggles for key editing.
    static constexpr uint32_t kStateKeyEditing = 0x40000;

    QVSlider();
    ~QVSlider() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onResized(WidgetSize oldSize) override;
    void onFocusChanged(bool focused, int32_t reason) override;
    // The slider moved under a held thumb: the drag goes on from the same
    // grab point.
    void onMoved(WidgetPoint oldPosition) override;
    void onInflate(const ResourceNode* node) override;
    void setAxis(int32_t axis) override;
    int32_t getAxis() const override { return axis_; }
    void setValue(int32_t value) override { setValue(double(value), false); }
    int32_t getValue() const override { return int32_t(value_); }
    void setValueDouble(double value) override { setValue(value, false); }
    double getValueDouble() const override { return value_; }

    // Clamps; when it differs, stores it, places the parts and sends Changed
    // with the in-progress byte. A NaN is ignored.
    void setValue(double value, bool inProgress);
    // The smaller given value is the minimum, the second the maximum (a
    // maximum below the minimum gives a zero-width range at the maximum);
    // the value is set again. NaN bounds are ignored.
    void setRange(const jx::RangeD& range);
    jx::RangeD getRange() const { return {minimum_, maximum_}; }
    // Refused (the power stays) unless finite and above 0.
    void setPower(double power);
    double getPower() const { return power_; }
    void setDragDirect(bool on) { setFlag(kDragDirect, on); }
    bool getDragDirect() const { return sliderFlags & kDragDirect; }
    void setWheel(bool on) { setFlag(kWheel, on); }
    bool getWheel() const { return sliderFlags & kWheel; }
    // Switched off during a drag, the pointer lock ends at once.
    void setMouseLock(bool on);
    bool getMouseLock() const { return sliderFlags & kMouseLock; }
    void setDragSpeed(double normal, double fine) { dragSpeed[0] = normal, dragSpeed[1] = fine; }

    double valueToPosition(double value) const;
    double positionToValue(double position) const;
    // The wheel amounts move the position by 0.01 a step; true when the value changed.
    bool applyWheelDelta(float dx, float dy);
    void placeParts();

    Range range;
    Thumb thumb;
    double dragSpeed[2] = {1.0, 0.05};
    uint8_t sliderFlags = 0;

private:
    void setFlag(uint8_t bit, bool on) { sliderFlags = on ? (sliderFlags | bit) : (sliderFlags & ~bit); }
    double zeroPoint() const;
    // The thumb's length along the axis and the travel (content length less it).
    int32_t thumbLength() const;
    int32_t travel() const;
    bool onPress(WidgetEvent& event);
    bool onDrag(WidgetEvent& event);
    bool thumbUsable() const { return thumb.getVisibility() == kVisible && thumb.opacity > 0; }
    bool thumbHoldsPointer(const WidgetEvent& event) const;
    void animateThumbFrom(const jx::Rect& old);
    void placeThumb(const jx::Rect& inMargins);
    int32_t trackThickness(int32_t crossSize) const;
    // Locks the pointer to the slider's viewport, or ends the lock.
    void setPointerLock(bool locked);
    bool onKey(WidgetEvent& event);
    void closePendingChange();
    double value_ = 0.0;
    double minimum_ = 0.0;
    double maximum_ = 1.0;
    double power_ = 1.0;
    int32_t axis_ = 0;
};

} // namespace qv

namespace qv {
PropertyTable* sliderPropertyTable();
} // namespace qv
