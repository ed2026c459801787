#pragma once
// Rows growing in when the source inserts them, and removed rows shrinking
// out as ghosts hanging on a neighbouring row. Like the expand animation it
// only changes numbers (the shown extent of a block, the heights of the
// ghosts) and asks the view for row passes; the row engine decides which
// rows exist.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/animation_manager.h"
#include "ui/core/item_source.h"
#include "ui/core/widget_listener.h"

namespace qv {

class QVTreeView;
class QVVirtualTreeRow;

class TreeRowAnim : public AnimationObject {
    QVOBJECT(TreeRowAnim, AnimationObject)

public:
    static constexpr int32_t kMaxGhosts = 32;

    struct Ghost {
        QVVirtualTreeRow* row = nullptr;
        int32_t height = 0;
        double rows = 0;
    };

    void onAnimationUpdate(double eased) override;
    void onAnimationStop(bool aborted) override;

    // The rows the run moves: the block's rows, limited by the cap.
    double cappedRows() const { return rowCap > 0 ? std::min(rowCount, rowCap) : rowCount; }
    // The shown fraction of ghost k at the current extent.
    double ghostFraction(size_t k) const;
    // Checks the block against the tree after a structural change; false
    // when it no longer stands for rows of the source.
    bool retarget();

    QVTreeView* view = nullptr;
    double progress = 0;
    double rowCount = 0;
    double extent = 0;
    double rowCap = 0;
    ItemRef firstItem, lastItem;
    // The rows under the parent that the block's first and last survivors
    // take once a removal inside the block has ended (-1: none pending).
    int32_t survivorFirstRow = -1, survivorLastRow = -1;
    int32_t firstRowIndex = -1;
    uint32_t indexGeneration = 0;
    uint32_t generation = 0;
    double resumeExtent = 0, resumeProgress = 0;
    uint8_t effect = 0;
    uint8_t isGhost = 0;
    uint8_t starting = 0;
    WidgetSafePtrT<QVVirtualTreeRow> host;
    std::vector<Ghost> ghosts;
    uint8_t side = 0;
};

} // namespace qv
