#pragma once
// QVRuler: a thin axis strip that draws ticks and value labels for a
// visible range of values (pixels, seconds, frequencies, optionally on a
// logarithmic frequency scale) and lets the user pan the range by dragging
// along it and zoom it by dragging across it. The owner gives it the full
// and visible ranges and hears of a drag's change by the Changed event the
// ruler sends to itself.
#include <cstdint>
#include <string_view>

#include "base/range.h"
#include "ui/core/widget.h"

namespace qv {

class PropertyTable;

enum class RulerType : int32_t { Pixels = 0, Time = 1, Frequency = 2, MidiNote = 3, Custom = 4 };

// Where painting goes: filled tick rectangles and label texts. The ruler's
// paint hands them to the draw list; tests record them.
class RulerOutput {
public:
    virtual ~RulerOutput() = default;
    virtual void tick(const jx::Rect& r, uint32_t colour) = 0;
    virtual void label(int32_t x, int32_t y, std::string_view text) = 0;
};

// The three tick kinds (minor, middle, major) of one paint.
struct RulerTickRecord {
    int32_t length[3] = {2, 3, 5};
    int32_t thickness = 1;
    uint32_t colour[3] = {0, 0, 0};
    jx::Rect area;
    int32_t axis = 0;
    bool atBottom = true;
    // The filled rectangle of a tick of a kind at a position along the ruler.
    jx::Rect rectAt(int32_t kind, double position) const;
};

// A time label: "[-]m:ss.mmm" of the value rounded to the step, with the
// milliseconds taken from the value rounded to whole milliseconds once.
void formatRulerTime(double value, double step, char* out, size_t size);

class QVRuler : public QVWidget {
    QVOBJECT(QVRuler, QVWidget)

public:
    QVRuler();

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onInflate(const ResourceNode* info) override;
    void setAxis(int32_t axis) override;
    int32_t getAxis() const override { return axis_; }

    // Both pairs are values, mapped through the internal scale.
    void setVisibleRange(jx::RangeD visible, jx::RangeD full);
    // Both pairs are internal values; clamp keeps the visible range inside
    // the full one.
    void setVisibleRangeClamped(jx::RangeD visible, jx::RangeD full, bool clamp);
    void setLogarithmic(bool on);
    bool getLogarithmic() const { return logarithmic_; }
    void setOverrideValues(uint32_t labelColour, uint32_t tickColour);
    void setType(RulerType type);
    RulerType getType() const { return type_; }
    void setTicksAtBottom(bool on);
    bool getTicksAtBottom() const { return ticksAtBottom_; }
    void setMaxZoom(double zoom) { maxZoom_ = zoom >= 1.0 ? zoom : 1.0; }
    double getMaxZoom() const { return maxZoom_; }
    void setDragZoom(bool on) { dragZoom_ = on; }
    bool getDragZoom() const { return dragZoom_; }
    void setDragPan(bool on) { dragPan_ = on; }
    bool getDragPan() const { return dragPan_; }
    // Internal values.
    jx::RangeD getVisibleRange() const { return visible_; }
    jx::RangeD getFullRange() const { return full_; }

    // The ticks and labels of the type for a content rectangle and tick
    // colour; paint runs it with the draw list (labels only with a font).
    void paintScale(const jx::Rect& area, uint32_t tickColour, RulerOutput& out, bool labels);
    // Extension points of the custom type; both draw nothing.
    virtual void paintCustomTicks(const RulerTickRecord& ticks, const jx::Rect& area);
    virtual void paintCustomLabels(DrawList& painter, const jx::Rect& area, const PaintProps& props);

private:
    double toInternal(double v) const;
    double fromInternal(double x) const;
    double scale() const;
    int32_t scaled(double designPx) const;
    RulerTickRecord makeTicks(const jx::Rect& area, uint32_t colour) const;
    void pixelTicks(const RulerTickRecord& t, RulerOutput& out) const;
    void pixelLabels(const jx::Rect& area, RulerOutput& out) const;
    void timeTicks(const RulerTickRecord& t, RulerOutput& out) const;
    void timeLabels(const jx::Rect& area, RulerOutput& out) const;
    void frequencyTicks(const RulerTickRecord& t, RulerOutput& out) const;
    void dragStep(WidgetPoint at, WidgetPoint moved);
    void storeVisible(jx::RangeD visible);

    jx::RangeD visible_{0, 0};
    jx::RangeD full_{0, 0};
    double maxZoom_ = 1.0;
    RulerType type_ = RulerType::Time;
    int32_t axis_ = 0;
    bool ticksAtBottom_ = true;
    bool logarithmic_ = false;
    bool dragZoom_ = true;
    bool dragPan_ = true;
    uint32_t labelOverride_ = 0x00FFFFFF;
    uint32_t tickOverride_ = 0x00FFFFFF;
};

PropertyTable* rulerPropertyTable();

} // namespace qv
