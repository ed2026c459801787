#pragma once
// WidgetEvent: the one record that carries input, hover, clicks, shortcuts,
// value changes, drag and drop and animation ends to widgets; the event type
// numbers with their printed names; key codes and modifier bits; the
// standard shortcut table; and the per-widget handler list.
#include <cstdint>

#include "base/function.h"
#include "base/text_id.h"
#include "base/typed_object.h"
#include "ui/core/pointer_state.h"
#include "ui/core/widget_types.h"

namespace qv {

class AnimationObject;

class QVWidget;

enum EventType : uint32_t {
    kEventClick = 0,
    kEventLongClick = 1,
    kEventMouseDown = 2,
    kEventMouseUp = 3,
    kEventMouseMove = 4,
    kEventTouchDown = 5,
    kEventTouchUp = 6,
    kEventTouchMove = 7,
    kEventTouchCancel = 8,
    kEventWheel = 9,
    kEventChanged = 10,
    kEventEdit = 11,
    kEventKeyDown = 12,
    kEventKeyUp = 13,
    kEventKeyPressed = 14,
    kEventKeyChar = 15,
    kEventHoverChanged = 16,
    kEventShortcut = 17,
    kEventContextMenu = 18,
    kEventMenu = 19,
    kEventDragEnter = 20,
    kEventDragOver = 21,
    kEventDragLeave = 22,
    kEventDragDrop = 23,
    kEventAnimationStop = 24,
    kEventCustom = 25,
    kEventTypeCount = 26,
};

// The printed name of an event type; null outside the table.
const char* eventTypeName(uint32_t type);

// Modifier bits of all input.
enum KeyModifiers : int32_t {
    kModNone = 0,
    kModCtrl = 1,
    kModShift = 2,
    kModAlt = 4,
    kModWin = 8,
};

// The framework key codes (0..109) that the widget core itself names.
namespace key {
enum : int32_t {
    kNone = 0,
    kLeftAlt = 1,
    kRightAlt = 2,
    kLeftCtrl = 3,
    kRightCtrl = 4,
    kLeftShift = 5,
    kRightShift = 6,
    kLeftWin = 7,
    kRightWin = 8,
    kEsc = 10,
    kEnter = 11,
    kTab = 12,
    kSpace = 13,
    kUp = 15,
    kDown = 16,
    kLeft = 17,
    kRight = 18,
    kInsert = 19,
    kDel = 20,
    kPgUp = 23,
    kPgDn = 24,
    kDigit0 = 59,
    kDigit9 = 68,
    kA = 69,
    kZ = 94,
    kGamepadFirst = 95,
    kGamepadCommit = 95,
    kGamepadUp = 103,
    kGamepadDown = 104,
    kGamepadLeft = 105,
    kGamepadRight = 106,
    kGamepadLast = 109,
    kCount = 110,
    // Not a key: the key-state table's entry after the last key holds the
    // Caps Lock toggle, which the platform back end writes with every key.
    kCapsLockState = 110,
};
} // namespace key

struct WidgetEvent : public jx::TypedObject {
    QVOBJECT(WidgetEvent, jx::TypedObject)
public:
    WidgetEvent() = default;
    explicit WidgetEvent(uint32_t t) : type(t) {}

    QVWidget* target = nullptr;
    uint32_t type = 0;
    int32_t x = 0, y = 0;
    int32_t deltaX = 0, deltaY = 0;
    float wheelX = 0, wheelY = 0;
    int32_t count = 1;
    int32_t codePoint = 0;
    int32_t character = 0;
    int32_t entered = 0;
    int32_t key = 0;
    int32_t scanKey = 0;
    int32_t modifiers = 0;
    int32_t button = 0;
    uint8_t repeat = 0;
    uint32_t refId = 0;
    uint8_t touch = 0;
    jx::TypedObject* data = nullptr;
    ItemIndex item;

    // For touch events (5..8): the tracked point of slot refId when it is in
    // use and is the primary point; null otherwise.
    const PointerTracker::Slot* getTouchPoint() const;
    // A KeyDown of Tab, or of a key that gives a focus direction with these modifiers.
    bool isFocusNavigationKey() const;
    // A KeyDown asks the focus navigator to move focus from the target; when
    // focus moved, focus-visible mode starts.
    bool tryFocusNavigation() const;
};

// Sent when a widget animation ends.
struct WidgetEventAnimationStop : public WidgetEvent {
    QVOBJECT(WidgetEventAnimationStop, WidgetEvent)
public:
    WidgetEventAnimationStop() : WidgetEvent(kEventAnimationStop) {}
    ~WidgetEventAnimationStop() override = default;
    // The animation that ended and whether it was aborted.
    AnimationObject* animation = nullptr;
    bool aborted = false;
};

// One row of the standard shortcut table: a key below 0x80000000 is a
// character, one with bit 31 set is 0x80000000 plus a key code.
struct StandardShortcut {
    uint32_t command;
    uint32_t key;
    uint32_t modifiers;
};
constexpr uint32_t kShortcutKeyCode = 0x80000000u;
extern const StandardShortcut kStandardShortcuts[18];
// The command id of the first row with this key and exactly these modifiers; 0 when none.
uint32_t findStandardShortcut(uint32_t shortcutKey, uint32_t modifiers);
// The shortcut key of a key press: the character when non-zero, else a
// letter or digit for letter and digit keys, else 0x80000000 + key.
uint32_t shortcutKeyFor(int32_t keyCode, int32_t character);

using EventHandler = jx::Function<bool(QVWidget*, const WidgetEvent&)>;

struct EventHandlerEntry {
    EventHandler handler;
    const void* owner = nullptr;
};

} // namespace qv
