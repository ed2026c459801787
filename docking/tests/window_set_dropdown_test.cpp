// The window-set dropdown: its entries with and without a manager, what
// choosing each does, that following the manager applies nothing, and its
// creation from resource text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/node_tree.h"
#include "base/text_id.h"
#include "docking/tests/workspaces_fixture.h"
#include "docking/window_set_dropdown.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/filebrowser/extra_widget_classes.h"

namespace qv::test {
namespace {

class WindowSetDropdownTest : public WorkspacesTest {
protected:
    WindowSetDropdownTest() {
        dropdown = place<QVWindowSetSelectDropdown>(panel, {10, 10, 200, 24});
        sets.setCallback([this] { ++currentChanges; });
        manager.currentSetChanged.connect(sets);
    }
    struct Entry {
        std::string text;
        uint32_t id;
        uint32_t flags;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::vector<Entry> entries() {
        std::vector<Entry> out;
        StringItemSource& items = dropdown->items;
        for (int32_t i = 0; i < items.childCount(items.rootIndex()); ++i) {
            const ItemIndex item = items.childAt(i, items.rootIndex());
            out.push_back({std::string(items.getItemString(item, 0).sv()), items.getItemId(item).value,
                           items.getItemFlags(item) & 0x82u});
        }
        return out;
    }
    std::vector<Entry> withActions(std::vector<Entry> front) {
        front.push_back({"-", 0, 2});
        front.push_back({"Save Window Layout...", QVID("save_layout").value, 0x80});
        front.push_back({"Edit Layouts...", QVID("edit_layout").value, 0x80});
        return front;
    }
    static Entry set(const char* name) { return {name, QVID(name).value, 0}; }
    void choose(const char* id) {
        WidgetEvent click(kEventClick);
        click.target = dropdown;
        click.refId = QVID(id).value;
        QVWidget::invokeEvent(dropdown, click);
    }
    int valueChanges() const { return panel->countFrom(kEventChanged, dropdown); }
    WindowWorkspaces* openedDialog() {
        for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
            if (auto* d = jx::typedObjectCast<WindowWorkspaces>(w)) return d;
        return nullptr;
    }

    QVWindowSetSelectDropdown* dropdown = nullptr;
    jx::Slot<> sets;
    int currentChanges = 0;
};

TEST_F(WindowSetDropdownTest, WithoutAManagerOneEmptyEntryAndTheActionsThatDoNothing) {
    EXPECT_EQ(entries(), withActions({{"", 0, 0}}));
    EXPECT_EQ(dropdown->getSelectedRow(), -1);
    EXPECT_EQ(dropdown->label.getTextAlign(), 1);
    dockThree();
    saveSets({"One"});
    dropdown->DropdownSelectItemViewer::setValue(0, true);
    choose("save_layout");
    choose("edit_layout");
    EXPECT_EQ(message(), nullptr);
    EXPECT_EQ(openedDialog(), nullptr);
    EXPECT_EQ(currentChanges, 0);
}

TEST_F(WindowSetDropdownTest, ListsTheStoredSetsInOrderAndFollowsRenames) {
    dockThree();
    saveSets({"One", "Two", "Three"});
    dropdown->setWindowManager(&manager);
    EXPECT_EQ(entries(), withActions({set("One"), set("Two"), set("Three")}));
    EXPECT_EQ(dropdown->getSelectedRow(), 2) << "the current set";
    EXPECT_EQ(dropdown->getText().sv(), "Three");
    manager.renameWindowSet(QVID("Two").value, jx::ImmutableString("Mixing"));
    EXPECT_EQ(entries(), withActions({set("One"), set("Mixing"), set("Three")}));
    manager.deleteWindowSet(QVID("Three").value);
    EXPECT_EQ(entries(), withActions({set("One"), set("Mixing")}));
    EXPECT_EQ(dropdown->getSelectedRow(), -1) << "the current set went";
    EXPECT_EQ(valueChanges(), 0) << "rebuilding applies nothing";
    EXPECT_EQ(currentChanges, 0);
}

TEST_F(WindowSetDropdownTest, ACurrentIdOfNoStoredSetSelectsNothing) {
    dockThree();
    saveSets({"One", "Two"});
    std::unique_ptr<QVNode> document(QVNode::create("document"));
    manager.saveLayouts(document.get());
    document->getNodeByPath("last_layout")->value().setString(jx::ImmutableString("Gone"));
    dropdown->setWindowManager(&manager);
    manager.loadLayouts(document.get(), true);
    EXPECT_EQ(manager.currentSetId(), QVID("Gone").value);
    EXPECT_EQ(dropdown->getSelectedRow(), -1);
}

TEST_F(WindowSetDropdownTest, SelectingASetAppliesItAndFollowingTheCurrentSetDoesNot) {
    dockThree();
    saveSets({"One", "Two"});
    dropdown->setWindowManager(&manager);
    dropdown->DropdownSelectItemViewer::setValue(0, true);
    EXPECT_EQ(manager.currentSetId(), QVID("One").value);
    EXPECT_EQ(currentChanges, 1);
    frames(2.0, 4);
    const int changes = valueChanges();
    ASSERT_TRUE(manager.applyWindowSetById(QVID("Two").value));
    EXPECT_EQ(dropdown->getSelectedRow(), 1) << "follows the current set";
    EXPECT_EQ(valueChanges(), changes) << "and sends no value change";
    EXPECT_EQ(currentChanges, 2) << "only the direct application";
    frames(2.0, 4);
}

TEST_F(WindowSetDropdownTest, SaveOpensThePromptOwnedByTheDropdown) {
    dockThree();
    saveSets({"One"});
    dropdown->setWindowManager(&manager);
    choose("save_layout");
    ASSERT_NE(message(), nullptr);
    EXPECT_EQ(title(), "Save Window Layout");
    EXPECT_EQ(message()->getOwner(), dropdown);
    EXPECT_EQ(input(), "Window Set 2");
    answer(MessageDialog::kOkId, "Editing");
    EXPECT_EQ(entries(), withActions({set("One"), set("Editing")}));
    EXPECT_EQ(dropdown->getSelectedRow(), 1);
    EXPECT_EQ(currentChanges, 0) << "saving applies nothing";
}

TEST_F(WindowSetDropdownTest, EditAddsTheDialogCentredInTheRoot) {
    dropdown->setWindowManager(&manager);
    choose("edit_layout");
    WindowWorkspaces* dialog = openedDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowManager(), &manager);
    EXPECT_TRUE(dialog->foundAllWidgets());
    const jx::Rect r = dialog->getRect();
    const jx::Rect area = root()->getRect();
    EXPECT_GT(r.width, 0);
    EXPECT_GT(r.height, 0);
    EXPECT_EQ(r.x, area.x + (area.width - r.width) / 2);
    EXPECT_EQ(r.y, area.y + (area.height - r.height) / 2);
}

TEST_F(WindowSetDropdownTest, TheManagersEndLeavesTheDropdownWithoutOne) {
    auto owned = std::make_unique<WindowManager>();
    owned->setDesktop(root());
    dropdown->setWindowManager(owned.get());
    owned.reset();
    EXPECT_EQ(dropdown->windowManager(), nullptr);
    dropdown->DropdownSelectItemViewer::setValue(0, true);
    choose("save_layout");
    choose("edit_layout");
    EXPECT_EQ(message(), nullptr);
    EXPECT_EQ(openedDialog(), nullptr);
    dropdown->setWindowManager(&manager);
    dropdown->setWindowManager(nullptr);
    EXPECT_EQ(entries(), withActions({{"", 0, 0}}));
    manager.saveCurrentWindowSetAs(jx::ImmutableString("Later"));
    EXPECT_EQ(entries(), withActions({{"", 0, 0}})) << "no longer following";
}

TEST_F(WindowSetDropdownTest, ResourceTextCreatesItThroughTheExtraClasses) {
    installDockingWidgetTypes();
    WidgetFactoryRegistry registry;
    registerExtraWidgetClasses(registry);
    const WidgetFactoryEntry* e = registry.findFactory("QVWindowSetSelectDropdown");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 4);
    EXPECT_EQ(e->properties, comboBoxPropertyTable());
    registerExtraWidgetClasses(processWidgetFactories());
    QVWidget* made = load("QVWindowSetSelectDropdown\n\tid picker\n");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getClassName(), "QVWindowSetSelectDropdown");
    const std::vector<std::string> expected{"TypedObject", "QVWidget", "QVButton", "QVComboBox",
                                            "QVWindowSetSelectDropdown"};
    std::vector<std::string> chain;
    for (const char* n : made->typeNameChain()) chain.emplace_back(n);
    EXPECT_EQ(chain, expected);
}

} // namespace
} // namespace qv::test
