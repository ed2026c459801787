// A file browser panel made from resource text, driven end to end over a
// temporary folder holding sub/ (a.txt, b.txt) and c.txt: the menu's Copy,
// paste into a folder, deletion after the confirmation, a file list dropped
// from outside onto the current folder, and list mode with the path group
// following. Without a style sheet these rows have no height, so nothing
// here needs a row under the pointer; file_browser_actions_test.cpp covers
// row targets and naming a new folder.
#include <gtest/gtest.h>

#include "base/file_drag.h"
#include "ui/core/drag_drop.h"
#include "ui/core/widget_event.h"
#include "ui/menus/menu_window.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/windows/message_dialog.h"

#include "browser_fixture.h"

namespace qv::fbtest {
namespace {

std::string e2eClipboard;
void captureClipboard(jx::StringView text) {
    e2eClipboard = std::string(text.sv());
}

QVWidget* makeEditor(const jx::Variant& value) {
    auto* field = new QVEditField;
    field->setText(value.type() == jx::kVariantString ? value.stringRef() : jx::ImmutableString());
    return field;
}

class FileBrowserEndToEndTest : public BrowserTest {
protected:
    FileBrowserEndToEndTest() {
        vm.platformWindowOption = false;
        ctx().core->platform.setClipboardText = &captureClipboard;
        savedFactory_ = ItemSource::valueEditorFactory;
        ItemSource::valueEditorFactory = &makeEditor;
        registerExtraWidgetClasses();
    }
    ~FileBrowserEndToEndTest() override {
        for (QVWidget* w = root()->firstChild(); w;) {
            QVWidget* next = w->nextSibling();
            if (jx::typedObjectCast<QVMessageDialog>(w) || jx::typedObjectCast<QVMenuWindow>(w)) {
                root()->removeChild(w, 0);
                delete w;
            }
            w = next;
        }
        ctx().core->platform.setClipboardText = nullptr;
        ItemSource::valueEditorFactory = savedFactory_;
    }
    template <class T> T* top() {
        for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
            if (auto* t = jx::typedObjectCast<T>(w)) return t;
        return nullptr;
    }
    void send(QVWidget* to, WidgetEvent e) {
        if (!e.target) e.target = to;
        QVWidget::invokeEvent(to, e);
    }
    void chooseMenuRow(const char* text) {
        QVMenuWindow* menu = top<QVMenuWindow>();
        ASSERT_NE(menu, nullptr);
        MenuItemSource& items = browser_->menuItems();
        ItemIndex row;
        for (ItemIndex i = items.firstChild(items.rootIndex()); i.isValid(); i = items.nextSibling(i))
            if (items.itemOf(i)->text.sv() == text) row = i;
        ASSERT_TRUE(row.isValid()) << text;
        // The menu hands the chosen row to its anchor as a Click from itself.
        WidgetEvent click(kEventClick);
        click.target = menu;
        click.item = row;
        QVWidget::invokeEvent(menu, click);
        menu->close();
        settleAll();
    }
    void shortcut(const char* command) {
        WidgetEvent e(kEventShortcut);
        e.refId = QVID(command).value;
        send(browser_, e);
    }
    QVWidget* (*savedFactory_)(const jx::Variant&) = nullptr;
};

TEST_F(FileBrowserEndToEndTest, PanelFromResourceText) {
    mkdir("sub");
    touch("sub/a.txt");
    touch("sub/b.txt");
    touch("c.txt", 5);
    QVWidget* box = load("QVBoxLayout\n"
                         "\tis-group-root true\n"
                         "\taxis y\n"
                         "\tQVFileBrowserButtonParentDir\n\t\tgroup-id 7\n"
                         "\tQVFileBrowserPathEdit\n\t\tgroup-id 7\n"
                         "\tQVFileBrowser\n\t\tgroup-id 7\n\t\tshow-files true\n\t\tcolumns \"name size\"\n"
                         "\t\tmultiselect true\n");
    ASSERT_NE(box, nullptr);
    box->setRect({0, 0, 400, 400});
    auto* up = jx::typedObjectCast<QVFileBrowserButtonParentDir>(box->getChildAt(0));
    auto* edit = jx::typedObjectCast<QVFileBrowserPathEdit>(box->getChildAt(1));
    browser_ = jx::typedObjectCast<QVFileBrowser>(box->getChildAt(2));
    ASSERT_TRUE(up && edit && browser_);
    browser_->setRect({0, 60, 400, 300});
    browser_->setRootFolder(jx::ImmutableString(dir_), false);
    settleAll();
    ASSERT_TRUE(find("c.txt").isValid()) << "loaded through the process's file system";
    EXPECT_FALSE(browser_->columns()[0].isHidden());
    EXPECT_TRUE(browser_->columns()[1].isHidden());
    EXPECT_FALSE(browser_->columns()[2].isHidden());
    EXPECT_TRUE(browser_->columns()[3].isHidden() && browser_->columns()[4].isHidden());

    // A right click on c.txt selects it and opens the menu; its Copy row.
    WidgetEvent menuEvent(kEventContextMenu);
    menuEvent.item = find("c.txt");
    send(browser_, menuEvent);
    EXPECT_TRUE(browser_->selection.isItemSelected(find("c.txt")));
    chooseMenuRow("Copy");
    EXPECT_EQ(e2eClipboard, dir_ + "/c.txt\n");

    // sub and "paste": c.txt is copied into sub.
    browser_->selectItem(find("sub"), SelectReason::Click);
    shortcut("paste");
    settleAll();
    EXPECT_TRUE(exists("sub/c.txt"));
    browser_->setExpanded(find("sub"), true);
    settleAll();
    EXPECT_TRUE(find("sub/c.txt").isValid());

    // a.txt and "delete", answered Yes.
    browser_->selectItem(find("sub/a.txt"), SelectReason::Click);
    shortcut("delete");
    QVMessageDialog* dialog = top<QVMessageDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->invokeResult(QVID(MessageDialog::kYesId));
    settleAll();
    EXPECT_FALSE(exists("sub/a.txt"));
    EXPECT_FALSE(find("sub/a.txt").isValid());

    // A file list dragged in from outside onto sub is copied there.
    browser_->selectItem(find("sub"), SelectReason::Click);
    touch("outside.txt");
    QVDragHandlerWidget handler;
    handler.session.dragData = new DragFileList({jx::ImmutableString(dir_ + "/outside.txt")});
    for (uint32_t type : {kEventDragEnter, kEventDragOver, kEventDragDrop}) {
        WidgetEvent e(type);
        e.data = &handler;
        send(browser_, e);
    }
    settleAll();
    EXPECT_TRUE(exists("sub/outside.txt"));

    // List mode: a double click on sub makes it the root, the path edit
    // shows it, and the parent-folder button returns.
    browser_->setTree(false);
    settleAll();
    WidgetEvent dbl(kEventClick);
    dbl.count = 2;
    dbl.item = find("sub");
    send(browser_, dbl);
    settleAll();
    EXPECT_EQ(std::string(browser_->rootPath().sv()), folder("sub"));
    EXPECT_EQ(std::string(edit->getText().sv()), folder("sub"));
    send(up, WidgetEvent(kEventClick));
    settleAll();
    EXPECT_EQ(std::string(browser_->rootPath().sv()), folder());

    std::weak_ptr<FileSourceLoader> loader = browser_->fileSource().loader();
    browser_ = nullptr;
    panel->deleteAllChildren();
    EXPECT_TRUE(pumpUntil([&] { return loader.expired() && async::postedToUIThreadCount() == 0; }));
}

} // namespace
} // namespace qv::fbtest
