/*
 * Keeps one heap block and adds bytes at its end. Growing can move the block, so the appends here
 * that may be given bytes from the buffer's own storage note their offset first and find them
 * again afterwards. length_ stays within capacity_, and a null data_ goes with 0 for both. Growth
 * passes through reallocateTo, which leaves all three fields alone when it fails. TextBuffer's
 * search is separate and owns nothing.
 */
#include "base/byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace jx {
namespace {

// Offset of p inside [base, base + size), or -1: sources inside the buffer
// itself must be found again after the storage moves.
int64_t offsetInside(const void* p, const char* base, int64_t size) {
    if (!p || !base) return -1;
    auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(base);
    return a >= b && a < b + uint64_t(size) ? int64_t(a - b) : -1;
}

} // namespace

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
      length_(std::exchange(other.length_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    // Without this test, self-assignment would free the block and then take over the null left
    // behind.
    if (this != &other) {
        freeHeldBlock();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        length_ = std::exchange(other.length_, 0);
    }
    return *this;
}

void ByteBuffer::freeHeldBlock() {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    length_ = 0;
}

bool ByteBuffer::reallocateTo(int64_t capacity) {
    if (capacity <= 0 || capacity > kMaxLength) return false;
    void* grown = std::realloc(data_, size_t(capacity));
    if (!grown) return false; // the old block is still ours
    data_ = static_cast<char*>(grown);
    capacity_ = int32_t(capacity);
    return true;
}

bool ByteBuffer::append(const void* bytes, int64_t count) {
    if (count < 0 || count > kMaxLength - length_) return false;
    const int64_t needed = int64_t(length_) + count;
    if (capacity_ < needed) {
        const int64_t inside = offsetInside(bytes, data_, capacity_);
        // Below 2^30 the doubled size still fits the limit (at most 2^31 - 2). Needing 10 bytes
        // gives 20, raised to 32; needing 100 gives 200.
        int64_t grown = needed < (int64_t(1) << 30) ? 2 * needed : kMaxLength;
        if (grown < 32) grown = 32;
        if (!reallocateTo(grown)) return false;
        if (inside >= 0) bytes = data_ + inside;
    }
    if (!data_) return false;
    // Source and destination may overlap: appendCString with this buffer's own view reads the NUL
    // at length_, which is also the first byte written.
    if (count > 0) std::memmove(data_ + length_, bytes, size_t(count));
    length_ = int32_t(needed);
    return true;
}

bool ByteBuffer::reserve(int64_t capacity) {
    if (capacity_ >= capacity) return true;
    return reallocateTo(capacity);
}

bool ByteBuffer::appendCString(StringView text) {
    if (text.length() >= size_t(kMaxLength)) return false;
    if (!append(text.data(), int64_t(text.length()) + 1)) return false;
    // The NUL was copied as an ordinary byte: a text of 5 needs room for 6, and length_ ends 5
    // higher. The next append overwrites the NUL.
    --length_;
    return true;
}

bool ByteBuffer::appendDirectoryOf(StringView path) {
    int64_t cut = -1;
    for (size_t i = path.length(); i-- > 0;) {
        if (path[i] == '/' || path[i] == '\\') {
            cut = int64_t(i);
            break;
        }
    }
    // For "a/b/c.txt" the cut is 3, so 4 bytes, "a/b/", are taken.
    const char* part = cut >= 0 ? path.data() : "./";
    const int64_t partLength = cut >= 0 ? cut + 1 : 2;
    const int64_t needed = int64_t(length_) + partLength + 1;
    if (needed > kMaxLength) return false;
    const int64_t inside = offsetInside(part, data_, capacity_);
    if (!reserve(needed)) return false;
    if (inside >= 0) part = data_ + inside;
    std::memmove(data_ + length_, part, size_t(partLength));
    data_[length_ + partLength] = 0;
    length_ = int32_t(length_ + partLength);
    return true;
}

bool ByteBuffer::setLength(int64_t length) {
    if (length < 0 || length > capacity_) return false;
    length_ = int32_t(length);
    return true;
}

int64_t TextBuffer::findByte(char byte, uint64_t start) const {
    // Also keeps the null data_ of a default-made view away from memchr, and the subtraction below
    // from wrapping.
    if (start >= length_) return -1;
    const void* hit = std::memchr(data_ + start, static_cast<unsigned char>(byte), size_t(length_ - start));
    return hit ? static_cast<const char*>(hit) - data_ : -1;
}

} // namespace jx
