#pragma once
// QVWidget: the base class of every widget. It holds the tree links, the
// four flag words, geometry, sizing caches, the widget's CSS element and
// handles of the pooled records (layout parameters, render transform,
// connection record), and declares the 99 virtual operations that every
// widget class overrides a part of, in their fixed order.
#include <cstdint>
#include <vector>

#include "base/font_description.h"
#include "base/immutable_string.h"
#include "base/link_list.h"
#include "base/text_id.h"
#include "base/typed_object.h"
#include "base/variant.h"
#include "ui/core/core.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_listener.h"
#include "ui/core/widget_types.h"
#include "ui/style/attribute_pool.h"
#include "ui/style/css_node.h"
#include "ui/style/paint_props.h"
#include "ui/style/style_defaults.h"

namespace qv {

class QVWidget;
class KineticScroller;
class PropertyTable;
// The name of a cursor kind (0 "default" .. 35 "zoom-out"); null outside the table.
const char* cursorKindName(int32_t kind);
class StyleContext;
class ResourceNode;
class StyleVariantSet;
class CSSTransitionState;
class CSSAnimationState;
class Font;
class FontRegistry;
class BitmapFragment;
struct WidgetEvent;
struct WidgetExtension;
namespace css {
struct ComputedStyle;
}

// Where QVWidget's own class table comes from: the property layer installs
// its builder when it is linked in; until then getProperties answers null.
using PropertyTableSource = PropertyTable* (*)();
void setWidgetPropertyTableSource(PropertyTableSource source);

// Kept by a reader while it fills a widget with children: events are held
// back from the widget (kWidgetEventBarrier) and the previous state comes
// back when the scope ends (endWidgetBatchUpdate).
class WidgetBatchScope {
public:
    explicit WidgetBatchScope(QVWidget* widget);
    ~WidgetBatchScope() { endWidgetBatchUpdate(); }
    WidgetBatchScope(const WidgetBatchScope&) = delete;
    WidgetBatchScope& operator=(const WidgetBatchScope&) = delete;
    void endWidgetBatchUpdate();

private:
    QVWidget* widget_;
    bool hadBarrier_ = false;
};

class QVWidget : public jx::TypedObject, public jx::LinkOf<QVWidget> {
    QVOBJECT(QVWidget, jx::TypedObject)

public:
    // flags
    enum : uint32_t {
        kIsGroupRoot = 1u << 0,
        kFocusable = 1u << 1,
        kClickOnCommitKey = 1u << 2,
        kPressedByKey = 1u << 3,
        kIgnoreInput = 1u << 4,
        kIgnoreDirectInput = 1u << 5,
        kHitSelfOnly = 1u << 6,
        kDying = 1u << 7,
        kDestroyed = 1u << 8,
        kTouchTarget = 1u << 9,
        kSizeCacheValid = 1u << 10,
        kNoActivateOnPress = 1u << 11,
        kHoverOnlyWhilePressed = 1u << 12,
        kKineticDrag = 1u << 13,
        kWantLongClick = 1u << 14,
        kVisibilityShift = 15,
        kVisibilityMask = 3u << 15,
        // Part of the chrome of its parent scroll container (its bars, the
        // corner): a pan that begins on it finds that container.
        kScrollChrome = 1u << 17,
        kClampChildHitX = 1u << 18,
        kClampChildHitY = 1u << 19,
        kWidgetEventBarrier = 1u << 20,
        kFontResolved = 1u << 21,
        kDirty = 1u << 22,
        kDirtyDescendant = 1u << 23,
        kFontDirtyDescendant = 1u << 24,
        kStyleDirty = 1u << 25,
        kStyleDirtyDescendant = 1u << 26,
        kStyleHasStateVariants = 1u << 27,
        kRestyleChildren = 1u << 28,
        kHasTransitionState = 1u << 29,
        kHasAnimationState = 1u << 30,
        kNoBackground = 1u << 31,
        // Groups the frame step tests.
        kNoPointer = kIgnoreInput,
        kDisabledTree = kDying,
        kHiddenBits = kVisibilityMask,
        kRepaintBits = kDirty | kDirtyDescendant,
    };
    // flags2
    enum : uint32_t {
        kParentBackground = 1u << 0,
        kArrayBased = 1u << 1,
        kPropagationBoundary = 1u << 2,
        kWasAdded = 1u << 3,
        kSubclassOption = 1u << 4,
        kNoInheritFont = 1u << 5,
        kInheritsAncestorFont = 1u << 6,
        kSkipInNavigation = 1u << 7,
        kNavigationLeaf = 1u << 8,
        kInheritCursor = 1u << 9,
        kChainMark = 1u << 10,
        kOpacityAsLayer = 1u << 11,
        kOwnStyleContext = 1u << 12,
        kContainsFocused = 1u << 13,
        kContainsHovered = 1u << 14,
        kContainsCaptured = 1u << 15,
        kNoDefaultFocus = 1u << 16,
        kHasKineticScroller = 1u << 17,
        kLayerCached = 1u << 18,
        kPendingLayoutShift = 19,
        kPendingLayoutMask = 3u << 19,
        kFlowDirectionShift = 21,
        kFlowDirectionMask = 7u << 21,
        kGravityShift = 24,
        kGravityMask = 0xFu << 24,
        kCustomPadding = 1u << 28,
        kHasTooltip = 1u << 29,
        // The tooltip manager shows this widget's tooltip at the widget's
        // rectangle (below it, the tooltipPlacement byte as the gap)
        // instead of beside the pointer.
        kTooltipAnchored = 1u << 30,
        kStyleChangedSincePaint = 1u << 31,
        // What the frame step tests.
        kNoCursor = kArrayBased,
        kLayoutAnimating = 0x180000,
    };
    // stateWord
    enum : uint32_t {
        kInLayoutPass = 1u << 0,
        // Widgets read from resource text into this one go before its
        // children unless their "z" says "front".
        kInflateAtBack = 1u << 1,
        kUnderline = 1u << 24,
        kOverline = 1u << 25,
        kStrikethrough = 1u << 26,
        kClassInNonKeyRules = 1u << 30,
        kForceRematchDescendants = 1u << 31,
    };
    // styleFlags
    enum : uint32_t {
        kNoCssTypeLookup = 1u << 23,
        kStyleDependsOnSiblings = 1u << 24,
        kDependsOnAncestors = 1u << 25,
        kStatesMatterToDescendants = 1u << 26,
        kOutOfFlow = 1u << 27,
        kRelativePosition = 1u << 28,
        kHasBorderInsets = 1u << 29,
        kHasMargins = 1u << 30,
        kScrollBoundary = 1u << 31,
    };
    // gravity (unshifted)
    enum : uint32_t { kGravityLeft = 1, kGravityRight = 2, kGravityTop = 4, kGravityBottom = 8 };
    enum : int32_t { kVisible = 0, kInvisible = 1, kGone = 2 };
    // nextInTree / previousInTree filter bits
    enum : uint32_t { kSkipExcludedWindows = 1, kSkipHidden = 2, kNoLeafEntry = 8 };
    // Focus reasons: window activation and Tab-order navigation.
    static constexpr int32_t kFocusReasonWindow = 1;
    static constexpr int32_t kFocusReasonTab = 44;
    // widgetState bits the widget core reads and writes.
    enum : uint32_t {
        kStateDisabled = 0x1,
        kStateFocusVisible = 0x2,
        kStateFocused = 0x4,
        kStatePressed = 0x20,
        kStatePressedRight = 0x100,
        kStatePressedOther = 0x200,
        kStateHovered = 0x4000,
    };

    QVWidget();

    // ---- the virtual operations, in their fixed order ----
    ~QVWidget() override;
    // (getTypeId .. getTypeIdChain come from QVOBJECT; isOfTypeIdOrInterface
    // and queryInterface keep the TypedObject behaviour.)
    virtual PropertyTable* getProperties();
    virtual void insertChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info);
    virtual void addChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info);
    virtual void removeChild(QVWidget* child, InvokeInfo info);
    virtual void replaceChild(QVWidget* newChild, QVWidget* oldChild, InvokeInfo info);
    virtual void deleteAllChildren();
    virtual void removeAllChildren();
    virtual QVID getCssTypeId(QVID& out);
    virtual jx::ImmutableString& getCssTypeName(jx::ImmutableString& out);
    virtual float getScale() const;
    virtual bool resolveStyle(const css::ComputedStyle* inheritedStyle = nullptr,
                              const jx::FontDescription* inheritedFont = nullptr,
                              const TextValues* inheritedText = nullptr);
    virtual void setLetterSpacing(float spacing);
    virtual void setWordSpacing(float spacing);
    virtual void setLineHeight(float height);
    // The text transform and the face handle of the chosen style: its font
    // feature list as a handle of css::FontFeatureTable, 0 for none.
    virtual void setTextTransform(uint8_t transform, uint16_t faceHandle);
    virtual void onStyleResolved();
    virtual bool onEvent(WidgetEvent& event);
    virtual void layoutChildren(LayoutPassContext& context, bool force, bool underTransform);
    virtual void onLayoutUpdated();
    virtual void reservedOperation1();
    virtual void onPaint(DrawList& painter, PaintProps& props);
    virtual void onPaintChildren(DrawList& painter, PaintProps& props);
    virtual void paintChildren(DrawList& painter, PaintProps& props);
    virtual void onContentRectChanged(const jx::Rect& oldContentRect);
    virtual void onFontChanged();
    virtual void onFocusChanged(bool focused, int32_t reason);
    virtual void onVisibilityChanged();
    virtual void onCaptureChanged(bool captured);
    virtual QVWidget* getFocusRedirect();
    virtual QVWidget* getFocusTarget(uint32_t reasonFlags);
    virtual void onHoverChanged(bool hovered, bool byTouch);
    virtual void onChildAdded(QVWidget* child, InvokeInfo info);
    virtual void onChildRemoving(QVWidget* child, InvokeInfo info);
    virtual void onChildRemoved(QVWidget* child, InvokeInfo info);
    virtual void onChildVisibilityChanged(QVWidget* child, int32_t oldVisibility);
    virtual void onFirstAdded();
    virtual void onAddedToParent(InvokeInfo info);
    virtual void onRemovedFromParent(InvokeInfo info);
    virtual void onDetached(QVWidget* oldParent, InvokeInfo info);
    virtual void onDie();
    virtual void onMoved(WidgetPoint oldPosition);
    virtual void onResized(WidgetSize oldSize);
    virtual int32_t onLayoutInvalidated(int32_t level);
    virtual void onScaleChanged(float oldScale);
    virtual void onScrollChanged(WidgetPoint oldScroll);
    virtual void placeChildByGravity(QVWidget* child, const ResourceNode* node);
    virtual void onInflated(const ResourceNode* node);
    virtual void onInflate(const ResourceNode* node);
    virtual void reservedOperation2();
    virtual CursorInfo getCursor();
    virtual ItemIndex getItemIndex();
    virtual int32_t hitTest(WidgetPoint point, bool touch);
    virtual QVWidget* getContentRoot();
    virtual bool acceptScrollDelta(QVWidget* descendant, int32_t dx, int32_t dy);
    virtual QVWidget* getWidgetAt(int32_t x, int32_t y, bool deep, QVWidget* excluded = nullptr);
    virtual QVWidget* getEventParent() const;
    virtual WidgetPoint getChildTranslation() const;
    virtual void scrollTo(WidgetPoint offset, bool animated);
    virtual ScrollInfo getScrollInfo();
    virtual ScrollOptions getScrollOptions();
    virtual ZoomInfo getZoomInfo();
    virtual void zoomAt(double zoomX, double zoomY, WidgetPoint anchor, bool animated);
    virtual QVWidget* getScrollTarget();
    virtual bool animateShow();
    virtual bool animateHide();
    virtual void setAxis(int32_t axis);
    virtual int32_t getAxis() const;
    virtual void setValue(int32_t value);
    virtual int32_t getValue() const;
    virtual void setValueDouble(double value);
    virtual double getValueDouble() const;
    virtual void setText(const jx::ImmutableString& text);
    virtual jx::ImmutableString getText() const;
    virtual uint32_t getValueType(QVID connectionName) const;
    virtual void setTextAlign(int32_t align);
    virtual int32_t getTextAlign() const;
    // Whether the widget has a tooltip: its text, and, when ownWindow is
    // given, a tooltip window of the widget's own that the tooltip manager
    // shows instead of making one (left null for none).
    virtual bool getTooltipText(jx::ImmutableString& out, QVWidget** ownWindow = nullptr);
    virtual bool acceptsTextInput() const;
    virtual bool wantsKeyboardInput() const;
    virtual jx::Rect getTextInputRect();
    virtual void onTextComposition(const jx::ImmutableString& oldSuffix,
                                   const jx::ImmutableString& newSuffix);
    virtual jx::Rect getContentRect() const;
    virtual void calculateContentPreferredSize(PreferredSize& out, AvailableSize available);
    virtual void calculatePreferredSize(PreferredSize& out, AvailableSize available);
    virtual void resolveFontDescription(jx::FontDescription& out, const jx::FontDescription& inherited,
                                        const jx::FontDescription& own);
    virtual const PreferredSize& calculateLayoutConstraints(PreferredSize& out, AvailableSize available);
    virtual bool onComputedStyleChanged(const css::ComputedStyle* style);
    virtual bool setScale(float scale, bool force);
    virtual void paintBoxAndChildren(DrawList& painter, PaintProps& props);
    virtual bool isLayoutContainer(QVWidget* child);
    // ---- end of the 99 ----

    // ---- events (widget_event.cpp) ----
    static bool invokeEvent(QVWidget* target, WidgetEvent& event);
    void addEventHandler(const EventHandler& handler, const void* owner);
    void removeEventHandlers(const void* owner);
    bool runEventHandlers(const WidgetEvent& event);

    // ---- hit testing, cursors and tooltips (widget_hit.cpp) ----
    static bool isEnabledInTree(const QVWidget* widget);
    QVWidget* getWidgetAtPoint(WidgetPoint p, QVWidget* excluded);
    static CursorInfo resolveCursor(QVWidget* widget);
    static void setTooltip(QVWidget* widget, const jx::ImmutableString& text);
    static void removeTooltip(QVWidget* widget);
    static jx::ImmutableString getTooltip(QVWidget* widget);

    // ---- pointer roles (pointer_state.cpp) ----
    static QVWidget* getCapturedWidget();
    static QVWidget* getHoveredWidget();
    static QVWidget* getPointerTarget();
    static void setCapturedWidget(QVWidget* widget, int32_t button, bool touch);
    static void releaseCaptureIfHeld(QVWidget* widget);
    static void setHoveredWidget(QVWidget* widget, bool touch);
    static bool getCancelClick();
    static void setCancelClick(bool on);
    static WidgetPoint getDragOrigin();
    static void setDragOrigin(WidgetPoint p);
    static WidgetPoint getPressPosition();
    static void setPressPosition(WidgetPoint p);
    static WidgetPoint getPressPositionInRoot();
    static void setPressPositionInRoot(WidgetPoint p);
    static WidgetPoint getPointerPosition();
    static void setPointerPosition(WidgetPoint p);
    static WidgetPoint getPressTravel();
    static int32_t getPressTravelSquared();
    static bool isClickRelease(int32_t button, QVWidget* widget, WidgetPoint p, bool touch);
    static void resetForReuse(QVWidget* widget);
    // Brings the three state chains up to date before a tree is shown (font
    // resolution joins with the styling hooks).
    static void settleBeforeShow(QVWidget* widget, const jx::Rect* rect, bool force);
    // The root operations the input dispatcher calls.
    bool invokePointerDown(WidgetPoint p, int32_t button, int32_t count, int32_t modifiers, bool touch);
    bool handlePointerDown(WidgetPoint p, QVWidget* target, int32_t button, int32_t count, int32_t modifiers,
                           bool touch);
    bool handlePointerMove(WidgetPoint p, int32_t modifiers, bool touch);
    bool handlePointerUp(WidgetPoint p, int32_t button, int32_t modifiers, bool touch);
    bool handleWheel(WidgetPoint p, float dx, float dy, int32_t modifiers);
    void releaseCaptureInRoot();

    // ---- keyboard focus (focus.cpp) ----
    static QVWidget* getFocusedWidget();
    static bool setFocusedWidget(QVWidget* widget, int32_t reason, bool silent = false);
    static bool getFocusVisible();
    static bool setFocusVisible(bool on);
    static void lockFocusChanges();
    static void unlockFocusChanges();
    static bool isFocusLocked();
    static bool focusDefaultDescendant(QVWidget* widget, int32_t reason);
    static bool focusSelfOrAncestor(QVWidget* widget, int32_t reason);
    static void scrollIntoViewForFocus(QVWidget* widget);
    bool handleKey(int32_t key, bool repeat, int32_t modifiers, bool pressed, int32_t raw, int32_t character,
                   int32_t scanKey);
    bool handleCharacter(int32_t codePoint, uint8_t flag, int32_t modifiers);
    // Adds or removes state bits, repainting when they changed.
    void changeState(uint32_t bits, bool on);

    // ---- scrolling requests (widget_scroll.cpp) ----
    // ScrollOptions::options0 bit: keep only the dominant axis of a two-axis delta.
    static constexpr uint16_t kScrollDominantAxisOnly = 1;
    // Scrolls the container's offset by a delta, clamped to its range.
    static void scrollBy(QVWidget* container, int32_t dx, int32_t dy);
    // Scrolls by a delta; false when the range lets neither axis move.
    static bool scrollByDelta(QVWidget* container, WidgetPoint delta, double animationA, double animationB);
    // The pixel delta of wheel amounts in notches: pageScrollScale of the
    // smallest visible size among the container's ancestors.
    static WidgetPoint computeWheelScrollDelta(QVWidget* container, float ax, float ay, WidgetSize size);
    // Chain scrolling: each widget up the tree takes what it can; the rest is left in delta.
    static void scrollAncestorsBy(QVWidget* widget, WidgetPoint& delta);
    // Drag-to-scroll with mode 0 mouse, 1 touch, 2 immediate.
    static bool dragToScroll(QVWidget* widget, WidgetPoint movement, WidgetPoint travel, int32_t mode);
    // ScrollOptions::options0 bit: touch-pad pans do not drag the container.
    static constexpr uint16_t kScrollNoTouchPadDrag = 4;
    // The first widget at or above `widget` that can scroll and is the widget
    // itself, scrolls it through its scroll target, or (with `boundary`)
    // carries kScrollBoundary or lies above a widget that does.
    static QVWidget* findScrollableAncestor(QVWidget* widget, bool boundary);
    // Kinetic scrollers of the context's pool (widget_kinetic.cpp). From the
    // widget up, the first pooled scroller; the container's own, acquired
    // when it has none (null when the pool is full or has no records); the
    // found one, else the acquired one of the scrollable ancestor.
    static KineticScroller* findKineticScroller(QVWidget* widget);
    // Gives the scroller records the hook that marks their containers; the
    // widget core's and the standard widgets' install functions call it.
    static void installKineticScrollHooks();
    static KineticScroller* getKineticScroller(QVWidget* container);
    static KineticScroller* getScrollerFor(QVWidget* widget);
    // The widget's own pool entry, or null; returning it to the pool.
    static KineticScroller* getScrollPoolEntry(QVWidget* widget);
    static void releaseScrollPoolEntry(QVWidget* widget);
    // Stops the scroller found for the widget and answers its previous state
    // (0 without one). Settling ends a drag as a fling first and leaves a
    // scroller that still moves running.
    static int32_t stopKineticScroll(QVWidget* widget, bool settle);
    // The drag-to-scroll the widget started ends: a dragging scroller flings.
    static void endKineticDrag(QVWidget* widget);
    // Whether scrolling requests jump instead of animating: instant mode or
    // an instant-animation scope on the thread's animation manager.
    static bool isScrollInstant();
    // Brings a child into view by the reveal kinds (see computeScrollToRevealDelta):
    // through the container's pooled scroller when it has one, else at once.
    static void revealChild(QVWidget* container, QVWidget* child, int32_t xKind, int32_t yKind);
    static void revealChildNow(QVWidget* container, QVWidget* child, int32_t xKind, int32_t yKind);
    // Animates the container to an offset; false when it is already there.
    static bool scrollToAnimated(QVWidget* container, WidgetPoint offset);
    // Scrolls a rectangle of the container's content into its visible part.
    static void scrollRectIntoView(QVWidget* container, const jx::Rect& rect, bool animate);
    // The widget's size placed at minus its child translation, in other's
    // coordinates (clipped to other when `clip` is set and other is an ancestor).
    static jx::Rect getScrolledRectIn(const QVWidget* widget, const QVWidget* other, bool clip);
    // Tunables of the UI configuration.
    static inline bool scrollInstantMode = false;
    static inline double pageScrollScale = 0.125;
    static inline int32_t panMouseThreshold = 6;
    static inline int32_t panTouchThreshold = 20;
    // The offset step the last drag-to-scroll asked for.
    static inline WidgetPoint lastDragStep{};

    // ---- styling (widget_style.cpp) ----
    // Classes added in code: up to four, a fifth is dropped.
    void addClass(QVID id);
    void removeClass(QVID id);
    bool hasClass(QVID id) const;
    // The "css-class" text: up to four distinct classes, the text cut after the fourth.
    void setCssClass(const jx::ImmutableString& text);
    // Marks the widget for restyling and its ancestors for the style pass.
    void invalidateStyle();
    // The computed style for the widget's current state, or for another
    // state; null without a style context or variants.
    const css::ComputedStyle* getComputedStyle() const;
    // A gap rule of the computed style at the widget's scale: metric 0 the
    // column rule, 1 the row rule. Zero thickness and colour when the style
    // has no such rule (style none or hidden, no width, a clear colour).
    struct StyleRule {
        int32_t thickness = 0;
        uint32_t colour = 0;
    };
    StyleRule getScaledStyleMetric(int32_t metric) const;
    static StyleRule scaledStyleRule(const css::ComputedStyle* style, int32_t metric, float scale);
    // The image the computed style of the current state names as its
    // background (its pixel size and draw handle), or null when it names
    // none or the image is not there yet.
    BitmapFragment* getStyleImage() const;
    const css::ComputedStyle* getComputedStyleForState(uint32_t state) const;
    // Style gaps in device pixels (DPI-scaled, rounded), kUnsetLength when unset.
    int32_t getStyleColumnGap() const;
    int32_t getStyleRowGap() const;
    using StyleDefaults = css::StyleDefaults;
    const StyleDefaults& getStyleDefaults() const;
    // The block that stands in for a style context's defaults (the CSS engine fills it at start-up).
    static StyleDefaults& builtInStyleDefaults();
    // The defaults block's font with its size scaled to the widget.
    jx::FontDescription getDefaultFontDescription() const;
    // Margins and border widths of the current style in device pixels.
    jx::EdgeInset getMargins() const;
    jx::EdgeInset getBorderInsets() const;
    // The style's four border widths at the widget's scale, rounded half
    // away from zero, while the widget has border insets; zeros otherwise.
    jx::EdgeInset getScaledBorderWidths() const { return getBorderInsets(); }
    jx::EdgeInset getStyleInsets() const;
    // The rectangle grown by the style insets.
    jx::Rect getOuterRect() const;
    // A design length scaled to the widget, rounded half away from zero.
    int32_t scaleStyleLength(float length) const;

    // ---- classes, id and the style pass (widget_style.cpp) ----
    // The id setter: also the CSS id.
    void setId(QVID newId);
    // Bit (id & 63) of the style context's id mask and class masks; without
    // a context the id mask, descendant rules and set D answer true, B and C false.
    bool styleContextFlag(QVID id) const;
    bool classInDescendantRules(QVID id) const;
    bool classInRuleSetB(QVID id) const;
    bool classInRuleSetC(QVID id) const;
    bool classInRuleSetD(QVID id) const;
    // Stores the style context's sensitivity marks of the widget's node.
    void updateStyleFlags();
    // Restyles the following siblings, from `from` on, that sibling rules
    // may select; the flag form only marks them dirty.
    static void restyleFollowingSiblings(QVWidget* from, bool flagForm);
    // Resolves the topmost widget at or above this one whose style is stale, at once.
    void updateStylesNow();
    // Applies the paddings of the base variant (unless customPadding).
    void applyBaseStyle();
    // A style's paddings at the widget's scale; the ::before in-flow width
    // of the base variant is added on the left (stylePaddingLeft keeps it without).
    void applyStylePadding(const css::ComputedStyle& style);
    // The own re-match: answers whether something changed and gives the new base variant.
    bool updateMatchedStyle(const css::ComputedStyle* inheritedStyle, const css::ComputedStyle*& baseVariant);
    // What a change of state bits does to the look: padding, layout request.
    void checkStateChange(const StyleVariantSet& set, uint32_t oldBits, uint32_t newBits, bool applyPadding);
    // The variant set when it is current (matched at the context's generation), else null.
    const StyleVariantSet* currentVariantSet() const;
    const css::ComputedStyle* getComputedStyleFor(const StyleVariantSet* set, bool useState) const;
    const css::ComputedStyle* getComputedStyleAlias() const { return getComputedStyle(); }
    static uint32_t computeStyleStateOf(const QVWidget* widget) {
        return widget ? widget->computeStyleState() : 0;
    }
    // Where a root widget without a style context takes one (the UI
    // context's default), and who hears that a root was resolved.
    static inline StyleContext* (*defaultStyleContextSource)() = nullptr;
    // The source's answer, else the calling thread's UI context's default context.
    static StyleContext* defaultStyleContext();
    static inline void (*styleResolvedHook)(QVWidget* root) = nullptr;

    // ---- fonts (widget_style.cpp) ----
    // The setter of "font"; always true.
    bool setFontDescription(const jx::FontDescription& description);
    void updateFontInheritance();
    void invalidateFont();
    // Invalidates the widget's font when the style sets a font.
    static void invalidateFontForStyle(QVWidget* widget, const css::ComputedStyle* style);
    void resolveFont();
    void resolveFontTree(const jx::FontDescription& inherited, bool force);
    // The Font of resolvedFont with one reference for the caller, from the
    // source's registry, else the process environment's; null without one.
    Font* getFont();
    static inline FontRegistry* (*fontRegistrySource)() = nullptr;
    // The image entry the style of the current state names, or null.
    const void* getComputedFont();

    // ---- style context values (widget_style.cpp) ----
    // A colour custom property by its full name ("--name") or its id; the default otherwise.
    uint32_t getStyleLength(const char* name, uint32_t defaultValue) const;
    uint32_t getStyleLengthById(QVID name, uint32_t defaultValue) const;
    // A number (or integer) custom property; the default otherwise.
    float getStyleNumberByName(const char* name, float defaultValue) const;
    float getStyleNumber(QVID name, float defaultValue) const;
    // The first visible "caret-color" (79) or "placeholder-color" (any
    // other id) of the base variants from this widget up; 0 when none.
    uint32_t findInheritedStyleColor(uint8_t propertyId) const;

    // ---- CSS transition and animation states (widget_style.cpp) ----
    CSSTransitionState* getTransitionState() const;
    CSSAnimationState* getAnimationState() const;
    CSSTransitionState* getOrCreateTransitionState();
    CSSAnimationState* getOrCreateAnimationState();
    void releaseTransitionState();
    void releaseAnimationState();
    // The widget's and every descendant's.
    void releaseTransitionStates();
    void releaseAnimationStates();

    // ---- painting (widget_paint.cpp) ----
    // Paints the tree under the widget with the clip {0, 0, width, height}.
    void paintRoot(DrawList& painter, PaintProps& props);
    // Paints one widget, through its cached layer when it has layerCached.
    void paintWithLayerCache(DrawList& painter, PaintProps& props);
    void setLayerCached(bool on);
    void setOpacityAsLayer(bool on);
    // Places an out-of-flow widget in its parent from its style's size and insets.
    void placeOutOfFlow(const css::ComputedStyle& style);
    WidgetPoint getPaintOffset(const css::ComputedStyle* style) const;
    // The state key of a paint: own state, ancestor states through the
    // props, and the states of preceding siblings that sibling rules read.
    uint32_t computePaintStateKey(uint32_t effectiveState, const PaintProps& props,
                                  const StyleVariantSet& set) const;
    // The states of this widget that sibling rules with the selector key read.
    uint32_t getStateForSiblingRules(uint64_t selectorKey) const;
    void paintFocusRing(DrawList& painter);
    // How many times paintWithLayerCache re-recorded a layer (for the frame statistics).
    static inline uint32_t layerRecordCount = 0;
    // The state key the widget was last painted with: styleFlags bits 0-21, valid bit 22.
    static constexpr uint32_t kLastPaintedKeyMask = 0x3FFFFFu, kLastPaintedKeyValid = 1u << 22;
    uint32_t lastPaintedKey() const { return styleFlags & kLastPaintedKeyMask; }
    bool lastPaintedKeyValid() const { return styleFlags & kLastPaintedKeyValid; }

    // ---- style state ----
    // Replaces the 22 stored state bits, or sets or clears some of them.
    void setState(uint32_t bits);
    void setStateBits(uint32_t mask, bool on);
    // The effective state for style matching, ORed with extra bits.
    uint32_t computeStyleState(uint32_t extraBits = 0) const;
    // The variant key of an effective state: parent bits dropped, child-hovered counted as hovered.
    static uint32_t styleStateKey(uint32_t effectiveState);
    // The topmost widget at or above this one whose style must be resolved, or null.
    QVWidget* findStyleCandidate();
    // Whether the widget's look can change with hovering (the hover upkeep asks before repainting).
    bool isHoverSensitive() const;
    // The style side of the pressed-look refresh: repaint when a rule looks
    // at the pressed state, lay out again when the pressed variant differs.
    static void refreshPressedLookOf(QVWidget* widget);
    // The sibling step of a state change: following siblings whose rules
    // read the changed states of a preceding sibling repaint, and lay out
    // again when they have state variants.
    static void restyleSiblingsOnStateChange(QVWidget* widget, uint32_t changedBits);
    // Presses do not show the pressed look while this is set.
    static inline bool pressedLookSuppressed = false;

    // ---- lifecycle ----
    void removeAndDelete();
    static bool isDyingInTree(const QVWidget* widget);
    void makeCreationScope() const;
    static void updateCapturedChain(bool force);
    static void updateFocusedChain(bool force);
    static void updateHoveredChain(bool force);
    // Marks the widget for repaint the way the chain upkeep does.
    void repaintForChain();
    // Run on a widget when the capture moves to it or away from it.
    static void refreshPressedLook(QVWidget* widget);
    // Offers a scroll delta to the ancestors, then scrolls W and its
    // ancestors; answers the part nobody took.
    static WidgetPoint applyScrollDelta(QVWidget* widget, int32_t dx, int32_t dy);

    // ---- tree ----
    QVWidget* firstChild() const { return children.first(); }
    QVWidget* lastChild() const { return children.last(); }
    QVWidget* nextSibling() const { return jx::LinkOf<QVWidget>::elementOf(next); }
    QVWidget* previousSibling() const { return jx::LinkOf<QVWidget>::elementOf(prev); }
    int32_t childCount() const { return children.count(); }
    void setZOrder(int32_t z);
    int32_t getChildIndex(const QVWidget* child) const;
    QVWidget* getChildAt(int32_t index) const;
    QVWidget* getRoot();
    static bool isAncestorOf(const QVWidget* widget, const QVWidget* other);
    static bool isLogicalAncestorOf(const QVWidget* widget, const QVWidget* other);
    static QVWidget* findCommonAncestor(QVWidget*& a, QVWidget*& b);
    static bool compareTreeOrder(QVWidget* a, QVWidget* b);
    QVWidget* getWidget(QVID id, jx::TypeId type = nullptr);
    static QVWidget* nextInTree(QVWidget* widget, QVWidget* root, uint32_t filter);
    static QVWidget* previousInTree(QVWidget* widget, uint32_t filter);
    bool hasLiveChild() const;
    bool hasLiveSibling() const;
    // The widget and every ancestor are visible (visibility 0) with opacity above 0.
    bool isVisibleInTree() const;
    static bool isAnnouncingChildAdded();
    ItemIndex findItemIndex();
    // Whether the walks of filter bit 1 leave a widget and its subtree out.
    // Activating widgets (windows, popups) answer it from their own flag
    // word; their layer installs the test. Without one nothing is excluded.
    static inline bool (*excludedFromWalks)(const QVWidget* widget) = nullptr;
    // What QVWidget::onInflate does: reads the base attributes every widget
    // shares from resource text. Widget creation installs it.
    static inline void (*inflateBaseAttributesHook)(QVWidget& widget, const ResourceNode& info) = nullptr;

    // ---- geometry ----
    void setRect(const jx::Rect& r);
    const jx::Rect& getRect() const { return rect; }
    void setRectInMargins(const jx::Rect& outer);
    void setScaledSize(WidgetSize designSize);
    jx::Rect getRectInRoot() const;
    jx::Rect getContentRectInRoot() const;
    WidgetPoint convertToRoot(WidgetPoint p) const;
    WidgetPoint convertFromRoot(WidgetPoint p) const;
    WidgetPoint convertToAncestor(WidgetPoint p, const QVWidget* ancestor) const;
    WidgetPoint convertFromAncestor(WidgetPoint p, const QVWidget* ancestor) const;
    jx::Rect convertRectToRoot(const jx::Rect& r) const;
    jx::Rect convertRectFromRoot(const jx::Rect& r) const;
    jx::Rect convertRectToAncestor(const jx::Rect& r, const QVWidget* ancestor, bool clip) const;
    bool isVisibleWithin(const QVWidget* ancestor) const;
    // Root coordinates and screen pixels are the same for a tree outside any platform window.
    WidgetPoint convertToScreen(WidgetPoint p) const;
    WidgetPoint convertFromScreen(WidgetPoint p) const;
    static WidgetPoint convertBetween(const QVWidget* from, WidgetPoint p, const QVWidget* to);
    DpiScale getDpi() const { return DpiScale::fromScale(scale); }
    // The text rendering mode for the DPI the widget is shown at.
    int32_t getTextRenderMode() const;
    int32_t parseLengthText(jx::StringView text, int32_t defaultValue) const {
        return getDpi().parseLengthText(text, defaultValue);
    }
    void setRenderTransform(const RenderTransform& record);
    const RenderTransform* getRenderTransform() const;
    WidgetPoint renderTransformPoint(WidgetPoint p) const;
    WidgetPoint inverseRenderTransformPoint(WidgetPoint p) const;
    float getRenderTransformScale() const;
    void setRenderTransformScale(float s);
    WidgetSize size() const { return {rect.width, rect.height}; }

    // ---- sizing and layout ----
    void invalidate();
    void invalidateLayout(int32_t level, bool repaint);
    void setLayoutParams(const LayoutParams& params);
    const LayoutParams* getLayoutParams() const;
    void clearLayoutParams();
    void setPadding(int16_t left, int16_t top, int16_t right, int16_t bottom);
    uint32_t getGravity() const { return (flags2 & kGravityMask) >> kGravityShift; }
    void setGravity(uint32_t gravity);
    void adjustRectByGravity(int32_t dx, int32_t dy, int32_t dw, int32_t dh);
    void applyGravity(QVWidget* child, const jx::Rect& anchors);
    static jx::Rect getGravityAnchors(const QVWidget* widget);
    void layoutWindowTree();
    int32_t getVisibility() const { return int32_t((flags & kVisibilityMask) >> kVisibilityShift); }
    void setVisibility(int32_t visibility);
    void setOpacity(float opacity);
    int32_t pendingLayoutLevel() const {
        return int32_t((flags2 & kPendingLayoutMask) >> kPendingLayoutShift);
    }

    // ---- listeners, values, groups ----
    bool addListener(WidgetListener* listener);
    void removeListener(WidgetListener* listener);
    // Whether the listener is linked into this widget's list.
    bool hasListener(const WidgetListener* listener) const;
    void notifyListenersChildAdded(QVWidget* child, InvokeInfo info);
    void notifyListenersChildRemoved(QVWidget* child, InvokeInfo info);
    void notifyListenersDeleted();
    bool notifyListenersDying();
    void notifyListenersFocusChanged(bool focused, int32_t reason);
    bool notifyListenersInvokeEvent(const WidgetEvent& event);
    void setConnection(QVID name, bool global);
    // The connected value's name and whether its table is the global one.
    QVID getConnectionName(bool* global = nullptr) const;
    WidgetExtension* getExtension() const;
    void setIsGroupRoot(bool on);
    static bool isInSameGroup(const QVWidget* a, const QVWidget* b);
    QVWidget* getGroupScope() const;
    QVWidget* getPreviousGroupMember(bool wrap);
    QVWidget* findGroupMemberFrom(bool wrap, QVWidget* root);
    QVWidget* findLastGroupMember(QVWidget* root);

    // ---- process-wide pools ----
    static AttributePool<LayoutParams>& layoutParamsPool();
    static AttributePool<RenderTransform>& renderTransformPool();
    static AttributePool<WidgetExtension>& extensionPool();

    // ---- fields, in their fixed order ----
    QVWidget* parent = nullptr;
    jx::LinkListOf<QVWidget> children;
    uint32_t flags = 0;
    uint32_t flags2 = 0;
    uint32_t stateWord = 0;
    uint32_t styleFlags = 0;
    float opacity = 1.0f;
    jx::Rect rect;
    jx::FontDescription fontDescription;
    jx::FontDescription resolvedFont;
    jx::FontDescription styleFont;
    PreferredSize cachedSize;
    AvailableSize cachedAvailable;
    int16_t padding[4] = {0, 0, 0, 0}; // left, top, right, bottom
    uint16_t layoutParamsHandle = kNoHandle;
    uint16_t renderTransformHandle = kNoHandle;
    float scale = 1.0f;
    uint16_t layerHandle = kNoHandle;
    QVID id;
    QVID groupId;
    CssNode styleNode;
    jx::ImmutableString cssClassText;
    uint16_t transitionHandle = kNoHandle;
    uint16_t animationHandle = kNoHandle;
    int16_t stylePaddingLeft = 0;
    jx::LinkListOf<WidgetListener> listeners;
    // Event handlers, run in order by runEventHandlers.
    std::vector<EventHandlerEntry> eventHandlers;
    // Widget state bits (kStateDisabled ...).
    uint32_t widgetState = 0;
    uint16_t extensionHandle = kNoHandle;
    // The gap of an anchored tooltip to the widget (-1: the configured one).
    int8_t tooltipPlacement = -1;
    jx::Variant data;
    jx::Variant parentData;

    // Gives the subtree (down to widgets that root their own context) the style context.
    void setStyleContextRecursive(StyleContext* context);
    // Binds a context to the widget and its subtree (down to widgets that
    // root their own context): the widget's styles are released from the
    // old context, it takes one reference on the new one (none for null)
    // and gives back the one it held, if it held one.
    void bindStyleContext(StyleContext* context);
    bool holdsStyleContextReference() const { return holdsStyleContextRef_; }

private:
    // A detached widget keeps one reference to its style context until it is
    // inserted again or destroyed.
    bool holdsStyleContextRef_ = false;
    void climbLayoutInvalidation(int32_t level);
    void markSiblingsForInsertion(QVWidget* child);
    // The siblings between which a child came or goes whose match may
    // change (positional rules and sibling combinators); the flag form only
    // marks them, the other restyles them. Drops the context's match caches.
    static void restyleSiblingsAround(QVWidget* prev, QVWidget* next, StyleContext& context, bool flagForm);
    void setFontInheritanceRecursive(bool inherits);
    WidgetPoint stepToParent(WidgetPoint p) const;
    WidgetPoint stepFromParent(WidgetPoint p) const;
};

// The scroll delta that brings a widget into the visible part of the
// container's scroll target, with a margin of 15 design pixels, per axis by
// a reveal kind: 0 none, 1 the start wins, 2 the end wins, 3 the smaller of
// 1 and 2 (none when the widget covers the target), 4 centred.
WidgetPoint computeScrollToRevealDelta(QVWidget* container, QVWidget* widget, int32_t xKind, int32_t yKind);

} // namespace qv
