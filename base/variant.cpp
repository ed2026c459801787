/*
 * Implements a tagged value that keeps text, a number, a colour, a pointer, an object or an array
 * of further values in one shared storage. The tag decides which storage member is live, and a
 * flag beside it tells clear() whether to delete the object or array. Setters release the old
 * value before installing the new one, so several first save an argument that may live inside what
 * is released. Getters convert on reading and leave the variant unchanged, while convertToString
 * and parse may change its type. Copying duplicates arrays deeply but not objects; moveAssign and
 * takeFrom leave their source empty.
 */
#include "base/variant.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "base/c_numbers.h"
#include "base/text_functions.h"

namespace jx {

namespace {

// atol with the 32-bit saturation of a 32-bit long.
int32_t textToInt32(const char* text) {
    // Parsed in 64 bits so that the clamps below can see an overflow: "3000000000" gives
    // INT32_MAX. Text without leading digits gives 0.
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

double textToDouble(const char* text) {
    return strtodC(text, nullptr);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// An optional sign, digits, optionally "." and digits (at least one digit
// in all), then only spaces to the end.
bool isNumberText(StringView t, bool& hasPoint) {
    size_t i = 0;
    const size_t n = t.length();
    hasPoint = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && isDigit(t[i])) ++i, ++digits;
    if (i < n && t[i] == '.') {
        hasPoint = true;
        ++i;
        while (i < n && isDigit(t[i])) ++i, ++digits;
    }
    // Rejects a lone sign or point, while "-.5" and "5." pass. An exponent as in "1e5" stops the
    // scan early and fails the end test.
    if (digits == 0) return false;
    while (i < n && t[i] == ' ') ++i;
    return i == n;
}

// Contains a space, and a non-space byte follows the first run of spaces.
bool hasSpaceSeparatedRest(StringView t) {
    // "10 20" passes; "10 " does not, since nothing follows the spaces.
    size_t i = 0;
    while (i < t.length() && t[i] != ' ') ++i;
    if (i == t.length()) return false;
    while (i < t.length() && t[i] == ' ') ++i;
    return i < t.length();
}

bool isSeparator(char c) {
    return c == ',' || c == ' ';
}

// Truncation toward zero that saturates instead of being undefined; NaN gives 0.
int32_t doubleToInt32(double d) {
    // The range is checked before the cast because converting an out-of-range double to an integer
    // is undefined.
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

// Negative values wrap as a 64-bit cast would: -1.0 gives UINT64_MAX. Values from 2^64 up
// saturate, and NaN gives 0.
uint64_t doubleToUInt64(double d) {
    constexpr double kTwo63 = 9223372036854775808.0;
    if (std::isnan(d)) return 0;
    if (d >= 2.0 * kTwo63) return UINT64_MAX;
    // Values from 2^63 up do not fit the signed cast, so 2^63 is subtracted first and put back as
    // the top bit.
    if (d >= kTwo63) return static_cast<uint64_t>(static_cast<int64_t>(d - kTwo63)) | (uint64_t(1) << 63);
    if (d <= -kTwo63) return static_cast<uint64_t>(INT64_MIN);
    return static_cast<uint64_t>(static_cast<int64_t>(d));
}

} // namespace

// ---------------------------------------------------------------------------
// VariantArray

VariantArray::~VariantArray() {
    deleteItems();
}

// The array owns its items, so each is deleted before the pointer storage goes.
void VariantArray::deleteItems() {
    for (Variant* item : *this) delete item;
    freeAndNull();
}

// Appends an empty variant that the array owns. Null means that the allocation or the append
// failed, and the array then holds no new item.
Variant* VariantArray::addNew() {
    auto* item = new (std::nothrow) Variant;
    if (!item) return nullptr;
    if (!add(item)) {
        delete item;
        return nullptr;
    }
    return item;
}

// ---------------------------------------------------------------------------
// Construction and release

Variant::Variant(VariantType tag) {
    switch (tag) {
    case kVariantString:
        // The string member shares storage with the raw value, so it has to be constructed in
        // place before the tag says that it exists.
        new (&storage_.string) ImmutableString();
        typeAndFlags_ = kVariantString;
        break;
    case kVariantDouble:
        setRaw(kVariantDouble, 0);
        break;
    case kVariantBool:
    case kVariantInt:
        setRaw(kVariantInt, 0);
        break;
    case kVariantUInt64:
        setRaw(kVariantUInt64, 0);
        break;
    case kVariantColor:
        setRaw(kVariantColor, 0);
        break;
    case kVariantUInt:
        setRaw(kVariantUInt, 0);
        break;
    case kVariantObject:
        // An object variant starts with a null pointer; the owned flag is harmless then, since
        // deleting null does nothing.
        setRaw(kVariantObject | kVariantOwnedFlag, 0);
        break;
    case kVariantPointer:
        setRaw(kVariantPointer, 0);
        break;
    case kVariantArray:
        setRaw(kVariantArray | kVariantOwnedFlag, 0);
        raw().pointer = new VariantArray;
        break;
    default:
        break;
    }
}

Variant Variant::fromString(ImmutableString&& s) {
    Variant v;
    v.takeString(s);
    return v;
}

// Strings need an explicit destructor call because they live in shared storage. Objects and arrays
// are deleted only when owned; a plain pointer is not freed. The variant ends as none with zeroed
// storage.
void Variant::clear() noexcept {
    switch (type()) {
    case kVariantString:
        storage_.string.~ImmutableString();
        break;
    case kVariantObject:
        if (isOwned()) delete static_cast<TypedObject*>(raw().pointer);
        break;
    case kVariantArray:
        if (isOwned()) delete static_cast<VariantArray*>(raw().pointer);
        break;
    default:
        break;
    }
    storage_.raw = Raw{};
    typeAndFlags_ = kVariantNone;
}

// Releases the old value, then stores bits and tag. Pointer setters pass 0 and fill in the pointer
// afterwards, so a pointer narrower than 64 bits leaves no stale bytes for operator< to compare.
void Variant::setRaw(uint32_t tagAndFlags, uint64_t bits) {
    if (!isNone()) clear();
    storage_.raw = Raw{};
    raw().bits = bits;
    typeAndFlags_ = tagAndFlags;
}

// For other types this is a shared empty string, so the reference is valid either way; no
// conversion takes place.
const ImmutableString& Variant::stringRef() const noexcept {
    static const ImmutableString kEmpty;
    return type() == kVariantString ? storage_.string : kEmpty;
}

// ---------------------------------------------------------------------------
// Setters

void Variant::setString(const ImmutableString& s) {
    if (type() == kVariantString) {
        storage_.string = s; // copy assignment handles s being our own string
        return;
    }
    ImmutableString copy = s; // s may live inside an array we are about to delete
    if (!isNone()) clear();
    new (&storage_.string) ImmutableString(std::move(copy));
    // Set after the string is constructed, since clear() relies on the tag to decide whether to
    // run its destructor.
    typeAndFlags_ = kVariantString;
}

void Variant::takeString(ImmutableString& other) {
    if (type() == kVariantString && &storage_.string == &other) return;
    // Moved out before clear(), because other may be an item of the array that this variant is
    // about to delete.
    ImmutableString taken(std::move(other));
    if (!isNone()) clear();
    new (&storage_.string) ImmutableString(std::move(taken));
    typeAndFlags_ = kVariantString;
}

void Variant::takeString(Variant& other) {
    if (&other == this) return;
    if (other.type() == kVariantString) {
        takeString(other.storage_.string);
        return;
    }
    // A source that holds no string makes this an empty string and keeps its own value.
    ImmutableString empty;
    takeString(empty);
}

void Variant::setDouble(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    setRaw(kVariantDouble, bits);
}
void Variant::setBool(bool v) {
    setRaw(kVariantBool, v ? 1 : 0);
}
void Variant::setInt(int32_t v) {
    // The cast through unsigned leaves the upper half zero: -1 is stored as 0x00000000FFFFFFFF.
    // Signed readers must cast the low 32 bits back.
    setRaw(kVariantInt, static_cast<uint32_t>(v));
}
void Variant::setInt64(uint64_t v) {
    setRaw(kVariantUInt64, v);
}
void Variant::setColor(Color c) {
    setRaw(kVariantColor, c.packed());
}
void Variant::setUInt(uint32_t v) {
    setRaw(kVariantUInt, v);
}

// The pointer is only stored; the owned flag is not set and the caller keeps responsibility for
// what it points to.
void Variant::setPointer(void* p) {
    setRaw(kVariantPointer, 0);
    raw().pointer = p;
}

// Takes ownership of the object, which is deleted when the variant is cleared.
void Variant::setObject(TypedObject* object) {
    // Setting the object already held must not go through setRaw, which would delete an owned
    // object and then store the dangling pointer.
    if (type() == kVariantObject && raw().pointer == object) {
        typeAndFlags_ = kVariantObject | kVariantOwnedFlag;
        return;
    }
    setRaw(kVariantObject | kVariantOwnedFlag, 0);
    raw().pointer = object;
}

// Null source gives an empty array. Null is returned when the copy or one of its items cannot be
// allocated. A nested array that fails to copy is not reported: its item just ends as none.
VariantArray* Variant::deepCopy(const VariantArray* source) {
    auto* copy = new (std::nothrow) VariantArray;
    if (!copy) return nullptr;
    if (source) {
        if (!copy->reserve(source->count())) {
            // Deleting the partial copy also deletes the items added so far.
            delete copy;
            return nullptr;
        }
        for (const Variant* item : *source) {
            Variant* added = copy->addNew();
            if (!added) {
                delete copy;
                return nullptr;
            }
            // A null item stays an empty variant in the copy, so the positions match the source.
            if (item) added->copy(*item);
        }
    }
    return copy;
}

// Mode 0 stores a deep copy, mode 1 adopts the array, and other modes borrow it, so it must
// outlive its use here. A null array becomes an empty array in mode 0 and clears the variant
// otherwise.
void Variant::setArray(VariantArray* array, int mode) {
    if (mode == 0) {
        // Copy before releasing: the source may be (inside) our own array.
        VariantArray* copy = deepCopy(array);
        if (!copy) {
            clear();
            return;
        }
        setRaw(kVariantArray | kVariantOwnedFlag, 0);
        raw().pointer = copy;
        return;
    }
    if (!array) {
        clear();
        return;
    }
    if (type() == kVariantArray && raw().pointer == array) {
        // Already held: adopting makes it owned; an owned array is never
        // downgraded (that would leak it).
        if (mode == 1) typeAndFlags_ |= kVariantOwnedFlag;
        return;
    }
    setRaw(kVariantArray | (mode == 1 ? kVariantOwnedFlag : 0u), 0);
    raw().pointer = array;
}

// ---------------------------------------------------------------------------
// Copy and move

void Variant::copy(const Variant& other) {
    if (&other == this) return;
    switch (other.type()) {
    case kVariantString:
        setString(other.storage_.string);
        break;
    case kVariantDouble:
    case kVariantInt:
    case kVariantUInt64:
    case kVariantColor:
    case kVariantUInt:
    case kVariantPointer: {
        // Value and tag are read before setRaw, since other may be an item of an array that setRaw
        // deletes.
        Raw r = other.raw();
        uint32_t tag = other.type();
        setRaw(tag, 0);
        raw() = r;
        break;
    }
    case kVariantBool:
        setBool(other.raw().bits != 0);
        break;
    case kVariantObject:
        // Objects are not duplicated: the copy has the object type with a null pointer, so two
        // variants never own the same object through a copy.
        setRaw(kVariantObject | kVariantOwnedFlag, 0);
        break;
    case kVariantArray:
        // The copy is owned even when the source only borrowed its array.
        setArray(static_cast<VariantArray*>(other.raw().pointer), 0);
        break;
    default:
        clear();
        break;
    }
}

// Takes value, tag and owned flag as they are, so a borrowed array stays borrowed. The old value
// is cleared first, so other must not live inside it.
void Variant::moveAssign(Variant& other) noexcept {
    if (&other == this) return;
    clear();
    if (other.type() == kVariantString) {
        new (&storage_.string) ImmutableString(std::move(other.storage_.string));
        // The moved-from string still needs its destructor; other is none afterwards, and clear()
        // would no longer run it.
        other.storage_.string.~ImmutableString();
    } else {
        storage_.raw = other.storage_.raw;
    }
    typeAndFlags_ = other.typeAndFlags_;
    other.storage_.raw = Raw{};
    other.typeAndFlags_ = kVariantNone;
}

// Unlike moveAssign, this never ends up borrowing an array: a borrowed one is deep-copied, an
// owned one is handed over without a copy.
void Variant::takeFrom(Variant& other) {
    if (&other == this) return;
    switch (other.type()) {
    case kVariantString:
    case kVariantObject:
        moveAssign(other);
        return;
    case kVariantArray:
        if (other.isOwned()) {
            moveAssign(other);
            return;
        }
        setArray(static_cast<VariantArray*>(other.raw().pointer), 0);
        other.clear();
        return;
    default:
        copy(other);
        other.clear();
        return;
    }
}

// ---------------------------------------------------------------------------
// Getters

ImmutableString Variant::getString() const {
    switch (type()) {
    case kVariantString:
        return storage_.string;
    case kVariantDouble:
        return ImmutableString::fromDouble(raw().real);
    case kVariantBool:
        return ImmutableString::fromStaticCString(raw().bits ? "true" : "false");
    case kVariantInt:
        return ImmutableString::fromInt(static_cast<int32_t>(low32()));
    case kVariantUInt64:
        return ImmutableString::fromUInt64(raw().bits);
    case kVariantColor:
        return Color::fromPacked(low32()).toHexString();
    case kVariantUInt:
        return ImmutableString::fromUInt(low32());
    case kVariantObject: {
        auto* object = static_cast<const TypedObject*>(raw().pointer);
        return object ? ImmutableString::fromStaticCString(object->getClassName()) : ImmutableString();
    }
    default:
        return ImmutableString();
    }
}

ImmutableString Variant::convertToString() {
    const uint32_t t = type();
    // Relies on the numeric order of the tags, with the scalar kinds between these two. Only they
    // are turned into strings in place; other types keep their type and just answer getString.
    if (t >= kVariantDouble && t <= kVariantUInt) {
        ImmutableString text = getString();
        setString(text);
        return text;
    }
    return getString() /* strings and class names; empty for 0, 9, 10 */;
}

bool Variant::getBool() const {
    switch (type()) {
    case kVariantString: {
        const ImmutableString& s = storage_.string;
        if (s.empty()) return false;
        if (equalsIgnoreCase(s, "true") || equalsIgnoreCase(s, "yes")) return true;
        if (equalsIgnoreCase(s, "false") || equalsIgnoreCase(s, "no")) return false;
        // Other text counts by its leading integer, so "2" is true while "0.5" and "abc" are
        // false.
        return textToInt32(s.c_str()) != 0;
    }
    case kVariantDouble:
        // Both comparisons fail for NaN, which therefore reads as false.
        return raw().real < 0.0 || raw().real > 0.0;
    case kVariantBool:
    case kVariantInt:
        return low32() != 0;
    case kVariantUInt64:
        return raw().bits != 0;
    default:
        return false;
    }
}

QVID Variant::getId() const {
    switch (type()) {
    case kVariantString:
        return QVID(storage_.string.view());
    case kVariantInt:
    case kVariantUInt:
        return QVID(low32());
    default:
        return QVID();
    }
}

int32_t Variant::getInt() const {
    switch (type()) {
    case kVariantString:
        return textToInt32(storage_.string.c_str());
    case kVariantDouble:
        return doubleToInt32(raw().real);
    case kVariantBool:
    case kVariantInt:
    case kVariantUInt64:
    case kVariantColor:
    case kVariantUInt:
        // Wider or unsigned values keep their low 32 bits: a 64-bit 4294967297 gives 1, an
        // unsigned 4294967295 gives -1.
        return static_cast<int32_t>(low32());
    default:
        return 0;
    }
}

double Variant::getDouble() const {
    switch (type()) {
    case kVariantString:
        return textToDouble(storage_.string.c_str());
    case kVariantDouble:
        return raw().real;
    case kVariantBool:
    case kVariantInt:
        return static_cast<int32_t>(low32());
    case kVariantUInt64:
        return static_cast<double>(raw().bits);
    default:
        return 0.0;
    }
}

uint64_t Variant::getUInt64() const {
    switch (type()) {
    case kVariantString:
        return std::strtoull(storage_.string.c_str(), nullptr, 10);
    case kVariantDouble:
        return doubleToUInt64(raw().real);
    case kVariantBool:
    case kVariantInt:
        // Sign-extended, so an int of -1 gives UINT64_MAX; the unsigned and colour cases below are
        // zero-extended instead.
        return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(low32())));
    case kVariantUInt64:
        return raw().bits;
    case kVariantColor:
    case kVariantUInt:
        return low32();
    default:
        return 0;
    }
}

Color Variant::getColor() const {
    switch (type()) {
    case kVariantString:
        return Color::parseHex(storage_.string);
    case kVariantInt:
    case kVariantUInt64:
    case kVariantColor:
        return Color::fromPacked(low32());
    default:
        return Color();
    }
}

// Strings are refused even when they hold a number, as are bools; out is left untouched on false.
bool Variant::tryGetDouble(double& out) const {
    const uint32_t t = type();
    if (t != kVariantDouble && t != kVariantInt && t != kVariantUInt64) return false;
    out = getDouble();
    return true;
}

// ---------------------------------------------------------------------------
// Ordering

bool operator<(const Variant& a, const Variant& b) {
    const uint32_t ta = a.type(), tb = b.type();
    // Different types are ordered by tag alone, so an int and a double are never compared by
    // value.
    if (ta != tb) return ta < tb;
    switch (ta) {
    case kVariantString:
        return a.storage_.string.compare(b.storage_.string) < 0;
    case kVariantDouble:
        return !(a.raw().real >= b.raw().real);
    case kVariantBool:
    case kVariantInt:
        return static_cast<int32_t>(a.low32()) < static_cast<int32_t>(b.low32());
    case kVariantColor:
    case kVariantUInt:
        return a.low32() < b.low32();
    case kVariantUInt64:
    case kVariantObject:
    case kVariantPointer:
    case kVariantArray:
        // Objects, pointers and arrays are ordered by address: two arrays with equal items still
        // differ.
        return a.raw().bits < b.raw().bits;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Parsing untyped text

void Variant::parse(const ImmutableString& text) {
    if (text.empty()) {
        clear();
        return;
    }
    // Compared with ==, whereas getBool ignores case.
    if (text == "true" || text == "yes") {
        setBool(true);
        return;
    }
    if (text == "false" || text == "no") {
        setBool(false);
        return;
    }
    bool hasPoint = false;
    if (isNumberText(text, hasPoint)) {
        // The point alone decides the type: "12" becomes an int, "12.0" a double. The number is
        // computed before the setter releases the old value, so text may be this variant's own
        // string.
        if (hasPoint)
            setDouble(textToDouble(text.c_str()));
        else
            setInt(textToInt32(text.c_str()));
        return;
    }
    // At least one space is required, though commas separate too: "10 20,30" can give three ints,
    // while "10,20" stays a string.
    if (text.view().looksNumeric() && hasSpaceSeparatedRest(text)) {
        // The text may be our own string: keep it alive while the variant changes.
        const ImmutableString copy = text;
        auto* array = new (std::nothrow) VariantArray;
        if (!array) {
            clear();
            return;
        }
        const char* p = copy.data();
        const char* end = p + copy.length();
        while (p < end) {
            while (p < end && isSeparator(*p)) ++p;
            const char* start = p;
            while (p < end && !isSeparator(*p)) ++p;
            // Only separators were left at the end of the text, so no empty item is added.
            if (p == start) break;
            Variant* item = array->addNew();
            if (!item) continue; // the token is skipped
            // A token contains no space, so this call cannot build a nested array and the
            // recursion stops at one level.
            item->parse(ImmutableString(StringView(start, static_cast<size_t>(p - start))));
        }
        // Mode 1 hands the new array over without copying. This may release the string behind
        // text, which must not be read afterwards.
        setArray(array, 1);
        return;
    }
    setString(text);
}

} // namespace jx
