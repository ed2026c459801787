#pragma once
// Rasters of SVG documents kept on disk between runs, so that a drawing
// rasterised at one start is read back at the next instead of rasterised
// again. A raster is keyed by what decides its pixels: the document's
// bytes, the classes left out, the pixel size and the rasteriser's version
// (kSvgRasterizerVersion). One file holds the raster of one document with
// one set of hidden classes (its name is their hash), at the last size
// stored: another size replaces it.
//
// The file: a 72-byte header, little-endian, then the payload: the RGBA8
// rows, tight, followed by their reduced levels as ReducedLevels builds
// them (what an image texture is made of, so neither is made again).
//   0  "QVSVGRAS"  magic
//   8  u32 1       version of this layout
//  12  u32         the rasteriser's version
//  16  u64         hash of the document's bytes
//  24  u64         hash of the hidden classes
//  32  u32 width   36  u32 height (1..kSvgRasterMaxSide each)
//  40  u64         length of the payload (svgRasterPayloadBytes), the rest of the file
//  48  u64         checksum of the payload
//  56  f32 width   60  f32 height of the document (its parsed size, above 0)
//  64  u64         checksum of bytes 0..63
// A file that does not check in every field is a miss: the document is
// rasterised as without a cache and the file replaced.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/cache_file.h"

namespace qv {

struct SvgRasterKey {
    uint32_t rasterizer = 0;
    uint64_t source = 0, classes = 0;
    uint32_t width = 0, height = 0;
};
// The key of a raster of the document bytes at width x height pixels with
// the blank-separated hidden classes left out.
SvgRasterKey svgRasterKey(uint64_t sourceHash, std::string_view hiddenClasses, int32_t width, int32_t height);
// The hash of a document's bytes that keys its rasters.
uint64_t svgSourceHash(const void* bytes, size_t length);

// The document's own size, as the parser gives it: what its widget is laid
// out by before (or without) parsing it.
struct SvgRasterSize {
    float width = 0, height = 0;
};

constexpr size_t kSvgRasterHeaderBytes = 72;
constexpr uint32_t kSvgRasterMaxSide = 8192;
// The bytes of the payload of a raster of the key's size (0 for a size
// outside 1..kSvgRasterMaxSide).
uint64_t svgRasterPayloadBytes(const SvgRasterKey& key);

// The header of a file for the key's payload (svgRasterPayloadBytes).
std::vector<uint8_t> encodeSvgRasterHeader(const SvgRasterKey& key, const SvgRasterSize& document,
                                           const uint8_t* payload);
// The document size of a header (data holds at least its bytes) whose
// magic, layout, checksum, rasteriser, document and classes are the
// key's, whatever its raster size; false otherwise.
bool parseSvgRasterHeader(const uint8_t* data, size_t size, const SvgRasterKey& key, SvgRasterSize& document);
// The payload a file holds for the key (a pointer into data); false for a
// file of another layout, rasteriser, document, classes or size, a length
// that is not the file's, or a wrong checksum.
bool parseSvgRasterFile(const uint8_t* data, size_t size, const SvgRasterKey& key, const uint8_t*& payload);

// The folder the rasters go in ("" keeps none, the default), for the whole
// process; created, 0700, with its parents at the first store. Setting a
// folder has the writer thread remove the temporary files that programs
// killed while writing left in it (removeStaleCacheTemporaries).
void setSvgRasterCacheFolder(std::string folder);
std::string svgRasterCacheFolder();
// The file of the key's document and classes ("" without a folder).
std::string svgRasterCachePath(const SvgRasterKey& key);

// The key's file read into `file`, payload pointing at its payload in it;
// false (payload null) for a miss.
bool loadSvgRaster(const SvgRasterKey& key, jx::CacheFileBytes& file, const uint8_t*& payload);
// The document size the key's file (at any raster size) names, from its
// header alone; false for a miss.
bool readSvgRasterDocumentSize(const SvgRasterKey& key, SvgRasterSize& document);
// Replaces the key's file with the payload; false when nothing was written.
bool storeSvgRaster(const SvgRasterKey& key, const SvgRasterSize& document, const uint8_t* payload);
// The same store made on the cache's writer thread, which owns the payload
// (svgRasterPayloadBytes(key) bytes) from here on: the caller does not
// wait for the disk. The file goes in the folder set now. False, nothing
// queued, without a folder, for a payload of another size, or while the
// writes queued hold more than kSvgRasterQueuedBytes.
constexpr size_t kSvgRasterQueuedBytes = size_t(256) << 20;
bool storeSvgRasterLater(const SvgRasterKey& key, const SvgRasterSize& document,
                         std::vector<uint8_t> payload);
// Returns once every store queued before the call is made (a program's
// end; a test that reads the files).
void finishSvgRasterStores();
// The queued stores of this process so far that wrote their file, and
// those that could not.
struct SvgRasterStoreCounts {
    uint64_t written = 0, failed = 0;
};
SvgRasterStoreCounts svgRasterStoreCounts();

} // namespace qv
