// DropdownSelectItemViewer: the selected row of a combo box, kept valid
// while its source changes, and the drop-down window; the per-context
// type-ahead record.
#include <algorithm>
#include <vector>

#include "base/text_functions.h"
#include "ui/core/widget_context.h"
#include "ui/lists/item_selection.h"
#include "ui/menus/combo_box.h"

namespace qv {

// ---- type-ahead ----

ComboBoxTypeAhead& ComboBoxTypeAhead::of(WidgetContext* context) {
    struct Entry {
        WidgetContext* context;
        std::unique_ptr<ComboBoxTypeAhead> record;
    };
    // One record per UI context of this thread (contexts live on one thread).
    thread_local std::vector<Entry> records;
    for (Entry& e : records)
        if (e.context == context) return *e.record;
    records.push_back({context, std::make_unique<ComboBoxTypeAhead>()});
    return *records.back().record;
}

bool ComboBoxTypeAhead::removeLastCodePoint() {
    if (text.empty()) return false;
    size_t n = text.size() - 1;
    // Continuation bytes (10xxxxxx) belong to the code point before them.
    while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
    text.resize(n);
    return true;
}

void ComboBoxTypeAhead::appendCodePoint(int32_t c) {
    const uint32_t u = uint32_t(c);
    if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return;
    char bytes[4];
    text.append(bytes, size_t(jx::utf8Encode(u, bytes)));
}

// ---- the viewer ----

DropdownSelectItemViewer::DropdownSelectItemViewer() {
    // Silently: the owner's operations do not exist yet.
    setSourceAndDelegate(&items, nullptr, false);
}

DropdownSelectItemViewer::~DropdownSelectItemViewer() {
    detachViewer();
}

void DropdownSelectItemViewer::detachViewer() {
    setSourceAndDelegate(nullptr, nullptr, false);
    if (QVWidget* w = dropdown.get()) {
        w->removeListener(this);
        dropdown.set(nullptr);
        if (w->parent) w->parent->removeChild(w, 0);
        delete w;
    }
    items.clearItems();
    filter.reset();
}

int32_t DropdownSelectItemViewer::getSelectedRow() const {
    ItemSource* s = source();
    if (!s || selectedRow < 0 || selectedRow >= s->childCount(s->rootIndex())) return -1;
    return selectedRow;
}

ItemIndex DropdownSelectItemViewer::getSelectedItem() const {
    const int32_t row = getSelectedRow();
    return row < 0 ? ItemIndex::invalid() : source()->childAt(row, source()->rootIndex());
}

QVID DropdownSelectItemViewer::getSelectedId() const {
    const ItemIndex item = getSelectedItem();
    return item.isValid() ? source()->getItemId(item) : QVID();
}

jx::Variant DropdownSelectItemViewer::getSelectedItemData() const {
    const ItemIndex item = getSelectedItem();
    return item.isValid() ? source()->getItemData(item) : jx::Variant();
}

int32_t DropdownSelectItemViewer::getItemCount() const {
    ItemSource* s = shownSource();
    return s ? s->childCount(s->rootIndex()) : 0;
}

void DropdownSelectItemViewer::setValue(int32_t row, bool force) {
    ItemSource* s = source();
    if (!s || row < 0 || row >= s->childCount(s->rootIndex())) row = -1;
    if (row == getSelectedRow() && !force) return;
    selectedRow = row;
    onSelectionChanged(true);
}

bool DropdownSelectItemViewer::selectItem(const jx::Variant& value, bool force) {
    ItemSource* s = source();
    if (!s) return false;
    const ItemIndex found = s->findItemByData(value);
    if (!found.isValid() || (found.row == getSelectedRow() && !force)) return false;
    selectedRow = found.row;
    onSelectionChanged(true);
    return true;
}

int32_t DropdownSelectItemViewer::sourceRowOf(const ItemIndex& item) const {
    if (!item.isValid()) return -1;
    ItemIndex i = item;
    if (i.source != source()) i = i.source->mapToSource(i);
    return i.isValid() && i.source == source() ? i.row : -1;
}

void DropdownSelectItemViewer::setSelectedIndex(const ItemIndex& index, bool force) {
    setValue(sourceRowOf(index), force);
}

bool DropdownSelectItemViewer::isChoosable(const ItemIndex& item) const {
    if (!item.isValid()) return false;
    return (item.source->getItemFlags(item) & (kItemSkipMask | kItemNoValueChange)) == 0;
}

QVMenuWindowDropDown* DropdownSelectItemViewer::getOpenDropdown() const {
    auto* w = static_cast<QVMenuWindowDropDown*>(dropdown.get());
    if (!w || (w->flags & QVWidget::kDying) || w->isClosing()) return nullptr;
    return w;
}

bool DropdownSelectItemViewer::getMenuFitContent() const {
    if (menuFitContent & 0x80) {
        WidgetContext* c = WidgetContext::current();
        return !c || c->config.menuFitContent != 0;
    }
    return menuFitContent != 0;
}

bool DropdownSelectItemViewer::isEventForDropdown(const WidgetEvent& e) const {
    QVWidget* w = dropdown.get();
    if (w && e.target && (e.target == w || QVWidget::isAncestorOf(w, e.target))) return true;
    return e.target && dropdownId.value != 0 && e.target->id == dropdownId;
}

void DropdownSelectItemViewer::closeDropdown() {
    if (QVMenuWindowDropDown* w = getOpenDropdown()) w->close();
}

QVMenuWindowDropDown* DropdownSelectItemViewer::createDropdownWindow(QVWidget* anchor, bool callerFlag) {
    ItemSource* s = source();
    if (!s) return nullptr;
    const uint32_t rootFlags = s->getItemFlags(s->rootIndex());
    if (s->childCount(s->rootIndex()) == 0 && !(rootFlags & (0x100 | 0x800))) return nullptr;
    if (QVMenuWindowDropDown* open = getOpenDropdown()) return open;
    int32_t options = popupOption ? QVPopupWindow::kPassInputThrough : 0;
    if (!callerFlag) options |= QVPopupWindow::kTargetIsInside;
    QVWidget::lockFocusChanges();
    QVMenuWindowDropDown* w = makeDropdownWindow(anchor, options);
    QVWidget::unlockFocusChanges();
    if (!w) return nullptr;
    w->addClass(QVID("combobox-menu"));
    w->setKeyCycle(false);
    w->setSelectOnHover(false);
    // A list filtered down to nothing still shows a strip of the drop-down.
    LayoutParams params;
    params.minHeight = 10;
    w->setLayoutParams(params);
    dropdown.set(w);
    w->addListener(this);
    return w;
}

QVMenuWindowDropDown* DropdownSelectItemViewer::openDropdown(QVWidget* anchor, bool focusList,
                                                             bool callerFlag) {
    QVMenuWindowDropDown* w = createDropdownWindow(anchor, callerFlag);
    if (!w) return nullptr;
    onDropdownCreated(w);
    WidgetSafePtrT<QVWidget> alive(w);
    showDropdown(w, focusList, getSelectedRow());
    return alive ? w : nullptr;
}

bool DropdownSelectItemViewer::showDropdown(QVMenuWindowDropDown* w, bool focusList, int32_t initialRow) {
    filterFollowsSource();
    MenuShowRequest request;
    request.placement = PopupPlacement::initUnplaced(PopupPlacement::kBelow);
    request.placement.matchTargetWidth = 1;
    request.placement.maxWidth = menuMaxWidth;
    request.source = shownSource();
    request.root = request.source->rootIndex();
    request.initialRow = initialRow;
    request.focusList = focusList;
    request.displayMode = displayMode;
    if (!(menuFitContent & 0x80)) w->setFitContent(menuFitContent != 0);
    return w->showMenu(request);
}

// ---- source notifications ----

bool DropdownSelectItemViewer::isTopLevel(const ItemIndex& parent) const {
    return !parent.isValid() || parent.isRoot();
}

void DropdownSelectItemViewer::onSourceDeleted() {
    selectedRow = -1;
}

void DropdownSelectItemViewer::filterFollowsSource() {
    if (filtering && filter && filter->input() != source()) filter->setInput(source());
}

// The filter lets go of a source that may be on its way out before it reads
// the new one.
void DropdownSelectItemViewer::beforeSourceChange() {
    if (filter) filter->setInput(nullptr);
}

void DropdownSelectItemViewer::afterSourceChange() {
    filterFollowsSource();
    reselectByText();
    onSelectionChanged(false);
}

void DropdownSelectItemViewer::endReset() {
    reselectByText();
    onSelectionChanged(false);
}

void DropdownSelectItemViewer::itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) {
    if (!isTopLevel(parent) || getOpenDropdown()) return;
    for (const auto& r : ranges.pairs())
        if (selectedRow >= r.first && selectedRow <= r.second) {
            onSelectionChanged(false);
            return;
        }
}

void DropdownSelectItemViewer::endInsert(const ItemIndex& parent, const ItemRangeList& ranges) {
    if (!isTopLevel(parent)) return;
    // (position, count) pairs.
    if (selectedRow >= 0) {
        int32_t moved = 0;
        for (const auto& [position, count] : ranges.pairs())
            if (position <= selectedRow) moved += count;
        selectedRow += moved;
    }
    onSelectionChanged(false);
}

void DropdownSelectItemViewer::endRemove(const ItemIndex& parent, const ItemRangeList& ranges) {
    if (!isTopLevel(parent)) return;
    if (selectedRow >= 0) {
        int32_t row = selectedRow;
        // [first, last] pairs, inclusive.
        for (const auto& [first, last] : ranges.pairs()) {
            if (selectedRow >= first && selectedRow <= last) {
                row -= selectedRow - first;
                break;
            }
            if (last < selectedRow) row -= last - first + 1;
        }
        ItemSource* s = source();
        selectedRow = std::max(0, std::min(row, (s ? s->childCount(s->rootIndex()) : 0) - 1));
    }
    onSelectionChanged(false);
}

// ---- the drop-down's end ----

// A dying window is whole; one being deleted is left with its widget base
// only, so the owner is not handed it.
void DropdownSelectItemViewer::endOfDropdown(QVWidget* widget, bool whole) {
    if (dropdown.get() != widget) return;
    widget->removeListener(this);
    dropdown.set(nullptr);
    onDropdownEnded(whole ? static_cast<QVMenuWindowDropDown*>(widget) : nullptr);
}

bool DropdownSelectItemViewer::onWidgetDying(QVWidget* widget) {
    endOfDropdown(widget, true);
    return false;
}

void DropdownSelectItemViewer::onWidgetDelete(QVWidget* widget) {
    endOfDropdown(widget, false);
}

} // namespace qv
