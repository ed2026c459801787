#pragma once
// The flag word of an item (string items, menu items, any item source).
#include <cstdint>

namespace qv {

enum : uint32_t {
    kItemNotSelectable = 0x1,
    kItemSeparator = 0x2, // the item's text is "-"
    kItemChecked = 0x4,
    kItemCheckBox = 0x8,
    kItemRadio = 0x10, // with kItemCheckBox: a radio mark
    kItemDisabled = 0x20,
    kItemHidden = 0x40,
    kItemNoValueChange = 0x80,
    kItemFixedBit = 0x100, // cannot be changed: setItemFlags refuses it
    kItemSkipMask = 0x63,  // keyboard navigation passes over these
};

} // namespace qv
