#include "presets/bank_file.h"

#include <cstring>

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

    // Content the runtime refuses is left out; an empty content cannot be written.
    BankBytes refused;
    refused.text("").text("X").u32(3).record("Bad", "junk").record("Good", s).record("Empty", "");
    EXPECT_EQ(import("Refused.ostrelbank", refused.b, error), root + "/Refused");
    EXPECT_EQ(error, "could not write " + root + "/Refused/Empty.ostrelpreset");
    EXPECT_EQ(namesIn("Refused"), (std::vector<std::string>{"Good"}));
    BankBytes refusedOnly;
    refusedOnly.text("").text("X").u32(1).record("Bad", "junk");
    error.clear();
    import("Refused2.ostrelbank", refusedOnly.b, error);
    EXPECT_EQ(error, "the bank file is damaged; what could be read was imported");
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
    EXPECT_EQ(import("Huge.ostrelbank", huge.b, error), root + "/Huge");
    EXPECT_EQ(error, "the bank file is damaged; what could be read was imported");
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

// With KMO_BANK_SEED_DIR set, writes the bank files of the fuzz corpus.
TEST_F(BankFileTest, WritesSeedFilesOnRequest) {
    const char* dir = getenv("KMO_BANK_SEED_DIR");
    if (dir == nullptr) GTEST_SKIP();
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
}

} // namespace
