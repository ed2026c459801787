#pragma once
// ByteBuffer: a growable byte buffer for assembling text and file contents.
// Lengths are limited to 2^31 - 1. Several operations keep a NUL byte after
// the content that the length does not count, so the bytes can be read as a
// C string. Every failure answers false and keeps the previous content.
//
// TextBuffer: a read-only view of bytes with a byte search.
#include "base/immutable_string.h"

#include <cstdint>

namespace jx {

class ByteBuffer {
public:
    static constexpr int64_t kMaxLength = INT32_MAX;

    ByteBuffer() = default;
    ~ByteBuffer() { freeHeldBlock(); }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;

    // Copies `count` bytes to the end, growing to 2 x the new length (2^31 - 1
    // from 2^30 on, at least 32). False for a negative count, a length that
    // would pass 2^31 - 1, a failed growth, or a buffer still without storage
    // (appending nothing to a buffer that never grew).
    bool append(const void* bytes, int64_t count);
    // Grows the storage to exactly `capacity` unless it is already that large.
    bool reserve(int64_t capacity);
    // Appends the view and the NUL that follows it in memory (a
    // jx::ImmutableString or a literal); the NUL is not counted.
    bool appendCString(StringView text);
    // Appends the folder part of `path` up to and including its last "/" or
    // "\\", or "./" when there is none, then an uncounted NUL.
    bool appendDirectoryOf(StringView path);
    // Appends the whole file read through the virtual file system, then an
    // uncounted NUL. False, with the buffer unchanged, when the file cannot
    // be opened, is empty, does not fit or cannot be read completely.
    bool appendFromFile(StringView path);
    // Sets the length without touching the bytes; refused (false) outside 0..capacity.
    bool setLength(int64_t length);
    // Frees the storage; the buffer is empty afterwards.
    void freeHeldBlock();

    char* data() { return data_; }
    const char* data() const { return data_; }
    int32_t length() const { return length_; }
    int32_t capacity() const { return capacity_; }
    StringView view() const { return StringView(data_, size_t(length_)); }

private:
    bool reallocateTo(int64_t capacity);

    char* data_ = nullptr;
    int32_t capacity_ = 0;
    int32_t length_ = 0;
};

class TextBuffer {
public:
    TextBuffer() = default;
    TextBuffer(const char* bytes, uint64_t length) : data_(bytes), length_(bytes ? length : 0) {}
    explicit TextBuffer(StringView v) : data_(v.data()), length_(v.length()) {}

    // Offset of the first `byte` at or after `start`, or -1 (also when start
    // is not below the length).
    int64_t findByte(char byte, uint64_t start) const;

    const char* data() const { return data_; }
    uint64_t length() const { return length_; }

private:
    const char* data_ = nullptr;
    uint64_t length_ = 0;
};

} // namespace jx
