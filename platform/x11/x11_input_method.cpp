#include "platform/x11/x11_input_method.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <langinfo.h>

#include <atomic>
#include <clocale>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/detached_platform.h"

namespace qv::platform::x11 {

struct X11InputMethod::Context {
    X11InputMethod* owner = nullptr;
    unsigned long window = 0;
    XIC ic = nullptr;
    std::unique_ptr<CompositionText> text;
    std::mutex areaMutex;
    bool areaChanged = false, areaEnabled = false;
    int32_t x = 0, y = 0, width = 0, height = 0;
    XICCallback start{};
    XIMCallback done{}, draw{}, caret{};
};

X11InputMethod::X11InputMethod(Display* display, std::function<DetachedPlatform*()> platform,
                               std::function<uint16_t(unsigned long)> windowIndex)
    : display_(display), platform_(std::move(platform)), windowIndex_(std::move(windowIndex)) {}

X11InputMethod::~X11InputMethod() {
    for (auto& [w, c] : contexts_)
        if (c->ic) XDestroyIC(c->ic);
    contexts_.clear();
    if (im_) XCloseIM(im_);
}

namespace {

// Set once, before the program starts a thread: its character type is the
// one the input method opens in.
std::atomic<bool> characterTypeTaken{false};
// Set by takeUserCharacterType: the process's locale is the program's own
// (a program, not a plug-in in a host's process), which it may switch
// while no other thread uses it.
std::atomic<bool> programOwnsLocale{false};

bool plainLocale(const char* name) {
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

} // namespace

void takeUserCharacterType() {
    programOwnsLocale = true;
    if (!plainLocale(setlocale(LC_CTYPE, nullptr))) {
        characterTypeTaken = true; // the program chose its own
        return;
    }
    const char* user = setlocale(LC_CTYPE, "");
    // A locale the environment names but the system lacks leaves C, which
    // the method then opens in, as it would in an environment of C.
    if (plainLocale(user) || std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
        characterTypeTaken = true;
        return;
    }
    // Another encoding would classify the bytes of UTF-8 text as its own
    // letters and spaces: the program keeps C, and the method switches to
    // the environment's while it opens, at the layer's start.
    setlocale(LC_CTYPE, "C");
}

bool X11InputMethod::opensInPlace() {
    return characterTypeTaken || !programOwnsLocale || !plainLocale(setlocale(LC_CTYPE, nullptr));
}

// Input method servers take the locales of the user's environment, never
// the C locale a program starts in: the input method is opened in the
// environment's character type. A program that took it at its start
// (takeUserCharacterType) or runs in a locale of its own opens it in place;
// one in the C locale switches to the environment's for the opening and
// back, which only a program without other threads using the locale may.
// A plug-in never switches its host's locale (Xlib reads the process's
// LC_CTYPE, not a thread's uselocale one): in a host of the C locale the
// method opens in C, and keys the method does not take are typed by their
// key symbols (é from a key of XK_eacute) as without an input method.
_XIM* X11InputMethod::openInUserLocale() {
    const bool plain = !opensInPlace();
    const char* now = setlocale(LC_CTYPE, nullptr);
    const std::string saved = now ? now : "C";
    if (plain && (!setlocale(LC_CTYPE, "") || !XSupportsLocale())) setlocale(LC_CTYPE, saved.c_str());
    XSetLocaleModifiers("");
    XIM im = XOpenIM(display_, nullptr, nullptr, nullptr);
    if (plain) setlocale(LC_CTYPE, saved.c_str());
    return im;
}

bool X11InputMethod::open() {
    if (tried_) return im_ != nullptr;
    tried_ = true;
    XIM im = openInUserLocale();
    if (!im) return false;
    XIMStyles* styles = nullptr;
    bool callbacks = false;
    if (!XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) && styles) {
        for (unsigned short i = 0; i < styles->count_styles; ++i)
            if (styles->supported_styles[i] == (XIMPreeditCallbacks | XIMStatusNothing)) callbacks = true;
        XFree(styles);
    }
    if (!callbacks) {
        XCloseIM(im);
        return false;
    }
    im_ = im;
    for (auto& [window, c] : contexts_) createInputContext(*c);
    Context* focused = focused_ ? context(focused_, false) : nullptr;
    if (focused && focused->ic) XSetICFocus(focused->ic);
    return true;
}

X11InputMethod::Context* X11InputMethod::context(unsigned long window, bool create) {
    auto it = contexts_.find(window);
    if (it != contexts_.end()) return it->second.get();
    if (!create) return nullptr;
    auto c = std::make_unique<Context>();
    c->owner = this;
    c->window = window;
    c->text = std::make_unique<CompositionText>([this, window](bool marked, const std::string& text) {
        DetachedPlatform* p = platform_ ? platform_() : nullptr;
        if (!p) return;
        uint16_t index = windowIndex_ ? windowIndex_(window) : p->findWindowByHandle(window);
        if (marked)
            postMarkedTextEvent(p->eventQueue(), index, text.data(), text.size());
        else
            postTextInputEvent(p->eventQueue(), index, text.data(), text.size());
    });
    Context* raw = c.get();
    std::lock_guard<std::mutex> lock(mapMutex_);
    contexts_.emplace(window, std::move(c));
    return raw;
}

void X11InputMethod::attach(unsigned long window) {
    createInputContext(*context(window, true));
}

void X11InputMethod::createInputContext(Context& context) {
    Context* c = &context;
    if (!im_ || c->ic) return;
    const unsigned long window = c->window;
    auto ctx = reinterpret_cast<XPointer>(c);
    c->start = {ctx, static_cast<XICProc>(+[](XIC, XPointer data, XPointer) -> Bool {
                    auto* cc = reinterpret_cast<Context*>(data);
                    cc->owner->preeditStart(cc->window);
                    return -1; // no limit on the composition's length
                })};
    c->done = {ctx, static_cast<XIMProc>(+[](XIM, XPointer data, XPointer) {
                   auto* cc = reinterpret_cast<Context*>(data);
                   cc->owner->preeditDone(cc->window);
               })};
    c->draw = {ctx, static_cast<XIMProc>(+[](XIM, XPointer data, XPointer call) {
                   auto* cc = reinterpret_cast<Context*>(data);
                   auto* d = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(call);
                   std::string text;
                   if (d->text && !d->text->encoding_is_wchar && d->text->string.multi_byte)
                       text = d->text->string.multi_byte;
                   cc->owner->preeditChange(cc->window, d->chg_first, d->chg_length, text);
               })};
    c->caret = {ctx, static_cast<XIMProc>(+[](XIM, XPointer, XPointer) {})};
    XPoint spot{0, 0};
    XVaNestedList preedit = XVaCreateNestedList(
        0, XNPreeditStartCallback, &c->start, XNPreeditDoneCallback, &c->done, XNPreeditDrawCallback,
        &c->draw, XNPreeditCaretCallback, &c->caret, XNSpotLocation, &spot, nullptr);
    c->ic = XCreateIC(im_, XNInputStyle, XIMPreeditCallbacks | XIMStatusNothing, XNClientWindow,
                      Window(window), XNFocusWindow, Window(window), XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
    if (c->ic) {
        long events = 0;
        XGetICValues(c->ic, XNFilterEvents, &events, nullptr);
        XWindowAttributes a{};
        if (events && XGetWindowAttributes(display_, window, &a))
            XSelectInput(display_, window, a.your_event_mask | events);
    }
}

void X11InputMethod::detach(unsigned long window) {
    if (focused_ == window) focused_ = 0;
    auto it = contexts_.find(window);
    if (it == contexts_.end()) return;
    if (it->second->ic) XDestroyIC(it->second->ic);
    std::lock_guard<std::mutex> lock(mapMutex_);
    contexts_.erase(it);
}

void X11InputMethod::setTextArea(unsigned long window, bool enabled, int32_t x, int32_t y, int32_t width,
                                 int32_t height) {
    std::lock_guard<std::mutex> mapLock(mapMutex_);
    auto it = contexts_.find(window);
    if (it == contexts_.end()) return;
    Context& c = *it->second;
    std::lock_guard<std::mutex> lock(c.areaMutex);
    c.areaChanged = true;
    c.areaEnabled = enabled;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
}

void X11InputMethod::applySpot(Context& c) {
    std::lock_guard<std::mutex> lock(c.areaMutex);
    if (!c.areaChanged || !c.ic) return;
    c.areaChanged = false;
    if (!c.areaEnabled) return;
    // The composition goes below the text area, as on other systems.
    XPoint spot{short(c.x), short(c.y + c.height)};
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    XSetICValues(c.ic, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
}

void X11InputMethod::beforeOpen(const XEvent& ev) {
    if (ev.type == FocusIn) focused_ = ev.xfocus.window;
    if (ev.type == FocusOut && focused_ == ev.xfocus.window) focused_ = 0;
    // A key before the method is open is not lost: it opens the method,
    // and the key then goes through it as every later one does.
    if (ev.type != KeyPress && ev.type != KeyRelease) return;
    if (!focused_) focused_ = ev.xkey.window; // keys go to the focus
    open();
}

bool X11InputMethod::filterEvent(XEvent& ev) {
    if (!tried_) beforeOpen(ev);
    if (!im_) return false;
    if (ev.type == GenericEvent) return false; // XInput events are the layer's
    Context* c = context(ev.xany.window, false);
    bool key = ev.type == KeyPress || ev.type == KeyRelease;
    if (c && c->ic) {
        if (ev.type == FocusIn) XSetICFocus(c->ic);
        if (ev.type == FocusOut) XUnsetICFocus(c->ic);
        // A commit comes as a key press without a key code: moving the
        // spot there, a round trip to the server before the text is
        // looked up, lost the committed text now and then.
        if (key && ev.xkey.keycode != 0) applySpot(*c);
    }
    // Every event: the input method's own protocol travels in events too.
    if (XFilterEvent(&ev, None)) return true;
    if (!c || !c->ic || ev.type != KeyPress) return false;
    // A commit comes as a key press without a key code, or ends a composition.
    if (ev.xkey.keycode != 0 && !c->text->composing()) return false;
    std::vector<char> buffer(64);
    KeySym sym = NoSymbol;
    Status status = 0;
    int n = Xutf8LookupString(c->ic, &ev.xkey, buffer.data(), int(buffer.size()), &sym, &status);
    if (status == XBufferOverflow) {
        buffer.resize(size_t(n) + 1);
        n = Xutf8LookupString(c->ic, &ev.xkey, buffer.data(), int(buffer.size()), &sym, &status);
    }
    if ((status == XLookupChars || status == XLookupBoth) && n > 0) {
        commit(c->window, std::string(buffer.data(), size_t(n)));
        return true;
    }
    return ev.xkey.keycode == 0;
}

void X11InputMethod::preeditStart(unsigned long window) {
    if (Context* c = context(window, true)) c->text->start();
}

void X11InputMethod::preeditChange(unsigned long window, int32_t first, int32_t length,
                                   const std::string& text) {
    if (Context* c = context(window, true)) c->text->change(first, length, text);
}

void X11InputMethod::preeditDone(unsigned long window) {
    if (Context* c = context(window, true)) c->text->done();
}

void X11InputMethod::commit(unsigned long window, const std::string& text) {
    if (Context* c = context(window, true)) c->text->commit(text);
}

} // namespace qv::platform::x11
