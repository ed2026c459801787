#pragma once
// Linked programs kept on disk between runs: the driver's binary of each
// program (glGetProgramBinary) in a file of its own in the cache folder,
// named by a hash of the driver's identity (vendor, renderer and version
// strings) and the program's sources, and given back to the driver
// (glProgramBinary) instead of compiling and linking the sources again.
//
// A file is outside input: one that is short, damaged, made by another
// driver or for other sources, or that the driver refuses, is a miss: the
// program is compiled as without a cache, nothing is shown to the user, and
// the file is written anew. A file is written to a temporary name in the
// folder, every write and the close checked, and renamed into place; a
// failed write leaves the old file (or none), and the next run compiles.
//
// The file: a 48-byte header, little-endian, then the driver's binary.
//   0  "QV2GLPRG"       magic
//   8  u32 1            version of this layout
//  12  u32              the driver's binary format (GLenum)
//  16  u64              hash of the driver's identity
//  24  u64              hash of the sources (another hash than the name's)
//  32  u64              length of the binary: the rest of the file
//  40  u64              checksum of the binary
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/gl/gl_functions.h"

namespace qv::gl {

// What a program's file is named and checked by.
struct ProgramCacheKey {
    uint64_t driver = 0, sources = 0;
    // The file's name in the folder, in 16 hex digits.
    uint64_t name = 0;
};
ProgramCacheKey programCacheKey(std::string_view driver, std::string_view vertex, std::string_view fragment);

constexpr size_t kProgramCacheHeaderBytes = 48;
// Larger files are not read (no driver's binary of our programs comes near).
constexpr size_t kProgramCacheMaxBytes = 16u << 20;

// The file's bytes for a driver's binary.
std::vector<uint8_t> encodeProgramCacheFile(const ProgramCacheKey& key, uint32_t format,
                                            const uint8_t* binary, size_t length);
// The binary a file holds for the key; false for a file of another layout,
// driver or sources, a length that is not the file's, or a wrong checksum.
struct ProgramCacheEntry {
    uint32_t format = 0;
    const uint8_t* binary = nullptr;
    size_t length = 0;
};
bool parseProgramCacheFile(const uint8_t* data, size_t size, const ProgramCacheKey& key,
                           ProgramCacheEntry& out);

class ProgramBinaryCache {
public:
    // The folder the files go in ("" keeps no cache); created, 0700, with
    // its parents at the first write.
    void setFolder(std::string folder) { folder_ = std::move(folder); }
    const std::string& folder() const { return folder_; }
    // After the context is made: on where the folder is set, the driver
    // offers program binaries (`offered`: 4.1 or GL_ARB_get_program_binary)
    // in at least one format, and its entry points are there.
    void open(const Functions& gl, bool offered);
    bool enabled() const { return enabled_; }

    // The program linked from the file for these sources, 0 for a miss.
    GLuint load(const Functions& gl, std::string_view vertex, std::string_view fragment);
    // Asks, before the link, that the program's binary be kept retrievable.
    void prepare(const Functions& gl, GLuint program) const;
    // Writes the linked program's binary for these sources.
    void store(const Functions& gl, GLuint program, std::string_view vertex, std::string_view fragment);

    // The file of a program's sources (tests).
    std::string pathFor(std::string_view vertex, std::string_view fragment) const;

    struct Counters {
        uint32_t hits = 0, misses = 0, stores = 0;
    };
    const Counters& counters() const { return counters_; }

private:
    std::string folder_, driver_;
    bool enabled_ = false;
    Counters counters_;
};

} // namespace qv::gl
