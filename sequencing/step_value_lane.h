#pragma once
// QVStepValueLane: a strip under a step grid showing one value of every
// step in one row as a vertical bar, drawn with the pointer. The value is
// described by a StepValueChannel; the lane follows a QVStepGrid's model,
// columns, current row and play column. The owner sets the grid.
#include <cstddef>
#include <cstdint>

#include "base/function.h"
#include "base/immutable_string.h"
#include "sequencing/model/step_edit_model.h"
#include "ui/core/widget.h"
#include "ui/core/widget_listener.h"

namespace qv {

class QVStepGrid;

struct StepValueChannel {
    jx::ImmutableString name;
    int32_t minimum = 0;
    int32_t maximum = 127;
    bool allowNone = false; // a bottom zone sets "no value" (-1)
    jx::Function<int(const seq::EditStep&)> getter;
    jx::Function<void(seq::StepEditModel&, int32_t, int32_t, int32_t)> setter;
    jx::Function<bool(int32_t)> rowFilter;
    jx::Function<void(int32_t, char*, size_t)> formatter;

    // "Velocity", 1 .. 127, written through setVelocity (0 and below ignored).
    static StepValueChannel velocity();
};

class QVStepValueLane : public QVWidget {
    QVOBJECT(QVStepValueLane, QVWidget)

public:
    QVStepValueLane();
    ~QVStepValueLane() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onCaptureChanged(bool captured) override;

    // ---- owner interface ----
    // The grid followed (not owned; forgotten when it is deleted).
    void setGrid(QVStepGrid* grid);
    QVStepGrid* grid() const;
    void setLaneRow(int32_t row) { laneRow = row; }
    void setChannel(StepValueChannel channel) { channel_ = std::move(channel); }
    const StepValueChannel& channel() const { return channel_; }
    void setOnChanged(jx::Function<void()> f) { onChanged_ = std::move(f); }

    // The row edited: laneRow, or the grid's current row when negative.
    int32_t row() const;
    bool editing() const { return editing_; }
    int32_t readoutColumn() const { return readoutColumn_; }
    int32_t readoutValue() const { return readoutValue_; }
    // The readout text of a value.
    jx::ImmutableString readoutText(int32_t value) const;

    uint32_t backgroundColor = 0xff2b2b2bu;
    uint32_t dividerColor = 0xff222222u;
    uint32_t barColor = 0xffb4b4b4u;
    uint32_t selectedBarColor = 0xfff2f2f2u;
    uint32_t noneColor = 0xff808080u;
    uint32_t noneZoneColor = 0x30000000u;
    uint32_t textColor = 0xffe0e0e0u;
    uint32_t playColumnColor = 0x1cffffffu;
    float barInset = 3.0f; // design pixels
    float noneZoneFraction = 0.18f;
    int32_t laneRow = -1;

private:
    struct Frame {
        float s = 1;
        float t = 2;
        float bottom = 0;
        int32_t dx = 0;
    };
    Frame frame() const;
    void editAt(int32_t x, int32_t y, bool alt);
    void endEdit();
    seq::StepEditModel* model() const;

    jx::Function<void()> onChanged_;
    StepValueChannel channel_ = StepValueChannel::velocity();
    WidgetSafePtrT<QVWidget> grid_;
    bool editing_ = false;
    int32_t lastEditedColumn_ = -1;
    int32_t readoutColumn_ = -1;
    int32_t readoutValue_ = 0;
};

} // namespace qv
