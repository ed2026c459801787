#pragma once
// Reference-counted immutable UTF-8 text and the non-owning string view.
//
// A jx::ImmutableString is three words (block, data, length). Copies share
// one character block whose reference count changes atomically, so strings
// may be copied and released on different threads. Every way of making an
// empty string gives the one empty form: no block, data at a process-wide
// static NUL, length 0.
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace jx {

class ImmutableString;

// Header of a character block. The characters follow the header directly,
// then one terminating NUL.
struct StringBlock {
    std::atomic<int32_t> refCount;
    // In a string's block: the characters the block can hold (fixed at
    // allocation). In a builder's block: the builder's current length.
    uint64_t capacity;

    char* chars() { return reinterpret_cast<char*>(this + 1); }
    const char* chars() const { return reinterpret_cast<const char*>(this + 1); }
};
static_assert(sizeof(StringBlock) == 16);

// The shared text of every empty string.
extern const char kEmptyText[1];

// Allocates a block for n characters (count 1, capacity n, NUL after the
// characters). Failure to allocate is fatal.
StringBlock* allocateStringBlock(size_t n);
// Frees a block directly (no count check).
void freeStringBlock(StringBlock* block);

// A pointer and a byte length that own nothing.
class StringView {
public:
    constexpr StringView() = default;
    constexpr StringView(const char* text, size_t length)
        : data_(text && length ? text : kEmptyText), length_(text ? length : 0) {}
    constexpr StringView(const char* text)
        : StringView(text, text ? std::char_traits<char>::length(text) : 0) {}
    constexpr StringView(std::string_view v) : StringView(v.data(), v.size()) {}
    StringView(const std::string& s) : StringView(s.data(), s.size()) {}

    constexpr const char* data() const { return data_; }
    constexpr size_t length() const { return length_; }
    constexpr size_t size() const { return length_; }
    constexpr bool empty() const { return length_ == 0; }
    constexpr const char* begin() const { return data_; }
    constexpr const char* end() const { return data_ + length_; }
    constexpr char operator[](size_t i) const { return data_[i]; }
    constexpr operator std::string_view() const { return {data_, length_}; }
    constexpr std::string_view sv() const { return {data_, length_}; }

    // Same length and same bytes.
    static bool equals(StringView a, StringView b);
    // True for an empty suffix; ASCII letters compared case-insensitively.
    static bool endsWithIgnoreCase(StringView text, StringView suffix);

    // First byte at or after start that occurs in set, or -1.
    int64_t findFirstOf(StringView set, size_t start = 0) const;
    // Last occurrence of c at or before pos (clamped to length - 1), or -1.
    int64_t findLastChar(char c, int64_t pos = INT64_MAX) const;
    // Copy with every byte below 0x80 lower-cased (C locale).
    ImmutableString toLowerAscii() const;
    // An optional "-", an optional ".", then a decimal digit.
    bool looksNumeric() const;

    friend bool operator==(StringView a, StringView b) { return equals(a, b); }

private:
    const char* data_ = kEmptyText;
    size_t length_ = 0;
};

class ImmutableString {
public:
    ImmutableString() noexcept = default;
    // Copies of the text (the empty form for null or empty input).
    ImmutableString(const char* text) { initCopy(text, text ? std::char_traits<char>::length(text) : 0); }
    explicit ImmutableString(StringView v) { initCopy(v.data(), v.length()); }
    ImmutableString(const ImmutableString& other) noexcept
        : block_(other.block_), data_(other.data_), length_(other.length_) {
        retain();
    }
    ImmutableString(ImmutableString&& other) noexcept
        : block_(other.block_), data_(other.data_), length_(other.length_) {
        other.setEmpty();
    }
    ~ImmutableString() { release(); }

    ImmutableString& operator=(const ImmutableString& other) noexcept;
    ImmutableString& operator=(ImmutableString&& other) noexcept { return moveAssign(other); }
    ImmutableString& moveAssign(ImmutableString& other) noexcept;
    ImmutableString& operator=(StringView v) {
        assign(v);
        return *this;
    }
    ImmutableString& operator=(const char* text) {
        assign(StringView(text));
        return *this;
    }

    static ImmutableString fromView(StringView v) { return ImmutableString(v); }
    static ImmutableString fromView(const char* text, size_t length) {
        return ImmutableString(StringView(text, length));
    }
    static ImmutableString fromCString(const char* text) { return ImmutableString(text); }
    // A literal string: no block, no count; the text must live for the whole process.
    static ImmutableString fromStaticCString(const char* text) noexcept;
    // A string of n characters in its own unshared block, for the caller to
    // fill through *chars before the string is shared (the empty form for 0).
    static ImmutableString withLength(size_t n, char** chars);
    // A string adopting a block whose count the caller holds (count 1 on entry).
    static ImmutableString adoptBlock(StringBlock* block, size_t length) noexcept;

    static StringBlock* allocateBlock(size_t n) { return allocateStringBlock(n); }
    // Copy into uninitialised storage.
    static void copyConstruct(void* storage, const ImmutableString& source) noexcept;
    static void copyInto(void* storage, const ImmutableString& source) noexcept {
        copyConstruct(storage, source);
    }

    // Replaces the text; reuses an unshared block that is large enough, and
    // allows the view to point into this string's own text.
    void assign(StringView v);
    void clear() noexcept { release(); }
    // Keeps an unshared block with the text emptied; otherwise clear().
    void clearForReuse() noexcept;

    const char* data() const noexcept { return data_; }
    const char* c_str() const noexcept { return data_; }
    size_t length() const noexcept { return length_; }
    size_t size() const noexcept { return length_; }
    bool empty() const noexcept { return length_ == 0; }
    const char* begin() const noexcept { return data_; }
    const char* end() const noexcept { return data_ + length_; }
    char operator[](size_t i) const noexcept { return data_[i]; }
    StringView view() const noexcept { return StringView(data_, length_); }
    std::string_view sv() const noexcept { return {data_, length_}; }
    operator StringView() const noexcept { return view(); }
    operator std::string_view() const noexcept { return sv(); }

    // Introspection: the shared block (null for the empty form and literals),
    // its count (0 without a block) and its capacity field.
    const StringBlock* block() const noexcept { return block_; }
    int32_t refCount() const noexcept {
        return block_ ? block_->refCount.load(std::memory_order_relaxed) : 0;
    }
    uint64_t blockCapacity() const noexcept { return block_ ? block_->capacity : 0; }

    // -1, 0 or 1: unsigned bytes of the common prefix, then the shorter first.
    int compare(StringView other) const noexcept;
    // First occurrence of needle at or after start, or -1.
    int64_t find(StringView needle, size_t start = 0) const noexcept;
    int64_t findFirstOf(StringView set, size_t start = 0) const noexcept {
        return view().findFirstOf(set, start);
    }
    int64_t findLastChar(char c, int64_t pos = INT64_MAX) const noexcept {
        return view().findLastChar(c, pos);
    }
    // count -1 means to the end.
    ImmutableString substring(size_t pos, int64_t count = -1) const;
    // The text from pos to the end without a copy: it shares (and keeps
    // alive) this string's whole block.
    ImmutableString sharedSuffix(size_t pos) const noexcept;

    // Case folding of ASCII and the Latin-1 / Latin Extended letters that
    // keep their encoded length; the length never changes.
    ImmutableString toLower() const;
    ImmutableString toUpper() const;

    // printf-style formatting that replaces target. False (target empty) on
    // a formatting error.
    static bool setFormatted(ImmutableString& target, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    static bool setFormattedV(ImmutableString& target, const char* format, va_list args);

    static ImmutableString fromInt(int32_t value);
    static ImmutableString fromUInt(uint32_t value);
    static ImmutableString fromUInt64(uint64_t value);
    // printf %g texts; the non-finite values as "inf", "nan", "-nan(ind)", "nan(snan)".
    static ImmutableString fromDouble(double value);

    friend bool operator==(const ImmutableString& a, const ImmutableString& b) noexcept {
        return a.length_ == b.length_ && a.compare(b) == 0;
    }
    friend bool operator==(const ImmutableString& a, StringView b) noexcept {
        return a.length_ == b.length() && a.compare(b) == 0;
    }
    friend bool operator==(const ImmutableString& a, const char* b) noexcept {
        return a == StringView(b);
    }
    friend bool operator<(const ImmutableString& a, const ImmutableString& b) noexcept {
        return a.compare(b) < 0;
    }

private:
    void initCopy(const char* text, size_t length);
    void setEmpty() noexcept {
        block_ = nullptr;
        data_ = kEmptyText;
        length_ = 0;
    }
    void retain() const noexcept {
        if (block_) block_->refCount.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept;

    StringBlock* block_ = nullptr;
    const char* data_ = kEmptyText;
    size_t length_ = 0;
};
static_assert(sizeof(ImmutableString) == 3 * sizeof(void*));

// Release every string of [first, last) and leave each empty.
void destroyStringRange(ImmutableString* first, ImmutableString* last) noexcept;
// The same, from the last element down.
void destroyStringRangeBackward(ImmutableString* first, ImmutableString* last) noexcept;
// Release pair[1], then pair[0].
void destroyStringPair(ImmutableString* pair) noexcept;

// printf-style formatting into a new string (empty on error).
ImmutableString formatString(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

} // namespace jx

template <> struct std::hash<jx::ImmutableString> {
    size_t operator()(const jx::ImmutableString& s) const noexcept {
        return std::hash<std::string_view>()(s.sv());
    }
};
