#pragma once
// In-window drag and drop. A drag source starts a QVDragHandlerWidget at the
// root of its tree; it holds the pointer capture and the focus, follows the
// pointer with an optional drag image and tells the widgets beneath through
// DragEnter, DragOver, DragLeave and DragDrop events, whose `data` is the
// handler. Drags from outside the program (file lists) travel the same road.
// QVDragInfoTextWidget is the standard drag image; placeDragProxy opens a
// window from an options record (a torn-out tab's floating window).
#include <cstdint>
#include <vector>

#include "base/immutable_string.h"
#include "base/message_queue.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget.h"
#include "ui/core/widget_listener.h"

namespace qv {

struct Viewport;
class QVBaseWindow;

// Drop effects: bit 0 copy, bit 1 move, bit 2 link.
enum : uint32_t { kDropNone = 0, kDropCopy = 1, kDropMove = 2, kDropLink = 4 };

// The data object of a drag that comes from outside the program.
class DragFileList : public jx::TypedObject {
    QVOBJECT(DragFileList, jx::TypedObject)
public:
    DragFileList() = default;
    explicit DragFileList(std::vector<jx::ImmutableString> list) : paths(std::move(list)) {}
    std::vector<jx::ImmutableString> paths;
};

struct DragSession {
    DragSession() = default;
    DragSession(const DragSession&) = delete;
    DragSession& operator=(const DragSession&) = delete;
    ~DragSession() { delete dragData; }

    // Owned.
    jx::TypedObject* dragData = nullptr;
    WidgetSafePtrT<QVWidget> source;
    WidgetSafePtrT<QVWidget> dropTarget;
    // Set by the target while it handles DragEnter and DragOver.
    uint32_t acceptedEffects = 0;
    uint32_t requestedEffects = kDropMove;
    WidgetPoint imageOffset;
    bool startedWithButton = false;
    bool checkPosted = false;

    void setDropEffect(uint32_t effects) { acceptedEffects = effects; }
    jx::TypedObject* getDragData() const { return dragData; }
    // The path list of a file drag, else null.
    const std::vector<jx::ImmutableString>* getDraggedFiles() const;
    QVWidget* getDragSource() const { return source.get(); }
    // The agreed effect: the common effects (3 when both), else move when
    // the target accepts it, else copy when it accepts that, else 0.
    int32_t effectiveDropEffect() const;
};

// Copy while Ctrl is held, else move.
int32_t dropEffectFromModifiers(int32_t modifiers);

// The session of the handler that sent a drag event, or null.
DragSession* getDragFiles(const WidgetEvent& event);

class QVDragHandlerWidget : public QVWidget, public MessageHandler {
    QVOBJECT(QVDragHandlerWidget, QVWidget)
public:
    QVDragHandlerWidget();
    ~QVDragHandlerWidget() override;

    static QVID checkMessageId() { return QVID("DragCaptureCheck"); }
    static constexpr double kCheckInterval = 0.25;
    // Drag images get a platform window of their own when viewports are platform windows.
    static inline bool platformDragImages = false;

    // Starts a drag; the handler owns `data`. The image (may be null) moves into the handler.
    static QVDragHandlerWidget* startDrag(QVWidget* source, jx::TypedObject* data, QVWidget* image,
                                          WidgetPoint imageOffset);
    // Moves the drag to a position in root coordinates.
    static void updateDragPosition(QVDragHandlerWidget* handler, WidgetPoint position);
    // Drops at a position in root coordinates; the handler is deleted.
    static void dropAt(QVDragHandlerWidget* handler, WidgetPoint position);
    // The platform took an outgoing file drag that `source` started; a drag
    // from outside that enters the program before the drag ends (the left
    // button's release) starts from that widget instead of the root.
    static void noteOutgoingPlatformDrag(QVWidget* source);

    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onRemovedFromParent(InvokeInfo info) override;
    void onDie() override;
    QVWidget* getEventParent() const override;
    // Fades in from 0.001 and out to 0.001 (then deleted) over 0.2 s.
    bool animateShow() override;
    bool animateHide() override;
    void onMessageReceived(Message& message) override;

    DragSession session;
    // The image's own platform window, or null.
    Viewport* ownViewport = nullptr;

private:
    void postCheck(double delay);
    void closeOwnViewport();
};

// The standard drag image: a "badge" box of an icon and a "Move" or "Copy"
// label following the drop effect. The icon and the label are the
// registered "QVIcon" and "QVLabel" classes (plain widgets where the
// process registered none).
class QVDragInfoTextWidget : public QVBoxLayout {
    QVOBJECT(QVDragInfoTextWidget, QVBoxLayout)
public:
    QVDragInfoTextWidget();
    void updateEffect();
    bool onEvent(WidgetEvent& event) override;

    int32_t effect = kDropMove;
    QVWidget* icon = nullptr;
    QVWidget* label = nullptr;
};

// ---- windows opened from an options record ----

struct WindowOpenOptions {
    // 0..5; 5 is an overlay.
    uint8_t type = 0;
    uint16_t flags = 0;
    // 0: platform window for types 0, 1, 4 and 5 when there is a back end;
    // 1: whenever there is one; other values: never.
    uint8_t platform = 0;
    jx::ImmutableString title;
    WidgetSize size, minimumSize, maximumSize;
    WidgetPoint position;
    bool hasSize = false, hasPosition = false;
    QVWidget* parent = nullptr;
    QVWidget* paintProxy = nullptr;
    QVBaseWindow* owner = nullptr;
};

// The viewport kind code of a window type with option flags.
uint32_t mapKindToCode(uint8_t type, uint16_t flags);
// The window settings of a window type with option flags.
uint32_t windowSettingsFor(uint8_t type, uint16_t flags);
// Opens the window; answers its platform viewport, or null.
Viewport* placeDragProxy(QVBaseWindow* window, const WindowOpenOptions& options);
// Moves the window's platform viewport to a screen position, when it has one.
void setPlatformWindowPosition(QVBaseWindow* window, WidgetPoint position);

} // namespace qv
