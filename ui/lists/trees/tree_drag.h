#pragma once
// Dragging tree rows: the handler an owner attaches to decide what a drag
// carries and what a drop means, the payload that travels between views,
// the default drag image (a copy of the dragged row) and the view's pure
// drag geometry (where on a row the pointer is, the start threshold, the
// edge auto-scroll speed).
#include <cstdint>
#include <string>
#include <vector>

#include "base/typed_object.h"
#include "ui/core/item_source.h"
#include "ui/core/widget.h"
#include "ui/lists/list_box.h"
#include "ui/text/label.h"

namespace qv {

class QVTreeView;

// Drop positions on a row.
enum : int32_t { kDropOnRow = 0, kDropBeforeRow = 1, kDropAfterRow = 2 };

struct DropVerdict {
    bool accept = false;
    // 0 none, 1 copy, 2 move.
    int32_t dropEffect = 0;
    // 1: ask again for the target item's parent.
    int32_t redirect = 0;
    // A collapsed target row may open while the pointer rests on it.
    bool allowAutoExpand = false;
};

// The payload of a row drag; owned by the drag operation.
class TreeDragData : public jx::TypedObject {
    QVOBJECT(TreeDragData, jx::TypedObject)
public:
    WidgetSafePtrT<QVTreeView> sourceView;
    // The view that last accepted the drag; the source view at first.
    WidgetSafePtrT<QVTreeView> targetView;
    std::vector<ItemRef> items;
};

// The offset from the pointer to the drag image's top-left corner.
struct TreeDragInfo {
    WidgetPoint offset;
};

// Decides about row drags for the views it is attached to (the view keeps
// a plain pointer; the owner detaches it before deleting it).
class TreeDragAndDrop {
public:
    virtual ~TreeDragAndDrop() = default;
    virtual bool canDrag(QVTreeView* view, const ItemIndex& pressed) = 0;
    virtual void collectDragItems(QVTreeView* view, const ItemIndex& pressed,
                                  std::vector<ItemIndex>& out) = 0;
    // Text of the plain drag label; empty lets the view choose.
    virtual void dragText(std::string& out, const std::vector<ItemIndex>& items) = 0;
    // A custom drag image, or null for the view's own.
    virtual QVWidget* createDragImage(QVTreeView* view, const std::vector<ItemIndex>& items,
                                      TreeDragInfo& info) = 0;
    virtual void onDragStart(TreeDragData& data) = 0;
    virtual void evaluateDrop(DropVerdict& out, TreeDragData& data, const ItemIndex& target, int32_t position,
                              int32_t modifiers) = 0;
    virtual void performDrop(TreeDragData& data, const ItemIndex& target, int32_t position,
                             int32_t modifiers) = 0;
    // After every drop onto the view and when a drag leaves it.
    virtual void dropFeedbackEnded() = 0;
};

// The default drag image: a copy of the first dragged row, with a "+N"
// badge when more items are dragged.
class QVTreeDragRowImage : public QVWidget {
    QVOBJECT(QVTreeDragRowImage, QVWidget)
public:
    QVTreeDragRowImage();
    ~QVTreeDragRowImage() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onResized(WidgetSize oldSize) override;

    QVListRow row;
    QVLabel* badge = nullptr;
};

namespace tree_drag {
// The drop position for a pointer `y` pixels below the top of a row's own
// part of height `h`.
int32_t dropPositionInRow(int32_t y, int32_t h, int32_t dropMode);
// The squared press travel that starts a drag: threshold² × DPI / 96, rounded.
int32_t startTravelSquared(int32_t threshold, float dpi);
// Pixels per frame of the edge auto-scroll; negative above the band.
int32_t autoScrollSpeed(int32_t y, int32_t low, int32_t high, int32_t ramp);
// Whether a point (in the widget's coordinates) lies on the widget's content:
// a label's or text area's text, a leaf widget anywhere, else a child's content.
bool isPointOnContent(QVWidget* widget, WidgetPoint p);
} // namespace tree_drag

} // namespace qv
