/*
 * Keeps one checked folder descriptor and does its file work relative to it, so a later rename of
 * the path can't redirect that work. Opening splits the path into parent and last component,
 * creates the component when missing and stores the descriptor only after the check has passed.
 * Both ways of writing fill a temporary file first and share one last step that renames it into
 * place. Until an open has succeeded the descriptor is -1, and the reads, writes and listings then
 * fail or report nothing.
 */
#include "devtools/gui_driver/private_folder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// Checks the open descriptor, not a path, so the folder tested is the folder used afterwards. Mode
// 0700 passes; 0750 leaves 050 under the mask 077 and is refused, not repaired.
bool isPrivateFolder(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// write may take fewer bytes than asked, so the loop moves on by what was taken and retries after
// a signal. A count of 0 succeeds at once, which lets callers create empty files.
bool writeAll(int fd, const char* bytes, int64_t count) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, size_t(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= n;
    }
    return true;
}

// Writes the open temporary file `fd`, closes it and renames it onto `name`;
// the temporary file is removed when a step fails.
bool finishTemporary(int folderFd, int fd, const std::string& tmp, const std::string& name, const void* bytes,
                     int64_t count) {
    bool ok = writeAll(fd, static_cast<const char*>(bytes), count);
    // close stands first in the expression so that the descriptor is released even after a failed
    // write.
    ok = (close(fd) == 0) && ok;
    // Both names are in the same folder, so the rename is atomic: a reader finds the old file or
    // the complete new one.
    if (ok) ok = renameat(folderFd, tmp.c_str(), folderFd, name.c_str()) == 0;
    if (!ok) unlinkat(folderFd, tmp.c_str(), 0);
    return ok;
}

} // namespace

PrivateFolder::~PrivateFolder() {
    if (fd_ >= 0) close(fd_);
}

std::string PrivateFolder::defaultPath() {
    if (const char* dir = getenv("QV2_GUI_DRIVER_DIR"); dir && *dir) {
        std::string path = dir;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    }
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        // "/run/user/1000/" becomes "/run/user/1000/qv2". Unlike above, a lone "/" may shrink to
        // nothing here because "/qv2" is appended.
        std::string path = runtime;
        while (!path.empty() && path.back() == '/') path.pop_back();
        return path + "/qv2";
    }
    return "/tmp/qv2-" + std::to_string(getuid());
}

bool PrivateFolder::adopt(int parentFd, const std::string& name, const std::string& path) {
    // The old folder is dropped before the new one is tried, so after a failure the object is
    // closed.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    path_.clear();
    // mkdir never follows a link at its last component; an existing entry
    // of any kind is then checked through the descriptor below.
    if (mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) return false;
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    if (!isPrivateFolder(fd)) {
        close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

bool PrivateFolder::open(const std::string& path) {
    if (path.empty()) return false;
    const size_t slash = path.find_last_of('/');
    // "/run/qv2" splits into "/run" and "qv2", "/qv2" into "/" and "qv2", and a bare "qv2" is
    // looked up in the current directory.
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        // A path ending in "/" or naming "/" itself: check it as it stands.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        if (!isPrivateFolder(fd)) {
            close(fd);
            return false;
        }
        // This branch creates nothing and swaps descriptors only after the check, so a failure
        // here keeps the folder that was open before.
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
        path_ = path;
        return true;
    }
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return false;
    const bool ok = adopt(parentFd, name, path);
    close(parentFd);
    return ok;
}

bool PrivateFolder::openSubfolder(const PrivateFolder& parent, const std::string& name) {
    if (!parent.isOpen()) return false;
    return adopt(parent.fd_, name, parent.pathOf(name));
}

bool PrivateFolder::writeFile(const std::string& name, const void* bytes, int64_t count) const {
    return writeFileAt(fd_, name, bytes, count);
}

bool PrivateFolder::writeFileAt(int folderFd, const std::string& name, const void* bytes, int64_t count) {
    if (folderFd < 0 || count < 0) return false;
    const std::string tmp = name + ".tmp";
    // The result is ignored because a missing leftover is the normal case; if something still has
    // the name, O_EXCL makes the openat fail.
    unlinkat(folderFd, tmp.c_str(), 0);
    const int fd = openat(folderFd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    return finishTemporary(folderFd, fd, tmp, name, bytes, count);
}

bool PrivateFolder::replaceFileAt(int folderFd, const std::string& name, const void* bytes, int64_t count) {
    if (folderFd < 0 || count < 0 || name.empty()) return false;
    static std::atomic<uint32_t> serial{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        // For "shot.png", process 1234 and serial 0 this gives ".shot.png.1234-0.tmp". The process
        // id separates programs and the atomic serial separates threads. Cutting the name to 200
        // bytes leaves room for the additions within the usual 255-byte limit.
        const std::string tmp = "." + name.substr(0, 200) + "." + std::to_string(getpid()) + "-" +
                                std::to_string(serial.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
        const int fd =
            openat(folderFd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return finishTemporary(folderFd, fd, tmp, name, bytes, count);
        // Only a taken name is worth another try, with the next serial; other errors would come
        // back.
        if (errno != EEXIST) return false;
    }
    return false;
}

bool PrivateFolder::removeFile(const std::string& name) const {
    return fd_ >= 0 && unlinkat(fd_, name.c_str(), 0) == 0;
}

bool PrivateFolder::hasEntry(const std::string& name) const {
    struct stat st {};
    return fd_ >= 0 && fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

PrivateFolder::ReadResult PrivateFolder::readFile(const std::string& name, jx::ByteBuffer& out,
                                                  FileState* state, int64_t maxBytes) const {
    if (fd_ < 0) return ReadResult::Absent;
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here before fstat could
    // reject it.
    const int fd = openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::Absent : ReadResult::NotRegular;
    struct stat st {};
    ReadResult result = ReadResult::Failed;
    if (fstat(fd, &st) != 0) {
        result = ReadResult::Failed;
    } else if (!S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        result = ReadResult::NotRegular;
    } else if (st.st_size <= 0) {
        result = ReadResult::Empty;
    } else if (st.st_size > std::min(maxBytes, kMaxReadBytes)) {
        result = ReadResult::TooLarge;
    } else if (out.setLength(0) && out.reserve(st.st_size + 1)) {
        int64_t got = 0;
        while (got < st.st_size) {
            const ssize_t n = read(fd, out.data() + got, size_t(st.st_size - got));
            if (n < 0 && errno == EINTR) continue;
            // A result of 0 means the file became shorter after fstat; the length set below is
            // then what was really read.
            if (n <= 0) break;
            got += n;
        }
        // The extra byte reserved above holds this terminator, which the length doesn't count.
        out.data()[got] = '\0';
        out.setLength(got);
        result = got > 0 ? ReadResult::Read : ReadResult::Empty;
    }
    if (state) {
        state->size = int64_t(st.st_size);
        state->mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    close(fd);
    return result;
}

std::string PrivateFolder::entryNames() const {
    std::string names;
    if (fd_ < 0) return names;
    // Opens the folder anew because closedir closes the descriptor it was given and reading moves
    // its offset; fd_ keeps both its life and its position.
    const int fd = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        names += name;
        // A file name can't contain a zero byte, so it ends each name unambiguously, and
        // forEachEntry splits at it.
        names += '\0';
    }
    closedir(dir);
    return names;
}

} // namespace qv
