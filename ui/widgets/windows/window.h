#pragma once
// QVWindow: the framework window. A title bar (a toggle container holding
// a mover with the title and the maximize and close buttons) on one side,
// a resize grip in the lower-right corner, border resizing, maximize and
// restore with animations; the window settings bits switch these parts on
// and off. A window shown in a platform window of its own passes its title
// and its maximize requests to that platform window, which does the moving
// and resizing.
#include <cstdint>

#include "ui/core/base_window.h"
#include "ui/core/box_layout.h"
#include "ui/core/viewport_root.h"
#include "ui/text/label.h"
#include "ui/widgets/resizer.h"
#include "ui/widgets/toggle_container.h"

namespace qv {

class WidgetFactoryRegistry;

class QVWindow : public QVBaseWindow {
    QVOBJECT(QVWindow, QVBaseWindow)

public:
    enum TitlePosition : int32_t { kTitleTop = 0, kTitleLeft = 1, kTitleRight = 2, kTitleBottom = 3 };

    // Fixed across its axis at its preferred size.
    class TitleLayout : public QVBoxLayout {
    public:
        void calculatePreferredSize(PreferredSize& out, AvailableSize available) override;
    };

    QVWindow();
    ~QVWindow() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onPaintChildren(DrawList& painter, PaintProps& props) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onChildAdded(QVWidget* child, InvokeInfo info) override;
    void onDie() override;
    void onResized(WidgetSize oldSize) override;
    int32_t onLayoutInvalidated(int32_t level) override;
    CursorInfo getCursor() override;
    int32_t hitTest(WidgetPoint point, bool touch) override;
    bool animateHide() override;
    jx::Rect getContentRect() const override;
    void calculatePreferredSize(PreferredSize& out, AvailableSize available) override;
    // The union of the content children (the chrome left out).
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    void setActiveState(bool on) override;
    void onSettingsChanged(uint32_t oldSettings) override;
    void onInflate(const ResourceNode* info) override;
    bool isResizeGrip(const QVWidget* widget) const override { return widget == &resizer; }
    bool isChromeWidget(const QVWidget* widget) const override {
        return widget == &titleContainer || widget == &resizer;
    }
    bool isBodyDragActive() const override { return bodyDrag_; }
    void setText(const jx::ImmutableString& text) override;
    jx::ImmutableString getText() const override { return title.getText(); }

    void setTitlePosition(int32_t position);
    int32_t getTitlePosition() const { return titlePosition_; }
    void setMaximized(bool on);
    void setTitleBarOpen(bool open, bool immediately);
    WidgetSize getMinimumSize() const;
    bool ownMinimumSize(WidgetSize& out) const override {
        out = getMinimumSize();
        return true;
    }
    // The rectangle a border resize drag asks for; windows that limit what
    // the user may make of them override it.
    virtual void setWindowRect(const jx::Rect& r) { setRect(r); }
    // 0 none; 1 top, 2 bottom, 3 left, 4 right, 5 top-left, 6 top-right,
    // 7 bottom-left, 8 bottom-right. The resize cursor and the resize press
    // ask it.
    virtual int32_t hitTestResizeEdge(WidgetPoint point, bool touch) const;
    // The size by mode at the current position: 0 preferred, 1 minimum,
    // 2 the current size clamped between minimum and maximum.
    jx::Rect getSizedRect(int32_t mode);
    void resizeToMode(int32_t mode) { setRectInMargins(getSizedRect(mode)); }
    // Moves the owned windows (and theirs) to a new parent.
    void visitChildWindows(QVWidget* newParent);
    int32_t getTitleBarSize() const;
    QVWindow* getPlaceholder() const { return placeholder_.get(); }
    bool isResizable() const { return (settings & 0x882) == kResizable; }
    void layoutChrome();

    static constexpr const char* kMaximizeAnimation = "QVWindow.maximize";
    static constexpr const char* kRestoreAnimation = "QVWindow.restore";

    QVToggleContainer titleContainer;
    QVMover mover;
    TitleLayout titleLayout;
    QVLabel title;
    QVWidget maximizeButton;
    QVWidget closeButton;
    QVResizer resizer;

private:
    int32_t borderHitSize(bool touch) const;
    bool handleResizeDrag(const WidgetEvent& event);
    bool handleBodyDrag(const WidgetEvent& event);
    void maximize();
    void restore();
    void finishRestore();
    void applyChrome();

    WidgetSafePtrT<QVWindow> placeholder_;
    jx::Rect contentRect_;
    // The rectangle and the pointer (parent coordinates) at the resize press.
    jx::Rect pressRect_;
    WidgetPoint pressPointer_;
    int32_t resizeEdge_ = 0;
    int32_t titlePosition_ = kTitleTop;
    uint16_t titleExtent_ = 0;
    uint8_t layoutDirty_ = 1;
    uint8_t chromePlaced_ = 0;
    bool bodyDrag_ = false;
};

// Registers "QVWindow" (at its place after the panel, through the widget
// core's hook).
void registerWindowType(WidgetFactoryRegistry& registry);

} // namespace qv
