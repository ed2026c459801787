// Check boxes, radio buttons, check marks and labeled controls through
// posted pointer events, their table and their reading from resource text.
#include <gtest/gtest.h>

#include <string>

#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/check_box.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// Checks how a click anywhere on a labeled control ends up as a value change. The fixture's box()
// puts a control in the panel with fixed rectangles for mark and label, so tests post clicks at
// known coordinates and then read the value, the focus and the events the panel counted. Other
// tests build controls from resource text with load() or directly on the stack, where no pointer
// is involved. They check the property table, its defaults and the flags shared between the
// control and its inner parts.
class CheckBoxTest : public StandardWidgetsTest {
protected:
    // The rectangles are set by hand because no layout pass runs here. With x = 10 the mark covers
    // 10 to 30 and the label 30 to 130 in the panel, so x = 15 hits the mark and x = 80 the label.
    template <class T = QVCheckBox> T* box(int32_t y, const char* group = nullptr) {
        auto* b = place<T>(panel, {10, y, 120, 20});
        b->mark.setRect({0, 0, 20, 20});
        b->label.setRect({20, 0, 100, 20});
        if (group) b->groupId = QVID(group);
        return b;
    }
};

TEST_F(CheckBoxTest, ClickingTheLabelTogglesTheMarkAndTheBoxReportsIt) {
    QVCheckBox* b = box(10);
    int boxClicks = 0;
    // Returning false lets the click travel on, so the counter does not change what is tested.
    b->addEventHandler(
        [&](QVWidget*, const WidgetEvent& e) {
            if (e.type == kEventClick) ++boxClicks;
            return false;
        },
        this);
    click(80, 15); // on the label
    EXPECT_EQ(b->mark.getValue(), 1);
    EXPECT_EQ(b->getValue(), 1);
    // One press gives one click from the box, even though the mark inside it is what toggles.
    EXPECT_EQ(boxClicks, 1);
    EXPECT_EQ(panel->countFrom(kEventChanged, b), 1) << "the change is the box's";
    EXPECT_EQ(QVWidget::getFocusedWidget(), &b->mark) << "a press on the label focuses the mark";
    click(15, 15); // on the mark itself
    EXPECT_EQ(b->getValue(), 0);
    EXPECT_EQ(panel->countFrom(kEventChanged, b), 2);
    // The handler holds a reference to the local boxClicks, so it has to go before that variable
    // does. The tag passed at registration selects it.
    b->removeEventHandlers(this);
}

TEST_F(CheckBoxTest, RadioButtonsOfAGroupSwitchEachOtherOffAndStayOn) {
    QVRadioButton* a = box<QVRadioButton>(10, "r");
    QVRadioButton* b = box<QVRadioButton>(40, "r");
    click(80, 15);
    EXPECT_EQ(a->getValue(), 1);
    click(80, 45);
    EXPECT_EQ(b->getValue(), 1);
    // Only the shared group id links the two buttons; nothing in the test switches the first one
    // off.
    EXPECT_EQ(a->getValue(), 0);
    click(80, 45);
    EXPECT_EQ(b->getValue(), 1) << "a radio that is on stays on";
}

TEST_F(CheckBoxTest, LabeledControlWithOnlyItsLabelHasNoControl) {
    QVLabeledControl c;
    EXPECT_EQ(c.getControl(), nullptr);
    // With no control to hold it, the value is dropped and reads back as 0.
    c.setValue(1);
    EXPECT_EQ(c.getValue(), 0);
    QVCheckBox b;
    EXPECT_EQ(b.getControl(), &b.mark);
    // Reversing the order must not let the label pass for the control.
    b.setReverseOrder(true);
    EXPECT_EQ(b.getControl(), &b.mark);
    // Presses on the layout toggle the box instead of selecting text.
    EXPECT_TRUE(QVBoxLayout().flags2 & QVWidget::kSubclassOption);
    EXPECT_FALSE(c.layout.flags2 & QVWidget::kSubclassOption);
    EXPECT_FALSE(b.layout.flags2 & QVWidget::kSubclassOption);
}

TEST_F(CheckBoxTest, CheckmarkClickOnOnlyStaysOnAndReadsItsAttribute) {
    auto* m = jx::typedObjectCast<QVCheckmark>(load("QVCheckmark\n\tclick-on-only 1\n"));
    ASSERT_NE(m, nullptr);
    // Covers 10 to 30 both ways, so the clicks at 15,15 land on it.
    m->setRect({10, 10, 20, 20});
    click(15, 15);
    // The second click is the telling one: an ordinary toggle would be back at 0.
    click(15, 15);
    EXPECT_EQ(m->getValue(), 1);
    EXPECT_EQ(m->getProperties(), toggleButtonPropertyTable());
    jx::ImmutableString name;
    EXPECT_EQ(m->getCssTypeName(name).sv(), "QVCheckmark");
}

TEST_F(CheckBoxTest, TableDefaultsAndReader) {
    const PropertyTable* table = labeledControlPropertyTable();
    // The table begins with the plain widget's properties. Counting them first keeps the test
    // valid when that set grows: with n of them, the three new keys sit at n, n + 1 and n + 2.
    const uint32_t first = widgetPropertyTable()->ownProperties().size();
    ASSERT_EQ(table->ownProperties().size(), first + 3);
    EXPECT_EQ(table->ownProperties().at(first)->key().sv(), "squeezable");
    EXPECT_EQ(table->ownProperties().at(first + 1)->key().sv(), "reverse-order");
    EXPECT_EQ(table->ownProperties().at(first + 2)->key().sv(), "overflow-tooltip");
    QVCheckBox fresh;
    EXPECT_TRUE(fresh.getSqueezable());
    EXPECT_TRUE(fresh.getOverflowTooltip());
    // The check box adds no properties of its own and uses the labeled control's table as it is.
    EXPECT_EQ(fresh.getProperties(), table);

    auto* b = jx::typedObjectCast<QVCheckBox>(load("QVCheckBox\n"
                                                   "\ttext Loud\n"
                                                   "\treverse-order 1\n"
                                                   "\tsqueezable 0\n"
                                                   "\tvalue 1\n"
                                                   "\tlayout\n"
                                                   "\t\tQVIcon\n"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getText().sv(), "Loud");
    EXPECT_TRUE(b->getReverseOrder());
    EXPECT_FALSE(b->getSqueezable());
    EXPECT_EQ(b->getValue(), 1);
    // The mark and the label, plus the QVIcon from the text, make three.
    EXPECT_EQ(b->layout.childCount(), 3) << "the layout node's widgets land in the inner layout";
}

// The overflow-tooltip flag is the inner label's: set through either the
// control's own key or the label's node, it reads back the same.
TEST_F(CheckBoxTest, OverflowTooltipIsTheLabelsFlag) {
    struct Case {
        const char* attributes;
        bool on;
    };
    // The last row sets both places to different values: the control's key says 0, the nested
    // label node says 1, and the label's value stands.
    const Case cases[] = {
        {"", true},
        {"\toverflow-tooltip 0\n", false},
        {"\ttextfield\n\t\toverflow-tooltip 0\n", false},
        {"\toverflow-tooltip 0\n\ttextfield\n\t\toverflow-tooltip 1\n", true},
    };
    for (const Case& c : cases) {
        auto* b =
            jx::typedObjectCast<QVCheckBox>(load(std::string("QVCheckBox\n\ttext Loud\n") + c.attributes));
        ASSERT_NE(b, nullptr) << c.attributes;
        EXPECT_EQ(b->getOverflowTooltip(), c.on) << c.attributes;
        EXPECT_EQ(b->label.getOverflowTooltip(), c.on) << c.attributes;
    }
    // The same link without the reader: a write on either side shows on the other.
    QVCheckBox box;
    box.setOverflowTooltip(false);
    EXPECT_FALSE(box.label.getOverflowTooltip());
    box.label.setOverflowTooltip(true);
    EXPECT_TRUE(box.getOverflowTooltip());
}

} // namespace
} // namespace qv::test
