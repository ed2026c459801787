#pragma once
// StripMenu: the menu window every strip popup uses. It takes its anchor and
// submenu distances from the strip's options, closes when its anchor is
// pressed again instead of opening anew, and can open itself along a path
// of rows so that the loaded item shows at once. MenuLayer: a transparent
// widget over the editor root that holds strip menus and goes when its
// last menu is gone.
#include <cstdint>
#include <vector>

#include "presets/strip_caps.h"
#include "ui/menus/menu_window.h"

namespace qv {

class MenuLayer : public QVWidget {
    QVOBJECT(MenuLayer, QVWidget)

public:
    MenuLayer();
    void onChildRemoved(QVWidget* child, InvokeInfo info) override;

    double animatingUntil = 0;
};

class StripMenu : public QVMenuWindow {
    QVOBJECT(StripMenu, QVMenuWindow)

public:
    static constexpr int32_t kMaxOpenTries = 30;
    static constexpr double kOpenSeconds = 0.22;
    static constexpr double kCloseSeconds = 0.12;
    static constexpr float kCloseScale = 0.98f;

    StripMenu(QVWidget* anchor, QVID id, const StripMenuOptions* options, int32_t popupFlags);

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    // Shows the menu; with a layer asked for, a top-level menu opens inside
    // a new layer (its submenus join it) and the layer goes again when the
    // menu did not end up inside it.
    bool showMenu(const MenuShowRequest& request) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    QVMenuWindow* createSubmenuWindow(QVWidget* anchor, QVID id) override;
    void onWidgetEvent(QVWidget* target, const WidgetEvent& event, bool& handled) override;
    // The strip's opening: a fade and a rise with the strip ease-out; a
    // submenu opened while its layer's opening runs shows at once.
    bool animateShow() override;
    // With the options' closing animation: a fade and a fall back towards
    // the anchor; the menu goes when it ends.
    bool animateHide() override;
    // No animated move while the layer's opening runs.
    void updateRect(bool animate) override;

    void setOpenPath(std::vector<int32_t> rows);
    // One layout pass's share of the open path.
    void advanceOpenPath();

    const StripMenuOptions* options;
    std::vector<int32_t> openPath;
    bool openPathDone = true;
    int32_t openTries = 0;
    bool openingSubmenu = false;

private:
    MenuLayer* layer() const;
    // Starts the fade and the rise on w about the pivot (x, y).
    void startOpening(QVWidget& w, float pivotX, float pivotY);
};

} // namespace qv
