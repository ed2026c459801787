/*
 * Serves the entries of in-memory zip archives as read-only files. addArchive records every usable
 * entry, plus the folders its path implies, in index_ for lookups and sorted_ for listings.
 * openRead extracts a whole entry into cache_, where open files of that entry share one block
 * until the last is released. mutex_ guards the cache and extraction; stat and the listings read
 * the index without a lock, so archives must be added before other threads look anything up.
 */
#include "base/zip_file_system.h"

#include <cstdlib>
#include <cstring>

#include <zip.h>

#include "base/memory_file_system.h"

namespace jx {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The closing slash keeps siblings apart: "/a" becomes "/a/", which does not match "/ab/c".
std::string childPrefix(StringView folder) {
    std::string prefix(folder.data(), folder.length());
    if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');
    return prefix;
}

} // namespace

// bytes_ points into the file system's cache and the release goes through owner_, so the file
// system must outlive its open files.
ZipItemFile::~ZipItemFile() {
    if (owner_) owner_->releaseEntry(key_);
}

size_t ZipItemFile::read(void* buffer, size_t elementSize, size_t count) {
    if (!bytes_ || !buffer || position_ < 0 || position_ >= size_) return 0;
    uint64_t wanted;
    if (elementSize == 0 || count == 0 ||
        __builtin_mul_overflow(uint64_t(elementSize), uint64_t(count), &wanted))
        return 0;
    uint64_t left = uint64_t(size_ - position_);
    // The position also moves over a partial last element: with 10 bytes left, 3 elements of 4
    // bytes copy 10 bytes and return 2.
    if (wanted >= left) wanted = left;
    std::memcpy(buffer, bytes_ + position_, size_t(wanted));
    position_ += int64_t(wanted);
    return size_t(wanted / elementSize);
}

bool ZipItemFile::seek(int64_t offset, int origin) {
    if (!bytes_) return false;
    return seekWithin(size_, position_, offset, origin);
}

ZipFileSystem::~ZipFileSystem() {
    for (Archive& a : archives_) {
        if (a.reader) zip_discard(a.reader);
        std::free(a.buffer);
    }
    archives_.clear();
    for (auto& [key, entry] : cache_) std::free(entry.bytes);
    cache_.clear();
    // The keys of index_ are views into the records' paths, so the map is emptied before the
    // records are deleted.
    index_.clear();
    for (IndexRecord* r : sorted_) delete r;
    sorted_.clear();
}

// Archive names and requested paths both pass through here, so that "docs/" and "docs" meet at one
// key.
ImmutableString ZipFileSystem::keyOf(StringView path) {
    FilePath p = FilePath::fromCString("/");
    p.appendView(path);
    p.removeTrailingSlash();
    return p.text();
}

// First position whose path does not sort before the given one, or the size of sorted_ when there
// is none.
size_t ZipFileSystem::lowerBound(std::string_view path) const {
    size_t lo = 0, hi = sorted_.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (comparePathText(sorted_[mid]->path.view(), StringView(path)) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void ZipFileSystem::addRecord(const ImmutableString& path, uint64_t size, uint64_t compressedSize,
                              uint32_t entryIndex, int32_t archive, bool folder) {
    auto found = index_.find(path.sv());
    // The first record of a path wins, so an entry in an archive added earlier hides the same path
    // in a later one.
    if (found != index_.end()) {
        // An explicit folder entry may come after a file that implied it.
        if (folder) found->second->folder = true;
        return;
    }
    auto* r = new IndexRecord{path, size, compressedSize, entryIndex, archive, folder};
    index_.emplace(r->path.sv(), r);
    sorted_.insert(sorted_.begin() + std::ptrdiff_t(lowerBound(r->path.sv())), r);
}

bool ZipFileSystem::addArchive(StringView name, const void* data, size_t size) {
    if (!data || size == 0) return false;
    void* buffer = std::malloc(size);
    if (!buffer) return false;
    std::memcpy(buffer, data, size);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with this class: libzip reads from it but does not free it, so each
    // failure below does.
    zip_source_t* source = zip_source_buffer_create(buffer, size, 0, &error);
    if (!source) {
        zip_error_fini(&error);
        std::free(buffer);
        return false;
    }
    zip_t* reader = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!reader) {
        zip_source_free(source);
        std::free(buffer);
        return false;
    }
    int32_t archiveIndex = int32_t(archives_.size());
    archives_.push_back(Archive{ImmutableString(name), buffer, reader});

    zip_int64_t count = zip_get_num_entries(reader, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(reader, zip_uint64_t(i), 0, &st) != 0) continue;
        if (!(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE) || !st.name) continue;
        size_t nameLength = std::strlen(st.name);
        bool folder = nameLength > 0 && st.name[nameLength - 1] == '/';
        ImmutableString path = keyOf(StringView(st.name, nameLength));
        if (path == "/") continue;
        const uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        addRecord(path, folder ? 0 : st.size, folder ? 0 : compressed, uint32_t(i), archiveIndex, folder);
        // Parent folders, whether or not the archive lists them.
        FilePath p = FilePath::fromString(path);
        // For "/a/b/c.txt" the parent "/a/b/" is recorded as "/a/b", then "/a/" as "/a"; the root
        // has length 1 and ends the loop.
        for (;;) {
            StringView parent = p.parentPath();
            if (parent.length() <= 1) break;
            p = FilePath::fromView(StringView(parent.data(), parent.length() - 1));
            addRecord(p.text(), 0, 0, 0, archiveIndex, true);
        }
    }
    return true;
}

// Bounds the memory an entry may claim before any is allocated. Dividing the size, rather than
// multiplying compressedSize by the ratio, cannot overflow.
bool ZipFileSystem::plausibleSize(const IndexRecord& r) {
    if (r.size > kMaxEntrySize) return false;
    return r.size <= kRatioCheckedSize || r.size / kMaxEntryRatio <= r.compressedSize;
}

FileSystemFileI* ZipFileSystem::openRead(StringView path) {
    ImmutableString key = keyOf(path);
    // Held through extraction, so that threads opening the same entry extract it once and take
    // turns on the reader.
    std::lock_guard<std::mutex> lock(mutex_);
    auto cached = cache_.find(std::string(key.sv()));
    if (cached != cache_.end()) {
        ++cached->second.openCount;
        return new ZipItemFile(ImmutableString(path), key, cached->second.bytes, cached->second.size, this);
    }
    auto found = index_.find(key.sv());
    if (found == index_.end()) return nullptr;
    const IndexRecord* r = found->second;
    if (r->archiveIndex < 0 || r->archiveIndex >= int32_t(archives_.size()) || r->folder ||
        !plausibleSize(*r))
        return nullptr;
    // An empty entry still gets one byte, because malloc(0) may return null, which would count as
    // a failure.
    auto* bytes = static_cast<uint8_t*>(std::malloc(r->size ? size_t(r->size) : 1));
    if (!bytes) return nullptr;
    // Extract into a buffer of exactly the recorded size: fewer bytes, more
    // bytes or a failed check sum all mean the entry lied, and the open fails.
    bool ok = false;
    if (zip_file_t* f = zip_fopen_index(archives_[size_t(r->archiveIndex)].reader, r->entryIndex, 0)) {
        zip_int64_t got = r->size ? zip_fread(f, bytes, r->size) : 0;
        uint8_t extra;
        // One more read must give 0: a result of 1 means the entry is longer than recorded, a
        // negative one an error.
        ok = got == zip_int64_t(r->size) && zip_fread(f, &extra, 1) == 0;
        if (zip_fclose(f) != 0) ok = false;
    }
    if (!ok) {
        std::free(bytes);
        return nullptr;
    }
    cache_.emplace(std::string(key.sv()), CacheEntry{bytes, int64_t(r->size), 1});
    return new ZipItemFile(ImmutableString(path), key, bytes, int64_t(r->size), this);
}

// With two files open on one entry the second release frees the block; a later open extracts it
// again.
void ZipFileSystem::releaseEntry(const ImmutableString& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto cached = cache_.find(std::string(key.sv()));
    if (cached == cache_.end()) return;
    if (--cached->second.openCount == 0) {
        std::free(cached->second.bytes);
        cache_.erase(cached);
    }
}

size_t ZipFileSystem::cachedEntryCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_.size();
}

StatInfo ZipFileSystem::stat(StringView path) {
    StatInfo info;
    ImmutableString key = keyOf(path);
    auto found = index_.find(key.sv());
    if (found == index_.end()) {
        info.kind = uint8_t(EntryKind::Other);
        return info;
    }
    info.kind = uint8_t(found->second->folder ? EntryKind::Directory : EntryKind::File);
    info.size = int64_t(found->second->size);
    return info;
}

bool ZipFileSystem::firstEntry(ListingHandle& handle, StringView folder, FilePath& entry) {
    handle = 0;
    std::string prefix = childPrefix(folder);
    size_t i = lowerBound(prefix);
    if (i >= sorted_.size() || !startsWith(sorted_[i]->path.sv(), prefix)) return false;
    // The handle is the index plus one, as 0 means no listing: a match at 4 gives 5, which is also
    // where nextEntry resumes.
    handle = i + 1;
    entry = childInFolder(FilePath::fromView(folder), FilePath::fromString(sorted_[i]->path));
    return true;
}

bool ZipFileSystem::nextEntry(ListingHandle& handle, StringView folder, FilePath& entry) {
    if (handle == 0) return false;
    std::string prefix = childPrefix(folder);
    FilePath folderPath = FilePath::fromView(folder);
    for (size_t j = handle; j < sorted_.size(); ++j) {
        // Paths with the prefix lie together in sorted_, so the first one without it ends the
        // listing.
        if (!startsWith(sorted_[j]->path.sv(), prefix)) break;
        // Deeper entries share the prefix but are passed over: listing "/a" takes "/a/b" and not
        // "/a/b/c".
        if (folderPath.isParentOf(sorted_[j]->path.view())) {
            handle = j + 1;
            entry = FilePath::fromString(sorted_[j]->path);
            return true;
        }
    }
    handle = 0;
    return false;
}

} // namespace jx
