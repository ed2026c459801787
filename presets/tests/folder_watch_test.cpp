#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include "base/file_system_watcher.h"
#include "base/run_loop.h"
#include "presets/preset_folder_watch.h"
#include "presets/tests/library_fixture.h"

namespace {

using namespace presets_test;

std::vector<std::string> tagsIn(const qva::PresetLibrary& library, int32_t p) {
    std::vector<std::string> out;
    if (p < 0) return out;
    for (uint16_t t : library.data.presets[size_t(p)].meta.tags) out.push_back(library.data.tagNames[t]);
    std::sort(out.begin(), out.end());
    return out;
}

void addTag(qva::PresetLibrary& library, int32_t p, const std::string& name) {
    library.data.presets[size_t(p)].meta.tags.push_back(uint16_t(library.data.tagIndex(name, true)));
}

// The library watched as its owner does: the watcher's deliveries pumped
// on this (the UI) thread, a delivered change answered with a reload.
class FolderWatchTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        qv::async::markUIThread();
    }

    // Until done holds, with a bound: a missed change fails, it does not hang.
    bool reloadUntil(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            qv::async::RunLoop::current().pump();
            if (watch.takeChange())
                lib.reloadFromDisk();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    qv::FileSystemWatcher watcher;
    qva::PresetFolderWatch watch;
};

// Another program on the same folder saves a tagged preset of its own
// while this one has its own saved and an edit not yet saved: through the
// watch this library lists both presets with every tag, keeps the unsaved
// edit, and its next save leaves all of them in the file. The folder, and
// the one above it, may be made only after the watch began.
TEST_F(FolderWatchTest, AnotherProgramsTaggedPresetReachesTheLibrary) {
    // How many folders of the path the other program makes.
    for (const int made : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(made) + " folders made later");
        fs::remove_all(made == 2 ? fs::path(root).parent_path() : fs::path(root));
        if (made == 0) fs::create_directories(root);
        lib.data.presets.clear();
        lib.rescan();
        watch.start(watcher, lib.rootFolder());
        ASSERT_TRUE(watch.isWatching());
        if (!watcher.isStarted()) GTEST_SKIP() << "no inotify here";

        fs::create_directories(root);
        const std::string mine = savePresetFile("Mine");
        lib.rescan();
        addTag(lib, lib.findUserPreset(mine), "warm");
        ASSERT_TRUE(lib.saveMetadata());
        addTag(lib, lib.findUserPreset(mine), "dark"); // not saved yet

        qva::PresetLibrary other;
        qva::configureLibrary(other);
        other.runtime = &runtime;
        other.rescan();
        const std::string theirs = savePresetFile("Bank/Theirs");
        other.rescan();
        ASSERT_GE(other.findUserPreset(theirs), 0);
        addTag(other, other.findUserPreset(theirs), "bright");
        std::string error;
        ASSERT_TRUE(other.saveMetadata(&error)) << error;

        const std::vector<std::string> mineTags{"dark", "warm"};
        const std::vector<std::string> theirTags{"bright"};
        EXPECT_TRUE(reloadUntil([&] {
            return tagsIn(lib, lib.findUserPreset(theirs)) == theirTags &&
                   tagsIn(lib, lib.findUserPreset(mine)) == mineTags;
        })) << "mine: "
            << testing::PrintToString(tagsIn(lib, lib.findUserPreset(mine)))
            << " theirs: " << testing::PrintToString(tagsIn(lib, lib.findUserPreset(theirs)));
        EXPECT_GE(lib.data.bankIndexById("Bank"), 0);

        ASSERT_TRUE(lib.saveMetadata(&error)) << error;
        other.reloadFromDisk();
        EXPECT_EQ(tagsIn(other, other.findUserPreset(mine)), mineTags);
        EXPECT_EQ(tagsIn(other, other.findUserPreset(theirs)), theirTags);
        const std::string text = readFile(root + "/.library");
        EXPECT_NE(text.find("[Mine.ostrelpreset]\ntags=warm,dark\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[Bank/Theirs.ostrelpreset]\ntags=bright\n"), std::string::npos) << text;
        watch.stop();
    }
}

// The reload a change causes writes nothing, so the program's own changes
// end in one reload and not in a loop of writes and reports; after its own
// write it reports no change, after another program's it does.
TEST_F(FolderWatchTest, AReloadWritesNothing) {
    const std::string path = savePresetFile("Mine");
    lib.refresh();
    addTag(lib, lib.findUserPreset(path), "warm");
    ASSERT_TRUE(lib.saveMetadata());
    int reports = 0;
    lib.onChanged = [&] { ++reports; };
    struct stat before {
    }, after{};
    ASSERT_EQ(stat((root + "/.library").c_str(), &before), 0);
    const std::string text = readFile(root + "/.library");
    EXPECT_FALSE(lib.reloadFromDisk());
    EXPECT_EQ(reports, 0);
    ASSERT_EQ(stat((root + "/.library").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(readFile(root + "/.library"), text);
    EXPECT_EQ(tagsIn(lib, lib.findUserPreset(path)), std::vector<std::string>{"warm"});

    qva::PresetLibrary other;
    qva::configureLibrary(other);
    other.runtime = &runtime;
    other.rescan();
    addTag(other, other.findUserPreset(path), "bright");
    ASSERT_TRUE(other.saveMetadata());
    EXPECT_TRUE(lib.reloadFromDisk());
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(tagsIn(lib, lib.findUserPreset(path)), (std::vector<std::string>{"bright", "warm"}));
}

// The preset folder moved away, moved back, removed and restored from a
// backup: the library follows each change without being asked, and the
// watch still works on the folder that came back.
TEST_F(FolderWatchTest, TheLibraryFollowsTheFolderMovedAwayAndPutBack) {
    const std::string path = savePresetFile("Mine");
    lib.rescan();
    addTag(lib, lib.findUserPreset(path), "warm");
    ASSERT_TRUE(lib.saveMetadata());
    watch.start(watcher, lib.rootFolder());
    if (!watcher.isStarted()) GTEST_SKIP() << "no inotify here";
    const auto listed = [&] { return lib.findUserPreset(path) >= 0; };
    const auto listedWithTags = [&] {
        return listed() && tagsIn(lib, lib.findUserPreset(path)) == std::vector<std::string>{"warm"};
    };
    const std::string away = root + ".moved";

    fs::rename(root, away);
    EXPECT_TRUE(reloadUntil([&] { return !listed(); })) << "the moved folder is still listed";
    fs::rename(away, root);
    EXPECT_TRUE(reloadUntil(listedWithTags)) << "the folder moved back is not listed";

    fs::copy(root, away, fs::copy_options::recursive);
    fs::remove_all(root);
    EXPECT_TRUE(reloadUntil([&] { return !listed(); })) << "the removed folder is still listed";
    fs::copy(away, root, fs::copy_options::recursive);
    EXPECT_TRUE(reloadUntil(listedWithTags)) << "the restored folder is not listed";

    // The folder that came back is watched itself.
    const std::string added = savePresetFile("Added");
    EXPECT_TRUE(reloadUntil([&] { return lib.findUserPreset(added) >= 0; }));
    watch.stop();
    fs::remove_all(away);
}

// A preset renamed by a file manager keeps its tags where the library can
// tell the new name is the same file; a new file of the same content that
// comes as another goes gets none.
TEST_F(FolderWatchTest, APresetRenamedOutsideKeepsItsMetadata) {
    const std::string path = savePresetFile("Mine"), other = savePresetFile("Other");
    lib.rescan();
    addTag(lib, lib.findUserPreset(path), "warm");
    addTag(lib, lib.findUserPreset(other), "dark");
    ASSERT_TRUE(lib.saveMetadata());
    watch.start(watcher, lib.rootFolder());
    if (!watcher.isStarted()) GTEST_SKIP() << "no inotify here";

    const std::string renamed = root + "/Renamed.ostrelpreset";
    fs::rename(path, renamed);
    // Other goes and a copy of its bytes comes under a new name: another file.
    fs::copy_file(other, root + "/Copy.ostrelpreset");
    fs::remove(other);
    ASSERT_TRUE(reloadUntil([&] {
        return lib.findUserPreset(renamed) >= 0 && lib.findUserPreset(root + "/Copy.ostrelpreset") >= 0 &&
               lib.findUserPreset(other) < 0;
    }));
    EXPECT_EQ(tagsIn(lib, lib.findUserPreset(renamed)), std::vector<std::string>{"warm"});
    EXPECT_EQ(tagsIn(lib, lib.findUserPreset(root + "/Copy.ostrelpreset")), std::vector<std::string>());
    EXPECT_EQ(lib.data.orphanMeta.count("Mine.ostrelpreset"), 0u);
    // Written under the new name at once.
    const std::string text = readFile(root + "/.library");
    EXPECT_NE(text.find("[Renamed.ostrelpreset]\ntags=warm\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Mine.ostrelpreset]"), std::string::npos) << text;
    watch.stop();
}

} // namespace
