#pragma once
// The virtual file system: a registry of mounted file systems that every
// file access of the framework goes through, the interfaces of a file
// system and of an open file, the entry information record, the folder
// listing across all mounts and the owner of one open file.
//
// Lookups ask the file systems last mounted first and take the first
// answer; listings walk them in mount order. Failures are results (null,
// false, an all-zero StatInfo, the empty path), never messages.
#include <cstdint>
#include <vector>

#include "base/file_path.h"
#include "base/immutable_string.h"
#include "base/text_id.h"
#include "base/typed_object.h"

namespace jx {

enum class EntryKind : uint8_t {
    None = 0,     // no file system answered
    Error = 1,    // empty path or the path cannot be examined
    NotFound = 2, // the operating system says the path does not exist
    File = 3,
    Directory = 4,
    Other = 5, // neither file nor folder; also "not held" for in-memory systems
};

enum class DriveType : uint8_t { None = 0, Fixed = 1, Removable = 2, Optical = 3, Network = 4, RamDisk = 5 };

enum class SpecialFolder : int32_t {
    None = 0,
    CurrentDirectory = 1,
    ProgramFile = 2, // the running program file itself
    Temp = 3,
    UserProfile = 4,
    Desktop = 5,
    AppData = 6,
};

// What a directory entry is itself, a symbolic link not followed.
enum class EntryType : uint8_t {
    Unknown = 0,      // no file system answered, or the entry cannot be examined
    Missing = 1,      // no entry of that name
    File = 2,         // a regular file
    Directory = 3,    // a real folder
    SymbolicLink = 4, // a link, whatever it points to (or dangling)
    Special = 5,      // fifo, socket or device
};

// StatInfo attribute flags.
constexpr uint16_t kStatHidden = 0x1;
constexpr uint16_t kStatSystem = 0x2; // system file or device

struct StatInfo {
    uint8_t kind = 0;        // EntryKind
    uint8_t driveType = 0;   // DriveType, drive roots only
    uint16_t attributes = 0; // kStatHidden, kStatSystem
    int64_t size = 0;
    int64_t modificationTime = 0; // seconds since 1970-01-01 UTC
    int64_t creationTime = 0;

    EntryKind entryKind() const { return static_cast<EntryKind>(kind); }
    bool exists() const { return kind == uint8_t(EntryKind::File) || kind == uint8_t(EntryKind::Directory); }
    bool isFile() const { return kind == uint8_t(EntryKind::File); }
    bool isDirectory() const { return kind == uint8_t(EntryKind::Directory); }
};

enum class FileStorage : int32_t {
    Stream = 0,      // a stream on disk; must be read
    ArchiveItem = 1, // an archive entry extracted into memory
    Memory = 2,      // a block in memory
};

// The whole content of a file that lies in memory.
struct ByteView {
    const uint8_t* data = nullptr;
    int64_t size = 0;
};

// An open file; deleting it closes it. An open file belongs to one thread.
class FileSystemFileI {
public:
    virtual ~FileSystemFileI() = default;
    virtual int64_t size() = 0;
    // Whole elements read, as fread.
    virtual size_t read(void* buffer, size_t elementSize, size_t count) = 0;
    // Elements written; 0 for read-only files.
    virtual size_t write(const void* buffer, size_t elementSize, size_t count) = 0;
    // origin 0 from the start, 1 from the current position, 2 from the end.
    virtual bool seek(int64_t offset, int origin) = 0;
    virtual int64_t tell() = 0;
    virtual bool eof() = 0;
    virtual FileStorage storage() = 0;
    // Null and 0 for a file on disk.
    virtual ByteView data() = 0;
    // Closes the file: false when something written did not all reach it.
    // Deleting a file that is still open closes it and drops the answer.
    virtual bool close() { return true; }
};

// The bytes of a whole-file write, handed out piece by piece.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // 1: the next piece is in data and size; 0: no more; -1: failed (error
    // says why).
    virtual int next(const uint8_t*& data, size_t& size, ImmutableString& error) = 0;
};

// One block of memory as a byte source (neither copied nor owned).
class BlockByteSource : public ByteSource {
public:
    BlockByteSource(const void* bytes, size_t size)
        : bytes_(static_cast<const uint8_t*>(bytes)), size_(size) {}
    int next(const uint8_t*& data, size_t& size, ImmutableString&) override {
        if (done_) return 0;
        done_ = true;
        data = bytes_;
        size = size_;
        return 1;
    }

private:
    const uint8_t* bytes_;
    size_t size_;
    bool done_ = false;
};

// Whole files read into memory are capped at this size.
constexpr uint64_t kMaxWholeFileSize = uint64_t(256) << 20;

// A mounted file system. Every path is a view passed on unchanged by the
// registry; each implementation interprets it itself. A listing handle is
// a pointer-sized value the file system interprets; 0 means no listing.
// What a copy to a new file did: Failed made nothing; PartlyCopied made the
// target but not all of its bytes (the caller takes it back).
enum class NewFileCopy : uint8_t { NotHere, Unsupported, Failed, PartlyCopied, Copied };
// What emptying a folder did: EntriesLeft when an entry could not go.
enum class FolderEmptying : uint8_t { NotHere, Unsupported, Emptied, EntriesLeft };

class FileSystemFileSystemI : public TypedObject {
    QVOBJECT(FileSystemFileSystemI, TypedObject)

public:
    using ListingHandle = uintptr_t;

    virtual FileSystemFileI* openRead(StringView path) = 0;
    virtual FileSystemFileI* openWrite(StringView) { return nullptr; }
    virtual FileSystemFileI* openUpdate(StringView) { return nullptr; }
    virtual bool deleteFile(StringView) { return false; }
    virtual bool removeDirectory(StringView) { return false; }
    virtual bool createDirectory(StringView) { return false; }
    // The entry now lies at the target (an existing target is replaced).
    virtual bool move(StringView, StringView) { return false; }
    // The entry now lies at the target, which was free; an existing target
    // fails the move and stays as it was. Systems without an atomic form
    // check first.
    virtual bool moveNoReplace(StringView source, StringView target) {
        if (stat(target).exists()) return false;
        return move(source, target);
    }
    virtual StatInfo stat(StringView path) = 0;
    // The entry itself, a link not followed. Systems without links answer
    // from stat.
    virtual EntryType entryType(StringView path);
    // The text a symbolic link holds; false when the path is no link.
    virtual bool readSymbolicLink(StringView, ImmutableString&) { return false; }
    // A new link at the path holding the target text; false when anything
    // is at the path already.
    virtual bool createSymbolicLink(StringView /*path*/, StringView /*target*/) { return false; }
    // A new folder; false when any entry (a link too) is at the path.
    virtual bool createNewDirectory(StringView path) {
        return entryType(path) == EntryType::Missing && createDirectory(path);
    }
    // A new empty file opened for writing; null when any entry (a link too)
    // is at the path. A link at the path is never followed.
    virtual FileSystemFileI* createNewFile(StringView) { return nullptr; }
    // Copies the regular file at the source (a link to one followed) to a
    // new file at the target, made as createNewFile makes it. NotHere when
    // this file system holds no source; Unsupported when it holds one but
    // copies only through openRead and createNewFile (the default).
    virtual NewFileCopy copyToNewFile(StringView source, StringView /*target*/) {
        return stat(source).exists() ? NewFileCopy::Unsupported : NewFileCopy::NotHere;
    }
    // Removes every entry inside the folder, folders depth first, a link
    // itself and never what it points to; a folder whose entries could not
    // all go stays. NotHere when this file system holds no folder there;
    // Unsupported when it holds one but removes entry by entry only.
    virtual FolderEmptying emptyFolder(StringView folder) {
        return stat(folder).isDirectory() ? FolderEmptying::Unsupported : FolderEmptying::NotHere;
    }
    // Everything written to the file system that holds the path reaches
    // the disk; false when it could not be made sure. Systems that write
    // nothing have nothing to sync.
    virtual bool syncToDisk(StringView) { return true; }
    virtual FilePath specialFolder(SpecialFolder) { return FilePath(); }
    // On false the listing is finished and the handle is closed and 0.
    virtual bool nextEntry(ListingHandle& handle, StringView folder, FilePath& entry) = 0;
    // Opens a listing standing on its first entry (the entry's full path).
    virtual bool firstEntry(ListingHandle& handle, StringView folder, FilePath& entry) = 0;
    virtual bool closeListing(ListingHandle& handle) = 0;
    // The stat of the entry path; true when the output is valid.
    virtual bool entryInfo(StatInfo& out, ListingHandle, StringView entry) {
        out = stat(entry);
        return true;
    }
    // The kind of a listed entry alone, as entryInfo gives it; a system
    // whose listing already knows it (a folder read from disk) answers
    // without looking at the entry itself.
    virtual EntryKind entryKind(ListingHandle handle, StringView entry) {
        StatInfo info;
        return entryInfo(info, handle, entry) ? info.entryKind() : EntryKind::Error;
    }
    virtual bool entryDisplayName(ImmutableString&, ListingHandle) { return false; }
    // Writes a whole file so that it either holds all of the source or is
    // left as it was. False when the write failed (error says why) or when
    // the file system writes no files (error left empty). Without
    // overwrite an existing file fails the write.
    virtual bool writeWhole(StringView, ByteSource&, bool /*overwrite*/, ImmutableString& /*error*/) {
        return false;
    }
};

class PlatformFileSystem;
class MemoryFileSystem;
class ZipFileSystem;
class Win32ResourceFileSystem;

struct MountEntry {
    FileSystemFileSystemI* fileSystem = nullptr;
    QVID name;
};

// What a registry holds: the mounts in mount order and the four defaults.
// The registry owns every mounted file system and every default.
struct VirtualFileSystemState {
    VirtualFileSystemState() = default;
    VirtualFileSystemState(const VirtualFileSystemState&) = delete;
    VirtualFileSystemState& operator=(const VirtualFileSystemState&) = delete;
    ~VirtualFileSystemState();

    std::vector<MountEntry> mounts;
    PlatformFileSystem* platform = nullptr;
    MemoryFileSystem* memory = nullptr;
    ZipFileSystem* zip = nullptr;
    Win32ResourceFileSystem* resources = nullptr;
};

class DirectoryIterator;

// A handle on a registry's state. No lock is taken: mounting happens before
// lookups start and unmounting after they ended.
class VirtualFileSystem {
public:
    explicit VirtualFileSystem(VirtualFileSystemState* state) : state_(state) {}

    // Mounts "platform" (root "./"), "memory", "zip" and "win32res" in this
    // order, then adds the static file tables.
    void mountDefaults();
    // Takes ownership of the file system.
    void mount(FileSystemFileSystemI* fileSystem, QVID name);
    void unmountAll();

    FileSystemFileI* openRead(StringView path) const;
    FileSystemFileI* openWrite(StringView path) const;
    StatInfo stat(StringView path) const;
    bool exists(StringView path) const { return stat(path).exists(); }
    FilePath specialFolder(SpecialFolder kind) const;
    bool createDirectory(StringView path) const;
    bool removeDirectory(StringView path) const;
    // Removes a file, or a link itself whatever it points to (a folder, or
    // nothing); false when the entry stays or is a folder, true when
    // nothing was there.
    bool deleteFile(StringView path) const;
    // A failed move leaves errno as the file system that refused it set it
    // (0 when it set none).
    bool moveFile(StringView source, StringView target, bool overwrite) const;
    // The entry types and link operations of the first file system (last
    // mounted first) that knows the path; see FileSystemFileSystemI.
    EntryType entryType(StringView path) const;
    bool readSymbolicLink(StringView path, ImmutableString& target) const;
    bool createSymbolicLink(StringView path, StringView target) const;
    bool createNewDirectory(StringView path) const;
    FileSystemFileI* createNewFile(StringView path) const;
    // copyToNewFile of the first file system that holds the source;
    // Unsupported when it copies only by streaming (or none holds it).
    NewFileCopy copyToNewFile(StringView source, StringView target) const;
    // emptyFolder of the first file system that holds a folder there;
    // Unsupported when none empties it at once.
    FolderEmptying emptyFolder(StringView folder) const;
    // syncToDisk of the first file system that holds an entry at the path:
    // one sync for a batch of files written without one each.
    bool syncToDisk(StringView path) const;
    // Removes a file, a link or a special file itself (never a folder, never
    // what a link points to); false when there is none or it stays.
    bool removeEntry(StringView path) const;
    // The target is written whole through writeWhole: on any failure an
    // existing target is unchanged.
    bool copyFile(StringView source, StringView target, bool overwrite,
                  ImmutableString* error = nullptr) const;
    // Replaces (or creates) a whole file: every byte reaches it or it keeps
    // its old content; error (when given) says why it failed.
    bool writeWholeFile(StringView path, const void* bytes, size_t size, ImmutableString* error = nullptr,
                        bool overwrite = true) const;
    bool writeWholeFile(StringView path, ByteSource& source, ImmutableString* error = nullptr,
                        bool overwrite = true) const;
    // The whole content of a file, at most limit bytes; false (error set,
    // out empty) when it cannot be opened, is larger or reads short.
    bool readWholeFile(StringView path, std::vector<uint8_t>& out, ImmutableString* error = nullptr,
                       uint64_t limit = kMaxWholeFileSize) const;
    // The block is neither copied nor owned; it must outlive the registry.
    void addMemoryFile(StringView path, const void* data, int64_t size) const;
    void registerStaticFiles() const;
    DirectoryIterator openDirectory(StringView path) const;

    VirtualFileSystemState* state() const { return state_; }
    PlatformFileSystem* platformFileSystem() const { return state_->platform; }
    MemoryFileSystem* memoryFileSystem() const { return state_->memory; }
    ZipFileSystem* zipFileSystem() const { return state_->zip; }
    Win32ResourceFileSystem* resourceFileSystem() const { return state_->resources; }

private:
    VirtualFileSystemState* state_;
};

// The process's registry (empty until the process environment mounts it).
VirtualFileSystem virtualFileSystem();

// The registry's answer for a special folder kind.
FilePath specialFolderPath(SpecialFolder kind);

// The path a relative path names from the current directory ("~" at the
// start stands for the current directory); absolute paths unchanged.
FilePath expandPath(StringView path);

// VirtualFileSystem::deleteFile of the process's registry.
bool deleteFile(StringView path);

// Static file tables: blocks that a build chains in before start-up;
// registerStaticFiles adds every record as a memory file.
struct StaticFileRecord {
    const char* path;
    const void* data;
    uint64_t size;
};
struct StaticFileTable {
    StaticFileTable* next;
    uint64_t count;
    const StaticFileRecord* records;
};
// Links a table at the head of the process-wide chain (once: a table
// already in it stays where it is).
void addStaticFileTable(StaticFileTable* table);
StaticFileTable* staticFileTables();

// A folder listing across all mounted file systems, in mount order.
class DirectoryIterator {
public:
    DirectoryIterator(VirtualFileSystem registry, const FilePath& folder);
    explicit DirectoryIterator(const FilePath& folder) : DirectoryIterator(virtualFileSystem(), folder) {}
    DirectoryIterator(const DirectoryIterator&) = delete;
    DirectoryIterator& operator=(const DirectoryIterator&) = delete;
    ~DirectoryIterator();

    bool isValid() const { return handle_ != 0; }
    const FilePath& path() const { return current_; }
    void next();
    // The current entry's display name: the file system's, else its name.
    // False (out empty) past the end.
    bool displayName(ImmutableString& out);
    // The display name the file system gives the current entry; false (out
    // empty) when it gives none.
    bool fileSystemDisplayName(ImmutableString& out);
    StatInfo info();
    // The current entry's kind as info() gives it, often without a look
    // at the entry (see FileSystemFileSystemI::entryKind).
    EntryKind kind();

private:
    void openFrom(int32_t index);
    FileSystemFileSystemI* currentFileSystem() const;

    std::vector<FileSystemFileSystemI*> fileSystems_;
    FilePath folder_;
    FilePath current_;
    FileSystemFileSystemI::ListingHandle handle_ = 0;
    int32_t index_ = -1;
};

// Owner of one open file of the process's registry.
class FileHandle {
public:
    enum Mode : int32_t { Closed = 0, Reading = 1, Writing = 2 };

    FileHandle() = default;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : file_(other.file_), mode_(other.mode_) {
        other.file_ = nullptr;
        other.mode_ = Closed;
    }
    FileHandle& operator=(FileHandle&& other) noexcept;
    ~FileHandle() { close(); }

    bool open(const FilePath& path);
    bool openWrite(const FilePath& path);
    // False when something written did not all reach the file.
    bool close();

    bool isOpen() const { return file_ != nullptr; }
    Mode mode() const { return mode_; }
    size_t read(void* buffer, size_t elementSize, size_t count);
    size_t write(const void* bytes, size_t count);
    size_t write(StringView bytes) { return write(bytes.data(), bytes.length()); }
    int64_t size();
    FileStorage storage();
    ByteView data();
    FileSystemFileI* file() const { return file_; }

private:
    FileSystemFileI* file_ = nullptr;
    Mode mode_ = Closed;
};

} // namespace jx
