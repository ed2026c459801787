// The fader's law, drags and double click; the knob control's range.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio_ui/volume_slider.h"
#include "ui/core/widget_event.h"

namespace qv::test {
namespace {

WidgetEvent at(QVWidget* w, uint32_t type, float x, float y, int32_t count = 1) {
    WidgetEvent e(type);
    e.target = w;
    e.x = int32_t(x);
    e.y = int32_t(y);
    e.count = count;
    e.button = 1;
    return e;
}

class Fader : public ::testing::Test {
protected:
    void SetUp() override {
        slider.setRect({0, 0, 44, 172}); // travel 140
        slider.setChangeCallback([this](float g) { calls.push_back(g); });
    }
    void drag(float toY) {
        const jx::RectF t = slider.thumbRect();
        WidgetEvent down = at(&slider, kEventMouseDown, t.x + 8, t.y + 16);
        ASSERT_TRUE(slider.onEvent(down));
        WidgetEvent moved = at(&slider, kEventMouseMove, t.x + 8, toY + 16);
        EXPECT_TRUE(slider.onEvent(moved));
        WidgetEvent up = at(&slider, kEventMouseUp, t.x + 8, toY + 16);
        EXPECT_TRUE(slider.onEvent(up));
    }
    QVVolumeSlider slider;
    std::vector<float> calls;
};

TEST_F(Fader, LawAndDrags) {
    EXPECT_FLOAT_EQ(faderPosition(12), 1);
    EXPECT_FLOAT_EQ(faderPosition(0), 0.75f);
    EXPECT_FLOAT_EQ(faderPosition(-12), 0.5f);
    EXPECT_FLOAT_EQ(faderPosition(-60), 0);
    EXPECT_FLOAT_EQ(slider.tickY(0), 16 + 35) << "0 dB three quarters up";
    const float cases[][2] = {{-100, 12}, {400, -60}, {70, -12}};
    for (const auto& c : cases) {
        drag(c[0]);
        EXPECT_FLOAT_EQ(slider.value(), c[1]) << "thumb top moved to " << c[0];
    }
    EXPECT_EQ(calls, (std::vector<float>{12, -60, -12}));
}

TEST_F(Fader, PressBesideTheThumbAndDoubleClick) {
    WidgetEvent beside = at(&slider, kEventMouseDown, 2, slider.thumbRect().y + 4);
    EXPECT_FALSE(slider.onEvent(beside));
    EXPECT_FALSE(slider.dragging());
    drag(slider.tickY(-20) - 16);
    ASSERT_NEAR(slider.value(), -20, 0.6) << "whole-pixel pointer positions";
    calls.clear();
    const jx::RectF t = slider.thumbRect();
    WidgetEvent single = at(&slider, kEventClick, t.x + 8, t.y + 8, 1);
    EXPECT_FALSE(slider.onEvent(single));
    WidgetEvent twice = at(&slider, kEventClick, t.x + 8, t.y + 8, 2);
    EXPECT_TRUE(slider.onEvent(twice));
    EXPECT_EQ(slider.value(), 0);
    EXPECT_EQ(calls, (std::vector<float>{0}));
}

TEST_F(Fader, PreferredSize) {
    PreferredSize p;
    slider.calculatePreferredSize(p, {});
    EXPECT_EQ(p.prefWidth, 44);
    EXPECT_EQ(p.prefHeight, 172);
    EXPECT_EQ(p.minWidth, 0);
    EXPECT_EQ(p.maxHeight, 10000);
}

TEST(KnobControl, RangeAndLimits) {
    QVKnobControl k;
    std::vector<float> calls;
    k.setChangeCallback([&](float v) { calls.push_back(v); });
    k.setValueDouble(3);
    EXPECT_FLOAT_EQ(float(k.getValueDouble()), 1);
    EXPECT_FLOAT_EQ(k.angle(), 140);
    k.setValueDouble(7);
    k.setValueDouble(std::nan(""));
    EXPECT_EQ(calls, (std::vector<float>{1})) << "one change for the nearest end";
    k.setRange(5, 5);
    EXPECT_FLOAT_EQ(k.angle(), -140);
    EXPECT_FLOAT_EQ(float(k.getValueDouble()), 5);
}

} // namespace
} // namespace qv::test
