#include "base/platform_file_system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace jx {

namespace {

// The path as a NUL-terminated text; false for an empty path or one with a
// NUL byte inside (the system would silently cut it there).
bool toSystemPath(StringView path, std::string& out) {
    if (path.empty() || std::memchr(path.data(), 0, path.length())) return false;
    out.assign(path.data(), path.length());
    return true;
}

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string homeFolder() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    struct passwd pw;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else
// the home folder followed by the fallback.
std::string xdgFolder(const char* variable, const char* fallback) {
    std::string v = environment(variable);
    if (!v.empty() && v[0] == '/') return v;
    std::string home = homeFolder();
    if (home.empty()) return std::string();
    return home + "/" + fallback;
}

// XDG_<NAME>_DIR from user-dirs.dirs ("$HOME/Desktop" or an absolute path).
std::string xdgUserFolder(const char* key, const char* fallback) {
    std::string home = homeFolder();
    std::string config = xdgFolder("XDG_CONFIG_HOME", ".config");
    if (!config.empty()) {
        std::string file = config + "/user-dirs.dirs";
        if (FILE* f = std::fopen(file.c_str(), "rbe")) {
            char line[4096];
            std::string wanted = std::string(key) + "=";
            std::string result;
            while (std::fgets(line, sizeof line, f)) {
                std::string l(line);
                while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
                size_t start = l.find_first_not_of(" \t");
                if (start == std::string::npos || l.compare(start, wanted.size(), wanted) != 0) continue;
                std::string value = l.substr(start + wanted.size());
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
                    if (!home.empty()) result = home + value.substr(5);
                } else if (!value.empty() && value[0] == '/') {
                    result = value;
                }
            }
            std::fclose(f);
            if (!result.empty()) return result;
        }
    }
    if (home.empty()) return std::string();
    return home + "/" + fallback;
}

bool isHiddenName(StringView path) {
    size_t end = path.length();
    while (end > 1 && path[end - 1] == '/') --end;
    size_t start = end;
    while (start > 0 && path[start - 1] != '/') --start;
    StringView name(path.data() + start, end - start);
    if (name.empty() || name[0] != '.') return false;
    return !(name == StringView(".") || name == StringView(".."));
}

// Opens regular files only. The descriptor is opened without blocking, so
// a fifo or a device never stalls the caller, and anything but a regular
// file is refused before the stream is made.
FileSystemFileI* openStream(StringView path, int flags, const char* mode) {
    std::string p;
    if (!toSystemPath(path, p)) return nullptr;
    int fd = open(p.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    int status = fcntl(fd, F_GETFL);
    if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    FILE* f = fdopen(fd, mode);
    if (!f) {
        close(fd);
        return nullptr;
    }
    return new WinFile(f);
}

struct PlatformListing {
    DIR* dir = nullptr;
    std::string name;                // the current entry's
    unsigned char type = DT_UNKNOWN; // the current entry's, as the folder gives it
    std::string prefix;              // a normalized folder from the root, and a slash; or empty
};

// The entry's path. Below a normalized folder from the root, written with
// slashes only, a listed name (no separator, never "." or "..") makes a
// normalized path as it stands; other folders go through normalization.
void setEntryPath(PlatformListing& listing, StringView folder, FilePath& entry) {
    if (listing.prefix.empty()) {
        entry = FilePath::fromView(folder);
        entry.appendView(listing.name);
        return;
    }
    // Written straight into the path's own block.
    char* chars = nullptr;
    ImmutableString text = ImmutableString::withLength(listing.prefix.size() + listing.name.size(), &chars);
    std::memcpy(chars, listing.prefix.data(), listing.prefix.size());
    std::memcpy(chars + listing.prefix.size(), listing.name.data(), listing.name.size());
    entry.assign(std::move(text));
}

// Reads the next usable name; false at the end. Names with a backslash are
// passed over: the path form would read the backslash as a separator and
// name a different file.
bool readName(DIR* dir, std::string& name, unsigned char* type = nullptr) {
    while (struct dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        if (std::strchr(d->d_name, '\\')) continue;
        name = d->d_name;
        if (type) *type = d->d_type;
        return true;
    }
    return false;
}

// Exactly size bytes from one descriptor to the other, in the kernel
// where it can (sendfile), else through a buffer; false on a short read
// (the file shrank) or a failed write.
bool copyBytes(int in, int out, uint64_t size) {
    uint64_t left = size;
    while (left > 0) {
        const ssize_t n = sendfile(out, in, nullptr, size_t(std::min<uint64_t>(left, uint64_t(1) << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && left == size && (errno == EINVAL || errno == ENOSYS)) break;
        if (n <= 0) return false;
        left -= uint64_t(n);
    }
    char buffer[1 << 16];
    while (left > 0) {
        const ssize_t n = read(in, buffer, size_t(std::min<uint64_t>(left, sizeof buffer)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
        left -= uint64_t(n);
    }
    return true;
}

bool makeFolders(const std::string& path) {
    std::string partial;
    size_t i = 0;
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        i = slash + 1;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string percentEncode(StringView text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
                    u == '.' || u == '_' || u == '~' || u == '/';
        if (keep) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 15]);
        }
    }
    return out;
}

// Removes the entries of the open folder (the descriptor is taken over):
// read whole before any is touched, as a listing gives them (a name with a
// backslash is passed over and so stays), folders emptied and removed
// depth first, anything else unlinked itself. False when any entry stays.
// A descriptor stays open for each level: below kMaxOpenDepth levels the
// walk stops and says so (tooDeep), for the caller to go on by paths.
constexpr int kMaxOpenDepth = 128;

bool removeEntriesAt(int folder, int depth, bool& tooDeep) {
    if (depth > kMaxOpenDepth) {
        tooDeep = true;
        close(folder);
        return false;
    }
    DIR* dir = fdopendir(folder);
    if (!dir) {
        close(folder);
        return false;
    }
    std::vector<std::pair<std::string, unsigned char>> entries;
    while (struct dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        entries.emplace_back(d->d_name, d->d_type);
    }
    const int at = dirfd(dir);
    bool all = true;
    for (const auto& [entry, type] : entries) {
        if (entry.find('\\') != std::string::npos) {
            all = false;
            continue;
        }
        bool folderEntry = type == DT_DIR;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(at, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                all = false;
                continue;
            }
            folderEntry = S_ISDIR(st.st_mode);
        }
        if (!folderEntry) {
            all = unlinkat(at, entry.c_str(), 0) == 0 && all;
            continue;
        }
        const int sub = openat(at, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool emptied = sub >= 0 && removeEntriesAt(sub, depth + 1, tooDeep);
        all = emptied && unlinkat(at, entry.c_str(), AT_REMOVEDIR) == 0 && all;
    }
    closedir(dir);
    return all;
}

// The entry at path (relative to folder, or absolute); the name of
// fullPath decides hidden.
StatInfo statEntry(int folder, const char* path, StringView fullPath) {
    StatInfo info;
    struct statx sx;
    // Links are followed: a link to a folder is that folder, a dangling one
    // is not found. Walks that must not leave a folder through a link ask
    // entryType, which does not follow them.
    if (statx(folder, path, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        info.kind = uint8_t(errno == ENOENT ? EntryKind::NotFound : EntryKind::Error);
        return info;
    }
    info.kind = uint8_t(EntryKind::Other);
    const mode_t mode = sx.stx_mode;
    if (S_ISREG(mode)) {
        info.kind = uint8_t(EntryKind::File);
        info.size = int64_t(sx.stx_size);
    } else if (S_ISDIR(mode)) {
        info.kind = uint8_t(EntryKind::Directory);
    }
    info.modificationTime = sx.stx_mtime.tv_sec;
    info.creationTime = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    if (isHiddenName(fullPath)) info.attributes |= kStatHidden;
    if (S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode)) info.attributes |= kStatSystem;
    return info;
}

} // namespace

WinFile::~WinFile() {
    close();
}

bool WinFile::close() {
    if (!stream_) return true;
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    if (std::fclose(stream_) != 0) ok = false;
    stream_ = nullptr;
    return ok;
}

int64_t WinFile::size() {
    off_t saved = ftello(stream_);
    if (saved < 0 || fseeko(stream_, 0, SEEK_END) != 0) return 0;
    off_t end = ftello(stream_);
    fseeko(stream_, saved, SEEK_SET);
    return end < 0 ? 0 : int64_t(end);
}

size_t WinFile::read(void* buffer, size_t elementSize, size_t count) {
    if (!buffer || elementSize == 0) return 0;
    return std::fread(buffer, elementSize, count, stream_);
}

size_t WinFile::write(const void* buffer, size_t elementSize, size_t count) {
    if (!buffer || elementSize == 0) return 0;
    return std::fwrite(buffer, elementSize, count, stream_);
}

bool WinFile::seek(int64_t offset, int origin) {
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) return false;
    return fseeko(stream_, off_t(offset), whence) == 0;
}

int64_t WinFile::tell() {
    return int64_t(ftello(stream_));
}

bool WinFile::eof() {
    return std::feof(stream_) != 0;
}

namespace {

ImmutableString failure(const std::string& path, const char* what, int code) {
    const std::string text = "Could not save '" + path + "': " + systemFailureReason(what, code);
    return ImmutableString(StringView(text));
}

std::mutex gFaultsMutex;
WriteFaults gFaults;
std::atomic<bool> gFaultsSet{false};

// The faults for a write to the target: none unless a test set some.
WriteFaults faultsFor(const std::string& target) {
    if (!gFaultsSet.load(std::memory_order_acquire)) return {};
    std::lock_guard<std::mutex> lock(gFaultsMutex);
    const std::string& under = gFaults.under;
    if (!under.empty() &&
        (target.compare(0, under.size(), under) != 0 ||
         (target.size() > under.size() && under.back() != '/' && target[under.size()] != '/')))
        return {};
    return gFaults;
}

// fsync, slowed or failed as the faults say.
int syncWithFaults(int fd, const WriteFaults& faults, bool file) {
    if (faults.syncDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(faults.syncDelayMs));
    if (file && faults.syncError != 0) {
        errno = faults.syncError;
        return -1;
    }
    return ::fsync(fd);
}

// A new file beside the base, "<base>.tmp<pid>-<n>", made exclusively (or
// failed as the faults say): its descriptor, or -1 with errno set.
int createTemporaryFile(const std::string& base, const WriteFaults& faults, mode_t mode, std::string& temp) {
    static std::atomic<uint32_t> serial{0};
    temp = base + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
    if (faults.createError != 0) {
        errno = faults.createError;
        return -1;
    }
    return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
}

// Every byte of the source into the descriptor.
bool writeAll(int fd, ByteSource& source, const std::string& path, const WriteFaults& faults,
              ImmutableString& error) {
    for (;;) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        ImmutableString why;
        const int got = source.next(data, size, why);
        if (got == 0) return true;
        if (got < 0) {
            const std::string reason =
                why.empty() ? std::string("the bytes could not be made") : std::string(why.sv());
            error = failure(path, reason.c_str(), 0);
            return false;
        }
        while (size > 0) {
            if (faults.writeError != 0) {
                error = failure(path, "writing failed", faults.writeError);
                return false;
            }
            const ssize_t put = ::write(fd, data, size);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                error = failure(path, "writing failed", put < 0 ? errno : ENOSPC);
                return false;
            }
            data += put;
            size -= size_t(put);
        }
    }
}

} // namespace

int renameNoReplace(const std::string& source, const std::string& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) {
        // A folder cannot be linked: the best left is a check, then rename.
        if (::lstat(target.c_str(), &st) == 0) return EEXIST;
        return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
    }
    // No such rename here: a hard link refuses an existing target too.
    if (::link(source.c_str(), target.c_str()) != 0) return errno;
    ::unlink(source.c_str());
    return 0;
}

namespace {

// The folder part of a path ("." when it has none).
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Puts the finished file in place: rename, or without overwrite a rename
// that refuses an existing target.
int putInPlace(const std::string& temp, const std::string& target, bool overwrite) {
    if (overwrite) return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
    return renameNoReplace(temp, target);
}

} // namespace

bool writeFileAtomically(StringView path, ByteSource& source, bool overwrite, ImmutableString& error) {
    std::string target;
    if (!toSystemPath(path, target)) {
        error = ImmutableString("Could not save: the path is empty or holds a NUL byte");
        return false;
    }
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) {
        error = failure(target, "it is not a regular file", 0);
        return false;
    }
    if (existed && !overwrite) {
        error = failure(target, "the file exists", EEXIST);
        return false;
    }
    const WriteFaults faults = faultsFor(target);
    std::string temp;
    const int fd = createTemporaryFile(target, faults, 0666, temp);
    if (fd < 0) {
        error = failure(target, "the folder cannot take a new file", errno);
        return false;
    }
    bool ok = writeAll(fd, source, target, faults, error);
    auto check = [&](bool done, const char* what) {
        if (ok && !done) {
            ok = false;
            error = failure(target, what, errno);
        }
    };
    // The old file's permissions are kept, unless they would not let its
    // owner read it back: then the new file has the user's normal mode.
    const bool keepMode = existed && (st.st_mode & S_IRUSR) != 0;
    check(!keepMode || ::fchmod(fd, st.st_mode & 07777) == 0, "its permissions cannot be kept");
    check(syncWithFaults(fd, faults, true) == 0, "the bytes did not reach the disk");
    check(::close(fd) == 0, "closing failed");
    if (ok) {
        const int code = putInPlace(temp, target, overwrite);
        errno = code;
        check(code == 0, code == EEXIST ? "the file exists" : "renaming failed");
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        const bool synced = syncWithFaults(folder, faults, false) == 0 || errno == EINVAL;
        const int code = errno;
        ::close(folder);
        if (!synced) {
            error = failure(target, "the folder did not reach the disk", code);
            return false;
        }
    }
    return true;
}

namespace {

bool allDecimal(std::string_view s, size_t most) {
    return !s.empty() && s.size() <= most &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool fileIdentity(const std::string& path, FileIdentity& out) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    out.device = uint64_t(st.st_dev);
    out.inode = uint64_t(st.st_ino);
    out.size = int64_t(st.st_size);
    out.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool parseWriteTemporaryName(std::string_view name, std::string_view& target, long& pid) {
    const size_t at = name.rfind(".tmp");
    if (at == std::string_view::npos || at == 0) return false;
    const std::string_view tail = name.substr(at + 4);
    const size_t dash = tail.find('-');
    if (dash == std::string_view::npos || !allDecimal(tail.substr(0, dash), 9) ||
        !allDecimal(tail.substr(dash + 1), 10))
        return false;
    target = name.substr(0, at);
    pid = std::strtol(std::string(tail.substr(0, dash)).c_str(), nullptr, 10);
    return pid > 0;
}

size_t removeOrphanedWriteTemporaries(const std::string& folder,
                                      const std::function<bool(std::string_view target)>& ours,
                                      size_t budget) {
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    const uid_t user = ::geteuid();
    size_t removed = 0;
    for (size_t seen = 0; seen < budget; ++seen) {
        const dirent* e = ::readdir(dir);
        if (!e) break;
        std::string_view target;
        long pid = 0;
        if (!parseWriteTemporaryName(e->d_name, target, pid) || !ours(target)) continue;
        // A process that runs may still be writing it; kill answers ESRCH
        // only when no process has that id.
        if (pid == long(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != user)
            continue;
        if (::unlinkat(dirFd, e->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

std::string systemFailureReason(const char* what, int code) {
    std::string text = what;
    if (code != 0) text += std::string(" (") + std::strerror(code) + ")";
    return text;
}

std::string writeFailureReason(StringView message) {
    const std::string_view text = message.sv();
    constexpr std::string_view start = "Could not save '";
    const size_t end = text.rfind("': ");
    if (text.compare(0, start.size(), start) != 0 || end == std::string_view::npos) return std::string(text);
    return std::string(text.substr(end + 3));
}

std::string whyFolderTakesNoFiles(const std::string& folder) {
    const auto said = [](int code) { return std::string(std::strerror(code)); };
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? "the folder is not there"
                               : "the folder cannot be looked at (" + said(errno) + ")";
    if (!S_ISDIR(st.st_mode)) return "it is no folder";
    const std::string base = folder + "/.write-check";
    std::string probe;
    const int fd = createTemporaryFile(base, faultsFor(base), 0600, probe);
    if (fd < 0) return "it takes no new files (" + said(errno) + ")";
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

void setWriteFaults(const WriteFaults& faults) {
    std::lock_guard<std::mutex> lock(gFaultsMutex);
    gFaults = faults;
    gFaultsSet.store(true, std::memory_order_release);
}

void clearWriteFaults() {
    std::lock_guard<std::mutex> lock(gFaultsMutex);
    gFaults = WriteFaults();
    gFaultsSet.store(false, std::memory_order_release);
}

bool writeFileAtomically(StringView path, const void* bytes, size_t size, ImmutableString& error) {
    BlockByteSource source(bytes, size);
    return writeFileAtomically(path, source, true, error);
}

bool PlatformFileSystem::writeWhole(StringView path, ByteSource& source, bool overwrite,
                                    ImmutableString& error) {
    return writeFileAtomically(path, source, overwrite, error);
}

PlatformFileSystem::PlatformFileSystem(StringView root) {
    std::string r(root.data(), root.length());
    if (r.empty())
        r = "/";
    else if (r.back() != '/' && r.back() != '\\')
        r.push_back('/');
    root_ = ImmutableString(StringView(r));
}

FileSystemFileI* PlatformFileSystem::openRead(StringView path) {
    return openStream(path, O_RDONLY, "rb");
}
FileSystemFileI* PlatformFileSystem::openWrite(StringView path) {
    return openStream(path, O_WRONLY | O_CREAT | O_TRUNC, "wb");
}
FileSystemFileI* PlatformFileSystem::openUpdate(StringView path) {
    return openStream(path, O_RDWR, "r+b");
}

// Linux's unlink never removes a folder (EISDIR) and rmdir never a link
// (ENOTDIR): neither needs the entry looked at first.
bool PlatformFileSystem::deleteFile(StringView path) {
    std::string p;
    if (!toSystemPath(path, p)) return false;
    // A link to a folder goes (the link itself); a folder is removeDirectory's.
    return unlink(p.c_str()) == 0;
}

bool PlatformFileSystem::removeDirectory(StringView path) {
    std::string p;
    if (!toSystemPath(path, p)) return false;
    return rmdir(p.c_str()) == 0;
}

bool PlatformFileSystem::createDirectory(StringView path) {
    std::string p;
    if (!toSystemPath(path, p)) return false;
    return mkdir(p.c_str(), 0777) == 0;
}

bool PlatformFileSystem::move(StringView source, StringView target) {
    std::string s, t;
    if (!toSystemPath(source, s) || !toSystemPath(target, t)) return false;
    return rename(s.c_str(), t.c_str()) == 0;
}

bool PlatformFileSystem::moveNoReplace(StringView source, StringView target) {
    std::string s, t;
    if (!toSystemPath(source, s) || !toSystemPath(target, t)) return false;
    return renameNoReplace(s, t) == 0;
}

StatInfo PlatformFileSystem::stat(StringView path) {
    std::string p;
    if (!toSystemPath(path, p)) {
        StatInfo info;
        info.kind = uint8_t(EntryKind::Error);
        return info;
    }
    return statEntry(AT_FDCWD, p.c_str(), path);
}

namespace {

// The listing's current entry is the one the path names: only it is
// asked for by its name in the open folder.
PlatformListing* currentListing(FileSystemFileSystemI::ListingHandle handle, StringView entry) {
    auto* listing = reinterpret_cast<PlatformListing*>(handle);
    const std::string_view path = entry.sv();
    const bool current = listing && !listing->name.empty() && path.size() > listing->name.size() &&
                         path.ends_with(listing->name) && path[path.size() - listing->name.size() - 1] == '/';
    return current ? listing : nullptr;
}

} // namespace

// A listed entry by its name in the open folder: the system looks up one
// name, not the whole path again.
bool PlatformFileSystem::entryInfo(StatInfo& out, ListingHandle handle, StringView entry) {
    PlatformListing* listing = currentListing(handle, entry);
    out = listing ? statEntry(dirfd(listing->dir), listing->name.c_str(), entry) : stat(entry);
    return true;
}

EntryKind PlatformFileSystem::entryKind(ListingHandle handle, StringView entry) {
    if (PlatformListing* listing = currentListing(handle, entry)) {
        if (listing->type == DT_REG) return EntryKind::File;
        if (listing->type == DT_DIR) return EntryKind::Directory;
    }
    StatInfo info;
    entryInfo(info, handle, entry);
    return info.entryKind();
}

EntryType PlatformFileSystem::entryType(StringView path) {
    std::string p;
    if (!toSystemPath(path, p)) return EntryType::Unknown;
    struct stat st;
    if (lstat(p.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EntryType::Missing : EntryType::Unknown;
    if (S_ISLNK(st.st_mode)) return EntryType::SymbolicLink;
    if (S_ISDIR(st.st_mode)) return EntryType::Directory;
    if (S_ISREG(st.st_mode)) return EntryType::File;
    return EntryType::Special;
}

bool PlatformFileSystem::readSymbolicLink(StringView path, ImmutableString& target) {
    std::string p;
    if (!toSystemPath(path, p)) return false;
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlink(p.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (size_t(n) < buffer.size()) {
            target = ImmutableString(StringView(buffer.data(), size_t(n)));
            return true;
        }
        if (buffer.size() >= (size_t(1) << 20)) return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool PlatformFileSystem::createSymbolicLink(StringView path, StringView target) {
    std::string p, t;
    if (!toSystemPath(path, p) || !toSystemPath(target, t)) return false;
    return symlink(t.c_str(), p.c_str()) == 0;
}

bool PlatformFileSystem::createNewDirectory(StringView path) {
    return createDirectory(path);
}

FileSystemFileI* PlatformFileSystem::createNewFile(StringView path) {
    std::string p;
    if (!toSystemPath(path, p)) return nullptr;
    const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(p.c_str());
        return nullptr;
    }
    return new WinFile(f);
}

NewFileCopy PlatformFileSystem::copyToNewFile(StringView source, StringView target) {
    std::string s, t;
    if (!toSystemPath(source, s)) return NewFileCopy::NotHere;
    if (!toSystemPath(target, t)) return NewFileCopy::Failed;
    // Opened as openRead opens: a fifo or a device never stalls the copy.
    const int in = open(s.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (in < 0) return errno == ENOENT || errno == ENOTDIR ? NewFileCopy::NotHere : NewFileCopy::Failed;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return NewFileCopy::Failed;
    }
    const int out = open(t.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (out < 0) {
        close(in);
        return NewFileCopy::Failed;
    }
    const bool copied = copyBytes(in, out, uint64_t(st.st_size));
    const bool closed = close(out) == 0;
    close(in);
    return copied && closed ? NewFileCopy::Copied : NewFileCopy::PartlyCopied;
}

FolderEmptying PlatformFileSystem::emptyFolder(StringView folder) {
    std::string p;
    if (!toSystemPath(folder, p)) return FolderEmptying::NotHere;
    // A folder that does not open is left to the entry-by-entry walk.
    const int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return FolderEmptying::NotHere;
    bool tooDeep = false;
    const bool emptied = removeEntriesAt(fd, 0, tooDeep);
    if (tooDeep) return FolderEmptying::Unsupported; // what is left goes by paths
    return emptied ? FolderEmptying::Emptied : FolderEmptying::EntriesLeft;
}

bool PlatformFileSystem::syncToDisk(StringView path) {
    std::string p;
    if (!toSystemPath(path, p)) return false;
    const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    const bool synced = syncfs(fd) == 0;
    close(fd);
    return synced;
}

FilePath PlatformFileSystem::specialFolder(SpecialFolder kind) {
    std::string result;
    switch (kind) {
    case SpecialFolder::CurrentDirectory: {
        char buffer[PATH_MAX];
        if (getcwd(buffer, sizeof buffer)) result = buffer;
        break;
    }
    case SpecialFolder::ProgramFile: {
        char buffer[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0) result.assign(buffer, size_t(n));
        break;
    }
    case SpecialFolder::Temp:
        result = environment("TMPDIR");
        if (result.empty()) result = "/tmp";
        break;
    case SpecialFolder::UserProfile:
        result = homeFolder();
        break;
    case SpecialFolder::Desktop:
        result = xdgUserFolder("XDG_DESKTOP_DIR", "Desktop");
        break;
    case SpecialFolder::AppData:
        result = xdgFolder("XDG_CONFIG_HOME", ".config");
        break;
    default:
        break;
    }
    if (result.empty()) return FilePath();
    return FilePath::fromView(result);
}

bool PlatformFileSystem::firstEntry(ListingHandle& handle, StringView folder, FilePath& entry) {
    handle = 0;
    std::string p;
    if (!toSystemPath(folder, p)) return false;
    DIR* dir = opendir(p.c_str());
    if (!dir) return false;
    std::string name;
    unsigned char type = DT_UNKNOWN;
    if (!readName(dir, name, &type)) {
        closedir(dir);
        return false;
    }
    auto* listing = new PlatformListing;
    listing->dir = dir;
    listing->name = name;
    listing->type = type;
    const FilePath normal = FilePath::fromView(folder);
    if (normal.view().size() > 0 && normal.view()[0] == '/' && normal.view().findFirstOf("\\") < 0) {
        listing->prefix.assign(normal.view().data(), normal.view().size());
        if (listing->prefix.back() != '/') listing->prefix.push_back('/');
    }
    handle = reinterpret_cast<ListingHandle>(listing);
    setEntryPath(*listing, folder, entry);
    return true;
}

bool PlatformFileSystem::nextEntry(ListingHandle& handle, StringView folder, FilePath& entry) {
    if (handle == 0) return false;
    auto* listing = reinterpret_cast<PlatformListing*>(handle);
    if (!readName(listing->dir, listing->name, &listing->type)) {
        closeListing(handle);
        return false;
    }
    setEntryPath(*listing, folder, entry);
    return true;
}

bool PlatformFileSystem::closeListing(ListingHandle& handle) {
    if (handle == 0) return false;
    auto* listing = reinterpret_cast<PlatformListing*>(handle);
    if (listing->dir) closedir(listing->dir);
    delete listing;
    handle = 0;
    return true;
}

namespace {

// The Trash's files/ and info/ folders, made when missing, for an entry
// on the device: the entry is renamed into the Trash, so one on another
// file system cannot be, and is told apart before anything is written.
RecycleOutcome::Failure trashFoldersFor(dev_t device, std::string& files, std::string& info) {
    std::string trash = xdgFolder("XDG_DATA_HOME", ".local/share");
    if (trash.empty()) return RecycleOutcome::Failure::NoTrashFolder;
    trash += "/Trash";
    files = trash + "/files";
    info = trash + "/info";
    if (!makeFolders(files) || !makeFolders(info)) return RecycleOutcome::Failure::NoTrashFolder;
    struct stat folder;
    if (stat(files.c_str(), &folder) != 0) return RecycleOutcome::Failure::NoTrashFolder;
    if (folder.st_dev != device) return RecycleOutcome::Failure::OtherFileSystem;
    return RecycleOutcome::Failure::None;
}

// The record into its file, which is closed: 0, or the system's reason
// (a short write, which sets none, is a full disk).
int writeTrashRecord(int fd, const std::string& infoPath, const std::string& record) {
    int why = faultsFor(infoPath).writeError;
    if (why == 0) {
        errno = 0;
        if (::write(fd, record.data(), record.size()) != ssize_t(record.size()))
            why = errno != 0 ? errno : ENOSPC;
    }
    if (close(fd) != 0 && why == 0) why = errno;
    return why;
}

} // namespace

RecycleOutcome::Failure recycleBinRefusal(const std::string& path) {
    // An entry not there yet (a file on its way to the disk) will be made
    // in its folder.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || stat(path.substr(0, slash == 0 ? 1 : slash).c_str(), &st) != 0)
            return RecycleOutcome::Failure::Missing;
    }
    std::string files, info;
    return trashFoldersFor(st.st_dev, files, info);
}

bool moveToRecycleBin(const FilePath& path, RecycleOutcome* outcome) {
    RecycleOutcome ignored;
    RecycleOutcome& out = outcome ? *outcome : ignored;
    out = RecycleOutcome();
    const auto fail = [&](RecycleOutcome::Failure why, int error = 0) {
        out.failure = why;
        out.error = error;
        return false;
    };
    if (path.isEmpty()) return fail(RecycleOutcome::Failure::Missing);
    // Relative paths are resolved against the process's own current
    // directory, whatever the registry has mounted.
    FilePath absolute = path;
    if (!absolute.isAbsolute()) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return fail(RecycleOutcome::Failure::Other, errno);
        absolute = FilePath::fromCString(cwd);
        absolute.append(path);
    }
    absolute.removeTrailingSlash();
    std::string source;
    if (!toSystemPath(absolute.view(), source) || absolute.isRoot())
        return fail(RecycleOutcome::Failure::Other);
    struct stat st;
    if (lstat(source.c_str(), &st) != 0) return fail(RecycleOutcome::Failure::Missing);
    std::string files, info;
    if (const RecycleOutcome::Failure why = trashFoldersFor(st.st_dev, files, info);
        why != RecycleOutcome::Failure::None)
        return fail(why);

    std::string name(absolute.fileName().sv());
    if (name.empty()) return fail(RecycleOutcome::Failure::Other);
    char date[32];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::string record =
        "[Trash Info]\nPath=" + percentEncode(absolute.view()) + "\nDeletionDate=" + date + "\n";

    for (int k = 1; k < 10000; ++k) {
        std::string candidate = k == 1 ? name : name + "." + std::to_string(k);
        std::string infoPath = info + "/" + candidate + ".trashinfo";
        // The record is created exclusively first: it reserves the name
        // against other programs trashing at the same time.
        int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fail(RecycleOutcome::Failure::NoTrashFolder, errno);
        }
        std::string target = files + "/" + candidate;
        struct stat existing;
        const bool taken = lstat(target.c_str(), &existing) == 0;
        if (taken) {
            close(fd);
            unlink(infoPath.c_str());
            continue;
        }
        if (const int why = writeTrashRecord(fd, infoPath, record); why != 0) {
            unlink(infoPath.c_str());
            return fail(RecycleOutcome::Failure::Unwritten, why);
        }
        if (rename(source.c_str(), target.c_str()) != 0) {
            const int why = errno;
            unlink(infoPath.c_str());
            return why == EXDEV ? fail(RecycleOutcome::Failure::OtherFileSystem)
                                : fail(RecycleOutcome::Failure::Other, why);
        }
        out.entry = target;
        return true;
    }
    return fail(RecycleOutcome::Failure::Other);
}

} // namespace jx
