#include "ui/text/fonts/ligatures.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <memory>

#include "base/run_loop.h"
#include "base/tests/font_fakes.h"
#include "base/thread_pool.h"
#include "font_test_support.h"
#include "ui/text/fonts/font_renderer_freetype.h"
#include "ui/text/fonts/font_renderer_stb.h"
#include "ui/text/fonts/glyph_baking.h"
#include "ui/text/tests/gsub_writer.h"
#include "ui/text/text_library.h"

namespace qv {
namespace {

using namespace qv::test;

constexpr uint16_t kEqualsAlt = 500;

// The rule a, =, b: '=' between 'a' and 'b' becomes glyph 500 (glyph ids
// are code points, as the fake back end maps them).
std::vector<uint8_t> aEqualsB() {
    return gsub({{"calt", {0}}},
                {lookup(6, {chain3({coverage1({'a'})}, {coverage1({'='})}, {coverage1({'b'})}, {{0, 1}})}),
                 lookup(1, {single2(coverage1({'='}), {kEqualsAlt})})});
}

struct GsubBackEnd : FakeFontBackEnd {
    bool fontTable(Face&, uint32_t tag, std::vector<uint8_t>& out) override {
        ++tableRequests;
        out = tag == 0x47535542 ? table : std::vector<uint8_t>();
        return !out.empty();
    }
    std::vector<uint8_t> table;
    int tableRequests = 0;
};

class Ligatures : public ::testing::Test {
protected:
    void SetUp() override {
        async::markUIThread();
        installTextLibrary();
        setGlyphBakePool(&pool);
    }
    void TearDown() override {
        settle();
        setGlyphBakePool(nullptr);
    }
    // Lets the queued compiles finish and takes their completions.
    void settle() {
        pool.shutdown();
        while (async::postedToUIThreadCount() > 0) async::RunLoop::current().pump();
    }
    async::ThreadPool pool{2};
    GsubBackEnd backEnd;
};

TEST_F(Ligatures, AFaceWithoutGsubIsUnavailableAtOnce) {
    Face face(&backEnd, 0);
    face.requestLigatures();
    EXPECT_EQ(face.ligatureState(), Face::kLigaturesUnavailable);
    face.requestLigatures();
    EXPECT_EQ(backEnd.tableRequests, 1) << "never asked again";
    EXPECT_EQ(pendingLigatureCount(), 0u);

    // The portable back end answers no font tables.
    test::ensureFileSystems();
    const std::string sans = test::dejavuPath("DejaVuSans.ttf");
    if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    std::unique_ptr<FontRendererI> portable(makeFontRendererSTB());
    std::unique_ptr<Face> f(portable->createFaceFromFile(jx::StringView(sans.c_str()), 0, 0));
    ASSERT_TRUE(f);
    f->requestLigatures();
    EXPECT_EQ(f->ligatureState(), Face::kLigaturesUnavailable);
}

TEST_F(Ligatures, OneCompilePerFaceAndItsTablesReady) {
    backEnd.table = aEqualsB();
    Face face(&backEnd, 0);
    face.requestLigatures();
    EXPECT_EQ(face.ligatureState(), Face::kLigaturesCompiling);
    const uint32_t id = face.ligatureRequestId();
    EXPECT_GT(id, 0u);
    face.requestLigatures();
    EXPECT_EQ(face.ligatureRequestId(), id);
    EXPECT_EQ(pendingLigatureCount(), 1u);
    std::vector<std::pair<int32_t, int32_t>> ranges{{1, 2}};
    collectLigatureRanges(face, "a=b", ranges);
    EXPECT_TRUE(ranges.empty()) << "nothing before the compile is ready";
    settle();
    EXPECT_EQ(pendingLigatureCount(), 0u);
    EXPECT_EQ(face.ligatureState(), Face::kLigaturesReady);
    ASSERT_NE(face.ligatureTables(), nullptr);
    collectLigatureRanges(face, "a=b", ranges);
    EXPECT_EQ(ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}}));
    collectLigatureRanges(face, "xa=b", ranges);
    EXPECT_EQ(ranges, (std::vector<std::pair<int32_t, int32_t>>{{1, 4}}));
    collectLigatureRanges(face,
                          "\xC3\xA9"
                          "a=b",
                          ranges);
    EXPECT_EQ(ranges, (std::vector<std::pair<int32_t, int32_t>>{{2, 5}}))
        << "a two-byte character shifts by one";
    collectLigatureRanges(face, "a=c a=b", ranges);
    EXPECT_EQ(ranges, (std::vector<std::pair<int32_t, int32_t>>{{4, 7}}));
}

// Our own fixture font through the system back end: its 'calt' turns "AB"
// into "BA".
TEST_F(Ligatures, AFontFileWithAlternatesThroughTheSystemBackEnd) {
    test::ensureFileSystems();
    FcConfig* config = FcConfigCreate();
    FontRendererFreeType system(config);
    FcConfigDestroy(config);
    const std::string path = std::string(KMO_TEXT_FIXTURES) + "/tiny_calt.ttf";
    std::unique_ptr<Face> face(system.createFaceFromFile(jx::StringView(path.c_str()), 0, 0));
    ASSERT_TRUE(face);
    face->requestLigatures();
    ASSERT_EQ(face->ligatureState(), Face::kLigaturesCompiling);
    settle();
    ASSERT_EQ(face->ligatureState(), Face::kLigaturesReady);
    std::vector<std::pair<int32_t, int32_t>> ranges;
    collectLigatureRanges(*face, "AB BA AAB", ranges);
    EXPECT_EQ(ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {7, 9}}));
}

TEST_F(Ligatures, TablesWithoutLookupsEndUnavailable) {
    backEnd.table = gsub({{"liga", {0}}}, {lookup(6, {})});
    Face face(&backEnd, 0);
    face.requestLigatures();
    EXPECT_EQ(face.ligatureState(), Face::kLigaturesCompiling);
    settle();
    EXPECT_EQ(face.ligatureState(), Face::kLigaturesUnavailable);
    EXPECT_EQ(face.ligatureTables(), nullptr);
}

// A table whose graph passes its bounds still gives the face the lookups
// compiled before them; the face lays its text out with them.
TEST_F(Ligatures, ATablePastTheGraphBoundsKeepsTheLookupsBeforeIt) {
    backEnd.table = smallBesideHuge(false);
    Face face(&backEnd, 0);
    face.requestLigatures();
    settle();
    ASSERT_EQ(face.ligatureState(), Face::kLigaturesReady);
    std::vector<std::pair<int32_t, int32_t>> ranges;
    collectLigatureRanges(face, "xAy", ranges);
    EXPECT_EQ(ranges, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}}));
    collectLigatureRanges(face, "\x01\x02\x03\x04\x05 abc", ranges);
}

TEST_F(Ligatures, AFaceDestroyedWhileCompilingDropsTheResult) {
    backEnd.table = aEqualsB();
    auto face = std::make_unique<Face>(&backEnd, 0);
    face->requestLigatures();
    face.reset();
    EXPECT_EQ(pendingLigatureCount(), 0u);
    // A face made where the old one lived does not take its tables.
    Face other(&backEnd, 0);
    settle(); // the completion frees the tables (LeakSanitizer checks)
    EXPECT_EQ(other.ligatureState(), Face::kLigaturesNone);
    EXPECT_EQ(other.ligatureTables(), nullptr);
}

TEST_F(Ligatures, ARefusedJobLeavesTheFaceUnavailable) {
    backEnd.table = aEqualsB();
    pool.shutdown();
    Face face(&backEnd, 0);
    face.requestLigatures();
    EXPECT_EQ(face.ligatureState(), Face::kLigaturesUnavailable);
    EXPECT_EQ(pendingLigatureCount(), 0u);
}

// The matcher over tables compiled here, glyph ids equal to code points.
struct Matched {
    explicit Matched(const std::vector<uint8_t>& table) {
        compileLigatureTables(t, table.data(), table.size(), nullptr);
    }
    LigatureRanges operator()(const char* text) {
        LigatureRanges ranges;
        findLigatureRanges(
            t, text, [](void*, uint32_t cp) { return uint16_t(cp < 0x10000 ? cp : 0); }, nullptr, ranges);
        return ranges;
    }
    std::vector<uint16_t> glyphs() const { return std::vector<uint16_t>(t.glyphs.begin(), t.glyphs.end()); }
    LigatureTables t;
};

TEST(LigatureMatcher, LaterLookupsSeeEarlierSubstitutions) {
    // Lookup 0: A -> B, and B -> Z (never reached: lookup 0 does not start
    // again at its own result); lookup 1: B -> C and D -> E.
    Matched m(gsub(
        {{"calt", {0, 1}}},
        {lookup(6,
                {chain3({}, {coverage1({'A'})}, {}, {{0, 2}}), chain3({}, {coverage1({'B'})}, {}, {{0, 3}})}),
         lookup(6,
                {chain3({}, {coverage1({'B'})}, {}, {{0, 4}}), chain3({}, {coverage1({'D'})}, {}, {{0, 5}})}),
         lookup(1, {single1(coverage1({'A'}), 1)}), lookup(1, {single1(coverage1({'B'}), 'Z' - 'B')}),
         lookup(1, {single1(coverage1({'B'}), 1)}), lookup(1, {single1(coverage1({'D'}), 1)})}));
    EXPECT_EQ(m("A"), (LigatureRanges{{0, 1}}));
    EXPECT_EQ(m.glyphs(), std::vector<uint16_t>{'C'});
    // Lookup 1 was already waiting further right: the new B before it is
    // looked at too.
    EXPECT_EQ(m("AD"), (LigatureRanges{{0, 2}}));
    EXPECT_EQ(m.glyphs(), (std::vector<uint16_t>{'C', 'E'}));
    EXPECT_EQ(m("xyz"), LigatureRanges{});
    EXPECT_EQ(m.t.activeLookups.size(), 0u);
    EXPECT_EQ(m.t.lookupRanges, (LigatureRanges{{-1, -1}, {-1, -1}}));
}

TEST(LigatureMatcher, ReverseChainsRunFromTheEnd) {
    // An x before y or w becomes w, right to left, so each x sees its right
    // neighbour's result.
    Matched m(
        gsub({{"calt", {0}}}, {lookup(8, {reverse1(coverage1({'x'}), {}, {coverage1({'w', 'y'})}, {'w'})})}));
    EXPECT_EQ(m("xxy"), (LigatureRanges{{0, 3}}));
    EXPECT_EQ(m.glyphs(), (std::vector<uint16_t>{'w', 'w', 'y'}));
}

TEST(LigatureMatcher, EarlierSubtableWinsAndMatchesAdvance) {
    // Subtable 0: "==" -> both kept but matched; subtable 1: "=" -> E.
    Matched m(gsub({{"calt", {0}}}, {lookup(6, {chain3({}, {coverage1({'='}), coverage1({'='})}, {}, {}),
                                                chain3({}, {coverage1({'='})}, {}, {{0, 1}})}),
                                     lookup(1, {single1(coverage1({'='}), 'E' - '=')})}));
    EXPECT_EQ(m("=="), (LigatureRanges{{0, 2}}));
    EXPECT_EQ(m.glyphs(), (std::vector<uint16_t>{'=', '='}));
    EXPECT_EQ(m("==="), (LigatureRanges{{0, 3}})) << "touching at the end joins";
    EXPECT_EQ(m.glyphs(), (std::vector<uint16_t>{'=', '=', 'E'}));
}

// Hand-made tables whose rule reaches one glyph past both edges: the
// ranges stay inside the text, in bytes, also for ASCII text.
TEST(LigatureMatcher, RangesStayInsideTheText) {
    LigatureTables t;
    t.states = {{0, 0, 0, 0, 0}};
    t.transitions = {{'q', 0}};
    t.matches = {{1, 0, 0, -1, 2, 0, 1}};
    t.outputGlyphs = {LigatureTables::kKeep};
    t.lookups = {{0, 1, 1}};
    t.glyphTable = {{1, 0}};
    t.glyphLookupOrdinals = {0};
    t.firstGlyph = 'q';
    t.lookupRanges = {{-1, -1}};
    LigatureRanges ranges;
    const auto glyphOf = [](void*, uint32_t cp) { return uint16_t(cp < 0x10000 ? cp : 0); };
    findLigatureRanges(t, "q", glyphOf, nullptr, ranges);
    EXPECT_EQ(ranges, (LigatureRanges{{0, 1}}));
    findLigatureRanges(t, "aq", glyphOf, nullptr, ranges);
    EXPECT_EQ(ranges, (LigatureRanges{{0, 2}}));
    findLigatureRanges(t, "\xC3\xA9q", glyphOf, nullptr, ranges);
    EXPECT_EQ(ranges, (LigatureRanges{{0, 3}}));
    findLigatureRanges(t, "q q", glyphOf, nullptr, ranges);
    EXPECT_EQ(ranges, (LigatureRanges{{0, 3}}));
}

} // namespace
} // namespace qv
