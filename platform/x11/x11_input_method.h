#pragma once
// Input-method text through XIM: every window gets an input context whose
// preedit callbacks report the composition as marked text and whose commits
// become text input; the spot follows the text-input rectangle. Only an
// input method that offers preedit callbacks gets contexts; without one,
// keys reach the window layer untouched. Opening it reads the input
// method's tables (the local one parses the Compose file), which a first
// frame does not need: where the opening switches no locale (opensInPlace)
// the layer opens it after its first present, or at the first key if that
// comes sooner, and contexts of the windows made before are created then.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/composition_text.h"

struct _XDisplay;
union _XEvent;
struct _XIM;
struct _XIC;

namespace qv::platform {
class DetachedPlatform;
}

namespace qv::platform::x11 {

// At a program's start, before it starts any thread: a program in the C
// locale takes the environment's character type (LC_CTYPE) for good where
// that is a UTF-8 one, the one the input method opens in, so that opening
// the method later switches no locale under the program's running threads.
// A UTF-8 locale classifies and maps single bytes as the C locale does;
// numbers are still read and written in the C locale (LC_NUMERIC is left).
void takeUserCharacterType();

class X11InputMethod {
public:
    // True when opening the method changes no locale: the program took the
    // environment's character type at its start or runs in a locale of its
    // own, or the process is not the program's (takeUserCharacterType was
    // not called: a plug-in, whose host's locale stays as the host set it).
    // Otherwise the opening switches the process's LC_CTYPE for a moment,
    // and the layer opens the method at its start.
    static bool opensInPlace();
    X11InputMethod(_XDisplay* display, std::function<DetachedPlatform*()> platform,
                   std::function<uint16_t(unsigned long)> windowIndex);
    ~X11InputMethod();
    // Opens the input method once (later calls answer the first's result);
    // false when there is none with preedit callbacks. The windows attached
    // before get their contexts, the one with the X focus the context's focus.
    bool open();
    bool opened() const { return tried_; }
    bool active() const { return im_ != nullptr; }
    void attach(unsigned long window);
    void detach(unsigned long window);
    // Key and focus events: true when the input method took the event.
    bool filterEvent(_XEvent& ev);
    // The text-input rectangle of a window in client pixels (any thread;
    // applied with the next event of the window).
    void setTextArea(unsigned long window, bool enabled, int32_t x, int32_t y, int32_t width, int32_t height);

    // What the preedit callbacks do (also for tests without an input method).
    void preeditStart(unsigned long window);
    void preeditChange(unsigned long window, int32_t first, int32_t length, const std::string& text);
    void preeditDone(unsigned long window);
    void commit(unsigned long window, const std::string& text);

    struct Context;

private:
    Context* context(unsigned long window, bool create);
    void applySpot(Context& c);
    void createInputContext(Context& c);
    // Before the method is open: follows the focus, opens it at a key.
    void beforeOpen(const _XEvent& ev);
    _XIM* openInUserLocale();

    _XDisplay* display_;
    std::function<DetachedPlatform*()> platform_;
    std::function<uint16_t(unsigned long)> windowIndex_;
    _XIM* im_ = nullptr;
    bool tried_ = false;
    // The window with the X focus while the method was not open yet.
    unsigned long focused_ = 0;
    // Changed on the window thread; guarded for setTextArea.
    std::mutex mapMutex_;
    std::map<unsigned long, std::unique_ptr<Context>> contexts_;
};

} // namespace qv::platform::x11
