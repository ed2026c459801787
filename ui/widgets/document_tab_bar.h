#pragma once
// QVDocumentTabBar: one scrolling row of document tabs with no pages of
// its own. The owner keeps the tab array in display order and answers the
// callbacks: select on a primary press, close on a middle press or a click
// on a tab's close element, reorder while a tab is dragged past another
// tab's centre (the owner moves its widget and entry), context menu.
#include <cstdint>
#include <vector>

#include "ui/core/box_layout.h"
#include "ui/widgets/button.h"

namespace qv {

// A document tab: a button whose close element closes it and starts no drag.
class QVDocumentTab : public QVButton {
    QVOBJECT(QVDocumentTab, QVButton)

public:
    QVDocumentTab();
    ~QVDocumentTab() override;
    QVButton closeButton;
};

// The scrolling row inside the bar: it asks for no width of its own.
class QVDocumentTabStrip : public QVBoxLayout {
    QVOBJECT(QVDocumentTabStrip, QVBoxLayout)

public:
    QVDocumentTabStrip() : QVBoxLayout(kAxisX) {}
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
};

class QVDocumentTabBar : public QVBoxLayout {
    QVOBJECT(QVDocumentTabBar, QVBoxLayout)

public:
    using SelectCallback = void (*)(uintptr_t userData, int32_t index);
    using ReorderCallback = void (*)(uintptr_t userData, int32_t from, int32_t to);
    using ContextMenuCallback = void (*)(uintptr_t userData, int32_t index, QVWidget* target, WidgetPoint p);

    QVDocumentTabBar();
    ~QVDocumentTabBar() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onScaleChanged(float oldScale) override;

    // Puts a tab widget at the end of the strip (before the spacer) and of the array.
    void appendTab(QVWidget* tab);
    // The array index of the document tab holding the widget; -1 when none.
    int32_t tabIndexOf(const QVWidget* widget) const;
    // Scrolls the tab at the index into view on the next layout pass.
    void revealTab(int32_t index);

    std::vector<QVWidget*> tabs;
    QVDocumentTabStrip strip;
    QVWidget spacer;
    int32_t spacerState = -1;
    int32_t dragIndex = -1;
    int32_t pressX = 0;
    bool dragging = false;
    int32_t revealIndex = -1;
    uintptr_t userData = 0;
    SelectCallback onSelect = nullptr;
    SelectCallback onClose = nullptr;
    ReorderCallback onReorder = nullptr;
    ContextMenuCallback onContextMenu = nullptr;

private:
    void sizeSpacer();
    bool isCloseElement(const QVWidget* target, int32_t index) const;
    bool dragMove();
};

} // namespace qv
