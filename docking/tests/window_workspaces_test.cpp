// The window layouts dialog: built from its text, each of its controls,
// the prompts it asks, the structure views and the layouts files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/process_services.h"
#include "base/text_id.h"
#include "docking/dock_rebuild.h"
#include "docking/tests/window_set_fixture.h"
#include "docking/tests/workspaces_fixture.h"
#include "ui/editors/easing_select.h"
#include "ui/editors/number_slider.h"
#include "ui/lists/list_view.h"
#include "ui/widgets/check_box.h"

namespace qv::test {
namespace {

// Keeps a copy of the layout animation settings and puts it back afterwards. The settings are one
// object for the whole process and the dialog's sliders and selectors write straight into it, so
// without the copy one test's values would reach the next.
class WindowWorkspacesTest : public WorkspacesTest {
protected:
    WindowWorkspacesTest() : saved(dockLayoutAnimationSettings()) {}
    ~WindowWorkspacesTest() override { dockLayoutAnimationSettings() = saved; }

    // Saves the sets before the dialog opens, so they are there when its list is first filled. The
    // last name given is the current set and starts out selected.
    WindowWorkspaces* withSets(std::initializer_list<const char*> names) {
        dockThree();
        saveSets(names);
        dialog = openDialog(&manager);
        return dialog;
    }
    // May return null. It hides the fixture's part(), which reads texts out of a message dialog;
    // title() and text() still use that one.
    QVWidget* part(const char* id) { return dialog->getWidget(QVID(id)); }
    // Hands the click straight to the widget. item travels in refId and names the chosen menu
    // entry; buttons leave it 0. The assertion ends only this helper, so a test goes on after a
    // missing widget.
    void clickOn(const char* id, uint32_t item = 0) {
        QVWidget* w = part(id);
        ASSERT_NE(w, nullptr) << id;
        WidgetEvent click(kEventClick);
        click.target = w;
        click.refId = item;
        QVWidget::invokeEvent(w, click);
    }
    void changed(QVWidget* w) {
        WidgetEvent e(kEventChanged);
        e.target = w;
        QVWidget::invokeEvent(w, e);
    }
    void select(const char* name) { dialog->layoutsList()->selectItemById(QVID(name)); }
    // List rows carry the id of their set, so the selection can be looked up in the manager. Empty
    // when no stored set has that id.
    std::string selected() {
        WindowSet* s = manager.findWindowSet(uint32_t(dialog->layoutsList()->selectedItemId()));
        return s ? std::string(s->name().sv()) : "";
    }

    // A value, not a reference, or the restore would copy the settings onto themselves.
    DockLayoutAnimationSettings saved;
    WindowWorkspaces* dialog = nullptr;
};

TEST_F(WindowWorkspacesTest, BuildsFromItsTextAndShowsTheGlobalSettings) {
    // The slider and easing values expected below are the defaults of this struct, so they are put
    // back before the dialog reads them.
    dockLayoutAnimationSettings() = DockLayoutAnimationSettings{};
    LogLines log;
    threadLogger().addSink(&log, false);
    withSets({"One", "Two"});
    threadLogger().removeSink(&log);
    EXPECT_TRUE(dialog->foundAllWidgets());
    EXPECT_EQ(log.count("Error"), 0u);
    for (const char* id : {"move_up_button", "move_down_button", "menu_button", "rename_button",
                           "delete_button", "apply_layout_button", "save_layout_button", "close_button"})
        EXPECT_NE(part(id), nullptr) << id;
    EXPECT_EQ(dialog->settings & 8u, 0u);
    EXPECT_EQ(dialog->getText().sv(), "Window Layouts");
    EXPECT_DOUBLE_EQ(dialog->timeScaleSlider()->getValueDouble(), 1.0);
    EXPECT_DOUBLE_EQ(dialog->expandSlider()->getValueDouble(), 0.5);
    EXPECT_DOUBLE_EQ(dialog->contractSlider()->getValueDouble(), 0.5);
    EXPECT_EQ(int32_t(dialog->expandEasing()->getEasing()), 21);
    EXPECT_EQ(int32_t(dialog->contractEasing()->getEasing()), 21);
    EXPECT_EQ(listed(dialog->layoutsList()), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(selected(), "Two") << "the current set";
}

TEST_F(WindowWorkspacesTest, SlidersAndSelectorsSetTheGlobalValuesWithOrWithoutAManager) {
    // The cast gives both elements of the list one type; &manager beside a bare nullptr would not
    // compile here.
    for (WindowManager* m : {&manager, static_cast<WindowManager*>(nullptr)}) {
        // Each pass starts from the defaults, so the second cannot pass on
        // what the first one set.
        dockLayoutAnimationSettings() = DockLayoutAnimationSettings{};
        dialog = openDialog(m);
        DockLayoutAnimationSettings& s = dockLayoutAnimationSettings();
        // Each value differs from its default (2.5 against 1.0, 1.5 and 0.25 against 0.5, 9 and 25
        // against 21), so took holds only once the value has reached the global settings.
        struct Row {
            QVWidget* widget;
            std::function<void()> set;
            std::function<bool()> took;
        } rows[] = {
            {dialog->timeScaleSlider(), [&] { dialog->timeScaleSlider()->setValueDouble(2.5); },
             [&] { return s.layoutAnimTimeScale == 2.5; }},
            {dialog->expandSlider(), [&] { dialog->expandSlider()->setValueDouble(1.5); },
             [&] { return s.layoutExpandDuration == 1.5; }},
            {dialog->contractSlider(), [&] { dialog->contractSlider()->setValueDouble(0.25); },
             [&] { return s.layoutContractDuration == 0.25; }},
            {dialog->expandEasing(), [&] { dialog->expandEasing()->setEasing(9); },
             [&] { return s.layoutExpandEasing == 9; }},
            {dialog->contractEasing(), [&] { dialog->contractEasing()->setEasing(25); },
             [&] { return s.layoutContractEasing == 25; }},
        };
        for (Row& r : rows) {
            r.set();
            changed(r.widget);
            EXPECT_TRUE(r.took()) << r.widget->getClassName() << (m ? " with" : " without") << " a manager";
        }
        root()->removeChild(dialog, 0);
        delete dialog;
    }
}

TEST_F(WindowWorkspacesTest, EachButtonDoesWhatItSays) {
    // Prompts are opened here but not answered, so the rename, delete and save rows expect the
    // names unchanged. Moving Two up swaps it with One and gives Two, One, Three.
    struct Row {
        const char* id;
        uint32_t item;
        std::vector<std::string> stored; // after the click, with "Two" selected
        std::string title;               // of the prompt it opens
    } rows[] = {
        {"move_up_button", 0, {"Two", "One", "Three"}, "<none>"},
        {"move_down_button", 0, {"One", "Three", "Two"}, "<none>"},
        {"rename_button", 0, {"One", "Two", "Three"}, "Rename Window Layout"},
        {"delete_button", 0, {"One", "Two", "Three"}, "Delete Window Layout"},
        {"save_layout_button", 0, {"One", "Two", "Three"}, "Save Window Layout"},
        {"apply_layout_button", 0, {"One", "Two", "Three"}, "<none>"},
    };
    withSets({"One", "Two", "Three"});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        while (manager.windowSetCount()) manager.deleteWindowSet(manager.windowSetAt(0)->id());
        saveSets({"One", "Two", "Three"});
        select("Two");
        clickOn(r.id, r.item);
        EXPECT_EQ(storedNames(), r.stored);
        EXPECT_EQ(title(), r.title);
        EXPECT_EQ(listed(dialog->layoutsList()), r.stored);
        // Saving left Three current, so finding Two here means that the click applied it.
        if (std::string(r.id) == "apply_layout_button") {
            EXPECT_EQ(manager.currentSetId(), QVID("Two").value);
        }
        closeMessages();
    }
    // The dialog may be deleted while the frames run; gone or still closing both count as closed.
    WidgetSafePtrT<WindowWorkspaces> alive(dialog);
    clickOn("close_button");
    frames(2.0, 4);
    EXPECT_TRUE(!alive.get() || alive->isClosing());
}

// The same name and an empty one change nothing, a taken name asks first, and a free one is
// applied at once. A rename that changes nothing keeps One selected, which the next click relies
// on.
TEST_F(WindowWorkspacesTest, RenamingAsksForANameAndBeforeReplacingAnother) {
    withSets({"One", "Two"});
    select("One");
    clickOn("rename_button");
    EXPECT_EQ(title(), "Rename Window Layout");
    EXPECT_EQ(placeholder(), "Layout Name");
    EXPECT_EQ(input(), "One");
    answer(MessageDialog::kOkId, "One");
    EXPECT_EQ(message(), nullptr) << "its own name: nothing to do";
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"One", "Two"}));

    clickOn("rename_button");
    answer(MessageDialog::kOkId, "");
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"One", "Two"})) << "an empty name";

    clickOn("rename_button");
    answer(MessageDialog::kOkId, "Two");
    EXPECT_EQ(title(), "Replace Window Layout");
    EXPECT_EQ(text(), "A layout named 'Two' already exists.\nDo you want to replace it?");
    answer(MessageDialog::kCancelId);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"One", "Two"}));

    // One sits at index 0 and the old Two at index 1. Confirming drops the old Two and gives its
    // name to One. This prompt takes kOkId and kCancelId, the one for saving kYesId and kNoId.
    clickOn("rename_button");
    answer(MessageDialog::kOkId, "Two");
    answer(MessageDialog::kOkId);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Two"}));
    EXPECT_EQ(listed(dialog->layoutsList()), (std::vector<std::string>{"Two"}));

    select("Two");
    clickOn("rename_button");
    answer(MessageDialog::kOkId, "Mixing");
    EXPECT_EQ(listed(dialog->layoutsList()), (std::vector<std::string>{"Mixing"}));
}

TEST_F(WindowWorkspacesTest, DeletingAsksFirst) {
    withSets({"One", "Two"});
    select("One");
    clickOn("delete_button");
    EXPECT_EQ(title(), "Delete Window Layout");
    EXPECT_EQ(text(), "Are you sure you want to delete the layout 'One'?");
    answer(MessageDialog::kCancelId);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"One", "Two"}));
    clickOn("delete_button");
    answer(MessageDialog::kOkId);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Two"}));
}

// An empty answer falls back to the proposed name, unlike in renaming, where it changes nothing.
// With one set stored the proposal starts at 1 + 1, hence Window Set 2.
TEST_F(WindowWorkspacesTest, SavingProposesANameAndAsksBeforeReplacing) {
    withSets({"One"});
    clickOn("save_layout_button");
    EXPECT_EQ(input(), "Window Set 2");
    EXPECT_EQ(placeholder(), "Layout Name");
    answer(MessageDialog::kOkId, "");
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"One", "Window Set 2"})) << "the proposed name";
    EXPECT_EQ(manager.currentSetId(), QVID("Window Set 2").value);

    // The typed One meets the stored set. No keeps Window Set 2 current; Yes overwrites index 0,
    // so the order stays the same and One becomes current.
    clickOn("save_layout_button");
    answer(MessageDialog::kOkId, "One");
    EXPECT_EQ(title(), "Replace Window Layout");
    EXPECT_EQ(text(), "A layout named 'One' already exists.\nDo you want to replace it?");
    answer(MessageDialog::kNoId);
    EXPECT_EQ(manager.currentSetId(), QVID("Window Set 2").value);
    clickOn("save_layout_button");
    answer(MessageDialog::kOkId, "One");
    answer(MessageDialog::kYesId);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"One", "Window Set 2"})) << "replaced in place";
    EXPECT_EQ(manager.currentSetId(), QVID("One").value);
}

// The prompt stays open past the manager it was opened for, so its answer has to find the manager
// gone and neither use it nor open a further prompt.
TEST_F(WindowWorkspacesTest, APromptOutlivedByNoManagerSavesNothing) {
    auto doomed = std::make_unique<WindowManager>();
    doomed->setDesktop(root());
    QVWidget* owner = place<QVWidget>(panel, {0, 0, 10, 10});
    WindowWorkspaces::saveCurrentWindowSet(doomed.get(), owner);
    ASSERT_NE(message(), nullptr);
    doomed.reset();
    answer(MessageDialog::kOkId, "Late");
    EXPECT_EQ(message(), nullptr);
}

// Three is current at the start, so the order One, Three, Two makes each selection a real change.
// It ends on Two, which selecting One with the box cleared must then leave current.
TEST_F(WindowWorkspacesTest, AutoApplyAppliesEachSelectedLayoutAndKeepsTheFocus) {
    withSets({"One", "Two", "Three"});
    static_cast<QVWidget*>(dialog->autoApplyCheckbox())->setValue(1);
    QVWidget::setFocusedWidget(dialog->layoutsList(), 0);
    for (const char* name : {"One", "Three", "Two"}) {
        select(name);
        EXPECT_EQ(manager.currentSetId(), QVID(name).value) << name;
        EXPECT_EQ(QVWidget::getFocusedWidget(), dialog->layoutsList()) << name;
        frames(2.0, 4);
    }
    static_cast<QVWidget*>(dialog->autoApplyCheckbox())->setValue(0);
    select("One");
    EXPECT_EQ(manager.currentSetId(), QVID("Two").value) << "not applied without the check";
}

TEST_F(WindowWorkspacesTest, TheStructureViewsShowTheSelectedSet) {
    auto set = std::make_unique<WindowSet>();
    // One layout below the root holds the windows X, Y and Z. Y gets marked as removed and Z as
    // new, which leads to the styles ws-window, ws-deleted and ws-inserted in that order.
    SetBuilder(*set).build("L{g13,a1,d2}(W{iX},W{iY},W{iZ})");
    set->node(set->firstChild(set->root())).dragScale = 1.0;
    uint16_t w = set->firstChild(set->firstChild(set->root()));
    set->node(set->nextSibling(w)).applyFlags = WindowSetNode::kApplyRemoved;
    set->node(set->lastChild(set->firstChild(set->root()))).applyFlags = WindowSetNode::kApplyNew;
    // Named before it is stored, since the manager finds a set by the id made from its name.
    set->setName(jx::ImmutableString("Shape"));
    manager.storeWindowSet(std::move(set));
    dialog = openDialog(&manager);
    select("Shape");
    StringItemSource& rows = dialog->layoutTree()->itemList;
    const ItemIndex top = rows.childAt(0, rows.rootIndex());
    ASSERT_TRUE(top.isValid());
    EXPECT_EQ(rows.getItemString(top, 0).sv(), "Root X - [(unavailable)] () all  1.00");
    const ItemIndex layout = rows.childAt(0, top);
    EXPECT_EQ(rows.getItemString(layout, 0).sv(), "Layout Y - [] (Delete when 1 child) ltb  1.00");
    ASSERT_EQ(rows.childCount(layout), 3);
    EXPECT_EQ(rows.getItemString(rows.childAt(0, layout), 0).sv(), "Window X - [(unavailable)] () all  1.00");
    const char* styles[] = {"ws-window", "ws-deleted", "ws-inserted"};
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(rows.getItemId(rows.childAt(i, layout)), QVID(styles[i])) << i;
    EXPECT_EQ(rows.getItemId(layout), QVID()) << "no style for a layout";

    ItemSource* text = dialog->saveTree()->source();
    ASSERT_NE(text, nullptr);
    const ItemIndex written = text->childAt(0, text->rootIndex());
    EXPECT_EQ(text->getItemString(written, 0).sv(), "window_layout");
    EXPECT_EQ(text->getItemString(written, 1).sv(), "Shape");
    EXPECT_EQ(text->getColumnCount(), 5);
    EXPECT_GT(text->childCount(written), 0);

    // With its set gone the selection finds nothing. rows and text are read again, so the dialog
    // has to empty these sources and not put new ones in their place.
    manager.deleteWindowSet(QVID("Shape").value);
    dialog->showSelectedLayout();
    EXPECT_EQ(rows.childCount(rows.rootIndex()), 0);
    EXPECT_EQ(text->childCount(text->rootIndex()), 0);
}

TEST_F(WindowWorkspacesTest, MovesAtTheEndsAndShufflesOfOneChangeNothing) {
    withSets({"One", "Two"});
    int changes = 0;
    jx::Slot<> counter([&] { ++changes; });
    manager.setsChanged.connect(counter);
    // One has no set above it and Two none below, so moveWindowSet returns false before it
    // notifies, and the count stays 0.
    select("One");
    clickOn("move_up_button");
    select("Two");
    clickOn("move_down_button");
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(changes, 0);

    std::srand(7);
    clickOn("menu_button", QVID("shuffle_layouts").value);
    EXPECT_EQ(changes, 1) << "the list is refreshed";
    // Deleting notifies as well, so the count goes back to 0 before the shuffle of a single set,
    // which still refreshes once.
    manager.deleteWindowSet(QVID("One").value);
    changes = 0;
    clickOn("menu_button", QVID("shuffle_layouts").value);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Two"}));
    EXPECT_EQ(changes, 1);
}

TEST_F(WindowWorkspacesTest, ShuffleFollowsTheSeededGenerator) {
    withSets({"A1", "A2", "A3", "A4", "A5"});
    std::srand(11);
    // Repeats the shuffle step for step: position i swaps with one taken from i to the end. Five
    // names take four rand() calls, with the remainders of 5, 4, 3 and 2.
    std::vector<std::string> expected = storedNames();
    for (size_t i = 0; i + 1 < expected.size(); ++i)
        std::swap(expected[i], expected[i + size_t(std::rand()) % (expected.size() - i)]);
    // Seeded again so that the click draws the same numbers. An extra rand() call in the dialog's
    // shuffle could break the match.
    std::srand(11);
    clickOn("menu_button", QVID("shuffle_layouts").value);
    EXPECT_EQ(storedNames(), expected);
    EXPECT_EQ(listed(dialog->layoutsList()), expected);
}

TEST_F(WindowWorkspacesTest, SavesToAndLoadsFromTheFileTheUserPicks) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "kmo_workspaces_test.layouts").string();
    std::filesystem::remove(path);
    withSets({"One", "Two"});
    // Used up in order by the four clicks below: save cancelled, save to path, load cancelled,
    // load from path.
    scriptFiles({"", path, "", path});
    clickOn("menu_button", QVID("save_layouts").value);
    EXPECT_FALSE(std::filesystem::exists(path)) << "cancelled";
    clickOn("menu_button", QVID("save_layouts").value);
    std::stringstream written;
    written << std::ifstream(path).rdbuf();
    EXPECT_NE(written.str().find("window_layout One"), std::string::npos);
    EXPECT_NE(written.str().find("window_layout Two"), std::string::npos);

    // Only Two is left when the file is loaded. Appending the missing One would give Two, One, so
    // the expected One, Two follows the order in the file.
    manager.deleteWindowSet(QVID("One").value);
    clickOn("menu_button", QVID("load_layouts").value);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Two"})) << "cancelled";
    clickOn("menu_button", QVID("load_layouts").value);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(listed(dialog->layoutsList()), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(fileKinds, (std::vector<int32_t>{2, 2, 0, 0}));
    std::filesystem::remove(path);
}

TEST_F(WindowWorkspacesTest, WithoutAManagerButtonsListAndMenuDoNothing) {
    dockThree();
    saveSets({"One", "Two"});
    dialog = openDialog(nullptr);
    // A path is ready, so a file request would be recorded and answered; fileKinds staying empty
    // shows that none was made.
    scriptFiles({"/nonexistent/x"});
    EXPECT_TRUE(listed(dialog->layoutsList()).empty());
    for (const char* id :
         {"move_up_button", "rename_button", "delete_button", "apply_layout_button", "save_layout_button"})
        clickOn(id);
    clickOn("menu_button", QVID("save_layouts").value);
    clickOn("menu_button", QVID("shuffle_layouts").value);
    EXPECT_EQ(message(), nullptr);
    EXPECT_TRUE(fileKinds.empty());
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"One", "Two"}));
    clickOn("close_button");
    EXPECT_FALSE(dialog->isClosing()) << "a click without a manager goes to the dock window";
}

TEST_F(WindowWorkspacesTest, TheManagersEndDeletesTheDialog) {
    auto owned = std::make_unique<WindowManager>();
    owned->setDesktop(root());
    WidgetSafePtrT<QVWidget> alive(openDialog(owned.get()));
    // The manager's destructor emits destroyed, and the dialog may go away only during later
    // frames, so the pointer is checked after a few of them.
    owned.reset();
    frames(2.0, 4);
    EXPECT_EQ(alive.get(), nullptr);
}

} // namespace
} // namespace qv::test
