// Contextual alternates of real programming fonts (Fira Code and JetBrains
// Mono, test references only) through the system back end, held against
// HarfBuzz's shaping of the same font files with 'calt' on and off.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <dirent.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/run_loop.h"
#include "base/thread_pool.h"
#include "draw_record.h"
#include "font_test_support.h"
#include "ui/text/fonts/font_renderer_freetype.h"
#include "ui/text/fonts/glyph_baking.h"
#include "ui/text/fonts/ligatures.h"
#include "ui/text/label_text.h"
#include "ui/text/text_library.h"

namespace qv {
namespace {

// The three parts land in separate bits: 5 + 32 + 640 = 677. The value goes unchanged to
// createFaceFromFile as its last argument.
constexpr uint32_t kRegular = 5u | (1u << 5) | (5u << 7);
const char* const kFira = "/usr/share/fonts/truetype/firacode/FiraCode-Regular.ttf";
const char* const kJetBrains = "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf";

struct FaceDeleter {
    void operator()(Face* f) const { delete f; }
};
using FacePtr = std::unique_ptr<Face, FaceDeleter>;

// HarfBuzz over one font file at its units per em.
struct HarfBuzzFont {
    // Font 0 of the file is used. The font is left at its default scale, which is enough because
    // only glyph ids and clusters are read, never positions.
    explicit HarfBuzzFont(const char* path) {
        blob = hb_blob_create_from_file(path);
        face = hb_face_create(blob, 0);
        font = hb_font_create(face);
    }
    // HarfBuzz objects are reference counted: the font holds the face and the face holds the blob,
    // so each call here only gives back the reference taken in the constructor.
    ~HarfBuzzFont() {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    // Glyph ids and clusters (byte offsets) of the text.
    void shape(const std::string& s, bool calt, std::vector<uint32_t>& ids, std::vector<uint32_t>& clusters) {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, s.data(), int(s.size()), 0, int(s.size()));
        // hb_shape needs a direction; this sets it, with script and language, from the buffer's
        // contents, so the text must already have been added.
        hb_buffer_guess_segment_properties(buffer);
        hb_feature_t off;
        hb_feature_from_string("-calt", -1, &off);
        // With no feature list HarfBuzz applies its defaults, 'calt' among them. "-calt" turns off
        // just that one, so any difference between the two runs comes from 'calt' alone.
        hb_shape(font, buffer, calt ? nullptr : &off, calt ? 0 : 1);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        ids.clear(), clusters.clear();
        for (unsigned i = 0; i < count; ++i)
            ids.push_back(info[i].codepoint), clusters.push_back(info[i].cluster);
        hb_buffer_destroy(buffer);
    }
    hb_blob_t* blob;
    hb_face_t* face;
    hb_font_t* font;
};

class ProgrammingFonts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::ifstream(kFira).good() || !std::ifstream(kJetBrains).good())
            GTEST_SKIP() << "fonts-firacode and fonts-jetbrains-mono are not installed";
        test::ensureFileSystems();
        async::markUIThread();
        installTextLibrary();
        setGlyphBakePool(pool.get());
        // The configuration starts empty and receives just the files added here. DejaVu Sans is
        // optional: without it the fixture still works, and the check that needs it returns early.
        FcConfig* config = FcConfigCreate();
        for (const char* f : {kFira, kJetBrains}) FcConfigAppFontAddFile(config, (const FcChar8*)f);
        const std::string sans = test::dejavuPath("DejaVuSans.ttf");
        if (!sans.empty()) FcConfigAppFontAddFile(config, (const FcChar8*)sans.c_str());
        backEnd = std::make_unique<FontRendererFreeType>(config);
        FcConfigDestroy(config);
    }
    // Runs after a skipped SetUp as well. The jobs must end before the loop is pumped, since they
    // post their completions to this thread; the global pointer is then cleared because the pool
    // dies with the fixture.
    void TearDown() override {
        pool->shutdown();
        while (async::postedToUIThreadCount() > 0) async::RunLoop::current().pump();
        setGlyphBakePool(nullptr);
    }
    // Lets the queued compiles finish, takes their completions and starts
    // a fresh pool.
    void settle() {
        pool->shutdown();
        while (async::postedToUIThreadCount() > 0) async::RunLoop::current().pump();
        // The next line destroys the old pool, so the global pointer must not still refer to it.
        setGlyphBakePool(nullptr);
        pool = std::make_unique<async::ThreadPool>(2);
        setGlyphBakePool(pool.get());
    }
    FacePtr open(const char* path) {
        return FacePtr(backEnd->createFaceFromFile(jx::StringView(path), 0, kRegular));
    }
    // The face with its alternates compiled in the background.
    FacePtr compiled(const char* path) {
        // A face that did not open is returned as null for the caller to assert on. Otherwise the
        // state after settle() is final: ready, or unavailable when the compile found no lookups.
        FacePtr face = open(path);
        if (!face) return face;
        face->requestLigatures();
        EXPECT_EQ(face->ligatureState(), Face::kLigaturesCompiling);
        settle();
        return face;
    }
    // Created with the fixture rather than in SetUp, so that TearDown has a pool to shut down even
    // when SetUp skips.
    std::unique_ptr<async::ThreadPool> pool = std::make_unique<async::ThreadPool>(2);
    std::unique_ptr<FontRendererFreeType> backEnd;
};

TEST_F(ProgrammingFonts, LookupCounts) {
    // The counts belong to the font files: a release of either font with different 'calt' rules
    // can change them without any change to the compiler.
    for (const auto& [path, count] : {std::pair{kFira, 100u}, std::pair{kJetBrains, 144u}}) {
        FacePtr face = open(path);
        ASSERT_TRUE(face) << path;
        std::vector<uint8_t> gsub;
        // The tag is the four ASCII bytes 47 53 55 42, "GSUB".
        ASSERT_TRUE(backEnd->fontTable(*face, 0x47535542, gsub));
        LigatureTables tables;
        // Compiled directly on this thread, so neither the pool nor the face's ligature state
        // takes part.
        compileLigatureTables(tables, gsub.data(), gsub.size(), nullptr);
        EXPECT_EQ(tables.lookups.size(), count) << path;
    }
    const std::string sans = test::dejavuPath("DejaVuSans.ttf");
    if (sans.empty()) return;
    FacePtr dejavu = compiled(sans.c_str());
    ASSERT_TRUE(dejavu);
    EXPECT_EQ(dejavu->ligatureState(), Face::kLigaturesUnavailable) << "a GSUB table without 'calt'";
}

// Operator sequences, and lines of source code: our own sources and a
// corpus of lines in several languages.
std::vector<std::string> corpus() {
    std::vector<std::string> lines;
    const std::string wide = "!#$%&*+-./:;<=>?@\\^|~_[]{}()";
    // 28 characters give 784 pairs and 21,952 triples.
    for (char a : wide)
        for (char b : wide) {
            lines.push_back({a, b});
            for (char c : wide) lines.push_back({a, b, c});
        }
    const std::string narrow = "<>=!-|&*+/:.";
    // Four-character sequences use just 12 characters, which keeps them to 20,736; all 28 would
    // give 614,656.
    for (char a : narrow)
        for (char b : narrow)
            for (char c : narrow)
                for (char d : narrow) lines.push_back({a, b, c, d});
    const std::string root = std::string(KMO_TEXT_FIXTURES) + "/../..";
    std::vector<std::string> files = {std::string(KMO_TEXT_FIXTURES) + "/calt_corpus.txt"};
    // A directory that cannot be opened adds nothing. readdir's order is unspecified, which
    // affects only the order of the lines.
    for (const char* dir : {"/gsub/", "/fonts/"})
        if (DIR* d = opendir((root + dir).c_str())) {
            while (dirent* e = readdir(d))
                if (std::string name = e->d_name; name.size() > 4 && name.substr(name.size() - 4) == ".cpp")
                    files.push_back(root + dir + name);
            closedir(d);
        }
    for (const std::string& f : files) {
        std::ifstream in(f);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

TEST_F(ProgrammingFonts, EveryChangedGlyphLiesInAReportedRange) {
    const std::vector<std::string> lines = corpus();
    // The generated sequences alone make 22,736 + 20,736 = 43,472 lines, so this holds whatever
    // the files add.
    ASSERT_GT(lines.size(), 40000u);
    for (const char* path : {kFira, kJetBrains}) {
        FacePtr face = compiled(path);
        ASSERT_TRUE(face);
        ASSERT_EQ(face->ligatureState(), Face::kLigaturesReady) << path;
        HarfBuzzFont hb(path);
        std::vector<uint32_t> on, off, clusters, offClusters;
        std::vector<std::pair<int32_t, int32_t>> ranges;
        size_t changedLines = 0, failures = 0;
        for (const std::string& line : lines) {
            hb.shape(line, true, on, clusters);
            hb.shape(line, false, off, offClusters);
            // Comparing glyph by glyph needs both runs to have the same length, so 'calt' must
            // replace glyphs one for one.
            ASSERT_EQ(on.size(), off.size()) << line;
            collectLigatureRanges(*face, jx::StringView(line.data(), line.size()), ranges);
            // Ranges come sorted and without overlap; touching ones such as [0,2) and [2,4) pass.
            for (size_t i = 1; i < ranges.size(); ++i)
                ASSERT_LE(ranges[i - 1].second, ranges[i].first) << line;
            for (const auto& r : ranges)
                ASSERT_TRUE(r.first >= 0 && r.first < r.second && r.second <= int32_t(line.size()));
            bool changed = false;
            for (size_t g = 0; g < on.size(); ++g) {
                if (on[g] == off[g]) continue;
                changed = true;
                // The cluster is the byte where the glyph's character starts, the same unit as the
                // ranges. A range [1,3) covers clusters 1 and 2 but not 3.
                const int32_t at = int32_t(clusters[g]);
                bool inside = false;
                for (const auto& r : ranges) inside = inside || (r.first <= at && at < r.second);
                // Only a changed glyph outside the ranges counts as a failure; a range may cover
                // unchanged glyphs. All failures are counted, but just the first 20 are printed.
                if (!inside && ++failures <= 20) {
                    std::string got;
                    for (const auto& r : ranges)
                        got += " [" + std::to_string(r.first) + "," + std::to_string(r.second) + ")";
                    std::string ids;
                    for (size_t k = 0; k < on.size(); ++k)
                        ids += " " + std::to_string(off[k]) + ">" + std::to_string(on[k]);
                    LigatureTables& t = *face->ligatureTables();
                    std::string mine;
                    // These are the glyphs left by the collectLigatureRanges call for this line,
                    // so no other call may come between.
                    for (uint16_t x : t.glyphs) mine += " " + std::to_string(x);
                    ADD_FAILURE() << path << ": \"" << line << "\" glyph " << g << " ranges" << got << " hb"
                                  << ids << " ours" << mine;
                }
            }
            changedLines += changed;
        }
        EXPECT_EQ(failures, 0u) << path;
        // Without this the test would pass trivially if 'calt' changed nothing.
        EXPECT_GT(changedLines, 1000u) << path << ": the corpus exercises the alternates";
    }
}

// A label in Fira Code with shaping mode 2 draws "->" as HarfBuzz shapes it
// once the compile has completed, after exactly one more layout.
TEST_F(ProgrammingFonts, ALabelShowsTheAlternatesOnceReady) {
    FacePtr face = open(kFira);
    ASSERT_TRUE(face);
    Font* font = backEnd->createFont(*face, 16);
    ASSERT_TRUE(font);
    font->addRef();
    LabelText label;
    label.shapingMode = 2;
    label.setText(jx::ImmutableString("a -> b"));
    EXPECT_TRUE(label.replaceFont(font));
    EXPECT_EQ(face->ligatureState(), Face::kLigaturesCompiling) << "the label asks for the alternates";
    // Paints the label into a recording and maps each drawn glyph back to its id in the font file,
    // so the result compares directly with HarfBuzz's ids.
    const auto drawnIds = [&] {
        test::RecordingList rec;
        label.paintIn(rec.list, {0, 0, 400, 40}, 0xFF000000u, 0, 2);
        std::vector<uint32_t> ids;
        for (const auto& run : rec.glyphs())
            for (const GlyphRecord& g : run.glyphs)
                if (g.glyph != 0xFFFF) ids.push_back(glyphIdOfKey(face->glyph(g.glyph)->key));
        return ids;
    };
    // HarfBuzz's glyphs without the spaces, which draw nothing.
    HarfBuzzFont hb(kFira);
    const std::string text = "a -> b";
    const auto inked = [&](bool calt) {
        std::vector<uint32_t> ids, clusters, out;
        hb.shape(text, calt, ids, clusters);
        // Clusters are byte offsets, so they index the text directly.
        for (size_t i = 0; i < ids.size(); ++i)
            if (text[clusters[i]] != ' ') out.push_back(ids[i]);
        return out;
    };
    const std::vector<uint32_t> plain = inked(false), shaped = inked(true);
    ASSERT_NE(plain, shaped) << "Fira Code changes \"->\"";
    // The completion is taken only when this thread pumps its loop, so the label still draws plain
    // glyphs here even if the worker has already finished.
    label.updateLayout();
    EXPECT_EQ(drawnIds(), plain);
    EXPECT_EQ(label.alternatesSeen, 0);
    settle();
    ASSERT_EQ(face->ligatureState(), Face::kLigaturesReady);
    label.updateLayout();
    EXPECT_EQ(label.alternatesSeen, 1) << "seen once: the cache was dropped and refilled";
    EXPECT_NE(label.cachedHeight, 0);
    // A marker no real layout would produce: if the next layout refilled the cache, it would be
    // overwritten.
    label.cachedWidth = -7; // a later layout keeps the cache
    label.updateLayout();
    EXPECT_EQ(label.cachedWidth, -7);
    // Discards the marker width, so that the drawing below is laid out afresh with the alternates.
    label.dropCache();
    EXPECT_EQ(drawnIds(), shaped);
}

} // namespace
} // namespace qv
