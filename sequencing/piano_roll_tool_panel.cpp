// The tool panel: layout, value formatting, opening, values, applying the
// tool and closing; the roll's side of opening and closing.
#include "sequencing/piano_roll_tool_panel.h"
#include "base/c_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sequencing/model/piano_roll_tools.h"
#include "sequencing/piano_roll.h"

namespace qv {

using namespace pianoroll;

// Ties a set of float row values to one continuous edit on the roll's document. openToolPanel on
// the roll creates the panel and calls initPanel, which picks the rows for the kind, seeds their
// values and opens the edit. From then on setValue stores a value and calls apply, and finish
// commits or cancels. ownsEdit guards that shared edit by comparing tokens, so a panel whose edit
// was ended elsewhere leaves the document alone. Geometry methods work from the row index and the
// DPI, and buttonRect also needs the widget's rect to be set.
QVPianoRollPanel::QVPianoRollPanel(QVPianoRoll* owner, int32_t panelKind) : roll(owner) {
    flags |= kFocusable;
    kind = panelKind >= 0 && panelKind < kPanelKinds ? panelKind : 0;
}

QVPianoRollPanel::~QVPianoRollPanel() = default;

QVID QVPianoRollPanel::getCssTypeId(QVID& out) {
    out = QVID("QVPianoRollPanel");
    return out;
}

jx::ImmutableString& QVPianoRollPanel::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVPianoRollPanel");
    return out;
}

// Scales from 96 DPI, where adding 48 rounds to the nearest pixel for non-negative n: dp(5) at 144
// DPI is (720 + 48) / 96 = 8.
int32_t QVPianoRollPanel::dp(int32_t n) const {
    return (n * int32_t(getDpi().to) + 48) / 96;
}

// ---- layout ----

jx::Rect QVPianoRollPanel::rowRect(int32_t row) const {
    const int32_t column = row / 17, line = row % 17;
    return {dp(8) + dp(250) * column, dp(24) + dp(20) * line + dp(8) / 2, dp(250) - dp(8), dp(20)};
}

// Limits drawing and hit testing but not the panel's size, which preferredSize takes from
// rowCount.
int32_t QVPianoRollPanel::visibleRows() const {
    return kind == 14 && !singleNote ? std::min(rowCount, 9) : rowCount;
}

int32_t QVPianoRollPanel::rowAt(int32_t x, int32_t y) const {
    for (int32_t i = 0; i < visibleRows(); ++i) {
        const jx::Rect r = rowRect(i);
        // The right and bottom edges are exclusive, so a point on the border of two stacked rows
        // belongs to the lower one. Headings are returned as well; setValue ignores them.
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return i;
    }
    return -1;
}

jx::Rect QVPianoRollPanel::buttonRect(int32_t which) const {
    const int32_t W = rect.width, H = rect.height;
    const int32_t y = H - dp(8) / 2 - dp(22) - 2;
    switch (which) {
    case kButtonReset:
        return {dp(8), y, dp(74), dp(22)};
    case kButtonAccept:
        return {W - dp(74) - dp(8), y, dp(74), dp(22)};
    case kButtonClose:
        return {W - dp(22), 0, dp(22), dp(22)};
    default:
        // Reached for the seed button and for unknown values; kinds without a seed row get an
        // empty rectangle.
        if (seedRow() < 0) return {};
        return {dp(8) + dp(8) + dp(74), y, dp(74) + dp(16), dp(22)};
    }
}

WidgetSize QVPianoRollPanel::preferredSize() const {
    // The column count rounds up: 17 rows need one column, 18 need two. The height stops growing
    // at 17 rows.
    return {dp(250) * ((rowCount + 16) / 17) + 2 * dp(8),
            dp(24) + dp(20) * std::min(rowCount, 17) + dp(34) + dp(8)};
}

namespace {
struct Track {
    int32_t start, end;
};
Track trackOf(const jx::Rect& r, int32_t reserve) {
    // The track starts 46% into the row and stops short of the right edge by the reserve. For row
    // 0 at 96 DPI with a reserve of 52, it runs from 8 + 111 = 119 to 198.
    const int32_t start = r.x + int32_t(double(r.width) * 0.46);
    return {start, r.x + r.width - reserve};
}
} // namespace

float QVPianoRollPanel::valueAtX(int32_t row, int32_t x) const {
    if (row < 0 || row >= rowCount) return 0;
    const Track t = trackOf(rowRect(row), dp(52));
    // A track without width gives the row's minimum instead of dividing by zero. The clamp below
    // lets a drag run past either end and stay at the limit.
    float f = t.end > t.start ? float(x - t.start) / float(t.end - t.start) : 0.0f;
    f = std::clamp(f, 0.0f, 1.0f);
    return rows[row].minimum + f * (rowMaximum(row) - rows[row].minimum);
}

float QVPianoRollPanel::rowMaximum(int32_t row) const {
    const PanelRow& r = rows[row];
    // A choice row without its own list ignores its stored maximum and takes the last index of a
    // shared scale list, chosen by the unit text.
    if (r.kind != kRowChoice || r.choices) return r.maximum;
    if (std::string(r.unit) == "scale+none") return float(scaleNoneList().size() - 1);
    return float(seq::kScaleCount - 1);
}

// These indices must match what the apply code reads as the seed, for example row 12 in
// randomizeParams and row 7 in riffParams.
int32_t QVPianoRollPanel::seedRow() const {
    switch (kind) {
    case 8:
        return 12;
    case 11:
        return 4;
    case 12:
        return 7;
    case 13:
        return 8;
    default:
        return -1;
    }
}

std::string QVPianoRollPanel::formatValue(int32_t row) const {
    if (row < 0 || row >= rowCount) return {};
    const PanelRow& r = rows[row];
    const float v = values[row];
    char text[96] = {};
    switch (r.kind) {
    case kRowSlider:
        // Ranges narrower than 40 show two decimals, wider ones a rounded whole number: 0.5 on a 0
        // to 1 row reads 0.50.
        if (r.maximum - r.minimum < 40)
            jx::snprintfC(text, sizeof text, "%.2f%s", double(v), r.unit);
        else
            std::snprintf(text, sizeof text, "%d%s", int32_t(std::lround(v)), r.unit);
        break;
    case kRowChoice: {
        const int32_t i = std::max(0, int32_t(v));
        if (r.choices) {
            std::snprintf(text, sizeof text, "%s", r.choices[std::min(i, r.choiceCount - 1)]);
        } else if (std::string(r.unit) == "scale+none") {
            const auto& list = scaleNoneList();
            std::snprintf(text, sizeof text, "%s",
                          list[size_t(std::min<int32_t>(i, int32_t(list.size()) - 1))]);
        } else {
            std::snprintf(text, sizeof text, "%s", seq::scaleInfo(i).name);
        }
        break;
    }
    case kRowInteger: {
        const int32_t i = int32_t(v);
        // A key is split into twelve note names and an octave, so 60 prints noteName(0) followed
        // by 5.
        if (std::string(r.unit) == "key")
            std::snprintf(text, sizeof text, "%s%d", seq::noteName(i % 12), i / 12);
        else
            std::snprintf(text, sizeof text, "%d%s", i, r.unit);
        break;
    }
    default:
        break;
    }
    return text;
}

// ---- opening and values ----

bool QVPianoRollPanel::ownsEdit() const {
    // continuousEdit alone would also be true for an edit opened by other code, so the token has
    // to match too.
    const seq::PianoRollDocument& d = *roll->document;
    return ownEdit && d.continuousEdit && d.continuousEditToken == editToken;
}

// Changes the stored values without running the tool; a caller that wants the result shown must
// call apply afterwards.
void QVPianoRollPanel::resetValues() {
    for (int32_t i = 0; i < rowCount; ++i) values[i] = rows[i].defaultValue;
    changedRows = 0;
}

void QVPianoRollPanel::initPanel() {
    const PanelKindInfo& info = panelKind(kind);
    title = info.title;
    rows = info.rows;
    // The cap matches the size of the values array and also keeps row numbers within the 64 bits
    // of changedRows.
    rowCount = std::min(info.rowCount, kPanelMaxRows);
    resetValues();
    seq::PianoRollDocument& d = *roll->document;
    const bool timeSelection = d.hasTimeSelection();
    rangeStart = timeSelection ? d.timeSelectionStart : 0;
    // Without a time selection the range is the length of the first bar, so meterSegments must not
    // be empty.
    rangeEnd = timeSelection ? d.timeSelectionEnd : d.meterSegments.front().barLength;
    if (kind == 15 && !timeSelection) {
        // The clicked time wins over the play position; if both are negative the marker goes to 0.
        const int64_t at = roll->clickedTime >= 0 ? roll->clickedTime : roll->playPosition;
        rangeStart = at >= 0 ? roll->snapTime(at, false, false) : 0;
    }
    // Row 1 holds the scale plus one, so a scale of -1 becomes 0. applyTool subtracts the one
    // again. The kinds below have no such offset and turn -1 into 0.
    if (kind == 6) values[0] = float(roll->scaleRoot), values[1] = float(roll->scale + 1);
    if (kind == 8) values[4] = float(roll->scaleRoot), values[5] = float(std::max(0, roll->scale));
    if (kind == 12 || kind == 13) {
        values[3] = float(roll->scaleRoot);
        values[4] = float(std::max(0, roll->scale));
    }
    if (kind == 14) loadNoteValues();
    if (kind == 15) {
        const seq::MeterSegment& s = d.meterSegmentAt(rangeStart);
        values[0] = float(std::clamp<uint32_t>(s.numerator, 1, 32));
        const uint32_t dens[] = {2, 4, 8, 16, 32};
        // The row stores an index into dens: a denominator of 8 gives 2. One that isn't listed
        // leaves the row's default.
        for (int32_t i = 0; i < 5; ++i)
            if (dens[i] == s.denominator) values[1] = float(i);
    }
    d.beginContinuousEdit(title);
    // The token can be read only after the edit has begun, and ownEdit must be set before apply
    // runs below, or apply would close the panel.
    editToken = d.continuousEditToken;
    ownEdit = 1;
    target = roll->targetControl;
    // Targets from 100 up are lane indices, so 102 is lane 2. applyLanes starts each run from this
    // copy.
    if ((kind == 9 || kind == 10) && target >= 100 && target - 100 < int32_t(d.lanes.size()))
        savedLanePoints = d.lanes[size_t(target - 100)].points;
    // These kinds show their result at once. Kind 14 waits for a changed row, and kind 15 writes
    // its markers in finish.
    if (kind <= 13) apply();
}

void QVPianoRollPanel::loadNoteValues() {
    const seq::PianoRollDocument& d = *roll->document;
    const seq::PianoRollNote* n = nullptr;
    for (const seq::PianoRollNote& x : d.notes)
        if (x.selected()) {
            n = &x;
            break;
        }
    changedRows = 0;
    // With nothing selected noteId stays 0, which makes finish skip the template update.
    if (!n) return;
    noteId = n->id;
    singleNote = d.selectedCount == 1;
    // These conversions are undone in applyNoteProperties: a pan of 96 loads as 50, and 50 writes
    // back as 96.
    values[0] = (float(n->pan) - 64) / 64 * 100;
    values[1] = float(n->velocity) / 128 * 100;
    values[2] = float(n->release) / 128 * 100;
    values[3] = (float(n->cutoff) - 128) / 127 * 100;
    values[4] = (float(n->resonance) - 128) / 127 * 100;
    values[5] = (float(n->finePitch) - 120) * 10;
    values[6] = float(n->flags & 1);
    values[7] = float((n->flags >> 1) & 1);
    values[8] = float(n->color + 1);
    const seq::BarBeatTick b = d.barBeatTick(n->start);
    const seq::MeterSegment& s = d.meterSegmentAt(n->start);
    const int64_t inBar = b.beat * s.beatLength + b.tick;
    values[10] = float(b.bar + 1);
    values[11] = float(inBar / seq::kPrSixteenth + 1);
    // Anything finer than 0x800000 is dropped here, so a start or length left unchanged in the
    // panel must not be rewritten from these rows.
    values[12] = float((inBar % seq::kPrSixteenth) / 0x800000);
    values[13] = float(n->length / s.barLength);
    values[14] = float((n->length % s.barLength) / seq::kPrSixteenth);
    values[15] = float((n->length % seq::kPrSixteenth) / 0x800000);
}

void QVPianoRollPanel::setValue(int32_t row, float value) {
    if (row < 0 || row >= rowCount || finished || rows[row].kind == kRowHeading) return;
    // Clamping and rounding come before the comparison, so a drag that stays on the same whole
    // number doesn't rerun the tool.
    value = std::clamp(value, rows[row].minimum, rowMaximum(row));
    if (rows[row].kind != kRowSlider) value = std::round(value);
    if (value == values[row]) return;
    values[row] = value;
    changedRows |= uint64_t(1) << row;
    if (kind == 11) {
        static const float kPresets[5][4] = {
            {100, 0, 0, 0}, {75, 0, 0, 0}, {25, 0, 0, 0}, {100, 12, 0, 1}, {100, 0, 1, 1}};
        // Preset 4 sets rows 1, 2, 5 and 6 to 100, 12, 0 and 1. The table has five entries, so row
        // 0 must not go above 5.
        if (row == 0 && value >= 1) {
            const float* p = kPresets[int32_t(value) - 1];
            // Written directly rather than through setValue, which would reset row 0 to 0 and run
            // the tool for each row.
            values[1] = p[0], values[2] = p[1], values[5] = p[2], values[6] = p[3];
        } else if (row != 0 && row != 4) {
            values[0] = 0;
        }
    }
    if (kind == 4 && row == 0 && value >= 1) {
        values[1] = value == 1 ? 25.0f : 15.0f;
        values[4] = 50;
        values[3] = 1;
    }
    if (kind == 15) {
        invalidate();
        return;
    }
    apply();
}

// ---- closing ----

void QVPianoRollPanel::finish(bool applyResult) {
    if (finished) return;
    // Set before the document is touched, so a nested finish, setValue or apply returns at once.
    finished = 1;
    dragRow = -1, moving = 0;
    if (!ownsEdit()) return;
    ownEdit = 0;
    seq::PianoRollDocument& d = *roll->document;
    if (!applyResult) {
        d.cancelContinuousEdit();
        return;
    }
    if (kind == 15) {
        // Copied before the first marker is added, because the second marker puts this meter back
        // at the end of the selection.
        const seq::MeterSegment before = d.meterSegmentAt(rangeStart);
        const uint8_t dens[] = {2, 4, 8, 16, 32};
        seq::PianoRollMarker m;
        m.kind = 2;
        m.position = rangeStart;
        m.numerator = uint8_t(values[0]);
        m.denominator = dens[std::clamp(int32_t(values[1]), 0, 4)];
        d.addMarker(m);
        if (d.hasTimeSelection()) {
            m.position = rangeEnd;
            m.numerator = uint8_t(before.numerator);
            m.denominator = uint8_t(before.denominator);
            d.addMarker(m);
        }
    }
    if (kind == 14) {
        // Looked up by id because the note's index may have changed since the values were loaded.
        const int32_t i = d.noteIndexById(noteId);
        if (noteId != 0 && i >= 0) d.setTemplateFromNote(d.notes[size_t(i)]);
    }
    d.commitContinuousEdit();
}

} // namespace qv

// ---- the roll's side ----

namespace qv {

void QVPianoRoll::openToolPanel(int32_t kind) {
    closeToolPanel(false);
    // Cancelling the old panel leaves edits opened by other code alone; one still open is
    // committed so that initPanel can begin its own.
    if (document->continuousEdit) document->commitContinuousEdit();
    auto* panel = new QVPianoRollPanel(this, kind);
    insertChild(panel, 0, nullptr, 0);
    // Must precede initPanel: its first apply can close the panel, and it does so by comparing
    // toolPanel with itself.
    toolPanel = panel;
    panel->initPanel();
    // Depends on the rowCount that initPanel sets.
    const WidgetSize size = panel->preferredSize();
    const int32_t x = std::max(0, noteAreaRect.x + noteAreaRect.width - dp(24) - size.width);
    const int32_t y = std::max(0, noteAreaRect.y + dp(16));
    panel->setRect({x, y, size.width, size.height});
    setFocusedWidget(panel, 2);
    invalidate();
}

void QVPianoRoll::closeToolPanel(bool apply) {
    auto* panel = static_cast<QVPianoRollPanel*>(toolPanel);
    if (!panel) return;
    // Cleared first, so a nested call finds no panel and returns.
    toolPanel = nullptr;
    panel->finish(apply);
    panel->setVisibility(2);
    // The panel isn't deleted here because its own apply may be the caller and still has to
    // return.
    retiredWidgets.push_back(panel);
    setFocusedWidget(nullptr, 0);
    invalidate();
    notifyIfChanged();
}

void QVPianoRoll::closeToolPanelForEdit(bool undoing) {
    auto* panel = static_cast<QVPianoRollPanel*>(toolPanel);
    // An undo discards the panel's result, while other edits keep it. Kind 15 is cancelled either
    // way, since finishing it with true would add its markers.
    if (panel) closeToolPanel(!undoing && panel->kind != 15);
}

int32_t QVPianoRoll::toolPanelKind() const {
    return toolPanel ? static_cast<const QVPianoRollPanel*>(toolPanel)->kind : -1;
}

} // namespace qv
