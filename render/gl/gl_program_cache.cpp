#include "render/gl/gl_program_cache.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::gl {

namespace {

constexpr char kMagic[8] = {'Q', 'V', '2', 'G', 'L', 'P', 'R', 'G'};
constexpr uint32_t kLayout = 1;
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

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
uint64_t get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

const char* glText(const Functions& gl, GLenum name) {
    const auto* text = reinterpret_cast<const char*>(gl.GetString(name));
    return text ? text : "";
}

// The whole file, for a regular file of at most the cache's limit.
bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= off_t(kProgramCacheHeaderBytes) &&
              st.st_size <= off_t(kProgramCacheMaxBytes);
    if (ok) out.resize(size_t(st.st_size));
    size_t done = 0;
    while (ok && done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ::close(fd);
    return ok;
}

// Each folder of the path made, 0700, where missing.
bool makeFolders(const std::string& folder) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A temporary file of the folder, every write and the close checked, then
// renamed over the path; on a failure the temporary file goes.
bool writeReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
    static std::atomic<uint32_t> serial{0};
    const std::string temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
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
    put32(out.data() + 8, kLayout);
    put32(out.data() + 12, format);
    put64(out.data() + 16, key.driver);
    put64(out.data() + 24, key.sources);
    put64(out.data() + 32, length);
    const std::string_view payload(reinterpret_cast<const char*>(binary), length);
    put64(out.data() + 40, fnv1a(kBinaryBasis, payload));
    if (length) std::memcpy(out.data() + kProgramCacheHeaderBytes, binary, length);
    return out;
}

bool parseProgramCacheFile(const uint8_t* data, size_t size, const ProgramCacheKey& key,
                           ProgramCacheEntry& out) {
    out = ProgramCacheEntry{};
    if (!data || size < kProgramCacheHeaderBytes || size > kProgramCacheMaxBytes) return false;
    if (std::memcmp(data, kMagic, sizeof kMagic) != 0 || get32(data + 8) != kLayout) return false;
    if (get64(data + 16) != key.driver || get64(data + 24) != key.sources) return false;
    const uint64_t length = get64(data + 32);
    if (length == 0 || length != size - kProgramCacheHeaderBytes) return false;
    const uint8_t* binary = data + kProgramCacheHeaderBytes;
    const std::string_view payload(reinterpret_cast<const char*>(binary), size_t(length));
    if (get64(data + 40) != fnv1a(kBinaryBasis, payload)) return false;
    out.format = get32(data + 12);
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
}

std::string ProgramBinaryCache::pathFor(std::string_view vertex, std::string_view fragment) const {
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx.bin",
                  static_cast<unsigned long long>(programCacheKey(driver_, vertex, fragment).name));
    return folder_ + name;
}

GLuint ProgramBinaryCache::load(const Functions& gl, std::string_view vertex, std::string_view fragment) {
    if (!enabled_) return 0;
    std::vector<uint8_t> bytes;
    ProgramCacheEntry entry;
    const ProgramCacheKey key = programCacheKey(driver_, vertex, fragment);
    if (!readFile(pathFor(vertex, fragment), bytes) ||
        !parseProgramCacheFile(bytes.data(), bytes.size(), key, entry)) {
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
    if (makeFolders(folder_) && writeReplacing(pathFor(vertex, fragment), file)) ++counters_.stores;
}

} // namespace qv::gl
