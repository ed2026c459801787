#pragma once
// The cells of menu rows: the check mark or icon, the text, the shortcut
// (free text, or one chip per part of the packed shortcut key) and the
// submenu arrow, the separator row and a custom row inflated from the
// item's widget text; and the text of keyboard shortcuts.
#include <cstdint>
#include <vector>

#include "base/immutable_string.h"
#include "ui/core/item_source_array_list.h"

namespace qv {

// The names of a packed shortcut key's parts: the modifiers in the order
// Ctrl, Alt, Shift, Win, then the key's name; nothing for key code 0.
// The glyph form uses the symbols of the keys.
void formatShortcutLabel(uint64_t shortcutKey, std::vector<jx::ImmutableString>& out, bool glyphs);

QVWidget* makeMenuCheckCell(const MenuItem& item, QVWidget* reuse);
QVWidget* makeMenuTextCell(const MenuItem& item, QVWidget* reuse);
QVWidget* makeMenuShortcutCell(const MenuItem& item, QVWidget* reuse);
QVWidget* makeMenuArrowCell(const MenuItem& item, QVWidget* reuse);
QVWidget* makeMenuSeparatorRow(QVWidget* reuse);
QVWidget* makeMenuCustomRow(const MenuItem& item, QVWidget* reuse);

// Makes these the menu item source's cell makers.
void installMenuCellMakers();

} // namespace qv
