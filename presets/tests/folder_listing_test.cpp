// The folder listings the scans keep between them: a folder that did not
// change is not read again, and every change made in it (a file made,
// removed or renamed, a folder made) is listed at the next scan.
#include <chrono>
#include <functional>

#include "presets/preset_files.h"
#include "presets/tests/library_fixture.h"

namespace {

using namespace presets_test;

class FolderListingTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        qva::setListingSettleNanos(0);
    }
    void TearDown() override {
        qva::setListingSettleNanos(-1);
        qva::forgetFolderListings();
    }
    std::vector<std::string> names(const std::string& folder) {
        std::vector<std::string> out;
        for (const std::string& p : qva::listPresetFiles(folder, ".ostrelpreset"))
            out.push_back(qva::fileNameOf(p));
        return out;
    }
};

TEST_F(FolderListingTest, AFolderIsReadAgainOnlyWhenItChanged) {
    const std::string pads = root + "/Pads";
    savePresetFile("Pads/One");
    savePresetFile("Pads/Two");
    EXPECT_EQ(names(pads), (std::vector<std::string>{"One.ostrelpreset", "Two.ostrelpreset"}));
    const uint64_t read = qva::folderListingsRead();
    EXPECT_EQ(names(pads).size(), 2u);
    EXPECT_TRUE(qva::listSubfolders(pads).empty());
    EXPECT_EQ(qva::folderListingsRead(), read) << "an unchanged folder is not read again";

    struct Change {
        const char* what;
        std::function<void()> make;
        std::vector<std::string> listed;
    };
    const std::vector<Change> changes = {
        {"a file made",
         [&] { savePresetFile("Pads/Three"); },
         {"One.ostrelpreset", "Three.ostrelpreset", "Two.ostrelpreset"}},
        {"a file removed",
         [&] { fs::remove(pads + "/Two.ostrelpreset"); },
         {"One.ostrelpreset", "Three.ostrelpreset"}},
        {"a file renamed",
         [&] { fs::rename(pads + "/One.ostrelpreset", pads + "/Zero.ostrelpreset"); },
         {"Three.ostrelpreset", "Zero.ostrelpreset"}},
        {"a folder made",
         [&] { fs::create_directory(pads + "/Soft"); },
         {"Three.ostrelpreset", "Zero.ostrelpreset"}},
    };
    for (const Change& c : changes) {
        waitForTheFileClockToPass(pads);
        c.make();
        EXPECT_EQ(names(pads), c.listed) << c.what;
    }
    EXPECT_EQ(qva::listSubfolders(pads), std::vector<std::string>{pads + "/Soft"});
}

// A folder that changed within the settling time is read at every scan:
// a change in the same tick of the clock would not move its times.
TEST_F(FolderListingTest, AFolderThatJustChangedIsReadEveryTime) {
    qva::setListingSettleNanos(int64_t(3600) * 1000000000);
    savePresetFile("Keys/One");
    names(root + "/Keys");
    const uint64_t read = qva::folderListingsRead();
    names(root + "/Keys");
    EXPECT_EQ(qva::folderListingsRead(), read + 1);
}

// By default a folder whose times have nanoseconds is kept once they are
// 50 ms old.
TEST_F(FolderListingTest, ByDefaultAFolderIsKeptOnceItsTimesAreAMomentOld) {
    qva::setListingSettleNanos(-1);
    savePresetFile("Keys/One");
    const std::string keys = root + "/Keys";
    const auto age = [&] { return fs::file_time_type::clock::now() - fs::last_write_time(keys); };
    while (age() < std::chrono::milliseconds(60)) sched_yield();
    names(keys);
    const uint64_t read = qva::folderListingsRead();
    EXPECT_EQ(names(keys), std::vector<std::string>{"One.ostrelpreset"});
    EXPECT_EQ(qva::folderListingsRead(), read);
}

// A second scan of a library that did not change reads no folder.
TEST_F(FolderListingTest, ARescanOfAnUnchangedLibraryReadsNoFolder) {
    for (int i = 0; i < 3; ++i) savePresetFile("Bank " + std::to_string(i) + "/Preset");
    lib.rescan();
    const uint64_t read = qva::folderListingsRead();
    lib.rescan();
    EXPECT_EQ(qva::folderListingsRead(), read);
    EXPECT_EQ(lib.data.banks[size_t(bank("Bank 2"))].presets.size(), 1u);
}

} // namespace
