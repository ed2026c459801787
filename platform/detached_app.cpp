/*
 * Hands platform events to the application and keeps a state record per window beside it.
 * dispatchPlatformEvents takes an event, passes it through dispatchOne, deletes it and goes on
 * with the same window until the queue's head belongs to another one or is empty. dispatchOne
 * casts the event by its kind, updates the record or the held key table and calls the app's
 * matching method. Records and key table are process-wide and have no lock; the main window index
 * is atomic.
 */
#include "platform/detached_app.h"

#include <atomic>
#include <memory>

namespace detached {

using qv::platform::DetachedPlatform;

namespace {
WindowStateRecord gStates[qv::platform::kMaxWindows];
std::unique_ptr<HeldKeyTable> gHeldKeys;
std::atomic<uint16_t> gMainWindow{0xFFFF};
// The highest key, inclusive, that gets a release call when focus is lost.
constexpr int32_t kLastPlatformKey = 108;
} // namespace

HeldKeyTable* heldKeyTable() {
    return gHeldKeys.get();
}
void createHeldKeyTable() {
    // A second call frees the old table and starts with every key up, so a pointer got earlier
    // from heldKeyTable is dead afterwards.
    gHeldKeys = std::make_unique<HeldKeyTable>();
}
void freeHeldKeyTable() {
    gHeldKeys.reset();
}

WindowStateRecord& dispatchedState(uint16_t window) {
    // Indices outside the table share this one record, cleared on each such call. Callers can
    // write through the reference without a range check, but nothing written there lasts.
    static WindowStateRecord scratch;
    if (window >= qv::platform::kMaxWindows) {
        scratch = WindowStateRecord{};
        return scratch;
    }
    return gStates[window];
}

void resetDispatchedStates() {
    for (WindowStateRecord& s : gStates) s = WindowStateRecord{};
}

uint16_t mainWindowIndex() {
    return gMainWindow.load(std::memory_order_relaxed);
}
void setMainWindowIndex(uint16_t index) {
    gMainWindow.store(index, std::memory_order_relaxed);
}

int32_t runDetachedApp(AppI& app, int argc, char** argv, const StartOptions& options) {
    app.start(argc, argv, options);
    while (app.frame()) {
    }
    return app.stop();
}

static void dispatchOne(DetachedPlatform& platform, AppI& app, Event* e) {
    uint16_t w = e->window;
    WindowStateRecord& state = dispatchedState(w);
    if (w < qv::platform::kMaxWindows) state.windowIndex = w;
    switch (e->kind) {
    case kCharEvent: {
        auto* c = static_cast<CharEvent*>(e);
        app.onChar(w, c->length, c->bytes, c->modifiers, c->repeat != 0);
        break;
    }
    case kKeyEvent: {
        auto* k = static_cast<KeyEvent*>(e);
        // Without a table, or for a key outside 0 to 255, tracking is skipped and the app still
        // gets the key. The modifiers are cut to their low byte: 0x102 is kept as 0x02.
        if (HeldKeyTable* table = heldKeyTable(); table && k->key >= 0 && k->key < 256) {
            table->keys[k->key].down = k->down;
            table->keys[k->key].modifiers = k->down ? static_cast<uint8_t>(k->modifiers & 0xFF) : 0;
        }
        app.onKey(w, k->key, k->modifiers, k->down != 0, k->repeat != 0, k->reserved, k->character,
                  k->physicalKey);
        break;
    }
    case kTouchEvent: {
        auto* t = static_cast<TouchEvent*>(e);
        app.onTouch(w, t->phase, t->x, t->y, t->pointerId, t->modifiers);
        break;
    }
    case kTouchPadEvent: {
        auto* t = static_cast<TouchPadEvent*>(e);
        switch (t->subtype) {
        case 0:
            app.onPanBegin(w, t->x, t->y, t->modifiers);
            break;
        case 1:
            app.onPanUpdate(w, t->stepX, t->stepY, t->modifiers);
            break;
        case 2:
            app.onPanEnd(w);
            break;
        case 3:
            app.onPinchBegin(w, t->x, t->y);
            break;
        case 4:
            app.onPinchZoom(w, t->zoom, t->zoom2, t->zoom3);
            break;
        case 5:
            app.onPinchEnd(w);
            break;
        case 6:
            app.onGestureFinished(w, t->x, t->y);
            break;
        default:
            break;
        }
        break;
    }
    case kCloseEvent:
        app.onCloseRequest(w);
        break;
    case kRepaintEvent:
        app.onRepaint(w);
        break;
    case kMouseEvent: {
        auto* m = static_cast<MouseEvent*>(e);
        if (m->isMove) {
            // The record is updated after the call, so inside onMouseMove dispatchedState still
            // gives the previous position and wheel values.
            app.onMouseMove(w, m->x, m->y, m->wheelX, m->wheelY, m->modifiers);
            state.pointerX = m->x;
            state.pointerY = m->y;
            state.wheelX = m->wheelX;
            state.wheelY = m->wheelY;
        } else {
            app.onMouseButton(w, m->x, m->y, m->button, m->down != 0, m->modifiers);
            if (m->button >= 0 && m->button < 4) state.buttons[m->button] = m->down;
        }
        break;
    }
    case kMouseLeaveEvent:
        app.onMouseLeave(w);
        break;
    case kSizeMoveEvent: {
        auto* s = static_cast<SizeMoveEvent*>(e);
        // Here the record is filled first, because the app receives the record itself.
        state.logicalWidth = s->logicalWidth;
        state.logicalHeight = s->logicalHeight;
        state.framebufferWidth = s->framebufferWidth;
        state.framebufferHeight = s->framebufferHeight;
        state.dpi = s->dpi;
        state.x = s->x;
        state.y = s->y;
        state.windowMode = s->windowMode;
        state.visible = s->visible;
        app.onWindowState(w, state);
        break;
    }
    case kWindowCreateEvent: {
        auto* c = static_cast<WindowCreateEvent*>(e);
        // The whole record is replaced, so nothing of the index's former window remains. The index
        // is set again because the copy overwrote it.
        state = c->state;
        state.windowIndex = w;
        app.onWindowCreated(w, state, c->frameWord, c->frameKind);
        break;
    }
    case kWindowDestroyEvent:
        state.nativeHandle = 0;
        app.onWindowDestroyed(w);
        // Sent after the app's callback: the window thread may be waiting for this notice and goes
        // on to destroy the native window once it has it.
        platform.postReleaseNotice(w, state.userData);
        break;
    case kFileDialogEvent: {
        auto* f = static_cast<FileDialogEvent*>(e);
        app.onFileDialogResult(w, f->requestId, f->result, f->paths);
        break;
    }
    case kDragDropEvent: {
        auto* d = static_cast<DragDropEvent*>(e);
        switch (d->phase) {
        case 0:
            app.onDragEnter(w, d->paths, d->x, d->y, d->modifiers);
            break;
        case 1:
            app.onDragOver(w, d->x, d->y, d->modifiers);
            break;
        case 2:
            app.onDragLeave(w);
            break;
        case 3:
            app.onDrop(w, d->paths, d->x, d->y);
            break;
        default:
            break;
        }
        break;
    }
    case kFocusChangedEvent: {
        auto* f = static_cast<FocusChangedEvent*>(e);
        if (!f->focused) {
            if (HeldKeyTable* table = heldKeyTable()) {
                // Each key still down is released with the modifiers stored at its last press,
                // before the app hears of the focus change. Clearing the table afterwards keeps a
                // second focus loss from releasing the keys again.
                for (int32_t key = 0; key <= kLastPlatformKey; ++key)
                    if (table->keys[key].down)
                        app.onKey(w, key, table->keys[key].modifiers, false, false, 0, 0, 0);
                *table = HeldKeyTable{};
            }
        }
        app.onFocusChanged(w, f->focused != 0);
        break;
    }
    case kMonitorChangedEvent:
        app.onMonitorsChanged();
        break;
    case kTextInputEvent: {
        auto* t = static_cast<TextEvent*>(e);
        app.onTextInput(w, t->text.c_str(), t->text.size());
        break;
    }
    case kMarkedTextEvent: {
        auto* t = static_cast<TextEvent*>(e);
        app.onMarkedText(w, t->text.c_str(), t->text.size());
        break;
    }
    case kMessageBoxClosedEvent:
        app.onMessageBoxClosed(static_cast<MessageBoxClosedEvent*>(e)->button,
                               static_cast<MessageBoxClosedEvent*>(e)->ticket);
        break;
    case kMenuClosedEvent:
        app.onMenuClosed(static_cast<MenuClosedEvent*>(e)->choice);
        break;
    case kVisibilityEvent:
        app.onVisibilityChanged(w, static_cast<VisibilityEvent*>(e)->visible != 0);
        break;
    case kColorSchemeEvent:
        app.onColorSchemeChanged(static_cast<ColorSchemeEvent*>(e)->scheme);
        break;
    default:
        break;
    }
}

bool dispatchPlatformEvents(DetachedPlatform& platform, AppI& app, int64_t timeoutMs,
                            WindowStateRecord& drained) {
    drained = WindowStateRecord{};
    drained.windowIndex = qv::platform::kNoWindow;
    drained.dpi = 96;
    uint16_t current = qv::platform::kNoWindow;
    bool any = false;
    Event* e = platform.takeEvent(qv::platform::kNoWindow, timeoutMs);
    while (e) {
        if (e->kind == kQuitEvent) {
            // Quitting returns at once: drained keeps its defaults even if events were handled
            // before, and later events stay queued.
            delete e;
            return false;
        }
        current = e->window;
        any = true;
        dispatchOne(platform, app, e);
        delete e;
        // With events for windows 1, 1, 2 queued, this call handles the first two and the next
        // call begins with window 2, so the order across windows holds.
        e = platform.takeEvent(current, 0);
    }
    if (any && current < qv::platform::kMaxWindows) {
        drained = gStates[current];
        // The caller's copy still carries the destroyed window's user data; the kept record lets
        // go of it.
        if (gStates[current].nativeHandle == 0) gStates[current].userData = nullptr;
    } else if (any) {
        drained.windowIndex = current;
    }
    return true;
}

} // namespace detached
