// The selector box: values, arrow keys, its popup and the gestures that
// open, follow and close it, and the label size that follows the height.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_ui/selector_box.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/widgets/tests/widget_test_fixture.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv::test {
namespace {

// Drives one selector box in a panel with simulated keys and pointer events and reads back its
// index, text and Changed events. While the popup is open, its selector passes a previewed option
// on to the box, which reports it as in progress (1 in the list from changesOf()). Closing the
// popup does not finish the job: the final Changed (0) is looked for after the next layout pass,
// which the tests run by hand through layout(). The same pass fits the label size.
const char* const kThree[] = {"Saw", "Square", "Triangle"};

class SelectorBoxTest : public StandardWidgetsTest {
protected:
    // labels and labelCount are plain fields, so writing them does not touch the shown text;
    // updateLabel() has to follow.
    SelectorBoxTest() {
        box = place<QVSelectorBox>(panel, {100, 100, 120, 30});
        box->labels = kThree;
        box->labelCount = 3;
        box->updateLabel();
    }
    // The popup's target is the box, so it is closed while the box still exists. The box then
    // leaves the panel before it is deleted, so that the panel keeps no pointer to it.
    ~SelectorBoxTest() override {
        if (QVPopupWindow* p = box->livePopup()) p->close();
        panel->removeChild(box, 0);
        delete box;
    }
    int changes() const { return int(changesOf(box).size()); }
    // Opens without a press, so no button is held. Popup and selector get a fixed 300 x 40 so that
    // option centres and points outside the list are known. Null comes back when no popup is open
    // after the call, also when the call closed one.
    QVSelector* open() {
        box->openPopup();
        QVSelector* s = box->popupSelector();
        if (!s) return nullptr;
        const jx::Rect r = box->livePopup()->getRect();
        box->livePopup()->setRect({r.x, r.y, 300, 40});
        s->setRect({0, 0, 300, 40});
        return s;
    }
    // The centre of an option of the popup selector in root coordinates.
    WidgetPoint optionCentre(QVSelector* s, int32_t i) const {
        const jx::Rect c = s->cellRect(i);
        return s->convertToRoot({c.x + c.width / 2, c.y + c.height / 2});
    }
    void layout() {
        LayoutPassContext pass;
        box->layoutChildren(pass, true, false);
    }
    // Opened by the tests that measure text; outlives the box.
    LabelFonts fonts;
    QVSelectorBox* box = nullptr;
};

TEST_F(SelectorBoxTest, ValuesRoundIntoTheLabelsWithoutEvents) {
    EXPECT_STREQ(box->getClassName(), "QVSelectorBox");
    EXPECT_EQ(box->text.sv(), "Saw");
    // The index is the value minus the range's start, rounded: 11.6 gives 1.6, so option 2, which
    // reads back as 12. 9.4 gives -0.6, rounds to -1 and is held at 0.
    box->setRange({10.0, 20.0});
    box->setValueDouble(11.6);
    EXPECT_EQ(box->selectedIndex, 2);
    EXPECT_EQ(box->getValueDouble(), 12.0);
    EXPECT_EQ(box->text.sv(), "Triangle");
    box->setValueDouble(9.4);
    EXPECT_EQ(box->selectedIndex, 0);
    box->setValueDouble(99.0);
    EXPECT_EQ(box->selectedIndex, 2) << "clamped to the last label";
    box->setValueDouble(std::nan(""));
    EXPECT_EQ(box->selectedIndex, 2);
    EXPECT_EQ(changes(), 0);
    box->setValue(1);
    EXPECT_EQ(box->getValue(), 1);
    EXPECT_EQ(box->getValueType(QVID()), 2u);
}

TEST_F(SelectorBoxTest, ArrowKeysStepWithinTheLabels) {
    QVWidget::setFocusedWidget(box, 0);
    box->setSelectedIndex(2);
    // Nothing wraps here, unlike the arrow keys of QVSelector: from the last of three labels Down
    // leaves index 2 and stays silent.
    key(key::kDown, true);
    key(key::kDown, false);
    EXPECT_EQ(box->selectedIndex, 2);
    EXPECT_EQ(changes(), 0) << "Down on the last label sends nothing";
    box->setSelectedIndex(1);
    key(key::kUp, true);
    key(key::kUp, false);
    EXPECT_EQ(box->selectedIndex, 0);
    EXPECT_EQ(changesOf(box), (std::vector<int>{0}));
    EXPECT_EQ(box->text.sv(), "Saw");
}

TEST_F(SelectorBoxTest, PopupIsConfiguredFromTheBox) {
    box->setColumns(2);
    box->setHorizontalFirst(true);
    box->setRange({3.0, 9.0});
    box->setSelectedIndex(1);
    box->openPopup();
    QVPopupWindow* p = box->livePopup();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->hasClass(QVID("selector-popup")));
    EXPECT_EQ(p->getOptions(), 2);
    EXPECT_EQ(p->getPlacement().alignment, 3);
    EXPECT_EQ(p->getTarget(), box);
    QVSelector* s = box->popupSelector();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->optionCount(), 3);
    EXPECT_EQ(s->getColumns(), 2);
    EXPECT_TRUE(s->getHorizontalFirst());
    // These three make the list a preview: hovering selects, such changes are marked in progress,
    // and dragging off the options can clear the selection.
    EXPECT_TRUE(s->getAllowNoSelection());
    EXPECT_TRUE(s->getPointerPending());
    EXPECT_TRUE(s->getChangeOnHover());
    EXPECT_EQ(s->getRange(), (jx::RangeD{3.0, 9.0}));
    EXPECT_EQ(s->getSelectedIndex(), -1) << "no selection; the choice shows as previous";
    EXPECT_EQ(s->getPreviousSelected(), 1);
    const LayoutParams* lp = s->getLayoutParams();
    ASSERT_NE(lp, nullptr);
    const float f = box->currentFontSize();
    // Three options in two columns need two rows. At a font size of 10 this would be 2 * 10 * 2.1
    // + 16 = 58.
    EXPECT_EQ(lp->minHeight, int32_t(std::trunc(2 * f * 2.1f + 16.0f))) << "two rows";
    EXPECT_EQ(lp->minHeight, lp->maxHeight);
    EXPECT_GT(lp->minWidth, (28 + 1) * 2 + 20 - 1);
    EXPECT_EQ(lp->minWidth, lp->prefWidth);
    EXPECT_EQ(QVWidget::getFocusedWidget(), s);
    box->openPopup();
    EXPECT_EQ(box->livePopup(), nullptr) << "a second open closes";
}

TEST_F(SelectorBoxTest, NoLabelsNoPopup) {
    box->labelCount = 0;
    box->openPopup();
    EXPECT_EQ(box->livePopup(), nullptr);
    box->labels = nullptr;
    box->labelCount = 3;
    box->openPopup();
    EXPECT_EQ(box->livePopup(), nullptr);
}

TEST_F(SelectorBoxTest, PressDragIntoThePopupAndReleaseKeepsTheOption) {
    press(150, 115);
    QVSelector* s = box->popupSelector();
    ASSERT_NE(s, nullptr);
    s->setRect({0, 0, 300, 40});
    EXPECT_EQ(box->openedIndex, 0);
    const WidgetPoint target = optionCentre(s, 2);
    move(target.x, target.y);
    EXPECT_TRUE(box->pointerEnteredPopup);
    EXPECT_EQ(QVWidget::getCapturedWidget(), s);
    EXPECT_EQ(box->selectedIndex, 2);
    EXPECT_EQ(box->text.sv(), "Triangle");
    EXPECT_EQ(changesOf(box), (std::vector<int>{1})) << "in progress while dragging";
    release(target.x, target.y);
    EXPECT_EQ(box->livePopup(), nullptr);
    EXPECT_TRUE(box->commitOnClose || !box->changePending);
    // The release closed the popup, but the final Changed comes with this pass; the second one
    // below must add nothing.
    layout();
    EXPECT_EQ(box->selectedIndex, 2);
    EXPECT_EQ(changesOf(box), (std::vector<int>{1, 0})) << "one final Changed after the popup went";
    layout();
    EXPECT_EQ(changes(), 2);
}

TEST_F(SelectorBoxTest, PressAndReleaseKeepsThePopupOpen) {
    press(150, 115);
    release(150, 115);
    EXPECT_NE(box->livePopup(), nullptr);
    EXPECT_EQ(changes(), 0);
}

// Press on the box and drag into the list: the selector holds the pointer,
// so a drag off the options tells it, and the box shows the opened choice.
TEST_F(SelectorBoxTest, DraggingOffTheOptionsShowsTheOpenedChoice) {
    // Option 1 differs from both the initial 0 and the hovered 2, so a return to it can come from
    // nowhere but the choice held at opening.
    box->setSelectedIndex(1);
    press(150, 115);
    QVSelector* s = box->popupSelector();
    ASSERT_NE(s, nullptr);
    s->setRect({0, 0, 300, 40});
    const WidgetPoint over = optionCentre(s, 2);
    move(over.x, over.y);
    EXPECT_EQ(QVWidget::getCapturedWidget(), s);
    EXPECT_EQ(box->selectedIndex, 2) << "dragging previews";
    const WidgetPoint off = s->convertToRoot({150, 80});
    move(off.x, off.y);
    EXPECT_EQ(s->getSelectedIndex(), -1);
    EXPECT_EQ(box->selectedIndex, 1) << "at once";
    EXPECT_EQ(box->text.sv(), "Square");
}

// Hovering without a held button previews an option; the pointer leaving
// the list keeps the preview until the popup closes.
TEST_F(SelectorBoxTest, TheHoversEndKeepsThePreview) {
    box->setSelectedIndex(1);
    QVSelector* s = open();
    ASSERT_NE(s, nullptr);
    const WidgetPoint over = optionCentre(s, 2);
    move(over.x, over.y);
    EXPECT_EQ(box->selectedIndex, 2) << "hovering previews";
    const WidgetPoint off = s->convertToRoot({150, 80});
    move(off.x, off.y);
    EXPECT_EQ(s->getSelectedIndex(), 2);
    EXPECT_EQ(box->selectedIndex, 2);
    EXPECT_EQ(box->text.sv(), "Triangle");
}

TEST_F(SelectorBoxTest, EscapeRestoresTheEarlierChoice) {
    QVSelector* s = open();
    ASSERT_NE(s, nullptr);
    const WidgetPoint over = optionCentre(s, 1);
    move(over.x, over.y);
    EXPECT_EQ(box->selectedIndex, 1);
    key(key::kEsc, true);
    key(key::kEsc, false);
    EXPECT_EQ(box->livePopup(), nullptr);
    layout();
    EXPECT_EQ(box->selectedIndex, 0);
    EXPECT_EQ(box->text.sv(), "Saw");
    const std::vector<int> events = changesOf(box);
    ASSERT_FALSE(events.empty());
    // Listeners have followed the preview to option 1, so putting 0 back must be reported too.
    EXPECT_EQ(events.back(), 0) << "a final Changed";
    layout();
    EXPECT_EQ(changesOf(box).size(), events.size()) << "only one";
}

TEST_F(SelectorBoxTest, ReturnOpensAndCommits) {
    QVWidget::setFocusedWidget(box, 0);
    box->setSelectedIndex(1);
    key(key::kEnter, true);
    key(key::kEnter, false);
    QVSelector* s = box->popupSelector();
    ASSERT_NE(s, nullptr);
    // openPopup() shows the choice as previous with -1 selected; opening by key selects it
    // instead, so that Down starts from 1 and goes to 2.
    EXPECT_EQ(s->getSelectedIndex(), 1) << "the current index, without a change";
    EXPECT_EQ(changes(), 0);
    key(key::kDown, true);
    key(key::kDown, false);
    EXPECT_EQ(box->selectedIndex, 2);
    key(key::kEnter, true);
    key(key::kEnter, false);
    EXPECT_EQ(box->livePopup(), nullptr);
    layout();
    EXPECT_EQ(box->selectedIndex, 2) << "kept";
    EXPECT_EQ(changesOf(box).back(), 0);
}

TEST_F(SelectorBoxTest, LabelSizeFollowsTheHeight) {
    struct Case {
        int32_t height;
        // 10.4 is 0.26 of a height of 40. That share would give 5.2 for 20 and 104 for 400, so
        // those two cases show the lower limit 7 and the upper limit 40.
        float size;
    } cases[] = {{40, 10.4f}, {20, 7.0f}, {400, 40.0f}};
    for (const Case& c : cases) {
        box->setRect({100, 100, 120, c.height});
        box->labelFitPending = true;
        layout();
        EXPECT_NEAR(box->currentFontSize(), c.size, 0.25f) << c.height;
        EXPECT_FALSE(box->labelFitPending);
    }
}

TEST_F(SelectorBoxTest, ShrinkToFitStepsDownOnePerPass) {
    if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const char* const longLabel[] = {"a very long label that wraps over many many lines in this box"};
    box->labels = longLabel;
    box->labelCount = 1;
    box->setRect({100, 100, 60, 40});
    box->setShrinkToFit(true);
    box->updateLabel();
    layout();
    EXPECT_NEAR(box->currentFontSize(), 10.4f, 0.25f) << "first the scaled size";
    float last = box->currentFontSize();
    // Ten passes bound the loop if the flag were never cleared. From 10.4 in steps of one, the
    // limit of 7 is reached in about four.
    for (int pass = 0; pass < 10 && box->labelFitPending; ++pass) {
        layout();
        const float now = box->currentFontSize();
        // The pass that clears the flag may end on a smaller step or none, so the step of one is
        // tested just while the fit goes on.
        if (box->labelFitPending) {
            EXPECT_NEAR(now, last - 1.0f, 0.25f) << "one size per pass";
        }
        last = now;
    }
    EXPECT_FALSE(box->labelFitPending);
    EXPECT_LT(box->currentFontSize(), 10.0f) << "the wrapped label did not fit at the scaled size";
    EXPECT_TRUE(box->textHeight() <= 40 || box->currentFontSize() <= 7.5f);
}

} // namespace
} // namespace qv::test
