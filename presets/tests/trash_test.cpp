// Presets and banks moved to the desktop's Trash: the files and their
// .trashinfo records where a file manager looks for them, the metadata
// kept in the library file so that a file restored from the Trash comes
// back with its tags and fields, and the moves the Trash cannot take.
// Also the names the library refuses: too long for a file, or one the
// bank tree keeps for a row of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "presets/tests/library_fixture.h"

namespace presets_test {
namespace {

// The path a .trashinfo record names, its percent escapes undone.
std::string restorePathOf(const std::string& info) {
    const size_t at = info.find("\nPath=");
    if (at == std::string::npos) return {};
    const size_t end = info.find('\n', at + 6);
    const std::string escaped = info.substr(at + 6, end - at - 6);
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '%' && i + 2 < escaped.size()) {
            out.push_back(char(std::stoi(escaped.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(escaped[i]);
        }
    }
    return out;
}

class TrashTest : public LibraryTest {
protected:
    // What a file manager's Restore does: the entry back to the path its
    // record names, the record gone.
    void restore(const std::string& name) {
        const std::string info = trash + "/info/" + name + ".trashinfo";
        const std::string to = restorePathOf(readFile(info));
        ASSERT_FALSE(to.empty()) << readFile(info);
        fs::rename(trash + "/files/" + name, to);
        fs::remove(info);
    }
    std::string field(int32_t p, const std::string& key) {
        const auto& f = lib.data.presets[size_t(p)].meta.fields;
        const auto it = f.find(key);
        return it == f.end() ? std::string("(none)") : it->second;
    }
};

TEST_F(TrashTest, ATrashedPresetComesBackFromTheTrashWithItsMetadata) {
    savePresetFile("My Lead");
    savePresetFile("Plain");
    lib.rescan();
    const int32_t lead = preset("My Lead");
    tag(lead, "Lead");
    lib.data.presets[size_t(lead)].meta.fields["rating"] = "4";
    lib.data.presets[size_t(lead)].meta.fields["comment"] = "warm\nand wide";
    lib.saveMetadata();

    const qva::PresetLibrary::TrashResult r = lib.trashPresets({preset("My Lead"), preset("Plain")});
    EXPECT_EQ(r.moved, 2);
    EXPECT_TRUE(r.refused.empty());
    EXPECT_LT(preset("My Lead"), 0);
    EXPECT_FALSE(fs::exists(root + "/My Lead.ostrelpreset"));
    ASSERT_TRUE(fs::exists(trash + "/files/My Lead.ostrelpreset"));
    const std::string info = readFile(trash + "/info/My Lead.ostrelpreset.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    EXPECT_EQ(restorePathOf(info), root + "/My Lead.ostrelpreset");
    EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;
    // The section stays in the library file, marked with the entry.
    const std::string text = readFile(root + "/.library");
    EXPECT_NE(text.find("[My Lead.ostrelpreset]\n"), std::string::npos) << text;
    EXPECT_NE(text.find(".trashed=" + trash + "/files/My Lead.ostrelpreset\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Plain.ostrelpreset]"), std::string::npos) << "a preset without metadata needs none";

    restore("My Lead.ostrelpreset");
    lib.rescan();
    const int32_t back = preset("My Lead");
    ASSERT_GE(back, 0);
    EXPECT_EQ(tagsOf(back), (std::vector<std::string>{"Lead"}));
    EXPECT_EQ(field(back, "rating"), "4");
    EXPECT_EQ(field(back, "comment"), "warm\nand wide");
    EXPECT_EQ(field(back, std::string(qva::kTrashedField)), "(none)") << "back from the Trash, unmarked";
    lib.saveMetadata();
    EXPECT_EQ(readFile(root + "/.library").find(".trashed="), std::string::npos);
}

// A delete in steps with scans between them (new files among its
// presets move their indices) still takes exactly its own presets, found
// again by the paths they had when it began.
TEST_F(TrashTest, ASteppedTrashFindsItsPresetsAgainAfterAScan) {
    for (const char* n : {"B", "D", "F", "H"}) savePresetFile(n);
    lib.rescan();
    qva::PresetLibrary::TrashJob job;
    lib.beginTrash(job, {preset("D"), preset("B"), preset("H")});
    ASSERT_EQ(job.total(), 3u);
    for (const char* n : {"A", "C", "E", "G"}) {
        lib.stepTrash(job, 1);
        savePresetFile(n);
        lib.rescan();
    }
    EXPECT_TRUE(job.done());
    EXPECT_EQ(job.paths, (std::vector<std::string>{root + "/D.ostrelpreset", root + "/B.ostrelpreset",
                                                   root + "/H.ostrelpreset"}));
    EXPECT_EQ(lib.finishTrash(job).moved, 3);
    for (const char* n : {"B", "D", "H"}) EXPECT_FALSE(fs::exists(root + "/" + n + ".ostrelpreset")) << n;
    EXPECT_EQ(namesIn("User"), (std::vector<std::string>{"A", "C", "E", "F", "G"}));
}

TEST_F(TrashTest, ATrashedBankComesBackWithItsPresetsMetadata) {
    savePresetFile("Pads/Warm");
    savePresetFile("Pads/Deep/Low");
    lib.rescan();
    tag(preset("Pads/Warm"), "Pad");
    lib.data.presets[size_t(preset("Pads/Deep/Low"))].meta.fields["author"] = "Ann";
    lib.saveMetadata();
    std::string error;
    bool refused = true;
    ASSERT_TRUE(lib.trashBank(bank("Pads"), error, refused)) << error;
    EXPECT_FALSE(refused);
    EXPECT_LT(bank("Pads"), 0);
    EXPECT_TRUE(fs::exists(trash + "/files/Pads/Deep/Low.ostrelpreset"));

    restore("Pads");
    lib.rescan();
    ASSERT_GE(preset("Pads/Warm"), 0);
    EXPECT_EQ(tagsOf(preset("Pads/Warm")), (std::vector<std::string>{"Pad"}));
    EXPECT_EQ(field(preset("Pads/Deep/Low"), "author"), "Ann");
}

// Emptied from the Trash, a preset's metadata goes too; a new preset saved
// where a trashed one was gets none of it.
TEST_F(TrashTest, MetadataGoesWithItsTrashEntryAndNeverToANewFile) {
    savePresetFile("Gone");
    savePresetFile("Again");
    lib.rescan();
    for (const char* name : {"Gone", "Again"}) tag(preset(name), "Bass");
    lib.saveMetadata();
    EXPECT_EQ(lib.trashPresets({preset("Gone"), preset("Again")}).moved, 2);
    ASSERT_EQ(lib.data.orphanMeta.count("Gone.ostrelpreset"), 1u);

    fs::remove(trash + "/files/Gone.ostrelpreset");
    fs::remove(trash + "/info/Gone.ostrelpreset.trashinfo");
    lib.refresh();
    EXPECT_EQ(lib.data.orphanMeta.count("Gone.ostrelpreset"), 0u);
    EXPECT_EQ(readFile(root + "/.library").find("[Gone.ostrelpreset]"), std::string::npos);

    std::string error;
    const int32_t saved = lib.savePreset(bank("User"), -1, "Again", false, error);
    ASSERT_GE(saved, 0) << error;
    EXPECT_TRUE(tagsOf(saved).empty()) << "the new Again took the trashed one's tags";
}

// The Trash cannot take it: nothing moves, the preset and its metadata
// stay, and the caller hears why (with the system's, where a write failed).
TEST_F(TrashTest, AMoveTheTrashCannotTakeMovesNothingAndSaysWhy) {
    savePresetFile("Kept");
    savePresetFile("Pads/Soft");
    lib.rescan();
    tag(preset("Kept"), "Keys");
    lib.saveMetadata();
    struct Case {
        const char* what;
        std::string dataHome;
        const char* why;
        int recordError = 0; // each write of the Trash's records fails so
    };
    // A file where the data folder would be: no Trash can be made there.
    writeFile(home().temp() + "/blocked", "x");
    std::vector<Case> cases = {
        {"no trash folder", home().temp() + "/blocked/data", "no trash folder can be made"},
        {"a full disk", home().temp() + "/full",
         "its record in the trash could not be written (No space left on device)", ENOSPC}};
    // Another file system, where the system has one.
    struct stat a {
    }, b{};
    if (stat("/dev/shm", &a) == 0 && stat(root.c_str(), &b) == 0 && a.st_dev != b.st_dev) {
        char name[] = "/dev/shm/kmo-trash-XXXXXX";
        if (mkdtemp(name) != nullptr)
            cases.push_back({"another file system", name, "the trash is on another file system"});
    }
    for (const Case& c : cases) {
        setenv("XDG_DATA_HOME", c.dataHome.c_str(), 1);
        if (c.recordError != 0) jx::setWriteFaults({c.recordError, 0, 0, 0, c.dataHome + "/Trash/info"});
        const qva::PresetLibrary::TrashResult r = lib.trashPresets({preset("Kept")});
        EXPECT_EQ(r.moved, 0) << c.what;
        EXPECT_EQ(r.refused, (std::vector<std::string>{root + "/Kept.ostrelpreset"})) << c.what;
        EXPECT_EQ(r.why, c.why) << c.what;
        EXPECT_TRUE(fs::exists(root + "/Kept.ostrelpreset")) << c.what;
        EXPECT_EQ(tagsOf(preset("Kept")), (std::vector<std::string>{"Keys"})) << c.what;
        std::string error;
        bool refused = false;
        EXPECT_FALSE(lib.trashBank(bank("Pads"), error, refused)) << c.what;
        EXPECT_TRUE(refused) << c.what;
        EXPECT_EQ(error, c.why) << c.what;
        EXPECT_TRUE(fs::exists(root + "/Pads/Soft.ostrelpreset")) << c.what;
        jx::clearWriteFaults();
        EXPECT_FALSE(fs::exists(c.dataHome + "/Trash/info/Kept.ostrelpreset.trashinfo")) << c.what;
    }
    for (size_t i = 1; i < cases.size(); ++i) fs::remove_all(cases[i].dataHome);
    setenv("XDG_DATA_HOME", (home().temp() + "/data").c_str(), 1);
    // The checks of a delete still come first: the user bank is no bank
    // to trash, and that is no refusal of the Trash.
    std::string error;
    bool refused = true;
    EXPECT_FALSE(lib.trashBank(bank("User"), error, refused));
    EXPECT_FALSE(refused);
    EXPECT_EQ(error, "this bank cannot be deleted");
}

// A typed name longer than a file name takes is refused with its length;
// 200 bytes still go.
TEST_F(TrashTest, ANameTooLongForAFileIsRefusedNotCut) {
    savePresetFile("Short");
    savePresetFile("Pads/Soft");
    lib.rescan();
    std::string error;
    const std::string longName(280, 'n');
    EXPECT_LT(lib.savePreset(bank("User"), -1, longName, false, error), 0);
    EXPECT_EQ(error, "the name is too long (280 bytes, at most 200)");
    EXPECT_FALSE(lib.renamePreset(preset("Short"), longName, error));
    EXPECT_EQ(error, "the name is too long (280 bytes, at most 200)");
    EXPECT_FALSE(lib.renameBank(bank("Pads"), longName, error));
    EXPECT_EQ(error, "the name is too long (280 bytes, at most 200)");
    EXPECT_GE(lib.savePreset(bank("User"), -1, std::string(200, 'm'), false, error), 0) << error;
    EXPECT_EQ(qva::nameTooLong("  " + std::string(200, 'x') + "  "), "") << "spaces around are trimmed first";
}

// "All Presets" and "Favourites" are the bank tree's own rows: a rename
// to one is refused with the reason, and a new bank of that name (an
// imported file's) gets a number.
TEST_F(TrashTest, TheBankTreesOwnNamesAreNoBankNames) {
    savePresetFile("Pads/Soft");
    lib.rescan();
    for (const char* name : {"All Presets", "favourites", "  Favourites "}) {
        std::string error;
        EXPECT_FALSE(lib.renameBank(bank("Pads"), name, error)) << name;
        EXPECT_EQ(error, "the bank tree keeps the name " + qva::cleanFileName(name) + " for a row of its own")
            << name;
        EXPECT_GE(bank("Pads"), 0) << name;
    }
    std::string error;
    const int32_t made = lib.createBank(-1, "All Presets", error);
    ASSERT_GE(made, 0) << error;
    EXPECT_EQ(lib.data.banks[size_t(made)].id, "All Presets (2)");
}

} // namespace
} // namespace presets_test

namespace presets_test {
namespace {

class WriterTrashTest : public TrashTest {};

// With a writer a move into the Trash, a bank's rename, a bank into the
// Trash and a delete for good return before the disk has done anything:
// the lists show the library as it will be (the renamed bank's presets
// found, tagged and read under their new paths, through another scan
// too), and the writer lands them in the order handed in, the metadata
// after them.
TEST_F(WriterTrashTest, EditsOfFilesReturnAtOnceAndLandInOrder) {
    savePresetFile("Kept");
    savePresetFile("Gone");
    savePresetFile("Pads/Soft");
    savePresetFile("Keys/Piano");
    lib.rescan();
    tag(preset("Kept"), "Keys");
    tag(preset("Keys/Piano"), "Lead");
    lib.saveMetadata();
    HeldWriter held;
    lib.metadataWriter = &held.writer;

    const qva::PresetLibrary::TrashResult r = lib.trashPresets({preset("Kept")});
    EXPECT_EQ(r.moved, 1);
    std::string error;
    ASSERT_TRUE(lib.renameBank(bank("Keys"), "Ivories", error)) << error;
    bool refused = false;
    ASSERT_TRUE(lib.trashBank(bank("Pads"), error, refused)) << error;
    EXPECT_EQ(lib.deletePresets({preset("Gone")}), 1);
    for (const bool scanned : {false, true}) {
        SCOPED_TRACE(scanned ? "after another scan" : "at once");
        if (scanned) lib.rescan();
        EXPECT_LT(preset("Kept"), 0);
        EXPECT_LT(preset("Gone"), 0);
        EXPECT_LT(bank("Pads"), 0);
        EXPECT_LT(bank("Keys"), 0);
        ASSERT_GE(bank("Ivories"), 0);
        const int32_t piano = preset("Ivories/Piano");
        ASSERT_GE(piano, 0);
        EXPECT_EQ(namesIn("Ivories"), (std::vector<std::string>{"Piano"}));
        EXPECT_EQ(tagsOf(piano), (std::vector<std::string>{"Lead"}));
        std::vector<uint8_t> content;
        EXPECT_TRUE(lib.presetContent(piano, content));
        EXPECT_FALSE(content.empty());
    }
    // Nothing of it was done in the frame.
    for (const char* still :
         {"/Kept.ostrelpreset", "/Gone.ostrelpreset", "/Pads/Soft.ostrelpreset", "/Keys/Piano.ostrelpreset"})
        EXPECT_TRUE(fs::exists(root + still)) << still;
    EXPECT_EQ(lib.fileWorkWords(root + "/Kept.ostrelpreset"), "moving Kept to the trash");
    EXPECT_EQ(lib.fileWorkWords(root + "/Ivories"), "renaming the bank Keys");

    const qva::PresetLibrary::MetadataWrites w = settleWrites(lib, held);
    ASSERT_EQ(w.files.size(), 4u);
    EXPECT_TRUE(w.files[0].trashed && w.files[0].ok);
    EXPECT_EQ(w.files[0].path, root + "/Kept.ostrelpreset");
    EXPECT_TRUE(w.files[1].bank && w.files[1].ok);
    EXPECT_EQ(w.files[1].from, root + "/Keys");
    EXPECT_TRUE(w.files[2].trashed && w.files[2].bank && w.files[2].ok);
    EXPECT_TRUE(w.files[3].deleted && w.files[3].ok);
    EXPECT_FALSE(fs::exists(root + "/Kept.ostrelpreset"));
    EXPECT_FALSE(fs::exists(root + "/Gone.ostrelpreset"));
    EXPECT_FALSE(fs::exists(root + "/Keys"));
    EXPECT_TRUE(fs::exists(root + "/Ivories/Piano.ostrelpreset"));
    EXPECT_TRUE(fs::exists(trash + "/files/Pads/Soft.ostrelpreset"));
    EXPECT_TRUE(fs::exists(trash + "/files/Kept.ostrelpreset"));
    lib.metadataWriter = nullptr;
    // The metadata as the disk has it: the trashed preset's with its
    // entry, the renamed bank's under its new name.
    const std::string text = readFile(root + "/.library");
    EXPECT_NE(text.find(".trashed=" + trash + "/files/Kept.ostrelpreset\n"), std::string::npos) << text;
    restore("Kept.ostrelpreset");
    const auto next = nextStart();
    const int32_t kept = next->findUserPreset(root + "/Kept.ostrelpreset");
    const int32_t piano = next->findUserPreset(root + "/Ivories/Piano.ostrelpreset");
    ASSERT_GE(kept, 0);
    ASSERT_GE(piano, 0);
    EXPECT_EQ(next->data.presets[size_t(kept)].meta.tags.size(), 1u);
    EXPECT_EQ(next->data.presets[size_t(piano)].meta.tags.size(), 1u);
}

// A job the disk refuses when its turn comes leaves the library as the
// disk is, metadata and all, and says which file and why: the Trash
// folder became a file meanwhile, another program took the bank's new
// name.
TEST_F(WriterTrashTest, AFailedJobPutsTheLibraryBackAsTheDiskIs) {
    savePresetFile("Kept");
    savePresetFile("Keys/Piano");
    lib.rescan();
    tag(preset("Kept"), "Keys");
    tag(preset("Keys/Piano"), "Lead");
    lib.saveMetadata();
    HeldWriter held;
    lib.metadataWriter = &held.writer;
    EXPECT_EQ(lib.trashPresets({preset("Kept")}).moved, 1);
    std::string error;
    ASSERT_TRUE(lib.renameBank(bank("Keys"), "Ivories", error)) << error;
    fs::remove_all(trash + "/info");
    writeFile(trash + "/info", "in the way");
    fs::create_directories(root + "/Ivories");

    const qva::PresetLibrary::MetadataWrites w = settleWrites(lib, held);
    ASSERT_EQ(w.files.size(), 2u);
    EXPECT_FALSE(w.files[0].ok);
    EXPECT_EQ(w.files[0].why, "no trash folder can be made");
    EXPECT_FALSE(w.files[1].ok);
    EXPECT_EQ(w.files[1].why, "something of that name is there already");
    EXPECT_EQ(w.files[1].path, root + "/Ivories");
    ASSERT_GE(preset("Kept"), 0);
    EXPECT_EQ(tagsOf(preset("Kept")), (std::vector<std::string>{"Keys"}));
    ASSERT_GE(preset("Keys/Piano"), 0);
    EXPECT_EQ(tagsOf(preset("Keys/Piano")), (std::vector<std::string>{"Lead"}));
    EXPECT_TRUE(fs::exists(root + "/Keys/Piano.ostrelpreset"));
    lib.metadataWriter = nullptr;
    fs::remove(trash + "/info");
    // The next start finds the metadata where the files are.
    const auto next = nextStart();
    const int32_t piano = next->findUserPreset(root + "/Keys/Piano.ostrelpreset");
    ASSERT_GE(piano, 0);
    EXPECT_EQ(next->data.presets[size_t(piano)].meta.tags.size(), 1u);
}

// A failing disk (each fsync EIO): a new preset whose save failed and that
// goes to the Trash before its next try is gone, with nothing tried again
// and nothing reported moved that was not there.
TEST_F(WriterTrashTest, APresetWhoseSaveFailedIsGoneOnceTrashed) {
    lib.rescan();
    HeldWriter held;
    lib.metadataWriter = &held.writer;
    jx::setWriteFaults({0, EIO, 0, 0, root});
    std::string error;
    const int32_t fresh = lib.savePreset(lib.userBankIndex(), -1, "Fresh", false, error);
    ASSERT_GE(fresh, 0) << error;
    EXPECT_EQ(lib.trashPresets({fresh}).moved, 1);
    const qva::PresetLibrary::MetadataWrites w = settleWrites(lib, held);
    jx::clearWriteFaults();
    lib.metadataWriter = nullptr;
    ASSERT_EQ(w.files.size(), 2u);
    EXPECT_FALSE(w.files[0].ok);
    EXPECT_EQ(w.files[0].why, "the bytes did not reach the disk (Input/output error)");
    EXPECT_TRUE(w.files[1].trashed && w.files[1].ok);
    EXPECT_EQ(lib.failedFileWrites(), 0u);
    EXPECT_LT(preset("Fresh"), 0);
    EXPECT_FALSE(fs::exists(root + "/Fresh.ostrelpreset"));
    EXPECT_FALSE(fs::exists(trash + "/files/Fresh.ostrelpreset"));
}

} // namespace
} // namespace presets_test
namespace presets_test {
namespace {

// The folder watch's reload while the writer lands a move into the Trash
// and the metadata after it (the file put back from the Trash and trashed
// again, so the Trash entry's name comes again) finds no change of another
// program: the metadata texts this program handed in are its own.
TEST_F(WriterTrashTest, AReloadWhileTheWritesLandFindsNoChangeOfItsOwn) {
    savePresetFile("Kept");
    savePresetFile("Other");
    lib.rescan();
    tag(preset("Kept"), "Keys");
    lib.data.presets[size_t(preset("Kept"))].meta.fields["rating"] = "4";
    lib.saveMetadata();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        jx::BackgroundWriter writer;
        lib.metadataWriter = &writer;
        jx::setWriteFaults({0, 0, 30, 0, root});
        EXPECT_EQ(lib.trashPresets({preset("Kept")}).moved, 1);
        for (int taken = 0; taken < 2;) {
            if (writer.unfinished() == 0) ++taken;
            EXPECT_FALSE(lib.reloadFromDisk()) << "before the writes are taken in";
            lib.takeMetadataWrites();
            EXPECT_FALSE(lib.reloadFromDisk());
            std::this_thread::yield();
        }
        jx::clearWriteFaults();
        lib.metadataWriter = nullptr;
        EXPECT_TRUE(fs::exists(trash + "/files/Kept.ostrelpreset"));
        restore("Kept.ostrelpreset");
        EXPECT_TRUE(lib.reloadFromDisk());
        ASSERT_GE(preset("Kept"), 0);
        EXPECT_EQ(tagsOf(preset("Kept")), (std::vector<std::string>{"Keys"}));
    }
}

} // namespace
} // namespace presets_test
