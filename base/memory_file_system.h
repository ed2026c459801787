#pragma once
// MemoryFileSystem: byte blocks registered at run time under absolute
// paths, served read-only as MemoryFiles without copying.
//
// FileEntryIndex is the index it shares with the resource file system: the
// entries keyed by the id of their normalised path, plus a vector of the
// same entries sorted by path for listings and folder tests. A lookup by id
// always confirms the path text, so two paths whose ids collide stay apart.
#include <cstdint>
#include <vector>

#include "base/file_path.h"
#include "base/hash_table.h"
#include "base/virtual_file_system.h"

namespace jx {

struct MemoryFileEntry {
    FilePath path; // as given, normalised
    const void* data = nullptr;
    void* ownedBuffer = nullptr; // freed with free() by the index, may be null
    int64_t size = 0;
    uint32_t id = 0; // QVID of the normalised path
};

class FileEntryIndex {
public:
    FileEntryIndex() = default;
    FileEntryIndex(const FileEntryIndex&) = delete;
    FileEntryIndex& operator=(const FileEntryIndex&) = delete;
    ~FileEntryIndex();

    // Adds an entry under the normalised path (before any entry with an
    // equal path); the same path may be added several times.
    MemoryFileEntry* add(StringView path, const void* data, void* ownedBuffer, int64_t size);
    // The entry whose path is exactly `normalizedPath` (the newest of equal ones).
    const MemoryFileEntry* find(StringView normalizedPath) const;
    // The entry for a caller's path: taken as it is when already a normalised
    // absolute path, otherwise made absolute and normalised first.
    const MemoryFileEntry* findForOpen(StringView path) const;

    StatInfo stat(StringView path) const;
    bool firstEntry(FileSystemFileSystemI::ListingHandle& handle, StringView folder, FilePath& entry) const;
    bool nextEntry(FileSystemFileSystemI::ListingHandle& handle, StringView folder, FilePath& entry) const;

    int32_t count() const { return static_cast<int32_t>(sorted_.size()); }
    const MemoryFileEntry* at(int32_t index) const { return sorted_[size_t(index)]; }

private:
    size_t lowerBound(StringView path) const;

    HashTableAutoDeleteOf<MemoryFileEntry> table_;
    std::vector<MemoryFileEntry*> sorted_;
};

// A read-only file over a block in memory: whole elements only, seeks
// limited to 0..size.
class MemoryFile : public FileSystemFileI {
public:
    MemoryFile(const ImmutableString& path, const void* data, int64_t size)
        : path_(path), data_(static_cast<const uint8_t*>(data)), size_(size) {}

    int64_t size() override { return size_; }
    size_t read(void* buffer, size_t elementSize, size_t count) override;
    size_t write(const void*, size_t, size_t) override { return 0; }
    bool seek(int64_t offset, int origin) override;
    int64_t tell() override { return position_; }
    bool eof() override { return position_ >= size_; }
    FileStorage storage() override { return FileStorage::Memory; }
    ByteView data() override { return ByteView{data_, size_}; }
    const ImmutableString& path() const { return path_; }

private:
    ImmutableString path_;
    const uint8_t* data_;
    int64_t size_;
    int64_t position_ = 0;
};

// Shared by MemoryFile and ResourceFile.
size_t readWholeElements(const uint8_t* data, int64_t size, int64_t& position, void* buffer,
                         size_t elementSize, size_t count);
bool seekWithin(int64_t size, int64_t& position, int64_t offset, int origin);

// The child of `entryPath` directly inside the listed folder: the entry path
// cut after the component that follows the folder's components.
FilePath childInFolder(const FilePath& folder, const FilePath& entryPath);

// A read-only file system whose entries live in a FileEntryIndex: stat and
// listings come straight from the index. It keeps the identity of
// FileSystemFileSystemI; the concrete systems declare their own.
class IndexedFileSystem : public FileSystemFileSystemI {
public:
    StatInfo stat(StringView path) override { return index_.stat(path); }
    bool firstEntry(ListingHandle& handle, StringView folder, FilePath& entry) override {
        return index_.firstEntry(handle, folder, entry);
    }
    bool nextEntry(ListingHandle& handle, StringView folder, FilePath& entry) override {
        return index_.nextEntry(handle, folder, entry);
    }
    bool closeListing(ListingHandle& handle) override {
        handle = 0;
        return true;
    }

    const FileEntryIndex& index() const { return index_; }

protected:
    FileEntryIndex index_;
};

class MemoryFileSystem : public IndexedFileSystem {
    QVOBJECT(MemoryFileSystem, FileSystemFileSystemI)

public:
    using FileEntry = MemoryFileEntry;

    MemoryFileSystem() = default;

    void addFile(StringView path, const void* data, void* ownedBuffer, int64_t size);
    void addBlock(StringView path, const void* data, int64_t size) { addFile(path, data, nullptr, size); }

    FileSystemFileI* openRead(StringView path) override;
};

} // namespace jx
