#pragma once
// QVNumberEditRangeT: a range of numbers edited by two number fields side
// by side, the lower value kept at or below the upper one. Every change of
// either field gives exactly one plain Changed event from the pair.
#include "base/range.h"
#include "ui/core/box_layout.h"
#include "ui/editors/number_edit.h"

namespace qv {

template <class ValueT> class QVNumberEditRangeT : public QVBoxLayout {
    QVOBJECT_NAMED("QVNumberEditRangeT<ValueT>", QVBoxLayout)

public:
    using Range = jx::RangeT<ValueT>;

    QVNumberEditRangeT();
    ~QVNumberEditRangeT() override;

    bool onEvent(WidgetEvent& event) override;
    void onInflate(const ResourceNode* node) override;

    // The lower field takes the smaller number, the upper one the maximum.
    void setRange(const Range& range);
    Range range() const { return {lowerEdit.getNumber(), upperEdit.getNumber()}; }
    void setFormatStr(const jx::ImmutableString& format);
    jx::ImmutableString getFormatStr() const { return lowerEdit.getFormatStr(); }

    QVNumberEditT<ValueT> lowerEdit;
    QVNumberEditT<ValueT> upperEdit;

private:
    void sendChanged();
};

extern template class QVNumberEditRangeT<int32_t>;
extern template class QVNumberEditRangeT<double>;

class QVNumberEditRangeInt : public QVNumberEditRangeT<int32_t> {
    QVOBJECT(QVNumberEditRangeInt, QVNumberEditRangeT<int32_t>)

public:
    PropertyTable* getProperties() override;
};

class QVNumberEditRangeFloat : public QVNumberEditRangeT<double> {
    QVOBJECT(QVNumberEditRangeFloat, QVNumberEditRangeT<double>)

public:
    PropertyTable* getProperties() override;
};

} // namespace qv
