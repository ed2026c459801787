#pragma once
// One column of a list box, held by value in the list box's column vector:
// the solver's output (x, width, visible), the widths measured from the
// column's cells, the gravity of those cells, the weight or dragged width,
// the title and the column flag word (kColumnExpand, kColumnHidden,
// kColumnNoTextSelect of ui/core/item_source.h).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/immutable_string.h"
#include "ui/core/item_source.h"

namespace qv {

struct ListColumn {
    int32_t x = 0;
    int32_t width = 0;
    uint8_t visible = 1;
    int32_t minWidth = 0;
    int32_t prefWidth = 0;
    int32_t maxWidth = 10000; // only grows while cells are measured
    uint32_t gravity = 0;
    // With the fixed sizing the width the user dragged the column to (0:
    // none); with the adaptive sizing the column's weight.
    double sizeOrWeight = 1.0;
    jx::ImmutableString name;
    uint32_t flags = 0;

    // Default-constructs count records in raw storage starting at first.
    static void constructRange(ListColumn* first, size_t count) {
        std::uninitialized_value_construct_n(first, count);
    }

    void setName(const jx::ImmutableString& text) { name = text; }
    jx::ImmutableString getName() const { return name; }
    void setExpand(bool on) { setFlag(kColumnExpand, on); }
    bool isExpand() const { return (flags & kColumnExpand) != 0; }
    void setHidden(bool on) { setFlag(kColumnHidden, on); }
    bool isHidden() const { return (flags & kColumnHidden) != 0; }
    void setNoTextSelect(bool on) { setFlag(kColumnNoTextSelect, on); }
    bool isNoTextSelect() const { return (flags & kColumnNoTextSelect) != 0; }

private:
    void setFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
};

inline void ColumnInfo::assign(ListColumn& column) const {
    column.name = name;
    column.flags = flags;
}

} // namespace qv
