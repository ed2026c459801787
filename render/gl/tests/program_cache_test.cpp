// Linked programs kept on disk: a later start links them from their files
// and draws the same pixels; a damaged, short or foreign file is compiled
// again, silently, and replaced; other sources never take a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/cache_file.h"
#include "render/gl/gl_program_cache.h"
#include "render/gl/tests/gl_fixture.h"
#include "render/gl/tests/gl_programs.h"

namespace qv {
namespace {

using gl::ProgramCacheEntry;
using gl::ProgramCacheKey;

// A file that cannot be opened gives an empty vector, because the stream iterator then starts at
// its end; no error is reported.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The stream is a temporary that is destroyed at the end of the statement, so the bytes are
// flushed and the file closed before the next start reads it.
void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
// A missing folder gives an empty list. Names starting with a dot are skipped, which also drops
// "." and ".."; the order is whatever readdir yields, so callers compare counts or search for a
// path.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(folder + "/" + e->d_name);
        closedir(d);
    }
    return out;
}

TEST(ProgramCacheFile, OnlyAWholeFileOfItsDriverAndSourcesIsTaken) {
    const ProgramCacheKey key = gl::programCacheKey("vendor\nrenderer\n4.5", "vertex", "pixel");
    const std::vector<uint8_t> binary = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<uint8_t> file = gl::encodeProgramCacheFile(key, 0x8741, binary.data(), binary.size());
    ProgramCacheEntry entry;
    ASSERT_TRUE(gl::parseProgramCacheFile(file.data(), file.size(), key, entry));
    EXPECT_EQ(entry.format, 0x8741u);
    EXPECT_EQ(std::vector<uint8_t>(entry.binary, entry.binary + entry.length), binary);

    // Tries each proper prefix, from no bytes at all to one byte short, so cuts inside the header
    // and inside the binary are both covered.
    for (size_t size = 0; size < file.size(); ++size)
        EXPECT_FALSE(gl::parseProgramCacheFile(file.data(), size, key, entry)) << "cut to " << size;
    std::vector<uint8_t> longer = file;
    longer.push_back(0);
    EXPECT_FALSE(gl::parseProgramCacheFile(longer.data(), longer.size(), key, entry)) << "a byte more";
    // Every byte matters but the format's, which is the driver's to judge.
    for (size_t at = 0; at < file.size(); ++at) {
        // Bytes 12 to 15 hold the format, lowest byte first; a change there still parses, so the
        // loop steps over them.
        if (at >= 12 && at < 16) continue;
        std::vector<uint8_t> damaged = file;
        // The copy is taken afresh for each position and the XOR flips one bit, so exactly one
        // byte differs from the good file each time.
        damaged[at] ^= 0x20;
        EXPECT_FALSE(gl::parseProgramCacheFile(damaged.data(), damaged.size(), key, entry)) << "byte " << at;
    }
    // Each row changes one part of the key's input. In the last row the two stages joined together
    // read "vertexpixel", just as the good key's do, so a key made from the plain concatenation
    // would fail here.
    const struct {
        const char *driver, *vertex, *pixel, *what;
    } others[] = {{"vendor\nrenderer\n4.6", "vertex", "pixel", "another driver version"},
                  {"vendor\nrenderer\n4.5", "vertex ", "pixel", "another vertex stage"},
                  {"vendor\nrenderer\n4.5", "vertex", "pixel2", "another pixel stage"},
                  {"vendor\nrenderer\n4.5", "vertexpixel", "", "the stages' boundary moved"}};
    for (const auto& o : others) {
        const ProgramCacheKey other = gl::programCacheKey(o.driver, o.vertex, o.pixel);
        EXPECT_NE(other.name, key.name) << o.what;
        EXPECT_FALSE(gl::parseProgramCacheFile(file.data(), file.size(), other, entry)) << o.what;
    }
    const std::vector<uint8_t> empty = gl::encodeProgramCacheFile(key, 1, nullptr, 0);
    EXPECT_FALSE(gl::parseProgramCacheFile(empty.data(), empty.size(), key, entry)) << "no binary";
}

// One start of the renderer: a headless device whose programs are kept in
// a folder ("" for none), a frame through several of the built-in programs
// and the blur, its pixels and what the cache did.
struct OneStart : test::GLTest {
    using test::GLTest::context;
    using test::GLTest::pixels;
    // The folder is set on construction, so it is in place before run() calls SetUp().
    explicit OneStart(const std::string& folder) { renderer.setProgramCacheFolder(folder); }
    // The fixture is created by hand within another test, not by the gtest runner; this empty body
    // makes the class concrete, and run() calls SetUp() and TearDown() itself.
    void TestBody() override {}
    bool run() {
        SetUp();
        if (!context) return false;
        viewport.clearColor = 0xFF000000;
        // The shapes take different drawing paths on purpose: a gradient, a fill under a rounded
        // clip and a blurred shadow. The warm start test counts on them needing at least three
        // programs, so removing one can break its lower bound.
        list().beginPath();
        list().rect(0, 0, 32, 8);
        list().fillPaint(list().linearGradient(0, 0, 32, 0, 0xFF000000, 0xFFFFFFFF), 0);
        list().pushClipRoundedRect(4, 10, 24, 20, 6, 6, 6, 6);
        list().fillRect(0, 8, 32, 30, 0xFF40C080);
        list().popClipRoundedRect();
        list().drawBoxShadow(40, 20, 16, 16, 0, 3, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
        const bool drawn = capture();
        // The counters are copied out while the renderer is still set up; start() reads the copy
        // after TearDown().
        counters = renderer.programCache().counters();
        TearDown();
        return drawn;
    }
    gl::ProgramBinaryCache::Counters counters;
};

class ProgramCacheTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in place, so the name must be a writable array. Only root is
    // created here; the two levels of folder below it are left for the cache to make.
    void SetUp() override {
        char name[] = "/tmp/kmo-program-cache-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
        folder = root + "/cache/programs";
    }
    void TearDown() override {
        // root stays empty when mkdtemp failed, and then there is nothing to remove.
        if (!root.empty() && std::system(("rm -rf '" + root + "'").c_str()) != 0) ADD_FAILURE() << root;
    }
    // The pixels of a start, with the counters and what it wrote on stderr.
    std::vector<uint8_t> start(const std::string& where, gl::ProgramBinaryCache::Counters& counters,
                               std::string* errors = nullptr) {
        // Each call builds a new renderer, so programs reach a later start through the files in
        // the folder and not through the earlier renderer object.
        OneStart s(where);
        ::testing::internal::CaptureStderr();
        const bool drawn = s.run();
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (errors) *errors = said;
        // Once set, this stays set. A start without a context is not a failure here; the tests
        // look at the flag after their first start and skip.
        noDevice = noDevice || !s.context;
        if (!drawn && s.context) ADD_FAILURE() << "no frame captured";
        counters = s.counters;
        return s.pixels;
    }
    std::string root, folder;
    bool noDevice = false;
};

TEST_F(ProgramCacheTest, AWarmStartLinksTheSameProgramsFromTheirFiles) {
    gl::ProgramBinaryCache::Counters none, cold, warm;
    // This frame, drawn with no cache, is the reference for both the cold and the warm one.
    const std::vector<uint8_t> uncached = start("", none);
    if (noDevice) GTEST_SKIP() << "no EGL surfaceless OpenGL context";
    EXPECT_EQ(none.misses + none.hits + none.stores, 0u) << "no folder, no cache";
    const std::vector<uint8_t> first = start(folder, cold);
    if (cold.stores == 0) GTEST_SKIP() << "the driver offers no program binary format";
    EXPECT_EQ(cold.hits, 0u);
    EXPECT_GE(cold.stores, 3u) << "the default, gradient, clip and blur programs";
    // Each program not found is compiled and stored once. If the frame needed 4 programs, the cold
    // start would count 4 misses and 4 stores and leave 4 files, and the warm one 4 hits with no
    // miss or store.
    EXPECT_EQ(cold.stores, cold.misses);
    EXPECT_EQ(filesIn(folder).size(), cold.stores) << "one file a program, no temporary left";
    const std::vector<uint8_t> second = start(folder, warm);
    EXPECT_EQ(warm.hits, cold.stores);
    EXPECT_EQ(warm.misses + warm.stores, 0u);
    EXPECT_EQ(first, uncached) << "a cold start with the cache draws as one without";
    EXPECT_EQ(second, uncached) << "programs linked from their files draw the same pixels";
}

TEST_F(ProgramCacheTest, ADamagedOrForeignFileIsCompiledAgainSilentlyAndReplaced) {
    gl::ProgramBinaryCache::Counters counters;
    const std::vector<uint8_t> want = start("", counters);
    if (noDevice) GTEST_SKIP() << "no EGL surfaceless OpenGL context";
    start(folder, counters);
    if (counters.stores == 0) GTEST_SKIP() << "the driver offers no program binary format";
    const uint32_t programs = counters.stores;
    // The good bytes stay in memory so that each case damages the original files, not what an
    // earlier case left in the folder.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> good;
    for (const std::string& path : filesIn(folder)) good.emplace_back(path, readAll(path));

    using Damage = std::vector<uint8_t> (*)(std::vector<uint8_t>);
    const struct {
        const char* what;
        Damage damage;
    } cases[] = {
        {"empty", [](std::vector<uint8_t>) { return std::vector<uint8_t>{}; }},
        {"cut to its header",
         [](std::vector<uint8_t> f) {
             // The header is whole but the binary it describes is gone.
             f.resize(gl::kProgramCacheHeaderBytes);
             return f;
         }},
        {"cut in half",
         [](std::vector<uint8_t> f) {
             f.resize(f.size() / 2);
             return f;
         }},
        {"a byte of the binary changed",
         [](std::vector<uint8_t> f) {
             // The length is unchanged, so only a check of the binary's content can notice this.
             f[f.size() - 5] ^= 0x40;
             return f;
         }},
        {"another driver's",
         [](std::vector<uint8_t> f) {
             // Byte 16 is the lowest byte of the key's driver part, so the sources still match and
             // the driver does not.
             f[16] ^= 1;
             return f;
         }},
        {"a binary the driver refuses, under a good header",
         [](std::vector<uint8_t> f) {
             // The junk has the old binary's length and is encoded anew under the file's own key,
             // so the file parses and the refusal has to come from the driver.
             std::vector<uint8_t> junk(f.size() - gl::kProgramCacheHeaderBytes, 0x5A);
             ProgramCacheKey key;
             for (int i = 0; i < 8; ++i) {
                 // The driver part lies in bytes 16 to 23 and the sources part in 24 to 31, lowest
                 // byte first. The cast to 64 bits comes before the shift because shifts reach 56.
                 key.driver |= uint64_t(f[16 + i]) << (8 * i);
                 key.sources |= uint64_t(f[24 + i]) << (8 * i);
             }
             // Puts the format together again from its four bytes: 0x41, 0x87, 0, 0 gives 0x8741.
             return gl::encodeProgramCacheFile(key, f[12] | f[13] << 8 | f[14] << 16 | f[15] << 24,
                                               junk.data(), junk.size());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [path, bytes] : good) writeAll(path, c.damage(bytes));
        std::string errors;
        EXPECT_EQ(start(folder, counters, &errors), want);
        // A binary the driver refuses counts as a miss too, although its file parsed.
        EXPECT_EQ(counters.hits, 0u);
        EXPECT_EQ(counters.misses, programs);
        EXPECT_EQ(counters.stores, programs) << "every file replaced";
        EXPECT_EQ(errors, "") << "nothing shown for a bad cache file";
        // A second start shows that the stored replacements can be used, not merely that they were
        // written.
        start(folder, counters);
        EXPECT_EQ(counters.hits, programs) << "the replaced files are taken";
    }
}

// What a program killed while it wrote a file left goes at the next
// start; a temporary file being written now, and the programs' files, stay.
TEST_F(ProgramCacheTest, AStartRemovesTheStaleTemporariesOfKilledWriters) {
    gl::ProgramBinaryCache::Counters counters;
    start(folder, counters);
    if (noDevice) GTEST_SKIP() << "no EGL surfaceless OpenGL context";
    if (counters.stores == 0) GTEST_SKIP() << "the driver offers no program binary format";
    const std::vector<std::string> programs = filesIn(folder);
    // Both names come from the same path, yet the test needs them to differ: one file is made old
    // and the other is left new.
    const std::string stale = jx::cacheTemporaryName(programs[0]),
                      fresh = jx::cacheTemporaryName(programs[0]);
    writeAll(stale, {1, 2, 3});
    writeAll(fresh, {4, 5, 6});
    // Twice the limit puts the file well past it, so the result does not hang on a second's
    // difference.
    const time_t old = ::time(nullptr) - 2 * jx::kStaleCacheTemporarySeconds;
    const timespec times[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), times, 0), 0);
    start(folder, counters);
    // The leftover files do not keep the programs' own files from being taken.
    EXPECT_EQ(counters.hits, programs.size());
    std::vector<std::string> left = filesIn(folder);
    EXPECT_EQ(left.size(), programs.size() + 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), stale), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), fresh), 1);
}

// A renderer with a cache folder of its own from the start.
class CachedGLTest : public test::GLTest {
protected:
    // Done in the constructor because gtest runs it before SetUp(), so the folder is known by
    // then.
    CachedGLTest() {
        char name[] = "/tmp/kmo-program-cache-XXXXXX";
        if (mkdtemp(name)) root = name;
        renderer.setProgramCacheFolder(root.empty() ? "" : root + "/programs");
    }
    // Runs after TearDown(), but before the base class and its renderer are destroyed.
    ~CachedGLTest() override {
        if (!root.empty() && std::system(("rm -rf '" + root + "'").c_str()) != 0) ADD_FAILURE() << root;
    }
    // The colour a full-target program of this pixel stage fills with.
    std::vector<uint8_t> fill(const char* pixelStage) {
        // The description made from this string holds only a pointer to its characters, so the
        // string has to outlive the call that creates the program.
        const std::string source = std::string(KMO_TEST_FULL_TARGET_VERTEX) + pixelStage;
        const uint16_t p = renderer.createShaderProgram(test::program(source.c_str(), 0, 0, 0));
        // The empty result equals no four-byte colour, so a program that failed to build fails the
        // caller's comparison.
        if (p == 0xFFFF) return {};
        const uint16_t target = renderer.createRenderTarget({2, 2, 1, 0, 86});
        ShaderPassDesc pass;
        pass.program = p;
        pass.target = target;
        // Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), one triangle that covers the
        // whole target.
        pass.vertexCount = 3;
        renderer.runShaderPass(pass);
        std::vector<uint8_t> rgba;
        renderer.readRenderTarget(target, rgba);
        renderer.destroyRenderTarget(target);
        renderer.destroyShaderProgram(p);
        // Keeps the first of the four pixels, 4 of 16 bytes. If nothing was read, this pads to
        // four zeros, whose alpha of 0 matches neither expected colour.
        rgba.resize(4);
        return rgba;
    }
    std::string root;
};

constexpr const char* kGreen =
    "#ifdef PIXEL_STAGE\nout vec4 o;\nvoid ps_main() { o = vec4(0, 1, 0, 1); }\n#endif\n";
constexpr const char* kBlue =
    "#ifdef PIXEL_STAGE\nout vec4 o;\nvoid ps_main() { o = vec4(0, 0, 1, 1); }\n#endif\n";

TEST_F(CachedGLTest, OtherSourcesNeverTakeAProgramsFile) {
    if (!renderer.programCache().enabled()) GTEST_SKIP() << "the driver offers no program binary format";
    // Counts are compared with this snapshot, so programs counted before the test do not matter.
    const gl::ProgramBinaryCache::Counters before = renderer.programCache().counters();
    EXPECT_EQ(fill(kGreen), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(renderer.programCache().counters().stores, before.stores + 1);
    EXPECT_EQ(fill(kBlue), (std::vector<uint8_t>{0, 0, 255, 255})) << "not the green program's file";
    const gl::ProgramBinaryCache::Counters after = renderer.programCache().counters();
    EXPECT_EQ(after.hits, before.hits);
    EXPECT_EQ(after.misses, before.misses + 2);
    // fill() destroyed the first green program, so this one is created again and its file gives
    // the single hit.
    EXPECT_EQ(fill(kGreen), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(renderer.programCache().counters().hits, before.hits + 1) << "its own sources take it";
}

} // namespace
} // namespace qv
