#pragma once
// The property template family: PropertyMappedT (the type generic code
// handles the value in), EnumPropertyBase and FlagsPropertyBase (the
// enumeration information of enumeration kinds), PropertyT (default value
// and number limits of one value type) and PropertyDetailT (the accessors
// that reach the value on an owner object), plus PropertyVirtualEnum, whose
// choices come from a provider.
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/color.h"
#include "base/file_path.h"
#include "base/immutable_string.h"
#include "base/text_id.h"
#include "base/variant.h"
#include "ui/core/widget.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/enum_text.h"
#include "ui/properties/property_base.h"
#include "ui/properties/value_forms.h"

namespace qv {

// ---- value type traits ----

template <class V> struct PropertyValueTraits {
    static constexpr bool kIsEnum = std::is_enum_v<V>;
    static constexpr bool kIsNumber = std::is_arithmetic_v<V> && !std::is_same_v<V, bool>;
    static constexpr bool kIsCompound = !std::is_arithmetic_v<V> && !std::is_enum_v<V> &&
                                        !std::is_same_v<V, jx::ImmutableString> && !std::is_same_v<V, QVID> &&
                                        !std::is_same_v<V, jx::Color>;
};

template <class V, class = void> struct MappedTypeOf { using type = void; };
template <> struct MappedTypeOf<bool> { using type = bool; };
template <> struct MappedTypeOf<int32_t> { using type = int32_t; };
template <> struct MappedTypeOf<uint8_t> { using type = int32_t; };
template <> struct MappedTypeOf<int16_t> { using type = int32_t; };
template <> struct MappedTypeOf<float> { using type = double; };
template <> struct MappedTypeOf<double> { using type = double; };
template <> struct MappedTypeOf<jx::ImmutableString> { using type = jx::ImmutableString; };
template <> struct MappedTypeOf<QVID> { using type = QVID; };
template <> struct MappedTypeOf<jx::Color> { using type = jx::Color; };
template <class V> struct MappedTypeOf<V, std::enable_if_t<std::is_enum_v<V>>> { using type = int64_t; };

template <class V> constexpr int32_t propertyKindOf() {
    if constexpr (std::is_enum_v<V>)
        return EnumNames<V>::kIsFlags ? kPropertyFlags : kPropertyEnum;
    else if constexpr (std::is_same_v<V, bool>)
        return kPropertyBool;
    else if constexpr (std::is_floating_point_v<V>)
        return kPropertyFloat;
    else if constexpr (std::is_integral_v<V>)
        return kPropertyInt;
    else if constexpr (std::is_same_v<V, jx::ImmutableString>)
        return kPropertyString;
    else if constexpr (std::is_same_v<V, QVID>)
        return kPropertyId;
    else if constexpr (std::is_same_v<V, jx::Color>)
        return kPropertyColor;
    else
        return kPropertyMulti;
}

// Number limits of one value type; the mapped form widens each field.
template <class T> struct NumberLimits {
    std::optional<T> min;
    std::optional<T> max;
    std::optional<std::pair<T, T>> dragRange;
    std::optional<uint8_t> digits;
};
template <class M> using MappedLimits = NumberLimits<M>;

// Digit counts as property tables give them: empty when absent or negative,
// else at most 255.
struct OptionalU8 {
    static std::optional<uint8_t> fromOptionalInt(std::optional<int32_t> v) {
        if (!v || *v < 0) return std::nullopt;
        return static_cast<uint8_t>(*v > 255 ? 255 : *v);
    }
};

// ---- the layers ----

template <class MappedT> class PropertyMappedT : public PropertyBase {
    QVOBJECT_NAMED("QVOBJECT_TEMPLATE(PropertyMappedT<MappedT>)", PropertyBase)

public:
    using PropertyBase::PropertyBase;

    virtual std::optional<MappedT> getMappedValue(const PropertyContext& context, bool display) const = 0;
    virtual void setMappedValue(const PropertyContext& context, const MappedT& value) const = 0;
    virtual std::optional<MappedT> getDefaultValue() const = 0;
    virtual MappedLimits<MappedT> getLimits() const = 0;
};

class EnumPropertyBase : public PropertyMappedT<int64_t> {
    QVOBJECT(EnumPropertyBase, PropertyMappedT<int64_t>)

public:
    using PropertyMappedT<int64_t>::PropertyMappedT;
    const VirtualEnumInfoI* enumInfo() const { return enumInfo_; }

protected:
    const VirtualEnumInfoI* enumInfo_ = nullptr;
};

class FlagsPropertyBase : public EnumPropertyBase {
    QVOBJECT(FlagsPropertyBase, EnumPropertyBase)

public:
    using EnumPropertyBase::EnumPropertyBase;
};

template <class V>
using PropertyLayerOf =
    std::conditional_t<PropertyValueTraits<V>::kIsCompound, MultiPropertyBase,
                       std::conditional_t<std::is_enum_v<V>,
                                          std::conditional_t<propertyKindOf<V>() == kPropertyFlags,
                                                             FlagsPropertyBase, EnumPropertyBase>,
                                          PropertyMappedT<typename MappedTypeOf<V>::type>>>;

// Sub-properties a compound value type registers on each compound property
// built over it; specialised next to the value type.
// Within names the record that holds the compound (void for an attribute of
// an object): a record type may give the compounds it holds their own
// sub-properties; without such a specialisation the value type's own
// registration serves.
template <class V, class Within = void> struct SubPropertyRegistration {
    static void run(MultiPropertyBase& owner) {
        if constexpr (!std::is_void_v<Within>) SubPropertyRegistration<V, void>::run(owner);
    }
};

namespace property_detail {
// Value text and Variant forms the family shares (property_detail.cpp).
void enumText(const VirtualEnumInfoI& info, int64_t value, jx::ImmutableString& out);
// A string naming a row (flag sets: words, at least one naming a row, or
// the empty text for the empty set); false for anything else.
bool parseEnumVariant(const VirtualEnumInfoI& info, const jx::Variant& in, int64_t& out);
} // namespace property_detail

// What depends on the stored value type: the default, the number limits,
// the enumeration information and, for scalars, the mapped operations.
// (No identity of its own: the chain shows PropertyT next.)
template <class V, bool Compound = PropertyValueTraits<V>::kIsCompound> class PropertyValueLayer;

// A compound value type that takes a Variant as a whole specialises this:
// convert changes the current value (or the default record) and answers
// whether the Variant was taken.
template <class V> struct CompoundFromVariant {
    static constexpr bool kDefined = false;
    static bool convert(const jx::Variant&, V&) { return false; }
};

template <class V> class PropertyValueLayer<V, true> : public MultiPropertyBase {
public:
    using MultiPropertyBase::MultiPropertyBase;

    virtual std::optional<V> getValue(const PropertyContext& context, bool display) const = 0;
    virtual void setValue(const PropertyContext& context, const V& value) const = 0;

    // Compounds have no text of their own: their parts are reached through
    // their sub-properties.
    void getValueText(const PropertyContext&, jx::ImmutableString& out, bool) const override {
        out.clearForReuse();
    }
    void getValueVariant(const PropertyContext&, jx::Variant& out, bool) const override { out.clear(); }
    bool setValueVariant(const PropertyContext& context, const jx::Variant& in) const override {
        if constexpr (CompoundFromVariant<V>::kDefined) {
            V v = getValue(context, false).value_or(V{});
            if (!CompoundFromVariant<V>::convert(in, v)) return false;
            setValue(context, v);
            return true;
        } else {
            (void)context;
            (void)in;
            return false;
        }
    }

protected:
    virtual std::optional<V> readRaw(const PropertyContext& context) const = 0;
};

template <class V> class PropertyValueLayer<V, false> : public PropertyLayerOf<V> {
public:
    using Layer = PropertyLayerOf<V>;
    using MappedT = typename MappedTypeOf<V>::type;
    static constexpr bool kNumber = PropertyValueTraits<V>::kIsNumber;
    static constexpr bool kTextForm =
        std::is_enum_v<V> || std::is_same_v<V, bool> || std::is_same_v<V, jx::ImmutableString>;

    PropertyValueLayer(const jx::ImmutableString& key, int32_t kind, bool childLayout, bool list,
                       bool optional)
        : Layer(key, kind, childLayout, list, optional) {
        if constexpr (std::is_enum_v<V>) this->enumInfo_ = &info_;
    }

    virtual std::optional<V> getValue(const PropertyContext& context, bool display) const = 0;
    virtual void setValue(const PropertyContext& context, const V& value) const = 0;

    // ---- declaration ----
    void setDefaultValue(const V& value) { default_ = value; }
    void clearDefaultValue() { default_.reset(); }
    const std::optional<V>& defaultValue() const { return default_; }
    NumberLimits<V>& limits() { return limits_; }
    const NumberLimits<V>& limits() const { return limits_; }
    // Above 255 becomes 255; a negative or absent count leaves the digits absent.
    void setDigits(std::optional<int32_t> digits) { limits_.digits = OptionalU8::fromOptionalInt(digits); }

    // ---- the mapped layer ----
    std::optional<MappedT> getMappedValue(const PropertyContext& context, bool display) const override {
        const std::optional<V> v = getValue(context, display);
        if (!v) return std::nullopt;
        return widen(*v);
    }
    void setMappedValue(const PropertyContext& context, const MappedT& value) const override {
        setValue(context, narrow(value));
    }
    std::optional<MappedT> getDefaultValue() const override {
        if (!default_) return std::nullopt;
        return widen(*default_);
    }
    MappedLimits<MappedT> getLimits() const override {
        MappedLimits<MappedT> out;
        if constexpr (kNumber) {
            if (limits_.min) out.min = widen(*limits_.min);
            if (limits_.max) out.max = widen(*limits_.max);
            if (limits_.dragRange)
                out.dragRange = std::pair<MappedT, MappedT>{widen(limits_.dragRange->first),
                                                            widen(limits_.dragRange->second)};
            out.digits = limits_.digits;
        }
        return out;
    }

    // ---- text and Variant forms ----
    void getValueText(const PropertyContext& context, jx::ImmutableString& out, bool display) const override {
        const std::optional<V> v = getValue(context, display);
        if (!v) {
            out.clearForReuse();
            return;
        }
        if constexpr (std::is_enum_v<V>)
            property_detail::enumText(info_, widen(*v), out);
        else
            valueToText(*v, out);
    }
    void getValueVariant(const PropertyContext& context, jx::Variant& out, bool display) const override {
        out.clear();
        const std::optional<V> v = getValue(context, display);
        if (!v) return;
        if constexpr (std::is_enum_v<V>)
            enumTextToVariant(info_, widen(*v), out);
        else
            valueToVariant(*v, out);
    }
    bool setValueVariant(const PropertyContext& context, const jx::Variant& in) const override {
        V v{};
        if (!variantToStored(in, v, [&] { return getValue(context, false); })) return false;
        setValue(context, v);
        return true;
    }

    // The Variant converted to the stored type; false when it is refused.
    // Enumerations take a name of a row, flag sets words of which at least
    // one names a row; the empty text keeps a flag set's current value (as
    // `current` answers it; 0 for no value).
    template <class Current> bool variantToStored(const jx::Variant& in, V& out, Current&& current) const {
        if constexpr (std::is_enum_v<V>) {
            if (info_.isFlags() && in.type() == jx::kVariantString && in.stringRef().view().length() == 0) {
                const std::optional<V> now = current();
                out = now ? *now : narrow(0);
                return true;
            }
            int64_t m = 0;
            if (!property_detail::parseEnumVariant(info_, in, m)) return false;
            out = narrow(m);
            return true;
        } else {
            return variantToValue(in, out);
        }
    }

protected:
    // The owner's value without the default comparison.
    virtual std::optional<V> readRaw(const PropertyContext& context) const = 0;

    // An equal default makes a value absent.
    std::optional<V> omitDefault(std::optional<V> v) const {
        if (v && default_ && *v == *default_) return std::nullopt;
        return v;
    }

    static MappedT widen(const V& v) {
        if constexpr (std::is_enum_v<V>)
            return static_cast<int64_t>(static_cast<typename EnumNames<V>::Storage>(v));
        else
            return static_cast<MappedT>(v);
    }
    static V narrow(const MappedT& m) {
        if constexpr (std::is_enum_v<V>)
            return static_cast<V>(static_cast<typename EnumNames<V>::Storage>(m));
        else
            return static_cast<V>(m);
    }

private:
    struct NoLimits {};
    struct NoInfo {};
    std::optional<V> default_;
    [[no_unique_address]] std::conditional_t<kNumber, NumberLimits<V>, NoLimits> limits_{};
    [[no_unique_address]] std::conditional_t<std::is_enum_v<V>, VirtualEnumInfoT<V>, NoInfo> info_{};
};

template <class V> class PropertyT : public PropertyValueLayer<V> {
    QVOBJECT(QVOBJECT_TEMPLATE(PropertyT<ValueT>), PropertyValueLayer<V>)

public:
    using ValueType = V;
    static constexpr bool kCompound = PropertyValueTraits<V>::kIsCompound;

    PropertyT(const jx::ImmutableString& key, bool childLayout, bool list, bool optional)
        : PropertyValueLayer<V>(key, propertyKindOf<V>(), childLayout, list, optional) {}

    bool isDefaultValue(const PropertyContext& context) const override {
        return !this->getValue(context, false);
    }
    int32_t getElementCount(const PropertyContext&) const override { return 1; }
    bool appendListItem(const PropertyContext&) const override { return false; }
    void commitValue(const PropertyContext&) const override {}
    bool transferAlongPath(const PropertyContext&, const PropertyContext*, int32_t, int32_t,
                           void*) const override {
        return false;
    }
    bool transferInParentValue(void*, const PropertyContext*, int32_t, int32_t, void*) const override {
        return false;
    }
    void* getSubValueAddress(void*, int32_t, int32_t) const override { return nullptr; }
};

// ---- accessor shapes ----

namespace property_access {

enum Shape : int32_t { kMember, kStatic, kChildLayout, kDataMember };

template <class F> struct Getter;
template <class R, class C> struct Getter<R (C::*)() const> {
    static constexpr Shape kShape = kMember;
    using Owner = C;
    using Layout = void;
    using Return = R;
};
template <class R, class C> struct Getter<R (C::*)()> : Getter<R (C::*)() const> {};
template <class R, class C> struct Getter<R (*)(C*)> {
    static constexpr Shape kShape = kStatic;
    using Owner = std::remove_const_t<C>;
    using Layout = void;
    using Return = R;
};
template <class R, class C, class L> struct Getter<R (*)(C*, L*)> {
    static constexpr Shape kShape = kChildLayout;
    using Owner = std::remove_const_t<C>;
    using Layout = std::remove_const_t<L>;
    using Return = R;
};
template <class T, class C>
requires(!std::is_function_v<T>) struct Getter<T C::*> {
    static constexpr Shape kShape = kDataMember;
    using Owner = C;
    using Layout = void;
    using Return = T&;
};

template <class F> struct Setter;
template <class R, class C, class A> struct Setter<R (C::*)(A)> {
    static constexpr Shape kShape = kMember;
    using Arg = A;
};
template <class R, class C, class A> struct Setter<R (*)(C*, A)> {
    static constexpr Shape kShape = kStatic;
    using Arg = A;
};
template <class R, class C, class L, class A> struct Setter<R (*)(C*, L*, A)> {
    static constexpr Shape kShape = kChildLayout;
    using Arg = A;
};
template <class T, class C>
requires(!std::is_function_v<T>) struct Setter<T C::*> {
    static constexpr Shape kShape = kDataMember;
    using Arg = const T&;
};

template <class T> struct Optional : std::false_type { using type = T; };
template <class T> struct Optional<std::optional<T>> : std::true_type { using type = T; };

// What a getter's return type says about the value.
template <class R> struct ReturnOf {
    using Bare = std::remove_cvref_t<R>;
    static constexpr bool kPointer = std::is_pointer_v<Bare>;
    static constexpr bool kReference = std::is_reference_v<R>;
    using Unpointed = std::remove_cv_t<std::remove_pointer_t<Bare>>;
    static constexpr bool kOptional = Optional<Unpointed>::value;
    using Value = typename Optional<Unpointed>::type;
};

template <class C> C* castOwner(void* p) {
    if constexpr (std::is_base_of_v<QVWidget, C>)
        return static_cast<C*>(static_cast<QVWidget*>(p));
    else
        return static_cast<C*>(p);
}

template <class C> const char* ownerNameOf() {
    if constexpr (requires { C::staticClassName(); })
        return C::staticClassName();
    else
        return "";
}

} // namespace property_access

// A property bound to accessors of its owner. ParentReturnT is void for an
// attribute of the context's object; for a field of a compound value it says
// how the enclosing property hands out the record: as a reference
// (Record&), a constant reference (const Record&) or a copy (Record).
template <class SetFuncT, class GetFuncT, class ParentReturnT = void>
class PropertyDetailT
    : public PropertyT<
          typename property_access::ReturnOf<typename property_access::Getter<GetFuncT>::Return>::Value> {
    QVOBJECT_NAMED(
        "QVOBJECT_TEMPLATE(PropertyDetailT<SetFuncT, GetFuncT, ParentReturnT>)",
        PropertyT<
            typename property_access::ReturnOf<typename property_access::Getter<GetFuncT>::Return>::Value>)

    using G = property_access::Getter<GetFuncT>;
    using S = property_access::Setter<SetFuncT>;
    using Ret = property_access::ReturnOf<typename G::Return>;
    using Owner = typename G::Owner;
    static constexpr bool kRecord = !std::is_void_v<ParentReturnT>;
    static constexpr bool kRecordByReference = kRecord && std::is_lvalue_reference_v<ParentReturnT> &&
                                               !std::is_const_v<std::remove_reference_t<ParentReturnT>>;
    static constexpr bool kRecordConstReference = kRecord && std::is_lvalue_reference_v<ParentReturnT> &&
                                                  std::is_const_v<std::remove_reference_t<ParentReturnT>>;

public:
    using V = typename Ret::Value;
    using DisplayGetter = V (*)(const PropertyContext&);
    using ToVariantHook = bool (*)(const PropertyContext&, jx::Variant& out, bool display);
    using FromVariantHook = bool (*)(const PropertyContext&, const jx::Variant& in);
    using AppendItemHook = bool (*)(void* widget, const PropertyContext&);

    PropertyDetailT(const jx::ImmutableString& key, SetFuncT setter, GetFuncT getter,
                    const char* ownerClassName = nullptr)
        : PropertyT<V>(key, G::kShape == property_access::kChildLayout, false, Ret::kOptional), set_(setter),
          get_(getter) {
        finishConstruction(key, ownerClassName);
    }
    // A data member, read and written in place.
    PropertyDetailT(
        const jx::ImmutableString& key, GetFuncT member,
        const char* ownerClassName = nullptr) requires(std::is_same_v<SetFuncT, GetFuncT>&& G::kShape ==
                                                       property_access::kDataMember)
        : PropertyDetailT(key, member, member, ownerClassName) {}

    void setDisplayGetter(DisplayGetter f) { displayGetter_ = f; }
    void setToVariantHook(ToVariantHook f) { toVariant_ = f; }
    void setFromVariantHook(FromVariantHook f) { fromVariant_ = f; }
    void setExtraHook(void* hook) { extraHook_ = hook; }
    void setAppendItemHook(AppendItemHook f) { appendItem_ = f; }

    std::optional<V> getValue(const PropertyContext& context, bool display) const override {
        if (display && displayGetter_) return displayGetter_(context);
        std::optional<V> v = read(context, display);
        if constexpr (PropertyT<V>::kCompound)
            return v;
        else
            return this->omitDefault(std::move(v));
    }

    void setValue(const PropertyContext& context, const V& value) const override {
        if constexpr (!kRecord) {
            if (Owner* o = property_access::castOwner<Owner>(context.widget)) callSet(o, context, value);
        } else if constexpr (kRecordByReference) {
            if (Owner* o = recordAddress(context, context.subValue)) callSet(o, context, value);
        } else {
            if (!context.parent) return;
            const PropertyContext up = context.parentContext();
            Owner copy{};
            context.parent->getValueInto(up, &copy, false, false);
            callSet(&copy, context, value);
            context.parent->setValueFrom(up, &copy);
        }
    }

    bool getValueInto(const PropertyContext& context, void* storage, bool display,
                      bool byReference) const override {
        if constexpr (!kRecord && (Ret::kPointer || Ret::kReference) && !Ret::kOptional) {
            if (byReference) {
                Owner* o = property_access::castOwner<Owner>(context.widget);
                const V* address = o ? addressOf(o, context) : nullptr;
                *static_cast<const void**>(storage) = address;
                return address != nullptr;
            }
        } else if constexpr (kHasLastingAddress) {
            // A field of a record held in place: its address inside the record.
            if (byReference) {
                Owner* o = recordAddress(context, nullptr);
                if (!o) return false;
                *static_cast<const void**>(storage) = addressOf(o, context);
                return true;
            }
        }
        std::optional<V> v =
            display && displayGetter_ ? std::optional<V>(displayGetter_(context)) : read(context, display);
        if (!v) return false;
        *static_cast<V*>(storage) = std::move(*v);
        return true;
    }

    void setValueFrom(const PropertyContext& context, const void* value) const override {
        setValue(context, *static_cast<const V*>(value));
    }

    // The address of this field inside the enclosing record, when it has one.
    void* getSubValueAddress(void* enclosing, int32_t, int32_t) const override {
        if constexpr (kRecord && kFieldAddressable) {
            if (!enclosing) return nullptr;
            PropertyContext none;
            return const_cast<V*>(addressOf(static_cast<Owner*>(enclosing), none));
        } else {
            return nullptr;
        }
    }

    // ---- compound paths ----
    // Outermost level: the value is reached through the accessor (a local
    // copy, written back through the setter after a successful write), or in
    // place for a data member; a sub-property that starts a walk reaches its
    // record through the parent property and commits a copied record back.
    bool transferAlongPath(const PropertyContext& context, const PropertyContext* path, int32_t n, int32_t op,
                           void* argument) const override {
        if (n <= 0 || !path || !path[n - 1].property || !validOp(op)) return false;
        const PropertyBase* next = path[n - 1].property;
        const bool modifying = isModifying(op);
        const bool display = op == kTransferGet && static_cast<PropertyTransferGet*>(argument)->display;
        if constexpr (!kRecord) {
            Owner* o = property_access::castOwner<Owner>(context.widget);
            if (!o) return false;
            if constexpr (G::kShape == property_access::kDataMember) {
                return next->transferInParentValue(&(o->*get_), path, n, op, argument);
            } else {
                std::optional<V> v = display && displayGetter_ ? std::optional<V>(displayGetter_(context))
                                                               : callGet(o, context);
                if (!v) return false;
                if (!next->transferInParentValue(&*v, path, n, op, argument)) return false;
                if (modifying) callSet(o, context, *v);
                return true;
            }
        } else {
            if (!context.parent) return false;
            const PropertyContext up = context.parentContext();
            Owner copy{};
            Owner* record = nullptr;
            if (kRecordByReference || (kRecordConstReference && !modifying)) {
                const void* address = nullptr;
                if (context.parent->getValueInto(up, &address, display, true) && address)
                    record = static_cast<Owner*>(const_cast<void*>(address));
            }
            const bool byCopy = record == nullptr;
            if (byCopy) {
                // A write starts from the record's initial value when the owner has none.
                if (!context.parent->getValueInto(up, &copy, display, false) && !modifying) return false;
                record = &copy;
            }
            bool done;
            if constexpr (kFieldAddressable) {
                done = next->transferInParentValue(const_cast<V*>(addressOf(record, context)), path, n, op,
                                                   argument);
            } else {
                std::optional<V> v = callGet(record, context);
                if (!v) return false;
                done = next->transferInParentValue(&*v, path, n, op, argument);
                if (done && modifying) callSet(record, context, *v);
            }
            if (done && modifying && byCopy) context.parent->setValueFrom(up, &copy);
            return done;
        }
    }

    // One level below the outermost: this field inside the enclosing record.
    bool transferInParentValue(void* enclosing, const PropertyContext* path, int32_t i, int32_t op,
                               void* argument) const override {
        if constexpr (!kRecord) {
            return false;
        } else {
            if (!enclosing || i <= 0 || !path || !validOp(op)) return false;
            Owner* o = static_cast<Owner*>(enclosing);
            if (i > 1) {
                if constexpr (PropertyT<V>::kCompound) {
                    const PropertyBase* next = path[i - 2].property;
                    if (!next) return false;
                    if constexpr (kFieldAddressable) {
                        return next->transferInParentValue(const_cast<V*>(addressOf(o, path[i - 1])), path,
                                                           i - 1, op, argument);
                    } else {
                        std::optional<V> v = callGet(o, path[i - 1]);
                        if (!v) return false;
                        if (!next->transferInParentValue(&*v, path, i - 1, op, argument)) return false;
                        if (isModifying(op)) callSet(o, path[i - 1], *v);
                        return true;
                    }
                } else {
                    return false;
                }
            }
            return transferTarget(o, path[0], op, argument);
        }
    }

    // A field of a record writes the enclosing value back through its parent.
    // Records edited in place (list items) have nothing to commit; a record
    // the owner cannot give is committed as the record's initial value.
    void commitValue(const PropertyContext& context) const override {
        if constexpr (kRecord && !kRecordByReference) {
            if (!context.parent) return;
            const PropertyContext up = context.parentContext();
            Owner copy{};
            context.parent->getValueInto(up, &copy, false, false);
            context.parent->setValueFrom(up, &copy);
        }
    }

    void getValueVariant(const PropertyContext& context, jx::Variant& out, bool display) const override {
        if (toVariant_ && toVariant_(context, out, display)) return;
        PropertyT<V>::getValueVariant(context, out, display);
    }
    bool setValueVariant(const PropertyContext& context, const jx::Variant& in) const override {
        if (fromVariant_ && fromVariant_(context, in)) return true;
        return PropertyT<V>::setValueVariant(context, in);
    }

protected:
    std::optional<V> readRaw(const PropertyContext& context) const override { return read(context, false); }

private:
    // Fields whose value lives inside the record (data members and getters
    // returning a mutable reference).
    static constexpr bool kFieldAddressable =
        G::kShape == property_access::kDataMember ||
        (Ret::kReference && !Ret::kPointer && !std::is_const_v<std::remove_reference_t<typename G::Return>>);
    static constexpr bool kHasLastingAddress =
        kRecord && (kRecordByReference || kRecordConstReference) && kFieldAddressable;

    static bool validOp(int32_t op) { return op >= kTransferCount && op <= kTransferFromVariant; }
    static bool isModifying(int32_t op) { return op == kTransferSet || op == kTransferFromVariant; }

    // The operation on this field of record o.
    bool transferTarget(Owner* o, const PropertyContext& leaf, int32_t op, void* argument) const {
        PropertyContext at = leaf;
        at.subValue = o;
        switch (op) {
        case kTransferCount:
            *static_cast<int32_t*>(argument) = 1;
            return true;
        case kTransferToVariant: {
            auto& out = *static_cast<jx::Variant*>(argument);
            if (toVariant_ && toVariant_(at, out, false)) return true;
            if constexpr (PropertyT<V>::kCompound) {
                return false;
            } else {
                const std::optional<V> v = callGet(o, at);
                out.clear();
                if (!v) return false;
                if constexpr (std::is_enum_v<V>)
                    enumTextToVariant(*this->enumInfo(), this->widen(*v), out);
                else
                    valueToVariant(*v, out);
                return true;
            }
        }
        case kTransferFromVariant: {
            const auto& in = *static_cast<const jx::Variant*>(argument);
            if (fromVariant_ && fromVariant_(at, in)) return true;
            if constexpr (PropertyT<V>::kCompound) {
                return false;
            } else {
                V v{};
                if (!this->variantToStored(in, v, [&] { return this->omitDefault(callGet(o, at)); }))
                    return false;
                callSet(o, at, v);
                return true;
            }
        }
        default:
            break;
        }
        if constexpr (PropertyT<V>::kCompound) {
            return false;
        } else {
            using M = typename PropertyT<V>::MappedT;
            if (op == kTransferGet) {
                auto* get = static_cast<PropertyTransferGet*>(argument);
                const std::optional<V> v =
                    get->display && displayGetter_ ? std::optional<V>(displayGetter_(at)) : callGet(o, at);
                if (!v || !get->destination) return false;
                *static_cast<M*>(get->destination) = this->widen(*v);
                return true;
            }
            // Set
            if constexpr (kFieldAddressable) {
                if (static_cast<const void*>(addressOf(o, at)) == argument) return true;
            }
            callSet(o, at, this->narrow(*static_cast<const M*>(argument)));
            return true;
        }
    }

    void finishConstruction(const jx::ImmutableString& key, const char* ownerClassName) {
        if constexpr (kRecordConstReference) {
            this->setInPlaceWritable(false);
        } else if constexpr (kRecord && !kRecordByReference) {
            this->setInPlaceReadable(false);
            this->setInPlaceWritable(false);
        }
        this->setOwnerClassName(
            jx::ImmutableString(ownerClassName ? ownerClassName : property_access::ownerNameOf<Owner>()));
        this->setDisplayName(key);
        if constexpr (PropertyT<V>::kCompound) {
            // An attribute always registers its value type's sub-properties; a
            // nested compound skips the registration while its own type's
            // registration runs on this thread (recursive item types).
            // Registrations of one value type never run side by side on two threads.
            if constexpr (!kRecord)
                registrationGuard<V>().runLocked([this] { SubPropertyRegistration<V>::run(*this); });
            else
                registrationGuard<V>().runOnce([this] { SubPropertyRegistration<V, Owner>::run(*this); });
        }
    }

    // The record that holds the value, in place (references only).
    Owner* recordAddress(const PropertyContext& context, void* known) const {
        if (known) return static_cast<Owner*>(known);
        if (!context.parent) return nullptr;
        const void* address = nullptr;
        if (!context.parent->getValueInto(context.parentContext(), &address, false, true)) return nullptr;
        return static_cast<Owner*>(const_cast<void*>(address));
    }

    std::optional<V> read(const PropertyContext& context, bool display) const {
        if constexpr (!kRecord) {
            Owner* o = property_access::castOwner<Owner>(context.widget);
            if (!o) return std::nullopt;
            return callGet(o, context);
        } else {
            if constexpr (kRecordByReference || kRecordConstReference) {
                if (Owner* o = recordAddress(context, context.subValue)) return callGet(o, context);
                if (!display || !context.parent) return std::nullopt;
            } else if (!context.parent) {
                return std::nullopt;
            }
            Owner copy{};
            if (!context.parent->getValueInto(context.parentContext(), &copy, display, false))
                return std::nullopt;
            return callGet(&copy, context);
        }
    }

    typename G::Layout* layoutOf(const PropertyContext& context) const {
        if constexpr (std::is_void_v<typename G::Layout>)
            return nullptr;
        else
            return static_cast<typename G::Layout*>(context.layoutContainer);
    }

    std::optional<V> callGet(Owner* o, const PropertyContext& context) const {
        using namespace property_access;
        if constexpr (G::kShape == kMember)
            return wrap((o->*get_)());
        else if constexpr (G::kShape == kStatic)
            return wrap(get_(o));
        else if constexpr (G::kShape == kChildLayout)
            return wrap(get_(o, layoutOf(context)));
        else
            return std::optional<V>(o->*get_);
    }

    // A getter's answer as an optional: a null pointer or an empty optional is no value.
    template <class R> static std::optional<V> wrap(R&& r) {
        if constexpr (Ret::kPointer) {
            if (!r) return std::nullopt;
            return std::optional<V>(*r);
        } else {
            return std::optional<V>(std::forward<R>(r));
        }
    }

    const V* addressOf(Owner* o, const PropertyContext& context) const {
        using namespace property_access;
        if constexpr (G::kShape == kMember) {
            if constexpr (Ret::kPointer)
                return (o->*get_)();
            else
                return &(o->*get_)();
        } else if constexpr (G::kShape == kStatic) {
            if constexpr (Ret::kPointer)
                return get_(o);
            else
                return &get_(o);
        } else if constexpr (G::kShape == kChildLayout) {
            if constexpr (Ret::kPointer)
                return get_(o, layoutOf(context));
            else
                return &get_(o, layoutOf(context));
        } else {
            return &(o->*get_);
        }
    }

    void callSet(Owner* o, const PropertyContext& context, const V& value) const {
        using namespace property_access;
        using Arg = std::remove_cvref_t<typename S::Arg>;
        auto arg = [&]() -> Arg {
            if constexpr (std::is_same_v<Arg, jx::FilePath>)
                return jx::FilePath::fromString(value);
            else if constexpr (Optional<Arg>::value)
                return Arg(value);
            else
                return static_cast<Arg>(value);
        };
        if constexpr (S::kShape == kMember)
            (o->*set_)(arg());
        else if constexpr (S::kShape == kStatic)
            set_(o, arg());
        else if constexpr (S::kShape == kChildLayout)
            set_(o, layoutOf(context), arg());
        else
            o->*set_ = value;
    }

    SetFuncT set_;
    GetFuncT get_;
    DisplayGetter displayGetter_ = nullptr;
    ToVariantHook toVariant_ = nullptr;
    FromVariantHook fromVariant_ = nullptr;
    void* extraHook_ = nullptr;
    AppendItemHook appendItem_ = nullptr;
};

// Builds a detail property with its accessor types deduced.
template <class ParentReturnT = void, class SetFuncT, class GetFuncT>
PropertyDetailT<SetFuncT, GetFuncT, ParentReturnT>*
newDetailProperty(const char* key, SetFuncT setter, GetFuncT getter, const char* ownerClassName = nullptr) {
    return new PropertyDetailT<SetFuncT, GetFuncT, ParentReturnT>(jx::ImmutableString(key), setter, getter,
                                                                  ownerClassName);
}

// An enumeration property whose choices are whatever its enumeration
// information answers at the time of the call (for example the parameters
// of the instrument). The widget stores only a value; noneValue means that
// nothing is chosen. Every operation goes through the accessors.
class PropertyVirtualEnum : public EnumPropertyBase {
    QVOBJECT(PropertyVirtualEnum, EnumPropertyBase)

public:
    using Setter = void (*)(void* widget, int64_t value);
    using Getter = int64_t (*)(void* widget);

    PropertyVirtualEnum(const jx::ImmutableString& key, const VirtualEnumInfoI* info, Setter setter,
                        Getter getter, int64_t noneValue);

    int64_t noneValue() const { return noneValue_; }

    std::optional<int64_t> getMappedValue(const PropertyContext& context, bool display) const override;
    void setMappedValue(const PropertyContext& context, const int64_t& value) const override;
    std::optional<int64_t> getDefaultValue() const override { return noneValue_; }
    MappedLimits<int64_t> getLimits() const override { return {}; }

    void getValueText(const PropertyContext& context, jx::ImmutableString& out, bool display) const override;
    void getValueVariant(const PropertyContext& context, jx::Variant& out, bool display) const override;
    // A name of a row, or a number equal to noneValue or to a row's value
    // (compared at full width); anything else is refused.
    bool setValueVariant(const PropertyContext& context, const jx::Variant& in) const override;
    // Unbinds: sets the widget to noneValue.
    void commitValue(const PropertyContext& context) const override;
    bool isDefaultValue(const PropertyContext& context) const override {
        return !getMappedValue(context, false);
    }
    int32_t getElementCount(const PropertyContext&) const override { return 1; }
    bool appendListItem(const PropertyContext&) const override { return false; }
    bool getValueInto(const PropertyContext& context, void* storage, bool display,
                      bool byReference) const override;
    void setValueFrom(const PropertyContext& context, const void* value) const override;
    // The path is ignored: the operation applies to the context itself.
    bool transferAlongPath(const PropertyContext& context, const PropertyContext* path, int32_t n, int32_t op,
                           void* argument) const override;
    bool transferInParentValue(void*, const PropertyContext*, int32_t, int32_t, void*) const override {
        return false;
    }
    void* getSubValueAddress(void*, int32_t, int32_t) const override { return nullptr; }

private:
    Setter setter_;
    Getter getter_;
    int64_t noneValue_;
};

} // namespace qv
