#pragma once
// The share of the thread's UI context that the widget core owns: the
// creation scope, the hover, capture and focus roles, the live widget
// count, the chain upkeep requests, the tree signals and the global value
// table. Services of later layers (focus navigation, pointer tracking,
// tooltips, kinetic scrolling, animations, layers) are reached through
// WidgetServices; without one each of them does nothing.
#include <cstdint>
#include <vector>

#include "base/font_description.h"
#include "base/slot.h"
#include "ui/core/widget_listener.h"
#include "ui/core/widget_types.h"
#include "ui/core/widget_value.h"

namespace qv {

class QVWidget;

// Services the widget core calls out to. The base answers as a context
// without the service: nothing to forget, nothing to release.
// Where a tree is shown in a platform window: the viewport's origin in
// screen pixels and its logical and platform widths.
struct ViewportMapping {
    int32_t originX = 0, originY = 0;
    int32_t logicalWidth = 0, platformWidth = 0;

    // Platform pixels to logical pixels and back; only the widths give the factor.
    WidgetPoint scalePoint(WidgetPoint p) const;
    WidgetPoint unscalePoint(WidgetPoint p) const;
};

class WidgetServices {
public:
    virtual ~WidgetServices() = default;
    // Moves the focus on from `from` in Tab order; false when no navigator exists.
    virtual bool moveFocusSequential(QVWidget* /*from*/, bool /*forward*/, int32_t /*reason*/) { return false; }
    // The pointer tracker lets go of the widget's touch captures.
    virtual void forgetTouchTarget(QVWidget* /*widget*/) {}
    // The tooltip table drops the widget's entry.
    virtual void removeTooltip(QVWidget* /*widget*/) {}
    // The kinetic scroll pool releases the widget's scroller.
    virtual void releaseKineticScroller(QVWidget* /*widget*/) {}
    // Every animation that targets the widget is aborted and deleted.
    virtual void finishAnimationsOf(QVWidget* /*widget*/) {}
    // The layer pool takes a cached layer back.
    virtual void releaseLayer(uint16_t /*handle*/) {}
    // The platform window that shows a root's tree; false when viewports
    // are not platform windows or the tree has no viewport.
    virtual bool viewportMapping(const QVWidget* /*root*/, ViewportMapping& /*out*/) { return false; }
    // The effective DPI of the viewport that shows a root's tree (its scale
    // times its zoom), 0 when it has none.
    virtual int32_t viewportDpi(const QVWidget* /*root*/) { return 0; }
    // The stacking order of the viewport that shows a root's tree, -1 when it has none.
    virtual int32_t viewportOrder(const QVWidget* /*root*/) { return -1; }
    // The tooltip table's text for the widget; false when it has none.
    virtual bool tooltipText(const QVWidget* /*widget*/, jx::ImmutableString& /*out*/) { return false; }
};

class WidgetContext {
public:
    enum : uint8_t {
        kHoverChainRequest = 0x20,
        kFocusChainRequest = 0x40,
        kCaptureChainRequest = 0x80,
    };

    WidgetContext();
    ~WidgetContext();
    WidgetContext(const WidgetContext&) = delete;
    WidgetContext& operator=(const WidgetContext&) = delete;

    // The calling thread's context, or null.
    static WidgetContext* current();
    static void setCurrent(WidgetContext* context);

    // Creation scope read by every widget constructor.
    jx::FontDescription scopeFont;
    float scopeScale = 1.0f;

    QVWidget* focused = nullptr;
    QVWidget* hovered = nullptr;
    QVWidget* captured = nullptr;
    uint8_t capturedButton = 0;
    uint32_t liveWidgets = 0;
    // Input flags: bit 0 capture from touch, bit 1 focus visible, bit 2
    // cancel click, 0x20/0x40/0x80 the chain upkeep requests.
    uint8_t inputFlags = 0;
    uint8_t announcing = 0;

    jx::SlotList<QVWidget*> widgetDeleted;
    jx::SlotList<QVWidget*, uint8_t*> widgetDying;
    jx::SlotList<QVWidget*, QVWidget*, QVWidget*, int32_t> childInserting;
    jx::SlotList<QVWidget*, QVWidget*, int32_t> childAdded;
    jx::SlotList<QVWidget*, QVWidget*, int32_t> childRemoving;
    jx::SlotList<QVWidget*, QVWidget*, int32_t> childRemoved;

    std::vector<WidgetSafePtrT<QVWidget>> previousCaptureChain;
    std::vector<WidgetSafePtrT<QVWidget>> previousFocusChain;
    std::vector<WidgetSafePtrT<QVWidget>> previousHoverChain;

    WidgetValueTable globalWidgetValues;

    // Widgets whose deletion was asked for during their layout pass.
    std::vector<WidgetSafePtrT<QVWidget>> deferredDeletes;
    // Deletes the widgets kept in deferredDeletes (each through removeAndDelete).
    void processDeferredDeletes();

    WidgetServices* services = nullptr;
    WidgetServices& service() { return services ? *services : noServices_; }

private:
    WidgetServices noServices_;
};

// Makes a context current for the lifetime of the scope.
class ScopedWidgetContext {
public:
    ScopedWidgetContext() : previous_(WidgetContext::current()) { WidgetContext::setCurrent(&context); }
    ~ScopedWidgetContext() { WidgetContext::setCurrent(previous_); }
    WidgetContext context;

private:
    WidgetContext* previous_;
};

} // namespace qv
