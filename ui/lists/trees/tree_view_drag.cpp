// The tree view's row drag and drop: the drag start past the threshold,
// the drag image, where on a row the pointer is, the drop line and the
// highlighted target row, resting auto-expand, edge auto-scroll, and the
// handler's verdicts and drops.
#include <algorithm>
#include <cmath>

#include "base/string_format.h"
#include "ui/core/core.h"
#include "ui/core/drag_drop.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/lists/trees/tree_drag.h"
#include "ui/lists/trees/tree_view.h"
#include "ui/text/text_area.h"

namespace qv {

namespace {

constexpr uint32_t kStateDropTarget = 0x20000;
constexpr int32_t kMaxRedirects = 64;
constexpr double kAutoExpandDelay = 0.5;

double nowSeconds() {
    WidgetContext* c = WidgetContext::current();
    return c ? c->clock : 0.0;
}

TreeDragData* treeDragData(const WidgetEvent& event) {
    DragSession* s = getDragFiles(event);
    return s ? jx::typedObjectCast<TreeDragData>(s->getDragData()) : nullptr;
}

} // namespace

QV_CSS_TYPE_NAMED(QVTreeDragRowImage)

QVTreeDragRowImage::QVTreeDragRowImage() {
    insertChild(&row, 0, nullptr, 0);
}

QVTreeDragRowImage::~QVTreeDragRowImage() {
    if (badge) {
        removeChild(badge, 0);
        delete badge;
    }
    removeChild(&row, 0);
}

void QVTreeDragRowImage::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    const jx::Rect r{0, 0, rect.width, rect.height};
    row.setRect(r);
    if (!badge) return;
    PreferredSize pref;
    badge->calculateLayoutConstraints(pref, AvailableSize{});
    const int32_t h = std::min(pref.prefHeight, r.height);
    badge->setRect({r.width - pref.prefWidth, (r.height - h) / 2, pref.prefWidth, h});
}

// ---- pure geometry ----

namespace tree_drag {

int32_t dropPositionInRow(int32_t y, int32_t h, int32_t dropMode) {
    if (dropMode == 1) return kDropOnRow;
    if (dropMode == 2) return y < h / 2 ? kDropBeforeRow : kDropAfterRow;
    if (y < h / 4) return kDropBeforeRow;
    if (y > 3 * h / 4) return kDropAfterRow;
    return kDropOnRow;
}

int32_t startTravelSquared(int32_t threshold, float dpi) {
    return int32_t(std::lround(double(threshold) * threshold * double(dpi) / 96.0));
}

int32_t autoScrollSpeed(int32_t y, int32_t low, int32_t high, int32_t ramp) {
    if (y >= low && y <= high) return 0;
    const bool above = y < low;
    const int32_t d = above ? low - y : y - high;
    if (d <= 0) return 0;
    const int32_t base = ramp * ramp / 60;
    const int32_t speed = d <= ramp ? d * d / 60 : std::min(base + (d - ramp) / 3, 3 * base);
    return above ? -speed : speed;
}

bool isPointOnContent(QVWidget* w, WidgetPoint p) {
    if (!w || w->getVisibility() != QVWidget::kVisible) return false;
    if (p.x < 0 || p.y < 0 || p.x >= w->rect.width || p.y >= w->rect.height) return false;
    if (auto* label = jx::typedObjectCast<QVLabel>(w)) return label->isPointOnText(p.x, p.y);
    if (auto* area = jx::typedObjectCast<QVTextArea>(w)) return area->isPointOnText(p);
    if (!w->firstChild() || (w->flags & QVWidget::kHitSelfOnly)) return true;
    const WidgetPoint t = w->getChildTranslation();
    for (QVWidget* c = w->firstChild(); c; c = c->nextSibling())
        if (isPointOnContent(c, {p.x - t.x - c->rect.x, p.y - t.y - c->rect.y})) return true;
    return false;
}

} // namespace tree_drag

// ---- starting a drag ----

void QVTreeView::notePressForDrag(const WidgetEvent& event, QVVirtualTreeRow* row) {
    pressOnContent = false;
    dragTried = false;
    pressAddedRow = row && (event.modifiers & kModCtrl) && !selection.isItemSelected(row->item);
    if (!dragContentOnly || !row) return;
    for (QVWidget* c = row->innerRow.firstChild(); c; c = c->nextSibling()) {
        if (c == &row->expander) continue;
        const WidgetPoint p = convertBetween(event.target, {event.x, event.y}, c);
        if (tree_drag::isPointOnContent(c, p)) {
            pressOnContent = true;
            return;
        }
    }
}

bool QVTreeView::beginDragIfMoved(const WidgetEvent& event, QVVirtualTreeRow* row) {
    WidgetContext* c = WidgetContext::current();
    const bool held = QVWidget::getCapturedWidget() && c && c->pointerState.pressedCount > 0;
    if (dragTried || !(held || event.touch) || !row || !row->item.isValid()) return false;
    if (!selection.isItemSelected(row->item) || (dragContentOnly && !pressOnContent)) return false;
    const UIConfig* config = threadUIConfig();
    const UIConfig defaults;
    const UIConfig& ui = config ? *config : defaults;
    const int32_t threshold = event.touch ? ui.touchDragThreshold : ui.mouseDragThreshold;
    if (QVWidget::getPressTravelSquared() < tree_drag::startTravelSquared(threshold, getScale() * 96.0f))
        return false;
    QVWidget* target = event.target;
    const ItemIndex item = row->item;
    // One try per press: a refused drag does not ask again on every move.
    dragTried = true;
    if (dragHandler) {
        startRowDrag(item, event.touch != 0);
    } else {
        WidgetEvent start(kEventCustom);
        start.refId = QVID("drag_start").value;
        start.item = item;
        start.touch = event.touch;
        QVWidget::invokeEvent(this, start);
    }
    return QVWidget::getCapturedWidget() != target;
}

bool QVTreeView::startRowDrag(const ItemIndex& item, bool) {
    if (!dragHandler || !item.isValid() || !dragHandler->canDrag(this, item)) return false;
    std::vector<ItemIndex> items;
    dragHandler->collectDragItems(this, item, items);
    if (items.empty()) return false;
    auto* data = new TreeDragData;
    data->sourceView = this;
    data->targetView = this;
    for (const ItemIndex& i : items) data->items.emplace_back(i);
    TreeDragInfo info;
    QVWidget* image = dragHandler->createDragImage(this, items, info);
    if (!image && useRowDragImage) image = buildRowDragImage(items, info);
    if (!image) image = buildDragLabel(items);
    image->setOpacity(0.85f);
    dragHandler->onDragStart(*data);
    QVWidget* before = QVWidget::getCapturedWidget();
    QVDragHandlerWidget::startDrag(this, data, image, info.offset);
    QVWidget* after = QVWidget::getCapturedWidget();
    return after && after != before && !QVWidget::isAncestorOf(this, after);
}

QVWidget* QVTreeView::buildDragLabel(const std::vector<ItemIndex>& items) {
    std::string text;
    dragHandler->dragText(text, items);
    if (text.empty()) {
        if (items.size() > 1)
            text = fmt::format("{} items", items.size());
        else if (ItemSource* src = source())
            text = std::string(src->getItemString(items[0], 0).sv());
    }
    auto* label = new QVLabel;
    label->addClass(QVID("badge"));
    label->setText(jx::ImmutableString(text));
    return label;
}

QVWidget* QVTreeView::buildRowDragImage(const std::vector<ItemIndex>& items, TreeDragInfo& info) {
    QVVirtualTreeRow* dragged = engine.realisedRowOf(items[0]);
    if (!dragged || !source() || dragged->rect.width <= 0 || dragged->rect.height <= 0) return nullptr;
    auto* image = new QVTreeDragRowImage;
    if (dragImageClass.value) image->addClass(dragImageClass);
    QVListRow& copy = image->row;
    viewer_.updateItemWidget(kBindAll, items[0], &copy);
    copy.setStateBits(kStateSelected, (dragged->innerRow.widgetState & kStateSelected) != 0);
    int32_t col = 0;
    for (QVWidget* c = dragged->innerRow.firstChild(); c; c = c->nextSibling()) {
        if (c == &dragged->expander) continue;
        int32_t span = 1;
        QVWidget* cell = viewer_.createItemWidget(items[0], col, nullptr, span);
        col += std::max(1, QVListRow::childColumnSpan(c));
        if (!cell) continue;
        copy.insertChild(cell, 0, nullptr, 0);
        const WidgetPoint at = convertBetween(c, {0, 0}, &dragged->innerRow);
        cell->setRect({at.x, at.y, c->rect.width, c->rect.height});
    }
    if (items.size() > 1) {
        image->badge = new QVLabel;
        image->badge->addClass(QVID("badge"));
        image->badge->setText(jx::ImmutableString(fmt::format("+{}", items.size() - 1)));
        image->insertChild(image->badge, 0, nullptr, 0);
    }
    const float scale = getScale() > 0 ? getScale() : 1.0f;
    const int32_t w = int32_t(std::lround(dragged->rect.width / scale));
    const int32_t h = int32_t(std::lround(dragged->rect.height / scale));
    image->setLayoutParams({w, w, w, h, h, h});
    WidgetContext* c = WidgetContext::current();
    const WidgetPoint rowAt = convertBetween(dragged, {0, 0}, getRoot());
    const WidgetPoint press = c ? c->pointerState.leftPressPosition : WidgetPoint{};
    info.offset = {rowAt.x - press.x, rowAt.y - press.y};
    return image;
}

// ---- drop feedback ----

void QVTreeView::setDragAndDrop(TreeDragAndDrop* handler) {
    if (dragHandler == handler) return;
    clearDropTarget();
    dropTargetActive = false;
    autoExpandItem.release();
    dragHandler = handler;
}

void QVTreeView::loseDropHighlight() {
    QVVirtualTreeRow* row = dropTargetRow.get();
    dropTargetRow = nullptr;
    if (!row) return;
    row->innerRow.setStateBits(kStateDropTarget, false);
    row->innerRow.removeClass(QVID("tree-drop-target"));
    if (row->childContainer) row->childContainer->removeClass(QVID("tree-drop-target"));
}

void QVTreeView::deleteDropMarker() {
    if (QVWidget* m = dropMarker.get()) {
        dropMarker = nullptr;
        if (m->parent) m->parent->removeChild(m, 0);
        delete m;
    }
}

void QVTreeView::clearDropTarget() {
    loseDropHighlight();
    deleteDropMarker();
}

void QVTreeView::showDropFeedback(QVVirtualTreeRow* row, int32_t position) {
    if (position != kDropOnRow) {
        loseDropHighlight();
        if (!row) return deleteDropMarker();
        if (!dropMarker) {
            auto* m = new QVWidget;
            m->addClass(QVID("drop-marker"));
            m->flags |= kIgnoreInput;
            root.insertChild(m, 0, nullptr, 0);
            dropMarker = m;
        }
        const jx::Rect own = ownPartRect(row);
        int32_t y = position == kDropAfterRow ? own.y + own.height : own.y;
        QVVirtualTreeRow* neighbour =
            position == kDropAfterRow ? row->nextRowInOrder(true) : previousRowInOrder(row);
        if (neighbour) {
            const jx::Rect other = ownPartRect(neighbour);
            const int32_t facing = position == kDropAfterRow ? other.y : other.y + other.height;
            y = (y + facing) / 2;
        }
        const int32_t h = std::max(1, int32_t(std::lround(2.0f * getScale())));
        dropMarker->setRect({own.x, y - h / 2, own.width, h});
        return;
    }
    deleteDropMarker();
    if (dropTargetRow.get() != row) loseDropHighlight();
    if (!row) return;
    row->innerRow.setStateBits(kStateDropTarget, true);
    row->innerRow.addClass(QVID("tree-drop-target"));
    if (row->childContainer) row->childContainer->addClass(QVID("tree-drop-target"));
    dropTargetRow = row;
}

jx::Rect QVTreeView::ownPartRect(QVVirtualTreeRow* row) {
    jx::Rect r = QVWidget::getScrolledRectIn(row, &root, false);
    r.height = row->ownHeight() > 0 ? row->ownHeight() : r.height;
    return r;
}

void QVTreeView::setDropTarget(const ItemIndex& item, int32_t position) {
    QVVirtualTreeRow* row = item.isValid() ? rowWidgetOf(item) : nullptr;
    if (!row) return clearDropTarget();
    showDropFeedback(row, position);
}

bool QVTreeView::rowItemFromEvent(const WidgetEvent& event, ItemIndex& item, int32_t& position) {
    QVVirtualTreeRow* row = rowOfWidget(event.target);
    if (!row) return false;
    const WidgetPoint p = convertBetween(event.target, {event.x, event.y}, row);
    const int32_t h = row->ownHeight() > 0 ? row->ownHeight() : row->rect.height;
    position = tree_drag::dropPositionInRow(p.y, h, dropMode);
    WidgetSafePtrT<QVVirtualTreeRow> alive(row);
    flushPendingRowUpdates();
    if (!alive || !row->item.isValid()) return false;
    item = row->item;
    return true;
}

// ---- drag over, drop and leave ----

bool QVTreeView::evaluateWithRedirects(TreeDragData& data, ItemIndex& item, int32_t& position,
                                       int32_t modifiers, DropVerdict& verdict) {
    verdict = {};
    dragHandler->evaluateDrop(verdict, data, item, position, modifiers);
    for (int32_t step = 0; verdict.redirect == 1 && step < kMaxRedirects; ++step) {
        const ItemIndex parent = source() ? source()->parentOf(item) : ItemIndex{};
        if (!parent.isValid()) break;
        item = parent;
        position = kDropOnRow;
        verdict = {};
        dragHandler->evaluateDrop(verdict, data, item, position, modifiers);
    }
    return verdict.accept;
}

int32_t QVTreeView::currentModifiers() const {
    WidgetContext* c = WidgetContext::current();
    return c && c->core ? c->core->modifiers : 0;
}

bool QVTreeView::dragOver(WidgetEvent& event) {
    TreeDragData* data = treeDragData(event);
    if (!dragHandler || !data) return false;
    DragSession* session = getDragFiles(event);
    ItemIndex item;
    int32_t position = kDropOnRow;
    DropVerdict verdict;
    const bool found = rowItemFromEvent(event, item, position);
    if (found && evaluateWithRedirects(*data, item, position, currentModifiers(), verdict)) {
        session->setDropEffect(uint32_t(verdict.dropEffect));
        dropTargetActive = true;
        data->targetView = this;
        showDropFeedback(engine.realisedRowOf(item), position);
        QVVirtualTreeRow* row = engine.realisedRowOf(item);
        ItemSource* src = source();
        const bool mayOpen = src && (src->hasChildren(item) || (src->getItemFlags(item) & 0x900));
        if (verdict.allowAutoExpand && position == kDropOnRow && row && !row->expanded && mayOpen) {
            if (!(autoExpandItem.index() == item)) {
                autoExpandItem = item;
                hoverSince = nowSeconds();
            }
        } else {
            autoExpandItem.release();
        }
        invalidateLayout(1, true);
        return true;
    }
    clearDropTarget();
    session->setDropEffect(kDropNone);
    dropTargetActive = false;
    autoExpandItem.release();
    return true;
}

bool QVTreeView::dropRows(WidgetEvent& event) {
    TreeDragData* data = treeDragData(event);
    if (!dragHandler || !data) return false;
    ItemIndex item;
    int32_t position = kDropOnRow;
    DropVerdict verdict;
    WidgetSafePtrT<QVWidget> alive(this);
    if (rowItemFromEvent(event, item, position) &&
        evaluateWithRedirects(*data, item, position, currentModifiers(), verdict))
        dragHandler->performDrop(*data, item, position, currentModifiers());
    if (!alive) return true;
    clearDropTarget();
    dropTargetActive = false;
    autoExpandItem.release();
    if (dragHandler) dragHandler->dropFeedbackEnded();
    return true;
}

bool QVTreeView::dragLeave(WidgetEvent& event) {
    TreeDragData* data = treeDragData(event);
    if (!dragHandler || !data) return false;
    clearDropTarget();
    if (DragSession* session = getDragFiles(event)) session->setDropEffect(kDropNone);
    dropTargetActive = false;
    autoExpandItem.release();
    // Moving between rows of this view leaves one row for the next.
    WidgetContext* c = WidgetContext::current();
    const WidgetPoint p = c ? convertBetween(getRoot(), c->pointerPositionInRoot, this) : WidgetPoint{};
    const bool stillOver = c && p.x >= 0 && p.y >= 0 && p.x < rect.width && p.y < rect.height;
    if (!stillOver) dragHandler->dropFeedbackEnded();
    return true;
}

bool QVTreeView::onDragEvent(WidgetEvent& event) {
    switch (event.type) {
    case kEventDragEnter:
    case kEventDragOver:
        return dragOver(event);
    case kEventDragDrop:
        return dropRows(event);
    case kEventDragLeave:
        return dragLeave(event);
    default:
        return false;
    }
}

// ---- in the layout pass ----

void QVTreeView::dragUpkeep() {
    if (dropTargetActive) {
        const ItemIndex item = autoExpandItem.index();
        if (item.isValid() && nowSeconds() - hoverSince >= kAutoExpandDelay) {
            autoExpandItem.release();
            if (tree) setExpanded(item, true);
        } else if (item.isValid()) {
            invalidateLayout(1, true);
        }
    }
    bool targeted = dropTargetActive;
    if (!targeted && dragHandler)
        if (auto* h = jx::typedObjectCast<QVDragHandlerWidget>(QVWidget::getCapturedWidget()))
            if (auto* data = jx::typedObjectCast<TreeDragData>(h->session.getDragData()))
                targeted = data->targetView.get() == this;
    if (targeted) autoScrollDuringDrag();
}

void QVTreeView::autoScrollDuringDrag() {
    WidgetContext* c = WidgetContext::current();
    if (!c) return;
    const WidgetPoint p = convertBetween(getRoot(), c->pointerPositionInRoot, &root);
    const jx::Rect viewport = root.rect;
    const int32_t m = std::max(1, int32_t(std::lround(30.0f * getScale())));
    const int32_t y = p.y + root.rect.y;
    const int32_t speed = tree_drag::autoScrollSpeed(y, viewport.y + m, viewport.y + viewport.height - m, m);
    if (speed != 0) {
        const int64_t target = std::clamp<int64_t>(engine.clampedY() + speed, 0, info_.yMax);
        scrollTo({int32_t(info_.x), int32_t(target)}, false);
    }
    invalidateLayout(1, true);
}

} // namespace qv
