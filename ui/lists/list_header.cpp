// The column header of a list box and its column buttons.
#include <algorithm>

#include "render/draw_list.h"
#include "ui/lists/list_box.h"
#include "ui/lists/list_box_base.h"

namespace qv {

namespace {

// Builds one button per column of the owning list box and lets the owner measure, place and
// separate them, so header cells follow the same columns as the rows. Work is deferred through
// bits in headerFlags: a resize or layout invalidation marks a relayout as pending, and
// layoutButtons clears that mark, rebuilds stale buttons and places them. xOffset, the horizontal
// distance from the rows' content to the header, has to be known before cells are measured or
// placed. The rest moves focus between the buttons with two keys and shows the sort arrow on one
// column.
const QVID kSortArrowClass("sort-arrow");
const QVID kUpClass("up");
const QVID kDownClass("down");
const QVID kHeaderButtonId("HeaderButton");
constexpr int32_t kKeyLeft = 17;
constexpr int32_t kKeyRight = 18;
constexpr int32_t kTextAlignLeft = 1;

bool focusableButton(const QVWidget* w) {
    return w && jx::typedObjectCast<QVColumnButton>(w) && (w->flags & QVWidget::kFocusable) &&
           QVWidget::isEnabledInTree(w) && w->getVisibility() == QVWidget::kVisible;
}

} // namespace

// ---- QVColumnButton ----

QV_CSS_TYPE_NAMED(QVColumnButton)

QVColumnButton::QVColumnButton() {
    sortArrow.addClass(kSortArrowClass);
    getContentRoot()->insertChild(&sortArrow, 0, nullptr, 0);
    sortArrow.setVisibility(kGone);
}

// The arrow is a member rather than a heap child, so it leaves the widget tree here, before its
// own destructor and the base destructor run. The parent test covers an arrow that has already
// been detached.
QVColumnButton::~QVColumnButton() {
    if (sortArrow.parent) sortArrow.parent->removeChild(&sortArrow, 0);
}

void QVColumnButton::setSortDirection(uint32_t direction) {
    if (direction == sortDirection) return;
    sortDirection = direction;
    if (direction == 1 || direction == 2) {
        // Hiding the arrow leaves its class in place, so showing it again must remove the opposite
        // one. Going 1, 0, 2 keeps the up class while hidden, and this line drops it before the
        // down class is added.
        sortArrow.removeClass(direction == 1 ? kDownClass : kUpClass);
        sortArrow.addClass(direction == 1 ? kUpClass : kDownClass);
        sortArrow.setVisibility(kVisible);
    } else {
        sortArrow.setVisibility(kGone);
    }
}

// ---- QVListHeader ----

QV_CSS_TYPE_NAMED(QVListHeader)

QVListHeader::QVListHeader(QVListBoxBase* listBox) : owner(listBox) {
    flags2 |= kParentBackground;
    flags2 = (flags2 & ~kFlowDirectionMask) | (2u << kFlowDirectionShift);
}

QVListHeader::~QVListHeader() {
    // Deleting here, while the object is still a QVListHeader, lets virtual calls reach this
    // class's overrides such as onChildRemoving; from the base destructor they no longer would.
    deleteAllChildren();
}

QVColumnButton* QVListHeader::createColumnButton(const ListColumn&, int32_t index) {
    auto* button = new QVColumnButton();
    button->setSqueezable(true);
    button->setId(kHeaderButtonId);
    button->columnIndex = index;
    button->setTextAlign(kTextAlignLeft);
    // Only the first button takes part in ordinary navigation. focusableButton does not look at
    // this flag, so moveButtonFocus still reaches the others.
    if (index != 0) button->flags2 |= kSkipInNavigation;
    return button;
}

// Matches children to columns by position and reuses what exists. With 3 buttons and 5 columns,
// two are created; with 5 buttons and 3 columns, the last two are deleted. Reused buttons get new
// text only when the stale bit is set, so a renamed column needs that bit even if the count is
// unchanged.
void QVListHeader::rebuildColumnButtons() {
    const std::vector<ListColumn>& cols = owner->columns();
    QVWidget* child = firstChild();
    const bool stale = headerFlags & kButtonsStale;
    for (size_t i = 0; i < cols.size(); ++i) {
        if (child) {
            if (stale) child->setText(cols[i].name);
        } else {
            child = createColumnButton(cols[i], int32_t(i));
            child->setText(cols[i].name);
            insertChild(child, 0, nullptr, 0);
        }
        child->setGravity(kGravityLeft | kGravityTop | kGravityBottom);
        child = child->nextSibling();
    }
    while (child) {
        QVWidget* next = child->nextSibling();
        child->removeAndDelete();
        child = next;
    }
    headerFlags &= ~kButtonsStale;
}

bool QVListHeader::buttonsNeedRebuild() const {
    return (headerFlags & kButtonsStale) || childCount() != owner->columnCount();
}

// Fills xOffset only while it is unset. Both positions are summed up to the owner, in 64 bits so
// that the sum cannot overflow before the clamp. A header at x 10 and rows at x 4 with padding[0]
// of 2 give 10 - 4 - 2 = 4.
void QVListHeader::updateColumnOffset() {
    if (xOffset != kUnsetLength) return;
    QVWidget* rows = owner->getRowContainer();
    int64_t x = 0;
    for (const QVWidget* w = this; w && w != owner; w = w->parent) x += w->rect.x;
    for (const QVWidget* w = rows; w && w != owner; w = w->parent) x -= w->rect.x;
    if (rows) x -= rows->padding[0];
    xOffset = clampLayoutLength(x);
}

int32_t QVListHeader::computeHeaderGap() const {
    const int32_t g = getStyleColumnGap();
    if (g != kUnsetLength) return g;
    return getDpi().scaleLength(getStyleDefaults().spacing);
}

int32_t QVListHeader::getHeaderGap() {
    if (headerGap == kUnsetLength) headerGap = computeHeaderGap();
    return headerGap;
}

void QVListHeader::layoutButtons() {
    const uint32_t g = owner->layoutGeneration;
    if (((headerFlags >> kGenerationShift) & 0xFFFFu) == g && !(headerFlags & kRelayoutPending)) return;
    // Stores the owner's generation, so further calls in the same generation return at once. The
    // pending bit is cleared before the work starts, so a request raised by the rebuild below
    // survives for the next call.
    headerFlags =
        (headerFlags & ~(0xFFFFu << kGenerationShift) & ~kRelayoutPending) | (g << kGenerationShift);
    if (buttonsNeedRebuild()) rebuildColumnButtons();
    const jx::Rect c = getContentRect();
    QVWidget* rows = owner->getRowContainer();
    const int16_t* rp = rows ? rows->padding : padding;
    // Horizontal insets are relative to the rows' padding, because xOffset already accounts for
    // it: header padding 8 over row padding 6 leaves 2. Without a row container the header's own
    // padding applies in full.
    const QVListBoxBase::CellInsets insets{padding[0] - (rows ? rp[0] : 0), padding[1],
                                           padding[2] - (rows ? rp[2] : 0), padding[3]};
    const int32_t hg = getHeaderGap(), G = owner->getColumnSpacing();
    updateColumnOffset();
    // Splits the difference between the two gaps over both sides of a cell. With G = 9 and hg = 4,
    // e is 2 and the other side gets 3; deriving the second part by subtraction keeps the odd
    // pixel.
    const int32_t e = (G - hg) / 2;
    owner->placeCellsInColumns(
        this, {std::clamp(c.width, 0, kUnconstrained), std::clamp(c.height, 0, kUnconstrained)}, insets,
        xOffset, CrossAxisSize((headerFlags >> kCrossSizeShift) & 3u),
        CrossAxisAlign((headerFlags >> kCrossAlignShift) & 7u), e, G - hg - e);
}

void QVListHeader::setLayoutPassFlag(bool on) {
    headerFlags = on ? (headerFlags | kLayoutSuspended) : (headerFlags & ~kLayoutSuspended);
}

void QVListHeader::layoutChildren(LayoutPassContext& context, bool, bool) {
    if (!parent) return;
    // The layout pass knows the real origins, so this overwrites any earlier estimate.
    // updateColumnOffset then leaves the value alone, since it fills only an unset one.
    xOffset = context.origin.x - owner->columnOrigin.x;
    layoutButtons();
}

void QVListHeader::onResized(WidgetSize) {
    if (!parent) return;
    headerFlags |= kRelayoutPending;
    // While setLayoutPassFlag has suspended layout, a resize only leaves the pending bit, which
    // makes the next layoutButtons call do the work.
    if (!(headerFlags & kLayoutSuspended)) layoutButtons();
}

int32_t QVListHeader::onLayoutInvalidated(int32_t level) {
    if (level > 1) headerFlags |= kRelayoutPending;
    return QVWidget::onLayoutInvalidated(level);
}

void QVListHeader::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    if (!parent) return QVWidget::calculateContentPreferredSize(out, available);
    if (buttonsNeedRebuild()) rebuildColumnButtons();
    // Measurement can come before the first layout, when xOffset is still unset.
    updateColumnOffset();
    const QVListBoxBase::CellInsets insets{padding[0], padding[1], padding[2], padding[3]};
    out = owner->measureCellsInColumns(this, available, insets, xOffset);
}

void QVListHeader::onChildAdded(QVWidget* child, InvokeInfo info) {
    CellWord::write(child, CellWord::kDefault);
    QVWidget::onChildAdded(child, info);
}

void QVListHeader::onChildRemoving(QVWidget* child, InvokeInfo info) {
    if (child) child->parentData.clear();
    QVWidget::onChildRemoving(child, info);
}

void QVListHeader::onContentRectChanged(const jx::Rect& oldContentRect) {
    QVWidget::onContentRectChanged(oldContentRect);
    const int32_t g = computeHeaderGap();
    if (g == headerGap) return;
    headerGap = g;
    invalidateLayout(3, true);
}

bool QVListHeader::onComputedStyleChanged(const css::ComputedStyle* style) {
    QVWidget::onComputedStyleChanged(style);
    const int32_t g = computeHeaderGap();
    if (g != headerGap) {
        headerGap = g;
        invalidateLayout(3, true);
    }
    return false;
}

void QVListHeader::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    const int32_t hg = getHeaderGap(), G = owner->getColumnSpacing();
    int32_t width = 0;
    uint32_t colour = 0;
    QVListBoxBase::styleColumnRule(this, width, colour);
    const int32_t x = xOffset == kUnsetLength ? 0 : xOffset;
    // The negated offset converts from the rows' coordinates to the header's, and half the gap
    // difference centres the change. With x = 4, G = 9 and hg = 4 the shift is -4 - 2 = -6.
    owner->paintColumnSeparators(painter, this, hg, width, colour, -x - (G - hg) / 2);
}

// ---- keyboard ----

QVColumnButton* QVListHeader::focusedButton() const {
    // Climbs from the focused widget to the direct child of the header, so focus on something
    // inside a button counts as focus on that button.
    for (QVWidget* w = getFocusedWidget(); w && w != this; w = w->parent)
        if (w->parent == this) return jx::typedObjectCast<QVColumnButton>(w);
    return nullptr;
}

QVWidget* QVListHeader::focusableButtonFrom(QVWidget* start, bool forward) const {
    for (QVWidget* w = start; w; w = forward ? w->nextSibling() : w->previousSibling())
        if (focusableButton(w)) return w;
    return nullptr;
}

void QVListHeader::moveButtonFocus(bool forward) {
    QVColumnButton* focused = focusedButton();
    QVWidget* target = nullptr;
    if (!focused) {
        target = forward ? focusableButtonFrom(firstChild(), true) : focusableButtonFrom(lastChild(), false);
    } else if (forward) {
        target = focusableButtonFrom(focused->nextSibling(), true);
        if (!target) target = focusableButtonFrom(firstChild(), true);
    } else {
        target = focusableButtonFrom(focused->previousSibling(), false);
        if (!target) target = focusableButtonFrom(firstChild(), true);
    }
    // With a single focusable button the search comes back to the focused one, and nothing is to
    // be done.
    if (!target || target == focused) return;
    setFocusedWidget(target, kFocusReasonArrow);
    setFocusVisible(true);
}

bool QVListHeader::onEvent(WidgetEvent& event) {
    switch (event.type) {
    case kEventWheel:
        return false;
    case kEventMouseDown:
    case kEventMouseUp:
    case kEventMouseMove:
        // Mouse events are claimed only while the header itself holds the capture. The two arrow
        // keys below are claimed even if the focus does not move.
        return getCapturedWidget() == this;
    case kEventKeyDown:
        if (event.key != kKeyLeft && event.key != kKeyRight) return false;
        moveButtonFocus(event.key == kKeyRight);
        return true;
    default:
        return false;
    }
}

void QVListHeader::setSortIndicator(int32_t column, int32_t direction) {
    // Gives "not sorted" one form, so the equality test below works: (3, 0) and (-5, 2) both
    // become (-1, 1).
    if (direction == 0 || column < 0) column = -1, direction = 1;
    if (column == sortColumn && direction == sortDirection) return;
    // The button count may have shrunk since the last call, so the old column is checked against
    // it before its arrow is hidden.
    if (sortColumn >= 0 && sortColumn < childCount() && sortColumn != column) {
        auto* old = jx::typedObjectCast<QVColumnButton>(getChildAt(sortColumn));
        if (old && old->sortDirection != 0) old->setSortDirection(0);
    }
    if (column >= 0 && column < childCount())
        if (auto* b = jx::typedObjectCast<QVColumnButton>(getChildAt(column)))
            b->setSortDirection(uint32_t(direction));
    sortColumn = column;
    sortDirection = direction;
}

} // namespace qv
