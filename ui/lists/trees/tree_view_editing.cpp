// The tree view's inline editing: an editor from the item source laid over
// one cell, the requests that events inside it record (commit, cancel,
// apply), carried out after the next layout pass, and finishing an edit.
#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/lists/trees/tree_view.h"

namespace qv {

namespace {

constexpr int32_t kFocusReasonOther = 4;

// The widget's own answer, else the value type its class (or the nearest
// registered class above it) was registered with.
uint32_t editorValueType(const QVWidget* editor) {
    if (const uint32_t own = editor->getValueType(QVID())) return own;
    const std::vector<const char*> chain = editor->typeNameChain();
    const WidgetFactoryRegistry& registry = processWidgetFactories();
    for (size_t i = chain.size(); i-- > 0;)
        if (const WidgetFactoryEntry* entry = registry.findFactory(chain[i]))
            return uint32_t(std::max(entry->valueType, 0));
    return 0;
}

} // namespace

QVWidget* QVTreeView::cellOfColumn(QVVirtualTreeRow* row, int32_t column) {
    if (!row) return nullptr;
    int32_t col = 0;
    for (QVWidget* c = row->innerRow.firstChild(); c; c = c->nextSibling()) {
        if (c == &row->expander) continue;
        if (col == column) return c;
        col += std::max(1, QVListRow::childColumnSpan(c));
        if (col > column) return nullptr;
    }
    return nullptr;
}

int32_t QVTreeView::columnOfCell(QVVirtualTreeRow* row, QVWidget* widget) {
    if (!row) return -1;
    int32_t col = 0;
    for (QVWidget* c = row->innerRow.firstChild(); c; c = c->nextSibling()) {
        if (c == &row->expander) continue;
        if (QVWidget::isAncestorOf(c, widget)) return col;
        col += std::max(1, QVListRow::childColumnSpan(c));
    }
    return -1;
}

bool QVTreeView::startInlineEdit(const ItemIndex& item, int32_t column) {
    if (!editing || !source() || !item.isValid() || item.source != source() || column < 0) return false;
    WidgetSafePtrT<QVWidget> alive(this);
    if (editColumn >= 0) finishInlineEdit(true, true);
    if (!alive) return false;
    scrollItemIntoView(item);
    QVVirtualTreeRow* row = engine.realisedRowOf(item);
    if (!row || !row->item.isValid() || !(row->item == item)) return false;
    QVWidget* made = viewer_.createInlineEditor(item, column);
    if (!made || !alive) return false;
    editItem = item;
    editColumn = column;
    editRequest = 0;
    editorHadFocus = false;
    finishing = false;
    editor = made;
    made->addClass(QVID("inline-editor"));
    root.insertChild(made, 0, nullptr, 0);
    placeInlineEditor(row);
    QVWidget::setFocusedWidget(made, kFocusReasonOther);
    return true;
}

void QVTreeView::placeInlineEditor(QVVirtualTreeRow* row) {
    QVWidget* e = editor.get();
    if (!e || !row) return;
    const jx::Rect r = rowRectOf(row, editColumn, cellOfColumn(row, editColumn));
    if (!(e->rect == r)) e->setRect(r);
}

void QVTreeView::finishInlineEdit(bool commit, bool refocus) {
    endInlineEdit(commit, refocus, true);
}

void QVTreeView::endInlineEdit(bool commit, bool refocus, bool scroll) {
    if (editColumn < 0 || finishing) return;
    finishing = true;
    WidgetSafePtrT<QVWidget> alive(this);
    QVWidget* e = editor.get();
    const ItemIndex item = editItem.index();
    const int32_t column = editColumn;
    editColumn = -1;
    editRequest = 0;
    editItem.release();
    editorHadFocus = false;
    editor = nullptr;
    const bool committed = commit && e && item.isValid() && source() && item.source == source();
    WidgetSafePtrT<QVWidget> editorAlive(e);
    if (committed) viewer_.applyInlineEditor(item, column, e);
    if (!alive) return;
    if (QVWidget* dead = editorAlive.get()) {
        if (dead->parent) dead->parent->removeChild(dead, 0);
        delete dead;
    }
    finishing = false;
    if (refocus && QVWidget::getFocusedWidget() != this) QVWidget::setFocusedWidget(this, kFocusReasonOther);
    QVWidget::releaseScrollPoolEntry(this);
    if (scroll && item.isValid() && item.source == source()) scrollItemIntoView(item);
    onInlineEditEnded(item, column, committed);
}

void QVTreeView::requestInlineEdit(uint8_t request) {
    editRequest = request;
    invalidateLayout(1, true);
}

bool QVTreeView::onEditingEvent(WidgetEvent& event) {
    QVWidget* e = editor.get();
    if (e && QVWidget::isAncestorOf(e, event.target)) {
        if (event.type == kEventShortcut && event.refId == QVID("close").value) {
            requestInlineEdit(2);
            return true;
        }
        if (event.type == kEventKeyDown && event.key == key::kEnter) {
            requestInlineEdit(1);
            return true;
        }
        if (event.type == kEventChanged && !event.repeat) {
            const uint32_t type = editorValueType(e);
            if (type == 0 || type >= 2) {
                requestInlineEdit(type == 0 ? 3 : 1);
                return true;
            }
        }
        return false;
    }
    if (event.type == kEventMouseDown) {
        finishInlineEdit(true, true);
        return true;
    }
    return false;
}

void QVTreeView::onLayoutUpdated() {
    applyScrollCompensation();
    runInlineEditRequests();
    QVListBoxBase::onLayoutUpdated();
}

void QVTreeView::runInlineEditRequests() {
    if (editRequest) {
        const uint8_t request = editRequest;
        editRequest = 0;
        if (request != 3) return finishInlineEdit(request == 1, request != 4);
        const ItemIndex item = editItem.index();
        if (editColumn >= 0 && editor && item.isValid() && source() && item.source == source())
            viewer_.applyInlineEditor(item, editColumn, editor.get());
        return;
    }
    if (editColumn < 0) return;
    const ItemIndex item = editItem.index();
    QVVirtualTreeRow* row = item.isValid() ? engine.realisedRowOf(item) : nullptr;
    if (!editor || !row || row->parked || !(row->item == item)) return finishInlineEdit(false, true);
    placeInlineEditor(row);
    if (editorValueType(editor.get()) == 0) return;
    if (QVWidget::isAncestorOf(editor.get(), QVWidget::getFocusedWidget()))
        editorHadFocus = true;
    else if (editorHadFocus)
        finishInlineEdit(true, false);
}

bool QVTreeView::editByKey() {
    if (!editing || !source()) return false;
    flushPendingRowUpdates();
    ItemIndex item = currentItem();
    if (!item.isValid()) item = selection.firstSelectedItem().index();
    if (!item.isValid()) return false;
    const int32_t columns = source()->getColumnCount();
    for (int32_t c = 0; c < columns; ++c) {
        ColumnInfo info;
        source()->describeColumn(c, info);
        if (info.flags & (kColumnReadOnly | kColumnHidden)) continue;
        if (startInlineEdit(item, c)) return true;
    }
    return false;
}

} // namespace qv
