#pragma once
// List properties: one accessor hands out the owner's list of records by
// reference, for reading and writing alike; the context's index selects the
// record. The records' fields are sub-properties over Record&, edited in
// place, so nothing is written back. Plus the accessors item records share
// (text with its separator mark, check kind, flag bits).
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "ui/core/item_flags.h"
#include "ui/properties/property_detail.h"

namespace qv {

namespace property_access {
template <class F> struct ListGetter;
template <class L, class C> struct ListGetter<L& (*)(C*)> {
    using Owner = std::remove_const_t<C>;
    using List = L;
    using Element = std::remove_cvref_t<decltype(std::declval<L&>()[0])>;
};
} // namespace property_access

// ParentReturnT is void for a list of the context's object, or the record
// type (by reference) for a list inside a record (a menu item's sub-menu).
template <class GetListFuncT, class ParentReturnT = void>
class ListPropertyT : public PropertyT<typename property_access::ListGetter<GetListFuncT>::Element> {
    using LG = property_access::ListGetter<GetListFuncT>;
    using Owner = typename LG::Owner;
    using E = typename LG::Element;
    static constexpr bool kRecord = !std::is_void_v<ParentReturnT>;

public:
    using AppendItemHook = bool (*)(void* widget, const PropertyContext&);
    using ToVariantHook = bool (*)(const PropertyContext&, jx::Variant& out, bool display);
    using FromVariantHook = bool (*)(const PropertyContext&, const jx::Variant& in);

    ListPropertyT(const jx::ImmutableString& key, GetListFuncT getList, const char* ownerClassName = nullptr)
        : PropertyT<E>(key, false, true, false), getList_(getList) {
        this->setOwnerClassName(
            jx::ImmutableString(ownerClassName ? ownerClassName : property_access::ownerNameOf<Owner>()));
        this->setDisplayName(key);
        registrationGuard<E>().runOnce([this] { SubPropertyRegistration<E>::run(*this); });
    }

    void setAppendItemHook(AppendItemHook f) { appendItem_ = f; }
    void setListToVariantHook(ToVariantHook f) { toVariant_ = f; }
    void setListFromVariantHook(FromVariantHook f) { fromVariant_ = f; }

    // The element at the context's index, or null.
    E* elementAt(const PropertyContext& context) const { return elementOf(listOf(context), context.index); }

    std::optional<E> getValue(const PropertyContext& context, bool) const override {
        if (E* e = elementAt(context)) return *e;
        return std::nullopt;
    }
    void setValue(const PropertyContext& context, const E& value) const override {
        if (E* e = elementAt(context); e && e != &value) *e = value;
    }
    // By reference the element's address, else a copy of the element, like
    // every other compound, so a caller never finds an address where it
    // expects a record.
    bool getValueInto(const PropertyContext& context, void* storage, bool, bool byReference) const override {
        E* e = elementAt(context);
        if (!e) return false;
        if (byReference)
            *static_cast<const void**>(storage) = e;
        else
            *static_cast<E*>(storage) = *e;
        return true;
    }
    void setValueFrom(const PropertyContext& context, const void* value) const override {
        setValue(context, *static_cast<const E*>(value));
    }
    int32_t getElementCount(const PropertyContext& context) const override {
        const typename LG::List* list = listOf(context);
        return list ? static_cast<int32_t>(list->size()) : 0;
    }
    bool appendListItem(const PropertyContext& context) const override {
        if (appendItem_) return appendItem_(context.widget, context);
        typename LG::List* list = listOf(context);
        if (!list) return false;
        list->push_back(E{});
        return true;
    }
    void* getSubValueAddress(void* enclosing, int32_t index, int32_t) const override {
        if (!enclosing) return nullptr;
        return elementOf(&getList_(static_cast<Owner*>(enclosing)), index);
    }

    bool transferAlongPath(const PropertyContext& context, const PropertyContext* path, int32_t n, int32_t op,
                           void* argument) const override {
        if (n <= 0 || !path || !path[n - 1].property) return false;
        E* e = elementAt(context);
        if (!e) return false;
        return path[n - 1].property->transferInParentValue(e, path, n, op, argument);
    }

    bool transferInParentValue(void* enclosing, const PropertyContext* path, int32_t i, int32_t op,
                               void* argument) const override {
        if constexpr (!kRecord) {
            return false;
        } else {
            if (!enclosing || i <= 0 || !path) return false;
            typename LG::List& list = getList_(static_cast<Owner*>(enclosing));
            if (i > 1) {
                E* e = elementOf(&list, path[i - 1].index);
                if (!e || !path[i - 2].property) return false;
                return path[i - 2].property->transferInParentValue(e, path, i - 1, op, argument);
            }
            PropertyContext at = path[0];
            at.subValue = enclosing;
            switch (op) {
            case kTransferCount:
                *static_cast<int32_t*>(argument) = static_cast<int32_t>(list.size());
                return true;
            case kTransferToVariant:
                return toVariant_ && toVariant_(at, *static_cast<jx::Variant*>(argument), false);
            case kTransferFromVariant:
                return fromVariant_ && fromVariant_(at, *static_cast<const jx::Variant*>(argument));
            default:
                return false;
            }
        }
    }

protected:
    std::optional<E> readRaw(const PropertyContext& context) const override {
        return getValue(context, false);
    }

private:
    typename LG::List* listOf(const PropertyContext& context) const {
        if constexpr (!kRecord) {
            Owner* o = property_access::castOwner<Owner>(context.widget);
            return o ? &getList_(o) : nullptr;
        } else {
            void* record = context.subValue;
            const void* address = nullptr;
            if (!record && context.parent &&
                context.parent->getValueInto(context.parentContext(), &address, false, true))
                record = const_cast<void*>(address);
            return record ? &getList_(static_cast<Owner*>(record)) : nullptr;
        }
    }
    static E* elementOf(typename LG::List* list, int32_t index) {
        if (!list || index < 0 || static_cast<size_t>(index) >= static_cast<size_t>(list->size()))
            return nullptr;
        return &(*list)[static_cast<size_t>(index)];
    }

    GetListFuncT getList_;
    AppendItemHook appendItem_ = nullptr;
    ToVariantHook toVariant_ = nullptr;
    FromVariantHook fromVariant_ = nullptr;
};

template <class ParentReturnT = void, class GetListFuncT>
ListPropertyT<GetListFuncT, ParentReturnT>* newListProperty(const char* key, GetListFuncT getList,
                                                            const char* ownerClassName = nullptr) {
    return new ListPropertyT<GetListFuncT, ParentReturnT>(jx::ImmutableString(key), getList, ownerClassName);
}

// ---- item record accessors ----
// Item flag bits of string and menu items: ui/core/item_flags.h.

// For records with `text` (jx::ImmutableString) and `flags` (an unsigned word).
template <class Item> void setItemText(Item* item, const jx::ImmutableString& text) {
    item->text = text;
    const bool separator = text.length() == 1 && text.view()[0] == '-';
    item->flags =
        separator ? (item->flags | kItemSeparator) : (item->flags & ~decltype(item->flags)(kItemSeparator));
}
template <class Item> jx::ImmutableString getItemText(Item* item) {
    return item->text;
}
template <class Item> void setItemFlag(Item* item, uint32_t bit, bool on) {
    item->flags = on ? (item->flags | bit) : (item->flags & ~decltype(item->flags)(bit));
}
template <class Item> void setItemChecked(Item* item, bool on) {
    setItemFlag(item, kItemChecked, on);
}
template <class Item> bool isItemChecked(Item* item) {
    return (item->flags & kItemChecked) != 0;
}
template <class Item> void setItemDisabled(Item* item, bool on) {
    setItemFlag(item, kItemDisabled, on);
}
template <class Item> bool isItemDisabled(Item* item) {
    return (item->flags & kItemDisabled) != 0;
}
// Stored inverted: the bit marks an item that cannot be selected.
template <class Item> void setItemSelectable(Item* item, bool on) {
    setItemFlag(item, kItemNotSelectable, !on);
}
template <class Item> bool isItemSelectable(Item* item) {
    return (item->flags & kItemNotSelectable) == 0;
}
template <class Item> void setItemCheckKind(Item* item, ItemCheckKind kind) {
    setItemFlag(item, kItemCheckBox | kItemRadio, false);
    if (kind == ItemCheckKind::Checkmark) setItemFlag(item, kItemCheckBox, true);
    if (kind == ItemCheckKind::Radio) setItemFlag(item, kItemCheckBox | kItemRadio, true);
}
template <class Item> ItemCheckKind getItemCheckKind(Item* item) {
    if (!(item->flags & kItemCheckBox)) return ItemCheckKind::None;
    return (item->flags & kItemRadio) ? ItemCheckKind::Radio : ItemCheckKind::Checkmark;
}

} // namespace qv
