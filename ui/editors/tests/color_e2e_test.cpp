// The colour, gradient and easing editors end to end: read from resource
// text into a panel, laid out and painted, then driven through the input
// core as a user would.
#include <gtest/gtest.h>

#include "base/animation_manager.h"
#include "render/draw_list.h"
#include "ui/editors/color_swatch.h"
#include "ui/editors/easing_select.h"
#include "ui/editors/editors_library.h"
#include "ui/editors/gradient_panel.h"
#include "ui/editors/hsl_color_picker.h"
#include "ui/menus/tests/menu_fixture.h"
#include "ui/style/paint_props.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv::test {
namespace {

// The order of the widgets matters: the test fetches them by index 0 to 6, and SetUp gives out
// heights in the same order.
constexpr const char* kText = "QVBoxLayout\n"
                              "\taxis y\n"
                              "\tQVColorButton\n\t\tid colour\n\t\tcolor #3366CC\n\t\tshow-hex 1\n"
                              "\tQVColorPicker\n\t\tshow-hex 1\n\t\tshow-opacity 0\n"
                              "\tQVColorSwatch\n\t\teditable 1\n\t\tshape circle\n"
                              "\tQVHexColorEditField\n"
                              "\tQVGradientButton\n"
                              "\tQVHslColorPicker\n"
                              "\tQVEasingSelect\n\t\teasing EaseInOutCubic\n";

// The menu fixture: the easing select's drop-downs need fonts and the
// list and menu types.
class ColorEndToEndTest : public MenuTest {
protected:
    // The base set-up may skip the test, and then nothing more is built. The editor types are
    // registered before the text is loaded, since the loader needs them to create the widgets by
    // name.
    void SetUp() override {
        MenuTest::SetUp();
        if (IsSkipped()) return;
        registerValueEditorWidgets(processWidgetFactories());
        box = load(kText);
        ASSERT_NE(box, nullptr);
        box->setRect({0, 0, 700, 560});
        // One height for each widget in kText, in order. A widget added there needs an entry here,
        // as the loop below does not check the array's end.
        const int32_t heights[] = {24, 200, 40, 24, 24, 200, 24};
        int i = 0;
        for (QVWidget* c = box->firstChild(); c; c = c->nextSibling(), ++i) {
            LayoutParams lp;
            lp.minHeight = lp.prefHeight = lp.maxHeight = heights[i];
            // Indices 0 and 4 are the colour and gradient buttons, which stay 80 wide; the other
            // widgets get 600.
            lp.minWidth = lp.prefWidth = i == 0 || i == 4 ? 80 : 600;
            c->setLayoutParams(lp);
        }
    }
    // The queue is drained after every character, so each one is handled before the next is
    // posted.
    void typeText(const char* text) {
        for (const char* p = text; *p; ++p) {
            core.postChar(main, uint8_t(*p), 0, 0);
            core.drainInputQueue();
        }
    }
    void tap(int32_t k) {
        key(k, true);
        key(k, false);
    }
    template <class T> T* child(int index) const { return jx::typedObjectCast<T>(box->getChildAt(index)); }
    // Whatever the first layout pass changes is taken up by the second. Rectangles are read only
    // after this, and painting once runs the paint code of everything on show.
    void settle() {
        root()->layoutWindowTree();
        root()->layoutWindowTree();
        DrawList list;
        PaintProps props;
        root()->paintRoot(list, props);
    }
    // Root coordinates, the ones the simulated mouse uses.
    static WidgetPoint centreOf(const QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    void clickOn(const QVWidget* w) {
        const WidgetPoint c = centreOf(w);
        click(c.x, c.y);
    }
    QVWidget* box = nullptr;
};

// Runs as one long session: each part starts from the state the last one left, so a popup that
// stays open would spoil the steps after it.
TEST_F(ColorEndToEndTest, ReadLaidOutAndDriven) {
    auto* button = child<QVColorButton>(0);
    auto* picker = child<QVColorPicker>(1);
    auto* swatch = child<QVColorSwatch>(2);
    auto* hex = child<QVHexColorEditField>(3);
    auto* gradient = child<QVGradientButton>(4);
    auto* hsl = child<QVHslColorPicker>(5);
    auto* easing = child<QVEasingSelect>(6);
    ASSERT_TRUE(button && picker && swatch && hex && gradient && hsl && easing);
    // The packed form has alpha in the top byte, then blue, green and red, so #3366CC reads as FF
    // CC 66 33.
    EXPECT_EQ(button->getColor().packed(), 0xFFCC6633u);
    EXPECT_EQ(std::string(picker->hexField.getText().sv()), "#000000");
    EXPECT_TRUE(swatch->getCircle());
    EXPECT_EQ(easing->getValue(), 10);
    settle();
    ASSERT_GT(button->getRect().width, 0);

    // The colour button's popup: a drag in its square, then a typed colour.
    clickOn(button);
    QVPopupWindow* popup = button->getPopup();
    ASSERT_NE(popup, nullptr);
    settle();
    QVColorPicker* inPopup = colorPickerOfPopup(popup);
    ASSERT_NE(inPopup, nullptr);
    EXPECT_EQ(inPopup->id, QVID("color_picker"));
    // Pins the number behind the id as well as its name.
    EXPECT_EQ(inPopup->id.value, 0x1FD7200Fu);
    const jx::Rect sq = inPopup->svSelector.getRectInRoot();
    // The square must be wide enough for its half and its third to be clearly different points, or
    // the move would not be a drag.
    ASSERT_GT(sq.width, 20);
    panel->events.clear();
    press(sq.x + sq.width / 2, sq.y + sq.height / 2);
    move(sq.x + sq.width / 3, sq.y + sq.height / 3);
    release(sq.x + sq.width / 3, sq.y + sq.height / 3);
    std::vector<int> changes = changesOf(button);
    // A 1 marks a change still in progress and a 0 the final one. The drag has to begin with an
    // interim change and end with the only final one.
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes.front(), 1);
    EXPECT_EQ(changes.back(), 0);
    EXPECT_EQ(std::count(changes.begin(), changes.end(), 0), 1);

    QVHexColorEditField& field = inPopup->hexField;
    ASSERT_EQ(field.getVisibility(), QVWidget::kVisible);
    clickOn(&field);
    ASSERT_EQ(QVWidget::getFocusedWidget(), &field);
    field.setTextWithCaret(jx::ImmutableString(""), true);
    // The short form doubles each digit: #abc is #AABBCC, which packs to FF CC BB AA.
    typeText("#abc");
    tap(key::kEnter);
    EXPECT_EQ(button->getColor().packed(), 0xFFCCBBAAu);

    // The safe pointer turns null when the popup is deleted, which the plain pointer could not
    // show.
    WidgetSafePtrT<QVWidget> alive(popup);
    panel->events.clear();
    // This point is still inside the 700 by 560 box, near its far corner.
    click(690, 550);
    EXPECT_FALSE(alive) << "a press outside closes the popup";
    EXPECT_EQ(panel->count(kEventClick), 0) << "and the click is cancelled";

    // The gradient button's panel: a double click adds a stop, Delete removes it.
    gradient->setGradient(defaultGradient());
    clickOn(gradient);
    QVGradientEditorPanel* editorPanel = gradient->getPanel();
    ASSERT_NE(editorPanel, nullptr);
    EXPECT_EQ(editorPanel->id.value, 0x6235729Eu);
    settle();
    const jx::Rect strip = editorPanel->editor.getRectInRoot();
    ASSERT_GT(strip.width, 40);
    panel->events.clear();
    const int32_t x = strip.x + strip.width * 3 / 8 - 7, y = strip.y + 4;
    // The click and the press after it fall on the same point and together make the double click.
    // The gradient goes from three stops to four.
    click(x, y);
    press(x, y);
    release(x, y);
    EXPECT_EQ(gradient->getGradient().stops.count(), 4u);
    EXPECT_FALSE(changesOf(gradient).empty());
    // Delete is sent with no further click, so it has to act on the stop just added.
    tap(key::kDel);
    EXPECT_EQ(gradient->getGradient().stops.count(), 3u);

    // The easing select's family through its drop-down.
    clickOn(gradient); // closes the panel
    EXPECT_EQ(gradient->getPopup(), nullptr);
    clickOn(&easing->family);
    QVMenuWindowDropDown* dropdown = easing->family.getOpenDropdown();
    ASSERT_NE(dropdown, nullptr);
    {
        InstantAnimationScope instant;
        dropdown->setCurrentRow(12, false);
        // The choice is made with a hand-built Click event that carries the list and its current
        // item, so no row has to be found on screen.
        WidgetEvent pick(kEventClick);
        pick.target = &dropdown->list;
        pick.item = dropdown->getCurrentItem();
        QVWidget::invokeEvent(&dropdown->list, pick);
    }
    // Only the user's choice in the mode box is remembered; the resource
    // text's Ease In-Out was not, so Bounce comes with Ease Out.
    EXPECT_EQ(easing->getValue(), 41);
    // Both boxes have to agree with the value: family row 12 with mode row 1 stands for 41.
    EXPECT_EQ(easing->family.getSelectedRow(), 12);
    EXPECT_EQ(easing->mode.getSelectedRow(), 1);

    // No popup outlives the panel.
    clickOn(button);
    // Held by a safe pointer because deleting the panel's children deletes the button, which can
    // then no longer be asked for its popup.
    WidgetSafePtrT<QVWidget> last(button->getPopup());
    ASSERT_TRUE(last);
    panel->deleteAllChildren();
    // The box went with the panel's children, so the fixture must not keep its address.
    box = nullptr;
    EXPECT_FALSE(last);
}

} // namespace
} // namespace qv::test
