#pragma once
// PlatformFileSystem: the operating system's files, the only file system
// that writes. Paths go to the system as they are given (relative paths are
// relative to the process's current directory); the root only identifies
// the mount.
//
// POSIX rules: entry information does not follow a symbolic link to a
// folder (a link is never reported as a folder); a name starting with "."
// is hidden; fifos, sockets and devices carry the system flag; "/" is an
// ordinary folder, there are no drives. The recycle bin is the freedesktop
// Trash of the user.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "base/virtual_file_system.h"

namespace jx {

// An open stream on disk (the C library's FILE, 64-bit positions).
class WinFile : public FileSystemFileI {
public:
    explicit WinFile(FILE* stream) : stream_(stream) {}
    ~WinFile() override;
    // Flushes and closes: false when a write, the flush or the close failed.
    bool close() override;

    int64_t size() override;
    size_t read(void* buffer, size_t elementSize, size_t count) override;
    size_t write(const void* buffer, size_t elementSize, size_t count) override;
    bool seek(int64_t offset, int origin) override;
    int64_t tell() override;
    bool eof() override;
    FileStorage storage() override { return FileStorage::Stream; }
    ByteView data() override { return ByteView{}; }

private:
    FILE* stream_;
};

class PlatformFileSystem : public FileSystemFileSystemI {
    QVOBJECT(PlatformFileSystem, FileSystemFileSystemI)

public:
    // "/" when empty, with "/" appended unless it ends with "/" or "\\".
    explicit PlatformFileSystem(StringView root);

    const ImmutableString& root() const { return root_; }

    FileSystemFileI* openRead(StringView path) override;
    FileSystemFileI* openWrite(StringView path) override;
    FileSystemFileI* openUpdate(StringView path) override;
    bool deleteFile(StringView path) override;
    bool removeDirectory(StringView path) override;
    bool createDirectory(StringView path) override;
    // rename(): atomic, replaces an existing target; fails (changing
    // nothing) when it cannot complete, e.g. across file systems.
    bool move(StringView source, StringView target) override;
    // renameat2 with RENAME_NOREPLACE; where the file system lacks it, a
    // file is linked to the target and then unlinked (a link refuses an
    // existing target as well).
    bool moveNoReplace(StringView source, StringView target) override;
    StatInfo stat(StringView path) override;
    // lstat: a link is a link, whatever it points to.
    EntryType entryType(StringView path) override;
    bool readSymbolicLink(StringView path, ImmutableString& target) override;
    bool createSymbolicLink(StringView path, StringView target) override;
    // mkdir: an existing entry fails it.
    bool createNewDirectory(StringView path) override;
    // open with O_CREAT | O_EXCL | O_NOFOLLOW, mode 0666 less the umask.
    FileSystemFileI* createNewFile(StringView path) override;
    // In the kernel (sendfile); the new file is made as createNewFile makes it.
    NewFileCopy copyToNewFile(StringView source, StringView target) override;
    // By descriptors: each entry looked up by its name in its open folder,
    // its type taken from the listing.
    FolderEmptying emptyFolder(StringView folder) override;
    // syncfs on the file system that holds the path.
    bool syncToDisk(StringView path) override;
    FilePath specialFolder(SpecialFolder kind) override;
    bool firstEntry(ListingHandle& handle, StringView folder, FilePath& entry) override;
    bool nextEntry(ListingHandle& handle, StringView folder, FilePath& entry) override;
    bool closeListing(ListingHandle& handle) override;
    bool entryInfo(StatInfo& out, ListingHandle handle, StringView entry) override;
    // The listing's own type for a regular file or a folder; a link (or a
    // type the folder does not give) is looked at as entryInfo does.
    EntryKind entryKind(ListingHandle handle, StringView entry) override;
    // writeFileAtomically.
    bool writeWhole(StringView path, ByteSource& source, bool overwrite, ImmutableString& error) override;

private:
    ImmutableString root_;
};

// Replaces a file on disk so that it either holds every byte of the source
// or keeps its old content: the bytes go to a new file in the same folder,
// every write, the fsync and the close are checked, the new file takes the
// old one's permissions and is renamed over it, and the folder is synced.
// A path that is a symbolic link writes the file it points to. On failure
// the new file is removed and error says why, for the user.
// Renames source to target unless something is there already: 0, or the
// errno of the failure (EEXIST for a taken target).
int renameNoReplace(const std::string& source, const std::string& target);

bool writeFileAtomically(StringView path, ByteSource& source, bool overwrite, ImmutableString& error);

// What tells one file on disk from another across a rename: its device
// and inode, and its size and modification time (a new file that reuses
// a removed one's inode differs in these).
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modified = 0; // nanoseconds since 1970
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file at the path (a link followed); false when there
// is none.
bool fileIdentity(const std::string& path, FileIdentity& out);

// Whether a file name is that of a whole-file write's temporary file,
// "<target>.tmp<process id>-<serial>" (both decimal): target and the
// writer's process id out.
bool parseWriteTemporaryName(std::string_view name, std::string_view& target, long& pid);
// Removes from the folder (not below it) the temporary files of whole-file
// writes whose process is gone, of targets `ours` accepts: regular files
// of this user only, never a link, never one of a process that runs (this
// one included). Looks at most at `budget` entries; answers how many went.
size_t removeOrphanedWriteTemporaries(const std::string& folder,
                                      const std::function<bool(std::string_view target)>& ours,
                                      size_t budget = 100000);
// The reason of a writeFileAtomically failure without the "Could not save
// '<path>': " it starts with ("the bytes did not reach the disk
// (Input/output error)"); the message itself when it has another form.
std::string writeFailureReason(StringView message);
// The same wording for any other failure: what failed, then the system's
// text for the code in brackets ("the move failed (Not a directory)"); what
// alone for code 0.
std::string systemFailureReason(const char* what, int code);

// Faults put into every writeFileAtomically, as a full, failing or slow
// disk shows them (for tests and benchmarks; none by default). A fault
// applies to targets below `under` only ("": to every target).
struct WriteFaults {
    int writeError = 0;       // each write of the bytes fails with this errno (ENOSPC: full)
    int syncError = 0;        // each fsync of the file fails with this errno (EIO)
    uint32_t syncDelayMs = 0; // each fsync, the file's and the folder's, takes this long first
    int createError = 0;      // each new file fails with this errno (EROFS: a read-only place)
    std::string under;
};
// Any thread, at any time; a write reads them once at its start.
void setWriteFaults(const WriteFaults& faults);
void clearWriteFaults();

// Why no new file can be made in the folder, for the user ("it takes no
// new files (Read-only file system)", "the folder is not there"); empty
// when one can (it is made and removed again). Follows the faults'
// createError.
std::string whyFolderTakesNoFiles(const std::string& folder);
// The same for one block of bytes, replacing an existing file.
bool writeFileAtomically(StringView path, const void* bytes, size_t size, ImmutableString& error);

// What a move into the Trash did: the entry's path under the Trash's
// files/ folder, or why nothing was moved.
struct RecycleOutcome {
    // Unwritten: the entry's record in the Trash could not be written.
    enum class Failure { None, Missing, NoTrashFolder, OtherFileSystem, Unwritten, Other };
    std::string entry;
    Failure failure = Failure::None;
    int error = 0; // the system's reason (errno) where a call failed, else 0
};

// Moves a file or folder into the user's Trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash) with its .trashinfo record. False, with nothing
// moved, when the entry cannot be trashed (missing, on another file
// system, no home folder, a record that could not be written: a full or
// failing disk); outcome (when given) says which. The record's write
// follows the test faults set by setWriteFaults (writeError).
bool moveToRecycleBin(const FilePath& path, RecycleOutcome* outcome = nullptr);
// Whether the Trash would refuse the entry at the absolute path for its
// place (no Trash folder can be made, another file system), without moving
// anything: Failure::None when it would take it. An entry not there yet
// is judged by its folder.
RecycleOutcome::Failure recycleBinRefusal(const std::string& path);

} // namespace jx
