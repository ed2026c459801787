#include "ui/lists/list_box.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/process_services.h"
#include "ui/creation/widgets_reader.h"

namespace qv {

namespace {

constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;

// What QVWidget::hitTest refuses whatever the point.
bool refusesHits(const QVWidget* w) {
    return (w->flags & (QVWidget::kIgnoreInput | QVWidget::kDying)) ||
           (w->widgetState & QVWidget::kStateDisabled) || QVWidget::isDyingInTree(w) ||
           w->getVisibility() != QVWidget::kVisible || !(w->opacity > 0.0f);
}

int32_t plainHitResult(const QVWidget* w) {
    const bool direct = w->flags & QVWidget::kIgnoreDirectInput, self = w->flags & QVWidget::kHitSelfOnly;
    if (direct && self) return 0;
    return direct ? 3 : self ? 2 : 1;
}

// Whether the point lies in the rectangle grown by half the spacing on every side.
bool insideWithHalfGaps(WidgetPoint p, int32_t w, int32_t h, int32_t spacing) {
    const int32_t d = -(spacing / 2);
    return d <= p.x && p.x < d + w + spacing && d <= p.y && p.y < d + h + spacing;
}

struct ListBoxPush {
    explicit ListBoxPush(QVListBoxBase* lb) { activeListBoxes().push_back(lb); }
    ~ListBoxPush() { activeListBoxes().pop_back(); }
};

} // namespace

// ---- QVListBoxLayout ----

QVListBoxLayout::QVListBoxLayout() : QVBoxLayout(kAxisX) {
    applyListSettings();
}

QVListBoxLayout::QVListBoxLayout(QVListBoxBase* lb, bool top) : QVBoxLayout(kAxisX) {
    applyListSettings();
    listBox = lb;
    topLevel = top;
}

QVListBoxLayout::~QVListBoxLayout() {
    // Deleted inside its own layout pass: its entry must not outlive it.
    if (pushedListBox) {
        std::vector<QVListBoxBase*>& stack = activeListBoxes();
        auto it = std::find(stack.rbegin(), stack.rend(), listBox);
        if (it != stack.rend()) stack.erase(std::next(it).base());
    }
    setListBox(nullptr);
}

void QVListBoxLayout::applyListSettings() {
    setAxis(kAxisY);
    setDistribution(kDistributePreferred);
    setCrossAxisSize(kCrossAvailable);
    setMainAxisAlign(kMainStart);
    setCrossAxisAlign(kAlignStart);
    setOverflowFadeout(false);
    setOverflow(kOverflowClip);
}

bool QVListBoxLayout::linked() const {
    return listBox && (listBox->boundLayouts == this || previous != nullptr);
}

void QVListBoxLayout::unlink() {
    if (previous)
        previous->next = next;
    else
        listBox->boundLayouts = next;
    if (next) next->previous = previous;
}

void QVListBoxLayout::setListBox(QVListBoxBase* lb) {
    if (lb == listBox) return;
    if (listBox) {
        if (linked()) unlink();
        next = previous = nullptr;
        listBox = nullptr;
    }
    if (lb) {
        next = lb->boundLayouts;
        if (next) next->previous = this;
        lb->boundLayouts = this;
        listBox = lb;
    }
    for (QVWidget* c = firstChild(); c; c = c->nextSibling())
        if (auto* row = jx::typedObjectCast<QVListRow>(c)) row->setListBox(lb);
    seenGeneration = 0;
}

void QVListBoxLayout::adopt() {
    if (topLevel) return;
    const std::vector<QVListBoxBase*>& stack = activeListBoxes();
    if (!stack.empty() && stack.back()) setListBox(stack.back());
}

void QVListBoxLayout::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    adopt();
    if (listBox && !pushedListBox) {
        activeListBoxes().push_back(listBox);
        pushedListBox = 1;
    }
    QVBoxLayout::layoutChildren(context, force, underTransform);
}

void QVListBoxLayout::onLayoutUpdated() {
    if (pushedListBox) {
        activeListBoxes().pop_back();
        pushedListBox = 0;
    }
    QVBoxLayout::onLayoutUpdated();
}

void QVListBoxLayout::onResized(WidgetSize oldSize) {
    adopt();
    if (!listBox) return QVBoxLayout::onResized(oldSize);
    ListBoxPush push(listBox);
    QVBoxLayout::onResized(oldSize);
}

void QVListBoxLayout::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    adopt();
    if (!topLevel) {
        QVBoxLayout::calculateContentPreferredSize(out, available);
        out.maxWidth = std::max(out.maxWidth, kUnlimitedSize);
        return;
    }
    if (!listBox) return QVBoxLayout::calculateContentPreferredSize(out, available);
    {
        ListBoxPush push(listBox);
        QVBoxLayout::calculateContentPreferredSize(out, available);
    }
    listBox->updateColumnsMeasure();
    out.minWidth = listBox->columnsMinWidth;
    out.prefWidth = listBox->columnsPrefWidth;
    out.maxWidth = listBox->columnsMaxWidth;
}

void QVListBoxLayout::layoutWithSize(int32_t width, int32_t height) {
    const bool newColumns = listBox && listBox->layoutGeneration != seenGeneration;
    if (newColumns) {
        boxFlags |= kLayoutDirty;
        seenGeneration = listBox->layoutGeneration;
    }
    QVBoxLayout::layoutWithSize(width, height);
    if (!newColumns) return;
    // Every row takes the new columns now, also those the layout pass does
    // not reach (outside the visible part); a row that a resize or the
    // pass already placed skips.
    for (QVWidget* c = firstChild(); c; c = c->nextSibling())
        if (auto* row = jx::typedObjectCast<QVListRow>(c); row && row->listBox == listBox)
            row->applyColumnLayout(listBox);
}

void QVListBoxLayout::paintSpaces(DrawList& painter, PaintProps& props, QVWidget* firstToPaint) {
    if (listBox && topLevel && listBox->paintColumnSpaces) {
        int32_t width = 0;
        uint32_t colour = 0;
        QVListBoxBase::styleColumnRule(listBox, width, colour);
        listBox->paintColumnSeparators(painter, this, listBox->getColumnSpacing(), width, colour, padding[0]);
    }
    QVBoxLayout::paintSpaces(painter, props, firstToPaint);
}

int32_t QVListBoxLayout::hitTest(WidgetPoint point, bool touch) {
    if (refusesHits(this)) return 0;
    if (getDragResize() != kGapDragOff) return QVBoxLayout::hitTest(point, touch);
    if (!insideWithHalfGaps(point, rect.width, rect.height, getEffectiveSpacing())) return 0;
    return plainHitResult(this);
}

void QVListBoxLayout::insertChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) {
    if (guardRows && listBox && !listBox->acceptsRowChild(this, child)) return;
    QVBoxLayout::insertChild(child, relation, reference, info);
}

void QVListBoxLayout::onChildAdded(QVWidget* child, InvokeInfo info) {
    if (auto* row = jx::typedObjectCast<QVListRow>(child)) row->setListBox(listBox);
    QVBoxLayout::onChildAdded(child, info);
}

void QVListBoxLayout::onChildRemoving(QVWidget* child, InvokeInfo info) {
    if (auto* row = jx::typedObjectCast<QVListRow>(child)) row->setListBox(nullptr);
    QVBoxLayout::onChildRemoving(child, info);
}

// ---- QVListRow ----

QV_CSS_TYPE_NAMED(QVListRow)

QVListRow::QVListRow() {
    setGravity(kGravityLeft | kGravityRight | kGravityTop);
    flags2 = (flags2 & ~kFlowDirectionMask) | (2u << kFlowDirectionShift);
    flags |= kClampChildHitY;
    flags2 |= kSubclassOption;
}

QVListRow::~QVListRow() = default;

QVListBoxBase::CellInsets QVListRow::cellInsets() const {
    return {padding[0] + indent, padding[1], padding[2], padding[3]};
}

void QVListRow::invalidateUnlessPending() {
    if (!(rowFlags & kRelayoutPending)) invalidateLayout(3, true);
}

void QVListRow::setCrossAxisSize(CrossAxisSize size) {
    if (size == getCrossAxisSize()) return;
    rowFlags = uint16_t((rowFlags & ~(3u << kCrossSizeShift)) | (uint32_t(size) & 3u) << kCrossSizeShift);
    invalidateLayout(2, true);
}

void QVListRow::setCrossAxisAlign(CrossAxisAlign align) {
    if (align == getCrossAxisAlign()) return;
    rowFlags = uint16_t((rowFlags & ~(7u << kCrossAlignShift)) | (uint32_t(align) & 7u) << kCrossAlignShift);
    invalidateLayout(2, true);
}

int32_t QVListRow::childColumnSpan(const QVWidget* child) {
    return int32_t(uint32_t(CellWord::span(CellWord::read(child))));
}

bool QVListRow::childColumnExclude(const QVWidget* child) {
    return CellWord::read(child) & CellWord::kExclude;
}

void QVListRow::setChildColumnSpan(QVWidget* child, int32_t span) {
    if (!child) return;
    const uint64_t w = CellWord::read(child);
    if (uint32_t(CellWord::span(w)) == uint32_t(span)) return;
    CellWord::write(child, CellWord::withSpan(w, span));
    invalidateUnlessPending();
}

void QVListRow::setChildColumnExclude(QVWidget* child, bool exclude) {
    if (!child) return;
    const uint64_t w = CellWord::read(child);
    if (bool(w & CellWord::kExclude) == exclude) return;
    CellWord::write(child, exclude ? (w | CellWord::kExclude) : (w & ~CellWord::kExclude));
    invalidateUnlessPending();
}

void QVListRow::setListBox(QVListBoxBase* lb) {
    if (lb == listBox) return;
    listBox = lb;
    seenGeneration = 0;
    xOffset = kUnsetLength;
    invalidateLayout(3, true);
}

void QVListRow::applyColumnLayout(QVListBoxBase* lb) {
    if (seenGeneration == lb->layoutGeneration && !(rowFlags & kRelayoutPending)) return;
    seenGeneration = lb->layoutGeneration;
    rowFlags &= uint16_t(~kRelayoutPending);
    const jx::Rect c = getContentRect();
    const WidgetSize size{std::clamp(c.width, 0, kUnconstrained), std::clamp(c.height, 0, kUnconstrained)};
    if (xOffset == kUnsetLength) {
        QVWidget* rows = lb->getRowContainer();
        int64_t x = 0;
        for (const QVWidget* w = this; w && w != rows; w = w->parent) x += w->rect.x;
        if (rows) x -= rows->padding[0];
        xOffset = clampLayoutLength(x);
    }
    lb->placeCellsInColumns(this, size, cellInsets(), xOffset, getCrossAxisSize(), getCrossAxisAlign(), 0, 0);
    ++placements;
}

void QVListRow::layoutChildren(LayoutPassContext& context, bool, bool) {
    if (!listBox) return;
    xOffset = context.origin.x - listBox->columnOrigin.x;
    applyColumnLayout(listBox);
}

void QVListRow::onResized(WidgetSize oldSize) {
    if (!listBox) return QVWidget::onResized(oldSize);
    rowFlags |= kRelayoutPending;
    applyColumnLayout(listBox);
}

int32_t QVListRow::onLayoutInvalidated(int32_t level) {
    if (level > 1) rowFlags |= kRelayoutPending;
    return QVWidget::onLayoutInvalidated(level);
}

void QVListRow::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    if (!listBox) return QVWidget::calculateContentPreferredSize(out, available);
    out = listBox->measureCellsInColumns(this, available, cellInsets(), xOffset);
}

int32_t QVListRow::hitTest(WidgetPoint point, bool touch) {
    if (refusesHits(this)) return 0;
    auto* box = jx::typedObjectCast<QVBoxLayout>(parent);
    if (!box) return QVWidget::hitTest(point, touch);
    if (!insideWithHalfGaps(point, rect.width, rect.height, box->getEffectiveSpacing())) return 0;
    return plainHitResult(this);
}

void QVListRow::onChildAdded(QVWidget* child, InvokeInfo info) {
    CellWord::write(child, CellWord::kDefault);
    QVWidget::onChildAdded(child, info);
}

void QVListRow::onChildRemoving(QVWidget* child, InvokeInfo info) {
    if (child) child->parentData.clear();
    QVWidget::onChildRemoving(child, info);
}

void QVListRow::placeChildByGravity(QVWidget* child, const ResourceNode* info) {
    if (!child) return;
    if (info && info->node) {
        jx::Logger& logger = info->logger ? *info->logger : threadLogger();
        setChildColumnExclude(child,
                              info->node->readBool("column-exclude", childColumnExclude(child), logger));
        setChildColumnSpan(child, info->node->readInt("column-span", childColumnSpan(child), logger));
    }
    if (childColumnExclude(child)) QVWidget::placeChildByGravity(child, info);
}

bool QVListRow::isLayoutContainer(QVWidget* child) {
    if (!child || child->parent != this) return true;
    // A negative layout value, or a cell word that excludes the child from
    // the columns: the child is placed by its gravity, not by the row.
    const jx::Variant& v = child->parentData;
    if (v.type() == jx::kVariantUInt64) return int64_t(v.getUInt64()) >= 0 && !childColumnExclude(child);
    double d = 0;
    return !v.tryGetDouble(d) || d >= 0;
}

// ---- QVListBox ----

QV_CSS_TYPE_NAMED(QVListBox)

QVListBox::QVListBox() {
    rowLayout.setGravity(kAllSides);
    rowLayout.setRectInMargins(root.getContentRect());
    rowLayout.setSpacing(getRowSpacing());
    rowLayout.setPaintSpaces(paintRowSpaces);
    root.insertChild(&rowLayout, 0, nullptr, 0);
}

QVListBox::~QVListBox() {
    rowLayout.setListBox(nullptr);
    if (rowLayout.parent) rowLayout.parent->removeChild(&rowLayout, 0);
}

void QVListBox::setPaintRowSpaces(bool on) {
    const bool changed = uint8_t(on) != paintRowSpaces;
    paintRowSpaces = on;
    if (changed) rowLayout.setPaintSpaces(on);
}

void QVListBox::onRowSpacingChanged(int32_t spacing) {
    rowLayout.setSpacing(spacing);
}

} // namespace qv
