/*
 * Edits a growable text held in one heap block. Changes make room through grow or reallocate,
 * write the characters, and finish in setLength, which keeps the text terminated. A builder
 * without a block has length and capacity zero, so code that touches the block first makes sure
 * there is one. Input that may lie inside the builder's own text is copied by SafeCopy before the
 * block changes, and take gives the block away as an ImmutableString.
 */
#include "base/string_builder.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/c_numbers.h"

namespace jx {

namespace {

bool isTrimmed(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

// A private copy of a view that points into the builder's own block, taken
// before the block is moved or freed.
class SafeCopy {
public:
    // Redirects `text` to the copy, so the object must outlive the last read through `text`. The
    // addresses are compared as integers because ordering pointers into unrelated blocks is
    // unspecified.
    SafeCopy(const StringBlock* block, size_t capacity, const char*& text, size_t length) {
        if (!block || !text || length == 0) return;
        const auto begin = reinterpret_cast<uintptr_t>(block->chars());
        const auto at = reinterpret_cast<uintptr_t>(text);
        if (at >= begin && at <= begin + capacity) {
            copy_ = std::make_unique<char[]>(length);
            std::memcpy(copy_.get(), text, length);
            text = copy_.get();
        }
    }

private:
    std::unique_ptr<char[]> copy_;
};

} // namespace

StringBuilder::StringBuilder(StringBuilder&& other) noexcept
    : block_(other.block_), length_(other.length_), capacity_(other.capacity_) {
    // Without this both destructors would free the same block.
    other.block_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
}

StringBuilder::~StringBuilder() {
    freeBlock();
}

StringBuilder& StringBuilder::operator=(StringBuilder&& other) noexcept {
    if (this == &other) return *this;
    // The old block goes first, which is why self-assignment has to return above.
    freeBlock();
    block_ = other.block_;
    length_ = other.length_;
    capacity_ = other.capacity_;
    other.block_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
    return *this;
}

StringBuilder& StringBuilder::operator=(const StringBuilder& other) {
    if (this != &other) assignSpan(other.data(), other.length_);
    return *this;
}

void StringBuilder::freeBlock() noexcept {
    freeStringBlock(block_);
    block_ = nullptr;
    length_ = 0;
    capacity_ = 0;
}

// Needs a block with room for n characters and the terminator.
void StringBuilder::setLength(size_t n) noexcept {
    length_ = n;
    // The block's own capacity field receives the text length; the room available is kept in
    // capacity_.
    block_->capacity = n;
    block_->chars()[n] = 0;
}

void StringBuilder::assignSpan(const char* text, size_t length) {
    if (!text) length = 0;
    SafeCopy safe(block_, capacity_, text, length);
    freeBlock();
    // Empty input leaves no block, whereas clear keeps it for reuse.
    if (length == 0) return;
    block_ = allocateStringBlock(length);
    capacity_ = length;
    std::memcpy(block_->chars(), text, length);
    setLength(length);
}

void StringBuilder::assignCString(const char* text) {
    assignSpan(text, text ? std::strlen(text) : 0);
}

// newCapacity must be at least length_, since the whole text is copied. With no block yet, this
// creates an empty terminated one.
void StringBuilder::reallocate(size_t newCapacity) {
    StringBlock* fresh = allocateStringBlock(newCapacity);
    if (length_) std::memcpy(fresh->chars(), block_->chars(), length_);
    freeStringBlock(block_);
    block_ = fresh;
    capacity_ = newCapacity;
    setLength(length_);
}

void StringBuilder::reserve(size_t n) {
    if (block_ && capacity_ >= n) return;
    if (!block_ && n == 0) return;
    reallocate(n);
}

void StringBuilder::grow(size_t needed) {
    if (block_ && capacity_ >= needed) return;
    // Growing by half keeps repeated appends cheap: capacity 16 with 17 needed gives 24, while 40
    // needed gives exactly 40.
    size_t grown = capacity_ + capacity_ / 2;
    size_t target = needed;
    if (target < 16) target = 16;
    if (target < grown) target = grown;
    reallocate(target);
}

void StringBuilder::append(const char* text, size_t length) {
    if (!text || length == 0) return;
    SafeCopy safe(block_, capacity_, text, length);
    grow(length_ + length);
    std::memcpy(block_->chars() + length_, text, length);
    setLength(length_ + length);
}

void StringBuilder::appendCString(const char* text) {
    if (text) append(text, std::strlen(text));
}

void StringBuilder::appendCharSlow(char c) {
    grow(length_ + 1);
    block_->chars()[length_] = c;
    setLength(length_ + 1);
}

bool StringBuilder::appendFormattedV(const char* format, va_list args) {
    if (!format) return false;
    // The first pass consumes args, so a second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    char stack[256];
    int n = vsnprintfC(stack, sizeof stack, format, args);
    if (n < 0) {
        va_end(again);
        return false;
    }
    const size_t count = static_cast<size_t>(n);
    // n excludes the terminator: 255 characters fit the stack buffer, 256 take the second pass
    // with 257 bytes.
    if (count < sizeof stack) {
        va_end(again);
        append(stack, count);
        return true;
    }
    // Arguments may point into this builder's text; format into a separate
    // buffer rather than into the (possibly moving) block.
    auto buffer = std::make_unique<char[]>(count + 1);
    int m = vsnprintfC(buffer.get(), count + 1, format, again);
    va_end(again);
    if (m != n) return false;
    append(buffer.get(), count);
    return true;
}

bool StringBuilder::appendFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = appendFormattedV(format, args);
    va_end(args);
    return ok;
}

void StringBuilder::insert(size_t pos, StringView v) {
    const char* text = v.data();
    size_t length = v.length();
    if (length == 0) return;
    if (pos > length_) pos = length_;
    // The copy is needed even when the block has room, because the memmove below shifts the
    // source.
    SafeCopy safe(block_, capacity_, text, length);
    grow(length_ + length);
    char* chars = block_->chars();
    std::memmove(chars + pos + length, chars + pos, length_ - pos);
    std::memcpy(chars + pos, text, length);
    setLength(length_ + length);
}

void StringBuilder::erase(size_t pos, int64_t count) {
    if (pos >= length_) return;
    size_t rest = length_ - pos;
    // A negative count, or one past the end, removes the rest. For "abcdef", pos 2 and count 2
    // move "ef" down and leave "abef".
    size_t n = (count < 0 || static_cast<uint64_t>(count) > rest) ? rest : static_cast<size_t>(count);
    if (n == 0) return;
    char* chars = block_->chars();
    std::memmove(chars + pos, chars + pos + n, rest - n);
    setLength(length_ - n);
}

void StringBuilder::removeLast() {
    if (length_) setLength(length_ - 1);
}

void StringBuilder::resize(size_t n, char fill) {
    if (n > length_) {
        grow(n);
        std::memset(block_->chars() + length_, static_cast<unsigned char>(fill), n - length_);
        setLength(n);
    } else if (n < length_) {
        setLength(n);
    }
}

void StringBuilder::trim() {
    if (!length_) return;
    char* chars = block_->chars();
    size_t end = length_;
    while (end > 0 && isTrimmed(chars[end - 1])) --end;
    size_t start = 0;
    while (start < end && isTrimmed(chars[start])) ++start;
    // For "  ab " end is 4 and start 2, so two characters move to the front; all-blank text gives
    // 0 for both.
    if (start) std::memmove(chars, chars + start, end - start);
    setLength(end - start);
}

void StringBuilder::clear() noexcept {
    if (block_) setLength(0);
}

const char* StringBuilder::cString() {
    if (!block_) reallocate(1);
    return block_->chars();
}

char* StringBuilder::lastChar() {
    if (!block_) reallocate(1);
    // Empty text yields the address of the terminator.
    return block_->chars() + (length_ ? length_ - 1 : 0);
}

bool StringBuilder::contains(StringView v) const {
    if (v.empty()) return true;
    if (v.length() > length_) return false;
    return view().sv().find(v.sv()) != std::string_view::npos;
}

int64_t StringBuilder::findChar(char c, size_t start) const {
    // This also covers a builder without a block, whose length is zero.
    if (start >= length_) return -1;
    const void* hit = std::memchr(block_->chars() + start, c, length_ - start);
    return hit ? static_cast<const char*>(hit) - block_->chars() : -1;
}

ImmutableString StringBuilder::take() noexcept {
    StringBlock* block = block_;
    size_t length = length_;
    // The block now belongs to the returned string; clearing the fields keeps the destructor from
    // freeing it and leaves the builder reusable.
    block_ = nullptr;
    length_ = 0;
    capacity_ = 0;
    return ImmutableString::adoptBlock(block, length);
}

} // namespace jx
