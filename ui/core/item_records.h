#pragma once
// Item records of the array-list sources: a string-list item and a menu
// item. Each record owns the list of its children (absent until the first
// child) and points at its parent record.
#include <cstdint>
#include <memory>

#include "base/function.h"
#include "base/immutable_string.h"
#include "base/pointer_list.h"
#include "base/text_id.h"
#include "base/variant.h"
#include "ui/core/item_check_kind.h"
#include "ui/core/item_source.h"

namespace qv {

// Flag-word accessors shared by the item records.
template <class Derived> struct ItemFlagAccess {
    void setFlag(uint32_t bit, bool on) {
        uint32_t& f = static_cast<Derived*>(this)->flags;
        f = on ? (f | bit) : (f & ~bit);
    }
    bool hasFlag(uint32_t bit) const { return (static_cast<const Derived*>(this)->flags & bit) != 0; }

    void setSelectable(bool on) { setFlag(kItemNotSelectable, !on); }
    bool isSelectable() const { return !hasFlag(kItemNotSelectable); }
    void setChecked(bool on) { setFlag(kItemChecked, on); }
    bool isChecked() const { return hasFlag(kItemChecked); }
    void setDisabled(bool on) { setFlag(kItemDisabled, on); }
    bool isDisabled() const { return hasFlag(kItemDisabled); }
    void setCheckKind(ItemCheckKind kind) {
        setFlag(kItemCheckBox | kItemRadio, false);
        if (kind == ItemCheckKind::Checkmark) setFlag(kItemCheckBox, true);
        if (kind == ItemCheckKind::Radio) setFlag(kItemCheckBox | kItemRadio, true);
    }
    ItemCheckKind getCheckKind() const {
        if (!hasFlag(kItemCheckBox)) return ItemCheckKind::None;
        return hasFlag(kItemRadio) ? ItemCheckKind::Radio : ItemCheckKind::Checkmark;
    }

protected:
    // The text "-" marks a separator.
    void markSeparatorFor(const jx::ImmutableString& text) { setFlag(kItemSeparator, text.sv() == "-"); }
};

// The tree part of an item record.
template <class ItemT> struct ArraySourceItem {
    std::unique_ptr<jx::ListAutoDeleteOf<ItemT>> children;
    ItemT* parent = nullptr;

    int32_t childCount() const { return children ? children->count() : 0; }
    ItemT* childAt(int32_t i) const { return children ? children->tryGet(i) : nullptr; }
};

struct StringItemData : ItemFlagAccess<StringItemData> {
    jx::ImmutableString text;
    jx::ImmutableString secondText;
    jx::Variant value;
    QVID id;
    QVID image;
    uint64_t userValue = 0;
    uint32_t flags = 0;

    void setText(const jx::ImmutableString& t) {
        text = t;
        markSeparatorFor(t);
    }
    const jx::ImmutableString& getText() const { return text; }
};

struct StringItem : StringItemData, ArraySourceItem<StringItem> {
    // A child source (a submenu); not owned.
    ItemSource* subSource = nullptr;

    StringItem() = default;
    explicit StringItem(const jx::ImmutableString& t) { setText(t); }
    // Only the text is set; every other field is empty, zero or null.
    void initFromText(const jx::ImmutableString& t) {
        static_cast<StringItemData&>(*this) = StringItemData{};
        subSource = nullptr;
        text = t;
    }
    ItemSource* childSource() const { return subSource; }
    // Copies the item's fields; the copy has no children and no parent.
    StringItem(const StringItem& other) : StringItemData(other), subSource(other.subSource) {}
    // Copies the fields; the item keeps its children and its parent.
    StringItem& operator=(const StringItem& other) {
        StringItemData::operator=(other);
        subSource = other.subSource;
        return *this;
    }
};

class MenuItemSource;

// One menu entry. The source owns it with its children and its action; a
// submenu source is owned elsewhere and outlives the items pointing at it.
// userValue is the packed shortcut key: the key code in the low 32 bits,
// the modifiers (Ctrl 1, Shift 2, Alt 4, Win 8) from bit 32 up.
struct MenuItem : ItemFlagAccess<MenuItem>, ArraySourceItem<MenuItem> {
    jx::ImmutableString text;
    QVID id;
    QVID image;
    MenuItemSource* submenu = nullptr;
    jx::ImmutableString shortcut;
    // Resource text of a custom row widget; empty for ordinary rows.
    jx::ImmutableString widgetName;
    uint64_t userValue = 0;
    uint32_t flags = 0;
    jx::Variant value;
    jx::Function<void()> action;

    MenuItem() = default;
    // The text "-" marks a separator.
    explicit MenuItem(const jx::ImmutableString& t) { setText(t); }
    MenuItem(const jx::ImmutableString& t, QVID itemId, uint32_t itemFlags)
        : text(t), id(itemId), flags(itemFlags) {}
    // Copies everything but the image, the widget text, the children and
    // the parent; the action is cloned.
    MenuItem(const MenuItem& other)
        : ItemFlagAccess<MenuItem>(other), ArraySourceItem<MenuItem>(), text(other.text), id(other.id),
          submenu(other.submenu), shortcut(other.shortcut), userValue(other.userValue), flags(other.flags),
          value(other.value), action(other.action) {}
    // The same fields; the item keeps its own image, widget text, children
    // and parent.
    MenuItem& operator=(const MenuItem& other) {
        if (this != &other) {
            text = other.text;
            id = other.id;
            submenu = other.submenu;
            shortcut = other.shortcut;
            userValue = other.userValue;
            flags = other.flags;
            value = other.value;
            action = other.action;
        }
        return *this;
    }

    MenuItem& initFromString(const jx::ImmutableString& t, uint32_t itemFlags) {
        text = t;
        flags = itemFlags;
        return *this;
    }
    MenuItem& initWithShortcut(const jx::ImmutableString& t, QVID itemId, const jx::ImmutableString& keys,
                               uint32_t itemFlags) {
        text = t, id = itemId, shortcut = keys, flags = itemFlags;
        return *this;
    }
    MenuItem& initWithData(const jx::ImmutableString& t, QVID itemId, uint64_t shortcutKey,
                           uint32_t itemFlags) {
        text = t, id = itemId, userValue = shortcutKey, flags = itemFlags;
        return *this;
    }
    MenuItem& initSubmenu(const jx::ImmutableString& t, MenuItemSource* source) {
        text = t;
        submenu = source;
        return *this;
    }
    static MenuItem* createSeparator() {
        return new MenuItem(jx::ImmutableString("-"), QVID(), kItemSeparator);
    }

    void setText(const jx::ImmutableString& t) {
        text = t;
        markSeparatorFor(t);
    }
    jx::ImmutableString getText() const { return text; }
    uint32_t shortcutKeyCode() const { return uint32_t(userValue & 0xFFFFFFFFu); }
    uint32_t shortcutModifiers() const { return uint32_t((userValue >> 32) & 0xFFu); }
    // The submenu's source (defined where MenuItemSource is complete).
    ItemSource* childSource() const;
};

} // namespace qv
