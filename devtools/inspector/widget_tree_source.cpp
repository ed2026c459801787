/*
 * Serves the widgets under root_ as rows a view can walk and draw, reading the live widget links
 * on each call instead of keeping a copy. Indexes are resolved through widgetOf; navigation stops
 * at root_ going up and at the widgets hidesChildren names going down. Change signals from the
 * widget context work in pairs: the announcement opens a batch and queues the child, and the
 * completion closes the batch if that child is the newest one queued. Changing or losing the root
 * resets the source and empties both queues, so a completion arriving later closes nothing.
 */
#include "devtools/inspector/widget_tree_source.h"

#include <string>

#include "ui/core/box_layout.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/lists/list_view.h"
#include "ui/lists/list_view_virtual.h"
#include "ui/text/label.h"

namespace qv {

namespace {

constexpr const char* kUnavailableId = "(unavailable)";

// A widget keeps only the hash of its id, so the id text cannot be shown.
jx::ImmutableString rowText(const QVWidget* w) {
    // A zero hash counts as having no id: class Foo then reads "Foo", and with any other hash
    // "Foo#(unavailable)".
    if (!w->id.value) return jx::ImmutableString(w->getClassName());
    return jx::ImmutableString(std::string(w->getClassName()) + "#" + kUnavailableId);
}

QVLabel* newCellLabel() {
    auto* label = new QVLabel();
    label->setSqueezable(false);
    label->setTextAlign(1);
    return label;
}

} // namespace

ItemSourceWidgetTree::ItemSourceWidgetTree() {
    deletedSlot_.setCallback([this](QVWidget* w) { onRootGone(w); });
    dyingSlot_.setCallback([this](QVWidget* w, uint8_t*) { onRootGone(w); });
    insertingSlot_.setCallback(this, &ItemSourceWidgetTree::onChildInserting);
    addedSlot_.setCallback(this, &ItemSourceWidgetTree::onChildAdded);
    removingSlot_.setCallback(this, &ItemSourceWidgetTree::onChildRemoving);
    removedSlot_.setCallback(this, &ItemSourceWidgetTree::onChildRemoved);
}

ItemSourceWidgetTree::~ItemSourceWidgetTree() {
    disconnectSignals();
}

// ---- rows ----

QVWidget* ItemSourceWidgetTree::widgetOf(const ItemIndex& index) const {
    // Indexes of another source and negative rows give null, which the callers turn into an empty
    // result. An index is resolved to its widget only while root_ is set, so one kept from before
    // the root went away yields null.
    if (index.source != this || index.row < 0) return nullptr;
    if (index.isRoot()) return root_;
    return root_ ? itemOf(index) : nullptr;
}

jx::Variant ItemSourceWidgetTree::getItemValue(ItemIndex index, int32_t column) {
    const QVWidget* w = widgetOf(index);
    if (!w || column != 0) return {};
    return jx::Variant::fromString(rowText(w));
}

void ItemSourceWidgetTree::describeColumn(int32_t column, ColumnInfo& out) {
    ItemSource::describeColumn(column, out);
    if (column == 0) out.name = jx::ImmutableString("Widget");
}

QVWidget* ItemSourceWidgetTree::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                                 ItemSourceViewer* viewer, int32_t& extra) {
    const QVWidget* w = widgetOf(index);
    if (!w) return ItemSource::createItemWidget(index, column, reuse, viewer, extra);
    // A cell is recycled only if it has the shape built below, a box whose first two children are
    // labels. If any cast fails, id ends up null and a new cell is built.
    auto* box = jx::typedObjectCast<QVBoxLayout>(reuse);
    QVLabel* name = box ? jx::typedObjectCast<QVLabel>(box->firstChild()) : nullptr;
    QVLabel* id = name ? jx::typedObjectCast<QVLabel>(name->nextSibling()) : nullptr;
    if (!id) {
        box = new QVBoxLayout(QVBoxLayout::kAxisX);
        box->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight);
        name = newCellLabel();
        id = newCellLabel();
        id->setCssClass(jx::ImmutableString("widget-tree-id"));
        box->addChild(name, 0, nullptr, 0);
        box->addChild(id, 0, nullptr, 0);
    }
    // Text and visibility are set in both branches because a recycled cell still carries those of
    // the row it showed before.
    name->setText(jx::ImmutableString(w->getClassName()));
    if (w->id.value) {
        id->setText(jx::ImmutableString(std::string("#") + kUnavailableId));
        id->setVisibility(0);
    } else {
        id->setText(jx::ImmutableString());
        id->setVisibility(2);
    }
    return box;
}

// ---- navigation ----

bool ItemSourceWidgetTree::isWidgetTreeViewer(const QVWidget* w) {
    auto* mutableW = const_cast<QVWidget*>(w);
    ItemSource* source = nullptr;
    if (auto* v = jx::typedObjectCast<QVListView>(mutableW))
        source = v->source();
    else if (auto* vv = jx::typedObjectCast<QVListViewVirtual>(mutableW))
        source = vv->source();
    return jx::typedObjectCast<ItemSourceWidgetTree>(source) != nullptr;
}

// Both the navigation methods and follows ask this, so a view is never told of insertions below a
// widget whose children it cannot list. Tree viewers are included because the cells made for them
// are widgets too, and listing those would turn the tree's own rows into further rows.
bool ItemSourceWidgetTree::hidesChildren(const QVWidget* w) const {
    if (!w) return true;
    for (const auto& e : excluded_)
        if (e.get() == w) return true;
    return isWidgetTreeViewer(w);
}

ItemIndex ItemSourceWidgetTree::childAt(int32_t row, ItemIndex parent) {
    if (!root_) return {};
    // An index without a source stands for the root here, whereas widgetOf would reject it.
    QVWidget* p = parent.source == nullptr ? root_ : widgetOf(parent);
    if (!p || row < 0 || hidesChildren(p)) return {};
    QVWidget* c = p->getChildAt(row);
    return c ? indexOfItem(c, row) : ItemIndex{};
}

ItemIndex ItemSourceWidgetTree::nextSibling(ItemIndex index) {
    QVWidget* w = widgetOf(index);
    if (!w || w == root_) return {};
    QVWidget* n = w->nextSibling();
    // The row is counted on from the given index, not looked up again, so it is right only if
    // index.row still matches the widget's place.
    return n ? indexOfItem(n, index.row + 1) : ItemIndex{};
}

ItemIndex ItemSourceWidgetTree::previousSibling(ItemIndex index) {
    QVWidget* w = widgetOf(index);
    if (!w || w == root_ || index.row < 1) return {};
    QVWidget* p = w->previousSibling();
    return p ? indexOfItem(p, index.row - 1) : ItemIndex{};
}

// The index of a widget that serves as a parent. The root must become the marker rather than an
// ordinary row, since its own place in its real parent means nothing to this source.
ItemIndex ItemSourceWidgetTree::indexOfParent(QVWidget* parent) {
    if (parent == root_) return rootIndex();
    const int32_t row = parent->parent ? parent->parent->getChildIndex(parent) : 0;
    return indexOfItem(parent, row < 0 ? 0 : row);
}

ItemIndex ItemSourceWidgetTree::parentOf(ItemIndex index) {
    QVWidget* w = widgetOf(index);
    if (!w || w == root_ || !w->parent) return {};
    return indexOfParent(w->parent);
}

ItemIndex ItemSourceWidgetTree::firstChild(ItemIndex parent) {
    QVWidget* p = widgetOf(parent);
    if (!p || hidesChildren(p) || !p->firstChild()) return {};
    return indexOfItem(p->firstChild(), 0);
}

ItemIndex ItemSourceWidgetTree::lastChild(ItemIndex parent) {
    QVWidget* p = widgetOf(parent);
    if (!p || hidesChildren(p) || !p->lastChild()) return {};
    // The row comes from the real child count: with 4 children the last one is row 3.
    return indexOfItem(p->lastChild(), p->childCount() - 1);
}

int32_t ItemSourceWidgetTree::childCount(ItemIndex parent) {
    QVWidget* p = widgetOf(parent);
    return p && !hidesChildren(p) ? p->childCount() : 0;
}

bool ItemSourceWidgetTree::hasChildren(ItemIndex parent) {
    return childCount(parent) > 0;
}

// ---- exclusion and lookup ----

void ItemSourceWidgetTree::exclude(QVWidget* w) {
    if (!w) return;
    for (const auto& e : excluded_)
        if (e.get() == w) return;
    // An entry whose widget is gone reads as null and is reused, so repeated excluding does not
    // grow the list without end.
    for (auto& e : excluded_)
        if (!e) {
            e.set(w);
            return;
        }
    excluded_.emplace_back(w);
}

// Ownership is tested both by parent links and logically, so a widget attached elsewhere but
// logically owned by an excluded one counts as well. With allowSelf, the first excluded entry or
// viewer found decides: it yields false only when it is w itself.
bool ItemSourceWidgetTree::isExcluded(const QVWidget* w, bool allowSelf) const {
    if (!w || (allowSelf && !w->parent)) return false;
    for (const auto& entry : excluded_) {
        const QVWidget* e = entry.get();
        if (!e) continue;
        if (QVWidget::isAncestorOf(e, w) || QVWidget::isLogicalAncestorOf(e, w))
            return !(allowSelf && e == w);
    }
    for (const QVWidget* a = w; a; a = a->parent)
        if (isWidgetTreeViewer(a)) return !(allowSelf && a == w);
    return false;
}

ItemIndex ItemSourceWidgetTree::indexOfWidget(QVWidget* w) {
    if (!w || !root_) return {};
    if (w == root_) return rootIndex();
    // Uses allowSelf because an excluded widget still has a row of its own; only what lies beneath
    // it has none.
    if (!QVWidget::isAncestorOf(root_, w) || isExcluded(w, true)) return {};
    const int32_t row = w->parent ? w->parent->getChildIndex(w) : 0;
    return indexOfItem(w, row < 0 ? 0 : row);
}

// ---- live updates ----

void ItemSourceWidgetTree::connectSignals() {
    WidgetContext* ctx = WidgetContext::current();
    if (!ctx) return;
    ctx->widgetDeleted.connect(deletedSlot_);
    ctx->widgetDying.connect(dyingSlot_);
    ctx->childInserting.connect(insertingSlot_);
    ctx->childAdded.connect(addedSlot_);
    ctx->childRemoving.connect(removingSlot_);
    ctx->childRemoved.connect(removedSlot_);
}

bool ItemSourceWidgetTree::isConnected() const {
    return deletedSlot_.isConnected() || dyingSlot_.isConnected() || insertingSlot_.isConnected() ||
           addedSlot_.isConnected() || removingSlot_.isConnected() || removedSlot_.isConnected();
}

void ItemSourceWidgetTree::disconnectSignals() {
    deletedSlot_.disconnect();
    dyingSlot_.disconnect();
    insertingSlot_.disconnect();
    addedSlot_.disconnect();
    removingSlot_.disconnect();
    removedSlot_.disconnect();
}

void ItemSourceWidgetTree::setRoot(QVWidget* w) {
    if (w == root_) return;
    // The root changes between beginReset and endReset, so rows are not swapped outside a reset.
    // Signals are connected before the new root is in place and dropped only after the emptied
    // tree has been announced.
    beginReset();
    pendingInsertions_.clear();
    pendingRemovals_.clear();
    if (w) connectSignals();
    root_ = w;
    endReset();
    if (!w) disconnectSignals();
}

// Reached from both the dying and the deleted signal. Whichever comes first clears root_, a plain
// pointer that would otherwise dangle, and the second then returns at the null test.
void ItemSourceWidgetTree::onRootGone(QVWidget* w) {
    if (!root_ || w != root_) return;
    beginReset();
    root_ = nullptr;
    pendingInsertions_.clear();
    pendingRemovals_.clear();
    endReset();
    disconnectSignals();
}

bool ItemSourceWidgetTree::follows(QVWidget* parent) const {
    if (!root_ || !parent) return false;
    if (parent != root_ && !QVWidget::isAncestorOf(root_, parent)) return false;
    // The parent itself must not be excluded, hence allowSelf is false: its children are not
    // listed, so their changes have no rows to report.
    return !isExcluded(parent, false) && !hidesChildren(parent);
}

void ItemSourceWidgetTree::onChildInserting(QVWidget* parent, QVWidget* child, QVWidget* follower, int32_t) {
    if (!follows(parent)) return;
    const int32_t position =
        follower && follower->parent == parent ? parent->getChildIndex(follower) : parent->childCount();
    beginInsert(indexOfParent(parent), ItemRangeList{{position, 1}});
    pendingInsertions_.push_back(child);
}

void ItemSourceWidgetTree::onChildAdded(QVWidget*, QVWidget* child, int32_t) {
    // The queue is a stack. If adding A triggers the insertion of B, B must complete before A
    // does. A child whose announcement was ignored is not on top, so no batch is closed for it.
    if (pendingInsertions_.empty() || pendingInsertions_.back() != child) return;
    pendingInsertions_.pop_back();
    endInsert();
}

void ItemSourceWidgetTree::onChildRemoving(QVWidget* parent, QVWidget* child, int32_t) {
    // Once taken from its parent, the root is no longer followed: the source empties itself
    // instead of announcing a removed row.
    if (root_ && child == root_) {
        setRoot(nullptr);
        return;
    }
    if (!follows(parent)) return;
    // The index has to be read now, while the child is still linked; on completion it can no
    // longer be found. Returning early queues nothing, so onChildRemoved ignores the child too.
    const int32_t i = parent->getChildIndex(child);
    if (i < 0) return;
    beginRemove(indexOfParent(parent), ItemRangeList{{i, i}});
    pendingRemovals_.push_back(child);
}

void ItemSourceWidgetTree::onChildRemoved(QVWidget*, QVWidget* child, int32_t) {
    if (pendingRemovals_.empty() || pendingRemovals_.back() != child) return;
    pendingRemovals_.pop_back();
    endRemove();
}

} // namespace qv
