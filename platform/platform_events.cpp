#include "platform/platform_events.h"

#include <cstring>

namespace qv::platform {

using namespace detached;

void postCharEvent(EventQueue& q, uint16_t window, uint8_t length, const uint8_t* bytes, int32_t modifiers,
                   uint8_t repeat) {
    if (window == kNoWindow) return;
    auto* e = new CharEvent(window);
    e->length = length > 4 ? 4 : length;
    if (bytes) std::memcpy(e->bytes, bytes, e->length);
    e->modifiers = modifiers;
    e->repeat = repeat;
    q.pushEvent(e);
}

void postQuitEvent(EventQueue& q) {
    q.pushEvent(new Event(kQuitEvent, kNoWindow));
}

void postKeyEvent(EventQueue& q, uint16_t window, int32_t key, int32_t modifiers, uint8_t down,
                  uint8_t repeat, int32_t character, int32_t physicalKey) {
    if (window == kNoWindow) return;
    auto* e = new KeyEvent(window);
    e->key = key;
    e->modifiers = modifiers;
    e->down = down;
    e->repeat = repeat;
    e->character = character;
    e->physicalKey = physicalKey;
    q.pushEvent(e);
}

void postTouchEvent(EventQueue& q, uint16_t window, int32_t phase, int32_t x, int32_t y, int32_t id,
                    int32_t modifiers) {
    if (window == kNoWindow) return;
    auto* e = new TouchEvent(window);
    e->phase = phase;
    e->x = x;
    e->y = y;
    e->pointerId = id;
    e->modifiers = modifiers;
    q.pushEvent(e);
}

void postMouseMoveEvent(EventQueue& q, uint16_t window, int32_t x, int32_t y, float wheelX, float wheelY,
                        int32_t modifiers) {
    if (window == kNoWindow) return;
    auto* e = new MouseEvent(window);
    e->x = x;
    e->y = y;
    e->wheelX = wheelX;
    e->wheelY = wheelY;
    e->isMove = 1;
    e->modifiers = modifiers;
    q.pushEvent(e);
}

void postMouseButtonEvent(EventQueue& q, uint16_t window, int32_t x, int32_t y, float wheelX, float wheelY,
                          int32_t button, uint8_t down, int32_t modifiers) {
    if (window == kNoWindow) return;
    auto* e = new MouseEvent(window);
    e->x = x;
    e->y = y;
    e->wheelX = wheelX;
    e->wheelY = wheelY;
    e->button = button;
    e->down = down;
    e->modifiers = modifiers;
    q.pushEvent(e);
}

void postSizeMoveEvent(EventQueue& q, uint16_t window, int32_t width, int32_t height, int32_t dpi, int32_t x,
                       int32_t y, int32_t windowMode, uint8_t visible) {
    if (window == kNoWindow) return;
    auto* e = new SizeMoveEvent(window);
    e->logicalWidth = e->framebufferWidth = width;
    e->logicalHeight = e->framebufferHeight = height;
    e->dpi = dpi;
    e->x = x;
    e->y = y;
    e->windowMode = windowMode;
    e->visible = visible;
    q.pushEvent(e);
}

void postWindowCreateEvent(EventQueue& q, uint16_t window, const WindowStateRecord& state, uint64_t frameWord,
                           uint32_t frameKind) {
    if (window == kNoWindow) return;
    auto* e = new WindowCreateEvent(window);
    e->state = state;
    e->frameWord = frameWord;
    e->frameKind = frameKind;
    q.pushEvent(e);
}

void postWindowDestroyEvent(EventQueue& q, uint16_t window) {
    if (window == kNoWindow) return;
    q.pushEvent(new WindowDestroyEvent(window));
}

void postFocusChangedEvent(EventQueue& q, uint16_t window, uint8_t focused) {
    if (window == kNoWindow) return;
    auto* e = new FocusChangedEvent(window);
    e->focused = focused;
    q.pushEvent(e);
}

static void postText(EventQueue& q, uint32_t kind, uint16_t window, const char* text, size_t length) {
    if (window == kNoWindow) return;
    TextEvent* e = kind == kTextInputEvent ? static_cast<TextEvent*>(new TextInputEvent(window))
                                           : static_cast<TextEvent*>(new MarkedTextEvent(window));
    if (text && length) e->text.assign(text, length);
    q.pushEvent(e);
}

void postMarkedTextEvent(EventQueue& q, uint16_t window, const char* text, size_t length) {
    postText(q, kMarkedTextEvent, window, text, length);
}

void postTextInputEvent(EventQueue& q, uint16_t window, const char* text, size_t length) {
    postText(q, kTextInputEvent, window, text, length);
}

void postTouchPadEvent(EventQueue& q, uint16_t window, const TouchPadEvent& data) {
    if (window == kNoWindow) return;
    auto* e = new TouchPadEvent(window);
    e->subtype = data.subtype;
    e->x = data.x;
    e->y = data.y;
    e->stepX = data.stepX;
    e->stepY = data.stepY;
    e->zoom = data.zoom;
    e->zoom2 = data.zoom2;
    e->zoom3 = data.zoom3;
    e->modifiers = data.modifiers;
    q.pushEvent(e);
}

void postDragDropEvent(EventQueue& q, uint16_t window, int32_t phase, int32_t x, int32_t y,
                       std::vector<std::string> paths, int32_t modifiers) {
    if (window == kNoWindow) return;
    auto* e = new DragDropEvent(window);
    e->phase = phase;
    e->modifiers = modifiers;
    e->x = x;
    e->y = y;
    e->paths = std::move(paths);
    q.pushEvent(e);
}

void postSimpleEvent(EventQueue& q, uint16_t window, uint32_t kind) {
    if (window == kNoWindow) return;
    q.pushEvent(new Event(kind, window));
}

} // namespace qv::platform
