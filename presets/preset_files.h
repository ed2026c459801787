#pragma once
// File operations of the preset library over the process's virtual file
// system, and the pieces of paths it takes apart.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qva {

// The text after the last "/" (the whole text without one).
std::string fileNameOf(const std::string& path);
// A file name without the part from its last "." on; a name whose only "."
// is its first byte stays whole.
std::string baseNameOf(const std::string& fileName);
// The text before the last "/" (empty without one).
std::string folderOf(const std::string& path);
// The subfolders of a folder whose names do not begin with ".", as full
// paths in byte order. A link is never taken for a folder, except the
// folder itself with followLink: the preset folder may be a link, which
// every write into it follows as well.
struct FolderRead;
std::vector<std::string> listSubfolders(const std::string& folder, bool followLink = false,
                                        FolderRead* read = nullptr);
// The files of a folder whose names end with the extension (letter case
// counts), links to files included, as full paths in byte order;
// followLink as for listSubfolders.
// With read (see FolderRead), either list is the read's where it still
// holds the folder.
std::vector<std::string> listPresetFiles(const std::string& folder, const std::string& extension,
                                         bool followLink = false, FolderRead* read = nullptr);
// A folder's listing read on another thread, so that a big folder's read
// costs the UI thread no frame: made here (where the pending view has the
// folder now), read there by readFolder, and once folderReadDone handed
// to listPresetFiles here, which takes it in place of a read of its own
// while the folder is still where it was and keeps the identity and times
// it had before the read (else it reads the folder itself).
std::shared_ptr<FolderRead> folderReadFor(const std::string& folder, bool followLink);
void readFolder(FolderRead& read);
bool folderReadDone(const FolderRead& read);
// Both lists come from a folder's listing as it was last read, while the
// folder keeps its identity and its modification and change times (which
// every entry made, removed or renamed in it moves), and those times lay
// far enough in the past when it was read that the file system's clock
// had ticked on since (50 ms, 2 s where the times have no finer grain than
// milliseconds); otherwise the folder is read again. What a link inside
// points to is not watched: a link whose target went stays listed until
// the folder changes.
// A preset file handed to a writer's thread and not renamed into place
// yet is listed too, as if it were there already.
// For the tests and benchmarks: the listings read from the system so far,
// the settling time in nanoseconds (-1: by the times' grain, as above),
// and every kept listing dropped (as in a process that just started).
uint64_t folderListingsRead();
// The listings asked for, kept ones included.
uint64_t folderListingsAsked();
void setListingSettleNanos(int64_t nanos);
void forgetFolderListings();
// A folder's identity and its modification and change times, as the kept
// listings compare them; settled when those times lay far enough in the
// past that a later change gives the folder other times. False when the
// folder cannot be looked at.
struct FolderStamp {
    uint64_t device = 0, inode = 0;
    int64_t modified = 0, changed = 0; // nanoseconds
    bool operator==(const FolderStamp&) const = default;
};
bool folderStamp(const std::string& folder, bool followLink, FolderStamp& out, bool& settled);
// Whether listPresetFiles of the path's folder lists the path (a file or a
// link to one, or a pending file, and no pending move away), without
// listing the folder.
bool presetFileListed(const std::string& path);
bool pathExists(const std::string& path);
// Anything at the path: a file, folder, link (dangling too) or special file.
bool pathTaken(const std::string& path);
bool isFolder(const std::string& path);
// What is at the path, for the user: "a folder", "a file", "a link to
// nothing", "a link", "a special file"; empty when nothing is.
std::string entryWord(const std::string& path);
// A regular file that holds bytes.
bool isNonEmptyFile(const std::string& path);
// The size of a regular file; -1 for anything else.
int64_t fileSizeOf(const std::string& path);
// Up to n bytes from the start of a file (fewer when it is shorter or
// cannot be read).
std::string readFileStart(const std::string& path, size_t n);
// Removes a folder that holds nothing; false when it stays.
bool removeEmptyFolder(const std::string& path);
bool deleteFileAt(const std::string& path);
// Never replaces what is at the target, even when it appeared just now.
// On failure why (when given) says why, for the user: "the file is not
// there any more", "something of that name is there already", or the
// system's reason ("the move failed (Not a directory)").
bool moveWithoutReplacing(const std::string& from, const std::string& to, std::string* why = nullptr);
// Makes every folder of the target's folder part, then moves without
// replacing; why as above, or why the folder could not be made.
bool moveFileCreatingFolders(const std::string& from, const std::string& to, std::string* why = nullptr);
// Deletes a folder with its contents; subfolders whose names begin with "."
// are left, and so is their parent. Links are removed themselves, never
// followed. True when everything went; the entries that stayed are added
// to left when given.
bool removeFolderTree(const std::string& folder, std::vector<std::string>* left = nullptr);
// Writes a whole file into the preset folder, making missing folders. A
// link at the path is replaced by the file (never written through), so a
// write never leaves the folder; a failure leaves the link as it was.
bool writeFileInTree(const std::string& path, const uint8_t* bytes, size_t size, std::string* why = nullptr);
// A name beside the path for a file being written: the path followed by
// ".tmp", this process's id, "-" and a serial number.
std::string temporaryPathFor(const std::string& path);
// Writes a whole new file at a path that must stay free until the write
// commits: the bytes go to a temporary file beside it, checked, and are
// renamed to the path without replacing; 1 written, 0 the path was taken
// meanwhile (what is there stays as it was), -1 failed (why: the reason).
int writeFileNoReplace(const std::string& path, const uint8_t* bytes, size_t size,
                       std::string* why = nullptr);
// Preset files on their way to the disk: handed to a writer's thread, not
// renamed into place yet, or failed and waiting for the next try. The
// folder listings above show them, and readPresetBytes and
// presetFileSize read their bytes, so every library and strip of the
// process sees the file at once, as it will be. Any thread.
using PendingBytes = std::shared_ptr<const std::vector<uint8_t>>;
void notePendingFile(const std::string& path, PendingBytes bytes);
// Drops the path's entry when it still holds these bytes (a later write
// of the same file keeps its own).
void forgetPendingFile(const std::string& path, const PendingBytes& bytes);
PendingBytes pendingFileBytes(const std::string& path);
// A move handed to a writer: the file listed at `to` with its bytes, and
// no longer at `from`, until forgotten.
void notePendingMove(const std::string& from, const std::string& to, PendingBytes bytes);
void forgetPendingMove(const std::string& from, const std::string& to, const PendingBytes& bytes);
// A folder moved by a writer (a bank renamed, to empty: into the Trash or
// deleted), until forgotten: the listings above, pathExists, pathTaken,
// isFolder, readPresetBytes and presetFileSize show it where it will be,
// with its files and subfolders. Any thread.
void notePendingFolderMove(const std::string& from, const std::string& to);
void forgetPendingFolderMove(const std::string& from, const std::string& to);
bool folderMovesPending();
// A file on its way out (into the Trash, or deleted): no longer listed.
void notePendingRemoval(const std::string& path);
void forgetPendingRemoval(const std::string& path);
bool removalPending(const std::string& path);
// A preset file's bytes: the pending ones, else the file's.
bool readPresetBytes(const std::string& path, std::vector<uint8_t>& out);
// fileSizeOf, or the pending bytes' size.
int64_t presetFileSize(const std::string& path);
// One file of a batch (a bank import's records): made new at a free path
// (false when anything, a link too, is there), every write and the close
// checked, removed again on failure; not synced on its own.
bool writeNewFile(const std::string& path, const uint8_t* bytes, size_t size);
// Syncs the file system that holds the path: once after a batch.
bool syncToDisk(const std::string& path);
// Moves a file or folder into the desktop's Trash: entry is where it went
// (under the Trash's files/ folder); on failure nothing moved and why says
// why, for the user ("the trash is on another file system" ...).
bool moveToTrash(const std::string& path, std::string& entry, std::string& why);
// Whether moveToTrash would take what is (or, for a file on its way, will
// be) at the path, judged by its place alone, moving nothing; false with
// why in moveToTrash's words.
bool trashWouldTake(const std::string& path, std::string& why);

} // namespace qva
