// The value chip: items and quantisation, clicks, drags, the wheel, the
// default, menu rows with swatches and the preferred width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/value_chip.h"
#include "ui/editors/gradient_editor.h"
#include "ui/editors/gradient_stops.h"
#include "ui/menus/tests/menu_fixture.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"

namespace qv::test {
namespace {

const char* const kNames[] = {"Low", "Mid", "High", "Ultra"};

class ValueChipTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (IsSkipped()) return;
        registerAudioKitWidgets(processWidgetFactories());
        chip = jx::typedObjectCast<QVValueChip>(load("QVValueChip\n\tid chip\n\tlp\n\t\twidth 120\n"));
        ASSERT_NE(chip, nullptr);
        layout();
    }
    WidgetPoint centre() const {
        const jx::Rect r = chip->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // Past the double-click time, so the next press counts once.
    void later() { ctx().clock += 10; }
    QVValueChip* chip = nullptr;
};

TEST_F(ValueChipTest, ItemsMakeRangesAndSteps) {
    chip->setItems(kNames, 3);
    EXPECT_EQ(chip->minimum(), 0);
    EXPECT_EQ(chip->maximum(), 2);
    EXPECT_EQ(chip->stepCount(), 3);
    EXPECT_TRUE(chip->isMenuChip());
    chip->setItems(kNames, 1);
    EXPECT_EQ(chip->stepCount(), 0);
    EXPECT_FALSE(chip->isMenuChip()) << "one name: a continuous chip";
    EXPECT_EQ(chip->formatValue(0.7), "Low");
    chip->setItems(nullptr, 5);
    EXPECT_EQ(chip->formatValue(0), "0") << "no table: the number";
}

TEST_F(ValueChipTest, QuantisesHalfAwayFromZero) {
    chip->setStepCount(5);
    chip->setValueDouble(0.3);
    EXPECT_DOUBLE_EQ(chip->getValueDouble(), 0.25);
    chip->setValueDouble(0.375);
    EXPECT_DOUBLE_EQ(chip->getValueDouble(), 0.5);
    chip->setValueDouble(7);
    EXPECT_DOUBLE_EQ(chip->getValueDouble(), 1);
    chip->setValueDouble(std::nan(""));
    EXPECT_DOUBLE_EQ(chip->getValueDouble(), 0) << "a NaN goes to the minimum";
    EXPECT_EQ(chip->getValueType(QVID()), 2u);
}

TEST_F(ValueChipTest, TwoItemsToggleOnPress) {
    chip->setItems(kNames, 2);
    const WidgetPoint p = centre();
    click(p.x, p.y);
    EXPECT_EQ(chip->getValueDouble(), 1);
    click(p.x, p.y);
    EXPECT_EQ(chip->getValueDouble(), 0);
    EXPECT_EQ(chip->menu(), nullptr);
    EXPECT_EQ(menuCount(), 0);
}

TEST_F(ValueChipTest, ClicksWrapAndShiftGoesBack) {
    chip->setRange(0, 3);
    chip->setStepCount(4);
    chip->setValueDouble(3);
    const WidgetPoint p = centre();
    click(p.x, p.y);
    EXPECT_EQ(chip->getValueDouble(), 0) << "from the last step to the first";
    later();
    click(p.x, p.y, kModShift);
    EXPECT_EQ(chip->getValueDouble(), 3) << "Shift: from the first to the last";
}

TEST_F(ValueChipTest, DragsStepWithoutClickingAndContinuousDragCoversTheRange) {
    chip->setStepCount(5);
    const WidgetPoint p = centre();
    press(p.x, p.y);
    for (int dx = 4; dx <= 40; dx += 4) move(p.x + dx, p.y);
    release(p.x + 40, p.y);
    EXPECT_DOUBLE_EQ(chip->getValueDouble(), 0.5) << "40 pixels at 16 a step: two steps, none on release";
    later();
    chip->setStepCount(0);
    chip->setValueDouble(0);
    press(p.x, p.y);
    for (int d = 10; d <= 100; d += 10) move(p.x + d, p.y - d);
    release(p.x + 100, p.y - 100);
    EXPECT_NEAR(chip->getValueDouble(), 1, 1e-9) << "100 right and 100 up: 200 pixels";
    later();
    chip->setValueDouble(0);
    press(p.x, p.y, 1, kModShift);
    for (int d = 20; d <= 200; d += 20) move(p.x + d, p.y, kModShift);
    release(p.x + 200, p.y, 1, kModShift);
    EXPECT_NEAR(chip->getValueDouble(), 0.1, 1e-9);
}

TEST_F(ValueChipTest, DoubleClickSetsTheDefaultAndWheelStepsOnTheThird) {
    chip->setRange(-1, 1);
    EXPECT_EQ(chip->defaultValue(), 0);
    chip->setValueDouble(0.8);
    const WidgetPoint p = centre();
    click(p.x, p.y);
    click(p.x, p.y);
    EXPECT_EQ(chip->getValueDouble(), 0);
    chip->setStepCount(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chip->stepIndex(), 1) << "not yet after " << i;
        core.postWheel(main, p.x, p.y, 0, 0.4f, 0);
        core.drainInputQueue();
    }
    EXPECT_EQ(chip->stepIndex(), 0) << "one step on the third";
}

TEST_F(ValueChipTest, MenuOutlivingItsChipRestoresNothing) {
    chip->setItems(kNames, 4);
    chip->openMenu();
    layout();
    QVMenuWindow* m = topMenu();
    ASSERT_EQ(m, chip->menu());
    chip->selectMenuItem(kValueChipItemBase + 2, false);
    EXPECT_EQ(chip->getValueDouble(), 2) << "previewed";
    chip->selectMenuItem(kValueChipItemBase + 9, true);
    EXPECT_EQ(chip->getValueDouble(), 2) << "ids outside the steps are ignored";
    WidgetSafePtrT<QVWidget> menu(m);
    panel->removeChild(chip, 0);
    delete chip;
    chip = nullptr;
    layout();
    EXPECT_TRUE(!menu || (menu->flags & QVWidget::kDying)) << "the menu closed with its chip";
}

TEST_F(ValueChipTest, LabelTakesHalfAlphaOfTheTextColourAndTheValueTheTextColour) {
    chip->setLabel("Rate");
    chip->setItems(kNames, 4);
    layout();
    ASSERT_FALSE(chip->widgetState & QVWidget::kStateHovered);
    // A translucent text colour: the label's alpha is set to one half, not halved.
    PaintProps props;
    props.textColor = 0x60204060u;
    RecordingList rec;
    chip->onPaint(rec.list, props);
    const std::vector<GlyphCommand> runs = rec.glyphs();
    ASSERT_EQ(runs.size(), 2u) << "the label, then the value";
    EXPECT_EQ(runs[0].colour, 0x80204060u);
    EXPECT_EQ(runs[1].colour, 0x60204060u);
}

const GradientStops* stopsFor(uint64_t context, int32_t item) {
    auto* all = reinterpret_cast<GradientStops*>(context);
    return &all[item];
}

TEST_F(ValueChipTest, MenuRowsTakeSwatchesAndWidthCoversTheWidestValue) {
    GradientStops stops[4];
    for (int i = 0; i < 4; ++i) stops[i].insertStop(0, jx::Color(uint8_t(i * 60), 0, 0), 0.5f);
    chip->setItems(kNames, 4);
    chip->setSwatchProvider(&stopsFor, reinterpret_cast<uint64_t>(stops));
    chip->openMenu();
    layout();
    QVMenuWindow* m = topMenu();
    ASSERT_EQ(m, chip->menu());
    EXPECT_EQ(m->getRowCount(), 4);
    int32_t extra = 0;
    ValueChipMenuItems* items = chip->menuItems();
    QVWidget* cell =
        items->createItemWidget(items->childAt(2, items->rootIndex()), 2, nullptr, nullptr, extra);
    auto* swatch = jx::typedObjectCast<QVGradientSwatch>(cell);
    ASSERT_NE(swatch, nullptr) << "the rows show the framework's gradient swatch";
    EXPECT_TRUE(swatch->getGradient().stops == stops[2]);
    EXPECT_TRUE(swatch->flags & QVWidget::kIgnoreInput);
    EXPECT_EQ(swatch->getGravity(), uint32_t(QVWidget::kGravityRight));
    EXPECT_EQ(items->createItemWidget(items->childAt(1, items->rootIndex()), 2, swatch, nullptr, extra),
              swatch)
        << "a swatch is reused";
    EXPECT_TRUE(swatch->getGradient().stops == stops[1]);
    delete swatch;
    m->close();
    layout();
    PreferredSize wide, narrow;
    chip->calculateContentPreferredSize(wide, {});
    chip->setItems(kNames, 2);
    chip->calculateContentPreferredSize(narrow, {});
    EXPECT_GT(wide.prefWidth, narrow.prefWidth) << "\"Ultra\" is wider than \"Low\" and \"Mid\"";
    EXPECT_EQ(wide.maxWidth, 10000);
}

} // namespace
} // namespace qv::test
