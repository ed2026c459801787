/*
 * Serves files held in memory through a path index and simple readers. The index keeps each entry
 * twice: in a table by path id, which owns it, and in a vector sorted by path, which settles id
 * clashes and supports folder queries. Folders are not stored; one exists as long as some file
 * path lies below it. Opening a file looks up its entry and wraps the data in a reader with its
 * own position.
 */
#include "base/memory_file_system.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace jx {

namespace {

bool startsWith(StringView text, StringView prefix) {
    return text.length() >= prefix.length() && std::memcmp(text.data(), prefix.data(), prefix.length()) == 0;
}

// The text every entry strictly inside the folder starts with.
std::string childPrefix(StringView folder) {
    std::string prefix(folder.data(), folder.length());
    if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');
    return prefix;
}

} // namespace

// Copies only complete elements and advances by what was copied. With 10 bytes left, size 4 and
// count 5, it copies 2 elements and leaves 2 bytes unread. Capping by division first keeps the
// byte product from overflowing.
size_t readWholeElements(const uint8_t* data, int64_t size, int64_t& position, void* buffer,
                         size_t elementSize, size_t count) {
    if (elementSize == 0 || position < 0 || position >= size || !buffer) return 0;
    uint64_t left = uint64_t(size - position);
    uint64_t n = left / elementSize;
    if (uint64_t(count) < n) n = count;
    if (n == 0) return 0;
    std::memcpy(buffer, data + position, size_t(n * elementSize));
    position += int64_t(n * elementSize);
    return size_t(n);
}

// Origin 0 counts from the start, 1 from the current position and 2 from the end: size 10 with
// offset -3 and origin 2 gives 7. The end itself is allowed; a refused seek leaves the position
// unchanged.
bool seekWithin(int64_t size, int64_t& position, int64_t offset, int origin) {
    int64_t target = position;
    bool overflow = false;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        overflow = __builtin_add_overflow(position, offset, &target);
        break;
    case 2:
        overflow = __builtin_add_overflow(size, offset, &target);
        break;
    default:
        break;
    }
    if (overflow || target < 0 || target > size) return false;
    position = target;
    return true;
}

// Keeps the folder's parts and one more, so a file deep below the folder is reduced to the direct
// child that contains it. The entry must lie inside the folder, which is not checked.
FilePath childInFolder(const FilePath& folder, const FilePath& entryPath) {
    size_t depth = folder.split().size();
    std::vector<ImmutableString> parts = entryPath.split();
    if (parts.size() <= depth + 1) return entryPath;
    FilePath child;
    child.join(parts.data(), int32_t(depth + 1));
    return child;
}

size_t MemoryFile::read(void* buffer, size_t elementSize, size_t count) {
    return readWholeElements(data_, size_, position_, buffer, elementSize, count);
}

bool MemoryFile::seek(int64_t offset, int origin) {
    return seekWithin(size_, position_, offset, origin);
}

FileEntryIndex::~FileEntryIndex() {
    // Buffers are released with free, so a non-null one must come from malloc or its relatives.
    for (MemoryFileEntry* e : sorted_) std::free(e->ownedBuffer);
    sorted_.clear();
    // The table deletes the entries.
}

// Gives the first position whose path is not less than the given one, which is both the insertion
// point and the start of a prefix search.
size_t FileEntryIndex::lowerBound(StringView path) const {
    size_t lo = 0, hi = sorted_.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (comparePathText(sorted_[mid]->path.view(), path) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

MemoryFileEntry* FileEntryIndex::add(StringView path, const void* data, void* ownedBuffer, int64_t size) {
    auto* e = new MemoryFileEntry;
    e->path = FilePath::fromView(path);
    e->data = data;
    e->ownedBuffer = ownedBuffer;
    e->size = size;
    e->id = QVID(e->path.view()).value;
    // A taken id refuses the entry, and its buffer stays with the caller.
    if (!table_.add(e->id, e)) {
        delete e;
        return nullptr;
    }
    sorted_.insert(sorted_.begin() + std::ptrdiff_t(lowerBound(e->path.view())), e);
    return e;
}

const MemoryFileEntry* FileEntryIndex::find(StringView normalizedPath) const {
    const MemoryFileEntry* e = table_.get(QVID(normalizedPath).value);
    if (e && e->path == normalizedPath) return e;
    // The id belongs to another path (or to nothing): the sorted vector
    // decides by the text itself.
    size_t i = lowerBound(normalizedPath);
    if (i < sorted_.size() && sorted_[i]->path == normalizedPath) return sorted_[i];
    return nullptr;
}

const MemoryFileEntry* FileEntryIndex::findForOpen(StringView path) const {
    if (isNormalizedAbsolute(path)) return find(path);
    FilePath absolute = FilePath::fromCString("/");
    absolute.appendView(path);
    return find(absolute.view());
}

StatInfo FileEntryIndex::stat(StringView path) const {
    StatInfo info;
    if (const MemoryFileEntry* e = find(path)) {
        info.kind = uint8_t(EntryKind::File);
        info.size = e->size;
        return info;
    }
    FilePath normal = FilePath::fromView(path);
    if (!(normal == path)) {
        // An untidy spelling of a file's own path is still that file.
        if (const MemoryFileEntry* e = find(normal.view())) {
            info.kind = uint8_t(EntryKind::File);
            info.size = e->size;
            return info;
        }
    }
    // The trailing slash keeps "/ab.txt" from making "/a" look like a folder.
    std::string prefix = childPrefix(normal.view());
    size_t i = lowerBound(prefix);
    if (i < sorted_.size() && startsWith(sorted_[i]->path.view(), prefix))
        info.kind = uint8_t(EntryKind::Directory);
    else
        info.kind = uint8_t(EntryKind::Other);
    return info;
}

bool FileEntryIndex::firstEntry(FileSystemFileSystemI::ListingHandle& handle, StringView folder,
                                FilePath& entry) const {
    handle = 0;
    std::string prefix = childPrefix(folder);
    size_t i = lowerBound(prefix);
    if (i >= sorted_.size() || !startsWith(sorted_[i]->path.view(), prefix)) return false;
    // The handle is the next index to look at, one past the current entry, which leaves 0 free to
    // mean that the listing is over. Adding files during a listing shifts these indexes.
    handle = i + 1;
    entry = childInFolder(FilePath::fromView(folder), sorted_[i]->path);
    return true;
}

bool FileEntryIndex::nextEntry(FileSystemFileSystemI::ListingHandle& handle, StringView folder,
                               FilePath& entry) const {
    if (handle == 0) return false;
    std::string prefix = childPrefix(folder);
    FilePath folderPath = FilePath::fromView(folder);
    for (size_t j = handle; j < sorted_.size(); ++j) {
        handle = j + 1;
        if (!startsWith(sorted_[j]->path.view(), prefix)) break;
        FilePath child = childInFolder(folderPath, sorted_[j]->path);
        // The caller passes back the previous child. After "/a/b/1" produced "/a/b", the neighbour
        // "/a/b/2" gives the same child and is skipped.
        if (child == entry) continue;
        entry = child;
        return true;
    }
    handle = 0;
    return false;
}

void MemoryFileSystem::addFile(StringView path, const void* data, void* ownedBuffer, int64_t size) {
    // The buffer is taken over in either case: by the index on success, or freed here on refusal.
    if (!index_.add(path, data, ownedBuffer, size)) std::free(ownedBuffer);
}

FileSystemFileI* MemoryFileSystem::openRead(StringView path) {
    const MemoryFileEntry* e = index_.findForOpen(path);
    if (!e) return nullptr;
    return new MemoryFile(e->path.text(), e->data, e->size);
}

} // namespace jx
