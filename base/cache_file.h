#pragma once
// Files of a per-user cache folder: what the program can make again and
// keeps only to start faster. Such a file is outside input (another
// version of the program, a damaged disk or a hostile user may have left
// it), so it is read only when it is a regular file of a size the reader
// expects, and written whole to a temporary file of its folder, every
// write and the close checked, then renamed over the old one. A failure
// on either side is a miss for the caller, never an error for the user.
// Numbers in the files are little-endian.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace jx {

// A file's bytes as read (not cleared first: a few megabytes of pixels are
// read straight into fresh pages).
struct CacheFileBytes {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    const uint8_t* data() const { return bytes.get(); }
};
// The whole file, when it is a regular file (not followed through a link)
// of minBytes to maxBytes bytes; false, out empty, otherwise.
bool readCacheFile(const std::string& path, size_t minBytes, size_t maxBytes, CacheFileBytes& out);
// The first `bytes` bytes of a regular file (not followed through a link)
// that has at least that many; false otherwise.
bool readCacheFileStart(const std::string& path, uint8_t* out, size_t bytes);
// Each folder of the path made, 0700, where missing; true when the whole
// path is a folder afterwards.
bool makeCacheFolders(const std::string& folder);
// The head's bytes then the body's in a temporary file of the path's
// folder (0600), every write and the close checked, then renamed over the
// path; on a failure the temporary file goes and the old file stays. The
// temporary file is named "<path>.tmp<process id>-<16 random hex digits>",
// made only where no file of that name is.
bool replaceCacheFile(const std::string& path, const uint8_t* head, size_t headBytes, const uint8_t* body,
                      size_t bodyBytes);

// A program killed while it wrote leaves its temporary file behind. These
// are removed from a folder: the user's own regular files (a link is not
// followed, nor removed) named as replaceCacheFile names them for a file
// of 16 hex digits and the extension (".raster" and so on), that have
// not been written to for kStaleCacheTemporarySeconds (a write of the
// living renews the time at every block). At most kCacheSweepEntries
// entries of the folder are looked at. The count removed.
constexpr int64_t kStaleCacheTemporarySeconds = 15 * 60;
constexpr size_t kCacheSweepEntries = 4096;
size_t removeStaleCacheTemporaries(const std::string& folder, std::string_view extension);
// Whether a name is of such a temporary file for the extension.
bool isCacheTemporaryName(std::string_view name, std::string_view extension);
// A new temporary file's path for the path (a new random part each call).
std::string cacheTemporaryName(const std::string& path);

// A 64-bit hash of bytes for keys and checksums (not for security): eight
// bytes at a time in four lanes, so a few megabytes take well under a
// millisecond. Another seed gives an unrelated hash of the same bytes.
uint64_t hashCacheBytes(uint64_t seed, const void* bytes, size_t length);

inline void putLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void putLE64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline uint32_t getLE32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
inline uint64_t getLE64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

} // namespace jx
