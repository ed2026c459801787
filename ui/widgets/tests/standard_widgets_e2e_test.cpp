// Tooltips, a popup and a spin box end to end: a panel read from resource
// text, laid out and painted (without a style sheet and with the CSS
// engine), then driven through the input core and the manual clock.
#include <gtest/gtest.h>

#include "render/draw_list.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"
#include "ui/text/label.h"
#include "ui/widgets/context_managers.h"
#include "ui/widgets/spin_box.h"
#include "ui/widgets/windows/message_dialog.h"
#include "ui/widgets/windows/popup_window.h"
#include "ui/widgets/windows/tooltip.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

constexpr const char* kPanel = "QVBoxLayout\n"
                               "\tQVButton\n\t\tid open\n\t\ttext Open\n\t\ttooltip Opens the file\n"
                               "\t\tlp\n\t\t\twidth 120\n\t\t\theight 30\n"
                               "\tQVButton\n\t\tid save\n\t\ttext Save\n\t\ttooltip Saves the file\n"
                               "\t\tlp\n\t\t\twidth 120\n\t\t\theight 30\n"
                               "\tQVSpinBox\n\t\tid amount\n\t\tlimits\n\t\t\tmin 0\n\t\t\tmax 100\n"
                               "\t\tstep 5\n\t\tvalue 7\n\t\tlp\n\t\t\twidth 140\n\t\t\theight 30\n";

// The spin box's arrows get their size from the sheet on the styled path.
constexpr const char* kSheet = "QVSpinBox QVButton { padding: 15px 10px }";

class StandardWidgetsEndToEndTest : public StandardWidgetsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        vm.platformWindowOption = false;
        tooltips.attach(&ctx());
        registerTextWidgetClasses(processWidgetFactories());
        if (GetParam()) {
            panel->flags2 |= QVWidget::kOwnStyleContext;
            holder.ensureOwnContext(*panel);
            ASSERT_TRUE(
                css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context), kSheet, 1));
        }
        box = jx::typedObjectCast<QVBoxLayout>(load(kPanel));
        ASSERT_NE(box, nullptr);
        box->setRect({0, 0, 800, 40});
        open = find<QVButton>("open");
        save = find<QVButton>("save");
        spin = find<QVSpinBox>("amount");
        ASSERT_TRUE(open && save && spin);
        if (!GetParam())
            for (QVButton* b : {&spin->decButton, &spin->incButton})
                b->setLayoutParams({20, 20, 20, 30, 30, 30});
        settle();
    }
    void TearDown() override {
        tooltips.detach();
        if (GetParam()) holder.detach(*panel);
    }
    void settle() {
        if (GetParam()) panel->resolveStyle();
        root()->layoutWindowTree();
        DrawList list;
        PaintProps props;
        root()->paintRoot(list, props);
    }
    template <class T> T* find(const char* id) { return jx::typedObjectCast<T>(box->getWidget(QVID(id))); }
    static WidgetPoint centre(const QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    void typeText(const char* text) {
        for (const char* p = text; *p; ++p) {
            core.postChar(main, *p, 0, 0);
            core.drainInputQueue();
        }
    }

    TooltipManager tooltips{&queue};
    css::StyleContextHolder holder;
    QVBoxLayout* box = nullptr;
    QVButton* open = nullptr;
    QVButton* save = nullptr;
    QVSpinBox* spin = nullptr;
};

TEST_P(StandardWidgetsEndToEndTest, TooltipsOpenSwitchAndCloseOnAPress) {
    const WidgetPoint p = centre(open);
    runUntil(0.0);
    move(p.x, p.y);
    runUntil(0.99);
    EXPECT_EQ(tooltips.currentTooltip(), nullptr);
    runUntil(1.0);
    QVTooltip* tip = tooltips.currentTooltip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getTarget(), open);
    EXPECT_EQ(root()->lastChild(), tip);
    EXPECT_EQ(tip->getRect().x, p.x + 20);
    EXPECT_EQ(tip->getRect().y, p.y + 25);
    EXPECT_EQ(tip->getText().sv(), "Opens the file");
    settle();
    const WidgetPoint q = centre(save);
    runUntil(1.5);
    move(q.x, q.y);
    runUntil(1.51);
    ASSERT_NE(tooltips.currentTooltip(), nullptr);
    EXPECT_EQ(tooltips.currentTooltip()->getTarget(), save);
    EXPECT_EQ(tooltips.currentTooltip()->getText().sv(), "Saves the file");
    press(q.x, q.y);
    EXPECT_EQ(tooltips.currentTooltip(), nullptr);
    release(q.x, q.y);
}

TEST_P(StandardWidgetsEndToEndTest, APopupBelowTheButtonClosesOnAPressOutside) {
    auto* popup = new QVPopupWindow(open, 0);
    popup->setLayoutParams({10, 60, 1000, 10, 80, 1000});
    ASSERT_TRUE(popup->show(PopupPlacement::initUnplaced(PopupPlacement::kBelow)));
    WidgetSafePtrT<QVWidget> alive(popup);
    settle();
    const jx::Rect b = open->getRectInRoot(), r = popup->getRectInRoot();
    EXPECT_GE(r.width, b.width);
    EXPECT_EQ(r.y, b.y + b.height);
    click(600, 400);
    EXPECT_FALSE(alive) << "a press outside closes it";
}

TEST_P(StandardWidgetsEndToEndTest, TheSpinBoxStepsByItsButtonAndTakesTypedNumbers) {
    EXPECT_EQ(spin->getValue(), 7);
    ASSERT_GT(spin->incButton.getRect().width, 0);
    const WidgetPoint inc = centre(&spin->incButton);
    click(inc.x, inc.y);
    EXPECT_EQ(spin->getValue(), 10);
    const WidgetPoint field = centre(&spin->field);
    click(field.x, field.y);
    ASSERT_EQ(QVWidget::getFocusedWidget(), &spin->field);
    typeText("500");
    EXPECT_EQ(spin->getValue(), 100);
    key(key::kEnter, true), key(key::kEnter, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), spin);
    EXPECT_EQ(spin->field.getText().sv(), "100");
}

TEST_P(StandardWidgetsEndToEndTest, ASaveQuestionAnswersSaveOnEnter) {
    std::vector<QVID> answers;
    MessageDialog question(MessageDialog::kSaveDontSaveCancel, QVID());
    question.title = jx::ImmutableString("Unsaved preset");
    question.message = jx::ImmutableString("Save the changes?");
    question.callback = [&answers](QVID id, QVMessageDialog*) { answers.push_back(id); };
    question.showForWidget(panel);
    auto* dialog = jx::typedObjectCast<QVMessageDialog>(root()->lastChild());
    ASSERT_NE(dialog, nullptr);
    WidgetSafePtrT<QVWidget> alive(dialog);
    settle();
    std::vector<std::string> texts;
    for (QVWidget* b = dialog->buttonLayout()->firstChild(); b; b = b->nextSibling())
        texts.emplace_back(b->getText().sv());
    EXPECT_EQ(texts, (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
    const jx::Rect r = dialog->getRectInRoot();
    EXPECT_NEAR(r.x + r.width / 2, 400, 1) << "centred over the root";
    key(key::kEnter, true), key(key::kEnter, false);
    EXPECT_EQ(answers, (std::vector<QVID>{QVID(MessageDialog::kSaveId)}));
    EXPECT_EQ(panel->countFrom(kEventClick, dialog), 1);
    bool carried = false;
    for (const auto& e : panel->events)
        if (e.type == kEventClick && e.target == dialog)
            carried = e.refId == QVID(MessageDialog::kSaveId).value;
    EXPECT_TRUE(carried);
    EXPECT_FALSE(alive);
}

INSTANTIATE_TEST_SUITE_P(NoStyleAndCss, StandardWidgetsEndToEndTest, ::testing::Values(false, true));

} // namespace
} // namespace qv::test
