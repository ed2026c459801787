/*
 * Draws a bar for each step in one row of an attached QVStepGrid and lets the pointer drag those
 * bars to new values. A StepValueChannel supplies the value: its getter feeds onPaint, and its
 * setter receives what editAt works out from the pointer. The lane holds no steps; it reaches the
 * model through the grid, and frame gives painting and editing the same scale and offsets, so bars
 * are drawn where they are hit. A press opens a model drag, moves edit within it, and endEdit
 * closes it on release, capture loss or a change of grid.
 */
#include "sequencing/step_value_lane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/draw_list.h"
#include "sequencing/step_grid.h"
#include "ui/core/widget_event.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {
constexpr int32_t kCenteredTop = 18;
} // namespace

StepValueChannel StepValueChannel::velocity() {
    StepValueChannel c;
    c.name = jx::ImmutableString("Velocity");
    c.minimum = 1;
    c.maximum = 127;
    c.getter = [](const seq::EditStep& s) { return int(s.velocity); };
    c.setter = [](seq::StepEditModel& m, int32_t column, int32_t row, int32_t value) {
        // The lane passes -1 for none, which is not a velocity, so it is ignored.
        if (value > 0) m.setVelocity(column, row, value);
    };
    return c;
}

QVStepValueLane::QVStepValueLane() = default;
QVStepValueLane::~QVStepValueLane() = default;

QVID QVStepValueLane::getCssTypeId(QVID& out) {
    out = QVID("QVStepValueLane");
    return out;
}

jx::ImmutableString& QVStepValueLane::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVStepValueLane");
    return out;
}

void QVStepValueLane::setGrid(QVStepGrid* grid) {
    // The edit must end while grid_ still holds the old grid, since endEdit finds the model with
    // the open drag through it.
    if (editing_) endEdit();
    grid_.set(grid);
    invalidate();
}

QVStepGrid* QVStepValueLane::grid() const {
    return static_cast<QVStepGrid*>(grid_.get());
}

seq::StepEditModel* QVStepValueLane::model() const {
    QVStepGrid* g = grid();
    return g ? g->model() : nullptr;
}

int32_t QVStepValueLane::row() const {
    if (laneRow >= 0) return laneRow;
    QVStepGrid* g = grid();
    return g ? g->currentRow : -1;
}

QVStepValueLane::Frame QVStepValueLane::frame() const {
    Frame f;
    const DpiScale d = getDpi();
    f.s = d.from ? float(d.to) / float(d.from) : 1.0f;
    f.t = std::floor(2 * f.s + 0.5f);
    const float h = float(rect.height);
    f.bottom = channel_.allowNone ? h - std::floor(h * noneZoneFraction + 0.5f) : h;
    QVStepGrid* g = grid();
    // Both rects are relative to the parent, so the offset is taken only between siblings: a grid
    // at x 60 and a lane at x 10 give 50, and an edge at 24 in the grid is drawn at 74 here.
    if (g && g->parent && g->parent == parent) f.dx = g->getRect().x - rect.x;
    return f;
}

jx::ImmutableString QVStepValueLane::readoutText(int32_t value) const {
    if (value < 0) return jx::ImmutableString("none");
    char buffer[48] = {};
    if (channel_.formatter)
        channel_.formatter(value, buffer, sizeof buffer);
    else
        std::snprintf(buffer, sizeof buffer, "%d", value);
    // Ends the text even if a custom formatter filled the whole buffer, which leaves at most 47
    // characters.
    buffer[sizeof buffer - 1] = 0;
    return jx::ImmutableString(buffer);
}

void QVStepValueLane::onPaint(DrawList& d, PaintProps&) {
    const float w = float(rect.width), h = float(rect.height);
    d.fillRect(0, 0, w, h, backgroundColor);
    QVStepGrid* g = grid();
    seq::StepEditModel* m = model();
    if (!g || !m) return;
    const Frame f = frame();
    const int32_t steps = m->stepCount();
    auto spanStart = [&](int32_t c) { return float(g->columnX(c) + f.dx); };
    if (g->playColumn >= 0 && g->playColumn < steps)
        d.fillRect(spanStart(g->playColumn), 0, spanStart(g->playColumn + 1) - spanStart(g->playColumn), h,
                   playColumnColor);
    for (int32_t c = 1; c < steps; ++c) d.fillRect(spanStart(c) - f.s / 2, 0, f.s, h, dividerColor);
    if (channel_.allowNone) {
        d.fillRect(0, f.bottom, w, h - f.bottom, noneZoneColor);
        d.fillRect(0, f.bottom, w, f.s, dividerColor);
    }
    const int32_t r = row();
    if (r < 0 || !channel_.getter || (channel_.rowFilter && !channel_.rowFilter(r))) return;
    const float inset = getDpi().scaleLengthF(barInset);
    for (const seq::EditStep& step : m->steps) {
        if (step.row != r || step.step < 0 || step.step >= steps) continue;
        const float left = spanStart(step.step) + inset, right = spanStart(step.step + 1) - inset;
        if (left >= right) continue;
        const int32_t v = channel_.getter(step);
        if (v < 0) {
            const float top = (channel_.allowNone ? (h + f.bottom) / 2 : f.bottom - 2 * f.s) - f.s;
            d.fillRect(left, top, right - left, 2 * f.s, noneColor);
            continue;
        }
        const float span = float(channel_.maximum - channel_.minimum);
        // Value 64 in the range 1 to 127 gives 63 / 126, half the height. A range of a single
        // value draws a full bar instead of dividing by zero.
        const float k = channel_.maximum > channel_.minimum ? float(v - channel_.minimum) / span : 1.0f;
        const float top = f.bottom - k * (f.bottom - f.t);
        // The minimum value would have no height, so a bar is at least one scaled pixel high.
        d.fillRect(left, top, right - left, std::max(f.bottom - top, f.s),
                   step.selected ? selectedBarColor : barColor);
    }
    if (editing_ && readoutColumn_ >= 0) {
        TextDrawParams text;
        text.initWithFontColorFlags(getFont(), textColor, kCenteredTop);
        const float centre = (spanStart(readoutColumn_) + spanStart(readoutColumn_ + 1)) / 2;
        drawText(d, text, centre, f.t, readoutText(readoutValue_).sv());
    }
}

void QVStepValueLane::editAt(int32_t x, int32_t y, bool alt) {
    seq::StepEditModel* m = model();
    QVStepGrid* g = grid();
    const int32_t r = row();
    if (!m || r < 0 || !channel_.setter || (channel_.rowFilter && !channel_.rowFilter(r))) return;
    const Frame f = frame();
    int32_t c = -1;
    for (int32_t i = 0; i < m->stepCount(); ++i)
        if (x >= g->columnX(i) + f.dx && x < g->columnX(i + 1) + f.dx) {
            c = i;
            break;
        }
    if (c < 0 || m->findStep(c, r) < 0) return;
    int32_t value = -1;
    // A value of -1 means none. Otherwise this inverts the bar height of onPaint and rounds to the
    // nearest: halfway up in the range 1 to 127 gives 1 + int(63.5) = 64.
    if (!(channel_.allowNone && (alt || float(y) >= f.bottom))) {
        float k = 1;
        if (f.t < f.bottom) k = std::clamp(1 - (float(y) - f.t) / (f.bottom - f.t), 0.0f, 1.0f);
        value = channel_.minimum + int32_t(k * float(channel_.maximum - channel_.minimum) + 0.5f);
    }
    int32_t lo = c, hi = c;
    if (lastEditedColumn_ >= 0 && lastEditedColumn_ != c) {
        lo = std::min(lastEditedColumn_, c);
        hi = std::max(lastEditedColumn_, c);
    }
    // Columns crossed since the last edit get the same value where they hold a step, so a fast
    // drag from column 3 to 6 also sets 4 and 5.
    for (int32_t i = lo; i <= hi; ++i)
        if (m->findStep(i, r) >= 0) channel_.setter(*m, i, r, value);
    lastEditedColumn_ = readoutColumn_ = c;
    readoutValue_ = value;
}

void QVStepValueLane::endEdit() {
    editing_ = false;
    readoutColumn_ = -1;
    if (seq::StepEditModel* m = model(); m && m->dragActive) m->endDrag();
    invalidate();
}

bool QVStepValueLane::onEvent(WidgetEvent& e) {
    seq::StepEditModel* m = model();
    if (!m) return false;
    switch (e.type) {
    case kEventMouseDown:
        if (e.target != this || e.button != 1) return false;
        m->beginDrag();
        editing_ = true;
        lastEditedColumn_ = -1;
        break;
    case kEventMouseMove:
        if (!editing_) return false;
        if (getCapturedWidget() != this) {
            endEdit();
            return false;
        }
        break;
    case kEventMouseUp:
        if (!editing_) return false;
        endEdit();
        return true;
    default:
        return false;
    }
    editAt(e.x, e.y, (e.modifiers & kModAlt) != 0);
    invalidate();
    // Clearing the flag here hides the change from the grid's own afterEvent, so the grid is
    // repainted directly and the lane's onChanged_ reports the edit.
    if (m->changed) {
        m->changed = 0;
        grid()->invalidate();
        if (onChanged_) onChanged_();
    }
    return true;
}

void QVStepValueLane::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    if (!captured && editing_) endEdit();
}

} // namespace qv
