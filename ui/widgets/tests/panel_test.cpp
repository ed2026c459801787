// A panel of the standard widgets read from resource text, laid out,
// painted into a draw list and driven by posted pointer and key events
// (the no-style path: sizes come from layout parameters).
#include <gtest/gtest.h>

#include "render/draw_list.h"
#include "ui/core/box_layout.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/switch.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

constexpr const char* kPanel =
    "QVBoxLayout\n"
    "\taxis y\n"
    "\tQVButton\n\t\tid ok\n\t\ttext OK\n\t\tlp\n\t\t\twidth 80\n\t\t\theight 20\n"
    "\tQVButton\n\t\tid t1\n\t\tgroup-id tools\n\t\ttoggle-mode 1\n\t\tlp\n\t\t\twidth 80\n\t\t\theight 20\n"
    "\tQVButton\n\t\tid t2\n\t\tgroup-id tools\n\t\ttoggle-mode 1\n\t\tlp\n\t\t\twidth 80\n\t\t\theight 20\n"
    "\tQVButton\n\t\tid t3\n\t\tgroup-id tools\n\t\ttoggle-mode 1\n\t\tlp\n\t\t\twidth 80\n\t\t\theight 20\n"
    "\tQVCheckBox\n\t\tid check\n\t\ttext Loud\n\t\tlp\n\t\t\twidth 120\n\t\t\theight 20\n"
    "\tQVRadioButton\n\t\tid r1\n\t\tgroup-id mode\n\t\tlp\n\t\t\twidth 120\n\t\t\theight 20\n"
    "\tQVRadioButton\n\t\tid r2\n\t\tgroup-id mode\n\t\tlp\n\t\t\twidth 120\n\t\t\theight 20\n"
    "\tQVSwitch\n\t\tid sw\n\t\tlp\n\t\t\twidth 100\n\t\t\theight 20\n"
    "\tQVSlider\n\t\tid level\n\t\trange\n\t\t\tmin 0\n\t\t\tmax 100\n\t\tpower 2\n"
    "\t\tlp\n\t\t\twidth 216\n\t\t\theight 20\n"
    "\tQVProgressSpinner\n\t\tid busy\n\t\tlp\n\t\t\twidth 20\n\t\t\theight 20\n";

class PanelTest : public AnimatedWidgetsTest {
protected:
    void SetUp() override {
        box = jx::typedObjectCast<QVBoxLayout>(load(kPanel));
        ASSERT_NE(box, nullptr);
        box->setRect({0, 0, 300, 400});
        for (QVWidget* part : {static_cast<QVWidget*>(&find<QVSlider>("level")->thumb),
                               static_cast<QVWidget*>(&find<QVSwitch>("sw")->thumb)})
            part->setPadding(8, 8, 8, 8);
        for (QVWidget* w = box->firstChild(); w; w = w->nextSibling())
            if (auto* c = jx::typedObjectCast<QVCheckBox>(w))
                c->mark.setLayoutParams({20, 20, 20, 20, 20, 20});
        root()->layoutWindowTree();
        DrawList list;
        PaintProps props;
        root()->paintRoot(list, props);
    }
    template <class T> T* find(const char* id) { return jx::typedObjectCast<T>(box->getWidget(QVID(id))); }
    // Clicks at a point of the widget (its centre by default), in root coordinates.
    void clickIn(QVWidget* w, int32_t dx = -1) {
        const jx::Rect r = w->getRectInRoot();
        click(r.x + (dx < 0 ? r.width / 2 : dx), r.y + r.height / 2);
    }
    QVBoxLayout* box = nullptr;
};

TEST_F(PanelTest, ReadsLaysOutAndAnswersInput) {
    auto* ok = find<QVButton>("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getText().sv(), "OK");
    EXPECT_EQ(ok->getRect().height, 20);
    EXPECT_EQ(find<QVSlider>("level")->getRect().width, 216);

    // The tool group: one on at a time.
    auto* t1 = find<QVButton>("t1");
    auto* t2 = find<QVButton>("t2");
    clickIn(t1);
    clickIn(t2);
    EXPECT_EQ(t1->getValue(), 0);
    EXPECT_EQ(t2->getValue(), 1);

    // The check box's label toggles it; radios switch each other off.
    auto* check = find<QVCheckBox>("check");
    clickIn(check, 80);
    EXPECT_EQ(check->getValue(), 1);
    auto* r1 = find<QVRadioButton>("r1");
    auto* r2 = find<QVRadioButton>("r2");
    clickIn(r1, 60);
    clickIn(r2, 60);
    EXPECT_EQ(r1->getValue(), 0);
    EXPECT_EQ(r2->getValue(), 1);

    // The switch drags past its middle.
    auto* sw = find<QVSwitch>("sw");
    const jx::Rect swr = sw->getRectInRoot();
    press(swr.x + 8, swr.y + 10);
    move(swr.x + 70, swr.y + 10);
    release(swr.x + 70, swr.y + 10);
    EXPECT_EQ(sw->getValue(), 1);

    // The slider: 25 sits half way along 200 px; 50 px more gives 56.25.
    auto* level = find<QVSlider>("level");
    level->setValueDouble(25);
    const jx::Rect thumb = level->thumb.getRectInRoot();
    press(thumb.x + 8, thumb.y + 8);
    move(thumb.x + 58, thumb.y + 8);
    release(thumb.x + 58, thumb.y + 8);
    EXPECT_NEAR(level->getValueDouble(), 56.25, 1e-9);

    // Keys: the slider steps by a hundredth of its track; Tab leaves it.
    QVWidget::setFocusedWidget(level, 0);
    key(key::kRight, true);
    key(key::kRight, false);
    EXPECT_NEAR(level->valueToPosition(level->getValueDouble()), 0.76, 1e-9);
    key(key::kTab, true);
    key(key::kTab, false);
    EXPECT_NE(QVWidget::getFocusedWidget(), level);
}

// The start-up install reads a box layout's own attributes, also those of
// a button's inner layout.
TEST_F(StandardWidgetsTest, BoxLayoutsReadTheirOwnAttributes) {
    auto* box = jx::typedObjectCast<QVBoxLayout>(
        load("QVBoxLayout\n\taxis y\n\tspacing 7\n\tdistribution equal\n\treverse-order 1\n"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getAxis(), 1);
    EXPECT_EQ(box->getSpacing(), 7);
    EXPECT_EQ(box->getDistribution(), QVBoxLayout::kDistributeEqual);
    EXPECT_TRUE(box->getReverseOrder());

    auto* b = jx::typedObjectCast<QVButton>(load("QVButton\n\tlayout\n\t\tspacing 3\n"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->layout.getSpacing(), 3);
    EXPECT_EQ(b->layout.getDistribution(), QVBoxLayout::kDistributeGravity) << "absent: unchanged";
}

} // namespace
} // namespace qv::test
