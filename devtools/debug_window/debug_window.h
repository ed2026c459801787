#pragma once
// QVDebugWindow: the dockable "Debug Info" window that Ctrl+Shift+I opens
// in the active viewport's root. Its content is a tab container with the
// developer pages; at the head of the tab strip sit two toggles, one that
// arms the Widget Tree page's widget picker and one that keeps the window
// on top. The window roots its own style context, holding only the debug
// style sheet, so the application's rules never reach it and its rules
// reach nothing else.
#include <cstddef>

#include "docking/dock_window.h"
#include "ui/css/style_context_holder.h"
#include "ui/widgets/tab_container.h"

namespace qv {

class PageWidgetTree;
class QVButton;
class QVDebugWindow;

// One tab of the window: its title and the page's maker (called in the
// window's constructor, in table order).
struct DebugPageEntry {
    const char* title;
    QVWidget* (*create)(QVDebugWindow& window);
};
// The pages the window shows, in tab order.
const DebugPageEntry* debugPageTable(size_t& count);

class QVDebugWindow : public QVDockWindow {
    QVOBJECT(QVDebugWindow, QVDockWindow)

public:
    static constexpr int32_t kDesignWidth = 800, kDesignHeight = 500;
    static constexpr uint16_t kThemeOrigin = 200;

    QVDebugWindow();
    ~QVDebugWindow() override;

    bool resolveStyle(const css::ComputedStyle* inheritedStyle = nullptr,
                      const jx::FontDescription* inheritedFont = nullptr,
                      const TextValues* inheritedText = nullptr) override;
    void onStyleResolved() override;
    bool onEvent(WidgetEvent& event) override;
    // The tabs fill the content area below the title bar, whatever the
    // window's size was when they joined it.
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;

    css::StyleContextHolder styleHolder;
    QVTabContainer tabs;
    QVButton* inspectToggle = nullptr;
    QVButton* stayOnTopToggle = nullptr;
    // Owned by the tab container like every page.
    PageWidgetTree* widgetTreePage = nullptr;

private:
    void buildHeader();
};

// Ctrl+Shift+I: a new window as the root's last child, centred, unless a
// direct child of the root already is one. Answers the window made, or
// null.
QVDebugWindow* openDebugWindowIn(QVWidget* root);

} // namespace qv
