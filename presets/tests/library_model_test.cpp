/*
 * Lays preset files and sometimes a `.library` metadata file in the fixture's temporary folder,
 * calls `rescan()`, and checks the model the scan builds in `lib.data`: banks, presets, tags,
 * slots and search texts. Files, metadata and `layoutFor` have to be in place before the scan they
 * are meant to affect. Banks and presets refer to one another by index into `lib.data`, so the
 * tests look indices up by id or path after a scan. The natural order is also checked on its own,
 * without a library.
 */
#include "presets/tests/library_fixture.h"

namespace {

using namespace presets_test;

TEST_F(LibraryTest, AnEmptyFolderGivesTheFactoryBankThenAnEmptyUserBank) {
    lib.rescan();
    ASSERT_EQ(lib.data.banks.size(), 2u);
    EXPECT_EQ(lib.data.banks[0].id, "Factory");
    EXPECT_TRUE(lib.data.banks[0].readOnly && lib.data.banks[0].programBank);
    EXPECT_EQ(lib.data.banks[0].presets.size(), 16u);
    EXPECT_EQ(lib.data.presets[0].key, "factory:Factory/Init");
    EXPECT_EQ(lib.data.presets[1].key, "factory:Factory/01 Clarinet (Кларнет)");
    EXPECT_EQ(lib.data.banks[1].id, "User");
    EXPECT_EQ(lib.data.banks[1].folder, root);
    EXPECT_TRUE(lib.data.banks[1].presets.empty());
}

TEST_F(LibraryTest, FoldersBecomeNestedBanksToSixLevels) {
    savePresetFile("Pads/Soft/Warm");
    savePresetFile("a/b/c/d/e/f/Six");
    savePresetFile("a/b/c/d/e/f/g/Seven");
    savePresetFile("User/Shared");
    savePresetFile("Top");
    lib.rescan();
    const int32_t soft = bank("Pads/Soft");
    ASSERT_GE(soft, 0);
    EXPECT_EQ(lib.data.banks[size_t(soft)].parent, bank("Pads"));
    const int32_t warm = preset("Pads/Soft/Warm");
    ASSERT_GE(warm, 0);
    EXPECT_EQ(lib.data.presets[size_t(warm)].key, "Pads/Soft/Warm.ostrelpreset");
    EXPECT_EQ(lib.data.presets[size_t(warm)].name, "Warm");
    // The folder f is the sixth level and still becomes a bank; g would be the seventh, so neither
    // it nor the preset in it is listed.
    EXPECT_GE(bank("a/b/c/d/e/f"), 0);
    EXPECT_LT(bank("a/b/c/d/e/f/g"), 0);
    EXPECT_LT(preset("a/b/c/d/e/f/g/Seven"), 0);
    // A subfolder named User shares the user bank, whose folder is the root.
    EXPECT_EQ(namesIn("User"), (std::vector<std::string>{"Shared", "Top"}));
    EXPECT_EQ(lib.data.banks[size_t(bank("User"))].folder, root);
}

TEST_F(LibraryTest, BanksAndPresetsComeInTheirOrders) {
    savePresetFile("bass/x");
    savePresetFile("Pads/x");
    savePresetFile("Outer/bass/x");
    savePresetFile("Outer/Pads/x");
    for (const char* n : {"Pad 10", "pad 9", "Pad 009", "Zed"}) savePresetFile(std::string("Mix/") + n);
    // A section is named by the preset's path relative to the root, extension included; written
    // after the scan, the order would not be seen by it.
    writeFile(root + "/.library", "[Mix/Zed.ostrelpreset]\norder=3\n");
    lib.rescan();
    // Top level: byte order of the scan; inside a folder: natural order.
    EXPECT_LT(bank("Pads"), bank("bass"));
    // At the top 'P' (0x50) comes before 'b' (0x62), so Pads leads; natural order ignores case, so
    // inside Outer bass leads.
    const auto& children = lib.data.banks[size_t(bank("Outer"))].children;
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(lib.data.banks[size_t(children[0])].name, "bass");
    // Zed leads because it alone has an order in the metadata; the rest follow by number value, 9,
    // 9, 10, where plain byte order would put "Pad 10" before "pad 9".
    EXPECT_EQ(namesIn("Mix"), (std::vector<std::string>{"Zed", "Pad 009", "pad 9", "Pad 10"}));
}

TEST(NaturalLess, OrdersNumbersCaseAndHighBytes) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // The high-byte case matches a comparison of signed chars: 0xC3 is -61 there and 'a' is 97.
    // Equal names must give false, as a sort needs a strict order.
    const Case cases[] = {
        {"Pad 009", "pad 9", true}, {"pad 9", "Pad 10", true}, {"Pad 10", "pad 9", false},
        {"a", "B", true},           {"B", "a", false},         {"\xC3\xA9", "a", true},
        {"abc", "abcd", true},      {"x2", "x02", false},      {"same", "same", false},
    };
    for (const Case& c : cases) EXPECT_EQ(qva::naturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST_F(LibraryTest, TagsMapToTheVocabularyAndFavouritesReadTheirValue) {
    lib.rescan();
    const size_t names = lib.data.tagNames.size();
    // The name is in the vocabulary already, so asking to create it adds nothing.
    EXPECT_EQ(lib.data.tagIndex("bass", true), 0);
    EXPECT_EQ(lib.data.tagNames.size(), names);
    // Without the create flag an unknown tag gives -1; with it the tag is appended, so its index
    // is the old count. Blanks, brackets and comma are stripped from the stored name.
    EXPECT_EQ(lib.data.tagIndex(" [new,] ", false), -1);
    EXPECT_EQ(lib.data.tagIndex(" [new,] ", true), int32_t(names));
    EXPECT_EQ(lib.data.tagNames.back(), "new");
    for (const auto& [value, favourite] :
         std::vector<std::pair<std::string, bool>>{{"", false}, {"0", false}, {"1", true}, {"x", true}}) {
        // Empty and "0" mean no; "x" shows that the value need not be a number to count as yes.
        lib.data.presets[0].meta.fields["favorite"] = value;
        EXPECT_EQ(lib.isFavourite(0), favourite) << value;
    }
}

TEST_F(LibraryTest, SlotLayoutsTakeSlotsFromFileNames) {
    lib.layoutFor = [](const qva::BankRec& b) { return b.id == "Slots" ? &testLayout() : nullptr; };
    savePresetFile("Slots/003 Bell");
    savePresetFile("Slots/001 Pluck");
    savePresetFile("Slots/003 Twin");
    savePresetFile("Slots/Loose");
    lib.rescan();
    const int32_t b = bank("Slots");
    // Slots count from 0 while file labels count from 1: "003 Bell" sits in slot 2.
    EXPECT_EQ(lib.data.presets[size_t(lib.data.presetAtSlot(b, 2))].name, "Bell");
    EXPECT_EQ(lib.data.displayName(lib.data.presetAtSlot(b, 0)), "001 Pluck");
    // Twin loses slot 2 to Bell and is kept without a slot, under its whole file name.
    EXPECT_EQ(lib.data.presets[size_t(preset("Slots/003 Twin"))].slot, -1); // slot taken
    // Slots 0 and 2 are taken: the search from 0 stops at 1, and the one from 2 passes the taken
    // slot and stops at 3.
    EXPECT_EQ(lib.data.firstFreeSlot(b, 0), 1);
    EXPECT_EQ(lib.data.firstFreeSlot(b, 2), 3);
    // Presets with a slot come first in slot order, then those without one.
    EXPECT_EQ(namesIn("Slots"), (std::vector<std::string>{"Pluck", "Bell", "003 Twin", "Loose"}));
}

TEST_F(LibraryTest, SearchTextsHoldNameBankTagsAndSearchableFields) {
    savePresetFile("Pads/Warm");
    writeFile(root + "/.library", "[Pads/Warm.ostrelpreset]\ntags=Pad\nauthor=Ann\nrating=5\n");
    lib.rescan();
    // The text is in lower case, one entry a line; the rating is left out.
    EXPECT_EQ(lib.data.presets[size_t(preset("Pads/Warm"))].searchText, "warm\npads\npad\nann");
}

} // namespace

// A preset is found by its path through an index that must follow every
// change of the list: a rescan that renamed a file but kept the count,
// records added by hand, a path changed in place; factory programs have
// no path to find.
TEST_F(LibraryTest, PresetsAreFoundByPathAfterEveryKindOfChange) {
    savePresetFile("Pads/One");
    savePresetFile("Pads/Two");
    lib.rescan();
    const int32_t one = preset("Pads/One");
    ASSERT_GE(one, 0);
    EXPECT_EQ(lib.data.presets[size_t(one)].name, "One");
    EXPECT_EQ(preset("Pads/Three"), -1);
    EXPECT_EQ(lib.findUserPreset(""), -1);

    // Same count after the rescan, other paths and other places.
    fs::rename(root + "/Pads/One.ostrelpreset", root + "/Pads/A.ostrelpreset");
    // An index rebuilt only when the count changes would still find One here.
    lib.rescan();
    EXPECT_EQ(preset("Pads/One"), -1);
    const int32_t a = preset("Pads/A");
    ASSERT_GE(a, 0);
    EXPECT_EQ(lib.data.presets[size_t(a)].name, "A");
    EXPECT_EQ(lib.data.presets[size_t(preset("Pads/Two"))].name, "Two");

    // A record added, then one whose path changed in place.
    qva::PresetRec added;
    added.path = root + "/Added.ostrelpreset";
    lib.data.presets.push_back(added);
    EXPECT_EQ(lib.findUserPreset(added.path), int32_t(lib.data.presets.size() - 1));
    // Neither a scan nor a new count marks this change, so a remembered hit has to be checked
    // against the record's present path.
    lib.data.presets[size_t(a)].path = root + "/Moved.ostrelpreset";
    EXPECT_EQ(preset("Pads/A"), -1);
    EXPECT_EQ(preset("Moved"), a);

    // The first of two records with one path; a program is never a file.
    lib.data.presets.push_back(lib.data.presets[size_t(a)]);
    // The copy stands at the end of the list; the lookup must keep giving the lower index.
    EXPECT_EQ(preset("Moved"), a);
    // Record 0 belongs to the factory bank, so even with a path set it must not be found as a user
    // preset.
    lib.data.presets[0].path = root + "/Program.ostrelpreset";
    EXPECT_EQ(preset("Program"), -1);
}
