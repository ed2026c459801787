/*
 * Builds, shares and releases reference-counted text blocks, and does the searching, case
 * conversion and formatting of strings and views. Text from outside is copied into a block made by
 * allocateStringBlock; copies of a string only raise the block's count, and release() drops it and
 * frees the block at the last reference. Code that writes characters does so only while the block
 * has a single reference, either just after withLength or allocateStringBlock, or after checking
 * that the count is 1. A string without a block, empty or static, takes no part in counting.
 */
#include "base/immutable_string.h"

#include <fmt/format.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/c_numbers.h"
#include "base/text_functions.h"

namespace jx {

const char kEmptyText[1] = {0};

StringBlock* allocateStringBlock(size_t n) {
    // The allocation is 16 header bytes, n characters and one NUL, so n = 5 takes 22 bytes. The
    // limit is tested by subtraction because the sum itself could wrap to a small size.
    if (n > SIZE_MAX - sizeof(StringBlock) - 1) {
        std::fputs("jx: string block size overflow\n", stderr);
        std::abort();
    }
    void* memory = std::malloc(sizeof(StringBlock) + n + 1);
    if (!memory) {
        std::fprintf(stderr, "jx: out of memory allocating a string block of %zu bytes\n", n);
        std::abort();
    }
    // Only the header is constructed. The n characters stay uninitialised until the caller fills
    // them; just the closing NUL is written here.
    auto* block = new (memory) StringBlock;
    block->refCount.store(1, std::memory_order_relaxed);
    block->capacity = n;
    block->chars()[n] = 0;
    return block;
}

// Pairs with the malloc and placement new of allocateStringBlock: the header is destroyed by hand,
// then the raw memory is freed. References still held elsewhere would dangle, so callers must own
// the block alone.
void freeStringBlock(StringBlock* block) {
    if (!block) return;
    block->~StringBlock();
    std::free(block);
}

// ---------------------------------------------------------------------------
// StringView

bool StringView::equals(StringView a, StringView b) {
    return a.length_ == b.length_ && (a.length_ == 0 || std::memcmp(a.data_, b.data_, a.length_) == 0);
}

bool StringView::endsWithIgnoreCase(StringView text, StringView suffix) {
    if (suffix.empty()) return true;
    // Keeps the subtraction in the next step from wrapping to a position outside the text.
    if (suffix.length() > text.length()) return false;
    return equalsIgnoreCase(StringView(text.data() + text.length() - suffix.length(), suffix.length()),
                            suffix);
}

// The result counts from the beginning of the view, not from start. The set is searched by length,
// so a NUL byte in it is matched like any other byte.
int64_t StringView::findFirstOf(StringView set, size_t start) const {
    if (set.empty() || start >= length_) return -1;
    for (size_t i = start; i < length_; ++i)
        if (std::memchr(set.data(), data_[i], set.length())) return static_cast<int64_t>(i);
    return -1;
}

int64_t StringView::findLastChar(char c, int64_t pos) const {
    if (length_ == 0 || pos < 0) return -1;
    // Clamping lets the default INT64_MAX mean "from the end": for "a/b" the scan begins at 2 and
    // finds '/' at 1. The index is signed so that the loop can run below 0 and stop.
    int64_t i = pos < static_cast<int64_t>(length_) ? pos : static_cast<int64_t>(length_) - 1;
    for (; i >= 0; --i)
        if (data_[i] == c) return i;
    return -1;
}

ImmutableString StringView::toLowerAscii() const {
    char* out = nullptr;
    ImmutableString result = ImmutableString::withLength(length_, &out);
    for (size_t i = 0; i < length_; ++i) out[i] = asciiToLower(data_[i]);
    return result;
}

// Tests a prefix only: "-.5" and "3abc" pass, while "-", "+1" and the empty view do not.
bool StringView::looksNumeric() const {
    size_t i = 0;
    if (i < length_ && data_[i] == '-') ++i;
    if (i < length_ && data_[i] == '.') ++i;
    return i < length_ && data_[i] >= '0' && data_[i] <= '9';
}

// ---------------------------------------------------------------------------
// ImmutableString: construction and ownership

void ImmutableString::initCopy(const char* text, size_t length) {
    // Meant for a string under construction: block_ is overwritten without a release, so a block
    // already held would leak.
    if (!text || length == 0) return; // already the empty form
    block_ = allocateStringBlock(length);
    std::memcpy(block_->chars(), text, length);
    data_ = block_->chars();
    length_ = length;
}

void ImmutableString::release() noexcept {
    // The thread that sees the old count 1 held the last reference. The acquire-release order
    // makes the other threads' earlier uses of the block happen before it is freed.
    if (block_ && block_->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) freeStringBlock(block_);
    setEmpty();
}

ImmutableString& ImmutableString::operator=(const ImmutableString& other) noexcept {
    if (this == &other) return *this;
    other.retain(); // before releasing, in case both share the block
    release();
    block_ = other.block_;
    data_ = other.data_;
    length_ = other.length_;
    return *this;
}

// Takes over the other string's reference, so the count is not touched for it. If both share a
// block, the count is at least 2 and the release cannot free it.
ImmutableString& ImmutableString::moveAssign(ImmutableString& other) noexcept {
    if (this == &other) return *this;
    release();
    block_ = other.block_;
    data_ = other.data_;
    length_ = other.length_;
    other.setEmpty();
    return *this;
}

ImmutableString ImmutableString::fromStaticCString(const char* text) noexcept {
    ImmutableString s;
    if (text && *text) {
        // block_ stays null, which is what keeps release() from ever trying to free the static
        // text.
        s.data_ = text;
        s.length_ = std::strlen(text);
    }
    return s;
}

ImmutableString ImmutableString::withLength(size_t n, char** chars) {
    ImmutableString s;
    if (n == 0) {
        if (chars) *chars = nullptr;
        return s;
    }
    s.block_ = allocateStringBlock(n);
    s.data_ = s.block_->chars();
    s.length_ = n;
    if (chars) *chars = s.block_->chars();
    return s;
}

// Takes over the caller's reference in every case: with length 0 the block is freed here, so the
// caller must not use it afterwards. The length must not exceed the characters allocated, since a
// NUL is written just behind it.
ImmutableString ImmutableString::adoptBlock(StringBlock* block, size_t length) noexcept {
    ImmutableString s;
    if (!block) return s;
    if (length == 0) {
        freeStringBlock(block);
        return s;
    }
    s.block_ = block;
    s.data_ = block->chars();
    s.length_ = length;
    block->chars()[length] = 0;
    return s;
}

// The storage must not hold a live string, whose block would be overwritten without being
// released.
void ImmutableString::copyConstruct(void* storage, const ImmutableString& source) noexcept {
    new (storage) ImmutableString(source);
}

void ImmutableString::assign(StringView v) {
    const size_t n = v.length();
    if (n == 0) {
        release();
        return;
    }
    // With a count of 1 this string is the only holder, so no other string can see the text
    // change. A literal has no block and goes on to the allocation below.
    if (block_ && block_->refCount.load(std::memory_order_relaxed) == 1 && block_->capacity >= n) {
        // The view may overlap the destination. If a string holds the suffix "llo" of a block
        // "hello" and is assigned its own text, the bytes move from offset 2 to 0, which memcpy
        // does not allow.
        std::memmove(block_->chars(), v.data(), n);
        block_->chars()[n] = 0;
        data_ = block_->chars();
        length_ = n;
        return;
    }
    // The view may point into the current block: fill the new block before
    // the old one is released.
    StringBlock* fresh = allocateStringBlock(n);
    std::memcpy(fresh->chars(), v.data(), n);
    release();
    block_ = fresh;
    data_ = fresh->chars();
    length_ = n;
}

void ImmutableString::clearForReuse() noexcept {
    if (block_ && block_->refCount.load(std::memory_order_relaxed) == 1) {
        // A string made by sharedSuffix may point into the middle of the block, so the pointer
        // goes back to the start. The block stays attached at length 0, ready for assign() to
        // reuse.
        data_ = block_->chars();
        length_ = 0;
        block_->chars()[0] = 0;
        return;
    }
    release();
}

// The elements stay constructed as empty strings, so their destructors may still run later.
void destroyStringRange(ImmutableString* first, ImmutableString* last) noexcept {
    for (; first < last; ++first) first->clear();
}

void destroyStringRangeBackward(ImmutableString* first, ImmutableString* last) noexcept {
    while (last > first) (--last)->clear();
}

void destroyStringPair(ImmutableString* pair) noexcept {
    pair[1].clear();
    pair[0].clear();
}

// ---------------------------------------------------------------------------
// Queries

int ImmutableString::compare(StringView other) const noexcept {
    const size_t common = length_ < other.length() ? length_ : other.length();
    if (common) {
        int c = std::memcmp(data_, other.data(), common);
        // memcmp promises only a sign, so it is reduced to -1 or 1. When the common bytes agree,
        // length decides: "ab" against "abc" compares 2 bytes and gives -1.
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (length_ == other.length()) return 0;
    return length_ < other.length() ? -1 : 1;
}

int64_t ImmutableString::find(StringView needle, size_t start) const noexcept {
    // The length test comes first so that the subtraction cannot wrap. For "abc" and "bc" the last
    // possible start is 1, so a start of 2 gives -1.
    if (needle.length() > length_ || start > length_ - needle.length()) return -1;
    // An empty needle is found at start itself, including the position just past the last
    // character.
    if (needle.empty()) return static_cast<int64_t>(start);
    size_t pos = sv().find(needle.sv(), start);
    return pos == std::string_view::npos ? -1 : static_cast<int64_t>(pos);
}

ImmutableString ImmutableString::substring(size_t pos, int64_t count) const {
    if (pos >= length_) return ImmutableString();
    size_t rest = length_ - pos;
    // Any negative count takes the rest, and a larger one is cut to it: position 3, count 10 in
    // "hello" leaves 2 characters, "lo".
    size_t n = (count < 0 || static_cast<uint64_t>(count) > rest) ? rest : static_cast<size_t>(count);
    return ImmutableString(StringView(data_ + pos, n));
}

// Only suffixes can share this way: they end where the block's text ends, so the existing NUL
// terminates them too. A piece from the middle would need its own NUL.
ImmutableString ImmutableString::sharedSuffix(size_t pos) const noexcept {
    if (pos >= length_) return ImmutableString();
    if (pos == 0) return *this;
    ImmutableString s(*this);
    s.data_ += pos;
    s.length_ -= pos;
    return s;
}

// ---------------------------------------------------------------------------
// Case conversion

namespace {

ImmutableString convertCase(const ImmutableString& source, bool upper) {
    if (source.empty()) return ImmutableString();
    char* out = nullptr;
    ImmutableString result = ImmutableString::withLength(source.length(), &out);
    // The conversion runs in place on this copy, so bytes that are not mapped are already right
    // and the source's shared block is never written.
    std::memcpy(out, source.data(), source.length());
    // Texts beyond 2 GiB are folded in 2 GiB slices; no sequence is longer
    // than 4 bytes, so a slice cut in a sequence only leaves those bytes.
    size_t base = 0;
    while (base < source.length()) {
        size_t remaining = source.length() - base;
        int32_t length = remaining > 0x7FFFFFF0u ? 0x7FFFFFF0 : static_cast<int32_t>(remaining);
        char* text = out + base;
        int32_t pos = 0;
        while (pos < length) {
            // utf8Step moves pos past the sequence, so the start is kept to know where to write
            // and how long the sequence was.
            int32_t start = pos;
            uint32_t cp = utf8Step(text, pos, length);
            if (cp <= 127) {
                text[start] = upper ? asciiToUpper(text[start]) : asciiToLower(text[start]);
                continue;
            }
            uint32_t mapped = upper ? codepointToUpper(cp) : codepointToLower(cp);
            if (mapped == cp) continue;
            char encoded[4];
            int n = utf8Encode(mapped, encoded);
            // A mapped letter is stored only if it takes as many bytes as the original. Otherwise
            // it would overwrite the next character or leave stale bytes, so the original letter
            // stays.
            if (n == pos - start) std::memcpy(text + start, encoded, static_cast<size_t>(n));
        }
        base += static_cast<size_t>(length);
    }
    return result;
}

} // namespace

ImmutableString ImmutableString::toLower() const {
    return convertCase(*this, false);
}
ImmutableString ImmutableString::toUpper() const {
    return convertCase(*this, true);
}

// ---------------------------------------------------------------------------
// printf-style formatting

bool ImmutableString::setFormattedV(ImmutableString& target, const char* format, va_list args) {
    // Formats into the stack buffer first and runs a second pass into an exact block only for
    // longer results. The target is changed after the arguments have been read, so they may point
    // into its own text.
    if (!format) {
        target.clear();
        return false;
    }
    char stack[256];
    va_list again;
    // The first pass uses up args, so the second needs its own copy; each path out of the function
    // ends that copy.
    va_copy(again, args);
    int n = jx::vsnprintfC(stack, sizeof stack, format, args);
    if (n < 0) {
        va_end(again);
        target.clear();
        return false;
    }
    if (n == 0) {
        va_end(again);
        target.clear();
        return true;
    }
    // n excludes the NUL: 255 characters still fit in the 256 bytes, while 256 need a block.
    if (n < static_cast<int>(sizeof stack)) {
        va_end(again);
        target.assign(StringView(stack, static_cast<size_t>(n)));
        return true;
    }
    StringBlock* block = allocateStringBlock(static_cast<size_t>(n));
    int m = jx::vsnprintfC(block->chars(), static_cast<size_t>(n) + 1, format, again);
    va_end(again);
    // A second pass of another length would not match the block's size, so the result is discarded
    // as an error.
    if (m != n) {
        freeStringBlock(block);
        target.clear();
        return false;
    }
    target = adoptBlock(block, static_cast<size_t>(n));
    return true;
}

bool ImmutableString::setFormatted(ImmutableString& target, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = setFormattedV(target, format, args);
    va_end(args);
    return ok;
}

ImmutableString formatString(const char* format, ...) {
    ImmutableString result;
    va_list args;
    va_start(args, format);
    // The status is dropped, so callers cannot tell a formatting error from a result that is
    // really empty.
    ImmutableString::setFormattedV(result, format, args);
    va_end(args);
    return result;
}

// ---------------------------------------------------------------------------
// Numbers to text

namespace {

// The two digits of v stand at 2 * v and 2 * v + 1: 42 is read from index 84.
constexpr char kDigitPairs[201] = "00010203040506070809"
                                  "10111213141516171819"
                                  "20212223242526272829"
                                  "30313233343536373839"
                                  "40414243444546474849"
                                  "50515253545556575859"
                                  "60616263646566676869"
                                  "70717273747576777879"
                                  "80818283848586878889"
                                  "90919293949596979899";

// Writes value's digits ending at end; returns the first digit.
char* writeDigits(uint64_t value, char* end) {
    char* p = end;
    // Two digits are written per division, from the right: 12345 gives "45", then "23", and the
    // remaining 1 is written below as a single digit. Zero also takes that last branch and gives
    // "0".
    while (value >= 100) {
        unsigned pair = static_cast<unsigned>(value % 100) * 2;
        value /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    }
    if (value >= 10) {
        unsigned pair = static_cast<unsigned>(value) * 2;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    } else {
        *--p = static_cast<char>('0' + value);
    }
    return p;
}

ImmutableString fromDigits(uint64_t magnitude, bool negative) {
    // The largest 64-bit value has 20 digits, so 24 bytes hold them and a sign.
    char buffer[24];
    char* end = buffer + sizeof buffer;
    char* p = writeDigits(magnitude, end);
    if (negative) *--p = '-';
    return ImmutableString(StringView(p, static_cast<size_t>(end - p)));
}

} // namespace

ImmutableString ImmutableString::fromInt(int32_t value) {
    // Widened before negating because -2147483648 has no positive counterpart in 32 bits.
    uint64_t magnitude =
        value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    return fromDigits(magnitude, value < 0);
}

ImmutableString ImmutableString::fromUInt(uint32_t value) {
    return fromDigits(value, false);
}
ImmutableString ImmutableString::fromUInt64(uint64_t value) {
    return fromDigits(value, false);
}

ImmutableString ImmutableString::fromDouble(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    // Read from the sign bit because a comparison with 0 misses negative zero and NaN. Negative
    // zero therefore gives "-0".
    const bool negative = (bits >> 63) != 0;
    const uint64_t exponent = (bits >> 52) & 0x7FF;
    const uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    constexpr uint64_t kQuietBit = uint64_t(1) << 51;

    char buffer[64];
    size_t n = 0;
    if (negative) buffer[n++] = '-';
    auto put = [&](const char* text) {
        size_t len = std::strlen(text);
        std::memcpy(buffer + n, text, len);
        n += len;
    };
    // An exponent of all ones marks infinity (mantissa 0) or NaN. The sign is already in the
    // buffer, so these texts come out as "-inf" or "-nan(ind)" when negative.
    if (exponent == 0x7FF) {
        if (mantissa == 0)
            put("inf");
        else if (!(mantissa & kQuietBit))
            put("nan(snan)");
        else if (mantissa == kQuietBit && negative)
            put("nan(ind)");
        else
            put("nan");
    } else {
        // The general format with precision 6, as printf's %g, written
        // independently of the C locale's decimal point.
        double magnitude = negative ? -value : value;
        // Six significant digits keep the text far below the buffer size: 1234567 becomes
        // "1.23457e+06".
        auto r = fmt::format_to_n(buffer + n, sizeof buffer - n - 1, "{:g}", magnitude);
        n += r.size;
    }
    return ImmutableString(StringView(buffer, n));
}

} // namespace jx
