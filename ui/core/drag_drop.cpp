/*
 * Carries a drag as a widget of its own: startDrag puts a handler into the source's root and gives
 * it focus and capture, and the handler turns pointer moves, a release or Escape into enter, over,
 * leave and drop events for the widget under the pointer. All of them share the handler's
 * DragSession, where targets write the effects they accept and the drag image's feedback is read
 * from. Event handlers may destroy the handler at any point, so the code holds it by a safe
 * pointer and tests that after each event. Drags from outside the program pass through
 * outsideDrag, which keeps one handler across the platform's records and drives it by the same
 * methods. The window functions in between place a window either in the widget tree or in a
 * platform viewport of its own.
 */
#include "ui/core/drag_drop.h"

#include <algorithm>
#include <string>

#include "render/draw_list.h"
#include "ui/core/base_window.h"
#include "ui/core/core.h"
#include "ui/core/touch_input.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"

namespace qv {

namespace {

WidgetContext* ctx() {
    return WidgetContext::current();
}

QVWidget* topOf(QVWidget* w) {
    while (w->parent) w = w->parent;
    return w;
}

// The feedback for the image: 0 none, 1 copy, 2 move; -1 keeps what it shows.
int32_t feedbackEffect(uint32_t accepted, uint32_t requested) {
    // An effect both sides name wins. Without one, the target's own choice is shown, move before
    // copy: accepted 1 (copy) with requested 2 (move) has nothing in common and still answers 1.
    // Accepted 3 with requested 3 is undecided and answers -1.
    const uint32_t common = accepted & requested & (kDropCopy | kDropMove);
    if (common == (kDropCopy | kDropMove)) return -1;
    if (common) return int32_t(common);
    if (accepted & kDropMove) return kDropMove;
    if (accepted & kDropCopy) return kDropCopy;
    return kDropNone;
}

QVID feedbackId(int32_t effect) {
    return effect == kDropCopy   ? QVID("DropEffect-Copy")
           : effect == kDropMove ? QVID("DropEffect-Move")
                                 : QVID("DropEffect-None");
}

void sendDragEvent(QVDragHandlerWidget* handler, QVWidget* target, uint32_t type, WidgetPoint rootPosition) {
    WidgetEvent e(type);
    // The caller's position is in root coordinates, while the target reads the event in its own.
    // The handler travels as the event's data, which is how getDragFiles finds the session again.
    const WidgetPoint local = QVWidget::convertBetween(topOf(handler), rootPosition, target);
    e.x = local.x;
    e.y = local.y;
    e.data = handler;
    // The modifiers of the latest input: a target tells a copy (Ctrl held)
    // from a move by them.
    const WidgetContext* c = WidgetContext::current();
    e.modifiers = c && c->core ? c->core->modifiers : 0;
    QVWidget::invokeEvent(target, e);
}

// Where the handler's top-left goes for the pointer at p: the image's
// offset from the pointer, moved back inside the window's root when the
// image is drawn there, so that no part of it is cut by the window's edge
// (an image larger than the root keeps its top-left corner inside).
WidgetPoint imagePlace(QVDragHandlerWidget* h, WidgetPoint p) {
    WidgetPoint at{p.x + h->session.imageOffset.x, p.y + h->session.imageOffset.y};
    // A handler with its own viewport may leave the root, so it is not clamped, nor is one without
    // an image.
    if (h->ownViewport || !h->firstChild()) return at;
    const jx::Rect& root = topOf(h)->rect;
    // With a root 800 wide and an image 120 wide, a wanted x of 760 becomes min(760, 680) = 680.
    // With a root only 100 wide the limit is -20, and the outer max brings x back to 0.
    at.x = std::max(0, std::min(at.x, root.width - h->rect.width));
    at.y = std::max(0, std::min(at.y, root.height - h->rect.height));
    return at;
}

WidgetPoint lastPointerPosition() {
    WidgetContext* c = ctx();
    return c ? c->pointerPositionInRoot : WidgetPoint{};
}

} // namespace

// ---- session ----

const std::vector<jx::ImmutableString>* DragSession::getDraggedFiles() const {
    // Null when the drag carries anything but a file list. The answer points into the session's
    // data, so it must not be kept beyond the session.
    const auto* files = jx::typedObjectCast<const DragFileList>(dragData);
    return files ? &files->paths : nullptr;
}

int32_t DragSession::effectiveDropEffect() const {
    // Chooses like feedbackEffect, except that two common effects come back as both bits together
    // (3) and not as -1. Requests built by dropEffectFromModifiers name a single effect, so for
    // them the answer is one effect or none.
    const uint32_t common = acceptedEffects & requestedEffects & (kDropCopy | kDropMove);
    if (common) return int32_t(common);
    if (acceptedEffects & kDropMove) return kDropMove;
    if (acceptedEffects & kDropCopy) return kDropCopy;
    return kDropNone;
}

int32_t dropEffectFromModifiers(int32_t modifiers) {
    return (modifiers & kModCtrl) ? kDropCopy : kDropMove;
}

DragSession* getDragFiles(const WidgetEvent& e) {
    // The range test relies on the drag event types being numbered without gaps from DragEnter to
    // DragDrop. Null for any other event and for one whose data is not a drag handler.
    if (e.type < kEventDragEnter || e.type > kEventDragDrop) return nullptr;
    auto* handler = jx::typedObjectCast<QVDragHandlerWidget>(e.data);
    return handler ? &handler->session : nullptr;
}

// ---- handler ----

QVDragHandlerWidget::QVDragHandlerWidget() : MessageHandler(currentMessageQueue()) {}

QVDragHandlerWidget::~QVDragHandlerWidget() {
    closeOwnViewport();
}

void QVDragHandlerWidget::closeOwnViewport() {
    if (!ownViewport) return;
    WidgetContext* c = ctx();
    // The viewport may have gone before the handler, hence the isLive test. Clearing the pointer
    // afterwards makes a second call harmless: both the removal from the parent and the destructor
    // come through here.
    if (c && c->viewports && c->viewports->isLive(ownViewport)) c->viewports->markForClose(ownViewport);
    ownViewport = nullptr;
}

void QVDragHandlerWidget::postCheck(double delay) {
    if (delay > 0)
        postMessageDelayed(checkMessageId(), nullptr, delay);
    else
        postMessage(checkMessageId());
}

// Answers null when there is no context or source, or when the handler was destroyed while it took
// focus and capture. The data belongs to the drag from the call on, even if the call fails.
QVDragHandlerWidget* QVDragHandlerWidget::startDrag(QVWidget* source, jx::TypedObject* data, QVWidget* image,
                                                    WidgetPoint imageOffset) {
    WidgetContext* c = ctx();
    if (!c || !source) {
        delete data;
        return nullptr;
    }
    auto* h = new QVDragHandlerWidget();
    h->session.dragData = data;
    h->session.source.set(source);
    h->session.imageOffset = imageOffset;
    // Only a drag begun with a button down may later be judged lost because no button is down. A
    // drag that began without one would otherwise end at its first check.
    h->session.startedWithButton = c->pointerState.pressedCount > 0;
    // Never hit: the widget beneath receives the drag events.
    h->flags |= kFocusable | kIgnoreInput;
    h->flags2 |= kNoDefaultFocus;
    QVWidget* root = source->getRoot();
    root->insertChild(h, 0, nullptr, 0);
    // Two watches on the capture begin here: the layout pass, which layoutChildren keeps renewing,
    // and a delayed message, which onMessageReceived posts again.
    h->invalidateLayout(1, true);
    h->postCheck(kCheckInterval);

    WidgetSize size{1, 1};
    if (image) {
        // The image may still sit in another part of the tree and has to leave it before it
        // becomes the handler's child.
        if (image->parent) image->parent->removeChild(image, 0);
        h->insertChild(image, 0, nullptr, 0);
        PreferredSize pref;
        image->calculateLayoutConstraints(pref, AvailableSize{});
        image->setRect({0, 0, pref.prefWidth, pref.prefHeight});
        // At least 1 by 1, so an image that measures as empty still gives the handler a rectangle.
        size = {std::max(pref.prefWidth, 1), std::max(pref.prefHeight, 1)};
    }
    const WidgetPoint p = c->pointerPositionInRoot;
    // Set twice on purpose: imagePlace clamps with the handler's own width and height, so the size
    // must be in place before the final position can be worked out.
    h->setRect({p.x + imageOffset.x, p.y + imageOffset.y, size.width, size.height});
    const WidgetPoint at = imagePlace(h, p);
    h->setRect({at.x, at.y, size.width, size.height});

    // Changing focus and capture notifies other widgets, whose code may delete the handler.
    WidgetSafePtrT<QVDragHandlerWidget> alive(h);
    QVWidget::setFocusedWidget(h, 2);
    // The focus change may already have brought the capture along; it is not taken a second time.
    if (alive && c->captured != h) QVWidget::setCapturedWidget(h, 1, false);
    if (!alive) return nullptr;
    if (image && c->viewports && c->viewports->isPlatformWindowed() && platformDragImages)
        h->ownViewport = c->viewports->createViewportForWindow(h, 122, nullptr, nullptr);
    return h;
}

// Moves the drag to p, in root coordinates. When the pointer passes from one widget to another,
// the old target hears DragLeave before the new one hears DragEnter; a target that stays the same
// hears DragOver only. The handler may be gone on return, so callers must test their safe pointer.
void QVDragHandlerWidget::updateDragPosition(QVDragHandlerWidget* h, WidgetPoint p) {
    if (!h) return;
    WidgetSafePtrT<QVDragHandlerWidget> alive(h);
    DragSession& s = h->session;
    QVWidget* found = topOf(h)->getWidgetAt(p.x, p.y, true, h);
    bool over = false;
    if (QVWidget* target = s.dropTarget.get()) {
        if (target == found) {
            sendDragEvent(h, target, kEventDragOver, p);
            over = true;
        } else {
            // Cleared before the event is sent: if the target destroys the handler in answer,
            // onDie finds no target and sends no second DragLeave.
            s.dropTarget.set(nullptr);
            sendDragEvent(h, target, kEventDragLeave, p);
        }
        if (!alive) return;
    }
    if (!over && found) {
        // What the previous target accepted must not count for the new one. The reset comes before
        // DragEnter because the new target states its effects while handling that event.
        s.acceptedEffects = 0;
        s.dropTarget.set(found);
        sendDragEvent(h, found, kEventDragEnter, p);
        if (!alive) return;
    }
    const WidgetPoint at = imagePlace(h, p);
    WidgetContext* c = ctx();
    if (h->ownViewport && c && c->viewports) {
        // A platform window is placed in screen coordinates, so the root position is converted;
        // the handler's rect stays as it was in this case.
        const WidgetPoint screen = topOf(h)->convertToScreen(at);
        c->viewports->setPlatformWindowPosition(h->ownViewport, screen);
    } else {
        h->setRect({at.x, at.y, h->rect.width, h->rect.height});
    }
    if (QVWidget* image = h->firstChild()) {
        const int32_t effect = feedbackEffect(s.acceptedEffects, s.requestedEffects);
        // An undecided effect (-1) sends nothing, and the image goes on showing its last feedback.
        if (effect >= 0) {
            WidgetEvent e(kEventCustom);
            e.refId = feedbackId(effect).value;
            QVWidget::invokeEvent(image, e);
        }
    }
}

void QVDragHandlerWidget::dropAt(QVDragHandlerWidget* h, WidgetPoint p) {
    if (!h) return;
    WidgetSafePtrT<QVDragHandlerWidget> alive(h);
    // The pointer may have moved since the last update; this makes the target the widget under the
    // release point, with its enter event already delivered.
    updateDragPosition(h, p);
    if (!alive) return;
    if (QVWidget* target = h->session.dropTarget.get()) {
        QVWidget::focusSelfOrAncestor(target, 2);
        if (!alive) return;
        // Read again because moving the focus may have destroyed the target or replaced it.
        if ((target = h->session.dropTarget.get())) {
            // Cleared first so that the removal below, by way of onDie, does not follow the drop
            // with a DragLeave. The handler itself outlives the drop event, so the target can
            // still read the session.
            h->session.dropTarget.set(nullptr);
            sendDragEvent(h, target, kEventDragDrop, p);
        }
    }
    if (alive) h->removeAndDelete();
}

bool QVDragHandlerWidget::onEvent(WidgetEvent& e) {
    // Removing the handler can itself bring events; they must not start another drop or removal.
    if (isDyingInTree(this)) return false;
    switch (e.type) {
    case kEventMouseUp:
        // The release of any button drops. The position comes from the context because
        // updateDragPosition needs root coordinates.
        dropAt(this, lastPointerPosition());
        return true;
    case kEventMouseMove:
        updateDragPosition(this, lastPointerPosition());
        return true;
    case kEventKeyDown:
        if (e.key != key::kEsc) return false;
        // The target hears DragLeave from onDie, and no drop.
        removeAndDelete();
        return true;
    default:
        return false;
    }
}

void QVDragHandlerWidget::onMessageReceived(Message& message) {
    if (message.id != checkMessageId()) return;
    WidgetContext* c = ctx();
    // The exact opposite of held in layoutChildren; the two must change together. It ends a drag
    // whose capture went elsewhere, or whose button came up without the handler hearing the
    // release.
    const bool lost =
        !c || c->captured != this || (session.startedWithButton && c->pointerState.pressedCount == 0);
    if (lost) {
        removeAndDelete();
        return;
    }
    // This check has been used up, so layoutChildren may ask for an immediate one again.
    session.checkPosted = false;
    postCheck(kCheckInterval);
}

void QVDragHandlerWidget::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVWidget::layoutChildren(context, force, underTransform);
    WidgetContext* c = ctx();
    const bool held =
        c && c->captured == this && (!session.startedWithButton || c->pointerState.pressedCount > 0);
    if (held) {
        // Checked again next frame.
        invalidateLayout(1, false);
    } else if (!session.checkPosted) {
        // The loss is only reported from here and acted on in onMessageReceived, so the tree is
        // not changed in the middle of a layout pass. The delayed check is replaced by an
        // immediate one, and checkPosted keeps repeated passes from posting more.
        session.checkPosted = true;
        deleteMessage(checkMessageId());
        postCheck(0);
    }
}

void QVDragHandlerWidget::onPaint(DrawList& painter, PaintProps&) {
    const jx::Rect r = getContentRect();
    painter.beginPath();
    painter.roundedRect(float(r.x), float(r.y), float(r.width), float(r.height), getScale());
    painter.fillColor(0x4D0080FF, 0);
}

void QVDragHandlerWidget::onRemovedFromParent(InvokeInfo info) {
    // The window made for the image must not stay on screen once the handler has left the tree,
    // even if the deletion comes later.
    closeOwnViewport();
    QVWidget::onRemovedFromParent(info);
}

void QVDragHandlerWidget::onDie() {
    // Every end without a drop passes here: Escape, a lost capture, an outside drag that leaves.
    // After a drop the target is already cleared and nothing is sent. This DragLeave carries the
    // handler but no position or modifiers.
    if (QVWidget* target = session.dropTarget.get()) {
        session.dropTarget.set(nullptr);
        WidgetEvent e(kEventDragLeave);
        e.data = this;
        QVWidget::invokeEvent(target, e);
    }
    QVWidget::onDie();
}

namespace {
// The handler's fade: an opacity animation of 0.2 s on the context's
// manager, started now with the step curve (1): the ghost shows, or goes,
// halfway through. None while the context suppresses animations.
bool fadeHandler(QVWidget* handler, float from, float to, bool deleteAfter) {
    AnimationManager* m = animationManagerIfAny();
    // On false nothing was started, so a handler that was to be deleted after the fade is still
    // there and the caller has to deal with it.
    if (!m || m->instantDepth() > 0) return false;
    m->startAnimation(new WidgetAnimationOpacity(handler, from, to, deleteAfter), 1, 0.2);
    return true;
}
} // namespace

bool QVDragHandlerWidget::animateShow() {
    return fadeHandler(this, 0.001f, 1.0f, false);
}

bool QVDragHandlerWidget::animateHide() {
    // Starts from the present opacity, so hiding a handler that is still fading in does not make
    // it jump to full.
    return fadeHandler(this, opacity, 0.001f, true);
}

QVWidget* QVDragHandlerWidget::getEventParent() const {
    // While the source lives, it stands in for the root as the handler's event parent. The safe
    // pointer turns null when the source is destroyed, and the tree parent takes over.
    if (QVWidget* source = session.source.get()) return source;
    return parent;
}

// ---- drag image ----

namespace {

// The label of the drag image where no label class is registered.
class DragLabel : public QVWidget {
    QVOBJECT(DragLabel, QVWidget)
public:
    void setText(const jx::ImmutableString& t) override { text = t; }
    jx::ImmutableString getText() const override { return text; }
    jx::ImmutableString text;
};

QVWidget* createRegistered(std::string_view type, QVWidget* (*fallback)()) {
    const WidgetFactoryEntry* entry = processWidgetFactories().findFactory(type);
    // The fallback covers a type nobody registered, an entry without a create function and a
    // create that answers null. The callers use the result unchecked, so a fallback must not
    // answer null.
    QVWidget* w = entry && entry->create ? entry->create() : nullptr;
    return w ? w : fallback();
}

} // namespace

QVDragInfoTextWidget::QVDragInfoTextWidget() : QVBoxLayout(kAxisX) {
    flags2 &= ~kSubclassOption;
    setCssClass(jx::ImmutableString("badge"));
    icon = createRegistered("QVIcon", []() { return new QVWidget(); });
    icon->setCssClass(jx::ImmutableString("drag-icon drag-move"));
    label = createRegistered("QVLabel", []() -> QVWidget* { return new DragLabel(); });
    label->setText(jx::ImmutableString("Move"));
    addChild(icon, 0, nullptr, 0);
    addChild(label, 0, nullptr, 0);
    // Needs both children in place. It also replaces the class and text given above with those of
    // the effect the widget starts with.
    updateEffect();
}

void QVDragInfoTextWidget::updateEffect() {
    const bool shown = effect == kDropCopy || effect == kDropMove;
    const char* classes = effect == kDropCopy   ? "drag-icon drag-copy"
                          : effect == kDropMove ? "drag-icon drag-move"
                                                : "drag-icon drag-forbidden";
    icon->setCssClass(jx::ImmutableString(classes));
    if (shown) label->setText(jx::ImmutableString(effect == kDropCopy ? "Copy" : "Move"));
    label->setVisibility(shown ? kVisible : kGone);
    setOpacity(shown ? 0.8f : 0.5f);
    // Measured last, since the text and a label that is gone both change the preferred size. The
    // position is kept.
    PreferredSize pref;
    calculatePreferredSize(pref, AvailableSize{});
    setRect({rect.x, rect.y, pref.prefWidth, pref.prefHeight});
}

bool QVDragInfoTextWidget::onEvent(WidgetEvent& e) {
    if (e.type == kEventCustom) {
        int32_t next = -1;
        if (e.refId == QVID("DropEffect-Copy").value)
            next = kDropCopy;
        else if (e.refId == QVID("DropEffect-Move").value)
            next = kDropMove;
        else if (e.refId == QVID("DropEffect-None").value)
            next = kDropNone;
        if (next >= 0) {
            // updateDragPosition sends the effect on each move, so a repeated one is consumed
            // without restyling or measuring again.
            if (next != effect) {
                effect = next;
                updateEffect();
            }
            return true;
        }
    }
    return QVWidget::onEvent(e);
}

// ---- windows from options ----

uint32_t mapKindToCode(uint8_t type, uint16_t flags) {
    // The code is a bit set read bit by bit (0x4: never found by point lookup,
    // 0x10: stay on top), so a flag whose bit the type has already is a no-op.
    static constexpr uint32_t kByType[6] = {0, 8, 59, 63, 24, 95};
    // An unknown type starts from 0. Type 1 with flags 0x60 gives 8 | 2 | 4 = 14, and
    // placeDragProxy reads bits 0x2 and 0x4 of that as no activation and click-through. Type 2
    // starts at 59, which contains 16, so flag 0x8 changes nothing there.
    uint32_t code = type < 6 ? kByType[type] : 0;
    if (flags & 0x2) code |= 1;
    if (flags & 0x8) code |= 16;
    if (flags & 0x10) code |= 8;
    if (flags & 0x20) code |= 2;
    if (flags & 0x40) code |= 4;
    if (flags & 0x4) code |= 64;
    return code;
}

uint32_t windowSettingsFor(uint8_t type, uint16_t flags) {
    // Types 2, 3 and 5 start from 0 and ignore flag 0x1. Flag 0x2 is applied after it and takes
    // bits out again, but not the one flag 0x1 added: type 0 with flags 0x3 goes from 0x211D to
    // 0x211F to 0x2112.
    uint32_t s = type == 0 ? 0x211D : type == 1 ? 0x2155 : type == 4 ? 0x2515 : 0;
    const bool plain = type == 2 || type == 3 || type == 5;
    if ((flags & 0x1) && !plain) s |= 0x2;
    if (flags & 0x2) s &= ~uint32_t(0x1 | 0x4 | 0x8);
    // Stay on top; type 4 windows have it already.
    if (flags & 0x8) s |= 0x400;
    return s;
}

// Answers the new viewport, or null when the window was placed in the widget tree, when no
// viewport could be created, or without a window.
Viewport* placeDragProxy(QVBaseWindow* window, const WindowOpenOptions& o) {
    if (!window) return nullptr;
    WidgetContext* c = ctx();
    ViewportManager* vm = c ? c->viewports : nullptr;
    const bool backend = vm && vm->hasBackend();
    const bool platformType = o.type == 0 || o.type == 1 || o.type == 4 || o.type == 5;
    // A platform value of 1 asks for a viewport whatever the type, 0 lets the type decide (2 and 3
    // stay in the tree), and any other value keeps the window in the tree. Without a back end the
    // tree is the only place.
    const bool platform = backend && (o.platform == 1 || (o.platform == 0 && platformType));

    window->setSettings(windowSettingsFor(o.type, o.flags));
    if (o.type == 5) window->addClass(QVID("qv-overlay"));
    if (!o.title.empty()) window->setText(o.title);
    if (o.paintProxy) window->insertChild(o.paintProxy, 0, nullptr, 0);

    // Overwrites only what the options give; a missing position or size leaves the window's own.
    auto applyRect = [&] {
        jx::Rect r = window->getRect();
        if (o.hasPosition) r.x = o.position.x, r.y = o.position.y;
        if (o.hasSize) r.width = o.size.width, r.height = o.size.height;
        window->setRect(r);
    };
    Viewport* viewport = nullptr;
    if (platform) {
        applyRect();
        // Without a parent in the options the window goes under the active root. If there is none
        // either, the viewport is still created, with the window outside any tree.
        QVWidget* parent = o.parent ? o.parent : static_cast<QVWidget*>(vm->getActiveRoot());
        if (parent) parent->insertChild(window, 0, nullptr, 0);
        Viewport* owner = nullptr;
        // The owner window's viewport comes first, then the viewport that shows the parent.
        if (o.owner && o.owner->viewportId != QVBaseWindow::kNoViewport)
            owner = vm->getViewportById(o.owner->viewportId);
        if (!owner && parent) owner = vm->getViewportOfWidget(parent);
        const uint32_t code = mapKindToCode(o.type, o.flags);
        viewport = vm->createViewportForWindow(window, code, owner, nullptr);
        if (viewport) {
            if (o.hasSize) vm->setPlatformWindowSize(viewport, o.size);
            if (o.hasPosition) vm->setPlatformWindowPosition(viewport, o.position);
            // The placement: size limits, activation unless the kind says
            // no-activate, click-through for kinds without inputs, and the
            // owner window's viewport.
            ViewportOptions placement;
            placement.minWidth = o.minimumSize.width;
            placement.minHeight = o.minimumSize.height;
            placement.maxWidth = o.maximumSize.width;
            placement.maxHeight = o.maximumSize.height;
            placement.acceptsActivation = (code & 0x2) ? 0 : 1;
            placement.clickThrough = (code & 0x4) ? 1 : 0;
            // Here only an owner window counts. Without one the placement's owner stays null, even
            // where the parent's viewport was passed as owner at creation.
            Viewport* ownerViewport = nullptr;
            if (o.owner && o.owner->viewportId != QVBaseWindow::kNoViewport)
                ownerViewport = vm->getViewportById(o.owner->viewportId);
            placement.owner = ownerViewport ? ownerViewport->forBackend() : nullptr;
            vm->applyPlatformPlacement(viewport, placement);
        }
    } else {
        // Without a parent the window gets its settings and rectangle but is not inserted
        // anywhere; that is left to the caller.
        if (o.parent) o.parent->insertChild(window, 0, nullptr, 0);
        applyRect();
    }
    return viewport;
}

void setPlatformWindowPosition(QVBaseWindow* window, WidgetPoint position) {
    WidgetContext* c = ctx();
    // A window without a viewport, or whose id no longer finds one, is left where it is.
    if (!window || !c || !c->viewports || window->viewportId == QVBaseWindow::kNoViewport) return;
    if (Viewport* v = c->viewports->getViewportById(window->viewportId))
        c->viewports->setPlatformWindowPosition(v, position);
}

// ---- drags from outside the program ----

void QVDragHandlerWidget::noteOutgoingPlatformDrag(QVWidget* source) {
    // Kept as a safe pointer, so a source destroyed during the drag simply reads as null in
    // outsideDrag.
    if (WidgetContext* c = ctx()) c->touchDragState().outgoingDragSource.set(source);
}

int32_t WidgetServices::outsideDrag(QVWidget* root, const InputRecord& r,
                                    const std::vector<jx::ImmutableString>& paths) {
    WidgetContext* c = ctx();
    if (!c) return 0;
    WidgetSafePtrT<QVWidget>& slot = c->touchDragState().outsideDragHandler;
    // The cast holds only as long as nothing but drag handlers is stored in this slot.
    auto* h = static_cast<QVDragHandlerWidget*>(slot.get());
    const WidgetPoint p{r.x, r.y};
    switch (r.kind) {
    case Core::kDragEnter:
    case Core::kFileDrop:
        // An enter while a drag is still open means its leave never arrived: the old drag ends
        // first, and its target hears DragLeave. A drop, by contrast, continues the open drag.
        if (r.kind == Core::kDragEnter && h) {
            slot.set(nullptr);
            h->removeAndDelete();
            h = nullptr;
        }
        // Reached by each enter, and by a drop that no enter came before. Without an image the
        // handler is 1 by 1 and gets no viewport of its own.
        if (!h) {
            if (!root) return 0;
            // The program's own outgoing drag coming back starts from its source.
            QVWidget* from = c->touchDragState().outgoingDragSource.get();
            if (!from || QVWidget::isDyingInTree(from)) from = root;
            h = QVDragHandlerWidget::startDrag(from, new DragFileList(paths), nullptr, {});
            if (!h) return 0;
            slot.set(h);
        } else if (!paths.empty()) {
            if (auto* files = jx::typedObjectCast<DragFileList>(h->session.dragData)) files->paths = paths;
        }
        // A drop carries no modifiers: it asks with those last seen.
        h->session.requestedEffects = uint32_t(
            dropEffectFromModifiers(r.kind == Core::kFileDrop && c->core ? c->core->modifiers : r.modifiers));
        if (r.kind == Core::kFileDrop) {
            QVDragHandlerWidget::updateDragPosition(h, p);
            if (!slot) return 0;
            // Read before dropAt, which deletes the handler. With Ctrl held the request is copy
            // (1); a target accepting copy and move (3) yields 1 as the answer.
            const int32_t effect = h->session.effectiveDropEffect();
            slot.set(nullptr);
            QVDragHandlerWidget::dropAt(h, p);
            return effect;
        }
        [[fallthrough]];
    case Core::kDragOver: {
        if (!h) return 0;
        if (!root) {
            // The viewport lost its tree: the drag has nowhere to go.
            slot.set(nullptr);
            h->removeAndDelete();
            return 0;
        }
        if (r.kind == Core::kDragOver)
            h->session.requestedEffects = uint32_t(dropEffectFromModifiers(r.modifiers));
        // The pointer path has already moved a handler that holds the capture there.
        const jx::Rect& at = h->getRect();
        const WidgetPoint want = imagePlace(h, p);
        // Sending the same position again would give the target a second DragOver. An enter is
        // never skipped, because startDrag may already have put the handler at p although no
        // target has heard DragEnter. A handler with its own viewport is not compared, as its rect
        // does not follow the pointer.
        const bool placed = r.kind == Core::kDragOver && !h->ownViewport && at.x == want.x && at.y == want.y;
        if (!placed) QVDragHandlerWidget::updateDragPosition(h, p);
        // The slot is empty if an event handler destroyed the drag in the meantime; h must not be
        // touched then.
        return slot ? h->session.effectiveDropEffect() : 0;
    }
    case Core::kDragLeave:
        if (h) {
            slot.set(nullptr);
            h->removeAndDelete();
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace qv
