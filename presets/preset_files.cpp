#include "presets/preset_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "audio/state_files.h"
#include "base/platform_file_system.h"
#include "base/virtual_file_system.h"

namespace qva {

namespace {

jx::VirtualFileSystem files() {
    return jx::virtualFileSystem();
}

struct Entry {
    std::string path;
    bool folder = false; // a real folder: a link never is one
    bool file = false;   // a file or a link to one
};

// followLink lists a folder that is a link; inside, links stay entries.
std::vector<Entry> listEntries(const std::string& folder, bool followLink = false) {
    std::vector<Entry> out;
    if (folder.empty()) return out;
    // The disk as it is: the pending moves are the callers' view.
    if (!files().stat(jx::StringView(folder)).isDirectory() &&
        !(followLink && files().entryType(jx::StringView(folder)) == jx::EntryType::SymbolicLink))
        return out;
    jx::DirectoryIterator it = files().openDirectory(jx::StringView(folder));
    for (; it.isValid(); it.next()) {
        const jx::EntryKind kind = it.kind();
        // The kind follows links; a link to a folder is still no folder here.
        const bool folder = kind == jx::EntryKind::Directory &&
                            files().entryType(it.path().view()) != jx::EntryType::SymbolicLink;
        out.push_back({std::string(it.path().view().sv()), folder, kind == jx::EntryKind::File});
    }
    return out;
}

// The listings of the folders the scans went through, kept while each
// folder stays as it was: the same folder (device and inode) with the same
// modification and change times, to the nanosecond. A listing is kept only
// when those times lay far enough in the past when it was taken that no
// later change can get the same times from the file system's clock, whose
// tick is coarse: 50 ms where the times have nanoseconds (the system's
// tick is at most 10 ms), 2 s where they are whole milliseconds (a FAT
// disk's modification times are even seconds). Only folders of the
// platform's own file system are kept (a path the system can stat).
class ListingCache {
public:
    std::vector<Entry> list(const std::string& folder, bool followLink) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        struct statx sx;
        const int how = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
        const bool known = ::statx(AT_FDCWD, folder.c_str(), how, STATX_BASIC_STATS, &sx) == 0;
        const Stamp stamp = known ? stampOf(sx) : Stamp{};
        const std::pair<std::string, bool> key(folder, followLink);
        {
            std::lock_guard<std::mutex> hold(mutex_);
            const auto it = kept_.find(key);
            if (it != kept_.end() && known && it->second.stamp == stamp) return it->second.entries;
        }
        std::vector<Entry> entries = listEntries(folder, followLink);
        // Kept in byte order: the lists made from it need no sort of their own.
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.path < b.path; });
        std::lock_guard<std::mutex> hold(mutex_);
        ++read_;
        if (!known || !settled(sx, now)) return entries;
        if (kept_.size() >= kMaxFolders) kept_.clear();
        kept_[key] = {stamp, entries};
        return entries;
    }

private:
    struct Stamp {
        uint64_t device = 0, inode = 0;
        int64_t modified = 0, changed = 0; // nanoseconds
        bool operator==(const Stamp&) const = default;
    };
    struct Kept {
        Stamp stamp;
        std::vector<Entry> entries;
    };
    static int64_t nanos(const statx_timestamp& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }
    static Stamp stampOf(const struct statx& sx) {
        return {(uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor, sx.stx_ino, nanos(sx.stx_mtime),
                nanos(sx.stx_ctime)};
    }
    // Both times at least the settling time before the moment the folder
    // was looked at.
    bool settled(const struct statx& sx, const timespec& now) const {
        const bool fine = sx.stx_mtime.tv_nsec % 1000000 != 0 || sx.stx_ctime.tv_nsec % 1000000 != 0;
        const int64_t settle = settle_ >= 0 ? settle_.load() : fine ? int64_t(50000000) : int64_t(2000000000);
        const int64_t limit = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec - settle;
        return nanos(sx.stx_mtime) <= limit && nanos(sx.stx_ctime) <= limit;
    }
    static constexpr size_t kMaxFolders = 4096;
    std::mutex mutex_;
    std::map<std::pair<std::string, bool>, Kept> kept_;

public:
    bool stamp(const std::string& folder, bool followLink, FolderStamp& out, bool& fine) const {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        struct statx sx;
        const int how = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
        if (::statx(AT_FDCWD, folder.c_str(), how, STATX_BASIC_STATS, &sx) != 0 || !S_ISDIR(sx.stx_mode))
            return false;
        const Stamp s = stampOf(sx);
        out = {s.device, s.inode, s.modified, s.changed};
        fine = settled(sx, now);
        return true;
    }
    void forget() {
        std::lock_guard<std::mutex> hold(mutex_);
        kept_.clear();
    }
    std::atomic<uint64_t> read_{0};
    std::atomic<int64_t> settle_{-1}; // -1: by the times' grain
};

ListingCache& listingCache() {
    static ListingCache cache;
    return cache;
}

std::atomic<uint64_t> listingsAsked{0};

std::vector<Entry> listKnownEntries(const std::string& folder, bool followLink) {
    ++listingsAsked;
    return listingCache().list(folder, followLink);
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

uint64_t folderListingsRead() {
    return listingCache().read_;
}

bool folderStamp(const std::string& folder, bool followLink, FolderStamp& out, bool& settled) {
    return listingCache().stamp(folder, followLink, out, settled);
}

uint64_t folderListingsAsked() {
    return listingsAsked;
}

void setListingSettleNanos(int64_t nanos) {
    listingCache().settle_ = nanos;
}

void forgetFolderListings() {
    listingCache().forget();
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string baseNameOf(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) return fileName;
    return fileName.substr(0, dot);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

namespace {

struct PendingFiles {
    std::mutex mutex;
    std::map<std::string, PendingBytes> files;
    std::map<std::string, int> hidden; // moved away, by how many moves
    // Folders handed to a writer's move, in their order: (from, to), to
    // empty for one on its way to the Trash or away for good.
    std::vector<std::pair<std::string, std::string>> folders;
    std::atomic<size_t> folderCount{0}; // folders.size(), read without the lock
};

PendingFiles& pendingFiles() {
    static PendingFiles pending;
    return pending;
}

bool within(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

bool entryThere(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Where a path of the library's view is on the disk now, while folder
// moves are pending: under a move's target it is under its source; under
// a source moved away it is nowhere (gone true). A move the writer has
// made, whose end is not yet taken in, has its entries where it put them:
// a path found under the target and not under the source is read there.
std::string onDiskNow(const std::string& path, bool& gone) {
    gone = false;
    PendingFiles& p = pendingFiles();
    if (p.folderCount.load(std::memory_order_acquire) == 0) return path;
    std::string at = path;
    {
        std::lock_guard<std::mutex> hold(p.mutex);
        // Undone from the last move back: each one's target was its source.
        for (auto it = p.folders.rbegin(); it != p.folders.rend(); ++it) {
            const auto& [from, to] = *it;
            if (!to.empty() && (at == to || within(at, to))) {
                at = from + at.substr(to.size());
            } else if (at == from || within(at, from)) {
                gone = true;
                return path;
            }
        }
    }
    return at != path && !entryThere(at) && entryThere(path) ? path : at;
}

// The entries of a folder of the view read at `real`, where onDiskNow
// found it: a pending move the writer made meanwhile leaves them under
// the view's own path, where they are read then (real follows).
std::vector<Entry> entriesNow(std::string& real, const std::string& folder, bool followLink) {
    std::vector<Entry> out = listKnownEntries(real, followLink);
    if (real != folder && !entryThere(real) && entryThere(folder)) {
        real = folder;
        out = listKnownEntries(folder, followLink);
    }
    return out;
}

// The entries of a folder listing as the library sees them: those read at
// `real` given the names under `shown`, the folders moved away dropped and
// those moved into `shown` added (with `add`).
template <typename Add>
void throughFolderMoves(std::vector<std::string>& paths, const std::string& real, const std::string& shown,
                        Add add) {
    PendingFiles& p = pendingFiles();
    if (p.folderCount.load(std::memory_order_acquire) == 0) return;
    if (real != shown)
        for (std::string& path : paths) path = shown + path.substr(real.size());
    std::lock_guard<std::mutex> hold(p.mutex);
    for (const auto& [from, to] : p.folders) {
        std::erase(paths, from);
        if (!to.empty() && folderOf(to) == shown) add(paths, to);
    }
}

// The pending files directly in the folder whose names end with the
// extension, in byte order.
std::vector<std::string> pendingIn(const std::string& folder, const std::string& extension) {
    std::vector<std::string> out;
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> hold(p.mutex);
    const std::string prefix = folder + "/";
    for (auto it = p.files.lower_bound(prefix); it != p.files.end() && it->first.rfind(prefix, 0) == 0; ++it)
        if (it->first.find('/', prefix.size()) == std::string::npos && endsWith(it->first, extension))
            out.push_back(it->first);
    return out;
}

// Drops the paths a pending move takes away.
void dropMovedAway(std::vector<std::string>& paths) {
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> hold(p.mutex);
    if (p.hidden.empty()) return;
    std::erase_if(paths, [&](const std::string& path) { return p.hidden.count(path) != 0; });
}

} // namespace

struct FolderRead {
    std::string folder, asked; // the folder shown, and where the view had it
    bool followLink = false;
    // Filled on the reading thread before done.
    std::string real; // where it was read
    FolderStamp stamp;
    bool stamped = false;
    std::vector<std::string> files;   // its files and links to files
    std::vector<std::string> folders; // its folders but hidden ones
    bool filesTaken = false, foldersTaken = false;
    std::atomic<bool> done{false};
};

std::shared_ptr<FolderRead> folderReadFor(const std::string& folder, bool followLink) {
    auto read = std::make_shared<FolderRead>();
    read->folder = folder;
    bool gone = false;
    read->asked = onDiskNow(folder, gone);
    read->followLink = followLink;
    return read;
}

void readFolder(FolderRead& read) {
    read.real = read.asked;
    // Stamped before the listing: a change made while it is read moves
    // the times away from the stamp.
    bool settled = false;
    read.stamped = listingCache().stamp(read.real, read.followLink, read.stamp, settled);
    for (Entry& e : entriesNow(read.real, read.folder, read.followLink))
        if (e.file)
            read.files.push_back(std::move(e.path));
        else if (e.folder && fileNameOf(e.path).rfind('.', 0) != 0)
            read.folders.push_back(std::move(e.path));
    if (read.real != read.asked) read.stamped = false;
    read.done.store(true, std::memory_order_release);
}

bool folderReadDone(const FolderRead& read) {
    return read.done.load(std::memory_order_acquire);
}

namespace {

// The read's files (or folders) where it stands for the folder at real
// now; each is taken once.
bool takeFolderRead(FolderRead* read, const std::string& real, bool folders, std::vector<std::string>& out) {
    if (read == nullptr || !folderReadDone(*read) || !read->stamped || read->asked != real) return false;
    bool& taken = folders ? read->foldersTaken : read->filesTaken;
    if (taken) return false;
    FolderStamp now;
    bool settled = false;
    if (!listingCache().stamp(real, read->followLink, now, settled) || !(now == read->stamp)) return false;
    out = std::move(folders ? read->folders : read->files);
    taken = true;
    return true;
}

} // namespace

std::vector<std::string> listSubfolders(const std::string& folder, bool followLink, FolderRead* read) {
    std::vector<std::string> out;
    bool gone = false;
    std::string real = onDiskNow(folder, gone);
    if (gone) return out;
    if (!takeFolderRead(read, real, true, out))
        for (Entry& e : entriesNow(real, folder, followLink))
            if (e.folder && fileNameOf(e.path).rfind('.', 0) != 0) out.push_back(std::move(e.path));
    // A move already made lists its target itself.
    throughFolderMoves(out, real, folder, [](std::vector<std::string>& paths, const std::string& to) {
        const auto at = std::lower_bound(paths.begin(), paths.end(), to);
        if (at == paths.end() || *at != to) paths.insert(at, to);
    });
    return out;
}

void notePendingFolderMove(const std::string& from, const std::string& to) {
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> hold(p.mutex);
    p.folders.emplace_back(from, to);
    p.folderCount.store(p.folders.size(), std::memory_order_release);
}

void forgetPendingFolderMove(const std::string& from, const std::string& to) {
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> hold(p.mutex);
    const auto at = std::find(p.folders.begin(), p.folders.end(), std::make_pair(from, to));
    if (at != p.folders.end()) p.folders.erase(at);
    p.folderCount.store(p.folders.size(), std::memory_order_release);
}

bool folderMovesPending() {
    return pendingFiles().folderCount.load(std::memory_order_acquire) != 0;
}

void notePendingRemoval(const std::string& path) {
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> hold(p.mutex);
    ++p.hidden[path];
}

void forgetPendingRemoval(const std::string& path) {
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> hold(p.mutex);
    const auto h = p.hidden.find(path);
    if (h != p.hidden.end() && --h->second <= 0) p.hidden.erase(h);
}

bool removalPending(const std::string& path) {
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> hold(p.mutex);
    return p.hidden.count(path) != 0;
}

void notePendingMove(const std::string& from, const std::string& to, PendingBytes bytes) {
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> hold(p.mutex);
    p.files[to] = std::move(bytes);
    ++p.hidden[from];
}

void forgetPendingMove(const std::string& from, const std::string& to, const PendingBytes& bytes) {
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> hold(p.mutex);
    const auto it = p.files.find(to);
    if (it != p.files.end() && it->second == bytes) p.files.erase(it);
    const auto h = p.hidden.find(from);
    if (h != p.hidden.end() && --h->second <= 0) p.hidden.erase(h);
}

void notePendingFile(const std::string& path, PendingBytes bytes) {
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> hold(p.mutex);
    p.files[path] = std::move(bytes);
}

void forgetPendingFile(const std::string& path, const PendingBytes& bytes) {
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> hold(p.mutex);
    const auto it = p.files.find(path);
    if (it != p.files.end() && it->second == bytes) p.files.erase(it);
}

PendingBytes pendingFileBytes(const std::string& path) {
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> hold(p.mutex);
    const auto it = p.files.find(path);
    return it == p.files.end() ? nullptr : it->second;
}

bool readPresetBytes(const std::string& path, std::vector<uint8_t>& out) {
    if (const PendingBytes bytes = pendingFileBytes(path)) {
        out = *bytes;
        return true;
    }
    bool gone = false;
    const std::string real = onDiskNow(path, gone);
    if (gone) return false;
    if (const PendingBytes bytes = real != path ? pendingFileBytes(real) : nullptr) {
        out = *bytes;
        return true;
    }
    return readFileToVector(real, out);
}

int64_t presetFileSize(const std::string& path) {
    if (const PendingBytes bytes = pendingFileBytes(path)) return int64_t(bytes->size());
    bool gone = false;
    const std::string real = onDiskNow(path, gone);
    if (gone) return -1;
    if (const PendingBytes bytes = real != path ? pendingFileBytes(real) : nullptr)
        return int64_t(bytes->size());
    return fileSizeOf(real);
}

bool presetFileListed(const std::string& path) {
    {
        PendingFiles& p = pendingFiles();
        std::lock_guard<std::mutex> hold(p.mutex);
        if (p.hidden.count(path) != 0) return false;
        if (p.files.count(path) != 0) return true;
    }
    // Under a folder whose move is pending it is where the folder is now.
    bool gone = false;
    const std::string real = onDiskNow(path, gone);
    return !path.empty() && !gone && files().stat(jx::StringView(real)).isFile();
}

std::vector<std::string> listPresetFiles(const std::string& folder, const std::string& extension,
                                         bool followLink, FolderRead* read) {
    std::vector<std::string> out;
    bool gone = false;
    std::string real = onDiskNow(folder, gone);
    if (!gone && takeFolderRead(read, real, false, out))
        std::erase_if(out, [&](const std::string& path) { return !endsWith(path, extension); });
    else if (!gone)
        for (Entry& e : entriesNow(real, folder, followLink))
            if (e.file && endsWith(e.path, extension)) out.push_back(std::move(e.path));
    throughFolderMoves(out, real, folder, [](std::vector<std::string>&, const std::string&) {});
    std::vector<std::string> pending = pendingIn(folder, extension);
    if (real != folder && !gone) {
        // Files handed in under the folder's old name before its move.
        std::vector<std::string> before = pendingIn(real, extension);
        for (std::string& path : before) path = folder + path.substr(real.size());
        pending.insert(pending.end(), before.begin(), before.end());
        std::sort(pending.begin(), pending.end());
        pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    }
    if (!pending.empty()) {
        std::vector<std::string> merged;
        merged.reserve(out.size() + pending.size());
        std::set_union(out.begin(), out.end(), pending.begin(), pending.end(), std::back_inserter(merged));
        out = std::move(merged);
    }
    dropMovedAway(out);
    return out;
}

// The three below see the pending folder moves: a path under a folder on
// its way is answered as it will be once the move is done.
bool pathExists(const std::string& path) {
    bool gone = false;
    const std::string real = onDiskNow(path, gone);
    return !gone && !real.empty() && files().exists(jx::StringView(real));
}

bool pathTaken(const std::string& path) {
    bool gone = false;
    const std::string real = onDiskNow(path, gone);
    if (gone || real.empty()) return false;
    const jx::EntryType t = files().entryType(jx::StringView(real));
    return t != jx::EntryType::Missing && t != jx::EntryType::Unknown;
}

bool isFolder(const std::string& path) {
    bool gone = false;
    const std::string real = onDiskNow(path, gone);
    return !gone && !real.empty() && files().stat(jx::StringView(real)).isDirectory();
}

std::string entryWord(const std::string& path) {
    if (path.empty()) return {};
    switch (files().entryType(jx::StringView(path))) {
    case jx::EntryType::Directory:
        return "a folder";
    case jx::EntryType::File:
        return "a file";
    case jx::EntryType::SymbolicLink:
        return files().exists(jx::StringView(path)) ? "a link" : "a link to nothing";
    case jx::EntryType::Special:
        return "a special file";
    default:
        return {};
    }
}

bool isNonEmptyFile(const std::string& path) {
    const jx::StatInfo st = files().stat(jx::StringView(path));
    return st.isFile() && st.size > 0;
}

int64_t fileSizeOf(const std::string& path) {
    const jx::StatInfo st = files().stat(jx::StringView(path));
    return st.isFile() ? st.size : -1;
}

std::string readFileStart(const std::string& path, size_t n) {
    std::string out(n, '\0');
    std::unique_ptr<jx::FileSystemFileI> file(files().openRead(jx::StringView(path)));
    out.resize(file ? file->read(out.data(), 1, n) : 0);
    return out;
}

bool removeEmptyFolder(const std::string& path) {
    return !path.empty() && files().removeDirectory(jx::StringView(path));
}

bool deleteFileAt(const std::string& path) {
    return !path.empty() && files().deleteFile(jx::StringView(path));
}

bool moveWithoutReplacing(const std::string& from, const std::string& to, std::string* why) {
    if (from.empty() || to.empty()) {
        if (why != nullptr) *why = "no file to move";
        return false;
    }
    errno = 0;
    if (files().moveFile(jx::StringView(from), jx::StringView(to), false)) return true;
    const int code = errno;
    if (why == nullptr) return false;
    // The disk as it is (the writer's thread moves what the views show
    // moved already).
    const auto taken = [](const std::string& path) {
        const jx::EntryType t = files().entryType(jx::StringView(path));
        return t != jx::EntryType::Missing && t != jx::EntryType::Unknown;
    };
    *why = !taken(from) ? "the file is not there any more"
           : taken(to)  ? "something of that name is there already"
                        : jx::systemFailureReason("the move failed", code);
    return false;
}

bool moveFileCreatingFolders(const std::string& from, const std::string& to, std::string* why) {
    const std::string folder = folderOf(to);
    createParentFolders(folder);
    if (moveWithoutReplacing(from, to, why)) return true;
    // A folder part that is no folder (a file of its name) is the cause.
    if (why != nullptr && !folder.empty() && why->rfind("the move failed", 0) == 0 &&
        !files().stat(jx::StringView(folder)).isDirectory()) {
        errno = 0;
        struct stat st;
        const int code = ::stat(folder.c_str(), &st) != 0 ? errno : ENOTDIR;
        *why = jx::systemFailureReason(("its folder " + folder + " cannot be made").c_str(), code);
    }
    return false;
}

bool removeFolderTree(const std::string& folder, std::vector<std::string>* left) {
    bool ok = true;
    const auto stays = [&](const std::string& path) {
        ok = false;
        if (left != nullptr) left->push_back(path);
    };
    const std::vector<Entry> entries = listEntries(folder);
    for (const Entry& e : entries)
        if (e.folder) {
            if (fileNameOf(e.path).rfind('.', 0) == 0)
                stays(e.path);
            else
                ok = removeFolderTree(e.path, left) && ok;
        }
    // Files, links (to folders and dangling ones too) and special files
    // go themselves; what a link points to is never touched.
    for (const Entry& e : entries)
        if (!e.folder && !files().removeEntry(jx::StringView(e.path))) stays(e.path);
    if (files().removeDirectory(jx::StringView(folder))) return ok;
    if (ok) stays(folder);
    return false;
}

bool writeFileInTree(const std::string& path, const uint8_t* bytes, size_t size, std::string* why) {
    if (files().entryType(jx::StringView(path)) != jx::EntryType::SymbolicLink)
        return writeFileCreatingFolders(path, bytes, size, why);
    // A new file beside the link, renamed over it: the rename replaces the
    // link itself.
    std::string temp;
    for (int k = 0; temp.empty() || pathTaken(temp); ++k)
        temp = folderOf(path) + "/.pm-save-" + std::to_string(k);
    if (!writeFileCreatingFolders(temp, bytes, size, why)) return false;
    if (files().moveFile(jx::StringView(temp), jx::StringView(path), true)) return true;
    if (why != nullptr) *why = "the new file could not take the link's place";
    files().removeEntry(jx::StringView(temp));
    return false;
}

std::string temporaryPathFor(const std::string& path) {
    static std::atomic<uint32_t> serial{0};
    return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
}

int writeFileNoReplace(const std::string& path, const uint8_t* bytes, size_t size, std::string* why) {
    if (path.empty() || bytes == nullptr || size == 0) {
        if (why != nullptr) *why = "nothing to write";
        return -1;
    }
    const std::string temp = temporaryPathFor(path);
    if (!writeFileCreatingFolders(temp, bytes, size, why)) return -1;
    if (moveWithoutReplacing(temp, path)) return 1;
    files().removeEntry(jx::StringView(temp));
    if (pathTaken(path)) return 0;
    if (why != nullptr) *why = "the new file could not be renamed to its name";
    return -1;
}

bool writeNewFile(const std::string& path, const uint8_t* bytes, size_t size) {
    if (path.empty() || bytes == nullptr || size == 0) return false;
    std::unique_ptr<jx::FileSystemFileI> file(files().createNewFile(jx::StringView(path)));
    if (!file) return false;
    const bool ok = file->write(bytes, 1, size) == size && file->close();
    file.reset();
    if (!ok) files().removeEntry(jx::StringView(path));
    return ok;
}

bool syncToDisk(const std::string& path) {
    return !path.empty() && files().syncToDisk(jx::StringView(path));
}

namespace {

std::string trashRefusalWords(jx::RecycleOutcome::Failure failure) {
    using Failure = jx::RecycleOutcome::Failure;
    return failure == Failure::OtherFileSystem ? "the trash is on another file system"
           : failure == Failure::NoTrashFolder ? "no trash folder can be made"
           : failure == Failure::Missing       ? "the file is not there any more"
           : failure == Failure::Unwritten     ? "its record in the trash could not be written"
                                               : "the trash cannot take it";
}

} // namespace

bool moveToTrash(const std::string& path, std::string& entry, std::string& why) {
    entry.clear();
    jx::RecycleOutcome outcome;
    if (!path.empty() && jx::moveToRecycleBin(jx::FilePath::fromView(jx::StringView(path)), &outcome)) {
        entry = outcome.entry;
        why.clear();
        return true;
    }
    why = jx::systemFailureReason(trashRefusalWords(outcome.failure).c_str(), outcome.error);
    return false;
}

bool trashWouldTake(const std::string& path, std::string& why) {
    const jx::RecycleOutcome::Failure failure = jx::recycleBinRefusal(path);
    if (failure == jx::RecycleOutcome::Failure::None) return true;
    why = trashRefusalWords(failure);
    return false;
}

} // namespace qva
