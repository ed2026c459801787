// The knob's readout: shown through the tooltip manager while the knob is
// dragged, its text, and its place beside the knob.
#include <gtest/gtest.h>

#include <cstdio>

#include "audio_ui/knob.h"
#include "audio_ui/knob_tooltip.h"
#include "ui/widgets/context_managers.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Drives the knob with pointer events and reads the tooltip that the manager shows meanwhile, then
// tests the placement arithmetic on a readout made by hand. The manager must be attached to the
// widget context before a press can show anything, and it is detached before the knob, the
// readout's target, is deleted. The mouse lock is off, so the drags run without locking the
// pointer.
class KnobReadoutTest : public StandardWidgetsTest {
protected:
    KnobReadoutTest() {
        vm.platformWindowOption = false;
        manager.attach(&ctx());
        knob = place<QVKnob>(panel, {100, 400, 40, 40});
        knob->setMouseLock(false);
    }
    ~KnobReadoutTest() override {
        manager.detach();
        panel->removeChild(knob, 0);
        delete knob;
    }
    QVKnobTooltip* readout() const { return jx::typedObjectCast<QVKnobTooltip>(manager.currentTooltip()); }

    TooltipManager manager{&queue};
    QVKnob* knob = nullptr;
};

void percent(void*, double value, char* buffer, int32_t size) {
    // Adding 0.5 before the cast rounds to the nearest whole percent: 0.256 gives 26.1 and prints
    // 26.
    std::snprintf(buffer, size_t(size), "%d %%", int(value * 100.0 + 0.5));
}

TEST_F(KnobReadoutTest, AppearsOnPressFollowsTheValueAndGoesOnRelease) {
    knob->setValueDouble(0.25);
    press(120, 420);
    QVKnobTooltip* r = readout();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getTarget(), knob);
    EXPECT_TRUE(r->hasClass(QVID("knob-readout")));
    EXPECT_TRUE(r->flags2 & QVWidget::kOpacityAsLayer);
    EXPECT_STREQ(r->getClassName(), "QVKnobTooltip");
    EXPECT_EQ(r->getText().sv(), "0.250");
    // The same readout object is read again, so its text must be updated in place during the drag.
    move(120, 370);
    EXPECT_EQ(r->getText().sv(), "0.350") << "50 pixels up: a tenth more";
    release(120, 370);
    EXPECT_EQ(readout(), nullptr);
}

TEST_F(KnobReadoutTest, FormatterTextAndDragTooltipOff) {
    knob->setFormatter(&percent, nullptr);
    knob->setValueDouble(0.5);
    press(120, 420);
    ASSERT_NE(readout(), nullptr);
    EXPECT_EQ(readout()->getText().sv(), "50 %");
    knob->setDragTooltip(false);
    EXPECT_EQ(readout(), nullptr) << "switched off: the shown readout closes";
    release(120, 420);
    press(120, 420);
    EXPECT_EQ(readout(), nullptr);
    release(120, 420);
}

TEST_F(KnobReadoutTest, PlacedBesideTheAnchor) {
    auto* r = new QVKnobTooltip(knob);
    EXPECT_EQ(r->gap, 10.0);
    const WidgetPoint o = knob->convertToRoot({0, 0});
    // The 60 x 20 readout is centred on the 40 pixel knob: (40 - 60) / 2 = -10 across for above
    // and below, (40 - 20) / 2 = 10 down for left and right.
    struct Case {
        uint8_t side;
        WidgetSize parent;
        int32_t x, y;
    } cases[] = {
        {QVKnobTooltip::kBelow, {800, 600}, o.x - 10, o.y + 40 + 10},
        {QVKnobTooltip::kAbove, {800, 600}, o.x - 10, o.y - 10 - 20},
        // Auto near the bottom of the parent: above, as that is not negative.
        {QVKnobTooltip::kAuto, {800, o.y + 50}, o.x - 10, o.y - 10 - 20},
        {QVKnobTooltip::kAuto, {800, 600}, o.x - 10, o.y + 50},
        {QVKnobTooltip::kLeft, {800, 600}, o.x - 60 - 10, o.y + 10},
        {QVKnobTooltip::kRight, {800, 600}, o.x + 40 + 10, o.y + 10},
    };
    // With sideSet the readout's own side counts; cleared further down, the knob's side takes
    // over.
    r->sideSet = true;
    for (const Case& c : cases) {
        r->side = c.side;
        const jx::Rect p = r->placeTooltip({60, 20}, c.parent);
        EXPECT_EQ(p.x, c.x) << int(c.side);
        EXPECT_EQ(p.y, c.y) << int(c.side);
        EXPECT_EQ(p.width, 60);
    }
    // At x = 0 the left side would start at 0 - 60 - 10 = -70, so the readout flips to the right.
    knob->setRect({0, 400, 40, 40});
    r->side = QVKnobTooltip::kLeft;
    const WidgetPoint edge = knob->convertToRoot({0, 0});
    EXPECT_EQ(r->placeTooltip({60, 20}, {800, 600}).x, edge.x + 40 + 10)
        << "at the left edge: the right side";
    knob->tooltipGap = 4.0;
    r->side = QVKnobTooltip::kBelow;
    EXPECT_EQ(r->placeTooltip({60, 20}, {800, 600}).y, edge.y + 40 + 4)
        << "the knob's gap while its own is 10";
    // A gap other than 10 on the readout wins over the knob's 4.
    r->gap = 12.0;
    EXPECT_EQ(r->placeTooltip({60, 20}, {800, 600}).y, edge.y + 40 + 12);
    r->sideSet = false;
    knob->setTooltipSide(TooltipSide::Above);
    EXPECT_EQ(r->placeTooltip({60, 20}, {800, 600}).y, edge.y - 12 - 20) << "the knob's side";
    // This readout was never handed to the manager, so the test deletes it.
    delete r;
}

} // namespace
} // namespace qv::test
