/*
 * Defines the interfaces of a plug-in editor on Linux: the view embedded in a host window, the
 * frame through which it asks for a new size, the run loop that drives it, and the host's context
 * menu. Control passes both ways: the host calls the view, while the view registers handlers with
 * the host's loop to be called back for descriptors and timers.
 */
#pragma once
// The editor families of the VST3 ABI on Linux: the view and its frame, the
// host's run loop with its descriptor and timer handlers, and the host's
// context menu. Declared from the published interface description.

#include <cstddef>

#include "vst3/abi/base.h"
#include "vst3/abi/processing.h"

namespace vst3 {

using UCoord = int32_t;

// Right and bottom are edges, not sizes: 10, 20, 410, 320 is 400 wide and 300 high. Nothing orders
// the edges, so swapped ones give negative results.
struct ViewRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t getWidth() const { return right - left; }
    int32_t getHeight() const { return bottom - top; }
};
static_assert(sizeof(ViewRect) == 16);

// The platform type of an X11 parent window (its id).
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// The view and its frame refer to each other, so one has to be declared ahead.
class IPlugFrame;

class IPlugView : public FUnknown {
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    // The meaning of parent depends on type. For the X11 type it carries the window id in the
    // pointer value itself and must not be dereferenced.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    // The rectangle is both input and output: the view may change it to the nearest size it
    // accepts.
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

class IPlugFrame : public FUnknown {
public:
    // The view requests a size here, and the host answers by calling onSize on the view if it
    // agrees.
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

inline constexpr Uid kIPlugFrameIid = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

namespace Linux {

using TimerInterval = uint64_t;
using FileDescriptor = int;

class IEventHandler : public FUnknown {
public:
    virtual void onFDIsSet(FileDescriptor fd) = 0;
};

class ITimerHandler : public FUnknown {
public:
    virtual void onTimer() = 0;
};

// Unregistering names only the handler, without a descriptor or interval, so the handler pointer
// identifies the registration and must be the same one that was registered.
class IRunLoop : public FUnknown {
public:
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

inline constexpr Uid kIEventHandlerIid = makeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
inline constexpr Uid kITimerHandlerIid = makeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
inline constexpr Uid kIRunLoopIid = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

} // namespace Linux

// A plain record without a vtable, despite its prefix: 256 bytes of name and two 4-byte integers.
struct IContextMenuItem {
    enum Flags : int32_t {
        kIsSeparator = 1 << 0,
        kIsDisabled = 1 << 1,
        kIsChecked = 1 << 2,
        // The group flags contain other flags: start is 8 + 2 = 10 and end is 16 + 1 = 17. Compare
        // the masked value with the whole constant, since a merely disabled item also gives a
        // nonzero result for flags & kIsGroupStart.
        kIsGroupStart = 1 << 3 | kIsDisabled,
        kIsGroupEnd = 1 << 4 | kIsSeparator,
    };
    String128 name;
    int32_t tag;
    int32_t flags;
};
static_assert(sizeof(IContextMenuItem) == 264);
static_assert(offsetof(IContextMenuItem, tag) == 256);

class IContextMenuTarget : public FUnknown {
public:
    // Receives the tag of the chosen item, so items sharing a target need distinct tags to be told
    // apart.
    virtual tresult executeMenuItem(int32_t tag) = 0;
};

class IContextMenu : public FUnknown {
public:
    using Item = IContextMenuItem;
    virtual int32_t getItemCount() = 0;
    virtual tresult getItem(int32_t index, Item& item, IContextMenuTarget** target) = 0;
    virtual tresult addItem(const Item& item, IContextMenuTarget* target) = 0;
    virtual tresult removeItem(const Item& item, IContextMenuTarget* target) = 0;
    virtual tresult popup(UCoord x, UCoord y) = 0;
};

inline constexpr Uid kIContextMenuTargetIid = makeUid(0x3CDF2E75, 0x85D34144, 0xBF86D36B, 0xD7C4894D);
inline constexpr Uid kIContextMenuIid = makeUid(0x2E93C863, 0x0C9C4588, 0x97DBECF5, 0xAD17817D);

} // namespace vst3
