// The library taken up to date in place after the program's own edits:
// what it holds equals what a scan of the folder then finds, and an edit
// of one preset lists no folder, whatever the library's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/background_writer.h"
#include "base/file_system_watcher.h"
#include "base/run_loop.h"
#include "presets/preset_bank.h"
#include "presets/preset_files.h"
#include "presets/preset_folder_watch.h"
#include "presets/tests/library_fixture.h"

namespace presets_test {
namespace {

// Everything a scan makes that the lists, the search and the metadata
// file show: every bank's presets in their order with their records, and
// the metadata text, orphans included.
std::string libraryDump(const qva::LibraryData& data) {
    std::string out;
    for (const qva::BankRec& b : data.banks) {
        out += "bank " + b.id + " @" + b.folder + " children";
        for (int32_t c : b.children) out += " " + data.banks[size_t(c)].id;
        out += "\n";
        for (int32_t p : b.presets) {
            const qva::PresetRec& r = data.presets[size_t(p)];
            out += "  " + r.path + " | " + r.name + " | " + r.key + " | " + std::to_string(r.bank) + " | " +
                   std::to_string(r.program) + " | " + r.searchText + "\n";
            qva::writePresetMeta(out, data, r.key, r.meta, r.defaultMeta);
        }
    }
    size_t users = 0;
    for (const qva::PresetRec& r : data.presets) users += r.program < 0 ? 1 : 0;
    out += "users " + std::to_string(users) + "\n" + qva::writeMetadataText(data);
    for (const qva::PresetRec& r : data.presets)
        if (r.program < 0 && data.userPresetAt(r.path) < 0) out += "not indexed: " + r.path + "\n";
    return out;
}

struct Edit {
    const char* name;
    std::function<void(qva::PresetLibrary&, LibraryTest&)> run;
};

class LibraryUpdateTest : public LibraryTest {
protected:
    // Presets in the User bank (and an empty bank A), or in banks A, B and
    // B/Deep too, one in three tagged and commented.
    void makeLibrary(bool banks) {
        fs::create_directories(root + "/A");
        const std::vector<std::string> places =
            banks ? std::vector<std::string>{"A/", "B/", "B/Deep/", ""} : std::vector<std::string>{""};
        int n = 0;
        for (const std::string& place : places)
            for (const char* name : {"Pad 1", "Pad 10", "Pad 2", "bass", "Lead"})
                savePresetFile(place + name);
        lib.rescan();
        for (size_t i = 0; i < lib.data.presets.size(); ++i) {
            if (lib.data.presets[i].program >= 0 || n++ % 3 != 0) continue;
            tag(int32_t(i), "Pad");
            lib.data.presets[i].meta.fields["comment"] = "kept " + std::to_string(i);
        }
        ASSERT_TRUE(lib.saveMetadata());
        lib.rescan();
    }
    std::string pathOf(const std::string& relative) const { return root + "/" + relative + ".ostrelpreset"; }
    int32_t first(const std::string& id) const { return lib.data.banks[size_t(bank(id))].presets.front(); }
    std::string userBank() const { return lib.userBankName; }

    // Each edit through the library, then its in-place result against
    // the scan that follows it.
    void checkEdits(bool banks, const std::vector<Edit>& edits, bool writer) {
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(edit.name) + (banks ? " in several banks" : " in one bank") +
                         (writer ? " through the writer" : ""));
            freshFolder();
            makeLibrary(banks);
            jx::BackgroundWriter w;
            if (writer) lib.metadataWriter = &w;
            const uint64_t scans = lib.scanCount;
            edit.run(lib, *this);
            EXPECT_GT(lib.scanCount, scans); // indices taken before are stale
            // The scan that follows, as the program's follows: once what the
            // writer made is taken in (a folder it moved, not yet taken in,
            // is still looked for where it was).
            lib.settleFileWrites();
            lib.takeMetadataWrites();
            const std::string inPlace = libraryDump(lib.data);
            lib.rescan();
            EXPECT_EQ(inPlace, libraryDump(lib.data));
            lib.metadataWriter = nullptr;
        }
    }
};

// A new preset saved in the User bank under the name of the file at path.
void saveInTheUserBank(qva::PresetLibrary& lib, const std::string& path) {
    std::string error;
    EXPECT_GE(lib.savePreset(lib.userBankIndex(), -1, qva::baseNameOf(qva::fileNameOf(path)), false, error),
              0)
        << error;
}

// The User bank's five presets moved or copied into bank A two at a time:
// planned a part a step, their files written, then taken in a part a call;
// with scans, the library is scanned between the parts.
void partedTransfer(qva::PresetLibrary& lib, bool move, bool scans) {
    std::string error;
    std::vector<int32_t> out;
    const std::vector<int32_t> list = lib.data.banks[size_t(lib.userBankIndex())].presets;
    ASSERT_EQ(list.size(), 5u);
    const size_t part = lib.longEditPart;
    lib.longEditPart = 2;
    qva::PresetLibrary::TransferJob job;
    ASSERT_TRUE(lib.beginTransfer(job, list, nullptr, lib.data.bankIndexById("A"), -1, move, false, error))
        << error;
    int planning = 0;
    for (; job.planning && planning < 10; ++planning) {
        EXPECT_EQ(job.total(), 5u);
        if (scans) lib.rescan();
        EXPECT_EQ(lib.stepTransfer(job, 5), 0u) << "a planning step writes nothing";
    }
    EXPECT_EQ(planning, 2) << "two parts after the first";
    ASSERT_EQ(job.plan.size(), 5u);
    while (!job.done()) lib.stepTransfer(job, 2);
    int parts = 1;
    for (; !lib.takeInTransfer(job, lib.longEditPart) && parts < 10; ++parts) {
        EXPECT_TRUE(job.takingIn());
        if (scans) lib.rescan();
    }
    EXPECT_EQ(parts, scans ? 4 : 7) << "three parts, then the end (a scan, or four steps)";
    lib.finishTransfer(job, out, error);
    lib.longEditPart = part;
    EXPECT_EQ(out.size(), 5u) << error;
    for (int32_t p : out)
        EXPECT_TRUE(p >= 0 && lib.data.presets[size_t(p)].bank == lib.data.bankIndexById("A"));
}

// The User bank's five presets deleted into the Trash, then taken in two
// at a time; with scans, the library is scanned between the parts.
void partedTrash(qva::PresetLibrary& lib, bool scans) {
    const std::vector<int32_t> list = lib.data.banks[size_t(lib.userBankIndex())].presets;
    ASSERT_EQ(list.size(), 5u);
    const size_t part = lib.longEditPart;
    lib.longEditPart = 2;
    qva::PresetLibrary::TrashJob job;
    lib.beginTrash(job, list);
    lib.stepTrash(job, job.total());
    int parts = 1;
    for (; !lib.takeInTrash(job, lib.longEditPart) && parts < 10; ++parts) {
        EXPECT_TRUE(job.takingIn());
        if (scans) lib.rescan();
    }
    EXPECT_EQ(parts, scans ? 4 : 7) << "three parts, then the end (a scan, or four steps)";
    EXPECT_EQ(lib.finishTrash(job).moved, 5);
    lib.longEditPart = part;
}

const std::vector<Edit>& edits() {
    static const std::vector<Edit> table = {
        {"rename of a tagged preset",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             std::string error;
             const int32_t p = lib.data.banks[size_t(lib.userBankIndex())].presets.front();
             EXPECT_TRUE(lib.renamePreset(p, "Zebra", error)) << error;
         }},
        {"rename to the front of the bank",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             std::string error;
             const auto& list = lib.data.banks[size_t(lib.userBankIndex())].presets;
             EXPECT_TRUE(lib.renamePreset(list.back(), "0 first", error)) << error;
         }},
        {"move to another bank",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             std::string error;
             std::vector<int32_t> out;
             const int32_t from = lib.data.banks[size_t(lib.userBankIndex())].presets.front();
             lib.transferPresets(out, {from}, nullptr, lib.data.bankIndexById("A"), -1, true, false, error);
             EXPECT_EQ(out.size(), 1u) << error;
         }},
        {"copy of two presets",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             std::string error;
             std::vector<int32_t> out;
             const auto& list = lib.data.banks[size_t(lib.userBankIndex())].presets;
             const int32_t to = lib.data.bankIndexById("B/Deep") >= 0 ? lib.data.bankIndexById("B/Deep")
                                                                      : lib.data.bankIndexById("A");
             lib.transferPresets(out, {list[0], list[1]}, nullptr, to, -1, false, false, error);
             EXPECT_EQ(out.size(), 2u) << error;
         }},
        {"delete",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             const auto& list = lib.data.banks[size_t(lib.userBankIndex())].presets;
             EXPECT_EQ(lib.deletePresets({list[0], list[2]}), 2);
         }},
        {"into the trash",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             const auto& list = lib.data.banks[size_t(lib.userBankIndex())].presets;
             EXPECT_EQ(lib.trashPresets({list[0], list[1]}).moved, 2);
         }},
        {"tag, then a rename",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             std::string error;
             const int32_t p = lib.data.banks[size_t(lib.userBankIndex())].presets[1];
             lib.data.presets[size_t(p)].meta.tags.push_back(uint16_t(lib.data.tagIndex("Lead", true)));
             lib.data.presets[size_t(p)].meta.fields["rating"] = "";
             EXPECT_TRUE(lib.saveMetadata());
             EXPECT_TRUE(lib.renamePreset(p, "Tagged", error)) << error;
         }},
        {"a new save and one over a preset",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             std::string error;
             EXPECT_GE(lib.savePreset(lib.userBankIndex(), -1, "Saved", false, error), 0) << error;
             EXPECT_GE(lib.savePreset(lib.userBankIndex(), -1, "Lead", true, error), 0) << error;
         }},
        {"a new bank, and one below a bank",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             std::string error;
             EXPECT_GE(lib.createBank(-1, "B0", error), 0) << error;
             EXPECT_GE(lib.createBank(-1, "Zz", error), 0) << error;
             EXPECT_GE(lib.createBank(lib.data.bankIndexById("A"), "Inner", error), 0) << error;
             EXPECT_GE(lib.createBank(-1, "0 first", error), 0) << error;
         }},
        {"an import of a bank file",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             std::string error;
             const std::string file = qva::folderOf(lib.rootFolder()) + "/Imported.ostrelbank";
             ASSERT_TRUE(lib.writeBankFile(lib.userBankIndex(), file, error)) << error;
             EXPECT_GE(qva::readBankFile(lib, file, error), 0) << error;
         }},
        {"an import of a bank file taken in two at a time",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             std::string error;
             const std::string file = qva::folderOf(lib.rootFolder()) + "/Imported.ostrelbank";
             ASSERT_TRUE(lib.writeBankFile(lib.userBankIndex(), file, error)) << error;
             const size_t part = lib.longEditPart;
             lib.longEditPart = 2;
             const int32_t b = qva::readBankFile(lib, file, error);
             lib.longEditPart = part;
             ASSERT_GE(b, 0) << error;
             EXPECT_EQ(lib.data.banks[size_t(b)].presets.size(), 5u);
         }},
        {"a long move whose files land before its end, and a save at a moved one's place",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             std::string error;
             std::vector<int32_t> out;
             const auto& list = lib.data.banks[size_t(lib.userBankIndex())].presets;
             const std::string first = lib.data.presets[size_t(list[0])].path;
             qva::PresetLibrary::TransferJob job;
             ASSERT_TRUE(lib.beginTransfer(job, {list[0], list[1]}, nullptr, lib.data.bankIndexById("A"), -1,
                                           true, false, error))
                 << error;
             lib.stepTransfer(job, job.total());
             lib.settleFileWrites();
             lib.takeMetadataWrites();
             lib.finishTransfer(job, out, error);
             EXPECT_EQ(out.size(), 2u) << error;
             saveInTheUserBank(lib, first);
         }},
        {"a long delete whose files land before its end, then a save at a deleted one's place",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             const auto& list = lib.data.banks[size_t(lib.userBankIndex())].presets;
             const std::string first = lib.data.presets[size_t(list[0])].path;
             qva::PresetLibrary::TrashJob job;
             lib.beginTrash(job, {list[0], list[1]});
             lib.stepTrash(job, job.total());
             lib.settleFileWrites();
             lib.takeMetadataWrites();
             EXPECT_EQ(lib.finishTrash(job).moved, 2);
             saveInTheUserBank(lib, first);
         }},
        {"a move of five planned and taken in two at a time",
         [](qva::PresetLibrary& lib, LibraryTest&) { partedTransfer(lib, true, false); }},
        {"a copy of five in parts of two, the library scanned between the parts",
         [](qva::PresetLibrary& lib, LibraryTest&) { partedTransfer(lib, false, true); }},
        {"a move of five in parts of two, the library scanned between the parts",
         [](qva::PresetLibrary& lib, LibraryTest&) { partedTransfer(lib, true, true); }},
        {"a delete of five into the Trash taken in two at a time",
         [](qva::PresetLibrary& lib, LibraryTest&) { partedTrash(lib, false); }},
        {"a delete of five into the Trash in parts of two, the library scanned between the parts",
         [](qva::PresetLibrary& lib, LibraryTest&) { partedTrash(lib, true); }},
        {"bank rename",
         [](qva::PresetLibrary& lib, LibraryTest&) {
             std::string error;
             EXPECT_TRUE(lib.renameBank(lib.data.bankIndexById("A"), "C", error)) << error;
         }},
    };
    return table;
}

TEST_F(LibraryUpdateTest, EveryEditInPlaceEqualsTheScanThatFollowsIt) {
    for (bool banks : {false, true}) {
        checkEdits(banks, edits(), false);
        checkEdits(banks, edits(), true);
    }
}

// A bank renamed through the writer: once its folder has moved, and
// before the program takes the move's end in, a scan finds the bank
// under its new name once, with all its presets.
TEST_F(LibraryUpdateTest, AScanBetweenABankFoldersMoveAndItsEndListsTheBankWhole) {
    makeLibrary(true);
    const size_t presets = lib.data.banks[size_t(lib.data.bankIndexById("A"))].presets.size();
    ASSERT_GT(presets, 0u);
    jx::BackgroundWriter w;
    lib.metadataWriter = &w;
    std::string error;
    ASSERT_TRUE(lib.renameBank(lib.data.bankIndexById("A"), "C", error)) << error;
    ASSERT_TRUE(w.waitForAll(std::chrono::seconds(30)));
    ASSERT_TRUE(fs::is_directory(root + "/C"));
    for (const char* when : {"before the end is taken in", "after"}) {
        SCOPED_TRACE(when);
        lib.rescan();
        const int32_t c = lib.data.bankIndexById("C");
        ASSERT_GE(c, 0);
        EXPECT_EQ(lib.data.banks[size_t(c)].presets.size(), presets);
        EXPECT_EQ(qva::listSubfolders(root, true), (std::vector<std::string>{root + "/B", root + "/C"}));
        lib.takeMetadataWrites();
    }
    lib.metadataWriter = nullptr;
}

// The path index follows a list that grew by adding the new records
// only, and one replaced or changed at its end is indexed anew: every
// path is found at its record, and a path no record holds at none.
TEST(LibraryPathIndex, AGrownListAddsToTheIndexAndAReplacedOneIsIndexedAnew) {
    const auto record = [](const std::string& path, int32_t program = -1) {
        qva::PresetRec r;
        r.path = path;
        r.program = program;
        return r;
    };
    const auto found = [](const qva::LibraryData& data) {
        std::string out;
        for (size_t i = 0; i < data.presets.size(); ++i) {
            const qva::PresetRec& r = data.presets[i];
            if (r.program >= 0) continue;
            if (data.indexedUserPresetAt(r.path) != int32_t(i))
                out += "indexed lookup missed " + r.path + "\n";
            if (data.userPresetAt(r.path) != int32_t(i)) out += "lookup missed " + r.path + "\n";
        }
        if (data.indexedUserPresetAt("/p/none") != -1) out += "a path of no record found\n";
        return out;
    };
    qva::LibraryData data;
    data.presets = {record("", 0), record("/p/a"), record("/p/b")};
    EXPECT_EQ(found(data), "");
    data.presets.push_back(record("/p/c"));
    data.presets.push_back(record("/p/d"));
    EXPECT_EQ(found(data), "") << "grown";
    data.presets = {record("/q/a"), record("/q/b"), record("/q/c"),
                    record("/q/d"), record("/q/e"), record("/q/f")};
    EXPECT_EQ(found(data), "") << "replaced by a longer list";
    data.presets.back().path = "/q/g";
    data.presets.push_back(record("/q/h"));
    EXPECT_EQ(found(data), "") << "its last record changed, then grown";
    data.presets = {record("", 0), record("", 1), record("/r/a"), record("", 2), record("/r/b")};
    data.presets.resize(4);
    data.presets[3] = record("", 2);
    data.presets.push_back(record("/r/c"));
    EXPECT_EQ(found(data), "") << "shrunk and grown again";

    // Records dropped (every second and the last), the index following
    // them in place; a drop from a list indexed only in part forgets it.
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "the whole list indexed" : "its last records not indexed");
        data.presets = {record("", 0)};
        for (int i = 0; i < 9; ++i) data.presets.push_back(record("/s/" + std::to_string(i)));
        EXPECT_EQ(found(data), "");
        if (!indexed) data.presets.push_back(record("/s/late"));
        std::vector<int32_t> to;
        std::vector<qva::PresetRec> kept;
        for (size_t i = 0; i < data.presets.size(); ++i) {
            const bool drop = (i % 2 == 0 && i > 0) || i + 1 == data.presets.size();
            to.push_back(drop ? -1 : int32_t(kept.size()));
            if (!drop) kept.push_back(data.presets[i]);
        }
        const std::string gone = data.presets.back().path;
        data.presets = kept;
        data.followDroppedRecords(to);
        EXPECT_EQ(found(data), "") << "followed in the lookups";
        EXPECT_EQ(data.indexedUserPresetAt("/s/1"), -1);
        EXPECT_EQ(data.indexedUserPresetAt(gone), -1);
        data.followDroppedIndex();
        EXPECT_EQ(found(data), "") << "followed in place";
        EXPECT_EQ(data.indexedUserPresetAt(gone), -1);
    }

    // Drops one after the other before the index follows them in place,
    // and records added after a drop.
    data.presets = {record("", 0)};
    for (int i = 0; i < 8; ++i) data.presets.push_back(record("/t/" + std::to_string(i)));
    EXPECT_EQ(found(data), "");
    const auto dropEvery = [&](size_t step) {
        std::vector<int32_t> to;
        std::vector<qva::PresetRec> kept;
        for (size_t i = 0; i < data.presets.size(); ++i) {
            const bool drop = i > 0 && i % step == 0;
            to.push_back(drop ? -1 : int32_t(kept.size()));
            if (!drop) kept.push_back(data.presets[i]);
        }
        data.presets = kept;
        data.followDroppedRecords(to);
    };
    dropEvery(2);
    dropEvery(3);
    EXPECT_EQ(found(data), "") << "two drops";
    EXPECT_EQ(data.indexedUserPresetAt("/t/1"), -1);
    dropEvery(2);
    data.presets.push_back(record("/t/new"));
    data.presets.push_back(record("/t/1"));
    EXPECT_EQ(found(data), "") << "grown after a drop";
    EXPECT_EQ(data.indexedUserPresetAt("/t/1"), int32_t(data.presets.size() - 1));
}

// A metadata write copies only what its text is made of: the text from
// the copy is the library's (a factory preset's section against its
// defaults), an orphan under a listed preset's key stays hidden as it is
// in the library's text, and a later edit shows.
TEST_F(LibraryUpdateTest, TheMetadataSnapshotMakesTheLibrarysText) {
    makeLibrary(true);
    qva::PresetRec& bare = lib.data.presets[size_t(preset("B/Lead"))];
    ASSERT_TRUE(bare.meta.empty());
    lib.data.orphanMeta[bare.key].fields["comment"] = "hidden by the listed preset";
    lib.data.orphanMeta["Gone.ostrelpreset"].fields["comment"] = "an orphan";
    // A factory preset's section is written against its defaults.
    const auto factory = std::find_if(lib.data.presets.begin(), lib.data.presets.end(),
                                      [](const qva::PresetRec& p) { return p.program >= 0; });
    ASSERT_NE(factory, lib.data.presets.end());
    factory->defaultMeta.fields["comment"] = "built in";
    factory->defaultMeta.fields["rating"] = "4";
    factory->meta.fields = {{"author", "me"}, {"rating", "4"}};
    const qva::MetadataSnapshot snapshot(lib.data);
    EXPECT_LT(snapshot.presetCount(), lib.data.presets.size());
    EXPECT_EQ(qva::writeMetadataText(snapshot.libraryData()), qva::writeMetadataText(lib.data));
    EXPECT_TRUE(snapshot.sameAs(lib.data));
    bare.meta.fields["author"] = "me";
    EXPECT_FALSE(snapshot.sameAs(lib.data));
}

// With a writer, a check in parts has each folder read on the writer's
// thread: until the read is done the calls wait; a read the folder
// changed after is not taken, for its files or its subfolders (the folder
// is read again here), and one of a folder that stayed stands for it.
TEST_F(LibraryUpdateTest, AWritersThreadReadsTheFoldersOfACheckInParts) {
    // Every folder's times count as settled: a folder that matched is not
    // read again while its times stay. That and the library's writer are
    // put back however the test ends.
    qva::setListingSettleNanos(0);
    struct Restore {
        qva::PresetLibrary& lib;
        ~Restore() {
            lib.metadataWriter = nullptr;
            qva::setListingSettleNanos(-1);
        }
    } restore{lib};
    makeLibrary(true);
    using Check = qva::PresetLibrary::DiskCheck;
    // Calls until the check ends, each followed by the end of the read it
    // may have handed to the writer.
    const auto toTheEnd = [&] {
        Check::Result result = Check::Going;
        for (int calls = 0; result == Check::Going && calls < 100; ++calls) {
            result = lib.checkDiskInParts();
            EXPECT_TRUE(lib.metadataWriter->waitForAll(std::chrono::seconds(30)));
        }
        return result;
    };
    {
        HeldWriter held;
        lib.metadataWriter = &held.writer;
        for (int call = 0; call < 3; ++call) EXPECT_EQ(lib.checkDiskInParts(), Check::Going) << call;
        held.open();
        ASSERT_TRUE(held.writer.waitForAll(std::chrono::seconds(30)));
        EXPECT_EQ(toTheEnd(), Check::Matches);
    }
    // Folder A's times move (another program's file came and went); its
    // read is done, then another program's preset arrives.
    const std::string passing = savePresetFile("A/Passing");
    fs::remove(passing);
    HeldWriter held;
    lib.metadataWriter = &held.writer;
    EXPECT_EQ(lib.checkDiskInParts(), Check::Going);
    held.open();
    ASSERT_TRUE(held.writer.waitForAll(std::chrono::seconds(30)));
    // The file system's clock is coarse: the preset is saved again until
    // the folder's times have moved.
    qva::FolderStamp read, now;
    bool settled = false;
    ASSERT_TRUE(qva::folderStamp(root + "/A", false, read, settled));
    std::string late = savePresetFile("A/Late");
    for (int k = 0; k < 100000 && qva::folderStamp(root + "/A", false, now, settled) && now == read; ++k) {
        fs::remove(late);
        late = savePresetFile("A/Late");
    }
    ASSERT_FALSE(now == read);
    EXPECT_EQ(toTheEnd(), Check::Differs) << "the read from before the change was taken";

    // The same for a folder's subfolders: B's read is done, then another
    // program makes a folder in it.
    lib.rescan();
    EXPECT_EQ(toTheEnd(), Check::Matches);
    fs::remove(savePresetFile("B/Passing"));
    HeldWriter again;
    lib.metadataWriter = &again.writer;
    EXPECT_EQ(lib.checkDiskInParts(), Check::Going);
    again.open();
    ASSERT_TRUE(again.writer.waitForAll(std::chrono::seconds(30)));
    ASSERT_TRUE(qva::folderStamp(root + "/B", false, read, settled));
    for (int k = 0; k < 100000 && qva::folderStamp(root + "/B", false, now, settled) && now == read; ++k) {
        fs::remove_all(root + "/B/New");
        fs::create_directories(root + "/B/New");
    }
    ASSERT_FALSE(now == read);
    EXPECT_EQ(toTheEnd(), Check::Differs) << "the read's subfolders from before the change were taken";
}

// A folder the library holds no bank for, and a bank with slots, are
// left to a scan.
TEST_F(LibraryUpdateTest, WhatCannotBeTakenInPlaceChangesNothing) {
    makeLibrary(true);
    const std::string before = libraryDump(lib.data);
    const uint64_t scans = lib.scanCount;
    const std::string outside = savePresetFile("New bank/X");
    EXPECT_FALSE(lib.updatePaths({outside}));
    EXPECT_EQ(libraryDump(lib.data), before);
    EXPECT_EQ(lib.scanCount, scans);
    // Paths that are as the library holds them change nothing either.
    EXPECT_TRUE(lib.updatePaths({pathOf("A/Lead"), root + "/A/notes.txt"}));
    EXPECT_EQ(libraryDump(lib.data), before);
}

// An edit of one preset lists no folder and stats no more files in a
// library of many banks and presets than in a small one.
TEST_F(LibraryUpdateTest, AnEditOfOnePresetListsNoFolderWhateverTheLibrarysSize) {
    std::vector<uint64_t> newBankListings;
    for (int banks : {2, 40}) {
        SCOPED_TRACE(std::to_string(banks) + " banks");
        freshFolder();
        for (int b = 0; b < banks; ++b)
            for (int k = 0; k < 3; ++k)
                savePresetFile("Bank " + std::to_string(b) + "/P" + std::to_string(k));
        lib.rescan();
        std::string error;
        const uint64_t asked = qva::folderListingsAsked();
        ASSERT_TRUE(lib.renamePreset(first("Bank 1"), "Renamed", error)) << error;
        const int32_t moved = lib.findUserPreset(pathOf("Bank 1/Renamed"));
        ASSERT_GE(moved, 0);
        std::vector<int32_t> out;
        lib.transferPresets(out, {moved}, nullptr, bank("Bank 0"), -1, true, false, error);
        ASSERT_EQ(out.size(), 1u) << error;
        EXPECT_EQ(lib.trashPresets({out[0]}).moved, 1);
        EXPECT_EQ(lib.deletePresets({first("Bank 0")}), 1);
        EXPECT_EQ(qva::folderListingsAsked(), asked);
        // A new bank and an import into one list the new folder only.
        const std::string file = home().temp() + "/Imported.ostrelbank";
        ASSERT_TRUE(lib.writeBankFile(bank("Bank 1"), file, error)) << error;
        const uint64_t before = qva::folderListingsAsked();
        ASSERT_GE(lib.createBank(-1, "Made", error), 0) << error;
        const int32_t imported = qva::readBankFile(lib, file, error);
        ASSERT_GE(imported, 0) << error;
        EXPECT_EQ(lib.data.banks[size_t(imported)].presets.size(), 2u);
        newBankListings.push_back(qva::folderListingsAsked() - before);
    }
    ASSERT_EQ(newBankListings.size(), 2u);
    EXPECT_EQ(newBankListings[0], newBankListings[1]);
    EXPECT_LE(newBankListings[0], 6u);
}

// The strip's list after an edit comes from the library: the same rows,
// groups and order as a walk of the folders gives, with no folder listed.
TEST_F(LibraryUpdateTest, TheStripsListAfterAnEditIsTheWalksWithoutAListing) {
    for (const char* place :
         {"Bank 10/", "Bank 9/", "Bank 9/Inner/", "Bank 9/Inner/Third/", ".hidden/", "", "x/"})
        for (const char* name : {"Pad 1", "Pad 10", "Pad 2", "a - b - Split", "Lead"})
            savePresetFile(std::string(place) + name);
    lib.rescan();
    lib.data.presets[size_t(preset("Bank 9/Pad 2"))].meta.fields["order"] = "-3";
    ASSERT_TRUE(lib.saveMetadata());
    qva::PresetBank strip;
    strip.presetExtension = lib.presetExtension;
    strip.maxFolderDepth = lib.maxFolderDepth;
    strip.runtime = &runtime;
    strip.presetSortKey = [&](const std::string& path) {
        const int32_t p = lib.findUserPreset(path);
        return p >= 0 ? qva::presetOrder(lib.data.presets[size_t(p)].meta) : qva::kNoOrder;
    };
    strip.recordSortKey = [](const qva::PresetRec& r) { return qva::presetOrder(r.meta); };
    strip.library = &lib;
    std::string error;
    ASSERT_TRUE(lib.renamePreset(preset("Bank 10/Lead"), "0 Lead", error)) << error;
    const uint64_t asked = qva::folderListingsAsked();
    strip.resync();
    EXPECT_EQ(qva::folderListingsAsked(), asked);
    const std::vector<std::string> paths = strip.userPresetPaths, names = strip.userPresetNames,
                                   groups = strip.userPresetGroups;
    strip.scanUserPresets();
    EXPECT_EQ(paths, strip.userPresetPaths);
    EXPECT_EQ(names, strip.userPresetNames);
    EXPECT_EQ(groups, strip.userPresetGroups);
    EXPECT_EQ(paths.size(), 30u);
}

// After a long edit the strip's list is made a part a frame: the lists
// shown stay whole until the new ones are, which equal a walk of the
// folders; the loaded preset is followed where the edit took it, or to the
// one chosen meanwhile; a change meanwhile makes them again; a pick from
// the strip lists the change first.
TEST_F(LibraryUpdateTest, TheStripsListInPartsIsTheWholeListAndFollowsTheLoadedPreset) {
    for (const char* place : {"Bank 9/", "Bank 9/Inner/", ""})
        for (const char* name : {"Pad 1", "Pad 10", "Pad 2", "Lead"})
            savePresetFile(std::string(place) + name);
    lib.rescan();
    qva::PresetBank strip;
    strip.presetExtension = lib.presetExtension;
    strip.maxFolderDepth = lib.maxFolderDepth;
    strip.runtime = &runtime;
    strip.recordSortKey = [](const qva::PresetRec& r) { return qva::presetOrder(r.meta); };
    strip.library = &lib;
    strip.listPart = 3;
    lib.onChanged = [&] { strip.resync(); };
    lib.onChangedInParts = [&] { return strip.resyncPart(); };
    strip.resync();
    const auto rowOf = [&](const std::string& relative) {
        const auto& paths = strip.userPresetPaths;
        const auto it = std::find(paths.begin(), paths.end(), pathOf(relative));
        return it == paths.end() ? -1
                                 : int32_t(runtime.descriptor()->programCount + size_t(it - paths.begin()));
    };
    ASSERT_TRUE(strip.selectPreset(rowOf("Bank 9/Pad 2")));
    const auto deferredRename = [&](const std::string& relative, const std::string& name) {
        std::string error;
        lib.deferUpkeep = true;
        ASSERT_TRUE(lib.renamePreset(preset(relative), name, error)) << error;
        lib.deferUpkeep = false;
    };
    const auto walked = [&] {
        qva::PresetBank walk;
        walk.presetExtension = lib.presetExtension;
        walk.maxFolderDepth = lib.maxFolderDepth;
        walk.runtime = &runtime;
        walk.scanUserPresets();
        return std::vector<std::vector<std::string>>{walk.userPresetPaths, walk.userPresetNames,
                                                     walk.userPresetGroups};
    };
    const auto shown = [&] {
        return std::vector<std::vector<std::string>>{strip.userPresetPaths, strip.userPresetNames,
                                                     strip.userPresetGroups};
    };
    const auto partsToEnd = [&] {
        int parts = 1;
        for (; lib.runDeferredUpkeep() && lib.changeReportDeferred(); ++parts) {
        }
        return parts;
    };

    // The loaded preset renamed: the old lists stay shown part by part.
    deferredRename("Bank 9/Pad 2", "Pad 3");
    const auto before = shown();
    EXPECT_TRUE(lib.runDeferredUpkeep());
    EXPECT_TRUE(lib.changeReportDeferred());
    EXPECT_EQ(shown(), before);
    EXPECT_GE(partsToEnd(), 3);
    EXPECT_EQ(shown(), walked());
    EXPECT_EQ(runtime.currentProgram(), rowOf("Bank 9/Pad 3"));
    lib.finishDeferredUpkeep();

    // A change while the lists are being made: made again with it.
    deferredRename("Lead", "Lead A");
    ASSERT_TRUE(lib.runDeferredUpkeep());
    deferredRename("Bank 9/Pad 3", "Pad 4");
    partsToEnd();
    EXPECT_EQ(shown(), walked());
    EXPECT_EQ(runtime.currentProgram(), rowOf("Bank 9/Pad 4"));
    lib.finishDeferredUpkeep();

    // A preset chosen while they are made stays the loaded one.
    // (one the first part has passed, as it passed the loaded one)
    deferredRename("Pad 1", "Pad 0");
    ASSERT_TRUE(lib.runDeferredUpkeep());
    ASSERT_TRUE(lib.runDeferredUpkeep());
    const int32_t lead = rowOf("Bank 9/Lead");
    ASSERT_GE(lead, 0);
    ASSERT_TRUE(strip.selectPreset(lead));
    partsToEnd();
    EXPECT_EQ(shown(), walked());
    EXPECT_EQ(runtime.currentProgram(), rowOf("Bank 9/Lead"));
    lib.finishDeferredUpkeep();

    // A pick by row lists the deferred change first, once.
    deferredRename("Pad 10", "Pad 11");
    strip.settleList();
    EXPECT_EQ(shown(), walked());
    const std::string* built = strip.userPresetPaths.data();
    EXPECT_FALSE(lib.runDeferredUpkeep() && lib.changeReportDeferred());
    EXPECT_EQ(strip.userPresetPaths.data(), built);
    EXPECT_EQ(runtime.currentProgram(), rowOf("Bank 9/Lead"));
}

// The reload's check of the disk a part a call: the folders it must list
// are listed and compared a few files a call, the library as it was
// meanwhile; a folder that matched is not listed again; another program's
// preset is found; an edit of this program meanwhile begins it again.
TEST_F(LibraryUpdateTest, TheDiskIsCheckedAPartACall) {
    qva::setListingSettleNanos(0);
    makeLibrary(true);
    lib.diskCheckPart = 2;
    using Check = qva::PresetLibrary::DiskCheck;
    const auto callsToEnd = [&](Check::Result& result) {
        int calls = 0;
        do {
            result = lib.checkDiskInParts();
            ++calls;
        } while (result == Check::Going && calls < 100);
        return calls;
    };
    const uint64_t scans = lib.scanCount;
    Check::Result result{};
    EXPECT_GE(callsToEnd(result), 8) << "four folders of five presets, two a call";
    EXPECT_EQ(result, Check::Matches);
    EXPECT_EQ(lib.scanCount, scans);
    EXPECT_EQ(callsToEnd(result), 1) << "the folders matched since";
    EXPECT_EQ(result, Check::Matches);

    // Another program's preset.
    savePresetFile("B/Outside");
    EXPECT_GE(callsToEnd(result), 1);
    EXPECT_EQ(result, Check::Differs);
    EXPECT_TRUE(lib.reloadAfterMismatch());
    EXPECT_GE(preset("B/Outside"), 0);
    callsToEnd(result);
    ASSERT_EQ(result, Check::Matches);

    // This program's rename of a preset in the folder being compared.
    savePresetFile("A/Listed late");
    lib.rescan();
    ASSERT_EQ(lib.checkDiskInParts(), Check::Going);
    std::string error;
    ASSERT_TRUE(lib.renamePreset(preset("A/Pad 1"), "Pad 1 renamed", error)) << error;
    callsToEnd(result);
    EXPECT_EQ(result, Check::Matches);
    qva::setListingSettleNanos(-1);
}

// The watch reports the program's own edits as any change; the reload
// they cause finds the folders as the library holds them and scans
// nothing. Another program's preset and metadata are still taken in.
TEST_F(LibraryUpdateTest, TheWatchTakesNoOwnEditForAnOutsideChangeAndStillSeesOne) {
    qv::async::markUIThread();
    makeLibrary(true);
    jx::BackgroundWriter writer;
    lib.metadataWriter = &writer;
    qv::FileSystemWatcher watcher;
    qva::PresetFolderWatch watch;
    watch.start(watcher, root);
    const auto pumpUntil = [&](const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            qv::async::RunLoop::current().pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    // A reload that scanned and found no change is one the program's own
    // edit caused.
    int idleScans = 0;
    const auto reload = [&] {
        if (!watch.takeChange()) return;
        const uint64_t before = lib.scanCount;
        if (!lib.reloadFromDisk() && lib.scanCount != before) ++idleScans;
    };
    std::string error;
    const uint64_t scans = lib.scanCount;
    ASSERT_TRUE(lib.renamePreset(first("A"), "Renamed", error)) << error;
    const int32_t tagged = first("B");
    lib.data.presets[size_t(tagged)].meta.tags.push_back(uint16_t(lib.data.tagIndex("Keys", true)));
    ASSERT_TRUE(lib.saveMetadata());
    EXPECT_EQ(lib.trashPresets({first("B/Deep")}).moved, 1);
    EXPECT_EQ(lib.scanCount, scans + 2); // the two edits' own, no scan
    ASSERT_TRUE(writer.waitForAll(std::chrono::seconds(10)));
    ASSERT_TRUE(pumpUntil([&] { return watch.changePending(); }));
    reload();
    EXPECT_EQ(lib.scanCount, scans + 2);
    // Another program's preset in a bank and its tag in the file.
    const std::string theirs = savePresetFile("B/Theirs");
    ASSERT_TRUE(pumpUntil([&] {
        reload();
        return lib.findUserPreset(theirs) >= 0;
    }));
    qva::PresetLibrary other;
    qva::configureLibrary(other);
    other.runtime = &runtime;
    other.rescan();
    other.data.presets[size_t(other.findUserPreset(theirs))].meta.tags.push_back(
        uint16_t(other.data.tagIndex("Organ", true)));
    ASSERT_TRUE(other.saveMetadata());
    ASSERT_TRUE(pumpUntil([&] {
        reload();
        const int32_t p = lib.findUserPreset(theirs);
        return p >= 0 && tagsOf(p) == std::vector<std::string>{"Organ"};
    }));
    EXPECT_EQ(idleScans, 0);
    lib.settleFileWrites();
    lib.takeMetadataWrites();
    lib.metadataWriter = nullptr;
}

} // namespace
} // namespace presets_test
