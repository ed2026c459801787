#include <algorithm>
#include <chrono>
#include <thread>

#include "base/file_system_watcher.h"
#include "base/run_loop.h"
#include "editor_shell/preset_manager.h"
#include "editor_shell/tests/editor_root_fixture.h"

namespace qv::test {
namespace {

class FolderWatchEditorTest : public EditorRootTest {
protected:
    void SetUp() override {
        EditorRootTest::SetUp();
        if (IsSkipped()) return;
        async::markUIThread();
        folderWatcher = &watcher;
        buildEditor({0, 0, 3018, 600}, {0, 0, 3018, 64});
    }
    void TearDown() override {
        EditorRootTest::TearDown();
        folderWatcher = nullptr;
    }
    // The editor's frames, the watcher's deliveries pumped between them,
    // until done holds; false when it does not within the bound.
    template <class Done> bool framesUntil(const Done& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            async::RunLoop::current().pump();
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::vector<std::string> tagsOf(const std::string& path) const {
        std::vector<std::string> out;
        const int32_t p = editor->library.findUserPreset(path);
        if (p < 0) return out;
        const qva::LibraryData& data = editor->library.data;
        for (uint16_t t : data.presets[size_t(p)].meta.tags) out.push_back(data.tagNames[t]);
        return out;
    }

    // The body of the tests of another program's tagged preset.
    void seesAnotherProgramsTaggedPreset() {
        ASSERT_TRUE(editor->folderWatch.isWatching());
        qva::PresetLibrary other;
        qva::configureLibrary(other);
        other.runtime = &home.runtime;
        const std::vector<std::string>& paths = editor->presetBank.userPresetPaths;
        PresetManager& m = *editor->presetManager;
        const auto shown = [&](const std::string& path) {
            const int32_t here = editor->library.findUserPreset(path);
            return std::find(paths.begin(), paths.end(), path) != paths.end() &&
                   std::any_of(m.rows.begin(), m.rows.end(),
                               [&](const PresetRow& r) { return r.preset == here; });
        };
        const std::string zebra = home.savePresetFile("Zebra");
        ASSERT_TRUE(framesUntil([&] { return shown(zebra); }));
        for (size_t r = 0; r < m.rows.size(); ++r)
            if (m.rows[r].preset == editor->library.findUserPreset(zebra))
                m.presetList.selectItemWithAction(m.presetSource.childAt(int32_t(r), m.presetList.rootItem()),
                                                  SelectActionReplace, SelectReason::Unknown);

        other.rescan();
        const std::string theirs = home.savePresetFile("Theirs");
        other.rescan();
        const int32_t p = other.findUserPreset(theirs);
        ASSERT_GE(p, 0);
        other.data.presets[size_t(p)].meta.tags.push_back(uint16_t(other.data.tagIndex("bright", true)));
        std::string error;
        ASSERT_TRUE(other.saveMetadata(&error)) << error;

        EXPECT_TRUE(framesUntil(
            [&] { return shown(theirs) && tagsOf(theirs) == std::vector<std::string>{"bright"}; }));
        std::vector<int32_t> selected;
        m.selectedPresets(selected);
        EXPECT_EQ(selected, std::vector<int32_t>{editor->library.findUserPreset(zebra)});
    }

    FileSystemWatcher watcher;
};

// Another program on the same preset folder saves a preset, then a tagged
// one that sorts before it: without a rescan asked for, the strip's list,
// the manager's rows and the library show both and the tag, and the
// manager's selection stays on the preset it had selected.
TEST_F(FolderWatchEditorTest, AnotherProgramsTaggedPresetShowsInTheStripAndTheManager) {
    if (!watcher.isStarted()) GTEST_SKIP() << "no inotify here";
    seesAnotherProgramsTaggedPreset();
}

// The same with the reload's check of the disk a file a frame.
TEST_F(FolderWatchEditorTest, AnotherProgramsTaggedPresetShowsWithTheDiskCheckedAFileAFrame) {
    if (!watcher.isStarted()) GTEST_SKIP() << "no inotify here";
    editor->library.diskCheckPart = 1;
    seesAnotherProgramsTaggedPreset();
}

} // namespace
// The preset folder moved away while the editor runs: the manager says it
// went and lists nothing of it, and says so again when it is back.
TEST_F(FolderWatchEditorTest, TheManagerSaysWhenThePresetFolderGoesAndComesBack) {
    if (!watcher.isStarted()) GTEST_SKIP() << "no inotify here";
    const std::string path = home.savePresetFile("Mine");
    home.savePresetFile("Pads/Warm"); // a bank before User: its index moves as the folder goes
    ASSERT_TRUE(framesUntil([&] { return editor->library.findUserPreset(path) >= 0; }));
    PresetManager& m = *editor->presetManager;
    editor->togglePresetManager();
    m.currentBank = editor->library.userBankIndex();
    m.refreshFromLibrary();
    const auto listed = [&] {
        for (const PresetRow& r : m.rows)
            if (r.preset >= 0 && editor->library.data.presets[size_t(r.preset)].path == path) return true;
        return false;
    };
    ASSERT_TRUE(framesUntil(listed));
    const std::string away = home.root + ".moved";
    presets_test::fs::rename(home.root, away);
    ASSERT_TRUE(framesUntil([&] { return editor->library.findUserPreset(path) < 0; }));
    EXPECT_EQ(m.statusText(),
              "the preset folder " + home.root +
                  " is gone (moved or removed): its presets are listed again when it is back");
    presets_test::fs::rename(away, home.root);
    ASSERT_TRUE(framesUntil([&] { return editor->library.findUserPreset(path) >= 0; }));
    EXPECT_EQ(m.statusText(), "the preset folder " + home.root + " is back");
    EXPECT_EQ(m.currentBank, editor->library.userBankIndex()) << "the manager shows another bank";
    EXPECT_TRUE(listed()) << "the manager does not list the presets that came back";
}

} // namespace qv::test
