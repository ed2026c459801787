#pragma once
// Window activation, base windows and the close protocol.
//
// QVResourceWidget fills a widget from node-tree resource text.
// QVBaseActivatingWidget takes part in window activation: at most one
// activating widget of a context is the active one, its activating
// ancestors show the active state ("selected"), the most recently activated
// ones sit in the context's activation list, and each remembers the widget
// that last had focus inside it. QVBaseWindow adds the settings word, the
// owner/owned relation with its stacking rules, fades and the close
// protocol: windows close only through QVBaseWindow::close, which offers a
// CloseRequest to the close-request handler first.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/function.h"
#include "base/link_list.h"
#include "ui/core/widget.h"

namespace qv {

class QVBaseWindow;
struct Viewport;

// A widget that fills itself from node-tree resource text.
class QVResourceWidget : public QVWidget {
    QVOBJECT(QVResourceWidget, QVWidget)
public:
    // The widgets reader the creation library installs; without one nothing
    // is read.
    static inline bool (*loadHook)(QVWidget* widget, std::string_view text) = nullptr;
};

// Activation flags of activateWindowOf.
enum : uint32_t {
    kActivateKeepPrevious = 1,
    kActivateNoRestack = 2,
    kActivateRestoreFocus = 4,
};

// Activates the window of a widget (see QVBaseActivatingWidget).
void activateWindowOf(QVWidget* widget, uint32_t flags, int32_t reason);

class QVBaseActivatingWidget : public QVResourceWidget {
    QVOBJECT(QVBaseActivatingWidget, QVResourceWidget)
public:
    static constexpr uint32_t kStateSelected = 0x400;

    QVBaseActivatingWidget();
    ~QVBaseActivatingWidget() override;

    virtual void onResourceLoaded(bool /*ok*/) {}
    virtual void setAcceptsActivation(bool on) = 0;
    virtual bool acceptsActivation() const { return false; }
    virtual bool isActivationRoot() const { return false; }
    virtual bool isMaximized() const { return false; }
    virtual void onActivated() = 0;
    virtual void reservedActivatingOperation() = 0;
    virtual void setActiveState(bool on) { changeState(kStateSelected, on); }

    void onAddedToParent(InvokeInfo info) override;
    void onRemovedFromParent(InvokeInfo info) override;

    // Inflates children from resource text (false without a reader or on a
    // reading failure); onResourceLoaded hears the outcome.
    bool loadResourceText(std::string_view text);
    bool isShownActive() const { return (widgetState & kStateSelected) != 0; }
    // Navigation stays inside a focus scope.
    virtual bool isFocusScope() const { return focusScope; }

    // Flags: 1 first deactivate from the nearest activating ancestor when the
    // active widget lies above; 2 first deactivate everything between the
    // active widget and this one. True when it was (or became) the active one.
    bool deactivate(uint32_t flags);
    static QVBaseActivatingWidget* getActive();
    static void setActive(QVBaseActivatingWidget* widget);
    // The nearest activating widget among the logical parents (event parents).
    static QVBaseActivatingWidget* getLogicalParentWindow(const QVWidget* widget, bool onlyAccepting);
    // The nearest activating real ancestor (the widget itself included).
    static QVBaseActivatingWidget* getParentWindow(const QVWidget* widget, bool onlyAccepting);
    bool restoreFocus(int32_t reason = 0, bool remember = false);
    void rememberFocus(QVWidget* widget);
    bool isInActivationList() const { return activationLink.isLinked(); }

    struct ActivationLink : jx::Link {
        WidgetSafePtrT<QVWidget> self;
    };

    bool focusScope = false;
    // The widget that last had focus inside it.
    WidgetSafePtrT<QVWidget> rememberedFocus;
    ActivationLink activationLink;

private:
    friend void activateWindowOf(QVWidget*, uint32_t, int32_t);
    void activateFromList();
};

// The active bit (state "selected") in bit 0 and the state bits from
// "key-editing" (0x40000) upward moved down to bit 8.
uint32_t getActiveBits(const QVWidget* widget);

// The plain activating panel (the base of roots and pages).
class QVWindowPanel : public QVBaseActivatingWidget {
    QVOBJECT(QVWindowPanel, QVBaseActivatingWidget)
public:
    void setAcceptsActivation(bool on) override { accepts_ = on; }
    bool acceptsActivation() const override { return accepts_; }
    void onActivated() override {}
    void reservedActivatingOperation() override {}

private:
    bool accepts_ = false;
};

// Handed to a window's close-request handler, which may refuse.
struct CloseRequest {
    enum : uint8_t { kUndecided = 0, kRefused = 2 };
    CloseRequest(QVBaseWindow* w, uint8_t why) : window(w), reason(why) {}
    // Refuses unless a result is already set.
    void refuse() {
        if (result == kUndecided) result = kRefused;
    }
    QVBaseWindow* window;
    uint8_t reason;
    uint8_t result = kUndecided;
};

class QVBaseWindow : public QVBaseActivatingWidget {
    QVOBJECT(QVBaseWindow, QVBaseActivatingWidget)
public:
    enum : uint32_t {
        kTitleBarOpen = 0x1,
        kResizable = 0x2,
        kClosable = 0x4,
        kMaximizable = 0x8,
        kAcceptsActivation = 0x10,
        kDocked = 0x20,
        kCentred = 0x40,
        kMaximised = 0x80,
        kMovableByTitle = 0x100,
        // Movable by dragging its body (in its own viewport: the platform window).
        kDragMovesPlatformWindow = 0x200,
        kStayOnTop = 0x400,
        kHostedByRoot = 0x800,
        kViewportState = 0x1000,
        // Restacked with its owner, and given a platform window of its own
        // when the owner gets one.
        kOwnPlatformWindow = 0x2000,
        kDefaultSettings = 0x211F,
    };
    static constexpr uint16_t kNoViewport = 0xFFFF;
    using CloseHandler = jx::Function<void(CloseRequest&)>;

    QVBaseWindow() = default;
    ~QVBaseWindow() override;

    // Slots of the activating widget.
    void setAcceptsActivation(bool on) override { setSetting(kAcceptsActivation, on); }
    bool acceptsActivation() const override { return (settings & kAcceptsActivation) != 0; }
    bool isActivationRoot() const override { return !(settings & kDocked); }
    bool isMaximized() const override { return (settings & kMaximised) != 0; }
    void onActivated() override {}
    void reservedActivatingOperation() override {}

    virtual void onSettingsChanged(uint32_t /*oldSettings*/) {}
    virtual void requestClose(CloseRequest& request);
    virtual void deleteWindow() { removeAndDelete(); }
    // Whether the widget is this window's resize grip, and whether a drag of
    // the window's body is under way (the viewport root asks both).
    virtual bool isResizeGrip(const QVWidget* /*widget*/) const { return false; }
    // The window's own minimum size, where it has one (a platform resize of
    // the window it is hosted in keeps to it).
    virtual bool ownMinimumSize(WidgetSize& /*out*/) const { return false; }
    virtual bool isBodyDragActive() const { return false; }

    void addChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) override;
    bool animateShow() override;
    bool animateHide() override;
    void onDie() override;

    void setSettings(uint32_t value);
    void setSetting(uint32_t bits, bool on) { setSettings(on ? (settings | bits) : (settings & ~bits)); }
    bool hasSetting(uint32_t bits) const { return (settings & bits) == bits; }
    // Refused (silently) when it would make a cycle: the window itself or a
    // window whose owner chain holds this one.
    void setOwnerWindow(QVBaseWindow* owner);
    QVBaseWindow* getOwnerWindow() const { return ownerWindow; }
    // Restacks among the siblings (always-on-top windows above, owned
    // windows that follow their owner above it).
    void updateZOrder();
    void setCloseRequestHandler(CloseHandler handler) { closeHandler = std::move(handler); }
    void close();
    bool isClosing() const { return closingGuard != 0; }
    // The window's platform viewport in the calling thread's context, or null.
    Viewport* getViewport() const;
    // The fade both show and hide use: false while animations are instant
    // or for a platform window.
    bool fadeOpacity(float from, float to, bool deleteAfter);

    // The window's content: its content root when that is another widget,
    // else its children other than the chrome. Closed content keeps its
    // place and size but is invisible (neither painted nor hit); the chrome
    // and the window's own rectangle stay. Not immediate, the content fades
    // (0.2 s, in to the opacity it had, out before it turns invisible) as
    // the window's fades do, so at once while animations are instant or
    // for a platform window; immediate, it changes at once and a fade under
    // way ends. Widgets that were invisible or gone before closing stay so;
    // children added while closed are closed with the rest.
    void setContentOpen(bool open, bool immediate);
    bool isContentOpen() const { return contentOpen_ != 0; }
    // The window's own parts that are not content (the title bar, the grip).
    virtual bool isChromeWidget(const QVWidget* /*child*/) const { return false; }
    void onChildAdded(QVWidget* child, InvokeInfo info) override;

    jx::ImmutableString getText() const override { return title; }
    void setText(const jx::ImmutableString& text) override { title = text; }

    uint32_t settings = kDefaultSettings;
    uint16_t viewportId = kNoViewport;
    QVBaseWindow* ownerWindow = nullptr;
    QVBaseWindow* firstOwned = nullptr;
    QVBaseWindow* nextOwnedSibling = nullptr;
    CloseHandler closeHandler;
    uint8_t closingGuard = 0;
    jx::ImmutableString title;
    // The window has a docking frame whose maximised setting follows the platform window.
    bool dockFrame = false;

private:
    struct ClosedContent {
        WidgetSafePtrT<QVWidget> widget;
        float opacity = 1.0f;
    };
    void unlinkFromOwner();
    bool contentFadesAllowed() const;
    void closeContentWidget(QVWidget* widget, bool fade);
    template <class F> void forEachContentWidget(F&& visit);

    std::vector<ClosedContent> closedContent_;
    uint8_t contentOpen_ = 1;
};

// Walks a window's owned windows, newest first.
template <class F> void forEachOwnedWindow(QVBaseWindow* window, F&& f) {
    for (QVBaseWindow* w = window ? window->firstOwned : nullptr; w;) {
        QVBaseWindow* next = w->nextOwnedSibling;
        f(w);
        w = next;
    }
}

// Whether "QV2_MENU_TRACE" is set (read once per process).
bool menuTraceEnabled();

} // namespace qv
