#pragma once
// The events the window thread hands to the framework UI thread, and the
// release notices that travel back. Producers create them with new; the
// consumer deletes them through the virtual destructor.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/blocking_queue.h"

namespace detached {

constexpr uint16_t kNoWindow = 0xFFFF;

enum EventKind : uint32_t {
    kCharEvent = 1,
    kQuitEvent = 2,
    kKeyEvent = 4,
    kTouchEvent = 5,
    kTouchPadEvent = 6,
    kCloseEvent = 7,
    kRepaintEvent = 8,
    kUpdateEvent = 9,
    kMouseEvent = 10,
    kMouseLeaveEvent = 11,
    kSizeMoveEvent = 12,
    kWindowCreateEvent = 13,
    kWindowDestroyEvent = 14,
    kFileDialogEvent = 16,
    kDragDropEvent = 17,
    kFocusChangedEvent = 18,
    kMonitorChangedEvent = 19,
    kTextInputEvent = 20,
    kMarkedTextEvent = 21,
    kMessageBoxClosedEvent = 22,
    kMenuClosedEvent = 23,
    kVisibilityEvent = 24,
    kColorSchemeEvent = 25,
};

// Platform modifier bits.
enum ModifierBits : int32_t {
    kModLeftAlt = 0x1,
    kModRightAlt = 0x2,
    kModLeftCtrl = 0x4,
    kModRightCtrl = 0x8,
    kModLeftShift = 0x10,
    kModRightShift = 0x20,
    kModLeftSuper = 0x40,
    kModRightSuper = 0x80,
    kModCapsLock = 0x100,
};

// The state of one platform window as the UI thread last learnt it.
struct WindowStateRecord {
    uint16_t windowIndex = kNoWindow;
    int32_t logicalWidth = 0, logicalHeight = 0;
    int32_t framebufferWidth = 0, framebufferHeight = 0;
    int32_t x = 0, y = 0;
    int32_t dpi = 96;
    int32_t pointerX = 0, pointerY = 0;
    float wheelX = 0, wheelY = 0;
    uint8_t buttons[4] = {};
    int32_t windowMode = 0; // 0 normal, 1 minimized, 2 maximized, 3 full screen
    uint8_t visible = 0;
    uint64_t nativeHandle = 0; // 0: the window no longer exists
    void* userData = nullptr;
};

struct Event {
    Event(uint32_t k, uint16_t w) : kind(k), window(w) {}
    virtual ~Event() = default;
    uint32_t kind;
    uint16_t window;
};

struct CharEvent : Event {
    CharEvent(uint16_t w) : Event(kCharEvent, w) {}
    uint8_t length = 0;
    uint8_t bytes[4] = {};
    int32_t modifiers = 0;
    uint8_t repeat = 0;
};

struct KeyEvent : Event {
    KeyEvent(uint16_t w) : Event(kKeyEvent, w) {}
    int32_t key = 0, modifiers = 0;
    uint8_t down = 0, repeat = 0;
    int32_t reserved = 0, character = 0, physicalKey = 0;
};

struct TouchEvent : Event {
    TouchEvent(uint16_t w) : Event(kTouchEvent, w) {}
    int32_t phase = 0, x = 0, y = 0, pointerId = 0, modifiers = 0;
};

struct TouchPadEvent : Event {
    TouchPadEvent(uint16_t w) : Event(kTouchPadEvent, w) {}
    int32_t subtype = 0, x = 0, y = 0, stepX = 0, stepY = 0;
    float zoom = 0, zoom2 = 0, zoom3 = 0;
    int32_t modifiers = 0;
};

struct MouseEvent : Event {
    MouseEvent(uint16_t w) : Event(kMouseEvent, w) {}
    int32_t x = 0, y = 0;
    float wheelX = 0, wheelY = 0;
    int32_t button = 0; // 0 none, 1 left, 2 middle, 3 right
    uint8_t down = 0, isMove = 0;
    int32_t modifiers = 0;
};

struct SizeMoveEvent : Event {
    SizeMoveEvent(uint16_t w) : Event(kSizeMoveEvent, w) {}
    int32_t logicalWidth = 0, logicalHeight = 0, framebufferWidth = 0, framebufferHeight = 0;
    int32_t dpi = 96, x = 0, y = 0, windowMode = 0;
    uint8_t visible = 1;
};

struct WindowCreateEvent : Event {
    WindowCreateEvent(uint16_t w) : Event(kWindowCreateEvent, w) {}
    WindowStateRecord state;
    uint64_t frameWord = 0;
    uint32_t frameKind = 0;
};

struct WindowDestroyEvent : Event {
    WindowDestroyEvent(uint16_t w) : Event(kWindowDestroyEvent, w) {}
    uint64_t value0 = 0, value1 = 0;
};

struct FileDialogEvent : Event {
    FileDialogEvent(uint16_t w) : Event(kFileDialogEvent, w) {}
    int32_t result = 0, dialogKind = 0;
    // The asker's request id, carried back unchanged.
    int32_t requestId = 0;
    std::vector<std::string> paths;
};

struct DragDropEvent : Event {
    DragDropEvent(uint16_t w) : Event(kDragDropEvent, w) {}
    int32_t phase = 0, x = 0, y = 0; // 0 enter, 1 over, 2 leave, 3 drop
    std::vector<std::string> paths;
    // The platform modifier bits held (enter and over).
    int32_t modifiers = 0;
};

struct FocusChangedEvent : Event {
    FocusChangedEvent(uint16_t w) : Event(kFocusChangedEvent, w) {}
    uint8_t focused = 0;
};

// The UTF-8 text of an input-method result or composition.
struct TextEvent : Event {
    TextEvent(uint32_t k, uint16_t w) : Event(k, w) {}
    std::string text;
};

struct TextInputEvent : TextEvent {
    TextInputEvent(uint16_t w) : TextEvent(kTextInputEvent, w) {}
};

// Empty text: no marked text.
struct MarkedTextEvent : TextEvent {
    MarkedTextEvent(uint16_t w) : TextEvent(kMarkedTextEvent, w) {}
};

struct MessageBoxClosedEvent : Event {
    MessageBoxClosedEvent(uint16_t w) : Event(kMessageBoxClosedEvent, w) {}
    int32_t button = 0;
    uint64_t ticket = 0; // the request's ticket
};

struct MenuClosedEvent : Event {
    MenuClosedEvent(uint16_t w) : Event(kMenuClosedEvent, w) {}
    int32_t choice = -1, extra = 0;
};

struct VisibilityEvent : Event {
    VisibilityEvent(uint16_t w) : Event(kVisibilityEvent, w) {}
    uint8_t visible = 0;
};

// The colour scheme the desktop prefers (0 none, 1 light, 2 dark); for no
// window in particular.
struct ColorSchemeEvent : Event {
    explicit ColorSchemeEvent(uint8_t s) : Event(kColorSchemeEvent, kNoWindow), scheme(s) {}
    uint8_t scheme = 0;
};

} // namespace detached

namespace qv::platform {

struct ReleaseNotice {
    int16_t windowIndex;
    void* userData;
};

using EventQueue = BlockingQueue<detached::Event>;
using ReleaseQueue = BlockingQueue<ReleaseNotice>;

// Posting functions: each builds one event and pushes it; a window index of
// 0xFFFF posts nothing.
void postCharEvent(EventQueue& q, uint16_t window, uint8_t length, const uint8_t* bytes, int32_t modifiers,
                   uint8_t repeat);
void postQuitEvent(EventQueue& q);
void postKeyEvent(EventQueue& q, uint16_t window, int32_t key, int32_t modifiers, uint8_t down,
                  uint8_t repeat, int32_t character, int32_t physicalKey);
void postTouchEvent(EventQueue& q, uint16_t window, int32_t phase, int32_t x, int32_t y, int32_t id,
                    int32_t modifiers);
void postMouseMoveEvent(EventQueue& q, uint16_t window, int32_t x, int32_t y, float wheelX, float wheelY,
                        int32_t modifiers);
void postMouseButtonEvent(EventQueue& q, uint16_t window, int32_t x, int32_t y, float wheelX, float wheelY,
                          int32_t button, uint8_t down, int32_t modifiers);
void postSizeMoveEvent(EventQueue& q, uint16_t window, int32_t width, int32_t height, int32_t dpi, int32_t x,
                       int32_t y, int32_t windowMode, uint8_t visible);
void postWindowCreateEvent(EventQueue& q, uint16_t window, const detached::WindowStateRecord& state,
                           uint64_t frameWord, uint32_t frameKind);
void postWindowDestroyEvent(EventQueue& q, uint16_t window);
void postFocusChangedEvent(EventQueue& q, uint16_t window, uint8_t focused);
void postMarkedTextEvent(EventQueue& q, uint16_t window, const char* text, size_t length);
void postTextInputEvent(EventQueue& q, uint16_t window, const char* text, size_t length);
void postTouchPadEvent(EventQueue& q, uint16_t window, const detached::TouchPadEvent& data);
void postDragDropEvent(EventQueue& q, uint16_t window, int32_t phase, int32_t x, int32_t y,
                       std::vector<std::string> paths, int32_t modifiers = 0);
void postSimpleEvent(EventQueue& q, uint16_t window, uint32_t kind);

} // namespace qv::platform
