#pragma once
// Helpers of the text tests: the DejaVu fonts of fonts-dejavu-core located
// at run time, the process file systems, and small font surgery for the
// damaged and derived fixtures the tests make.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/virtual_file_system.h"
#include "ui/text/fonts/truetype_check.h"

namespace qv::test {

inline std::string dejavuPath(const char* file) {
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/"}) {
        std::string p = std::string(dir) + file;
        if (std::ifstream(p).good()) return p;
    }
    return {};
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void ensureFileSystems() {
    if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
}

// Registers bytes (kept alive by the caller) as a memory file.
inline void addMemoryFont(const std::string& path, const std::vector<uint8_t>& bytes) {
    ensureFileSystems();
    jx::virtualFileSystem().addMemoryFile(path, bytes.data(), int64_t(bytes.size()));
}

inline void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v);
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// Offset and length of a table of a single font (0, 0 when absent).
inline std::pair<uint32_t, uint32_t> tableOf(const std::vector<uint8_t>& f, const char* tag,
                                             uint32_t start = 0) {
    const uint16_t n = truetype::u16(&f[start + 4]);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = &f[start + 12 + 16 * i];
        if (std::equal(tag, tag + 4, e)) return {truetype::u32(e + 8), truetype::u32(e + 12)};
    }
    return {0, 0};
}

// Font bytes that stay alive (and reachable) until the process exits, for
// memory files registered by a test.
inline std::vector<uint8_t>& keptBytes(std::vector<uint8_t> bytes) {
    static auto* kept = new std::vector<std::unique_ptr<std::vector<uint8_t>>>();
    kept->push_back(std::make_unique<std::vector<uint8_t>>(std::move(bytes)));
    kept->back()->shrink_to_fit();
    return *kept->back();
}

// The id of the first composite glyph of a 'glyf' font, 0 when none.
inline uint32_t firstCompositeGlyph(const std::vector<uint8_t>& f, uint32_t& glyfOffset) {
    const auto loca = tableOf(f, "loca"), glyf = tableOf(f, "glyf"), head = tableOf(f, "head");
    const auto maxp = tableOf(f, "maxp");
    const bool longLoca = truetype::u16(&f[head.first + 50]) != 0;
    const uint32_t count = truetype::u16(&f[maxp.first + 4]);
    for (uint32_t id = 1; id < count; ++id) {
        const uint32_t a =
            longLoca ? truetype::u32(&f[loca.first + 4 * id]) : 2u * truetype::u16(&f[loca.first + 2 * id]);
        const uint32_t b = longLoca ? truetype::u32(&f[loca.first + 4 * id + 4])
                                    : 2u * truetype::u16(&f[loca.first + 2 * id + 2]);
        if (b > a && truetype::s16(&f[glyf.first + a]) < 0) {
            glyfOffset = glyf.first + a;
            return id;
        }
    }
    return 0;
}

// A collection of whole fonts: each font's directory is copied with its
// table offsets moved to where its bytes now lie.
inline std::vector<uint8_t> makeCollection(const std::vector<std::vector<uint8_t>>& fonts) {
    std::vector<uint8_t> out(12 + 4 * fonts.size(), 0);
    out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f';
    put32(out, 4, 0x00010000);
    put32(out, 8, uint32_t(fonts.size()));
    for (size_t i = 0; i < fonts.size(); ++i) {
        while (out.size() % 4) out.push_back(0);
        const uint32_t base = uint32_t(out.size());
        put32(out, 12 + 4 * i, base);
        out.insert(out.end(), fonts[i].begin(), fonts[i].end());
        const uint16_t n = truetype::u16(&out[base + 4]);
        for (uint32_t t = 0; t < n; ++t) {
            const size_t e = base + 12 + 16 * t + 8;
            put32(out, e, truetype::u32(&out[e]) + base);
        }
    }
    return out;
}

} // namespace qv::test
