// Menu item records, the menu item source's columns, flags and activation,
// its row cells and the text of keyboard shortcuts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/box_layout.h"
#include "ui/text/label.h"
#include "ui/widgets/button.h"
#include "ui/widgets/menu_cells.h"
#include "ui/widgets/small_widgets.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// The key code sits in the low 32 bits and the modifiers in the high 32, the form that userValue,
// initWithData and formatShortcutLabel take. The cast comes before the shift because shifting a
// 32-bit value by 32 is undefined. packed(92, kModCtrl) reads back as "Ctrl" and "X".
constexpr uint64_t packed(uint32_t code, uint32_t mods) {
    return uint64_t(code) | (uint64_t(mods) << 32);
}

// Copies the parts into std::string, so a result can be compared with a plain list of literals and
// does not depend on the local parts vector.
std::vector<std::string> labelOf(uint64_t key, bool glyphs) {
    std::vector<jx::ImmutableString> parts;
    formatShortcutLabel(key, parts, glyphs);
    std::vector<std::string> out;
    for (const auto& p : parts) out.emplace_back(p.sv());
    return out;
}

using MenuItemsTest = StandardWidgetsTest;

// Makes a fresh cell, since the third argument, the widget to reuse, is null. The caller owns the
// result, which may be null. The span starts at 1, so another value in *span was written by the
// source.
std::unique_ptr<QVWidget> cell(MenuItemSource& s, int32_t row, int32_t column, int32_t* span = nullptr) {
    int32_t extra = 1;
    std::unique_ptr<QVWidget> w(
        s.createItemWidget(s.childAt(row, s.rootIndex()), column, nullptr, nullptr, extra));
    if (span) *span = extra;
    return w;
}

TEST_F(MenuItemsTest, UnusedColumnsAreEmptyUntilAnItemUsesThem) {
    MenuItemSource s;
    s.appendItem(new MenuItem("Open", QVID("open"), 0));
    s.appendItem(new MenuItem("Save", QVID("save"), 0));
    ColumnInfo info;
    const auto empty = [&](int32_t column) {
        s.describeColumn(column, info);
        return info.isEmpty();
    };
    // The count stays at 4 whatever the items use; a column without content is reported through
    // ColumnInfo::isEmpty instead. Column 0 holds check marks and images, 1 the text, 2 the
    // shortcut and 3 the submenu arrow.
    EXPECT_EQ(s.getColumnCount(), 4);
    EXPECT_TRUE(empty(0));
    EXPECT_FALSE(empty(1));
    EXPECT_TRUE(empty(2));
    EXPECT_TRUE(empty(3));
    s.appendItem(new MenuItem("Wrap", QVID(), kItemCheckBox));
    EXPECT_FALSE(empty(0)) << "one checkable item brings the column back for every row";
    // A nested item's shortcut counts too.
    auto* parent = new MenuItem("More");
    s.appendItem(parent);
    // One nested item fills two columns: its "F3" fills the shortcut column and its place under
    // parent fills the arrow column. initWithShortcut returns a reference to the heap item, hence
    // the address-of before the source takes it.
    s.appendItem(s.indexOfItem(parent), &(new MenuItem)->initWithShortcut("Find", QVID(), "F3", 0), false);
    EXPECT_FALSE(empty(2));
    EXPECT_FALSE(empty(3)) << "children are a submenu";
    // Emptiness follows the present items: once they are gone, the check column that "Wrap"
    // brought in is empty again.
    s.clearItems();
    EXPECT_TRUE(empty(0));
}

TEST_F(MenuItemsTest, FlagsOfEmptySubmenusAndTheFixedBit) {
    // The declaration order matters: locals are destroyed in reverse, so s, whose items point at
    // the two other sources, goes before them.
    MenuItemSource sub, pending, s;
    // This bit on a source's root item keeps the item that opens the source enabled while it has
    // no children. The source sub lacks the bit, so its item is reported disabled.
    pending.rootItem().flags = 0x800;
    const ItemIndex a = s.appendItem(&(new MenuItem)->initSubmenu("Recent", &sub));
    const ItemIndex b = s.appendItem(&(new MenuItem)->initSubmenu("Tags", &pending));
    // Disabled is worked out from the submenu when the flags are read. That is why adding an item
    // to sub further down clears it without a call on s.
    EXPECT_EQ(s.getItemFlags(a), uint32_t(kItemDisabled));
    EXPECT_EQ(s.getItemFlags(b), 0u) << "its items may still come";
    EXPECT_EQ(s.getSubSource(a), &sub);
    sub.appendItem(new MenuItem("one"));
    EXPECT_EQ(s.getItemFlags(a), 0u);
    // A call that includes the fixed bit 0x100 is refused whole: it returns false, and the checked
    // bit passed along with it is not set either.
    EXPECT_FALSE(s.setItemFlags(a, 0x100 | kItemChecked, true));
    EXPECT_EQ(s.getItemFlags(a), 0u);
    EXPECT_TRUE(s.setItemFlags(a, kItemChecked, true));
    EXPECT_EQ(s.getItemFlags(a), uint32_t(kItemChecked));
    // A default ItemIndex names no item; the getters answer it with an empty id and a null source.
    EXPECT_EQ(s.getItemId(ItemIndex{}), QVID());
    EXPECT_EQ(s.getSubSource(ItemIndex{}), nullptr);
}

TEST_F(MenuItemsTest, ActivationRunsLeafActionsOfEnabledItems) {
    MenuItemSource s;
    int runs = 0;
    auto* plain = new MenuItem("Go", QVID("go"), 0);
    plain->action = [&runs] { ++runs; };
    auto* disabled = new MenuItem("Stop", QVID("stop"), kItemDisabled);
    disabled->action = [&runs] { ++runs; };
    const ItemIndex go = s.appendItem(plain);
    const ItemIndex stop = s.appendItem(disabled);
    const ItemIndex none = s.appendItem(new MenuItem("Idle"));
    EXPECT_TRUE(s.activateItem(go));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(s.activateItem(stop)) << "it has an action, though it was not run";
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(s.activateItem(none));
    // The child goes under an item whose action has already run once. The same index is then
    // refused, so children are looked for at activation, not when the item is added.
    s.appendItem(go, new MenuItem("child"), false);
    EXPECT_FALSE(s.activateItem(go)) << "an item with children opens them";
    EXPECT_EQ(runs, 1);
}

TEST_F(MenuItemsTest, CopiesLeaveImageWidgetTextAndChildrenBehind) {
    MenuItemSource s;
    auto* item = new MenuItem("Cut", QVID("cut"), kItemCheckBox);
    item->image = QVID("scissors");
    item->widgetName = "QVWidget\n";
    item->userValue = packed(92, kModCtrl);
    int runs = 0;
    item->action = [&runs] { ++runs; };
    const ItemIndex at = s.appendItem(item);
    s.appendItem(at, new MenuItem("inner"), false);

    // The copy has no link into the tree, neither parent nor children, so it can be changed and
    // destroyed on its own while the source keeps the item.
    MenuItem copy(*item);
    EXPECT_EQ(copy.image, QVID());
    EXPECT_TRUE(copy.widgetName.empty());
    EXPECT_EQ(copy.childCount(), 0);
    EXPECT_EQ(copy.parent, nullptr);
    EXPECT_EQ(copy.userValue, item->userValue);
    ASSERT_TRUE(bool(copy.action));
    // Both actions count into the same variable by reference. The item's own action is not run in
    // this test, so a count of 1 comes from the copy.
    copy.action();
    EXPECT_EQ(runs, 1) << "the action is cloned";

    // The property round trip: read a copy, change its text, write it back.
    copy.text = "Cut all";
    *item = copy;
    // Assignment takes the text but leaves the target's image, widget text and children alone.
    // They are empty in the copy, so assigning member by member would wipe them from the item in
    // the menu.
    EXPECT_EQ(item->text.sv(), "Cut all");
    EXPECT_EQ(item->image, QVID("scissors"));
    EXPECT_EQ(item->widgetName.sv(), "QVWidget\n");
    EXPECT_EQ(item->childCount(), 1);

    // createSeparator hands out an item the caller owns. Elsewhere appendItem takes it over; here
    // nothing does, so the unique_ptr frees it.
    std::unique_ptr<MenuItem> separator(MenuItem::createSeparator());
    EXPECT_EQ(separator->text.sv(), "-");
    EXPECT_EQ(separator->flags, uint32_t(kItemSeparator));
}

TEST_F(MenuItemsTest, RowCells) {
    MenuItemSource s;
    s.appendItem(MenuItem::createSeparator());
    // With both the check box and the radio bit set, the radio mark wins: the cell gets menu-radio
    // and not menu-checkmark.
    auto* check = new MenuItem("Loud", QVID(), kItemCheckBox | kItemRadio | kItemChecked);
    s.appendItem(check);
    auto* imaged = new MenuItem("Save", QVID(), 0);
    imaged->image = QVID("disk");
    imaged->shortcut = "Ctrl+S";
    s.appendItem(imaged);
    // A packed key is shown as a row of chips, one for each part, while the literal shortcut text
    // of the item before it is shown as one plain text cell.
    s.appendItem(&(new MenuItem)->initWithData("Cut", QVID(), packed(92, kModCtrl), 0));
    s.appendItem(new MenuItem("Plain"));

    // The separator: only the text column, a horizontal rule over the row.
    int32_t span = 1;
    EXPECT_EQ(cell(s, 0, 0), nullptr);
    auto sep = cell(s, 0, 1, &span);
    auto* rule = jx::typedObjectCast<QVSeparator>(sep.get());
    ASSERT_NE(rule, nullptr);
    // 0 stands for a cell that takes the whole row; the custom row in the next test reports the
    // same. The other columns of such a row give null, not an invisible widget.
    EXPECT_EQ(span, 0);
    EXPECT_EQ(rule->getAxis(), 1);
    EXPECT_EQ(rule->getGravity(), QVWidget::kGravityLeft | QVWidget::kGravityRight);
    EXPECT_EQ(cell(s, 0, 2), nullptr);

    // Check marks and images.
    auto radio = cell(s, 1, 0);
    auto* mark = jx::typedObjectCast<QVIcon>(radio.get());
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->hasClass(QVID("menu-radio")));
    EXPECT_FALSE(mark->hasClass(QVID("menu-checkmark")));
    EXPECT_TRUE(mark->hasClass(QVID("checked")));
    // The item changes behind an existing cell. Passing that cell back in must also take off the
    // classes of the earlier state, or the mark would be radio and check mark at once.
    check->setCheckKind(ItemCheckKind::Checkmark);
    check->setChecked(false);
    int32_t extra = 1;
    EXPECT_EQ(s.createItemWidget(s.childAt(1, s.rootIndex()), 0, mark, nullptr, extra), mark) << "reused";
    EXPECT_TRUE(mark->hasClass(QVID("menu-checkmark")));
    EXPECT_FALSE(mark->hasClass(QVID("menu-radio")));
    EXPECT_FALSE(mark->hasClass(QVID("checked")));
    auto icon = cell(s, 2, 0);
    EXPECT_EQ(jx::typedObjectCast<QVIcon>(icon.get())->getIcon(), QVID("disk"));
    EXPECT_EQ(icon->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(cell(s, 4, 0)->getVisibility(), QVWidget::kInvisible) << "no image keeps its space";

    // Text and shortcut columns.
    auto text = cell(s, 2, 1);
    auto* label = jx::typedObjectCast<QVLabel>(text.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText().sv(), "Save");
    EXPECT_EQ(label->getTextAlign(), 1);
    EXPECT_EQ(label->getLayoutParams()->minWidth, 100);
    auto keys = cell(s, 2, 2);
    EXPECT_EQ(keys->getText().sv(), "Ctrl+S");
    EXPECT_EQ(keys->getTextAlign(), 3);
    EXPECT_EQ(cell(s, 4, 2)->getVisibility(), QVWidget::kInvisible);
    auto chipsCell = cell(s, 3, 2);
    auto* chips = jx::typedObjectCast<QVBoxLayout>(chipsCell.get());
    ASSERT_NE(chips, nullptr);
    EXPECT_TRUE(chips->hasClass(QVID("shortcut-chips")));
    EXPECT_EQ(chips->getSpacing(), 2);
    // 2 design pixels apart at the scale the row is drawn at, also when
    // that changes after the cell was made.
    chips->setScale(2.0f, false);
    EXPECT_EQ(chips->getSpacing(), 4);
    chips->setScale(1.5f, false);
    // The spacing is worked out from the 2 design pixels again, 2 x 1.5 = 3, and not from the last
    // result, which would give 4 x 1.5 = 6.
    EXPECT_EQ(chips->getSpacing(), 3);
    ASSERT_EQ(chips->childCount(), 2);
    EXPECT_EQ(chips->firstChild()->getText().sv(), "Ctrl");
    EXPECT_EQ(chips->lastChild()->getText().sv(), "X");
    EXPECT_TRUE(chips->lastChild()->hasClass(QVID("shortcut-chip")));
    // Fewer parts: the surplus chip goes; a reused chip keeps its place.
    QVWidget* first = chips->firstChild();
    // Code 37 without modifiers has the single part "F1". Of the chips "Ctrl" and "X" the first is
    // rewritten and the second removed.
    s.rootItem().childAt(3)->userValue = packed(37, 0);
    EXPECT_EQ(s.createItemWidget(s.childAt(3, s.rootIndex()), 2, chips, nullptr, extra), chips);
    ASSERT_EQ(chips->childCount(), 1);
    EXPECT_EQ(chips->firstChild(), first);
    EXPECT_EQ(first->getText().sv(), "F1");

    // The arrow column.
    EXPECT_EQ(cell(s, 4, 3)->getVisibility(), QVWidget::kInvisible);
    s.appendItem(s.childAt(4, s.rootIndex()), new MenuItem("deeper"), false);
    auto arrow = cell(s, 4, 3);
    EXPECT_TRUE(arrow->hasClass(QVID("menu-arrow")));
    EXPECT_EQ(arrow->getVisibility(), QVWidget::kVisible);
}

TEST_F(MenuItemsTest, CustomRowsAreInflatedAndRowsUpdateInPlace) {
    MenuItemSource s;
    auto* custom = new MenuItem("custom");
    // The text names a widget class on its first line and sets its properties on the lines
    // indented by a tab. Finding a QVButton under the id "inside" shows that both were applied.
    custom->widgetName = "QVButton\n\tid inside\n\ttext Hi\n";
    s.appendItem(custom);
    s.appendItem(new MenuItem("Plain"));
    int32_t span = 1;
    auto row = cell(s, 0, 1, &span);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(span, 0);
    EXPECT_EQ(row->getGravity(), QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop |
                                     QVWidget::kGravityBottom);
    ASSERT_NE(jx::typedObjectCast<QVButton>(row->getWidget(QVID("inside"))), nullptr);
    EXPECT_EQ(cell(s, 0, 0), nullptr);

    // A row of four cells refreshed when the item's content changed.
    QVWidget holder;
    // Cells go in by column order, so the second child is the text cell that is read after the
    // update. release() hands each cell to holder.
    for (int32_t column = 0; column < 4; ++column)
        holder.insertChild(cell(s, 1, column).release(), 0, nullptr, 0);
    s.rootItem().childAt(1)->text = "Renamed";
    s.updateItemWidget(4, s.childAt(1, s.rootIndex()), &holder, nullptr);
    EXPECT_EQ(holder.firstChild()->nextSibling()->getText().sv(), "Renamed");
    holder.deleteAllChildren();
}

TEST(ShortcutLabelTest, WordsAndGlyphs) {
    EXPECT_EQ(labelOf(packed(92, kModCtrl), false), (std::vector<std::string>{"Ctrl", "X"}));
    // Code 0 means no key at all: the label is empty even with a modifier set.
    EXPECT_TRUE(labelOf(packed(0, kModCtrl), false).empty());
    // The modifiers come out in the fixed order Ctrl, Alt, Shift, Win, followed by the key.
    const uint64_t all = packed(20, kModCtrl | kModAlt | kModShift | kModWin);
    EXPECT_EQ(labelOf(all, false), (std::vector<std::string>{"Ctrl", "Alt", "Shift", "Win", "Del"}));
    EXPECT_EQ(labelOf(all, true), (std::vector<std::string>{"⌃", "⌥", "⇧", "⌘", "⌦"}));
    // The rows include both ends of the consecutive runs: F1 to F12 are 37 to 48, and A to Z are
    // 69 to 94. A key without a symbol of its own repeats its word in the glyph column.
    const struct {
        uint32_t code;
        const char* word;
        const char* glyph;
    } keys[] = {{10, "Esc", "⎋"}, {13, "Space", "Space"}, {24, "PgDn", "⇟"},
                {35, "\\", "\\"}, {37, "F1", "F1"},       {48, "F12", "F12"},
                {59, "0", "0"},   {69, "A", "A"},         {94, "Z", "Z"}};
    for (const auto& k : keys) {
        EXPECT_EQ(labelOf(packed(k.code, 0), false), std::vector<std::string>{k.word}) << k.code;
        EXPECT_EQ(labelOf(packed(k.code, 0), true), std::vector<std::string>{k.glyph}) << k.code;
    }
    EXPECT_TRUE(labelOf(packed(19, 0), true).empty()) << "Insert has no glyph";
    EXPECT_TRUE(labelOf(packed(25, 0), false).empty());
    // 95 is one past Z and has no name, so it adds no part, yet the modifier stays. Code 0
    // differs: it drops the modifiers too.
    EXPECT_EQ(labelOf(packed(95, kModShift), false), std::vector<std::string>{"Shift"});
}

} // namespace
} // namespace qv::test
