// What a user does to files through the browser: the context menu, copy,
// cut and paste, deletion with its confirmation, new folders, failures
// shown in a dialog, and drops of file lists. Every file lives in the
// fixture's temporary folder.
#include <gtest/gtest.h>

#include "base/file_drag.h"
#include "browser_fixture.h"
#include "ui/core/drag_drop.h"
#include "ui/core/widget_event.h"
#include "ui/menus/menu_window.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/windows/message_dialog.h"

namespace qv::fbtest {
namespace {

// Global because the platform's clipboard hook is a plain function pointer and cannot carry a
// fixture along. The constructor empties it for each test.
std::string clipboardText;
void captureClipboard(jx::StringView text) {
    clipboardText = std::string(text.sv());
}

// A value that is not a string gives an empty field. The new widget passes to the caller.
QVWidget* makeEditor(const jx::Variant& value) {
    auto* field = new QVEditField;
    field->setText(value.type() == jx::kVariantString ? value.stringRef() : jx::ImmutableString());
    return field;
}

class FileBrowserActionsTest : public BrowserTest {
protected:
    FileBrowserActionsTest() {
        // Keeps dialogs and menus as children of root(), which is where dialog() and the menu test
        // look for them.
        vm.platformWindowOption = false;
        clipboardText.clear();
        ctx().core->platform.setClipboardText = &captureClipboard;
        // The factory is static and shared by all item sources, so the old one is kept and put
        // back in the destructor.
        savedFactory_ = ItemSource::valueEditorFactory;
        ItemSource::valueEditorFactory = &makeEditor;
    }
    ~FileBrowserActionsTest() override {
        // Runs before the base destructor deletes the browser. Several dialogs can be open, so it
        // repeats until none is found.
        while (QVMessageDialog* d = dialog()) {
            root()->removeChild(d, 0);
            delete d;
        }
        ctx().core->platform.setClipboardText = nullptr;
        ItemSource::valueEditorFactory = savedFactory_;
    }
    QVMessageDialog* dialog() {
        for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
            if (auto* d = jx::typedObjectCast<QVMessageDialog>(w)) return d;
        return nullptr;
    }
    // Empty when no dialog is open, so comparing with an expected message also fails if the dialog
    // never appeared.
    std::string dialogMessage() {
        QVMessageDialog* d = dialog();
        QVWidget* m = d ? d->getWidget(QVID("editfield_message_text")) : nullptr;
        return m ? std::string(m->getText().sv()) : std::string();
    }
    void answer(const char* id) {
        QVMessageDialog* d = dialog();
        ASSERT_NE(d, nullptr);
        // The result is delivered while the dialog is still in the tree; only then is it removed
        // and deleted by hand.
        d->invokeResult(QVID(id));
        root()->removeChild(d, 0);
        delete d;
    }
    // The first name replaces the selection and the others add to it, so more than one name needs
    // a browser in Multi mode. Each name must already have a row.
    void select(std::initializer_list<const char*> names) {
        browser_->selection.clearSelection(true);
        bool first = true;
        for (const char* n : names) {
            const ItemIndex i = find(n);
            ASSERT_TRUE(i.isValid()) << n;
            browser_->selectItemWithAction(i, first ? SelectActionReplace : SelectActionAdd,
                                           SelectReason::Click);
            first = false;
        }
    }
    // Builds the rows without opening a menu. A command whose id does not fit its text gets a "?":
    // "Cut" carrying the id of Copy would read "Cut?" and fail the comparison.
    std::vector<std::string> menuRows(const ItemIndex& item) {
        MenuItemSource menu;
        browser_->buildContextMenu(menu, item);
        std::vector<std::string> out;
        for (ItemIndex i = menu.firstChild(menu.rootIndex()); i.isValid(); i = menu.nextSibling(i)) {
            const MenuItem* m = menu.itemOf(i);
            std::string row(m->text.sv());
            if (m->id.value && !(m->id == QVID(std::string_view(idOf(row))))) row += "?";
            if (m->flags & 0x20) row += " (disabled)";
            out.push_back(row);
        }
        return out;
    }
    static std::string idOf(const std::string& text) {
        if (text == "Rename") return "fb_rename";
        if (text == "Cut") return "fb_cut";
        if (text == "Copy") return "fb_copy";
        if (text == "Paste") return "fb_paste";
        if (text == "Delete") return "fb_delete";
        if (text == "New Folder") return "fb_newfolder";
        return "";
    }
    // Sends the named command straight to the browser, so these tests depend on no key binding.
    void shortcut(const char* command) {
        WidgetEvent e(kEventShortcut);
        e.target = browser_;
        e.refId = QVID(command).value;
        QVWidget::invokeEvent(browser_, e);
    }
    QVWidget* (*savedFactory_)(const jx::Variant&) = nullptr;
};

TEST_F(FileBrowserActionsTest, MenuRowsForItemAndEmptySpace) {
    touch("a.txt");
    QVFileBrowser& b = makeBrowser();
    const std::vector<std::string> forItem = {"Rename",           "-",      "Cut", "Copy",
                                              "Paste (disabled)", "Delete", "-",   "New Folder"};
    EXPECT_EQ(menuRows(find("a.txt")), forItem);
    const std::vector<std::string> empty = {"Paste (disabled)", "-", "New Folder"};
    EXPECT_EQ(menuRows(ItemIndex{}), empty);
    EXPECT_EQ(menuRows(b.fileSource().rootIndex()), empty) << "the root counts as empty space";
    // Any path on the file clipboard is enough to enable Paste; the file itself is not pasted
    // here.
    FileClipboard::instance().paths.push_back(jx::ImmutableString(dir_ + "/a.txt"));
    EXPECT_EQ(menuRows(ItemIndex{})[0], "Paste");

    // From here the menu opens through the real event, which also has to select the item. Its 8
    // rows are the ones listed in forItem.
    WidgetEvent e(kEventContextMenu);
    e.target = &b;
    e.item = find("a.txt");
    QVWidget::invokeEvent(&b, e);
    EXPECT_TRUE(b.selection.isItemSelected(find("a.txt"))) << "the item under the pointer is selected";
    QVMenuWindow* menu = nullptr;
    for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
        if (auto* m = jx::typedObjectCast<QVMenuWindow>(w)) menu = m;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->id, QVID("filebrowser_ctxmenu"));
    EXPECT_EQ(b.menuItems().childCount(b.menuItems().rootIndex()), 8);
    menu->close();
}

TEST_F(FileBrowserActionsTest, ReadOnlyIgnoresMenuShortcutsAndDrops) {
    touch("a.txt");
    QVFileBrowser& b = makeBrowser();
    b.setReadOnly(true);
    // With a file selected, both shortcuts would have something to act on, so the missing dialog
    // and the empty clipboard do show that they were ignored.
    select({"a.txt"});
    shortcut("delete");
    shortcut("copy");
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(FileClipboard::instance().paths.empty());
    WidgetEvent e(kEventContextMenu);
    e.target = &b;
    QVWidget::invokeEvent(&b, e);
    // Stays at 0 because the event is ignored before any row is built.
    EXPECT_EQ(b.menuItems().childCount(b.menuItems().rootIndex()), 0);
}

TEST_F(FileBrowserActionsTest, CopyPutsPathsOnTheClipboard) {
    touch("a.txt");
    touch("b.txt");
    QVFileBrowser& b = makeBrowser();
    b.setSelectMode(ItemSelectMode::Multi);
    select({"a.txt", "b.txt"});
    b.onContextAction(QVID("fb_copy"));
    // Each path ends with a newline, the last one too, in the order of selection. The same paths
    // also go to the file clipboard, which Paste reads.
    EXPECT_EQ(clipboardText, dir_ + "/a.txt\n" + dir_ + "/b.txt\n");
    EXPECT_EQ(FileClipboard::instance().paths.size(), 2u);
    EXPECT_FALSE(FileClipboard::instance().cut);
}

TEST_F(FileBrowserActionsTest, DeleteAsksFirst) {
    touch("a.txt");
    touch("b.txt");
    touch("c.txt");
    QVFileBrowser& b = makeBrowser();
    b.setSelectMode(ItemSelectMode::Multi);
    // One item is named in the question, several are only counted, so both forms are checked.
    select({"a.txt"});
    shortcut("delete");
    EXPECT_EQ(dialogMessage(), "Permanently delete 'a.txt'? This cannot be undone.");
    answer(MessageDialog::kNoId);
    settleAll();
    EXPECT_TRUE(exists("a.txt")) << "No deletes nothing";
    select({"a.txt", "b.txt", "c.txt"});
    b.onContextAction(QVID("fb_delete"));
    EXPECT_EQ(dialogMessage(), "Permanently delete 3 items? This cannot be undone.");
    answer(MessageDialog::kYesId);
    settleAll();
    EXPECT_FALSE(exists("a.txt") || exists("b.txt") || exists("c.txt"));
    EXPECT_FALSE(find("a.txt").isValid());
    b.selection.clearSelection(true);
    // Called with an empty selection, which must end before any dialog is made.
    b.deleteSelection();
    EXPECT_EQ(dialog(), nullptr) << "nothing selected asks nothing";
}

// A confirmation answered after its browser went away deletes nothing.
// The dialog closes with its browser and answers "no button" then; the
// latest a "Yes" can come is as the browser is deleted, before the dialog
// hears of it: this test gives it then.
TEST_F(FileBrowserActionsTest, AnswerAfterBrowserDeletedDoesNothing) {
    touch("a.txt");
    QVFileBrowser& b = makeBrowser();
    select({"a.txt"});
    WidgetSafePtrT<QVWidget> alive;
    bool answered = false;
    jx::Slot<QVWidget*> yesAsTheBrowserGoes([&](QVWidget* deleted) {
        // The signal fires for every widget that is deleted. Only the browser's own deletion
        // counts, only while the dialog lives, and only once.
        if (deleted != browser_ || !alive || answered) return;
        answered = true;
        static_cast<QVMessageDialog*>(alive.get())->invokeResult(QVID(MessageDialog::kYesId));
    });
    // Connected before the dialog's own slot, so it runs first.
    ctx().widgetDeleted.connect(yesAsTheBrowserGoes);
    b.deleteSelection();
    ASSERT_NE(dialog(), nullptr);
    // Set only now because the dialog did not exist when the slot was connected; the slot reads it
    // later, during the deletion.
    alive.set(dialog());
    std::weak_ptr<FileSourceLoader> loader = b.fileSource().loader();
    panel->removeChild(browser_, 0);
    delete browser_;
    browser_ = nullptr;
    // The slot captures locals of this test, so it is taken off the signal before they go.
    yesAsTheBrowserGoes.disconnect();
    EXPECT_TRUE(answered) << "the answer reached the dialog while it was still there";
    EXPECT_FALSE(alive) << "the dialog went with its browser";
    // A deletion started by mistake would run as a job. Waiting for the loader to end gives it
    // time to do its harm, so the check below means something.
    EXPECT_TRUE(pumpUntil([&] { return loader.expired() && async::postedToUIThreadCount() == 0; }));
    EXPECT_TRUE(exists("a.txt"));
}

TEST_F(FileBrowserActionsTest, CutPastesOnceCopyPastesAgain) {
    mkdir("sub");
    touch("a.txt");
    touch("c.txt");
    QVFileBrowser& b = makeBrowser();
    select({"a.txt"});
    shortcut("cut");
    EXPECT_TRUE(FileClipboard::instance().cut);
    select({"sub"});
    // The paste goes into the selected folder, sub.
    shortcut("paste");
    settleAll();
    EXPECT_TRUE(exists("sub/a.txt"));
    EXPECT_FALSE(exists("a.txt"));
    // A pasted cut empties the clipboard, so it cannot be repeated; a copy stays and can be.
    EXPECT_EQ(menuRows(ItemIndex{})[0], "Paste (disabled)");

    select({"c.txt"});
    b.onContextAction(QVID("fb_copy"));
    select({"sub"});
    b.onContextAction(QVID("fb_paste"));
    settleAll();
    // The folder sub is still the target and now holds c.txt, so the second paste picks a free
    // name, with " copy" put before the extension.
    b.onContextAction(QVID("fb_paste"));
    settleAll();
    EXPECT_TRUE(exists("c.txt"));
    EXPECT_TRUE(exists("sub/c.txt"));
    EXPECT_TRUE(exists("sub/c copy.txt"));
}

TEST_F(FileBrowserActionsTest, NewFolderCancelledOrNamed) {
    QVFileBrowser& b = makeBrowser();
    b.onContextAction(QVID("fb_newfolder"));
    settleAll();
    // The folder is made on disk first, under a default name, and the rename starts after that.
    // This is why cancelling has to remove it again.
    ASSERT_TRUE(b.isInlineEditing());
    EXPECT_TRUE(exists("untitled folder"));
    b.finishInlineEdit(false, false);
    settleAll();
    EXPECT_FALSE(exists("untitled folder")) << "a cancelled first rename removes the folder";

    b.onContextAction(QVID("fb_newfolder"));
    settleAll();
    ASSERT_TRUE(b.isInlineEditing());
    // The editor comes from makeEditor, which the fixture installed as the factory.
    auto* editor = jx::typedObjectCast<QVEditField>(b.inlineEditor());
    ASSERT_NE(editor, nullptr);
    editor->setText(jx::ImmutableString("photos"));
    b.finishInlineEdit(true, false);
    settleAll();
    EXPECT_TRUE(exists("photos"));
    EXPECT_FALSE(exists("untitled folder"));
}

TEST_F(FileBrowserActionsTest, FailedDeletionIsShown) {
    touch("a.txt");
    QVFileBrowser& b = makeBrowser();
    // Only the deletion of a.txt is refused; listing still works, so the browser can find the file
    // and show its row again.
    failing_->fail = [](std::string_view op, std::string_view path) {
        return op == "deleteFile" && path.ends_with("a.txt");
    };
    select({"a.txt"});
    b.deleteSelection();
    answer(MessageDialog::kYesId);
    settleAll();
    EXPECT_TRUE(exists("a.txt"));
    EXPECT_TRUE(find("a.txt").isValid()) << "the row comes back";
    EXPECT_EQ(dialogMessage(), "Could not delete 'a.txt'.");
}

class FileBrowserDropTest : public FileBrowserActionsTest {
protected:
    // A drag event over the row of an item (or the browser without one).
    bool drag(uint32_t type, const ItemIndex& over, int32_t modifiers = 0) {
        WidgetEvent e(type);
        // Without a valid index, or when the item has no row widget at the moment, the event
        // targets the browser itself, which stands for its empty space.
        QVVirtualTreeRow* row = over.isValid() ? browser_->rowWidgetOf(over) : nullptr;
        e.target = row ? static_cast<QVWidget*>(row) : browser_;
        e.data = &handler;
        e.modifiers = modifiers;
        return browser_->onEvent(e);
    }
    // The source decides the default effect: the browser itself makes the drop a move, null stands
    // for a drag from outside and makes it a copy. An earlier list is deleted first, so a test may
    // call this again.
    void carry(std::initializer_list<std::string> rel, QVWidget* source) {
        std::vector<jx::ImmutableString> paths;
        for (const std::string& r : rel) paths.emplace_back(dir_ + "/" + r);
        delete handler.session.dragData;
        handler.session.dragData = new DragFileList(std::move(paths));
        handler.session.source = source;
    }
    QVDragHandlerWidget handler;
};

TEST_F(FileBrowserDropTest, FolderOntoItsOwnSubfolderIsRefused) {
    mkdir("top/inner");
    QVFileBrowser& b = makeBrowser();
    // Expanding loads the children; before that, find("top/inner") would have no row to return.
    b.setExpanded(find("top"), true);
    settleAll();
    carry({"top"}, &b);
    // The event is handled although the drop is refused; the refusal shows in the accepted effects
    // and in the missing target row.
    ASSERT_TRUE(drag(kEventDragOver, find("top/inner")));
    EXPECT_EQ(b.dropTargetRowWidget(), nullptr);
    EXPECT_EQ(handler.session.acceptedEffects, uint32_t(kDropNone));
    // Dropped all the same, to show that the drop does its own check and does not rely on the
    // refused drag-over.
    drag(kEventDragDrop, find("top/inner"));
    settleAll();
    EXPECT_TRUE(exists("top/inner"));
    EXPECT_FALSE(exists("top/inner/top"));
}

TEST_F(FileBrowserDropTest, MoveOntoOwnFolderDoesNothingCtrlCopies) {
    mkdir("sub");
    touch("sub/a.txt");
    QVFileBrowser& b = makeBrowser();
    b.setExpanded(find("sub"), true);
    settleAll();
    carry({"sub/a.txt"}, &b);
    // Without a modifier a drag within the browser moves, and a.txt already lies in sub, so there
    // is nothing to do. Ctrl turns the same drag into a copy, which needs the new name "a
    // copy.txt".
    drag(kEventDragOver, find("sub"));
    EXPECT_EQ(handler.session.acceptedEffects, uint32_t(kDropNone));
    drag(kEventDragDrop, find("sub"));
    settleAll();
    EXPECT_FALSE(exists("sub/a copy.txt"));
    drag(kEventDragOver, find("sub"), kModCtrl);
    EXPECT_EQ(handler.session.acceptedEffects, uint32_t(kDropCopy));
    drag(kEventDragDrop, find("sub"), kModCtrl);
    settleAll();
    EXPECT_TRUE(exists("sub/a.txt"));
    EXPECT_TRUE(exists("sub/a copy.txt"));
}

TEST_F(FileBrowserDropTest, FilesFromOutsideAreCopied) {
    mkdir("sub");
    touch("c.txt");
    QVFileBrowser& b = makeBrowser();
    // A null source means no widget of this application started the drag.
    carry({"c.txt"}, nullptr);
    drag(kEventDragOver, find("sub"));
    EXPECT_EQ(handler.session.acceptedEffects, uint32_t(kDropCopy));
    EXPECT_NE(b.dropTargetRowWidget(), nullptr);
    drag(kEventDragDrop, find("sub"));
    settleAll();
    EXPECT_TRUE(exists("sub/c.txt"));
    EXPECT_TRUE(exists("c.txt"));
    // The highlighted row is released once the drop is done.
    EXPECT_EQ(b.dropTargetRowWidget(), nullptr);
}

TEST_F(FileBrowserDropTest, HoverExpandsAfterHalfASecond) {
    mkdir("one/x");
    mkdir("two/y");
    touch("c.txt");
    QVFileBrowser& b = makeBrowser();
    runUntil(0.3);
    settleAll();
    carry({"c.txt"}, nullptr);
    // The clock is set by hand, so the half second is checked without real waiting. Over "one",
    // 0.3 s pass, which is too short.
    clock.now = 10.0;
    drag(kEventDragOver, find("one"));
    clock.now = 10.3;
    drag(kEventDragOver, find("one"));
    EXPECT_FALSE(b.isExpandedOrDefault(find("one")));
    clock.now = 10.4;
    drag(kEventDragOver, find("two"));
    // This is 0.6 s after the drag first entered a folder, but only 0.2 s after it reached "two"
    // at 10.4. At 10.95 it has been there 0.55 s and the folder expands.
    clock.now = 10.6;
    drag(kEventDragOver, find("two"));
    EXPECT_FALSE(b.isExpandedOrDefault(find("two"))) << "moving to another folder restarted the wait";
    clock.now = 10.95;
    drag(kEventDragOver, find("two"));
    EXPECT_TRUE(b.isExpandedOrDefault(find("two")));
    EXPECT_FALSE(b.isExpandedOrDefault(find("one")));
    drag(kEventDragLeave, {});
}

} // namespace
} // namespace qv::fbtest

namespace qv::fbtest {
namespace {

struct StarterLog {
    std::vector<std::string> paths;
    // The answer given to the browser: true means the platform takes the drag over, false leaves
    // it to the application.
    bool take = true;
};
// The first pointer is the one given to installFileDragStarter, here the fixture's log.
bool recordDrag(void* user, const std::vector<jx::ImmutableString>& paths, void*) {
    auto* log = static_cast<StarterLog*>(user);
    for (const jx::ImmutableString& p : paths) log->paths.emplace_back(p.sv());
    return log->take;
}

class FileBrowserDragStartTest : public FileBrowserActionsTest {
protected:
    ~FileBrowserDragStartTest() override {
        // The starter is global and holds a pointer to log, a member of this fixture, so it is
        // uninstalled before log is destroyed.
        installFileDragStarter(nullptr, nullptr);
        while (QVDragHandlerWidget* h = handler()) {
            root()->removeChild(h, 0);
            delete h;
        }
    }
    // A handler widget under the root is the sign of an in-application drag; null means none was
    // started.
    QVDragHandlerWidget* handler() {
        for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
            if (auto* h = jx::typedObjectCast<QVDragHandlerWidget>(w)) return h;
        return nullptr;
    }
    void dragStart(bool touch) {
        WidgetEvent e(kEventCustom);
        e.target = browser_;
        e.refId = QVID("drag_start").value;
        e.touch = touch ? 1 : 0;
        QVWidget::invokeEvent(browser_, e);
    }
    StarterLog log;
};

TEST_F(FileBrowserDragStartTest, MouseDragsGoNativeTouchDragsStayInside) {
    touch("a.txt");
    QVFileBrowser& b = makeBrowser();
    installFileDragStarter(&recordDrag, &log);
    // The selection is what gets dragged, so it has to be made before the start event.
    b.selectItem(find("a.txt"), SelectReason::Click);
    dragStart(false);
    EXPECT_EQ(log.paths, std::vector<std::string>{dir_ + "/a.txt"});
    EXPECT_EQ(handler(), nullptr) << "the platform took the drag";

    log.paths.clear();
    dragStart(true);
    EXPECT_TRUE(log.paths.empty()) << "touch drags are never offered to the platform";
    QVDragHandlerWidget* h = handler();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->session.imageOffset, (WidgetPoint{15, 15}));
    auto* files = jx::typedObjectCast<DragFileList>(h->session.getDragData());
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->paths.size(), 1u);
    EXPECT_EQ(std::string(files->paths[0].sv()), dir_ + "/a.txt");

    // The handler of the touch drag is removed first; otherwise the last check would find the old
    // one and pass without a new drag.
    log.take = false;
    root()->removeChild(h, 0);
    delete h;
    dragStart(false);
    EXPECT_EQ(log.paths.size(), 1u);
    EXPECT_NE(handler(), nullptr) << "refused by the platform: an in-application drag";
}

} // namespace
} // namespace qv::fbtest

namespace qv::fbtest {
namespace {

class FileBrowserFailureTest : public FileBrowserActionsTest {};

// Copies and moves that fail on disk are shown over the browser.
TEST_F(FileBrowserFailureTest, FailedTransfersAreShown) {
    struct Case {
        bool cut;
        const char* title;
        const char* message;
    } cases[] = {{false, "Copy", "Could not copy 'c.txt'."}, {true, "Move", "Could not move 'c.txt'."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        mkdir("sub");
        touch("c.txt");
        QVFileBrowser& b = makeBrowser();
        // A move that cannot rename falls back to copying, so failing "move" alone would still
        // bring the file into sub. Refusing the creation of the new file as well makes both the
        // copy and the move fail.
        failing_->fail = [](std::string_view op, std::string_view path) {
            return (op == "openWrite" || op == "createNewFile" || op == "move") &&
                   path.find("c.txt") != path.npos;
        };
        select({"c.txt"});
        shortcut(c.cut ? "cut" : "copy");
        select({"sub"});
        shortcut("paste");
        settleAll();
        // The source must survive a failed move too: it is deleted only after a complete copy.
        EXPECT_TRUE(exists("c.txt"));
        EXPECT_FALSE(exists("sub/c.txt"));
        QVMessageDialog* d = dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(dialogMessage(), c.message);
        answer(MessageDialog::kOkId);
        // Cleared so that the next case starts with working file operations.
        failing_->fail = nullptr;
        std::weak_ptr<FileSourceLoader> loader = b.fileSource().loader();
        // makeBrowser overwrites browser_, so this round's browser is taken down in the same order
        // as in the fixture's destructor, and its jobs end before sub is removed.
        panel->removeChild(browser_, 0);
        delete browser_;
        browser_ = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return loader.expired() && async::postedToUIThreadCount() == 0; }));
        std::filesystem::remove_all(dir_ + "/sub");
    }
}

// While the user works in the browser, navigation neither expands nor
// scrolls; the reveal still selects the target once it loads.
TEST_F(FileBrowserFailureTest, NavigationDuringInteractionDoesNotExpand) {
    mkdir("one/two");
    QVFileBrowser& b = makeBrowser();
    // Keyboard focus is what marks the user as working in the browser here, and the browser has to
    // be focusable to receive it.
    b.flags |= QVWidget::kFocusable;
    QVWidget::setFocusedWidget(&b, 0);
    ASSERT_EQ(QVWidget::getFocusedWidget(), &b);
    b.navigateTo(jx::ImmutableString(dir_ + "/one/"), false);
    settleAll();
    EXPECT_TRUE(b.currentItem() == find("one"));
    EXPECT_FALSE(b.isExpandedOrDefault(find("one")));
    // With the focus gone, the same navigation does expand. No settling is needed, because the row
    // for "one" has been there since the first load.
    QVWidget::setFocusedWidget(nullptr, 0);
    b.navigateTo(jx::ImmutableString(dir_ + "/one/"), false);
    EXPECT_TRUE(b.isExpandedOrDefault(find("one")));
}

} // namespace
} // namespace qv::fbtest
