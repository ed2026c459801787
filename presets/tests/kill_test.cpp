// Edits killed at every moment: each run of an edit is ended (in a child
// process) just before one of its changes on disk, and the next start
// must find every preset whole, under one of its names, with its tags and
// fields.
#include "presets/bank_file.h"
#include "presets/tests/library_fixture.h"

namespace {

using namespace presets_test;

// What the next start shows of a preset: "missing", or its tags and author.
std::string seenAt(const qva::PresetLibrary& next, const std::string& path) {
    const int32_t p = next.findUserPreset(path);
    if (p < 0) return "missing";
    const qva::PresetRec& rec = next.data.presets[size_t(p)];
    std::string out = "tags";
    for (uint16_t t : rec.meta.tags) out += " " + next.data.tagNames[t];
    const auto author = rec.meta.fields.find("author");
    out += "; author " + (author == rec.meta.fields.end() ? std::string("none") : author->second);
    for (const auto& [key, value] : rec.meta.fields)
        if (!key.empty() && key[0] == '.') out += "; mark " + key;
    return out;
}

class KillTest : public LibraryTest {
protected:
    // The presets (relative paths) with the tag Lead and the author Ann,
    // written to the metadata file.
    void presetsWithMetadata(const std::vector<std::string>& relatives) {
        freshFolder();
        for (const std::string& r : relatives) savePresetFile(r);
        lib.rescan();
        for (const std::string& r : relatives) {
            tag(preset(r), "Lead");
            lib.data.presets[size_t(preset(r))].meta.fields["author"] = "Ann";
        }
        ASSERT_TRUE(lib.saveMetadata());
    }
    // Each preset is found under exactly one of its two names, with its
    // metadata, and no section is left for a file that is not there.
    void eachUnderOneName(const std::vector<std::pair<std::string, std::string>>& names) {
        const auto next = nextStart();
        for (const auto& [before, after] : names) {
            const std::string a = root + "/" + before + ".ostrelpreset",
                              b = root + "/" + after + ".ostrelpreset";
            EXPECT_NE(fs::exists(a), fs::exists(b)) << before << " / " << after;
            const std::string& there = fs::exists(a) ? a : b;
            EXPECT_EQ(seenAt(*next, there), "tags Lead; author Ann") << there;
        }
        for (const auto& [key, meta] : next->data.orphanMeta)
            ADD_FAILURE() << "a section without a file: " << key;
        EXPECT_EQ(temporariesUnder(root), std::vector<std::string>());
    }
};

TEST_F(KillTest, ARenameKilledAtAnyMomentKeepsTheMetadata) {
    killAtEveryStep([&] { presetsWithMetadata({"Pads/Cold"}); },
                    [&] {
                        std::string error;
                        lib.renamePreset(preset("Pads/Cold"), "Ice", error);
                    },
                    [&](int) {
                        eachUnderOneName({{"Pads/Cold", "Pads/Ice"}});
                    });
}

TEST_F(KillTest, ABankRenameKilledAtAnyMomentKeepsEveryPresetsMetadata) {
    killAtEveryStep(
        [&] {
            presetsWithMetadata({"Pads/A", "Pads/Soft/B"});
        },
        [&] {
            std::string error;
            lib.renameBank(bank("Pads"), "Fields", error);
        },
        [&](int) {
            // The folder moves at once: both presets stand on one side.
            eachUnderOneName({{"Pads/A", "Fields/A"}, {"Pads/Soft/B", "Fields/Soft/B"}});
        });
}

TEST_F(KillTest, ACutAndPasteKilledAtAnyMomentKeepsTheMetadata) {
    killAtEveryStep(
        [&] {
            presetsWithMetadata({"Pads/A", "Pads/B"});
            fs::create_directories(root + "/Other");
            lib.rescan();
        },
        [&] {
            std::vector<int32_t> out;
            std::string error;
            lib.transferPresets(out, {preset("Pads/A"), preset("Pads/B")}, nullptr, bank("Other"), -1, true,
                                false, error);
        },
        [&](int) {
            eachUnderOneName({{"Pads/A", "Other/A"}, {"Pads/B", "Other/B"}});
        });
}

// A copy killed on the way leaves the copy with its metadata or no copy.
TEST_F(KillTest, ACopyKilledAtAnyMomentLeavesNoCopyWithoutItsMetadata) {
    killAtEveryStep(
        [&] {
            presetsWithMetadata({"Pads/A"});
            fs::create_directories(root + "/Other");
            lib.rescan();
        },
        [&] {
            std::vector<int32_t> out;
            std::string error;
            lib.transferPresets(out, {preset("Pads/A")}, nullptr, bank("Other"), -1, false, false, error);
        },
        [&](int) {
            const auto next = nextStart();
            EXPECT_EQ(seenAt(*next, root + "/Pads/A.ostrelpreset"), "tags Lead; author Ann");
            const std::string copy = seenAt(*next, root + "/Other/A.ostrelpreset");
            EXPECT_TRUE(copy == "missing" || copy == "tags Lead; author Ann") << copy;
            EXPECT_TRUE(next->data.orphanMeta.empty());
            EXPECT_EQ(temporariesUnder(root), std::vector<std::string>());
        });
}

// An import killed on the way leaves each preset whole with its tags, or
// absent: never an empty file at a preset's name.
TEST_F(KillTest, AnImportKilledAtAnyMomentLeavesWholePresetsWithTheirTags) {
    const std::string file = root + "/../Strings.ostrelbank";
    presetsWithMetadata({"Pads/A", "Pads/B", "Pads/C"});
    std::string error;
    ASSERT_TRUE(lib.writeBankFile(bank("Pads"), file, error)) << error;
    const std::string content = readFile(root + "/Pads/A.ostrelpreset");
    ASSERT_FALSE(content.empty());
    killAtEveryStep([&] { presetsWithMetadata({}); },
                    [&] {
                        std::string why;
                        lib.importFile(file, why);
                    },
                    [&](int) {
                        const auto next = nextStart();
                        for (const char* name : {"A", "B", "C"}) {
                            const std::string path = root + "/Strings/" + name + ".ostrelpreset";
                            const std::string seen = seenAt(*next, path);
                            if (seen == "missing") continue;
                            EXPECT_EQ(readFile(path), content) << path;
                            EXPECT_EQ(seen, "tags Lead; author Ann") << path;
                        }
                        for (const auto& [key, meta] : next->data.orphanMeta)
                            ADD_FAILURE() << "a section without a file: " << key;
                        // What the killed import left under temporary names went at the start.
                        EXPECT_EQ(temporariesUnder(root), std::vector<std::string>());
                    });
}

// At the start the temporary files of writes whose process is gone go,
// in the preset folder, its banks and the folder above; nothing else does.
TEST_F(KillTest, TheStartRemovesTheTemporaryFilesOfGoneWritersOnly) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string gone = std::to_string(child), self = std::to_string(::getpid());
    const std::string data = root + "/..";
    const std::vector<std::pair<std::string, bool>> files = {
        {root + "/A.ostrelpreset.tmp" + gone + "-0", true},
        {root + "/.library.tmp" + gone + "-3", true},
        {root + "/.savedialog.tmp" + gone + "-1", true},
        {root + "/Pads/Deep/B.ostrelpreset.tmp" + gone + "-1.tmp" + gone + "-2", true},
        {root + "/Big.ostrelbank.tmp" + gone + "-7", true},
        {data + "/state.qva.tmp" + gone + "-0", true},
        {data + "/audio.qva.tmp" + gone + "-0", true},
        {root + "/C.ostrelpreset.tmp" + self + "-0", false}, // being written now
        {root + "/D.ostrelpreset.tmp1-0", false},            // its writer runs
        {root + "/notes.txt.tmp" + gone + "-0", false},      // no file of ours
        {data + "/other.conf.tmp" + gone + "-0", false},
        {root + "/E.ostrelpreset", false},
    };
    for (const auto& [path, goes] : files) writeFile(path, "x");
    EXPECT_EQ(nextStart()->removeLeftTemporaries(), 0u); // the start removed them already
    for (const auto& [path, goes] : files) EXPECT_EQ(fs::exists(path), !goes) << path;
}

// A killed export's temporary file goes at the next export into its folder.
TEST_F(KillTest, AnExportRemovesWhatAKilledExportLeftBesideIt) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string out = root + "/../../exports";
    const std::string left = out + "/Big.ostrelbank.tmp" + std::to_string(child) + "-0";
    writeFile(left, "half");
    writeFile(out + "/notes.txt.tmp" + std::to_string(child) + "-0", "x");
    fs::create_directories(root + "/Pads");
    lib.rescan();
    std::string error;
    ASSERT_TRUE(lib.writeBankFile(bank("Pads"), out + "/Pads.ostrelbank", error)) << error;
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(out + "/notes.txt.tmp" + std::to_string(child) + "-0"));
}

} // namespace
