#pragma once
// Growable text buffer in the character-block format of jx::ImmutableString,
// so take() hands the buffer over without copying.
//
// The block's header field always holds the builder's current length and a
// NUL always follows the text. Growth goes to the largest of what is needed,
// 16 and one and a half times the capacity; running out of memory is fatal.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "base/immutable_string.h"

namespace jx {

class StringBuilder {
public:
    StringBuilder() noexcept = default;
    StringBuilder(StringBuilder&& other) noexcept;
    StringBuilder(const StringBuilder& other) { assignSpan(other.data(), other.length_); }
    explicit StringBuilder(StringView v) { assignView(v); }
    explicit StringBuilder(const ImmutableString& s) { assignView(s.view()); }
    explicit StringBuilder(const char* text) { assignCString(text); }
    ~StringBuilder();

    StringBuilder& operator=(StringBuilder&& other) noexcept;
    StringBuilder& operator=(const StringBuilder& other);

    // Each frees the old block and allocates exactly the new length.
    void assignView(StringView v) { assignSpan(v.data(), v.length()); }
    void assignSpan(const char* text, size_t length);
    void assignCString(const char* text);

    // Appending copies views into the builder's own text safely.
    void append(const char* text, size_t length);
    void appendView(StringView v) { append(v.data(), v.length()); }
    void appendSpan(const char* text, size_t length) { append(text, length); }
    void appendString(const ImmutableString& s) { append(s.data(), s.length()); }
    void appendCString(const char* text);
    void appendChar(char c) {
        if (block_ && length_ < capacity_) {
            char* chars = block_->chars();
            chars[length_] = c;
            chars[++length_] = 0;
            block_->capacity = length_;
            return;
        }
        appendCharSlow(c);
    }
    // printf-style; false (nothing appended) on a formatting error.
    bool appendFormatted(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    bool appendFormattedV(const char* format, va_list args);

    // Inserts at pos (clamped to the length).
    void insert(size_t pos, StringView v);
    // count -1 or past the end erases to the end; nothing when pos >= length.
    void erase(size_t pos, int64_t count = -1);
    void removeLast();
    // Grows (filling with fill) or cuts to n characters.
    void resize(size_t n, char fill = 0);
    void reserve(size_t n);
    // Removes leading and trailing spaces, tabs, line and form feeds, vertical
    // tabs and carriage returns.
    void trim();
    // Length 0; the block is kept.
    void clear() noexcept;

    // Both allocate a one-character block first when there is none.
    const char* cString();
    // The last byte (the terminator when the text is empty).
    char* lastChar();

    bool contains(StringView v) const;
    // First c at or after start, or -1.
    int64_t findChar(char c, size_t start = 0) const;

    // Hands the block over as a string (count 1) and leaves the builder empty.
    ImmutableString take() noexcept;
    // A copy of the text; the builder keeps its block.
    ImmutableString toString() const {
        return ImmutableString(view());
    }

    size_t length() const noexcept {
        return length_;
    }
    size_t size() const noexcept {
        return length_;
    }
    size_t capacity() const noexcept {
        return capacity_;
    }
    bool empty() const noexcept {
        return length_ == 0;
    }
    const char* data() const noexcept {
        return block_ ? block_->chars() : kEmptyText;
    }
    char* data() noexcept {
        return block_ ? block_->chars() : nullptr;
    }
    StringView view() const noexcept {
        return StringView(data(), length_);
    }
    operator StringView() const noexcept {
        return view();
    }
    char operator[](size_t i) const noexcept {
        return data()[i];
    }
    const StringBlock* block() const noexcept {
        return block_;
    }

private:
    void grow(size_t needed);
    void appendCharSlow(char c);
    void setLength(size_t n) noexcept;
    void freeBlock() noexcept;
    void reallocate(size_t newCapacity);

    StringBlock* block_ = nullptr;
    size_t length_ = 0;
    size_t capacity_ = 0;
};

} // namespace jx
