#pragma once
// Enumeration information: what the property system knows about one
// enumeration of the framework (its named rows, how a value is written as
// text and how text is read back). Every enumeration-valued property holds
// one. The framework's enumerations use VirtualEnumInfoT over a constant
// name table; other providers implement VirtualEnumInfoI directly.
//
// Values cross the interface as signed 64-bit integers. A value argument is
// first narrowed to the enumeration's storage type (an 8-bit enumeration
// looks only at the low byte); a returned value is widened back (unsigned
// storage zero-extended, signed storage sign-extended).
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

#include "base/immutable_string.h"
#include "base/typed_object.h"

namespace qv {

// Row flags of an enumeration name table.
enum : uint8_t {
    // Not offered in lists of choices; every other operation still sees it.
    kEnumRowUnlisted = 1,
    // Never written as part of a flag-set text (combinations, aliases).
    kEnumRowAlias = 2,
    // Written in the second pass of flag-set text.
    kEnumRowWriteSecond = 4,
    // Written in the first pass of flag-set text, before single bits.
    kEnumRowWriteFirst = 8,
    // parseText does not accept the name.
    kEnumRowNoParse = 16,
};

// Storage codes answered by valueKind.
enum : int32_t {
    kEnumStorageI32 = 2,
    kEnumStorageI64 = 3,
    kEnumStorageU8 = 4,
    kEnumStorageU32 = 6,
};

template <class S> struct EnumNameRow {
    uint8_t flags = 0;
    S value = 0;
    const char* name = "";
    uint32_t length = 0;

    constexpr EnumNameRow() = default;
    constexpr EnumNameRow(uint8_t f, S v, const char* n)
        : flags(f), value(v), name(n), length(static_cast<uint32_t>(std::char_traits<char>::length(n))) {}
};

template <class S> constexpr int32_t enumStorageCode() {
    if constexpr (std::is_same_v<S, uint32_t>)
        return kEnumStorageU32;
    else if constexpr (std::is_same_v<S, int32_t>)
        return kEnumStorageI32;
    else if constexpr (std::is_same_v<S, uint8_t>)
        return kEnumStorageU8;
    else
        return kEnumStorageI64;
}

// One enumeration's constant rows with the constants derived from them.
template <class S> struct EnumTableView {
    const EnumNameRow<S>* rows;
    int32_t count;
    int32_t listedCount;
    bool isFlags;
};

template <class S, size_t N> constexpr int32_t countListedRows(const EnumNameRow<S> (&rows)[N]) {
    int32_t n = 0;
    for (const auto& r : rows) n += (r.flags & kEnumRowUnlisted) ? 0 : 1;
    return n;
}

// The table algorithms, one instance per storage type (see enum_info.cpp).
namespace enum_rows {
template <class S> int64_t widen(S v) {
    return static_cast<int64_t>(v);
}
template <class S> S narrow(int64_t v) {
    return static_cast<S>(v);
}
template <class S> int32_t indexOfValue(const EnumTableView<S>& t, int64_t value);
template <class S> int32_t indexOfName(const EnumTableView<S>& t, jx::StringView text);
template <class S> int64_t valueOfName(const EnumTableView<S>& t, jx::StringView text, int64_t fallback);
template <class S> jx::ImmutableString nameOfValue(const EnumTableView<S>& t, int64_t value);
template <class S>
void writeText(const EnumTableView<S>& t, int64_t value, jx::ImmutableString& out, jx::StringView sep);
template <class S> int64_t parseText(const EnumTableView<S>& t, jx::StringView text, int64_t fallback);
// The name of a row as a string that refers to the static text.
jx::ImmutableString staticName(const char* name, uint32_t length);
} // namespace enum_rows

class VirtualEnumInfoI {
public:
    virtual ~VirtualEnumInfoI() = default;
    virtual int32_t count() const = 0;
    virtual bool isFlags() const = 0;
    // Row indexes are not checked: 0 .. count() - 1.
    virtual int64_t valueAt(int32_t row) const = 0;
    virtual jx::ImmutableString nameAt(int32_t row) const = 0;
    virtual bool isListed(int32_t row) const = 0;
    virtual int32_t listedCount() const = 0;
    // First row whose value equals the narrowed value, or -1.
    virtual int32_t indexOfValue(int64_t value) const = 0;
    // First row whose name has the same length and bytes, or -1 (also for "").
    virtual int32_t indexOfName(jx::StringView text) const = 0;
    // The first matching row's value whatever its flags; never splits words.
    virtual int64_t valueOfName(jx::StringView text, int64_t fallback) const = 0;
    // Flag sets are not split here.
    virtual jx::ImmutableString nameOfValue(int64_t value) const = 0;
    virtual int32_t valueKind() const = 0;
    // Replaces out with the value's text; flag sets join their names with sep.
    virtual void writeText(int64_t value, jx::ImmutableString& out, jx::StringView sep) const = 0;
    virtual jx::ImmutableString toText(int64_t value, jx::StringView sep) const = 0;
    // Flag sets read space-separated words; others one whole name.
    virtual int64_t parseText(jx::StringView text, int64_t fallback) const = 0;
    // Builds a copy of this object in memory of sizeof(VirtualEnumInfoI).
    virtual VirtualEnumInfoI* copyInto(void* memory) const = 0;
    virtual void destroyInPlace() = 0;
    virtual const char* extraText() const = 0;
    // Identity of the enumeration: equal exactly for two objects describing
    // the same enumeration. Holders that keep a copy compare it before
    // replacing their copy.
    virtual jx::TypeId getEnumTypeId() const = 0;
};

// The name table of enumeration E; specialised for every enumeration next
// to its table (enum_tables.h).
template <class E> struct EnumNames;

template <class E> class VirtualEnumInfoT final : public VirtualEnumInfoI {
public:
    using Names = EnumNames<E>;
    using Storage = typename Names::Storage;

    static const EnumTableView<Storage>& table() { return Names::table(); }
    static jx::TypeId staticEnumTypeId() { return &marker_; }

    int32_t count() const override { return table().count; }
    bool isFlags() const override { return table().isFlags; }
    int64_t valueAt(int32_t row) const override { return enum_rows::widen(table().rows[row].value); }
    jx::ImmutableString nameAt(int32_t row) const override {
        const auto& r = table().rows[row];
        return enum_rows::staticName(r.name, r.length);
    }
    bool isListed(int32_t row) const override { return !(table().rows[row].flags & kEnumRowUnlisted); }
    int32_t listedCount() const override { return table().listedCount; }
    int32_t indexOfValue(int64_t value) const override { return enum_rows::indexOfValue(table(), value); }
    int32_t indexOfName(jx::StringView text) const override { return enum_rows::indexOfName(table(), text); }
    int64_t valueOfName(jx::StringView text, int64_t fallback) const override {
        return enum_rows::valueOfName(table(), text, fallback);
    }
    jx::ImmutableString nameOfValue(int64_t value) const override {
        return enum_rows::nameOfValue(table(), value);
    }
    int32_t valueKind() const override { return enumStorageCode<Storage>(); }
    void writeText(int64_t value, jx::ImmutableString& out, jx::StringView sep) const override {
        enum_rows::writeText(table(), value, out, sep);
    }
    jx::ImmutableString toText(int64_t value, jx::StringView sep) const override {
        jx::ImmutableString out;
        enum_rows::writeText(table(), value, out, sep);
        return out;
    }
    int64_t parseText(jx::StringView text, int64_t fallback) const override {
        return enum_rows::parseText(table(), text, fallback);
    }
    VirtualEnumInfoI* copyInto(void* memory) const override {
        static_assert(sizeof(VirtualEnumInfoT) == sizeof(VirtualEnumInfoI), "fits a holder's storage");
        return new (memory) VirtualEnumInfoT();
    }
    void destroyInPlace() override {}
    const char* extraText() const override { return ""; }
    jx::TypeId getEnumTypeId() const override { return staticEnumTypeId(); }

private:
    static inline char marker_ = 0;
};

// The enumeration information of E (one constant object per enumeration).
template <class E> const VirtualEnumInfoI& enumInfo() {
    static const VirtualEnumInfoT<E> info;
    return info;
}

} // namespace qv
