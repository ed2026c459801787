// The piano roll's object: construction, the layout of its areas, the view
// (zoom, scroll, rows), snapping, the scale in effect, channel and target
// selection, the rename field and the helpers that hit-test notes.
#include "sequencing/piano_roll.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/animation_manager.h"
#include "sequencing/model/ticks.h"
#include "ui/core/widget_context.h"
#include "ui/menus/menu_window.h"
#include "ui/text/edit_field.h"
#include "ui/text/text_draw.h"

namespace qv {

using seq::PianoRollMarker;

namespace pianoroll {

KeptMenu::KeptMenu() = default;
KeptMenu::~KeptMenu() = default;
KeptMenu::KeptMenu(KeptMenu&&) noexcept = default;
KeptMenu& KeptMenu::operator=(KeptMenu&&) noexcept = default;

// Floor division keeps negative pitches right: -1 is semitone 11 of octave -1. Pitch 60 gets
// octave 5 here, whereas formatNoteName labels it "C6".
std::string noteName(int32_t pitch) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%d", seq::noteName(int32_t(seq::floorMod(pitch, 12))),
                  int32_t(seq::floorDiv(pitch, 12)));
    return text;
}

// Copies at most limit bytes of text, never ending inside a UTF-8 character.
size_t utf8Prefix(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text.size();
    // text[n] is the first byte that would be cut off. While it is a continuation byte the cut
    // lies inside a character, so it moves back: "aé" takes three bytes, and a limit of 2 yields
    // 1.
    size_t n = limit;
    while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

} // namespace pianoroll

namespace {
// A set gap puts extra space before the button; layoutAreas turns these entries into rectangles
// from left to right.
struct ToolbarEntry {
    uint16_t command;
    uint8_t kind;
    bool gap;
};
constexpr ToolbarEntry kToolbar[] = {
    {0, 0, false},    {0, 1, false},    {0, 2, false},    {145, 3, false},  {0, 4, false},
    {8, 5, false},    {158, 6, true},   {159, 7, false},  {160, 8, false},  {161, 9, false},
    {162, 10, false}, {163, 11, false}, {164, 12, false}, {165, 13, false}, {166, 14, false},
    {167, 15, false}, {176, 16, true},  {112, 18, false},
};
constexpr int64_t kStep = seq::kPrSixteenth;

// Right and bottom edges are outside, so adjoining areas never both claim a pixel. An empty
// rectangle contains nothing, which is how hidden areas stay out of hit tests.
bool contains(const jx::Rect& r, int32_t x, int32_t y) {
    return r.width > 0 && r.height > 0 && x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}
} // namespace

QVPianoRoll::QVPianoRoll() {
    pianoroll::commands();
    flags |= kFocusable;
    frameSlot.setCallback(this, &QVPianoRoll::onFrame);
    connectFrames();
}

// Does nothing without a current context or when the slot is already on that context's list, so
// repeated calls are harmless.
void QVPianoRoll::connectFrames() {
    WidgetContext* c = WidgetContext::current();
    if (c && frameSlot.list() != &c->frameSignalList()) c->frameSignalList().connect(frameSlot);
}

void QVPianoRoll::wakeFrameIn(QVID kind, double seconds) {
    // Removing a waiting message of the same kind first means the latest call sets the delay and
    // wake-ups do not pile up.
    frameWake.deleteMessage(kind);
    frameWake.postMessageDelayed(kind, nullptr, std::max(0.0, seconds));
}

// Ends a sounding preview while its callback still exists, then leaves the frame signal so onFrame
// cannot run during the teardown.
QVPianoRoll::~QVPianoRoll() {
    stopPreview();
    frameSlot.disconnect();
    // Open menus read the item sources freed below: they close now, at once.
    for (pianoroll::KeptMenu& m : menus) {
        auto* window = jx::typedObjectCast<QVMenuWindow>(m.window.get());
        if (!window) continue;
        {
            InstantAnimationScope instant;
            window->close();
        }
        // Closing may already have destroyed the window, so the handle is read again before the
        // delete.
        if (m.window) delete m.window.get();
    }
    menus.clear();
    // These were waiting for the next onFrame, which will not come any more.
    for (QVWidget* w : retiredWidgets) delete w;
    retiredWidgets.clear();
}

QVID QVPianoRoll::getCssTypeId(QVID& out) {
    out = QVID("QVPianoRoll");
    return out;
}

jx::ImmutableString& QVPianoRoll::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVPianoRoll");
    return out;
}

// Turns design pixels at 96 dpi into device pixels, rounding to the nearest: 5 at 144 dpi gives
// (720 + 48) / 96 = 8. The dpi is cached and read again when the global scale changes.
int32_t QVPianoRoll::dp(int32_t n) const {
    if (QVWidget::scale != dpiScale_) {
        dpiScale_ = QVWidget::scale;
        dpi_ = int32_t(getDpi().to);
    }
    return (n * dpi_ + 48) / 96;
}

// ---- conversions ----

int64_t QVPianoRoll::timeAtX(double x) const {
    // zoomX is in pixels per tick. Before the first layout it may be zero, and positions left of
    // the start give tick 0.
    if (zoomX <= 0) return 0;
    return std::max<int64_t>(0, seq::ticksFromDouble((x - noteAreaRect.x) / zoomX + scrollTime));
}

int32_t QVPianoRoll::rowAtY(double y) const {
    if (rowHeight <= 0) return 0;
    // Row 131 is at the top. With rows 14 pixels high and no scrolling, 30 pixels down gives 131 -
    // 2 = 129. Clamping before the cast keeps far-off values within int32_t.
    const double r = 131.0 - std::floor((y - noteAreaRect.y + scrollY) / rowHeight);
    return int32_t(std::clamp(r, 0.0, 131.0));
}

int64_t QVPianoRoll::visibleSpan() const {
    return zoomX <= 0 ? 0 : seq::ticksFromDouble(noteAreaRect.width / zoomX);
}

// The time covered by three design pixels, at least one tick. noteUnderPointer passes it on so
// that very short notes can still be hit.
int64_t QVPianoRoll::minNoteWidthTicks() const {
    return zoomX <= 0 ? 1 : std::max<int64_t>(1, seq::ticksFromDouble(dp(3) / zoomX));
}

std::string QVPianoRoll::keyLabelAt(int32_t row) const {
    if (keyLabels.empty() || row < 0 || row > 131) return {};
    return keyLabels[size_t(row)];
}

// Half a view beyond the pattern, or the end of the present view if that lies further, so the
// current scroll position stays within the range.
int64_t QVPianoRoll::scrollEnd() const {
    const int64_t span = visibleSpan();
    return std::max(seq::addTicks(document->patternLength(), span / 2),
                    seq::addTicks(seq::ticksFromDouble(scrollTime), span));
}

// ---- snapping ----

int64_t QVPianoRoll::snapLength(uint8_t mode, int64_t tick) const {
    // Mode 0 defers to the main snap setting. Modes 4 to 13 are parts of the beat at this tick and
    // 14 is the whole bar, so the length follows the meter.
    if (mode == 0) mode = mainSnap;
    const seq::MeterSegment& m = document->meterSegmentAt(tick);
    const int64_t beat = m.beatLength;
    switch (mode) {
    case 3:
        // Zero means no snapping; snapTime and gridStep test for it.
        return 0;
    case 4:
        return beat / 24;
    case 5:
        return beat / 16;
    case 6:
        return beat / 12;
    case 7:
        return beat / 8;
    case 8:
    case 10:
        return beat / 4;
    case 9:
        return beat / 6;
    case 11:
        return beat / 3;
    case 12:
        return beat / 2;
    case 13:
        return beat;
    case 14:
        return m.barLength;
    default:
        // The remaining modes follow the zoom. gridStep calls back only with modes 4 to 14, which
        // the switch handles, so the two cannot recurse without end.
        return gridStep(tick);
    }
}

int64_t QVPianoRoll::snapLengthOrDefault(int64_t tick) const {
    const int64_t d = snapLength(snap, tick);
    // Gives callers a length above zero even with snapping off or a beat too short to divide.
    return d < 1 ? 0x800000 : d;
}

// Finds a spacing of at least nine design pixels by doubling. At 96 dpi a step 4 pixels wide grows
// to 8 and then 16. The limit of 64 bars ends the doubling at extreme zooms.
int64_t QVPianoRoll::gridStep(int64_t tick) const {
    const double m = dp(9);
    const uint8_t mode = snap == 0 ? mainSnap : snap;
    const seq::MeterSegment& seg = document->meterSegmentAt(tick);
    const int64_t limit = seq::mulTicks(seg.barLength, 64);
    auto narrow = [&](int64_t d) { return double(d) * zoomX < m; };
    if (mode >= 4 && mode <= 14) {
        int64_t d = snapLength(mode, tick);
        // Doubling zero would stay zero and the loop below would not end.
        if (d <= 0) return 0;
        while (d < limit && narrow(d)) d *= 2;
        return d;
    }
    int64_t d = std::max<int64_t>(1, seg.beatLength / 64);
    while (narrow(d) && d < seg.beatLength) d *= 2;
    if (!narrow(d)) return d;
    // Starts over from the bar, since doubled beat fractions need not meet the bar lines, as in a
    // bar of three beats.
    d = std::max<int64_t>(1, seg.barLength);
    while (narrow(d) && d < limit) d *= 2;
    return d;
}

int64_t QVPianoRoll::snapTime(int64_t tick, bool roundDown, bool noSnap) const {
    tick = std::max<int64_t>(0, tick);
    const uint8_t mode = snap == 0 ? mainSnap : snap;
    if (noSnap || mode == 3) return tick;
    // These modes pull to nearby objects instead of a grid: markers in 16, note starts and ends in
    // 15. With nothing within eight design pixels the tick stays as it is.
    if (mode == 15 || mode == 16) {
        const int64_t tol = zoomX <= 0 ? 0 : seq::ticksFromDouble(dp(8) / zoomX);
        int64_t best = tick, bestDist = -1;
        auto consider = [&](int64_t c) {
            const int64_t dist = std::llabs(c - tick);
            if (dist > tol) return;
            // On equal distance the earlier position wins, whatever the order of the candidates.
            if (bestDist < 0 || dist < bestDist || (dist == bestDist && c < best)) best = c, bestDist = dist;
        };
        if (mode == 16) {
            for (const PianoRollMarker& mk : document->markers) consider(mk.position);
            return best;
        }
        const auto& notes = document->notes;
        for (int32_t i = document->lowerBoundByStart(tick - tol); i < int32_t(notes.size()); ++i) {
            const Note& n = notes[size_t(i)];
            // Relies on the notes being ordered by start: past the tolerance no later note can
            // start in range.
            if (n.start >= tick + tol + 1) break;
            // During a drag the selected notes are left out, so they do not snap to themselves.
            if (dragMode != pianoroll::kDragNone && n.selected()) continue;
            consider(n.start);
            consider(n.end());
        }
        for (const seq::GhostChannel& g : document->ghostChannels)
            for (const Note& n : g.notes) {
                if (n.start > tick + tol) break;
                consider(n.start);
                consider(n.end());
            }
        return best;
    }
    const int64_t d = snapLength(mode, tick);
    if (d <= 0) return tick;
    // The grid is counted from the start of the meter segment, so a change of meter starts it
    // afresh.
    const int64_t start = document->meterSegmentAt(tick).start;
    int64_t n = (tick - start) / d;
    // Rounds up from half a step. With steps of 100 from 0, tick 250 becomes 300; with roundDown
    // or in mode 2 it becomes 200.
    if (!roundDown && mode != 2 && (tick - start) % d >= d / 2) ++n;
    return start + n * d;
}

// ---- scale ----

uint32_t QVPianoRoll::scaleAt(int64_t tick, int32_t* outRoot, int32_t* outScale) const {
    // A key marker in effect at the tick overrides the chosen scale. The detected scale is used
    // only when there is no such marker, no scale is chosen and the highlight mode is 2.
    int32_t root = scaleRoot, sc = scale;
    const int32_t k = document->keyMarkerAt(tick);
    if (k >= 0) {
        root = document->markers[size_t(k)].keyRoot;
        sc = document->markers[size_t(k)].keyScale;
    } else if (scale == -1 && scaleHighlightMode == 2 && detectedScale != -1) {
        root = detectedRoot;
        sc = detectedScale;
    }
    root = int32_t(seq::floorMod(root, 12));
    if (outRoot) *outRoot = root;
    if (outScale) *outScale = sc;
    return seq::scaleMask(root, sc);
}

// Works from the chosen root and scale, not from key markers or the detected scale.
int32_t QVPianoRoll::scalePitch(int32_t pitch, int32_t direction) const {
    if (!snapNotesToScale) return pitch;
    return seq::snapToScale(pitch, seq::scaleMask(scaleRoot, scale), direction);
}

// ---- layout and view ----

void QVPianoRoll::clampView() {
    if (noteAreaRect.width <= 0 || !laidOut) return;
    // Zooming out stops when the width covers 3221225472000 ticks, zooming in when one kStep is
    // 600 design pixels wide.
    zoomX = std::max(zoomX, noteAreaRect.width / 3221225472000.0);
    zoomX = std::min(zoomX, dp(600) / double(kStep));
    rowHeight = std::min(std::max(rowHeight, dp(5)), dp(48));
    scrollTime = std::max(scrollTime, 0.0);
    // The lower bound is applied last. If all 132 rows fit with room to spare the upper bound is
    // negative, and the view then rests at 0.
    scrollY = std::max(std::min(scrollY, double(rowHeight) * 132 - noteAreaRect.height), 0.0);
}

void QVPianoRoll::layoutAreas() {
    const jx::Rect c = getContentRect();
    const int32_t W = c.width, H = c.height;
    laidOutWidth = W;
    jx::Rect* all[] = {&toolbarRect,  &cornerRect,     &overviewRect,  &rulerCornerRect, &rulerRect,
                       &keyboardRect, &noteAreaRect,   &scrollBarRect, &separatorRect,   &laneLabelRect,
                       &laneRect,     &laneCornerRect, &ghostPanelRect};
    // Clearing first leaves every area empty on the early return, and the ghost panel empty while
    // it is closed.
    for (jx::Rect* r : all) *r = {};
    if (W < 1 || H < 1) {
        toolbarButtons.clear();
        return;
    }
    const int32_t T = dp(26), O = dp(14), R = dp(30), K = keyboardStyle == 4 ? dp(96) : dp(64), S = dp(14),
                  P = dp(5);
    if (laneHeight < 1) laneHeight = dp(96);
    const int32_t top = T + O + R, available = H - (P + O + R + T);
    int32_t laneH = lanePanelOpen ? laneHeight : 0;
    // The lane gives way so the notes keep 40 design pixels: at 96 dpi, 100 available pixels and a
    // 96-pixel lane leave 60 for the lane. laneHeight itself is kept, so the lane grows back with
    // the widget.
    if (available - dp(40) < laneH) laneH = available - dp(40) < 1 ? 0 : available - dp(40);
    const int32_t noteH = std::max(0, available - laneH), noteW = std::max(0, W - S - K);
    const int32_t sx = W - S - K < 0 ? K : W - S;
    const int32_t noteY = swapPanels ? top + laneH + P : top;
    const int32_t sepY = swapPanels ? top + laneH : top + noteH;
    const int32_t laneY = swapPanels ? top : top + noteH + P;
    toolbarRect = {0, 0, W, T};
    cornerRect = {0, T, K, O + R};
    overviewRect = {K, T, noteW, O};
    rulerCornerRect = {sx, T, S, O + R};
    rulerRect = {K, T + O, noteW, R};
    keyboardRect = {0, noteY, K, noteH};
    noteAreaRect = {K, noteY, noteW, noteH};
    scrollBarRect = {sx, noteY, S, noteH};
    separatorRect = {0, sepY, W, P};
    laneLabelRect = {0, laneY, K, laneH};
    laneRect = {K, laneY, noteW, laneH};
    laneCornerRect = {sx, laneY, S, laneH};
    if (ghostPanelOpen)
        ghostPanelRect = {K + noteW - dp(150) - dp(4), noteY + dp(4), dp(150),
                          std::min(noteH, dp(6) + int32_t(document->ghostChannels.size() + 1) * dp(18))};
    toolbarButtons.clear();
    int32_t x = dp(2);
    for (const ToolbarEntry& e : kToolbar) {
        if (e.gap) x += dp(8);
        toolbarButtons.push_back({e.command, e.kind, {x, 0, T, T}});
        x += T;
    }
    // This button stands apart at the right edge; hintRect ends before it.
    toolbarButtons.push_back({179, 19, {W - dp(2) - T, 0, T, T}});
    channelFieldRect = {x + dp(10), 0, dp(190), T};
    hintRect = {x + dp(190) + dp(16), 0, W - x - dp(190) - dp(16) - dp(8) - T, T};
    const jx::Rect& k = cornerRect;
    colorBoxRect = {k.x + dp(3), k.y + dp(3), K - dp(8) - dp(22), k.height - dp(6)};
    portamentoButtonRect = {k.x + K - dp(22) - dp(2), k.y + dp(2), dp(22), k.height / 2 - dp(2)};
    slideButtonRect = {portamentoButtonRect.x, k.y + k.height / 2, dp(22), k.height / 2 - dp(2)};
    // Runs once, at the first layout with room for notes, and sets the starting zoom and scroll.
    // Until then clampView does nothing.
    if (!laidOut && noteW > 0 && noteH > 0) {
        laidOut = 1;
        zoomX = dp(24) / double(kStep);
        rowHeight = dp(14);
        rowHeightF = rowHeight;
        scrollTime = 0;
        scrollY = double(rowHeight) * 59;
        const auto& notes = document->notes;
        if (!notes.empty()) {
            // Large patterns are sampled to bound the cost: 10000 notes give a stride of 2.
            const size_t stride = notes.size() > 4000 ? notes.size() / 4000 : 1;
            int32_t low = 131, high = 0;
            for (size_t i = 0; i < notes.size(); i += stride) {
                low = std::min<int32_t>(low, notes[i].pitch);
                high = std::max<int32_t>(high, notes[i].pitch);
            }
            // Puts the middle of the pitch range at half height. For pitches 60 to 72, rows of 14
            // pixels and an area of 400 this gives 14 * 65 + 7 - 200 = 717.
            scrollY = double(rowHeight) * (131 - (low + high) / 2) + rowHeight / 2 - noteH / 2;
        }
    }
    if (toolPanel) {
        jx::Rect r = toolPanel->rect;
        // The outer max wins when the panel is wider than the widget, which keeps its left edge in
        // view.
        r.x = std::max(0, std::min(r.x, W - r.width));
        r.y = std::max(0, std::min(r.y, H - r.height));
        toolPanel->setRect(r);
    }
}

// The array index is the area number that areaAt returns; a number outside 1 to 13 gives an empty
// rectangle.
const jx::Rect& QVPianoRoll::areaRect(int32_t area) const {
    static const jx::Rect kNone;
    const jx::Rect* all[] = {&kNone,         &toolbarRect,  &cornerRect,     &overviewRect,  &rulerCornerRect,
                             &rulerRect,     &keyboardRect, &noteAreaRect,   &scrollBarRect, &separatorRect,
                             &laneLabelRect, &laneRect,     &laneCornerRect, &ghostPanelRect};
    return area >= 1 && area <= 13 ? *all[area] : kNone;
}

int32_t QVPianoRoll::areaAt(int32_t x, int32_t y) const {
    // The ghost panel lies on top of the note area, so it has to be tested first.
    static const int32_t kOrder[] = {13, 1, 2, 3, 4, 5, 9, 6, 7, 8, 10, 11, 12};
    for (int32_t a : kOrder)
        if (contains(areaRect(a), x, y)) return a;
    return 0;
}

void QVPianoRoll::zoomXAt(double factor, int32_t anchorX) {
    if (zoomX <= 0 || factor <= 0) return;
    // The tick under the anchor must stay put. With 0.5 pixels per tick, no scrolling and an
    // anchor 100 pixels in, it is 200; doubling the zoom then needs a scroll of 100. Clamping the
    // zoom first makes that scroll match the zoom really used.
    const double tick = (anchorX - noteAreaRect.x) / zoomX + scrollTime;
    zoomX *= factor;
    clampView();
    scrollTime = tick - (anchorX - noteAreaRect.x) / zoomX;
    clampView();
    invalidate();
}

void QVPianoRoll::zoomYAt(double factor, int32_t anchorY) {
    if (rowHeight < 1 || factor <= 0) return;
    const double row = (anchorY - noteAreaRect.y + scrollY) / rowHeight;
    const int32_t old = rowHeight;
    rowHeight = int32_t(std::lround(rowHeight * factor));
    // A factor near 1 can round back to the same height, so the row is forced one pixel up or
    // down.
    if (rowHeight == old) rowHeight += factor > 1 ? 1 : -1;
    clampView();
    rowHeightF = rowHeight;
    scrollY = row * rowHeight - (anchorY - noteAreaRect.y);
    clampView();
    invalidate();
}

void QVPianoRoll::zoomToRange(int64_t start, int64_t end) {
    if (start >= end || noteAreaRect.width <= 0) return;
    zoomX = noteAreaRect.width / double(end - start);
    scrollTime = double(start);
    clampView();
    invalidate();
}

void QVPianoRoll::quickZoom(int32_t level) {
    if (noteAreaRect.width <= 0 || level < 1 || level > 3) return;
    // The meter at the left edge of the view sets the bar length; levels 1, 2 and 3 show 1, 4 and
    // 16 such bars.
    const int64_t bar = document->meterSegmentAt(seq::ticksFromDouble(scrollTime)).barLength;
    const int64_t span = bar * (level == 1 ? 1 : level == 2 ? 4 : 16);
    const double centre = scrollTime + double(visibleSpan()) / 2;
    zoomX = noteAreaRect.width / double(span);
    // Clamping comes before visibleSpan is read again, so the centre is kept even when the zoom
    // was limited.
    clampView();
    scrollTime = centre - double(visibleSpan()) / 2;
    clampView();
    invalidate();
}

void QVPianoRoll::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    layoutAreas();
    clampView();
}

void QVPianoRoll::onScaleChanged(float oldScale) {
    QVWidget::onScaleChanged(oldScale);
    const double ratio = oldScale > 0 ? double(QVWidget::scale) / oldScale : 1.0;
    if (!laidOut || !(ratio > 0) || ratio == 1.0) return;
    // The scroll position is held in rows, because the row height changes below and a pixel offset
    // would then point at another pitch.
    const double rows = rowHeight < 1 ? 0 : scrollY / rowHeight;
    zoomX *= ratio;
    previousZoomX *= ratio;
    // rowHeightF carries the unrounded height, so repeated scale changes do not add up rounding
    // errors: 14 times 1.25 is kept as 17.5 and shown as 18. A gap above half a pixel means
    // rowHeight was set elsewhere and takes precedence.
    if (std::fabs(rowHeightF - rowHeight) > 0.5) rowHeightF = rowHeight;
    rowHeightF *= ratio;
    rowHeight = std::max(1, int32_t(std::lround(rowHeightF)));
    if (laneHeight > 0) {
        if (std::fabs(laneHeightF - laneHeight) > 0.5) laneHeightF = laneHeight;
        laneHeightF *= ratio;
        laneHeight = std::max(1, int32_t(std::lround(laneHeightF)));
    }
    scrollY = rowHeight * rows;
    // The areas are measured in design pixels.
    layoutAreas();
    invalidate();
}

void QVPianoRoll::setPlayPosition(int64_t tick) {
    if (tick == playPosition) return;
    playPosition = tick;
    const double span = double(visibleSpan());
    // Following jumps by bars: once the position leaves the view, its bar start becomes the left
    // edge. A drag suspends this so the notes do not move under the pointer.
    if (tick != -1 && playing && autoScroll && dragMode == pianoroll::kDragNone &&
        (double(tick) < scrollTime || double(tick) >= scrollTime + span)) {
        scrollTime = double(document->barStart(tick));
        clampView();
    }
    invalidate();
}

// ---- channel, target, scale, tool ----

void QVPianoRoll::setCurrentChannel(int32_t index, bool notify) {
    if (index < 0 || index >= int32_t(channels.size()) || index == currentChannel) return;
    currentChannel = index;
    invalidate();
    if (notify && onChannelSelected) onChannelSelected(index);
}

void QVPianoRoll::stepChannel(int32_t delta, bool withNotesOnly) {
    if (delta == 0) return;
    // Walks in strides of delta and stops at either end of the list without wrapping round.
    for (int32_t i = currentChannel + delta; i >= 0 && i < int32_t(channels.size()); i += delta) {
        if (withNotesOnly && !channels[size_t(i)].hasNotes) continue;
        setCurrentChannel(i, true);
        return;
    }
}

void QVPianoRoll::setTargetControl(int32_t target) {
    // Targets 0 to 6 are note properties and those from 100 are lanes: with two lanes, 100 and 101
    // are valid. Other values leave the target as it was.
    const bool property = target >= 0 && target <= 6;
    const bool lane = target >= 100 && target <= 99 + int32_t(document->lanes.size());
    if (!property && !lane) return;
    targetControl = target;
    invalidate();
}

void QVPianoRoll::setScale(int32_t root, int32_t scaleIndex) {
    scaleRoot = int32_t(seq::floorMod(root, 12));
    // An index outside the table counts as no scale, stored as -1.
    scale = scaleIndex >= 0 && scaleIndex < seq::kScaleCount ? scaleIndex : -1;
    invalidate();
}

void QVPianoRoll::setTool(uint8_t t) {
    if (t >= 10 || t == tool) return;
    tool = t;
    invalidate();
}

void QVPianoRoll::selectionChordName(char* buffer, int32_t size) const {
    document->chordName(buffer, size);
}

void QVPianoRoll::runScript(int32_t index) {
    if (index < 0 || index >= int32_t(scripts.size()) || !scripts[size_t(index)].callback) return;
    // An open tool panel is closed before the script's edit begins. finishEdit then has to run
    // ahead of commitContinuousEdit.
    closeToolPanelForEdit(false);
    pianoroll::Script& s = scripts[size_t(index)];
    document->beginContinuousEdit(s.name);
    s.callback(document, s.userData);
    document->finishEdit();
    document->commitContinuousEdit();
    lastScript = index;
}

void QVPianoRoll::notifyIfChanged() {
    invalidate();
    // During a continuous edit the flag stays set, so the notice waits for a later call. Clearing
    // it before the callback means a change made inside onChanged is not lost.
    if (document->modified && !document->continuousEdit) {
        document->modified = false;
        if (onChanged) onChanged();
    }
}

// ---- markers and the rename field ----

int32_t QVPianoRoll::addMarkerAt(int64_t tick, uint8_t kind, const char* name, bool rename) {
    PianoRollMarker m;
    m.position = tick;
    m.kind = kind;
    seq::storeName(m.name, sizeof m.name, name ? name : "");
    // A meter marker starts with the meter already in force at its tick, and a key marker with the
    // chosen root and scale, where "no scale" becomes index 0.
    if (kind == 2) {
        const seq::MeterSegment& s = document->meterSegmentAt(tick);
        m.numerator = uint8_t(s.numerator);
        m.denominator = uint8_t(s.denominator);
    } else if (kind == 5) {
        m.keyRoot = uint8_t(scaleRoot);
        m.keyScale = int16_t(std::max(scale, 0));
    }
    const int32_t index = document->addMarker(m);
    if (rename && index >= 0) {
        const int32_t x = int32_t(xOfTime(double(tick)));
        openRenameField(1, index, {x, rulerRect.y, dp(120), dp(4) + rulerRect.height / 2}, m.name);
    }
    return index;
}

void QVPianoRoll::openRenameField(int32_t kind, int32_t index, jx::Rect r, const std::string& text) {
    // There is one rename field at a time, so an open one is committed first. That also drops the
    // focus, which is why the new field takes it later.
    closeRenameField(true);
    auto* field = new QVEditField();
    insertChild(field, 0, nullptr, 0);
    field->setRect(r);
    field->setText(jx::ImmutableString(jx::StringView(text.data(), text.size())));
    renameField = field;
    renameKind = kind;
    renameIndex = index;
    setFocusedWidget(field, 2);
    field->selectAll();
}

void QVPianoRoll::closeRenameField(bool commit) {
    QVEditField* field = renameField;
    if (!field) return;
    // Cleared before anything else runs, so a nested call made by the steps below returns at once.
    renameField = nullptr;
    if (commit) {
        closeToolPanelForEdit(false);
        const jx::ImmutableString t = field->getText();
        std::string text(t.data(), t.length());
        // Cuts at 63 bytes on a character boundary; key labels are cut further, to 23.
        text.resize(pianoroll::utf8Prefix(text, 63));
        // The index is checked again because the markers may have changed while the field was
        // open.
        if (renameKind == 1 && renameIndex >= 0 && renameIndex < int32_t(document->markers.size())) {
            PianoRollMarker m = document->markers[size_t(renameIndex)];
            seq::storeName(m.name, sizeof m.name, text);
            document->editMarker(renameIndex, m);
        } else if (renameKind == 2 && renameIndex >= 0 && renameIndex <= 131 &&
                   !(keyLabels.empty() && text.empty())) {
            // The list stays empty until the first real label, then gets one entry for each of the
            // 132 rows.
            if (keyLabels.empty()) keyLabels.assign(132, std::string());
            text.resize(pianoroll::utf8Prefix(text, 23));
            keyLabels[size_t(renameIndex)] = text;
            document->modified = true;
        }
    }
    field->setVisibility(2);
    // The field may still be handling the event that led here, so it is only hidden now and
    // deleted by the next onFrame or the destructor.
    retiredWidgets.push_back(field);
    setFocusedWidget(nullptr, 0);
    invalidate();
    notifyIfChanged();
}

// ---- hit helpers, preview and status ----

int32_t QVPianoRoll::noteUnderPointer(int32_t x, int32_t y) const {
    if (!contains(noteAreaRect, x, y)) return -1;
    return document->noteAt(rowAtY(y), timeAtX(x), minNoteWidthTicks());
}

int32_t QVPianoRoll::noteHitPart(int32_t index, int32_t x) const {
    if (index < 0 || index >= int32_t(document->notes.size())) return pianoroll::kHitBody;
    const Note& n = document->notes[size_t(index)];
    const double x0 = xOfTime(double(n.start));
    const double w = std::max(double(n.length) * zoomX, double(dp(3)));
    double e = dp(6);
    // The edge zones take at most a third of the note each, so the body can still be grabbed: at
    // 96 dpi a 12-pixel note splits into 4, 4 and 4. The end edge is tested first.
    if (3 * e > w) e = w / 3;
    if (x >= x0 + w - e) return pianoroll::kHitEndEdge;
    if (x <= x0 + e && allowResizeFromLeft) return pianoroll::kHitStartEdge;
    return pianoroll::kHitBody;
}

bool QVPianoRoll::stretchHandleRect(jx::Rect& out) {
    if (document->selectedCount <= 1 || noteAreaRect.width <= 0 || noteAreaRect.height <= 0) return false;
    // The selection's bounds are cached and worked out again only when the document's revision
    // differs from the one remembered.
    if (int32_t(document->revision) != handleRevision) {
        handleRevision = int32_t(document->revision);
        const seq::SelectionBounds b = document->selectionBounds();
        handleStart = b.start, handleEnd = b.end;
        handleLowPitch = b.minPitch, handleHighPitch = b.maxPitch;
    }
    const int32_t x = int32_t(xOfTime(double(handleEnd))) + dp(2);
    // Centres the handle on the selected rows: pitches 60 to 64 at 14 pixels put its middle 35
    // pixels below the top of row 64. The 8 is half its height.
    const int32_t y =
        int32_t(yOfRow(handleHighPitch)) + (handleHighPitch - handleLowPitch + 1) * rowHeight / 2 - dp(8);
    out = {x, y, dp(7), dp(16)};
    const jx::Rect& a = noteAreaRect;
    return x < a.x + a.width && x + out.width > a.x && y < a.y + a.height && y + out.height > a.y;
}

void QVPianoRoll::previewNote(int32_t pitch, uint32_t velocity, uint32_t channel, bool force) {
    // The same key on the same channel keeps sounding, so pointer moves within a row do not strike
    // it again.
    if (pitch == soundingKey && channel == soundingChannel) return;
    // The old note ends before the playback test, so it stops even when the new one is held back.
    stopPreview();
    if (playing && !previewDuringPlayback && !force) return;
    soundingKey = pitch;
    soundingChannel = channel;
    lastPreviewPitch = pitch;
    if (onNotePreview) onNotePreview(uint32_t(pitch), velocity, channel, true);
    invalidate();
}

void QVPianoRoll::stopPreview() {
    if (soundingKey < 0) return;
    const int32_t key = soundingKey;
    // Reset before the callback, so a nested stopPreview does not send a second note-off.
    soundingKey = -1;
    if (onNotePreview) onNotePreview(uint32_t(key), 0, soundingChannel, false);
    invalidate();
}

void QVPianoRoll::showStatus(const char* text) {
    const std::string t = text ? text : "";
    char next[sizeof statusText] = {};
    // The zeroed buffer supplies the terminator, since at most its size less one byte is copied.
    std::memcpy(next, t.data(), pianoroll::utf8Prefix(t, sizeof statusText - 1));
    // An unchanged text causes neither a repaint nor a callback.
    if (std::strcmp(next, statusText) == 0) return;
    std::memcpy(statusText, next, sizeof statusText);
    invalidate();
    if (onStatusText) onStatusText(statusText);
}

void QVPianoRoll::showNoteInfo(int32_t index) {
    if (index < 0 || index >= int32_t(document->notes.size())) return;
    const Note& n = document->notes[size_t(index)];
    const seq::BarBeatTick b = document->barBeatTick(n.start);
    char text[128];
    // Bar and beat are shown counting from 1. Velocity is shown as a share of 128, rounded down:
    // 100 gives 78%, 127 gives 99%.
    std::snprintf(text, sizeof text, "%s  %d:%02d  vel %d%%  color %d", pianoroll::noteName(n.pitch).c_str(),
                  int32_t(b.bar + 1), int32_t(b.beat + 1), (n.velocity * 100) >> 7, n.color + 1);
    showStatus(text);
}

void QVPianoRoll::onFrame() {
    std::vector<QVWidget*> retired;
    // Swapping the list out first means a widget retired during these deletions waits for the next
    // frame and does not disturb the loop.
    retired.swap(retiredWidgets);
    for (QVWidget* w : retired) {
        if (w->parent) w->parent->removeChild(w, 0);
        delete w;
    }
    if (dragMode == pianoroll::kDragNone) return;
    autoScrollStep();
    clickHoldStep();
}

int32_t QVPianoRoll::markerAtX(int32_t x) {
    int32_t hit = -1;
    TextDrawParams text;
    text.initWithFontColorFlags(getFont(), 0, 17);
    for (size_t i = 0; i < document->markers.size(); ++i) {
        const PianoRollMarker& m = document->markers[i];
        const int32_t x0 = int32_t(xOfTime(double(m.position)));
        const int32_t w = std::max(dp(28), int32_t(measureText(text, m.name)) + dp(10));
        // The search does not stop at a match, so where labels overlap the marker later in the
        // list wins.
        if (x >= x0 - dp(2) && x <= x0 + w) hit = int32_t(i);
    }
    return hit;
}

void QVPianoRoll::onFocusChanged(bool focused, int32_t reason) {
    QVWidget::onFocusChanged(focused, reason);
    // A preview does not outlast the focus, so a note held when the focus moves away does not keep
    // sounding.
    if (!focused) stopPreview();
}

} // namespace qv
