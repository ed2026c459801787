/*
 * Drives a preset bank against a live runtime and real files, and reads the result from the
 * runtime, the disk and the bank's own fields. Rows 0 to 15 are the factory programs, and the user
 * files follow from row 16 in list order. savePresetFile stores the runtime's present state, so a
 * test sets parameters first, saves, and then changes them to see what a load brings back. Files
 * changed behind the bank's back need a scan or resync before rows are counted on. The strip tests
 * add deletion, the modified mark and the text shown in the well.
 */
#include "presets/preset_bank.h"

#include <cmath>
#include <cstring>

#include "audio/instrument/instrument_parameters.h"
#include "presets/preset_field.h"
#include "presets/tests/library_fixture.h"

namespace {

using namespace presets_test;

class PresetBankTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        bank.presetExtension = ".ostrelpreset";
        bank.maxFolderDepth = 6;
        // A row for which this returns true keeps its present value when a preset loads.
        // LoadingKeepsPowerAndOversample uses the same two numbers, so they have to change
        // together.
        bank.keepParameter = [](uint32_t row) { return row == 41 || row == 42; };
        bank.runtime = &runtime;
    }
    // This member hides the bank(name) lookup that the link tests use, so tests here find library
    // banks through lib.
    qva::PresetBank bank;
};

TEST_F(PresetBankTest, APresetFileIsTheRuntimesSavedState) {
    const std::string path = savePresetFile("Fresh");
    const std::string bytes = readFile(path);
    // Size and leading bytes are pinned because ADamagedPresetSaysWhyItDidNotLoad writes at a
    // computed offset into this layout.
    EXPECT_EQ(bytes.size(), 380u);
    EXPECT_EQ(bytes.substr(0, 4), "SAVQ");
}

TEST_F(PresetBankTest, RowsWrapBothWays) {
    bank.scanUserPresets();
    ASSERT_EQ(bank.presetCount(), 16);
    // With no user files the last row is 15, so 16 wraps to 0 and -1 wraps to 15.
    bank.selectPreset(16);
    EXPECT_EQ(runtime.currentProgram(), 0);
    bank.selectPreset(-1);
    EXPECT_EQ(runtime.currentProgram(), 15);
}

TEST_F(PresetBankTest, NewPresetsTakeTheFirstFreeNumber) {
    savePresetFile("User 1");
    savePresetFile("User 2");
    bank.scanUserPresets();
    bank.saveNewUserPreset();
    EXPECT_TRUE(fs::exists(root + "/User 3.ostrelpreset"));
    std::string path;
    EXPECT_EQ(bank.currentUserPath(path), -1);
    EXPECT_EQ(path, root + "/User 3.ostrelpreset");
    // No scan follows the removal, yet the next save has to see that number 1 is free again and
    // take it, not go on to 4.
    fs::remove(root + "/User 1.ostrelpreset");
    bank.saveNewUserPreset();
    EXPECT_TRUE(fs::exists(root + "/User 1.ostrelpreset"));
}

TEST_F(PresetBankTest, LoadingKeepsPowerAndOversample) {
    const uint32_t power = 41, oversample = 42;
    runtime.setParameter(power, 0.0f);
    // The file gets the maximum and the runtime is then set to the minimum, so a load that wrongly
    // took the stored value would show. Volume differs too, 0.25 against 0.9, and has to come from
    // the file.
    const float os = runtime.parameters().row(oversample).maximum;
    runtime.setParameter(oversample, os);
    runtime.setParameter(ostrel::kVolume, 0.25f);
    savePresetFile("Quiet");
    runtime.setParameter(power, 1.0f);
    runtime.setParameter(oversample, runtime.parameters().row(oversample).minimum);
    runtime.setParameter(ostrel::kVolume, 0.9f);
    const float powerBefore = runtime.parameters().plain(power);
    const float osBefore = runtime.parameters().plain(oversample);
    bank.scanUserPresets();
    ASSERT_TRUE(bank.selectPresetPath(root + "/Quiet.ostrelpreset"));
    EXPECT_EQ(runtime.parameters().plain(power), powerBefore);
    EXPECT_EQ(runtime.parameters().plain(oversample), osBefore);
    EXPECT_FLOAT_EQ(runtime.parameters().plain(ostrel::kVolume), 0.25f);
    EXPECT_EQ(runtime.currentProgram(), 16);
}

TEST_F(PresetBankTest, ListOrderGroupsAndHiddenFolders) {
    for (const char* n : {"Pads/Pad 10", "Pads/Pad 2", "Pads/First", "Keys/Keys - Vintage - Soft EP",
                          "Keys/Keys - Soft", ".hidden/Secret", "Own"})
        savePresetFile(n);
    bank.presetSortKey = [&](const std::string& p) {
        return p.find("First") != std::string::npos ? 1 : qva::kNoOrder;
    };
    bank.scanUserPresets();
    // "Keys - Vintage - Soft EP" has three parts in the folder Keys: the middle one extends the
    // group to Keys/Vintage and the last is the name. "Keys - Soft" has two and stays whole. Pad 2
    // comes before Pad 10 because numbers count by value, and the file in a dot folder is left
    // out.
    EXPECT_EQ(bank.userPresetNames,
              (std::vector<std::string>{"Keys - Soft", "Soft EP", "First", "Pad 2", "Pad 10", "Own"}));
    EXPECT_EQ(bank.userPresetGroups,
              (std::vector<std::string>{"Keys", "Keys/Vintage", "Pads", "Pads", "Pads", "User"}));
    EXPECT_EQ(bank.presetGroup(16), "Keys");
    EXPECT_EQ(bank.presetGroup(-1), "User");
}

// The strip's menu orders a bank's presets as the manager lists them: a
// name before its numbered twin, whatever the file extension sorts.
TEST_F(PresetBankTest, TheMenuOrdersNamesAsTheManagerDoes) {
    // Sorted as whole file names these pairs would turn round: the space before "(2)" and the
    // hyphen in "Pad-2" both come before the dot of the extension, so Pad-2.ostrelpreset would
    // precede Pad.ostrelpreset.
    for (const char* n : {"05 Trombone (\u0422\u0440\u043e\u043c\u0431\u043e\u043d) (2)",
                          "05 Trombone (\u0422\u0440\u043e\u043c\u0431\u043e\u043d)", "Pad-2", "Pad"})
        savePresetFile(n);
    bank.scanUserPresets();
    lib.rescan();
    const std::vector<std::string> menu = bank.userPresetNames;
    std::vector<std::string> manager;
    for (int32_t p : lib.data.banks[size_t(lib.userBankIndex())].presets)
        manager.push_back(lib.data.presets[size_t(p)].name);
    EXPECT_EQ(menu, manager);
    EXPECT_EQ(menu, (std::vector<std::string>{"05 Trombone (\u0422\u0440\u043e\u043c\u0431\u043e\u043d)",
                                              "05 Trombone (\u0422\u0440\u043e\u043c\u0431\u043e\u043d) (2)",
                                              "Pad", "Pad-2"}));
}

TEST_F(PresetBankTest, AFailedLoadKeepsTheLoadedEntryAndRescans) {
    savePresetFile("Good");
    const std::string bad = savePresetFile("Later");
    bank.scanUserPresets();
    bank.selectPreset(16);
    ASSERT_EQ(runtime.currentProgram(), 16);
    writeFile(bad, "damaged");
    bank.selectPreset(17);
    EXPECT_EQ(runtime.currentProgram(), 16);
    fs::remove(bad);
    bank.selectPreset(17); // gone: the rescan drops it
    // Sixteen factory programs and Good remain. Before the failed load the list still had 18 rows.
    EXPECT_EQ(bank.presetCount(), 17);
    EXPECT_EQ(runtime.currentProgram(), 16);
}

// A preset file whose state the runtime refuses says why it did not load,
// and the sound stays as it was.
TEST_F(PresetBankTest, ADamagedPresetSaysWhyItDidNotLoad) {
    runtime.setParameter(ostrel::kVolume, 0.3f);
    const std::string path = savePresetFile("Broken");
    std::string bytes = readFile(path);
    const float nan = NAN;
    // The value of parameter row n is written at byte 20 + 8n, so row 1 would be at 28. Only these
    // four bytes change, which makes the refusal come from the value and not from the file's
    // shape.
    std::memcpy(&bytes[20 + 8 * size_t(ostrel::kVolume)], &nan, 4);
    writeFile(path, bytes);
    // Neither the stored 0.3 nor the damaged value, so a refused load that had touched the sound
    // would be seen.
    runtime.setParameter(ostrel::kVolume, 0.6f);
    bank.scanUserPresets();
    EXPECT_FALSE(bank.selectPresetPath(path));
    EXPECT_EQ(bank.loadError, "holds a value that is not a number for Volume");
    EXPECT_EQ(runtime.parameters().plain(ostrel::kVolume), 0.6f);
    writeFile(path, "damaged");
    bank.scanUserPresets();
    EXPECT_FALSE(bank.selectPresetPath(path));
    EXPECT_EQ(bank.loadError, "is no state of this instrument");
}

TEST_F(PresetBankTest, TheLoadedEntryMapsBackToTheLibrary) {
    savePresetFile("Pads/Warm");
    bank.scanUserPresets();
    lib.rescan();
    bank.selectPreset(3);
    EXPECT_EQ(qva::loadedLibraryPreset(bank, lib), 3);
    ASSERT_TRUE(bank.selectPresetPath(root + "/Pads/Warm.ostrelpreset"));
    EXPECT_EQ(qva::loadedLibraryPreset(bank, lib), preset("Pads/Warm"));
}

} // namespace

namespace {

using namespace presets_test;

class PresetBankStripTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        bank.presetExtension = ".ostrelpreset";
        bank.runtime = &runtime;
    }
    qva::PresetBank bank;
};

TEST_F(PresetBankStripTest, DeleteWithoutALibraryTakesTheFileAfterTwoPresses) {
    const std::string a = savePresetFile("A"), b = savePresetFile("B");
    bank.scanUserPresets();
    ASSERT_TRUE(bank.selectPresetPath(b));
    EXPECT_TRUE(bank.userRowLoaded());
    bank.pressDelete();
    EXPECT_TRUE(fs::exists(b));
    // The first press only arms the delete. The second comes while it is armed, removes the file
    // and sets the field back to 0.
    EXPECT_GT(bank.deleteArmedUntil, 0);
    bank.pressDelete();
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(bank.deleteArmedUntil, 0);
    // The row before it loads.
    EXPECT_EQ(runtime.currentProgram(), 16);
    std::string path;
    bank.currentUserPath(path);
    EXPECT_EQ(path, a);
}

TEST_F(PresetBankStripTest, ResyncFindsTheLoadedPresetAgain) {
    savePresetFile("B");
    const std::string c = savePresetFile("C");
    bank.scanUserPresets();
    ASSERT_TRUE(bank.selectPresetPath(c));
    EXPECT_EQ(runtime.currentProgram(), 17);
    savePresetFile("A"); // sorts first: C moves one row down
    bank.resync();
    // Rows were B 16 and C 17; with A in front, C is 18. The bank follows the loaded file, not its
    // old row number.
    EXPECT_EQ(runtime.currentProgram(), 18);
    EXPECT_EQ(bank.currentRow, 18);
    fs::remove(c);
    bank.resync();
    // The runtime reports -1 for no entry, while currentRow falls back to 0, which is also a
    // factory program's row. So currentRow alone does not tell that nothing is loaded.
    EXPECT_EQ(runtime.currentProgram(), -1);
    EXPECT_EQ(bank.currentRow, 0);
    EXPECT_FALSE(bank.userRowLoaded());
}

// The program quits with an edited entry loaded and starts again from its
// saved state: the values and the entry come back, and so does the mark,
// which still compares with the entry as stored (moving the value back
// clears it). A rescan of the list keeps it too; an unedited entry comes
// back unmarked.
TEST_F(PresetBankStripTest, AnEditedEntryStaysMarkedAcrossARestart) {
    savePresetFile("Mine");
    const struct {
        const char* name;
        int32_t row;
        bool edited;
    } cases[] = {{"factory program", 3, true}, {"user preset", 16, true}, {"untouched", 16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bank.scanUserPresets();
        ASSERT_TRUE(bank.selectPreset(c.row));
        const float stored = runtime.parameters().plain(ostrel::kVolume);
        // The new value lies on the other side of 0.5, at least 0.3 away from the stored one: 0.5
        // becomes 0.8 and 0.6 becomes 0.2.
        if (c.edited) runtime.setParameter(ostrel::kVolume, stored > 0.5f ? 0.2f : 0.8f);
        bank.checkModified();
        EXPECT_EQ(bank.modified, c.edited);
        std::vector<uint8_t> state(size_t(runtime.stateSize()));
        state.resize(size_t(runtime.writeState(state.data(), state.size())));
        ASSERT_FALSE(state.empty());

        qva::PluginRuntime again;
        ASSERT_TRUE(again.initialize(ostrel::pluginEntryPoints()));
        ASSERT_TRUE(again.readState(state.data(), state.size()));
        qva::PresetBank restarted;
        restarted.presetExtension = ".ostrelpreset";
        restarted.runtime = &again;
        restarted.scanUserPresets();
        // This bank has selected nothing itself and takes its row from the state the runtime read.
        // The scan comes first so that row 16 exists to be found.
        restarted.syncWithRuntime();
        restarted.checkModified();
        EXPECT_EQ(restarted.currentRow, c.row);
        EXPECT_EQ(restarted.modified, c.edited) << "after the restart";
        restarted.resync();
        restarted.checkModified();
        EXPECT_EQ(restarted.modified, c.edited) << "after a rescan";
        again.setParameter(ostrel::kVolume, stored);
        restarted.checkModified();
        EXPECT_FALSE(restarted.modified) << "back at the stored value";
    }
}

TEST_F(PresetBankStripTest, NamesOfRows) {
    savePresetFile("Mine");
    bank.scanUserPresets();
    EXPECT_EQ(bank.presetName(16), "Mine");
    // Names do not wrap as selectPreset does: a row outside the list gives "--".
    EXPECT_EQ(bank.presetName(17), "--");
    EXPECT_EQ(bank.presetName(-1), "--");
    bank.programName = [](uint32_t row) { return "P" + std::to_string(row); };
    EXPECT_EQ(bank.presetName(3), "P3");
}

// The host's state refused (or taken clamped): the runtime's word shows in
// the well in place of the name, whole in its tooltip, until a preset is
// chosen, which takes it back for every editor of the instance.
TEST_F(PresetBankStripTest, TheWordOnARefusedHostStateShowsInTheWell) {
    qva::PresetField well;
    bank.well = &well;
    bank.scanUserPresets();
    ASSERT_TRUE(bank.selectPreset(3));
    const std::string name(well.text.sv());
    const std::string word = "state not loaded: it is cut short; the sound is kept";
    runtime.noteStateReading(word);
    bank.checkModified();
    EXPECT_EQ(std::string(well.text.sv()), word);
    EXPECT_EQ(std::string(qv::QVWidget::getTooltip(&well).sv()), word);
    EXPECT_FALSE(well.modified);
    // A second editor of the same instance says it too.
    qva::PresetBank other;
    qva::PresetField otherWell;
    other.presetExtension = ".ostrelpreset";
    other.runtime = &runtime;
    other.well = &otherWell;
    other.scanUserPresets();
    other.checkModified();
    EXPECT_EQ(std::string(otherWell.text.sv()), word);
    // A preset chosen takes it back.
    ASSERT_TRUE(bank.selectPreset(4));
    EXPECT_NE(std::string(well.text.sv()), word);
    EXPECT_EQ(std::string(qv::QVWidget::getTooltip(&well).sv()), "");
    // The choice was made in the first bank, which updates its own well at once. The second shares
    // only the runtime, so its well changes when it next runs checkModified.
    other.checkModified();
    EXPECT_NE(std::string(otherWell.text.sv()), word);
    EXPECT_NE(name, "");
}

} // namespace
