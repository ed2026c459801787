/*
 * Edits a curve of points lying in 0..1 on both axes and samples it into a table. onEvent routes
 * each event: a press chooses one gesture and records it in members, drags continue whichever is
 * recorded, and the release clears it. Hit tests and sampling read shownList(), while edits go to
 * ownList through helpers that keep the selection flags aligned with the points. Edits finish in
 * editEnd, which refreshes the table, the picture and the listener.
 */
#include "audio_ui/lfo_graph.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio_ui/graph_input.h"

namespace qv {

namespace {

constexpr float kPi = 3.14159265358979f;

// True whenever Ctrl is down, whatever else is held; onPress deals with Ctrl+Shift on a point
// before it asks.
bool ctrlOnly(int32_t m) {
    return (m & kModCtrl) != 0;
}

} // namespace

jx::RectF QVLfoGraph::area() const {
    const jx::Rect c = getContentRect();
    return {float(c.x + 5), float(c.y + 5), float(c.width - 10), float(c.height - 10)};
}

jx::Vec2F QVLfoGraph::pixelOf(const jx::RectF& a, const LfoPoint& p) const {
    // A point's y grows upwards and the screen's downwards: with a.y = 5 and a height of 100, y =
    // 0.25 lands at 80.
    return {a.x + a.width * p.x, a.y + a.height * (1 - p.y)};
}

float QVLfoGraph::snapped(float value, int32_t n, int32_t modifiers) const {
    // Snapping takes effect only while Alt is held, and the test on n also keeps zero out of the
    // division. With n = 8, 0.3 becomes round(2.4) / 8 = 0.25.
    if (!(modifiers & kModAlt) || n < 1) return value;
    return std::clamp(std::round(float(n) * value) / float(n), 0.0f, 1.0f);
}

int32_t QVLfoGraph::hitTest(WidgetPoint p, bool touch) {
    // A graph that can't be edited still takes hits when it has presets, because they are chosen
    // from its context menu.
    if (!editable && presetCount <= 0) return 0;
    return QVWidget::hitTest(p, touch);
}

int32_t QVLfoGraph::pointAt(float px, float py) const {
    const jx::RectF a = area();
    const LfoPointList* list = shownList();
    if (!list || a.width <= 11 || a.height <= 11) return -1;
    // Distances are compared squared, which spares the root. best starts at the radius, so points
    // farther away never qualify, and <= lets the later of two coinciding points win.
    const float r = scaledLength(*this, 9);
    float best = r * r;
    int32_t found = -1;
    for (int32_t i = 0; i < list->count; ++i) {
        const jx::Vec2F q = pixelOf(a, list->points[i]);
        const float d = (q.x - px) * (q.x - px) + (q.y - py) * (q.y - py);
        if (d <= best) best = d, found = i;
    }
    return found;
}

int32_t QVLfoGraph::nearestPointInX(float px) const {
    const jx::RectF a = area();
    const LfoPointList* list = shownList();
    if (!list) return -1;
    int32_t found = -1;
    float best = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        const float d = std::fabs(a.x + a.width * list->points[i].x - px);
        // The first point is accepted at any distance, so -1 means there is no list or an empty
        // one. On a tie the earlier point stays.
        if (found < 0 || d < best) best = d, found = i;
    }
    return found;
}

void QVLfoGraph::rebuildCurve() {
    const LfoPointList* list = shownList();
    curveValid = list && list->count > 0;
    if (!curveValid) return;
    for (int32_t i = 0; i < kCurveSize; ++i) {
        // Folds the position into one cycle: with two cycles, three quarters through the table
        // gives 1.5 and hence 0.5. Mode 1 then runs the shape backwards, and mode 2 runs it forth
        // and back, so 0.25 reads the shape at 0.5.
        float q = std::fmod(float(cycles) * float(i) / kCurveSize, 1.0f);
        if (phaseMode == 1) q = 1 - q;
        if (phaseMode == 2) q = 1 - std::fabs(2 * q - 1);
        // Maps heights of 0..1 to table values of -1..1.
        curve[i] = 2 * list->evaluate(q) - 1;
    }
}

// ---- the selection follows its points ----

int32_t QVLfoGraph::insertOwnPoint(float x, float y) {
    const int32_t at = ownList.insertPoint(x, y);
    if (at < 0) return -1;
    // Copies from the top down so that no flag is overwritten before it has moved. The new point
    // starts unselected.
    for (int32_t i = std::min(ownList.count, 255); i > at; --i) selection[i] = selection[i - 1];
    selection[at] = 0;
    return at;
}

void QVLfoGraph::removeOwnPoint(int32_t index) {
    if (index < 0 || index >= ownList.count) return;
    ownList.removePoint(index);
    // Must come before the flags shift down, after which this slot holds the next point's flag.
    if (selection[index]) --selectedCount;
    for (int32_t i = index; i < 255; ++i) selection[i] = selection[i + 1];
    selection[255] = 0;
    if (falloffAnchor == index) falloffAnchor = -1;
}

void QVLfoGraph::clearSelection() {
    std::fill(std::begin(selection), std::end(selection), uint8_t(0));
    selectedCount = 0;
}

void QVLfoGraph::selectInBand() {
    const jx::RectF a = area();
    // The band may be dragged in any direction, so its corners are sorted first.
    const float x0 = float(std::min(rubberStart.x, rubberCurrent.x)),
                x1 = float(std::max(rubberStart.x, rubberCurrent.x));
    const float y0 = float(std::min(rubberStart.y, rubberCurrent.y)),
                y1 = float(std::max(rubberStart.y, rubberCurrent.y));
    // The selection is built afresh on each move, so points drop out again when the band shrinks.
    clearSelection();
    for (int32_t i = 0; i < std::min(ownList.count, 256); ++i) {
        const jx::Vec2F p = pixelOf(a, ownList.points[i]);
        if (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1) selection[i] = 1, ++selectedCount;
    }
}

// ---- the context menu ----

uint32_t QVLfoGraph::presetItemId(int32_t n) {
    return QVID(std::string_view("lfo-radio-" + std::to_string(n))).value;
}

// An id is made from text and can't be turned back into a number, so each preset's id is computed
// and compared.
int32_t QVLfoGraph::presetOfItemId(uint32_t id) const {
    for (int32_t n = 0; n < presetCount; ++n)
        if (presetItemId(n) == id) return n;
    return -1;
}

// Adds the lasting entries, once, on the first opening. openContextMenu replaces the point items
// each time but keeps these.
void QVLfoGraph::buildMenu() {
    menuBuilt_ = true;
    for (int32_t n = 0; n < presetCount; ++n) {
        const char* name = presetNames && presetNames[n] ? presetNames[n] : "";
        auto* item = new MenuItem(jx::ImmutableString(name), QVID(presetItemId(n)), 0);
        item->setCheckKind(ItemCheckKind::Radio);
        menuItems_.appendItem(item);
    }
    if (!toggleLabel.sv().empty()) {
        auto* item = new MenuItem(toggleLabel, QVID("lfo-toggle"), 0);
        item->setCheckKind(ItemCheckKind::Checkmark);
        menuItems_.appendItem(item);
    }
}

bool QVLfoGraph::openContextMenu(const WidgetEvent& e) {
    contextPoint = pointAt(float(e.x), float(e.y));
    // Away from any point the menu refers to the nearest one horizontally. contextPoint outlives
    // this call, as onMenuClick passes it on.
    if (contextPoint < 0) contextPoint = nearestPointInX(float(e.x));
    jx::ImmutableString texts[kMaxPointItems];
    int32_t shown = 0;
    if (pointItemProvider && contextPoint >= 0)
        shown = std::clamp(pointItemProvider(contextPoint, texts), 0, kMaxPointItems);
    // With nothing to list, no menu opens, yet the event still counts as handled.
    if (presetCount <= 0 && toggleLabel.sv().empty() && shown == 0) return true;
    if (!menuBuilt_) buildMenu();
    const ItemIndex root = menuItems_.rootIndex();
    // Walks backwards because removing an item shifts those after it. Point items are recognised
    // by the upper half of their id and an offset below kMaxPointItems.
    for (int32_t i = menuItems_.childCount(root) - 1; i >= 0; --i) {
        const ItemIndex index = menuItems_.childAt(i, root);
        const MenuItem* item = menuItems_.itemOf(index);
        if (item && (item->id.value & 0xFFFF0000u) == kPointItemId &&
            item->id.value - kPointItemId < kMaxPointItems)
            menuItems_.removeItem(index, false);
    }
    for (int32_t i = 0; i < shown; ++i)
        menuItems_.appendItem(new MenuItem(texts[i], QVID(kPointItemId + uint32_t(i)), 0));
    pointItemsShown = shown;
    // Without a callback this is -1, which matches no preset and leaves them all unchecked.
    const int32_t current = currentPreset ? currentPreset() : -1;
    for (int32_t i = 0; i < menuItems_.childCount(root); ++i) {
        MenuItem* item = menuItems_.itemOf(menuItems_.childAt(i, root));
        if (!item) continue;
        if (item->id == QVID("lfo-toggle")) item->setChecked(toggleState && toggleState());
        const int32_t n = presetOfItemId(item->id.value);
        if (n >= 0) item->setChecked(n == current);
    }
    openGraphMenu(e.target, &menuItems_, {e.x, e.y});
    return true;
}

bool QVLfoGraph::onMenuClick(uint32_t command) {
    const int32_t n = presetOfItemId(command);
    if (n >= 0 && presetChosen) {
        presetChosen(n);
        return true;
    }
    if (command == QVID("lfo-toggle").value && toggleHandler) {
        toggleHandler();
        return true;
    }
    // The lower bound is tested first so that the unsigned subtraction can't wrap.
    if (command >= kPointItemId && command - kPointItemId < uint32_t(pointItemsShown) && pointItemHandler) {
        pointItemHandler(contextPoint);
        return true;
    }
    return false;
}

// ---- editing ----

bool QVLfoGraph::editEnd() {
    rebuildCurve();
    invalidate();
    if (changedCallback) changedCallback(ownList);
    return true;
}

// Gives one edge of a drawn cell its height. Two points at the same x form a step: the first ends
// the cell on the left and the last begins the cell on the right.
void QVLfoGraph::setCellEdge(float e, float w, bool leftSide, bool sameCell) {
    const int32_t first = ownList.findFirstAt(e), last = ownList.findLastAt(e);
    if (first < 0) {
        insertOwnPoint(e, w);
        return;
    }
    if (first != last || sameCell) {
        ownList.setPoint(leftSide ? last : first, e, w);
        return;
    }
    const float old = ownList.points[first].y;
    // A lone point is moved rather than split when the height hardly differs or the edge is an end
    // of the graph, where no neighbouring cell needs the old height.
    if (std::fabs(old - w) <= 1e-6f || e <= 1e-4f || e >= 0.9999f) {
        ownList.setPoint(first, e, w);
        return;
    }
    // Splits the lone point so the neighbour keeps its height. If a left edge at 0.25 had height
    // 0.2 and gets 0.8, the pair becomes 0.2 then 0.8.
    const int32_t at = insertOwnPoint(e, w);
    if (at < 0) return;
    // The earlier point belongs to the cell on the left of the edge.
    ownList.setPoint(at, e, leftSide ? old : w);
    ownList.setPoint(at + 1, e, leftSide ? w : old);
}

bool QVLfoGraph::drawCell(float u, float v) {
    const int32_t n = std::max(1, divisionsX);
    // The limit matters at u = 1, which would otherwise name a cell past the last. With n = 8, u =
    // 0.3 gives cell 2, from 0.25 to 0.375.
    const int32_t q = std::min(int32_t(float(n) * u), n - 1);
    const float left = float(q) / float(n), right = float(q + 1) / float(n);
    float wl = v, wr = v;
    if (drawMode == kDrawRising) wl = 0, wr = 1;
    if (drawMode == kDrawFalling) wl = 1, wr = 0;
    // Clears points strictly inside the cell, backwards since removal shifts indices. The margin
    // spares the points on its edges.
    for (int32_t i = ownList.count - 1; i >= 0; --i)
        if (ownList.points[i].x > left + 1e-4f && ownList.points[i].x < right - 1e-4f) removeOwnPoint(i);
    // While the pointer stays in one cell, its edges are moved instead of being split again.
    const bool same = q == lastDrawnCell;
    setCellEdge(left, wl, true, same);
    setCellEdge(right, wr, false, same);
    const int32_t s = ownList.segmentAt((left + right) / 2);
    if (s >= 0) ownList.points[s].curvature = 0;
    lastDrawnCell = q;
    return editEnd();
}

bool QVLfoGraph::onPress(const WidgetEvent& e) {
    const jx::RectF a = area();
    const float px = float(e.x), py = float(e.y);
    const float u = std::clamp((px - a.x) / std::max(1.0f, a.width), 0.0f, 1.0f);
    const float v = std::clamp(1 - (py - a.y) / std::max(1.0f, a.height), 0.0f, 1.0f);
    const int32_t p = pointAt(px, py);
    const int32_t m = e.modifiers;
    // The tests run from most to least specific: marking, double press, point drag, bending and
    // finally the rubber band.
    if (p >= 0 && (m & kModCtrl) && (m & kModShift)) {
        ownList.marked = ownList.marked == p ? -1 : p;
        return editEnd();
    }
    if (e.count >= 2) {
        // The first and last points are not removed here; a double press on them inserts a point
        // instead.
        if (p > 0 && p < ownList.count - 1)
            removeOwnPoint(p);
        else
            insertOwnPoint(snapped(u, divisionsX, m), snapped(v, divisionsY, m));
        return editEnd();
    }
    if (p >= 0) {
        falloffAnchor = ctrlOnly(m) ? p : -1;
        // Pressing a selected point keeps the selection, so the whole group can be dragged.
        if (!ctrlOnly(m) && !isSelected(p)) clearSelection();
        draggedPoint = p;
        draggedLastY = ownList.points[p].y;
        return true;
    }
    const float shapeY = a.y + a.height * (1 - ownList.evaluate(u));
    const int32_t segment = ownList.segmentAt(u);
    if (segment >= 0 && std::fabs(py - shapeY) <= scaledLength(*this, 10)) {
        bentSegment = segment;
        // Bending is measured from the state at the press, so repeated drag events don't
        // accumulate.
        bendStartCurvature = ownList.points[segment].curvature;
        bendStartY = py;
        return true;
    }
    clearSelection();
    rubberBand = 1;
    rubberStart = rubberCurrent = {e.x, e.y};
    invalidate();
    return true;
}

float QVLfoGraph::falloffWeight(int32_t i) const {
    if (falloffAnchor < 0 || falloffAnchor >= ownList.count) return 0;
    const float d = std::fabs(ownList.points[i].x - ownList.points[falloffAnchor].x);
    // A cosine bell: weight 1 at the anchor, 0.5 at a distance of 0.5 and 0 from 1 onwards.
    return d >= 1 ? 0.0f : (std::cos(kPi * d) + 1) / 2;
}

// The delta cut so that no moved point leaves 0..1.
float QVLfoGraph::reduceDelta(float delta, bool soft) const {
    for (int32_t i = 0; i < ownList.count; ++i) {
        const float w = soft ? falloffWeight(i) : (isSelected(i) ? 1.0f : 0.0f);
        // Unmoved points set no limit, and skipping them avoids dividing by zero. A point at 0.8
        // with weight 0.5 limits an upward delta to 0.2 / 0.5 = 0.4.
        if (w <= 0) continue;
        const float y = ownList.points[i].y;
        if (delta > 0) delta = std::min(delta, (1 - y) / w);
        if (delta < 0) delta = std::max(delta, -y / w);
    }
    return delta;
}

void QVLfoGraph::dragPoint(float u, float v, int32_t m) {
    const int32_t i = draggedPoint;
    float x = ownList.points[i].x, y = snapped(v, divisionsY, m);
    // The first and last points keep their x and move only vertically.
    if (i > 0 && i < ownList.count - 1)
        x = std::clamp(snapped(u, divisionsX, m), ownList.points[i - 1].x + 0.001f,
                       ownList.points[i + 1].x - 0.001f);
    const bool soft = falloffAnchor >= 0;
    if (soft || (selectedCount > 1 && isSelected(i))) {
        const float delta = reduceDelta(y - draggedLastY, soft);
        for (int32_t k = 0; k < ownList.count; ++k) {
            const float w = soft ? falloffWeight(k) : (isSelected(k) ? 1.0f : 0.0f);
            if (w > 0) ownList.points[k].y = std::clamp(ownList.points[k].y + delta * w, 0.0f, 1.0f);
        }
        // The loop has already moved the dragged point by the reduced delta, so its height is read
        // back; otherwise setPoint would put it at the pointer's height, apart from its group.
        y = ownList.points[i].y;
    }
    ownList.setPoint(i, x, y);
    draggedLastY = y;
}

void QVLfoGraph::bend(float py, int32_t m) {
    const LfoPoint* p = ownList.points;
    const int32_t s = bentSegment;
    if (s + 1 >= ownList.count) return;
    const bool rising = p[s].y <= p[s + 1].y;
    const float c =
        bendStartCurvature + (rising ? 1.0f : -1.0f) * 2 * (bendStartY - py) / std::max(1.0f, area().height);
    if (!(m & kModAlt)) {
        ownList.points[s].curvature = std::clamp(c, -1.0f, 1.0f);
        return;
    }
    // With Alt, segments running the same way take the same curvature and the others its opposite.
    for (int32_t k = 0; k + 1 < ownList.count; ++k) {
        const bool same = (p[k].y <= p[k + 1].y) == rising;
        ownList.points[k].curvature = std::clamp(same ? c : -c, -1.0f, 1.0f);
    }
}

bool QVLfoGraph::onDrag(const WidgetEvent& e) {
    const jx::RectF a = area();
    const float u = std::clamp((float(e.x) - a.x) / std::max(1.0f, a.width), 0.0f, 1.0f);
    const float v = std::clamp(1 - (float(e.y) - a.y) / std::max(1.0f, a.height), 0.0f, 1.0f);
    if (rubberBand) {
        rubberCurrent = {e.x, e.y};
        selectInBand();
        invalidate();
        return true;
    }
    if (draggedPoint >= 0 && draggedPoint < ownList.count) {
        dragPoint(u, v, e.modifiers);
        return editEnd();
    }
    if (bentSegment >= 0) {
        bend(float(e.y), e.modifiers);
        return editEnd();
    }
    return false;
}

bool QVLfoGraph::onRelease() {
    if (rubberBand) {
        // A band changes only the selection, not the points, so the listener isn't called.
        rubberBand = 0;
        invalidate();
        return true;
    }
    // A release that ends no gesture is reported as unhandled.
    if (draggedPoint < 0 && bentSegment < 0 && lastDrawnCell < 0) return false;
    falloffAnchor = draggedPoint = bentSegment = lastDrawnCell = -1;
    if (changedCallback) changedCallback(ownList);
    return true;
}

bool QVLfoGraph::onEvent(WidgetEvent& e) {
    uint32_t command = 0;
    // The menu comes before the editable test, so presets can be chosen on a graph that can't be
    // edited.
    if (e.type == kEventContextMenu && e.target == this) return openContextMenu(e);
    if (isPopupMenuClick(e, command)) return onMenuClick(command);
    if (!editable) return false;
    const bool press = isGraphPress(*this, e), drag = isGraphDrag(*this, e);
    // Drawing takes over both presses and drags. Releases still reach onRelease, which resets
    // lastDrawnCell for the next stroke.
    if (drawMode >= kDrawSteps && drawMode <= kDrawFalling && (press || drag)) {
        const jx::RectF a = area();
        const float u = std::clamp((float(e.x) - a.x) / std::max(1.0f, a.width), 0.0f, 1.0f);
        const float v = std::clamp(1 - (float(e.y) - a.y) / std::max(1.0f, a.height), 0.0f, 1.0f);
        return drawCell(u, v);
    }
    if (press) return onPress(e);
    if (drag) return onDrag(e);
    if (isGraphRelease(e)) return onRelease();
    return false;
}

} // namespace qv
