#include "presets/bank_file.h"

#include <cstring>
#include <memory>

#include "base/platform_file_system.h"
#include "presets/preset_files.h"
#include "presets/tests/library_fixture.h"

namespace {

using namespace presets_test;

// A bank file built record by record.
struct BankBytes {
    std::string b{qva::kBankMagic};
    BankBytes& u32(uint32_t v) {
        qva::appendU32(b, v);
        return *this;
    }
    BankBytes& text(const std::string& t) {
        qva::appendText(b, t);
        return *this;
    }
    BankBytes& record(const std::string& name, const std::string& content, const std::string& meta = "") {
        return u32(0xFFFFFFFFu).text(name).text(meta).text(content);
    }
};

class BankFileTest : public LibraryTest {
protected:
    std::string state() {
        std::vector<uint8_t> blob(runtime.stateSize());
        blob.resize(runtime.writeState(blob.data(), blob.size()));
        return std::string(blob.begin(), blob.end());
    }
    std::string import(const std::string& name, const std::string& bytes, std::string& error) {
        const std::string path = root + "/../" + name;
        writeFile(path, bytes);
        const int32_t b = lib.importFile(path, error);
        return b >= 0 ? lib.data.banks[size_t(b)].folder : std::string();
    }
};

TEST_F(BankFileTest, AnEmptyBankIsTwentyFourBytesAndReadsBack) {
    fs::create_directories(root + "/Pads");
    lib.rescan();
    std::string error;
    ASSERT_TRUE(lib.writeBankFile(bank("Pads"), root + "/../out/Pads.ostrelbank", error));
    const std::string bytes = readFile(root + "/../out/Pads.ostrelbank");
    const unsigned char expected[] = {0x41, 0x50, 0x42, 0x41, 0x4E, 0x4B, 0x31, 0x0A, 0, 0, 0, 0,
                                      4,    0,    0,    0,    'P',  'a',  'd',  's',  0, 0, 0, 0};
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
    const int32_t b = lib.importFile(root + "/../out/Pads.ostrelbank", error);
    ASSERT_GE(b, 0);
    EXPECT_EQ(lib.data.banks[size_t(b)].name, "Pads (2)");
    EXPECT_TRUE(lib.data.banks[size_t(b)].presets.empty());
}

TEST_F(BankFileTest, ABankRoundTripsNamesContentAndTags) {
    savePresetFile("Pads/A");
    savePresetFile("Pads/B");
    lib.rescan();
    tag(preset("Pads/B"), "Pad");
    tag(preset("Pads/B"), "Dreamy");
    lib.data.presets[size_t(preset("Pads/B"))].meta.fields["author"] = "Ann";
    std::string error;
    const std::string file = root + "/../Strings.ostrelbank";
    ASSERT_TRUE(lib.writeBankFile(bank("Pads"), file, error));
    const int32_t b = lib.importFile(file, error);
    ASSERT_GE(b, 0) << error;
    EXPECT_EQ(lib.data.banks[size_t(b)].id, "Strings"); // the stored name Pads is not used
    EXPECT_EQ(namesIn("Strings"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(readFile(root + "/Strings/B.ostrelpreset"), readFile(root + "/Pads/B.ostrelpreset"));
    EXPECT_EQ(tagsOf(preset("Strings/B")), (std::vector<std::string>{"Pad", "Dreamy"}));
    EXPECT_EQ(lib.data.presets[size_t(preset("Strings/B"))].meta.fields.at("author"), "Ann");

    // A full place: the export names the file and the system's reason,
    // and leaves nothing there.
    const std::string out = fs::weakly_canonical(root + "/../Full.ostrelbank").string();
    jx::setWriteFaults({ENOSPC, 0, 0, 0, fs::path(out).parent_path().string()});
    EXPECT_FALSE(lib.writeBankFile(bank("Pads"), out, error));
    jx::clearWriteFaults();
    EXPECT_EQ(error, "could not write " + out + ": writing failed (No space left on device)");
    EXPECT_FALSE(fs::exists(out));

    fs::remove(root + "/Pads/B.ostrelpreset");
    EXPECT_FALSE(lib.writeBankFile(bank("Pads"), root + "/../Again.ostrelbank", error));
    EXPECT_EQ(error, "could not read B");
    EXPECT_FALSE(fs::exists(root + "/../Again.ostrelbank"));
}

TEST_F(BankFileTest, DamageAndNamesOfImportedRecords) {
    const std::string s = state();
    std::string error;
    // A cut last record keeps the rest.
    BankBytes cut;
    cut.text("").text("X").u32(2).record("Lead", s);
    cut.b += BankBytes().record("Cut", s).b.substr(8, 20);
    EXPECT_EQ(import("Cut.ostrelbank", cut.b, error), root + "/Cut");
    EXPECT_EQ(error, "the bank file is damaged; what could be read was imported");
    EXPECT_EQ(namesIn("Cut"), (std::vector<std::string>{"Lead"}));

    // Empty and unclean names, clashes.
    BankBytes names;
    names.text("").text("X").u32(4).record("Lead", s).record("Lead", s).record("", s).record("???", s);
    error.clear();
    EXPECT_EQ(import("Names.ostrelbank", names.b, error), root + "/Names");
    EXPECT_EQ(error, "");
    EXPECT_EQ(filesIn(root + "/Names"),
              (std::vector<std::string>{"Lead (2).ostrelpreset", "Lead.ostrelpreset", "Preset 3.ostrelpreset",
                                        "Preset 4.ostrelpreset"}));

    // Content the runtime refuses is left out; so is an empty content.
    BankBytes refused;
    refused.text("").text("X").u32(3).record("Bad", "junk").record("Good", s).record("Empty", "");
    EXPECT_EQ(import("Refused.ostrelbank", refused.b, error), root + "/Refused");
    EXPECT_EQ(error, "left out record 3: it has no content; the bank file is damaged; what could be read "
                     "was imported");
    EXPECT_EQ(namesIn("Refused"), (std::vector<std::string>{"Good"}));
}

// A file from which nothing could be imported says so and leaves no empty
// bank: records whose content is no state, a file cut before its first
// whole record, records without content. One without records, whole, is
// an empty bank as before.
TEST_F(BankFileTest, NothingImportedIsReportedAsSuchAndLeavesNoBank) {
    const std::string s = state();
    lib.rescan();
    const size_t banks = lib.data.banks.size();
    BankBytes junk3;
    junk3.text("").text("X").u32(3).record("A", "junk").record("B", "junk").record("C", "junk");
    BankBytes cut;
    cut.text("").text("X").u32(3);
    cut.b += BankBytes().record("Cut", s).b.substr(8, 20);
    BankBytes empties;
    empties.text("").text("X").u32(2).record("A", "").record("B", "");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"the bank file is damaged; nothing was imported", junk3.b},
        {"the bank file is damaged; nothing was imported", cut.b},
        {"left out 2 records, the first record 1: it has no content; nothing was imported", empties.b},
    };
    int n = 0;
    for (const auto& [says, bytes] : cases) {
        const std::string name = "junk" + std::to_string(++n);
        std::string error;
        EXPECT_EQ(import(name + ".ostrelbank", bytes, error), "") << name;
        EXPECT_EQ(error, says) << name;
        EXPECT_FALSE(fs::exists(root + "/" + name)) << name;
        EXPECT_EQ(lib.data.banks.size(), banks) << name;
    }
    BankBytes none;
    none.text("").text("X").u32(0);
    std::string error;
    EXPECT_EQ(import("None.ostrelbank", none.b, error), root + "/None");
    EXPECT_EQ(error, "");
}

// A bank file larger than an import reads says so when it is a bank file.
TEST_F(BankFileTest, ABankFileTooLargeToReadIsToldApartFromOtherFiles) {
    const std::string big = root + "/../Big.ostrelbank", other = root + "/../Other.ostrelbank";
    const auto size = uintmax_t(jx::kMaxWholeFileSize) + 4096;
    writeFile(big, std::string(qva::kBankMagic));
    writeFile(other, "APBANK2\n");
    fs::resize_file(big, size);
    fs::resize_file(other, size);
    std::string error;
    EXPECT_EQ(lib.importFile(big, error), -1);
    EXPECT_EQ(error, "the bank file is too large (" + std::to_string(size) +
                         " bytes; an import reads at most 256 MiB)");
    EXPECT_EQ(lib.importFile(other, error), -1);
    EXPECT_EQ(error, "not a bank file");
    EXPECT_FALSE(fs::exists(root + "/Big"));
}

// Names longer than a file name can be are shortened as the cleaner does
// and the records imported.
TEST_F(BankFileTest, LongRecordNamesAreShortenedAndImported) {
    const std::string s = state();
    std::string utf8;
    while (utf8.size() < 1000) utf8 += "\xe2\x99\xab"; // three bytes a character
    BankBytes names;
    names.text("").text("X").u32(3).record(std::string(65536, 'n'), s).record(utf8, s).record(utf8, s);
    std::string error;
    ASSERT_EQ(import("Long.ostrelbank", names.b, error), root + "/Long") << error;
    EXPECT_EQ(error, "");
    const std::string u = qva::cleanFileName(utf8);
    EXPECT_EQ(filesIn(root + "/Long"),
              (std::vector<std::string>{std::string(qva::kMaxCleanNameBytes, 'n') + ".ostrelpreset",
                                        u + " (2).ostrelpreset", u + ".ostrelpreset"}));
    EXPECT_LE(u.size(), qva::kMaxCleanNameBytes);
    EXPECT_EQ(u.size() % 3, 0u);
}

TEST_F(BankFileTest, HeadersMagicsAndExtensions) {
    std::string error;
    lib.rescan();
    const size_t banks = lib.data.banks.size();
    BankBytes header;
    header.text("").u32(100).b += "short";
    EXPECT_EQ(import("Head.ostrelbank", header.b, error), "");
    EXPECT_EQ(error, "the bank file is damaged; nothing was imported");
    EXPECT_FALSE(fs::exists(root + "/Head"));
    EXPECT_EQ(lib.data.banks.size(), banks);
    EXPECT_EQ(import("Magic.ostrelbank", "APBANK2\n" + std::string(16, '\0'), error), "");
    EXPECT_EQ(error, "not a bank file");
    BankBytes empty;
    empty.text("").text("").u32(0);
    EXPECT_EQ(import("MyBank.OSTRELBANK", empty.b, error), root + "/MyBank");
    EXPECT_EQ(lib.importFile(".ostrelbank", error), -1);
    EXPECT_EQ(error, "no format reads this file");
    error.clear();
    // A count near 2^32 costs nothing until its records are there.
    BankBytes huge;
    huge.text("").text("").u32(0xFFFFFFF0u);
    EXPECT_EQ(import("Huge.ostrelbank", huge.b, error), "");
    EXPECT_EQ(error, "the bank file is damaged; nothing was imported");
}

// A record that cannot become a file is left out and reported; every
// record after it is imported all the same.
TEST_F(BankFileTest, BadRecordsAreLeftOutAndTheRestImported) {
    const std::string s = state();
    const std::string nul("Nul\0Name", 8);
    const std::string tooLong(300, 'x');
    struct Case {
        const char* file;
        std::vector<std::pair<std::string, std::string>> records; // name, content
        std::vector<std::string> names;
        std::string error;
    } cases[] = {
        {"Empty.ostrelbank",
         {{"Lead", s}, {"Empty", ""}, {"After", s}},
         {"After", "Lead"},
         "left out record 2: it has no content"},
        {"Nul.ostrelbank", {{nul, s}, {"Good", s}}, {"Good"}, "left out record 1: its name holds a NUL byte"},
        // A name too long for a file is shortened, not left out.
        {"Long.ostrelbank",
         {{"A", s}, {tooLong, s}, {"", ""}, {"B", s}, {"A", s}},
         {"A", "A (2)", "B", tooLong.substr(0, qva::kMaxCleanNameBytes)},
         "left out record 3: it has no content"},
    };
    for (const Case& c : cases) {
        BankBytes bank;
        bank.text("").text("").u32(uint32_t(c.records.size()));
        for (const auto& [name, content] : c.records) bank.record(name, content);
        std::string error;
        const std::string folder = import(c.file, bank.b, error);
        const std::string id = qva::baseNameOf(c.file);
        EXPECT_EQ(folder, root + "/" + id) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
        EXPECT_EQ(namesIn(id), c.names) << c.file;
    }
}

// Counts the look-ups of paths that reach the file systems; answers none.
class CountingFileSystem : public jx::FileSystemFileSystemI {
public:
    jx::FileSystemFileI* openRead(jx::StringView) override { return nullptr; }
    jx::StatInfo stat(jx::StringView) override {
        ++looks;
        return {};
    }
    jx::EntryType entryType(jx::StringView) override {
        ++looks;
        return jx::EntryType::Unknown;
    }
    bool nextEntry(ListingHandle&, jx::StringView, jx::FilePath&) override { return false; }
    bool firstEntry(ListingHandle&, jx::StringView, jx::FilePath&) override { return false; }
    bool closeListing(ListingHandle&) override { return true; }
    int64_t looks = 0;
};

// Records of one name: each takes the next free number without trying
// every number before it again.
TEST_F(BankFileTest, RecordsOfOneNameCostAFewLooksEach) {
    const std::string s = state();
    constexpr uint32_t kRecords = 300;
    BankBytes bank;
    bank.text("").text("").u32(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) bank.record("Lead", s);
    writeFile(root + "/../Same.ostrelbank", bank.b);
    lib.rescan();
    auto* counting = new CountingFileSystem;
    jx::VirtualFileSystem files = jx::virtualFileSystem();
    files.mount(counting, QVID("counting"));
    std::string error;
    const int32_t b = lib.importFile(root + "/../Same.ostrelbank", error);
    const int64_t looks = counting->looks;
    files.state()->mounts.pop_back();
    delete counting;
    ASSERT_GE(b, 0) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(lib.data.banks[size_t(b)].presets.size(), kRecords);
    EXPECT_TRUE(fs::exists(root + "/Same/Lead (300).ostrelpreset"));
    EXPECT_LT(looks, int64_t(kRecords) * 20) << "every record looked at every name before it";
}

// A bank brings at most kMaxImportedTags new names into the vocabulary;
// the rest are left out of its presets and counted, known names still map.
TEST_F(BankFileTest, AnImportAddsABoundedNumberOfTags) {
    const size_t extra = 44;
    std::string many = "[p]\ntags=";
    for (size_t i = 0; i < qva::kMaxImportedTags + extra; ++i) many += "New" + std::to_string(i) + ",";
    many += "bass\n";
    BankBytes bank;
    bank.text("")
        .text("")
        .u32(2)
        .record("A", state(), many)
        .record("B", state(), "[p]\ntags=New0,Other,Pad\n");
    lib.rescan();
    const size_t before = lib.data.tagNames.size();
    std::string error;
    import("Tags.ostrelbank", bank.b, error);
    EXPECT_EQ(lib.data.tagNames.size(), before + qva::kMaxImportedTags);
    EXPECT_EQ(error, "left out " + std::to_string(extra + 1) + " new tags (a bank adds at most 256)");
    const std::vector<std::string> a = tagsOf(preset("Tags/A"));
    ASSERT_EQ(a.size(), qva::kMaxImportedTags + 1);
    EXPECT_EQ(a.front(), "New0");
    EXPECT_EQ(a.back(), "Bass");
    EXPECT_EQ(tagsOf(preset("Tags/B")), (std::vector<std::string>{"New0", "Pad"}));
}

// The tag look-up after the list grew, shrank or was replaced.
TEST(TagIndexTest, FollowsTheVocabularyAsItChanges) {
    qva::LibraryData data;
    EXPECT_EQ(data.tagIndex(" Bass ", true), 0);
    EXPECT_EQ(data.tagIndex("BASS", false), 0);
    EXPECT_EQ(data.tagIndex("[pad],", true), 1);
    EXPECT_EQ(data.tagNames, (std::vector<std::string>{"Bass", "pad"}));
    data.tagNames = {"Keys", "Lead"};
    EXPECT_EQ(data.tagIndex("lead", false), 1);
    EXPECT_EQ(data.tagIndex("bass", false), -1);
    data.tagNames = {"Organ"};
    EXPECT_EQ(data.tagIndex("keys", false), -1);
    EXPECT_EQ(data.tagIndex("ORGAN", false), 0);
    data.tagNames.push_back("Organ2");
    EXPECT_EQ(data.tagIndex("organ2", true), 1);
    EXPECT_EQ(data.tagNames.size(), 2u);
}

TEST_F(BankFileTest, UnknownTagsAreAddedButVocabularyOnlyNamesAreNot) {
    const std::string meta = "# x\ntags=OnlyListed,Shiny\n[p]\ntags=Shiny,bass\n";
    BankBytes file;
    file.text("").text("").u32(1).record("T", state(), meta);
    std::string error;
    lib.rescan();
    import("Tags.ostrelbank", file.b, error);
    EXPECT_EQ(tagsOf(preset("Tags/T")), (std::vector<std::string>{"Shiny", "Bass"}));
    EXPECT_EQ(std::count(lib.data.tagNames.begin(), lib.data.tagNames.end(), "OnlyListed"), 0);
}

TEST_F(BankFileTest, FactoryContentCarriesTheRunningPowerAndOversample) {
    lib.rescan();
    runtime.setParameter(41, 0.0f);
    runtime.setParameter(42, 2.0f);
    std::vector<uint8_t> blob;
    ASSERT_TRUE(lib.programContent(3, blob));
    qva::PluginRuntime other;
    ASSERT_TRUE(other.initialize(ostrel::pluginEntryPoints()));
    ASSERT_TRUE(other.readState(blob.data(), blob.size()));
    EXPECT_EQ(other.parameters().plain(41), 0.0f);
    EXPECT_EQ(other.parameters().plain(42), 2.0f);
    const qva::FactoryProgram& program = runtime.descriptor()->programs[3];
    for (uint32_t row = 0; row < 41; ++row) {
        if ((runtime.parameters().row(row).flags & qva::kParamNotSaved) != 0) continue;
        EXPECT_FLOAT_EQ(other.parameters().plain(row), other.parameters().quantize(row, program.values[row]))
            << row;
    }
    EXPECT_FALSE(lib.programContent(16, blob));
    EXPECT_FALSE(lib.programContent(-1, blob));
}

// The user bank holds the preset folder itself: its export is named User,
// and reading that file back makes a bank of its own beside it (not a
// folder the scan would merge into the user bank), with every preset's
// bytes, tags and favourite. So does a file named after the factory bank.
TEST_F(BankFileTest, TheUserBanksExportImportsBackIntoANewBank) {
    savePresetFile("Lead");
    savePresetFile("Pad");
    lib.rescan();
    tag(preset("Lead"), "Bass");
    tag(preset("Lead"), "Shiny");
    lib.data.presets[size_t(preset("Pad"))].meta.fields["favorite"] = "1";
    lib.data.presets[size_t(preset("Pad"))].meta.fields["author"] = "Ann";
    lib.saveMetadata();
    std::string error;
    for (const char* name : {"User", "Factory"}) {
        SCOPED_TRACE(name);
        const std::string file = root + "/../" + name + ".ostrelbank";
        ASSERT_TRUE(lib.writeBankFile(bank("User"), file, error)) << error;
        error.clear();
        const int32_t b = lib.importFile(file, error);
        ASSERT_GE(b, 0) << error;
        EXPECT_EQ(error, "");
        const std::string id = std::string(name) + " (2)";
        EXPECT_EQ(lib.data.banks[size_t(b)].id, id);
        EXPECT_FALSE(lib.data.banks[size_t(b)].readOnly);
        EXPECT_EQ(lib.data.banks[size_t(b)].folder, root + "/" + id);
        EXPECT_FALSE(fs::exists(root + "/" + name)) << "a folder the user bank swallows";
        EXPECT_EQ(namesIn(id), (std::vector<std::string>{"Lead", "Pad"}));
        for (const char* p : {"Lead", "Pad"})
            EXPECT_EQ(readFile(root + "/" + id + "/" + p + ".ostrelpreset"),
                      readFile(root + "/" + p + ".ostrelpreset"))
                << p;
        EXPECT_EQ(tagsOf(preset(id + "/Lead")), (std::vector<std::string>{"Bass", "Shiny"}));
        EXPECT_FALSE(lib.isFavourite(preset(id + "/Lead")));
        EXPECT_TRUE(lib.isFavourite(preset(id + "/Pad")));
        EXPECT_EQ(lib.data.presets[size_t(preset(id + "/Pad"))].meta.fields.at("author"), "Ann");
    }
    // The user bank itself kept its two presets and nothing more.
    EXPECT_EQ(namesIn("User"), (std::vector<std::string>{"Lead", "Pad"}));
}

// A bank file of more records than one import makes is refused before
// anything is made, naming the cap; a count that lies is not trusted.
TEST_F(BankFileTest, AnImportOfTooManyRecordsIsRefusedAndLeavesNothing) {
    lib.rescan();
    const size_t banks = lib.data.banks.size();
    const std::vector<std::string> before = filesIn(root);
    const std::string s = state();
    for (uint32_t declared : {uint32_t(qva::kMaxBankPresets + 1), 100000u}) {
        SCOPED_TRACE(declared);
        BankBytes many;
        many.text("").text("").u32(declared);
        for (size_t i = 0; i <= qva::kMaxBankPresets; ++i) many.record("P", i == 0 ? s : "x");
        std::string error;
        EXPECT_EQ(import("Many.ostrelbank", many.b, error), "");
        EXPECT_EQ(error, "the bank file holds " + std::to_string(declared) +
                             " presets; an import makes at most " + std::to_string(qva::kMaxBankPresets));
        EXPECT_FALSE(fs::exists(root + "/Many"));
        EXPECT_EQ(filesIn(root), before);
        EXPECT_EQ(lib.data.banks.size(), banks);
    }
    // The parser stops at the cap: one record more than it takes is told.
    BankBytes three;
    three.text("").text("").u32(3).record("A", "a").record("B", "b").record("C", "c");
    const auto* bytes = reinterpret_cast<const uint8_t*>(three.b.data());
    qva::BankFileContents file;
    ASSERT_TRUE(qva::parseBankFile(bytes, three.b.size(), file, 3));
    EXPECT_FALSE(file.tooMany);
    EXPECT_EQ(file.records.size(), 3u);
    ASSERT_TRUE(qva::parseBankFile(bytes, three.b.size(), file, 2));
    EXPECT_TRUE(file.tooMany);
    EXPECT_EQ(file.records.size(), 2u);
    EXPECT_FALSE(file.damaged);

    // Nor is such a bank written: its file could not be read back.
    savePresetFile("Lead");
    lib.rescan();
    qva::BankRec& user = lib.data.banks[size_t(bank("User"))];
    user.presets.assign(qva::kMaxBankPresets + 1, user.presets.front());
    std::string error;
    EXPECT_FALSE(lib.writeBankFile(bank("User"), root + "/../Big.ostrelbank", error));
    EXPECT_EQ(error, "the bank holds 4097 presets; a bank file carries at most 4096");
    EXPECT_FALSE(fs::exists(root + "/../Big.ostrelbank"));
}

// Names that are not UTF-8 are cleaned as other bad marks are: each byte
// outside a well-formed sequence becomes a space, in the record's file name
// and in the bank's name from the file's.
TEST_F(BankFileTest, ImportedNamesHoldNoInvalidUtf8) {
    BankBytes file;
    file.text("").text("").u32(2).record("\xff\xfe bad utf8", state()).record("Gr\xc3\xbcn\xc3", state());
    std::string error;
    const std::string folder = import("\xfe\xffOdd \xc0\xaf"
                                      "Bank.ostrelbank",
                                      file.b, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(folder, root + "/Odd   Bank");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(filesIn(folder),
              (std::vector<std::string>{"Gr\xc3\xbcn.ostrelpreset", "bad utf8.ostrelpreset"}));
}

// The bank files of the fuzz corpus: written into KMO_BANK_SEED_DIR when it
// is set (to make them anew), else into a folder of the test, where they
// must equal the corpus's bytes: what the writer writes stays what the bank
// files already saved (and the corpus) hold.
TEST_F(BankFileTest, WritesTheCorpusSeedsAsCommitted) {
    const char* seedDir = getenv("KMO_BANK_SEED_DIR");
    const std::string dir = seedDir ? std::string(seedDir) : root + "/../seeds";
    if (!seedDir) fs::create_directories(dir);
    savePresetFile("Pads/A");
    savePresetFile("Pads/B");
    fs::create_directories(root + "/Empty");
    lib.rescan();
    tag(preset("Pads/B"), "Pad");
    lib.data.presets[size_t(preset("Pads/B"))].meta.fields["comment"] = "two\nlines";
    std::string error;
    EXPECT_TRUE(lib.writeBankFile(bank("Pads"), std::string(dir) + "/pads.ostrelbank", error));
    EXPECT_TRUE(lib.writeBankFile(bank("Empty"), std::string(dir) + "/empty.ostrelbank", error));
    EXPECT_TRUE(lib.writeBankFile(bank("Factory"), std::string(dir) + "/factory.ostrelbank", error));
    if (seedDir) return;
    for (const char* name : {"pads", "empty", "factory"}) {
        const std::string file = std::string("/") + name + ".ostrelbank";
        const std::string committed = readFile(KMO_TEST_SOURCE_DIR "/../fuzz/corpus/bank_file" + file);
        ASSERT_FALSE(committed.empty()) << name;
        EXPECT_EQ(readFile(dir + file), committed) << name << " differs from the committed seed";
    }
}

} // namespace

namespace {

using namespace presets_test;

// With a writer an import's last step hands the rest to it: the records
// are listed under their names with their tags, and read, at once, while
// the writer syncs them, writes their metadata ahead, names them and syncs
// again, in that order after what was handed in before; a name another
// program took meanwhile leaves that record out, its temporary file gone,
// and says so.
TEST_F(BankFileTest, AnImportWithAWriterNamesItsRecordsOffTheUIThread) {
    for (const char* n : {"Pads/A", "Pads/B", "Pads/C"}) savePresetFile(n);
    lib.rescan();
    tag(preset("Pads/B"), "Dreamy");
    std::string error;
    const std::string file = root + "/../Strings.ostrelbank";
    ASSERT_TRUE(lib.writeBankFile(bank("Pads"), file, error));
    HeldWriter held;
    lib.metadataWriter = &held.writer;
    const std::unique_ptr<qva::BankImport> import = qva::beginBankImport(lib, file, error);
    ASSERT_TRUE(import) << error;
    // The records' writes, their hand-over to the writer and the end take
    // a frame's step each, none waiting for the writer (held here).
    int steps = 0;
    for (; steps < 5 && !import->finished(); ++steps) import->step(import->total());
    ASSERT_TRUE(import->finished()) << "the steps waited for the disk";
    EXPECT_EQ(steps, 3);
    const int32_t b = import->finish(error);
    ASSERT_GE(b, 0) << error;
    EXPECT_EQ(namesIn("Strings"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(tagsOf(preset("Strings/B")), (std::vector<std::string>{"Dreamy"}));
    std::vector<uint8_t> content;
    EXPECT_TRUE(lib.presetContent(preset("Strings/B"), content));
    EXPECT_EQ(std::string(content.begin(), content.end()), readFile(root + "/Pads/B.ostrelpreset"));
    EXPECT_FALSE(fs::exists(root + "/Strings/B.ostrelpreset")) << "named in the frame";
    EXPECT_EQ(lib.fileWorkWords(root + "/Strings/C.ostrelpreset"), "importing C");
    writeFile(root + "/Strings/C.ostrelpreset", "another program's");

    const qva::PresetLibrary::MetadataWrites w = settleWrites(lib, held);
    ASSERT_EQ(w.files.size(), 5u); // sync, three names, sync
    EXPECT_TRUE(w.files[0].imported && w.files[0].ok && w.files[0].from.empty());
    EXPECT_TRUE(w.files[1].ok && w.files[2].ok && w.files[4].ok);
    EXPECT_FALSE(w.files[3].ok);
    EXPECT_EQ(w.files[3].path, root + "/Strings/C.ostrelpreset");
    EXPECT_EQ(w.files[3].why, "something of that name is there already");
    lib.metadataWriter = nullptr;
    EXPECT_EQ(readFile(root + "/Strings/B.ostrelpreset"), readFile(root + "/Pads/B.ostrelpreset"));
    EXPECT_EQ(readFile(root + "/Strings/C.ostrelpreset"), "another program's");
    EXPECT_TRUE(temporariesUnder(root).empty());
    const auto next = nextStart();
    const int32_t again = next->findUserPreset(root + "/Strings/B.ostrelpreset");
    ASSERT_GE(again, 0);
    EXPECT_EQ(next->data.presets[size_t(again)].meta.tags.size(), 1u);
}

// With a writer the names go to it a part a step: the first part comes
// after the sync and the metadata written ahead, the last before the
// second sync, and a record is known under its name from its part on. A
// cancel meanwhile still hands the rest in; an import dropped meanwhile
// leaves the records not handed in neither on disk nor at the next start,
// their metadata with them.
TEST_F(BankFileTest, AWriterTakesAnImportsNamesAPartAStep) {
    for (int i = 0; i < 5; ++i) savePresetFile("Pads/P" + std::to_string(i));
    lib.rescan();
    tag(preset("Pads/P3"), "Dreamy");
    std::string error;
    const std::string file = root + "/../Five.ostrelbank";
    ASSERT_TRUE(lib.writeBankFile(bank("Pads"), file, error));
    lib.longEditPart = 2;
    const auto at = [&](size_t i) { return root + "/Five/P" + std::to_string(i) + ".ostrelpreset"; };
    struct Case {
        bool cancel, drop; // after the first part
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(std::to_string(c.cancel) + " " + std::to_string(c.drop));
        HeldWriter held;
        lib.metadataWriter = &held.writer;
        std::unique_ptr<qva::BankImport> import = qva::beginBankImport(lib, file, error);
        ASSERT_TRUE(import) << error;
        EXPECT_EQ(import->step(5), 5u);
        for (size_t part = 0; part < 3 && import; ++part) {
            EXPECT_EQ(import->step(5), 0u);
            EXPECT_FALSE(import->finished());
            const size_t handed = std::min<size_t>(5, 2 * (part + 1));
            for (size_t i = 0; i < 5; ++i)
                EXPECT_EQ(lib.fileWorkWords(at(i)), i < handed ? "importing P" + std::to_string(i) : "") << i;
            EXPECT_EQ(temporariesUnder(root + "/Five").size(), 5u);
            if (part == 0 && c.cancel) import->cancel();
            if (part == 0 && c.drop) import.reset();
        }
        int32_t b = -1;
        if (import) {
            for (int s = 0; s < 10 && !import->finished(); ++s) import->step(5);
            ASSERT_TRUE(import->finished());
            b = import->finish(error);
            ASSERT_GE(b, 0) << error;
            EXPECT_EQ(namesIn("Five"), (std::vector<std::string>{"P0", "P1", "P2", "P3", "P4"}));
            EXPECT_EQ(tagsOf(preset("Five/P3")), (std::vector<std::string>{"Dreamy"}));
        }
        const size_t named = c.drop ? 2 : 5;
        const qva::PresetLibrary::MetadataWrites w = settleWrites(lib, held);
        lib.metadataWriter = nullptr;
        // sync, the names in their order, and the second sync once all went
        ASSERT_EQ(w.files.size(), named + (c.drop ? 1 : 2));
        EXPECT_TRUE(w.files[0].imported && w.files[0].ok && w.files[0].from.empty());
        for (size_t i = 0; i < named; ++i) {
            EXPECT_EQ(w.files[i + 1].path, at(i));
            EXPECT_TRUE(w.files[i + 1].ok && !w.files[i + 1].from.empty());
        }
        if (!c.drop) {
            EXPECT_TRUE(w.files.back().from.empty() && w.files.back().ok);
        }
        EXPECT_TRUE(temporariesUnder(root).empty());
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(fs::exists(at(i)), i < named) << i;
        const auto next = nextStart();
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(next->findUserPreset(at(i)) >= 0, i < named) << i;
        if (c.drop) {
            EXPECT_EQ(next->data.orphanMeta.count(next->metadataKey(at(3))), 0u);
        } else {
            const int32_t p3 = next->findUserPreset(at(3));
            ASSERT_GE(p3, 0);
            EXPECT_EQ(next->data.presets[size_t(p3)].meta.tags.size(), 1u);
        }
        lib.refresh();
        lib.deleteBank(bank("Five"), error);
    }
}

// An import in steps writes at most a step's records a step, under
// temporary names the library does not list, and names them once all are
// written and synced; ended early it imports the
// records written, and the bank goes again when none was; dropped before
// its end it leaves no temporary file.
TEST_F(BankFileTest, ASteppedImportWritesAStepAtATimeAndEndsEarlyWithWhatWasWritten) {
    for (int i = 0; i < 7; ++i) savePresetFile("Pads/P" + std::to_string(i));
    lib.rescan();
    std::string error;
    const std::string file = root + "/../Many.ostrelbank";
    ASSERT_TRUE(lib.writeBankFile(bank("Pads"), file, error));
    struct Case {
        size_t steps; // of two records; 4 writes all seven
        bool cancel;
        bool drop; // the import is dropped without its end
        size_t imported;
    };
    for (const Case c : {Case{4, false, false, 7}, Case{2, true, false, 4}, Case{0, true, false, 0},
                         Case{2, false, true, 0}}) {
        SCOPED_TRACE(std::to_string(c.steps) + " " + std::to_string(c.cancel) + " " + std::to_string(c.drop));
        error.clear();
        std::unique_ptr<qva::BankImport> import = qva::beginBankImport(lib, file, error);
        ASSERT_TRUE(import) << error;
        EXPECT_EQ(import->total(), 7u);
        for (size_t s = 0; s < c.steps; ++s) {
            EXPECT_EQ(import->step(2), std::min<size_t>(2, 7 - 2 * s));
            EXPECT_EQ(temporariesUnder(root + "/Many").size(), std::min<size_t>(7, 2 * (s + 1)));
        }
        EXPECT_FALSE(import->finished());
        // All written, the steps after it name them once their bytes are
        // synced (on a thread of its own), then sync the names.
        if (c.steps == 4) {
            while (!import->finished()) EXPECT_EQ(import->step(2), 0u);
            EXPECT_TRUE(temporariesUnder(root).empty());
        }
        if (c.drop) {
            import.reset();
            EXPECT_TRUE(temporariesUnder(root).empty());
            lib.refresh();
            std::string dropped;
            lib.deleteBank(bank("Many"), dropped);
            continue;
        }
        if (c.cancel) import->cancel();
        const int32_t b = import->finish(error);
        EXPECT_TRUE(temporariesUnder(root).empty());
        if (c.imported == 0) {
            EXPECT_EQ(b, -1);
            EXPECT_EQ(error, "cancelled");
            EXPECT_FALSE(fs::exists(root + "/Many"));
            continue;
        }
        ASSERT_GE(b, 0) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(lib.data.banks[size_t(b)].presets.size(), c.imported);
        lib.deleteBank(b, error);
    }
}

} // namespace
