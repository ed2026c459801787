#pragma once
// QVScrollBar: a track (the widget) with one thumb whose length shows the
// visible share of a range. Thumb drags, track clicks (a page step that
// repeats while held, or a jump to the pointer), the wheel and animated
// value changes move the value; Changed events say whether a drag is still
// under way. The thumb hides when nothing can scroll, when asked.
#include <cstdint>

#include "base/message_queue.h"
#include "ui/core/widget.h"

namespace qv {

class PropertyTable;

class QVScrollBar : public QVWidget, public MessageHandler {
    QVOBJECT(QVScrollBar, QVWidget)

public:
    class Thumb : public QVWidget {
        QVOBJECT(Thumb, QVWidget)

    public:
        QVID getCssTypeId(QVID& out) override;
        jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
        void onCaptureChanged(bool captured) override;
    };

    // bar flags
    enum : uint8_t {
        kTrackClickMask = 3,
        kWheel = 1u << 2,
        kHideFullThumb = 1u << 3,
        kAnimate = 1u << 4,
        kChangePending = 1u << 5,
        kTrackRepeat = 1u << 6,
        kValueAnimating = 1u << 7,
    };
    enum : int32_t { kPageJump = 0, kJumpToPosition = 1 };
    static constexpr uint32_t kStateKeyEditing = 0x40000;

    struct Metrics {
        double pixelsPerUnit = 0;
        jx::Rect thumbRect;
        int32_t trackLength = 0;
        int32_t thumbLength = 0;
    };

    QVScrollBar();
    ~QVScrollBar() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onCaptureChanged(bool captured) override;
    void onResized(WidgetSize oldSize) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onInflate(const ResourceNode* node) override;
    void setAxis(int32_t axis) override;
    int32_t getAxis() const override { return axis_; }
    void setValue(int32_t value) override { setValue(double(value), false); }
    int32_t getValue() const override;
    void setValueDouble(double value) override { setValue(value, false); }
    double getValueDouble() const override { return value_; }
    void onMessageReceived(Message& message) override;

    // The maximum is at least the minimum and the visible part not
    // negative; the value is set again (clamped) and the thumb placed.
    void setLimits(double minimum, double maximum, double visible);
    double getMinimum() const { return minimum_; }
    double getMaximum() const { return maximum_; }
    double getVisible() const { return visible_; }
    // Clamps; when it differs, stores it, places the thumb and sends
    // Changed with the from-drag flag as its in-progress byte.
    void setValue(double value, bool fromDrag);
    // As setValue, over the configured duration unless animation is off.
    void animateToValue(double value, bool fromDrag);
    Metrics thumbMetrics() const;
    void updateThumbLayout();

    void setTrackClickMode(int32_t mode) { barFlags = uint8_t((barFlags & ~kTrackClickMask) | (mode & 3)); }
    int32_t getTrackClickMode() const { return barFlags & kTrackClickMask; }
    void setWheel(bool on) { setFlag(kWheel, on); }
    bool getWheel() const { return barFlags & kWheel; }
    void setHideFullThumb(bool on);
    bool getHideFullThumb() const { return barFlags & kHideFullThumb; }
    void setAnimate(bool on) { setFlag(kAnimate, on); }
    bool getAnimate() const { return barFlags & kAnimate; }
    bool isValueAnimating() const { return barFlags & kValueAnimating; }

    Thumb thumb;
    uint8_t barFlags = 0;

private:
    friend class Thumb;
    void setFlag(uint8_t bit, bool on) { barFlags = on ? (barFlags | bit) : (barFlags & ~bit); }
    bool onTrackPress(const WidgetEvent& event);
    // The pointer's coordinate along the axis.
    int32_t along(WidgetPoint p) const { return axis_ == 0 ? p.x : p.y; }
    int32_t lineSize() const;
    double value_ = 0.0;
    double minimum_ = 0.0;
    double maximum_ = 0.0;
    double visible_ = 1.0;
    int32_t axis_ = 0;
};

PropertyTable* scrollBarPropertyTable();

} // namespace qv
