#pragma once
// ZipFileSystem: the entries of zip archives held in memory, served
// read-only. An entry is extracted whole when it is first opened, shared by
// every open file of that entry and freed when the last one closes. The
// archive index is built when an archive is added and never changes
// afterwards, so stat and listings read it without the lock; the lock
// covers the open-entry cache.
//
// Entry paths are "/" + the name in the archive, normalised; folders are
// stored without their trailing "/", and the parent folders of every entry
// are indexed even when the archive has no entries for them.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/virtual_file_system.h"

struct zip;
typedef struct zip zip_t;

namespace jx {

// 64-bit FNV-1a over the unsigned bytes of a path.
struct PathHash64 {
    size_t operator()(std::string_view text) const noexcept {
        uint64_t h = 0xcbf29ce484222325ull;
        for (unsigned char c : text) {
            h ^= c;
            h *= 0x100000001b3ull;
        }
        return size_t(h);
    }
};

class ZipFileSystem;

class ZipItemFile : public FileSystemFileI {
public:
    ZipItemFile(const ImmutableString& path, const ImmutableString& key, const uint8_t* bytes, int64_t size,
                ZipFileSystem* owner)
        : path_(path), size_(size), bytes_(bytes), key_(key), owner_(owner) {}
    ~ZipItemFile() override;

    int64_t size() override { return size_; }
    size_t read(void* buffer, size_t elementSize, size_t count) override;
    size_t write(const void*, size_t, size_t) override { return 0; }
    bool seek(int64_t offset, int origin) override;
    int64_t tell() override { return position_; }
    bool eof() override { return position_ >= size_; }
    FileStorage storage() override { return FileStorage::ArchiveItem; }
    ByteView data() override { return ByteView{bytes_, size_}; }

private:
    ImmutableString path_;
    int64_t size_;
    int64_t position_ = 0;
    const uint8_t* bytes_;
    ImmutableString key_;
    ZipFileSystem* owner_;
};

class ZipFileSystem : public FileSystemFileSystemI {
public:
    // Entries whose declared size passes this are refused without being
    // inflated; so are entries above kRatioCheckedSize whose declared size
    // is more than kMaxEntryRatio times their compressed size (real files
    // never shrink that far; zip bombs do).
    static constexpr uint64_t kMaxEntrySize = uint64_t(256) << 20;
    static constexpr uint64_t kRatioCheckedSize = uint64_t(1) << 20;
    static constexpr uint64_t kMaxEntryRatio = 100;

    ZipFileSystem() = default;
    ~ZipFileSystem() override;

    // Copies the archive and indexes its entries. False (nothing added)
    // when the archive cannot be read or fails its consistency checks.
    bool addArchive(StringView name, const void* data, size_t size);

    FileSystemFileI* openRead(StringView path) override;
    StatInfo stat(StringView path) override;
    bool entryInfo(StatInfo& out, ListingHandle, StringView entry) override {
        out = stat(entry);
        return out.kind != uint8_t(EntryKind::Other);
    }
    bool firstEntry(ListingHandle& handle, StringView folder, FilePath& entry) override;
    bool nextEntry(ListingHandle& handle, StringView folder, FilePath& entry) override;
    bool closeListing(ListingHandle& handle) override {
        handle = 0;
        return true;
    }

    // Called by a closing ZipItemFile with its cache key.
    void releaseEntry(const ImmutableString& key);

    // Introspection for tests: the number of extracted entries held.
    size_t cachedEntryCount();

private:
    struct IndexRecord {
        ImmutableString path;
        uint64_t size = 0;
        uint64_t compressedSize = 0;
        uint32_t entryIndex = 0;
        int32_t archiveIndex = -1;
        bool folder = false;
    };
    struct CacheEntry {
        uint8_t* bytes = nullptr;
        int64_t size = 0;
        uint32_t openCount = 0;
    };
    struct Archive {
        ImmutableString name;
        void* buffer = nullptr;
        zip_t* reader = nullptr;
    };

    static ImmutableString keyOf(StringView path);
    void addRecord(const ImmutableString& path, uint64_t size, uint64_t compressedSize, uint32_t entryIndex,
                   int32_t archive, bool folder);
    static bool plausibleSize(const IndexRecord& r);
    size_t lowerBound(std::string_view path) const;

    std::mutex mutex_;
    std::unordered_map<std::string, CacheEntry, PathHash64> cache_;
    std::unordered_map<std::string_view, IndexRecord*, PathHash64> index_;
    std::vector<IndexRecord*> sorted_;
    std::vector<Archive> archives_;
};

} // namespace jx
