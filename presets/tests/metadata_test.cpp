#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/platform_file_system.h"
#include "presets/tests/library_fixture.h"

namespace {

using namespace presets_test;

constexpr const char* kFresh =
    "# preset metadata: tags and fields, by the preset's path under the preset folder\n"
    "tags=Bass,Brass,Keys,Lead,Organ,Pad,Strings,Winds,FX\n";

TEST_F(LibraryTest, AFreshSaveWritesTheHeaderAndVocabularyOnly) {
    savePresetFile("Pads/Warm");
    lib.refresh();
    EXPECT_EQ(readFile(root + "/.library"), kFresh);
}

TEST_F(LibraryTest, MetadataRoundTripsEscapesAndDefaults) {
    savePresetFile("Pads/Warm");
    lib.programMeta = [](uint32_t i, std::vector<std::string>& tags,
                         std::map<std::string, std::string>& fields) {
        if (i == 1) tags = {"Winds"}, fields["author"] = "Factory";
    };
    lib.rescan();
    const int32_t warm = preset("Pads/Warm");
    tag(warm, "Pad");
    lib.data.presets[size_t(warm)].meta.fields["comment"] = "two\nlines \\ here";
    lib.data.presets[1].meta.fields.erase("author"); // a cleared default
    lib.saveMetadata();
    const std::string text = readFile(root + "/.library");
    EXPECT_NE(text.find("[Pads/Warm.ostrelpreset]\ntags=Pad\ncomment=two\\nlines \\\\ here\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[factory:Factory/01 Clarinet (Кларнет)]\nauthor=\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Init"), std::string::npos); // defaults-equal: no section

    qva::PresetLibrary again;
    qva::configureLibrary(again);
    again.programMeta = lib.programMeta;
    again.runtime = &runtime;
    again.rescan();
    const int32_t w = again.findUserPreset(root + "/Pads/Warm.ostrelpreset");
    EXPECT_EQ(again.data.presets[size_t(w)].meta.fields.at("comment"), "two\nlines \\ here");
    EXPECT_EQ(again.data.presets[1].meta.fields.at("author"), "");
}

TEST_F(LibraryTest, ReadingTagsKeysAndLineEnds) {
    savePresetFile("Odd]Name");
    writeFile(root + "/.library",
              "tags=Bass,Pad\r\n[Odd]Name.ostrelpreset]\r\ntags= Bass ,, pad \r\nAuthor=Me\r\njunk line\r\n"
              "[Lost/Gone.ostrelpreset]\nrating=4\n");
    lib.rescan();
    const int32_t p = preset("Odd]Name");
    EXPECT_EQ(tagsOf(p), (std::vector<std::string>{"Bass", "Pad"}));
    EXPECT_EQ(lib.data.presets[size_t(p)].meta.fields.at("Author"), "Me");
    EXPECT_EQ(lib.data.presets[size_t(p)].meta.fields.count("author"), 0u);
    // The orphan survives a rescan and is written back unchanged.
    lib.rescan();
    lib.saveMetadata();
    const std::string text = readFile(root + "/.library");
    EXPECT_NE(text.find("[Lost/Gone.ostrelpreset]\nrating=4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Odd]Name.ostrelpreset]\ntags=Bass,Pad\nAuthor=Me\n"), std::string::npos) << text;
}

bool failRead(const std::string&, std::vector<uint8_t>&) {
    return false;
}

TEST_F(LibraryTest, AnUnreadableMetadataFileIsNeverWrittenOver) {
    savePresetFile("Pads/Warm");
    const std::string kept = std::string(kFresh) + "[Pads/Warm.ostrelpreset]\ntags=Pad\n";
    writeFile(root + "/.library", kept);
    qva::FileAccess broken = qva::virtualFileAccess();
    broken.readWhole = failRead;
    qva::setFileAccess(&broken);
    testing::internal::CaptureStderr();
    lib.rescan();
    EXPECT_TRUE(lib.metadataBlocked());
    lib.refresh();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "the preset metadata file could not be read; it is left as it is"),
              std::string::npos);
    qva::setFileAccess(nullptr);
    EXPECT_EQ(readFile(root + "/.library"), kept);
    // Once it reads again the library takes it in and writes as before.
    lib.refresh();
    EXPECT_FALSE(lib.metadataBlocked());
    EXPECT_EQ(tagsOf(preset("Pads/Warm")), (std::vector<std::string>{"Pad"}));
}

// A metadata file beyond the reader's caps (bytes, or presets named) is
// left as it is with a message, like one that cannot be read: the library
// opens without its marks and never writes over it.
TEST_F(LibraryTest, AMetadataFileBeyondTheCapsIsLeftAsItIs) {
    savePresetFile("Pads/Warm");
    std::string big = std::string(kFresh) + "[Pads/Warm.ostrelpreset]\ntags=Pad\ncomment=";
    big.resize(qva::PresetLibrary::kMaxMetadataBytes + 1, 'c');
    std::string many = kFresh;
    for (size_t i = 0; i <= qva::PresetLibrary::kMaxMetadataSections; ++i)
        many += "[k" + std::to_string(i) + "]\na=1\n";
    const std::pair<std::string, std::string> cases[] = {
        {big, "is larger than 4 MiB"},
        {many, "holds more than 50000 presets"},
    };
    for (const auto& [text, why] : cases) {
        qva::PresetLibrary fresh;
        qva::configureLibrary(fresh);
        fresh.runtime = &runtime;
        writeFile(root + "/.library", text);
        testing::internal::CaptureStderr();
        fresh.rescan();
        fresh.refresh();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("the preset metadata file " + why +
                                                              "; it is left as it is"),
                  std::string::npos)
            << why;
        EXPECT_TRUE(fresh.metadataBlocked()) << why;
        EXPECT_EQ(readFile(root + "/.library"), text) << why;
    }
}

bool failWrite(const std::string&, const uint8_t*, size_t, std::string*) {
    return false;
}

// A full or failing disk: the write fails and says which file and the
// system's reason; the edit stays in memory, through a rescan, and the
// next write that works takes it along.
TEST_F(LibraryTest, AFailedMetadataWriteIsReportedWithItsReasonAndTheEditKept) {
    savePresetFile("Pads/Warm");
    lib.rescan();
    ASSERT_TRUE(lib.saveMetadata());
    const std::string before = readFile(root + "/.library");
    const std::string comment(70 * 1024, 'c');
    lib.data.presets[size_t(preset("Pads/Warm"))].meta.fields["comment"] = comment;
    const std::pair<jx::WriteFaults, std::string> disks[] = {
        {{ENOSPC, 0, 0, 0, root}, "writing failed (No space left on device)"},
        {{0, EIO, 0, 0, root}, "the bytes did not reach the disk (Input/output error)"},
    };
    std::string error;
    for (const auto& [faults, reason] : disks) {
        jx::setWriteFaults(faults);
        EXPECT_FALSE(lib.saveMetadata(&error));
        EXPECT_EQ(error, "could not write " + root + "/.library: " + reason);
        EXPECT_TRUE(lib.metadataUnsaved());
    }
    lib.rescan();
    jx::clearWriteFaults();
    EXPECT_EQ(readFile(root + "/.library"), before);
    EXPECT_EQ(lib.data.presets[size_t(preset("Pads/Warm"))].meta.fields.at("comment"), comment);
    EXPECT_TRUE(lib.saveMetadata(&error));
    EXPECT_FALSE(lib.metadataUnsaved());
    EXPECT_NE(readFile(root + "/.library").find("comment=" + comment), std::string::npos);
}

} // namespace

namespace {

std::vector<std::string> tagsIn(const qva::PresetLibrary& library, int32_t p) {
    std::vector<std::string> out;
    if (p < 0) return out;
    for (uint16_t t : library.data.presets[size_t(p)].meta.tags) out.push_back(library.data.tagNames[t]);
    return out;
}

} // namespace

// Two programs on one configuration folder: each tags a preset of its own
// and saves, and neither save drops the other's tag; after a rescan (the
// folder watcher's) each lists both presets with both tags.
TEST_F(LibraryTest, TwoProgramsOnOneFolderKeepEachOthersTags) {
    qva::PresetLibrary other;
    qva::configureLibrary(other);
    other.runtime = &runtime;
    lib.refresh();
    other.refresh();
    const std::string a = savePresetFile("Mine"), b = savePresetFile("Theirs");
    lib.refresh();
    other.refresh();
    const int32_t mineHere = preset("Mine");
    ASSERT_GE(mineHere, 0);
    tag(mineHere, "warm");
    ASSERT_TRUE(lib.saveMetadata());
    const int32_t theirsThere = other.findUserPreset(b);
    ASSERT_GE(theirsThere, 0);
    other.data.presets[size_t(theirsThere)].meta.tags.push_back(
        uint16_t(other.data.tagIndex("bright", true)));
    std::string error;
    ASSERT_TRUE(other.saveMetadata(&error)) << error;
    ASSERT_TRUE(lib.saveMetadata(&error)) << error;

    const std::string text = readFile(root + "/.library");
    EXPECT_NE(text.find("[Mine.ostrelpreset]\ntags=warm\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Theirs.ostrelpreset]\ntags=bright\n"), std::string::npos) << text;
    for (qva::PresetLibrary* library : {&lib, &other}) {
        library->refresh();
        EXPECT_EQ(tagsIn(*library, library->findUserPreset(a)), std::vector<std::string>{"warm"});
        EXPECT_EQ(tagsIn(*library, library->findUserPreset(b)), std::vector<std::string>{"bright"});
    }
    // A tag taken off in one program goes from the file, and stays gone
    // when the other saves.
    lib.data.presets[size_t(preset("Mine"))].meta.tags.clear();
    ASSERT_TRUE(lib.saveMetadata());
    ASSERT_TRUE(other.saveMetadata());
    EXPECT_EQ(readFile(root + "/.library").find("[Mine.ostrelpreset]"), std::string::npos);
    EXPECT_TRUE(tagsIn(other, other.findUserPreset(a)).empty());
}

// A peer that holds the metadata lock makes a save fail, in bounded time
// and saying why, with the edit kept for a later save.
TEST_F(LibraryTest, AMetadataLockHeldByAnotherProgramFailsTheSave) {
    lib.refresh();
    const int peer = open((root + "/.library.lock").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(flock(peer, LOCK_EX), 0);
    std::string error;
    EXPECT_FALSE(lib.saveMetadata(&error));
    EXPECT_NE(error.find("another program holds its lock"), std::string::npos) << error;
    EXPECT_TRUE(lib.metadataUnsaved());
    close(peer);
    EXPECT_TRUE(lib.saveMetadata(&error)) << error;
    EXPECT_FALSE(lib.metadataUnsaved());
}
