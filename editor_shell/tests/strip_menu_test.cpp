// Strip menus shown over a real widget tree with fonts: the word's choice
// menu, the layer each menu opens in and its animation, submenus during
// that animation, the closing animation, the popup host, the anchor press
// that closes an open menu, and an open path whose submenu never opens.
#include <gtest/gtest.h>

#include <string>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "base/animation_manager.h"
#include "editor_shell/status_strip.h"
#include "presets/strip_menu.h"
#include "ui/core/item_flags.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_listener.h"
#include "ui/menus/tests/menu_fixture.h"

namespace qv::test {
namespace {

// Opens strip menus by a press on the word, through openChoices or by building a StripMenu
// directly, then inspects the widget tree and its animations. A top-level menu sits in a MenuLayer
// under the root; the layer carries the opening animation, the menu the closing one, and submenus
// join the same layer. Tests that look at animations install a local AnimationManager whose clock
// they hold still or step by hand. Where a menu should go at once, it is closed inside an
// InstantAnimationScope.
const char* const kLabels[] = {"1x", "2x", "4x"};

class StripMenuTest : public MenuTest {
protected:
    // A skip in the base SetUp returns only from that function, hence the check before the widgets
    // are used. The parameter is set to 2 before the text is updated, so each test starts with OS
    // 4x and index 2 as the current choice.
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

TEST_F(StripMenuTest, TheLayerOpensWithTheStripEaseOut) {
    // The clock stays at 0, so the opening animation is still at its start when its values are
    // read.
    double animationClock = 0;
    AnimationManager manager{&animationClock};
    setCurrentAnimationManager(&manager);
    press(140, 119);
    layout();
    QVMenuWindow* menu = topMenu();
    ASSERT_NE(menu, nullptr);
    auto* layer = jx::typedObjectCast<MenuLayer>(menu->parent);
    ASSERT_NE(layer, nullptr) << "a top-level strip menu opens inside a layer";
    EXPECT_EQ(WidgetAnimations::findAnimation(menu, WidgetAnimationOpacity::staticTypeId()), nullptr)
        << "the layer animates, not the menu";
    WidgetAnimationObject* fade =
        WidgetAnimations::findAnimation(layer, WidgetAnimationOpacity::staticTypeId());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->curve(), &stripEaseOut);
    auto* rise = static_cast<WidgetAnimationRenderTransform*>(
        WidgetAnimations::findAnimation(layer, WidgetAnimationRenderTransform::staticTypeId()));
    ASSERT_NE(rise, nullptr);
    const jx::Rect m = menu->getRect(), l = layer->getRect();
    EXPECT_FLOAT_EQ(rise->from.scale, 0.97f);
    EXPECT_FLOAT_EQ(rise->from.translateY, 12.0f * menu->scale);
    EXPECT_FLOAT_EQ(rise->to.scale, 1.0f);
    // The origin is the menu's bottom centre as a fraction of the layer, since the layer is what
    // gets transformed. In a layer of 800 by 600, a menu at x 100, y 200 with size 200 by 100
    // would give 0.25 and 0.5.
    EXPECT_FLOAT_EQ(rise->to.originX, (float(m.x) + float(m.width) / 2) / float(l.width));
    EXPECT_FLOAT_EQ(rise->to.originY, (float(m.y) + float(m.height)) / float(l.height));
    EXPECT_DOUBLE_EQ(layer->animatingUntil, ctx().clock + StripMenu::kOpenSeconds);
    // The animations end and the menu closes while the local manager is still installed; the
    // current manager must be reset before this one goes out of scope.
    WidgetAnimations::finishAnimationsOf(layer);
    {
        InstantAnimationScope instant;
        menu->close();
    }
    setCurrentAnimationManager(nullptr);
}

TEST_F(StripMenuTest, EachMenuGetsItsOwnLayerThatGoesWithIt) {
    auto* other = place<StripChoiceButton>(panel, {400, 100, 90, 38});
    other->runtime = &runtime;
    other->parameter = 42;
    other->labels = kLabels;
    other->labelCount = 3;
    other->updateText();
    QVMenuWindow* first = word->openChoices();
    ASSERT_NE(first, nullptr);
    auto* firstLayer = jx::typedObjectCast<MenuLayer>(first->parent);
    ASSERT_NE(firstLayer, nullptr);
    EXPECT_EQ(firstLayer->parent, root());
    EXPECT_EQ(firstLayer->getRect(), (jx::Rect{0, 0, 800, 600})) << "over the whole root";
    // Safe pointers turn false when their widget is destroyed, so the layer and the menu can be
    // checked after the close without touching freed memory.
    WidgetSafePtrT<QVWidget> firstWatch(firstLayer);
    WidgetSafePtrT<QVWidget> firstMenu(first);
    {
        InstantAnimationScope instant;
        first->close();
    }
    WidgetAnimations::processDeferredDeletes();
    EXPECT_FALSE(firstMenu);
    EXPECT_FALSE(firstWatch) << "the layer goes with its last menu";

    QVMenuWindow* second = other->openChoices();
    ASSERT_NE(second, nullptr);
    auto* secondLayer = jx::typedObjectCast<MenuLayer>(second->parent);
    ASSERT_NE(secondLayer, nullptr);
    WidgetSafePtrT<QVWidget> secondWatch(secondLayer);
    int layers = 0;
    for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
        if (jx::typedObjectCast<MenuLayer>(w)) ++layers;
    EXPECT_EQ(layers, 1);
    {
        InstantAnimationScope instant;
        second->close();
    }
    WidgetAnimations::processDeferredDeletes();
    EXPECT_FALSE(secondWatch);
}

TEST_F(StripMenuTest, TheLayerPassesThePointerToItsMenusAndBelow) {
    QVMenuWindow* menu = word->openChoices();
    ASSERT_NE(menu, nullptr);
    layout();
    ASSERT_NE(jx::typedObjectCast<MenuLayer>(menu->parent), nullptr);
    // The layer covers this widget too, as it spans the root; getting below at its centre, 650,
    // 450, proves that the layer itself takes no hit.
    auto* below = place<QVWidget>(panel, {600, 400, 100, 100});
    EXPECT_EQ(root()->getWidgetAt(650, 450, true, nullptr), below) << "beside the menu the editor is hit";
    const WidgetPoint row = rowCentre(menu, 1);
    QVWidget* hit = root()->getWidgetAt(row.x, row.y, true, nullptr);
    EXPECT_TRUE(hit == menu || QVWidget::isAncestorOf(menu, hit)) << "the menu's rows are hit";
    // Row 1 differs from the starting choice of row 2, so the text changes from OS 4x to OS 2x
    // only if the click reached the menu.
    clickAt(row);
    layout();
    EXPECT_EQ(std::string(word->getText().data()), "OS 2x") << "the clicked row is chosen";
}

TEST_F(StripMenuTest, ASubmenuDuringTheLayersOpeningNeitherAnimatesNorGlides) {
    double animationClock = 0;
    AnimationManager manager{&animationClock};
    setCurrentAnimationManager(&manager);
    MenuItemSource items;
    fillFileItems(items);
    auto* menu = new StripMenu(word, QVID("m"), &stripMenuOptions(), 1);
    MenuShowRequest request;
    request.source = &items;
    request.root = items.rootIndex();
    ASSERT_TRUE(menu->showMenu(request));
    layout();
    auto* layer = jx::typedObjectCast<MenuLayer>(menu->parent);
    ASSERT_NE(layer, nullptr);
    menu->setCurrentRow(2, true);
    menu->openSubmenuOfCurrent(false);
    QVMenuWindow* sub = menu->getOpenSubmenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->parent, layer) << "a submenu joins its menu's layer";
    EXPECT_EQ(WidgetAnimations::findAnimation(sub, WidgetAnimationOpacity::staticTypeId()), nullptr);
    EXPECT_EQ(WidgetAnimations::findAnimation(sub, WidgetAnimationRenderTransform::staticTypeId()), nullptr);
    // Asks for the rectangle anew while the layer is still in its opening period; a glide would
    // show as a rect animation on the submenu.
    sub->updateRect(true);
    EXPECT_EQ(WidgetAnimations::findAnimation(sub, WidgetAnimationRect::staticTypeId()), nullptr)
        << "no animated move while the layer opens";

    // Once the opening is over, a submenu animates itself.
    {
        InstantAnimationScope instant;
        sub->close();
    }
    WidgetAnimations::processDeferredDeletes();
    WidgetAnimations::finishAnimationsOf(layer);
    // The layer's animatingUntil is counted on ctx().clock, not on animationClock, so this clock
    // is moved on as well as the animations finished.
    ctx().clock += 1.0;
    menu->openSubmenuOfCurrent(false);
    sub = menu->getOpenSubmenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->parent, layer);
    EXPECT_NE(WidgetAnimations::findAnimation(sub, WidgetAnimationOpacity::staticTypeId()), nullptr);
    WidgetAnimations::finishAnimationsOf(sub);
    {
        InstantAnimationScope instant;
        menu->close();
    }
    WidgetAnimations::processDeferredDeletes();
    setCurrentAnimationManager(nullptr);
}

TEST_F(StripMenuTest, TheClosingAnimationFadesAndFallsBeforeTheMenuGoes) {
    double animationClock = 0;
    AnimationManager manager{&animationClock};
    setCurrentAnimationManager(&manager);
    // The word is given the address of these local options, so the shared ones are put back before
    // the test returns.
    StripMenuOptions closing;
    closing.animateClose = 1;
    word->options = &closing;
    QVMenuWindow* menu = word->openChoices();
    ASSERT_NE(menu, nullptr);
    auto* layer = jx::typedObjectCast<MenuLayer>(menu->parent);
    ASSERT_NE(layer, nullptr);
    WidgetAnimations::finishAnimationsOf(layer);
    WidgetSafePtrT<QVWidget> alive(menu), layerAlive(layer);
    menu->close();
    ASSERT_TRUE(alive) << "the menu stays for its closing animation";
    auto* fade = static_cast<WidgetAnimationOpacity*>(
        WidgetAnimations::findAnimation(menu, WidgetAnimationOpacity::staticTypeId()));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->curve(), &stripEaseOut);
    EXPECT_FLOAT_EQ(fade->to, 0.001f);
    auto* fall = static_cast<WidgetAnimationRenderTransform*>(
        WidgetAnimations::findAnimation(menu, WidgetAnimationRenderTransform::staticTypeId()));
    ASSERT_NE(fall, nullptr);
    EXPECT_FLOAT_EQ(fall->from.scale, 1.0f);
    EXPECT_FLOAT_EQ(fall->to.scale, 0.98f);
    // The fall covers 0.6 of the opening's rise, 12 * 0.6 = 7.2 units at scale 1. The origin is
    // now relative to the menu itself, so 0.5 and 1 are its bottom centre.
    EXPECT_FLOAT_EQ(fall->to.translateY, 12.0f * 0.6f * menu->scale);
    EXPECT_FLOAT_EQ(fall->to.originX, 0.5f);
    EXPECT_FLOAT_EQ(fall->to.originY, 1.0f);
    // Four quarter steps cover the closing time; up to eight are allowed, and the loop ends as
    // soon as the menu is destroyed.
    for (int i = 0; i < 8 && alive; ++i) {
        animationClock += StripMenu::kCloseSeconds / 4;
        manager.update();
        WidgetAnimations::processDeferredDeletes();
    }
    EXPECT_FALSE(alive) << "gone when the animation ends";
    EXPECT_FALSE(layerAlive);
    word->options = &stripMenuOptions();
    setCurrentAnimationManager(nullptr);
}

TEST_F(StripMenuTest, ThePopupHostBoundsTheWordsMenu) {
    // Without a popup host the placement has no limit widget. This menu is closed first so that
    // the next one is opened afresh with the host set.
    QVMenuWindow* plain = word->openChoices();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getPlacement().limit.get(), nullptr);
    {
        InstantAnimationScope instant;
        plain->close();
    }
    WidgetAnimations::processDeferredDeletes();
    auto* host = place<QVWidget>(panel, {50, 20, 500, 400});
    word->popupHost = host;
    QVMenuWindow* menu = word->openChoices();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getPlacement().limit.get(), host);
    const jx::Rect m = menu->getRectInRoot(), h = host->getRectInRoot();
    EXPECT_GE(m.x, h.x);
    EXPECT_GE(m.y, h.y);
    EXPECT_LE(m.x + m.width, h.x + h.width);
    EXPECT_LE(m.y + m.height, h.y + h.height);
}

TEST_F(StripMenuTest, ADragFromTheWordContinuesInsideTheMenu) {
    press(140, 119);
    layout();
    QVMenuWindow* menu = topMenu();
    ASSERT_NE(menu, nullptr);
    const WidgetPoint row = rowCentre(menu, 0);
    // The press gives the word the capture. If the word kept it, the moves would go on to the word
    // and the menu could not follow the drag.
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
        // The second press lands on the word while its menu is open. It must serve only to close:
        // if it also counted as a fresh press, one menu would be left.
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
    // Row 1, then row 0 of its submenu; row 1 is a plain choice without one. The path is set
    // before showMenu because the show's own layout pass already advances it.
    menu->setOpenPath({1, 0});
    ASSERT_TRUE(menu->showMenu(request));
    // Layout passes (the show's own among them) until the path gives up.
    for (int i = 0; i < 100 && !menu->openPathDone; ++i) menu->advanceOpenPath();
    EXPECT_TRUE(menu->openPathDone);
    // The counter passes the limit by one on the attempt that gives up. The bound of 100 above
    // keeps the loop finite if that never happens.
    EXPECT_EQ(menu->openTries, StripMenu::kMaxOpenTries + 1);
    EXPECT_EQ(currentRow(menu), 1);
    const int32_t tries = menu->openTries;
    menu->advanceOpenPath();
    EXPECT_EQ(menu->openTries, tries) << "the path is consumed once";
}

} // namespace
} // namespace qv::test
