#pragma once
// QVKnob: the rotary value control. One double inside a range, changed by
// vertical drags (optionally with the pointer locked, optionally in steps),
// reset to a default by double-click or Ctrl-click, drawn procedurally in
// one of three looks. Every change is a Changed event to the knob itself.
#include <cstdint>
#include <memory>

#include "base/range.h"
#include "ui/core/widget.h"
#include "ui/properties/enum_types.h"

namespace qv {

// Colours (packed jx::Color) and arc width of the procedural looks.
struct KnobStyle {
    uint32_t bodyColor = 0xffcccccc;
    uint32_t ringColor = 0xff222222;
    uint32_t pointerColor = 0xff2a2a2a;
    uint32_t trackColor = 0xff3a3a3a;
    uint32_t valueColor = 0xffd0d0d0;
    // Arc width of looks 1 and 2 as a fraction of half the knob size.
    float trackWidth = 0.16f;
};

// The geometry of procedural look 0 for a content rectangle and position.
struct KnobDiscGeometry {
    bool drawn = false;
    float ringWidth = 0, radius = 0, cx = 0, cy = 0;
    float pointerFrom[2] = {0, 0}, pointerTo[2] = {0, 0};
    float pointerWidth = 0;
};
KnobDiscGeometry knobDiscGeometry(const jx::Rect& content, double position, float startAngle,
                                  float sweepAngle);

// The frame layout of a strip image: columns of square-ish frames that run
// down each column first.
struct KnobStripLayout {
    int32_t columns = 1, frameWidth = 1, frames = 1, rows = 1, frameHeight = 1;
    // The source rectangle of the frame for a position 0..1.
    jx::Rect frameRect(double position) const;
};
KnobStripLayout knobStripLayout(int32_t imageWidth, int32_t imageHeight, uint16_t stripFrames,
                                uint16_t stripColumns);

class QVKnobTooltip;

class QVKnob : public QVWidget {
    QVOBJECT(QVKnob, QVWidget)

public:
    // Maps a dragged value to the value actually set (snapping).
    struct CallbackFunction {
        virtual ~CallbackFunction() = default;
        virtual double operator()(double value) = 0;
        virtual std::unique_ptr<CallbackFunction> clone() const = 0;
    };
    using Formatter = void (*)(void* context, double value, char* buffer, int32_t size);
    using Mapping = double (*)(void* context, double value);

    QVKnob();
    ~QVKnob() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    bool onComputedStyleChanged(const css::ComputedStyle* style) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onScaleChanged(float oldScale) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    void onCaptureChanged(bool captured) override;
    void onRemovedFromParent(InvokeInfo info) override;
    void onInflate(const ResourceNode* node) override;
    void setValueDouble(double v) override;
    double getValueDouble() const override { return value_; }
    uint32_t getValueType(QVID) const override { return 2; }
    virtual jx::ImmutableString valueText() const;

    void setNormalizedValue(double p) { setValueDouble(fromNormalized(p)); }
    // Swaps a reversed pair (the caller's too), stores it, clamps the value.
    void setRange(jx::RangeD& range);
    void applyRange(const jx::RangeD& range) {
        jx::RangeD r = range;
        setRange(r);
    }
    jx::RangeD getRange() const { return {minimum_, maximum_}; }
    void setValueMapping(Mapping toNormalized, Mapping fromNormalized, void* context);
    void setFormatter(Formatter formatter, void* context);
    void setCallbackFunction(std::unique_ptr<CallbackFunction> function);
    void setStepCount(int32_t n);
    int32_t getStepCount() const { return stepCount_; }
    void setMouseLock(bool on);
    bool getMouseLock() const { return mouseLock_; }
    void setDragTooltip(bool on);
    bool getDragTooltip() const { return dragTooltip_; }
    void setSpeed(float s);
    float getSpeed() const { return speed_; }
    void setTooltipSide(TooltipSide side) { tooltipSide = side; }
    TooltipSide getTooltipSide() const { return tooltipSide; }
    void setStripFrames(int32_t n);
    int32_t getStripFrames() const { return stripFrames_; }
    void setStripColumns(int32_t n);
    int32_t getStripColumns() const { return stripColumns_; }
    void setProcedural(bool on);
    bool getProcedural() const { return procedural_; }
    void setProceduralStyle(const KnobStyle& style);
    const KnobStyle& getProceduralStyle() const { return style_; }
    void setAngles(float start, float sweep);
    float getStartAngle() const { return startAngle_; }
    float getSweepAngle() const { return sweepAngle_; }
    // Marks the lock of a mouse drag engaged at its first move (whose motion
    // still counts); true when it engaged the lock just now.
    bool engagePointerLock(const WidgetEvent& event);
    bool isLockEngaged() const { return lockEngaged_; }
    // The readout text for the current value: the formatter's or "%.3f".
    jx::ImmutableString readoutText() const;
    // Fills the readout with the value's text and places it; nothing without one.
    void updateTooltipText(QVKnobTooltip* readout);
    // The knob's readout shown by the tooltip manager, or null.
    QVKnobTooltip* currentReadout() const;

    double toNormalized() const;
    double fromNormalized(double p) const;
    void paintProcedural(DrawList& painter);
    // Strip mode: the frame layout of the style image, which fixes the
    // knob's size to one frame; kNoBackground is set exactly while the
    // style names an image.
    void updateStripLayout();
    void paintStrip(DrawList& painter);

    // Written directly by the parameter binder.
    double defaultValue = 0.0;
    bool resetsToDefault = false;
    int32_t proceduralKind = 0;
    TooltipSide tooltipSide = TooltipSide::Auto;
    jx::Rect tooltipAnchor{0, 0, 0, 0};
    double tooltipGap = 10.0;

private:
    bool onDrag(WidgetEvent& event);
    bool holdsCapture() const { return getCapturedWidget() == this; }
    void setPointerLock(bool locked);
    void releaseLockIfHeld();
    // Opens the readout on capture gain and closes it on capture loss.
    void showReadout(bool captured);
    void requestPointerAtCentre();
    float emphasis() const;

    std::unique_ptr<CallbackFunction> callbackFunction_;
    Formatter formatter_ = nullptr;
    void* formatterContext_ = nullptr;
    Mapping toNormalizedCallback_ = nullptr, fromNormalizedCallback_ = nullptr;
    void* mappingContext_ = nullptr;
    double minimum_ = 0.0, maximum_ = 1.0, value_ = 0.0;
    float speed_ = 1.0f;
    int32_t stepCount_ = 0;
    bool pendingReset_ = false;
    bool lockEngaged_ = false;
    bool lockHeld_ = false;
    bool mouseLock_ = true;
    bool dragTooltip_ = true;
    uint16_t stripFrames_ = 0, stripColumns_ = 1;
    bool procedural_ = false;
    KnobStyle style_;
    float startAngle_ = 130.0f, sweepAngle_ = 280.0f;
};

PropertyTable* knobPropertyTable();

} // namespace qv
