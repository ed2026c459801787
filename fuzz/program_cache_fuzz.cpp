// Feeds arbitrary bytes to the reader of the GL renderer's linked-program
// files, against a fixed key and against the key the header itself names
// (so that damage past the key checks is reached). A file it takes must
// hold its binary inside the input and be exactly what the writer makes
// of that binary.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/gl/gl_program_cache.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "program cache fuzz: %s\n", what);
    std::abort();
}

uint64_t get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

void check(const uint8_t* data, size_t size, const qv::gl::ProgramCacheKey& key) {
    qv::gl::ProgramCacheEntry entry;
    if (!qv::gl::parseProgramCacheFile(data, size, key, entry)) {
        if (entry.binary || entry.length) fail("a refused file left a binary");
        return;
    }
    if (entry.binary != data + qv::gl::kProgramCacheHeaderBytes ||
        entry.length != size - qv::gl::kProgramCacheHeaderBytes)
        fail("the binary is not the rest of the file");
    const std::vector<uint8_t> again =
        qv::gl::encodeProgramCacheFile(key, entry.format, entry.binary, entry.length);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
        fail("a taken file is not what the writer makes of its binary");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(data, size, qv::gl::programCacheKey("fuzz vendor\nfuzz renderer\n4.5", "vertex", "fragment"));
    if (size >= qv::gl::kProgramCacheHeaderBytes) {
        qv::gl::ProgramCacheKey named;
        named.driver = get64(data + 16);
        named.sources = get64(data + 24);
        check(data, size, named);
    }
    return 0;
}
