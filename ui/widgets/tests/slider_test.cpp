// The slider: its power curve, placement, drags, the wheel, keys and its
// reading from resource text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/core/core.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_loading.h"
#include "ui/widgets/slider.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

class SliderTest : public StandardWidgetsTest {
protected:
    // A 216 x 20 slider at (10, 300) with a 16 x 16 thumb: a travel of 200.
    QVSlider* slider(double min, double max, double power) {
        auto* s = place<QVSlider>(panel, {10, 300, 216, 20});
        s->thumb.setPadding(8, 8, 8, 8);
        s->setRange({min, max});
        s->setPower(power);
        s->placeParts();
        return s;
    }
    void wheel(int32_t x, int32_t y, float dy) {
        core.postWheel(main, x, y, 0, dy, 0);
        core.drainInputQueue();
    }
};

TEST_F(SliderTest, PowerCurveMapsBothWays) {
    struct Case {
        double min, max, power, position, value;
    };
    const Case cases[] = {
        {0, 1, 1, 0.25, 0.25}, {-10, 10, 2, 0.75, 2.5}, {-10, 10, 2, 0.5, 0},
        {0, 100, 2, 0.5, 25},  {-1, 0, 2, 1.0, 0},      {-1, 0, 2, 0.0, -1},
    };
    for (const Case& c : cases) {
        QVSlider s;
        s.setRange({c.min, c.max});
        s.setPower(c.power);
        EXPECT_NEAR(s.positionToValue(c.position), c.value, 1e-9) << c.min << ".." << c.max;
        EXPECT_NEAR(s.valueToPosition(c.value), c.position, 1e-9) << c.min << ".." << c.max;
    }
}

TEST_F(SliderTest, RangeEndingAtZeroPlacesTheThumbAtTheEnds) {
    QVSlider* s = slider(-1, 0, 2);
    s->setValue(0.0, false);
    EXPECT_EQ(s->thumb.getRect().x, 200) << "no NaN offset for the value 0";
    s->setValue(-1.0, false);
    EXPECT_EQ(s->thumb.getRect().x, 0);
}

TEST_F(SliderTest, BadPowerRangeAndValuesAreRefused) {
    QVSlider s;
    s.setPower(3);
    for (double bad : {0.0, -2.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        s.setPower(bad);
        EXPECT_EQ(s.getPower(), 3) << bad;
    }
    s.setRange({0, 10});
    s.setValue(5.0, false);
    s.setValue(std::nan(""), false);
    EXPECT_EQ(s.getValueDouble(), 5);
    s.setRange({std::nan(""), 3});
    EXPECT_EQ(s.getRange().max, 10);
    s.setRange({10, 0});
    EXPECT_EQ(s.getRange().min, 0);
    EXPECT_EQ(s.getRange().max, 0);
    EXPECT_EQ(s.getValueDouble(), 0);
    EXPECT_EQ(s.valueToPosition(0), 0);
}

TEST_F(SliderTest, ValuePlacesTheThumbAndADirectPressJumps) {
    QVSlider* s = slider(0, 1, 1);
    s->setValue(0.25, false);
    EXPECT_EQ(s->thumb.getRect().x, 50);
    EXPECT_EQ(s->range.getRect().width, 58);
    click(10 + 215, 310);
    EXPECT_EQ(s->getValueDouble(), 1);
    EXPECT_EQ(changesOf(s), (std::vector<int>{0, 1, 0})) << "the jump is in progress until release";
}

TEST_F(SliderTest, DragMovesByTravelAndCtrlIsTwentyTimesSlower) {
    for (int32_t mods : {0, int32_t(kModCtrl)}) {
        QVSlider* s = slider(0, 100, 2);
        s->setValue(25.0, false);
        ASSERT_EQ(s->thumb.getRect().x, 100);
        panel->events.clear();
        press(10 + 108, 310, 1, mods);
        move(10 + 158, 310, mods);
        EXPECT_NEAR(s->getValueDouble(), mods ? 26.265625 : 56.25, 1e-9);
        release(10 + 158, 310, 1, mods);
        EXPECT_EQ(changesOf(s), (std::vector<int>{1, 0}));
        panel->removeChild(s, 0);
        delete s;
    }
}

TEST_F(SliderTest, WheelAndKeysReportTheirGestures) {
    QVSlider* s = slider(0, 1, 1);
    wheel(100, 310, 1.0f);
    EXPECT_NEAR(s->getValueDouble(), 0.01, 1e-12);
    EXPECT_EQ(changesOf(s), (std::vector<int>{0}));
    EXPECT_EQ(panel->count(kEventWheel), 0) << "consumed";
    s->setValue(1.0, false);
    wheel(100, 310, 1.0f);
    EXPECT_EQ(panel->count(kEventWheel), 1) << "at the maximum the parent may scroll";

    panel->events.clear();
    s->setValue(0.5, false);
    QVWidget::setFocusedWidget(s, 0);
    key(key::kRight, true);
    key(key::kRight, true);
    key(key::kRight, false);
    EXPECT_NEAR(s->getValueDouble(), 0.52, 1e-12);
    EXPECT_EQ(changesOf(s), (std::vector<int>{0, 1, 1, 0}));
}

// Enter switches the key-editing mode (focus shown while not editing)
// only while focus is not always shown; then it is an ordinary key.
TEST_F(SliderTest, EnterSwitchesKeyEditingUnlessFocusIsAlwaysShown) {
    struct Case {
        bool alwaysShown;
        bool editingAfterEnter;
        bool enterReachesParent;
    };
    for (const Case c : {Case{false, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(c.alwaysShown ? "focus always shown" : "default");
        ctx().config.alwaysShowFocusVisible = c.alwaysShown ? 1 : 0;
        QVSlider* s = slider(0, 1, 1);
        QVWidget::setFocusedWidget(s, 0);
        panel->events.clear();
        key(key::kEnter, true);
        EXPECT_EQ((s->widgetState & QVSlider::kStateKeyEditing) != 0, c.editingAfterEnter);
        EXPECT_EQ(panel->countFrom(kEventKeyDown, s) > 0, c.enterReachesParent);
        if (!c.alwaysShown) {
            EXPECT_FALSE(QVWidget::getFocusVisible()) << "hidden while editing";
            key(key::kEnter, false);
            key(key::kEnter, true);
            EXPECT_FALSE(s->widgetState & QVSlider::kStateKeyEditing);
            EXPECT_TRUE(QVWidget::getFocusVisible());
        }
        key(key::kEnter, false);
        QVWidget::setFocusedWidget(nullptr, 0);
        panel->removeChild(s, 0);
        delete s;
    }
    ctx().config.alwaysShowFocusVisible = 0;
}

TEST_F(SliderTest, RangeClampsTheValueAndVerticalGrowsUpwards) {
    QVSlider* s = slider(0, 100, 1);
    s->setValue(80.0, false);
    panel->events.clear();
    s->setRange({0, 50});
    EXPECT_EQ(s->getValueDouble(), 50);
    EXPECT_EQ(changesOf(s), (std::vector<int>{0}));

    s->setRect({10, 300, 20, 216});
    s->setAxis(1);
    EXPECT_TRUE(s->hasClass(QVID("axis-y")));
    EXPECT_FALSE(s->hasClass(QVID("axis-x")));
    s->setValue(0.0, false);
    EXPECT_EQ(s->thumb.getRect().y, 200) << "the minimum sits at the bottom";
    s->setValue(50.0, false);
    EXPECT_EQ(s->thumb.getRect().y, 0);
}

TEST_F(SliderTest, ReaderAxisGravityRangeAndPower) {
    const uint32_t lr = QVWidget::kGravityLeft | QVWidget::kGravityRight;
    const uint32_t tb = QVWidget::kGravityTop | QVWidget::kGravityBottom;
    auto read = [&](const std::string& attrs) {
        return jx::typedObjectCast<QVSlider>(load("QVSlider\n" + attrs));
    };
    QVSlider* plain = read("");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getAxis(), 0);
    EXPECT_EQ(plain->getGravity(), lr);
    // Exactly x is horizontal; any other text, X included, vertical.
    for (const char* text : {"y", "X", "vertical"}) {
        SCOPED_TRACE(text);
        QVSlider* s = read(std::string("\taxis ") + text + "\n");
        EXPECT_EQ(s->getAxis(), 1);
        EXPECT_EQ(s->getGravity(), tb);
    }
    EXPECT_EQ(read("\taxis x\n")->getAxis(), 0);
    EXPECT_EQ(read("\taxis y\n\tgravity left\n")->getGravity(), uint32_t(QVWidget::kGravityLeft));
    QVSlider* swapped = read("\trange\n\t\tmin 10\n\t\tmax 0\n");
    EXPECT_EQ(swapped->getRange().min, 0);
    EXPECT_EQ(swapped->getRange().max, 0);
    QVSlider* onlyMax = read("\trange\n\t\tmax 5\n\tpower 2\n");
    EXPECT_EQ(onlyMax->getRange().min, 0);
    EXPECT_EQ(onlyMax->getRange().max, 5);
    EXPECT_EQ(onlyMax->getPower(), 2);
    EXPECT_EQ(read("\trange\n\t\tmin 0.1\n")->getRange().min, double(0.1f));
    EXPECT_EQ(read("\tpower 0\n")->getPower(), 1) << "a power of 0 keeps the old one";
}

// The track's thickness comes from the range part's style: its preferred
// height (horizontal) or width (vertical) at the slider's DPI, unless that
// is not below the cross size.
class StyledSliderTest : public SliderTest {
protected:
    StyledSliderTest() {
        panel->flags2 |= QVWidget::kOwnStyleContext;
        holder.ensureOwnContext(*panel);
        sheetLoaded = css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                              "QVSliderRange { pref-height: 6px; pref-width: 4px }\n"
                                              ".thick QVSliderRange { pref-height: 30px }",
                                              1);
    }
    ~StyledSliderTest() override { holder.detach(*panel); }
    css::StyleContextHolder holder;
    bool sheetLoaded = false;
};

TEST_F(StyledSliderTest, TrackThicknessFollowsTheRangeStyleAtTheSlidersDpi) {
    ASSERT_TRUE(sheetLoaded);
    struct Case {
        int32_t axis;
        float scale;
        const char* cssClass;
        int32_t thickness;
    };
    const Case cases[] = {
        {0, 1.0f, nullptr, 6},  // pref-height
        {1, 1.0f, nullptr, 4},  // pref-width
        {0, 2.0f, nullptr, 12}, // scaled by the DPI
        {0, 1.0f, "thick", 20}, // not below the cross size: all of it
    };
    for (const Case& c : cases) {
        QVSlider* s = slider(0, 1, 1);
        if (c.cssClass) s->addClass(QVID(c.cssClass));
        s->setScale(c.scale, true);
        const int32_t cross = c.scale == 2.0f ? 40 : 20;
        s->setRect(c.axis == 0 ? jx::Rect{10, 300, 216, cross} : jx::Rect{10, 300, cross, 216});
        s->setAxis(c.axis);
        panel->resolveStyle();
        s->setValue(0.5, false);
        s->placeParts();
        const jx::Rect track = s->range.getRect();
        const int32_t across = c.axis == 0 ? track.height : track.width;
        const int32_t start = c.axis == 0 ? track.y : track.x;
        EXPECT_EQ(across, c.thickness) << "axis " << c.axis << " scale " << c.scale;
        EXPECT_EQ(start, (cross - c.thickness) / 2) << "centred across";
        panel->removeChild(s, 0);
        delete s;
    }
}

// The thumb's press animation, pointer lock, touch input and a slider that
// moves under a held thumb.
class SliderMotionTest : public AnimatedWidgetsTest {
protected:
    QVSlider* slider() {
        auto* s = place<QVSlider>(panel, {10, 300, 216, 20});
        s->thumb.setPadding(8, 8, 8, 8);
        s->placeParts();
        return s;
    }
    void touch(uint32_t what, int32_t x, int32_t y) {
        if (what == kEventTouchDown) core.postTouchDown(main, x, y, 7, 0);
        if (what == kEventTouchMove) core.postTouchMove(main, x, y, 7, 0);
        if (what == kEventTouchUp) core.postTouchUp(main, x, y, 7, 0);
        core.drainInputQueue();
    }
};

TEST_F(SliderMotionTest, ADirectPressAnimatesTheThumbToItsPlace) {
    QVSlider* s = slider();
    press(10 + 215, 310);
    EXPECT_EQ(s->getValueDouble(), 1) << "the value jumps at once";
    EXPECT_EQ(s->thumb.getRect().x, 0) << "the thumb starts where it was";
    frames(0.075, 3);
    const int32_t halfway = s->thumb.getRect().x;
    EXPECT_GT(halfway, 100) << "EaseOutCubic is past half way at half the time";
    EXPECT_LT(halfway, 200);
    frames(0.09, 3);
    EXPECT_EQ(s->thumb.getRect().x, 200);
    release(10 + 215, 310);

    // In an instant scope the thumb jumps; a drag takes it from its place.
    {
        InstantAnimationScope instant;
        press(10 + 8, 310);
    }
    EXPECT_EQ(s->thumb.getRect().x, 0);
    release(10 + 8, 310);
    press(10 + 108, 310);
    move(10 + 118, 310);
    EXPECT_EQ(s->thumb.getRect().x, std::lround(s->getValueDouble() * 200)) << "the drag ended the animation";
    release(10 + 118, 310);
}

TEST_F(SliderMotionTest, MouseLockHoldsThePointerWhileTheThumbIsHeld) {
    QVSlider* s = slider();
    s->setMouseLock(true);
    press(10 + 8, 310); // on the thumb
    EXPECT_EQ(core.pointerLockViewport, main);
    move(10 + 58, 310);
    EXPECT_NEAR(s->getValueDouble(), 0.25, 1e-9);
    release(10 + 58, 310);
    EXPECT_EQ(core.pointerLockViewport, nullptr);
    ASSERT_TRUE(core.pointerRestorePending);
    const jx::Rect thumb = s->thumb.getRectInRoot();
    EXPECT_EQ(core.pointerRestoreX, thumb.x + thumb.width / 2);
    EXPECT_EQ(core.pointerRestoreY, thumb.y + thumb.height / 2);

    // Switched off during a drag, the lock ends at once.
    press(thumb.x + 8, 310);
    EXPECT_EQ(core.pointerLockViewport, main);
    s->setMouseLock(false);
    EXPECT_EQ(core.pointerLockViewport, nullptr);
    release(thumb.x + 8, 310);
}

TEST_F(SliderMotionTest, TouchPressJumpsAndTouchDragsTheThumb) {
    QVSlider* s = slider();
    {
        InstantAnimationScope instant;
        touch(kEventTouchDown, 10 + 108, 310); // the track's middle
    }
    EXPECT_NEAR(s->getValueDouble(), 0.5, 1e-9);
    touch(kEventTouchMove, 10 + 148, 310);
    EXPECT_NEAR(s->getValueDouble(), 0.7, 1e-9) << "one drag per touch move";
    touch(kEventTouchUp, 10 + 148, 310);
    EXPECT_EQ(changesOf(s), (std::vector<int>{1, 1, 0}));
}

TEST_F(SliderMotionTest, AMovedSliderShiftsTheDragOrigin) {
    QVSlider* s = slider();
    press(10 + 8, 310);
    ASSERT_EQ(QVWidget::getCapturedWidget(), &s->thumb);
    const WidgetPoint origin = QVWidget::getDragOrigin();
    s->setRect({40, 290, 216, 20});
    EXPECT_EQ(QVWidget::getDragOrigin().x, origin.x + 30);
    EXPECT_EQ(QVWidget::getDragOrigin().y, origin.y - 10);
    release(10 + 8, 310);
    const WidgetPoint after = QVWidget::getDragOrigin();
    s->setRect({10, 300, 216, 20});
    EXPECT_EQ(QVWidget::getDragOrigin().x, after.x) << "nothing held, nothing shifted";
}

} // namespace
} // namespace qv::test
