// Feeds arbitrary bytes to the reader of the SVG raster cache's files,
// against a fixed key and against the key the header itself names (so
// that damage past the key checks is reached; only sizes the input can
// hold are tried, as the reader is only ever given a file of its key's
// size). A file it takes must hold its payload inside the input and be
// exactly what the writer makes of that payload. The input is also taken
// as a name in the cache folder: one the sweep of stale temporary files
// would remove is a plain name of the cache's own naming.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/cache_file.h"
#include "ui/image/svg/svg_raster_cache.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "svg raster cache fuzz: %s\n", what);
    std::abort();
}

void check(const uint8_t* data, size_t size, const qv::SvgRasterKey& key) {
    qv::SvgRasterSize document;
    if (qv::parseSvgRasterHeader(data, size, key, document) &&
        !(document.width > 0 && document.height > 0 && std::isfinite(document.width) &&
          std::isfinite(document.height)))
        fail("a header gave a size that is no document's");
    const uint8_t* payload = nullptr;
    if (!qv::parseSvgRasterFile(data, size, key, payload)) {
        if (payload) fail("a refused file left a payload");
        return;
    }
    const size_t length = size_t(qv::svgRasterPayloadBytes(key));
    if (payload != data + qv::kSvgRasterHeaderBytes || length != size - qv::kSvgRasterHeaderBytes)
        fail("the payload is not the rest of the file");
    if (!qv::parseSvgRasterHeader(data, size, key, document)) fail("a taken file's header is refused");
    const std::vector<uint8_t> header = qv::encodeSvgRasterHeader(key, document, payload);
    if (header.size() != qv::kSvgRasterHeaderBytes || std::memcmp(header.data(), data, header.size()) != 0)
        fail("a taken file is not what the writer makes of its payload");
}

void checkName(const uint8_t* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size < 256 ? size : 256);
    if (!jx::isCacheTemporaryName(name, ".raster")) return;
    if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        fail("a temporary name holds a separator");
    if (name.substr(16, 11) != ".raster.tmp") fail("a temporary name is not of a raster");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkName(data, size);
    check(data, size, qv::svgRasterKey(0x5eed, "no-render", 2, 2));
    if (size >= qv::kSvgRasterHeaderBytes) {
        qv::SvgRasterKey named;
        named.rasterizer = jx::getLE32(data + 12);
        named.source = jx::getLE64(data + 16);
        named.classes = jx::getLE64(data + 24);
        named.width = jx::getLE32(data + 32);
        named.height = jx::getLE32(data + 36);
        if (uint64_t(named.width) * named.height * 4 == size - qv::kSvgRasterHeaderBytes)
            check(data, size, named);
    }
    return 0;
}
