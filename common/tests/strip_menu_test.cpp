// Strip menus shown over a real widget tree with fonts: the word's choice
// menu, the anchor press that closes an open menu, and an open path whose
// submenu never opens.
#include <gtest/gtest.h>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "base/animation_manager.h"
#include "common/status_strip.h"
#include "qva/presets/strip_menu.h"
#include "ui/core/item_flags.h"
#include "ui/core/widget_animation.h"
#include "ui/widgets/menus/tests/menu_fixture.h"

namespace qv::test {
namespace {

const char* const kLabels[] = {"1x", "2x", "4x"};

class StripMenuTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(runtime.initialize(ostrel::pluginEntryPoints()));
        word = place<StripChoiceButton>(panel, {100, 100, 90, 38});
        word->runtime = &runtime;
        word->parameter = 42;
        word->prefix = jx::ImmutableString("OS ");
        word->labels = kLabels;
        word->labelCount = 3;
        runtime.setParameterFromHost(42, 2.0f);
        word->updateText();
    }
    qva::PluginRuntime runtime;
    StripChoiceButton* word = nullptr;
};

TEST_F(StripMenuTest, TheWordsMenuChecksAndPreselectsTheChoice) {
    press(140, 119);
    layout();
    auto* menu = dynamic_cast<StripMenu*>(topMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->id, QVID("strip-word-menu"));
    EXPECT_EQ(menu->getRowCount(), 3);
    EXPECT_EQ(currentRow(menu), 2);
    EXPECT_TRUE(word->choiceItems.getItemFlags(word->choiceItems.childAt(2, word->choiceItems.rootIndex())) &
                kItemChecked);
    EXPECT_EQ(menu->submenuDistance, 5);
}

TEST_F(StripMenuTest, TheMenuOpensWithTheStripEaseOut) {
    double animationClock = 0;
    AnimationManager manager{&animationClock};
    setCurrentAnimationManager(&manager);
    press(140, 119);
    layout();
    QVMenuWindow* menu = topMenu();
    ASSERT_NE(menu, nullptr);
    WidgetAnimationObject* fade =
        WidgetAnimations::findAnimation(menu, WidgetAnimationOpacity::staticTypeId());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->curve(), &stripEaseOut);
    auto* rise = static_cast<WidgetAnimationRenderTransform*>(
        WidgetAnimations::findAnimation(menu, WidgetAnimationRenderTransform::staticTypeId()));
    ASSERT_NE(rise, nullptr);
    EXPECT_FLOAT_EQ(rise->from.scale, 0.97f);
    EXPECT_FLOAT_EQ(rise->from.translateY, 12.0f * menu->scale);
    EXPECT_FLOAT_EQ(rise->to.scale, 1.0f);
    EXPECT_FLOAT_EQ(rise->to.originY, 1.0f);
    WidgetAnimations::finishAnimationsOf(menu);
    {
        InstantAnimationScope instant;
        menu->close();
    }
    setCurrentAnimationManager(nullptr);
}

TEST_F(StripMenuTest, ADragFromTheWordContinuesInsideTheMenu) {
    press(140, 119);
    layout();
    QVMenuWindow* menu = topMenu();
    ASSERT_NE(menu, nullptr);
    const WidgetPoint row = rowCentre(menu, 0);
    EXPECT_EQ(QVWidget::getCapturedWidget(), word);
    move(row.x, row.y);
    EXPECT_NE(QVWidget::getCapturedWidget(), word) << "the word lets go of the pointer";
}

TEST_F(StripMenuTest, PressingTheAnchorAgainClosesWithoutReopening) {
    press(140, 119);
    release(140, 119);
    layout();
    ASSERT_NE(topMenu(), nullptr);
    EXPECT_EQ(menuCount(), 1);
    {
        InstantAnimationScope instant;
        ctx().clock += 10;
        press(140, 119);
        release(140, 119);
        layout();
        WidgetAnimations::processDeferredDeletes();
    }
    EXPECT_EQ(menuCount(), 0) << "closed, not opened again";
}

TEST_F(StripMenuTest, AnOpenPathWhoseSubmenuNeverOpensGivesUp) {
    word->fillChoices();
    auto* menu = new StripMenu(word, QVID("m"), &stripMenuOptions(), 1);
    MenuShowRequest request;
    request.source = &word->choiceItems;
    request.root = word->choiceItems.rootIndex();
    menu->setOpenPath({1, 0});
    ASSERT_TRUE(menu->showMenu(request));
    // Layout passes (the show's own among them) until the path gives up.
    for (int i = 0; i < 100 && !menu->openPathDone; ++i) menu->advanceOpenPath();
    EXPECT_TRUE(menu->openPathDone);
    EXPECT_EQ(menu->openTries, StripMenu::kMaxOpenTries + 1);
    EXPECT_EQ(currentRow(menu), 1);
    const int32_t tries = menu->openTries;
    menu->advanceOpenPath();
    EXPECT_EQ(menu->openTries, tries) << "the path is consumed once";
}

} // namespace
} // namespace qv::test
