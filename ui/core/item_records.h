#pragma once
// Item records of the array-list sources: a string-list item and a menu
// item. Each record owns the list of its children (absent until the first
// child) and points at its parent record.
#include <cstdint>
#include <memory>

#include "base/immutable_string.h"
#include "base/pointer_list.h"
#include "base/text_id.h"
#include "base/variant.h"
#include "ui/core/item_source.h"
#include "ui/properties/enum_types.h" // ItemCheckKind (plain enumerations, no code)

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

struct MenuItem : ItemFlagAccess<MenuItem>, ArraySourceItem<MenuItem> {
    jx::ImmutableString text;
    QVID id;
    QVID image;
    jx::ImmutableString shortcut;
    jx::ImmutableString widgetName;
    uint32_t flags = 0;
    uint64_t userValue = 0;
    jx::Variant value;
    std::unique_ptr<ItemSource> submenuSource;

    MenuItem() = default;
    explicit MenuItem(const jx::ImmutableString& t) { setText(t); }
    MenuItem(const MenuItem& other)
        : ItemFlagAccess<MenuItem>(other), ArraySourceItem<MenuItem>(), text(other.text), id(other.id),
          image(other.image), shortcut(other.shortcut), widgetName(other.widgetName), flags(other.flags),
          userValue(other.userValue), value(other.value) {}
    // Copies the fields; the item keeps its children, its parent and its
    // submenu source.
    MenuItem& operator=(const MenuItem& other) {
        if (this != &other) {
            text = other.text;
            id = other.id;
            image = other.image;
            shortcut = other.shortcut;
            widgetName = other.widgetName;
            flags = other.flags;
            userValue = other.userValue;
            value = other.value;
        }
        return *this;
    }

    void setText(const jx::ImmutableString& t) {
        text = t;
        markSeparatorFor(t);
    }
    jx::ImmutableString getText() const { return text; }
    ItemSource* childSource() const { return submenuSource.get(); }
};

} // namespace qv
