// The piano roll's commands: enabled and checked rules, what each command
// does, and the keyboard.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sequencing/model/ticks.h"
#include "sequencing/piano_roll.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qv {

using seq::PianoRollMarker;

namespace {
// An on/off command. isCommandChecked reads the field, runCommandBody flips it, and runCommand
// leaves an open tool panel alone for ids listed this way.
struct OptionRow {
    int16_t id;
    uint8_t QVPianoRoll::*field;
    // Set where the flip must also put paletteRevision to -1.
    bool resetsPalette;
    // Set where the flip changes the layout, so that the areas are laid out again and the view is
    // clamped.
    bool relayout;
};
// One row is enough to give a command its check mark and its toggle. The id must not also appear
// in ownerCode or toolPanelKindOf, because those are tested first and would take the command away
// from this table.
const OptionRow kOptions[] = {
    {25, &QVPianoRoll::allowResizeFromLeft, false, false},
    {26, &QVPianoRoll::nudgeWithWheel, false, false},
    {57, &QVPianoRoll::stampOnlyOne, false, false},
    {65, &QVPianoRoll::invertGrid, true, false},
    {66, &QVPianoRoll::keepLabelsOnScreen, false, false},
    {67, &QVPianoRoll::noteShadow, false, false},
    {68, &QVPianoRoll::roundedNotes, false, false},
    {70, &QVPianoRoll::incrementalScrolling, false, false},
    {71, &QVPianoRoll::preciseTimeIndicator, false, false},
    {72, &QVPianoRoll::miniPreview, false, false},
    {73, &QVPianoRoll::noteGridHighlights, false, false},
    {77, &QVPianoRoll::noteLengthInProperties, false, false},
    {78, &QVPianoRoll::showGhostChannels, false, false},
    {79, &QVPianoRoll::editableGhosts, false, false},
    {80, &QVPianoRoll::backgroundWaveform, false, false},
    {92, &QVPianoRoll::whiteKeyLabelsOnly, false, false},
    {93, &QVPianoRoll::swapPanels, false, true},
    {109, &QVPianoRoll::magicLasso, false, false},
    {112, &QVPianoRoll::noteGrouping, false, false},
    {140, &QVPianoRoll::autoLocateChannel, false, false},
    {141, &QVPianoRoll::autoSmoothing, false, false},
    {142, &QVPianoRoll::previewDuringPlayback, false, false},
    {145, &QVPianoRoll::snapNotesToScale, false, false},
    {146, &QVPianoRoll::monophonicPainting, false, false},
    {147, &QVPianoRoll::clickAndHold, false, false},
    {148, &QVPianoRoll::autoScroll, false, false},
    {149, &QVPianoRoll::alternateUndo, false, false},
    {150, &QVPianoRoll::snapIncomingMidi, false, false},
    {179, &QVPianoRoll::ghostPanelOpen, false, true},
};

// A null result means that the id is not a toggle; callers use that as their test.
const OptionRow* optionRow(int32_t id) {
    for (const OptionRow& r : kOptions)
        if (r.id == id) return &r;
    return nullptr;
}

// Owner codes of the commands handed to the embedding code.
int32_t ownerCode(int32_t id) {
    // The results are numbers the embedding code receives, so they must not shift when commands
    // are added. Commands 1 to 7 give 0 to 6, and 151 to 155 give 12 to 16. The -1 for other ids
    // tells callers that the command is handled in this class.
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return id - 1;
    case 35:
        return 7;
    case 144:
        return 9;
    case 61:
        return 10;
    case 151:
    case 152:
    case 153:
    case 154:
    case 155:
        return id - 139;
    default:
        return -1;
    }
}

// The panel each panel command opens, -1 for other commands.
int32_t toolPanelKindOf(int32_t id) {
    // Pairs of command id and panel kind. Two commands may share a panel, as 127 and 139 do with
    // 15.
    static const int16_t kPairs[][2] = {{42, 0},  {44, 1},  {46, 2},  {47, 3},   {48, 4},  {49, 5},
                                        {50, 6},  {51, 7},  {52, 8},  {53, 9},   {54, 10}, {39, 11},
                                        {36, 12}, {37, 13}, {56, 14}, {127, 15}, {139, 15}};
    for (const auto& p : kPairs)
        if (p[0] == id) return p[1];
    return -1;
}

// View, tool, stamp, template, target, channel, snap and transport commands:
// they leave an open tool panel and its edit alone.
bool leavesToolPanelOpen(int32_t id) {
    // Toggles and value commands need no entry in this function, because runCommand tests their
    // tables separately. An id missing from both places closes the panel first, which is the case
    // for command 119 although its neighbours 113 to 118 are listed.
    if (id >= 156) return true;
    if (id >= 113 && id <= 118) return true;
    switch (id) {
    case 58:
    case 59:
    case 60:
    case 69:
    case 81:
    case 87:
    case 95:
    case 143:
        return true;
    default:
        return false;
    }
}

// A value command: sets a u8 field to a value, checked while it has it.
struct ValueRow {
    int16_t id;
    uint8_t QVPianoRoll::*field;
    uint8_t value;
};
// Rows with the same field form a group of alternatives: 62, 63 and 64 write 0, 1 and 2 to
// gridContrast, so at most one of them is checked at a time. Values within a group must differ.
const ValueRow kValues[] = {
    {62, &QVPianoRoll::gridContrast, 0},       {63, &QVPianoRoll::gridContrast, 1},
    {64, &QVPianoRoll::gridContrast, 2},       {74, &QVPianoRoll::scaleHighlightMode, 0},
    {75, &QVPianoRoll::scaleHighlightMode, 1}, {76, &QVPianoRoll::scaleHighlightMode, 2},
    {82, &QVPianoRoll::keyboardStyle, 0},      {83, &QVPianoRoll::keyboardStyle, 1},
    {84, &QVPianoRoll::keyboardStyle, 2},      {85, &QVPianoRoll::keyboardStyle, 3},
    {86, &QVPianoRoll::keyboardStyle, 4},      {88, &QVPianoRoll::keyLabelMode, 0},
    {89, &QVPianoRoll::keyLabelMode, 1},       {90, &QVPianoRoll::keyLabelMode, 2},
    {91, &QVPianoRoll::keyLabelMode, 3},
};

const ValueRow* valueRow(int32_t id) {
    for (const ValueRow& r : kValues)
        if (r.id == id) return &r;
    return nullptr;
}
} // namespace

// Decides whether runCommand may go ahead. Several command bodies lean on these answers and do not
// test again, for example the owner callback and the script index, so loosening a rule here means
// adding a test there.
bool QVPianoRoll::isCommandEnabled(int32_t id) const {
    const seq::PianoRollDocument& d = *document;
    // Owner commands need a callback to go to. Command 35 also needs a controller lane as target;
    // targetControl values from 100 upwards stand for lanes, with 100 being lane 0.
    if (ownerCode(id) >= 0) return bool(onOwnerCommand) && (id != 35 || targetControl >= 100);
    switch (id) {
    case 8:
    case 9:
        // Command 8 can undo or redo, so either stack is enough to enable it.
        return !d.undoStack.empty() || !d.redoStack.empty();
    case 10:
        return !d.redoStack.empty();
    case 13:
        // clipboardInUse can be null, so it is tested before its notes are read.
        return d.clipboardInUse && !d.clipboardInUse->notes.empty();
    case 30:
    case 31:
    case 32:
    case 119:
    case 122:
    case 123:
    case 124:
    case 125:
    case 126:
        return d.hasTimeSelection();
    case 33:
    case 110:
    case 111:
        return d.selectedCount > 0;
    case 34:
    case 54:
        return targetControl >= 100;
    case 55:
        // The stored index may be negative or lie past the end of the script list, so both ends
        // are checked before runCommandBody passes it to runScript.
        return lastScript >= 0 && lastScript < int32_t(scripts.size());
    case 80:
        return !waveform.empty();
    case 129:
        return !d.markers.empty();
    default:
        // Known ids without a rule of their own are enabled; ids outside the table are not.
        return id >= 1 && id < pianoroll::kCommandCount;
    }
}

// Looks in the toggle and value tables first, then derives the rest from the current tool, stamp,
// context marker, template note and transport state.
bool QVPianoRoll::isCommandChecked(int32_t id) const {
    if (const OptionRow* o = optionRow(id)) return this->*(o->field) != 0;
    if (const ValueRow* v = valueRow(id)) return this->*(v->field) == v->value;
    // Tools are numbered in command order: command 158 is tool 0 and command 162 is tool 4.
    // runOptionCommand uses the same offset.
    if (id >= 158 && id <= 167) return tool == id - 158;
    // Without a valid context marker the kind is -1, which equals none of the values 0 to 4 tested
    // below, so commands 134 to 138 all show unchecked.
    const int32_t kind = contextMarker >= 0 && contextMarker < int32_t(document->markers.size())
                             ? document->markers[size_t(contextMarker)].kind
                             : -1;
    switch (id) {
    case 58:
        return stamp == -1;
    case 59:
        return stamp == -2;
    case 60:
        return stamp == -3;
    case 134:
    case 135:
    case 136:
    case 137:
    case 138:
        return kind == id - 134;
    case 168:
        // Bit 2 belongs to command 168 and bit 1 to command 169. runOptionCommand flips the same
        // bits.
        return (document->templateNote.flags & 2) != 0;
    case 169:
        return (document->templateNote.flags & 1) != 0;
    case 176:
        return playing != 0;
    default:
        return false;
    }
}

// Entry point for running a command: it applies the enabled and drag rules, deals with the tool
// panel, runs the body and then calls notifyIfChanged. True means that the command was accepted,
// not that it changed anything.
bool QVPianoRoll::runCommand(int32_t id) {
    if (id < 1 || id >= pianoroll::kCommandCount || !isCommandEnabled(id)) return false;
    if (dragMode != pianoroll::kDragNone && !commandRunsDuringDrag(id)) return false;
    // Any accepted command other than 8 ends the undo/redo alternation, so the next command 8
    // starts with an undo again. Refused commands return earlier and leave the toggle as it is.
    if (id != 8) undoToggle = 0;
    // Panel commands stop here and do not reach runCommandBody; the edit itself belongs to the
    // panel.
    if (const int32_t kind = toolPanelKindOf(id); kind >= 0) {
        openToolPanel(kind);
        notifyIfChanged();
        return true;
    }
    // The panel must be closed before the body runs, so that its pending edit does not mix with
    // the new one. The argument tells the panel code that an undo or redo is about to follow.
    if (toolPanel && !leavesToolPanelOpen(id) && !optionRow(id) && !valueRow(id))
        closeToolPanelForEdit(id == 8 || id == 9 || id == 10);
    runCommandBody(id);
    notifyIfChanged();
    return true;
}

// Sends the command to the first handler that knows it. Call it through runCommand, since it does
// not repeat the enabled test: the owner callback below is invoked without checking that it is
// set.
void QVPianoRoll::runCommandBody(int32_t id) {
    if (const int32_t code = ownerCode(id); code >= 0) {
        onOwnerCommand(uint8_t(code), 0, 0);
        return;
    }
    if (const OptionRow* o = optionRow(id)) {
        uint8_t& f = this->*(o->field);
        // Any non-zero value counts as on and becomes 0, so the field ends up as 0 or 1.
        f = f ? 0 : 1;
        if (o->resetsPalette) paletteRevision = -1;
        // The layout comes first so that the view is clamped against the new areas, not the old
        // ones.
        if (o->relayout) layoutAreas(), clampView();
        invalidate();
        return;
    }
    if (const ValueRow* v = valueRow(id)) {
        this->*(v->field) = v->value;
        if (id >= 62 && id <= 64) paletteRevision = -1;
        if (id == 76) detectedRevision = 0;
        // Keyboard styles take the same layout and clamp steps as command 95, which cycles through
        // them.
        if (id >= 82 && id <= 86) layoutAreas(), clampView();
        invalidate();
        return;
    }
    // Each handler returns true when it took the id, and the chain stops there. The result of
    // runOptionCommand is not needed, as it is the last in line.
    if (runEditCommand(id) || runViewCommand(id) || runMarkerCommand(id)) return;
    runOptionCommand(id);
}

namespace {
// Returns t itself when it lies on a bar start, otherwise the start of the next bar. With bars of
// 1000 ticks, 2000 stays 2000 and 2300 becomes 3000.
int64_t firstBarAtOrAfter(const seq::PianoRollDocument& d, int64_t t) {
    const int64_t b = d.barStart(t);
    return b < t ? d.nextBarAfter(t) : b;
}
} // namespace

// Handles commands that edit notes, plus scripts, stamps and label or color resets. An id that is
// not in the switch returns false without redrawing, so that runCommandBody can try the next
// handler.
bool QVPianoRoll::runEditCommand(int32_t id) {
    seq::PianoRollDocument& d = *document;
    // The time at the left edge of the view. Paste, duplicate and the snap lengths below are
    // worked out from it.
    const int64_t at = seq::ticksFromDouble(scrollTime);
    const int64_t step = snapLengthOrDefault(at);
    // Used by commands 30 to 32, which isCommandEnabled allows just while there is a time
    // selection.
    const int64_t selStart = d.timeSelectionStart, selLength = d.timeSelectionEnd - d.timeSelectionStart;
    switch (id) {
    case 8:
        // With alternateUndo off, repeated runs go undo, redo, undo: the first sets undoToggle to
        // 1, the second finds it set and redoes. An empty redo stack makes it undo whatever the
        // toggle says. With alternateUndo on, every run undoes.
        if (alternateUndo || !undoToggle || d.redoStack.empty()) {
            d.undo();
            undoToggle = 1;
        } else {
            d.redo();
            undoToggle = 0;
        }
        break;
    case 9:
        d.undo();
        break;
    case 10:
        d.redo();
        break;
    case 11:
        d.cut();
        break;
    case 12:
        d.copy();
        break;
    case 13:
        // Pasted material starts on a bar line: the left edge if that is one, otherwise the next
        // bar after it.
        d.paste(firstBarAtOrAfter(d, at));
        break;
    case 14:
        d.duplicate(at, seq::addTicks(at, visibleSpan()));
        break;
    case 15:
        // With no note selected the command goes to deleteAll instead of doing nothing.
        d.selectedCount == 0 ? d.deleteAll() : d.deleteSelected();
        break;
    case 16:
        d.shift(-step);
        break;
    case 17:
        d.shift(step);
        break;
    case 18:
        d.rotate(-step);
        break;
    case 19:
        d.rotate(step);
        break;
    case 20:
        d.transpose(1);
        break;
    case 21:
        d.transpose(-1);
        break;
    case 22:
        d.transpose(12);
        break;
    case 23:
        d.transpose(-12);
        break;
    case 24:
        // Calls snapLength and not the step above, so no default length is put in; a negative
        // result is raised to 0.
        d.discardLengths(std::max<int64_t>(0, snapLength(snap, at)));
        break;
    case 27:
        d.changeColor(d.templateNote.color);
        break;
    case 28:
        d.setMuted(true);
        break;
    case 29:
        d.setMuted(false);
        break;
    case 30:
        d.insertSpace(selStart, selLength);
        break;
    case 31:
        d.sliceAndInsertSpace(selStart, selLength);
        break;
    case 32:
        d.deleteSpace(selStart, selLength);
        break;
    case 33:
        d.trimSelection();
        break;
    case 34: {
        // isCommandEnabled checks the lower bound only, so the upper bound is checked here before
        // the lane is read. With two lanes, 100 and 101 are valid and 102 is not.
        if (targetControl < 100 || targetControl - 100 >= int32_t(d.lanes.size())) break;
        const seq::ControllerLane& lane = d.lanes[size_t(targetControl - 100)];
        // The current value comes from the callback when one is set; otherwise the lane's default
        // value is written.
        const float value = controllerValue ? controllerValue(lane.controller) : lane.defaultValue;
        const int64_t t = d.hasTimeSelection() ? selStart : 0;
        d.beginContinuousEdit("Insert controller value");
        // Both ends of the ramp have the same time and value, so it places one value at t, the
        // start of the time selection or 0. The calls around it keep the write inside one named
        // edit.
        d.writeLaneRamp(targetControl - 100, t, value, t, value, 1);
        d.finishEdit();
        d.commitContinuousEdit();
        break;
    }
    case 38: {
        // Runs articulate at once with default parameters and a fixed seed, where command 39 opens
        // a panel.
        seq::ArticulateParams p;
        p.seed = 1;
        d.articulate(p);
        break;
    }
    case 40:
    case 41: {
        seq::QuantizeParams p;
        p.mode = id == 40 ? 1 : 2;
        p.duration = 1.0f;
        // The main snap is tried first, then the piano roll's own snap. If both give less than 1,
        // 0x800000 ticks are used, so quantize does not get a length of zero.
        int64_t q = snapLength(mainSnap, at);
        if (q < 1) q = snapLength(snap, at);
        d.quantize(p, q < 1 ? 0x800000 : q);
        break;
    }
    case 43: {
        seq::ChopParams p;
        p.timeMul = 0;
        p.absolutePattern = 1;
        d.chop(p, step);
        break;
    }
    case 45:
        d.glue();
        break;
    case 55:
        runScript(lastScript);
        break;
    case 58:
        stamp = -1;
        break;
    case 59:
        stamp = -2;
        break;
    case 60:
        stamp = -3;
        break;
    case 69:
        customNoteColors = 0;
        paletteRevision = -1;
        invalidate();
        break;
    case 87:
        keyLabels.clear();
        break;
    case 110:
        d.group();
        break;
    case 111:
        d.ungroup();
        break;
    default:
        return false;
    }
    invalidate();
    return true;
}

// Zooms around the pointer when it is over the note area, otherwise around the middle. For an area
// at x 100 with width 600, a pointer outside gives 400. The right and bottom edges count as
// outside.
void QVPianoRoll::zoomCommand(double factor) {
    const WidgetPoint p = hoverPos;
    const bool inside = p.x >= noteAreaRect.x && p.x < noteAreaRect.x + noteAreaRect.width &&
                        p.y >= noteAreaRect.y && p.y < noteAreaRect.y + noteAreaRect.height;
    zoomXAt(factor, inside ? p.x : noteAreaRect.x + noteAreaRect.width / 2);
}

// Moves the time selection by its own length, so repeated calls step through adjoining ranges, and
// then selects by the new range.
void QVPianoRoll::moveTimeSelection(int32_t direction) {
    seq::PianoRollDocument& d = *document;
    if (!d.hasTimeSelection()) return;
    const int64_t s = d.timeSelectionStart, e = d.timeSelectionEnd, len = e - s;
    if (direction < 0) {
        // A step that would start before 0 is cut off there but keeps its length: 300 to 800
        // becomes 0 to 500, while 800 to 1300 becomes 300 to 800.
        if (s - len < 0)
            d.setTimeSelection(0, len);
        else
            d.setTimeSelection(s - len, e - len);
    } else {
        d.setTimeSelection(s + len, e + len);
    }
    // Reads the range back from the document, because s and e still hold the old one.
    d.selectTimeRange(d.timeSelectionStart, d.timeSelectionEnd, false);
}

// Handles view, selection and zoom commands. As in runEditCommand, false means that the id belongs
// to another handler.
bool QVPianoRoll::runViewCommand(int32_t id) {
    seq::PianoRollDocument& d = *document;
    switch (id) {
    case 81: {
        // The key from the context menu is preferred; without one the last previewed pitch is
        // used. Indexes outside 0 to 131 open no field.
        const int32_t index = contextKey >= 0 ? contextKey : lastPreviewPitch;
        if (index < 0 || index > 131) break;
        // The field starts dp(3) above the key's row and is dp(6) taller than it, which leaves the
        // same margin above and below.
        openRenameField(2, index,
                        {keyboardRect.x, int32_t(yOfRow(index)) - dp(3), dp(140), rowHeight + dp(6)},
                        keyLabelAt(index));
        break;
    }
    case 94:
        lanePanelOpen = lanePanelOpen ? 0 : 1;
        layoutAreas();
        clampView();
        break;
    case 95:
        // Steps through the five styles 0 to 4 and wraps, so 4 is followed by 0.
        keyboardStyle = uint8_t((keyboardStyle + 1) % 5);
        layoutAreas();
        clampView();
        break;
    case 96:
        d.deselectAll();
        d.setTimeSelection(0, 0);
        break;
    case 97:
        d.selectAll();
        d.setTimeSelection(0, d.patternLength());
        break;
    case 98:
        // Without notes the remainder below would divide by zero.
        if (d.notes.empty()) break;
        // One step of a linear congruential generator; the unsigned overflow is intended and
        // simply wraps.
        randomState = randomState * 1664525u + 1013904223u;
        // Dividing by 256 drops the lowest bits, which repeat with short periods in this kind of
        // generator.
        d.selectOnly(int32_t((randomState / 256) % uint32_t(d.notes.size())));
        break;
    case 99:
        for (size_t i = 0; i < d.notes.size(); ++i) {
            randomState = randomState * 1664525u + 1013904223u;
            // Two bits must both be 0, so an unselected note has a chance of about one in four.
            // Selected notes stay selected, and the generator advances for them too.
            if (!d.notes[i].selected() && (randomState & 0xC00u) == 0) d.setNoteSelected(int32_t(i), true);
        }
        break;
    case 100:
        d.selectByColor(d.templateNote.color, false);
        break;
    case 101:
        d.selectOffBeat();
        break;
    case 102:
        d.selectMuted(false);
        break;
    case 103:
        d.selectOverlapping(false);
        break;
    case 104:
        d.selectOverlapping(true);
        break;
    case 105:
        d.invertSelection();
        break;
    case 106: {
        const seq::SelectionBounds b = d.selectionBounds();
        // With nothing found the existing time selection is kept.
        if (b.found) d.setTimeSelection(b.start, b.end);
        break;
    }
    case 107:
        moveTimeSelection(-1);
        break;
    case 108:
        moveTimeSelection(1);
        break;
    case 113:
        zoomCommand(1.5);
        break;
    case 114:
        // The inverse of the factor 1.5 above, so zooming in and out once returns to the same
        // scale, unless a limit is reached.
        zoomCommand(2.0 / 3.0);
        break;
    case 115:
    case 116:
    case 117:
        // Commands 115 to 117 ask for quick zooms 1 to 3.
        quickZoom(id - 114);
        break;
    case 118:
        if (noteAreaRect.width < 1) break;
        // zoomX is in pixels per tick. The whole pattern plus one bar must fit: 800 pixels for
        // 3000 + 1000 ticks give 0.2. The bar length is taken at the old scroll position, so
        // scrollTime may be cleared only afterwards.
        zoomX = noteAreaRect.width /
                double(d.patternLength() + d.meterSegmentAt(seq::ticksFromDouble(scrollTime)).barLength);
        scrollTime = 0;
        clampView();
        break;
    case 119:
        zoomToRange(d.timeSelectionStart, d.timeSelectionEnd);
        break;
    case 143:
        // A negative play position means that there is none to center on.
        if (playPosition < 0) break;
        // Puts the left edge half a view before the play position: position 5000 with a span of
        // 2000 scrolls to 4000.
        scrollTime = double(playPosition) - double(visibleSpan()) / 2;
        clampView();
        break;
    case 156: {
        const WidgetPoint p = hoverPos;
        const jx::Rect& a = noteAreaRect;
        const bool inside = p.x >= a.x && p.x < a.x + a.width && p.y >= a.y && p.y < a.y + a.height;
        openContextMenu(14, inside ? p : WidgetPoint{a.x, a.y});
        break;
    }
    case 157: {
        if (noteAreaRect.width <= 0 || noteAreaRect.height <= 0 || d.notes.empty()) break;
        // The lower limit of 1 keeps an empty pattern length from causing a division by zero.
        zoomX = noteAreaRect.width / double(std::max<int64_t>(1, d.patternLength()));
        scrollTime = 0;
        clampView();
        // Large patterns are sampled to limit the work: 10000 notes give a stride of 2, so 5000
        // are read. The pitch range is then an estimate.
        const size_t stride = d.notes.size() > 4000 ? d.notes.size() / 4000 : 1;
        // The limits start crossed over, so the first note read sets both. That needs at least one
        // note, which the test above ensures.
        int32_t low = 131, high = 0;
        for (size_t i = 0; i < d.notes.size(); i += stride) {
            low = std::min<int32_t>(low, d.notes[i].pitch);
            high = std::max<int32_t>(high, d.notes[i].pitch);
        }
        // Rows count down from pitch 131 at the top. Pitches 60 to 72 have the middle 66, which is
        // row 65; with rows of 20 and an area 400 high the result is 1300 + 10 - 200 = 1110.
        scrollY = double(rowHeight) * (131 - (low + high) / 2) + rowHeight / 2 - noteAreaRect.height / 2;
        clampView();
        break;
    }
    default:
        return false;
    }
    invalidate();
    return true;
}

// Picks the time for a new marker in order of preference: the clicked time, the play position, the
// start of the time selection if the caller allows it, and last the first bar in view. Negative
// times mean "not set". The choice is then passed through snapTime.
int64_t QVPianoRoll::defaultMarkerTime(bool useSelection) const {
    const seq::PianoRollDocument& d = *document;
    int64_t t = 0;
    if (clickedTime >= 0)
        t = clickedTime;
    else if (playPosition >= 0)
        t = playPosition;
    else if (useSelection && d.hasTimeSelection())
        t = d.timeSelectionStart;
    else
        t = firstBarAtOrAfter(d, seq::ticksFromDouble(scrollTime));
    return snapTime(t, false, false);
}

// Adds a marker at every bars-th bar inside the time selection, all within one edit. With bars of
// 1000 ticks, a selection from 1500 to 6000 and bars = 2, t runs 1000, 3000, 5000, 7000: the first
// is skipped, two get markers and the last ends the loop.
void QVPianoRoll::addBarMarkers(int32_t bars) {
    seq::PianoRollDocument& d = *document;
    d.beginContinuousEdit("Add markers");
    int64_t t = d.barStart(d.timeSelectionStart);
    // The end of the selection is exclusive, and the step limit bounds the loop for very long
    // selections.
    for (int32_t steps = 0; steps < 512 && t < d.timeSelectionEnd; ++steps) {
        // The walk begins at the start of the bar that holds the selection start, which can lie
        // before the selection itself.
        if (t >= d.timeSelectionStart) {
            PianoRollMarker m;
            m.position = t;
            char name[24];
            std::snprintf(name, sizeof name, "Bar %d", int32_t(d.barBeatTick(t).bar + 1));
            seq::storeName(m.name, sizeof m.name, name);
            d.addMarker(m);
        }
        // Advances bar by bar instead of multiplying a length, so changes of bar length along the
        // way are followed.
        for (int32_t b = 0; b < bars; ++b) t = d.nextBarAfter(t);
    }
    d.commitContinuousEdit();
}

bool QVPianoRoll::runMarkerCommand(int32_t id) {
    seq::PianoRollDocument& d = *document;
    // contextMarker is an index that can outlive its marker, so it is checked against the current
    // list before use.
    const bool context = contextMarker >= 0 && contextMarker < int32_t(d.markers.size());
    switch (id) {
    case 120:
        addMarkerAt(defaultMarkerTime(true), 0, "Marker", true);
        break;
    case 121:
        addMarkerAt(defaultMarkerTime(true), 0, "Auto", false);
        break;
    case 122: {
        if (!d.hasTimeSelection()) break;
        PianoRollMarker a, b;
        a.position = d.timeSelectionStart;
        b.position = d.timeSelectionEnd;
        seq::storeName(a.name, sizeof a.name, "Start");
        seq::storeName(b.name, sizeof b.name, "End");
        // Both markers go into one continuous edit, which is committed after the second.
        d.beginContinuousEdit("Add markers");
        d.addMarker(a);
        d.addMarker(b);
        d.commitContinuousEdit();
        break;
    }
    case 123:
        addBarMarkers(1);
        break;
    case 124:
        addBarMarkers(2);
        break;
    case 125:
        addBarMarkers(4);
        break;
    case 126:
        addBarMarkers(8);
        break;
    case 128:
        addMarkerAt(defaultMarkerTime(false), 5, "", false);
        break;
    case 129: {
        d.beginContinuousEdit("Delete markers");
        const bool sel = d.hasTimeSelection();
        // Runs from the last marker to the first, because a deletion shifts the indexes after it.
        // Without a time selection it deletes every marker; with one, a marker exactly at the end
        // stays.
        for (int32_t i = int32_t(d.markers.size()) - 1; i >= 0; --i) {
            const int64_t p = d.markers[size_t(i)].position;
            if (!sel || (p >= d.timeSelectionStart && p < d.timeSelectionEnd)) d.deleteMarker(i);
        }
        d.commitContinuousEdit();
        break;
    }
    case 130:
        if (!context) break;
        openRenameField(1, contextMarker,
                        {int32_t(xOfTime(double(d.markers[size_t(contextMarker)].position))), rulerRect.y,
                         dp(120), dp(4) + rulerRect.height / 2},
                        d.markers[size_t(contextMarker)].name);
        break;
    case 131:
        if (context) d.deleteMarker(contextMarker);
        // Cleared even if nothing was deleted, since the old index could now point to a different
        // marker.
        contextMarker = -1;
        break;
    case 132:
    case 133: {
        if (!context) break;
        const int64_t m = d.markers[size_t(contextMarker)].position;
        int64_t len = snapLength(snap, m);
        // Without a usable snap length the content moves by 0x800000 ticks.
        if (len < 1) len = 0x800000;
        // Moving right inserts space at the marker. Moving left deletes the stretch just before
        // it, which is skipped when the marker lies closer to 0 than that length: position 500
        // with length 1000 does nothing.
        if (id == 133)
            d.insertSpace(m, len);
        else if (m >= len)
            d.deleteSpace(m - len, len);
        break;
    }
    case 134:
    case 135:
    case 136:
    case 137:
    case 138: {
        if (!context) break;
        // Works on a copy and hands it to editMarker, so the document makes the change itself.
        // Commands 134 to 138 give kinds 0 to 4, the same mapping isCommandChecked uses.
        PianoRollMarker m = d.markers[size_t(contextMarker)];
        m.kind = uint8_t(id - 134);
        d.editMarker(contextMarker, m);
        break;
    }
    default:
        return false;
    }
    invalidate();
    return true;
}

bool QVPianoRoll::runOptionCommand(int32_t id) {
    seq::PianoRollDocument& d = *document;
    switch (id) {
    case 168:
    case 169: {
        const uint8_t bit = id == 168 ? 2 : 1;
        // Keeps the two lowest flags and flips one of them: from 3, command 168 gives 1. Other
        // flag bits are cleared.
        d.templateNote.flags = uint8_t((d.templateNote.flags & 3) ^ bit);
        break;
    }
    case 170:
    case 171: {
        const int32_t lanes = int32_t(d.lanes.size());
        // Steps through the properties 0 to 6, then the lanes from 100, then back to 0. With two
        // lanes the order is 6, 100, 101, 0; with none, 6 goes straight to 0. Any value outside
        // these ranges also leads to 0.
        int32_t next = 0;
        if (targetControl >= 0 && targetControl < 6)
            next = targetControl + 1;
        else if (targetControl == 6)
            next = lanes > 0 ? 100 : 0;
        else if (targetControl >= 100 && targetControl - 100 + 1 < lanes)
            next = targetControl + 1;
        setTargetControl(next);
        break;
    }
    case 172:
        setCurrentChannel(currentChannel - 1, true);
        break;
    case 173:
        setCurrentChannel(currentChannel + 1, true);
        break;
    case 174:
        stepChannel(-1, true);
        break;
    case 175:
        stepChannel(1, true);
        break;
    case 176:
        // The transport callback is optional; without it the command is accepted but has no
        // effect.
        if (onTransport) onTransport(1);
        break;
    case 177:
        if (onTransport) onTransport(0);
        break;
    case 178: {
        // Works on the piano roll's own snap unless that is 0, in which case the main snap is
        // changed. Any value but 3 becomes 3, and 3 becomes 1, so the earlier value is not
        // restored: 5 goes to 3, then 1, then 3.
        uint8_t& s = snap != 0 ? snap : mainSnap;
        s = s == 3 ? 1 : 3;
        break;
    }
    default:
        // Tool commands are handled here and still return false, which does no harm because
        // runCommandBody ignores the result; the redraw below is not reached for them.
        if (id >= 158 && id <= 167) setTool(uint8_t(id - 158));
        return false;
    }
    invalidate();
    return true;
}

// ---- keys ----

bool QVPianoRoll::handleKey(int32_t key, int32_t modifiers) {
    // Further bits would break the exact comparisons below, such as modifiers == 0.
    modifiers &= 7;
    seq::PianoRollDocument& d = *document;
    // Each press undoes one thing, in this order: a running drag, an open tool panel, an active
    // stamp, and last the selection.
    if (key == key::kEsc) {
        if (dragMode != pianoroll::kDragNone) {
            // endDrag takes an event, so one is made up at the last pointer position; true marks
            // the drag as cancelled.
            WidgetEvent cancel(kEventKeyDown);
            cancel.x = hoverPos.x, cancel.y = hoverPos.y;
            endDrag(cancel, true);
        } else if (toolPanel) {
            closeToolPanel(false);
        } else if (stamp == -1) {
            d.deselectAll();
            d.setTimeSelection(0, 0);
        } else {
            stamp = -1;
        }
        invalidate();
        return true;
    }
    // Closes the panel with true where Escape passes false. Without a panel, or with a modifier,
    // Enter goes on to the command table.
    if (key == key::kEnter && modifiers == 0 && toolPanel) {
        closeToolPanel(true);
        return true;
    }
    const bool arrow = key == key::kLeft || key == key::kRight || key == key::kUp || key == key::kDown;
    if (arrow && modifiers == kModAlt) {
        if (dragMode != pianoroll::kDragNone) return true;
        // These edits bypass runCommand, so the drag test above and the closing of the panel have
        // to be done here.
        closeToolPanelForEdit(false);
        // The ticks covered by one pixel. At 0.25 pixels per tick this is 4 and the notes move by
        // 5; at 2 pixels per tick it is 0 and they move by 1, so a press has a non-zero step.
        const int64_t p = zoomX > 0 ? int64_t(1.0 / zoomX) : 0;
        if (key == key::kLeft) d.shift(-(1 + p));
        if (key == key::kRight) d.shift(1 + p);
        if (key == key::kUp) d.transpose(1);
        if (key == key::kDown) d.transpose(-1);
        invalidate();
        return true;
    }
    // Plain arrows scroll by four snap steps or two rows. Arrows with Ctrl or Shift skip this
    // block and are looked up in the command table.
    if (arrow && modifiers == 0) {
        const double step = 4.0 * double(snapLengthOrDefault(seq::ticksFromDouble(scrollTime)));
        if (key == key::kLeft) scrollTime -= step;
        if (key == key::kRight) scrollTime += step;
        if (key == key::kUp) scrollY -= 2.0 * rowHeight;
        if (key == key::kDown) scrollY += 2.0 * rowHeight;
        clampView();
        invalidate();
        return true;
    }
    // Forgets an earlier click, so that marker commands run from the keyboard do not land at its
    // time.
    clickedTime = -1;
    // The lowest matching id wins. The key counts as handled even if runCommand refuses the
    // command, so a disabled shortcut is not passed on.
    for (int32_t id = 1; id < pianoroll::kCommandCount; ++id)
        if (pianoroll::commandMatchesKey(id, key, modifiers)) {
            runCommand(id);
            return true;
        }
    // Second shortcuts for commands 175 and 173, whose table rows hold one key each. They are
    // reached when no row matched, and unlike the loop above they report a refused command as
    // unhandled.
    if (modifiers == kModShift && key == key::kA + ('H' - 'A')) return runCommand(175);
    if (modifiers == kModShift && key == key::kA + ('K' - 'A')) return runCommand(173);
    return false;
}

} // namespace qv
