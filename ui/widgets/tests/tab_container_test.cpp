// The tab container: pages and tabs, the current page, keys, close buttons,
// placement, tab sizing, its class table and its reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tab_test_support.h"
#include "ui/core/base_window.h"
#include "ui/core/widget_event.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/number_limits.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/tab_container.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

constexpr int32_t kTab = 12;

class TabContainerTest : public StandardWidgetsTest {
protected:
    ~TabContainerTest() override {
        for (QVWidget* p : removed) delete p;
    }
    // A container in the panel with pages titled by the letters of `titles`.
    QVTabContainer* make(const std::string& titles) {
        auto* c = place<QVTabContainer>(panel, {0, 0, 400, 300});
        for (char t : titles) c->addPage(new QVWidget, jx::ImmutableString(std::string(1, t).c_str()));
        sizeTabs(c, 80);
        return c;
    }
    // Gives every tab a label size (the tests measure no fonts) and lays out.
    void sizeTabs(QVTabContainer* c, int32_t width) {
        LayoutParams lp;
        lp.minWidth = lp.prefWidth = lp.maxWidth = width;
        lp.minHeight = lp.prefHeight = lp.maxHeight = 24;
        for (int32_t i = 0; QVButton* t = c->getTabButton(i); ++i) t->setLayoutParams(lp);
        root()->layoutWindowTree();
    }
    void close(QVTabContainer* c, QVWidget* page) {
        c->closeTab(page);
        removed.push_back(page);
    }
    jx::Rect tabRectInRoot(QVTabContainer* c, int32_t i) { return c->getTabButton(i)->getRectInRoot(); }
    void clickTab(QVTabContainer* c, int32_t i) {
        const jx::Rect r = tabRectInRoot(c, i);
        click(r.x + r.width / 2, r.y + r.height / 2);
    }
    std::vector<QVWidget*> removed;
};

TEST_F(TabContainerTest, BuiltAsStripAboveContent) {
    QVTabContainer c;
    EXPECT_EQ(c.getContentRoot(), &c.contentRoot);
    EXPECT_EQ(c.rootLayout.firstChild(), &c.contentRoot);
    EXPECT_EQ(c.tabBar.parent, &c.rootLayout);
    EXPECT_TRUE(c.rootLayout.getReverseOrder()) << "the strip comes first at the top";
    EXPECT_EQ(c.rootLayout.getAxis(), QVBoxLayout::kAxisY);
    EXPECT_EQ(c.tabBar.getAxis(), QVBoxLayout::kAxisX);
    EXPECT_TRUE(c.hasClass(QVID("tab-top")));
    EXPECT_EQ(c.tabBar.getDistribution(), QVBoxLayout::kDistributeEqual);
    EXPECT_FALSE(c.tabBar.flags2 & QVWidget::kSubclassOption) << "a press on the strip selects no text";
    EXPECT_EQ(c.overflowButton.id, QVID("tab_overflow_menu"));
    EXPECT_EQ(c.overflowButton.getVisibility(), QVWidget::kGone);
    EXPECT_EQ(c.getValue(), -1);
    EXPECT_EQ(c.getValueType(QVID()), 4u);
}

TEST_F(TabContainerTest, PagesTabsAndTheirLinks) {
    QVTabContainer* c = make("ABC");
    EXPECT_EQ(tabTexts(c), "ABC");
    EXPECT_EQ(c->getTabCount(), 3);
    EXPECT_EQ(c->getValue(), 0);
    EXPECT_EQ(panel->countFrom(kEventChanged, c), 1) << "the first page sends Changed";
    for (int32_t i = 0; i < 3; ++i) {
        QVButton* tab = c->getTabButton(i);
        EXPECT_EQ(tab->groupId, QVID("tab"));
        EXPECT_TRUE(tab->getClickOnOnly());
        EXPECT_TRUE(tab->getSqueezable());
        EXPECT_EQ(c->findPageForButton(tab), c->getPage(i));
        EXPECT_EQ(c->getTabIndex(tab), i);
        EXPECT_EQ(getTabContainerOfTabButton(tab), c);
        EXPECT_EQ(getTabContainerOfPage(c->getPage(i)), c);
        EXPECT_EQ(c->getPage(i)->getVisibility(), i == 0 ? QVWidget::kVisible : QVWidget::kGone);
        EXPECT_EQ(tab->getValue(), i == 0 ? 1 : 0);
        jx::ImmutableString name;
        EXPECT_EQ(tab->getCssTypeName(name).sv(), "QVButton");
    }
    EXPECT_EQ(c->getPage(3), nullptr);
    EXPECT_EQ(c->getPage(-1), nullptr);
    QVWidget stranger;
    EXPECT_EQ(c->getPageIndex(&stranger), -1);
    EXPECT_FALSE(c->setPageTabText(&stranger, jx::ImmutableString("x")));
    EXPECT_TRUE(c->getPageTabText(&stranger).empty());
}

TEST_F(TabContainerTest, SetValueSelectsAndOutsideIndexesPickTheLast) {
    QVTabContainer empty;
    empty.setValue(2);
    EXPECT_EQ(empty.getValue(), 2) << "with no pages the index is only cached";
    QVTabContainer* c = make("ABCD");
    struct Case {
        int32_t set, expected;
    } cases[] = {{2, 2}, {0, 0}, {9, 3}, {-1, 3}, {1, 1}};
    for (const Case& k : cases) {
        c->setValue(k.set);
        EXPECT_EQ(c->getValue(), k.expected) << k.set;
        EXPECT_EQ(c->getCurrentPage(), c->getPage(k.expected));
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(c->getPage(i)->getVisibility() == QVWidget::kVisible, i == k.expected);
    }
}

TEST_F(TabContainerTest, InsertedPageGetsItsTabBetweenItsNeighbours) {
    QVTabContainer* c = make("AC");
    auto* b = new QVWidget;
    c->contentRoot.insertChild(b, 0, c->getPage(1), 0);
    c->setPageTabText(b, jx::ImmutableString("B"));
    EXPECT_EQ(tabTexts(c), "ABC");
    EXPECT_EQ(c->getPageIndex(b), 1);
    EXPECT_EQ(b->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(c->getValue(), 0);
}

TEST_F(TabContainerTest, RemovingPagesMovesTheCurrentPage) {
    QVTabContainer* c = make("ABC");
    c->setValue(1);
    int changes = panel->countFrom(kEventChanged, c);
    close(c, c->getPage(1));
    EXPECT_EQ(tabTexts(c), "AC");
    EXPECT_EQ(c->getValue(), 0) << "the previous live page";
    EXPECT_EQ(c->getPage(0)->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(panel->countFrom(kEventChanged, c), ++changes);
    close(c, c->getPage(0));
    EXPECT_EQ(c->getValue(), 0) << "the next page when the first went";
    EXPECT_EQ(pageTexts(c), "C");
    close(c, c->getPage(0));
    EXPECT_EQ(c->getValue(), -1);
    EXPECT_EQ(c->getCurrentPage(), nullptr);
    EXPECT_EQ(panel->countFrom(kEventChanged, c), changes + 2) << "also the last removal sends Changed";
    for (QVWidget* p : removed) EXPECT_EQ(p->parent, nullptr) << "pages are removed, not deleted";
}

TEST_F(TabContainerTest, PressOnATabSelectsIt) {
    QVTabContainer* c = make("ABC");
    const jx::Rect r = tabRectInRoot(c, 2);
    ASSERT_GT(r.width, 0);
    press(r.x + r.width / 2, r.y + r.height / 2);
    EXPECT_EQ(c->getValue(), 2) << "selection happens on the press";
    release(r.x + r.width / 2, r.y + r.height / 2);
    EXPECT_EQ(c->getValue(), 2);
    EXPECT_EQ(c->getTabButton(2)->getValue(), 1);
    EXPECT_EQ(c->getTabButton(0)->getValue(), 0);
}

TEST_F(TabContainerTest, KeyboardNavigation) {
    QVTabContainer* c = make("ABC");
    QVWidget::setFocusedWidget(c->getTabButton(0), 0);
    struct Case {
        int32_t start, key, mods;
        bool wrap;
        int32_t expected; // -1: not handled, index unchanged
    } cases[] = {
        {0, kTab, kModCtrl, false, 1},
        {2, kTab, kModCtrl, false, -1},
        {2, kTab, kModCtrl, true, 0},
        {0, kTab, kModCtrl | kModShift, true, 2},
        {1, kTab, kModCtrl | kModShift, false, 0},
        {1, kTab, kModCtrl | kModAlt, false, -1},
        {1, kTab, 0, false, -1},
        {1, 101, kModShift, false, 0},
        {1, 101, 0, false, 0},
        {1, 102, 0, false, 2},
        {1, 102, kModShift, false, 0},
        {0, 101, 0, false, -1},
    };
    for (const Case& k : cases) {
        c->setWrapNavigation(k.wrap);
        c->setValue(k.start);
        WidgetEvent e(kEventKeyDown);
        e.target = c;
        e.key = k.key;
        e.modifiers = k.mods;
        const bool handled = c->onEvent(e);
        EXPECT_EQ(handled, k.expected >= 0) << k.start << " key " << k.key << " mods " << k.mods;
        EXPECT_EQ(c->getValue(), k.expected >= 0 ? k.expected : k.start);
    }
    c->setKeyboardNavigation(false);
    WidgetEvent e(kEventKeyDown);
    e.target = c;
    e.key = kTab;
    e.modifiers = kModCtrl;
    EXPECT_FALSE(c->onEvent(e));
}

TEST_F(TabContainerTest, AfterAKeyStepTheTabGetsFocusWhenThePageTakesNone) {
    QVTabContainer* c = make("AB");
    WidgetEvent e(kEventKeyDown);
    e.target = c;
    e.key = kTab;
    e.modifiers = kModCtrl;
    ASSERT_TRUE(c->onEvent(e));
    EXPECT_EQ(QVWidget::getFocusedWidget(), c->getTabButton(1));
}

TEST_F(TabContainerTest, PagesThatAreWindowsAreDocked) {
    auto* c = make("");
    auto* w = new QVBaseWindow;
    w->setSetting(QVBaseWindow::kDocked, false);
    c->addPage(w, jx::ImmutableString("W"));
    EXPECT_TRUE(w->settings & QVBaseWindow::kDocked);
}

TEST_F(TabContainerTest, CloseButtonsComeOnceAndClose) {
    QVTabContainer* c = make("ABC");
    c->setTabsClosable(true);
    c->setTabsClosable(false);
    c->setTabsClosable(true);
    auto closeCount = [](QVButton* tab) {
        int n = 0;
        for (QVWidget* w = tab->layout.firstChild(); w; w = w->nextSibling())
            if (w->id == QVID("tab-close")) ++n;
        return n;
    };
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(closeCount(c->getTabButton(i)), 1);
    c->setTabsClosable(true);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(closeCount(c->getTabButton(i)), 1);
    auto* d = new QVWidget;
    c->addPage(d, jx::ImmutableString("D"));
    EXPECT_EQ(closeCount(c->getTabButton(3)), 1) << "new tabs get one too";

    QVWidget* b = c->getPage(1);
    WidgetEvent e(kEventClick);
    e.target = c->getTabButton(1)->getWidget(QVID("tab-close"));
    ASSERT_NE(e.target, nullptr);
    EXPECT_TRUE(c->onEvent(e));
    removed.push_back(b);
    EXPECT_EQ(tabTexts(c), "ACD");
    EXPECT_EQ(b->parent, nullptr);

    c->setTabsClosable(false);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(closeCount(c->getTabButton(i)), 0);
}

TEST_F(TabContainerTest, AlignPlacesTheStrip) {
    QVTabContainer c;
    struct Case {
        int32_t align;
        const char* cls;
        uint32_t gravity;
        int32_t barAxis;
        bool reversed;
    } cases[] = {
        {QVTabContainer::kAlignLeft, "tab-left", 13, QVBoxLayout::kAxisY, true},
        {QVTabContainer::kAlignRight, "tab-right", 14, QVBoxLayout::kAxisY, false},
        {QVTabContainer::kAlignBottom, "tab-bottom", 11, QVBoxLayout::kAxisX, false},
        {QVTabContainer::kAlignTop, "tab-top", 7, QVBoxLayout::kAxisX, true},
    };
    const char* all[] = {"tab-left", "tab-top", "tab-right", "tab-bottom"};
    for (const Case& k : cases) {
        c.setAlign(k.align);
        for (const char* name : all) EXPECT_EQ(c.hasClass(QVID(name)), std::string(name) == k.cls) << name;
        EXPECT_EQ(c.tabBar.getGravity(), k.gravity) << k.cls;
        EXPECT_EQ(c.tabBar.getAxis(), k.barAxis) << k.cls;
        EXPECT_NE(c.rootLayout.getAxis(), k.barAxis);
        EXPECT_EQ(c.rootLayout.getReverseOrder(), k.reversed) << k.cls;
    }
}

TEST_F(TabContainerTest, TextDirectionTurnsEveryTab) {
    QVTabContainer* c = make("AB");
    c->setTextDirection(1);
    EXPECT_EQ(c->getTabButton(0)->getTextDirection(), 1);
    EXPECT_EQ(c->getTabButton(1)->getTextDirection(), 1);
    c->addPage(new QVWidget, jx::ImmutableString("C"));
    EXPECT_EQ(c->getTabButton(2)->getTextDirection(), 1) << "new tabs follow the strip";
}

TEST_F(TabContainerTest, OverflowModesAndDistribution) {
    QVTabContainer c;
    c.setTabDistribution(QVBoxLayout::kDistributeGravity);
    c.setTabOverflow(QVTabContainer::kOverflowShrink);
    EXPECT_EQ(c.tabBar.getDistribution(), QVBoxLayout::kDistributeEqualAvailable);
    EXPECT_EQ(c.getTabDistribution(), QVBoxLayout::kDistributeGravity);
    c.setTabDistribution(QVBoxLayout::kDistributePreferred);
    EXPECT_EQ(c.tabBar.getDistribution(), QVBoxLayout::kDistributeEqualAvailable) << "only remembered";
    c.setTabOverflow(QVTabContainer::kOverflowScroll);
    EXPECT_EQ(c.tabBar.getDistribution(), QVBoxLayout::kDistributePreferred);
    EXPECT_TRUE(c.tabBar.getOverflowFadeout());
    c.setTabOverflow(QVTabContainer::kOverflowDropdown);
    EXPECT_FALSE(c.tabBar.getOverflowFadeout());
}

TEST_F(TabContainerTest, TabSizeBetweenFloorAndCap) {
    QVTabContainer* c = make("A");
    QVButton* tab = c->getTabButton(0);
    tab->setPadding(45, 12, 45, 12); // the label's size: no fonts are measured here
    PreferredSize plain;
    c->setMaxTabWidth(0);
    tab->QVButton::calculatePreferredSize(plain, AvailableSize{});
    PreferredSize s;
    tab->calculatePreferredSize(s, AvailableSize{});
    EXPECT_EQ(s.prefWidth, plain.prefWidth) << "no cap: the label's size";
    ASSERT_GT(plain.prefWidth, 20);
    c->setMaxTabWidth(20);
    tab->calculatePreferredSize(s, AvailableSize{});
    EXPECT_EQ(s.prefWidth, 20);
    EXPECT_EQ(s.minWidth, 20);
    c->setTabOverflow(QVTabContainer::kOverflowShrink);
    tab->setPadding(15, 12, 15, 12);
    c->setMaxTabWidth(200);
    c->setMinTabWidth(150);
    tab->calculatePreferredSize(s, AvailableSize{});
    EXPECT_EQ(s.prefWidth, 150) << "at least the floor in shrink mode";
    c->setMaxTabWidth(120);
    tab->calculatePreferredSize(s, AvailableSize{});
    EXPECT_EQ(s.prefWidth, 120) << "unless the cap is smaller";
}

TEST_F(TabContainerTest, StripNeverWidensItsContainer) {
    QVTabContainer* c = make("ABCDEFGH");
    PreferredSize s;
    c->tabBar.calculateContentPreferredSize(s, AvailableSize{});
    EXPECT_LE(s.minWidth, 1);
    EXPECT_LE(s.prefWidth, 1);
}

TEST_F(TabContainerTest, ReplacingAPageHandsOverItsTab) {
    QVTabContainer* c = make("AB");
    QVWidget* a = c->getPage(0);
    QVButton* tab = c->getTabButton(0);
    auto* fresh = new QVWidget;
    c->contentRoot.replaceChild(fresh, a, 1);
    removed.push_back(a);
    EXPECT_EQ(c->getTabButtonOfPage(fresh), tab);
    EXPECT_EQ(c->getCurrentPage(), fresh);
    EXPECT_EQ(tabTexts(c), "AB");
}

TEST_F(TabContainerTest, TableLimitsAndTargets) {
    PropertyTable* table = tabContainerPropertyTable();
    EXPECT_EQ(table->category(), PropertyTable::kCategoryChoice);
    const char* keys[] = {"align",
                          "text-direction",
                          "keyboard-navigation",
                          "wrap-navigation",
                          "movable-tabs",
                          "movable-tabs-animation",
                          "tab-distribution",
                          "tab-overflow",
                          "min-tab-width",
                          "max-tab-width",
                          "scroll-tab-into-view-animated",
                          "detachable-tabs",
                          "tabs-closable"};
    const auto& own = table->ownProperties();
    ASSERT_GE(own.size(), 13u);
    const size_t first = own.size() - 13;
    for (size_t i = 0; i < 13; ++i) EXPECT_EQ(own[first + i].property->name().sv(), keys[i]);
    {
        // None declares a default: a fresh container's values are values.
        QVTabContainer* fresh = make("A");
        PropertyContext at;
        at.widget = static_cast<QVWidget*>(fresh);
        for (size_t i = 0; i < 13; ++i)
            EXPECT_FALSE(own[first + i].property->isDefaultValue(at.withProperty(own[first + i].property, 0)))
                << keys[i];
    }
    ASSERT_EQ(table->inflateTargets().size(), 3u);
    EXPECT_EQ(table->inflateTargets()[0]->name().sv(), "tabs");
    EXPECT_EQ(table->inflateTargets()[1]->name().sv(), "content");
    EXPECT_EQ(table->inflateTargets()[2]->name().sv(), "root");
    ASSERT_GT(table->childLayoutProperties().size(), 0u);
    const auto& child = table->childLayoutProperties();
    EXPECT_EQ(child[child.size() - 1].property->name().sv(), "tab-title");

    // "value" runs from 0 to the number of live tabs minus 1.
    const PropertyList::Entry* value = nullptr;
    for (size_t i = 0; i < own.size(); ++i)
        if (own[i].property->name().sv() == "value") value = &own[i];
    ASSERT_NE(value, nullptr);
    const NumberLimitsT limits = getEntryLimits(*value);
    EXPECT_EQ(limits.min.asInt(), 0);
    ASSERT_NE(limits.maxProvider, nullptr);
    QVTabContainer* c = make("ABC");
    PropertyContext context;
    context.widget = static_cast<QVWidget*>(c);
    EXPECT_DOUBLE_EQ(limits.maxProvider(context), 2.0);
    close(c, c->getPage(0));
    EXPECT_DOUBLE_EQ(limits.maxProvider(context), 1.0);
}

TEST_F(TabContainerTest, ReadFromTextAppliesValueOnceThePagesExist) {
    struct Case {
        const char* value;
        int32_t expected;
    } cases[] = {{"", 2}, {"\tvalue 0\n", 0}, {"\tvalue 1\n", 1}};
    for (const Case& k : cases) {
        std::string text = std::string("QVTabContainer\n") + k.value +
                           "\tQVWidget\n\t\ttab-title A\n\tQVWidget\n\t\ttab-title Settings\n\tQVWidget\n";
        auto* c = jx::typedObjectCast<QVTabContainer>(load(text));
        ASSERT_NE(c, nullptr) << k.value;
        EXPECT_EQ(c->getValue(), k.expected) << k.value;
        EXPECT_EQ(c->getPageTabText(c->getPage(0)).sv(), "A");
        EXPECT_EQ(c->getPageTabText(c->getPage(1)).sv(), "Settings");
        EXPECT_EQ(c->getPageTabText(c->getPage(2)).sv(), "Tab") << "the default title";
    }
}

TEST_F(TabContainerTest, ReadsItsAttributes) {
    auto* c = jx::typedObjectCast<QVTabContainer>(load("QVTabContainer\n"
                                                       "\talign left\n"
                                                       "\ttext-direction up\n"
                                                       "\tkeyboard-navigation false\n"
                                                       "\twrap-navigation true\n"
                                                       "\tmovable-tabs true\n"
                                                       "\ttab-distribution gravity\n"
                                                       "\ttab-overflow shrink\n"
                                                       "\tmin-tab-width 50\n"
                                                       "\tmax-tab-width 0\n"
                                                       "\tdetachable-tabs true\n"
                                                       "\ttabs-closable true\n"
                                                       "\tQVWidget\n"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getAlign(), QVTabContainer::kAlignLeft);
    EXPECT_EQ(c->getTextDirection(), 1);
    EXPECT_EQ(c->getTabButton(0)->getTextDirection(), 1);
    EXPECT_FALSE(c->getKeyboardNavigation());
    EXPECT_TRUE(c->getWrapNavigation());
    EXPECT_TRUE(c->getMovableTabs());
    EXPECT_TRUE(c->getTabButton(0)->extraFlags & QVButton::kGroupDragDisabled);
    EXPECT_EQ(c->getTabOverflow(), QVTabContainer::kOverflowShrink);
    EXPECT_EQ(c->tabBar.getDistribution(), QVBoxLayout::kDistributeEqualAvailable);
    EXPECT_EQ(c->getTabDistribution(), QVBoxLayout::kDistributeGravity);
    EXPECT_EQ(c->getMinTabWidth(), 50);
    EXPECT_EQ(c->getMaxTabWidth(), 0);
    EXPECT_TRUE(c->getDetachableTabs());
    EXPECT_NE(c->getTabButton(0)->getWidget(QVID("tab-close")), nullptr);
    c->setTabOverflow(QVTabContainer::kOverflowScroll);
    EXPECT_EQ(c->tabBar.getDistribution(), QVBoxLayout::kDistributeGravity);

    struct Case {
        const char* text;
        bool on;
    } wraps[] = {{"1", true}, {"true", true}, {"\"yes\"", false}, {"0", false}};
    for (const Case& k : wraps) {
        auto* w = jx::typedObjectCast<QVTabContainer>(
            load(std::string("QVTabContainer\n\twrap-navigation ") + k.text + "\n"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getWrapNavigation(), k.on) << k.text;
    }
}

TEST_F(TabContainerTest, DropdownChevronShowsOnlyWhileTabsOverflow) {
    QVTabContainer* c = make("AB");
    c->setTabOverflow(QVTabContainer::kOverflowDropdown);
    c->overflowButton.setPadding(10, 0, 10, 0); // the chevron's width without fonts
    root()->layoutWindowTree();
    EXPECT_EQ(c->tabBar.getScrollLimit(), 0);
    EXPECT_EQ(c->overflowButton.getVisibility(), QVWidget::kGone);
    EXPECT_EQ(c->tabBar.padding[2], 0);
    c->setTabDistribution(QVBoxLayout::kDistributePreferred);
    c->setMaxTabWidth(0);
    c->setMinTabWidth(0);
    for (int i = 0; i < 12; ++i) c->addPage(new QVWidget, jx::ImmutableString("T"));
    sizeTabs(c, 100);
    root()->layoutWindowTree();
    ASSERT_GT(c->tabBar.getScrollLimit(), 0);
    EXPECT_EQ(c->overflowButton.getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(c->menuPaddingX, 20);
    EXPECT_EQ(c->tabBar.padding[2], c->menuPaddingX) << "the strip's right padding grows by the chevron";
    const jx::Rect bar = c->tabBar.getRect();
    EXPECT_EQ(c->overflowButton.getRect().x + c->overflowButton.getRect().width, bar.x + bar.width);
    c->setTabOverflow(QVTabContainer::kOverflowScroll);
    EXPECT_EQ(c->overflowButton.getVisibility(), QVWidget::kGone);
}

// A strip child that is not a tab (a header toggle) gives up its room down
// to its minimum first; tabs that still do not fit scroll and bring the
// chevron.
TEST_F(TabContainerTest, ANonTabChildShrinksToItsMinimumBeforeTheChevronShows) {
    QVTabContainer* c = make("");
    c->setTabOverflow(QVTabContainer::kOverflowDropdown);
    c->overflowButton.setPadding(10, 0, 10, 0);
    c->setTabDistribution(QVBoxLayout::kDistributePreferred);
    c->setMaxTabWidth(0);
    auto* toggle = new QVButton;
    LayoutParams lp;
    lp.minWidth = 20;
    lp.prefWidth = lp.maxWidth = 120;
    lp.minHeight = lp.prefHeight = lp.maxHeight = 24;
    toggle->setLayoutParams(lp);
    c->tabBar.insertChild(toggle, 0, nullptr, 0);
    struct Step {
        int tabs, toggleWidth;
        bool chevron;
    };
    // 400 pixels of strip; tabs of 60 with 5 between them and the toggle.
    for (const Step s : {Step{4, 120, false}, Step{5, 75, false}, Step{6, 20, true}}) {
        while (c->getTabCount() < s.tabs) c->addPage(new QVWidget, jx::ImmutableString("T"));
        sizeTabs(c, 60);
        root()->layoutWindowTree();
        EXPECT_EQ(toggle->getRect().width, s.toggleWidth) << s.tabs;
        EXPECT_EQ(c->tabBar.getScrollLimit() > 0, s.chevron) << s.tabs;
        EXPECT_EQ(c->overflowButton.getVisibility(), s.chevron ? QVWidget::kVisible : QVWidget::kGone)
            << s.tabs;
    }
}

TEST_F(TabContainerTest, ScrollTabIntoViewJumpsOrAnimates) {
    QVTabContainer* c = make("ABCDEFGH");
    c->setTabDistribution(QVBoxLayout::kDistributePreferred);
    sizeTabs(c, 100);
    ASSERT_EQ(c->tabBar.getScrollOffset(), 0);
    ASSERT_GT(c->tabBar.getScrollLimit(), 0);
    c->setScrollTabIntoViewAnimated(false);
    c->scrollTabIntoView(7);
    EXPECT_FALSE(c->isScrollAnimationRunning());
    const int32_t end = c->tabBar.getScrollOffset();
    const jx::Rect last = c->getTabButton(7)->getRect();
    EXPECT_EQ(end, last.x + last.width - c->tabBar.getContentRect().width)
        << "the last tab's end at the strip's end";
    c->scrollTabIntoView(0);
    EXPECT_EQ(c->tabBar.getScrollOffset(), 0);
    c->setScrollTabIntoViewAnimated(true);
    c->scrollTabIntoView(7);
    EXPECT_TRUE(c->isScrollAnimationRunning());
    EXPECT_EQ(c->getStripScrollTarget(), end);
    EXPECT_EQ(c->tabBar.getScrollOffset(), 0) << "the animation has not stepped yet";
    c->setScrollTabIntoViewAnimated(false);
    EXPECT_FALSE(c->isScrollAnimationRunning());
    EXPECT_EQ(c->tabBar.getScrollOffset(), end) << "switching it off jumps to the target";
    c->scrollTabIntoView(99);
    EXPECT_EQ(c->tabBar.getScrollOffset(), end) << "no tab at the index: nothing";
}

TEST_F(TabContainerTest, RegisteredWithItsValueType) {
    const WidgetFactoryEntry* e = processWidgetFactories().findFactory("QVTabContainer");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 4);
    EXPECT_EQ(e->properties, tabContainerPropertyTable());
    QVTabContainer c;
    jx::ImmutableString name;
    EXPECT_EQ(c.getCssTypeName(name).sv(), "QVTabContainer");
    EXPECT_EQ(c.tabBar.getCssTypeName(name).sv(), "QVTabButtonLayout");
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

TEST_F(TabContainerTest, MoveTabButtonLeavesAStandInLinkedToThePage) {
    QVTabContainer* c = make("ABC");
    QVButton* tab = c->getTabButton(1);
    QVWidget* page = c->getPage(1);
    auto* standIn = new QVWidget;
    ASSERT_TRUE(c->moveTabButton(standIn, tab));
    EXPECT_EQ(standIn->parent, &c->tabBar);
    EXPECT_EQ(c->tabBar.getChildIndex(standIn), 1) << "in the tab's place";
    EXPECT_EQ(tab->parent, nullptr) << "the tab left the strip alive";
    EXPECT_EQ(c->findPageForButton(standIn), page);
    QVWidget stray;
    EXPECT_FALSE(c->moveTabButton(&stray, tab)) << "a tab outside the strip";
    delete tab;
}

TEST_F(TabContainerTest, FirstLiveTabButtonSkipsTabsOfDeletedPages) {
    struct Case {
        const char* titles;
        std::vector<int32_t> dying;
        int32_t expected; // index of the answer, -1 for none
    };
    const Case cases[] = {
        {"ABC", {}, 0}, {"ABC", {0}, 1}, {"ABC", {0, 1}, 2}, {"AB", {0, 1}, -1}, {"", {}, -1},
    };
    for (const Case& k : cases) {
        QVTabContainer* c = make(k.titles);
        std::vector<QVButton*> tabs;
        for (int32_t i = 0; QVButton* t = c->getTabButton(i); ++i) tabs.push_back(t);
        std::vector<QVWidget*> pages;
        for (int32_t i = 0; QVWidget* p = c->getPage(i); ++i) pages.push_back(p);
        for (int32_t i : k.dying) pages[size_t(i)]->flags |= QVWidget::kDying;
        QVButton* expected = k.expected < 0 ? nullptr : tabs[size_t(k.expected)];
        EXPECT_EQ(c->getFirstLiveTabButton(), expected) << k.titles << " " << k.dying.size();
        for (QVWidget* p : pages) p->flags &= ~QVWidget::kDying;
    }
}

} // namespace
} // namespace qv::test
