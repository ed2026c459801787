// The piano roll's panels around the note area: keyboard, controller lane,
// ruler with bar numbers and markers, overview, scroll bar and boxes,
// corner, toolbar and ghost panel, and the toolbar's vector icons.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/draw_list.h"
#include "sequencing/model/ticks.h"
#include "sequencing/piano_roll.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {
using pianoroll::mixColor;

uint32_t alpha(uint32_t c, uint32_t a) {
    return (c & 0x00FFFFFFu) | (a << 24);
}

bool blackKey(int32_t k) {
    return k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
}

bool hasArea(const jx::Rect& r) {
    return r.width > 0 && r.height > 0;
}
} // namespace

// Returns the text that paintMarkers both measures and draws. Pattern length and recording markers
// use their own name if they have one, meter and key markers are always built from their values,
// and other kinds show just the name. snprintf cuts long text to the buffer and terminates it.
std::string QVPianoRoll::markerText(const seq::PianoRollMarker& m) const {
    const std::string name = m.name;
    char text[64];
    switch (m.kind) {
    case 1:
        return name.empty() ? "Pattern length" : name;
    case 2:
        std::snprintf(text, sizeof text, "%d/%d", m.numerator, m.denominator);
        return text;
    case 3:
        return name.empty() ? "Start recording" : name;
    case 4:
        return name.empty() ? "Stop recording" : name;
    case 5:
        // Key roots and scales from outside may be out of range.
        if (m.keyScale >= 0 && m.keyScale < seq::kScaleCount)
            std::snprintf(text, sizeof text, "%s %s", seq::noteName(m.keyRoot % 12),
                          seq::scaleInfo(m.keyScale).name);
        else
            std::snprintf(text, sizeof text, "%s", seq::noteName(m.keyRoot % 12));
        return text;
    default:
        return name;
    }
}

// Paints rows from the top of the view downwards. Each row is layered as key, separating lines,
// highlight and label, so a label stays readable on a sounding key.
void QVPianoRoll::paintKeyboard(DrawList& d) {
    const jx::Rect& K = keyboardRect;
    if (!hasArea(K) || rowHeight < 1) return;
    const pianoroll::Palette& p = palette;
    d.save();
    d.clipRectInt(K);
    const int32_t s = keyboardStyle;
    uint32_t W = p.whiteKeyColor, B = p.blackKeyColor;
    // Style 3 is a dark keyboard made from the same two colours: its white keys are only 30
    // percent of the way from black to white, and its black keys are darkened further to stay
    // distinct.
    if (s == 3) {
        B = mixColor(p.blackKeyColor, 0xFF000000u, 0.4);
        W = mixColor(p.blackKeyColor, p.whiteKeyColor, 0.3);
    }
    d.fillRectInt(K, W);
    const bool full = s == 2 || s == 4;
    // Styles 2 and 4 draw black keys across the full width, style 1 across half, and the others
    // across 62 percent.
    const float bw = full ? float(K.width) : s == 1 ? 0.5f * K.width : 0.62f * K.width;
    int32_t root = 0, inForce = -1;
    // One scale serves the whole keyboard: the one in force at the left edge of the view, even if
    // a key marker changes it further right.
    const uint32_t mask = scaleAt(seq::ticksFromDouble(scrollTime), &root, &inForce);
    // Without a scale the root notes are the C rows.
    const int32_t labelledRoot = seq::hasScale(inForce) ? root : 0;
    TextDrawParams text;
    text.initWithFontColorFlags(getFont(), p.keyLabelColor, s == 4 ? 65 : 68);
    const bool labels = rowHeight >= dp(9) && text.font;
    for (int32_t row = rowAtY(K.y); row >= rowAtY(K.y + K.height - 1); --row) {
        const int32_t k = row % 12;
        const float y = float(yOfRow(row)), h = float(rowHeight);
        const bool black = blackKey(k);
        if (black) d.fillRect(float(K.x), y, bw, h, B);
        if (s != 1) {
            // Shortened black keys leave two places where white keys meet directly, below C and
            // below F, and only those need a line along the row edge. Full width styles get one
            // under every row.
            if (full || k == 0 || k == 5)
                d.fillRect(float(K.x), y + h - 1, float(K.width), 1, p.keyLineColor);
            // Extends a short black key with a line through the middle of its row, which parts the
            // white keys above and below it.
            if (!full && black)
                d.fillRect(float(K.x) + bw, y + h / 2, float(K.width) - bw, 1, p.keyLineColor);
        }
        // Translucent, so the key's own colour still shows through.
        if (soundingKey == row)
            d.fillRect(float(K.x), y, float(K.width), h, alpha(p.keyHighlightColor, 0x90));
        if (!labels) continue;
        const std::string custom = keyLabelAt(row);
        // A custom label is shown in every mode, and style 4 labels every row. Otherwise mode 1
        // labels all rows, mode 2 the root rows and mode 3 the rows whose bit is set in the scale
        // mask. The test after this removes black keys again unless their label is custom.
        bool show = !custom.empty() || s == 4 || keyLabelMode == 1 ||
                    (keyLabelMode == 2 && k == labelledRoot) || (keyLabelMode == 3 && ((mask >> k) & 1u));
        if (whiteKeyLabelsOnly && black && custom.empty()) show = false;
        if (!show) continue;
        // On a full width black key the text lies on the dark colour, so it is mixed towards white
        // there. It is set for each row because text is shared by all rows.
        text.colour = black && full ? mixColor(B, W, 0.75) : p.keyLabelColor;
        const std::string label = custom.empty() ? pianoroll::noteName(row) : custom;
        const float x = s == 4 ? float(K.x + dp(4)) : float(K.x + K.width - dp(4));
        drawText(d, text, x, y + h / 2, label);
    }
    d.fillRect(float(K.x + K.width - 1), float(K.y), 1, float(K.height), p.keyLineColor);
    d.restore();
}

// Shows either a note property or a controller lane, on one vertical scale. targetControl 0 to 6
// selects a property, and 100 upwards is a lane index plus 100, so 102 means lane 2. Any other
// number, or an index past the last lane, leaves just the guides and overlays.
void QVPianoRoll::paintLane(DrawList& d) {
    const jx::Rect &L = laneLabelRect, &N = laneRect;
    if (N.height <= 0) return;
    const pianoroll::Palette& p = palette;
    const seq::PianoRollDocument& doc = *document;
    TextDrawParams text;
    text.initWithFontColorFlags(getFont(), p.iconColor, 17);
    if (hasArea(L)) {
        d.fillRectInt(L, p.panelBackground);
        drawText(d, text, float(L.x + dp(5)), float(L.y + dp(4)), "Control");
        drawIcon(d, 22, {L.x + L.width - dp(16), L.y + dp(3), dp(12), dp(12)}, p.iconColor);
    }
    d.save();
    d.clipRectInt(N);
    d.fillRectInt(N, p.laneBackground);
    const bool property = targetControl >= 0 && targetControl <= 6;
    const int32_t laneIndex = targetControl - 100;
    const bool lane = laneIndex >= 0 && laneIndex < int32_t(doc.lanes.size());
    const bool centred = property ? seq::PianoRollDocument::notePropertyInfo(targetControl).centred
                                  : lane && doc.lanes[size_t(laneIndex)].centredFlag != 0;
    // R is the y of value 0, S the height of the full range and U the line where bars begin. With
    // R = 104 and S = 100, a value of 0.25 lies at y = 79; its bar runs from there down to 104, or
    // in a centred lane from the middle at 54 down to 79. A laneScale above 1 makes S taller than
    // the lane, and the clip cuts the rest.
    const float R = float(N.y + N.height - dp(3)), S = (R - float(N.y + dp(4))) * laneScale;
    const float U = centred ? R - S / 2 : R;
    for (float f : {0.25f, 0.75f}) d.fillRect(float(N.x), R - S * f, float(N.width), 1, p.laneGuideColor);
    // In a centred lane this line is the origin of the bars, so it gets the stronger colour.
    d.fillRect(float(N.x), R - S / 2, float(N.width), 1, centred ? p.beatLineColor : p.laneGuideColor);
    if (doc.hasTimeSelection()) {
        const double xa = xOfTime(double(doc.timeSelectionStart)), xb = xOfTime(double(doc.timeSelectionEnd));
        d.fillRect(float(xa), float(N.y), float(xb - xa), float(N.height), p.timeSelectionColor);
    }
    const int64_t t0 = seq::ticksFromDouble(scrollTime), t1 = t0 + visibleSpan() + 1;
    if (lane) {
        const seq::ControllerLane& l = doc.lanes[size_t(laneIndex)];
        const uint32_t c = noteColors[doc.templateNote.color & 15];
        // Finds the value in force at the left edge: the last point at or before t0, or the
        // default if there is none. The points must be sorted by position.
        float value = l.defaultValue;
        size_t i = 0;
        while (i < l.points.size() && l.points[i].position <= t0) value = l.points[i++].value;
        double x = N.x;
        // Each value holds until the next point, which gives a staircase. With points of 0.2 at
        // 100 and 0.8 at 300 and a view starting at 200, the first step is drawn at 0.2 up to 300
        // and the next at 0.8. The last step runs to the right edge, so a lane without points
        // still shows its default.
        for (;;) {
            const bool last = i >= l.points.size() || l.points[i].position >= t1;
            const double xe = last ? N.x + N.width : xOfTime(double(l.points[i].position));
            const float y = R - S * value;
            d.fillRect(float(x), std::min(y, U), float(xe - x), std::max(1.0f, std::fabs(U - y)),
                       alpha(c, 0x60));
            d.fillRect(float(x), y - 0.5f, float(xe - x), 1.5f, c);
            if (last) break;
            value = l.points[i++].value;
            x = xe;
        }
    } else if (property) {
        const seq::NotePropertyInfo& info = seq::PianoRollDocument::notePropertyInfo(targetControl);
        int32_t first = 0, end = 0;
        doc.visibleNoteRange(t0, t1, first, end);
        // While something is selected, the other notes fade towards the lane background so the
        // selected values stand out.
        uint32_t faded[16];
        for (int32_t c = 0; c < 16; ++c)
            faded[c] =
                doc.selectedCount > 0 ? mixColor(p.laneBackground, noteColors[c], 0.45) : noteColors[c];
        // The second pass draws the selected notes, which puts them on top where several notes
        // start together, as in a chord.
        for (int pass = 0; pass < 2; ++pass)
            for (int32_t i = first; i < end; ++i) {
                const Note& n = doc.notes[size_t(i)];
                if (n.selected() != (pass == 1)) continue;
                const double x = xOfTime(double(n.start));
                if (x < N.x - dp(9) || x > N.x + N.width) continue;
                const int32_t v = seq::PianoRollDocument::noteProperty(n, targetControl);
                // Maps the property's range to 0 to 1. The divisor is at least 1, so a property
                // with equal limits does not divide by zero.
                const float y =
                    R - S * float(v - info.minimum) / float(std::max(1, info.maximum - info.minimum));
                const uint32_t c = n.selected() ? p.selectedNoteColor : faded[n.color & 15];
                d.fillRect(float(x), std::min(y, U), 1, std::max(1.0f, std::fabs(U - y)), c);
                // The horizontal bar follows the note's length if that is set, with a minimum of
                // dp(5); otherwise each note gets the same dp(9).
                const double bw =
                    noteLengthInProperties ? std::max<double>(dp(5), double(n.length) * zoomX) : dp(9);
                d.fillRect(float(x), y - 0.5f, float(bw), 1, c);
                // The square handle is centred on the note's start and its value, so half of it
                // lies left of the start.
                d.fillRect(float(x - dp(5) / 2.0), y - float(dp(5)) / 2, float(dp(5)), float(dp(5)), c);
            }
    }
    text.colour = alpha(p.textColor, 0x70);
    const char* name = property ? seq::PianoRollDocument::notePropertyInfo(targetControl).name
                       : lane   ? doc.lanes[size_t(laneIndex)].name
                                : "";
    drawText(d, text, float(N.x + dp(6)), float(N.y + dp(3)), name);
    // The second branch tests a range of drag modes, so the lane modes from kDragLaneTimeSelect to
    // kDragLaneDeleteRange must stay next to each other in the enum. A mode inserted between them
    // would be drawn as a time range too.
    if (dragMode == pianoroll::kDragLaneLine) {
        d.beginPath();
        d.moveTo(float(pressPos.x), float(pressPos.y));
        d.lineTo(float(dragPos.x), float(dragPos.y));
        d.strokeColor(p.sliceLineColor, 1.5f, 21);
    } else if (dragMode >= pianoroll::kDragLaneTimeSelect && dragMode <= pianoroll::kDragLaneDeleteRange) {
        // A range drag counts only horizontally and covers the lane's full height; the minimum and
        // maximum let it run in either direction.
        const int32_t xa = std::min(pressPos.x, dragPos.x), xb = std::max(pressPos.x, dragPos.x);
        const uint32_t c =
            dragMode == pianoroll::kDragLaneDeleteRange ? p.selectedNoteColor : p.selectionFrameColor;
        d.fillRect(float(xa), float(N.y), float(xb - xa), float(N.height), alpha(c, 0x38));
    }
    if (preciseTimeIndicator && playPosition >= 0)
        d.fillRect(float(xOfTime(double(playPosition))), float(N.y), 1, float(N.height), p.playheadColor);
    d.restore();
}

// Walks the meter segments, since bar and beat length can differ in each. Only the lower half of
// the ruler gets numbers and ticks; the upper half belongs to the markers.
void QVPianoRoll::paintBarNumbers(DrawList& d) {
    const jx::Rect& U = rulerRect;
    const pianoroll::Palette& p = palette;
    const int32_t h2 = U.height / 2;
    const int64_t t0 = seq::ticksFromDouble(scrollTime), t1 = t0 + visibleSpan() + 1;
    TextDrawParams text;
    text.initWithFontColorFlags(getFont(), p.textColor, 17);
    const float bottom = float(U.y + U.height);
    for (const seq::MeterSegment& s : document->meterSegments) {
        if (s.end <= t0 || s.start >= t1 || s.barLength <= 0) continue;
        // m is the number of bars per label, doubled until labels are at least dp(34) apart and
        // capped at 4096. Bars of 384 ticks at zoomX 0.02 are 7.68 pixels wide; if dp(34) is 34
        // pixels, m becomes 8.
        int64_t m = 1;
        while (dp(34) > double(s.barLength) * double(m) * zoomX && m < 4096) m *= 2;
        const int64_t a = std::max(t0, s.start), e = std::min(t1, s.end);
        // Starts at the bar line at or before the view and, unlike the grid of the note area,
        // draws that bar too, because its number may still reach into the visible part.
        for (int64_t g = a - (a - s.start) % s.barLength; g < e; g += s.barLength) {
            // The bar index counts from 0 and is printed plus 1. With m = 8 the labels read 1, 9,
            // 17; the bars between get a short tick only.
            const int64_t A = s.firstBar + (g - s.start) / s.barLength;
            const float x = float(std::floor(xOfTime(double(g))));
            const int32_t h = A % m == 0 ? h2 : dp(4);
            d.fillRect(x, bottom - float(h), 1, float(h), p.rulerTickColor);
            if (A % m == 0) drawText(d, text, x + float(dp(3)), float(U.y + h2), std::to_string(A + 1));
            if (double(s.beatLength) * zoomX < dp(12)) continue;
            // Begins one beat after the bar line, which already has its tick, and stops at the
            // segment's end if the last bar is cut short.
            for (int64_t b = g + s.beatLength; b < g + s.barLength && b < e; b += s.beatLength)
                d.fillRect(float(std::floor(xOfTime(double(b)))), bottom - float(dp(3)), 1, float(dp(3)),
                           p.rulerTickColor);
        }
    }
    // The meter stands at time 0 and is drawn only while the view starts within the first bar.
    if (!document->meterSegments.empty() && t0 < document->meterSegments.front().barLength) {
        char meter[24];
        std::snprintf(meter, sizeof meter, "%d/%d", document->meterNumerator, document->meterDenominator);
        text.colour = alpha(p.textColor, 0xA0);
        drawText(d, text, float(xOfTime(0) + dp(3)), float(U.y + 1), meter);
    }
}

// Draws each marker as a flag in the upper half, wide enough for its text, with a stem through the
// full height. Markers off the view are skipped one by one instead of ending the loop, so they
// need not be sorted by position.
void QVPianoRoll::paintMarkers(DrawList& d) {
    const jx::Rect& U = rulerRect;
    const pianoroll::Palette& p = palette;
    const int32_t h2 = U.height / 2, l = dp(10);
    TextDrawParams measure;
    measure.initWithFontColorFlags(getFont(), p.markerTextColor, 17);
    TextDrawParams text;
    text.initWithFontColorFlags(getFont(), p.markerTextColor, 65);
    for (size_t i = 0; i < document->markers.size(); ++i) {
        const seq::PianoRollMarker& m = document->markers[i];
        const double x = U.x + (double(m.position) - scrollTime) * zoomX;
        if (x > U.x + U.width) continue;
        const std::string t = markerText(m);
        const float tw = measureText(measure, t);
        // Tests the flag's right end, not the marker's position, so a long text stays visible
        // after its stem has scrolled out on the left.
        if (x + l + tw < U.x) continue;
        d.fillRect(float(x), float(U.y + 1), float(l) + tw, float(h2 - 1),
                   int32_t(i) == hoverMarker ? p.playheadColor : p.markerColor);
        d.fillRect(float(x), float(U.y), 1, float(U.height), p.markerColor);
        drawText(d, text, float(x + dp(5)), float(U.y + h2 / 2.0 + 0.5), t);
    }
}

// Layers the ruler so that markers lie over the bar numbers and the playhead over both. The
// closing line along the bottom is drawn last and covers the tip of the playhead.
void QVPianoRoll::paintRuler(DrawList& d) {
    const jx::Rect& U = rulerRect;
    if (!hasArea(U)) return;
    const pianoroll::Palette& p = palette;
    d.save();
    d.clipRectInt(U);
    d.fillRectInt(U, p.rulerBackground);
    if (document->hasTimeSelection()) {
        const double xa = xOfTime(double(document->timeSelectionStart));
        const double xb = xOfTime(double(document->timeSelectionEnd));
        d.fillRect(float(xa), float(U.y), float(xb - xa), float(U.height), p.timeSelectionColor);
    }
    if (zoomX > 0) paintBarNumbers(d);
    paintMarkers(d);
    if (playPosition >= 0) {
        const float x = float(xOfTime(double(playPosition))), l = float(dp(5)), B = float(U.y + U.height);
        // A triangle pointing down, with its tip at the play position on the ruler's bottom edge.
        d.beginPath();
        d.moveTo(x - l, B - 1.6f * l);
        d.lineTo(x + l, B - 1.6f * l);
        d.lineTo(x, B);
        d.closePath();
        d.fillColor(p.playheadColor, 4);
    }
    d.fillRect(float(U.x), float(U.y + U.height - 1), float(U.width), 1, p.rulerTickColor);
    d.restore();
}

// Fits the whole scrollable time into the width and lays the thumb for the visible span over it.
// With nothing to scroll the factor s is 0, which leaves out the preview and gives the thumb its
// minimum width.
void QVPianoRoll::paintOverview(DrawList& d) {
    const jx::Rect& O = overviewRect;
    if (O.width <= 0) return;
    const pianoroll::Palette& p = palette;
    d.fillRectInt(O, p.trackColor);
    const int64_t end = scrollEnd();
    const double s = end > 0 ? double(O.width) / double(end) : 0;
    const auto& notes = document->notes;
    if (miniPreview && !notes.empty() && s > 0) {
        // Strides that bound the work in large patterns: k for finding the pitch range, j for
        // drawing. With 10000 notes k is 5 and j is 2, so 2000 notes are examined and 5000 drawn.
        const size_t k = notes.size() > 2000 ? notes.size() / 2000 : 1;
        const size_t j = notes.size() > 4000 ? notes.size() / 4000 : 1;
        // Starts crossed over, with lo at the highest of the 132 rows, so the first note sets both
        // limits.
        int32_t lo = 131, hi = 0;
        for (size_t i = 0; i < notes.size(); i += k) {
            lo = std::min<int32_t>(lo, notes[i].pitch);
            hi = std::max<int32_t>(hi, notes[i].pitch);
        }
        // Height per pitch, so that the range found fills the strip. With pitches 60 to 71 and a
        // height of 26, e is 2 and pitch 60 lies in the lowest two pixels above the bottom margin.
        const double e = double(O.height - 2) / std::max(1, hi - lo + 1);
        for (size_t i = 0; i < notes.size(); i += j) {
            const Note& n = notes[i];
            d.fillRect(float(O.x + double(n.start) * s), float(O.y + O.height - 1 - e * (n.pitch - lo + 1)),
                       float(std::max(1.0, double(n.length) * s)), float(std::max(1.0, e)),
                       alpha(noteColors[n.color & 15], 0xB0));
        }
    }
    // At least dp(16) wide, so there is room for the two end grips of dp(3) and a middle part even
    // when the view is tiny beside the pattern.
    const double x = O.x + s * scrollTime, w = std::max<double>(double(visibleSpan()) * s, dp(16));
    d.fillRect(float(x), float(O.y + 1), float(w), float(O.height - 2), alpha(p.thumbColor, 0x90));
    d.fillRect(float(x), float(O.y + 1), float(dp(3)), float(O.height - 2), p.iconColor);
    d.fillRect(float(x + w - dp(3)), float(O.y + 1), float(dp(3)), float(O.height - 2), p.iconColor);
}

void QVPianoRoll::paintScrollBarAndBoxes(DrawList& d) {
    const pianoroll::Palette& p = palette;
    const jx::Rect& Q = scrollBarRect;
    if (hasArea(Q)) {
        d.fillRectInt(Q, p.trackColor);
        // Full content height of the 132 rows, at least 1 because it is a divisor. With rows of 16
        // pixels and a bar of 528, T is 2112 and the thumb 132 high; scrollY 1056 puts it 264
        // below the top.
        const double T = std::max(1.0, double(rowHeight) * 132);
        d.fillRect(float(Q.x + 1), float(Q.y + scrollY / T * Q.height), float(Q.width - 2),
                   float(std::max<double>(dp(16), Q.height / T * Q.height)), p.thumbColor);
    }
    auto box = [&](const jx::Rect& Z) {
        d.fillRectInt(Z, p.trackColor);
        d.strokeRect(float(Z.x + 2), float(Z.y + 2), float(Z.width - 4), float(Z.height - 4), p.thumbColor,
                     1);
    };
    const jx::Rect& Z = rulerCornerRect;
    if (Z.width > 0) {
        box(Z);
        d.fillRect(float(Z.x + Z.width / 2.0 - 0.5), float(Z.y + 6), 1, float(Z.height - 12), p.iconColor);
        d.fillRect(float(Z.x + 4), float(Z.y + Z.height / 2), float(Z.width - 8), 1, p.iconColor);
    }
    const jx::Rect& C = laneCornerRect;
    if (hasArea(C)) {
        box(C);
        // The mark's height shows laneScale: at 1 it sits at the bottom of the box, at 4 at the
        // top.
        d.fillRect(float(C.x + 4), float(C.y + C.height - 4 - (C.height - 8) * (laneScale - 1) / 3),
                   float(C.width - 8), 2, p.iconColor);
    }
}

// Shows the settings of the template note: its colour, with the number counted from 1 to 16, and
// its portamento and slide flags.
void QVPianoRoll::paintCorner(DrawList& d) {
    if (cornerRect.width <= 0) return;
    const pianoroll::Palette& p = palette;
    const Note& t = document->templateNote;
    d.fillRectInt(cornerRect, p.panelBackground);
    d.fillRectInt(colorBoxRect, noteColors[t.color & 15]);
    TextDrawParams text;
    text.initWithFontColorFlags(getFont(), p.noteTextColor, 66);
    drawText(d, text, float(colorBoxRect.x + colorBoxRect.width / 2.0),
             float(colorBoxRect.y + colorBoxRect.height / 2.0), std::to_string((t.color & 15) + 1));
    auto inset = [&](const jx::Rect& r) {
        return jx::Rect{r.x + dp(3), r.y + dp(3), r.width - 2 * dp(3), r.height - 2 * dp(3)};
    };
    // Bit 2 of the template's flags lights the portamento button and bit 1 the slide button.
    drawIcon(d, 21, inset(portamentoButtonRect), (t.flags & 2) ? p.iconActiveColor : p.iconColor);
    drawIcon(d, 20, inset(slideButtonRect), (t.flags & 1) ? p.iconActiveColor : p.iconColor);
}

void QVPianoRoll::paintToolbar(DrawList& d) {
    const pianoroll::Palette& p = palette;
    if (!hasArea(toolbarRect)) return;
    d.fillRectInt(toolbarRect, p.panelBackground);
    for (size_t i = 0; i < toolbarButtons.size(); ++i) {
        const pianoroll::ToolbarButton& b = toolbarButtons[i];
        // Commands 0 and 8 never light up through isCommandChecked. A button of kind 4 is lit
        // while a stamp is chosen, which -1 marks as none.
        const bool lit =
            (b.command != 0 && b.command != 8 && isCommandChecked(b.command)) || (b.kind == 4 && stamp != -1);
        const jx::Rect& r = b.rect;
        // The hover fill comes first, since it covers the whole button and would hide the lit bar
        // and the icon.
        if (int32_t(i) == hoverButton) d.fillRectInt(r, p.buttonHoverColor);
        if (lit)
            d.fillRect(float(r.x + 2), float(r.y + r.height - 3), float(r.width - 4), 2, p.iconActiveColor);
        // The kind doubles as the icon number, except that button 16 shows icon 17 during
        // playback.
        const int32_t icon = b.kind == 16 && playing ? 17 : b.kind;
        drawIcon(d, icon, {r.x + dp(6), r.y + dp(6), r.width - 2 * dp(6), r.height - 2 * dp(6)},
                 lit ? p.iconActiveColor : p.iconColor);
    }
    std::string title = "Piano roll";
    // The index is checked against the channel list before use. Without a valid or named channel
    // the title stays plain.
    if (currentChannel >= 0 && currentChannel < int32_t(channels.size()) &&
        channels[size_t(currentChannel)].name[0])
        title += std::string(" - ") + channels[size_t(currentChannel)].name;
    TextDrawParams text;
    text.initWithFontColorFlags(getFont(), p.textColor, 65);
    const jx::Rect& f = channelFieldRect;
    const float cy = float(f.y + f.height / 2.0);
    drawText(d, text, float(f.x), cy, title);
    if (!channels.empty()) {
        // The arrow follows the title, so the title has to be measured; without a font its width
        // counts as 0 and the arrow moves to the field's start.
        const int32_t tw = text.font ? int32_t(measureText(text, title)) : 0;
        drawIcon(d, 22, {f.x + tw + dp(5), int32_t(cy) - dp(5), dp(10), dp(10)}, p.iconColor);
    }
    // The hint needs more than dp(60) of room and is clipped to its own field. It reuses the
    // title's text settings in a fainter colour, so it has to come after the title is drawn.
    if (statusText[0] && hintRect.width > dp(60)) {
        d.save();
        d.clipRectInt(hintRect);
        text.colour = alpha(p.textColor, 0x90);
        drawText(d, text, float(hintRect.x), float(hintRect.y + hintRect.height / 2.0), statusText);
        d.restore();
    }
}

void QVPianoRoll::paintGhostPanel(DrawList& d) {
    const jx::Rect& G = ghostPanelRect;
    if (G.width <= 0) return;
    const pianoroll::Palette& p = palette;
    d.fillRectInt(G, p.ghostPanelBackground);
    d.strokeRectInt(G, p.thumbColor, 1);
    // All rows are dp(18) high and row 0 is the heading, so channel i is centred at r * (i + 1) +
    // r / 2. If r is 18, the first channel lies 27 pixels below the top.
    const int32_t r = dp(18);
    TextDrawParams text;
    text.initWithFontColorFlags(getFont(), alpha(p.ghostPanelText, 0xA0), 65);
    drawText(d, text, float(G.x + dp(6)), float(G.y + r / 2), "Ghost channels");
    text.colour = p.ghostPanelText;
    for (size_t i = 0; i < document->ghostChannels.size(); ++i) {
        const int32_t c = G.y + r * int32_t(i + 1) + r / 2;
        // Must match the test in paintGhostNotes: a set bit hides the channel, and channels from
        // index 64 on have no bit and count as visible.
        const bool visible = i >= 64 || ((hiddenGhostChannels >> i) & 1u) == 0;
        d.fillRect(float(G.x + dp(6)), float(c - dp(3)), float(dp(6)), float(dp(6)),
                   visible ? p.ghostSwatchColor : p.thumbColor);
        drawText(d, text, float(G.x + dp(18)), float(c), document->ghostChannels[i].text);
    }
}

} // namespace qv
