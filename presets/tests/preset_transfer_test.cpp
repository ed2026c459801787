/*
 * Runs the preset library against real files under a root folder and checks what copying, moving,
 * placing and duplicating presets do to its lists and to the disk. The usual path is to save
 * preset files, rescan so that the library knows them, make one call, then compare names, tags,
 * error text and files. With a writer set, a call changes the lists at once and the files follow
 * later, so those tests look at both moments. The failure tests swap in a broken file access or
 * mount a file system that refuses moves, and undo that before they check the result.
 */
#include "presets/tests/library_fixture.h"

namespace {

using namespace presets_test;

TEST_F(LibraryTest, CopiesAndMovesNameTheirFilesWithoutClashes) {
    savePresetFile("Leads/Lead");
    savePresetFile("Pads/Lead");
    savePresetFile("Pads/odd name");
    // The files are written behind the library's back, so preset() and bank() can find them after
    // a scan.
    lib.rescan();
    std::vector<int32_t> out;
    std::string error;
    lib.transferPresets(out, {preset("Leads/Lead")}, nullptr, bank("Pads"), -1, false, false, error);
    lib.transferPresets(out, {preset("Leads/Lead")}, nullptr, bank("Pads"), -1, false, false, error);
    EXPECT_EQ(namesIn("Pads"), (std::vector<std::string>{"Lead", "Lead (2)", "Lead (3)", "odd name"}));
    // Two calls were made and one entry is left, so a call replaces the contents of out and does
    // not add to them.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], preset("Pads/Lead (3)"));
    // A move into its own bank under its own name does nothing.
    int changes = 0;
    // The counter is hooked up after the two copies, so it counts changes from here on.
    lib.onChanged = [&] { ++changes; };
    // The sixth argument is true for a move and false for a copy.
    lib.transferPresets(out, {preset("Pads/Lead")}, nullptr, bank("Pads"), -1, true, false, error);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(error, "");
    // Under another file name it takes its cleaned name.
    lib.data.presets[size_t(preset("Pads/odd name"))].name = "New: name";
    lib.transferPresets(out, {preset("Pads/odd name")}, nullptr, bank("Pads"), -1, true, false, error);
    // The colon, which the file name does not keep, becomes a space. With the space already after
    // it, "New: name" gives two spaces between the words.
    EXPECT_TRUE(fs::exists(root + "/Pads/New  name.ostrelpreset"));
    EXPECT_FALSE(fs::exists(root + "/Pads/odd name.ostrelpreset"));
    // This is a copy, yet it is refused because of its target. out still held the result of the
    // move before, and it comes back empty.
    lib.transferPresets(out, {0}, nullptr, bank("Factory"), -1, false, false, error);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(error, "the factory banks are read-only");
}

// One cut holds a preset with a file and a factory program, which has none. The first is moved and
// its old file goes, while the second is written out as a new preset and stays in the factory
// bank.
TEST_F(LibraryTest, ACutFactoryProgramIsCopiedAndMetadataTravels) {
    savePresetFile("Leads/Lead");
    fs::create_directories(root + "/Pads");
    lib.rescan();
    const int32_t lead = preset("Leads/Lead");
    tag(lead, "Lead");
    lib.data.presets[size_t(lead)].meta.fields["favorite"] = "1";
    // The order is a position in the old bank and would mean nothing in the new one, so it is
    // dropped on the way, while tags and the favourite mark go along.
    lib.data.presets[size_t(lead)].meta.fields["order"] = "4";
    std::vector<int32_t> out;
    std::string error;
    lib.transferPresets(out, {lead, 1}, nullptr, bank("Pads"), -1, true, false, error);
    ASSERT_EQ(out.size(), 2u);
    // The preset is looked up by its new path, and the index taken before the transfer is not used
    // again.
    const int32_t moved = preset("Pads/Lead");
    EXPECT_EQ(tagsOf(moved), (std::vector<std::string>{"Lead"}));
    EXPECT_TRUE(lib.isFavourite(moved));
    EXPECT_EQ(lib.data.presets[size_t(moved)].meta.fields.count("order"), 0u);
    EXPECT_FALSE(fs::exists(root + "/Leads/Lead.ostrelpreset"));
    EXPECT_EQ(lib.data.presets[1].program, 1); // the factory program is still there
    // The file of a copied factory program starts with its program number in two digits, here 01
    // for program 1.
    EXPECT_GE(preset("Pads/01 Clarinet (Кларнет)"), 0);
}

TEST_F(LibraryTest, SlottedPastesReportMisfitsAndAFullBank) {
    // A bank with a layout has numbered slots. The other banks get a null layout and hold their
    // presets as a plain list.
    lib.layoutFor = [](const qva::BankRec& b) { return b.id == "Slots" ? &testLayout() : nullptr; };
    for (int i = 1; i <= 125; ++i) {
        char name[32];
        // The file name starts with the slot number in three digits, counted from 1, so this fills
        // slots 001 to 125.
        snprintf(name, sizeof name, "Slots/%03d P%d", i, i);
        savePresetFile(name);
    }
    for (int i = 0; i < 5; ++i) savePresetFile("Src/S" + std::to_string(i));
    lib.rescan();
    std::vector<int32_t> src = lib.data.banks[size_t(bank("Src"))].presets;
    std::vector<int32_t> out;
    std::string error;
    lib.transferPresets(out, src, nullptr, bank("Slots"), 0, false, false, error);
    // The bank has 128 slots and 125 are held, so S0, S1 and S2 take 126, 127 and 128, and S3 and
    // S4 are counted as misfits. What fits is still copied.
    EXPECT_EQ(error, "2 presets did not fit");
    EXPECT_EQ(out.size(), 3u);
    savePresetFile("Slots/126 Gone"); // make it one too few for two presets
    fs::remove(root + "/Slots/126 Gone.ostrelpreset");
    // With this file gone and the bank scanned again one slot is free, so one of the next two
    // presets fits. It also gets the singular wording of the message.
    fs::remove(root + "/Slots/128 S2.ostrelpreset");
    lib.rescan();
    // The indices are read again after the scan, because those from before it may no longer name
    // the same presets.
    src = lib.data.banks[size_t(bank("Src"))].presets;
    error.clear();
    lib.transferPresets(out, {src[3], src[4]}, nullptr, bank("Slots"), 0, false, false, error);
    EXPECT_EQ(error, "1 preset did not fit");
    // Every slot held, none of the placed presets from the bank.
    const std::vector<std::string> before = filesIn(root + "/Slots");
    // Placing makes room by shifting the held presets, which needs a free slot somewhere. With
    // none left the call must give up before it renames a file, which the equal listings show.
    lib.placePresets(out, {src[0]}, bank("Slots"), 3, false, error);
    EXPECT_EQ(error, "the bank is full");
    EXPECT_EQ(filesIn(root + "/Slots"), before);
}

TEST_F(LibraryTest, PlacingIntoHeldSlotsShiftsThroughTemporaryNames) {
    lib.layoutFor = [](const qva::BankRec& b) { return b.id == "Slots" ? &testLayout() : nullptr; };
    savePresetFile("Slots/004 Three");
    savePresetFile("Slots/005 Four");
    savePresetFile("Src/New");
    lib.rescan();
    tag(preset("Slots/004 Three"), "Keys");
    std::vector<int32_t> out;
    std::string error;
    // Rows count from 0 and file numbers from 1, so row 3 is slot 004. New takes it, Three shifts
    // to 005 and Four to 006.
    lib.placePresets(out, {preset("Src/New")}, bank("Slots"), 3, false, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(filesIn(root + "/Slots"),
              (std::vector<std::string>{"004 New.ostrelpreset", "005 Three.ostrelpreset",
                                        "006 Four.ostrelpreset"}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], preset("Slots/004 New"));
    // The tags must follow the preset to its new path, since the shift changes its file name.
    EXPECT_EQ(tagsOf(preset("Slots/005 Three")), (std::vector<std::string>{"Keys"}));
}

// With a writer a copy and a move that replace slots' presets return at
// once: the lists show the new presets in the slots and the old ones gone,
// and the writer deletes each old one before its slot's new file comes,
// after the writes before them; the same name in the slot is written
// anew.
TEST_F(LibraryTest, ReplacingASlotsPresetThroughTheWriterReturnsAtOnce) {
    lib.layoutFor = [](const qva::BankRec& b) { return b.id == "Slots" ? &testLayout() : nullptr; };
    savePresetFile("Slots/005 Three");
    savePresetFile("Slots/006 Same");
    savePresetFile("Src/New");
    // Src/Same gets the bytes of Src/New, so at the end the two files in Slots must be equal if
    // the arriving Same was really written over the old one.
    writeFile(root + "/Src/Same.ostrelpreset", readFile(root + "/Src/New.ostrelpreset"));
    lib.rescan();
    tag(preset("Src/New"), "Keys");
    // This writer holds its work back until settleWrites, which leaves time to look at the disk
    // before the files change.
    HeldWriter held;
    lib.metadataWriter = &held.writer;
    std::vector<int32_t> out;
    std::string error;
    // Slots pair with the presets by position and count from 0: New goes to 4, which is file 005,
    // and Same to 5, which is file 006.
    const std::vector<int32_t> slots{4, 5};
    lib.transferPresets(out, {preset("Src/New"), preset("Src/Same")}, &slots, bank("Slots"), -1, true, true,
                        error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(namesIn("Slots"), (std::vector<std::string>{"New", "Same"}));
    ASSERT_GE(preset("Slots/005 New"), 0);
    EXPECT_EQ(tagsOf(preset("Slots/005 New")), (std::vector<std::string>{"Keys"}));
    // preset() gives a negative index for a path the lists do not hold. The file itself is still
    // on the disk, as the next check shows.
    EXPECT_LT(preset("Slots/005 Three"), 0);
    EXPECT_TRUE(fs::exists(root + "/Slots/005 Three.ostrelpreset")) << "deleted in the frame";
    EXPECT_TRUE(fs::exists(root + "/Src/New.ostrelpreset")) << "moved in the frame";

    const qva::PresetLibrary::MetadataWrites w = settleWrites(lib, held);
    for (const auto& f : w.files) EXPECT_TRUE(f.ok) << f.path << ": " << f.why;
    // The library keeps a bare pointer to a writer that lives in this test, so it is cleared
    // before the writer goes away.
    lib.metadataWriter = nullptr;
    EXPECT_EQ(filesIn(root + "/Slots"),
              (std::vector<std::string>{"005 New.ostrelpreset", "006 Same.ostrelpreset"}));
    EXPECT_EQ(readFile(root + "/Slots/006 Same.ostrelpreset"),
              readFile(root + "/Slots/005 New.ostrelpreset"));
    EXPECT_TRUE(filesIn(root + "/Src").empty());
    // Up to here the tags could have come from memory. The scan shows that they were stored under
    // the new path as well.
    lib.rescan();
    EXPECT_EQ(tagsOf(preset("Slots/005 New")), (std::vector<std::string>{"Keys"}));
}

// With a writer a drop into held slots returns at once, the lists showing
// every preset in its new slot with its tags, and the writer makes the
// same moves through temporary names; a name another program took
// meanwhile sends that preset back where it was, with its tags, and says
// so.
TEST_F(LibraryTest, PlacingIntoHeldSlotsThroughTheWriterReturnsAtOnce) {
    lib.layoutFor = [](const qva::BankRec& b) { return b.id == "Slots" ? &testLayout() : nullptr; };
    savePresetFile("Slots/004 Three");
    savePresetFile("Slots/005 Four");
    savePresetFile("Src/New");
    lib.rescan();
    tag(preset("Slots/004 Three"), "Keys");
    tag(preset("Slots/005 Four"), "Pad");
    HeldWriter held;
    lib.metadataWriter = &held.writer;
    std::vector<int32_t> out;
    std::string error;
    lib.placePresets(out, {preset("Src/New")}, bank("Slots"), 3, false, error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], preset("Slots/004 New"));
    EXPECT_EQ(tagsOf(preset("Slots/005 Three")), (std::vector<std::string>{"Keys"}));
    EXPECT_EQ(tagsOf(preset("Slots/006 Four")), (std::vector<std::string>{"Pad"}));
    // The lists already show the new slots while the disk still has the old names, because the
    // writer has not run yet.
    EXPECT_EQ(filesIn(root + "/Slots"),
              (std::vector<std::string>{"004 Three.ostrelpreset", "005 Four.ostrelpreset"}))
        << "moved in the frame";
    EXPECT_EQ(lib.fileWorkWords(root + "/Slots"), "placing presets in Slots");
    // This takes the name Four is about to get, after the library has planned the moves and before
    // the writer makes them.
    writeFile(root + "/Slots/006 Four.ostrelpreset", "another program's");

    const qva::PresetLibrary::MetadataWrites w = settleWrites(lib, held);
    // The whole placement comes back as one result, marked as slots, and one preset that could not
    // move is enough to make it fail.
    ASSERT_EQ(w.files.size(), 1u);
    EXPECT_TRUE(w.files[0].slots);
    EXPECT_FALSE(w.files[0].ok);
    EXPECT_EQ(w.files[0].why, "could not write " + root +
                                  "/Slots/006 Four.ostrelpreset: something of that name is there already");
    lib.metadataWriter = nullptr;
    // New and Three keep their new slots and Four returns to 005. Two files then carry the number
    // 005, which their different names allow.
    EXPECT_EQ(filesIn(root + "/Slots"),
              (std::vector<std::string>{"004 New.ostrelpreset", "005 Four.ostrelpreset",
                                        "005 Three.ostrelpreset", "006 Four.ostrelpreset"}));
    EXPECT_EQ(tagsOf(preset("Slots/005 Three")), (std::vector<std::string>{"Keys"}));
    ASSERT_GE(preset("Slots/005 Four"), 0);
    EXPECT_EQ(tagsOf(preset("Slots/005 Four")), (std::vector<std::string>{"Pad"}));
    // The file at 006 belongs to the other program, so the tags planned for Four must not stick to
    // it.
    EXPECT_TRUE(lib.data.presets[size_t(preset("Slots/006 Four"))].meta.empty());
}

// Renames into one target fail once: the second pass cannot finish.
int gFailMoves = 0;
// Refuses moves to a target with "005 Three" in its path as long as gFailMoves is above zero, and
// passes other moves on. The counter drops for matching targets alone: set to 1, the first such
// move fails and the next one goes through.
class FailingMoves : public jx::PlatformFileSystem {
public:
    FailingMoves() : jx::PlatformFileSystem("./") {}
    bool moveNoReplace(jx::StringView source, jx::StringView target) override {
        if (std::string(target.sv()).find("005 Three") != std::string::npos && gFailMoves-- > 0) return false;
        return jx::PlatformFileSystem::moveNoReplace(source, target);
    }
};

TEST_F(LibraryTest, AFailedSecondPassLeavesNoTemporaryFile) {
    lib.layoutFor = [](const qva::BankRec& b) { return b.id == "Slots" ? &testLayout() : nullptr; };
    savePresetFile("Slots/004 Three");
    savePresetFile("Src/New");
    lib.rescan();
    jx::VirtualFileSystem files = jx::virtualFileSystem();
    // The mount goes to the end of the shared list, so back() finds it again below. The library
    // then moves its files through it.
    files.mount(new FailingMoves, QVID("failing"));
    gFailMoves = 1;
    std::vector<int32_t> out;
    std::string error;
    lib.placePresets(out, {preset("Src/New")}, bank("Slots"), 3, false, error);
    // The file system was made with new and is deleted here by hand, before its entry is dropped.
    // The checks and later tests then run on the plain file system.
    delete files.state()->mounts.back().fileSystem;
    files.state()->mounts.pop_back();
    EXPECT_EQ(error, "could not write " + root + "/Slots/005 Three.ostrelpreset: the move failed");
    // New has already reached its slot when the move of Three fails. Three goes back from its
    // temporary name to its old one, so both files carry 004 and no temporary file is left.
    EXPECT_EQ(filesIn(root + "/Slots"),
              (std::vector<std::string>{"004 New.ostrelpreset", "004 Three.ostrelpreset"}));
}

// Another instance takes the old path just as the file is put back there.
class TakenOldPath : public jx::PlatformFileSystem {
public:
    TakenOldPath() : jx::PlatformFileSystem("./") {}
    // Moves to "005 Three" fail every time, which forces the way back. When the file then returns
    // from its temporary name, the old path is filled first, so the real move finds it taken. The
    // dot in "004 Three." matters: "004 Three (2).ostrelpreset" does not match it, so the free
    // name stays free.
    bool moveNoReplace(jx::StringView source, jx::StringView target) override {
        const std::string t(target.sv());
        if (t.find("005 Three") != std::string::npos) return false;
        if (t.find("004 Three.") != std::string::npos &&
            std::string(source.sv()).find(".pm-move-") != std::string::npos)
            writeFile(t, "theirs");
        return jx::PlatformFileSystem::moveNoReplace(source, target);
    }
};

TEST_F(LibraryTest, AFileThatCannotGoBackTakesAFreeNameBesideIt) {
    lib.layoutFor = [](const qva::BankRec& b) { return b.id == "Slots" ? &testLayout() : nullptr; };
    savePresetFile("Slots/004 Three");
    savePresetFile("Src/New");
    lib.rescan();
    jx::VirtualFileSystem files = jx::virtualFileSystem();
    files.mount(new TakenOldPath, QVID("taken"));
    std::vector<int32_t> out;
    std::string error;
    lib.placePresets(out, {preset("Src/New")}, bank("Slots"), 3, false, error);
    delete files.state()->mounts.back().fileSystem;
    files.state()->mounts.pop_back();
    // Three is kept under the next free name, and the file that took its old path is left as it
    // was.
    EXPECT_EQ(filesIn(root + "/Slots"),
              (std::vector<std::string>{"004 New.ostrelpreset", "004 Three (2).ostrelpreset",
                                        "004 Three.ostrelpreset"}));
    EXPECT_EQ(readFile(root + "/Slots/004 Three.ostrelpreset"), "theirs");
}

// A placement that was cut short can leave presets under their temporary names. The scan gives
// such files ordinary names, numbered where they would clash, so that they show up in the bank
// again.
TEST_F(LibraryTest, ARescanRecoversLeftTemporaryFiles) {
    savePresetFile("Pads/.pm-move-0");
    savePresetFile("Pads/.pm-move-1");
    lib.rescan();
    EXPECT_EQ(namesIn("Pads"), (std::vector<std::string>{"Recovered preset", "Recovered preset (2)"}));
}

TEST_F(LibraryTest, DuplicatingBanks) {
    savePresetFile("Pads/A");
    savePresetFile("Pads/B");
    lib.rescan();
    std::string error;
    const int32_t copy = lib.duplicateBank(bank("Pads"), error);
    // A negative index means failure, so this has to hold before the index is used below.
    ASSERT_GE(copy, 0) << error;
    EXPECT_EQ(lib.data.banks[size_t(copy)].id, "Pads copy");
    EXPECT_EQ(namesIn("Pads copy"), (std::vector<std::string>{"A", "B"}));
    const int32_t factory = lib.duplicateBank(bank("Factory"), error);
    ASSERT_GE(factory, 0) << error;
    EXPECT_EQ(lib.data.banks[size_t(factory)].id, "Factory Factory");
    // The copy of the factory bank is an ordinary bank at the top level, with no parent.
    EXPECT_EQ(lib.data.banks[size_t(factory)].parent, -1);
    EXPECT_EQ(lib.data.banks[size_t(factory)].presets.size(), 16u);
}

// A bank without slots keeps its order in a metadata field of each preset. A drop numbers them
// anew from 0, including those it did not touch.
TEST_F(LibraryTest, DropsRenumberTheWholeBank) {
    for (const char* n : {"A", "B", "C", "D"}) savePresetFile(std::string("Pads/") + n);
    savePresetFile("Other/E");
    lib.rescan();
    std::vector<int32_t> out;
    std::string error;
    // The last preset dragged to row 0.
    lib.placePresets(out, {preset("Pads/D")}, bank("Pads"), 0, true, error);
    EXPECT_EQ(namesIn("Pads"), (std::vector<std::string>{"D", "A", "B", "C"}));
    for (const auto& [name, order] :
         std::vector<std::pair<const char*, const char*>>{{"D", "0"}, {"A", "1"}, {"B", "2"}, {"C", "3"}})
        EXPECT_EQ(lib.data.presets[size_t(preset(std::string("Pads/") + name))].meta.fields.at("order"),
                  order);
    // An arrival past the end goes last, and the order survives a rescan.
    lib.placePresets(out, {preset("Other/E")}, bank("Pads"), 99, true, error);
    lib.rescan();
    EXPECT_EQ(namesIn("Pads"), (std::vector<std::string>{"D", "A", "B", "C", "E"}));
    EXPECT_EQ(lib.data.presets[size_t(preset("Pads/E"))].meta.fields.at("order"), "4");
    // A move onto its own row keeps the order.
    lib.placePresets(out, {preset("Pads/B")}, bank("Pads"), 2, true, error);
    EXPECT_EQ(namesIn("Pads"), (std::vector<std::string>{"D", "A", "B", "C", "E"}));
}

TEST_F(LibraryTest, FactoryProgramsKeepTheirProgramOrder) {
    lib.rescan();
    // These two values would put program 2 before program 1 if the factory bank were sorted by
    // them. The rebuilt list must ignore them and keep each program at its own number.
    lib.data.presets[1].meta.fields["order"] = "9";
    lib.data.presets[2].meta.fields["order"] = "0";
    lib.data.rebuildBankLists();
    const auto& list = lib.data.banks[size_t(bank("Factory"))].presets;
    EXPECT_EQ(list[1], 1);
    EXPECT_EQ(list[2], 2);
}

} // namespace

namespace {

using namespace presets_test;

// Presets of one name from other banks take the free names in turn, past
// the names the bank already holds; a copy into its own folder makes none.
TEST_F(LibraryTest, PresetsOfOneNameTakeTheFreeNamesInTurn) {
    // Lead and Lead (3) are taken in Pads, so the preset from A gets (2), the one from B skips to
    // (4) and the one from C gets (5).
    for (const char* p : {"A/Lead", "B/Lead", "C/Lead", "Pads/Lead", "Pads/Lead (3)"}) savePresetFile(p);
    lib.rescan();
    std::vector<int32_t> out;
    std::string error;
    lib.transferPresets(out, {preset("A/Lead"), preset("B/Lead"), preset("C/Lead"), preset("Pads/Lead")},
                        nullptr, bank("Pads"), -1, false, false, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(namesIn("Pads"),
              (std::vector<std::string>{"Lead", "Lead (2)", "Lead (3)", "Lead (4)", "Lead (5)"}));
    // Four presets were passed and three come back, since Pads/Lead is already in the target
    // folder and is left out.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out, (std::vector<int32_t>{preset("Pads/Lead (2)"), preset("Pads/Lead (4)"),
                                         preset("Pads/Lead (5)")}));
}

} // namespace

namespace {

using namespace presets_test;

// Counts the preset files directly in the folder. A path that is missing or is no folder gives 0,
// not an exception.
size_t presetFilesIn(const std::string& folder) {
    size_t n = 0;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".ostrelpreset") ++n;
    return n;
}

// Takes the place of the atomic write and reports a full disk without touching a file. The reason
// is optional, so the pointer is checked first.
bool failWrites(const std::string&, const uint8_t*, size_t, std::string* why) {
    if (why != nullptr) *why = "no space left";
    return false;
}

// A copy whose writes fail says which file and why, and takes nothing in.
TEST_F(LibraryTest, ACopyThatCannotBeWrittenNamesTheFileAndWhy) {
    savePresetFile("Src/A");
    fs::create_directories(root + "/Dst");
    lib.rescan();
    // Starts from the working file access and replaces the write alone, so the library can still
    // read the source preset.
    qva::FileAccess broken = qva::virtualFileAccess();
    broken.writeAtomic = failWrites;
    qva::setFileAccess(&broken);
    std::vector<int32_t> out;
    std::string error;
    lib.transferPresets(out, {preset("Src/A")}, nullptr, bank("Dst"), -1, false, false, error);
    // The access set above is a local of this test, so it must be unset before the test ends.
    qva::setFileAccess(nullptr);
    EXPECT_EQ(error, "could not write " + root + "/Dst/A.ostrelpreset: no space left");
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(namesIn("Dst").empty());
    EXPECT_EQ(presetFilesIn(root + "/Dst"), 0u);
}

// A move that fails names the file and the system's reason, in the frame
// and through the writer: here the bank's folder became a file after the
// scan.
TEST_F(LibraryTest, AMoveThatFailsSaysWhy) {
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "through the writer" : "in place");
        // Each pass starts from an empty root, because the first one leaves a plain file where the
        // bank's folder should be.
        fs::remove_all(root);
        savePresetFile("Src/A");
        fs::create_directories(root + "/Dst");
        lib.rescan();
        // This comes after the scan, so the library still takes Dst for a bank and finds out when
        // it tries to move the file.
        fs::remove_all(root + "/Dst");
        writeFile(root + "/Dst", "a file where the bank was");
        jx::BackgroundWriter writer;
        lib.metadataWriter = queued ? &writer : nullptr;
        std::vector<int32_t> out;
        std::string error;
        lib.transferPresets(out, {preset("Src/A")}, nullptr, bank("Dst"), -1, true, false, error);
        const std::string why = "its folder " + root + "/Dst cannot be made (Not a directory)";
        // In place the error names the file in front of the reason. Through the writer the reason
        // arrives later, in the result of the write, without that prefix.
        if (queued) {
            ASSERT_TRUE(writer.waitForAll(std::chrono::seconds(30)));
            const qva::PresetLibrary::MetadataWrites w = lib.takeMetadataWrites();
            ASSERT_EQ(w.files.size(), 1u);
            EXPECT_FALSE(w.files[0].ok);
            EXPECT_EQ(w.files[0].why, why);
        } else {
            EXPECT_EQ(error, "could not write " + root + "/Dst/A.ostrelpreset: " + why);
        }
        lib.metadataWriter = nullptr;
        EXPECT_TRUE(fs::exists(root + "/Src/A.ostrelpreset"));
    }
    std::string why;
    // These two calls use what the last pass left behind: Src/A is still there and Dst is a plain
    // file.
    EXPECT_FALSE(qva::moveWithoutReplacing(root + "/none", root + "/other", &why));
    EXPECT_EQ(why, "the file is not there any more");
    EXPECT_FALSE(qva::moveWithoutReplacing(root + "/Src/A.ostrelpreset", root + "/Dst", &why));
    EXPECT_EQ(why, "something of that name is there already");
}

// A transfer in steps writes at most a step's presets a step, leaves the
// library as it was until its end, finds its presets again after a scan
// between two steps, and ended early keeps what arrived, metadata and
// all, with nothing written ahead left behind for the rest.
TEST_F(LibraryTest, ASteppedTransferWritesAStepAtATimeAndEndsEarlyKeepingWhatArrived) {
    for (int i = 0; i < 10; ++i) savePresetFile("Src/P" + std::to_string(i));
    fs::create_directories(root + "/Dst");
    lib.rescan();
    for (int i = 0; i < 10; ++i) tag(preset("Src/P" + std::to_string(i)), "Pad");
    // The tags are saved here because each case below scans again and expects to find them.
    lib.saveMetadata();
    // One run of the stepped transfer. Ten presets in steps of three make 3, 3, 3 and 1, so four
    // steps finish and fewer end early.
    struct Case {
        bool move;
        size_t steps; // of three presets; 4 runs to the end
        bool scanBetween;
    };
    for (const Case c :
         {Case{false, 4, false}, Case{false, 2, true}, Case{true, 1, false}, Case{true, 2, true}}) {
        SCOPED_TRACE(std::to_string(c.move) + " " + std::to_string(c.steps) + " " +
                     std::to_string(c.scanBetween));
        fs::remove_all(root + "/Dst");
        fs::create_directories(root + "/Dst");
        lib.rescan();
        const std::vector<int32_t> src = lib.data.banks[size_t(bank("Src"))].presets;
        ASSERT_EQ(src.size(), 10u);
        qva::PresetLibrary::TransferJob job;
        std::string error;
        ASSERT_TRUE(lib.beginTransfer(job, src, nullptr, bank("Dst"), -1, c.move, false, error));
        EXPECT_EQ(job.total(), 10u);
        for (size_t s = 0; s < c.steps; ++s) {
            const size_t before = presetFilesIn(root + "/Dst");
            const size_t stepped = lib.stepTransfer(job, 3);
            // The subtraction is unsigned and holds up to the fourth step, where 10 - 9 leaves 1.
            // A case with five steps would wrap around.
            EXPECT_EQ(stepped, std::min<size_t>(3, 10 - 3 * s));
            EXPECT_EQ(presetFilesIn(root + "/Dst"), before + stepped);
            // A scan between steps takes the files written so far into the lists, so Dst is
            // expected to stay empty only without one.
            if (!c.scanBetween) {
                EXPECT_TRUE(lib.data.banks[size_t(bank("Dst"))].presets.empty()) << "taken in at the end";
            }
            if (c.scanBetween) lib.rescan();
        }
        // One step brings 3 presets, two bring 6, and four would bring 12 but stop at 10.
        const size_t arrived = std::min<size_t>(10, 3 * c.steps);
        EXPECT_EQ(job.done(), arrived == 10);
        std::vector<int32_t> out;
        // Called whether the job is done or not. It takes in what has arrived, and out has one
        // entry for each of those.
        lib.finishTransfer(job, out, error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(out.size(), arrived);
        EXPECT_EQ(namesIn("Dst").size(), arrived);
        EXPECT_EQ(presetFilesIn(root + "/Dst"), arrived);
        // A move removes just the sources that arrived: after two steps 4 of the 10 are left. A
        // copy leaves all 10.
        EXPECT_EQ(presetFilesIn(root + "/Src"), c.move ? 10 - arrived : 10);
        for (int32_t p : out) {
            ASSERT_GE(p, 0);
            EXPECT_EQ(tagsOf(p), (std::vector<std::string>{"Pad"}));
        }
        // The metadata file must not keep entries for presets that did not arrive, so the mark
        // used during the transfer has to be gone from it.
        EXPECT_EQ(readFile(root + "/.library").find(".arriving"), std::string::npos);
        // What moved goes back for the next case.
        if (c.move) {
            std::vector<int32_t> back;
            // The next case needs ten tagged presets in Src again. A plain move brings back the
            // files together with their tags.
            lib.transferPresets(back, lib.data.banks[size_t(bank("Dst"))].presets, nullptr, bank("Src"), -1,
                                true, false, error);
        }
    }
}

} // namespace
