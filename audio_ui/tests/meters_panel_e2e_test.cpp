// A panel of the kit's readouts and small value controls end to end: read
// from resource text, fed levels, laid out in the headless viewport,
// painted, then played with posted pointer, wheel and key events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/level_meters.h"
#include "audio_ui/meter_scale.h"
#include "audio_ui/time_display.h"
#include "audio_ui/value_chip.h"
#include "audio_ui/volume_slider.h"
#include "ui/core/box_layout.h"
#include "ui/menus/tests/menu_fixture.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"

namespace qv::test {
namespace {

// Tabs give the nesting, and the ids are what find looks up. The time display, the fader and the
// chip have no lp block, so their size comes from the widgets themselves.
constexpr const char* kPanel =
    "QVBoxLayout\n"
    "\tid meters\n"
    "\taxis x\n"
    "\tQVTimeDisplay\n\t\tid time\n\t\ttime-format HMSms\n\t\tvalue 3725.5\n"
    "\tQVVolumeMeter\n\t\tid volume\n\t\tlp\n\t\t\twidth 30\n\t\t\theight 128\n"
    "\tQVHorizontalPlaybackMeter\n\t\tid hmeter\n\t\tlp\n\t\t\twidth 108\n\t\t\theight 6\n"
    "\tQVVerticalPlaybackMeter\n\t\tid vmeter\n\t\tlp\n\t\t\twidth 8\n\t\t\theight 100\n"
    "\tQVMeterScale\n\t\tid scale\n\t\tlp\n\t\t\twidth 200\n\t\t\theight 14\n"
    "\tQVNeedleMeter\n\t\tid needle\n\t\trange\n\t\t\tmin -20\n\t\t\tmax 3\n"
    "\t\tballistics\n\t\t\trise-ms 300\n\t\t\tfall-ms 300\n\t\tlabel VU\n\t\tunit dB\n"
    "\t\tlp\n\t\t\twidth 120\n\t\t\theight 80\n"
    "\tQVVolumeSlider\n\t\tid fader\n"
    "\tQVKnobControl\n\t\tid knob\n\t\tlp\n\t\t\twidth 32\n\t\t\theight 32\n"
    "\tQVValueChip\n\t\tid chip\n";

// An item's position is its value, so Sine is 0 and Square is 3.
const char* const kShapes[] = {"Sine", "Triangle", "Saw", "Square"};

class MetersPanelTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before the viewport is used.
        if (IsSkipped()) return;
        // The factories have to be registered before load, which creates the widgets by their
        // class names.
        registerAudioKitWidgets(processWidgetFactories());
        box = jx::typedObjectCast<QVBoxLayout>(load(kPanel));
        ASSERT_NE(box, nullptr);
        box->setRect({0, 0, 800, 300});
        find<QVVolumeSlider>("fader")->setChangeCallback([this](float g) { fader.push_back(g); });
        find<QVKnobControl>("knob")->setChangeCallback([this](float v) { knob.push_back(v); });
        chip()->setItems(kShapes, 4);
        chip()->setLabel("Shape");
        // All four meters take their level through the common widget setter, so no meter type is
        // needed here.
        for (const char* id : {"volume", "hmeter", "vmeter", "needle"})
            find<QVWidget>(id)->setValueDouble(-6);
        root()->resolveStyle();
        layout();
    }
    // The typed cast gives null for a widget of another class, so find checks the type as well as
    // the id.
    template <class T> T* find(const char* id) { return jx::typedObjectCast<T>(box->getWidget(QVID(id))); }
    QVValueChip* chip() { return find<QVValueChip>("chip"); }
    WidgetPoint at(QVWidget* w, float dx, float dy) const {
        // The offsets are relative to the widget's corner, and the result is in the root
        // coordinates that posted pointer events use.
        const jx::Rect r = w->getRectInRoot();
        return {r.x + int32_t(dx), r.y + int32_t(dy)};
    }
    int chipChanges() {
        int n = 0;
        // Events from the other widgets reach the panel too, so both type and target are checked.
        for (const auto& e : panel->events)
            if (e.type == kEventChanged && e.target == chip()) ++n;
        return n;
    }
    QVBoxLayout* box = nullptr;
    std::vector<float> fader, knob;
};

TEST_F(MetersPanelTest, ReadFedAndPainted) {
    auto* time = find<QVTimeDisplay>("time");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->getFormat(), TimeDisplayFormat::HMSms);
    // 3725.5 seconds is 1 hour, 2 minutes and 5.5 seconds.
    EXPECT_EQ(std::string(time->getText().sv()), "01:02:05.500");
    auto* needle = find<QVNeedleMeter>("needle");
    EXPECT_FLOAT_EQ(needle->state.minimum, -20);
    EXPECT_EQ(needle->state.label, "VU");
    EXPECT_FLOAT_EQ(needle->state.target, -6);
    EXPECT_FLOAT_EQ(find<QVVolumeMeter>("volume")->level(), -6);
    EXPECT_FLOAT_EQ(find<QVVerticalPlaybackMeter>("vmeter")->meter.level, -6);
    // No height is given in the text, so 172 is the fader's own.
    EXPECT_EQ(find<QVVolumeSlider>("fader")->getRect().height, 172);
    RecordingList rec;
    PaintProps props;
    root()->paintRoot(rec.list, props);
    std::vector<std::string> texts;
    for (const GlyphCommand& g : rec.glyphs()) texts.push_back(std::to_string(g.glyphs.size()));
    // "01:02:05.500", the meter's labels and the scale's "-60" .. "0" all came out as glyph runs.
    EXPECT_GE(rec.glyphs().size(), 1u + 11u + 6u + 6u + 2u + 7u);
    auto* scale = find<QVMeterScale>("scale");
    EXPECT_EQ(scale->scale.labels.front(), "-60");
    // The margin is half the first label's width, so it is above zero only once the labels have
    // been measured.
    EXPECT_GT(scale->scale.leftMargin, 0) << "measured with the font";
    // Here the widget does not sit at x 0, so the content's left edge adds to the margin.
    EXPECT_FLOAT_EQ(scale->scale.tickX(0), float(scale->getContentRect().x) + scale->scale.leftMargin);
}

TEST_F(MetersPanelTest, FaderAndKnobByPointer) {
    auto* slider = find<QVVolumeSlider>("fader");
    const jx::RectF t = slider->thumbRect();
    // The thumb's rectangle is local to the slider, and the offset picks a spot inside it.
    const WidgetPoint grab = at(slider, t.x + 8, t.y + 10);
    press(grab.x, grab.y);
    move(grab.x, grab.y - 20);
    // 200 pixels is more than the thumb can travel, so the gain stops at its maximum of 12.
    move(grab.x, grab.y - 200);
    release(grab.x, grab.y - 200);
    ASSERT_FALSE(fader.empty());
    EXPECT_FLOAT_EQ(fader.back(), 12);
    fader.clear();
    // The drag moved the thumb, so its rectangle is read again before the clicks.
    const jx::RectF top = slider->thumbRect();
    const WidgetPoint thumb = at(slider, top.x + 8, top.y + 10);
    click(thumb.x, thumb.y);
    click(thumb.x, thumb.y);
    // A single entry also shows that the first of the two clicks changes nothing.
    EXPECT_EQ(fader, (std::vector<float>{0})) << "a double click goes back to 0 dB";

    auto* k = find<QVKnobControl>("knob");
    const WidgetPoint c = at(k, 16, 16);
    press(c.x, c.y);
    // 250 pixels give half of the 0 to 1 range, so a full turn takes 500. With Ctrl the same path
    // gives 0.5 / 4 = 0.125.
    for (int dy = 10; dy <= 250; dy += 10) move(c.x, c.y - dy);
    release(c.x, c.y - 250);
    EXPECT_NEAR(k->getValueDouble(), 0.5, 1e-4);
    EXPECT_FALSE(knob.empty());
    // Back to 0, so that the slow drag is measured from the same start.
    k->setValueDouble(0);
    press(c.x, c.y, 1, kModCtrl);
    for (int dy = 10; dy <= 250; dy += 10) move(c.x, c.y - dy, kModCtrl);
    release(c.x, c.y - 250, 1, kModCtrl);
    EXPECT_NEAR(k->getValueDouble(), 0.125, 1e-4) << "Ctrl: a quarter of the speed";
    // Only events after this mark are counted, which leaves out those of the drags. The 9 is
    // limited to 1 and reported once.
    const size_t before = panel->events.size();
    k->setValueDouble(9);
    int changed = 0;
    for (size_t i = before; i < panel->events.size(); ++i)
        changed += panel->events[i].type == kEventChanged && panel->events[i].target == k;
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(k->getValueDouble(), 1);
    // With both ends at 0.5 the value can only be 0.5, and the angle stays at -140 because there
    // is no span to turn through.
    k->setRange(0.5f, 0.5f);
    press(c.x, c.y);
    move(c.x, c.y - 100);
    release(c.x, c.y - 100);
    EXPECT_EQ(k->angle(), -140) << "an empty range ignores drags";
    EXPECT_EQ(k->getValueDouble(), 0.5);
}

TEST_F(MetersPanelTest, FaderScale) {
    auto* slider = find<QVVolumeSlider>("fader");
    RecordingList rec;
    PaintProps props;
    props.textColor = 0xFFFFFFFFu;
    slider->onPaint(rec.list, props);
    int ticks = 0;
    // The ticks are picked out by shape, one pixel high and 4 to 8 wide, so the other rectangles
    // do not count. From -60 to 12 in steps of 2 gives 72 / 2 + 1 = 37.
    for (const RectCommand& r : rec.rects()) ticks += r.h == 1 && r.w >= 4 && r.w <= 8;
    EXPECT_EQ(ticks, 37) << "every 2 dB from -60 to +12";
    const std::vector<GlyphCommand> labels = rec.glyphs();
    // 72 / 6 + 1 = 13 labels, drawn from the bottom up.
    ASSERT_EQ(labels.size(), 13u) << "every 6 dB";
    EXPECT_EQ(labels.front().glyphs.size(), 2u) << "\"-\u221e\" at -60";
    EXPECT_EQ(labels.back().glyphs.size(), 2u) << "\"12\" at the top";
}

TEST_F(MetersPanelTest, ChipMenuPreviewsRevertsAndCommits) {
    QVValueChip* c = chip();
    const WidgetPoint p = at(c, 4, 4);
    click(p.x, p.y);
    ASSERT_NE(c->menu(), nullptr) << "a four-item chip opens its menu on press";
    EXPECT_EQ(c->menu()->id, QVID(0x5E1D4417u));
    EXPECT_EQ(c->getValueDouble(), 0) << "the click that opened it does not step";
    // The menu window is new, so a layout pass comes before any key or click is sent to it.
    layout();
    tap(key::kDown);
    // Moving through the menu already sets the chip's value as a preview, while the value from
    // before the menu opened is kept for Esc.
    EXPECT_EQ(c->getValueDouble(), 1) << "the value follows the keys";
    tap(key::kDown);
    EXPECT_EQ(c->getValueDouble(), 2);
    tap(key::kEsc);
    layout();
    EXPECT_EQ(c->getValueDouble(), 0) << "closing without a click restores the value";
    EXPECT_EQ(c->menu(), nullptr);

    // The previews and the revert above may have sent changes too, so the count starts afresh
    // here.
    const int before = chipChanges();
    click(p.x, p.y);
    ASSERT_NE(c->menu(), nullptr);
    layout();
    QVMenuWindow* m = topMenu();
    ASSERT_EQ(m, c->menu());
    // Row 3 is the last item, Square. This click goes straight to it without any key preview, so
    // exactly one change is expected.
    clickAt(rowCentre(m, 3));
    layout();
    EXPECT_EQ(c->getValueDouble(), 3) << "a clicked item stays";
    EXPECT_EQ(chipChanges() - before, 1);
    EXPECT_EQ(c->formatValue(c->getValueDouble()), "Square");
}

} // namespace
} // namespace qv::test
