#pragma once
// ItemSourceWidgetTree: the live widgets under one root as an item source.
// It follows the widget context's child and deletion signals and turns
// every insertion and removal of a child under the root into the matching
// batch, so a view attached to it stays current; it empties itself when
// the root goes away. Excluded widgets are listed without children.
#include <cstdint>
#include <vector>

#include "base/slot.h"
#include "devtools/inspector/item_source_templates.h"
#include "ui/core/widget_listener.h"

namespace qv {

class QVWidget;

class ItemSourceWidgetTree : public ItemSourceLinkedListT<QVWidget> {
    QVOBJECT(ItemSourceWidgetTree, ItemSourceLinkedListT<QVWidget>)

public:
    ItemSourceWidgetTree();
    ~ItemSourceWidgetTree() override;

    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    void describeColumn(int32_t column, ColumnInfo& out) override;
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;
    ItemIndex childAt(int32_t row, ItemIndex parent) override;
    ItemIndex nextSibling(ItemIndex index) override;
    ItemIndex previousSibling(ItemIndex index) override;
    ItemIndex parentOf(ItemIndex index) override;
    ItemIndex firstChild(ItemIndex parent) override;
    ItemIndex lastChild(ItemIndex parent) override;
    int32_t childCount(ItemIndex parent) override;
    bool hasChildren(ItemIndex parent) override;

    // Lists the widgets under w (none empties the source).
    void setRoot(QVWidget* w);
    QVWidget* root() const { return root_; }
    // Lists w without children from now on.
    void exclude(QVWidget* w);
    // Whether w lies in or under an excluded widget, is logically owned by
    // one, or lies in a viewer of a widget tree; with allowSelf, an excluded
    // widget or viewer is not excluded itself.
    bool isExcluded(const QVWidget* w, bool allowSelf) const;
    ItemIndex indexOfWidget(QVWidget* w);
    // Connects the six signals of the calling thread's widget context.
    void connectSignals();
    bool isConnected() const;

    // Whether w is a list or tree view showing a widget tree source.
    static bool isWidgetTreeViewer(const QVWidget* w);
    // The widget an index of this source names (the root for the marker).
    QVWidget* widgetOf(const ItemIndex& index) const;

private:
    // Widgets listed without children.
    bool hidesChildren(const QVWidget* w) const;
    // Whether a change under `parent` concerns the listed tree.
    bool follows(QVWidget* parent) const;
    ItemIndex indexOfParent(QVWidget* parent);
    void disconnectSignals();
    void onRootGone(QVWidget* w);
    void onChildInserting(QVWidget* parent, QVWidget* child, QVWidget* follower, int32_t info);
    void onChildAdded(QVWidget* parent, QVWidget* child, int32_t info);
    void onChildRemoving(QVWidget* parent, QVWidget* child, int32_t info);
    void onChildRemoved(QVWidget* parent, QVWidget* child, int32_t info);

    QVWidget* root_ = nullptr;
    std::vector<WidgetSafePtrT<QVWidget>> excluded_;
    jx::Slot<QVWidget*> deletedSlot_;
    jx::Slot<QVWidget*, uint8_t*> dyingSlot_;
    jx::Slot<QVWidget*, QVWidget*, QVWidget*, int32_t> insertingSlot_;
    jx::Slot<QVWidget*, QVWidget*, int32_t> addedSlot_;
    jx::Slot<QVWidget*, QVWidget*, int32_t> removingSlot_;
    jx::Slot<QVWidget*, QVWidget*, int32_t> removedSlot_;
    // Announced and not yet completed; compared, never followed.
    std::vector<const QVWidget*> pendingInsertions_;
    std::vector<const QVWidget*> pendingRemovals_;
};

} // namespace qv
