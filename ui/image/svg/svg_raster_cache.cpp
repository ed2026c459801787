/*
 * Keeps rendered SVG pixels on disk so that a later request with the same key can load them
 * instead of rasterizing again. A key combines the rasterizer version, hashes of the source and
 * hidden classes, and the pixel size; the file name comes from the two hashes alone. A file is a
 * checked header followed by the pixels and their reduced levels, and a load accepts it only if
 * the header, key, lengths and pixel hash all agree. Stores run either directly or as jobs on a
 * shared writer, whose outcomes are counted in two atomics. The folder setting is shared under a
 * lock, and an empty folder turns loading and storing off.
 */
#include "ui/image/svg/svg_raster_cache.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/cache_file.h"
#include "base/cache_writer.h"
#include "render/reduced_levels.h"
#include "ui/image/svg/svg_rasterizer.h"

namespace qv {

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'S', 'V', 'G', 'R', 'A', 'S'};
// Compared for equality when reading, so raising it turns existing files into misses.
constexpr uint32_t kLayout = 1;
// A separate seed for each use keeps equal bytes in different roles from sharing a hash. Changing
// one invalidates the stored files or, for the name seed, changes where they are looked for.
constexpr uint64_t kSourceSeed = 0x5356475352430001ull, kClassesSeed = 0x5356474843530002ull,
                   kPixelsSeed = 0x5356475058530003ull, kHeaderSeed = 0x5356474844520004ull,
                   kNameSeed = 0x535647544e4d0005ull;
// The header hash covers bytes 0 to 63 and is stored right behind them at offset 64, so a field
// added past that point would go unchecked.
constexpr size_t kHeaderChecked = 64;

std::mutex& folderLock() {
    // Built on first use, so the lock exists even for a caller that runs during static
    // initialisation.
    static std::mutex lock;
    return lock;
}
std::string& folderValue() {
    static std::string folder;
    return folder;
}

constexpr const char* kExtension = ".raster";

jx::CacheWriter& writer() {
    static jx::CacheWriter w(kSvgRasterQueuedBytes);
    return w;
}
std::atomic<uint64_t> gWritten{0}, gFailed{0};

bool sizeAllowed(const SvgRasterKey& key) {
    return key.width >= 1 && key.height >= 1 && key.width <= kSvgRasterMaxSide &&
           key.height <= kSvgRasterMaxSide;
}

} // namespace

// Four bytes per pixel plus the reduced levels, so 10 by 10 is 400 and the levels on top. The size
// is checked before the casts, and a refused one counts as 0 bytes.
uint64_t svgRasterPayloadBytes(const SvgRasterKey& key) {
    if (!sizeAllowed(key)) return 0;
    const auto w = int32_t(key.width), h = int32_t(key.height);
    return uint64_t(w) * uint64_t(h) * 4 + ReducedLevels::byteSize(w, h);
}

uint64_t svgSourceHash(const void* bytes, size_t length) {
    return jx::hashCacheBytes(kSourceSeed, bytes, length);
}

SvgRasterKey svgRasterKey(uint64_t sourceHash, std::string_view hiddenClasses, int32_t width,
                          int32_t height) {
    SvgRasterKey key;
    key.rasterizer = kSvgRasterizerVersion;
    key.source = sourceHash;
    key.classes = jx::hashCacheBytes(kClassesSeed, hiddenClasses.data(), hiddenClasses.size());
    // Zero and negative sizes become 0, which sizeAllowed refuses; without this -1 would turn into
    // a huge unsigned width.
    key.width = width > 0 ? uint32_t(width) : 0;
    key.height = height > 0 ? uint32_t(height) : 0;
    return key;
}

std::vector<uint8_t> encodeSvgRasterHeader(const SvgRasterKey& key, const SvgRasterSize& document,
                                           const uint8_t* payload) {
    // The vector starts zeroed, so header bytes that no field uses have a fixed value.
    std::vector<uint8_t> out(kSvgRasterHeaderBytes);
    uint8_t* p = out.data();
    std::memcpy(p, kMagic, sizeof kMagic);
    jx::putLE32(p + 8, kLayout);
    jx::putLE32(p + 12, key.rasterizer);
    jx::putLE64(p + 16, key.source);
    jx::putLE64(p + 24, key.classes);
    jx::putLE32(p + 32, key.width);
    jx::putLE32(p + 36, key.height);
    const uint64_t length = svgRasterPayloadBytes(key);
    jx::putLE64(p + 40, length);
    // Reads the full payload length worked out from the key, so payload must hold at least that
    // many bytes.
    jx::putLE64(p + 48, jx::hashCacheBytes(kPixelsSeed, payload, size_t(length)));
    // The float's bits are stored as they are, so the document size reads back exactly.
    jx::putLE32(p + 56, std::bit_cast<uint32_t>(document.width));
    jx::putLE32(p + 60, std::bit_cast<uint32_t>(document.height));
    // Must come last, because it hashes the fields written above.
    jx::putLE64(p + 64, jx::hashCacheBytes(kHeaderSeed, p, kHeaderChecked));
    return out;
}

// Width and height are deliberately not compared, since readSvgRasterDocumentSize can use a file
// of any pixel size; parseSvgRasterFile checks them itself. document is zeroed on every failure.
bool parseSvgRasterHeader(const uint8_t* data, size_t size, const SvgRasterKey& key,
                          SvgRasterSize& document) {
    document = SvgRasterSize{};
    if (!data || size < kSvgRasterHeaderBytes) return false;
    if (std::memcmp(data, kMagic, sizeof kMagic) != 0 || jx::getLE32(data + 8) != kLayout) return false;
    if (jx::getLE64(data + 64) != jx::hashCacheBytes(kHeaderSeed, data, kHeaderChecked)) return false;
    if (jx::getLE32(data + 12) != key.rasterizer || jx::getLE64(data + 16) != key.source ||
        jx::getLE64(data + 24) != key.classes)
        return false;
    const auto w = std::bit_cast<float>(jx::getLE32(data + 56)),
               h = std::bit_cast<float>(jx::getLE32(data + 60));
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return false;
    document = SvgRasterSize{w, h};
    return true;
}

bool parseSvgRasterFile(const uint8_t* data, size_t size, const SvgRasterKey& key, const uint8_t*& payload) {
    payload = nullptr;
    SvgRasterSize document;
    if (!sizeAllowed(key) || !parseSvgRasterHeader(data, size, key, document)) return false;
    if (jx::getLE32(data + 32) != key.width || jx::getLE32(data + 36) != key.height) return false;
    const uint64_t length = jx::getLE64(data + 40);
    // The header check has already ensured that size is at least the header, so the subtraction
    // cannot wrap. Both lengths must agree before the hash reads that many bytes.
    if (length != svgRasterPayloadBytes(key) || length != size - kSvgRasterHeaderBytes) return false;
    const uint8_t* bytes = data + kSvgRasterHeaderBytes;
    if (jx::getLE64(data + 48) != jx::hashCacheBytes(kPixelsSeed, bytes, size_t(length))) return false;
    // Points into data, so it is valid only as long as that buffer.
    payload = bytes;
    return true;
}

void setSvgRasterCacheFolder(std::string folder) {
    {
        std::lock_guard<std::mutex> hold(folderLock());
        // Setting the same folder again does not queue another cleanup.
        if (folderValue() == folder) return;
        folderValue() = folder;
    }
    // Posted after the lock is released, so the writer is never entered while the folder is held.
    if (!folder.empty())
        writer().post(0,
                      [folder = std::move(folder)] { jx::removeStaleCacheTemporaries(folder, kExtension); });
}

std::string svgRasterCacheFolder() {
    std::lock_guard<std::mutex> hold(folderLock());
    return folderValue();
}

std::string svgRasterCachePath(const SvgRasterKey& key) {
    std::string folder = svgRasterCacheFolder();
    if (folder.empty()) return folder;
    uint8_t named[16];
    // Size and rasterizer version stay out of the name, so a document with the same hidden classes
    // has one file, and storing another size replaces it.
    jx::putLE64(named, key.source);
    jx::putLE64(named + 8, key.classes);
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx%s",
                  static_cast<unsigned long long>(jx::hashCacheBytes(kNameSeed, named, sizeof named)),
                  kExtension);
    return folder + name;
}

bool loadSvgRaster(const SvgRasterKey& key, jx::CacheFileBytes& file, const uint8_t*& payload) {
    payload = nullptr;
    const std::string path = svgRasterCachePath(key);
    if (path.empty() || !sizeAllowed(key)) return false;
    // Only a file of exactly the key's size is read.
    const size_t expected = kSvgRasterHeaderBytes + size_t(svgRasterPayloadBytes(key));
    // payload points into file, which the caller must keep for as long as the pixels are used.
    return jx::readCacheFile(path, expected, expected, file) &&
           parseSvgRasterFile(file.data(), file.size, key, payload);
}

// Reads just the header, so the pixels are neither loaded nor verified.
bool readSvgRasterDocumentSize(const SvgRasterKey& key, SvgRasterSize& document) {
    document = SvgRasterSize{};
    const std::string path = svgRasterCachePath(key);
    uint8_t header[kSvgRasterHeaderBytes];
    return !path.empty() && jx::readCacheFileStart(path, header, sizeof header) &&
           parseSvgRasterHeader(header, sizeof header, key, document);
}

namespace {
bool storeInFolder(const std::string& folder, const std::string& path, const SvgRasterKey& key,
                   const SvgRasterSize& document, const uint8_t* payload) {
    const std::vector<uint8_t> header = encodeSvgRasterHeader(key, document, payload);
    return jx::makeCacheFolders(folder) && jx::replaceCacheFile(path, header.data(), header.size(), payload,
                                                                size_t(svgRasterPayloadBytes(key)));
}
} // namespace

bool storeSvgRaster(const SvgRasterKey& key, const SvgRasterSize& document, const uint8_t* payload) {
    const std::string path = svgRasterCachePath(key);
    if (path.empty() || !payload || !sizeAllowed(key)) return false;
    return storeInFolder(svgRasterCacheFolder(), path, key, document, payload);
}

bool storeSvgRasterLater(const SvgRasterKey& key, const SvgRasterSize& document,
                         std::vector<uint8_t> payload) {
    std::string path = svgRasterCachePath(key);
    // The job runs later and reads the full length from the vector, so a payload of any other size
    // is refused now.
    if (path.empty() || !sizeAllowed(key) || payload.size() != svgRasterPayloadBytes(key)) return false;
    // Taken before the payload is moved into the job.
    const size_t bytes = payload.size();
    // Cut from the path instead of asking for the setting again, so folder and file belong
    // together even if the setting changes meanwhile: "/c/ab.raster" gives "/c".
    std::string folder = path.substr(0, path.rfind('/'));
    return writer().post(bytes, [folder = std::move(folder), path = std::move(path), key, document,
                                 payload = std::move(payload)] {
        const bool ok = storeInFolder(folder, path, key, document, payload.data());
        ++(ok ? gWritten : gFailed);
    });
}

void finishSvgRasterStores() {
    writer().finish();
}

SvgRasterStoreCounts svgRasterStoreCounts() {
    // Two separate loads, so a job finishing in between may show in one count only.
    return SvgRasterStoreCounts{gWritten.load(), gFailed.load()};
}

} // namespace qv
