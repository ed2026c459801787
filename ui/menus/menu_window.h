#pragma once
// QVMenuWindow: the popup that shows a menu. Its child is a virtual list
// view over an item source (normally a MenuItemSource), with two scroll
// arrows over the list's ends for a menu taller than its room. It opens
// beside an anchor, follows the pointer and the keys, opens submenus after
// a hover delay, reports a chosen item as a Click that travels through the
// parent menus to the anchor, and closes itself and its parent menus. While
// open it watches the whole UI (menu_dismissal.cpp): outside presses, focus
// and viewport changes close it, a press on a menu button moves into it,
// and widgets outside the menu chain do not become hovered.
#include <cstdint>

#include "base/message_queue.h"
#include "ui/core/item_source.h"
#include "ui/lists/list_view_virtual.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv {

// What showMenu is given.
struct MenuShowRequest {
    // Its maximum width -1 takes the configured menu maximum width.
    PopupPlacement placement;
    // The item whose children are shown (invalid: the source's root).
    ItemIndex root = ItemIndex::invalid();
    ItemSource* source = nullptr;
    uint32_t displayMode = 0;
    // The row of the root's children to make current; -1 none.
    int32_t initialRow = -1;
    bool focusList = true;
    bool passInputThrough = false;
};

class QVMenuWindow;

// One of the two arrows a menu taller than its room shows over the top and
// the bottom of its list while rows lie beyond that end: the list scrolls
// towards it while the pointer rests on it, and a press scrolls a page.
class QVMenuScrollArrow : public QVWidget {
    QVOBJECT(QVMenuScrollArrow, QVWidget)

public:
    // direction -1: the arrow above the list, +1 below it.
    QVMenuScrollArrow(QVMenuWindow* menu, int32_t direction);
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onHoverChanged(bool hovered, bool touch) override;
    void onPaint(DrawList& painter, PaintProps& props) override;

    QVMenuWindow* menu;
    int32_t direction;
};

class QVMenuWindow : public QVPopupWindow, public MessageHandler {
    QVOBJECT(QVMenuWindow, QVPopupWindow)

public:
    static constexpr double kOpenSubmenuDelay = 0.3;
    static constexpr double kCloseSubmenuDelay = 0.17;

    QVMenuWindow(QVWidget* anchor, QVID id, int32_t options);
    ~QVMenuWindow() override;

    // ---- own operations, in slot order ----
    virtual bool showMenu(const MenuShowRequest& request);
    virtual void setSource(ItemSource* source, const ItemIndex& root);
    virtual ItemSource* getSource() const { return list.source(); }
    // Inside this menu or one of its parent menus.
    virtual bool isInMenuChain(const QVWidget* widget) const;
    virtual QVMenuWindow* createSubmenuWindow(QVWidget* anchor, QVID id);

    // ---- widget and popup overrides ----
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    // After the list's layout (and its scrolling): the scroll arrows.
    void onLayoutUpdated() override { updateScrollArrows(); }
    void onRemovedFromParent(InvokeInfo info) override;
    void onDie() override;
    int32_t onLayoutInvalidated(int32_t level) override;
    void onScaleChanged(float oldScale) override;
    void setValue(int32_t value) override { list.setValue(value); }
    int32_t getValue() const override { return list.getValue(); }
    void updateRect(bool animate) override { updatePlacement(animate); }
    bool passesInputThrough(const WidgetEvent& event) const override;
    using QVPopupWindow::onFocusChanged;
    void onFocusChanged(QVWidget* widget, bool gained, int32_t reason) override;
    void onWidgetEvent(QVWidget* target, const WidgetEvent& event, bool& handled) override {
        filterGlobalEvent(target, event, handled);
    }
    void onActiveViewportChanged(Viewport* viewport, Viewport* previous) override {
        onViewportActivated(viewport, previous);
    }
    void onHoverVeto(QVWidget* widget, bool& veto) override { vetoOutsideHover(widget, veto); }
    void onMessageReceived(Message& message) override;

    // ---- menu operations ----
    void updatePlacement(bool keep);
    void fitWidth();
    int32_t submenuRowOffset() const;
    void openSubmenuOfCurrent(bool activate);
    void closeSubmenu();
    void setCurrentItem(const ItemIndex& item, bool scroll);
    void setCurrentRow(int32_t row, bool scroll);
    void setCurrentItemWithReason(const ItemIndex& item, SelectReason reason, bool scroll);
    QVMenuWindow* getParentMenuWindow() const;
    QVMenuWindow* getRootMenuWindow();
    QVMenuWindow* getOpenSubmenu() const { return static_cast<QVMenuWindow*>(openSubmenu_.get()); }
    ItemIndex getCurrentItem() const;
    QVID getCurrentItemId() const;
    bool isWithinAnchorWidget(const QVWidget* widget) const;
    int32_t getRowCount() const;
    void setKeyCycle(bool on) { list.setKeyCycle(on); }
    void setSelectOnHover(bool on) { list.setSelectOnHover(on); }
    void setSelectMode(int32_t mode) { list.setSelectMode(ItemSelectMode(mode | 2)); }
    void setKeepShortcuts(bool on) { keepShortcuts_ = on; }
    void setFitContent(bool on) { fitContent_ = on; }
    int32_t getWidestWidth() const { return widestWidth_; }

    // ---- scroll arrows (menu_scroll_arrows.cpp) ----
    // Design pixels of an arrow's height and of one scroll step (a step
    // every kScrollStepSeconds while the pointer rests on an arrow).
    static constexpr int32_t kScrollArrowHeight = 14;
    static constexpr int32_t kScrollStep = 6;
    static constexpr double kScrollStepSeconds = 0.03;
    static QVID scrollArrowMessageId() { return QVID("ScrollArrowStep"); }
    // Shows each arrow while rows lie beyond its end of the list.
    void updateScrollArrows();
    // Scrolls the list by a step towards direction (-1 up, +1 down, 0
    // stops), and keeps scrolling while an arrow holds the pointer.
    void scrollByArrow(int32_t direction, int32_t pixels);
    void setArrowScrolling(int32_t direction);
    QVMenuScrollArrow* scrollArrow(int32_t direction) { return direction < 0 ? &arrowUp_ : &arrowDown_; }

    // ---- the aim at the open submenu (menu_aim.cpp) ----
    // A pointer that rests this long inside the triangle ends the aim; the
    // triangle is widened by kAimSlack pixels of the screen.
    static constexpr double kAimRestSeconds = 0.2;
    static constexpr int32_t kAimSlack = 2;
    static QVID aimRestMessageId() { return QVID("AimRest"); }
    bool isAiming() const { return aiming_; }
    // A pointer move to local in target (a widget of this menu).
    void noteAimMove(const QVWidget* target, WidgetPoint local);
    // Whether the aim keeps the pointer from hovering this widget.
    bool aimHoldsHover(QVWidget* widget);
    void onAimRest();
    void endAim();

    // ---- dismissal and pointer hand-over (menu_dismissal.cpp) ----
    // In the menu chain, or inside a submenu whose chain holds this menu.
    bool containsWidget(const QVWidget* widget) const;
    void filterGlobalEvent(QVWidget* target, const WidgetEvent& event, bool& handled);
    void onViewportActivated(Viewport* viewport, Viewport* previous);
    void vetoOutsideHover(QVWidget* widget, bool& veto);

    QVListViewVirtual list;
    // Design pixels: the default distance of every submenu opened from here.
    int32_t submenuDistance = -1;

private:
    void onItemClicked(const ItemIndex& item);
    bool onKeyDown(WidgetEvent& event);
    bool onCurrentChanged(WidgetEvent& event);
    bool handOverToNeighbour(bool forward, bool wrap);
    bool activateCurrent();
    bool itemHasSubmenu(const ItemIndex& item) const;
    void focusListGuarded();
    bool filterPointerMove(const WidgetEvent& event);
    bool filterPointerUp(const WidgetEvent& event);
    void movePressUnderPointer(const WidgetEvent& event);
    bool pointerInRowNotSelectable(const QVWidget* widget);
    void showCurrentRow();
    bool submenuOpenForAim() const;
    bool insideAim(WidgetPoint p) const;
    void keepAiming(WidgetPoint p);

    QVMenuScrollArrow arrowUp_{this, -1}, arrowDown_{this, 1};
    int32_t arrowScrolling_ = 0;
    WidgetSafePtrT<QVWidget> openSubmenu_;
    ItemRef submenuItem_;
    int32_t placedRowOffset_ = 0;
    ItemSelectMode savedSelectMode_ = ItemSelectMode::Single;
    int32_t busy_ = 0;
    int32_t widestWidth_ = 0;
    bool fitContent_ = true;
    bool draggedIn_ = false;
    bool eventGuard_ = false;
    bool keyResend_ = false;
    bool pointerDrivenMove_ = false;
    bool keepShortcuts_ = false;
    bool replacePending_ = false;
    // Set by a change of scale while open, until the menu has been placed
    // and laid out at the new scale.
    bool rescaled_ = false;
    bool placingMenu_ = false;
    // The current row, scrolled to, stays shown until the player moves in the menu.
    bool keepCurrentShown_ = false;
    // The aim: the last point the pointer had in the submenu's row (the
    // triangle's apex), whether the pointer came from there, whether it is
    // aiming now, and its last point while aiming.
    WidgetPoint aimApex_, aimLast_;
    bool leftFromSubmenuRow_ = false;
    bool aiming_ = false;

    friend struct MenuWindowAccess;
};

// Whether "QV2_MENU_TRACE" lines are written (read once per process).
bool menuTraceOn();

} // namespace qv
