// The Debug Info window: Ctrl+Shift+I opens one per root, centred at
// 800 x 500 design pixels; its header toggles; its own style context with
// the debug sheet only; a closed window's pages go with it.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/developer_overlays.h"
#include "devtools/debug_window/debug_style_sheet.h"
#include "devtools/debug_window/developer_tools.h"
#include "devtools/debug_window/tests/debug_window_support.h"
#include "devtools/inspector/box_model_view.h"
#include "devtools/inspector/widget_tree_page.h"
#include "devtools/pages/texture_view.h"
#include "devtools/pages/textures_page.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/css/style_inspector.h"
#include "ui/css/style_loading.h"
#include "ui/css/style_sheet.h"
#include "ui/lists/list_view.h"
#include "ui/widgets/button.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/windows/css_root_widget.h"

namespace qv::test {
namespace {

// The tabs in their strip order after the two toggles, with the class of
// each page.
struct ExpectedTab {
    // Compared with the text of the tab's button, while the field below is compared with what the
    // page's getClassName answers.
    const char* title;
    const char* page;
};
// clang-format off
constexpr ExpectedTab kExpectedTabs[] = {
    {"Widget Tree", "PageWidgetTree"},
    {"Log", "PageDebugLog"},
    {"Events", "PageEventViewer"},
    {"Config", "PageConfig"},
    {"Keyboard", "PageKeyInput"},
    {"Multi-Touch", "PageMultiTouch"},
    {"Mouse Cursors", "PageCursors"},
    {"Dialogs", "PageDialogs"},
    {"Viewports", "PageViewports"},
    {"Textures", "PageTextures"},
    {"Fonts", "PageFontList"},
};
// clang-format on

TEST_F(DebugWindowTest, CtrlShiftIOpensOneCentredWindowAndASecondPressChangesNothing) {
    QVDebugWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parent, root());
    EXPECT_EQ(root()->lastChild(), window);
    // The window is centred, so an 800 x 500 rectangle at {0, 50} means a root of 800 x 600: (800
    // - 800) / 2 = 0 and (600 - 500) / 2 = 50.
    EXPECT_EQ(window->getRect(), (jx::Rect{0, 50, 800, 500}));
    // A rectangle that differs from the opening one in all four values, so a second press that
    // placed the window again would show in the last check.
    window->setRect({10, 20, 300, 200});
    EXPECT_TRUE(offer(keyDownI(3))) << "the second press is consumed";
    EXPECT_EQ(debugWindowsIn(root()), 1);
    EXPECT_EQ(window->getRect(), (jx::Rect{10, 20, 300, 200})) << "neither moved nor resized";
}

TEST_F(DebugWindowTest, ARootSmallerThanTheWindowGivesItsOwnSizeAtItsOrigin) {
    // The root shrinks before the key press because the window takes its size when it opens. Both
    // sides are below 800 x 500, so both are cut: 500 instead of 800 and 300 instead of 500, which
    // leaves nothing to centre.
    root()->setRect({0, 0, 500, 300});
    QVDebugWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getRect(), (jx::Rect{0, 0, 500, 300}));
}

TEST_F(DebugWindowTest, TheKeyThroughTheCoreOpensTheWindow) {
    // Unlike offer(), which emits on the hook directly, this sends the press through the fixture's
    // input path, so it also covers the hook being reached from there.
    key(kKeyI, true, 3);
    EXPECT_EQ(debugWindowsIn(root()), 1);
    // The count was taken before this release, so it is the press that opens the window.
    key(kKeyI, false, 3);
}

TEST_F(DebugWindowTest, OtherKeysOpenNothingAndStayUnconsumed) {
    struct Case {
        const char* name;
        WidgetEvent event;
    };
    WidgetEvent upperCase = keyDownI(3);
    // Key code and modifiers stay those of the real shortcut; the filled character field alone
    // must make the hook refuse the event.
    upperCase.character = 'I';
    // The names spell out the modifier bits: 1 is Ctrl, 2 Shift, 4 Alt and 8 Win. The shortcut
    // wants exactly 1 + 2 = 3, so a missing bit (1 or 2) is refused just like an extra one (7 = 3
    // + 4, 11 = 3 + 8).
    const Case cases[] = {
        {"Ctrl+Shift+Alt+I", keyDownI(7)},  {"Ctrl+I", keyDownI(1)},
        {"Shift+I", keyDownI(2)},           {"Ctrl+Shift+Win+I", keyDownI(11)},
        {"auto-repeat", keyDownI(3, true)}, {"character I", upperCase},
    };
    for (const Case& k : cases) {
        EXPECT_FALSE(offer(k.event)) << k.name;
        EXPECT_EQ(debugWindowsIn(root()), 0) << k.name;
    }
    // The flag goes in as true, so this line shows just that the hook does not clear it. The
    // window count below is what proves that the hook left the event alone.
    EXPECT_TRUE(offer(keyDownI(3), true)) << "an event handled before stays handled";
    EXPECT_EQ(debugWindowsIn(root()), 0) << "and opens nothing";
}

TEST_F(DebugWindowTest, WithoutAnActiveRootTheKeyIsConsumedAndNothingOpens) {
    // The fixture's root still exists and can be counted; it is merely no longer the active one,
    // so the hook has no place to open a window.
    vm.setActiveViewport(ViewportManager::kNone);
    EXPECT_TRUE(offer(keyDownI(3)));
    EXPECT_EQ(debugWindowsIn(root()), 0);
}

TEST_F(DebugWindowTest, AWindowDockedAwayFromTheRootIsNotFound) {
    QVDebugWindow* first = openWindow();
    ASSERT_NE(first, nullptr);
    // Taken out of the root before it goes into the panel, so that the widget has one parent at a
    // time.
    root()->removeChild(first, 0);
    panel->insertChild(first, 0, nullptr, 0);
    // The first window is still alive, but under the panel. The hook does not find it there and
    // opens another one in the root.
    EXPECT_TRUE(offer(keyDownI(3)));
    EXPECT_EQ(debugWindowsIn(root()), 1) << "a second window opens";
    EXPECT_EQ(debugWindowsIn(panel), 1);
    // The fixture's destructor deletes debug windows among the root's direct children and does not
    // look inside the panel, so this one is detached and deleted by hand.
    panel->removeChild(first, 0);
    delete first;
}

TEST_F(DebugWindowTest, TheWindowsTypesTitleAndHeader) {
    QVDebugWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> chain;
    // The chain runs from the base type to the most derived one, and the comparison below fixes
    // its order as well as its members.
    for (const char* name : window->typeNameChain()) chain.emplace_back(name);
    EXPECT_EQ(chain, (std::vector<std::string>{"TypedObject", "QVWidget", "QVResourceWidget",
                                               "QVBaseActivatingWidget", "QVBaseWindow", "QVWindow",
                                               "QVDockWindow", "QVDebugWindow"}));
    EXPECT_EQ(window->getText().sv(), "Debug Info");
    // The toggles and the tab buttons are siblings in this one strip, which is why the order can
    // be followed with nextSibling from the first child on.
    QVWidget* strip = &window->tabs.tabBar;
    QVWidget* first = strip->firstChild();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, QVID("inspect_arm"));
    EXPECT_TRUE(first->hasClass(QVID("inspect-btn")));
    ASSERT_NE(first->nextSibling(), nullptr);
    EXPECT_EQ(first->nextSibling()->id, QVID("stay_on_top"));
    EXPECT_TRUE(first->nextSibling()->hasClass(QVID("pin-btn")));
    EXPECT_EQ(first->getText().sv(), "");
    QVButton* tab = window->tabs.getTabButton(0);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(first->nextSibling()->nextSibling(), tab) << "the first tab follows the two toggles";
    ASSERT_EQ(window->tabs.getTabCount(), int32_t(std::size(kExpectedTabs)));
    for (size_t i = 0; i < std::size(kExpectedTabs); ++i) {
        const int32_t at = int32_t(i);
        QVButton* button = window->tabs.getTabButton(at);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->getText().sv(), kExpectedTabs[i].title);
        ASSERT_NE(window->tabs.getPage(at), nullptr) << i;
        EXPECT_STREQ(window->tabs.getPage(at)->getClassName(), kExpectedTabs[i].page);
        // getTabButton answers by index, so the sibling link is checked too: it ties the index
        // order to the order of the widgets in the strip.
        if (i > 0) {
            EXPECT_EQ(window->tabs.getTabButton(at - 1)->nextSibling(), button) << "in table order";
        }
    }
    EXPECT_EQ(window->tabs.getPage(0), window->widgetTreePage);
    // Page and window hold the same toggle, not two that need syncing; the next test relies on
    // this when disarming the page releases the window's toggle.
    EXPECT_EQ(window->widgetTreePage->inspectToggle, window->inspectToggle);
    EXPECT_TRUE(window->tabs.hasClass(QVID("large")));
    EXPECT_EQ(window->tabs.getTabOverflow(), QVTabContainer::kOverflowDropdown);
}

TEST_F(DebugWindowTest, TheTogglesSetTheSettingAndArmThePicker) {
    QVDebugWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    window->stayOnTopToggle->setValue(1);
    EXPECT_TRUE(window->hasSetting(QVBaseWindow::kStayOnTop));
    window->stayOnTopToggle->setValue(0);
    EXPECT_FALSE(window->hasSetting(QVBaseWindow::kStayOnTop));
    // Switching the toggle on has two effects: the Widget Tree page becomes the current one and
    // its picker is armed.
    window->inspectToggle->setValue(1);
    EXPECT_EQ(window->tabs.getCurrentPage(), window->widgetTreePage);
    EXPECT_TRUE(window->widgetTreePage->isInspectArmed());
    // The opposite direction: the page disarms itself and the toggle in the header has to follow.
    window->widgetTreePage->setInspectArmed(false);
    EXPECT_EQ(window->inspectToggle->getValue(), 0) << "disarming from the page releases the toggle";
}

TEST_F(DebugWindowTest, TheSheetParsesCleanlyOnceForEveryWindow) {
    css::StyleSheet* sheet = debugStyleSheet();
    ASSERT_NE(sheet, nullptr);
    // Each diagnostic becomes a failure of its own with its message, so one run lists every
    // problem in the sheet.
    for (const css::SheetDiagnostic& d : sheet->diagnostics) ADD_FAILURE() << d.message.sv();
    // Read after debugStyleSheet() has been called, since that call may itself parse. From here on
    // the count must stand still.
    const int parses = debugStyleSheetParseCount();
    QVDebugWindow* one = openWindow();
    // Built directly, because the shortcut does not open a second window while the root holds one.
    QVDebugWindow* two = new QVDebugWindow();
    panel->insertChild(two, 0, nullptr, 0);
    EXPECT_NE(one, nullptr);
    EXPECT_EQ(debugStyleSheet(), sheet);
    EXPECT_EQ(debugStyleSheetParseCount(), parses);
    // Its parent is the panel, which the fixture's clean-up does not search.
    delete two;
}

TEST_F(DebugWindowTest, TheShutdownHookReleasesTheSheetAndTheNextUseParsesAgain) {
    // Makes sure that a parsed sheet exists, so the release below has something to drop and the
    // count has a fixed start.
    ASSERT_NE(debugStyleSheet(), nullptr);
    const int parses = debugStyleSheetParseCount();
    installDeveloperTools();
    ASSERT_NE(developerOverlays().releaseStyleSheet, nullptr);
    developerOverlays().releaseStyleSheet();
    // Only checked for null: a new sheet may land at the old one's address, so comparing pointers
    // would prove nothing. The parse count below is the evidence.
    EXPECT_NE(debugStyleSheet(), nullptr);
    EXPECT_EQ(debugStyleSheetParseCount(), parses + 1);
}

TEST_F(DebugWindowTest, TheStartUpBatchesRegisterTheTextureView) {
    installDeveloperTools();
    // A registry of the test's own. The fixture has already registered the texture widgets in the
    // process-wide one, where finding the entry would say nothing about the start-up batches.
    WidgetFactoryRegistry registry;
    runStartupWidgetBatches(registry);
    const WidgetFactoryEntry* entry = registry.findFactory("TextureScrollContainer");
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->properties, nullptr) << "the scroll container's attributes";
    QVWidget* made = entry->create();
    // The entry is looked up by name, so the cast confirms that its create function really makes
    // this type.
    EXPECT_NE(jx::typedObjectCast<TextureScrollContainer>(made), nullptr);
    delete made;
}

// The tools' own batch makes every widget type that the pages' resource
// text names, the log view's included.
TEST_F(DebugWindowTest, TheToolsBatchRegistersTheBoxModelAndTheLogView) {
    // Starts out separate from the process-wide registry, so both names below must come from this
    // single batch.
    WidgetFactoryRegistry registry;
    registerDeveloperToolWidgets(registry);
    for (const char* name : {"CSSBoxModelView", "QVLogWidget"}) {
        const WidgetFactoryEntry* entry = registry.findFactory(name);
        ASSERT_NE(entry, nullptr) << name;
        std::unique_ptr<QVWidget> made(entry->create());
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->getClassName(), name);
    }
}

// The colour of a widget's computed style as the dump prints it.
std::string computedColor(QVWidget& w) {
    std::vector<css::StylePropertyRow> rows;
    css::dumpComputedStyleProperties(w, rows);
    for (const auto& r : rows)
        if (r.name == "color") return std::string(r.value.sv());
    // A text no colour can equal, so a widget without the row fails the comparison with a readable
    // message.
    return "<none>";
}
// The rules with an id in their selector that match the widget itself.
int idRulesOf(QVWidget& w) {
    std::vector<css::MatchedRuleRow> rows;
    css::dumpMatchedRules(w, rows);
    int n = 0;
    // Rows that come from an ancestor name it in inheritedFrom and are left out. Ids count from
    // 0x10000 upwards in the specificity, so a rule at 0xFFFF is not counted and one at 0x10000
    // is.
    for (const auto& r : rows) n += r.inheritedFrom.sv().empty() && r.specificity >= 0x10000;
    return n;
}

TEST_F(DebugWindowTest, ApplicationAndDebugRulesStayOnTheirSide) {
    auto* app = new QVCSSRootWidget();
    root()->insertChild(app, 0, nullptr, 0);
    app->setRect({0, 0, 800, 600});
    // The universal selector matches every widget in the application's style context, so it would
    // colour the label inside the window as well if the two contexts were not kept apart.
    ASSERT_TRUE(app->addStyleSheetText("* { color: #ff0000 }", 400));
    auto* appLabel = new QVLabel();
    // Both labels carry this same class, which the debug sheet colours. Only the place in the tree
    // differs, so a different colour must come from the style context.
    appLabel->setCssClass(jx::ImmutableString("css-inspect-prop"));
    app->insertChild(appLabel, 0, nullptr, 0);
    auto* window = new QVDebugWindow();
    // The window sits below the application's own CSS root, the place where the application's
    // rules would reach it by inheritance or matching.
    app->insertChild(window, 0, nullptr, 0);
    auto* debugLabel = new QVLabel();
    debugLabel->setCssClass(jx::ImmutableString("css-inspect-prop"));
    window->widgetTreePage->insertChild(debugLabel, 0, nullptr, 0);
    app->resolveStyle();
    appLabel->updateStylesNow();
    debugLabel->updateStylesNow();
    EXPECT_EQ(computedColor(*appLabel), "#ff0000") << "no debug rule reaches the application";
    EXPECT_EQ(computedColor(*debugLabel), "#5db0d7") << "no application rule reaches the window";
    delete app;
}

// The sheet's only id rules set the widget tree in monospace; the Textures
// table, whose list has the same id, keeps the window's text font.
TEST_F(DebugWindowTest, TheTreeRulesReachTheWidgetTreeAlone) {
    QVDebugWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    // Found by type rather than by index, so a new tab order does not break the test. The loop
    // ends at the first match or at the first index without a page.
    PageTextures* textures = nullptr;
    for (int32_t i = 0; !textures && window->tabs.getPage(i); ++i)
        textures = jx::typedObjectCast<PageTextures>(window->tabs.getPage(i));
    ASSERT_NE(textures, nullptr);
    ASSERT_NE(textures->list, nullptr);
    ASSERT_NE(window->widgetTreePage->treeList, nullptr);
    stylePass();
    // The first check keeps the second honest: if idRulesOf found nothing anywhere, the zero for
    // the Textures list would mean nothing.
    EXPECT_GE(idRulesOf(*window->widgetTreePage->treeList), 1);
    EXPECT_EQ(idRulesOf(*textures->list), 0);
}

// A rectangle of `w` in the coordinates of `ancestor`.
jx::Rect rectIn(QVWidget* w, QVWidget* ancestor) {
    // Converts the origin of the widget and takes its size as it is, so the result holds while
    // nothing between the two widgets scales.
    const WidgetPoint at = QVWidget::convertBetween(w, {0, 0}, ancestor);
    return {at.x, at.y, w->getRect().width, w->getRect().height};
}

bool inside(const jx::Rect& inner, const jx::Rect& outer) {
    // Touching edges count as inside: a rectangle is inside itself, but one that is a pixel wider
    // is not.
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The program's editor is 1400 x 449: lower than the window. The window
// takes the root's height, and its tabs stay below its own title bar, so
// the title and the close button show and every tab button is inside.
TEST_F(DebugWindowTest, InALowRootTheTitleBarAndEveryTabStayInView) {
    root()->setRect({0, 0, 1400, 449});
    QVDebugWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    stylePass();
    const jx::Rect wr = window->getRect();
    // Width fits and is centred, (1400 - 800) / 2 = 300. Height does not: 449 is less than 500, so
    // the window takes 449 and starts at 0.
    EXPECT_EQ(wr, (jx::Rect{300, 0, 800, 449}));
    const jx::Rect title = rectIn(&window->titleContainer, window);
    EXPECT_GT(title.height, 10) << "a title bar of the window's text";
    EXPECT_EQ(window->titleContainer.getVisibility(), QVWidget::kVisible);
    const jx::Rect tabs = rectIn(&window->tabs, window);
    // Both rectangles are in the window's coordinates, which makes their edges comparable although
    // they belong to different children.
    EXPECT_GE(tabs.y, title.y + title.height) << "the tabs begin below the title bar";
    EXPECT_TRUE(inside(tabs, {0, 0, wr.width, wr.height}))
        << tabs.x << "," << tabs.y << " " << tabs.width << "x" << tabs.height;
    const jx::Rect close = rectIn(&window->closeButton, window);
    EXPECT_GT(close.width, 0);
    EXPECT_TRUE(inside(close, title)) << "the close button sits in the title bar";
    const jx::Rect caption = rectIn(&window->title, window);
    EXPECT_GT(caption.width, 0);
    EXPECT_TRUE(inside(caption, title));
    // A tab button is wholly in the strip or wholly past it (then the
    // overflow menu lists it); none is cut by the window's edge.
    const jx::Rect strip = rectIn(&window->tabs.tabBar, window);
    int shown = 0;
    for (int32_t i = 0; i < window->tabs.getTabCount(); ++i) {
        QVButton* button = window->tabs.getTabButton(i);
        ASSERT_NE(button, nullptr);
        const jx::Rect b = rectIn(button, window);
        // Skips hidden and empty buttons and those that start at or past the strip's right edge.
        // With a strip from 0 to 700, a button at 700 is skipped, while one at 690 that is 60 wide
        // is checked and fails as cut.
        if (button->getVisibility() != QVWidget::kVisible || b.width <= 0 || b.x >= strip.x + strip.width)
            continue;
        ++shown;
        EXPECT_TRUE(inside(b, strip)) << button->getText().sv() << " is cut at " << b.x << "+" << b.width;
        EXPECT_TRUE(inside(b, {0, 0, wr.width, wr.height})) << button->getText().sv();
    }
    // Without this the loop could pass by skipping every button.
    EXPECT_GT(shown, 3);
}

template <class T> void collectOfType(QVWidget* w, std::vector<T*>& out) {
    // A match does not end the descent, so matching widgets nested in one another are all
    // collected, parents before their children.
    if (auto* t = jx::typedObjectCast<T>(w)) out.push_back(t);
    for (QVWidget* c = w->firstChild(); c; c = c->nextSibling()) collectOfType(c, out);
}

template <class T> T* firstOfType(QVWidget* w) {
    // Same order as collectOfType, parent first and then child by child, but it stops at the first
    // match.
    if (auto* t = jx::typedObjectCast<T>(w)) return t;
    for (QVWidget* c = w->firstChild(); c; c = c->nextSibling())
        if (T* found = firstOfType<T>(c)) return found;
    return nullptr;
}

// The window's sheet is its whole theme: a check box without a rule of
// its own would have no size and nothing to paint.
TEST_F(DebugWindowTest, TheConfigPagesCheckBoxesShowTheirBoxes) {
    QVDebugWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    // Index 3 is "Config" in kExpectedTabs, and the assertion below catches a changed order. The
    // page is made current before the style pass, so it is the shown page that gets measured.
    window->tabs.setCurrentIndex(3, true);
    ASSERT_STREQ(window->tabs.getCurrentPage()->getClassName(), "PageConfig");
    stylePass();
    QVCheckBox* box = firstOfType<QVCheckBox>(window->tabs.getCurrentPage());
    ASSERT_NE(box, nullptr);
    const jx::Rect mark = box->mark.getRect();
    EXPECT_GE(mark.width, 10);
    EXPECT_GE(mark.height, 10);
    const css::ComputedStyle* style = box->mark.getComputedStyle();
    ASSERT_NE(style, nullptr);
    // The top byte of the colour is its alpha: 0x00FFFFFF >> 24 is 0, fully transparent, and would
    // fail.
    EXPECT_NE(style->backgroundColor >> 24, 0u) << "the box is filled";
}

// Rows whose widget has children show their expander, so the tree opens
// by a click before anything was picked.
TEST_F(DebugWindowTest, WidgetTreeRowsWithChildrenShowTheirExpanders) {
    // Hides the fixture's member of the same name within this test. The label added to it makes it
    // a widget with a child, so its row needs an expander.
    auto* panel = new QVWidget();
    panel->setRect({0, 0, 200, 100});
    panel->addChild(new QVLabel(), 0, nullptr, 0);
    root()->addChild(panel, 0, nullptr, 0);
    QVDebugWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    stylePass();
    stylePass();
    QVListView* tree = window->widgetTreePage->treeList;
    ASSERT_NE(tree, nullptr);
    ItemSource* source = tree->source();
    ASSERT_NE(source, nullptr);
    std::vector<QVSubtreeLayout*> rows;
    collectOfType(tree, rows);
    EXPECT_GE(rows.size(), 2u) << "the root and the panel";
    int withChildren = 0;
    for (QVSubtreeLayout* row : rows) {
        // Leaf rows are passed over; the test makes no claim about their expanders.
        if (!source->hasChildren(row->item)) continue;
        ++withChildren;
        const QVToggleButton& expander = row->firstCell.expandButton;
        EXPECT_EQ(expander.getVisibility(), QVWidget::kVisible);
        EXPECT_GE(expander.getRect().width, 8) << "row " << withChildren;
        EXPECT_GE(expander.getRect().height, 8) << "row " << withChildren;
    }
    // Guards against a tree of leaf rows alone, for which the loop would have checked nothing.
    EXPECT_GE(withChildren, 1);
    delete panel;
}

TEST_F(DebugWindowTest, AClosedWindowFreesItsPagesAndTheNextIsFresh) {
    QVDebugWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    // Both toggles are switched on so that any state outliving this window would show up in the
    // next one.
    window->inspectToggle->setValue(1);
    window->stayOnTopToggle->setValue(1);
    // These pointers turn null when their widget is destroyed, so they can be read after the
    // delete, where plain pointers would dangle.
    std::vector<WidgetSafePtrT<QVWidget>> pages;
    for (int32_t i = 0; i < window->tabs.getTabCount(); ++i) pages.emplace_back(window->tabs.getPage(i));
    ASSERT_EQ(pages.size(), std::size(kExpectedTabs));
    delete window;
    for (const auto& page : pages) EXPECT_EQ(page.get(), nullptr) << "every page goes with the window";
    // The root no longer holds a debug window, so the same key press builds a new one instead of
    // keeping the old.
    QVDebugWindow* fresh = openWindow();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->inspectToggle->getValue(), 0);
    EXPECT_EQ(fresh->stayOnTopToggle->getValue(), 0);
    EXPECT_FALSE(fresh->widgetTreePage->isInspectArmed());
    ASSERT_EQ(fresh->tabs.getTabCount(), int32_t(std::size(kExpectedTabs)));
    for (int32_t i = 0; i < fresh->tabs.getTabCount(); ++i) EXPECT_NE(fresh->tabs.getPage(i), nullptr);
}

} // namespace
} // namespace qv::test
