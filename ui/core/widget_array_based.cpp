/*
 * Keeps child pointers in a vector, so a lookup by index is a bounds-checked array read. The
 * kArrayBased flag gates mirrorOf, which answers null while it is clear: between endChildUpdate
 * and beginChildUpdate, and during destruction. The vector doesn't own the children.
 */
#include "ui/core/widget_array_based.h"

#include <algorithm>

namespace qv {

QVWidgetArrayBased::QVWidgetArrayBased() {
    flags2 |= kArrayBased;
}

QVWidgetArrayBased::~QVWidgetArrayBased() {
    // The children go in the base destructor; they must not touch the array.
    flags2 &= ~kArrayBased;
    childArray_.clear();
}

void QVWidgetArrayBased::insertIntoChildArray(QVWidget* child, int32_t position, QVWidget* reference) {
    if (!reference) {
        if (position == 0)
            childArray_.push_back(child);
        else
            childArray_.insert(childArray_.begin(), child);
        return;
    }
    auto it = std::find(childArray_.begin(), childArray_.end(), reference);
    if (it == childArray_.end()) {
        childArray_.push_back(child);
        return;
    }
    // With [a, b] and reference a, inserting c gives [c, a, b] for position 0 and [a, c, b] for
    // any other.
    childArray_.insert(position == 0 ? it : it + 1, child);
}

void QVWidgetArrayBased::removeFromChildArray(QVWidget* child) {
    if (childArray_.empty()) return;
    // Checking the back first spares the linear search when children are removed last to first.
    if (childArray_.back() == child) {
        childArray_.pop_back();
        return;
    }
    auto it = std::find(childArray_.begin(), childArray_.end(), child);
    if (it != childArray_.end()) childArray_.erase(it);
}

int32_t QVWidgetArrayBased::indexOfChild(const QVWidget* child) const {
    for (size_t i = 0; i < childArray_.size(); ++i)
        if (childArray_[i] == child) return int32_t(i);
    return -1;
}

QVWidget* QVWidgetArrayBased::getChildAt(int32_t index) const {
    if (index < 0 || size_t(index) >= childArray_.size()) return nullptr;
    return childArray_[size_t(index)];
}

std::vector<QVWidget*>& QVWidgetArrayBased::endChildUpdate() {
    flags2 &= ~kArrayBased;
    return childArray_;
}

// The argument is ignored and nothing is copied back, so edits must go through the reference that
// endChildUpdate returned.
void QVWidgetArrayBased::beginChildUpdate(std::vector<QVWidget*>&) {
    flags2 |= kArrayBased;
}

QVWidgetArrayBased* QVWidgetArrayBased::mirrorOf(QVWidget* widget) {
    if (!widget || !(widget->flags2 & kArrayBased)) return nullptr;
    return widget->isOfTypeId(staticTypeId()) ? static_cast<QVWidgetArrayBased*>(widget) : nullptr;
}

const QVWidgetArrayBased* QVWidgetArrayBased::mirrorOf(const QVWidget* widget) {
    return mirrorOf(const_cast<QVWidget*>(widget));
}

} // namespace qv
