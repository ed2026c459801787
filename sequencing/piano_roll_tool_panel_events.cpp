// The tool panel's input and painting.
#include <algorithm>
#include <cmath>

#include "render/draw_list.h"
#include "sequencing/piano_roll.h"
#include "sequencing/piano_roll_tool_panel.h"
#include "ui/core/widget_event.h"
#include "ui/text/text_draw.h"

namespace qv {

using namespace pianoroll;

namespace {
// The right and bottom edges are excluded: a rect at x 10 with width 5 is hit from 10 to 14. An
// empty rect is hit nowhere, so a button whose rect has no size cannot be pressed.
bool inside(const jx::Rect& r, int32_t x, int32_t y) {
    return r.width > 0 && r.height > 0 && x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}
// Replaces the top byte and keeps the three colour bytes, so the same palette colour can be drawn
// dimmer.
uint32_t withAlpha(uint32_t c, uint32_t a) {
    return (c & 0x00FFFFFFu) | (a << 24);
}
constexpr int32_t kLeft = 0x41, kCentre = 0x42, kRight = 0x44;
} // namespace

// Acts on events aimed at the panel itself, and on none once finished is set. A mouse press may
// start a panel move or a slider drag; later moves carry on whichever is active until the button
// is released.
bool QVPianoRollPanel::onEvent(WidgetEvent& e) {
    if (e.target != this || finished) return false;
    switch (e.type) {
    case kEventMouseDown:
        return onMouseDown(e);
    case kEventMouseUp:
        moving = 0, dragRow = -1;
        return true;
    case kEventMouseMove:
        if (moving) {
            jx::Rect r = rect;
            const jx::Rect& bounds = roll->rect;
            // Event positions are relative to the panel, so the distance from moveAnchor is how
            // far the panel must shift to keep the grabbed point under the pointer. With the panel
            // at 100, anchor 30 and pointer 45, it goes to 115. The outer max wins, so a panel
            // wider than the roll sits at 0.
            r.x = std::max(0, std::min(r.x + e.x - moveAnchor.x, bounds.width - r.width));
            r.y = std::max(0, std::min(r.y + e.y - moveAnchor.y, bounds.height - r.height));
            setRect(r);
            roll->invalidate();
        } else if (dragRow >= 0) {
            // A drag follows the pointer's x alone and stays with the pressed row even when the
            // pointer leaves it.
            setValue(dragRow, valueAtX(dragRow, e.x));
        }
        return true;
    case kEventWheel: {
        const int32_t row = rowAt(e.x, e.y);
        if (row < 0 || e.wheelY == 0) return false;
        const PanelRow& r = rows[row];
        // A slider takes 50 wheel steps from end to end: 2 each for a 0 to 100 range, 4 for -100
        // to 100. Other rows move by 1, and choices are not wrapped here as they are in pressRow.
        const float step = r.kind == kRowSlider ? (rowMaximum(row) - r.minimum) / 50 : 1.0f;
        setValue(row, values[row] + (e.wheelY < 0 ? step : -step));
        return true;
    }
    case kEventKeyDown:
        if (e.key == key::kEnter || e.key == key::kEsc) {
            // Enter closes with true and Esc with false, like the Accept and close buttons. The
            // comparison keeps a panel the roll no longer holds from closing its successor.
            if (roll->toolPanel == this) roll->closeToolPanel(e.key == key::kEnter);
            return true;
        }
        if (e.key == key::kSpace) {
            roll->runCommand(176);
            return true;
        }
        return false;
    case kEventClick:
    case kEventContextMenu:
        return true;
    default:
        return false;
    }
}

// The order of the tests matters. The close button is tried before the title strip, because the
// strip claims every remaining press in its height and starts a move.
bool QVPianoRollPanel::onMouseDown(const WidgetEvent& e) {
    setFocusedWidget(this, 2);
    const int32_t x = e.x, y = e.y;
    if (inside(buttonRect(kButtonClose), x, y)) {
        if (roll->toolPanel == this) roll->closeToolPanel(false);
    } else if (y >= 0 && y < dp(22)) {
        moving = 1;
        moveAnchor = {x, y};
    } else if (inside(buttonRect(kButtonReset), x, y)) {
        resetValues();
        // Kind 14 shows the values of existing notes, so its Reset puts the document back first
        // and then reloads the rows from it; in the other order the rows would show the edited
        // notes. Kind 15 resets its rows without applying them.
        if (kind == 14 && ownsEdit()) {
            roll->document->restoreBase();
            roll->document->finishEdit();
            loadNoteValues();
        }
        if (kind != 15) apply();
        invalidate();
    } else if (inside(buttonRect(kButtonAccept), x, y)) {
        if (roll->toolPanel == this) roll->closeToolPanel(true);
    } else if (seedRow() >= 0 && inside(buttonRect(kButtonSeed), x, y)) {
        const int32_t s = seedRow();
        const float next = values[s] + 1;
        // Steps the seed by one and starts again at 1 past the top: with a maximum of 9999, 9999
        // is followed by 1.
        setValue(s, next > rowMaximum(s) ? 1.0f : next);
    } else if (const int32_t row = rowAt(x, y); row >= 0) {
        pressRow(row, e);
    }
    return true;
}

void QVPianoRollPanel::pressRow(int32_t row, const WidgetEvent& e) {
    const PanelRow& r = rows[row];
    const float v = values[row];
    switch (r.kind) {
    case kRowSlider:
        // A double click or button 3 restores the default and leaves dragRow unset, so moving the
        // pointer afterwards does not change the value again.
        if (e.count == 2 || e.button == 3) {
            setValue(row, r.defaultValue);
        } else {
            dragRow = row;
            setValue(row, valueAtX(row, e.x));
        }
        break;
    case kRowSwitch:
        setValue(row, v > 0.5f ? 0.0f : 1.0f);
        break;
    case kRowChoice:
    case kRowInteger: {
        const jx::Rect rr = rowRect(row);
        // The same 0.46 split as in paintRow; change both together or the arrows drift away from
        // the areas that answer to them.
        const int32_t valueStart = rr.x + int32_t(double(rr.width) * 0.46);
        // Left of the value box's middle steps down, and that includes the label. For a row at x
        // 10 and width 200 the box runs from 102 to 210, so presses below 156 go down.
        const bool down = e.x < (valueStart + rr.x + rr.width) / 2 || e.button == 3;
        const float step = r.kind == kRowInteger && (e.modifiers & kModShift) ? 10.0f : 1.0f;
        float next = v + (down ? -step : step);
        const float hi = rowMaximum(row);
        if (r.kind == kRowChoice) {
            // Choices wrap at both ends: with seven texts, 6 steps up to 0 and 0 steps down to 6.
            // Integer rows pass the stepped value on as it is.
            if (next < r.minimum) next = hi;
            if (next > hi) next = r.minimum;
        }
        setValue(row, next);
        break;
    }
    default:
        break;
    }
}

void QVPianoRollPanel::paintRow(DrawList& d, TextDrawParams& text, int32_t i) {
    const Palette& p = roll->palette;
    const jx::Rect r = rowRect(i);
    const PanelRow& row = rows[i];
    const float cy = float(r.y) + r.height / 2.0f;
    text.flags = kLeft;
    text.colour = row.kind == kRowHeading ? withAlpha(p.ghostPanelText, 0xA0) : p.ghostPanelText;
    drawText(d, text, float(r.x), cy, row.label);
    // The text parameters are shared by the rows, and a heading dims the colour for its label, so
    // full colour is set again before the value is drawn.
    text.colour = p.ghostPanelText;
    const int32_t valueStart = r.x + int32_t(double(r.width) * 0.46);
    if (row.kind == kRowHeading) {
        d.fillRect(float(r.x), float(r.y + r.height - 2), float(r.width), 1, p.thumbColor);
    } else if (row.kind == kRowSwitch) {
        const int32_t s = dp(12);
        const jx::Rect box{r.x + r.width - 2 - s, int32_t(cy) - s / 2, s, s};
        d.strokeRectInt(box, p.ghostPanelText, 1);
        if (values[i] > 0.5f) d.fillRectInt({box.x + 3, box.y + 3, s - 6, s - 6}, p.ghostSwatchColor);
    } else if (row.kind == kRowSlider) {
        const float t0 = float(valueStart), t1 = float(r.x + r.width - dp(52)), h = float(dp(6));
        const float span = std::max(0.0f, t1 - t0), range = rowMaximum(i) - row.minimum;
        // Maps a value to its x on the track. An empty range puts every value at the left end
        // instead of dividing by zero.
        const auto at = [&](float v) { return t0 + (range > 0 ? (v - row.minimum) / range : 0) * span; };
        d.fillRect(t0, cy - h / 2, span, h, p.trackColor);
        // A range that goes below zero fills from the zero point: on a -100 to 100 track 100 wide,
        // -50 fills from 25 to 50. The minimum width of 1 keeps a mark at zero.
        const float zero = row.minimum < 0 ? at(0) : t0, x = at(values[i]);
        d.fillRect(std::min(zero, x), cy - h / 2, std::max(1.0f, std::fabs(x - zero)), h, p.ghostSwatchColor);
        d.fillRect(x - 1, cy - h, 3, 2 * h, p.ghostPanelText);
        text.flags = kRight;
        drawText(d, text, float(r.x + r.width), cy, formatValue(i));
    } else {
        const jx::Rect box{valueStart, r.y + 2, r.x + r.width - valueStart, r.height - 4};
        d.fillRectInt(box, p.trackColor);
        text.flags = kCentre;
        drawText(d, text, float(box.x) + box.width / 2.0f, cy, formatValue(i));
        text.colour = withAlpha(p.ghostPanelText, 0xA0);
        text.flags = kLeft;
        drawText(d, text, float(box.x + 3), cy, "<");
        text.flags = kRight;
        drawText(d, text, float(box.x + box.width - 3), cy, ">");
    }
}

void QVPianoRollPanel::onPaint(DrawList& d, PaintProps&) {
    const Palette& p = roll->palette;
    const jx::Rect all{0, 0, rect.width, rect.height};
    d.fillRectInt(all, p.ghostPanelBackground);
    d.fillRectInt({0, 0, rect.width, dp(22)}, p.panelBackground);
    d.strokeRectInt(all, p.thumbColor, 1);
    TextDrawParams text;
    text.initWithFontColorFlags(getFont(), p.ghostPanelText, kLeft);
    drawText(d, text, float(dp(8)), float(dp(22)) / 2, title);
    const jx::Rect close = buttonRect(kButtonClose);
    text.flags = kCentre;
    drawText(d, text, float(close.x) + close.width / 2.0f, float(close.height) / 2, "x");
    for (int32_t i = 0; i < visibleRows(); ++i) paintRow(d, text, i);
    const struct {
        int32_t which;
        const char* label;
        uint32_t fill, ink;
    } buttons[] = {{kButtonReset, "Reset", p.trackColor, p.ghostPanelText},
                   {kButtonAccept, "Accept", p.ghostSwatchColor, p.ghostPanelBackground},
                   {kButtonSeed,
                    kind == 12   ? "Throw dice"
                    : kind == 13 ? "Generate"
                                 : "Seed >",
                    p.trackColor, p.ghostPanelText}};
    text.flags = kCentre;
    for (const auto& b : buttons) {
        const jx::Rect r = buttonRect(b.which);
        // An empty rect means the button is absent from this panel, matching the test that
        // inside() makes for presses.
        if (r.width <= 0) continue;
        d.fillRectInt(r, b.fill);
        text.colour = b.ink;
        drawText(d, text, float(r.x) + r.width / 2.0f, float(r.y) + r.height / 2.0f, b.label);
    }
}

} // namespace qv
