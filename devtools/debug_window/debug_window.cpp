#include "devtools/debug_window/debug_window.h"

#include <algorithm>

#include "devtools/debug_window/debug_style_sheet.h"
#include "devtools/inspector/widget_tree_page.h"
#include "devtools/log_view/log_page.h"
#include "devtools/pages/config_page.h"
#include "devtools/pages/cursors_page.h"
#include "devtools/pages/dialogs_page.h"
#include "devtools/pages/events_page.h"
#include "devtools/pages/fonts_page.h"
#include "devtools/pages/keyboard_page.h"
#include "devtools/pages/multi_touch_page.h"
#include "devtools/pages/textures_page.h"
#include "devtools/pages/viewports_page.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {

QVWidget* makeWidgetTreePage(QVDebugWindow& window) {
    auto* page = new PageWidgetTree();
    window.widgetTreePage = page;
    page->inspectToggle = window.inspectToggle;
    return page;
}

QVWidget* makeLogPage(QVDebugWindow&) {
    return createLogPage();
}

template <class Page> QVWidget* makePage(QVDebugWindow&) {
    return new Page();
}

// A page joins the window by one entry here, in its tab's place.
constexpr DebugPageEntry kPages[] = {
    // clang-format off
    {"Widget Tree", &makeWidgetTreePage},
    {"Log", &makeLogPage},
    {"Events", &makePage<PageEventViewer>},
    {"Config", &makePage<PageConfig>},
    {"Keyboard", &makePage<PageKeyInput>},
    {"Multi-Touch", &makePage<PageMultiTouch>},
    {"Mouse Cursors", &makePage<PageCursors>},
    {"Dialogs", &makePage<PageDialogs>},
    {"Viewports", &makePage<PageViewports>},
    {"Textures", &makePage<PageTextures>},
    {"Fonts", &makePage<PageFontList>},
    // clang-format on
};

QVButton* makeToggle(const char* id, const char* cssClass, const char* tooltip) {
    auto* button = new QVButton();
    button->setToggleMode(true);
    button->setId(QVID(id));
    button->setCssClass(jx::ImmutableString(cssClass));
    QVWidget::setTooltip(button, jx::ImmutableString(tooltip));
    return button;
}

} // namespace

const DebugPageEntry* debugPageTable(size_t& count) {
    count = sizeof kPages / sizeof kPages[0];
    return kPages;
}

QVDebugWindow::QVDebugWindow() {
    flags2 |= kOwnStyleContext;
    styleHolder.addSheet(*this, debugStyleSheet(), kThemeOrigin, false);
    const DpiScale dpi = getDpi();
    const jx::Rect r = getRect();
    setRect({r.x, r.y, dpi.scaleLength(kDesignWidth), dpi.scaleLength(kDesignHeight)});
    setText(jx::ImmutableString("Debug Info"));
    tabs.setId(QVID("debug_tabs"));
    tabs.addClass(QVID("large"));
    tabs.setTabDistribution(0);
    tabs.setGravity(15);
    tabs.setAlign(QVTabContainer::kAlignTop);
    tabs.setTabOverflow(QVTabContainer::kOverflowDropdown);
    addChild(&tabs, 0, nullptr, 0);
    buildHeader();
    size_t count = 0;
    const DebugPageEntry* pages = debugPageTable(count);
    for (size_t i = 0; i < count; ++i)
        tabs.addPage(pages[i].create(*this), jx::ImmutableString(pages[i].title));
}

QVDebugWindow::~QVDebugWindow() {
    styleHolder.detach(*this);
    if (tabs.parent) tabs.parent->removeChild(&tabs, 0);
}

void QVDebugWindow::buildHeader() {
    inspectToggle = makeToggle("inspect_arm", "inspect-btn", "Select a widget to inspect it");
    tabs.tabBar.insertChild(inspectToggle, 1, nullptr, 0);
    stayOnTopToggle = makeToggle("stay_on_top", "pin-btn", "Keep the window on top");
    tabs.tabBar.insertChild(stayOnTopToggle, 1, inspectToggle, 0);
}

bool QVDebugWindow::resolveStyle(const css::ComputedStyle* inheritedStyle,
                                 const jx::FontDescription* inheritedFont, const TextValues* inheritedText) {
    styleHolder.refresh(*this);
    return QVDockWindow::resolveStyle(inheritedStyle, inheritedFont, inheritedText);
}

void QVDebugWindow::onStyleResolved() {
    // The window's own context takes its theme; the default context's is
    // not the debug sheet's business.
    styleHolder.updateThemeSettings(*this);
}

void QVDebugWindow::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVDockWindow::layoutChildren(context, force, underTransform);
    const jx::Rect content = getContentRect();
    if (tabs.parent == this && content.width > 0 && content.height > 0 && !(tabs.getRect() == content))
        tabs.setRect(content);
}

bool QVDebugWindow::onEvent(WidgetEvent& event) {
    if (event.type == kEventChanged && event.target) {
        const QVID id = event.target->id;
        const bool checked = event.target->getValue() != 0;
        if (id == QVID("inspect_arm")) {
            if (!widgetTreePage) return QVDockWindow::onEvent(event);
            if (checked) tabs.setCurrentTabWidget(widgetTreePage, false);
            widgetTreePage->setInspectArmed(checked);
            return true;
        }
        if (id == QVID("stay_on_top")) {
            setSetting(kStayOnTop, checked);
            return true;
        }
    }
    return QVDockWindow::onEvent(event);
}

QVDebugWindow* openDebugWindowIn(QVWidget* root) {
    if (!root) return nullptr;
    for (QVWidget* c = root->firstChild(); c; c = c->nextSibling())
        if (jx::typedObjectCast<QVDebugWindow>(c)) return nullptr;
    auto* window = new QVDebugWindow();
    root->insertChild(window, 0, nullptr, 0);
    const jx::Rect rr = root->getRect();
    const jx::Rect wr = window->getRect();
    const int32_t w = std::min(rr.width, wr.width), h = std::min(rr.height, wr.height);
    window->setRect({rr.x + (rr.width - w) / 2, rr.y + (rr.height - h) / 2, w, h});
    return window;
}

} // namespace qv
