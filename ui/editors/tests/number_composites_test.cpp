// The range pair and the slider composite: ordering, events, placements,
// the overlaid field, the clamp and the slider range.
#include <gtest/gtest.h>

#include "number_edit_support.h"
#include "ui/editors/number_range.h"
#include "ui/editors/number_slider.h"

namespace qv::test {
namespace {

class NumberCompositesTest : public NumberEditTest {};

// The two fields never cross: whichever one is moved past the other takes it along. Each step
// sends a single change from the pair, even when both numbers move.
TEST_F(NumberCompositesTest, RangePairKeepsItsOrderWithOneChangePerStep) {
    auto* pair = place<QVNumberEditRangeInt>(panel, {10, 10, 300, 24});
    // The fields are placed by hand, without a layout pass, so that the lower one covers the left
    // half and the upper one the right half.
    pair->lowerEdit.setRect({0, 0, 150, 24});
    pair->upperEdit.setRect({150, 0, 150, 24});
    EXPECT_EQ(pair->getDistribution(), 4);
    EXPECT_FALSE(pair->flags2 & QVWidget::kSubclassOption);
    EXPECT_EQ(pair->range(), (jx::Range{0, 100}));
    pair->setRange({0, 2});
    panel->events.clear();
    // Three pixels of drag make one step, so the three moves give 1, 2 and 3. The third passes the
    // upper value of 2 and lifts it to 3; the release adds the fourth change.
    press(50, 20);
    move(53, 20);
    move(56, 20);
    move(59, 20);
    release(59, 20);
    EXPECT_EQ(pair->lowerEdit.getValue(), 3);
    EXPECT_EQ(pair->upperEdit.getValue(), 3) << "the upper field is pushed along";
    EXPECT_EQ(textOf(&pair->upperEdit), "3");
    const std::vector<int> changes = changesOf(pair);
    EXPECT_EQ(changes, (std::vector<int>{0, 0, 0, 0})) << "three steps and the final change, all plain";
    EXPECT_TRUE(changesOf(&pair->lowerEdit).empty()) << "the fields' events stop at the pair";
    panel->events.clear();
    // An equal range is no change. A reversed one is put in order by cutting the lower value to
    // the upper, so {10, 5} becomes {5, 5}.
    pair->setRange({3, 3});
    EXPECT_TRUE(changesOf(pair).empty());
    pair->setRange({10, 5});
    EXPECT_EQ(pair->range(), (jx::Range{5, 5}));
    EXPECT_EQ(changesOf(pair).size(), 1u);
    pair->setRange({2, 8});
    // x 200 lies in the upper field. Committing -4 there falls below the lower value of 2 and
    // pulls it down too.
    click(200, 20);
    typeText("-4");
    panel->events.clear();
    tap(key::kEnter);
    EXPECT_EQ(pair->range(), (jx::Range{-4, -4})) << "the lower field is pulled down";
    EXPECT_EQ(changesOf(pair).size(), 1u);
}

// The field and the slider mirror each other, and the composite sends one change for each new
// value, whichever part it came from.
TEST_F(NumberCompositesTest, SliderCompositeFollowsItsParts) {
    auto* s = place<QVNumberEditSlider>(panel, {10, 10, 300, 24});
    EXPECT_EQ(s->layout.getChildAt(0), &s->slider);
    EXPECT_EQ(s->layout.getChildAt(1), &s->edit) << "the field comes after the slider";
    EXPECT_EQ(s->slider.getRange(), (jx::RangeD{0, 1})) << "the slider keeps its own range";
    EXPECT_FALSE(s->edit.getDraggable());
    s->setValueDouble(0.5);
    EXPECT_EQ(s->slider.getValueDouble(), 0.5);
    EXPECT_EQ(changesOf(s).size(), 1u);
    // The second argument marks the change as in progress; the composite hands that mark on, so
    // the list ends in 1.
    s->slider.setValue(0.25, true);
    EXPECT_EQ(s->edit.getValueDouble(), 0.25);
    EXPECT_EQ(changesOf(s), (std::vector<int>{0, 1})) << "the copy keeps the in-progress byte";
    s->setSliderRange(jx::RangeD{0, 40});
    EXPECT_EQ(s->slider.getRange(), (jx::RangeD{0, 40}));
    s->setValueDouble(20);
    panel->events.clear();
    // The clamp lowers 20 to 10 in both parts with one change, and cuts the slider's range of 0 to
    // 40 down to 0 to 10. Setting the same clamp again changes no value and sends nothing.
    s->setClamp({0.0, 10.0});
    EXPECT_EQ(s->edit.getValueDouble(), 10);
    EXPECT_EQ(s->slider.getValueDouble(), 10);
    EXPECT_EQ(changesOf(s).size(), 1u);
    EXPECT_EQ(s->slider.getRange(), (jx::RangeD{0, 10}));
    panel->events.clear();
    s->setClamp({0.0, 10.0});
    EXPECT_TRUE(changesOf(s).empty());
    // Placement 0 puts the field in front of the slider.
    s->setEditPlacement(0);
    EXPECT_EQ(s->layout.getChildAt(0), &s->edit);
    EXPECT_EQ(s->layout.getChildAt(1), &s->slider);
}

// In placement 2 the field leaves the layout and lies on top of the slider. It stays read-only
// until a Ctrl press, so that plain presses still move the slider beneath it.
TEST_F(NumberCompositesTest, OverlaidFieldTakesCtrlPressesAndAppliesOnEscape) {
    auto* s = place<QVNumberEditSlider>(panel, {10, 10, 300, 24});
    s->setEditPlacement(2);
    // The rectangles are set after the change of placement and cover each other completely, so the
    // same point hits either part, depending on Ctrl alone.
    s->layout.setRect({0, 0, 300, 24});
    s->slider.setRect({0, 0, 300, 24});
    s->edit.setRect({0, 0, 300, 24});
    ASSERT_EQ(s->lastChild(), &s->edit) << "the field lies over the layout";
    EXPECT_EQ(s->layout.childCount(), 1);
    EXPECT_TRUE(s->edit.getReadOnly());
    click(50, 20);
    EXPECT_TRUE(s->edit.getReadOnly()) << "a plain press goes to the slider";
    EXPECT_NE(QVWidget::getFocusedWidget(), &s->edit);
    click(50, 20, kModCtrl);
    EXPECT_FALSE(s->edit.getReadOnly()) << "a Ctrl press starts text editing";
    EXPECT_EQ(QVWidget::getFocusedWidget(), &s->edit);
    typeText("0.75");
    // Escape here ends the editing but does not discard the text: 0.75 reaches the field and the
    // slider. Afterwards the field is read-only and cannot take the focus, so plain presses pass
    // through again.
    tap(key::kEsc);
    EXPECT_TRUE(s->edit.getReadOnly());
    EXPECT_EQ(s->edit.getValueDouble(), 0.75) << "Escape applies the typed text";
    EXPECT_EQ(s->slider.getValueDouble(), 0.75);
    EXPECT_FALSE(s->edit.flags & QVWidget::kFocusable);
}

} // namespace
} // namespace qv::test
