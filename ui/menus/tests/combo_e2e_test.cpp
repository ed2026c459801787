// Combo boxes end to end: read from resource text, styled (or not), laid
// out and painted, then driven through the input core and the manual
// clock: the drop-down, keys, wheel, type-ahead and the editable combo
// box's filtered list.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "render/draw_list.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_loading.h"
#include "ui/menus/editable_combo_box.h"
#include "ui/style/paint_props.h"

namespace qv::test {
namespace {

// Each tab is one level of nesting. The combo must stay the box's first child and the editable one
// its second, since SetUp fetches them by position. The combo's items carry ids equal to their
// texts for the refId checks; the editable one's items have none.
const char* const kText = "QVBox\n"
                          "\tQVComboBox\n\t\tsearch always\n\t\tvalue 0\n\t\titems\n"
                          "\t\t\titem\n\t\t\t\ttext Sine\n\t\t\t\tid Sine\n"
                          "\t\t\titem\n\t\t\t\ttext Square\n\t\t\t\tid Square\n"
                          "\t\t\titem\n\t\t\t\ttext Saw\n\t\t\t\tid Saw\n"
                          "\t\t\titem\n\t\t\t\ttext Noise\n\t\t\t\tid Noise\n"
                          "\tQVEditableComboBox\n\t\titems\n"
                          "\t\t\titem\n\t\t\t\ttext alpha\n\t\t\titem\n\t\t\t\ttext beta\n"
                          "\t\t\titem\n\t\t\t\ttext gamma\n";

// Runs each test twice: with true, the panel gets its own style context and a small style sheet;
// with false, neither. The same expectations hold in both runs, so the combos must not depend on a
// sheet being loaded.
class ComboEndToEnd : public MenuTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // A skip inside the base SetUp only returns from that function, so this one has to stop by
        // itself.
        if (IsSkipped()) return;
        if (GetParam()) {
            panel->flags2 |= QVWidget::kOwnStyleContext;
            holder.ensureOwnContext(*panel);
            ASSERT_TRUE(css::loadStyleSheetText(
                static_cast<css::EngineStyleContext*>(holder.context),
                "QVComboBox { padding: 2px 6px } .combobox-menu { padding: 2px }", 1));
        }
        QVWidget* box = load(kText);
        ASSERT_NE(box, nullptr);
        box->setRect({0, 0, 400, 200});
        combo = jx::typedObjectCast<QVComboBox>(box->getChildAt(0));
        editable = jx::typedObjectCast<QVEditableComboBox>(box->getChildAt(1));
        ASSERT_TRUE(combo && editable);
        combo->setRect({10, 10, 140, 26});
        editable->setRect({200, 10, 160, 26});
        settle();
    }
    void TearDown() override {
        // The base tears down first and the style context is detached after it, so the panel has
        // to outlive the base's TearDown. The context is null when SetUp stopped before making it.
        MenuTest::TearDown();
        if (GetParam() && holder.context) holder.detach(*panel);
    }
    std::vector<const WidgetEvent*> changed(const QVWidget* w) {
        std::vector<const WidgetEvent*> out;
        for (const auto& e : panel->events)
            if (e.type == kEventChanged && e.target == w) out.push_back(&e);
        return out;
    }
    void pressOn(QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        press(r.x + r.width / 2, r.y + r.height / 2);
        release(r.x + r.width / 2, r.y + r.height / 2);
    }
    void typeChar(int32_t cp) {
        core.postChar(main, cp, 0, 0);
        core.drainInputQueue();
    }
    // The list's Click on a row, as the list sends it.
    void clickRow(QVMenuWindowDropDown* w, int32_t row) {
        InstantAnimationScope instant;
        // The row is made current first, because the Click takes its item from the current row.
        w->setCurrentRow(row, false);
        WidgetEvent click(kEventClick);
        click.target = &w->list;
        click.item = w->getCurrentItem();
        QVWidget::invokeEvent(&w->list, click);
    }
    void escape() {
        InstantAnimationScope instant;
        tap(key::kEsc);
    }
    std::string text(QVWidget* w) { return std::string(w->getText().sv()); }

    css::StyleContextHolder holder;
    QVComboBox* combo = nullptr;
    QVEditableComboBox* editable = nullptr;
};

TEST_P(ComboEndToEnd, ComboBoxDropdownKeysWheelAndTypeAhead) {
    EXPECT_EQ(text(combo), "Sine");
    pressOn(combo);
    QVMenuWindowDropDown* w = combo->getOpenDropdown();
    ASSERT_NE(w, nullptr);
    settle();
    const jx::Rect cr = combo->getRectInRoot(), wr = w->getRectInRoot();
    EXPECT_GE(wr.y, cr.y + cr.height - 1) << "below the combo";
    EXPECT_GE(wr.width, cr.width);
    EXPECT_EQ(currentRow(w), 0);
    panel->events.clear();
    tap(key::kDown);
    auto ch = changed(combo);
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_EQ(combo->getValue(), 1);
    EXPECT_EQ(ch[0]->refId, QVID("Square").value);
    EXPECT_EQ(ch[0]->repeat, 1);
    panel->events.clear();
    clickRow(w, 2);
    EXPECT_EQ(combo->getOpenDropdown(), nullptr);
    ch = changed(combo);
    ASSERT_FALSE(ch.empty());
    EXPECT_EQ(ch.back()->repeat, 0);
    EXPECT_EQ(text(combo), "Saw");

    pressOn(combo);
    w = combo->getOpenDropdown();
    ASSERT_NE(w, nullptr);
    // This opening starts at row 2. Up moves the value to 1 at once, and Escape has to bring back
    // 2, not the 0 of the first opening.
    tap(key::kUp);
    EXPECT_EQ(combo->getValue(), 1);
    escape();
    EXPECT_EQ(combo->getOpenDropdown(), nullptr);
    EXPECT_EQ(combo->getValue(), 2) << "the row at opening";

    QVWidget::setFocusedWidget(combo, 0);
    const jx::Rect r = combo->getRectInRoot();
    for (int i = 0; i < 2; ++i) {
        core.postWheel(main, r.x + 4, r.y + 4, 0, 0.25f, 0);
        core.drainInputQueue();
    }
    EXPECT_EQ(combo->getValue(), 3) << "two steps of 0.25 make one change";
    // The clock moves on so that typing starts with an empty search. The later jump to 12.0 drops
    // the "n"; otherwise "ns" would match no item and "Sine" would not be found.
    runUntil(10.0);
    combo->setValue(0);
    typeChar('n');
    EXPECT_EQ(text(combo), "Noise");
    runUntil(12.0);
    typeChar('s');
    EXPECT_EQ(text(combo), "Sine");
}

// Typing "ga" leaves one of the three items, so row 0 of the filtered list is "gamma" and not
// "alpha". The refId of a Changed event tells the cause: "text" for each typed character, two
// here, and "list" for a choice from the drop-down.
TEST_P(ComboEndToEnd, EditableComboFiltersCommitsAndRestores) {
    QVWidget::setFocusedWidget(editable, 0);
    panel->events.clear();
    typeChar('g');
    typeChar('a');
    QVMenuWindowDropDown* w = editable->getOpenDropdown();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getRowCount(), 1);
    int textChanges = 0;
    for (const WidgetEvent* e : changed(editable))
        if (e->refId == QVID("text").value) ++textChanges;
    EXPECT_EQ(textChanges, 2);
    panel->events.clear();
    clickRow(w, 0);
    EXPECT_EQ(text(editable), "gamma");
    bool fromList = false;
    for (const WidgetEvent* e : changed(editable))
        if (e->refId == QVID("list").value) fromList = true;
    EXPECT_TRUE(fromList);

    // Enter opens the list again, with "gamma" as the text to go back to. The "!" edits it to
    // "gamma!", and Escape undoes just that edit; it does not return to the empty text from before
    // the first choice.
    tap(key::kEnter);
    ASSERT_NE(editable->getOpenDropdown(), nullptr);
    typeChar('!');
    EXPECT_EQ(text(editable), "gamma!");
    escape();
    EXPECT_EQ(text(editable), "gamma") << "the text of the opening";
}

INSTANTIATE_TEST_SUITE_P(Styles, ComboEndToEnd, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Css" : "NoStyle"; });

} // namespace
} // namespace qv::test
