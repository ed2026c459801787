/*
 * Reads and replaces whole files through POSIX descriptors, and hashes bytes. Both readers go
 * through openRegular, which checks the descriptor it opened, and then readAll, which fails on a
 * file that ends early. replaceCacheFile writes under a name from cacheTemporaryName and renames
 * it into place; removeStaleCacheTemporaries recognises leftovers by the same pattern through
 * isCacheTemporaryName, so the two name functions must change together. hashCacheBytes also serves
 * randomTag as its fallback mixer.
 */
#include "base/cache_file.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jx {

namespace {

bool writeAll(int fd, const uint8_t* bytes, size_t length) {
    for (size_t done = 0; done < length;) {
        // write may take fewer bytes than asked, so the loop goes on from done; an interruption by
        // a signal before any byte was written is retried, not counted as a failure.
        const ssize_t n = ::write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// A regular file opened for reading (not through a link) and its size;
// -1 otherwise.
int openRegular(const std::string& path, uint64_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat st;
    // Type and size come from the open descriptor, not from the path, so they describe the very
    // file that is read even if another is renamed over the path meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return -1;
    }
    size = uint64_t(st.st_size);
    return fd;
}

bool readAll(int fd, uint8_t* out, size_t length) {
    for (size_t done = 0; done < length;) {
        const ssize_t n = ::read(fd, out + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        // 0 means the file ended before length bytes, for example because it shrank after its size
        // was taken.
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

constexpr uint64_t kPrime1 = 0x9e3779b185ebca87ull, kPrime2 = 0xc2b2ae3d27d4eb4full,
                   kPrime3 = 0x165667b19e3779f9ull;

// A little-endian word; a plain load where the machine is little-endian.
uint64_t word(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    return getLE64(p);
}

uint64_t rotl(uint64_t v, int n) {
    return (v << n) | (v >> (64 - n));
}

uint64_t lane(uint64_t acc, uint64_t word) {
    return rotl(acc + word * kPrime2, 31) * kPrime1;
}

uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    return h ^ (h >> 32);
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}
template <class Test> bool allOf(std::string_view text, Test test) {
    for (const char c : text)
        if (!test(c)) return false;
    return true;
}

// 64 bits from the kernel's generator, or (where it answers nothing) from
// the time, a serial number and the thread's stack address.
uint64_t randomTag() {
    uint64_t tag = 0;
    if (::getrandom(&tag, sizeof tag, GRND_NONBLOCK) == ssize_t(sizeof tag)) return tag;
    static std::atomic<uint64_t> serial{0};
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The serial keeps two calls apart that see the same clock reading and stack address.
    const uint64_t mixed[4] = {uint64_t(now.tv_sec), uint64_t(now.tv_nsec), serial++,
                               uint64_t(reinterpret_cast<uintptr_t>(&tag))};
    return hashCacheBytes(0x746d706e616d6531ull, mixed, sizeof mixed);
}

} // namespace

bool readCacheFile(const std::string& path, size_t minBytes, size_t maxBytes, CacheFileBytes& out) {
    out = CacheFileBytes{};
    uint64_t size = 0;
    const int fd = openRegular(path, size);
    if (fd < 0) return false;
    const bool fits = size >= minBytes && size <= maxBytes;
    // nothrow turns a failed allocation into null, so it ends as a plain false like a refused
    // size, after the descriptor is closed.
    std::unique_ptr<uint8_t[]> bytes(fits ? new (std::nothrow) uint8_t[size > 0 ? size_t(size) : 1]
                                          : nullptr);
    const bool ok = bytes && readAll(fd, bytes.get(), size_t(size));
    ::close(fd);
    if (!ok) return false;
    out.bytes = std::move(bytes);
    out.size = size_t(size);
    return true;
}

bool readCacheFileStart(const std::string& path, uint8_t* out, size_t bytes) {
    uint64_t size = 0;
    const int fd = openRegular(path, size);
    if (fd < 0) return false;
    const bool ok = size >= bytes && readAll(fd, out, bytes);
    ::close(fd);
    return ok;
}

bool makeCacheFolders(const std::string& folder) {
    if (folder.empty()) return false;
    // Starts at 1 so that a leading "/" is not made on its own: "/a/b" makes "/a", then "/a/b".
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        // EEXIST also comes back when a plain file has the name, so the stat below decides whether
        // the path is a folder.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool replaceCacheFile(const std::string& path, const uint8_t* head, size_t headBytes, const uint8_t* body,
                      size_t bodyBytes) {
    // A name another writer (another thread, or a process of another pid
    // namespace sharing the folder) holds is passed over for a new one.
    int fd = -1;
    std::string temp;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = cacheTemporaryName(path);
        // O_EXCL makes the open fail with EEXIST when the name is taken, even by a link. Only that
        // failure is tried again, with up to 8 names in all.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, head, headBytes) && writeAll(fd, body, bodyBytes);
    // close stands first so that it runs even after a failed write; it can itself report a write
    // error.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

std::string cacheTemporaryName(const std::string& path) {
    char tail[48];
    std::snprintf(tail, sizeof tail, ".tmp%ld-%016llx", long(::getpid()),
                  static_cast<unsigned long long>(randomTag()));
    return path + tail;
}

// Peels the name from the front: 16 hex digits, the extension, ".tmp", a decimal number, "-" and 1
// to 16 hex digits. "0123456789abcdef.raster.tmp42-00000000000000ff" passes for ".raster"; with
// uppercase hex digits it would not.
bool isCacheTemporaryName(std::string_view name, std::string_view extension) {
    constexpr std::string_view kTmp = ".tmp";
    if (name.size() < 16 || !allOf(name.substr(0, 16), isHexDigit)) return false;
    name.remove_prefix(16);
    if (name.substr(0, extension.size()) != extension) return false;
    name.remove_prefix(extension.size());
    if (name.substr(0, kTmp.size()) != kTmp) return false;
    name.remove_prefix(kTmp.size());
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos) return false;
    const std::string_view pid = name.substr(0, dash), tag = name.substr(dash + 1);
    return pid.size() >= 1 && pid.size() <= 10 && allOf(pid, isDecimalDigit) && tag.size() >= 1 &&
           tag.size() <= 16 && allOf(tag, isHexDigit);
}

size_t removeStaleCacheTemporaries(const std::string& folder, std::string_view extension) {
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    // On success the stream owns dirFd and closedir closes it; fstatat and unlinkat may use it
    // until then.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    const int64_t before = int64_t(::time(nullptr)) - kStaleCacheTemporarySeconds;
    const uid_t user = ::geteuid();
    size_t removed = 0;
    // Entries are counted before their names are checked, so ".", ".." and unrelated files use up
    // the limit too.
    for (size_t seen = 0; seen < kCacheSweepEntries; ++seen) {
        const dirent* e = ::readdir(dir);
        if (!e) break;
        if (!isCacheTemporaryName(e->d_name, extension)) continue;
        struct stat st;
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != user || int64_t(st.st_mtime) > before)
            continue;
        // unlinkat removes the entry itself, whatever it has become since.
        if (::unlinkat(dirFd, e->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

uint64_t hashCacheBytes(uint64_t seed, const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint64_t acc[4] = {seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1};
    size_t at = 0;
    // 45 bytes go as one 32-byte block over the four lanes, one 8-byte word and five single bytes.
    // Under 32 bytes the lanes keep just their seeded start values.
    for (; at + 32 <= length; at += 32)
        for (int i = 0; i < 4; ++i) acc[i] = lane(acc[i], word(p + at + 8 * i));
    uint64_t h = rotl(acc[0], 1) + rotl(acc[1], 7) + rotl(acc[2], 12) + rotl(acc[3], 18);
    for (; at + 8 <= length; at += 8) h = rotl(h ^ lane(0, word(p + at)), 27) * kPrime1 + kPrime3;
    for (; at < length; ++at) h = rotl(h ^ (p[at] * kPrime3), 11) * kPrime1;
    // The result depends on every constant and step above, so changing one makes hashes stored
    // earlier stop matching.
    return mix(h + uint64_t(length));
}

} // namespace jx
