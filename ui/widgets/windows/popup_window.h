#pragma once
// QVPopupWindow: the window that floats beside another widget, its target.
// A placement request (PopupPlacement) puts it on one side of the target,
// flipped or shrunk when it does not fit and clamped into the root or the
// monitor's work area; it is added to the root of the target's tree or,
// with platform windows, may get a viewport of its own. While shown it
// watches the window registry's signals and closes itself when the user
// acts outside it, its target dies or the platform focus moves elsewhere.
#include <cstdint>

#include "base/rect.h"
#include "base/slot.h"
#include "ui/core/base_window.h"
#include "ui/css/style_context_holder.h"

namespace qv {

struct Viewport;

// Where a popup goes relative to its target.
struct PopupPlacement {
    enum : int32_t { kLeft = 0, kAbove = 1, kRight = 2, kBelow = 3 };
    static constexpr int32_t kUnset = -5555;

    // Enlarge the anchor's size (left + right, top + bottom); the position stays.
    jx::EdgeInset margins;
    // An explicit anchor point in the anchor's coordinates, unset at kUnset.
    int32_t x = kUnset, y = kUnset;
    // The anchor rectangle's size with an explicit point.
    int32_t width = 0, height = 0;
    // Shrinks the anchor along the placement axis by twice its value.
    int32_t inset = 0;
    int32_t alignment = kBelow;
    // Above or below without a point: at least as wide as the anchor.
    uint8_t matchTargetWidth = 1;
    int32_t distance = 0;
    // Added to x above and below, to y left and right.
    int32_t crossOffset = 0;
    // Above 0: the popup's widest width.
    int32_t maxWidth = -1;
    // 0 the UI configuration's default, 1 automatic, 2 always a platform
    // window when platform windows are in use, 3 never.
    uint8_t platformMode = 0;
    WidgetSafePtrT<QVWidget> anchorOverride;
    WidgetSafePtrT<QVWidget> limit;

    static PopupPlacement initUnplaced(int32_t alignment);
    static PopupPlacement initAt(WidgetPoint point, int32_t alignment);
    bool hasPosition() const { return x != kUnset && y != kUnset; }
};

class QVPopupWindow : public QVBaseWindow {
    QVOBJECT(QVPopupWindow, QVBaseWindow)

public:
    // Options: the target counts as inside; input passes through.
    enum : int32_t { kTargetIsInside = 0x1, kPassInputThrough = 0x2 };
    static constexpr uint32_t kPopupViewportOptions = 0x3B;

    QVPopupWindow(QVWidget* target, int32_t options);
    ~QVPopupWindow() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool resolveStyle(const css::ComputedStyle* inheritedStyle = nullptr,
                      const jx::FontDescription* inheritedFont = nullptr,
                      const TextValues* inheritedText = nullptr) override;
    void onStyleResolved() override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onDie() override;
    void onScaleChanged(float oldScale) override;
    QVWidget* getEventParent() const override { return target_.get(); }
    bool animateShow() override;
    bool animateHide() override;
    bool wantsKeyboardInput() const override { return true; }
    void deleteWindow() override;

    // Copies the request, places and adds the popup and opens it.
    bool show(const PopupPlacement& request);
    // Re-places a shown popup relative to its target.
    virtual void updateRect(bool animate);
    virtual bool containsLogically(const QVWidget* widget) const;
    virtual bool passesInputThrough(const WidgetEvent& event) const;
    // The registry's focus signal; the widget's own focus change stays as it is.
    using QVBaseWindow::onFocusChanged;
    virtual void onFocusChanged(QVWidget* widget, bool gained, int32_t reason);
    virtual void onWidgetEvent(QVWidget* target, const WidgetEvent& event, bool& handled);
    virtual void onWidgetDeleted(QVWidget* widget);
    virtual void onWidgetDying(QVWidget* widget, uint8_t* veto);
    virtual void onActiveViewportChanged(Viewport* viewport, Viewport* previous);
    virtual void onViewportSignal(Viewport* viewport);
    virtual void onHoverVeto(QVWidget* /*widget*/, bool& /*veto*/) {}

    // The placement engine: the popup's rectangle relative to the bounds
    // origin, all values in device pixels of the root.
    static jx::Rect placeRect(const PopupPlacement& placement, QVWidget* popup, QVWidget* target,
                              WidgetSize boundsSize, WidgetPoint boundsOrigin);

    QVWidget* getTarget() const { return target_.get(); }
    // Points the popup at another target (a tooltip moving between widgets).
    void setTarget(QVWidget* target) { target_.set(target); }
    // The previous focus when it lies outside the popup, else the target.
    QVWidget* getFocusReturnWidget() const;
    void adoptStyleContextOf(QVWidget* widget);
    // The widget a shown popup is added to: the root of its target's tree,
    // or the parent override where that lies at the root's origin.
    QVWidget* hostWidget() const;
    // Takes the scale of the tree the popup is shown in, so that it is
    // built and measured at that tree's scale even when it was made under
    // a widget of another scale (a zoomed panel's, whose event made it).
    void takeHostScale();
    void disconnectSignals();
    bool isShowing() const { return shown_; }
    int32_t getOptions() const { return options_; }
    void setOptions(int32_t options) { options_ = options; }
    const PopupPlacement& getPlacement() const { return placement_; }
    PopupPlacement& placement() { return placement_; }
    uint16_t getTargetDpi() const { return targetDpi_; }

    // Design pixels; used when a request gives no distance.
    int32_t defaultDistance = 0;
    WidgetSafePtrT<QVWidget> defaultLimit;
    WidgetSafePtrT<QVWidget> parentOverride;
    css::StyleContextHolder styleHolder;

protected:
    // Whether the popup lies in (or is) a dying tree, or is closing.
    bool ignoresDismissal() const;
    // Whether the popup is a platform window of its own (not its target's viewport).
    Viewport* ownViewport() const;
    bool decidePlatformWindow(const jx::Rect& rect, bool fits) const;
    bool fitsRoot(const jx::Rect& rect) const;
    // The placement's platform mode, 0 replaced by the configured default.
    int32_t resolvedPlatformMode() const;

private:
    // The root bounds, and with platform windows the monitor's work area
    // (false when there is none).
    WidgetSize rootBounds(WidgetPoint& origin) const;
    bool workAreaBounds(WidgetSize& size, WidgetPoint& origin) const;
    void createOwnViewport(const jx::Rect& rect);
    bool inLayoutPass() const;
    void connectSignals();
    void neutraliseOverrideTransform(bool onlyWhenParent);
    void restoreOverrideTransform();
    void followDpi();
    void replacePlatformWindow(const jx::Rect& rect);

    jx::Slot<QVWidget*> deletedSlot_;
    jx::Slot<QVWidget*, uint8_t*> dyingSlot_;
    jx::Slot<QVWidget*, bool, int32_t> focusSlot_;
    jx::Slot<QVWidget*, const WidgetEvent&, bool&> eventSlot_;
    jx::Slot<QVWidget*, bool&> vetoSlot_;
    jx::Slot<Viewport*, Viewport*> activeSlot_;
    jx::Slot<Viewport*> viewportSlot_;
    int32_t options_ = 0;
    uint8_t placementDirty_ = 0;
    uint8_t updatePending_ = 0;
    uint8_t placing_ = 0;
    bool shown_ = false;
    uint16_t targetDpi_ = 0;
    WidgetSafePtrT<QVWidget> target_;
    WidgetSafePtrT<QVWidget> previousFocus_;
    PopupPlacement placement_;
    // The parent override's render transform while it is neutralised.
    RenderTransform savedTransform_;
    bool transformSaved_ = false;
};

// The popup's style numbers (custom properties of its style).
inline constexpr const char* kPopupStartScale = "--popup-start-scale";
inline constexpr const char* kPopupStartOffset = "--popup-start-offset";
inline constexpr const char* kPopupOpenDuration = "--popup-open-duration";
inline constexpr const char* kPopupCloseDuration = "--popup-close-duration";

} // namespace qv
