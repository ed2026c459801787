#include "platform/x11/tests/host_locale_support.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <clocale>
#include <mutex>

namespace qv::test {
namespace {
std::atomic<bool> gArmed{false};
std::atomic<uint32_t> gSettings{0};
std::mutex gFirstLock;
std::string gFirst;
} // namespace

void armLocaleSpy() {
    {
        std::lock_guard<std::mutex> hold(gFirstLock);
        gFirst.clear();
    }
    gSettings = 0;
    gArmed = true;
}
void disarmLocaleSpy() {
    gArmed = false;
}
uint32_t localeSettings() {
    return gSettings.load();
}
std::string firstLocaleSetting() {
    std::lock_guard<std::mutex> hold(gFirstLock);
    return gFirst;
}

ExtraKey::ExtraKey(const char* display, unsigned long keySym) {
    display_ = XOpenDisplay(display);
    if (!display_) return;
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(display_, &first, &last);
    KeySym* map = XGetKeyboardMapping(display_, KeyCode(first), last - first + 1, &perCode);
    if (!map) return;
    for (int code = last; code >= first && !keycode_; --code) {
        bool free = true;
        for (int i = 0; i < perCode; ++i) free = free && map[(code - first) * perCode + i] == NoSymbol;
        if (free) keycode_ = static_cast<unsigned char>(code);
    }
    XFree(map);
    if (!keycode_) return;
    KeySym syms[2] = {KeySym(keySym), KeySym(keySym)};
    XChangeKeyboardMapping(display_, keycode_, 2, syms, 1);
    XSync(display_, False);
}

ExtraKey::~ExtraKey() {
    if (!display_) return;
    if (keycode_) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(display_, keycode_, 2, none, 1);
        XSync(display_, False);
    }
    XCloseDisplay(display_);
}

} // namespace qv::test

extern "C" char* setlocale(int category, const char* name) noexcept {
    using Setlocale = char* (*)(int, const char*);
    static const auto real = reinterpret_cast<Setlocale>(dlsym(RTLD_NEXT, "setlocale"));
    if (name && qv::test::gArmed.load() && qv::test::gSettings++ == 0) {
        std::lock_guard<std::mutex> hold(qv::test::gFirstLock);
        qv::test::gFirst = std::to_string(category) + " \"" + name + "\"";
    }
    return real ? real(category, name) : nullptr;
}
