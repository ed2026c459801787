// The hierarchical list view's rows: the subtree layout of one item (its
// row widget above the rows of its children), the first cell with the
// expand button and the indentation, building and filling rows, lazy
// child rows, animated expansion, hover and pointer handling, the tree
// lines and the display-order walks keyboard moves use.
#include <algorithm>
#include <cmath>

#include "base/animation_manager.h"
#include "base/process_services.h"
#include "base/ui_config.h"
#include "render/draw_list.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/lists/list_view.h"
#include "ui/style/computed_style.h"

namespace qv {

namespace {

constexpr uint32_t kLeftRight = QVWidget::kGravityLeft | QVWidget::kGravityRight;
constexpr uint32_t kFlagSeparator = 0x02, kFlagDisabled = 0x20, kFlagHidden = 0x40, kFlagExpanded = 0x200;

// Falls back to a default-built config when the thread has none, so callers can read fields
// without a null test.
const UIConfig& uiConfig() {
    static const UIConfig defaults;
    const UIConfig* c = threadUIConfig();
    return c ? *c : defaults;
}

// A thread without an animation manager counts as suspended, which sends setExpanded down its
// immediate path instead of starting an animation.
bool animationsSuspended() {
    AnimationManager* m = animationManagerIfAny();
    return !m || m->instantDepth() > 0;
}

bool visibleWithOpacity(const QVWidget* w) {
    return w->getVisibility() == QVWidget::kVisible && w->opacity > 0.0f;
}

// A design length scaled with the widget's DPI pair as the indentation is.
int32_t scaleDesign(const QVWidget* w, int32_t v) {
    const DpiScale dpi = w->getDpi();
    // The length is returned unscaled when the source DPI is 0 or both DPIs agree.
    if (dpi.from == 0 || dpi.from == dpi.to) return v;
    // Adding 48, half of 96, rounds to the nearest pixel: at dpi.to 144 a length of 1 gives (144 +
    // 48) / 96 = 2, at 120 it gives 168 / 96 = 1. The product is 64-bit so that a long length
    // cannot overflow before the division.
    return int32_t((int64_t(v) * dpi.to + 48) / 96);
}

QVSubtreeLayout* asRow(QVWidget* w) {
    return w ? jx::typedObjectCast<QVSubtreeLayout>(w) : nullptr;
}

} // namespace

// ---- QVFirstColumnItemWrapper ----

QVFirstColumnItemWrapper::QVFirstColumnItemWrapper(QVSubtreeLayout* owner)
    : QVBoxLayout(kAxisX), subtree(owner) {}

// The expand button is a member and is destroyed before the base class destructor runs, so it must
// leave the child list here. The parent test covers lists that are not trees, where the
// constructor of the subtree layout does not link the button.
QVFirstColumnItemWrapper::~QVFirstColumnItemWrapper() {
    if (expandButton.parent == this) removeChild(&expandButton, 1);
}

int32_t QVFirstColumnItemWrapper::indentation() const {
    return subtree && subtree->view ? subtree->view->indentForLevel(level) : 0;
}

// The button, when linked, is the first child and the cell follows it. The result is null for a
// row that has no cell yet, such as a placeholder or a hidden row.
QVWidget* QVFirstColumnItemWrapper::itemWidget() const {
    QVWidget* c = firstChild();
    if (c == &expandButton) c = c->nextSibling();
    return c;
}

// Narrows the base result to the span of the children, so the indentation does not count as part
// of the cell. With the button at x 20 and the cell at x 36, width 100, and a nonzero base result:
// x 10 gives 0, x 25 keeps the base result, x 50 gives 3 and x 136 gives 0.
int32_t QVFirstColumnItemWrapper::hitTest(WidgetPoint point, bool touch) {
    const int32_t c = QVBoxLayout::hitTest(point, touch);
    QVWidget* first = firstChild();
    QVWidget* last = lastChild();
    if (c == 0 || !first) return c;
    if (point.x < first->rect.x || point.x >= last->rect.x + last->rect.width) return 0;
    if (point.x >= last->rect.x) return 3;
    return c;
}

// Moves the left edge and keeps the right one: a content rect at x 0, width 200, with an
// indentation of 32 becomes x 32, width 168. calculateContentPreferredSize adds the same amount,
// and the two must stay in step or the cell loses the width it asked for.
jx::Rect QVFirstColumnItemWrapper::getContentRect() const {
    jx::Rect r = QVWidget::getContentRect();
    const int32_t indent = indentation();
    r.x += indent;
    r.width -= indent;
    return r;
}

void QVFirstColumnItemWrapper::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    QVBoxLayout::calculateContentPreferredSize(out, available);
    const int32_t indent = indentation();
    out.minWidth += indent;
    out.prefWidth += indent;
    // An unlimited maximum stays as it is; adding the indentation would push it past the value
    // that marks it as unlimited.
    if (out.maxWidth < kUnlimitedSize) out.maxWidth += indent;
}

// Besides showing or hiding the button, this copies its value to the pressed state of an icon that
// leads the cell. Callers that change the button's value must therefore do so before calling this,
// as setExpanded does.
void QVFirstColumnItemWrapper::setHasChildren(bool on) {
    showsExpander = on;
    expandButton.setVisibility(on ? kVisible : kInvisible);
    QVWidget* w = itemWidget();
    QVWidget* icon = w ? w->firstChild() : nullptr;
    if (icon && jx::typedObjectCast<QVIcon>(icon)) {
        const bool pressed = on && expandButton.getValue() != 0;
        // The state is compared first so that an icon already in the right state is not repainted.
        if (bool(icon->widgetState & kStatePressed) != pressed) {
            icon->setStateBits(kStatePressed, pressed);
            icon->invalidate();
        }
    }
}

// ---- QVSubtreeLayout ----

QVSubtreeLayout::QVSubtreeLayout(QVListView* owner, int32_t lvl, bool showsExpander)
    : QVListBoxLayout(owner, false), view(owner), childrenLayout(owner, false) {
    firstCell.showsExpander = showsExpander;
    firstCell.level = lvl;
    guardRows = 1;
    childrenLayout.guardRows = 1;
    // Only a tree links the button into the cell; otherwise it stays a member without a parent,
    // which is why the destructors test its parent before removing it.
    if (owner && owner->getTree()) {
        firstCell.expandButton.addClass(QVID("expand-btn"));
        // The button takes no keyboard focus of its own; the rows' focus states are derived from
        // the list view itself holding the focus.
        firstCell.expandButton.flags &= ~kFocusable;
        firstCell.expandButton.setVisibility(showsExpander ? kVisible : kInvisible);
        firstCell.insertChild(&firstCell.expandButton, 0, nullptr, 0);
    }
    firstCell.setDistribution(kDistributeGravity);
    firstCell.setMainAxisAlign(kMainStart);
    firstCell.setSpacing(0);
    firstCell.setGravity(kLeftRight);
    const int32_t spacing = owner ? owner->getRowSpacing() : 0;
    setGravity(kLeftRight);
    setMainAxisAlign(kMainStart);
    setCrossAxisAlign(kAlignStart);
    setDistribution(kDistributePreferred);
    setAxis(kAxisY);
    setSpacing(spacing);
    setOverflow(kOverflowClip);
    // Keeps the low six flag bits and replaces the rest with the level, clamped to 0..1023. A
    // level of 1500 is stored here as 1023, while firstCell.level keeps 1500.
    row.rowFlags =
        uint16_t((row.rowFlags & 0x3Fu) | (uint32_t(std::clamp(lvl, 0, 1023)) << QVListRow::kLevelShift));
    row.setGravity(kLeftRight);
    row.insertChild(&firstCell, 0, nullptr, 0);
    // The previous value is put back at the end instead of false, so a row created while an outer
    // caller has the flag set does not clear it for that caller.
    const bool wasInserting = owner ? owner->insertingRow : false;
    if (owner) owner->insertingRow = true;
    // The row widget goes in before the children layout; this order is what places an item above
    // its children.
    QVListBoxLayout::insertChild(&row, 0, nullptr, 0);
    childrenLayout.setGravity(kLeftRight);
    childrenLayout.setMainAxisAlign(kMainStart);
    childrenLayout.setCrossAxisAlign(kAlignStart);
    childrenLayout.setDistribution(kDistributePreferred);
    childrenLayout.setAxis(kAxisY);
    // The children layout starts out gone and empty. setExpanded builds its rows and makes it
    // visible.
    childrenLayout.setVisibility(kGone);
    childrenLayout.setSpacing(spacing);
    childrenLayout.setOverflow(kOverflowClipEnd);
    QVListBoxLayout::insertChild(&childrenLayout, 0, nullptr, 0);
    if (owner) owner->insertingRow = wasInserting;
}

// Takes the tree apart from the inside out. The button, the first cell, the row widget and the
// children layout are members, while child rows and cells are allocated with new. Each member must
// be unlinked before deleteAllChildren runs on its parent, otherwise that call would try to delete
// a member.
QVSubtreeLayout::~QVSubtreeLayout() {
    const bool wasInserting = view ? view->insertingRow : false;
    if (view) view->insertingRow = true;
    childrenLayout.deleteAllChildren();
    if (firstCell.expandButton.parent == &firstCell) firstCell.removeChild(&firstCell.expandButton, 1);
    firstCell.deleteAllChildren();
    if (firstCell.parent == &row) row.removeChild(&firstCell, 1);
    row.deleteAllChildren();
    if (row.parent == this) removeChild(&row, 1);
    if (childrenLayout.parent == this) removeChild(&childrenLayout, 1);
    if (view) view->insertingRow = wasInserting;
}

int32_t QVSubtreeLayout::hitTest(WidgetPoint p, bool) {
    if (!QVListView::isRowInteractive(this)) return 0;
    const int32_t s = getEffectiveSpacing();
    // The hit area grows into the spacing on all sides, so neighbouring rows meet without a gap or
    // an overlap. With spacing 4 and height 20 a row takes -2 <= y < 22; the next one starts at 24
    // and takes over at 22. Odd spacing works too: 5 gives an offset of -2 and a size larger by 5.
    const int32_t d = -(s / 2);
    return d <= p.x && p.x < d + rect.width + s && d <= p.y && p.y < d + rect.height + s ? 1 : 0;
}

void QVSubtreeLayout::calculatePreferredSize(PreferredSize& out, AvailableSize available) {
    QVWidget::calculatePreferredSize(out, available);
    // Pinning the minimum and maximum to the preferred height leaves a layout no range in which to
    // stretch or squeeze a subtree.
    out.minHeight = out.maxHeight = out.prefHeight;
}

// ---- walks ----

QVSubtreeLayout* QVSubtreeLayout::parentRow() const {
    // A nested row sits in the children layout of its parent row, hence two steps up. For a
    // top-level row the second step does not reach a subtree layout and the result is null.
    return parent ? asRow(parent->parent) : nullptr;
}

// With onlyExpanded a collapsed row counts as having no children. Without it, rows that were built
// earlier are returned even while collapsed, but rows not built yet are not created.
QVSubtreeLayout* QVSubtreeLayout::firstChildRow(bool onlyExpanded) const {
    if (onlyExpanded && !expanded) return nullptr;
    return asRow(childrenLayout.firstChild());
}

QVSubtreeLayout* QVSubtreeLayout::lastChildRow(bool onlyExpanded) const {
    if (onlyExpanded && !expanded) return nullptr;
    return asRow(childrenLayout.lastChild());
}

// Follows last children down until a row has none or, with onlyExpanded, is collapsed. If A is
// expanded and its last child B is expanded with a collapsed last child D, the result for A is D.
// The test is on the expanded flag, not on visibility, so a hidden row can be returned. Null means
// there is no child to descend to.
QVSubtreeLayout* QVSubtreeLayout::lastVisibleDescendantRow(bool onlyExpanded) const {
    QVSubtreeLayout* r = lastChildRow(onlyExpanded);
    while (r && (!onlyExpanded || r->expanded)) {
        QVSubtreeLayout* next = asRow(r->childrenLayout.lastChild());
        if (!next) break;
        r = next;
    }
    return r;
}

QVSubtreeLayout* QVSubtreeLayout::nextSiblingRow() const {
    for (QVWidget* w = nextSibling(); w; w = w->nextSibling())
        if (QVSubtreeLayout* r = asRow(w)) return r;
    return nullptr;
}

QVSubtreeLayout* QVSubtreeLayout::previousSiblingRow() const {
    for (QVWidget* w = previousSibling(); w; w = w->previousSibling())
        if (QVSubtreeLayout* r = asRow(w)) return r;
    return nullptr;
}

// Pre-order step: first child, else next sibling, else the next sibling of the nearest ancestor
// that has one. With A expanded over A1 and A2 and followed by B, the order is A, A1, A2, B, null.
QVSubtreeLayout* QVSubtreeLayout::nextRowInOrder(bool onlyExpanded) const {
    if (QVSubtreeLayout* c = firstChildRow(onlyExpanded)) return c;
    if (QVSubtreeLayout* s = asRow(nextSibling())) return s;
    for (const QVSubtreeLayout* a = parentRow(); a; a = a->parentRow())
        if (QVSubtreeLayout* s = asRow(a->nextSibling())) return s;
    return nullptr;
}

// The inverse of nextRowInOrder: the deepest last row of the previous sibling, else the sibling
// itself, else the parent. In the same example B leads to A2, and A1 leads to A.
QVSubtreeLayout* QVSubtreeLayout::previousRowInOrder(bool onlyExpanded) const {
    if (QVSubtreeLayout* s = asRow(previousSibling())) {
        QVSubtreeLayout* d = s->lastVisibleDescendantRow(onlyExpanded);
        return d ? d : s;
    }
    return parentRow();
}

bool QVSubtreeLayout::skippedInWalks() const {
    if (item.isValid() && item.source && (item.source->getItemFlags(item) & QVListView::kNotNavigable))
        return true;
    // Both the subtree layout and its row widget are tested, because fillRowParts sets
    // kIgnoreInput for a separator on the row widget alone.
    return !QVListView::isRowInteractive(this) || !QVListView::isRowInteractive(&row);
}

// Does not wrap around: past the last row the result is null, and the caller keeps its position or
// picks another one.
QVSubtreeLayout* QVSubtreeLayout::nextNavigableRow(bool onlyExpanded) const {
    for (QVSubtreeLayout* r = nextRowInOrder(onlyExpanded); r && r != this;
         r = r->nextRowInOrder(onlyExpanded))
        if (!r->skippedInWalks()) return r;
    return nullptr;
}

QVSubtreeLayout* QVSubtreeLayout::previousNavigableRow(bool onlyExpanded) const {
    for (QVSubtreeLayout* r = previousRowInOrder(onlyExpanded); r && r != this;
         r = r->previousRowInOrder(onlyExpanded))
        if (!r->skippedInWalks()) return r;
    return nullptr;
}

// ---- expansion ----

void QVSubtreeLayout::setExpanded(bool on, bool animate) {
    // Makes repeated calls harmless, for example when fillRow has already expanded a row that
    // buildChildRows then expands again.
    if (expanded == on) return;
    // Stored before the button's value is set further down. A change event raised by that then
    // finds the value equal to expanded in onExpandButtonChanged and ends there instead of
    // toggling again.
    expanded = on;
    if (view) {
        // The tree state keeps the expansion apart from the row widget; buildChildRows reads it
        // back when the rows are created anew.
        const ListviewTreeState::Node n = view->treeState.setExpanded(item, on);
        if (!n.isNull()) n.data().data.rowWidget = this;
    }
    // An item that cannot expand still records the requested state, but shows neither children nor
    // button.
    if (!view || !view->isItemExpandable(item)) {
        childrenLayout.setVisibility(kGone);
        firstCell.expandButton.setValue(on ? 1 : 0);
        firstCell.setHasChildren(false);
        return;
    }
    // Child rows are built on demand and then kept, so a later collapse and expansion reuses them.
    // buildChildRows sets childrenBuilt through the layout's parent.
    if (!childrenBuilt) view->buildChildRows(item, &childrenLayout, level() + 1);
    // Input is cut off as soon as the collapse starts, since an animated collapse can leave the
    // child rows on screen for a while.
    if (on)
        childrenLayout.flags &= ~kIgnoreInput;
    else
        childrenLayout.flags |= kIgnoreInput;
    // A layout whose child rows are all hidden stays gone even when expanded, so it takes up no
    // space.
    if (childrenLayout.firstVisibleChild()) {
        if (on) childrenLayout.setVisibility(kVisible);
        const UIConfig& c = uiConfig();
        if (animate && !animationsSuspended()) {
            if (on)
                showChildAnimated(&childrenLayout, false, int32_t(c.listViewExpandAnimEasing),
                                  c.listViewExpandAnimDuration);
            else
                animateChildVisibility(&childrenLayout, 0, int32_t(c.listViewExpandAnimEasing),
                                       c.listViewExpandAnimDuration);
        } else {
            // A running animation is cancelled first so that it cannot later change the visibility
            // set on the next line.
            cancelChildAnimation(&childrenLayout);
            childrenLayout.setVisibility(on ? kVisible : kGone);
        }
    } else {
        childrenLayout.setVisibility(kGone);
    }
    // The value must be set before setHasChildren, which reads it to update the pressed state of
    // the cell's icon.
    firstCell.expandButton.setValue(on ? 1 : 0);
    firstCell.setHasChildren(true);
}

// The depth counts the levels to open and a negative depth means no limit. With 2 this row and its
// children open; the grandchildren get 0 and return at once.
void QVSubtreeLayout::expandToDepth(bool animate, int32_t depth) {
    if (!view || !view->getTree() || depth == 0) return;
    if (!expanded && visibleWithOpacity(this)) {
        setExpanded(true, animate);
        // Once this row animates, the rows below it open at once inside that single animation.
        animate = false;
    }
    // Runs after setExpanded because that call may have just built these child rows.
    for (QVWidget* c = childrenLayout.firstChild(); c; c = c->nextSibling())
        if (QVSubtreeLayout* r = asRow(c)) r->expandToDepth(animate, depth >= 0 ? depth - 1 : -1);
}

// ---- building and filling ----

void QVListView::insertRow(QVListBoxLayout* layout, QVSubtreeLayout* row, QVWidget* before) {
    // Brackets the insertion with the flag and restores its former value, so the method can be
    // used inside another bracket. A null "before" appends.
    const bool was = insertingRow;
    insertingRow = true;
    layout->insertChild(row, 0, before, 0);
    insertingRow = was;
}

// Returns a row that is filled but not linked; the caller has to insert it. An invalid item gives
// an empty row without a button, which insertPlaceholderRows relies on.
QVSubtreeLayout* QVListView::createRow(const ItemIndex& item, int32_t level) {
    auto* r = new QVSubtreeLayout(this, level, item.isValid() && isItemExpandable(item));
    r->setPaintSpaces(paintRowSpaces);
    r->childrenLayout.setPaintSpaces(paintRowSpaces);
    fillRow(r, item, kFillAll);
    return r;
}

void QVListView::buildChildRows(const ItemIndex& item, QVListBoxLayout* target, int32_t level) {
    ItemSource* src = source();
    if (!item.isValid() || !src) return;
    ListviewTreeState::Node node = treeState.nodeForItem(item);
    // The nodes must be in source order, because the loop below walks them side by side with the
    // source's children.
    treeState.sortChildren(node);
    ListviewTreeState::Node h = node.isNull() ? ListviewTreeState::Node{} : node.firstChild();
    // Fetching comes before firstChild so that a source which loads its children on request has
    // them ready.
    src->fetchChildren(item);
    target->makeCreationScope();
    const ItemIndex current =
        selection.currentItem().isEmpty() ? ItemIndex::invalid() : selection.currentItem().index();
    const ItemIndex firstSelected =
        firstSelectedItemRef.isEmpty() ? ItemIndex::invalid() : firstSelectedItemRef.index();
    const bool focused = QVWidget::getFocusedWidget() == this;
    for (ItemIndex c = src->firstChild(item); c.isValid(); c = src->nextSibling(c)) {
        QVSubtreeLayout* r = createRow(c, level);
        if (current.isValid() && c == current) {
            // The old current row loses its focused state before the reference moves, otherwise
            // two rows could show it.
            if (QVSubtreeLayout* old = currentRow.get()) setRowState(&old->row, kStateFocused, false);
            currentRow = r;
            setRowState(&r->row, kStateFocused | kStateChildFocused, focused);
        }
        if (firstSelected.isValid() && c == firstSelected) firstSelectedRow = r;
        insertRow(target, r, nullptr);
        // The node position advances only on a match. With children 0 to 4 and nodes for 1 and 3,
        // it waits at 1, is linked to that row, then waits at 3.
        if (h && h.data().item == c) {
            h.data().data.rowWidget = r;
            h = h.nextSibling();
        }
        // Hidden rows are created to keep child indices equal to source rows, but they are not
        // expanded here.
        if (!visibleWithOpacity(r)) continue;
        bool expand;
        const ListviewTreeState::Node cn = treeState.findNode(c);
        // With expandNewRows a row opens unless its node says it was collapsed. Otherwise it opens
        // only if its node says expanded or the source flags it so.
        if (expandNewRows)
            expand = !c.isValid() || cn.isNull() || cn.data().data.expanded;
        else
            expand = (!cn.isNull() && cn.data().data.expanded) || (src->getItemFlags(c) & kFlagExpanded);
        // Recurses through setExpanded into this method for the next level. The row is already
        // linked at this point.
        if (expand) r->setExpanded(true, false);
    }
    // The top level has no owning subtree layout, so nothing is marked for it.
    if (QVSubtreeLayout* owner =
            target->parent ? jx::typedObjectCast<QVSubtreeLayout>(target->parent) : nullptr)
        owner->childrenBuilt = true;
}

namespace {

// While a row fills, the layout requests of its cells stop at the row and
// its row widget; the row passes one request on when the fill ends.
class FillScope {
public:
    // Remembers whether each boundary bit was already set, so that the destructor does not clear
    // one that belonged to the row before.
    explicit FillScope(QVSubtreeLayout& r)
        : row_(r), saved_(r.flags2 & QVWidget::kPropagationBoundary),
          savedRow_(r.row.flags2 & QVWidget::kPropagationBoundary) {
        row_.flags2 |= QVWidget::kPropagationBoundary;
        row_.row.flags2 |= QVWidget::kPropagationBoundary;
    }
    ~FillScope() {
        // Only the boundary bit is restored; other bits of flags2 that changed during the fill
        // survive.
        row_.row.flags2 = (row_.row.flags2 & ~QVWidget::kPropagationBoundary) | savedRow_;
        row_.flags2 = (row_.flags2 & ~QVWidget::kPropagationBoundary) | saved_;
        // Must follow the restoring of the bits, or the request would stop at this row's own
        // temporary boundary.
        row_.invalidateLayout(2, true);
    }
    FillScope(const FillScope&) = delete;
    FillScope& operator=(const FillScope&) = delete;

private:
    QVSubtreeLayout& row_;
    uint32_t saved_, savedRow_;
};

} // namespace

void QVListView::fillRow(QVSubtreeLayout* r, const ItemIndex& item, uint32_t mask) {
    r->item = item;
    ItemSource* src = source();
    // Stored before the parts are filled, since fillRowParts takes the flags from the row and not
    // from the source.
    r->itemFlags = item.isValid() && src ? src->getItemFlags(item) : 0;
    {
        // The inner block ends the scope before a possible expansion, so the layout requests of
        // the child rows built there are not held back.
        FillScope scope(*r);
        fillRowParts(r, item, mask);
    }
    if ((r->itemFlags & kFlagExpanded) && visibleWithOpacity(r)) r->setExpanded(true, false);
}

// Appends cells without removing any, so it expects a row that has none: a new one or a
// placeholder. Rows that already have cells are refreshed by updateRowRange.
void QVListView::fillRowParts(QVSubtreeLayout* r, const ItemIndex& item, uint32_t mask) {
    ItemSource* src = source();
    const uint32_t f = r->itemFlags;
    if (f & kFlagSeparator) {
        r->row.flags |= kIgnoreInput;
        r->row.addClass(QVID("separator"));
    } else {
        r->row.removeClass(QVID("separator"));
        if (tree) r->firstCell.setHasChildren(item.isValid() && isItemExpandable(item));
    }
    setRowState(&r->row, kStateDisabled, f & kFlagDisabled);
    // A hidden row gets no cells. If the source later reports it as changed and visible,
    // updateRowRange creates them.
    if (f & kFlagHidden) {
        r->row.setVisibility(kGone);
        r->setVisibility(kGone);
        return;
    }
    r->row.setVisibility(kVisible);
    r->setVisibility(kVisible);
    if (!item.isValid() || !src) return;
    updateItemWidget(mask, item, &r->row);
    const int32_t columns = src->getColumnCount();
    for (int32_t p = 0; p < columns;) {
        int32_t span = 1;
        QVWidget* cell = createItemWidget(item, p, nullptr, span);
        // An empty widget takes the place of a missing cell, so the cells after it keep their
        // columns.
        if (!cell) cell = new QVWidget;
        cell->setGravity(kLeftRight);
        // The cell of column 0 goes behind the button inside the first cell, and the span is set
        // on the first cell because that is the row widget's direct child.
        if (p == 0) {
            r->firstCell.insertChild(cell, 0, nullptr, 0);
            r->row.setChildColumnSpan(&r->firstCell, span);
        } else {
            r->row.insertChild(cell, 0, nullptr, 0);
            r->row.setChildColumnSpan(cell, span);
        }
        // With four columns and a span of 2 at column 1, cells are made for 0, 1 and 3. A span
        // below 1 ends the row.
        p = span >= 1 ? p + span : columns;
    }
}

// ---- hover and pointer ----

void QVListView::setHoverRow(QVListRow* r, bool touch) {
    if ((flags & kIgnoreInput) || hoveredRow.get() == r) return;
    if (QVListRow* old = hoveredRow.get()) setRowState(old, kStateHovered, false);
    // A touch records the row as hovered without giving it the hovered state.
    if (r && !touch) setRowState(r, kStateHovered, true);
    hoveredRow = r;
    if (!selectOnHover || !selectable) return;
    syncRows();
    QVWidget* captured = QVWidget::getCapturedWidget();
    if (captured && QVWidget::isAncestorOf(this, captured)) {
        // While a widget of this list holds the pointer and its item has flag bit 0x01, the
        // selection does not follow the hover.
        const ItemIndex held = itemOfWidget(captured);
        if (held.isValid() && (held.source->getItemFlags(held) & 0x01u)) return;
    }
    auto* sub = r && r->parent ? jx::typedObjectCast<QVSubtreeLayout>(r->parent) : nullptr;
    ItemIndex item = sub ? sub->item : ItemIndex::invalid();
    // Leaving the rows or reaching an item that cannot be navigated hands the selection an invalid
    // item.
    if (item.isValid() && (item.source->getItemFlags(item) & kNotNavigable)) item = ItemIndex::invalid();
    if (source()) selection.setCurrentItem(item, SelectActionReplace, SelectReason::Hover, false);
}

bool QVSubtreeLayout::onExpandButtonChanged() {
    const bool value = firstCell.expandButton.getValue() != 0;
    // Ends the round trip when the change came from setExpanded itself.
    if (value == expanded) return true;
    // syncRows can delete this very row, so the view is copied to a local and the row is checked
    // before any member is used again.
    WidgetSafePtrT<QVSubtreeLayout> alive(this);
    QVListView* v = view;
    v->syncRows();
    if (!alive) return true;
    setExpanded(value, true);
    // Layout has to run first so that the reveal works with the positions after the change. An
    // expanded row is revealed with its children, a collapsed one alone.
    v->runPendingLayout();
    QVWidget::revealChild(v, expanded ? static_cast<QVWidget*>(this) : &row, 3, 3);
    return true;
}

bool QVSubtreeLayout::onEvent(WidgetEvent& event) {
    if (!view || QVWidget::isDyingInTree(view) || (view->parent && view->parent->getVisibility() != kVisible))
        return false;
    switch (event.type) {
    case kEventHoverChanged: {
        QVWidget* content = view->getContentRoot();
        // While a widget holds the pointer the hover follows it only with
        // select-on-hover or inside the row that holds the capture, and
        // only while the capture lies in the view's rows.
        if (QVWidget::getCapturedWidget() && (!(view->selectOnHover || (row.flags2 & kContainsCaptured)) ||
                                              !content || !(content->flags2 & kContainsCaptured)))
            return true;
        QVWidget* hovered = QVWidget::getHoveredWidget();
        if (!QVWidget::isAncestorOf(&row, hovered)) {
            // Another row under the pointer takes the hover with its own event.
            if (content && (content->flags2 & kContainsHovered))
                for (QVWidget* w = hovered; w; w = w->parent)
                    if (asRow(w)) return true;
            view->setHoverRow(nullptr, event.touch != 0);
            return true;
        }
        // No row is hovered while the view is resizing.
        view->setHoverRow(view->resizing ? nullptr : &row, event.touch != 0);
        return true;
    }
    case kEventChanged:
        if (event.target == &firstCell.expandButton) return onExpandButtonChanged();
        break;
    case kEventClick:
    case kEventMouseDown:
    case kEventMouseUp:
    case kEventMouseMove:
        if (handlePointerEvent(event)) return true;
        break;
    default:
        break;
    }
    return QVBoxLayout::onEvent(event);
}

bool QVSubtreeLayout::handlePointerEvent(WidgetEvent& event) {
    QVListView* v = view;
    if (!v || QVWidget::isDyingInTree(v)) return false;
    QVWidget* target = event.target;
    const bool onRow = target == &row || target == this;
    // Events from child rows also lie inside this layout but not inside its row widget; they are
    // left to the child's own subtree layout.
    if (!onRow && !QVWidget::isAncestorOf(&row, target)) return false;
    WidgetSafePtrT<QVSubtreeLayout> alive(this);
    v->syncRows();
    if (!alive) return true;
    const bool selectTarget =
        v->isItemNavigable(item) && !(v->flags & kIgnoreInput) && QVWidget::isAncestorOf(&row, target);
    // Read before a press can change the selection; a drag starts only from an item that was
    // already selected.
    const bool wasSelected = item.isValid() && v->selection.isItemSelected(item);
    if (v->selectOnHover) {
        // With select-on-hover the selection has already followed the pointer, so only the release
        // matters, and it reports the selected row, which need not be this one.
        if (event.type != kEventMouseUp || QVWidget::getCancelClick()) return false;
        QVSubtreeLayout* sel = v->selectedRow();
        return sel && v->notifyItemClicked(sel, event.modifiers);
    }
    if (event.type == kEventMouseMove) {
        WidgetContext* ctx = WidgetContext::current();
        const bool pressed = event.touch || (ctx && ctx->pointerState.pressed[1]);
        if (!wasSelected || !QVWidget::getCapturedWidget() || !pressed) return false;
        const UIConfig& c = uiConfig();
        const int32_t d = event.touch ? c.touchDragThreshold : c.mouseDragThreshold;
        if (QVWidget::getPressTravelSquared() < v->getDpi().scaleLength(d * d)) return false;
        QVWidget* held = QVWidget::getCapturedWidget();
        v->startDrag(event.touch != 0);
        // If the pointer capture changed hands while the drag started, the event counts as
        // handled.
        if (QVWidget::getCapturedWidget() != held) return true;
        return false;
    }
    const bool inside = target != &row && target != this;
    // Each second press counts: 2 and 4 are double clicks, 3 is not.
    const bool doubleClick =
        event.type == kEventMouseDown && event.count >= 2 && event.count % 2 == 0 && event.button == 1;
    // A press on a cell acts on mouse down, one on the row itself on the finished click.
    const bool singlePress = inside ? (event.type == kEventMouseDown && event.count == 1 && event.button == 1)
                                    : event.type == kEventClick;
    bool changed = false;
    if (selectTarget && !QVWidget::getCancelClick()) {
        const bool press = inside ? (event.type == kEventMouseDown && event.count == 1 && event.button == 1)
                                  : (event.type == kEventClick && event.count == 1 && event.button == 1);
        if (press && v->selectable) {
            // Recorded so that syncCurrentRow and syncSelectedRow can match this row directly
            // instead of searching. The sync may delete the row or replace the reference, hence
            // the two checks before selecting.
            v->actionRow = this;
            v->syncRows();
            if (!alive) return true;
            if (v->actionRow.get() == this) changed = v->selectItemByClick(item, event.modifiers);
            if (!alive) return true;
        }
    }
    const bool toggle = v->clickExpand ? event.type == kEventClick : doubleClick;
    // Presses with a modifier are left to the selection and do not toggle the row.
    if (toggle && v->getTree() && (event.modifiers & (kModCtrl | kModShift | kModAlt | kModWin)) == 0) {
        setExpanded(!expanded, true);
        if (!alive) return true;
    }
    if (doubleClick) {
        v->notifyItemActivated(this, event.modifiers);
        return true;
    }
    if (singlePress) {
        v->notifyItemClicked(this, event.modifiers);
        return true;
    }
    return changed;
}

// ---- tree lines ----

void QVSubtreeLayout::onPaint(DrawList& painter, PaintProps& props) {
    QVListBoxLayout::onPaint(painter, props);
    if (!view || !view->treeLines) return;
    const css::ComputedStyle* style = getComputedStyle();
    const uint32_t colour = style ? style->color : 0xff000000u;
    // The lines use the text colour at 40 percent of its alpha: 255 becomes 102.
    const uint32_t alpha = uint32_t(std::clamp<long>(std::lround(double(colour >> 24) * 0.4), 0, 255));
    const uint32_t line = (colour & 0x00ffffffu) | (alpha << 24);
    const QVToggleButton& b = firstCell.expandButton;
    // The centre of the button, summed through the nested rects into this layout's coordinates.
    const int32_t x0 = row.rect.x + firstCell.rect.x + b.rect.x + b.rect.width / 2;
    if (level() > 0)
        painter.fillRectInt(
            {x0, row.rect.y + row.rect.height / 2, scaleDesign(this, 6), scaleDesign(this, 1)}, line);
    if (!childrenLayout.firstChild() || !visibleWithOpacity(&childrenLayout)) return;
    const int32_t top = row.rect.y + row.rect.height;
    int32_t bottom;
    // The trunk ends at the middle of the last child's own row, not below its descendants. With
    // the children layout at y 26, no translation, the last child at 52 and a row height of 24,
    // bottom is 26 + 52 + 12 = 90. The translation keeps the line attached while the children are
    // shifted.
    if (QVWidget* last = childrenLayout.lastChild())
        bottom = childrenLayout.rect.y + childrenLayout.getChildTranslation().y + last->rect.y +
                 row.rect.height / 2;
    else
        bottom = getContentRect().y + getContentRect().height - row.rect.height / 2;
    if (bottom > top)
        painter.fillRectInt({x0 + scaleDesign(this, 14), top, scaleDesign(this, 1), bottom - top}, line);
}

} // namespace qv
