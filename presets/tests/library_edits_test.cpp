#include "presets/tests/library_fixture.h"

namespace {

using namespace presets_test;

TEST(CleanFileName, ReplacesMarksTrimsAndDropsLeadingDots) {
    const std::pair<const char*, const char*> cases[] = {
        {"My: Pad?", "My  Pad"},
        {"...", ""},
        {" .. ", ""},
        {". .", ""}, // dots and blanks alone name nothing
        {"a/b\\c|d", "a b c d"},
        {"\tx\n", "x"},
        {"Кларнет", "Кларнет"},
        {"..a.b", "a.b"},
        {"../up", "up"}, // no blank left where the dots were
        {". . .hidden", "hidden"},
        // Bytes outside well-formed UTF-8: stray, cut short, overlong, a
        // surrogate, beyond U+10FFFF.
        {"\xff\xfe bad utf8", "bad utf8"},
        {"a\xc3(b", "a (b"},
        {"x\xe2\x82", "x"},
        {"\xc0\xaf"
         "dot",
         "dot"},
        {"s\xed\xa0\x80t", "s   t"},
        {"\xf4\x90\x80\x80!", "!"},
        {"\xf0\x9f\x8e\xb9 Keys", "\xf0\x9f\x8e\xb9 Keys"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(qva::cleanFileName(in), out) << in;
}

// A name longer than a file name can be is cut at a character's start;
// what the cut leaves at the end is trimmed like the rest.
TEST(CleanFileName, ShortensLongNamesAtACharactersStart) {
    const size_t most = qva::kMaxCleanNameBytes;
    EXPECT_EQ(qva::cleanFileName(std::string(65536, 'a')), std::string(most, 'a'));
    std::string cyrillic; // two bytes a letter, the cut falling inside one
    while (cyrillic.size() < 1000) cyrillic += "Ð";
    const std::string cut = qva::cleanFileName("x" + cyrillic);
    EXPECT_EQ(cut.size(), most - 1);
    EXPECT_EQ(cut, "x" + cyrillic.substr(0, most - 2));
    EXPECT_EQ(qva::cleanFileName(std::string(most - 1, 'b') + " " + "tail"), std::string(most - 1, 'b'));
    EXPECT_EQ(qva::cleanFileName(std::string(most, 'c')), std::string(most, 'c'));
}

TEST_F(LibraryTest, SavingCleansNamesAndGuardsOccupants) {
    savePresetFile("Pads/Old");
    lib.rescan();
    std::string error;
    EXPECT_GE(lib.savePreset(bank("Pads"), -1, "My: Pad?", false, error), 0);
    EXPECT_TRUE(fs::exists(root + "/Pads/My  Pad.ostrelpreset"));
    EXPECT_EQ(lib.savePreset(bank("Pads"), -1, " ... ", false, error), -1);
    EXPECT_EQ(error, "a preset needs a name");
    EXPECT_EQ(lib.savePreset(bank("Factory"), -1, "x", false, error), -1);
    EXPECT_EQ(error, "the factory banks are read-only");
    EXPECT_EQ(lib.savePreset(99, -1, "x", false, error), -1);
    EXPECT_EQ(error, "no bank");

    tag(preset("Pads/Old"), "Lead");
    lib.data.presets[size_t(preset("Pads/Old"))].meta.fields["author"] = "Ann";
    EXPECT_EQ(lib.savePreset(bank("Pads"), -1, "Old", false, error), -1);
    EXPECT_EQ(error, "occupied");
    const int32_t replaced = lib.savePreset(bank("Pads"), -1, "Old", true, error);
    ASSERT_GE(replaced, 0);
    EXPECT_EQ(tagsOf(replaced), (std::vector<std::string>{"Lead"}));
    EXPECT_EQ(lib.data.presets[size_t(replaced)].meta.fields.at("author"), "Ann");
    // A file that appeared since the scan is an occupant as well.
    writeFile(root + "/Pads/Fresh.ostrelpreset", "theirs");
    EXPECT_EQ(lib.savePreset(bank("Pads"), -1, "Fresh", false, error), -1);
    EXPECT_EQ(error, "occupied");
    EXPECT_EQ(readFile(root + "/Pads/Fresh.ostrelpreset"), "theirs");
}

// Two programs save the same new name at once: the one that commits
// second finds the name taken and replaces nothing.
TEST_F(LibraryTest, ASaveUnderANewNameNeverReplacesAFileThatCameMeanwhile) {
    lib.rescan();
    std::string error;
    bool taken = false;
    {
        MountedOver racing(new RacingSave("Twin.ostrelpreset"));
        EXPECT_EQ(lib.savePreset(bank("User"), -1, "Twin", false, error, &taken), -1);
    }
    EXPECT_EQ(error, "occupied");
    EXPECT_TRUE(taken);
    EXPECT_EQ(readFile(root + "/Twin.ostrelpreset"), "theirs");
    EXPECT_EQ(filesIn(root), (std::vector<std::string>{"Twin.ostrelpreset"})); // no temporary file stays
    // Asked and confirmed, the save replaces it.
    EXPECT_GE(lib.savePreset(bank("User"), -1, "Twin", true, error, &taken), 0);
    EXPECT_FALSE(taken);
    EXPECT_NE(readFile(root + "/Twin.ostrelpreset"), "theirs");
    // A folder of the name is no file to replace.
    fs::create_directories(root + "/Folder.ostrelpreset");
    EXPECT_EQ(lib.savePreset(bank("User"), -1, "Folder", false, error, &taken), -1);
    EXPECT_FALSE(taken);
}

bool failWrite(const std::string&, const uint8_t*, size_t, std::string*) {
    return false;
}

TEST_F(LibraryTest, AFailedSaveLeavesTheOccupantAndTheLibrary) {
    lib.layoutFor = [](const qva::BankRec& b) { return b.id == "Slots" ? &testLayout() : nullptr; };
    const std::string old = savePresetFile("Slots/001 Old");
    const std::string before = readFile(old);
    lib.rescan();
    tag(preset("Slots/001 Old"), "Keys");
    lib.saveMetadata();
    const std::string metadata = readFile(root + "/.library");
    qva::FileAccess broken = qva::virtualFileAccess();
    broken.writeAtomic = failWrite;
    qva::setFileAccess(&broken);
    std::string error;
    EXPECT_EQ(lib.savePreset(bank("Slots"), 0, "New", true, error), -1);
    qva::setFileAccess(nullptr);
    EXPECT_EQ(error, "could not write " + root + "/Slots/001 New.ostrelpreset: the write failed");
    EXPECT_EQ(readFile(old), before);
    EXPECT_EQ(readFile(root + "/.library"), metadata);
    EXPECT_EQ(tagsOf(preset("Slots/001 Old")), (std::vector<std::string>{"Keys"}));
    // The slotted save that works replaces the occupant and keeps its tags.
    const int32_t saved = lib.savePreset(bank("Slots"), 0, "New", true, error);
    ASSERT_GE(saved, 0);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(tagsOf(saved), (std::vector<std::string>{"Keys"}));
}

TEST_F(LibraryTest, RenamingPresetsAndBanksCarriesMetadata) {
    savePresetFile("Pads/Soft/Warm");
    savePresetFile("Pads/Cold");
    lib.rescan();
    tag(preset("Pads/Soft/Warm"), "Pad");
    std::string error;
    int32_t index = -1;
    EXPECT_TRUE(lib.renamePreset(preset("Pads/Cold"), "Cold", error, &index));
    EXPECT_EQ(index, preset("Pads/Cold"));
    EXPECT_FALSE(lib.renamePreset(preset("Pads/Cold"), "..", error));
    EXPECT_EQ(error, "a preset needs a name");
    EXPECT_FALSE(lib.renamePreset(0, "x", error));
    EXPECT_EQ(error, "the factory banks are read-only");
    EXPECT_TRUE(lib.renamePreset(preset("Pads/Cold"), "Ice", error, &index));
    EXPECT_EQ(index, preset("Pads/Ice"));
    savePresetFile("Pads/Taken");
    lib.rescan();
    EXPECT_FALSE(lib.renamePreset(preset("Pads/Ice"), "Taken", error));
    EXPECT_EQ(error, "a preset of that name is there already");

    EXPECT_FALSE(lib.renameBank(bank("Pads"), "...", error));
    EXPECT_EQ(error, "a bank needs a name");
    EXPECT_TRUE(lib.renameBank(bank("Pads"), "Pads", error));
    EXPECT_TRUE(lib.renameBank(bank("Pads"), "Fields", error));
    ASSERT_GE(preset("Fields/Soft/Warm"), 0);
    EXPECT_EQ(tagsOf(preset("Fields/Soft/Warm")), (std::vector<std::string>{"Pad"}));
    fs::create_directories(root + "/Other");
    lib.rescan();
    EXPECT_FALSE(lib.renameBank(bank("Fields"), "Other", error));
    EXPECT_EQ(error, "a bank of that name is there already");
    EXPECT_FALSE(lib.renameBank(bank("User"), "x", error));
    EXPECT_EQ(error, "this bank cannot be renamed");
    EXPECT_FALSE(lib.renameBank(bank("Factory"), "x", error));
    EXPECT_EQ(error, "the factory banks are read-only");
}

TEST_F(LibraryTest, DeletingABankKeepsTheTagsOfPresetsThatStay) {
    savePresetFile("Pads/Gone");
    savePresetFile("Pads/.git/Kept");
    lib.rescan();
    tag(preset("Pads/Gone"), "Pad");
    // A preset that is still listed but whose file cannot go.
    lib.data.presets[size_t(preset("Pads/Gone"))].meta.fields["author"] = "A";
    const int32_t gone = preset("Pads/Gone");
    lib.data.presets[size_t(gone)].path = root + "/Pads/.git/Kept.ostrelpreset";
    lib.data.presets[size_t(gone)].key = "Pads/.git/Kept.ostrelpreset";
    std::string error;
    EXPECT_FALSE(lib.deleteBank(bank("Pads"), error));
    EXPECT_EQ(error, "some files could not be deleted");
    EXPECT_TRUE(fs::exists(root + "/Pads/.git/Kept.ostrelpreset"));
    EXPECT_NE(readFile(root + "/.library").find("[Pads/.git/Kept.ostrelpreset]\ntags=Pad\nauthor=A\n"),
              std::string::npos);
    EXPECT_FALSE(lib.deleteBank(bank("User"), error));
    EXPECT_EQ(error, "this bank cannot be deleted");
}

// The scan stops below six folder levels: a bank whose folder goes
// deeper holds what the library never showed, and deleting it deletes
// nothing and names what is there. Once the deep folder is gone, the
// delete goes through.
TEST_F(LibraryTest, ABankHoldingMoreThanTheLibraryShowsIsNotDeleted) {
    std::string deep = "Deep";
    for (int level = 2; level <= 50; ++level) deep += "/L" + std::to_string(level);
    const std::string hidden = savePresetFile(deep + "/Hidden");
    savePresetFile("Deep/Shown");
    lib.rescan();
    ASSERT_GE(bank("Deep/L2/L3/L4/L5/L6"), 0);
    ASSERT_LT(bank("Deep/L2/L3/L4/L5/L6/L7"), 0);
    int changes = 0;
    lib.onChanged = [&] { ++changes; };
    std::string error;
    EXPECT_FALSE(lib.deleteBank(bank("Deep/L2"), error));
    EXPECT_EQ(error, "the folder Deep/L2/L3/L4/L5/L6/L7 is not shown in the library and holds 1 preset file; "
                     "nothing was deleted");
    EXPECT_TRUE(fs::exists(hidden));
    EXPECT_TRUE(fs::exists(root + "/Deep/Shown.ostrelpreset"));
    EXPECT_EQ(changes, 0);
    // A folder made after the scan is no bank yet either.
    fs::remove_all(root + "/Deep/L2/L3/L4/L5/L6/L7");
    fs::create_directories(root + "/Deep/Later");
    EXPECT_FALSE(lib.deleteBank(bank("Deep"), error));
    EXPECT_EQ(error,
              "the folder Deep/Later is not shown in the library and holds 0 preset files; nothing was "
              "deleted");
    EXPECT_TRUE(fs::exists(root + "/Deep/Shown.ostrelpreset"));
    lib.rescan();
    EXPECT_TRUE(lib.deleteBank(bank("Deep"), error)) << error;
    EXPECT_FALSE(fs::exists(root + "/Deep"));
}

TEST_F(LibraryTest, DeletingPresetsAndMakingBanks) {
    savePresetFile("Pads/A");
    lib.rescan();
    int changes = 0;
    lib.onChanged = [&] { ++changes; };
    EXPECT_EQ(lib.deletePresets({0, 1}), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(lib.deletePresets({preset("Pads/A")}), 1);
    EXPECT_EQ(changes, 1);
    std::string error;
    const int32_t first = lib.createBank(-1, "Strings", error);
    const int32_t second = lib.createBank(-1, "Strings", error);
    EXPECT_EQ(lib.data.banks[size_t(bank("Strings"))].folder, root + "/Strings");
    EXPECT_EQ(lib.data.banks[size_t(second)].folder, root + "/Strings (2)");
    (void)first;
    EXPECT_EQ(lib.data.banks[size_t(lib.createBank(-1, "..", error))].name, "New Bank");
    EXPECT_EQ(lib.createBank(bank("Factory"), "x", error), -1);
    EXPECT_EQ(error, "the factory banks are read-only");
    EXPECT_EQ(lib.createBank(500, "x", error), -1);
    EXPECT_EQ(error, "no bank");
}

// A bank named after the user bank or the factory bank, in any case of its
// letters (the tree tells names apart so), gets the next free name as a
// clash with any bank does; a bank below the deepest folder the scan takes
// is refused with its reason and makes no folder.
TEST_F(LibraryTest, NewBanksNeverShareAnIdAndStayWithinTheScannedDepth) {
    lib.rescan();
    std::string error;
    // "user (2)" is "User (2)" to the tree: the next free name is (3).
    const std::pair<const char*, const char*> names[] = {
        {"User", "User (2)"}, {"Factory", "Factory (2)"}, {"user", "user (3)"}, {"FACTORY", "FACTORY (3)"}};
    for (const auto& [name, expected] : names) {
        const int32_t b = lib.createBank(-1, name, error);
        ASSERT_GE(b, 0) << name << ": " << error;
        EXPECT_EQ(lib.data.banks[size_t(b)].id, expected);
        EXPECT_EQ(lib.data.banks[size_t(b)].folder, root + "/" + expected);
        EXPECT_FALSE(lib.data.banks[size_t(b)].readOnly) << name;
    }
    EXPECT_FALSE(fs::exists(root + "/User"));
    EXPECT_FALSE(fs::exists(root + "/Factory"));
    int32_t parent = -1;
    for (int depth = 1; depth <= lib.maxFolderDepth; ++depth) {
        parent = lib.createBank(parent, "D", error);
        ASSERT_GE(parent, 0) << depth << ": " << error;
    }
    // Nor does a rename take the name of the user or the factory bank.
    const int32_t top = bank("D");
    for (const char* name : {"User", "Factory", "factory", "USER"}) {
        EXPECT_FALSE(lib.renameBank(top, name, error)) << name;
        EXPECT_EQ(error, "a bank of that name is there already");
    }
    // Its own name in other letters is the bank's to take.
    EXPECT_TRUE(lib.renameBank(top, "d", error)) << error;
    EXPECT_TRUE(lib.renameBank(bank("d"), "D", error)) << error;
    EXPECT_TRUE(fs::exists(root + "/D"));
    const std::string deepest = lib.data.banks[size_t(parent)].folder;
    error.clear();
    EXPECT_EQ(lib.createBank(parent, "Deeper", error), -1);
    EXPECT_EQ(error, "a bank lies at most 6 folders deep");
    EXPECT_EQ(filesIn(deepest), std::vector<std::string>{});
}

} // namespace
