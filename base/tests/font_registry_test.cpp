/*
 * Drives the font registry against scripted back ends that count what they are asked, so a test
 * can tell which source served a face. The path under test runs from a family list to a family id,
 * from there with style and size to a face, and then to a font kept in that face. Each successful
 * getFont hands its caller one reference to release; a font at zero references stays cached until
 * updateGlyphCaches drops it. One test works on the process-wide registry and leaves its changes
 * there.
 */
#include "base/font_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/tests/font_fakes.h"

namespace {

using qv::Face;
using qv::Font;
using qv::FontRegistry;

// A back end that knows a fixed set of installed family names and answers
// generic names with a chosen family.
class KnownFamilies : public qv::test::FakeFontBackEnd {
public:
    KnownFamilies(std::set<std::string> names, std::string sans = "", std::string mono = "")
        : names_(std::move(names)), sans_(std::move(sans)), mono_(std::move(mono)) {}
    // Any path yields a face, so opening a file never fails here; lastPath shows which source was
    // chosen.
    Face* createFaceFromFile(jx::StringView path, int32_t, uint32_t key) override {
        ++fileRequests;
        lastPath = std::string(path.sv());
        return new Face(this, key);
    }
    // Failed lookups are counted too. Null tells the registry to go on with the family's file or
    // the next back end.
    Face* createFaceByName(jx::StringView name, uint32_t key) override {
        ++nameRequests;
        return names_.count(std::string(name.sv())) ? new Face(this, key) : nullptr;
    }
    // Compares with two lower-case names only, so Monospace, system-ui and ui-monospace can get an
    // answer only after the registry has turned them into one of these.
    jx::ImmutableString genericFamilyName(jx::StringView generic) override {
        if (generic == jx::StringView("sans-serif")) return jx::ImmutableString(jx::StringView(sans_));
        if (generic == jx::StringView("monospace")) return jx::ImmutableString(jx::StringView(mono_));
        return {};
    }
    int nameRequests = 0;
    int fileRequests = 0;
    std::string lastPath;

private:
    std::set<std::string> names_;
    std::string sans_, mono_;
};

// Weight code 5, style 1, stretch 5: 5 + 32 + 640 = 0x2A5, the low eleven bits of a description's
// word.
constexpr uint32_t kRegular = 5u | (1u << 5) | (5u << 7);

TEST(FontRegistry, FamilyListsResolveRegisteredNamesGenericNamesAndBackEndFamilies) {
    FontRegistry r;
    auto* backend =
        new KnownFamilies({"Installed Sans", "System Sans", "System Mono"}, "System Sans", "System Mono");
    r.addRenderer(backend);
    r.addFont("Panel", kRegular, "/fonts/panel.ttf", 0);
    uint16_t panel = r.familyIdOf("Panel");
    // Ids are handed out from 0; the idle-font test below relies on that when it sets familyId to
    // 0 directly.
    ASSERT_EQ(panel, 0);
    r.setDefaultFont("Panel", 11);

    struct Case {
        const char* list;
        const char* expected; // family name, or null for the unknown family
    };
    // Names are tried from left to right, without quotes and outer blanks, until one resolves.
    // sans-serif stops at the family given to setDefaultFont even though the back end would offer
    // System Sans, while system-ui does reach the back end.
    const Case cases[] = {
        {"'Panel', sans-serif", "Panel"},
        {"  \"Panel\"  ,serif", "Panel"},
        {"Missing, sans-serif", "Panel"},     // generic answers the default UI family
        {"cursive, Installed Sans", "Panel"}, // nothing after a generic name is looked at
        {"SANS-SERIF", "Panel"},
        {"Missing,  Installed Sans  ", "Installed Sans"}, // a back end knows it: it becomes a family
        {"system-ui", "System Sans"},
        {"ui-monospace", "System Mono"},
        {"Monospace", "System Mono"}, // no default monospace set
        {"panel", nullptr},           // registered names match their own case only
        {"Missing, Other", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        uint16_t id = r.findFamily(c.list);
        if (c.expected)
            EXPECT_EQ(std::string(r.familyNameOf(id).sv()), c.expected) << c.list;
        else
            EXPECT_EQ(id, FontRegistry::kUnknown) << c.list;
    }
    // A name found through a back end was added once and is now registered.
    EXPECT_NE(r.familyIdOf("Installed Sans"), FontRegistry::kUnknown);
    EXPECT_EQ(r.familyIdOf(""), FontRegistry::kUnset);
    EXPECT_EQ(std::string(r.familyNameOf(FontRegistry::kUnknown).sv()), "unknown");
    EXPECT_TRUE(r.familyNameOf(FontRegistry::kUnset).empty());
    EXPECT_EQ(r.genericFamily(::QVID("cursive")), panel);
    EXPECT_EQ(r.genericFamily(::QVID("Panel")), panel);
    EXPECT_EQ(r.genericFamily(::QVID("nothing")), FontRegistry::kUnknown);
}

TEST(FontRegistry, SystemFontsFallBackToTheDefaultFamiliesWithoutBackEnds) {
    FontRegistry r;
    r.addFont("Panel", kRegular, "/fonts/panel.ttf", 0);
    r.addFont("Code", kRegular, "/fonts/code.ttf", 0);
    r.setDefaultFont("Panel", 10);
    r.setDefaultMonospace("Code", 11);
    jx::FontDescription ui = r.systemUIFont();
    // The size bits give 0x18000 / 0x800 = 48 quarters, which is 12 and not the 10 passed to
    // setDefaultFont: without a back end the family comes from the default, but the size does not.
    EXPECT_EQ(ui.word, 0x182A5u);
    EXPECT_EQ(ui.familyId, r.familyIdOf("Panel"));
    EXPECT_EQ(r.systemMonospaceFont().familyId, r.familyIdOf("Code"));
    EXPECT_EQ(r.findFamily("monospace"), r.familyIdOf("Code"));
}

TEST(FontRegistry, DefaultsAreClampedAndTheMonospaceScaleUsesTheRatio) {
    FontRegistry r;
    r.addFont("Code", kRegular, "/fonts/code.ttf", 0);
    r.setDefaultMonospace("Code", 11);
    // The ratio has its numerator in the high half and its denominator in the low half: 11 * 3 / 2
    // = 16.5.
    EXPECT_DOUBLE_EQ(r.defaultMonospaceScaled((3u << 16) | 2u).size(), 16.5);
    EXPECT_DOUBLE_EQ(r.defaultMonospaceScaled((7u << 16) | 7u).size(), 11.0);
    EXPECT_DOUBLE_EQ(r.defaultMonospaceScaled(5u << 16).size(), 11.0); // no denominator: unchanged
    // The size is cut to 65535 quarters, 16383.75. The style fields, which the call does not
    // mention, come out as regular.
    r.setDefaultFont("Code", 1e9);
    EXPECT_DOUBLE_EQ(r.defaultFont().size(), 16383.75);
    EXPECT_EQ(r.defaultFont().weightCode(), 5u);
    EXPECT_EQ(r.defaultFont().style(), 1u);
    EXPECT_EQ(r.defaultFont().stretch(), 5u);
}

TEST(FontRegistry, FontsComeFromFilesAndFallBackToTheDefaultFamilyAndTheDummy) {
    FontRegistry r;
    auto* backend = new KnownFamilies({});
    r.addRenderer(backend);
    r.addFont("Panel", kRegular, "/fonts/panel.ttf", 0);
    r.setDefaultFont("Panel", 12);

    jx::FontDescription d;
    d.familyId = r.familyIdOf("Panel");
    d.setSize(14);
    EXPECT_EQ(r.getFont(d, 0), nullptr); // nothing cached, nothing created
    Font* font = r.getFont(d, FontRegistry::kCreate);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(backend->lastPath, "/fonts/panel.ttf");
    EXPECT_DOUBLE_EQ(font->size(), 14.0);
    EXPECT_EQ(font->refCount(), 1u);
    EXPECT_EQ(r.getFont(d, 0), font); // cached now
    // One release for each getFont above. The count is now zero, yet the font stays in its face,
    // so the fallback lookup below finds the same pointer without kCreate.
    font->release();
    font->release();

    // An unknown family falls back to the default family's face.
    jx::FontDescription unknown;
    unknown.familyId = FontRegistry::kUnknown;
    unknown.setSize(14);
    Font* fallback = r.getFont(unknown, FontRegistry::kFallbackToDefault);
    EXPECT_EQ(fallback, font);
    fallback->release();

    // A family no source serves only comes from the dummy back end.
    uint16_t empty = r.familyIdOfOrAdd("Empty");
    jx::FontDescription e;
    e.familyId = empty;
    e.setSize(9);
    EXPECT_EQ(r.getFont(e, FontRegistry::kCreate), nullptr);
    Font* dummy = r.getFont(e, FontRegistry::kCreate | FontRegistry::kFallbackToDummy);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->face(), &r.dummyRenderer().face());
    dummy->release();
}

// Each back end in list order is asked by the family's name first, then
// for the file of the family's face entry; the first face wins.
TEST(FontRegistry, EachBackEndIsAskedByNameThenForTheFamilysFile) {
    struct Case {
        std::set<std::string> firstKnows, secondKnows;
        int firstNames, firstFiles, secondNames, secondFiles;
        bool fromFirst;
    };
    // The second back end is not asked in either row, since the fake opens any file and so the
    // first one delivers.
    const Case cases[] = {
        {{"Panel"}, {"Panel"}, 1, 0, 0, 0, true}, // the system's family: the file is not opened
        {{}, {"Panel"}, 1, 1, 0, 0, true},        // not by name: the file, still from the first
    };
    for (const Case& c : cases) {
        FontRegistry r;
        auto* first = new KnownFamilies(c.firstKnows);
        auto* second = new KnownFamilies(c.secondKnows);
        r.addRenderer(first);
        r.addRenderer(second);
        r.addFont("Panel", kRegular, "/fonts/panel.ttf", 0);
        jx::FontDescription d;
        d.familyId = r.familyIdOf("Panel");
        d.setSize(14);
        d.word = (d.word & ~0x7FFu) | kRegular;
        Font* font = r.getFont(d, FontRegistry::kCreate);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(first->nameRequests, c.firstNames);
        EXPECT_EQ(first->fileRequests, c.firstFiles);
        EXPECT_EQ(second->nameRequests, c.secondNames);
        EXPECT_EQ(second->fileRequests, c.secondFiles);
        EXPECT_EQ(font->face()->renderer(), c.fromFirst ? first : second);
        font->release();
    }
}

TEST(FontRegistry, AnUnusedFontLivesFor239FramesAndGoesOnThe240th) {
    FontRegistry r;
    r.addRenderer(new KnownFamilies({}));
    r.addFont("Panel", kRegular, "/fonts/panel.ttf", 0);
    jx::FontDescription d;
    d.familyId = 0;
    d.setSize(12);
    Font* font = r.getFont(d, FontRegistry::kCreate);
    ASSERT_NE(font, nullptr);
    // The argument is the frame number. A font with references is not marked idle, so its time
    // does not start here.
    EXPECT_FALSE(r.updateGlyphCaches(1)); // in use
    font->release();
    EXPECT_FALSE(r.updateGlyphCaches(10)); // marked idle at frame 10
    // 249 - 10 is 239 frames idle, one short of the limit; at 250 the font is dropped and the call
    // returns true.
    EXPECT_FALSE(r.updateGlyphCaches(249));
    Face* face = r.faceList().begin()->second;
    EXPECT_NE(face->findFontOfSize(12), nullptr);
    EXPECT_TRUE(r.updateGlyphCaches(250));
    EXPECT_EQ(face->findFontOfSize(12), nullptr);

    // Taken again before the limit: the idle mark is cleared.
    Font* again = r.getFont(d, FontRegistry::kCreate);
    // Releasing to zero does not destroy the font, so the pointer may still be used for addRef
    // until a cache update drops it.
    again->release();
    r.updateGlyphCaches(300);
    again->addRef();
    // This update sees a reference and clears the mark set at frame 300; without it the font would
    // go at 540. The new mark dates from 302, so 540 makes 238 frames and 542 makes 240.
    r.updateGlyphCaches(301);
    again->release();
    r.updateGlyphCaches(302);
    EXPECT_FALSE(r.updateGlyphCaches(540));
    EXPECT_TRUE(r.updateGlyphCaches(542));
    // Faces nobody holds are collected.
    EXPECT_TRUE(r.collectUnusedFaces());
    EXPECT_TRUE(r.faceList().empty());
}

TEST(FontDescription, FamilySettingAndDefaultsAskTheProcessRegistry) {
    // Descriptions take no registry argument and ask this shared one. Other tests may already have
    // added families, so the id is looked up instead of assumed to be 0.
    FontRegistry& r = qv::processFontRegistry();
    r.addFont("Registry Test Face", kRegular, "/fonts/x.ttf", 0);
    r.setDefaultFont("Registry Test Face", 13);
    uint16_t id = r.familyIdOf("Registry Test Face");

    jx::FontDescription d;
    d.setFamilies(jx::ImmutableString("Registry Test Face"));
    EXPECT_EQ(d.familyId, id);
    EXPECT_EQ(std::string(d.familyName().sv()), "Registry Test Face");
    d.setFamilies(jx::ImmutableString("Nowhere, fantasy"));
    EXPECT_EQ(d.familyId, id);
    // With no generic name at the end there is no default to fall back on. familyName then answers
    // empty text, whereas the registry names kUnknown "unknown".
    d.setFamiliesFromCString("Nowhere");
    EXPECT_EQ(d.familyId, FontRegistry::kUnknown);
    EXPECT_TRUE(d.familyName().empty());

    jx::FontDescription filled;
    filled.fillFromDefaultFont();
    EXPECT_EQ(filled.familyId, id);
    EXPECT_DOUBLE_EQ(filled.size(), 13.0);
    EXPECT_EQ(filled.weightCode(), 5u);

    jx::FontDescription other;
    other.setWeightCode(8);
    other.setSize(20);
    jx::FontDescription inherit;
    inherit.setStyle(3);
    // Only unset parts are taken: weight and size come from other, the style stays 3. other has no
    // family either, so the registry's default fills it.
    inherit.inheritUnset(other);
    EXPECT_EQ(inherit.weightCode(), 8u);
    EXPECT_EQ(inherit.style(), 3u);
    EXPECT_DOUBLE_EQ(inherit.size(), 20.0);
    EXPECT_EQ(inherit.familyId, id); // from the registry's default

    // A face key takes (id + 1) in bits 11-26 and keeps its other bits.
    const uint32_t kept = 0x80000000u | (8u | (3u << 5) | (5u << 7));
    jx::FontSpec spec{kept};
    spec.setFamilies(jx::ImmutableString("Registry Test Face"));
    EXPECT_EQ(spec.key, kept | (uint32_t(id + 1) << 11));
    EXPECT_EQ(spec.familyId(), id);
    spec.setFamilies(jx::ImmutableString("Nowhere, fantasy")); // the default UI family
    EXPECT_EQ(spec.familyId(), id);
    spec.setFamilies(jx::ImmutableString("Nowhere"));
    EXPECT_EQ(spec.key, kept | (0xFFFFu << 11)); // the unknown family
    spec.setFamilies(jx::ImmutableString());
    EXPECT_EQ(spec.familyId(), FontRegistry::kUnknown);
}

} // namespace

namespace {

uint32_t styleWord(uint32_t weight, uint32_t style, uint32_t stretch) {
    return weight | (style << 5) | (stretch << 7);
}

TEST(FontFamily, MatchFaceScoresWeightStyleAndStretchDistances) {
    qv::FontFamily family;
    for (uint32_t s : {styleWord(5, 1, 5), styleWord(8, 1, 5), styleWord(5, 3, 5)})
        family.sources.push_back({{}, s, {}, 0});
    const uint32_t boldItalic = styleWord(8, 3, 5);
    // A lower score is nearer, and the parts add up: 200 for the other style plus 43 for three
    // weight codes makes 243. Style outweighs weight here, so the italic regular face beats the
    // upright bold one.
    EXPECT_EQ(qv::FontFamily::matchScore(boldItalic, family.sources[0].style), 243);
    EXPECT_EQ(qv::FontFamily::matchScore(boldItalic, family.sources[1].style), 200);
    EXPECT_EQ(qv::FontFamily::matchScore(boldItalic, family.sources[2].style), 43);
    EXPECT_EQ(family.matchFace(boldItalic), &family.sources[2]);
    // Stretch counts one eighth per step; unset fields count nothing.
    EXPECT_EQ(qv::FontFamily::matchScore(styleWord(5, 1, 9), styleWord(5, 1, 5)), 50);
    EXPECT_EQ(qv::FontFamily::matchScore(boldItalic, 0), 0);
    EXPECT_EQ(qv::FontFamily::matchScore(0, boldItalic), 0);

    // Equal scores keep the earlier entry; an exact match is taken at once.
    qv::FontFamily tie;
    for (uint32_t s : {styleWord(4, 1, 5), styleWord(6, 1, 5), styleWord(5, 1, 5)})
        tie.sources.push_back({{}, s, {}, 0});
    EXPECT_EQ(tie.matchFace(styleWord(5, 1, 5)), &tie.sources[2]);
    EXPECT_EQ(tie.matchFace(styleWord(5, 1, 4)), &tie.sources[2]);
    // Without the exact entry, codes 4 and 6 are both one step away from 5 and the first one is
    // kept.
    tie.sources.pop_back();
    EXPECT_EQ(tie.matchFace(styleWord(5, 1, 5)), &tie.sources[0]);
    EXPECT_EQ(qv::FontFamily().matchFace(styleWord(5, 1, 5)), nullptr);
}

TEST(FontRegistry, FacesComeFromTheNearestSourceAndFontsAreStoredOnce) {
    FontRegistry r;
    auto* backend = new KnownFamilies({});
    r.addRenderer(backend);
    r.addFont("Panel", styleWord(5, 1, 5), "/fonts/regular.ttf", 0);
    r.addFont("Panel", styleWord(8, 1, 5), "/fonts/bold.ttf", 0);
    r.addFont("Panel", styleWord(5, 3, 5), "/fonts/italic.ttf", 0);
    jx::FontDescription d;
    d.familyId = r.familyIdOf("Panel");
    d.word = styleWord(8, 3, 5);
    // Has to follow the assignment to word, which would wipe the size bits.
    d.setSize(13.5);
    // The request is bold italic; the sources score 243, 200 and 43 as in the test above, so the
    // italic file is opened.
    Font* font = r.getFont(d, FontRegistry::kCreate);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(backend->lastPath, "/fonts/italic.ttf");
    EXPECT_EQ(font->face()->fonts().size(), 1u) << "the back end stored the font; the registry adds nothing";
    EXPECT_FLOAT_EQ(font->size(), 13.5f);
    font->release();
}

} // namespace
