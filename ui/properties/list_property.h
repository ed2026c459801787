#pragma once
// List properties: one accessor hands out the owner's list of records, for
// reading and writing alike; the context's index selects the record. Lists
// of records by value and owning pointer lists (item records and their
// children) are both served. The records' fields are sub-properties over
// Record&, edited in place, so nothing is written back. Plus the accessors item records share
// (text with its separator mark, check kind, flag bits).
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/pointer_list.h"
#include "ui/core/item_flags.h"
#include "ui/properties/property_detail.h"

namespace qv {

namespace property_access {

// How a list property counts, reaches and grows one list shape. Vector-like
// lists hold their records by value; jx::ListAutoDeleteOf and vectors of
// unique_ptr own their records through pointers; a unique_ptr slot of a
// ListAutoDeleteOf is the list of an item record, absent until its first
// element. at() answers null for an index the list does not have;
// appendDefault() answers the new default element, or null when the list
// cannot grow.
template <class L> struct ListShape {
    using Element = std::remove_cvref_t<decltype(std::declval<L&>()[0])>;
    static int32_t count(const L& l) { return static_cast<int32_t>(l.size()); }
    static Element* at(L& l, int32_t i) {
        if (i < 0 || static_cast<size_t>(i) >= static_cast<size_t>(l.size())) return nullptr;
        return &l[static_cast<size_t>(i)];
    }
    static Element* appendDefault(L& l) {
        l.emplace_back();
        return &l.back();
    }
};
template <class T> struct ListShape<jx::ListAutoDeleteOf<T>> {
    using Element = T;
    static int32_t count(const jx::ListAutoDeleteOf<T>& l) { return l.count(); }
    static T* at(jx::ListAutoDeleteOf<T>& l, int32_t i) { return l.tryGet(i); }
    static T* appendDefault(jx::ListAutoDeleteOf<T>& l) {
        auto item = std::make_unique<T>();
        if (!l.add(item.get())) return nullptr;
        return item.release();
    }
};
template <class T> struct ListShape<std::unique_ptr<jx::ListAutoDeleteOf<T>>> {
    using Element = T;
    static int32_t count(const std::unique_ptr<jx::ListAutoDeleteOf<T>>& l) { return l ? l->count() : 0; }
    static T* at(std::unique_ptr<jx::ListAutoDeleteOf<T>>& l, int32_t i) {
        return l ? l->tryGet(i) : nullptr;
    }
    static T* appendDefault(std::unique_ptr<jx::ListAutoDeleteOf<T>>& l) {
        if (!l) l = std::make_unique<jx::ListAutoDeleteOf<T>>();
        return ListShape<jx::ListAutoDeleteOf<T>>::appendDefault(*l);
    }
};
template <class T, class A> struct ListShape<std::vector<std::unique_ptr<T>, A>> {
    using Element = T;
    static int32_t count(const std::vector<std::unique_ptr<T>, A>& l) {
        return static_cast<int32_t>(l.size());
    }
    static T* at(std::vector<std::unique_ptr<T>, A>& l, int32_t i) {
        if (i < 0 || static_cast<size_t>(i) >= l.size()) return nullptr;
        return l[static_cast<size_t>(i)].get();
    }
    static T* appendDefault(std::vector<std::unique_ptr<T>, A>& l) {
        l.push_back(std::make_unique<T>());
        return l.back().get();
    }
};

// The list accessor: a function of the owner returning its list by
// reference, or by pointer when the owner may have none.
template <class F> struct ListGetter;
template <class L, class C> struct ListGetter<L& (*)(C*)> {
    using Owner = std::remove_const_t<C>;
    using List = L;
    using Element = typename ListShape<L>::Element;
    static L* get(L& (*f)(C*), Owner* o) { return o ? &f(o) : nullptr; }
};
template <class L, class C> struct ListGetter<L* (*)(C*)> {
    using Owner = std::remove_const_t<C>;
    using List = L;
    using Element = typename ListShape<L>::Element;
    static L* get(L* (*f)(C*), Owner* o) { return o ? f(o) : nullptr; }
};

} // namespace property_access

// ParentReturnT is void for a list of the context's object, or the record
// type (by reference) for a list inside a record (the children of an item).
// Elements are read as copies (item records copy without their children),
// edited in place through their sub-properties, and written whole by copy
// assignment (an item record keeps its place in the tree and its children).
template <class GetListFuncT, class ParentReturnT = void>
class ListPropertyT : public PropertyT<typename property_access::ListGetter<GetListFuncT>::Element> {
    // A list property is one of the detail properties to generic code.
    QVOBJECT_NAMED("QVOBJECT_TEMPLATE(PropertyDetailT<SetFuncT, GetFuncT, ParentReturnT>)",
                   PropertyT<typename property_access::ListGetter<GetListFuncT>::Element>)

    using LG = property_access::ListGetter<GetListFuncT>;
    using Shape = property_access::ListShape<typename LG::List>;
    using Owner = typename LG::Owner;
    using List = typename LG::List;
    using E = typename LG::Element;
    static constexpr bool kRecord = !std::is_void_v<ParentReturnT>;

public:
    // Takes over addItem. `owner` is the widget for a list of the context's
    // object, the record that holds the list for a list inside a record.
    using AppendItemHook = bool (*)(void* owner, const PropertyContext&);
    using ToVariantHook = bool (*)(const PropertyContext&, jx::Variant& out, bool display);
    using FromVariantHook = bool (*)(const PropertyContext&, const jx::Variant& in);

    ListPropertyT(const jx::ImmutableString& key, GetListFuncT getList, const char* ownerClassName = nullptr)
        : PropertyT<E>(key, false, true, false), getList_(getList) {
        this->setOwnerClassName(
            jx::ImmutableString(ownerClassName ? ownerClassName : property_access::ownerNameOf<Owner>()));
        this->setDisplayName(key);
        // An attribute always registers its element's sub-properties; a list
        // inside a record registers the nested vocabulary unless that
        // registration is already running on this thread (it then stays
        // empty and takes the enclosing list's sub-properties).
        if constexpr (!kRecord)
            registrationGuard<E>().runLocked([this] { SubPropertyRegistration<E>::run(*this); });
        else
            registrationGuard<E>().runOnce([this] { SubPropertyRegistration<E, Owner>::run(*this); });
    }

    void setAppendItemHook(AppendItemHook f) { appendItem_ = f; }
    void setListToVariantHook(ToVariantHook f) { toVariant_ = f; }
    void setListFromVariantHook(FromVariantHook f) { fromVariant_ = f; }
    AppendItemHook appendItemHook() const { return appendItem_; }

    // The element at the context's index, or null.
    E* elementAt(const PropertyContext& context) const { return elementOf(listOf(context), context.index); }

    std::optional<E> getValue(const PropertyContext& context, bool) const override {
        if (E* e = elementAt(context)) return std::optional<E>(std::in_place, *e);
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
        const List* list = listOf(context);
        return list ? Shape::count(*list) : 0;
    }
    // The hook when there is one; otherwise a default element appended
    // straight to the list (no notification, no parent link).
    bool appendListItem(const PropertyContext& context) const override {
        void* owner = nullptr;
        if constexpr (kRecord)
            owner = recordOf(context);
        else
            owner = context.widget;
        if (appendItem_) return owner && appendItem_(owner, context);
        List* list = listOf(context);
        return list && Shape::appendDefault(*list) != nullptr;
    }
    void* getSubValueAddress(void* enclosing, int32_t index, int32_t) const override {
        return elementOf(listIn(enclosing), index);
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
            List* list = listIn(enclosing);
            if (i > 1) {
                E* e = elementOf(list, path[i - 1].index);
                if (!e || !path[i - 2].property) return false;
                return path[i - 2].property->transferInParentValue(e, path, i - 1, op, argument);
            }
            PropertyContext at = path[0];
            at.subValue = enclosing;
            switch (op) {
            case kTransferCount:
                *static_cast<int32_t*>(argument) = list ? Shape::count(*list) : 0;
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
    // The object or record that holds the list, as the accessor takes it.
    List* listIn(void* enclosing) const {
        if (!enclosing) return nullptr;
        if constexpr (!kRecord)
            return LG::get(getList_, property_access::castOwner<Owner>(enclosing));
        else
            return LG::get(getList_, static_cast<Owner*>(enclosing));
    }
    // The record holding a nested list: the context's value address, else
    // the element the enclosing list property hands out in place.
    Owner* recordOf(const PropertyContext& context) const {
        if (context.subValue) return static_cast<Owner*>(context.subValue);
        const void* address = nullptr;
        if (context.parent && context.parent->getValueInto(context.parentContext(), &address, false, true))
            return static_cast<Owner*>(const_cast<void*>(address));
        return nullptr;
    }
    List* listOf(const PropertyContext& context) const {
        if constexpr (!kRecord)
            return listIn(context.widget);
        else
            return listIn(recordOf(context));
    }
    static E* elementOf(List* list, int32_t index) { return list ? Shape::at(*list, index) : nullptr; }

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
