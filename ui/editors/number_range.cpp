// The range pair: its ordering rule, its range and its reader.
#include "ui/editors/number_range.h"

#include <algorithm>

#include "base/node_tree.h"
#include "ui/creation/widgets_reader.h"

namespace qv {

// A new pair spans 0 to 100. Both fields are members that are inserted by address, so the pair
// owns them and its destructor takes them out again.
template <class V> QVNumberEditRangeT<V>::QVNumberEditRangeT() : QVBoxLayout(kAxisX) {
    lowerEdit.setValueChecked(V(0), false, false);
    upperEdit.setValueChecked(V(100), false, false);
    insertChild(&lowerEdit, 0, nullptr, 0);
    insertChild(&upperEdit, 0, nullptr, 0);
    flags2 &= ~uint32_t(kSubclassOption);
    setDistribution(4);
}

// The members are destroyed before the base layout, so both fields leave the child list first;
// otherwise the base would be left with children that no longer exist.
template <class V> QVNumberEditRangeT<V>::~QVNumberEditRangeT() {
    removeChild(&upperEdit, 0);
    removeChild(&lowerEdit, 0);
}

template <class V> void QVNumberEditRangeT<V>::sendChanged() {
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
}

// Only the minimum is corrected: {8, 3} gives 3 and 3, not 3 to 8. A range equal to the present
// one returns early and sends nothing.
template <class V> void QVNumberEditRangeT<V>::setRange(const Range& r) {
    const V lower = std::min(r.min, r.max), upper = r.max;
    if (lowerEdit.getNumber() == lower && upperEdit.getNumber() == upper) return;
    {
        WidgetBatchScope batch(this);
        lowerEdit.setValueChecked(lower, false, false);
        upperEdit.setValueChecked(upper, false, false);
    }
    sendChanged();
}

template <class V> void QVNumberEditRangeT<V>::setFormatStr(const jx::ImmutableString& format) {
    lowerEdit.setFormatStr(format);
    upperEdit.setFormatStr(format);
}

template <class V> bool QVNumberEditRangeT<V>::onEvent(WidgetEvent& e) {
    const bool fromField = e.target == &lowerEdit || e.target == &upperEdit;
    if (e.type != kEventChanged || !fromField) return QVBoxLayout::onEvent(e);
    // The field that was just changed wins and pushes the other along: with 30 to 50, raising the
    // lower field to 70 gives 70 to 70, and dropping the upper one to 20 gives 20 to 20.
    if (upperEdit.getNumber() < lowerEdit.getNumber()) {
        WidgetBatchScope batch(this);
        if (e.target == &lowerEdit)
            upperEdit.setValueChecked(lowerEdit.getNumber(), false, false);
        else
            lowerEdit.setValueChecked(upperEdit.getNumber(), false, false);
    }
    sendChanged();
    return true;
}

template <class V> void QVNumberEditRangeT<V>::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode* node = info->node;
    jx::Logger& logger = *info->logger;
    const jx::ImmutableString format = node->readString("format-str", logger);
    if (!format.empty()) setFormatStr(format);
    // The present range supplies the defaults, so on a new pair a node with only "min 20" gives 20
    // to 100.
    if (QVNode* r = node->getNodeByPath("range")) {
        const Range now = range();
        if constexpr (std::is_same_v<V, double>)
            setRange({r->readDouble("min", now.min, logger), r->readDouble("max", now.max, logger)});
        else
            setRange({r->readInt("min", now.min, logger), r->readInt("max", now.max, logger)});
    }
    // The box layout's own attributes are not read for the pair.
    QVWidget::onInflate(info);
}

template class QVNumberEditRangeT<int32_t>;
template class QVNumberEditRangeT<double>;

} // namespace qv
