#pragma once
// Tagged value of node-tree text, properties and messages: a string, a
// number of one of four widths, a bool, a packed colour, an object, a
// pointer or an array of further variants, with conversions between them
// and the parsing of untyped text into the most specific type.
//
// The first three words of a string variant are its jx::ImmutableString.
// Objects (tag 8) and arrays (tag 10) may be owned (flag 0x100); the flag
// is never set with any other tag.
#include <cstdint>

#include "base/color.h"
#include "base/immutable_string.h"
#include "base/pointer_list.h"
#include "base/text_id.h"
#include "base/typed_object.h"

namespace jx {

enum VariantType : uint32_t {
    kVariantNone = 0,
    kVariantString = 1,
    kVariantDouble = 2,
    kVariantBool = 3,
    kVariantInt = 4,
    kVariantUInt64 = 5,
    kVariantColor = 6,
    kVariantUInt = 7,
    kVariantObject = 8,
    kVariantPointer = 9,
    kVariantArray = 10,
};

constexpr uint32_t kVariantOwnedFlag = 0x100;

class Variant;

// A list of heap variants that the array owns; deleting the array deletes
// every item.
class VariantArray : public PointerListOf<Variant> {
public:
    VariantArray() = default;
    VariantArray(VariantArray&&) = default;
    ~VariantArray();

    // Appends a new none variant; null when the list cannot grow.
    Variant* addNew();
    static Variant* addNew(VariantArray& array) { return array.addNew(); }
    // Deletes every item and frees the list.
    void deleteItems();
};

class Variant {
public:
    Variant() noexcept = default;
    // An empty value of the tag: 3 (bool) gives the integer 0 with tag 4; 8 an
    // owned object slot holding null; 10 a new empty owned array; unknown
    // tags none.
    explicit Variant(VariantType tag);
    Variant(const Variant& other) : Variant() { copy(other); }
    Variant(Variant&& other) noexcept : Variant() { moveAssign(other); }
    ~Variant() { destroyNoexcept(); }
    Variant& operator=(const Variant& other) {
        copy(other);
        return *this;
    }
    Variant& operator=(Variant&& other) noexcept {
        moveAssign(other);
        return *this;
    }

    static Variant fromString(ImmutableString&& s);

    // Releases the payload (deleting an owned object or array) and sets none.
    void clear() noexcept;
    void destroyNoexcept() noexcept { clear(); }

    void setString(const ImmutableString& s);
    // Takes the other's string (block, data, length), leaving it the empty string.
    void takeString(Variant& other);
    void takeString(ImmutableString& other);
    void setDouble(double v);
    void setBool(bool v);
    void setInt(int32_t v);
    void setInt64(uint64_t v);
    void setColor(Color c);
    void setUInt(uint32_t v);
    void setPointer(void* p);
    // Owned; nothing when this exact object is already held.
    void setObject(TypedObject* object);
    // mode 0: an owned deep copy of the items; 1: adopt as owned; other: store
    // without owning. A null array with a non-zero mode leaves none.
    void setArray(VariantArray* array, int mode);

    // Strings are shared, objects never duplicated (an owned null slot),
    // arrays deep-copied.
    void copy(const Variant& other);
    // Takes the other's payload and owned flag; the other is left none.
    void moveAssign(Variant& other) noexcept;
    // Hand-over of a node value: strings shared, objects and owned arrays
    // taken, not-owned arrays deep-copied; the other is left none.
    void takeFrom(Variant& other);

    uint32_t type() const noexcept { return typeAndFlags_ & 0xFF; }
    uint32_t typeAndFlags() const noexcept { return typeAndFlags_; }
    bool isOwned() const noexcept { return (typeAndFlags_ & kVariantOwnedFlag) != 0; }
    bool isNone() const noexcept { return type() == kVariantNone; }

    ImmutableString getString() const;
    // Tags 2 to 7 are replaced by their text (tag 1).
    ImmutableString convertToString();
    bool getBool() const;
    int32_t getInt() const;
    double getDouble() const;
    float getFloat() const { return static_cast<float>(getDouble()); }
    uint64_t getUInt64() const;
    Color getColor() const;
    // The id a value names: a text its QVID (0 for the empty text), an int
    // or an id its 32 bits; every other tag 0.
    QVID getId() const;
    // Tags 2, 4 and 5 only.
    bool tryGetDouble(double& out) const;

    TypedObject* getObject() const noexcept {
        return type() == kVariantObject ? static_cast<TypedObject*>(raw().pointer) : nullptr;
    }
    void* getPointer() const noexcept { return type() == kVariantPointer ? raw().pointer : nullptr; }
    VariantArray* getArray() const noexcept {
        return type() == kVariantArray ? static_cast<VariantArray*>(raw().pointer) : nullptr;
    }
    // The string of tag 1 (the empty string for other tags).
    const ImmutableString& stringRef() const noexcept;

    // Different tags by tag number; within a tag by value (see the .cpp).
    friend bool operator<(const Variant& a, const Variant& b);

    // Sets the most specific value for untyped text: none, bool, int,
    // double, an array of parsed tokens, or the string itself.
    void parse(const ImmutableString& text);

private:
    struct Raw {
        union {
            uint64_t bits;
            double real;
            void* pointer;
        };
        const char* text;
        uint64_t length;
    };
    union Storage {
        Storage() : raw{} {}
        ~Storage() {}
        ImmutableString string;
        Raw raw;
    };

    Raw& raw() noexcept { return storage_.raw; }
    const Raw& raw() const noexcept { return storage_.raw; }
    uint32_t low32() const noexcept { return static_cast<uint32_t>(raw().bits); }
    void setRaw(uint32_t tag, uint64_t bits);
    static VariantArray* deepCopy(const VariantArray* source);

    Storage storage_;
    uint32_t typeAndFlags_ = kVariantNone;
};
static_assert(sizeof(Variant) == 32);

} // namespace jx
