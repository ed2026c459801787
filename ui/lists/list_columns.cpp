#include "ui/lists/list_columns.h"

#include "base/logger.h"

namespace qv {

void ListColumnVector::growTo(size_t count) {
    const size_t old = columns_.size();
    if (count <= old) return;
    columns_.resize(count);
    for (size_t i = old; i < count; ++i) columns_[i].sizeOrWeight = adaptive_ ? 1.0 : 0.0;
}

bool ListColumnVector::accumulate(int32_t index, int32_t minWidth, int32_t prefWidth, int32_t maxWidth,
                                  uint32_t gravity) {
    if (index < 0 || index >= kMaxGrownColumns) {
        if (!overflowLogged_)
            jx::reportError("list box: a cell in column %d lies past the %d columns a list can have",
                            int(index), int(kMaxGrownColumns));
        overflowLogged_ = true;
        return false;
    }
    bool changed = false;
    if (size_t(index) >= columns_.size()) {
        growTo(size_t(index) + 1);
        changed = true;
    }
    ListColumn& c = columns_[size_t(index)];
    auto raise = [&changed](int32_t& field, int32_t value) {
        if (value > field) {
            field = value;
            changed = true;
        }
    };
    raise(c.minWidth, minWidth);
    raise(c.prefWidth, prefWidth);
    raise(c.maxWidth, maxWidth);
    const uint32_t bits = c.gravity | (gravity & 0xFu);
    if (bits != c.gravity) {
        c.gravity = bits;
        changed = true;
    }
    return changed;
}

void ListColumnVector::setDescriptions(std::span<const ColumnInfo> descriptions) {
    growTo(descriptions.size());
    for (size_t i = 0; i < descriptions.size(); ++i) descriptions[i].assign(columns_[i]);
}

} // namespace qv
