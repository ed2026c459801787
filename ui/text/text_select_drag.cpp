// The pointer side of a text select area: a press on a source or on a
// background widget starts a selection and takes the pointer capture; each
// frame the end follows the pointer and the scrollable ancestors scroll
// near or past an edge; the release ends the drag and still delivers the
// click to the widget that was pressed.
#include <algorithm>
#include <cmath>

#include "base/text_id.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/text/text_select.h"

namespace qv {

namespace {

// Whether a point (root coordinates) lies before a widget in reading order.
bool liesBefore(const QVWidget* w, WidgetPoint p) {
    const WidgetPoint l = w->convertFromRoot(p);
    // A point above the widget, or left of it and not below it, counts as before. For a widget 20
    // high, (-5, 10) is before it, while (-5, 25) and a point to its right are not.
    return l.y < 0 || (l.x < 0 && l.y < w->rect.height);
}

// True when at least one axis still has room in the direction asked for; a speed of 0 on an axis
// doesn't count.
bool canMove(const ScrollInfo& si, int32_t vx, int32_t vy) {
    return (vx > 0 && si.x < si.xMax) || (vx < 0 && si.x > si.xMin) || (vy > 0 && si.y < si.yMax) ||
           (vy < 0 && si.y > si.yMin);
}

bool canScroll(const ScrollInfo& si) {
    return si.xMin < si.xMax || si.yMin < si.yMax;
}

} // namespace

// ---- listening and ending a drag ----

void TextSelectArea::startListening() {
    QVWidget* own = getWidget();
    // Recorded only when addListener succeeds, so stopListening removes just what was really
    // added.
    if (own && own->addListener(this)) listenedWidget_ = own;
}

void TextSelectArea::stopListening() {
    if (listenedWidget_) listenedWidget_->removeListener(this);
    listenedWidget_ = nullptr;
    unlink();
}

void TextSelectArea::endDrag() {
    // dragging is still set while onDragEnded runs. The selection and pressTarget are left alone;
    // the release handler reads pressTarget after this call.
    stopListening();
    onDragEnded();
    dragging = 0;
    autoScrollTarget.set(nullptr);
}

void TextSelectArea::finishDrag(bool clearWhenEmpty) {
    endDrag();
    // A press released without selecting anything ends here with an empty selection, which is
    // dropped.
    if (clearWhenEmpty && !hasSelection()) clearSelection();
}

void TextSelectArea::onWidgetDelete(QVWidget* widget) {
    // Forgotten before finishDrag, whose stopListening would otherwise call removeListener on the
    // widget being deleted.
    if (widget == listenedWidget_) listenedWidget_ = nullptr;
    finishDrag(true);
}

bool TextSelectArea::onWidgetDying(QVWidget* widget) {
    onWidgetDelete(widget);
    return false;
}

// ---- events ----

bool TextSelectArea::handleEvent(WidgetEvent& event) {
    // A dying area reports each event as handled, so nothing further runs on it.
    if (dying) return true;
    QVWidget* own = getWidget();
    if (!own) return false;
    QVWidget* target = event.target;
    const bool inside = target && QVWidget::isAncestorOf(own, target);
    if (event.type == kEventShortcut && inside) {
        if (event.refId == QVID("selectall").value) {
            selectAll();
            return true;
        }
        if (event.refId == QVID("copy").value) {
            copy();
            return true;
        }
        return false;
    }
    if (event.type != kEventMouseDown || event.button != 1 || event.touch || !inside ||
        !(target->flags2 & QVWidget::kSubclassOption))
        return false;
    // In this mode a press just ends a running drag and drops the selection. It returns false so
    // that the press goes on to its normal handling.
    if (mode == kModeClear) {
        if (dragging)
            endDrag();
        else if (!hasSelection())
            return false;
        clearSelection();
        return false;
    }
    if (dragging) return false;
    const WidgetPoint p = target->convertToRoot({event.x, event.y});
    collectSources();
    // Without a hint, a press that hits no source resolves to the last eligible entry that the
    // point doesn't lie before, so a press on background below a paragraph starts in that
    // paragraph.
    const int32_t i = entryAtPoint(p, -1);
    if (i < 0 || i >= int32_t(entries.size()) || !entries[i].source) return false;
    TextSelectSource* source = entries[i].source;
    QVWidget* w = source->getWidget();
    if (!w) return false;
    const int32_t offset = source->offsetAtPoint(w->convertFromRoot(p));
    return beginSelection(source, offset, offset, (event.modifiers & kModShift) != 0);
}

void TextSelectArea::replayPress(WidgetPoint p) {
    QVWidget* own = getWidget();
    // onWidgetInvokeEvent ends a drag whose capture isn't held by the area, so the pressed
    // widget's capture is released before the press is sent through the root again with the area.
    QVWidget::releaseCaptureIfHeld(QVWidget::getCapturedWidget());
    own->getRoot()->handlePointerDown(p, own, 1, 1, 0, false);
}

bool TextSelectArea::beginSelection(TextSelectSource* source, int32_t from, int32_t to, bool extend) {
    QVWidget* own = getWidget();
    QVWidget* captured = QVWidget::getCapturedWidget();
    // Needs a press in progress whose capture belongs to another widget; that widget is kept in
    // pressTarget to receive the click later.
    if (!own || !captured || captured == own) return false;
    const WidgetPoint p = QVWidget::getPressPositionInRoot();
    if (extend && hasSelection()) {
        // dragging is set before listening and replaying, because onWidgetInvokeEvent stops
        // listening at the first event it sees with dragging at 0. An extending press keeps the
        // old start and moves just the end to the press position.
        dragging = 1;
        collectSources();
        startListening();
        pressTarget.set(captured);
        replayPress(p);
        dragTo(p);
    } else {
        if (dragging) endDrag();
        clearSelection();
        dragging = 1;
        // The start takes the sorted range and the end takes from as given: from 9 and to 4 give a
        // start of 4 to 9 and an end at 9.
        setSelectionStart(-1, source, std::min(from, to), std::max(from, to));
        setSelectionEnd(-1, source, from);
        backward = 0;
        collectSources();
        startListening();
        pressTarget.set(captured);
        replayPress(p);
    }
    onSelectionStarted(source, from, to, extend);
    // Requests the first layout pass of the drag; updateDragSelection then requests the next one
    // for as long as dragging stays set.
    own->invalidateLayout(1, true);
    return true;
}

bool TextSelectArea::onWidgetInvokeEvent(QVWidget* /*widget*/, const WidgetEvent& event) {
    QVWidget* own = getWidget();
    if (!dragging) {
        stopListening();
        return false;
    }
    // Losing the capture ends the drag, and a selection that is still empty is cleared with it.
    if (!own || QVWidget::getCapturedWidget() != own) {
        finishDrag(true);
        return false;
    }
    if (event.target != own) return false;
    switch (event.type) {
    case kEventMouseDown:
        return true;
    case kEventMouseMove:
        dragTo(QVWidget::getPointerPosition());
        return true;
    case kEventMouseUp: {
        // The drag is finished before the click goes out, so the pressed widget's handlers run
        // with no drag active.
        finishDrag(true);
        QVWidget* pressed = pressTarget.get();
        if (pressed && pressed != own) {
            // The event is relative to the area and the click must be relative to the pressed
            // widget, so it passes through root coordinates. Unscaled, with the area at (50, 50)
            // and the widget at (60, 70), a release at (15, 25) becomes (65, 75) and then (5, 5).
            const WidgetPoint at = pressed->convertFromRoot(own->convertToRoot({event.x, event.y}));
            if (QVWidget::isClickRelease(event.button, pressed, at, event.touch != 0)) {
                WidgetEvent click(kEventClick);
                click.x = at.x;
                click.y = at.y;
                click.modifiers = event.modifiers;
                click.touch = event.touch;
                click.button = event.button;
                click.count = 1;
                click.item = pressed->getItemIndex();
                QVWidget::invokeEvent(pressed, click);
                QVWidget::setCancelClick(true);
            }
        }
        pressTarget.set(nullptr);
        return true;
    }
    default:
        return false;
    }
}

// ---- the layout pass ----

void TextSelectArea::pushActive(bool flag) {
    if (!flag) return;
    WidgetContext* ctx = WidgetContext::current();
    if (!ctx) return;
    // The innermost open area is the last element. inLayoutStack is set only after a real push, so
    // updateDragSelection does nothing for an area that this pass did not open.
    ctx->textSelectSources.push_back(this);
    inLayoutStack = 1;
}

void TextSelectArea::updateDragSelection() {
    if (!inLayoutStack) return;
    if (dragging) {
        const WidgetPoint pointer = QVWidget::getPointerPosition();
        if (startSource && endSource) dragTo(pointer);
        // Tested again because dragTo has run in between. If either source is gone, the drag can't
        // continue and the selection is cleared with it.
        if (dragging && startSource && endSource) {
            if (sourcesChanged) collectSources();
            autoScroll(pointer);
        } else {
            endDrag();
            clearSelection();
        }
        if (dragging)
            if (QVWidget* own = getWidget()) own->invalidateLayout(1, true);
    }
    if (WidgetContext* ctx = WidgetContext::current()) {
        auto& open = ctx->textSelectSources;
        // Searches from the back to remove the latest push of this area. std::next(it).base() is
        // the forward iterator to the same element that the reverse iterator points at.
        auto it = std::find(open.rbegin(), open.rend(), this);
        if (it != open.rend()) open.erase(std::next(it).base());
    }
    inLayoutStack = 0;
}

// ---- following the pointer ----

bool TextSelectArea::pointInSource(TextSelectSource* source, WidgetPoint p) {
    QVWidget* w = source ? source->getWidget() : nullptr;
    if (!isEligibleWidget(w)) return false;
    const WidgetPoint l = w->convertFromRoot(p);
    // The right and bottom edges are outside: a width of 100 accepts x from 0 to 99.
    return l.x >= 0 && l.y >= 0 && l.x < w->rect.width && l.y < w->rect.height;
}

void TextSelectArea::dragTo(WidgetPoint p) {
    QVWidget* own = getWidget();
    if (!own) return;
    const jx::Rect r = own->getRectInRoot();
    // Keeps the point on the last pixel inside: x 10 and width 100 turn 500 into 109. An empty
    // axis is skipped, since std::clamp requires its lower bound not to exceed the upper.
    if (r.width > 0) p.x = std::clamp(p.x, r.x, r.x + r.width - 1);
    if (r.height > 0) p.y = std::clamp(p.y, r.y, r.y + r.height - 1);
    // The current end is tried first, so moving within one source needs no search and keeps the
    // direction. Coming back into the start source resets the direction to forward.
    if (endSource && pointInSource(endSource, p)) {
        extendTo(endSource, endIndex, backward, p);
        return;
    }
    if (startSource && pointInSource(startSource, p)) {
        extendTo(startSource, startIndex, false, p);
        return;
    }
    const int32_t i = entryAtPoint(p, endIndex);
    if (i >= 0 && i < int32_t(entries.size()) && i != endIndex && entries[i].source) {
        // An entry ahead of the start makes the selection run backward: start 3 and entry 1 give
        // true. With no start index, the previous direction stays.
        const bool b = startIndex == -1 ? backward != 0 : i < startIndex;
        extendTo(entries[i].source, i, b, p);
        return;
    }
    extendTo(endSource, endIndex, backward, p);
}

int32_t TextSelectArea::entryAtPoint(WidgetPoint p, int32_t hint) {
    // Refreshed before the count is read, because collecting can change the entries that the
    // indices below refer to.
    if (sourcesChanged && dragging && startSource) collectSources();
    const int32_t n = int32_t(entries.size());
    if (n == 0) return -1;
    for (int32_t i = 0; i < n; ++i)
        if (entries[i].source && pointInSource(entries[i].source, p)) return i;
    auto eligibleAt = [&](int32_t k) { return k >= 0 && k < n && isEligible(entries[k]); };
    auto before = [&](int32_t k) { return liesBefore(entries[k].widget.get(), p); };
    QVWidget* endWidget = endSource ? endSource->getWidget() : nullptr;
    // The pointer has moved ahead of the current end, so the walk goes back. e becomes the lowest
    // eligible index that the point lies before, and the eligible entry preceding it is the
    // answer. With hint 4 and the point before entries 2 to 4, e is 2 and the result is 1.
    if (eligibleAt(hint) && endWidget && liesBefore(endWidget, p)) {
        int32_t e = -1;
        for (int32_t k = hint; k >= 0; --k)
            if (eligibleAt(k) && before(k)) e = k;
        if (e >= 0) {
            for (int32_t k = e - 1; k >= 0; --k)
                if (eligibleAt(k)) return k;
            return e;
        }
    } else {
        int32_t noted = -1;
        // Otherwise the walk goes forward to the last eligible entry that the point does not lie
        // before. With hint 1 and a point past entries 2 and 3 but before 4, the result is 3. If
        // none qualifies, the hint usually stands.
        for (int32_t k = eligibleAt(hint) ? hint + 1 : 0; k < n; ++k)
            if (eligibleAt(k) && !before(k)) noted = k;
        if (noted >= 0) return noted;
    }
    if (entries[0].widget && liesBefore(entries[0].widget.get(), p)) return 0;
    return hint;
}

// ---- auto-scroll ----

int32_t TextSelectArea::autoScrollSpeed(int32_t pos, int32_t min, int32_t max, int32_t dpi) {
    double d;
    if (pos < min)
        d = double(min) - pos;
    else if (pos > max)
        d = double(pos) - max;
    else
        return 0;
    // Speed grows with the square of the distance, measured in units of the dpi. At 96 dpi, 48
    // pixels past the edge give q = 0.5, and a frame time of 0.016 gives 12000 x 0.016 x 0.25 =
    // 48.
    const double q = d / double(dpi > 0 ? dpi : 96);
    const double v = std::round(12000.0 * widgetFrameDeltaTime() * q * q);
    // The upper cap keeps the conversion to int32_t in range. The lower bound of 1 keeps scrolling
    // moving when the rounded value is 0.
    const int32_t speed = std::max(int32_t(std::min(v, 1e9)), 1);
    return pos < min ? -speed : speed;
}

// Finds the common ancestor of the entry with its nearest eligible neighbour on each side.
// autoScroll uses both as stops for its climb; either stays null when there is no such neighbour.
void TextSelectArea::neighbourAncestors(int32_t index, QVWidget*& before, QVWidget*& after) {
    before = after = nullptr;
    const int32_t n = int32_t(entries.size());
    if (index < 0 || index >= n) return;
    QVWidget* w = entries[index].widget.get();
    if (!w) return;
    for (int32_t k = index - 1; k >= 0 && !before; --k)
        if (isEligible(entries[k])) {
            QVWidget* a = w;
            QVWidget* b = entries[k].widget.get();
            before = QVWidget::findCommonAncestor(a, b);
            if (!before) break;
        }
    for (int32_t k = index + 1; k < n && !after; ++k)
        if (isEligible(entries[k])) {
            QVWidget* a = w;
            QVWidget* b = entries[k].widget.get();
            after = QVWidget::findCommonAncestor(a, b);
            if (!after) break;
        }
}

bool TextSelectArea::autoScroll(WidgetPoint pointer) {
    QVWidget* own = getWidget();
    if (!own) return false;
    const jx::Rect a = QVWidget::getScrolledRectIn(own, own->getRoot(), true);
    const int32_t dpi = int32_t(std::lround(96.0 * own->getScale()));
    // Scrolling begins this far inside an edge: 10 pixels at 96 dpi, 20 at 192.
    const int32_t m = (dpi * 10 + 48) / 96;
    QVWidget* w = endSource ? endSource->getWidget() : nullptr;
    if (!isEligibleWidget(w)) w = nullptr;
    if (w) {
        QVWidget* before = nullptr;
        QVWidget* after = nullptr;
        neighbourAncestors(endIndex, before, after);
        // First tries the scrollers around the current end, from the inside out. The climb stops
        // at the area or a neighbour's common ancestor when that widget has nothing to scroll.
        for (QVWidget* s = w; s; s = s->parent) {
            const ScrollInfo si = s->getScrollInfo();
            if (!canScroll(si)) {
                if (s == own || s == before || s == after) break;
                continue;
            }
            jx::Rect b = a.intersect(s->getRectInRoot());
            const int32_t vy = autoScrollSpeed(pointer.y, b.y + m, b.bottom() - m, dpi);
            const int32_t vx = autoScrollSpeed(pointer.x, b.x + m, b.right() - m, dpi);
            if (!canMove(si, vx, vy)) continue;
            autoScrollTarget.set(s);
            WidgetPoint delta{vx, vy};
            QVWidget::scrollAncestorsBy(w, delta);
            // Scrolling moves the text under a pointer that may be standing still, so the end is
            // computed again.
            extendTo(endSource, endIndex, backward, pointer);
            return true;
        }
    }
    // An area no larger than the margin uses its bare edges; otherwise a pointer resting inside a
    // tiny area would already count as past one.
    const int32_t my = m < a.height ? m : 0;
    const int32_t mx = m < a.width ? m : 0;
    const int32_t vy = autoScrollSpeed(pointer.y, a.y + my, a.bottom() - my, dpi);
    const int32_t vx = autoScrollSpeed(pointer.x, a.x + mx, a.right() - mx, dpi);
    // The second attempt measures against the area's own edges and does not stop at the area, so
    // scrollers around it can move too. Without an eligible end widget it resumes from the last
    // scroller used.
    for (QVWidget* s = w ? w : autoScrollTarget.get(); s; s = s->parent) {
        if (!canMove(s->getScrollInfo(), vx, vy)) continue;
        autoScrollTarget.set(s);
        WidgetPoint delta{vx, vy};
        QVWidget::scrollAncestorsBy(s, delta);
        break;
    }
    return false;
}

} // namespace qv
