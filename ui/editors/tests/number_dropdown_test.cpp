// The dropdown: the popup slider it opens, press-and-drag from the arrow,
// Return and the values the two exchange.
#include <gtest/gtest.h>

#include "number_edit_support.h"
#include "ui/editors/number_dropdown.h"

namespace qv::test {
namespace {

class NumberDropdownTest : public NumberEditTest {
protected:
    // Divides the 200 pixels by hand into 176 for the text and 24 for the arrow, so that a press
    // can aim at either.
    QVNumberEditDropdown* dropdown() {
        auto* d = field<QVNumberEditDropdown>();
        d->innerLayout.setRect({0, 0, 200, 24});
        d->scrollRoot.setRect({0, 0, 176, 24});
        d->arrowButton.setRect({176, 0, 24, 24});
        return d;
    }
    // Gives the shown popup's slider a travel of 200 pixels.
    static void sizePopup(QVSliderPopup* p) {
        p->setRect({10, 40, 216, 20});
        p->layout.setRect({0, 0, 216, 20});
        p->slider.setRect({0, 0, 216, 20});
        p->slider.thumb.setPadding(8, 8, 8, 8);
        p->slider.placeParts();
    }
};

// Opening copies the field's clamp, value and power to the slider, so all three are set before
// openPopup(). A second call while the popup is open returns the same one.
TEST_F(NumberDropdownTest, PopupSliderTakesTheFieldsRangeValueAndPower) {
    auto* d = dropdown();
    EXPECT_FALSE(d->getDraggable());
    EXPECT_TRUE(d->arrowButton.hasClass(QVID("arrow")));
    EXPECT_FALSE(d->arrowButton.flags & QVWidget::kFocusable);
    d->setClamp({0.0, 40.0});
    d->setValueDouble(10);
    d->setPower(2);
    QVSliderPopup* p = d->openPopup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(d->openPopup(), p) << "an open popup is reused";
    EXPECT_EQ(p->slider.getRange(), (jx::RangeD{0, 40}));
    EXPECT_EQ(p->slider.getValueDouble(), 10);
    EXPECT_EQ(p->slider.getPower(), 2);
    EXPECT_TRUE(p->hasSetting(QVSliderPopup::kSliderPopupSettings));
    EXPECT_EQ(p->getTarget(), d);
}

// One gesture covers opening and dragging: the press on the arrow opens the popup and hands the
// mouse capture to the slider's thumb, so the moves that follow drag it without a second press.
TEST_F(NumberDropdownTest, ArrowPressDragsThePopupSliderAndTheField) {
    auto* d = dropdown();
    panel->events.clear();
    press(195, 20);
    QVSliderPopup* p = d->livePopup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(QVWidget::getCapturedWidget(), &p->slider.thumb);
    // Must come before the moves, since the distance the thumb can travel decides which value a
    // move gives.
    sizePopup(p);
    move(245, 20);
    EXPECT_GT(p->slider.getValueDouble(), 0.0);
    EXPECT_EQ(d->getValueDouble(), p->slider.getValueDouble()) << "the field follows the popup slider";
    move(295, 20);
    EXPECT_EQ(d->getValueDouble(), p->slider.getValueDouble());
    release(295, 20);
    EXPECT_EQ(panel->countFrom(kEventChanged, d), 0) << "values set from the popup stay at the dropdown";
}

// Return does two things at once: it closes the popup and commits the text, where a fraction such
// as 3/4 is worked out to 0.75.
TEST_F(NumberDropdownTest, ReturnClosesThePopupAndAppliesTheText) {
    auto* d = dropdown();
    QVWidget::setFocusedWidget(d, 0);
    QVSliderPopup* p = d->openPopup();
    ASSERT_NE(p, nullptr);
    d->setTextWithCaret(jx::ImmutableString("3/4"), true);
    tap(key::kEnter);
    EXPECT_EQ(d->livePopup(), nullptr);
    EXPECT_EQ(d->getValueDouble(), 0.75);
    d->setValueDouble(20);
    // The first popup is closed, so its pointer is replaced before use. The value then changes
    // while the new popup is open, which shows that the slider follows later changes and not only
    // the value at opening.
    p = d->openPopup();
    ASSERT_NE(p, nullptr);
    d->setValueDouble(50);
    EXPECT_EQ(p->slider.getValueDouble(), 50) << "a change of the field moves the popup slider";
}

} // namespace
} // namespace qv::test
