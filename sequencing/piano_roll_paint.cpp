// The piano roll's palette and the painting of its note area: rows and
// grid, the background waveform, ghost notes, notes with their details,
// and the feedback of running drags.
#include <algorithm>
#include <cmath>
#include <string>

#include "render/draw_list.h"
#include "sequencing/model/ticks.h"
#include "sequencing/piano_roll.h"
#include "ui/style/paint_props.h"
#include "ui/style/style_context.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace pianoroll {

// Blends the three colour bytes separately and forces the alpha byte to 0xFF, so the alpha of both
// inputs is lost. The cast truncates: 0 to 255 at t = 0.5 gives 127. A t above 1 is allowed and
// carries the colour past b until a channel clamps at 0 or 255; paintNotes uses this for
// velocities above 128.
uint32_t mixColor(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const double ca = double((a >> shift) & 0xFFu), cb = double((b >> shift) & 0xFFu);
        out |= uint32_t(std::clamp(int32_t(ca + (cb - ca) * t), 0, 255)) << shift;
    }
    return out;
}

// Computes a note colour from hue, chroma and lightness. The hue step of 112.5 degrees gives the
// indices 0 to 15 sixteen different hues, all multiples of 22.5 degrees apart. A background whose
// channels sum to less than 384 gets the lighter notes. Index 0 on a dark background: C = 0.3648,
// H = 110, so red 127, green 204, blue 111.
uint32_t generatedNoteColor(int32_t index, uint32_t background) {
    const uint32_t sum = (background & 0xFF) + ((background >> 8) & 0xFF) + ((background >> 16) & 0xFF);
    const double L = sum < 384 ? 0.62 : 0.5;
    const double C = (1 - std::fabs(2 * L - 1)) * 0.48;
    const double H = std::fmod(110.0 + index * 112.5, 360.0), h = H / 60.0;
    const double X = C * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    // Each case is one 60 degree sector of the hue circle and names the channels that take the
    // full and the partial chroma; the third stays 0 until m lifts all three to the wanted
    // lightness.
    switch (int32_t(h)) {
    case 0:
        r = C, g = X;
        break;
    case 1:
        r = X, g = C;
        break;
    case 2:
        g = C, b = X;
        break;
    case 3:
        g = X, b = C;
        break;
    case 4:
        r = X, b = C;
        break;
    default:
        r = C, b = X;
        break;
    }
    const double m = L - C / 2;
    auto byte = [&](double v) { return uint32_t(std::clamp(int32_t((m + v) * 255), 0, 255)); };
    // Red goes into the lowest byte and blue into the third, the order that colour literals in
    // this code must follow as well.
    return 0xFF000000u | byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

} // namespace pianoroll

namespace {
using pianoroll::mixColor;
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// Replaces the alpha byte instead of scaling it, so a colour that was already translucent loses
// its own opacity.
uint32_t alpha(uint32_t c, uint32_t a) {
    return (c & 0x00FFFFFFu) | (a << 24);
}

// Expects a pitch class from 0 to 11, with 0 as C, not a row number; callers reduce the row with %
// 12 first.
bool blackKey(int32_t k) {
    return k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
}
} // namespace

// Derives the whole palette from the text colour T and the second colour K, with a style property
// able to replace most entries. The order of assignments matters: later defaults mix from entries
// that are already resolved, so an overridden note area background also shifts the row, line and
// ghost note colours.
void QVPianoRoll::computePalette(const PaintProps& props) {
    const uint32_t T = props.textColor, K = props.secondColor;
    // The derived colour is passed as the default of the lookup. Entries assigned without st have
    // no style property of their own and follow the colours they are mixed from.
    auto st = [&](const char* name, uint32_t def) {
        return getStyleLengthById(QVID(std::string_view(std::string("--qv-pianoroll-") + name)), def);
    };
    pianoroll::Palette& p = palette;
    const double c = gridContrast == 0 ? 1.6 : gridContrast == 2 ? 0.55 : 1.0;
    const uint32_t accent = st("accent", mixColor(T, 0xFF4060E0u, 0.75));
    const uint32_t ink = st("grid-ink", T);
    p.noteAreaBackground = st("note-area-background", mixColor(K, T, 0.09));
    p.darkRowColor = st("dark-row-color", mixColor(p.noteAreaBackground, kBlack, 0.3));
    p.scaleRowColor = st("scale-row-color", mixColor(p.noteAreaBackground, T, 0.09));
    p.rootRowColor = st("root-row-color", mixColor(p.noteAreaBackground, accent, 0.16));
    p.barShadeColor = st("bar-shade-color", 0x1C000000u);
    // invertGrid swaps the weights of step and bar lines, 0.1 and 0.44, while beat lines keep
    // 0.22. The contrast factor scales all three: at gridContrast 0 a normal step line is mixed at
    // 0.16, at gridContrast 2 at 0.055.
    p.stepLineColor = mixColor(p.noteAreaBackground, ink, std::min(1.0, c * (invertGrid ? 0.44 : 0.1)));
    p.beatLineColor = mixColor(p.noteAreaBackground, ink, std::min(1.0, 0.22 * c));
    p.barLineColor = mixColor(p.noteAreaBackground, ink, std::min(1.0, c * (invertGrid ? 0.1 : 0.44)));
    p.whiteKeyColor = st("white-key-color", mixColor(K, kWhite, 0.86));
    p.blackKeyColor = st("black-key-color", mixColor(K, kBlack, 0.72));
    p.keyLineColor = mixColor(p.whiteKeyColor, p.blackKeyColor, 0.45);
    p.keyLabelColor = st("key-label-color", mixColor(p.blackKeyColor, p.whiteKeyColor, 0.22));
    p.keyHighlightColor = st("key-highlight-color", accent);
    p.rulerBackground = st("ruler-background", mixColor(K, T, 0.1));
    p.textColor = st("text-color", T);
    p.rulerTickColor = mixColor(p.rulerBackground, T, 0.4);
    p.timeSelectionColor = st("time-selection-color", alpha(accent, 0x38));
    p.playheadColor = st("playhead-color", accent);
    p.markerColor = st("marker-color", mixColor(p.rulerBackground, accent, 0.7));
    p.markerTextColor = K;
    p.noteTextColor = st("note-text-color", 0xFF101010u);
    p.selectedNoteColor = st("selected-note-color", 0xFF4C4CE8u);
    p.mutedNoteColor = st("muted-note-color", mixColor(p.noteAreaBackground, T, 0.3));
    p.noteOutlineColor = 0x70000000u;
    p.ghostNoteColor = st("ghost-note-color", mixColor(p.noteAreaBackground, T, 0.24));
    p.waveformColor = st("waveform-color", mixColor(p.noteAreaBackground, T, 0.16));
    p.laneBackground = st("lane-background", mixColor(K, T, 0.03));
    p.laneGuideColor = mixColor(p.laneBackground, T, 0.14);
    p.panelBackground = st("panel-background", mixColor(K, T, 0.12));
    p.iconColor = st("icon-color", mixColor(p.panelBackground, T, 0.78));
    p.iconActiveColor = st("icon-active-color", accent);
    p.buttonHoverColor = mixColor(p.panelBackground, T, 0.16);
    p.trackColor = st("track-color", mixColor(K, T, 0.07));
    p.thumbColor = st("thumb-color", mixColor(K, T, 0.3));
    p.ghostPanelBackground = st("ghost-panel-background", mixColor(K, T, 0.14));
    p.ghostPanelText = T;
    p.ghostSwatchColor = p.selectionFrameColor = p.sliceLineColor = accent;
    // Custom note colours are kept as they are, which is why the generated ones have to stay the
    // last step here.
    if (customNoteColors) return;
    for (int32_t i = 0; i < 16; ++i) {
        const std::string name = "note-color-" + std::to_string(i);
        noteColors[i] = st(name.c_str(), pianoroll::generatedNoteColor(i, K));
    }
}

// Brings layout, palette and detected key up to date before anything is drawn, because the paint
// methods below read these cached values without checking them. The areas are then painted back to
// front.
void QVPianoRoll::onPaint(DrawList& d, PaintProps& props) {
    const jx::Rect c = getContentRect();
    if (c.width < 1 || c.height < 1) return;
    // The areas are laid out again before the view is clamped, so that clampView works with the
    // new rectangles.
    if (c.width != laidOutWidth || !laidOut) {
        layoutAreas();
        clampView();
    }
    const int32_t revision = styleNode.styleContext ? int32_t(styleNode.styleContext->generation) : 0;
    // The palette is rebuilt only when the style generation or one of the two base colours differs
    // from the last paint, which spares some forty style lookups per frame.
    if (revision != paletteRevision || props.textColor != paletteText ||
        props.secondColor != paletteBackground) {
        paletteRevision = revision;
        paletteText = props.textColor;
        paletteBackground = props.secondColor;
        computePalette(props);
    }
    // Key detection runs only in mode 2 and at most once per document revision. A failed detection
    // stores scale -1, so an older result does not stay in force.
    if (scaleHighlightMode == 2 && int32_t(document->revision) != detectedRevision) {
        detectedRevision = int32_t(document->revision);
        if (!document->detectKey(detectedRoot, detectedScale)) detectedScale = -1;
    }
    if (noteAreaRect.width > 0 && noteAreaRect.height > 0) {
        // The clip holds for the five layers up to restore, so notes that reach over the edge
        // cannot paint on the panels. Their order is the stacking order: the waveform lies behind
        // ghost notes, and drag feedback covers the notes.
        d.save();
        d.clipRectInt(noteAreaRect);
        paintNoteBackground(d);
        if (backgroundWaveform && !waveform.empty()) paintWaveform(d);
        if (showGhostChannels) paintGhostNotes(d);
        paintNotes(d);
        paintDragFeedback(d);
        d.restore();
    }
    paintKeyboard(d);
    paintLane(d);
    paintRuler(d);
    paintOverview(d);
    paintScrollBarAndBoxes(d);
    paintCorner(d);
    paintToolbar(d);
    // Painted after the other panels so that the open ghost panel covers whatever lies beneath it.
    if (ghostPanelOpen) paintGhostPanel(d);
    const jx::Rect& s = separatorRect;
    if (s.width > 0 && s.height > 0) {
        d.fillRectInt(s, palette.panelBackground);
        // Seven dots of 2 by 2 pixels, dp(5) apart, form the grip around the separator's centre.
        const int32_t cx = s.x + s.width / 2, y = s.y + s.height / 2 - 1;
        for (int32_t k = -3; k <= 3; ++k)
            d.fillRect(float(cx + k * dp(5)), float(y), 2, 2, palette.iconColor);
    }
}

// Fills the area first and returns early when there is no usable row height or zoom, so even then
// the area is never left unpainted. Shading comes before the lines, as the lines must stay visible
// on it.
void QVPianoRoll::paintNoteBackground(DrawList& d) {
    const jx::Rect& R = noteAreaRect;
    const pianoroll::Palette& p = palette;
    d.fillRectInt(R, p.noteAreaBackground);
    if (rowHeight < 1 || zoomX <= 0) return;
    // t1 is exclusive; the extra tick covers a time step that is only partly visible at the right
    // edge.
    const int64_t t0 = seq::ticksFromDouble(scrollTime), t1 = t0 + visibleSpan() + 1;
    // Row numbers grow upwards while y grows downwards, so top is the larger number and the row
    // loops count down.
    const int32_t top = rowAtY(R.y), bottom = rowAtY(R.y + R.height - 1);
    // Row shading, in pieces between key markers.
    for (int64_t t = t0; t < t1;) {
        // Finds the nearest key marker strictly after t, since the scale may change there. The
        // strict comparison also guarantees progress: with key markers at 0 and 400 and a view
        // from 0 to 1000, the pieces are 0 to 400 and 400 to 1000.
        int64_t next = t1;
        for (const seq::PianoRollMarker& m : document->markers)
            if (m.kind == 5 && m.position > t && m.position < next) next = m.position;
        int32_t root = 0;
        const uint32_t mask = scaleAt(t, &root);
        const double xa = std::max<double>(R.x, xOfTime(double(t))),
                     xb = std::min<double>(R.x + R.width, xOfTime(double(next)));
        for (int32_t row = top; row >= bottom && xb > xa; --row) {
            const int32_t k = row % 12;
            // Zero means that the plain background stays. A mask of 4095 has all twelve pitch
            // class bits set, so no row stands out by scale and the black key shading may apply
            // instead. With any other mask the root row wins over the scale rows, and rows outside
            // the scale turn dark.
            uint32_t colour = 0;
            if (mask != 4095)
                colour = k == root ? p.rootRowColor : ((mask >> k) & 1u) ? p.scaleRowColor : p.darkRowColor;
            else if ((noteGridHighlights || scaleHighlightMode == 1) && blackKey(k))
                colour = p.darkRowColor;
            if (colour) d.fillRect(float(xa), float(yOfRow(row)), float(xb - xa), float(rowHeight), colour);
        }
        t = next;
    }
    // Row lines are dropped when rows get low, as they would otherwise cover much of the shading.
    // The line below each C row is the stronger one and marks the octave.
    if (rowHeight >= dp(7))
        for (int32_t row = top; row >= bottom; --row)
            d.fillRect(float(R.x), float(yOfRow(row) + rowHeight - 1), float(R.width), 1,
                       row % 12 == 0 ? p.beatLineColor : p.stepLineColor);
    for (const seq::MeterSegment& s : document->meterSegments) {
        if (s.end <= t0 || s.start >= t1) continue;
        const int64_t a = std::max(t0, s.start), e = std::min(t1, s.end);
        if (timeSegments > 0 && s.barLength > 0) {
            // Shades every second group of timeSegments bars. The loop starts at the group
            // boundary at or before the view, and the parity counts from the segment's first bar
            // number. With timeSegments 4 and firstBar 0, bars 0 to 3 stay clear and bars 4 to 7
            // are shaded.
            const int64_t D = s.barLength * timeSegments;
            for (int64_t g = a - (a - s.start) % D; g < e; g += D)
                if (((s.firstBar / timeSegments) + (g - s.start) / D) % 2 == 1) {
                    const double xa = xOfTime(double(std::max(g, a))),
                                 xb = xOfTime(double(std::min(g + D, e)));
                    d.fillRect(float(xa), float(R.y), float(xb - xa), float(R.height), p.barShadeColor);
                }
        }
        const int64_t D = gridStep(a);
        // Lines closer together than half of dp(9) are left out, as they would merge into a solid
        // tint.
        if (D <= 0 || double(D) * zoomX < dp(9) / 2.0) continue;
        // Rounds down to a grid position counted from the segment's start, then skips what lies
        // before a. With a start of 0, a = 100 and D = 24, g begins at 96 and the first line drawn
        // is at 120.
        for (int64_t g = a - (a - s.start) % D; g < e; g += D) {
            if (g < a) continue;
            // Tested from coarse to fine, because a bar line is also a multiple of the beat and
            // would otherwise get the weaker colour.
            const uint32_t colour = (g - s.start) % s.barLength == 0    ? p.barLineColor
                                    : (g - s.start) % s.beatLength == 0 ? p.beatLineColor
                                                                        : p.stepLineColor;
            d.fillRect(float(std::floor(xOfTime(double(g)))), float(R.y), 1, float(R.height), colour);
        }
    }
    const double end = xOfTime(double(document->patternLength()));
    if (end < R.x + R.width) {
        // When the pattern's end is scrolled off to the left, the shade starts at the area's edge
        // and covers it all.
        const double xa = std::max<double>(end, R.x);
        d.fillRect(float(xa), float(R.y), float(R.x + R.width - xa), float(R.height), p.barShadeColor);
    }
}

// Draws one vertical stroke per pixel column, spanning the lowest to the highest sample value in
// the time of that column. waveform holds pairs of minimum and maximum, spread evenly over
// waveformLength ticks.
void QVPianoRoll::paintWaveform(DrawList& d) {
    const jx::Rect& R = noteAreaRect;
    const size_t n = waveform.size() / 2;
    if (n == 0 || waveformLength <= 0 || zoomX <= 0) return;
    const double c = R.y + R.height / 2.0;
    for (int32_t x = R.x; x < R.x + R.width; ++x) {
        const double t = (x - R.x) / zoomX + scrollTime;
        if (t >= double(waveformLength)) break;
        const double len = double(waveformLength);
        // The pair range is inclusive at both ends, so a column narrower than one pair still reads
        // one. With 1000 pairs over 4000 ticks and zoomX 0.1, the column at tick 100 reaches to
        // 110 and reads the pairs 25 to 27.
        const size_t i0 = size_t(std::max(0.0, std::trunc(t / len * double(n))));
        const size_t i1 =
            std::min(n - 1, size_t(std::max(0.0, std::trunc((t + 1 / zoomX) / len * double(n)))));
        // The bounds start crossed over, so that hi < lo afterwards means the range gave nothing
        // to draw.
        float hi = -1, lo = 1;
        for (size_t i = i0; i <= i1; ++i) {
            lo = std::min(lo, waveform[2 * i]);
            hi = std::max(hi, waveform[2 * i + 1]);
        }
        if (hi < lo) continue;
        // Full scale takes 45 percent of the height on either side of the centre. The minimum
        // height of one pixel keeps silence visible as a line.
        d.fillRect(float(x), float(c - 0.45 * R.height * hi), 1,
                   float(std::max(1.0, (hi - lo) * 0.45 * R.height)), palette.waveformColor);
    }
}

void QVPianoRoll::paintGhostNotes(DrawList& d) {
    const jx::Rect& R = noteAreaRect;
    const int64_t t0 = seq::ticksFromDouble(scrollTime), t1 = t0 + visibleSpan() + 1;
    for (size_t i = 0; i < document->ghostChannels.size(); ++i) {
        // The hide mask has bits for the first 64 channels only. The index test must come first,
        // as shifting a 64 bit value by 64 or more is undefined; later channels are always drawn.
        if (i < 64 && ((hiddenGhostChannels >> i) & 1u)) continue;
        const seq::GhostChannel& g = document->ghostChannels[i];
        // Notes must be sorted by start for the binary search. Starting the longest note length
        // early catches notes that began left of the view and reach into it: with t0 = 1000 and a
        // longest length of 300, the search begins at 700.
        const int64_t from = t0 - g.longestNoteLength;
        auto it = std::lower_bound(g.notes.begin(), g.notes.end(), from,
                                   [](const Note& n, int64_t t) { return n.start < t; });
        for (; it != g.notes.end() && it->start < t1; ++it) {
            const double y = yOfRow(it->pitch);
            if (y + rowHeight < R.y || y > R.y + R.height) continue;
            const double x = xOfTime(double(it->start));
            const double w = std::max<double>(dp(2), double(it->length) * zoomX);
            // Locked channels appear as outlines, the others as filled bars.
            if (g.locked)
                d.strokeRect(float(x), float(y + 1), float(w), float(rowHeight - 2), palette.ghostNoteColor,
                             1);
            else
                d.fillRect(float(x), float(y + 1), float(w), float(rowHeight - 2), palette.ghostNoteColor);
        }
    }
}

// Depends on paintNotes having filled noteShades_ for the current palette. Parts of the note are
// drawn in order of need: body, slide or portamento mark, property bar, label; compact notes end
// after the body.
void QVPianoRoll::paintNote(DrawList& d, const Note& n, bool compact, bool rounded, bool labels, bool bar) {
    const jx::Rect& R = noteAreaRect;
    const pianoroll::Palette& p = palette;
    // One pixel less than the row, so the row line below the note stays visible.
    const double y = yOfRow(n.pitch), h = rowHeight - 1;
    if (y > R.y + R.height || y + h < R.y) return;
    const double w = std::max<double>(dp(3), double(n.length) * zoomX), x = xOfTime(double(n.start));
    if (x + w < R.x || x > R.x + R.width) return;
    const bool muted = n.flags & Note::kMuted;
    // The table holds 256 velocities per colour: colour 3 at velocity 100 is entry 868. Selection
    // replaces this shade, and a note both muted and selected gets the midpoint of those two
    // colours.
    uint32_t colour = muted ? p.mutedNoteColor : noteShades_[size_t((n.color & 15) * 256 + n.velocity)];
    if (n.selected())
        colour = muted ? mixColor(p.mutedNoteColor, p.selectedNoteColor, 0.5) : p.selectedNoteColor;
    const float fx = float(x), fy = float(y), fw = float(w), fh = float(h);
    if (noteShadow && !compact) d.fillRect(fx + 1, fy + 2, fw, fh, 0x50000000u);
    if (rounded && w > 3 * dp(2)) {
        d.beginPath();
        d.roundedRect(fx, fy, fw, fh, float(dp(2)));
        d.fillColor(colour, 4);
        d.strokeColor(p.noteOutlineColor, 1, 16);
    } else if (w > 4 && !compact) {
        // The outline is a full rectangle with the body laid over it one pixel in, which needs a
        // note wide enough to leave a body; narrower ones take the flat branch.
        d.fillRect(fx, fy, fw, fh, p.noteOutlineColor);
        d.fillRect(fx + 1, fy + 1, fw - 2, fh - 2, colour);
    } else {
        d.fillRect(fx, fy, fw, fh, colour);
        if (compact) return;
    }
    if (compact) return;
    const float r = fx + fw;
    // Both marks reach leftwards from the note's end by nearly its height, hence the width test. A
    // note with both flags shows the slide mark only.
    if ((n.flags & Note::kSlide) && w > h) {
        d.beginPath();
        d.moveTo(r - 0.8f * fh, fy + fh - 2);
        d.lineTo(r - 2, fy + fh - 2);
        d.lineTo(r - 2, fy + 2);
        d.closePath();
        d.fillColor(p.noteTextColor, 4);
    } else if ((n.flags & Note::kPortamento) && w > h) {
        d.beginPath();
        d.moveTo(r - 0.9f * fh, fy + fh - 3);
        d.bezierTo(r - 0.4f * fh, fy + fh - 3, r - 0.5f * fh, fy + 3, r - 2, fy + 3);
        d.strokeColor(p.noteTextColor, 1.5f, 21);
    }
    if (bar) {
        const seq::NotePropertyInfo& info = seq::PianoRollDocument::notePropertyInfo(targetControl);
        const int32_t v = seq::PianoRollDocument::noteProperty(n, targetControl);
        // The value's place in its range, or 0 when the range is empty. For a range of 0 to 128, a
        // value of 64 on a note 44 pixels wide gives a bar of 20 pixels.
        const double f =
            info.maximum > info.minimum ? double(v - info.minimum) / (info.maximum - info.minimum) : 0;
        d.fillRect(fx + 2, fy + fh - 4, float((w - 4) * f), 2, alpha(p.noteTextColor, 0x90));
    }
    if (!labels) return;
    // With keepLabelsOnScreen the label of a note that starts left of the view is held at the
    // edge. The room is measured from there to the note's end, so the name shrinks to dots and
    // then vanishes as the note scrolls out.
    const double lx = keepLabelsOnScreen ? std::max<double>(R.x + 3, x + 3) : x + 3;
    const double room = r - lx;
    TextDrawParams text;
    text.initWithFontColorFlags(getFont(), p.noteTextColor, 65);
    if (room >= dp(22))
        drawText(d, text, float(lx), float(y + h / 2), pianoroll::noteName(n.pitch));
    else if (room >= dp(11))
        drawText(d, text, float(lx), float(y + h / 2), "..");
}

void QVPianoRoll::paintNotes(DrawList& d) {
    const int64_t t0 = seq::ticksFromDouble(scrollTime), t1 = t0 + visibleSpan() + 1;
    int32_t first = 0, last = 0;
    document->visibleNoteRange(t0, t1, first, last);
    // All 4096 shades are mixed once per paint, which leaves a table lookup for each note. The mix
    // runs from 0.45 at velocity 0 to exactly 1 at velocity 128; above that mixColor extrapolates
    // and clamps.
    noteShades_.resize(16 * 256);
    for (int32_t c = 0; c < 16; ++c)
        for (int32_t v = 0; v < 256; ++v)
            noteShades_[size_t(c * 256 + v)] =
                mixColor(palette.noteAreaBackground, noteColors[c], 0.45 + v * 0.55 / 128);
    const bool compact = rowHeight < dp(9);
    // Rounded notes need a path each, so they give way to plain rectangles from 3000 notes in
    // range.
    const bool rounded = roundedNotes && rowHeight >= dp(9) && last - first < 3000;
    // The font is fetched only to learn whether there is one, and the reference is released again;
    // paintNote gets its own.
    Font* font = getFont();
    const bool labels = rowHeight >= dp(11) && font;
    if (font) font->release();
    const bool bar = rowHeight >= dp(22) && targetControl >= 0 && targetControl <= 6;
    for (int32_t i = first; i < last; ++i)
        paintNote(d, document->notes[size_t(i)], compact, rounded, labels, bar);
    jx::Rect h;
    // Drawn after the loop so that no note covers the handle.
    if (stretchHandleRect(h)) {
        d.fillRectInt(h, palette.selectedNoteColor);
        d.fillRect(float(h.x + 2), float(h.y + h.height / 2 - 1), float(h.width - 4), 2,
                   palette.noteTextColor);
    }
}

void QVPianoRoll::paintDragFeedback(DrawList& d) {
    const jx::Rect& R = noteAreaRect;
    const pianoroll::Palette& p = palette;
    const seq::PianoRollDocument& doc = *document;
    if (doc.hasTimeSelection()) {
        const double xa = xOfTime(double(doc.timeSelectionStart)), xb = xOfTime(double(doc.timeSelectionEnd));
        d.fillRect(float(xa), float(R.y), float(xb - xa), float(R.height), p.timeSelectionColor);
    }
    // The press point is kept as time and row and converted on each paint, so the anchor stays on
    // the same content when the view scrolls during a drag. With R.y 40, row 10, row height 16 and
    // scrollY 100, py is 100.
    const float px = float(std::lround(xOfTime(pressTickF))),
                py = float(std::lround(R.y + pressRowF * rowHeight - scrollY));
    if (dragMode == pianoroll::kDragRectSelect || dragMode == pianoroll::kDragZoomRect ||
        dragMode == pianoroll::kDragKeyboardPitchSelect) {
        // Minimum and maximum let the drag run in any direction without a negative size. The
        // keyboard drag selects whole pitches, so its frame spans the full width of the note area.
        float x0 = std::min(px, float(dragPos.x)), x1 = std::max(px, float(dragPos.x));
        if (dragMode == pianoroll::kDragKeyboardPitchSelect) x0 = float(R.x), x1 = float(R.x + R.width);
        const float y0 = std::min(py, float(dragPos.y)), y1 = std::max(py, float(dragPos.y));
        d.fillRect(x0, y0, x1 - x0, y1 - y0, alpha(p.selectionFrameColor, 0x28));
        d.strokeRect(x0, y0, x1 - x0, y1 - y0, p.selectionFrameColor, 1);
    }
    if (dragMode == pianoroll::kDragLassoSelect && lassoPath.size() >= 2) {
        d.beginPath();
        d.moveTo(float(lassoPath[0].x), float(lassoPath[0].y));
        for (size_t i = 1; i < lassoPath.size(); ++i) d.lineTo(float(lassoPath[i].x), float(lassoPath[i].y));
        d.strokeColor(p.selectionFrameColor, 1.5f, 21);
    }
    if (dragMode == pianoroll::kDragSliceLine) {
        d.beginPath();
        d.moveTo(px, py);
        d.lineTo(float(dragPos.x), float(dragPos.y));
        d.strokeColor(p.sliceLineColor, 1.5f, 21);
    }
    if (preciseTimeIndicator && playPosition >= 0) {
        const double x = xOfTime(double(playPosition));
        if (x >= R.x && x < R.x + R.width)
            d.fillRect(float(x), float(R.y), 1, float(R.height), p.playheadColor);
    }
}

} // namespace qv
