// The drawer driven by the pointer and typed text: a comment committed by
// Enter or by clicking elsewhere, filter chips and details tag buttons
// pressed with the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio/state_files.h"
#include "base/platform_file_system.h"
#include "editor_shell/tests/preset_manager_fixture.h"
#include "presets/preset_library.h"

namespace qv::test {
namespace {

class PresetManagerPointer : public PresetManagerTest {
protected:
    // Three user presets A, B and C; A carries Pad, B carries Lead.
    void buildTagged() {
        for (const char* n : {"A", "B", "C"}) home.savePresetFile(n);
        // Room for the whole details pane: every tag button and field.
        growWindow(1400, 1000);
        build(1000, 1400);
        open();
        a = userPreset("A");
        b = userPreset("B");
        c = userPreset("C");
        pad = lib().data.tagIndex("Pad", true);
        lead = lib().data.tagIndex("Lead", true);
        lib().data.presets[size_t(a)].meta.tags = {uint16_t(pad)};
        lib().data.presets[size_t(b)].meta.tags = {uint16_t(lead)};
        for (int32_t p : {a, b}) lib().data.buildSearchText(p);
        lib().saveMetadata();
        manager()->refreshFromLibrary();
        selectScope(lib().data.bankIndexById("User"));
        settle();
    }
    // Lays the window out and runs a frame, which lays out the details pane
    // for its new width.
    void settle() {
        layout();
        frame();
        layout();
    }
    std::vector<int32_t> shown() {
        std::vector<int32_t> out;
        for (const PresetRow& r : manager()->rows) out.push_back(r.preset);
        return out;
    }
    void typeInto(QVWidget* w, const char* text) {
        for (const char* p = text; *p; ++p) {
            WidgetEvent e(kEventKeyChar);
            e.codePoint = uint8_t(*p);
            QVWidget::invokeEvent(w, e);
        }
    }
    int32_t fieldIndex(const std::string& key) {
        for (size_t i = 0; i < lib().data.fieldDefs.size(); ++i)
            if (lib().data.fieldDefs[i].key == key) return int32_t(i);
        return -1;
    }
    // The details pane's comment field and its label; null without one.
    qva::PmField* commentField(std::string& label) {
        const int32_t comment = fieldIndex("comment");
        if (comment < 0) return nullptr;
        label = lib().data.fieldDefs[size_t(comment)].label;
        return jx::typedObjectCast<qva::PmField>(manager()->fieldWidgets[size_t(comment)]);
    }
    int32_t a = -1, b = -1, c = -1, pad = -1, lead = -1;
};

TEST_F(PresetManagerPointer, ACommentIsCommittedByEnterOrByClickingElsewhere) {
    buildTagged();
    PresetManager& m = *manager();
    std::string label;
    qva::PmField* field = commentField(label);
    ASSERT_NE(field, nullptr);
    struct Case {
        const char* how;
        const char* typed;
        bool byEnter;
    };
    for (const Case& k : {Case{"Enter", "warm", true}, Case{"a click on the search field", "wide", false}}) {
        selectRows({a, c});
        settle();
        const jx::Rect pane = m.detailsPane.getRectInRoot(), f = field->getRectInRoot();
        ASSERT_TRUE(f.width > 0 && pane.containsPoint(f.x, f.y) &&
                    pane.containsPoint(f.x + f.width - 1, f.y + f.height - 1))
            << k.how;
        clickOn(field);
        ASSERT_TRUE(QVWidget::getFocusedWidget() == field ||
                    QVWidget::isAncestorOf(field, QVWidget::getFocusedWidget()))
            << k.how;
        field->setText(jx::ImmutableString());
        typeInto(field, k.typed);
        m.setStatus("");
        if (k.byEnter)
            tap(key::kEnter);
        else
            clickOn(&m.searchField);
        EXPECT_EQ(status(), label + " set on 2") << k.how;
        for (int32_t p : {a, c})
            EXPECT_EQ(lib().data.presets[size_t(p)].meta.fields["comment"], k.typed) << k.how;
        EXPECT_EQ(lib().data.presets[size_t(b)].meta.fields.count("comment"), 0u) << k.how;
        EXPECT_NE(presets_test::readFile(home.root + "/.library").find(k.typed), std::string::npos) << k.how;
    }
}

TEST_F(PresetManagerPointer, ChipsPressedWithThePointerNarrowTheList) {
    buildTagged();
    PresetManager& m = *manager();
    ASSERT_GE(m.chipButtons.size(), 2u); // with the suggested tags
    QVButton* padChip = m.chipButtons[size_t(pad)];
    QVButton* leadChip = m.chipButtons[size_t(lead)];
    ASSERT_GT(padChip->getRect().width, 0);
    struct Step {
        QVButton* chip;
        std::vector<int32_t> rows;
    };
    // Each press flips one chip; two checked chips need both tags.
    const Step steps[] = {{padChip, {a}}, {leadChip, {}}, {padChip, {b}}, {leadChip, {a, b, c}}};
    for (const Step& s : steps) {
        clickOn(s.chip);
        std::vector<int32_t> rows = shown();
        std::sort(rows.begin(), rows.end());
        std::vector<int32_t> expected = s.rows;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows, expected) << "after " << s.chip->getText().sv();
    }
    EXPECT_EQ(padChip->getValue(), 0);
    EXPECT_EQ(leadChip->getValue(), 0);
}

TEST_F(PresetManagerPointer, TagButtonsPressedWithThePointerTagTheSelection) {
    buildTagged();
    PresetManager& m = *manager();
    QVButton* leadTag = m.tagButtons[size_t(lead)];
    selectRows({a, c});
    settle();
    ASSERT_GT(leadTag->getRect().width, 0);
    EXPECT_EQ(leadTag->getValue(), 0) << "A, the first selected, has no Lead";
    clickOn(leadTag);
    EXPECT_EQ(status(), "tagged 2 with Lead");
    EXPECT_EQ(leadTag->getValue(), 1);
    EXPECT_EQ(lib().data.presets[size_t(c)].meta.tags, (std::vector<uint16_t>{uint16_t(lead)}));
    std::vector<int32_t> sel;
    m.selectedPresets(sel);
    EXPECT_EQ(sel, (std::vector<int32_t>{a, c})) << "the selection stays";
    clickOn(leadTag);
    EXPECT_EQ(status(), "untagged 2 with Lead");
    EXPECT_TRUE(lib().data.presets[size_t(c)].meta.tags.empty());
    EXPECT_EQ(lib().data.presets[size_t(b)].meta.tags, (std::vector<uint16_t>{uint16_t(lead)}));
    // Without a selection the buttons are off and a press changes nothing.
    selectRows({});
    settle();
    m.setStatus("x");
    clickOn(leadTag);
    EXPECT_EQ(status(), "x");
    EXPECT_EQ(lib().data.presets[size_t(a)].meta.tags, (std::vector<uint16_t>{uint16_t(pad)}));
}

class PresetManagerDetails : public PresetManagerPointer {
protected:
    // The drawer over an editor of that size with user preset A selected.
    void buildSized(int32_t width, int32_t height) {
        home.savePresetFile("A");
        growWindow(width, height);
        build(height, width);
        open();
        selectScope(lib().data.bankIndexById("User"));
        a = userPreset("A");
        selectRows({a});
        settle();
    }
    // The fields under captions as wide as their text needs (7.5 px a
    // letter and some room), no two of them overlapping; in the pane as it
    // opens when `inSight`, else below it and reached by scrolling it; a
    // click on the Rating button's centre (once scrolled into the pane)
    // rates A.
    void expectFieldsReached(const char* size, bool inSight) {
        PresetManager& m = *manager();
        ASSERT_EQ(m.fieldWidgets.size(), m.fieldCaptions.size());
        int32_t rating = -1;
        std::vector<jx::Rect> placed;
        const auto overlaps = [](const jx::Rect& p, const jx::Rect& q) {
            return p.x < q.x + q.width && q.x < p.x + p.width && p.y < q.y + q.height && q.y < p.y + p.height;
        };
        const jx::Rect view = m.detailsScroll.getRect();
        for (size_t i = 0; i < m.fieldWidgets.size(); ++i) {
            const jx::Rect c = m.fieldCaptions[i]->getRect(), f = m.fieldWidgets[i]->getRect();
            const std::string label(m.fieldCaptions[i]->getText().sv());
            EXPECT_GE(c.width, int32_t(label.size() * 7.5 + 10)) << size << ": " << label;
            EXPECT_EQ(f.x, c.x + c.width) << size << ": " << label;
            EXPECT_EQ(c.y, f.y) << size << ": " << label;
            EXPECT_GT(f.width, 0) << size << ": " << label;
            EXPECT_LE(f.x + f.width, view.width) << size << ": " << label;
            for (const jx::Rect& other : placed) EXPECT_FALSE(overlaps(other, f)) << size << ": " << label;
            for (const jx::Rect& other : placed) EXPECT_FALSE(overlaps(other, c)) << size << ": " << label;
            placed.push_back(c);
            placed.push_back(f);
            if (inSight) {
                EXPECT_LE(f.y + f.height, view.height) << size << ": " << label << " below the pane";
            }
            if (lib().data.fieldDefs[i].kind == qva::FieldKind::Rating) rating = int32_t(i);
        }
        ASSERT_GE(rating, 0);
        if (inSight) {
            EXPECT_EQ(m.detailsScroll.getScrollInfo().yMax, 0) << size << ": the pane scrolls";
        }
        // The scroll clips inside the pane: nothing is drawn over the
        // buttons below it.
        const jx::Rect pane = m.detailsPane.getRectInRoot(), scroll = m.detailsScroll.getRectInRoot();
        EXPECT_TRUE(scroll.x >= pane.x && scroll.y >= pane.y &&
                    scroll.x + scroll.width <= pane.x + pane.width &&
                    scroll.y + scroll.height <= pane.y + pane.height)
            << size;
        if (!inSight) m.detailsScroll.scrollTo({0, 1 << 20}, true);
        settle();
        const jx::Rect r = m.fieldWidgets[size_t(rating)]->getRectInRoot();
        EXPECT_TRUE(r.y >= scroll.y && r.y + r.height <= scroll.y + scroll.height)
            << size << ": the Rating button is not in the pane (" << r.y << " in " << scroll.y << ".."
            << scroll.y + scroll.height << ")";
        clickOn(m.fieldWidgets[size_t(rating)]);
        EXPECT_EQ(lib().data.presets[size_t(a)].meta.fields[lib().data.fieldDefs[size_t(rating)].key], "1")
            << size;
    }
};

// At the program's default size every field is in the pane as it opens,
// its caption whole, and takes clicks there.
TEST_F(PresetManagerDetails, AtTheProgramsDefaultSizeEveryFieldIsInSightAndTakesClicks) {
    buildSized(1400, 449);
    expectFieldsReached("1400 x 449", true);
    // The comment keeps its two lines.
    std::string label;
    qva::PmField* comment = commentField(label);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->getRect().height, 2 * 24);
}

// A pane too short for the fields: they lie below the pane's edge, and its
// scroll reaches them.
TEST_F(PresetManagerDetails, InASmallDrawerTheFieldsScrollIntoThePane) {
    buildSized(800, 380);
    PresetManager& m = *manager();
    int32_t last = 0;
    for (QVWidget* w : m.fieldWidgets) last = std::max(last, w->getRect().y + w->getRect().height);
    EXPECT_GT(last, m.detailsScroll.getRect().height) << "this pane is too small for them all";
    EXPECT_GT(m.detailsScroll.getScrollInfo().yMax, 0) << "the pane does not scroll";
    expectFieldsReached("800 x 380", false);
}

// A full disk: the typed comment stays on the presets and the status line
// says it was not saved; the next write that works takes it along.
TEST_F(PresetManagerPointer, ACommentThatCannotBeWrittenIsReportedAndKept) {
    buildTagged();
    PresetManager& m = *manager();
    std::string label;
    qva::PmField* field = commentField(label);
    ASSERT_NE(field, nullptr);
    const std::string before = presets_test::readFile(home.root + "/.library");
    selectRows({a});
    settle();
    clickOn(field);
    field->setText(jx::ImmutableString());
    const std::string typed(300, 'w');
    typeInto(field, typed.c_str());
    jx::setWriteFaults({ENOSPC, 0, 0, 0, home.root});
    tap(key::kEnter);
    jx::clearWriteFaults();
    EXPECT_EQ(status(),
              label + " set on 1 - not saved: could not write " + home.root +
                  "/.library: writing failed (No space left on device); kept, and written as soon as it "
                  "can be");
    EXPECT_EQ(presets_test::readFile(home.root + "/.library"), before);
    EXPECT_EQ(lib().data.presets[size_t(a)].meta.fields["comment"], typed);
    EXPECT_TRUE(lib().metadataUnsaved());
    // The next edit writes both.
    m.toggleTagOnSelection(lead);
    EXPECT_EQ(status(), "tagged 1 with Lead");
    EXPECT_NE(presets_test::readFile(home.root + "/.library").find("comment=" + typed), std::string::npos);
}

// A metadata file left as it is (over 4 MiB): the manager says so in its
// summary, and every edit of tags, favourites and fields is refused with
// the reason before anything changes; the file keeps its bytes.
TEST_F(PresetManagerPointer, AMetadataFileLeftAsItIsRefusesEveryEditWithTheReason) {
    std::string big = "tags=Lead\n[X.ostrelpreset]\ncomment=";
    big.resize(qva::PresetLibrary::kMaxMetadataBytes + 1, 'c');
    presets_test::writeFile(home.root + "/.library", big);
    for (const char* n : {"A", "B", "C"}) home.savePresetFile(n);
    growWindow(1400, 1000);
    testing::internal::CaptureStderr();
    build(1000, 1400);
    open();
    testing::internal::GetCapturedStderr();
    PresetManager& m = *manager();
    lead = lib().data.tagIndex("Lead", false);
    ASSERT_GE(lead, 0);
    selectScope(lib().data.bankIndexById("User"));
    settle();
    const std::string why = "the metadata file .library is larger than 4 MiB; it is left as it is";
    EXPECT_EQ(status(), "User: 3 presets - tags and fields read-only (.library is larger than 4 MiB)");
    c = userPreset("C");
    selectRows({c});
    settle();
    clickOn(m.tagButtons[size_t(lead)]);
    EXPECT_EQ(status(), "tag Lead not changed: " + why);
    EXPECT_TRUE(lib().data.presets[size_t(c)].meta.tags.empty());
    m.markFavourites();
    EXPECT_EQ(status(), "favourites not changed: " + why);
    EXPECT_FALSE(lib().isFavourite(c));
    std::string label;
    qva::PmField* field = commentField(label);
    ASSERT_NE(field, nullptr);
    clickOn(field);
    typeInto(field, "mine");
    tap(key::kEnter);
    EXPECT_EQ(status(), label + " not set: " + why);
    EXPECT_EQ(lib().data.presets[size_t(c)].meta.fields.count("comment"), 0u);
    EXPECT_EQ(text(field), "") << "the field shows what the preset holds";
    const size_t tags = lib().data.tagNames.size();
    m.searchField.setText(jx::ImmutableString("Brass2"));
    m.makeTag();
    EXPECT_EQ(status(), "tag Brass2 not made: " + why);
    EXPECT_EQ(lib().data.tagNames.size(), tags);
    EXPECT_EQ(presets_test::readFile(home.root + "/.library"), big);
}

// A new HOME, with no presets folder yet: the first tag on a factory
// program makes the folder and is saved, with no word of a lock.
TEST_F(PresetManagerPointer, TheFirstTagOnANewHomeIsSaved) {
    std::filesystem::remove_all(std::filesystem::path(home.root).parent_path().parent_path());
    growWindow(1400, 1000);
    build(1000, 1400);
    open();
    const int32_t factory = lib().data.bankIndexById("Factory");
    ASSERT_GE(factory, 0);
    selectScope(factory);
    settle();
    int32_t init = -1;
    for (int32_t p : lib().data.banks[size_t(factory)].presets)
        if (lib().data.presets[size_t(p)].name == "Init") init = p;
    ASSERT_GE(init, 0);
    selectRows({init});
    settle();
    lead = lib().data.tagIndex("Lead", false);
    ASSERT_GE(lead, 0);
    PresetManager& m = *manager();
    ASSERT_LT(size_t(lead), m.tagButtons.size());
    clickOn(m.tagButtons[size_t(lead)]);
    EXPECT_EQ(status(), "tagged 1 with Lead");
    EXPECT_NE(presets_test::readFile(home.root + "/.library").find("tags=Lead"), std::string::npos);
}

// A change that could not be written stays pending: every status says so
// until a later try gets it through (the editor tries again on its own,
// and once more when it goes), and the manager then says it is saved.
TEST_F(PresetManagerPointer, AChangeThatCouldNotBeWrittenIsTriedAgainUntilItIsWritten) {
    buildTagged();
    PresetManager& m = *manager();
    const std::string file = home.root + "/.library";
    const std::string before = presets_test::readFile(file);
    selectRows({a});
    settle();
    jx::setWriteFaults({0, EIO, 0, 0, home.root});
    m.toggleTagOnSelection(lead);
    const std::string failed =
        "could not write " + file + ": the bytes did not reach the disk (Input/output error)";
    EXPECT_EQ(status(),
              "tagged 1 with Lead - not saved: " + failed + "; kept, and written as soon as it can be");
    m.setStatus("1 marked favourite");
    EXPECT_EQ(status(), std::string("1 marked favourite - ") + PresetManager::kMetadataPendingNote);
    // Not before its time; then again, still failing.
    editor->refreshPresets();
    EXPECT_EQ(status(), std::string("1 marked favourite - ") + PresetManager::kMetadataPendingNote);
    editor->lastMetadataTry = {};
    editor->refreshPresets();
    EXPECT_EQ(status(), "tags and fields still not saved: " + failed);
    EXPECT_EQ(presets_test::readFile(file), before);
    // The disk takes files again: the next try writes the change.
    jx::clearWriteFaults();
    editor->lastMetadataTry = {};
    editor->refreshPresets();
    EXPECT_EQ(status(), "the tags and fields kept back are saved now");
    EXPECT_FALSE(lib().metadataUnsaved());
    qva::PresetLibrary fresh;
    qva::configureLibrary(fresh);
    fresh.runtime = lib().runtime;
    fresh.folderOverride = lib().folderOverride;
    fresh.rescan();
    fresh.refresh();
    const int32_t p = fresh.findUserPreset(lib().data.presets[size_t(a)].path);
    ASSERT_GE(p, 0);
    EXPECT_EQ(fresh.data.presets[size_t(p)].meta.tags.size(), 2u);
    // What is still pending when the editor goes is written then.
    jx::setWriteFaults({0, EIO, 0, 0, home.root});
    m.toggleTagOnSelection(lead);
    jx::clearWriteFaults();
    ASSERT_TRUE(lib().metadataUnsaved());
    std::string why;
    EXPECT_TRUE(editor->writePendingMetadata(&why)) << why;
    EXPECT_FALSE(lib().metadataUnsaved());
}

// With the editor's writer a bank's rename and a bank into the Trash leave
// the UI thread: on a slow disk the status says the edit is being saved,
// then that the disk is slow, and the edit's own text once the writer has
// done it; the renamed bank is listed with its preset and tag at once.
TEST_F(PresetManagerPointer, BankEditsLeaveTheUIThreadAndSayWhenTheyAreDone) {
    home.savePresetFile("Keys/Piano");
    buildTagged();
    editor->useMetadataWriter();
    PresetManager& m = *manager();
    lib().data.presets[size_t(userPreset("Keys/Piano"))].meta.tags = {uint16_t(lead)};
    lib().saveMetadata();
    ASSERT_TRUE(followUntil([&] { return !lib().metadataWriteUnderWay(); }));
    jx::setWriteFaults({0, 0, 1500, 0, home.root});
    m.bankSource.onRenameBank(lib().data.bankIndexById("Keys"), "Ivories");
    frame();
    EXPECT_EQ(status(), "bank renamed - saving");
    EXPECT_TRUE(std::filesystem::exists(home.root + "/Keys/Piano.ostrelpreset")) << "moved in the frame";
    const int32_t piano = userPreset("Ivories/Piano");
    ASSERT_GE(piano, 0);
    EXPECT_EQ(lib().data.presets[size_t(piano)].meta.tags, std::vector<uint16_t>{uint16_t(lead)});
    ASSERT_TRUE(followUntil([&] { return status().find("the disk is slow") != std::string::npos; }))
        << status();
    EXPECT_EQ(status(), "bank renamed - saving " + home.root + "/.library: the disk is slow");
    ASSERT_TRUE(followUntil([&] { return status() == "bank renamed"; })) << status();
    EXPECT_TRUE(std::filesystem::exists(home.root + "/Ivories/Piano.ostrelpreset"));
    EXPECT_FALSE(std::filesystem::exists(home.root + "/Keys"));

    selectScope(lib().data.bankIndexById("Ivories"));
    m.deleteCurrentBank();
    EXPECT_EQ(status(), "Ivories moved to the trash - saving");
    EXPECT_LT(lib().data.bankIndexById("Ivories"), 0);
    ASSERT_TRUE(followUntil([&] { return status() == "Ivories moved to the trash"; })) << status();
    EXPECT_TRUE(std::filesystem::exists(home.trash + "/files/Ivories/Piano.ostrelpreset"));
    jx::clearWriteFaults();
}

// With the editor's writer the tags are written off the UI thread: the
// click is over while a slow disk still works, the status says the edit
// is being saved (and that the disk is slow, once it is) and shows the
// edit's own text once it is written; a failing
// disk's reason reaches the status when the write ends, and the change
// stays pending for the next try.
TEST_F(PresetManagerPointer, MetadataWritesLeaveTheUIThreadAndSayHowTheyWent) {
    buildTagged();
    editor->useMetadataWriter();
    PresetManager& m = *manager();
    const std::string file = home.root + "/.library";
    selectRows({a});
    settle();
    jx::setWriteFaults({0, 0, 1500, 0, home.root});
    const std::string before = presets_test::readFile(file);
    m.toggleTagOnSelection(lead);
    EXPECT_TRUE(lib().metadataWriteUnderWay()) << "the click wrote the file itself";
    EXPECT_EQ(status(), "tagged 1 with Lead - saving");
    ASSERT_TRUE(followUntil([&] { return status().find("the disk is slow") != std::string::npos; }))
        << status();
    EXPECT_EQ(status(), "tagged 1 with Lead - saving " + file + ": the disk is slow");
    ASSERT_TRUE(followUntil([&] { return !lib().metadataWriteUnderWay(); }));
    EXPECT_EQ(status(), "tagged 1 with Lead");
    EXPECT_NE(presets_test::readFile(file), before);
    EXPECT_FALSE(lib().metadataUnsaved());

    jx::setWriteFaults({0, EIO, 0, 0, home.root});
    m.toggleTagOnSelection(lead);
    ASSERT_TRUE(followUntil([&] { return !lib().metadataWriteUnderWay(); }));
    EXPECT_EQ(status(),
              "untagged 1 with Lead - not saved: could not write " + file +
                  ": the bytes did not reach the disk (Input/output error); kept, and written as soon as "
                  "it can be");
    EXPECT_TRUE(lib().metadataUnsaved());
    // At the editor's end what is pending is written, the writer's work first.
    jx::clearWriteFaults();
    std::string why;
    EXPECT_TRUE(editor->writePendingMetadata(&why)) << why;
    EXPECT_FALSE(lib().metadataUnsaved());
    EXPECT_EQ(presets_test::readFile(file), before);
}

} // namespace
} // namespace qv::test
