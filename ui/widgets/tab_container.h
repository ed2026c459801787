#pragma once
// QVTabContainer: shows one of several pages with a strip of tab buttons,
// one per page. Pages live in the content root; each page's parent-data
// Variant holds a TabItemReference naming its tab in the strip. The strip
// is a value group, so exactly one tab is on: the current page's.
#include <cstdint>
#include <memory>

#include "ui/core/base_window.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget_listener.h"
#include "ui/widgets/button.h"

namespace qv {

class QVTabContainer;
class PropertyTable;

// The page-to-tab link kept in a page's parent data.
class TabItemReference : public jx::TypedObject {
    QVOBJECT(TabItemReference, jx::TypedObject)

public:
    WidgetSafePtrT<QVWidget> tab;
};

class QVTabButton : public QVButton {
    QVOBJECT(QVTabButton, QVButton)

public:
    // The click that follows a drop is the container's: it swallows it.
    bool onEvent(WidgetEvent& event) override;
    bool animateShow() override;
    bool animateHide() override;
    void calculatePreferredSize(PreferredSize& out, AvailableSize available) override;
};

class QVTabButtonLayout : public QVBoxLayout {
    QVOBJECT(QVTabButtonLayout, QVBoxLayout)

public:
    QVTabButtonLayout() : QVBoxLayout(kAxisX) {}
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void setTextAlign(int32_t align) override;
    int32_t getTextAlign() const override { return textAlign; }
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    // The children, then the insertion marker of a running tab drag.
    void onPaintChildren(DrawList& painter, PaintProps& props) override;

    int32_t textAlign = 0;
    int32_t textDirection = 0;
};

// Paints another widget (the dragged tab) as its own content: the
// torn-off tab's preview window holds one.
class DragPaintProxy : public QVWidget {
    QVOBJECT(DragPaintProxy, QVWidget)

public:
    void onPaint(DrawList& painter, PaintProps& props) override;

    WidgetSafePtrT<QVWidget> target;
};

class QVTabContainerContentRoot : public QVWidget {
    QVOBJECT(QVTabContainerContentRoot, QVWidget)

public:
    void insertChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) override;
    void replaceChild(QVWidget* newChild, QVWidget* oldChild, InvokeInfo info) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onChildAdded(QVWidget* child, InvokeInfo info) override;
    void onChildRemoving(QVWidget* child, InvokeInfo info) override;
    void onChildRemoved(QVWidget* child, InvokeInfo info) override;
    void onResized(WidgetSize oldSize) override;
    int32_t onLayoutInvalidated(int32_t level) override;
    void placeChildByGravity(QVWidget* child, const ResourceNode* node) override;

    QVTabContainer* container() const;
    void placeInContent(QVWidget* page) { page->setRectInMargins(getContentRect()); }
    bool replacePending = false;
};

class QVTabContainer : public QVWidget {
    QVOBJECT(QVTabContainer, QVWidget)

public:
    // It places its children itself.
    bool isLayoutContainer(QVWidget*) override { return true; }
    enum Align : int32_t { kAlignLeft = 0, kAlignTop = 1, kAlignRight = 2, kAlignBottom = 3 };
    enum TabOverflowMode : int32_t { kOverflowScroll = 0, kOverflowDropdown = 1, kOverflowShrink = 2 };

    QVTabContainer();
    ~QVTabContainer() override;
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onContentRectChanged(const jx::Rect&) override {}
    void onInflated(const ResourceNode* node) override;
    void onInflate(const ResourceNode* info) override;
    QVWidget* getContentRoot() override { return &contentRoot; }
    // The content root as the "content" inflate target reaches it.
    QVWidget*& contentRootPart() { return contentRootPointer_; }
    void setValue(int32_t value) override { setCurrentIndex(value, false); }
    int32_t getValue() const override;
    uint32_t getValueType(QVID) const override { return 4; }
    void setTextAlign(int32_t align) override { tabBar.setTextAlign(align); }
    int32_t getTextAlign() const override { return tabBar.getTextAlign(); }

    // ---- own hooks ----
    // Asked when a dragged tab is released outside the strip; true takes the page out.
    virtual bool onTabDetach(QVWidget* page, WidgetPoint pointerInRoot);
    virtual void onTabDragMove(WidgetPoint) {}
    virtual void onTabDragEnd() {}
    virtual void onTabsReordered() {}
    // Removes the page from the content root; the page's owner decides its fate.
    virtual void closeTab(QVWidget* page);
    virtual QVButton* createTabButton(QVWidget* page);
    virtual void onPageAdded(QVWidget* page);
    virtual void onPageRemoving(QVWidget* page);
    virtual void onPageRemoved(QVWidget*) {}

    // ---- pages and tabs ----
    void addPage(QVWidget* page, const jx::ImmutableString& title);
    void setCurrentIndex(int32_t index, bool force);
    void setCurrentTabWidget(QVWidget* page, bool force);
    QVWidget* getCurrentPage() const { return currentPage.get(); }
    int32_t getTabCount() const;
    QVWidget* getPage(int32_t index) const;
    QVButton* getTabButton(int32_t index) const { return getTabButtonSkipping(index, nullptr); }
    QVButton* getTabButtonSkipping(int32_t index, const QVWidget* skipped) const;
    int32_t getPageIndex(const QVWidget* page) const;
    int32_t getTabIndex(const QVWidget* tab) const;
    QVWidget* getLastPage() const;
    QVTabButtonLayout& getTabBar() { return tabBar; }
    QVButton* getTabButtonOfPage(const QVWidget* page) const;
    QVWidget* findPageForButton(const QVWidget* tab) const;
    jx::ImmutableString getPageTabText(const QVWidget* page) const;
    bool setPageTabText(QVWidget* page, const jx::ImmutableString& text);
    static void linkPageToTab(QVWidget* page, QVWidget* tab);
    void replaceTabButton(QVWidget* newWidget, QVWidget* oldTab);
    // Puts a stand-in in the tab's place in the strip, linked to the tab's
    // page; the tab leaves the strip alive. False when the tab is not in the strip.
    bool moveTabButton(QVWidget* placeholder, QVWidget* tab);
    // The first tab of the strip whose page is alive, or null.
    QVButton* getFirstLiveTabButton() const;
    bool isTab(const QVWidget* w) const;
    bool focusCurrentPage(int32_t reason);
    void scrollTabIntoView(int32_t index);
    int32_t getScrollOffsetToShow(const QVWidget* tab) const;
    void placeOverflowMenuButton();

    // ---- dragging tabs ----
    void beginTabDrag();
    void updateTabDrag(WidgetPoint pointerInRoot);
    // With useTarget the tab lands at the target index (or is detached);
    // without it the tab goes back to its source slot.
    void endTabDrag(bool useTarget);
    void resetTabDrag();
    void openDragPreview(QVWidget* tab, WidgetPoint position, WidgetSize size);
    void closeDragPreview();
    void paintInsertionMarker(DrawList& painter, const PaintProps& props);
    QVWidget* getPressedTab() const { return pressedTab_.get(); }
    QVWidget* getDragPlaceholder() const { return placeholder_.get(); }
    QVBaseWindow* getDragPreview() const { return previewWindow_.get(); }
    int32_t getDragSourceIndex() const { return sourceIndex_; }
    int32_t getDragTargetIndex() const { return targetIndex_; }
    bool isTabDragging() const { return dragging_; }
    bool isTabDetached() const { return detached_; }
    bool willSwallowNextClick() const { return swallowNextClick_; }
    // Clears an armed swallow flag; true when it was set.
    bool takeSwallowedClick();

    // ---- properties ----
    void setAlign(int32_t align);
    int32_t getAlign() const { return align_; }
    const char* getAlignClassName() const;
    void setTextDirection(int32_t direction);
    int32_t getTextDirection() const { return tabBar.textDirection; }
    void setKeyboardNavigation(bool on) { keyboardNavigation_ = on; }
    bool getKeyboardNavigation() const { return keyboardNavigation_; }
    void setWrapNavigation(bool on) { wrapNavigation_ = on; }
    bool getWrapNavigation() const { return wrapNavigation_; }
    void setMovableTabs(bool on);
    bool getMovableTabs() const { return movableTabs_; }
    void setMovableTabsAnimation(bool on) { movableTabsAnimation_ = on; }
    bool getMovableTabsAnimation() const { return movableTabsAnimation_; }
    void setTabDistribution(int32_t distribution);
    int32_t getTabDistribution() const;
    void setTabOverflow(int32_t mode);
    int32_t getTabOverflow() const { return overflowMode_; }
    void setMinTabWidth(int32_t width);
    int32_t getMinTabWidth() const { return minTabWidth_; }
    void setMaxTabWidth(int32_t width);
    int32_t getMaxTabWidth() const { return maxTabWidth_; }
    void setScrollTabIntoViewAnimated(bool on);
    bool getScrollTabIntoViewAnimated() const { return scrollAnimated_; }
    void setDetachableTabs(bool on) { detachableTabs_ = on; }
    bool getDetachableTabs() const { return detachableTabs_; }
    void setTabsClosable(bool on);
    bool getTabsClosable() const { return tabsClosable_; }
    void addCloseButton(QVButton* tab);
    bool isScrollAnimationRunning() const { return scrollRunning_; }
    int32_t getStripScrollTarget() const { return scrollTo_; }

    QVBoxLayout rootLayout{QVBoxLayout::kAxisY};
    QVTabButtonLayout tabBar;
    QVTabContainerContentRoot contentRoot;
    WidgetSafePtrT<QVWidget> currentPage;
    // Makes the dropdown chevron; the menus library installs a maker that
    // gives a menu button listing the pages. Without one it is a plain
    // button. The container owns what the maker answers.
    static inline QVButton* (*overflowButtonMaker)(QVTabContainer* container) = nullptr;
    static QVButton* makeOverflowButton(QVTabContainer* container);
    std::unique_ptr<QVButton> overflowButtonOwner{makeOverflowButton(this)};
    QVButton& overflowButton = *overflowButtonOwner;
    int32_t menuPaddingX = 0, menuPaddingY = 0;
    QVWidget* contentRootPointer_ = &contentRoot;

private:
    friend class QVTabContainerContentRoot;
    void invalidateIndex() { cachedValid_ = false; }
    void sendChanged();
    void showAsCurrent(QVWidget* page);
    void insertTabInPageOrder(QVWidget* page, QVWidget* tab);
    bool handleCloseClick(QVWidget* target);
    bool handleKey(const WidgetEvent& event);
    void stepScrollAnimation();
    void keepTabInView();
    void invalidateTabSizes();
    QVWidget* liveSibling(QVWidget* page, bool forward) const;
    bool handleDragEvent(const WidgetEvent& event);
    void updateDetachState(WidgetPoint pointerInRoot);
    void movePreview(WidgetPoint delta);
    // Puts the dragged tab back into the strip; true when that moved a page.
    bool dropTab(QVWidget* tab, bool useTarget);
    bool detachDraggedPage();
    void movePage(int32_t from, int32_t to);
    void autoScrollStrip();
    void stepTabDragInLayout();
    QVWidget* lastTabSkipping(const QVWidget* skipped) const;
    void deletePlaceholder();

    int32_t overflowMode_ = kOverflowScroll;
    int32_t minTabWidth_ = 80;
    int32_t maxTabWidth_ = 200;
    int32_t storedDistribution_ = QVBoxLayout::kDistributeEqual;
    bool scrollAnimated_ = true;
    bool scrollRunning_ = false;
    int32_t scrollFrom_ = 0, scrollTo_ = 0;
    double scrollStart_ = 0, scrollEnd_ = 0;
    WidgetSafePtrT<QVWidget> keptInView_;
    int32_t align_ = -1;
    mutable int32_t cachedIndex_ = -1;
    mutable bool cachedValid_ = false;
    bool keyboardNavigation_ = true;
    bool wrapNavigation_ = false;
    bool movableTabs_ = false;
    bool movableTabsAnimation_ = true;
    bool detachableTabs_ = false;
    bool tabsClosable_ = false;

    // The drag of a tab along the strip (and out of it).
    WidgetSafePtrT<QVWidget> pressedTab_;
    WidgetSafePtrT<QVWidget> placeholder_;
    WidgetPoint pressPosition_;
    int32_t sourceIndex_ = -1;
    int32_t targetIndex_ = -1;
    float savedOpacity_ = 1.0f;
    bool dragging_ = false;
    bool swallowNextClick_ = false;
    bool detached_ = false;
    WidgetSafePtrT<QVBaseWindow> previewWindow_;
    // The tab's measured layout limits at the drag's start, in design pixels.
    LayoutParams draggedLimits_;
};

// The container of a page, or of a tab button; null for other widgets.
QVTabContainer* getTabContainerOfPage(const QVWidget* widget);
QVTabContainer* getTabContainerOfTabButton(const QVWidget* widget);

// The class table: "align" .. "tabs-closable", the inflate targets and "tab-title".
PropertyTable* tabContainerPropertyTable();

} // namespace qv
