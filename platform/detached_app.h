#pragma once
// The application that the framework UI thread runs over the platform:
// start, one call per frame, stop, and one operation per platform event.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/detached_platform.h"

namespace detached {

class AppI {
public:
    AppI(const char* name, const char* extra) : name_(name), extra_(extra) {}
    virtual ~AppI() = default;

    virtual bool start(int argc, char** argv, const StartOptions& options) = 0;
    virtual int32_t stop() = 0;
    // False ends the run.
    virtual bool frame() = 0;

    virtual void onKey(uint16_t, int32_t /*key*/, int32_t /*mods*/, bool /*pressed*/, bool /*repeat*/,
                       int32_t /*reserved*/, int32_t /*character*/, int32_t /*physical*/) {}
    virtual void onChar(uint16_t, uint8_t /*length*/, const uint8_t* /*bytes*/, int32_t /*mods*/,
                        bool /*repeat*/) {}
    virtual void onTextInput(uint16_t, const char* /*utf8*/, size_t /*length*/) {}
    virtual void onMarkedText(uint16_t, const char* /*utf8*/, size_t /*length*/) {}
    virtual void onMouseMove(uint16_t, int32_t, int32_t, float /*wheelX*/, float /*wheelY*/,
                             int32_t /*mods*/) {}
    virtual void onMouseButton(uint16_t, int32_t, int32_t, int32_t /*button*/, bool /*pressed*/,
                               int32_t /*mods*/) {}
    virtual void onMouseWheel(uint16_t, int32_t, int32_t, float, float, int32_t) {}
    virtual void onMouseLeave(uint16_t) {}
    virtual void onCloseRequest(uint16_t) {}
    virtual void onRepaint(uint16_t) {}
    virtual void onTouch(uint16_t, int32_t /*phase*/, int32_t, int32_t, int32_t /*id*/, int32_t /*mods*/) {}
    virtual void onFileDialogResult(uint16_t, int32_t /*requestId*/, int32_t /*result*/,
                                    const std::vector<std::string>& /*paths*/) {}
    virtual void onMessageBoxClosed(int32_t /*result*/, uint64_t /*ticket*/) {}
    virtual void onMenuClosed(int32_t /*choice*/) {}
    virtual void onFocusChanged(uint16_t, bool /*focused*/) {}
    virtual void onVisibilityChanged(uint16_t, bool /*visible*/) {}
    virtual void onColorSchemeChanged(uint8_t /*scheme*/) {}
    // The last argument: the platform modifier bits held.
    virtual void onDragEnter(uint16_t, const std::vector<std::string>&, int32_t, int32_t, int32_t) {}
    virtual void onDragOver(uint16_t, int32_t, int32_t, int32_t) {}
    virtual void onDragLeave(uint16_t) {}
    virtual void onDrop(uint16_t, const std::vector<std::string>&, int32_t, int32_t) {}
    virtual void onPanBegin(uint16_t, int32_t, int32_t, int32_t /*mods*/) {}
    virtual void onPanUpdate(uint16_t, int32_t, int32_t, int32_t /*mods*/) {}
    virtual void onPanEnd(uint16_t) {}
    virtual void onPinchBegin(uint16_t, int32_t, int32_t) {}
    virtual void onPinchZoom(uint16_t, float /*scale*/, float, float) {}
    virtual void onPinchEnd(uint16_t) {}
    virtual void onGestureFinished(uint16_t, int32_t, int32_t) {}
    virtual void onWindowState(uint16_t, const WindowStateRecord&) {}
    virtual void onWindowCreated(uint16_t, const WindowStateRecord&, uint64_t /*frameWord*/,
                                 uint32_t /*frameKind*/) {}
    virtual void onWindowDestroyed(uint16_t) {}
    virtual void onMonitorsChanged() {}

    const char* name() const { return name_; }
    const char* extra() const { return extra_; }

private:
    const char* name_;
    const char* extra_;
};

// start, frame until it answers false, then stop's result.
int32_t runDetachedApp(AppI& app, int argc, char** argv, const StartOptions& options);

// The event dispatch of one frame: takes the first event with the timeout
// and then only events of the same window without waiting, hands each to
// the app and keeps the window's state record. Answers false when the quit
// event was taken. drained gets the state of the window whose events were
// handled (window index 0xFFFF when none).
bool dispatchPlatformEvents(qv::platform::DetachedPlatform& platform, AppI& app, int64_t timeoutMs,
                            WindowStateRecord& drained);

// The state records that the dispatch keeps, one per window index.
WindowStateRecord& dispatchedState(uint16_t window);
void resetDispatchedStates();

// The process-wide copy of the back end's main window index (0xFFFF: none).
uint16_t mainWindowIndex();
void setMainWindowIndex(uint16_t index);

// Keys held down, so that a focus loss can release them.
struct HeldKeyTable {
    struct Entry {
        uint8_t down = 0;
        uint8_t modifiers = 0;
    };
    Entry keys[256];
};
HeldKeyTable* heldKeyTable();
void createHeldKeyTable();
void freeHeldKeyTable();

} // namespace detached
