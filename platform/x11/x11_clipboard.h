#pragma once
// The CLIPBOARD selection on a thread and X connection of its own: a hidden
// window owns the selection while we hold text and serves it (TARGETS,
// UTF8_STRING, text/plain;charset=utf-8, large texts by INCR); reading asks
// the owner and waits on this thread, never on the window thread. The same
// connection watches the screen configuration for monitor changes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard_bitmap.h"
#include "platform/x11/x11_connection_loss.h"

struct _XDisplay;
union _XEvent;

namespace qv::platform::x11 {

class X11Clipboard {
public:
    // How long a caller waits for the clipboard thread: the time without
    // progress of one transfer, not the whole of a large one.
    static constexpr int32_t kTimeoutMs = 2000;
    // Largest property written at once; longer texts go by INCR.
    static constexpr size_t kChunkBytes = 64 * 1024;
    // The most a transfer from another program may bring: a text, and an
    // image file (the checked image limit and room for its headers). A
    // transfer past its limit is dropped, and so is one whose caller gave
    // up waiting.
    static constexpr size_t kMaxTextBytes = size_t(64) << 20;
    static constexpr size_t kMaxImageBytes = size_t(kMaxClipboardImageBytes) + (size_t(1) << 20);

    X11Clipboard();
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // Opens the connection (null: $DISPLAY) and starts the thread;
    // screenChanged runs on the clipboard thread after a screen change.
    bool start(const char* displayName, std::function<void()> screenChanged);
    void stop();
    bool running() const { return display_ != nullptr; }

    // Any thread. A text past maxBytes (or the limit of setTransferLimits)
    // reads as empty; its transfer stops there.
    std::string readText(size_t maxBytes = kMaxTextBytes);
    // True once the text is ours to serve.
    bool writeText(const std::string& utf8);
    bool hasImage();
    // The clipboard image as a bitmap file (image/png decoded, image/bmp
    // checked); format 0 when there is none or it is malformed.
    ClipboardImage readImage();
    // Lowers (or restores) the transfer limits above.
    void setTransferLimits(size_t textBytes, size_t imageBytes);

private:
    enum class Op { Write, ReadText, Targets, ReadImage };
    struct Job {
        Op op;
        std::string text;
        std::vector<std::string> targets;
        ClipboardImage image;
        size_t limit = 0; // ReadText: the caller's bound
        bool ok = false, done = false;
        std::atomic<bool> abandoned{false}; // the caller stopped waiting
    };
    struct Outgoing {
        unsigned long requestor = 0, property = 0, type = 0;
        std::string data;
        size_t offset = 0;
    };

    bool submit(const std::shared_ptr<Job>& job);
    void run();
    void wake();
    void perform(Job& job);
    void handleEvent(_XEvent& ev);
    void serveRequest(_XEvent& ev);
    void continueOutgoing(unsigned long requestor, unsigned long property);
    // Converts the selection to target on this thread; INCR transfers
    // included, at most limit bytes.
    bool fetch(unsigned long target, std::string& data, unsigned long& type, size_t limit);
    bool abandoned() const { return current_ && current_->abandoned.load(std::memory_order_relaxed); }
    bool waitEvent(_XEvent& ev, int32_t timeoutMs);
    unsigned long serverTime();
    std::vector<std::string> targetNames();

    _XDisplay* display_ = nullptr;
    // Lost with the server: the thread fails the jobs and only waits to stop.
    ConnectionWatch connection_;
    unsigned long window_ = 0;
    int wakeFd_ = -1;
    int randrBase_ = -1;
    std::thread thread_;
    std::function<void()> screenChanged_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Job>> jobs_;
    bool stopping_ = false;
    // Clipboard thread only.
    std::string owned_;
    bool owning_ = false;
    bool timedOut_ = false;  // the last fetch had no answer in time, or was dropped
    Job* current_ = nullptr; // the job being performed
    std::atomic<size_t> textLimit_{kMaxTextBytes}, imageLimit_{kMaxImageBytes};
    std::map<std::pair<unsigned long, unsigned long>, Outgoing> outgoing_;
    unsigned long clipboard_ = 0, targets_ = 0, utf8_ = 0, textPlain_ = 0, incr_ = 0, property_ = 0,
                  timestamp_ = 0, text_ = 0, stamp_ = 0, workArea_ = 0;
};

} // namespace qv::platform::x11
