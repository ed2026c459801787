#pragma once
// A widget that also keeps its children in an array of pointers, in
// sibling order, so that index queries are array operations. The tree
// operations of QVWidget keep the array in step while the widget's
// kArrayBased flag is set.
#include <vector>

#include "ui/core/widget.h"

namespace qv {

class QVWidgetArrayBased : public QVWidget {
    QVOBJECT(QVWidgetArrayBased, QVWidget)

public:
    QVWidgetArrayBased();
    ~QVWidgetArrayBased() override;

    // Called by the tree after it has linked the child, with the same
    // relative position: 0 before the reference (last without one), any
    // other value after it (first without one).
    void insertIntoChildArray(QVWidget* child, int32_t position, QVWidget* reference);
    void removeFromChildArray(QVWidget* child);
    void clearChildArray() { childArray_.clear(); }
    int32_t indexOfChild(const QVWidget* child) const;
    QVWidget* getChildAt(int32_t index) const;
    const std::vector<QVWidget*>& childArray() const { return childArray_; }

    // Detaches the array from the tree operations and hands it out for
    // direct rearranging; beginChildUpdate mirrors again. The caller leaves
    // the array equal to the child list before calling it.
    std::vector<QVWidget*>& endChildUpdate();
    void beginChildUpdate(std::vector<QVWidget*>& array);

    // The array-based widget behind a widget whose mirror flag is set, or null.
    static QVWidgetArrayBased* mirrorOf(QVWidget* widget);
    static const QVWidgetArrayBased* mirrorOf(const QVWidget* widget);

private:
    std::vector<QVWidget*> childArray_;
};

} // namespace qv
