/*
 * Supplies the row engine with the item flag bits it tests, a row extent limit, the anchor modes,
 * and small helpers that cast and move rows.
 */
#pragma once
// Helpers shared by the virtual list's row engine files.
#include <cstdint>

#include "ui/lists/list_view_virtual.h"

namespace qv::virtual_list {

constexpr uint32_t kFlagSeparator = 0x02, kFlagDisabled = 0x20, kFlagHidden = 0x40;
constexpr int32_t kMaxRowExtent = 30000;
enum : int32_t { kAnchorTop = 0, kAnchorBottom = 1, kAnchorKeep = 2 };

inline QVVirtualListRow* asRow(QVWidget* w) {
    return static_cast<QVVirtualListRow*>(w);
}

inline void placeAt(QVWidget* row, int32_t y) {
    row->setRect({row->rect.x, y, row->rect.width, row->rect.height});
}

// Restores the saved value rather than false, so a nested guard leaves the flag set.
struct FlagGuard {
    bool& flag;
    bool saved;
    explicit FlagGuard(bool& f) : flag(f), saved(f) { flag = true; }
    ~FlagGuard() { flag = saved; }
};

} // namespace qv::virtual_list
