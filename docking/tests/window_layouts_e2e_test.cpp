// Window layouts as a user works with them: posted pointer and key events
// open the dropdown, save the arrangement under a typed name, rename it in
// the dialog, save a second one, bring the first back and write every
// layout to a file that a fresh manager reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/text_id.h"
#include "docking/tests/workspaces_fixture.h"
#include "docking/window_set_dropdown.h"
#include "ui/core/item_widget.h"
#include "ui/lists/list_view_virtual.h"
#include "ui/menus/menu_button.h"
#include "ui/menus/menu_window.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/text/text_library.h"

namespace qv::test {
namespace {

class WindowLayoutsEndToEnd : public WorkspacesTest {
protected:
    void SetUp() override {
        if (!fonts.open()) GTEST_SKIP() << "no DejaVu Sans";
        installMenuWidgetTypes();
        setItemTextCellMaker(&makeItemTextCell);
        dropdown = new QVWindowSetSelectDropdown;
        root()->insertChild(dropdown, 0, nullptr, 0);
        dropdown->setRect({560, 10, 220, 26});
        dropdown->setWindowManager(&manager);
    }
    void TearDown() override {
        closeMessages();
        while (WindowWorkspaces* d = openedDialog()) {
            root()->removeChild(d, 0);
            delete d;
        }
        root()->removeChild(dropdown, 0);
        delete dropdown;
        panel->deleteAllChildren();
        for (QVWidget* w = root()->firstChild(); w;) {
            QVWidget* next = w->nextSibling();
            if (jx::typedObjectCast<QVDockWindow>(w)) {
                root()->removeChild(w, 0);
                delete w;
            }
            w = next;
        }
        // Windows that went fade out: let them go while the fonts are here.
        frames(10.0, 4);
        setItemTextCellMaker(nullptr);
    }
    void settle() {
        root()->resolveStyle();
        root()->layoutWindowTree();
    }
    void clickAt(jx::Rect r) {
        settle();
        const int32_t x = r.x + r.width / 2, y = r.y + r.height / 2;
        move(x, y);
        click(x, y);
        settle();
    }
    void tap(int32_t k, int32_t mods = 0) {
        key(k, true, mods);
        key(k, false, mods);
    }
    void type(const std::string& text) {
        for (char c : text) {
            core.postChar(main, c, 0, 0);
            core.drainInputQueue();
        }
    }
    // Opens the dropdown with the pointer and clicks the entry's row.
    void choose(const std::string& entry) {
        clickAt(dropdown->getRectInRoot());
        QVMenuWindowDropDown* menu = dropdown->getOpenDropdown();
        ASSERT_NE(menu, nullptr) << "the dropdown did not open";
        settle();
        menu->list.syncRows();
        ItemSource* s = menu->list.source();
        int32_t row = -1;
        for (int32_t i = 0; i < s->childCount(s->rootIndex()); ++i)
            if (s->getItemString(s->childAt(i, s->rootIndex()), 0).sv() == entry) row = i;
        ASSERT_GE(row, 0) << entry;
        QVWidget* w = menu->list.rowContainer.rowWidgetAt(row);
        ASSERT_NE(w, nullptr) << entry;
        clickAt(w->getRectInRoot());
        EXPECT_EQ(dropdown->getOpenDropdown(), nullptr) << entry;
        frames(1.0, 3); // the drop-down fades out
    }
    // Types the name into the open prompt's field and presses Enter.
    void nameIt(const std::string& name) {
        ASSERT_NE(message(), nullptr);
        tap(key::kA, 1);
        type(name);
        tap(key::kEnter);
        settle();
        EXPECT_EQ(message(), nullptr) << "Enter answers the prompt";
    }
    void clickRowOf(QVListView* list, const char* name) {
        settle();
        QVSubtreeLayout* row = list->rowOfItem(list->itemList.findItemById(QVID(name)), true);
        ASSERT_NE(row, nullptr) << name;
        clickAt(row->row.getRectInRoot());
    }
    WindowWorkspaces* openedDialog() {
        for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
            if (auto* d = jx::typedObjectCast<WindowWorkspaces>(w); d && !(d->flags & QVWidget::kDying))
                return d;
        return nullptr;
    }
    std::vector<std::string> dropdownNames() {
        std::vector<std::string> out;
        StringItemSource& items = dropdown->items;
        for (int32_t i = 0; i < items.childCount(items.rootIndex()); ++i) {
            const ItemIndex item = items.childAt(i, items.rootIndex());
            if (items.getItemFlags(item) & 2) break;
            out.emplace_back(items.getItemString(item, 0).sv());
        }
        return out;
    }

    LabelFonts fonts;
    QVWindowSetSelectDropdown* dropdown = nullptr;
};

TEST_F(WindowLayoutsEndToEnd, SaveRenameSaveAgainBringBackAndWriteTheLayouts) {
    dockThree();
    frames(2.0, 4);
    settle();
    // Where the windows of each type are; an application may replace
    // window objects, so they are found through the manager.
    auto places = [&] {
        std::vector<std::string> out;
        for (const WindowManager::OpenWindow& w : manager.openWindows()) {
            const jx::Rect r = w.window->getRectInRoot();
            auto* dock = jx::typedObjectCast<QVDockWindow>(w.window);
            out.push_back(std::to_string(w.type) + (dock && dock->isDocked() ? " docked " : " floating ") +
                          std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
                          "x" + std::to_string(r.height));
        }
        std::sort(out.begin(), out.end());
        std::string joined;
        for (const std::string& p : out) joined += p + "; ";
        return joined;
    };
    const std::string arranged = places();

    choose("Save Window Layout...");
    EXPECT_EQ(title(), "Save Window Layout");
    nameIt("Editing");
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Editing"}));
    EXPECT_EQ(dropdownNames(), (std::vector<std::string>{"Editing"}));
    EXPECT_EQ(dropdown->getText().sv(), "Editing") << "the current layout";

    choose("Edit Layouts...");
    WindowWorkspaces* dialog = openedDialog();
    ASSERT_NE(dialog, nullptr);
    // Dragged aside, out of the dropdown's way.
    dialog->setRect({10, 60, 540, 420});
    clickRowOf(dialog->layoutsList(), "Editing");
    clickAt(dialog->getWidget(QVID("rename_button"))->getRectInRoot());
    EXPECT_EQ(title(), "Rename Window Layout");
    nameIt("Mixing");
    EXPECT_EQ(dropdownNames(), (std::vector<std::string>{"Mixing"}));

    // Another arrangement, saved under the proposed name.
    QVDockWindow* c = nullptr;
    for (const WindowManager::OpenWindow& w : manager.openWindows())
        if (w.window->getText().sv() == "C") c = static_cast<QVDockWindow*>(w.window);
    ASSERT_NE(c, nullptr);
    c->undock(true, {0, 0});
    frames(2.0, 4);
    const std::string moved = places();
    EXPECT_NE(moved, arranged);
    choose("Save Window Layout...");
    EXPECT_EQ(input(), "Window Set 2");
    tap(key::kEnter);
    settle();
    EXPECT_EQ(dropdownNames(), (std::vector<std::string>{"Mixing", "Window Set 2"}));

    choose("Mixing");
    frames(10.0, 8);
    settle();
    EXPECT_EQ(manager.currentSetId(), QVID("Mixing").value);
    EXPECT_EQ(places(), arranged) << "the arrangement returns";

    const std::string path = (std::filesystem::temp_directory_path() / "kmo_layouts_e2e.layouts").string();
    std::filesystem::remove(path);
    scriptFiles({path});
    dialog = openedDialog();
    ASSERT_NE(dialog, nullptr);
    auto* menuButton =
        static_cast<QVMenuButton*>(dialog->getWidget(QVID("menu_button"), QVMenuButton::staticTypeId()));
    ASSERT_NE(menuButton, nullptr);
    clickAt(menuButton->getRectInRoot());
    QVMenuWindow* menu = menuButton->findOpenMenu();
    ASSERT_NE(menu, nullptr) << "the menu did not open";
    settle();
    menu->list.syncRows();
    clickAt(menu->list.rowContainer.rowWidgetAt(0)->getRectInRoot());
    std::stringstream written;
    written << std::ifstream(path).rdbuf();
    EXPECT_NE(written.str().find("window_layout Mixing"), std::string::npos) << written.str();

    WindowManager fresh;
    fresh.setDesktop(root());
    for (const char* name : {"A", "B", "C", "D"})
        fresh.registerWindowType(
            jx::ImmutableString(name), [] { return static_cast<QVWindow*>(new QVDockWindow); }, 0, 0);
    dropdown->setWindowManager(&fresh);
    ASSERT_TRUE(fresh.loadLayoutsFile(path));
    EXPECT_EQ(dropdownNames(), (std::vector<std::string>{"Mixing", "Window Set 2"}));
    dropdown->setWindowManager(nullptr);
    std::filesystem::remove(path);
}

} // namespace
} // namespace qv::test
