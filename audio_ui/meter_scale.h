#pragma once
// QVMeterScale, a strip of decibel labels to sit beside a level meter, and
// QVNeedleMeter, an analogue needle instrument with a printed dial, a
// caption and a unit, configured by resource-text attributes.
//
// Colours, custom properties of the style looked up by id:
//   "--meter-scale-tick", "--meter-scale-label";
//   "--needle-meter-face", "--needle-meter-border", "--needle-meter-tick",
//   "--needle-meter-text", "--needle-meter-needle", "--needle-meter-pivot".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio_ui/meter_support.h"
#include "ui/core/widget.h"

namespace qv {

struct MeterScale {
    std::function<float(float)> position;
    std::function<std::string(float)> label;
    std::function<void(float)> lengthChanged;
    float x = 0, y = 0, width = 0, height = 0;
    std::vector<float> ticks{-60, -48, -36, -24, -12, 0};
    KitFont font;
    float leftMargin = 0, rightMargin = 0, usableLength = 0;
    bool geometryDirty = true, labelsDirty = true;
    std::vector<std::string> labels;
    std::vector<float> labelWidths;
    uint32_t tickColour = 0xFFFFFFFFu, labelColour = 0xFFFFFFFFu;

    static float defaultPosition(const MeterScale& s, float v);
    static std::string defaultLabel(float v);
    float positionOf(float v) const { return position ? position(v) : defaultPosition(*this, v); }
    // Label texts and widths (0 without a font); sets geometry dirty.
    void rebuildLabels();
    // Margins and usable length; tells the length callback when it changed.
    void updateGeometry();
    // The x of a tick's centre.
    float tickX(size_t i) const { return x + leftMargin + positionOf(ticks[i]) * usableLength; }
    void paint(DrawList& list) const;
};

class QVMeterScale : public QVWidget {
    QVOBJECT(QVMeterScale, QVWidget)

public:
    QVMeterScale();
    void onResized(WidgetSize oldSize) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    // The value truncated to an integer in decimal.
    static std::string labelOf(float v);

    MeterScale scale;

private:
    KitStyleCache cache_;
};

// One stroke of the needle meter's dial: a line along the angle of a value
// from inner x L to outer x L from the pivot.
struct DialTick {
    float value;
    float inner, outer, width;
    bool major;
};

struct NeedleMeterState {
    float x = 0, y = 0, width = 0, height = 0;
    float minimum = 0, maximum = 20;
    float target = 0, displayed = 0;
    float riseTime = 120, fallTime = 380;
    float startAngle = -38, endAngle = 38;
    int32_t minorTicks = 1;
    bool reversed = false;
    std::vector<float> majorTicks{0, 4, 8, 12, 16, 20};
    std::string label, unit;
    KitFont font;
    float fontSize = 11;
    float pivotFactor = 1.06f, needleFactor = 0.92f;
    float unitPosition = 0.44f, labelPosition = 0.6f;
    uint32_t face = 0xFF12100Eu, border = 0xFF000000u, tick = 0xFFD8D2C4u;
    uint32_t text = 0xFFD8D2C4u, needle = 0xFFF2EDE2u, pivot = 0xFF2A2724u;
    double lastUpdateTime = -1;
    float lastPaintedValue = 0;

    // Radians; 0 straight up, positive to the right.
    float valueToAngle(float v) const;
    // Moves the needle to the time (seconds); answers whether it still moves.
    bool step(double now);
    // The dial's strokes in drawing order.
    std::vector<DialTick> dial() const;
    // The number printed at a major tick.
    static std::string tickText(float v);
    void paint(DrawList& list) const;
};

class QVNeedleMeter : public QVWidget {
    QVOBJECT(QVNeedleMeter, QVWidget)

public:
    QVNeedleMeter() = default;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    // A NaN changes nothing.
    void setValueDouble(double value) override;
    double getValueDouble() const override { return state.target; }
    void onResized(WidgetSize oldSize) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onInflate(const ResourceNode* info) override;

    NeedleMeterState state;

private:
    KitStyleCache cache_;
};

} // namespace qv
