#pragma once
// GUIDriver: lets a client program drive and inspect the running
// application through files in the private folder (private_folder.h). The
// client writes "qv2_pid_<pid>_cmd.txt" (to a .tmp name, then renamed); the
// driver reads it on the UI thread once per frame, runs its command lines
// and answers each in "qv2_pid_<pid>_resp.txt". The record
// "qv2_apps/<pid>.json" lets clients find running programs.
//
// The driver sits below the composition root: the program reaches it
// through GUIDriverHost, which the root installs at start-up.
#include <cstdint>
#include <string>
#include <utility>

#include "base/byte_buffer.h"
#include "base/slot.h"
#include "devtools/gui_driver/private_folder.h"

namespace qv {

namespace async {
class ThreadPool;
}
class DrawList;
class ImageBuffer;
struct ScreenshotJob;
class QVWidget;
class WidgetContext;
struct Viewport;
struct WidgetEvent;

// What the driver needs of the program; installed with setGUIDriverHost.
class GUIDriverHost {
public:
    virtual ~GUIDriverHost() = default;
    // The process's command line, program name first.
    virtual std::pair<int, char**> commandLine() = 0;
    // The calling thread's widget context, or null.
    virtual WidgetContext* widgetContext() = 0;
    // The calling thread's per-frame signal, or null.
    virtual jx::SlotList<>* perFrameSignal() = 0;
    // The calling thread's viewport-painted signal (layer, viewport), and
    // the draw list of a layer; null when there is none.
    virtual jx::SlotList<uint16_t, Viewport*>* paintSignal() { return nullptr; }
    virtual DrawList* layerDrawList(uint16_t /*layer*/) { return nullptr; }
    // The application's quit question: true when it vetoes.
    virtual bool queryQuitVetoed() = 0;
    virtual void requestQuit() = 0;
    // Asks the active viewport to close (a close request through the input
    // queue, handled in the next frame), or quits when there is none.
    virtual void requestCloseOrQuit() = 0;
    // The calling thread's UI context was asked to end.
    virtual bool isEnding() = 0;
    // Wakes the UI thread and asks for `frames` painted frames.
    virtual void requestFrames(int32_t frames) = 0;
    // Asks for one more update of the UI thread, which runs the driver's
    // frame hook and draws nothing again unless something changed: what
    // reading a command file needs.
    virtual void requestUpdate();
    // The time in whole seconds since 1970 and the thread's CPU clock (ns).
    virtual int64_t wallSeconds();
    virtual int64_t threadCpuNanoseconds();
    // The process log (and standard error for `alsoStderr`).
    virtual void logLine(const char* line, bool alsoStderr);
    // Whether the process has a renderer; its capture of a viewport's frame
    // (RGBA8, rows from the top, device pixels), false when it cannot.
    virtual bool hasRenderer() { return false; }
    virtual bool captureViewportBitmap(Viewport* /*viewport*/, ImageBuffer& /*out*/) { return false; }
    // The process's thread pool; without one screenshots are encoded at once.
    virtual async::ThreadPool* threadPool() { return nullptr; }
};

void setGUIDriverHost(GUIDriverHost* host);
GUIDriverHost* guiDriverHost();

// True when an argument after the program name equals "--gui-driver".
bool isGuiDriverRequested(int argc, char** argv);

class GUIDriver {
public:
    static constexpr int kEventRingSize = 1024;

    // The process's driver, made on the first call when "--gui-driver" was
    // given and the private folder passes its checks; null otherwise. Later
    // calls attach the same driver to the calling thread's UI context.
    static GUIDriver* createIfRequested();
    // The process's driver, or null.
    static GUIDriver* instance();
    // Deletes the process's driver after stop (tests and the end of the program).
    static void destroyInstance();

    void connectSignals();
    void onFrame();
    void readCommandFile();
    void dispatchCommand(jx::StringView line);
    void writeResponse(const char* text);
    void writeResponseBytes(const char* bytes, int32_t length, int64_t request);
    // Removes the registry record and disconnects; the driver is then off.
    void stop();

    bool isActive() const { return active_; }
    bool isWatchingFolder() const { return watcherListener_ != 0; }
    // A command has ended the program; nothing more is read.
    bool isEnding() const { return ending_; }
    // A screenshot is being encoded: no command is read until its reply.
    bool isBusy() const { return busy_; }
    int32_t waitFrames() const { return waitFrames_; }
    const PrivateFolder& folder() const { return folder_; }
    const std::string& commandName() const { return commandName_; }
    const std::string& responseName() const { return responseName_; }
    const std::string& recordName() const { return recordName_; }
    // The widget named by id=, id_hash= or by=/val=/nth= under the search
    // root; null after writing the error reply.
    QVWidget* resolveWidget(jx::StringView args, const char* command);
    // The nth (from 0) widget of the subtree in pre-order that matches the
    // predicate by= ("type", "text", "class", "id" or "window") and val=.
    static QVWidget* pickWidget(QVWidget* root, jx::StringView by, jx::StringView val, int32_t n);
    // The root of the target viewport, or null.
    QVWidget* searchRoot();
    // The viewport chosen by SELECT_VIEWPORT while it lives, else the active one.
    Viewport* targetViewport();
    // The crosshair of the injected pointer (viewport-painted signal).
    void onViewportPainted(uint16_t layer, Viewport* viewport);
    void drawCrosshair(DrawList& list);
    // Screenshots (gui_driver_screenshots.cpp): the hand-over of a captured
    // bitmap (a null path for Base64), the worker's job body and the
    // completion on the UI thread, which drops the reply of a driver that
    // was stopped meanwhile.
    void dispatchScreenshot(ImageBuffer& bitmap, Viewport& viewport, const std::string* path);
    static void runScreenshotJob(GUIDriver* driver, int32_t job, int64_t request, ScreenshotJob& data);
    static void finishScreenshot(GUIDriver* driver, int32_t job, int64_t request, const std::string& bytes);
    // Screenshot jobs handed to the pool and not finished, all drivers.
    static size_t pendingScreenshotCount();
    static void dropPendingScreenshots(GUIDriver* driver);
    bool cursorShown() const { return cursorShown_; }
    bool pointerKnown() const { return pointerKnown_; }
    bool buttonHeld() const { return buttonHeld_; }
    void recordEvent(uint8_t kind, uint16_t value, const QVWidget* widget);
    uint64_t eventCount() const { return eventCount_; }
    // Tests start the count near its 32-bit wrap.
    void setEventCountForTest(uint64_t count) { eventCount_ = count; }

    // A larger command file is refused unread, deleted and answered with an error.
    static constexpr int64_t kMaxCommandFileBytes = 4 << 20;
    // The bytes the driver holds for command files between frames.
    size_t heldCommandBytes() const { return size_t(readBuffer_.capacity()) + kept_.capacity(); }

    // Incomplete command files are taken as they stand after resting this long.
    static constexpr int64_t kRestNs = 250000000;
    // The monotonic clock of that rest (ns); tests replace it.
    int64_t (*monotonicClock)() = nullptr;

private:
    GUIDriver() = default;
    bool start(GUIDriverHost& host);
    void removeDeadRecords();
    void watchFolder();
    void registerApp();
    void runKeptLines();
    // Deletes a command file over the size limit and says so in the reply.
    void refuseLargeCommandFile(int64_t size);
    // Runs one line; false when the rest of the file must wait or be dropped.
    bool runLine(jx::StringView line);
    void reply(const jx::ByteBuffer& text);
    void replyLine(jx::StringView text);
    void chargeDriverTime(int64_t start);
    // Drops the lines of the file after the current one, logging how many.
    void discardRestAfter(const char* word);
    void requestQuitAfter(const char* word);

    // Commands of this library's table.
    void commandWait(jx::StringView args);
    void commandClose(jx::StringView args);
    void commandQuit(jx::StringView args);
    void commandRequestQuit(jx::StringView args);
    void commandQueryFocused(jx::StringView args);
    void commandQueryWidget(jx::StringView args);
    void commandQueryWidgetAt(jx::StringView args);
    void commandQueryTree(jx::StringView args);
    void commandQueryText(jx::StringView args);
    void commandQueryValue(jx::StringView args);
    void commandQueryRect(jx::StringView args);
    void commandInspect(jx::StringView args);
    void commandPick(jx::StringView args);
    void commandStyles(jx::StringView args);
    void commandEvents(jx::StringView args);
    // Input injection and window control (gui_driver_input.cpp).
    void commandMouseMove(jx::StringView args);
    void commandMouseDown(jx::StringView args);
    void commandMouseUp(jx::StringView args);
    void commandMouseClick(jx::StringView args);
    void commandMouseDoubleClick(jx::StringView args);
    void commandMouseWheel(jx::StringView args);
    void commandTouchpadPan(jx::StringView args);
    void commandTouchpadPanStart(jx::StringView args);
    void commandTouchpadPanMove(jx::StringView args);
    void commandTouchpadPanRelease(jx::StringView args);
    void commandKeyDown(jx::StringView args);
    void commandKeyUp(jx::StringView args);
    void commandKeyPress(jx::StringView args);
    void commandKeyChar(jx::StringView args);
    void commandType(jx::StringView args);
    void commandTouchDown(jx::StringView args);
    void commandTouchUp(jx::StringView args);
    void commandTouchMove(jx::StringView args);
    void commandTouchCancel(jx::StringView args);
    void commandCursor(jx::StringView args);
    void commandScrollTo(jx::StringView args);
    void commandWindowMaximize(jx::StringView args);
    void commandOsWindow(jx::StringView args);
    // Viewports and frame statistics (gui_driver_viewports.cpp).
    void commandListViewports(jx::StringView args);
    void commandSelectViewport(jx::StringView args);
    void commandFps(jx::StringView args);
    void commandFrames(jx::StringView args);
    void commandScreenshot(jx::StringView args);
    void commandScreenshotB64(jx::StringView args);
    void screenshot(const std::string* path);
    // Pointer commands: the position, button and modifier words and the
    // events they post; the driver's pointer fields follow.
    void pointerCommand(jx::StringView args, int32_t presses, bool down, bool up);
    // Key commands: the key and modifier words, the focus step, then the
    // pressed and released events asked for.
    void keyCommand(jx::StringView args, bool pressed, bool released);
    // Moves focus to the target viewport's keyboard target when it lives.
    void focusKeyboardTarget(Viewport* viewport);
    void touchCommand(jx::StringView args, int kind);
    void replyViewportJson(Viewport* viewport);
    // The widget of a plain id word, or null after the error reply.
    QVWidget* widgetOfIdWord(jx::StringView args);
    void replyWithJson(const QVWidget* widget);
    void onWidgetEvent(QVWidget* widget, const WidgetEvent& event, bool& handled);
    void onFocusChanged(QVWidget* widget, bool gained, int32_t reason);

    GUIDriverHost* host_ = nullptr;
    PrivateFolder folder_;
    PrivateFolder apps_;
    std::string commandName_, responseName_, recordName_;
    jx::Slot<> frameSlot_;
    jx::Slot<uint16_t, Viewport*> paintSlot_;
    jx::Slot<QVWidget*, const WidgetEvent&, bool&> eventSlot_;
    jx::Slot<QVWidget*, bool, int32_t> focusSlot_;
    // The viewport chosen for input and queries; 0 is the active one.
    uint16_t targetViewport_ = 0;
    int32_t waitFrames_ = 0;
    bool active_ = false;
    bool ending_ = false;
    bool busy_ = false;
    // The command asked for the rest of the file to run in the next frame.
    bool yieldFrame_ = false;
    // A CLOSE was asked for: the next frame tells whether the program ends.
    bool closePending_ = false;
    // The injected pointer: its crosshair is wanted, a position was
    // injected, a button is held, and the last position.
    bool cursorShown_ = true;
    bool pointerKnown_ = false;
    bool buttonHeld_ = false;
    int32_t pointerX_ = 0, pointerY_ = 0;
    int64_t request_ = -1;
    // The rest of a command file held back by WAIT or CLOSE, and where it resumes.
    std::string kept_;
    size_t keptAt_ = 0;
    // The size and time of an incomplete command file, and since when they held.
    int64_t restSize_ = -1, restMtime_ = 0, restSince_ = 0;
    jx::ByteBuffer readBuffer_;
    // The folder watcher's listener while QV2_GUI_DRIVER_REAL_FRAMES is set.
    int32_t watcherListener_ = 0;

    // Recent widget events and focus changes; the record of sequence s is at
    // (s - 1) mod 1024. The count is 64-bit, replies show its low 32 bits.
    struct Event {
        uint64_t sequence = 0;
        bool written = false;
        uint8_t kind = 0;
        uint16_t value = 0;
        uint32_t widgetId = 0;
        const char* className = nullptr;
        const char* idText = nullptr;
    };
    Event events_[kEventRingSize];
    uint64_t eventCount_ = 0;

    struct Command {
        const char* word;
        void (GUIDriver::*run)(jx::StringView args);
    };
    static const Command kCommands[];
};

} // namespace qv
