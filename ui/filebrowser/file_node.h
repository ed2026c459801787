#pragma once
// The records of the file browser's tree: a node per listed folder or file,
// the state flags of a node, which entries a listing shows, the pool the
// nodes come from and the natural order of names.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_path.h"
#include "base/immutable_string.h"
#include "base/pointer_list.h"
#include "base/virtual_file_system.h"

namespace qv {

// The state bits of a node.
struct FileNodeFlags {
    static constexpr int32_t Unloaded = 0x1;    // a folder never listed
    static constexpr int32_t Empty = 0x2;       // listed, nothing shown; every file node
    static constexpr int32_t Loading = 0x4;     // a load task is queued or running
    static constexpr int32_t HasFiles = 0x8;    // the file list is not empty
    static constexpr int32_t HasFolders = 0x10; // the folder list is not empty
    static constexpr int32_t Reconciling = 0x20;
    static constexpr int32_t ReconcileAgain = 0x40;
    static constexpr int32_t Peeking = 0x80;
    static constexpr int32_t PeekedEmpty = 0x100;
    static constexpr int32_t PeekedNonEmpty = 0x200;
    static constexpr int32_t RecheckAfterPeek = 0x400;
};

// Which entries a listing shows. A file is shown only when its extension
// is one of the patterns (compared without case; "*" or none: every file);
// folders are not filtered by the patterns.
struct FileVisibility {
    FileVisibility(bool files = false, bool folders = true, bool hidden = true)
        : showFiles(files), showFolders(folders), showHidden(hidden) {}

    bool showFiles = false;
    bool showFolders = true;
    bool showHidden = true;
    std::vector<std::string> patterns;

    bool fileNameMatches(std::string_view name) const;
};

class FileNodeReserve;

// One folder or file. Folders come first under a node: rows 0 to F-1 are
// the folders, F to F+N-1 the files. Nodes live in the process-wide
// FileNodePool: new and delete go through it, and deleting a node deletes
// its children first.
struct ItemNodeFileBrowser final {
    jx::ListAutoDeleteOf<ItemNodeFileBrowser> folders;
    ItemNodeFileBrowser* parent = nullptr;
    jx::ListAutoDeleteOf<ItemNodeFileBrowser> files;
    jx::ImmutableString name;  // the last path component
    jx::ImmutableString label; // the file system's display name; may be empty
    jx::FilePath path;         // a folder's path ends with "/"
    jx::StatInfo entry;        // size -1 for folders
    int32_t flags = 0;
    // The array-list base's single-list bodies are compiled against this
    // member; the file browser source overrides every one of them, so it
    // stays null.
    std::unique_ptr<jx::ListAutoDeleteOf<ItemNodeFileBrowser>> children;

    bool isFolder() const { return entry.kind == uint8_t(jx::EntryKind::Directory); }
    int32_t childCount() const { return folders.count() + files.count(); }
    ItemNodeFileBrowser* childAt(int32_t row) const {
        if (row < 0) return nullptr;
        if (row < folders.count()) return folders.get(row);
        return files.tryGet(row - folders.count());
    }
    // The list a child of this kind belongs in.
    jx::ListAutoDeleteOf<ItemNodeFileBrowser>& listFor(const ItemNodeFileBrowser* child) {
        return child->isFolder() ? folders : files;
    }
    // The row of a direct child, or -1.
    int32_t rowOf(const ItemNodeFileBrowser* child) const;
    // Frees every child.
    void clearChildren() {
        folders.deleteAll();
        files.deleteAll();
    }

    // A node for an entry: a folder gets "/" after its path, size -1 and
    // Unloaded, anything else Empty. Its record comes from the reserve when
    // one is given.
    static ItemNodeFileBrowser* make(const jx::StatInfo& info, jx::ImmutableString name,
                                     jx::ImmutableString label, const jx::FilePath& path,
                                     FileNodeReserve* reserve = nullptr);
    // Deletes the nodes from `from` on and gives their records back to the
    // pool together.
    static void deleteAll(std::vector<ItemNodeFileBrowser*>& nodes, size_t from = 0);

    // Sets the path, then gives each child folder the path joined with its
    // name and "/", each child file the path joined with its name.
    static void setPath(ItemNodeFileBrowser* node, const jx::FilePath& path);

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    ItemNodeFileBrowser() = default;

private:
    // make's: every member written once, none read first (a fresh record
    // is seldom in the cache).
    ItemNodeFileBrowser(const jx::StatInfo& info, jx::ImmutableString&& name, jx::ImmutableString&& label,
                        const jx::FilePath& path);
};

// Hands out node records from blocks of 1024 made at once; freed records
// go on a stack of free records and are used first; blocks are never given
// back. Pool threads make nodes, the UI thread frees them: every call takes
// the pool's mutex.
class FileNodePool {
public:
    static constexpr size_t kBlockNodes = 1024;

    // The process-wide pool, made on first use.
    static FileNodePool& instance();

    void* allocate();
    void release(void* record);
    // Up to n records (fewer only past the last free one of a new block)
    // under one lock; the count written.
    size_t allocateMany(void** records, size_t n);
    void releaseMany(void* const* records, size_t n);

    size_t blockCount() const;
    size_t freeCount() const;

    // Asks for a record's cache lines, to be written soon.
    static void prefetch(const void* record) {
        const char* bytes = static_cast<const char*>(record);
        for (size_t at = 0; at < sizeof(ItemNodeFileBrowser); at += 64) __builtin_prefetch(bytes + at, 1);
        __builtin_prefetch(bytes + sizeof(ItemNodeFileBrowser) - 1, 1);
    }

private:
    struct Slot {
        alignas(ItemNodeFileBrowser) unsigned char bytes[sizeof(ItemNodeFileBrowser)];
    };

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Slot[]>> blocks_;
    // Room for every record, so that freeing never allocates; a stack
    // rather than a list through the records, which would be read one
    // after the other, each a cache miss.
    std::vector<void*> free_;
};

// Node records for one thread's run of new nodes, taken from the pool a
// batch at a time; the ones left over go back when the reserve ends.
class FileNodeReserve {
public:
    static constexpr size_t kBatch = 64;

    FileNodeReserve() = default;
    FileNodeReserve(const FileNodeReserve&) = delete;
    FileNodeReserve& operator=(const FileNodeReserve&) = delete;
    ~FileNodeReserve() { FileNodePool::instance().releaseMany(records_, count_); }

    void* take() {
        if (count_ == 0) count_ = FileNodePool::instance().allocateMany(records_, kBatch);
        void* record = records_[--count_];
        // Freed records come back in no order of addresses: the next one is
        // fetched while this one is filled.
        if (count_ > 0) FileNodePool::prefetch(records_[count_ - 1]);
        return record;
    }

private:
    void* records_[kBatch];
    size_t count_ = 0;
};

// The file browser's order of names: ASCII letters folded to lower case,
// other bytes compared unsigned, runs of digits compared by value and, when
// equal, the run with fewer leading zeros first. -1, 0 or 1.
int32_t naturalCompare(jx::StringView a, jx::StringView b);
// Appends a key whose byte order (shorter first on a common prefix) is the
// order of naturalCompare: letters folded; each run of digits as a '0'
// (which compares with any other byte as a digit does), its significant
// length in two bytes, its significant digits and its leading zeros in two
// bytes. Keys made once let a long list sort by plain byte comparison.
void appendNaturalKey(jx::StringView name, std::string& key);

// The extension of a name including its dot; empty without a dot or when
// the last dot is the first character.
jx::StringView nameExtension(jx::StringView name);

} // namespace qv
