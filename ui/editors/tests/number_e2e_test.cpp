// The number classes end to end: read from resource text into a vertical
// box, laid out and painted at two DPIs, then driven through the input core
// as a user would.
#include <gtest/gtest.h>

#include <map>

#include "number_edit_support.h"
#include "render/draw_list.h"
#include "ui/editors/editors_library.h"
#include "ui/editors/number_dropdown.h"
#include "ui/editors/number_range.h"
#include "ui/editors/number_slider.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"
#include "ui/text/tests/label_test_support.h"

namespace qv::test {
namespace {

class NumberEndToEndTest : public NumberEditTest {
protected:
    NumberEndToEndTest() {
        hasFonts = fonts.open();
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
        // The fields hold fonts of the test's registry: they go first.
        panel->deleteAllChildren();
        box = nullptr;
    }
    template <class T> T* child(int index) const { return jx::typedObjectCast<T>(box->getChildAt(index)); }
    size_t settle() {
        root()->layoutWindowTree();
        DrawList list;
        PaintProps props;
        root()->paintRoot(list, props);
        return list.retainedFonts().size();
    }
    // The glyph runs a paint records that draw at least one glyph.
    size_t glyphRuns() {
        root()->layoutWindowTree();
        RecordingList rec;
        PaintProps props;
        root()->paintRoot(rec.list, props);
        size_t runs = 0;
        rec.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
            if (op == kOpGlyphs && readField<uint32_t>(p, 24) > 0) ++runs;
        });
        return runs;
    }
    WidgetPoint centreOf(const QVWidget* w) const {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    LabelFonts fonts;
    bool hasFonts = false;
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
    // Without a style sheet the arrow has no size of its own.
    LayoutParams arrowSize;
    arrowSize.minWidth = arrowSize.prefWidth = arrowSize.maxWidth = 24;
    arrowSize.minHeight = arrowSize.prefHeight = arrowSize.maxHeight = 24;
    dropdown->arrowButton.setLayoutParams(arrowSize);
    for (float scale : {1.5f, 1.0f}) {
        root()->setScale(scale, true);
        settle();
        EXPECT_GT(count->getRect().height, 0) << scale;
        EXPECT_GT(dropdown->getRect().width, 0) << scale;
        // Every field shows its number: the int, the float, the pair's two,
        // the slider's and the dropdown's.
        if (hasFonts) {
            EXPECT_GE(glyphRuns(), 6u) << scale;
        }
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

    // Press the dropdown's arrow and drag: the popup slider and the field
    // move together.
    const jx::Rect arrow = dropdown->arrowButton.getRectInRoot();
    ASSERT_GT(arrow.width, 0);
    const WidgetPoint a{arrow.x + arrow.width / 2, arrow.y + arrow.height / 2};
    const double before = dropdown->getValueDouble();
    press(a.x, a.y);
    QVSliderPopup* popup = dropdown->livePopup();
    ASSERT_NE(popup, nullptr);
    settle();
    move(a.x + 40, a.y);
    move(a.x + 80, a.y);
    EXPECT_NE(popup->slider.getValueDouble(), before);
    EXPECT_EQ(dropdown->getValueDouble(), popup->slider.getValueDouble());
    release(a.x + 80, a.y);
}

} // namespace
} // namespace qv::test
