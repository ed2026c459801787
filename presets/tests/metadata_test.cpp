#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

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

namespace {

using namespace presets_test;

int32_t factoryPreset(const qva::PresetLibrary& library, const std::string& name) {
    const int32_t b = library.data.bankIndexById("Factory");
    if (b < 0) return -1;
    for (int32_t p : library.data.banks[size_t(b)].presets)
        if (library.data.presets[size_t(p)].name == name) return p;
    return -1;
}

// A new HOME has no presets folder yet: the first tag makes it, as any
// write into it would, and the tag is there for the next start.
TEST_F(LibraryTest, TheFirstTagOnANewHomeMakesTheFolderAndIsKept) {
    fs::remove_all(home().temp() + "/config");
    lib.rescan();
    const int32_t init = factoryPreset(lib, "Init");
    ASSERT_GE(init, 0);
    tag(init, "Lead");
    std::string error;
    ASSERT_TRUE(lib.saveMetadata(&error)) << error;
    EXPECT_FALSE(lib.metadataUnsaved());
    qva::PresetLibrary next;
    qva::configureLibrary(next);
    next.runtime = &runtime;
    next.rescan();
    const int32_t again = factoryPreset(next, "Init");
    ASSERT_GE(again, 0);
    std::vector<std::string> tags;
    for (uint16_t t : next.data.presets[size_t(again)].meta.tags) tags.push_back(next.data.tagNames[t]);
    EXPECT_EQ(tags, std::vector<std::string>{"Lead"});
}

// A place that cannot take the metadata file: the save fails with the
// part of the path that stops it, never as a peer's lock.
TEST_F(LibraryTest, AMetadataSaveThatCannotMakeItsPlaceSaysWhy) {
    const std::string config = home().temp() + "/config";
    const std::string program = config + "/KM-Ostrel";
    const std::string path = root + "/.library";
    struct Case {
        const char* what;
        bool presetsFolder; // made before the fault
        std::function<void()> make;
        std::string why;
    };
    const Case cases[] = {
        {"the program's folder a link to nothing", false,
         [&] { fs::create_directory_symlink(home().temp() + "/gone", program); },
         program + " is a link to a place that is not there"},
        {"a file where the presets folder goes", false, [&] { writeFile(root, "x"); },
         root + " is a file, not a folder"},
        {"the lock file a link", true,
         [&] { fs::create_symlink(home().temp() + "/elsewhere", path + ".lock"); },
         "too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        fs::remove_all(config);
        fs::create_directories(config);
        lib.rescan();
        if (c.presetsFolder) fs::create_directories(root);
        c.make();
        tag(0, "Lead");
        std::string error;
        EXPECT_FALSE(lib.saveMetadata(&error)) << c.what;
        EXPECT_EQ(error, "could not write " + path + ": " + c.why) << c.what;
        EXPECT_TRUE(lib.metadataUnsaved()) << c.what;
    }
}

// A metadata file left as it is (over its cap) is never reported as saved:
// every save says why, and the file keeps its bytes.
TEST_F(LibraryTest, ASaveOverAMetadataFileLeftAsItIsSaysSo) {
    savePresetFile("Pads/Warm");
    std::string big = std::string(kFresh) + "[Pads/Warm.ostrelpreset]\ntags=Pad\ncomment=";
    big.resize(qva::PresetLibrary::kMaxMetadataBytes + 1, 'c');
    writeFile(root + "/.library", big);
    testing::internal::CaptureStderr();
    lib.rescan();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(lib.metadataBlocked());
    EXPECT_EQ(lib.metadataBlockedReason(),
              "the metadata file .library is larger than 4 MiB; it is left as it is");
    tag(preset("Pads/Warm"), "Lead");
    std::string error;
    EXPECT_FALSE(lib.saveMetadata(&error));
    EXPECT_EQ(error, lib.metadataBlockedReason());
    EXPECT_EQ(readFile(root + "/.library"), big);
    // Once it is small again it reads, and saves go through.
    writeFile(root + "/.library", kFresh);
    lib.rescan();
    EXPECT_FALSE(lib.metadataBlocked());
    EXPECT_EQ(lib.metadataBlockedReason(), "");
    EXPECT_TRUE(lib.saveMetadata(&error)) << error;
}

// A text editor's byte-order mark and another system's line ends: the
// first section is read, kept at the next save, and a merge with a peer's
// file that has them keeps it too.
TEST_F(LibraryTest, AMetadataFileWithAByteOrderMarkOrCrlfKeepsItsFirstSection) {
    const std::string bom = "\xEF\xBB\xBF";
    savePresetFile("Alpha");
    savePresetFile("Beta");
    const std::pair<const char*, std::string> cases[] = {
        {"mark, section first", bom + "[Alpha.ostrelpreset]\ntags=Pad\n"},
        {"mark and crlf", bom + "[Alpha.ostrelpreset]\r\ntags=Pad\r\n[Beta.ostrelpreset]\r\nauthor=Me\r\n"},
        {"mark, vocabulary first", bom + "tags=Pad\r\n[Alpha.ostrelpreset]\r\ntags=Pad\r\n"},
    };
    for (const auto& [what, text] : cases) {
        qva::PresetLibrary fresh;
        qva::configureLibrary(fresh);
        fresh.runtime = &runtime;
        writeFile(root + "/.library", text);
        fresh.rescan();
        const auto tagsIn = [&](qva::PresetLibrary& l) {
            std::vector<std::string> out;
            const int32_t p = l.findUserPreset(root + "/Alpha.ostrelpreset");
            if (p >= 0)
                for (uint16_t t : l.data.presets[size_t(p)].meta.tags) out.push_back(l.data.tagNames[t]);
            return out;
        };
        EXPECT_EQ(tagsIn(fresh), std::vector<std::string>{"Pad"}) << what;
        ASSERT_TRUE(fresh.saveMetadata()) << what;
        const std::string written = readFile(root + "/.library");
        EXPECT_NE(written.find("[Alpha.ostrelpreset]\ntags=Pad\n"), std::string::npos) << what << written;
        EXPECT_NE(written.rfind(bom, 0), 0u) << what;
        // A peer writes the file again with the mark; this program's own
        // change is merged into it.
        writeFile(root + "/.library", text);
        const int32_t beta = fresh.findUserPreset(root + "/Beta.ostrelpreset");
        fresh.data.presets[size_t(beta)].meta.fields["comment"] = "mine";
        ASSERT_TRUE(fresh.saveMetadata()) << what;
        const std::string merged = readFile(root + "/.library");
        EXPECT_NE(merged.find("[Alpha.ostrelpreset]\ntags=Pad\n"), std::string::npos) << what << merged;
        EXPECT_NE(merged.find("comment=mine"), std::string::npos) << what << merged;
        EXPECT_EQ(tagsIn(fresh), std::vector<std::string>{"Pad"}) << what;
    }
}

} // namespace
