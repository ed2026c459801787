#include "ui/lists/list_box_base.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/ui_config.h"
#include "render/draw_list.h"
#include "ui/core/gap_drag.h"
#include "ui/core/widget_context.h"
#include "ui/lists/list_box.h"
#include "ui/lists/proxy_source.h"
#include "ui/style/computed_style.h"

namespace qv {

namespace {

constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;

int32_t clamp30000(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, 0, kUnconstrained));
}

bool columnShown(const ListColumn& c) {
    return c.visible != 0 && !c.isHidden();
}

const UIConfig& config() {
    static const UIConfig defaults;
    const UIConfig* c = threadUIConfig();
    return c ? *c : defaults;
}

ScrollAxisOptions listAxis(ScrollbarMode bar) {
    ScrollAxisOptions o;
    o.scrollbar = bar;
    o.align = AlignContent::Start;
    o.adaptContent = AdaptContent::All;
    o.adaptToContent = AdaptToContent::All;
    return o;
}

// The x of a widget below an ancestor: its own x and that of every widget
// between it and the ancestor.
int32_t xBelow(const QVWidget* w, const QVWidget* ancestor) {
    int64_t x = 0;
    for (; w && w != ancestor; w = w->parent) x += w->rect.x;
    return clampLayoutLength(x);
}

} // namespace

// ---- cell words ----

bool CellWord::present(const QVWidget* child) {
    return child && child->parentData.type() == jx::kVariantUInt64;
}

uint64_t CellWord::read(const QVWidget* child) {
    return present(child) ? child->parentData.getUInt64() : kDefault;
}

void CellWord::write(QVWidget* child, uint64_t word) {
    if (child) child->parentData.setInt64(word);
}

std::vector<QVListBoxBase*>& activeListBoxes() {
    thread_local std::vector<QVListBoxBase*> stack;
    return stack;
}

// ---- context highlight ----

bool ContextHighlightTerm::setText(const jx::ImmutableString& text) {
    if (text == ownText) return false;
    ownText = text;
    return true;
}

bool pushContextHighlight(ContextHighlightTerm& highlight, ItemSource* source) {
    jx::ImmutableString picked = highlight.ownText;
    if (picked.empty())
        if (auto* proxy = jx::typedObjectCast<ProxySourceFilterSort>(source)) picked = proxy->getFilterText();
    if (picked.empty()) {
        highlight.term = jx::ImmutableString();
        return false;
    }
    if (!(picked == highlight.term)) {
        highlight.term = picked;
        ++highlight.generation;
    }
    WidgetContext* context = WidgetContext::current();
    if (!context) return false;
    context->textEntryStack.push_back({highlight.term, highlight.generation});
    return true;
}

void popContextHighlight(bool pushed) {
    WidgetContext* context = WidgetContext::current();
    if (pushed && context && !context->textEntryStack.empty()) context->textEntryStack.pop_back();
}

// ---- construction ----

QVListBoxBase::QVListBoxBase() {
    setGravity(kAllSides);
    const jx::Rect c = getContentRect();
    header.setGravity(kGravityLeft | kGravityRight);
    header.setRect({c.x, c.y, c.width, 1});
    header.setVisibility(kGone);
    setScrollAxisX(listAxis(ScrollbarMode::Off));
    setScrollAxisY(listAxis(ScrollbarMode::Auto));
    headerRoot.insertChild(&header, 0, nullptr, 0);
    setOverflowFadeout(false);
    flags &= ~kFocusable;
    columns().resize(1);
    // The header-fixed sizing: no dragged width yet.
    columns()[0].sizeOrWeight = 0.0;
    rowSpacing = skinRowGap();
    columnSpacing = skinColumnGap();
}

QVListBoxBase::~QVListBoxBase() {
    while (boundLayouts) boundLayouts->setListBox(nullptr);
    if (header.parent) header.parent->removeChild(&header, 0);
}

// ---- spacings ----

int32_t QVListBoxBase::skinColumnGap() const {
    const int32_t g = getStyleColumnGap();
    if (g != kUnsetLength) return g;
    return int32_t(std::lround(double(getStyleDefaults().spacing) * double(scale)));
}

int32_t QVListBoxBase::skinRowGap() const {
    const int32_t g = getStyleRowGap();
    if (g != kUnsetLength) return g;
    return int32_t(std::lround(double(getStyleDefaults().spacing) * double(scale)));
}

int32_t QVListBoxBase::getColumnSpacing() {
    if (columnSpacing == kUnsetLength) columnSpacing = skinColumnGap();
    return columnSpacing;
}

int32_t QVListBoxBase::getRowSpacing() {
    if (rowSpacing == kUnsetLength) rowSpacing = skinRowGap();
    return rowSpacing;
}

void QVListBoxBase::setColumnSpacing(int32_t v) {
    const int32_t old = getColumnSpacing();
    if (v == kUnsetLength) {
        if (!columnSpacingExplicit) return;
        columnSpacingExplicit = 0;
        v = skinColumnGap();
    } else {
        columnSpacingExplicit = 1;
    }
    columnSpacing = v;
    if (v != old) invalidateColumns();
}

void QVListBoxBase::setRowSpacing(int32_t v) {
    if (v == kUnsetLength) {
        if (!rowSpacingExplicit) return;
        rowSpacingExplicit = 0;
        v = skinRowGap();
    } else {
        rowSpacingExplicit = 1;
    }
    if (v == rowSpacing) return;
    rowSpacing = v;
    onRowSpacingChanged(v);
}

void QVListBoxBase::refreshSkinSpacings(bool rowFirst) {
    auto columnsStep = [this] {
        if (columnSpacingExplicit) return;
        const int32_t g = skinColumnGap();
        if (g == columnSpacing) return;
        columnSpacing = g;
        invalidateColumns();
    };
    auto rowsStep = [this] {
        if (rowSpacingExplicit) return;
        const int32_t g = skinRowGap();
        if (g == rowSpacing) return;
        rowSpacing = g;
        onRowSpacingChanged(g);
    };
    if (rowFirst) rowsStep();
    columnsStep();
    if (!rowFirst) rowsStep();
}

bool QVListBoxBase::onComputedStyleChanged(const css::ComputedStyle* style) {
    QVScrollContainer::onComputedStyleChanged(style);
    refreshSkinSpacings(false);
    return false;
}

void QVListBoxBase::onContentRectChanged(const jx::Rect& oldContentRect) {
    QVScrollContainer::onContentRectChanged(oldContentRect);
    refreshSkinSpacings(true);
}

// ---- settings ----

void QVListBoxBase::setColumnSizing(ColumnSizing sizing) {
    const ColumnSizing old = columnSizing;
    columnSizing = sizing;
    const LayoutGapDrag cls = columnSizingClass(sizing);
    columnVector.setAdaptive(cls == LayoutGapDrag::Adaptive);
    if (cls == columnSizingClass(old)) return;
    changeColumnSizing(columns(), old, sizing);
    invalidateColumns();
}

void QVListBoxBase::setColumnDistribution(LayoutDistribution distribution) {
    if (distribution == columnDistribution) return;
    columnDistribution = distribution;
    invalidateColumns();
}

void QVListBoxBase::setShowHeader(bool on) {
    showHeader = on;
    header.setVisibility(on ? kVisible : kGone);
    if (QVWidget* rows = getRowContainer()) rows->invalidateLayout(3, true);
    invalidateLayout(3, true);
}

void QVListBoxBase::setPaintColumnSpaces(bool on) {
    if (uint8_t(on) == paintColumnSpaces) return;
    paintColumnSpaces = on;
    if (QVWidget* rows = getRowContainer()) rows->invalidate();
}

// ---- columns ----

void QVListBoxBase::setColumns(std::span<const ColumnInfo> descriptions) {
    columnVector.setDescriptions(descriptions);
    // Names may have changed: the buttons take them again at their next placement.
    header.headerFlags |= QVListHeader::kButtonsStale;
    invalidateColumns();
}

void QVListBoxBase::clearColumns() {
    columns().clear();
    constexpr uint32_t both = QVListHeader::kRelayoutPending | QVListHeader::kButtonsStale;
    if ((header.headerFlags & both) != both || header.firstChild()) {
        header.headerFlags |= both;
        header.deleteAllChildren();
        header.invalidateLayout(3, true);
    }
    columnsDirty = measureDirty = 1;
}

void QVListBoxBase::takeColumnsFrom(ItemSource& source) {
    const int32_t n = std::max(source.getColumnCount(), 0);
    const bool adaptive = columnSizingClass(columnSizing) == LayoutGapDrag::Adaptive;
    std::vector<ListColumn>& cols = columns();
    cols.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        ColumnInfo d;
        source.describeColumn(i, d);
        d.assign(cols[size_t(i)]);
        cols[size_t(i)].sizeOrWeight = adaptive ? 1.0 : 0.0;
    }
    invalidateColumns();
}

void QVListBoxBase::resetColumnWidths() {
    for (ListColumn& c : columns()) {
        c.minWidth = c.prefWidth = 0;
        c.maxWidth = kUnlimitedSize;
        c.gravity = 0;
        c.sizeOrWeight = 0.0;
    }
    invalidateColumns();
}

void QVListBoxBase::invalidateColumns() {
    if (columnsDirty && measureDirty) return;
    columnsDirty = measureDirty = 1;
    if (QVWidget* rows = getRowContainer()) rows->invalidateLayout(3, true);
    header.invalidateLayout(3, true);
}

void QVListBoxBase::accumulateColumnConstraints(int64_t index, int32_t minWidth, int32_t prefWidth,
                                                int32_t maxWidth, uint32_t gravity) {
    const int32_t i = int32_t(std::clamp<int64_t>(index, INT32_MIN, INT32_MAX));
    if (columnVector.accumulate(i, minWidth, prefWidth, maxWidth, gravity)) invalidateColumns();
}

int32_t QVListBoxBase::rowContainerWidth() {
    QVWidget* rows = getRowContainer();
    return rows ? clamp30000(rows->getContentRect().width) : 0;
}

ColumnSolverParams QVListBoxBase::solverParams() {
    ColumnSolverParams p;
    p.distribution = columnDistribution;
    p.sizing = columnSizingClass(columnSizing);
    p.spacing = getColumnSpacing();
    p.available = rowContainerWidth();
    p.gravityFromCells = columnGravityFromCells != 0;
    return p;
}

void QVListBoxBase::updateColumnsMeasure() {
    if (!measureDirty) return;
    measureDirty = 0;
    const ColumnMeasure m = measureColumnRecords(columns(), solverParams());
    columnsMinWidth = m.minTotal, columnsPrefWidth = m.prefTotal, columnsMaxWidth = m.maxTotal;
}

PreferredSize QVListBoxBase::getColumnsWidthRange() {
    updateColumnsMeasure();
    PreferredSize out;
    out.minWidth = columnsMinWidth, out.prefWidth = columnsPrefWidth, out.maxWidth = columnsMaxWidth;
    return out;
}

void QVListBoxBase::updateColumnLayout() {
    const int32_t W = rowContainerWidth();
    if (!columnsDirty && W == laidOutWidth) return;
    ++layoutGeneration;
    columnsDirty = measureDirty = 0;
    laidOutWidth = W;
    const ColumnSolverParams p = solverParams();
    const ColumnMeasure m = measureColumnRecords(columns(), p);
    placeColumnRecords(columns(), p, m);
    columnsMinWidth = m.minTotal, columnsPrefWidth = m.prefTotal, columnsMaxWidth = m.maxTotal;
    firstVisibleColumn = lastVisibleColumn = -1;
    std::vector<ListColumn>& cols = columns();
    for (size_t i = 0; i < cols.size(); ++i) {
        if (cols[i].isHidden()) continue;
        cols[i].visible = 1;
        if (firstVisibleColumn < 0) firstVisibleColumn = int32_t(i);
        lastVisibleColumn = int32_t(i);
    }
    visibleSpan = 0;
    if (lastVisibleColumn >= 0) {
        const ListColumn& last = cols[size_t(lastVisibleColumn)];
        visibleSpan = last.x + last.width - cols[size_t(firstVisibleColumn)].x;
    }
}

QVListBoxBase* QVListBoxBase::listBoxOf(const QVWidget* owner) {
    if (auto* row = jx::typedObjectCast<QVListRow>(owner)) return row->listBox;
    if (auto* head = jx::typedObjectCast<QVListHeader>(owner)) return head->owner;
    return nullptr;
}

int32_t QVListBoxBase::columnIndexOfWidget(const QVWidget* owner, const QVWidget* child) {
    QVListBoxBase* lb = listBoxOf(owner);
    if (!lb || !CellWord::present(child)) return -1;
    const uint64_t w = CellWord::read(child);
    if (w & (1ull << 29)) return -1;
    const int32_t column = CellWord::column(w);
    return column < lb->columnCount() ? column : -1;
}

// ---- divider hit and resizing ----

namespace {

// Whether the deepest widget under the pointer is this list box's own: a
// row layout bound to it, or else inside a row of it (not of a nested list).
bool belongsTo(const QVListBoxBase* lb, const QVWidget* hit) {
    if (auto* layout = jx::typedObjectCast<QVListBoxLayout>(hit); layout && layout->listBox == lb)
        return true;
    for (const QVWidget* w = hit; w && w != lb; w = w->parent)
        if (auto* row = jx::typedObjectCast<QVListRow>(w)) return row->listBox == lb;
    return false;
}

} // namespace

int32_t QVListBoxBase::columnDividerAt(WidgetPoint point, int32_t pointerKind) {
    if (columnSizing == ColumnSizing::Off) return -1;
    if (columnSizing == ColumnSizing::HeaderAdaptive || columnSizing == ColumnSizing::HeaderFixed) {
        if (!showHeader || header.getVisibility() != kVisible) return -1;
        const WidgetPoint h = convertBetween(this, point, &header);
        if (h.y < 0 || h.y >= header.rect.height) return -1;
    }
    QVWidget* rows = getRowContainer();
    if (!rows) return -1;
    const int32_t kind = pointerKind == 1 ? 1 : 0;
    const int32_t gw = getDpi().scaleLength(int32_t(config().layoutGapHitWidth.values[kind]));
    const int32_t G = getColumnSpacing();
    const WidgetPoint q = convertBetween(this, point, rows);
    if (QVWidget* hit = rows->getWidgetAt(q.x, q.y, true))
        if (!belongsTo(this, hit)) return -1;
    return columnDividerAtX(columns(), q.x - rows->padding[0], gw, G);
}

int32_t QVListBoxBase::hitTest(WidgetPoint point, bool touch) {
    const int32_t r = QVScrollContainer::hitTest(point, touch);
    if (r != 0 && !touch && columnDividerAt(point, 0) >= 0) return 2;
    return r;
}

CursorInfo QVListBoxBase::getCursor() {
    if (resizing) return {kCursorColResize, nullptr};
    WidgetContext* c = WidgetContext::current();
    if (c && !c->captured && (flags2 & kContainsHovered) && c->hovered &&
        columnDividerAt(convertFromRoot(c->pointerPositionInRoot), 0) >= 0)
        return {kCursorColResize, nullptr};
    return QVScrollContainer::getCursor();
}

bool QVListBoxBase::onResizeEvent(WidgetEvent& event) {
    QVWidget* rows = getRowContainer();
    const WidgetPoint local = convertFromRoot({event.x, event.y});
    const int32_t X = rows ? convertBetween(this, local, rows).x : local.x;
    std::vector<ListColumn>& cols = columns();
    const int32_t n = int32_t(cols.size());
    if (event.type == kEventMouseDown) {
        const int32_t i = columnDividerAt(local, event.touch ? 1 : 0);
        if (i < 0) return false;
        if (i < n && columnShown(cols[size_t(i)]) && columnSizing != ColumnSizing::Off) {
            resizeColumn = i;
            resizing = 1;
            // A press on a divider resizes; its release is no click on the list.
            setCancelClick(true);
            grabOffset = X - (cols[size_t(i)].x + cols[size_t(i)].width);
        } else {
            resizing = 0;
            resizeColumn = -1;
        }
        return true;
    }
    if (event.type == kEventMouseUp) {
        resizing = 0;
        resizeColumn = -1;
        return true;
    }
    const int32_t i = resizeColumn;
    bool nextShown = false;
    for (int32_t j = i + 1; j < n && i >= 0 && !nextShown; ++j) nextShown = columnShown(cols[size_t(j)]);
    if (i < 0 || i >= n || !columnShown(cols[size_t(i)]) || columnSizing == ColumnSizing::Off || !nextShown) {
        resizing = 0;
        resizeColumn = -1;
        return true;
    }
    if (dragColumnDivider(cols, i, X, grabOffset, columnSizingClass(columnSizing), getColumnSpacing()))
        invalidateColumns();
    return true;
}

bool QVListBoxBase::onEvent(WidgetEvent& event) {
    const bool holds = getCapturedWidget() == this;
    switch (event.type) {
    case kEventMouseDown:
        if (holds && onResizeEvent(event)) return true;
        break;
    case kEventMouseMove:
    case kEventMouseUp:
        if (holds && resizing) return onResizeEvent(event);
        break;
    default:
        break;
    }
    return QVScrollContainer::onEvent(event);
}

// ---- layout ----

void QVListBoxBase::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    setHeaderLayoutSuspended(true);
    QVScrollContainer::layoutChildren(context, force, underTransform);
    // Taken after the container placed its content, so that rows measure
    // their offsets against the row container where it is now.
    if (QVWidget* rows = getRowContainer()) {
        columnOrigin = {context.origin.x + xBelow(rows, this) + rows->padding[0], context.origin.y};
        for (const QVWidget* w = rows; w && w != this; w = w->parent) columnOrigin.y += w->rect.y;
        columnOrigin.y += rows->padding[1];
    }
    updateColumnLayout();
    setHeaderLayoutSuspended(false);
}

void QVListBoxBase::onResized(WidgetSize oldSize) {
    setHeaderLayoutSuspended(true);
    QVScrollContainer::onResized(oldSize);
    updateColumnLayout();
    setHeaderLayoutSuspended(false);
}

// ---- cells ----

PreferredSize QVListBoxBase::measureCellsInColumns(QVWidget* owner, AvailableSize constraint,
                                                   const CellInsets& in, int32_t xOffset) {
    const int32_t d = getColumnSpacing();
    auto inner = [](uint16_t a, int32_t less) {
        return uint16_t(a >= kUnconstrained ? kUnconstrained : clamp30000(int64_t(a) - less));
    };
    const AvailableSize cells{inner(constraint.width, in.left + in.right),
                              inner(constraint.height, in.top + in.bottom)};
    QVWidget *first = nullptr, *last = nullptr;
    for (QVWidget* c = owner->firstChild(); c; c = c->nextSibling())
        if (c->getVisibility() != kGone) {
            if (!first) first = c;
            last = c;
        }
    PreferredSize out{0, 0, 0, 0, 0, 0, 0};
    bool any = false;
    int64_t index = 0;
    for (QVWidget* c = owner->firstChild(); c; c = c->nextSibling()) {
        const bool gone = c->getVisibility() == kGone;
        const uint64_t w = CellWord::read(c);
        const int64_t span = CellWord::span(w);
        PreferredSize cs;
        if (!gone) {
            c->calculateLayoutConstraints(cs, cells);
            out.minWidth += d + cs.minWidth, out.prefWidth += d + cs.prefWidth,
                out.maxWidth += d + cs.maxWidth;
            out.minHeight = std::max(out.minHeight, cs.minHeight);
            out.prefHeight = std::max(out.prefHeight, cs.prefHeight);
            out.maxHeight = std::max(out.maxHeight, cs.maxHeight);
            out.sizeDependency |= cs.sizeDependency;
            any = true;
        }
        if (w & CellWord::kExclude) continue;
        if (!gone && span == 1) {
            int32_t inset = 0;
            if (c == first) inset += in.left + (xOffset != kUnsetLength ? xOffset : 0);
            if (c == last) inset += in.right;
            accumulateColumnConstraints(index, cs.minWidth + inset, cs.prefWidth + inset,
                                        clampLayoutLength(int64_t(cs.maxWidth) + inset), c->getGravity());
        }
        if (span == 0) break;
        index += span;
    }
    out.prefHeight = std::max(out.prefHeight, out.minHeight);
    out.maxHeight = std::max(out.maxHeight, out.prefHeight);
    out.prefWidth = std::max(out.prefWidth, out.minWidth);
    out.maxWidth = std::max(out.maxWidth, kUnlimitedSize);
    if (any) out.minWidth -= d, out.prefWidth -= d, out.maxWidth -= d;
    return out;
}

void QVListBoxBase::placeOneCell(QVWidget* cell, const jx::Rect& content, int32_t x, int32_t width,
                                 CrossAxisSize size, CrossAxisAlign align) {
    PreferredSize cs;
    cell->calculateLayoutConstraints(cs, {uint16_t(clamp30000(width)), uint16_t(clamp30000(content.height))});
    const uint32_t vg = cell->getGravity() & (kGravityTop | kGravityBottom);
    const bool both = vg == (kGravityTop | kGravityBottom), bottomOnly = vg == kGravityBottom;
    int32_t h = cs.prefHeight;
    if (size == CrossAxisSize::Available || (size == CrossAxisSize::Gravity && both)) h = cs.maxHeight;
    h = std::min(h, content.height);
    int32_t y = content.y;
    const int32_t centred = content.y + (content.height - h) / 2;
    switch (align) {
    case CrossAxisAlign::End:
        y = content.y + content.height - h;
        break;
    case CrossAxisAlign::Gravity:
        y = bottomOnly ? content.y + content.height - h : both ? centred : content.y;
        break;
    case CrossAxisAlign::Center:
        y = centred;
        break;
    case CrossAxisAlign::Start:
        break;
    }
    cell->setRectInMargins({x, y, width, std::max(h, 0)});
}

void QVListBoxBase::placeCellsInColumns(QVWidget* owner, WidgetSize, const CellInsets& in, int32_t xOffset,
                                        CrossAxisSize crossSize, CrossAxisAlign crossAlign,
                                        int32_t leftExtension, int32_t rightExtension) {
    const jx::Rect content = owner->getContentRect();
    const int64_t n = columnCount();
    const CellSpanInsets insets{in.left, in.right, leftExtension, rightExtension,
                                xOffset == kUnsetLength ? 0 : xOffset};
    int64_t g = 0;
    for (QVWidget* c = owner->firstChild(); c && g < n; c = c->nextSibling()) {
        const uint64_t w = CellWord::read(c);
        if (w & CellWord::kExclude) continue;
        const int32_t vis = c->getVisibility();
        uint64_t word = (w & ~(CellWord::kColumnMask | CellWord::kInvisible)) | uint64_t(g);
        word |= vis == kGone ? (w & CellWord::kInvisible) : (vis == kInvisible ? CellWord::kInvisible : 0);
        CellWord::write(c, word);
        const int64_t span = CellWord::span(w);
        const int32_t spanArg = int32_t(std::min<int64_t>(span, INT32_MAX));
        const CellSpanPlace p =
            placeCellSpan(columns(), int32_t(g), spanArg, firstVisibleColumn, lastVisibleColumn, insets);
        if (p.gone) {
            c->setVisibility(kGone);
        } else {
            placeOneCell(c, content, p.x, p.width, crossSize, crossAlign);
            c->setVisibility((word & CellWord::kInvisible) ? kInvisible : kVisible);
        }
        g = p.next;
    }
}

void QVListBoxBase::styleColumnRule(const QVWidget* widget, int32_t& width, uint32_t& colour) {
    const QVWidget::StyleRule rule = widget ? widget->getScaledStyleMetric(0) : QVWidget::StyleRule{};
    width = rule.thickness;
    colour = rule.colour;
}

void QVListBoxBase::paintColumnSeparators(DrawList& painter, const QVWidget* widget, int32_t gap,
                                          int32_t ruleWidth, uint32_t ruleColour, int32_t xOffset) {
    if (ruleWidth <= 0 || (ruleColour >> 24) == 0 || gap <= 0 || firstVisibleColumn < 0) return;
    const int32_t lw = std::min(ruleWidth, gap);
    const std::vector<ListColumn>& cols = columns();
    for (int32_t i = firstVisibleColumn + 1; i <= lastVisibleColumn && i < int32_t(cols.size()); ++i) {
        if (!columnShown(cols[size_t(i)])) continue;
        const int32_t x = xOffset + (gap - lw) / 2 + cols[size_t(i)].x - gap;
        painter.fillRectInt({x, 0, lw, widget->rect.height}, ruleColour);
    }
}

} // namespace qv
