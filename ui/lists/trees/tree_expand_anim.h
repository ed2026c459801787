#pragma once
// The animation of a subtree opening or closing. It only changes numbers:
// the animated row count of the item's state node, which the children
// container reads as its height, and it asks the view for row passes.
#include <cstdint>
#include <vector>

#include "base/animation_manager.h"
#include "ui/core/item_source.h"
#include "ui/core/widget_listener.h"

namespace qv {

class QVTreeView;
class QVVirtualTreeRow;
struct ProfileSegment;

// The UIConfig defaults of the tree view's animations (duration in
// seconds, easing id).
double defaultTreeAnimDuration();
int32_t defaultTreeAnimEasing();
// True when a is a proper ancestor of b.
bool isItemAncestor(const ItemIndex& a, ItemIndex b);

class TreeExpandAnim : public AnimationObject {
    QVOBJECT(TreeExpandAnim, AnimationObject)

public:
    void onAnimationUpdate(double eased) override;
    void onAnimationStop(bool aborted) override;

    // Rows the run moves towards: the subtree's rows, limited by the cap.
    double targetRows();
    double progressForRows(double rows);
    double rowsForProgress(double progress);
    // The shown rows for a step's progress (see the definition).
    double steppedRows(double progress);
    // The reveal profile of the subtree's realised rows, from the end that
    // shows first: built only for an uncapped run whose row's children
    // container holds rows; false otherwise (rows then count alike).
    bool buildProfile(std::vector<ProfileSegment>& out);
    double pixelsForRows(const std::vector<ProfileSegment>& profile, double rows) const;
    double rowsForPixels(const std::vector<ProfileSegment>& profile, double pixels);

    WidgetSafePtrT<QVVirtualTreeRow> row;
    WidgetSafePtrT<QVTreeView> view;
    ItemRef item;
    uint16_t node = 0xFFFF;
    double startProgress = 0;
    double lastStepTime = 0;
    double totalRows = 0;
    double rowCap = 0;
    int32_t generation = 0;
    double lastProgress = 0;
    double lastPixelHeight = -1;
    uint8_t expanding = 0;
    uint8_t restarting = 0;
    uint8_t keepAnchor = 0;
    int32_t anchorOffset = 0;
    uint8_t overshoot = 0;
    // The item's visible index, valid while the view's structure
    // generation is the one it was computed for.
    int32_t cachedIndex = -1;
    uint32_t indexGeneration = 0;
};

} // namespace qv
