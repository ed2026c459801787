#include "render/gl/gl_program_cache.h"

#include <cstdio>
#include <cstring>

#include "base/cache_file.h"

namespace qv::gl {

namespace {

constexpr char kMagic[8] = {'Q', 'V', '2', 'G', 'L', 'P', 'R', 'G'};
constexpr uint32_t kLayout = 1;
constexpr const char* kExtension = ".bin";
constexpr uint64_t kNameBasis = 0xcbf29ce484222325ull, kSourceBasis = 0x84222325cbf29ce4ull,
                   kDriverBasis = 0x9e3779b97f4a7c15ull, kBinaryBasis = 0x2545f4914f6cdd1dull;

uint64_t fnv1a(uint64_t hash, std::string_view bytes) {
    for (const char c : bytes) hash = (hash ^ uint8_t(c)) * 0x100000001b3ull;
    return hash;
}

// Texts joined with a NUL between them, so that no two lists hash alike by
// moving a boundary.
uint64_t hashTexts(uint64_t basis, std::initializer_list<std::string_view> texts) {
    uint64_t hash = basis;
    for (std::string_view t : texts) hash = fnv1a(fnv1a(hash, t), std::string_view("\0", 1));
    return hash;
}

const char* glText(const Functions& gl, GLenum name) {
    const auto* text = reinterpret_cast<const char*>(gl.GetString(name));
    return text ? text : "";
}

} // namespace

ProgramCacheKey programCacheKey(std::string_view driver, std::string_view vertex, std::string_view fragment) {
    ProgramCacheKey key;
    key.driver = hashTexts(kDriverBasis, {driver});
    key.sources = hashTexts(kSourceBasis, {vertex, fragment});
    key.name = hashTexts(kNameBasis, {driver, vertex, fragment});
    return key;
}

std::vector<uint8_t> encodeProgramCacheFile(const ProgramCacheKey& key, uint32_t format,
                                            const uint8_t* binary, size_t length) {
    std::vector<uint8_t> out(kProgramCacheHeaderBytes + length);
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    jx::putLE32(out.data() + 8, kLayout);
    jx::putLE32(out.data() + 12, format);
    jx::putLE64(out.data() + 16, key.driver);
    jx::putLE64(out.data() + 24, key.sources);
    jx::putLE64(out.data() + 32, length);
    const std::string_view payload(reinterpret_cast<const char*>(binary), length);
    jx::putLE64(out.data() + 40, fnv1a(kBinaryBasis, payload));
    if (length) std::memcpy(out.data() + kProgramCacheHeaderBytes, binary, length);
    return out;
}

bool parseProgramCacheFile(const uint8_t* data, size_t size, const ProgramCacheKey& key,
                           ProgramCacheEntry& out) {
    out = ProgramCacheEntry{};
    if (!data || size < kProgramCacheHeaderBytes || size > kProgramCacheMaxBytes) return false;
    if (std::memcmp(data, kMagic, sizeof kMagic) != 0 || jx::getLE32(data + 8) != kLayout) return false;
    if (jx::getLE64(data + 16) != key.driver || jx::getLE64(data + 24) != key.sources) return false;
    const uint64_t length = jx::getLE64(data + 32);
    if (length == 0 || length != size - kProgramCacheHeaderBytes) return false;
    const uint8_t* binary = data + kProgramCacheHeaderBytes;
    const std::string_view payload(reinterpret_cast<const char*>(binary), size_t(length));
    if (jx::getLE64(data + 40) != fnv1a(kBinaryBasis, payload)) return false;
    out.format = jx::getLE32(data + 12);
    out.binary = binary;
    out.length = size_t(length);
    return true;
}

void ProgramBinaryCache::open(const Functions& gl, bool offered) {
    enabled_ = false;
    if (folder_.empty() || !offered || !gl.GetProgramBinary || !gl.ProgramBinary || !gl.ProgramParameteri)
        return;
    GLint formats = 0;
    gl.GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    while (gl.GetError() != GL_NO_ERROR) {
    }
    if (formats <= 0) return;
    driver_ =
        std::string(glText(gl, GL_VENDOR)) + '\n' + glText(gl, GL_RENDERER) + '\n' + glText(gl, GL_VERSION);
    enabled_ = true;
    // What a program killed mid-write left (a bounded look at the folder).
    jx::removeStaleCacheTemporaries(folder_, kExtension);
}

std::string ProgramBinaryCache::pathFor(std::string_view vertex, std::string_view fragment) const {
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx%s",
                  static_cast<unsigned long long>(programCacheKey(driver_, vertex, fragment).name),
                  kExtension);
    return folder_ + name;
}

GLuint ProgramBinaryCache::load(const Functions& gl, std::string_view vertex, std::string_view fragment) {
    if (!enabled_) return 0;
    jx::CacheFileBytes bytes;
    ProgramCacheEntry entry;
    const ProgramCacheKey key = programCacheKey(driver_, vertex, fragment);
    if (!jx::readCacheFile(pathFor(vertex, fragment), kProgramCacheHeaderBytes, kProgramCacheMaxBytes,
                           bytes) ||
        !parseProgramCacheFile(bytes.data(), bytes.size, key, entry)) {
        ++counters_.misses;
        return 0;
    }
    const GLuint program = gl.CreateProgram();
    if (!program) return 0;
    gl.ProgramBinary(program, GLenum(entry.format), entry.binary, GLsizei(entry.length));
    GLint linked = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    // A refused binary sets an error the caller must not see.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    if (!linked) {
        gl.DeleteProgram(program);
        ++counters_.misses;
        return 0;
    }
    ++counters_.hits;
    return program;
}

void ProgramBinaryCache::prepare(const Functions& gl, GLuint program) const {
    if (enabled_) gl.ProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
}

void ProgramBinaryCache::store(const Functions& gl, GLuint program, std::string_view vertex,
                               std::string_view fragment) {
    if (!enabled_) return;
    GLint length = 0;
    gl.GetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0 || size_t(length) > kProgramCacheMaxBytes - kProgramCacheHeaderBytes) return;
    std::vector<uint8_t> binary(static_cast<size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    while (gl.GetError() != GL_NO_ERROR) {
    }
    gl.GetProgramBinary(program, length, &written, &format, binary.data());
    const bool got = gl.GetError() == GL_NO_ERROR && written > 0 && written <= length;
    while (gl.GetError() != GL_NO_ERROR) {
    }
    if (!got) return;
    const std::vector<uint8_t> file = encodeProgramCacheFile(programCacheKey(driver_, vertex, fragment),
                                                             format, binary.data(), size_t(written));
    if (jx::makeCacheFolders(folder_) &&
        jx::replaceCacheFile(pathFor(vertex, fragment), file.data(), file.size(), nullptr, 0))
        ++counters_.stores;
}

} // namespace qv::gl
