/*
 * Draws a piano keyboard along any frequency mapping: note numbers become frequencies, and the
 * mapping turns those into pixels, so the keys follow the axis even when it runs backwards.
 * drawKeyboardStrip finds the note range, measures the white keys, lays out the octave labels, and
 * then paints background, hover tint, lines, black keys and text, in that order. Labels are placed
 * before the lines are drawn because a line stops short of a label it would cross. The layer
 * supplies the colours, the font, the hovered note and the plot's own x mapping.
 */
#include "analyzers/keyboard_strip.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analyzers/spectrum_grid.h"
#include "audio_ui/selector.h"
#include "base/font_face.h"
#include "render/draw_list.h"

namespace qv {

namespace {

constexpr int32_t kHighestNote = 143;
// In semitones: a black key spans 0.84 of its semitone, which leaves 0.08 of white key visible on
// each side.
constexpr double kBlackHalfWidth = 0.42;

// Note 69 is 440 Hz and every 12 notes double it, so 81 gives 880 Hz. Fractional notes are valid
// and are used for key edges.
double noteFrequency(double note) {
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

// One octave label's place: along [lo, hi), its text and size.
struct LabelSlot {
    int32_t note = 0;
    int32_t lo = 0, hi = 0;
    // Where the text begins, counted from the plot side; a separator that would run through the
    // label ends here.
    int32_t across = 0;
    int32_t textAlong = 0;
    std::string text;
};

// Fills and texts in strip terms: along the keys, across from the edge
// next to the plot.
struct StripPainter {
    DrawList& list;
    const jx::Rect& strip;
    bool horizontal;

    // a and b are absolute pixels in either order, since a mapping can run backwards. The across
    // values count from the plot side: down from the top of a horizontal strip, leftwards from the
    // right edge of a vertical one. Empty spans and invisible colours draw nothing.
    void fill(int32_t a, int32_t b, int32_t acrossA, int32_t acrossB, uint32_t colour) const {
        if (!isVisibleColour(colour) || acrossB <= acrossA) return;
        const int32_t lo = std::min(a, b), hi = std::max(a, b);
        if (hi <= lo) return;
        if (horizontal)
            list.fillRectInt({lo, strip.y + acrossA, hi - lo, acrossB - acrossA}, colour);
        else
            list.fillRectInt({strip.right() - acrossB, lo, acrossB - acrossA, hi - lo}, colour);
    }
};

struct StripGeometry {
    const FrequencyToPosition& mapping;
    // The default range is empty. minPos and maxPos mean nothing until measureWhiteKeys has
    // succeeded.
    int32_t first = 0, last = -1;
    int32_t minPos = 0, maxPos = 0;

    int32_t pos(double note) const { return roundAway(mapping(noteFrequency(note))); }
    // Whether a black key is drawn just below (or above) a white note.
    bool blackBelow(int32_t n) const { return isBlackKey(n - 1) && n - 1 >= first; }
    bool blackAbove(int32_t n) const { return isBlackKey(n + 1) && n + 1 <= last; }
};

} // namespace

bool isBlackKey(int32_t note) {
    // The second modulo brings negative notes into 0 to 11: -1 gives 11. blackBelow relies on this
    // when it asks about the note below 0.
    const int32_t pc = ((note % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

// Neighbouring white keys share an edge, so they tile without gaps: C at 0 ends at 0 + 1.0, where
// D at 2 begins with 2 - 1.0; E at 4 ends at 4.5, where F at 5 begins.
KeyEdges whiteKeyEdges(int32_t pitchClass) {
    switch (pitchClass) {
    case 0:
    case 5:
        return {-0.5, 1.0};
    case 4:
    case 11:
        return {-1.0, 0.5};
    case 2:
    case 7:
    case 9:
        return {-1.0, 1.0};
    default:
        return {};
    }
}

NoteRange keyboardNoteRange(double lowHz, double highHz) {
    // Frequencies below 1 Hz, zero and negatives included, are raised to 1 Hz to keep the
    // logarithm finite. NaN and infinity pass through and give the empty range below.
    const double lowNote = 12.0 * std::log2(std::max(lowHz, 1.0) / 440.0) + 69.0;
    const double highNote = 12.0 * std::log2(std::max(highHz, 1.0) / 440.0) + 69.0;
    if (!std::isfinite(lowNote) || !std::isfinite(highNote)) return {};
    NoteRange r;
    // One extra note on each side covers keys that are only partly in view: 440 to 880 Hz is 69 to
    // 81 and answers 68 to 82. If the low end lies far above note 143, first ends up above last
    // and nothing is drawn.
    r.first = std::max(0, int32_t(std::clamp(std::floor(lowNote), -1e6, 1e6)) - 1);
    r.last = std::min(kHighestNote, int32_t(std::clamp(std::ceil(highNote), -1e6, 1e6)) + 1);
    return r;
}

double keyboardLabelSize(int32_t d, int32_t u) {
    // Three quarters of what remains below the black keys after two line widths. With d = 50 and u
    // = 1 the black keys take 31, which leaves 17 and a size of 12.75.
    const double size = double(d - 2 * u - std::min(roundAway(0.62 * d), d - 2 * u)) * 0.75;
    return std::clamp(size, 1.0, 16383.75);
}

namespace {

int32_t pitchOf(int32_t n) {
    return ((n % 12) + 12) % 12;
}

// Step 3: every white key at least two lines wide, and the outer edges.
bool measureWhiteKeys(StripGeometry& g, int32_t u) {
    bool any = false;
    for (int32_t n = g.first; n <= g.last; ++n) {
        if (isBlackKey(n)) continue;
        const KeyEdges e = whiteKeyEdges(pitchOf(n));
        const int32_t a = g.pos(n + e.lower), b = g.pos(n + e.upper);
        // One white key that is too narrow rejects the whole strip, since its lines would run
        // together; the caller then draws nothing.
        if (std::abs(b - a) < 2 * u) return false;
        const int32_t lo = std::min(a, b), hi = std::max(a, b);
        g.minPos = any ? std::min(g.minPos, lo) : lo;
        g.maxPos = any ? std::max(g.maxPos, hi) : hi;
        any = true;
    }
    // A range holding only a black note has no white key to measure and fails here too.
    return any && g.minPos < g.maxPos;
}

std::vector<LabelSlot> layOutSlots(const StripGeometry& g, Font* font, bool horizontal, int32_t T, int32_t u,
                                   int32_t bl) {
    std::vector<LabelSlot> slots;
    // The pixels across that a label may use; with T = 50, u = 1 and bl = 31 that is 18.
    const int32_t room = T - 2 * u - bl + 1;
    // The first C at or above the range's start: 68 / 12 rounds up to 6, giving note 72, which is
    // labelled C5.
    const int32_t firstC = int32_t(std::ceil(double(g.first) / 12.0)) * 12;
    for (int32_t c = firstC; c <= std::min(g.last, kHighestNote); c += 12) {
        LabelSlot s;
        s.note = c;
        s.text = "C" + std::to_string(c / 12 - 1);
        const TextSize size = measureLayerText(font, s.text);
        const int32_t across = horizontal ? size.height : size.width;
        const int32_t along = horizontal ? size.width : size.height;
        if (room < across) continue;
        // The label may spread over the C and the D above it, from the C's lower edge to the D's
        // upper edge at c + 3. With u = 1, a text 12 pixels long needs 16 there.
        const int32_t p0 = g.pos(c - 0.5), p3 = g.pos(c + 3);
        if (std::abs(p3 - p0) < 2 * (u + 1) + along) continue;
        const int32_t length = u + 1 + along;
        if (p3 >= p0) {
            s.lo = p0 + u + 1;
            s.hi = s.lo + length;
        } else {
            // On an axis that runs backwards the C's lower edge is the larger pixel value, so the
            // slot is laid out towards smaller ones.
            s.hi = p0 - u - 1;
            s.lo = s.hi - length;
        }
        s.textAlong = s.lo;
        s.across = T - u - 1 - across;
        slots.push_back(std::move(s));
    }
    return slots;
}

void drawWhiteKeyLines(const StripPainter& sp, const StripGeometry& g, const std::vector<LabelSlot>& slots,
                       int32_t T, int32_t u, int32_t bl, uint32_t keyLine) {
    const int32_t h = u / 2;
    int32_t lowest = -1, highest = -1;
    for (int32_t n = g.first; n <= g.last; ++n)
        if (!isBlackKey(n)) {
            if (lowest < 0) lowest = n;
            highest = n;
        }
    auto separator = [&](int32_t edge, bool black, int32_t n) {
        int32_t end = T - u;
        // Only the line between C and D can cross an octave label, so for a D the label of note n
        // - 2 is looked up and the line is cut where its text begins.
        if (pitchOf(n) == 2)
            for (const LabelSlot& s : slots)
                if (s.note == n - 2 && edge - h < s.hi && edge - h + u > s.lo) end = std::min(end, s.across);
        // Below a black key the line starts at that key's end; elsewhere it starts just under the
        // top line.
        sp.fill(edge - h, edge - h + u, black ? bl : u, end, keyLine);
    };
    for (int32_t n = g.first; n <= g.last; ++n) {
        if (isBlackKey(n)) continue;
        const KeyEdges e = whiteKeyEdges(pitchOf(n));
        const int32_t a = g.pos(n + e.lower), b = g.pos(n + e.upper);
        const bool below = g.blackBelow(n), above = g.blackAbove(n);
        // The top line is drawn only where white shows: it starts at the black key's edge if there
        // is one, and at the strip's outer end for the lowest key.
        const int32_t from = below ? g.pos(n - 1 + kBlackHalfWidth) : n == lowest ? g.minPos - h : a;
        const int32_t to = above ? g.pos(n + 1 - kBlackHalfWidth) : n == highest ? g.maxPos + u - h : b;
        sp.fill(from, to, 0, u, keyLine);
        separator(a, below, n);
        // Each key draws its lower edge, which is also the upper edge of the white key before it;
        // only the last one has to close itself.
        if (n == highest) separator(b, above, n + 1);
    }
}

void drawLabels(const StripPainter& sp, const StripGeometry& g, std::vector<LabelSlot>& slots,
                const KeyboardStyle& style, int32_t T, int32_t u, int32_t bl) {
    Font* font = style.font;
    const float fontSize = font->size();
    const int32_t hovered = style.hoveredNote;
    bool hoverShown = false;
    int32_t boxLo = 0, boxHi = 0;
    std::string hoverText;
    double centre = 0;
    TextSize hoverSize;
    // The note -1 lies below any first, which is at least 0, so it means that nothing is hovered.
    if (isVisibleColour(style.hoverLabelColor) && hovered >= g.first && hovered <= g.last) {
        hoverText = wholeNoteName(hovered);
        hoverSize = measureLayerText(font, hoverText);
        const int32_t along = sp.horizontal ? hoverSize.width : hoverSize.height;
        const int32_t across = sp.horizontal ? hoverSize.height : hoverSize.width;
        centre = g.mapping(noteFrequency(hovered));
        boxLo = int32_t(std::floor(centre - along / 2.0)) - u - 1;
        boxHi = int32_t(std::ceil(centre + along / 2.0)) + u + 1;
        hoverShown = T - 2 * u - bl + 1 >= across;
    }
    const jx::Rect& r = sp.strip;
    for (const LabelSlot& s : slots) {
        // An octave label that would touch the hover name's box is left out, so the two never
        // overprint.
        if (hoverShown && s.lo < boxHi && s.hi > boxLo) continue;
        if (sp.horizontal)
            drawLayerText(sp.list, font, style.octaveLabelColor, float(s.textAlong),
                          float(r.y + T - u) - fontSize, s.text);
        else
            drawLayerText(sp.list, font, style.octaveLabelColor, float(r.x + u + 1), float(s.textAlong),
                          s.text);
    }
    if (!hoverShown) return;
    // The box is painted after the key lines: the background goes over them first, then the tint,
    // so that the name stays readable.
    sp.fill(boxLo, boxHi, u + bl, T - u, style.stripBackground);
    sp.fill(boxLo, boxHi, u + bl, T - u, style.hoverColor);
    if (sp.horizontal)
        drawLayerText(sp.list, font, style.hoverLabelColor, float(centre - hoverSize.width / 2.0),
                      float(r.y + T - u) - fontSize, hoverText);
    else
        drawLayerText(sp.list, font, style.hoverLabelColor, float(r.x + u + 1),
                      float(centre - hoverSize.height / 2.0), hoverText);
}

} // namespace

void drawKeyboardStrip(DrawList& list, const jx::Rect& strip, StripOrientation orientation,
                       const FrequencyToPosition& mapping, double lowHz, double highHz, int32_t lineWidth,
                       uint32_t keyLineColor, const KeyboardStyle& style) {
    // Calling an empty std::function would throw.
    if (!mapping) return;
    const bool horizontal = orientation == StripOrientation::Horizontal;
    const int32_t T = horizontal ? strip.height : strip.width;
    const int32_t u = std::max(1, lineWidth);
    if (T <= 2 * u) return;
    // Black keys take 62 % of the thickness but always leave two line widths: 50 with u = 1 gives
    // 31.
    const int32_t bl = std::min(roundAway(0.62 * T), T - 2 * u);
    StripGeometry g{mapping};
    const NoteRange notes = keyboardNoteRange(lowHz, highHz);
    g.first = notes.first;
    g.last = notes.last;
    if (g.last < g.first || !measureWhiteKeys(g, u)) return;
    // drawLabels uses the font without a check, so it runs only under this flag. The hover name
    // therefore also disappears when the octave colour is invisible.
    const bool labels = style.font && isVisibleColour(style.octaveLabelColor);
    std::vector<LabelSlot> slots;
    if (labels) slots = layOutSlots(g, style.font, horizontal, T, u, bl);

    const StripPainter sp{list, strip, horizontal};
    const int32_t h = u / 2;
    sp.fill(g.minPos - h, g.maxPos + u - h, 0, T, style.stripBackground);
    const int32_t hovered = style.hoveredNote;
    // A hovered white key is tinted in two parts: narrowed between its black neighbours down to
    // bl, then at full width. The lines come later and stay on top. Black keys get their tint in
    // the loop below.
    if (isVisibleColour(style.hoverColor) && hovered >= g.first && hovered <= g.last &&
        !isBlackKey(hovered)) {
        const KeyEdges e = whiteKeyEdges(pitchOf(hovered));
        const int32_t a = g.pos(hovered + e.lower), b = g.pos(hovered + e.upper);
        const int32_t innerA =
            e.lower == -1.0 && hovered - 1 >= g.first ? g.pos(hovered - 1 + kBlackHalfWidth) : a;
        const int32_t innerB =
            e.upper == 1.0 && hovered + 1 <= g.last ? g.pos(hovered + 1 - kBlackHalfWidth) : b;
        sp.fill(innerA, innerB, 0, bl, style.hoverColor);
        sp.fill(a, b, bl, T, style.hoverColor);
    }
    sp.fill(g.minPos - h, g.maxPos + u - h, T - u, T, keyLineColor);
    drawWhiteKeyLines(sp, g, slots, T, u, bl, keyLineColor);
    if (bl >= 1)
        for (int32_t n = g.first; n <= g.last; ++n) {
            if (!isBlackKey(n)) continue;
            const bool hot = n == hovered && isVisibleColour(style.hoverColor);
            sp.fill(g.pos(n - kBlackHalfWidth), g.pos(n + kBlackHalfWidth), 0, bl,
                    hot ? style.hoverColor : keyLineColor);
        }
    if (labels) drawLabels(sp, g, slots, style, T, u, bl);
}

// ---- the layer ----

KeyboardStyle keyboardStyleOf(const QVWidget& widget, uint32_t& keyLineColor) {
    using L = PianoKeyboardLayer;
    // Read first because the octave labels fall back to this colour. Font and hovered note keep
    // their defaults for the caller to fill in.
    keyLineColor = widget.getStyleLengthById(QVID(L::kKeyLineId), 0xFF746860u);
    KeyboardStyle style;
    style.stripBackground = widget.getStyleLengthById(QVID(L::kStripBackgroundId), 0xE6000000u);
    style.hoverColor = widget.getStyleLengthById(QVID(L::kHoverId), 0x40FFFFFFu);
    style.octaveLabelColor = widget.getStyleLengthById(QVID(L::kOctaveLabelId), keyLineColor);
    style.hoverLabelColor = widget.getStyleLengthById(QVID(L::kHoverLabelId), 0xFFEEEAE6u);
    return style;
}

int32_t PianoKeyboardLayer::hoveredNote(const jx::Rect& area) const {
    QVWaveformPlotRoot* root = plotRoot();
    WidgetPoint at;
    if (!root || !pointerOverPlot(root, area, at)) return -1;
    const double f = root->pixelToValueXInRect(at.x, area);
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(f > 0) || !std::isfinite(f)) return -1;
    return roundAway(12.0 * std::log2(f / 440.0) + 69.0);
}

void PianoKeyboardLayer::paintOver(DrawList& list, const jx::Rect& plotRect) {
    QVWaveformPlotRoot* root = plotRoot();
    // The keyboard is drawn only for a logarithmic axis.
    if (!root || !root->isLogarithmic()) return;
    if (styleGenerationChanged(*root, styleGeneration, styleReads)) {
        const KeyboardStyle read = keyboardStyleOf(*root, keyLineColor);
        stripBackground = read.stripBackground;
        hoverColor = read.hoverColor;
        octaveLabelColor = read.octaveLabelColor;
        hoverLabelColor = read.hoverLabelColor;
    }
    // The strip lies in the room the view keeps free under the plot: the
    // bottom of the root's content across the plot's width.
    const jx::Rect content = root->getContentRect();
    const jx::Rect area{plotRect.x, content.y, plotRect.width, content.bottom() - content.y};
    const LayerScale sc = layerScaleOf(root);
    const int32_t d = sc.px(kStripHeight);
    const jx::Rect strip{area.x, area.bottom() - d, area.width, d};
    // A content area shorter than the strip gets no keyboard at all, not a squeezed one.
    if (strip.y < area.y || d <= 0) return;
    const int32_t u = sc.lineWidth();
    HeldFont font;
    font.adopt(widgetFontAtSize(*root, float(keyboardLabelSize(d, u))));
    KeyboardStyle style;
    style.stripBackground = stripBackground;
    style.hoverColor = hoverColor;
    style.hoveredNote = hoveredNote(area);
    style.font = font.get();
    style.octaveLabelColor = octaveLabelColor;
    style.hoverLabelColor = hoverLabelColor;
    const AxisRange& v = root->visibleRange();
    const AxisRange hz = root->axisRangeToValues(v.lo, v.hi);
    list.save();
    // The note range reaches a key beyond the visible frequencies, so the overhang is cut off
    // here.
    list.clipRectInt(area);
    // The mapping uses plotRect, not the strip, so keys line up with the curves above them.
    drawKeyboardStrip(
        list, strip, StripOrientation::Horizontal,
        [root, plotRect](double f) { return root->valueToPixelX(f, plotRect); }, hz.lo, hz.hi, u,
        keyLineColor, style);
    list.restore();
}

} // namespace qv
