// The framework's file dialog: its parts by kind, the type choice and the
// listing it filters, the start folder, every way of cancelling, and the
// answers of each kind, the overwrite question included.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/file_dialog_portal_data.h"
#include "ui/core/widget_event.h"
#include "ui/menus/combo_box.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/button.h"

#include "file_dialog_support.h"

namespace qv::fbtest {
namespace {

using Strings = std::vector<std::string>;

TEST(FileTypeChoice, OneEntryPerFilterThenAllFiles) {
    platform::FileDialogFilter images{jx::ImmutableString("Images"),
                                      {jx::ImmutableString("png"), jx::ImmutableString("jpg")}};
    platform::FileDialogFilter presets{jx::ImmutableString("Presets"), {}};
    platform::FileDialogFilter one{jx::ImmutableString("Bank"), {jx::ImmutableString("ostrelbank")}};
    struct Case {
        std::vector<platform::FileDialogFilter> filters;
        Strings texts;
    } cases[] = {
        {{}, {"All files (*.*)"}},
        {{images, presets}, {"Images (*.png;*.jpg)", "Presets", "All files (*.*)"}},
        {{one}, {"Bank (*.ostrelbank)", "All files (*.*)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(fileTypeChoiceTexts(c.filters), c.texts);
}

TEST_F(FileDialogTest, EachKindHasItsTitleButtonsAndFields) {
    struct Case {
        int32_t kind;
        const char* title;
        const char* acceptText;
        bool nameShown, typesShown, filesShown, multi;
    } cases[] = {
        {0, "Open File", "Open", false, true, true, false},
        {1, "Open Files", "Open", false, true, true, true},
        {2, "Save File", "Save", true, true, true, false},
        {3, "Select Folder", "Select", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        platform::FileDialogOptions o = options(c.kind);
        o.fileName = jx::ImmutableString("untitled.txt");
        ASSERT_NE(open(o), nullptr);
        EXPECT_EQ(dialog->getText().sv(), c.title);
        EXPECT_EQ(dialog->acceptButton()->getText().sv(), c.acceptText);
        EXPECT_EQ(dialog->cancelButton()->getText().sv(), "Cancel");
        EXPECT_EQ(dialog->nameField()->getVisibility() == QVWidget::kVisible, c.nameShown);
        if (c.nameShown) {
            EXPECT_EQ(dialog->nameField()->getText().sv(), "untitled.txt");
        }
        EXPECT_EQ(dialog->typeChoice()->getVisibility() == QVWidget::kVisible, c.typesShown);
        EXPECT_EQ(dialog->browser()->getShowFiles(), c.filesShown);
        EXPECT_EQ(dialog->browser()->getSelectMode() == ItemSelectMode::Multi, c.multi);
        EXPECT_FALSE(dialog->browser()->getTree()) << "list mode";
        const std::vector<ListColumn>& columns = dialog->browser()->columns();
        ASSERT_EQ(columns.size(), 5u);
        EXPECT_EQ((Strings{columns[0].isHidden() ? "-" : "name", columns[2].isHidden() ? "-" : "size",
                           columns[3].isHidden() ? "-" : "modified"}),
                  (Strings{"name", "size", "modified"}));
        EXPECT_TRUE(columns[1].isHidden() && columns[4].isHidden());
        EXPECT_EQ(rows(),
                  c.filesShown ? (Strings{"sub", "a.png", "b.png", "c.JPG", "notes.txt"}) : Strings{"sub"});
        closeAll();
    }
    platform::FileDialogOptions titled = options(0);
    titled.title = jx::ImmutableString("Import Bank");
    ASSERT_NE(open(titled), nullptr);
    EXPECT_EQ(dialog->getText().sv(), "Import Bank");
}

TEST_F(FileDialogTest, AKindThatRunsNoDialogOpensNothing) {
    for (int32_t kind : {-1, 4, 7}) EXPECT_EQ(open(options(kind)), nullptr) << kind;
    EXPECT_EQ(answer.calls, 0);
    EXPECT_EQ(top<QVFileDialog>(), nullptr);
}

TEST_F(FileDialogTest, TheChosenTypeFiltersFilesAndKeepsFolders) {
    platform::FileDialogOptions o = options(0);
    addTestFilters(o);
    ASSERT_NE(open(o), nullptr);
    QVComboBox* types = dialog->typeChoice();
    ASSERT_EQ(types->getItemCount(), 3);
    Strings texts;
    for (int32_t i = 0; i < 3; ++i)
        texts.emplace_back(
            types->items.getItemString(types->items.childAt(i, types->items.rootIndex()), 0).sv());
    EXPECT_EQ(texts, (Strings{"Images (*.png;*.jpg)", "Presets", "All files (*.*)"}));
    EXPECT_EQ(types->getValue(), 0) << "the first entry chosen";
    EXPECT_EQ(rows(), (Strings{"sub", "a.png", "b.png", "c.JPG"})) << "extensions without case";

    const struct {
        int32_t entry;
        Strings rows;
    } choices[] = {{2, {"sub", "a.png", "b.png", "c.JPG", "notes.txt"}},
                   {0, {"sub", "a.png", "b.png", "c.JPG"}}};
    for (const auto& c : choices) {
        types->setValue(c.entry);
        WidgetEvent changed(kEventChanged);
        QVWidget::invokeEvent(types, changed);
        settleDialog();
        EXPECT_EQ(rows(), c.rows) << c.entry;
    }
    // A file made while Images is chosen is listed by the re-scan only when it matches.
    writeFile(path("d.jpg"), 1);
    writeFile(path("e.wav"), 1);
    dialog->browser()->refreshKeepingCurrent();
    settleDialog();
    EXPECT_EQ(rows(), (Strings{"sub", "a.png", "b.png", "c.JPG", "d.jpg"}));
}

TEST_F(FileDialogTest, StartsInTheOptionsFolderElseAtHome) {
    const struct {
        std::string folder, expected;
    } cases[] = {
        {dir_ + "/sub", dir_ + "/sub/"}, {dir_ + "/missing", home_ + "/"}, {path("a.png"), home_ + "/"}};
    for (const auto& c : cases) {
        platform::FileDialogOptions o = options(0);
        o.folder = jx::ImmutableString(c.folder);
        ASSERT_NE(open(o), nullptr);
        EXPECT_EQ(std::string(dialog->browser()->rootPath().sv()), c.expected) << c.folder;
        EXPECT_EQ(std::string(dialog->pathEdit()->getText().sv()), c.expected) << "the path group follows";
        closeAll();
    }
}

TEST_F(FileDialogTest, CancellingAnswersTwoWithThePresetPaths) {
    enum How { Button, Escape, CloseButton, OwnerWindowClose };
    for (int32_t kind = 0; kind <= 3; ++kind) {
        for (How how : {Button, Escape, CloseButton, OwnerWindowClose}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " way " << how);
            answer = {};
            ASSERT_NE(open(options(kind)), nullptr);
            select("sub");
            switch (how) {
            case Button:
                clickWidget(dialog->cancelButton());
                break;
            case Escape: {
                WidgetEvent esc(kEventShortcut);
                esc.refId = QVID("close").value;
                QVWidget::invokeEvent(dialog->browser(), esc);
                break;
            }
            case CloseButton:
                clickWidget(&dialog->closeButton);
                break;
            case OwnerWindowClose:
                dialog->close();
                break;
            }
            EXPECT_EQ(answer.calls, 1);
            EXPECT_EQ(answer.result, platform::kDialogCancelled);
            EXPECT_EQ(answer.paths, kind == 1 ? Strings{} : Strings{""});
            EXPECT_EQ(top<QVFileDialog>(), nullptr) << "closed";
            closeAll();
        }
    }
}

TEST_F(FileDialogTest, OpeningAFileAnswersItsPath) {
    ASSERT_NE(open(options(0)), nullptr);
    EXPECT_FALSE(acceptEnabled()) << "nothing selected";
    select("sub");
    EXPECT_FALSE(acceptEnabled()) << "a folder is no answer";
    clickRow("b.png", 2);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.result, platform::kDialogAccepted);
    EXPECT_EQ(answer.paths, Strings{path("b.png")});
    closeAll();

    // The accept button, and a folder's double click opens the folder.
    answer = {};
    ASSERT_NE(open(options(0)), nullptr);
    clickRow("sub", 2);
    EXPECT_EQ(answer.calls, 0);
    EXPECT_EQ(rows(), Strings{"inner.txt"});
    select("inner.txt");
    EXPECT_TRUE(acceptEnabled());
    clickWidget(dialog->acceptButton());
    EXPECT_EQ(answer.paths, Strings{path("sub/inner.txt")});
}

TEST_F(FileDialogTest, OpeningSeveralFilesAnswersThemInSelectionOrder) {
    const Strings orders[] = {{"a.png", "b.png"}, {"b.png", "a.png"}};
    for (const Strings& order : orders) {
        answer = {};
        ASSERT_NE(open(options(1)), nullptr);
        EXPECT_FALSE(acceptEnabled());
        select(order[0]);
        select(order[1], true);
        select("sub", true);
        EXPECT_TRUE(acceptEnabled());
        clickWidget(dialog->acceptButton());
        EXPECT_EQ(answer.result, platform::kDialogAccepted);
        EXPECT_EQ(answer.paths, (Strings{path(order[0]), path(order[1])})) << "folders left out";
        closeAll();
    }
}

TEST_F(FileDialogTest, PickingAFolderAnswersTheSelectedOrTheCurrentFolder) {
    ASSERT_NE(open(options(3)), nullptr);
    EXPECT_TRUE(acceptEnabled()) << "the current folder";
    EXPECT_EQ(dialog->acceptButton()->getText().sv(), "Select");
    select("sub");
    clickWidget(dialog->acceptButton());
    EXPECT_EQ(answer.paths, Strings{path("sub")});
    closeAll();

    answer = {};
    ASSERT_NE(open(options(3)), nullptr);
    clickRow("sub", 2);
    clickWidget(dialog->acceptButton());
    EXPECT_EQ(answer.result, platform::kDialogAccepted);
    EXPECT_EQ(answer.paths, Strings{path("sub")}) << "Select inside sub/";
}

TEST_F(FileDialogTest, SavingJoinsTheFolderAndTheNameAndAsksBeforeReplacing) {
    const std::string home(jx::specialFolderPath(jx::SpecialFolder::UserProfile).text().sv());
    const struct {
        std::string name;
        std::string expected;
    } fresh[] = {{"new.txt", path("new.txt")},
                 {"sub/deep.txt", path("sub/deep.txt")},
                 {"sub/../up.txt", path("up.txt")},
                 // A whole path is taken as typed, not under the current folder.
                 {path("sub/whole.txt"), path("sub/whole.txt")},
                 {"~/home.txt", home + "/home.txt"}};
    for (const auto& c : fresh) {
        answer = {};
        ASSERT_NE(open(options(2)), nullptr);
        dialog->nameField()->setText(jx::ImmutableString(c.name));
        clickWidget(dialog->acceptButton());
        EXPECT_EQ(answer.result, platform::kDialogAccepted) << c.name;
        EXPECT_EQ(answer.paths, Strings{c.expected});
        closeAll();
    }

    answer = {};
    ASSERT_NE(open(options(2)), nullptr);
    dialog->nameField()->setText(jx::ImmutableString());
    layout();
    EXPECT_FALSE(acceptEnabled()) << "no name";
    dialog->nameField()->setText(jx::ImmutableString("a.png"));
    for (const char* reply : {MessageDialog::kNoId, MessageDialog::kYesId}) {
        clickWidget(dialog->acceptButton());
        QVMessageDialog* question = top<QVMessageDialog>();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->getWidget(QVID("editfield_title_text"))->getText().sv(), "Save File");
        EXPECT_EQ(question->getWidget(QVID("editfield_message_text"))->getText().sv(),
                  "'a.png' already exists. Replace it?");
        clickWidget(question->getWidget(QVID(reply)));
        if (reply == MessageDialog::kNoId) {
            EXPECT_EQ(answer.calls, 0);
            EXPECT_EQ(top<QVFileDialog>(), dialog) << "No returns to the dialog";
        }
    }
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.result, platform::kDialogAccepted);
    EXPECT_EQ(answer.paths, Strings{path("a.png")});
    EXPECT_EQ(top<QVFileDialog>(), nullptr);
}

// A link of the chosen name is asked about as a file is, a link to
// nothing too: saving replaces it.
TEST_F(FileDialogTest, ALinkOfTheNameIsAskedAboutAsAFile) {
    std::filesystem::create_symlink(path("nowhere/gone.ostrelbank"), path("gone.ostrelbank"));
    std::filesystem::create_symlink(path("a.png"), path("to-a.png"));
    for (const char* name : {"gone.ostrelbank", "to-a.png"}) {
        answer = {};
        ASSERT_NE(open(options(2)), nullptr);
        dialog->nameField()->setText(jx::ImmutableString(name));
        clickWidget(dialog->acceptButton());
        QVMessageDialog* question = top<QVMessageDialog>();
        ASSERT_NE(question, nullptr) << name;
        EXPECT_EQ(question->getWidget(QVID("editfield_message_text"))->getText().sv(),
                  "'" + std::string(name) + "' already exists. Replace it?");
        clickWidget(question->getWidget(QVID(MessageDialog::kNoId)));
        EXPECT_EQ(answer.calls, 0) << name;
        EXPECT_EQ(top<QVFileDialog>(), dialog) << "No returns to the dialog";
        closeAll();
    }
}

// The question opens centred on the dialog that asks it, wherever that
// dialog stands in the window (within the window).
TEST_F(FileDialogTest, TheReplaceQuestionOpensCentredOnTheDialog) {
    ASSERT_NE(open(options(2)), nullptr);
    dialog->nameField()->setText(jx::ImmutableString("a.png"));
    layout();
    const jx::Rect whole = dialog->getRoot()->getRect(), d = dialog->getRect();
    ASSERT_GT(whole.width, d.width);
    ASSERT_GT(whole.height, d.height);
    // The dialog moved to the window's bottom right corner.
    dialog->setRect({whole.width - d.width, whole.height - d.height, d.width, d.height});
    layout();
    clickWidget(dialog->acceptButton());
    QVMessageDialog* question = top<QVMessageDialog>();
    ASSERT_NE(question, nullptr);
    layout();
    const jx::Rect q = question->getRectInRoot(), at = dialog->getRectInRoot();
    const int32_t cx = at.x + at.width / 2, cy = at.y + at.height / 2;
    const int32_t wantX = std::clamp(cx - q.width / 2, 0, std::max(0, whole.width - q.width));
    const int32_t wantY = std::clamp(cy - q.height / 2, 0, std::max(0, whole.height - q.height));
    EXPECT_NEAR(q.x, wantX, 2) << "the question at " << q.x << "," << q.y << ", the dialog at " << at.x << ","
                               << at.y;
    EXPECT_NEAR(q.y, wantY, 2);
    clickWidget(question->getWidget(QVID(MessageDialog::kNoId)));
}

// A name whose folder is not there (typed whole or under the current
// folder) is refused with a notice naming the folder: no folder chain is
// made, and the dialog stays for another name.
TEST_F(FileDialogTest, ANameInAFolderThatIsNotThereIsRefused) {
    const std::string missing[] = {path("no/such/B.ostrelbank"), "no/such/B.ostrelbank"};
    for (const std::string& typed : missing) {
        answer = {};
        ASSERT_NE(open(options(2)), nullptr);
        dialog->nameField()->setText(jx::ImmutableString(typed));
        clickWidget(dialog->acceptButton());
        QVMessageDialog* notice = top<QVMessageDialog>();
        ASSERT_NE(notice, nullptr) << typed;
        EXPECT_EQ(notice->getWidget(QVID("editfield_message_text"))->getText().sv(),
                  "The folder '" + path("no/such") + "' does not exist: 'B.ostrelbank' was not saved.");
        clickWidget(notice->getWidget(QVID(MessageDialog::kOkId)));
        EXPECT_EQ(answer.calls, 0) << typed;
        EXPECT_EQ(top<QVFileDialog>(), dialog) << "the dialog stays";
        EXPECT_FALSE(std::filesystem::exists(path("no"))) << typed;
        closeAll();
    }
}

// An owner as the preset manager's: its links hear of its deletion.
struct Owner : FileDialogOwnerI {
    bool addListener(FileDialogOwnerLink* l) override {
        links.push_back(l);
        return true;
    }
    void removeListener(FileDialogOwnerLink* l) override { std::erase(links, l); }
    void die() {
        for (FileDialogOwnerLink* l : std::vector<FileDialogOwnerLink*>(links)) l->ownerDeleted();
        links.clear();
    }
    std::vector<FileDialogOwnerLink*> links;
};

TEST_F(FileDialogTest, TheRequestOwnerDyingClosesTheDialog) {
    Owner owner;
    ASSERT_NE(open(options(0), &owner), nullptr);
    EXPECT_EQ(owner.links.size(), 1u);
    owner.die();
    EXPECT_EQ(top<QVFileDialog>(), nullptr);
    // The pending request is released; its owner gone, it drops the answer.
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.result, platform::kDialogCancelled);
}

} // namespace
} // namespace qv::fbtest
