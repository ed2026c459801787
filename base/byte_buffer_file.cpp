/*
 * Sizes the storage from the opened file's length, then reads the file straight in behind the
 * existing content.
 */
#include "base/byte_buffer.h"
#include "base/file_path.h"
#include "base/virtual_file_system.h"

namespace jx {

bool ByteBuffer::appendFromFile(StringView path) {
    FileHandle file;
    if (!file.open(FilePath::fromView(path))) return false;
    int64_t size = file.size();
    if (size <= 0 || int64_t(length_) + size + 1 > kMaxLength) return false;
    int32_t before = length_;
    if (!reserve(int64_t(length_) + size + 1)) return false;
    size_t got = file.read(data_ + length_, 1, size_t(size));
    if (got != size_t(size)) {
        // Only the bytes behind the content were touched.
        data_[before] = 0;
        return false;
    }
    // Counted only after a full read, so a short read leaves the old length in force.
    length_ = before + int32_t(size);
    data_[length_] = 0;
    return true;
}

} // namespace jx
