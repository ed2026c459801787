// The number classes end to end: read from resource text into a vertical
// box, laid out and painted at two DPIs, then driven through the input core
// as a user would.
#include <gtest/gtest.h>

#include <map>

#include "number_edit_support.h"
#include "render/draw_list.h"
#include "ui/core/paint_props.h"
#include "ui/editors/editors_library.h"
#include "ui/editors/number_dropdown.h"
#include "ui/editors/number_range.h"
#include "ui/editors/number_slider.h"

namespace qv::test {
namespace {

class NumberEndToEndTest : public NumberEditTest {
protected:
    NumberEndToEndTest() {
        registerValueEditorWidgets(processWidgetFactories());
        box = load("QVBoxLayout\n"
                   "\taxis y\n"
                   "\tQVNumberEditInt\n\t\tid count\n\t\tclamp\n\t\t\tmin 0\n\t\t\tmax 100\n\t\tvalue 5\n"
                   "\tQVNumberEditFloat\n\t\tdigits 2\n\t\tdrag-range\n\t\t\tmin 0\n\t\t\tmax 1\n"
                   "\tQVNumberEditRangeFloat\n"
                   "\tQVNumberEditSlider\n\t\tedit-placement overlay\n"
                   "\tQVNumberEditDropdown\n\t\tpower 2\n");
        if (!box) return;
        box->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop |
                        QVWidget::kGravityBottom);
        box->setRect({0, 0, 300, 200});
        for (QVWidget* c = box->firstChild(); c; c = c->nextSibling()) {
            LayoutParams lp;
            lp.minHeight = lp.prefHeight = lp.maxHeight = 24;
            lp.minWidth = lp.prefWidth = 300;
            c->setLayoutParams(lp);
        }
        box->addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                if (e.type == kEventChanged && !e.repeat) ++finals[e.target];
                return false;
            },
            this);
    }
    ~NumberEndToEndTest() override {
        if (box) box->removeEventHandlers(this);
    }
    template <class T> T* child(int index) const { return jx::typedObjectCast<T>(box->getChildAt(index)); }
    size_t settle() {
        root()->layoutWindowTree();
        DrawList list;
        PaintProps props;
        root()->paintRoot(list, props);
        return list.retainedFonts().size();
    }
    WidgetPoint centreOf(const QVWidget* w) const {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    QVWidget* box = nullptr;
    std::map<const QVWidget*, int> finals;
};

TEST_F(NumberEndToEndTest, ReadLaidOutAndDriven) {
    ASSERT_NE(box, nullptr);
    auto* count = child<QVNumberEditInt>(0);
    auto* fraction = child<QVNumberEditFloat>(1);
    auto* pair = child<QVNumberEditRangeFloat>(2);
    auto* slider = child<QVNumberEditSlider>(3);
    auto* dropdown = child<QVNumberEditDropdown>(4);
    ASSERT_TRUE(count && fraction && pair && slider && dropdown);
    EXPECT_EQ(count->id, QVID("count"));
    EXPECT_EQ(count->getValue(), 5);
    EXPECT_EQ(textOf(fraction), "0.00");
    EXPECT_EQ(dropdown->getPower(), 2);
    EXPECT_EQ(slider->getEditPlacement(), 2);
    for (float scale : {1.5f, 1.0f}) {
        root()->setScale(scale, true);
        settle();
        EXPECT_GT(count->getRect().height, 0) << scale;
        EXPECT_GT(dropdown->getRect().width, 0) << scale;
    }
    slider->slider.setRect(slider->getContentRect());
    slider->edit.setRect(slider->getContentRect());

    // Drag "count" to a new value: interim changes, then one final one.
    panel->events.clear();
    const WidgetPoint at = centreOf(count);
    press(at.x, at.y);
    move(at.x + 30, at.y);
    move(at.x + 60, at.y);
    release(at.x + 60, at.y);
    EXPECT_EQ(count->getValue(), 25);
    EXPECT_EQ(changesOf(count), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(finals[count], 1);

    // Click into text editing, type an expression and Return.
    click(at.x, at.y);
    ASSERT_FALSE(count->getReadOnly());
    typeText("2*(3+4)");
    // Typing sends the edit field's own text changes; the value changes once.
    finals.clear();
    tap(key::kEnter);
    EXPECT_EQ(count->getValue(), 14);
    EXPECT_EQ(finals[count], 1);

    // Escape after typing restores the text.
    click(at.x, at.y);
    typeText("77");
    finals.clear();
    tap(key::kEsc);
    EXPECT_EQ(textOf(count), "14");
    EXPECT_EQ(count->getValue(), 14);
    EXPECT_EQ(finals[count], 0);

    // Ctrl-press the overlaid field and type a value.
    const WidgetPoint over = centreOf(slider);
    click(over.x, over.y, kModCtrl);
    ASSERT_FALSE(slider->edit.getReadOnly());
    typeText("0.5");
    finals.clear();
    tap(key::kEnter);
    EXPECT_EQ(slider->getValueDouble(), 0.5);
    EXPECT_EQ(slider->slider.getValueDouble(), 0.5);
    EXPECT_EQ(finals[slider], 1);
}

} // namespace
} // namespace qv::test
