// The tree view's row widgets: the row container, the inner row and the
// row with its expander and child container.
#include "ui/lists/trees/tree_rows.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/draw_list.h"
#include "ui/lists/trees/tree_view.h"
#include "ui/style/computed_style.h"
#include "ui/style/paint_props.h"

namespace qv {

namespace {

// Lays out, measures and paints the rows of a tree as nested widgets: a container holds rows, and
// an expanded row holds a further container with its children's rows. The view and its engine
// decide which rows exist and where scrolling puts them; the code here reports heights upward,
// places the parts inside each row and paints. Expansion starts at a row's toggle or in
// setExpanded, is recorded in the view's tree state, and ends in an animation or in rows handed
// back to the engine. Rows get reused for other items, so state tied to an item is rebuilt or
// cleared rather than assumed.
constexpr int32_t kParkedY = -1000000;

// Keeps a list box on the active stack for one scope, early returns included. The destructor pops
// whatever is on top, so pushes made inside the scope must be popped before it ends.
struct ActiveListBoxPush {
    explicit ActiveListBoxPush(QVListBoxBase* lb) { activeListBoxes().push_back(lb); }
    ~ActiveListBoxPush() { activeListBoxes().pop_back(); }
};

QVVirtualTreeRow* asRow(QVWidget* w) {
    return jx::typedObjectCast<QVVirtualTreeRow>(w);
}

// The clamp has to come before the narrowing: cast straight to uint16_t, a width of 65546 would
// wrap to 10 and -1 would become 65535.
AvailableSize availableWidth(int32_t width) {
    return {uint16_t(std::clamp(width, 0, kUnconstrained)), uint16_t(kUnconstrained)};
}

// A row faded to zero opacity counts as not shown here even though its visibility still says
// visible, so walks in display order step over it.
bool shownInOrder(const QVWidget* w) {
    return w->getVisibility() == QVWidget::kVisible && w->opacity > 0.0f;
}

} // namespace

// ---- QVTreeViewContainer ----

QVTreeViewContainer::QVTreeViewContainer(QVTreeView* v, uint32_t d, bool top)
    : view(v), depth(d), topLevel(top ? 1 : 0) {
    setGravity(kGravityLeft | kGravityRight | kGravityTop);
}

QVTreeViewContainer::~QVTreeViewContainer() {
    // 0xFFFF means no tracker was taken for this container; any other handle is returned to the
    // engine before the rows go.
    if (view && trackerHandle != 0xFFFF) view->engine.trackers.releaseForContainer(trackerHandle);
    // Rows still held (the view going away) are deleted with the container.
    while (QVWidget* c = firstChild()) {
        removeChild(c, 0);
        delete c;
    }
}

// Children get in only while placeRow has admitting_ raised, and only if they are tree rows.
// Everything else is reported to the view and left out, and insertChild and addChild then return
// without touching the child list.
bool QVTreeViewContainer::acceptsChild(QVWidget* child) {
    if (admitting_ && asRow(child)) return true;
    if (view) view->noteRefusedChild(child);
    return false;
}

void QVTreeViewContainer::insertChild(QVWidget* child, int32_t relation, QVWidget* reference,
                                      InvokeInfo info) {
    if (!acceptsChild(child)) return;
    QVWidgetArrayBased::insertChild(child, relation, reference, info);
}

void QVTreeViewContainer::addChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) {
    if (!acceptsChild(child)) return;
    QVWidgetArrayBased::addChild(child, relation, reference, info);
}

// The one way in for rows. The flag is raised just for this insertion, so an insertChild or
// addChild call from elsewhere is still refused. The caller picks the right neighbour, as the
// index lookups rely on rows standing in ascending item order.
void QVTreeViewContainer::placeRow(QVVirtualTreeRow* row, QVWidget* before) {
    admitting_ = 1;
    insertChild(row, 0, before, 0);
    admitting_ = 0;
}

void QVTreeViewContainer::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    // The view goes onto the active stack once per layout, however often this runs before
    // onLayoutUpdated takes it off again; pushedView_ pairs the two. The top container also
    // refreshes the columns here, before its rows are laid out against them.
    if (view && !pushedView_) {
        activeListBoxes().push_back(view);
        pushedView_ = 1;
        if (topLevel) view->updateColumnLayout();
    }
    // The row engine places the rows; nothing moves them here.
    QVWidgetArrayBased::layoutChildren(context, force, underTransform);
}

void QVTreeViewContainer::onLayoutUpdated() {
    // Pops only what layoutChildren pushed. An update that arrives without such a push must leave
    // the stack alone, or another list box's entry would be lost.
    if (pushedView_) {
        activeListBoxes().pop_back();
        pushedView_ = 0;
    }
    QVWidgetArrayBased::onLayoutUpdated();
}

void QVTreeViewContainer::onPaint(DrawList& painter, PaintProps& props) {
    QVWidgetArrayBased::onPaint(painter, props);
    if (!topLevel || !view || !view->getPaintColumnSpaces()) return;
    int32_t ruleWidth = 0;
    uint32_t ruleColour = 0;
    QVListBoxBase::styleColumnRule(view, ruleWidth, ruleColour);
    view->paintColumnSeparators(painter, this, view->getColumnSpacing(), ruleWidth, ruleColour, 0);
}

// A subtree opening or closing shows only the part its run reveals. While
// sticky headers are pinned, the rows scrolled under them are cut off at
// the bottom of the pinned area and the headers are painted over it, each
// from the bottom of the one before, so nothing shows through a header
// whose background lets it.
void QVTreeViewContainer::onPaintChildren(DrawList& painter, PaintProps& props) {
    if (topLevel && view && view->stickyHeight > 0 && !view->stickyRows.empty())
        return paintUnderPinnedHeaders(painter, props);
    if (!animating || topLevel) return QVWidgetArrayBased::onPaintChildren(painter, props);
    // The clip is meant to cut only at the top and bottom, so it extends well past both sides: at
    // scale 1 the reach is 192 pixels, at scale 1.5 it is 288.
    const int32_t reach = 2 * int32_t(std::lround(96.0 * getScale()));
    painter.save();
    painter.clipRectInt({-reach, 0, rect.width + 2 * reach, rect.height});
    QVWidgetArrayBased::onPaintChildren(painter, props);
    painter.restore();
}

void QVTreeViewContainer::paintUnderPinnedHeaders(DrawList& painter, PaintProps& props) {
    const int32_t reach = 2 * int32_t(std::lround(96.0 * getScale()));
    // Header y values are in the rows' frame; overscroll and alignment
    // move what is painted.
    const int32_t shift = getChildTranslation().y - origin;
    const int32_t pinnedBottom = view->stickyHeight + shift;
    painter.save();
    painter.clipRectInt(
        {-reach, pinnedBottom, rect.width + 2 * reach, std::max(rect.height - pinnedBottom, 0)});
    QVWidgetArrayBased::onPaintChildren(painter, props);
    painter.restore();
    // Tracks how far down the headers painted so far reach. With a pinned area of 50 and no shift,
    // a header from 0 to 28 paints whole; the next, from 20 to 50, paints only 28 to 50, so the
    // two never blend where they overlap.
    int32_t above = shift;
    for (const StickyRowEntry& e : view->stickyRows) {
        auto* row = jx::typedObjectCast<QVVirtualTreeRow>(e.row.get());
        // The ancestor test also guards the walk below, which climbs parents until it meets this
        // container and would run off the root for a row that is not inside it.
        if (!row || !row->pinned || !isAncestorOf(this, row)) continue;
        // The inner row's parent origin in this container's frame.
        int32_t x = 0, y = 0;
        for (QVWidget* w = row; w != this; w = w->parent) {
            const WidgetPoint t = w->parent->getChildTranslation();
            x += w->rect.x + t.x;
            y += w->rect.y + t.y;
        }
        const jx::Rect header = row->innerRow.getRect();
        const int32_t top = std::max(above, y + header.y);
        const int32_t bottom = std::min(y + header.y + header.height, pinnedBottom);
        above = std::max(above, y + header.y + header.height);
        // A header wholly covered by those before it, or lying below the pinned area, has no strip
        // left to paint. It has already moved the covered edge by then.
        if (bottom <= top) continue;
        painter.save();
        painter.clipRectInt({-reach, top, rect.width + 2 * reach, bottom - top});
        painter.translateInt(x, y);
        PaintProps cp = props;
        cp.firstChild = nullptr;
        cp.clip = {0, 0, header.width, header.height};
        row->innerRow.paintWithLayerCache(painter, cp);
        painter.restore();
    }
    view->paintPinnedAreaFade(painter,
                              {0, pinnedBottom, rect.width, std::max(rect.height - pinnedBottom, 0)});
}

void QVTreeViewContainer::onResized(WidgetSize oldSize) {
    layoutDirty = 0;
    QVWidgetArrayBased::onResized(oldSize);
    if (!topLevel || !view) return;
    // Rows laid out for another viewport no longer fit it: a taller view
    // needs rows below the old bottom edge, which a pass that did not
    // scroll would not fill.
    if (rect.width != oldSize.width || rect.height != oldSize.height) view->engine.relayoutRequested = 1;
    // Laid out from the bottom, the view keeps its bottom edge where it was.
    const int32_t grown = rect.height - oldSize.height;
    // Growing from 300 to 340 at scroll position 500 scrolls to 460, so the bottom edge stays at
    // 800. A first sizing from height zero has no earlier edge to hold and is left out.
    if (view->layoutFromBottom && grown != 0 && oldSize.height > 0) {
        const ScrollInfo s = view->getScrollInfo();
        view->scrollTo({int32_t(s.x), int32_t(s.y - grown)}, true);
        view->engine.extentsChanged = 1;
    }
}

int32_t QVTreeViewContainer::onLayoutInvalidated(int32_t level) {
    if (level >= 2) {
        layoutDirty = 0;
        // A row that changed on its own (a cell that grew) is placed again;
        // the engine's own pass invalidates what it has just placed.
        if (view && !view->engine.insidePass()) view->engine.relayoutRequested = 1;
    }
    // The base class runs even where its answer is replaced below, so its own handling of the
    // invalidation is not skipped.
    const int32_t base = QVWidgetArrayBased::onLayoutInvalidated(level);
    if (!topLevel) return base;
    // A view that sizes itself to its content hears what the rows ask;
    // otherwise row changes never ask it for a full relayout.
    if (view && (view->getScrollAxisX().adaptToContent != AdaptToContent::None ||
                 view->getScrollAxisY().adaptToContent != AdaptToContent::None))
        return base;
    return level == 1 ? 1 : 2;
}

WidgetPoint QVTreeViewContainer::getChildTranslation() const {
    if (!topLevel || !view) return {0, origin};
    // Computed in 64 bits because the content height may exceed 32 bits. Alignment applies only to
    // content shorter than the view: 60 pixels in 100 move down by 20 for Center and by 40 for
    // End. Nested containers shift by their origin alone.
    int64_t y = int64_t(origin) - view->engine.overscroll();
    const int64_t content = view->contentHeight;
    if (content > 0 && content < rect.height) {
        const AlignContent align = view->getScrollAxisY().align;
        if (align == AlignContent::Center) y += (rect.height - content) / 2;
        if (align == AlignContent::End) y += rect.height - content;
    }
    return {0, int32_t(y)};
}

// Has to run after rows are added or removed, since the index lookups trust these fields. Rows 5,
// 6 and 7 give a count of 3, equal to 7 - 5 + 1, so the run is dense; rows 5 and 7 give 2 against
// 3 and mark it sparse. An empty container gets -1 for both ends.
void QVTreeViewContainer::recountIndices() {
    auto* first = asRow(firstChild());
    auto* last = asRow(lastChild());
    if (!first) {
        firstIndex = lastIndex = -1;
        sparse = 0;
        return;
    }
    firstIndex = first->item.row;
    lastIndex = last->item.row;
    sparse = childCount() != lastIndex - firstIndex + 1;
}

void QVTreeViewContainer::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    if (!view) return QVWidgetArrayBased::calculateContentPreferredSize(out, available);
    // Keeps the view on the active stack while the rows below are measured, and takes it off on
    // the early return for animations too.
    ActiveListBoxPush push(view);
    if (topLevel) {
        const PreferredSize cols = view->getColumnsWidthRange();
        out.minWidth = cols.minWidth;
        out.prefWidth = cols.prefWidth;
        out.maxWidth = std::max(cols.maxWidth, 10000);
    }
    if (animating) {
        // A reveal limit of zero or more is used as it stands, zero included; only a negative one
        // has the height worked out from the animated row count.
        out.minHeight = out.prefHeight = revealLimit >= 0 ? revealLimit : animatedHeight(available);
        return;
    }
    // Summed in 64 bits and clamped afterwards, so that a long run of tall rows cannot overflow
    // the 32-bit height.
    int64_t h = 0;
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
        if (c->getVisibility() == kGone) continue;
        const PreferredSize p = measureWidget(*c, available);
        h += p.prefHeight;
    }
    const int32_t height = int32_t(std::clamp<int64_t>(h, 0, INT32_MAX));
    out.minHeight = out.prefHeight = height;
    out.maxHeight = std::max(out.maxHeight, height);
}

namespace {

// A stretch of a subtree in display order: rows and their pixel height.
struct RevealSegment {
    double rows, pixels;
};

// The container's rows as segments from the end that shows first: a row's
// own part counts one row, a shown children container the rows it shows
// (an opening or closing one its animated rows) at its measured height.
void revealSegments(QVTreeView* view, QVTreeViewContainer* c, bool drawer, AvailableSize available,
                    std::vector<RevealSegment>& out) {
    for (QVWidget* w = drawer ? c->lastChild() : c->firstChild(); w;
         w = drawer ? w->previousSibling() : w->nextSibling()) {
        if (w->getVisibility() == QVWidget::kGone) continue;
        const int32_t full = measureWidget(*w, available).prefHeight;
        auto* row = jx::typedObjectCast<QVVirtualTreeRow>(w);
        QVTreeViewContainer* kids = row ? row->childContainer : nullptr;
        // A collapsing subtree still counts here because its container is animating although the
        // row's expanded flag is already off. Without a state node there is no row count to read,
        // so such a row counts as a single segment.
        const bool shown = kids && (row->expanded || kids->animating) &&
                           kids->getVisibility() != QVWidget::kGone && row->node != 0xFFFF;
        if (!shown) {
            out.push_back({1, double(full)});
            continue;
        }
        const int32_t kidsHeight = measureWidget(*kids, available).prefHeight;
        // The row's own part is what remains after its children, but never less than its own
        // height, so a full height that does not cover both parts cannot give a tiny or negative
        // segment.
        const RevealSegment own{1, double(std::max(full - kidsHeight, row->ownHeight()))};
        const auto& d = view->treeState.cursor(row->node).data().data;
        const double subtree = view->treeState.subtreeRowCount(row->item);
        const double rows = kids->animating && d.animatedRows != ListviewTreeNodeState::kNoAnimation
                                ? std::clamp<double>(d.animatedRows, 0.0, subtree)
                                : subtree;
        // Segments follow the order of reveal. From the top, a row comes before its children; from
        // the bottom, the children come first and their row after them.
        if (!drawer) out.push_back(own);
        // Empty subtrees are left out, which also keeps animatedHeight from dividing by a row
        // count of zero.
        if (rows > 0) out.push_back({rows, double(kidsHeight)});
        if (drawer) out.push_back(own);
    }
}

} // namespace

// The height of the shown rows of an opening or closing subtree, counted
// in display rows from the end that shows first; rows beyond the realised
// ones count the average row height.
int32_t QVTreeViewContainer::animatedHeight(AvailableSize available) {
    auto* row = jx::typedObjectCast<QVVirtualTreeRow>(parent);
    if (!view || !row || row->node == 0xFFFF) return 0;
    const auto& d = view->treeState.cursor(row->node).data().data;
    if (d.animatedRows == ListviewTreeNodeState::kNoAnimation) return 0;
    std::vector<RevealSegment> segments;
    revealSegments(view, this, d.revealMode == 1, available, segments);
    // Uses up the animated row count segment by segment, taking a partial one in proportion. With
    // segments of 1 row at 20 pixels and 4 rows at 80, a count of 2.5 gives 20 + 1.5 / 4 * 80 =
    // 50.
    double left = std::max(double(d.animatedRows), 0.0), h = 0;
    for (const RevealSegment& s : segments) {
        if (left <= 0) break;
        const double part = std::min(left, s.rows);
        h += part / s.rows * s.pixels;
        left -= part;
    }
    // What is left lies past the realised rows. In the same example a count of 7 leaves 2 rows
    // over; at an average of 20 pixels the height is 20 + 80 + 40 = 140. The floor of 1 keeps the
    // height growing while no average is known.
    h += left * std::max(view->averageRowHeight, 1.0);
    return int32_t(std::clamp(std::round(h), 0.0, double(INT32_MAX)));
}

// Top-level rows hang under the view's root item, nested ones under the item of the row that owns
// this container. With neither to ask, the result is a default index.
ItemIndex QVTreeViewContainer::parentItem() const {
    if (topLevel || !view) return view ? view->rootItem() : ItemIndex{};
    auto* row = jx::typedObjectCast<QVVirtualTreeRow>(parent);
    return row ? row->item : ItemIndex{};
}

void QVTreeViewContainer::RowRecycling::detach() {
    if (!array_) array_ = &container_.endChildUpdate();
}

QVTreeViewContainer::RowRecycling::~RowRecycling() {
    // Nothing to restore unless detach() ran. Otherwise the array is refilled from the sibling
    // list, which stayed correct while rows were leaving, and handed back to the container.
    if (!array_) return;
    array_->clear();
    for (QVWidget* w = container_.firstChild(); w; w = w->nextSibling()) array_->push_back(w);
    container_.beginChildUpdate(*array_);
}

void QVTreeViewContainer::releaseAllRows() {
    RowRecycling recycling(*this);
    if (firstChild()) recycling.detach();
    // Inside a pass the engine keeps the rows until the pass ends.
    while (QVWidget* c = lastChild()) {
        if (auto* row = asRow(c); row && view) {
            view->engine.giveBackRow(row);
        } else {
            removeChild(c, 0);
            delete c;
        }
    }
    origin = 0;
    // With firstIndex at -1, rowAtOrAfterIndex answers null for every index until recountIndices
    // finds rows again.
    firstIndex = lastIndex = -1;
    sparse = 0;
}

QVVirtualTreeRow* QVTreeViewContainer::rowAt(int32_t position) const {
    // The array while it mirrors the rows; the sibling list while rows are
    // given back (RowRecycling), when the array is left behind.
    if (position < 0 || position >= childCount()) return nullptr;
    return asRow(QVWidget::getChildAt(position));
}

QVVirtualTreeRow* QVTreeViewContainer::rowAtIndex(int32_t index) const {
    QVVirtualTreeRow* r = rowAtOrAfterIndex(index);
    // The lookup may land on a later row in a sparse run. With rows 5 and 7, asking for 6 finds 7,
    // which is rejected here.
    return r && r->item.row == index ? r : nullptr;
}

// An index before the first row yields the first row, one past the last yields null. In a dense
// run the position is a subtraction: index 12 with firstIndex 10 is position 2. A sparse run has
// to be searched from the front.
QVVirtualTreeRow* QVTreeViewContainer::rowAtOrAfterIndex(int32_t index) const {
    if (firstIndex < 0 || index > lastIndex) return nullptr;
    if (index < firstIndex) index = firstIndex;
    if (!sparse) return rowAt(index - firstIndex);
    for (QVWidget* c = firstChild(); c; c = c->nextSibling())
        if (auto* row = asRow(c); row && row->item.row >= index) return row;
    return nullptr;
}

// Takes the last shown row, then goes down through the last child of each open subtree. At the
// first level hidden and fully faded rows are skipped whatever skipGone says; below it only gone
// rows are skipped, and only when asked.
QVVirtualTreeRow* QVTreeViewContainer::lastRowInOrder(bool skipGone) const {
    QVVirtualTreeRow* found = nullptr;
    for (QVWidget* c = lastChild(); c; c = c->previousSibling())
        if (shownInOrder(c)) {
            found = asRow(c);
            break;
        }
    while (found && found->showsChildren()) {
        QVVirtualTreeRow* deeper = nullptr;
        for (QVWidget* c = found->childContainer->lastChild(); c; c = c->previousSibling())
            if (!skipGone || c->getVisibility() != kGone) {
                deeper = asRow(c);
                break;
            }
        if (!deeper) break;
        found = deeper;
    }
    return found;
}

// ---- QVVirtualTreeInnerRow ----

ItemIndex QVVirtualTreeInnerRow::getItemIndex() {
    auto* row = jx::typedObjectCast<QVVirtualTreeRow>(parent);
    return row ? row->item : ItemIndex{};
}

// ---- QVVirtualTreeRow ----

QVVirtualTreeRow::QVVirtualTreeRow(QVTreeView* v) : view(v) {
    setGravity(kGravityLeft | kGravityRight | kGravityTop);
    insertChild(&innerRow, 0, nullptr, 0);
    expander.addClass(QVID("expand-btn"));
    innerRow.insertChild(&expander, 0, nullptr, 0);
    innerRow.setChildColumnExclude(&expander, true);
    if (view) innerRow.setListBox(view);
}

// The child container is owned and deleted here. The two member widgets are unlinked first, so the
// base destructor does not find them among the children.
QVVirtualTreeRow::~QVVirtualTreeRow() {
    delete childContainer;
    childContainer = nullptr;
    innerRow.removeChild(&expander, 0);
    removeChild(&innerRow, 0);
}

// Stays true through a closing animation, when expanded is already off but the container is still
// animating. Row walks, tree lines and pinned painting order thus agree with what is on screen.
bool QVVirtualTreeRow::showsChildren() const {
    return childContainer &&
           ((expanded && childContainer->getVisibility() != kGone) || childContainer->animating);
}

QVTreeViewContainer* QVVirtualTreeRow::ownerContainer() const {
    return jx::typedObjectCast<QVTreeViewContainer>(parent);
}

QVVirtualTreeRow* QVVirtualTreeRow::parentRow() const {
    QVTreeViewContainer* c = ownerContainer();
    return c && !c->topLevel ? asRow(c->parent) : nullptr;
}

// Changing the value raises a Changed event that onEvent would take for a user's toggle. The flag
// makes it swallow events arriving during setValue, so syncing the toggle cannot expand or
// collapse the row again.
void QVVirtualTreeRow::setExpanderQuietly(bool checked) {
    quietExpander_ = 1;
    expander.setValue(checked ? 1 : 0);
    quietExpander_ = 0;
}

bool QVVirtualTreeRow::onEvent(WidgetEvent& event) {
    // Only the expander's own change is handled here. Opening goes straight to setExpanded, while
    // closing is left to the view.
    if (event.type != kEventChanged || event.target != &expander) return QVWidget::onEvent(event);
    if (quietExpander_) return true;
    if (expander.getValue())
        setExpanded(true, true);
    else if (view)
        view->collapseRow(this);
    return true;
}

bool QVVirtualTreeRow::canExpand() {
    ItemSource* src = item.source;
    if (!src || !item.isValid()) return false;
    // Either of two bits in itemFlags is enough to make the row expandable even if the source
    // reports no children.
    return src->hasChildren(item) || (itemFlags & 0x900u);
}

// Changes only the flag and the style class. The stored state, the toggle and the child container
// are for the caller to bring into line.
void QVVirtualTreeRow::setExpandedMark(bool on) {
    expanded = on ? 1 : 0;
    if (on)
        innerRow.addClass(QVID("expanded"));
    else
        innerRow.removeClass(QVID("expanded"));
}

// Order matters here: fetch children, settle any running animation, mark the row, store the state,
// sync the toggle, tell the view, then build or drop the child container. Calls out to the source
// and the view can destroy or rebind the row, hence the checks after them. A request for the state
// the row already has does nothing.
void QVVirtualTreeRow::setExpanded(bool on, bool allowAnimation) {
    if (!view || !view->getTree() || bool(expanded) == on) return;
    if (!on && view->pendingExpandItem.index() == item) view->pendingExpandItem.release();
    if (!on) view->stopInsertAnimationsUnder(item);
    if (on && !canExpand()) {
        view->releaseChildContainer(this);
        on = false;
        if (!expanded) return;
    }
    if (on) {
        // A source that loads lazily starts on the children here; it may
        // deliver them at once, but the row stays as it is until the pass.
        WidgetSafePtrT<QVVirtualTreeRow> self(this);
        const ItemIndex shown = item;
        shown.source->fetchChildren(shown);
        // The fetch may have deleted this row, bound it to another item or already expanded it. In
        // each case going on would act on the wrong row or do the work twice.
        if (!self || !(item == shown) || expanded) return;
    }
    TreeExpandAnim* running = view->findExpandAnimation(item);
    const bool animate = allowAnimation && view->isExpandAnimationEnabled();
    if (running && !animate) view->cancelExpandAnimation(running);
    setExpandedMark(on);
    ListviewTreeState& state = view->treeState;
    // A closing subtree keeps its rows in the state until its run ends.
    const bool closing = !on && animate && childContainer && state.subtreeRowCount(item) > 0;
    if (!closing) storeExpansion(on);
    setExpanderQuietly(on);
    WidgetSafePtrT<QVVirtualTreeRow> alive(this);
    view->onRowExpansionChanged(this);
    if (!alive) return;
    if (on) {
        view->createChildContainer(this);
        if (childContainer) childContainer->setVisibility(kVisible);
        // If the animation cannot start yet, the view is told to keep the expansion pending.
        if (animate && !view->startExpandAnimation(this, true)) view->notePendingExpand(this);
    } else if (closing && view->startExpandAnimation(this, false)) {
        // The container stays shown until the run ends.
    } else if (childContainer) {
        // The animation did not start, so the collapse held back above is stored now, before the
        // rows are given back.
        if (closing) storeExpansion(false);
        childContainer->setVisibility(kGone);
        childContainer->releaseAllRows();
    }
    invalidateLayout(2, true);
}

// A row that has its node updates it directly. One without lets the state find or create a node by
// item, then links both ways, handle in the row and row in the node, so later calls take the short
// path.
void QVVirtualTreeRow::storeExpansion(bool on) {
    ListviewTreeState& state = view->treeState;
    if (node != 0xFFFF) {
        state.setNodeExpanded(state.cursor(node), on);
    } else {
        const ListviewTreeState::Node n = state.setExpanded(item, on);
        if (!n.isNull()) {
            node = n.handle;
            n.data().data.rowWidget = this;
        }
    }
    view->noteStructureChange();
}

// Brings the row's widgets to the collapsed look without animation and without touching the view's
// tree state, which stays the caller's concern.
void QVVirtualTreeRow::collapseQuietly() {
    setExpandedMark(false);
    setExpanderQuietly(false);
    if (!childContainer) return;
    childContainer->setVisibility(kGone);
    childContainer->releaseAllRows();
}

// A parked row gives up its own height but keeps its children in place. Its height therefore
// changes for every container and row above it, and each is invalidated up to the view's row
// container.
void QVVirtualTreeRow::setParked(bool on) {
    if (bool(parked) == on) return;
    parked = on ? 1 : 0;
    layoutValid = 0;
    invalidateLayout(3, true);
    QVWidget* top = view ? view->getRowContainer() : nullptr;
    for (QVWidget* w = parent; w && w != top; w = w->parent) w->invalidateLayout(2, false);
    if (top) top->invalidateLayout(2, false);
}

// Uses the inner row's rectangle from the last layout, so it is only as fresh as that layout;
// ownPreferredHeight measures anew instead. An inner row of 24 with spacing 4 and no ghosts gives
// 28. An override replaces the whole sum.
int32_t QVVirtualTreeRow::ownHeight() {
    if (heightOverride >= 0) return heightOverride;
    const int32_t ghosts = view ? view->ghostRowsHeight(this) : 0;
    return innerRow.getRect().height + (view ? view->getRowSpacing() : 0) + ghosts;
}

int32_t QVVirtualTreeRow::ownPreferredHeight() {
    return stickyHeaderHeight() + (view ? view->ghostRowsHeight(this) : 0);
}

int32_t QVVirtualTreeRow::stickyHeaderHeight() {
    const WidgetSize s = view ? view->rowContainer.size() : size();
    // The cap of 30000 keeps both sizes within uint16_t.
    const PreferredSize p = measureWidget(
        innerRow, {uint16_t(std::clamp(s.width, 0, 30000)), uint16_t(std::clamp(s.height, 0, 30000))});
    return (view ? view->getRowSpacing() : 0) + p.prefHeight;
}

// Lays the row out at once instead of waiting for the next pass, so a pinned header moves together
// with the scroll that caused it.
void QVVirtualTreeRow::relayoutNow() {
    layoutValid = 0;
    LayoutPassContext context;
    layoutChildren(context, true, false);
    invalidate();
}

// A pinned header paints over the children that scroll under it: its
// inner row then follows the children container among the row's children.
void QVVirtualTreeRow::orderInnerRow(bool last) {
    if (!childContainer || childContainer->parent != this) return;
    const bool isLast = innerRow.previousSibling() == childContainer;
    if (isLast == last) return;
    removeChild(&innerRow, 0);
    insertChild(&innerRow, last ? 1 : 0, childContainer, 0);
}

void QVVirtualTreeRow::pinSticky(int32_t offset) {
    // Called again with the same offset, this costs nothing. The flag and offset are set before
    // the relayout because placeParts reads them.
    if (pinned && pinnedOffset == offset) return;
    pinned = 1;
    pinnedOffset = offset;
    orderInnerRow(true);
    relayoutNow();
}

void QVVirtualTreeRow::unpinSticky() {
    if (!pinned) return;
    pinned = 0;
    pinnedOffset = 0;
    orderInnerRow(false);
    relayoutNow();
}

// Finds the parent node by the cheapest route available: from the row's own node, else from the
// parent row's handle, else by looking up the view's root item.
ListviewTreeState::RowLocation QVVirtualTreeRow::rowLocation() {
    ListviewTreeState::RowLocation loc;
    loc.item = item;
    if (!view) return loc;
    ListviewTreeState& state = view->treeState;
    if (node != 0xFFFF) {
        loc.itemNode = state.cursor(node);
        loc.parentNode = loc.itemNode.parent();
    } else if (QVVirtualTreeRow* p = parentRow()) {
        loc.parentNode = state.cursor(p->node);
    } else {
        loc.parentNode = state.findNode(view->rootItem());
    }
    return loc;
}

QVVirtualTreeRow* QVVirtualTreeRow::firstChildRow(bool skipGone) {
    if (!showsChildren()) return nullptr;
    for (QVWidget* c = childContainer->firstChild(); c; c = c->nextSibling())
        if (!skipGone || c->getVisibility() != kGone) return asRow(c);
    return nullptr;
}

// Goes down into an open subtree first, then to the next sibling, then to the siblings of each
// ancestor. With A open over A1 and A2 and followed by B, the order is A, A1, A2, B, then null.
QVVirtualTreeRow* QVVirtualTreeRow::nextRowInOrder(bool skipHidden) {
    if (QVVirtualTreeRow* c = firstChildRow(skipHidden)) return c;
    for (QVVirtualTreeRow* r = this; r; r = r->parentRow()) {
        for (QVWidget* s = r->nextSibling(); s; s = s->nextSibling())
            if (!skipHidden || shownInOrder(s)) return asRow(s);
    }
    return nullptr;
}

void QVVirtualTreeRow::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    contentIndent = view ? view->rowContentIndent(this) : 0;
    // The indent has to be current before the inner row is measured, since its contents are laid
    // out inside it. Only a real change invalidates the inner row.
    if (innerRow.indent != contentIndent) {
        innerRow.indent = contentIndent;
        innerRow.invalidateLayout(2, false);
    }
    out = PreferredSize{};
    // A parked row adds nothing for itself, but its children are still counted below, so the rows
    // after it keep their place.
    if (!parked) {
        out = measureWidget(innerRow, available);
        const int32_t spacing = view ? view->getRowSpacing() : 0;
        out.minHeight += spacing;
        out.prefHeight += spacing;
        // An unlimited maximum stays as it is, since adding the spacing could push it past the
        // integer range.
        out.maxHeight = out.maxHeight >= kUnlimitedSize ? out.maxHeight : out.maxHeight + spacing;
        out.maxWidth = 10000;
        const int32_t ghosts = view ? view->ghostRowsHeight(this) : 0;
        out.minHeight += ghosts;
        out.prefHeight += ghosts;
    }
    if (childContainer && childContainer->getVisibility() != kGone) {
        const PreferredSize c = measureWidget(*childContainer, available);
        out.minHeight += c.prefHeight;
        out.prefHeight += c.prefHeight;
    }
    if (view && item.isValid() && (insertEffect || !view->rowAnimations.empty()))
        view->applyInsertEffect(this, out.prefHeight);
    // Comes last so that it replaces the sum of all parts, children included, and so that an
    // override set by the insert effect just above counts in this same measurement. A natural
    // height of 120 with an override of 45 is reported as 45.
    if (heightOverride >= 0) out.minHeight = out.prefHeight = heightOverride;
}

void QVVirtualTreeRow::placeParts() {
    const int32_t above = view ? view->ghostRowsHeight(this, 0) : 0;
    const int32_t below = view ? view->ghostRowsHeight(this, 1) : 0;
    // The inner row normally starts below the ghosts above it. Pinning takes priority and uses the
    // sticky offset; a parked row's inner row is moved far out of view by kParkedY instead of
    // being hidden.
    int32_t y = above;
    if (pinned)
        y = pinnedOffset;
    else if (parked)
        y = kParkedY;
    contentIndent = view ? view->rowContentIndent(this) : 0;
    if (innerRow.indent != contentIndent) {
        innerRow.indent = contentIndent;
        innerRow.invalidateLayout(2, false);
    }
    const PreferredSize ip = measureWidget(innerRow, availableWidth(rect.width));
    // "slide-fade": the content comes in from above, its bottom edge at
    // the row's.
    if (insertEffect && heightOverride >= 0 && !pinned && !parked &&
        view->insertEffectOfRow(this) == RowAnimEffect::SlideFade)
        y += heightOverride - (ip.prefHeight + view->getRowSpacing());
    innerRow.setRect({0, y, rect.width, ip.prefHeight});
    const PreferredSize ep = measureWidget(expander, {kUnconstrained, kUnconstrained});
    const int32_t ex = innerRow.padding[0] + (view ? view->rowIndent(this) : 0);
    expander.setRect({ex, (ip.prefHeight - ep.prefHeight) / 2, ep.prefWidth, ep.prefHeight});
    if (ghostHost) placeGhosts(ip.prefHeight + (view ? view->getRowSpacing() : 0));
    if (childContainer && childContainer->getVisibility() != kGone) {
        // The children start below the inner row, its spacing and the ghosts on both sides: 24 + 4
        // + 0 + 30 puts them at 58. In a parked row they start at the top, as its own part takes
        // no room.
        const int32_t own = ip.prefHeight + (view ? view->getRowSpacing() : 0) + above + below;
        const int32_t cy = parked ? 0 : own;
        childContainer->setRect({0, cy, rect.width, std::max(0, rect.height - cy)});
    }
    layoutValid = 1;
}

// Ghosts above the own row stack from the top, ghosts below it between
// the own row and the children.
void QVVirtualTreeRow::placeGhosts(int32_t ownPart) {
    if (!view) return;
    // One running position for each side. With 10 pixels of ghosts above and an own part of 28,
    // the lower ones start at 38. Several animations on the same side go on from where the
    // previous one stopped.
    int32_t y[2] = {0, view->ghostRowsHeight(this, 0) + ownPart};
    for (TreeRowAnim* a : view->rowAnimations) {
        if (!a->isGhost || a->host.get() != this) continue;
        int32_t& at = y[a->side ? 1 : 0];
        for (const TreeRowAnim::Ghost& g : a->ghosts) {
            const int32_t h = std::max(g.row->heightOverride, 0);
            g.row->setRect({0, at, rect.width, h});
            // A ghost shrunk to nothing still gets its rectangle, but its parts are not worth
            // laying out.
            if (h > 0) g.row->placeParts();
            at += h;
        }
    }
}

void QVVirtualTreeRow::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    // Measuring and placing the parts is skipped while the last placement still holds; a resize,
    // parking or an invalidation of level 2 or more clears layoutValid.
    if (!layoutValid || force) placeParts();
    QVWidget::layoutChildren(context, force, underTransform);
}

void QVVirtualTreeRow::onResized(WidgetSize oldSize) {
    layoutValid = 0;
    QVWidget::onResized(oldSize);
}

int32_t QVVirtualTreeRow::onLayoutInvalidated(int32_t level) {
    if (level >= 2) layoutValid = 0;
    return QVWidget::onLayoutInvalidated(level);
}

void QVVirtualTreeRow::onPaint(DrawList& painter, PaintProps& props) {
    if (parked) return;
    QVWidget::onPaint(painter, props);
    if (view && view->treeLines && view->getTree()) paintTreeLines(painter);
    if (view && view->getPaintRowSpaces()) paintRowRule(painter);
}

// The view's row rule, centred in the spacing below the inner row.
void QVVirtualTreeRow::paintRowRule(DrawList& painter) {
    const int32_t spacing = view->getRowSpacing();
    if (spacing <= 0) return;
    const StyleRule rule = view->getScaledStyleMetric(1);
    if (rule.thickness <= 0 || (rule.colour >> 24) == 0) return;
    // A rule never gets thicker than the gap it sits in. With an inner row ending at 24, spacing 5
    // and thickness 1, it is drawn at 24 + 2 = 26.
    const int32_t thickness = std::min(rule.thickness, spacing);
    const jx::Rect inner = innerRow.getRect();
    const int32_t y = inner.y + inner.height + (spacing - thickness) / 2;
    painter.fillRectInt({0, y, rect.width, thickness}, rule.colour);
}

// A row shorter than its parts (growing in, shrinking as a ghost, or
// carrying ghosts) clips them to its height; sideways the clip reaches
// far enough that nothing is cut.
void QVVirtualTreeRow::onPaintChildren(DrawList& painter, PaintProps& props) {
    if (heightOverride < 0 && !ghostHost) return QVWidget::onPaintChildren(painter, props);
    const int32_t reach = 2 * int32_t(std::lround(96.0 * getScale()));
    painter.save();
    painter.clipRectInt({-reach, 0, rect.width + 2 * reach, rect.height});
    QVWidget::onPaintChildren(painter, props);
    painter.restore();
}

void QVVirtualTreeRow::paintTreeLines(DrawList& painter) {
    if (depth_ < 1 || !item.isValid() || !item.source) return;
    ItemSource* src = item.source;
    const int32_t s = view->indentStep();
    const int32_t w = std::max(1, int32_t(std::lround(getScale())));
    const css::ComputedStyle* style = getComputedStyle();
    const uint32_t colour = style ? style->color : 0xff000000u;
    // The lines take the text colour at 40 percent of its alpha, so an opaque 255 becomes 102.
    const uint32_t alpha = uint32_t(std::clamp<long>(std::lround(double(colour >> 24) * 0.4), 0, 255));
    const uint32_t lineColour = (colour & 0x00ffffffu) | (alpha << 24);
    const jx::Rect e = expander.getRect();
    const int32_t x0 = innerRow.padding[0] + e.width / 2 + int32_t(depth_) * s;
    const jx::Rect ir = innerRow.getRect();
    // The bottom includes the row spacing, so that the pieces painted by neighbouring rows join
    // into one line.
    const int32_t t = ir.y, b = ir.y + ir.height + view->getRowSpacing(), m = ir.y + ir.height / 2;
    auto vline = [&](int32_t x, int32_t from, int32_t to) {
        painter.fillRectInt({x - w / 2, from, w, to - from}, lineColour);
    };
    // The last sibling's line stops at the middle of the row, forming a corner with the horizontal
    // piece; otherwise it runs on to the next sibling.
    vline(x0 - s, t, src->nextSibling(item).isValid() ? b : m);
    const int32_t left = x0 - s, right = innerRow.padding[0] + view->rowIndent(this);
    if (right > left) painter.fillRectInt({left, m - w / 2, right - left, w}, lineColour);
    ItemIndex anc = src->parentOf(item);
    // Each ancestor with a sibling still to come needs its line carried through this row. In the
    // example above, the ancestor at level 1 gets its line at 52 - 2 * 20 = 12. Level 0 has none,
    // just as rows of depth 0 draw no lines.
    for (int32_t level = int32_t(depth_) - 1; level >= 1 && anc.isValid(); --level) {
        if (src->nextSibling(anc).isValid()) vline(x0 - (int32_t(depth_) - level + 1) * s, t, b);
        anc = src->parentOf(anc);
    }
    if (showsChildren()) vline(x0, m, b);
}

// Clears what the last item left behind, so that the next one does not inherit its height,
// opacity, transform, selection or hover. The node handle goes too, as it would otherwise point at
// the old item's place in the tree state.
void QVVirtualTreeRow::resetForPool() {
    node = 0xFFFF;
    setExpandedMark(false);
    pinned = ghostHost = parked = layoutValid = 0;
    pinnedOffset = 0;
    heightOverride = -1;
    opacity = 1.0f;
    setRenderTransform(RenderTransform{});
    item = ItemIndex{};
    itemFlags = 0;
    contentIndent = 0;
    innerRow.indent = 0;
    innerRow.setState(innerRow.widgetState &
                      ~uint32_t(kStateDisabled | kStateFocused | kStateHovered | QVTreeView::kStateSelected));
    // Done quietly, since an ordinary change of the toggle would reach onEvent and ask the view to
    // collapse a row that no longer has an item.
    setExpanderQuietly(false);
    releaseCaptureIfHeld(this);
    releaseCaptureIfHeld(&innerRow);
}

} // namespace qv
