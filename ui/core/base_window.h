#pragma once
// The least of the standard windows that the widget core relies on: the
// activating widget (windows and pop-ups; a focus scope for navigation) and
// the base window with its setting word, its viewport id and the list of
// windows it owns. The standard widget set derives its windows from these.
#include <cstdint>
#include <vector>

#include "ui/core/widget.h"

namespace qv {

class QVBaseActivatingWidget : public QVWidget {
    QVOBJECT(QVBaseActivatingWidget, QVWidget)
public:
    // Navigation stays inside a focus scope.
    virtual bool isFocusScope() const { return focusScope; }
    // Whether the widget takes activation (windows that accept focus).
    virtual bool acceptsActivation() const { return activatable; }
    // Becomes the context's active activating widget; the focus it remembers
    // comes back (flags are those of the caller, reason 4 a pointer press).
    virtual void activate(uint32_t flags);
    // The active activating widget of the calling thread's context, or null.
    static QVBaseActivatingWidget* getActive();
    bool focusScope = false;
    bool activatable = false;
    // The widget that last had focus inside it.
    WidgetSafePtrT<QVWidget> rememberedFocus;
};

class QVBaseWindow : public QVBaseActivatingWidget {
    QVOBJECT(QVBaseWindow, QVBaseActivatingWidget)
public:
    enum : uint32_t {
        kDocked = 0x20,
        kCentred = 0x40,
        kMaximised = 0x80,
        kDragMovesPlatformWindow = 0x200,
        kStayOnTop = 0x400,
        kHostedByRoot = 0x800,
        kViewportState = 0x1000,
        kOwnPlatformWindow = 0x2000,
    };
    static constexpr uint16_t kNoViewport = 0xFFFF;

    ~QVBaseWindow() override;
    void setSetting(uint32_t bits, bool on) { settings = on ? (settings | bits) : (settings & ~bits); }
    bool hasSetting(uint32_t bits) const { return (settings & bits) == bits; }
    void setSettings(uint32_t bits) { settings = bits; }
    void addOwnedWindow(QVBaseWindow* window);
    // Focus moves into the window: to the widget it remembers when that is
    // still inside and shown, else to its first focusable widget in Tab order.
    void restoreFocus();
    // The window's platform viewport in the calling thread's context, or null.
    Viewport* getViewport() const;
    void removeOwnedWindow(QVBaseWindow* window);
    jx::ImmutableString getText() const override { return title; }
    void setText(const jx::ImmutableString& text) override { title = text; }

    uint32_t settings = 0;
    uint16_t viewportId = kNoViewport;
    std::vector<QVBaseWindow*> ownedWindows;
    QVBaseWindow* ownerWindow = nullptr;
    jx::ImmutableString title;
    // The window has a docking frame whose maximised setting follows the platform window.
    bool dockFrame = false;
};

} // namespace qv

namespace qv {

// The viewport root's placeholder content while it hosts no window.
class QVWindowPanel : public QVWidget {
    QVOBJECT(QVWindowPanel, QVWidget)
};

} // namespace qv
