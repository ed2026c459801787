#include "devtools/log_view/log_widget.h"

#include <algorithm>
#include <cmath>

#include "base/font_registry.h"
#include "base/node_tree.h"
#include "base/process_services.h"
#include "base/string_table.h"
#include "devtools/log_view/log_search_box.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/menus/menu_window.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/text/text_area.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/toggle_container.h"

namespace qv {

namespace {

constexpr int32_t kTextCursor = 10;
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;

FontRegistry* fontRegistryNow() {
    if (QVWidget::fontRegistrySource) return QVWidget::fontRegistrySource();
    WidgetContext* ctx = WidgetContext::current();
    return ctx ? ctx->fontRegistry : nullptr;
}

void destroyMenuItems(void* p) {
    delete static_cast<MenuItemSource*>(p);
}

} // namespace

MenuItemSource* logContextMenuState() {
    WidgetContext* ctx = WidgetContext::current();
    if (!ctx) return nullptr;
    if (!ctx->logContextMenuState)
        ctx->logContextMenuState =
            std::unique_ptr<void, void (*)(void*)>(new MenuItemSource, &destroyMenuItems);
    return static_cast<MenuItemSource*>(ctx->logContextMenuState.get());
}

// ---- construction ----

QVLogWidget::QVLogWidget() {
    setGravity(kAllSides);
    setOverflowFadeout(true);
    setSource(&rows_);
    flags |= kFocusable;
    flags2 |= kInheritCursor;
    root.flags2 |= kInheritCursor;
    rowContainer.flags2 |= kInheritCursor;
    setRowSpacing(0);
    setLayoutFromBottom(true);
    setStickToBottom(true);
    setColumnDistribution(LayoutDistribution::Preferred);
    rows_.colorize = colorize_;
    searchBox_ = new QVLogWidgetSearchBox(this);
    searchBox_->setGravity(kGravityLeft | kGravityRight);
    insertChild(searchBox_, 0, nullptr, 0);
    if (searchBox_->drawer) searchBox_->drawer->setValue(0);
    searchBox_->setVisibility(kInvisible);
    ScrollAxisOptions y;
    y.scrollbar = ScrollbarMode::On;
    y.align = AlignContent::Start;
    y.adaptContent = AdaptContent::None;
    y.adaptToContent = AdaptToContent::None;
    setScrollAxisY(y);
    ScrollAxisOptions x;
    x.scrollbar = ScrollbarMode::Auto;
    x.align = AlignContent::Start;
    x.adaptContent = AdaptContent::All;
    x.adaptToContent = AdaptToContent::Pref;
    setScrollAxisX(x);
}

QVLogWidget::~QVLogWidget() {
    shutDown();
    startAnchor_.item.release();
    endAnchor_.item.release();
    setSource(nullptr);
    rows_.setSink(nullptr);
}

TextSelectSourceItemIndex::~TextSelectSourceItemIndex() {
    item.release();
}

bool TextSelectSourceItemIndex::getSelectionRange(int32_t& start, int32_t& end) {
    if (live) return live->getSelectionRange(start, end);
    start = end = -1;
    return false;
}

// ---- operations ----

void QVLogWidget::setLogSink(jx::LogSinkMemory* sink) {
    rows_.setSink(sink);
    if (sink) sink->setColorEnabled(colorize_);
    // The rows come from the top of the estimate; the view opens on the
    // newest one and sticks to the bottom from there.
    pinFrames_ = 8;
    invalidateLayout(1, false);
}

void QVLogWidget::clear() {
    search_.restart();
    rows_.clear();
}

void QVLogWidget::setColorize(bool on) {
    if (on == colorize_) return;
    colorize_ = on;
    rows_.colorize = on;
    if (jx::LogSinkMemory* sink = rows_.sink()) sink->setColorEnabled(on);
    resetView();
    // The rows' shown texts changed: their matches are found again.
    if (!search_.pattern().empty()) {
        const jx::ImmutableString pattern = search_.pattern();
        const bool matchCase = search_.matchCase();
        search_.clear();
        search_.setPattern(pattern, matchCase);
    }
}

void QVLogWidget::setWordWrap(bool on) {
    if (on == wordWrap_) return;
    wordWrap_ = on;
    for (QVWidget* row = rowContainer.firstChild(); row; row = row->nextSibling())
        if (auto* area = jx::typedObjectCast<QVTextArea>(row->firstChild())) {
            area->setWrap(on);
            area->setSqueezable(on);
        }
    resetColumnWidths();
}

bool QVLogWidget::isSearchOpen() const {
    if (!searchBox_ || searchBox_->getVisibility() != kVisible || searchBox_->opacity <= 0) return false;
    return searchBox_->drawer && searchBox_->drawer->getValue() != 0;
}

void QVLogWidget::openSearch() {
    if (!searchBox_) return;
    searchBox_->setVisibility(kVisible);
    placeSearchBox();
    searchBox_->setOpen(true);
}

void QVLogWidget::placeSearchBox() {
    if (!searchBox_) return;
    const jx::Rect content = getContentRect();
    const WidgetSize pref = searchBox_->preferredSize();
    searchBox_->setRect({content.x, content.y, content.width, pref.height});
}

void QVLogWidget::onSearchCursorPlaced() {
    if (isSearchOpen()) searchBox_->invalidateLayout(1, false);
}

// ---- events ----

bool QVLogWidget::zoomBy(float wheelDelta) {
    const float next = std::clamp(zoom_ * std::exp2(-5.0f * wheelDelta / 120.0f), kMinZoom, kMaxZoom);
    if (next == zoom_) return true;
    zoom_ = next;
    const float size = std::max(1.0f, unzoomedFontSize_ * zoom_);
    if (size != effectiveFontSize_) invalidateFont();
    return true;
}

void QVLogWidget::openContextMenu(WidgetEvent& event) {
    MenuItemSource* items = logContextMenuState();
    if (!items) return;
    if (items->childCount(items->rootIndex()) == 0) {
        const jx::StringTable& strings = processStringTable();
        items->appendItem(new MenuItem(strings.getString(QVID("copy")), QVID("copy"), 0));
        items->appendItem(new MenuItem(jx::ImmutableString("-")));
        items->appendItem(new MenuItem(strings.getString(QVID("selectall")), QVID("selectall"), 0));
    }
    QVWidget* target = event.target ? event.target : this;
    auto* menu = new QVMenuWindow(target, QVID("popupmenu"), 0);
    MenuShowRequest request;
    request.placement = PopupPlacement::initAt({event.x - 1, event.y - 1}, PopupPlacement::kBelow);
    request.source = items;
    request.root = items->rootIndex();
    WidgetSafePtrT<QVWidget> alive(menu);
    if (!menu->showMenu(request) && alive && !menu->parent) delete menu;
}

bool QVLogWidget::onEvent(WidgetEvent& event) {
    if (handleEvent(event)) return true;
    const QVID command(uint32_t(event.refId));
    if (event.type == kEventShortcut && command == QVID("close") && isSearchOpen()) {
        searchBox_->close();
        return true;
    }
    if (event.type == kEventShortcut && command == QVID("find")) {
        openSearch();
        return true;
    }
    if (wheelZoom_ && event.type == kEventWheel && (event.modifiers & 15) == kModCtrl)
        return zoomBy(event.wheelY);
    const bool menuClick = event.type == kEventClick && event.target && event.target->id == QVID("popupmenu");
    if (menuClick || event.type == kEventShortcut) {
        if (command == QVID("selectall")) {
            selectAll();
            return true;
        }
        if (command == QVID("copy")) {
            copy();
            return true;
        }
    }
    if (event.type != kEventContextMenu) return QVListViewVirtual::onEvent(event);
    openContextMenu(event);
    return true;
}

// ---- layout and frames ----

void QVLogWidget::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    if (textSelectActive_) pushActive(true);
    QVListViewVirtual::layoutChildren(context, force, underTransform);
    if (search_.continueScan() && isSearchOpen()) searchBox_->invalidateLayout(1, false);
}

// A line written in pieces grows in place: its matches are found again.
void QVLogWidget::itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) {
    QVListViewVirtual::itemsChanged(parent, ranges);
    bool changed = false;
    for (const ItemRangeList::Pair& r : ranges.pairs()) changed |= search_.rescanRows(r.first, r.second);
    if (changed && isSearchOpen()) searchBox_->invalidateLayout(1, false);
}

void QVLogWidget::onLayoutUpdated() {
    QVListViewVirtual::onLayoutUpdated();
    pinToNewest();
    runPendingScroll();
    refreshHighlights();
    updateDragSelection();
}

void QVLogWidget::onResized(WidgetSize oldSize) {
    QVListViewVirtual::onResized(oldSize);
    placeSearchBox();
}

void QVLogWidget::resolveFontDescription(jx::FontDescription& out, const jx::FontDescription& inherited,
                                         const jx::FontDescription& own) {
    jx::FontDescription sizeless = own;
    sizeless.setSizeQuarters(0);
    QVListViewVirtual::resolveFontDescription(out, inherited, sizeless);
    uint32_t quarters = out.sizeQuarters();
    // No size anywhere up the tree: the registry's default size is the one shown.
    if (quarters == 0)
        if (FontRegistry* registry = fontRegistryNow()) quarters = registry->defaultFont().sizeQuarters();
    unzoomedFontSize_ = float(quarters) / 4.0f;
    if (!wheelZoom_) return;
    const double size = std::clamp(double(unzoomedFontSize_) * zoom_, 1.0, 16383.75);
    out.setSizeQuarters(uint32_t(std::lround(size * 4.0)));
}

void QVLogWidget::onFontChanged() {
    QVListViewVirtual::onFontChanged();
    effectiveFontSize_ = std::max(1.0f, unzoomedFontSize_ * zoom_);
    // The widget keeps the font it shows as its own, at design size, so a
    // read of its "font" gives what is drawn.
    jx::FontDescription shown = resolvedFont;
    const double unscaled = double(resolvedFont.sizeQuarters()) / 4.0 / double(scale > 0 ? scale : 1.0f);
    shown.setSizeQuarters(uint32_t(std::lround(std::clamp(unscaled, 0.0, 16383.75) * 4.0)));
    if (!(shown == fontDescription)) setFontDescription(shown);
    resetColumnWidths();
}

CursorInfo QVLogWidget::getCursor() {
    CursorInfo own = QVListViewVirtual::getCursor();
    if (own.kind == 0 && (dragging || mode == kModeSelect)) {
        CursorInfo c;
        c.kind = kTextCursor;
        return c;
    }
    return own;
}

void QVLogWidget::onRowPrepared(QVVirtualListRow* row) {
    row->flags2 |= kInheritCursor;
    auto* area = jx::typedObjectCast<QVTextArea>(row->firstChild());
    if (!area) return;
    area->setWrap(wordWrap_);
    area->setSqueezable(wordWrap_);
    // A row bound again: the ends of the selection follow their rows.
    syncAnchors();
    area->clearSelection();
    // A recycled area keeps the highlights of the row it showed before;
    // the next highlight pass paints this row's own.
    area->clearHighlightRanges();
    highlightFirst_ = -2;
    if (area->area == this && row->item.source == &rows_) reattach(area, row->item.row);
}

// ---- scrolling to matches and highlights ----

QVTextArea* QVLogWidget::textAreaOfRow(int32_t r) const {
    QVVirtualListRow* row = rowContainer.rowWidgetAt(r);
    return row ? jx::typedObjectCast<QVTextArea>(row->firstChild()) : nullptr;
}

bool QVLogWidget::scrollMatchIntoView(LogMatch position) {
    if (rowContainer.trackerBusy()) return false;
    if (position.row < 0 || position.row >= rows_.rowCount()) return true;
    QVVirtualListRow* row = rowContainer.rowWidgetAt(position.row);
    if (!row) return false;
    auto* area = jx::typedObjectCast<QVTextArea>(row->firstChild());
    if (!area) return true;
    if (position.offset < 0 || position.offset > area->textLength()) return false;
    const int32_t lh = std::max(area->lineHeight(), 1);
    int32_t line = area->locateOffset(position.offset);
    if (area->wrap) line = std::max(line, 0);
    const int32_t drawer = searchBox_ && isSearchOpen() ? searchBox_->rect.height : 0;
    const int32_t y = rowContainer.rowOffset + row->rect.y + area->rect.y + area->padding[1] + line * lh;
    const int32_t top = drawer + lh;
    const int32_t bottom = rowContainer.viewportHeight() - lh;
    const ScrollInfo info = getScrollInfo();
    int64_t target = info.y;
    if (y < top)
        target = info.y - (top - y);
    else if (y + lh > bottom)
        target = info.y + (y + lh - bottom);
    else
        return true;
    scrollTo({int32_t(info.x), int32_t(std::max<int64_t>(target, 0))}, true);
    return true;
}

void QVLogWidget::scrollToMatch(LogMatch position) {
    scrollPending_ = false;
    if (scrollMatchIntoView(position)) return;
    const int32_t drawer = searchBox_ && isSearchOpen() ? searchBox_->rect.height : 0;
    scrollItemToOffset(rows_.childAt(position.row, rows_.rootIndex()), drawer);
    scrollPending_ = true;
    scrollAttempts_ = 0;
    pendingTarget_ = position;
    invalidateLayout(1, false);
}

void QVLogWidget::pinToNewest() {
    if (!pinFrames_) return;
    --pinFrames_;
    if (rows_.rowCount() == 0 || rowContainer.trackerBusy()) return;
    const ScrollInfo info = getScrollInfo();
    if (info.y >= info.yMax) {
        if (rowContainer.lastRealisedRow == rows_.rowCount() - 1) pinFrames_ = 0;
        return;
    }
    scrollTo({int32_t(info.x), int32_t(info.yMax)}, true);
    invalidateLayout(1, false);
}

void QVLogWidget::runPendingScroll() {
    if (!scrollPending_) return;
    if (scrollMatchIntoView(pendingTarget_)) {
        scrollPending_ = false;
        return;
    }
    if (scrollAttempts_ >= 60) {
        scrollPending_ = false;
        return;
    }
    ++scrollAttempts_;
    const ItemIndex item = rows_.childAt(pendingTarget_.row, rows_.rootIndex());
    if (item.isValid() && !rowContainer.trackerBusy() && !rowContainer.rowWidgetAt(pendingTarget_.row)) {
        const int32_t drawer = searchBox_ && isSearchOpen() ? searchBox_->rect.height : 0;
        scrollItemToOffset(item, drawer);
    }
    invalidateLayout(1, false);
}

void QVLogWidget::refreshHighlights() {
    const int32_t first = rowContainer.firstRealisedRow, last = rowContainer.lastRealisedRow;
    const bool rangeMoved = first != highlightFirst_ || last != highlightLast_;
    if (search_.generation() == highlightGeneration_ && !(rangeMoved && !search_.pattern().empty())) return;
    highlightGeneration_ = search_.generation();
    highlightFirst_ = first;
    highlightLast_ = last;
    if (first < 0) return;
    const std::vector<LogMatch>& matches = search_.matches();
    const int32_t length = int32_t(search_.pattern().length());
    const int32_t current = search_.navigated() ? search_.current() : -1;
    size_t m = size_t(std::max(search_.lowerBound({first, 0}, false), 0));
    for (int32_t r = first; r <= last; ++r) {
        QVTextArea* area = textAreaOfRow(r);
        if (!area) continue;
        area->clearHighlightRanges();
        while (m < matches.size() && matches[m].row < r) ++m;
        for (; m < matches.size() && matches[m].row == r; ++m)
            area->addHighlightRange(matches[m].offset, matches[m].offset + length, int32_t(m) == current);
    }
}

// ---- properties and resource text ----

#define LOG_PROPERTY(var, key, setter, getter, label, description)                                           \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVLogWidget");                           \
    table.addProperty(&describeProperty(var, label, description))

PropertyTable* logWidgetPropertyTable() {
    static PropertyTable table(listViewVirtualPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        // A log has no main value of its own, unlike the list it is built on.
        table.setCategory(PropertyTable::kCategoryNone);
        LOG_PROPERTY(wrap, "word-wrap", &QVLogWidget::setWordWrap, &QVLogWidget::getWordWrap, "Word Wrap",
                     "Wrap long lines in the log widget.");
        LOG_PROPERTY(colour, "colorize", &QVLogWidget::setColorize, &QVLogWidget::getColorize, "Colorize",
                     "Interpret ANSI color codes in log messages.");
        LOG_PROPERTY(zoom, "wheel-zoom", &QVLogWidget::setWheelZoom, &QVLogWidget::wheelZoom,
                     "Mouse Wheel Zoom", "Zoom font size with the mouse wheel.");
    });
    return &table;
}

#undef LOG_PROPERTY

PropertyTable* QVLogWidget::getProperties() {
    return logWidgetPropertyTable();
}

QVID QVLogWidget::getCssTypeId(QVID& out) {
    out = QVID("QVLogWidget");
    return out;
}

jx::ImmutableString& QVLogWidget::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVLogWidget");
    return out;
}

void QVLogWidget::onInflate(const ResourceNode* info) {
    if (info && info->node) {
        QVNode& node = *info->node;
        jx::Logger& logger = info->logger ? *info->logger : threadLogger();
        setWordWrap(node.readBool("word-wrap", wordWrap_, logger));
        setColorize(node.readBool("colorize", colorize_, logger));
        setWheelZoom(node.readBool("wheel-zoom", wheelZoom_, logger));
    }
    QVListViewVirtual::onInflate(info);
}

void registerLogWidgetClass(WidgetFactoryRegistry& registry) {
    if (registry.findFactory("QVLogWidget")) return;
    registry.registerClass<QVLogWidget>("QVLogWidget", 0);
}

} // namespace qv
