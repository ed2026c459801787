// Symbolic links in and around the preset folder: the preset folder itself
// may be a link (the scans follow it as every write does), links inside it
// are never followed, never written through and removed themselves.

#include <algorithm>

#include "presets/preset_bank.h"
#include "presets/preset_files.h"
#include "presets/tests/library_fixture.h"

namespace {

using namespace presets_test;

// The tests plant links that lead from the preset folder into outside, then read the files there
// back. outside is a sibling of root, so a scan or delete that starts at root reaches it only by
// following a link.
class PresetLinksTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        outside = fs::path(root).parent_path().string() + "/outside";
        fs::create_directories(outside + "/Folder");
        writeFile(outside + "/Folder/Deep.ostrelpreset", "deep");
        writeFile(outside + "/File.ostrelpreset", "outside bytes");
    }
    std::string state() {
        std::vector<uint8_t> blob(runtime.stateSize());
        blob.resize(runtime.writeState(blob.data(), blob.size()));
        return std::string(blob.begin(), blob.end());
    }
    std::string outside;
};

TEST_F(PresetLinksTest, ALinkedPresetFolderIsScannedWhereItsSavesGo) {
    const std::string real = fs::path(root).parent_path().string() + "/real";
    // root has to go first, because a link cannot be made under a name that is taken. From here on
    // a path below root leads into real.
    fs::remove_all(root);
    fs::create_directories(real + "/Pads");
    fs::create_directory_symlink(real, root);
    savePresetFile("A");
    savePresetFile("Pads/B");
    // Links inside the tree are not followed into folders.
    fs::create_directory_symlink(outside + "/Folder", real + "/Linked");
    fs::create_directory_symlink(outside + "/Folder", real + "/Pads/Linked");
    // The name ends like a preset's, so it is the missing target that has to keep this entry out
    // of the User list.
    fs::create_symlink(real + "/missing", real + "/Dangling.ostrelpreset");
    lib.rescan();
    EXPECT_EQ(namesIn("User"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(namesIn("Pads"), (std::vector<std::string>{"B"}));
    EXPECT_LT(bank("Linked"), 0);
    EXPECT_LT(bank("Pads/Linked"), 0);

    std::string error;
    const int32_t saved = lib.savePreset(bank("User"), -1, "Saved", false, error);
    ASSERT_GE(saved, 0) << error;
    EXPECT_TRUE(fs::exists(real + "/Saved.ostrelpreset"));
    EXPECT_EQ(namesIn("User"), (std::vector<std::string>{"A", "Saved"}));

    // The preset menu's list agrees with the library.
    qva::PresetBank menu;
    menu.presetExtension = ".ostrelpreset";
    menu.maxFolderDepth = 6;
    menu.runtime = &runtime;
    menu.scanUserPresets();
    std::vector<std::string> libraryPaths;
    // Factory programs have a program number of 0 or more and are skipped, since the menu's
    // userPresetPaths holds files.
    for (const qva::PresetRec& p : lib.data.presets)
        if (p.program < 0) libraryPaths.push_back(p.path);
    std::vector<std::string> menuPaths = menu.userPresetPaths;
    std::sort(libraryPaths.begin(), libraryPaths.end());
    std::sort(menuPaths.begin(), menuPaths.end());
    EXPECT_EQ(menuPaths, libraryPaths);
    // The three are A, Pads/B and Saved. The count rules out two lists that agree because both are
    // empty, or because both took in Deep through the folder links.
    EXPECT_EQ(menuPaths.size(), 3u);
}

TEST_F(PresetLinksTest, AReplaceNeverWritesThroughALink) {
    fs::create_directories(root + "/Pads");
    fs::create_symlink(outside + "/File.ostrelpreset", root + "/Pads/Ext.ostrelpreset");
    fs::create_symlink(outside + "/library.txt", root + "/.library");
    writeFile(outside + "/library.txt", "kept");
    lib.rescan();
    // A link to a file is listed as a preset under the link's own name, unlike a link to a folder,
    // which makes no bank.
    ASSERT_EQ(namesIn("Pads"), (std::vector<std::string>{"Ext"}));
    std::string error;
    const int32_t saved = lib.savePreset(bank("Pads"), -1, "Ext", true, error);
    ASSERT_GE(saved, 0) << error;
    // Unchanged bytes outside and a plain file under the old name belong together: the save must
    // put a new file in the link's place. Opening the name for writing would follow the link and
    // change the target.
    EXPECT_EQ(readFile(outside + "/File.ostrelpreset"), "outside bytes");
    EXPECT_FALSE(fs::is_symlink(root + "/Pads/Ext.ostrelpreset"));
    EXPECT_EQ(readFile(root + "/Pads/Ext.ostrelpreset"), state());
    // The metadata file as well: the link is replaced, its target kept.
    EXPECT_EQ(readFile(outside + "/library.txt"), "kept");
    EXPECT_FALSE(fs::is_symlink(root + "/.library"));
    // Nothing of the write is left beside the file.
    EXPECT_EQ(filesIn(root + "/Pads"), (std::vector<std::string>{"Ext.ostrelpreset"}));
}

TEST_F(PresetLinksTest, DeletingABankRemovesItsLinksNotWhatTheyPointTo) {
    savePresetFile("Doomed/P");
    fs::create_directories(root + "/Doomed/Sub");
    fs::create_directory_symlink(outside + "/Folder", root + "/Doomed/ToFolder");
    fs::create_directory_symlink(outside + "/Folder", root + "/Doomed/Sub/ToFolder");
    fs::create_symlink(outside + "/File.ostrelpreset", root + "/Doomed/ToFile.ostrelpreset");
    fs::create_symlink(root + "/nowhere", root + "/Doomed/Dangling");
    lib.rescan();
    std::string error;
    EXPECT_TRUE(lib.deleteBank(bank("Doomed"), error)) << error;
    EXPECT_EQ(error, "");
    // symlink_status looks at the name itself. Plain exists follows links and reports a dangling
    // one as absent, so it could hide a leftover link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/Doomed")));
    EXPECT_LT(bank("Doomed"), 0);
    EXPECT_EQ(readFile(outside + "/Folder/Deep.ostrelpreset"), "deep");
    EXPECT_EQ(readFile(outside + "/File.ostrelpreset"), "outside bytes");

    // What stays is reported, by the tree's walk and by the bank delete.
    fs::create_directories(root + "/Kept/.git");
    fs::create_directory_symlink(outside + "/Folder", root + "/Kept/ToFolder");
    lib.rescan();
    std::vector<std::string> left;
    // The walk goes on past what it keeps: the link is gone although the result is false. The list
    // names .git alone, not the Kept folder that has to stay around it, so the bank delete below
    // still finds the bank and fails on the same entry.
    EXPECT_FALSE(qva::removeFolderTree(root + "/Kept", &left));
    EXPECT_EQ(left, (std::vector<std::string>{root + "/Kept/.git"}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/Kept/ToFolder")));
    EXPECT_FALSE(lib.deleteBank(bank("Kept"), error));
    EXPECT_EQ(error, "some files could not be deleted");
}

} // namespace
