// The X window layer against a private Xvfb server: window geometry at a
// requested DPI, input synthesised with XTEST, close requests, full screen,
// the relative pointer mode and the cursor fallbacks.
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <X11/Xatom.h>

#include "platform/x11/tests/x11_test_support.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_program.h"

using namespace qv::platform;
using namespace qv::platform::x11;
using namespace qv::platform::x11::xtest;

namespace {

// Lengths are rounded to the nearest whole pixel with halves going up, so a round trip may gain a
// pixel: 400 at 144 DPI is 266.67, stored as 267, and 267 x 144 / 96 = 400.5 comes back as 401. A
// DPI of 0 means the length is already in screen pixels and passes through unchanged.
TEST(X11Scaling, LengthsRoundTripThroughTheScreenDpi) {
    struct Case {
        int32_t length, dpi, screenDpi, screen, back;
    } cases[] = {
        {600, 144, 96, 400, 600}, {400, 144, 96, 267, 401}, {300, 96, 96, 300, 300},
        {100, 192, 96, 50, 100},  {100, 0, 96, 100, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toScreenPixels(c.length, c.dpi, c.screenDpi), c.screen) << c.length << "@" << c.dpi;
        EXPECT_EQ(fromScreenPixels(c.screen, c.dpi, c.screenDpi), c.back) << c.length << "@" << c.dpi;
    }
    // The resource is text from the desktop and may be missing or malformed. A fraction loses its
    // decimals (96.4 gives 96), and null, a word or zero falls back to 96, so later divisions by
    // the screen's DPI have a usable number.
    EXPECT_EQ(dpiFromResource("144"), 144);
    EXPECT_EQ(dpiFromResource("96.4"), 96);
    EXPECT_EQ(dpiFromResource(nullptr), 96);
    EXPECT_EQ(dpiFromResource("dense"), 96);
    EXPECT_EQ(dpiFromResource("0"), 96);
}

TEST(X11Cursors, FallBackAlongTheKindChain) {
    auto theme = [](std::vector<std::string> has) {
        return [has](const char* name) {
            for (const std::string& h : has)
                if (h == name) return true;
            return false;
        };
    };
    // An out value shared by the calls below. Each call must write it even when nothing matches:
    // the empty theme expects -1 right after a call that left 5 here.
    int32_t found = -1;
    // A full theme gives the kind's own name.
    EXPECT_EQ(resolveThemeCursor(18, theme({"grabbing", "grab", "pointer"}), found), "grabbing");
    // The value is the kind whose name was found, not the kind asked for. Asking for 18 gives 18
    // for its own name, 17 when only "grab" is there and 5 when the chain gets as far as "hand2".
    EXPECT_EQ(found, 18);
    // Without "grabbing": grab, then pointer.
    EXPECT_EQ(resolveThemeCursor(18, theme({"grab", "pointer"}), found), "grab");
    EXPECT_EQ(found, 17);
    EXPECT_EQ(resolveThemeCursor(18, theme({"hand2"}), found), "hand2");
    EXPECT_EQ(found, 5);
    // Nothing of the chain: empty (the core cursors take over).
    EXPECT_EQ(resolveThemeCursor(18, theme({}), found), "");
    EXPECT_EQ(found, -1);
    // "auto" reads as "default"; out-of-range kinds as well.
    EXPECT_EQ(resolveThemeCursor(1, theme({"left_ptr"}), found), "left_ptr");
    // Kind 1 has no cursor of its own, so the match is reported as kind 0. "left_ptr" is accepted
    // there just as "default" is for the out-of-range kind 99 below, so one kind can answer to
    // several theme names.
    EXPECT_EQ(found, 0);
    EXPECT_EQ(resolveThemeCursor(99, theme({"default"}), found), "default");
    // The resize chains end at the two-way arrows.
    EXPECT_EQ(resolveThemeCursor(24, theme({"ns-resize"}), found), "ns-resize");
    EXPECT_EQ(found, 28);
    // Every chain ends at kind 0 within the table.
    for (int32_t k = 0; k < kCursorKinds; ++k) {
        // The step count bounds the walk. If the table held a cycle, the loop would stop after
        // kCursorKinds steps with a non-zero kind and fail the check below instead of hanging.
        int32_t step = 0, kind = k;
        while (kind != 0 && step++ < kCursorKinds) kind = nextCursorKind(kind);
        EXPECT_EQ(kind, 0) << k;
    }
}

TEST(X11Keys, Utf8AndVirtualKeyCharacters) {
    // Four bytes are enough for the longest UTF-8 sequence. The return value is the number of
    // bytes written, and 0 marks a value that is not a character: a surrogate such as 0xD800, or
    // anything above 0x10FFFF.
    uint8_t b[4];
    EXPECT_EQ(encodeUtf8('C', b), 1);
    EXPECT_EQ(encodeUtf8(0xE9, b), 2);
    // 0xE9 is binary 11 101001: its top two bits go into the lead byte, 0xC0 | 0x03 = 0xC3, and
    // the low six into the second byte.
    EXPECT_EQ(b[0], 0xC3);
    EXPECT_EQ(encodeUtf8(0x20AC, b), 3);
    EXPECT_EQ(encodeUtf8(0x1F600, b), 4);
    EXPECT_EQ(encodeUtf8(0xD800, b), 0);
    EXPECT_EQ(encodeUtf8(0x110000, b), 0);
    // The virtual key character is the capital letter or the digit, whatever the layout's
    // unshifted letter is. Keys without one, such as Shift, give 0.
    EXPECT_EQ(keyToVirtualKeyCharacter(kKeyC), uint32_t('C'));
    EXPECT_EQ(keyToVirtualKeyCharacter(kKey0 + 7), uint32_t('7'));
    EXPECT_EQ(keyToVirtualKeyCharacter(kKeyLeftShift), 0u);
    EXPECT_EQ(keySymToKey(XK_Shift_R), int32_t(kKeyRightShift));
    EXPECT_EQ(keySymToKey(XK_Control_R), int32_t(kKeyRightCtrl));
    EXPECT_EQ(keySymToKey(XK_Alt_R), int32_t(kKeyRightAlt));
    // Codes without a key are skipped. For the rest the two tables must be inverses, which also
    // means that no key may be listed under two scan codes in this range, since one of them would
    // then not come back.
    for (int32_t scan = 0; scan < 54; ++scan) {
        int32_t k = scanCodeToKey(scan);
        if (k) {
            EXPECT_EQ(keyToScanCode(k), scan);
        }
    }
    // 54 is the first code past the range walked above. Codes outside the table, negative ones
    // included, must give 0 rather than index out of bounds.
    EXPECT_EQ(scanCodeToKey(54), 0);
    EXPECT_EQ(scanCodeToKey(-1), 0);
}

TEST_F(X11LayerTest, EvdevCodesOfTheUsLayoutMatchTheScanCodeTable) {
    // Xvfb's default keymap is a US layout: level 0 of every key of the
    // table must name the same key as its scan code.
    int checked = 0;
    for (int32_t scan = 2; scan <= 53; ++scan) {
        int32_t expected = scanCodeToKey(scan);
        if (!expected) continue;
        // X keycodes start at 8, so under the evdev rules a key's X keycode is its scan code plus
        // 8. Group 0 and level 0 select the unshifted symbol of the first layout.
        KeySym sym = XkbKeycodeToKeysym(layer_.display(), KeyCode(scan + 8), 0, 0);
        EXPECT_EQ(keySymToKey(sym), expected) << "scan " << scan;
        ++checked;
    }
    // The loop skips codes without a key, so a table that had lost entries would still pass it.
    // The count closes that gap: of the 52 codes from 2 to 53, 47 must name a key.
    EXPECT_EQ(checked, 47);
    EXPECT_EQ(layer_.keyToCharacter(kKeyA + ('Q' - 'A')), uint32_t('q'));
    EXPECT_EQ(layer_.keyToCharacter(kKeyLeftShift), 0u);
}

// A window asked for at another DPI than the screen's is made in the
// screen's pixels and works at the screen's DPI from then on: its size is
// reported and asked for in those pixels.
TEST_F(X11LayerTest, WindowAtAnotherDpiWorksAtTheScreensDpi) {
    // The sizes in the table below are worked out for a 96 DPI screen, so the test stops here if
    // the server reports another value.
    ASSERT_EQ(layer_.screenDpi(), 96);
    struct Case {
        int32_t width, height, dpi, screenWidth, screenHeight;
    } cases[] = {
        {600, 400, 144, 400, 267}, // 600 x 96 / 144 = 400, 400 x 96 / 144 = 266.67
        {600, 400, 0, 600, 400},   // DPI 0: no conversion
        {300, 200, 96, 300, 200},
    };
    uint16_t index = 10;
    for (const Case& c : cases) {
        NativeWindow w = openWindow(index++, c.width, c.height, c.dpi);
        ASSERT_NE(w, 0u);
        XWindowAttributes attrs;
        ASSERT_TRUE(XGetWindowAttributes(layer_.display(), Window(w), &attrs));
        EXPECT_EQ(attrs.width, c.screenWidth) << c.dpi;
        EXPECT_EQ(attrs.height, c.screenHeight) << c.dpi;
        NativeWindowInfo info;
        ASSERT_TRUE(layer_.queryWindow(w, info));
        EXPECT_EQ(info.dpi, 96) << c.dpi;
        EXPECT_EQ(info.clientWidth, c.screenWidth) << c.dpi;
        EXPECT_EQ(info.clientHeight, c.screenHeight) << c.dpi;
        EXPECT_TRUE(info.visible);
        // A resize is asked for and arrives in the window's pixels.
        layer_.setClientSize(w, 300, 150);
        auto events = settle();
        // Several reports may arrive for one resize, so the last one is compared. The filtered
        // pointers are used while the events they came from are still held in the local above.
        auto moves = only<detached::SizeMoveEvent>(events, detached::kSizeMoveEvent);
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.back()->logicalWidth, 300);
        EXPECT_EQ(moves.back()->logicalHeight, 150);
        EXPECT_EQ(moves.back()->dpi, 96);
        ASSERT_TRUE(XGetWindowAttributes(layer_.display(), Window(w), &attrs));
        EXPECT_EQ(attrs.width, 300);
        EXPECT_EQ(attrs.height, 150);
        layer_.destroyWindow(w);
        EXPECT_FALSE(layer_.isWindow(w));
        // Once the window is destroyed, its handle must be refused by the lookups, not answered
        // with the last known state.
        NativeWindowInfo gone;
        EXPECT_FALSE(layer_.queryWindow(w, gone));
    }
}

// The desktop's scale (Xft.dpi in the root's resources): a window asked
// for at 96 opens at the screen's DPI in its pixels, and a new scale while
// it is open moves it there, as a monitor of another DPI does.
TEST_F(X11LayerTest, WindowsFollowTheDesktopsScale) {
    // A second client connection plays the part of the desktop. The layer has to learn of the new
    // scale from the server, as it would when another program changes it.
    Display* other = XOpenDisplay(XvfbServer::instance().display().c_str());
    ASSERT_NE(other, nullptr);
    auto setDpi = [&](int dpi) {
        // One line of the X resource database, name and value separated by a colon and a tab.
        // PropModeReplace makes it the whole content of the property, so each call replaces the
        // previous scale instead of adding a second entry.
        const std::string text = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
        XChangeProperty(other, DefaultRootWindow(other), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        // Waits until the server has processed the change. Without it the request could still sit
        // in this connection's output buffer while the layer is being pumped.
        XSync(other, False);
    };
    // Runs on every way out of the test, including a failed ASSERT, which returns early. The
    // property belongs to the server's root window and would otherwise leave later tests at a
    // changed scale. It is deleted before the connection it is deleted through is closed.
    struct Restore {
        std::function<void()> f;
        ~Restore() { f(); }
    } restore{[&] {
        XDeleteProperty(other, DefaultRootWindow(other), XA_RESOURCE_MANAGER);
        XCloseDisplay(other);
    }};
    // Opened at 96 for 600 x 400 at 144: 400 x 267; at the desktop's 144 it
    // is 600 x 401 (267 x 144 / 96 = 400.5).
    NativeWindow early = openWindow(4, 600, 400, 144);
    ASSERT_NE(early, 0u);
    setDpi(144);
    ASSERT_TRUE(pumpUntil([&] { return layer_.screenDpi() == 144; }));
    NativeWindowInfo earlyInfo;
    // The screen's DPI may change before the window has its new size, so this is a second wait of
    // its own. The size from the last query is printed if the wait runs out.
    EXPECT_TRUE(pumpUntil([&] {
        return layer_.queryWindow(early, earlyInfo) && earlyInfo.clientWidth == 600 &&
               earlyInfo.clientHeight == 401;
    })) << earlyInfo.clientWidth
        << "x" << earlyInfo.clientHeight;
    EXPECT_EQ(earlyInfo.dpi, 144);
    layer_.destroyWindow(early);
    // The scale change must also be announced as a monitor change. The first such event ends the
    // wait, and the other events taken in that round are discarded.
    EXPECT_TRUE(pumpUntil([&] {
        for (auto& e : drain())
            if (e->kind == detached::kMonitorChangedEvent) return true;
        return false;
    })) << "no monitor change";
    const std::vector<MonitorRecord> monitors = layer_.monitors();
    ASSERT_FALSE(monitors.empty());
    EXPECT_EQ(monitors.front().dpi, 144);

    NativeWindow w = openWindow(3, 1400, 449, 96);
    ASSERT_NE(w, 0u);
    NativeWindowInfo info;
    ASSERT_TRUE(layer_.queryWindow(w, info));
    EXPECT_EQ(info.dpi, 144);
    EXPECT_EQ(info.clientWidth, 2100);
    EXPECT_EQ(info.clientHeight, 674); // 449 x 1.5 = 673.5
    // Kept aside because info is filled again after each step, and the window's position must be
    // compared with the one from before any change.
    const int32_t x = info.x, y = info.y;

    // 192: twice the first size; the size and the DPI come in one report.
    struct Step {
        int dpi, width, height;
    } steps[] = {{192, 2800, 899}, {96, 1400, 450}};
    // Each step scales the current size, not the size first asked for, so rounding carries over.
    // From 144 to 192 the height is 674 x 192 / 144 = 898.67, so 899; from 192 to 96 it is 449.5,
    // so 450, although the window was opened with 449.
    for (const Step& step : steps) {
        setDpi(step.dpi);
        // Holds a copy of the latest report, because the events it is taken from live only for one
        // round of the wait below.
        detached::SizeMoveEvent last(0);
        bool seen = false;
        ASSERT_TRUE(pumpUntil([&] {
            auto events = drain();
            for (auto* m : only<detached::SizeMoveEvent>(events, detached::kSizeMoveEvent)) {
                // Never the new DPI at the old size.
                if (m->dpi == step.dpi) {
                    EXPECT_EQ(m->logicalWidth, step.width);
                }
                last = *m;
                seen = true;
            }
            // Both values are tested on the same report. A size change and a DPI change arriving
            // in two separate reports must not add up to a pass unless the last one carries both.
            return seen && last.dpi == step.dpi && last.logicalWidth == step.width;
        })) << step.dpi;
        EXPECT_EQ(last.logicalHeight, step.height) << step.dpi;
        ASSERT_TRUE(layer_.queryWindow(w, info));
        EXPECT_EQ(info.dpi, step.dpi);
        EXPECT_EQ(info.clientWidth, step.width);
        EXPECT_EQ(info.clientHeight, step.height);
        // It stays where it was.
        EXPECT_EQ(info.x, x);
        EXPECT_EQ(info.y, y);
    }
    layer_.destroyWindow(w);
}

TEST_F(X11LayerTest, CtrlCGivesTheKeyAndBothCharacters) {
    NativeWindow w = openWindow(3);
    key(XK_Control_L, true);
    key(XK_c, true);
    key(XK_c, false);
    key(XK_Control_L, false);
    auto events = settle();
    // Four key events come from two presses and two releases, but both characters come from the
    // one press of C: first the virtual key's capital, 0x43, then the control character Ctrl+C
    // types, 0x03. The key event itself carries the unshifted letter.
    auto keys = only<detached::KeyEvent>(events, detached::kKeyEvent);
    auto chars = only<detached::CharEvent>(events, detached::kCharEvent);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0]->key, int32_t(kKeyLeftCtrl));
    EXPECT_EQ(keys[1]->key, int32_t(kKeyC));
    EXPECT_EQ(keys[1]->down, 1);
    EXPECT_EQ(keys[1]->character, int32_t('c'));
    EXPECT_EQ(keys[1]->physicalKey, int32_t(kKeyC));
    EXPECT_EQ(keys[1]->modifiers & detached::kModLeftCtrl, detached::kModLeftCtrl);
    EXPECT_EQ(keys[1]->window, 3);
    EXPECT_EQ(keys[2]->down, 0);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0]->length, 1);
    EXPECT_EQ(chars[0]->bytes[0], 0x43);
    EXPECT_EQ(chars[1]->bytes[0], 0x03);
    // After the release the modifiers are clear again.
    EXPECT_EQ(keys[3]->modifiers & detached::kModLeftCtrl, 0);
    layer_.destroyWindow(w);
}

// With Num Lock off the keypad moves the caret like the keys it names;
// with it on it types digits.
TEST_F(X11LayerTest, KeypadKeysAreTheirNavigationKeysWithoutNumLock) {
    struct Case {
        KeySym sym;
        int32_t key;
    };
    const Case cases[] = {
        {XK_KP_Home, kKeyHome},     {XK_KP_End, kKeyEnd},       {XK_KP_Prior, kKeyPageUp},
        {XK_KP_Next, kKeyPageDown}, {XK_KP_Left, kKeyLeft},     {XK_KP_Right, kKeyRight},
        {XK_KP_Up, kKeyUp},         {XK_KP_Down, kKeyDown},     {XK_KP_Insert, kKeyInsert},
        {XK_KP_Delete, kKeyDelete}, {XK_KP_1, kKeyNumPad0 + 1}, {XK_KP_Decimal, kKeyPeriod},
    };
    // This part checks the symbol table alone. The navigation symbols map to the ordinary
    // navigation keys, while the digit symbol keeps its keypad key and the decimal symbol becomes
    // the period key.
    for (const Case& c : cases) EXPECT_EQ(keySymToKey(c.sym), c.key) << XKeysymToString(c.sym);

    // Pressed on the keyboard: Xvfb starts with Num Lock off.
    NativeWindow w = openWindow(4);
    const KeySym pressed[] = {XK_KP_End, XK_KP_Left, XK_KP_Prior, XK_KP_Delete};
    for (KeySym sym : pressed) {
        key(sym, true);
        key(sym, false);
    }
    std::vector<int32_t> downs;
    auto deadline = stateDeadline();
    // The presses may reach the layer over several rounds, so the downs are gathered until all
    // four are in or the deadline passes. After a timeout the comparison below still shows which
    // keys arrived and in what order.
    while (downs.size() < 4 && std::chrono::steady_clock::now() < deadline) {
        XSync(layer_.display(), False);
        layer_.pumpEvents(10);
        auto events = drain();
        for (auto* k : only<detached::KeyEvent>(events, detached::kKeyEvent))
            if (k->down) downs.push_back(k->key);
    }
    EXPECT_EQ(downs, (std::vector<int32_t>{kKeyEnd, kKeyLeft, kKeyPageUp, kKeyDelete}));
    layer_.destroyWindow(w);
}

// A window without the keyboard (a plug-in's editor while the host has
// the focus) hears no key events: the modifiers its pointer events carry
// come from the pointer events' own state.
TEST(X11Keys, PointerStateCorrectsTheTrackedModifiers) {
    using namespace detached;
    struct Case {
        int32_t tracked;
        unsigned state;
        int32_t expected;
    };
    // The state mask says that a modifier is held but not on which side. A tracked side is kept if
    // the mask agrees, the left side is assumed if nothing was tracked, and tracked bits the mask
    // lacks are dropped: Caps Lock goes in the last row because LockMask is absent. Mod2Mask there
    // adds no bit.
    const Case cases[] = {
        {0, 0, 0},
        {0, ShiftMask, kModLeftShift},
        {kModRightShift, ShiftMask, kModRightShift},
        {kModLeftShift | kModRightCtrl, 0, 0},
        {kModLeftCtrl, ControlMask | Mod1Mask, kModLeftCtrl | kModLeftAlt},
        {kModRightAlt, Mod5Mask, kModRightAlt},
        {0, Mod4Mask | LockMask, kModLeftSuper | kModCapsLock},
        {kModCapsLock | kModLeftShift, ShiftMask | Mod2Mask, kModLeftShift},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reconcileModifiers(c.tracked, c.state), c.expected) << c.tracked << " " << c.state;
}

TEST_F(X11LayerTest, PointerInputWithoutTheKeyboardCarriesTheHeldModifiers) {
    NativeWindow w = openWindow(6, 200, 150);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    // Another program has the keyboard while Shift and Ctrl go down.
    Display* d = layer_.display();
    // Made directly with Xlib, so the layer has no record of it. It stands for a window of another
    // program and lies away from the window under test.
    Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 700, 500, 100, 100, 0, 0, 0);
    XMapWindow(d, other);
    XSync(d, False);
    // The X server refuses the focus for a window that is not viewable, so the map request has to
    // come first.
    XSetInputFocus(d, other, RevertToParent, CurrentTime);
    XSync(d, False);
    layer_.pumpEvents(10);
    // Discards what opening the window and moving the focus produced, so that the modifiers read
    // below come from the new pointer moves.
    drain();
    key(XK_Shift_L, true);
    key(XK_Control_L, true);
    int screen = DefaultScreen(d);
    // -1 means that no pointer event has been seen yet. It differs from 0, which would be a real
    // report with no modifier held.
    int32_t seen = -1;
    auto deadline = stateDeadline();
    // Each round moves the pointer to another place, since a move to where it already is need not
    // produce an event. The offset runs from 20 to 69 and so stays inside the 200 pixel wide
    // window.
    for (int step = 0; seen != (detached::kModLeftShift | detached::kModLeftCtrl) &&
                       std::chrono::steady_clock::now() < deadline;
         ++step) {
        XTestFakeMotionEvent(d, screen, rec.x + 20 + step % 50, rec.y + 30, CurrentTime);
        XSync(d, False);
        layer_.pumpEvents(10);
        auto events = drain();
        for (auto* m : only<detached::MouseEvent>(events, detached::kMouseEvent)) seen = m->modifiers;
    }
    EXPECT_EQ(seen, detached::kModLeftShift | detached::kModLeftCtrl);
    // Keys held through XTEST are state of the server, not of this window, and would stay down for
    // whatever runs next. Releasing them here also sets up the second half: the next pointer moves
    // must report the modifiers as clear.
    key(XK_Control_L, false);
    key(XK_Shift_L, false);
    XTestFakeMotionEvent(d, screen, rec.x + 80, rec.y + 40, CurrentTime);
    deadline = stateDeadline();
    while (seen != 0 && std::chrono::steady_clock::now() < deadline) {
        XTestFakeMotionEvent(d, screen, rec.x + 81, rec.y + 40, CurrentTime);
        XSync(d, False);
        layer_.pumpEvents(10);
        auto events = drain();
        for (auto* m : only<detached::MouseEvent>(events, detached::kMouseEvent)) seen = m->modifiers;
    }
    EXPECT_EQ(seen, 0);
    XDestroyWindow(d, other);
    layer_.destroyWindow(w);
}

TEST_F(X11LayerTest, RightModifiersAreReportedAsTheRightKeys) {
    NativeWindow w = openWindow(1);
    struct Case {
        KeySym sym;
        int32_t key, bit;
    } cases[] = {
        {XK_Shift_R, kKeyRightShift, detached::kModRightShift},
        {XK_Shift_L, kKeyLeftShift, detached::kModLeftShift},
        {XK_Control_R, kKeyRightCtrl, detached::kModRightCtrl},
    };
    for (const Case& c : cases) {
        // A keymap may have no key for the symbol, and then there is nothing to press. Such a case
        // is skipped rather than failed.
        if (!XKeysymToKeycode(layer_.display(), c.sym)) continue;
        key(c.sym, true);
        key(XK_a, true);
        key(XK_a, false);
        key(c.sym, false);
        auto events = settle();
        auto keys = only<detached::KeyEvent>(events, detached::kKeyEvent);
        ASSERT_EQ(keys.size(), 4u) << c.key;
        EXPECT_EQ(keys[0]->key, c.key);
        // The low byte must equal the one expected bit, not merely contain it. A right Shift that
        // also set the left Shift bit would fail here.
        EXPECT_EQ(keys[1]->modifiers & 0xFF, c.bit) << c.key;
        EXPECT_EQ(keys[3]->key, c.key);
        EXPECT_EQ(keys[3]->down, 0);
    }
    layer_.destroyWindow(w);
}

TEST_F(X11LayerTest, ShiftedLettersTypeTheirCapitalAndReleasesTypeNothing) {
    NativeWindow w = openWindow(2);
    key(XK_Shift_L, true);
    key(XK_b, true);
    key(XK_b, false);
    key(XK_Shift_L, false);
    key(XK_Left, true);
    key(XK_Left, false);
    auto events = settle();
    auto keys = only<detached::KeyEvent>(events, detached::kKeyEvent);
    auto chars = only<detached::CharEvent>(events, detached::kCharEvent);
    // Six key events but a single character: releases, Shift itself and the Left key must not type
    // anything.
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys[1]->key, kKeyA + ('B' - 'A'));
    EXPECT_EQ(keys[1]->repeat, 0);
    // The key event names the unshifted letter even while Shift is held; the capital appears only
    // in the character event. Left has no physical key in this report, hence the 0 below.
    EXPECT_EQ(keys[1]->character, int32_t('b'));
    EXPECT_EQ(keys[4]->key, int32_t(kKeyLeft));
    EXPECT_EQ(keys[4]->physicalKey, 0);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0]->bytes[0], 'B');
    EXPECT_EQ(chars[0]->modifiers & detached::kModLeftShift, detached::kModLeftShift);
    layer_.destroyWindow(w);
}

TEST_F(X11LayerTest, WheelNotchesAddUpAndButtonsArriveInPairs) {
    NativeWindow w = openWindow(4);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    // The server sends button events to the window under the pointer, so the pointer is placed
    // inside the window before any button is pressed.
    XTestFakeMotionEvent(layer_.display(), DefaultScreen(layer_.display()), rec.x + 20, rec.y + 30,
                         CurrentTime);
    // X reports the wheel as buttons, and button 4 pressed and released is one notch up. The layer
    // must turn these into wheel reports and not pass them on as a button 4.
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(layer_.display(), 4, True, CurrentTime);
        XTestFakeButtonEvent(layer_.display(), 4, False, CurrentTime);
    }
    XTestFakeButtonEvent(layer_.display(), 3, True, CurrentTime);
    XTestFakeButtonEvent(layer_.display(), 3, False, CurrentTime);
    auto events = settle();
    auto mouse = only<detached::MouseEvent>(events, detached::kMouseEvent);
    std::vector<float> wheels;
    std::vector<std::pair<int32_t, int>> buttons;
    for (auto* m : mouse) {
        // The wheel value is a running total carried by the move reports. Only a change from the
        // last recorded total is noted, starting from 0, so two notches give 1 and 2 while plain
        // moves at the same total add nothing.
        if (m->isMove && m->wheelY != (wheels.empty() ? 0.f : wheels.back())) wheels.push_back(m->wheelY);
        if (!m->isMove) buttons.push_back({m->button, m->down});
    }
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_FLOAT_EQ(wheels[0], 1.0f);
    EXPECT_FLOAT_EQ(wheels[1], 2.0f);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], std::make_pair(3, 1));
    EXPECT_EQ(buttons[1], std::make_pair(3, 0));
    // Positions are relative to the window's client area: the pointer was sent to the recorded
    // origin plus 20 and 30.
    EXPECT_EQ(mouse.back()->x, 20);
    EXPECT_EQ(mouse.back()->y, 30);
    EXPECT_FLOAT_EQ(mouse.back()->wheelY, 2.0f);
    // A disabled window drops its input.
    layer_.setEnabled(w, false);
    XTestFakeButtonEvent(layer_.display(), 1, True, CurrentTime);
    XTestFakeButtonEvent(layer_.display(), 1, False, CurrentTime);
    XTestFakeMotionEvent(layer_.display(), DefaultScreen(layer_.display()), rec.x + 25, rec.y + 35,
                         CurrentTime);
    auto dropped = settle();
    EXPECT_TRUE(only<detached::MouseEvent>(dropped, detached::kMouseEvent).empty());
    layer_.destroyWindow(w);
}

TEST_F(X11LayerTest, DeleteWindowRequestsCloseAndTheWindowStays) {
    NativeWindow w = openWindow(5);
    Display* other = XOpenDisplay(XvfbServer::instance().display().c_str());
    ASSERT_NE(other, nullptr);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = Window(w);
    // Atoms are numbered by the server, not by the connection, so the values interned here mean
    // the same to the layer's own connection.
    ev.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(other, "WM_DELETE_WINDOW", False));
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is the layer. This is how a window manager asks for a close.
    XSendEvent(other, Window(w), False, 0, &ev);
    XSync(other, False);
    XCloseDisplay(other);
    auto events = settle();
    int closes = 0;
    for (auto& e : events) closes += e->kind == detached::kCloseEvent && e->window == 5;
    EXPECT_EQ(closes, 1);
    // A close request is reported and nothing more. The window stays mapped until the program
    // itself destroys it.
    EXPECT_TRUE(layer_.isWindow(w));
    XWindowAttributes attrs;
    EXPECT_TRUE(XGetWindowAttributes(layer_.display(), Window(w), &attrs));
    EXPECT_EQ(attrs.map_state, IsViewable);
    layer_.destroyWindow(w);
}

TEST_F(X11LayerTest, FullScreenRestoresThePreviousPlacement) {
    NativeWindow w = openWindow(6, 320, 240);
    layer_.setClientPosition(w, 70, 80);
    // Lets the move take effect first, because full screen must remember 70, 80 as the placement
    // to go back to.
    settle();
    ASSERT_TRUE(layer_.setFullscreen(w, true));
    settle();
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(layer_.display(), Window(w), &attrs));
    // The test server's whole screen. The mode read back below is 3 for full screen and 0 again
    // once the window is restored.
    EXPECT_EQ(attrs.width, 1280);
    EXPECT_EQ(attrs.height, 1024);
    NativeWindowInfo info;
    layer_.queryWindow(w, info);
    EXPECT_EQ(info.mode, 3);
    ASSERT_TRUE(layer_.setFullscreen(w, false));
    settle();
    ASSERT_TRUE(XGetWindowAttributes(layer_.display(), Window(w), &attrs));
    EXPECT_EQ(attrs.width, 320);
    EXPECT_EQ(attrs.height, 240);
    // Xlib gives these relative to the parent window. They equal the position asked for as long as
    // the parent is the root window.
    EXPECT_EQ(attrs.x, 70);
    EXPECT_EQ(attrs.y, 80);
    layer_.queryWindow(w, info);
    EXPECT_EQ(info.mode, 0);
    layer_.destroyWindow(w);
}

// The mode starts at the pointer and puts it at the centre (200x100: 100,50);
// a mouse moves it on from there, an absolute pointer (a tablet, a remote
// desktop) puts it back where it points, and both count from where it was.
TEST_F(X11LayerTest, RelativeModeReportsAVirtualPositionAndIgnoresTheCentre) {
    X11Window rec;
    NativeWindow w = openWithThePointerIn(rec);
    Display* d = layer_.display();
    const int screen = DefaultScreen(d);
    layer_.setRelativeMode(w, true);
    settle(); // the warp to the centre lands on the centre: nothing posted
    struct Step {
        const char* what;
        bool absolute; // a place in the window, else a move by (x, y)
        int32_t x, y;  // where to, or by how much
        bool posts;    // a move is reported, at (vx, vy)
        int32_t vx, vy;
        bool recentred; // the pointer goes back to the centre
    };
    // The virtual position starts at 10, 10. From the centre 100, 50 to 105, 47 is +5, -3, giving
    // 15, 7; on to 180 is +75, giving 90, 7, and the pointer is re-centred. The absolute move to
    // 182 counts from 180, not from the centre, so it adds 2 and gives 92. The last, relative move
    // adds 3, 2 and gives 95, 9.
    const Step steps[] = {
        {"to the centre", true, 100, 50, false, 0, 0, false},
        {"off the centre", true, 105, 47, true, 15, 7, false},
        {"near the window's edge", true, 180, 47, true, 90, 7, true},
        {"an absolute pointer after the re-centring", true, 182, 47, true, 92, 7, true},
        {"a mouse after the re-centring", false, 3, 2, true, 95, 9, false},
    };
    for (const Step& s : steps) {
        if (s.absolute)
            XTestFakeMotionEvent(d, screen, rec.x + s.x, rec.y + s.y, CurrentTime);
        else
            XTestFakeRelativeMotionEvent(d, s.x, s.y, CurrentTime);
        std::vector<std::pair<int32_t, int32_t>> seen;
        int32_t px = 0, py = 0;
        // The report can arrive before the pointer's warp is visible, so a step that re-centres is
        // finished only when both have been seen. The position is read in window coordinates.
        const auto done = [&] {
            layer_.pointerPosition(w, px, py);
            return !seen.empty() && (!s.recentred || (px == 100 && py == 50));
        };
        for (const auto deadline = stateDeadline(); !done() && std::chrono::steady_clock::now() < deadline;) {
            auto events = settle();
            for (const detached::MouseEvent* m : only<detached::MouseEvent>(events, detached::kMouseEvent))
                seen.emplace_back(m->x, m->y);
            // A step that must stay silent has nothing to wait for, so one settled round is enough
            // before checking that no report came.
            if (!s.posts) break;
        }
        if (!s.posts) {
            EXPECT_TRUE(seen.empty()) << s.what;
            continue;
        }
        // Exactly one report: the layer's own warp to the centre also moves the pointer and must
        // not show up as a second move.
        ASSERT_EQ(seen.size(), 1u) << s.what;
        EXPECT_EQ(seen[0], std::make_pair(s.vx, s.vy)) << s.what;
        if (s.recentred)
            EXPECT_EQ(std::make_pair(px, py), std::make_pair(100, 50)) << s.what << ": re-centred";
        else
            EXPECT_NE(std::make_pair(px, py), std::make_pair(100, 50)) << s.what << ": left where it is";
    }
    layer_.setRelativeMode(w, false);
    layer_.destroyWindow(w);
}

// Moves still unread when the mode starts are in its start; a move made
// before the latest re-centring took effect counts from where the move
// before it left the pointer, not from the centre.
TEST_F(X11LayerTest, RelativeModeCountsEachMoveFromWhereItWasMade) {
    X11Window rec;
    NativeWindow w = openWithThePointerIn(rec);
    Display* d = layer_.display();
    const int screen = DefaultScreen(d);
    std::vector<int32_t> xs;
    // Appends the horizontal positions in order of arrival, so the comparisons below check the
    // order and the number of reports as well as their values.
    auto collect = [&] {
        auto events = settle();
        for (const detached::MouseEvent* m : only<detached::MouseEvent>(events, detached::kMouseEvent))
            xs.push_back(m->x);
    };
    // These two moves are left unread on purpose when the mode starts. They must be reported as
    // ordinary positions, 20 and 30, and the virtual position goes on from 30.
    XTestFakeMotionEvent(d, screen, rec.x + 20, rec.y + 10, CurrentTime);
    XTestFakeMotionEvent(d, screen, rec.x + 30, rec.y + 10, CurrentTime);
    XSync(d, False);
    layer_.setRelativeMode(w, true);
    for (const auto deadline = stateDeadline(); xs.size() < 2 && std::chrono::steady_clock::now() < deadline;)
        collect();
    // One more round after the expected number, to catch a surplus report such as one caused by
    // the re-centring.
    collect();
    EXPECT_EQ(xs, (std::vector<int32_t>{20, 30})) << "the moves before the start where they were made, "
                                                     "the re-centring nothing";
    // The first move ends near the edge; both reach the server before the
    // layer re-centres after the first.
    XTestFakeMotionEvent(d, screen, rec.x + 180, rec.y + 50, CurrentTime);
    // The pointer is at 180 from the move before, so this counts as 4 more: 30 + 80 = 110, then
    // 114. Counted from the centre it would add 84 and give 194.
    XTestFakeMotionEvent(d, screen, rec.x + 184, rec.y + 50, CurrentTime);
    XSync(d, False);
    for (const auto deadline = stateDeadline(); xs.size() < 4 && std::chrono::steady_clock::now() < deadline;)
        collect();
    collect();
    EXPECT_EQ(xs, (std::vector<int32_t>{20, 30, 110, 114})) << "from 30: 80 from the centre, then 4 on";
    layer_.setRelativeMode(w, false);
    layer_.destroyWindow(w);
}

TEST_F(X11LayerTest, LoopRunsPostedCallsTimersAndQuits) {
    NativeWindow w = openWindow(8);
    int calls = 0;
    // Posts from a second thread, as a UI thread does. Joining it before the message is read means
    // the message is already queued when getMessage looks for it.
    std::thread poster([&] {
        WindowMessage m;
        m.call = [&] { ++calls; };
        layer_.postMessage(std::move(m));
    });
    poster.join();
    WindowMessage out;
    ASSERT_TRUE(layer_.getMessage(out));
    ASSERT_TRUE(out.call);
    // getMessage hands a posted call over without running it. The caller runs it, so the counter
    // changes on this thread.
    out.call();
    EXPECT_EQ(calls, 1);
    layer_.setTimer(w, 42, 10);
    ASSERT_TRUE(layer_.getMessage(out));
    EXPECT_EQ(out.code, kTimerMessage);
    // The timer's id comes back as wParam, which is how timers of the same window are told apart.
    EXPECT_EQ(out.wParam, 42u);
    // Stopped before the quit check below, where a further timer message could be returned ahead
    // of the quit.
    layer_.killTimer(w, 42);
    // A message for a window that does not exist is refused.
    WindowMessage stray;
    stray.target = 0x7777777;
    stray.code = kRequestSetTitle;
    EXPECT_FALSE(layer_.postMessage(stray));
    std::thread quitter([&] { layer_.postQuit(7); });
    quitter.join();
    // A quit ends the loop by making getMessage return false, and its code is kept for quitCode.
    EXPECT_FALSE(layer_.getMessage(out));
    EXPECT_EQ(layer_.quitCode(), 7);
    layer_.destroyWindow(w);
}

TEST_F(X11LayerTest, CursorsResolveForEveryKind) {
    NativeWindow w = openWindow(9);
    for (int32_t k = 0; k < kCursorKinds; ++k) {
        if (k == 2) continue;
        // A kind missing from the cursor theme must still give a cursor, through the chain or the
        // core cursors. Kind 2 is left out of this check.
        EXPECT_NE(layer_.cursorForKind(k), 0u) << k;
        layer_.setCursor(w, k, 0, true);
    }
    layer_.setCursor(w, 0, 0, false);
    EXPECT_EQ(layer_.cursorForKind(1), layer_.cursorForKind(0));
    layer_.destroyWindow(w);
}

TEST(X11Open, WithoutADisplayOpeningFailsWithOneLine) {
    // Needs no server: nothing is expected to listen on this display number. A failed open returns
    // false, describes the failure in one line without a line break and leaves the layer without a
    // display.
    X11WindowLayer layer;
    std::string error;
    EXPECT_FALSE(layer.open(":4077", error));
    EXPECT_EQ(error, "Cannot open the X display \":4077\".");
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(layer.display(), nullptr);
}

TEST_F(X11LayerTest, LeavingTheWindowPostsOneLeaveNotice) {
    NativeWindow w = openWindow(10, 200, 100);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    int screen = DefaultScreen(layer_.display());
    // Starts with the pointer outside, so that the first move below really enters the window. The
    // events of this placement are discarded.
    XTestFakeMotionEvent(layer_.display(), screen, rec.x + 600, rec.y + 600, CurrentTime);
    settle();
    // In, two moves, out and one more move outside: one notice.
    XTestFakeMotionEvent(layer_.display(), screen, rec.x + 20, rec.y + 20, CurrentTime);
    XTestFakeMotionEvent(layer_.display(), screen, rec.x + 30, rec.y + 20, CurrentTime);
    XTestFakeMotionEvent(layer_.display(), screen, rec.x + 600, rec.y + 600, CurrentTime);
    XTestFakeMotionEvent(layer_.display(), screen, rec.x + 610, rec.y + 600, CurrentTime);
    auto events = settle();
    int leaves = 0;
    // Leaving gives the notice; the further move outside the window must not repeat it.
    for (auto& e : events) leaves += e->kind == detached::kMouseLeaveEvent;
    EXPECT_EQ(leaves, 1);
    layer_.destroyWindow(w);
}

TEST_F(X11LayerTest, SizingHookSizeIsAppliedAfterTheResize) {
    NativeWindow w = openWindow(11, 200, 100);
    // Widths snap down to multiples of 50.
    SizingHook hook = [](void*, NativeWindow, int32_t* width, int32_t*) { *width -= *width % 50; };
    layer_.setSizingHook(w, hook, nullptr);
    // The hook turns 275 into 275 - 25 = 250 and leaves the height of 120 alone.
    layer_.setClientSize(w, 275, 120);
    settle();
    // The size from the hook is applied as a second resize after the first one has arrived, so a
    // second round is needed for it to take effect and be recorded.
    settle();
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(layer_.display(), Window(w), &attrs));
    EXPECT_EQ(attrs.width, 250);
    EXPECT_EQ(attrs.height, 120);
    NativeWindowInfo info;
    ASSERT_TRUE(layer_.queryWindow(w, info));
    EXPECT_EQ(info.clientWidth, 250);
    layer_.destroyWindow(w);
}

TEST(X11Program, WithoutADisplayStartUpFailsWithOneLineAndResultOne) {
    testing::internal::CaptureStderr();
    // The entry pointers are null, so the run has to end at the failed open, before it would call
    // any of them. The one-line error goes to stderr with a line break added.
    int32_t result = runX11Program(0, nullptr, nullptr, nullptr, nullptr, ":4078");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(err, "Cannot open the X display \":4078\".\n");
}

// UI thread of a whole run: makes two windows, disables the second, runs a
// modal on the first and records what was enabled.
struct ModalProbe {
    X11WindowLayer* layer = nullptr;
    NativeWindow main = 0, first = 0, second = 0;
    // These start as the opposite of what the test expects. A run that ends before its checks
    // therefore fails instead of passing on untouched defaults.
    bool mainEnabledDuring = true, secondEnabledDuring = true, firstEnabledDuring = false;
    bool mainEnabledAfter = false, secondEnabledAfter = true;
    std::vector<int> kinds; // kind * 100 + window of the events before the windows existed
};

// Blocks until the window thread has run a call posted now, so that requests it handled before
// this call have taken effect. It must be called from another thread while the window loop is
// running; on the window thread it would wait for itself. The call may refer to the local promise
// because this function does not return before it has run.
void waitForWindowThread(X11WindowLayer& layer) {
    std::promise<void> done;
    WindowMessage m;
    m.call = [&] { done.set_value(); };
    layer.postMessage(std::move(m));
    done.get_future().wait();
}

// Takes events until the quit event, returning the release notices.
bool drainToQuit(DetachedPlatform* p) {
    for (;;) {
        // The taker owns the event and deletes it. No event within the wait means the program did
        // not shut down, which is reported as false rather than waited for without end.
        detached::Event* e = p->takeEvent(kNoWindow, kStateWaitMs);
        if (!e) return false;
        uint32_t kind = e->kind;
        // Each destroy event is answered with a release notice from this side. The kind was copied
        // first because the event is deleted before the quit test.
        if (kind == detached::kWindowDestroyEvent) p->postReleaseNotice(e->window, nullptr);
        delete e;
        if (kind == detached::kQuitEvent) return true;
    }
}

int32_t modalEntry(DetachedPlatform* p, int, char**, const detached::StartOptions& o, void* user) {
    auto* probe = static_cast<ModalProbe*>(user);
    probe->main = o.nativeHandle;
    uint16_t a = p->requestCreateWindow(20, 20, 200, 100, 96, 0, nullptr, 0, "first");
    uint16_t b = p->requestCreateWindow(240, 20, 200, 100, 96, 0, nullptr, 0, "second");
    // The two create events are matched by window index, so their order does not matter. A timeout
    // leaves a handle at 0 and leads to the early exit below.
    while (!probe->first || !probe->second) {
        detached::Event* e = p->takeEvent(kNoWindow, kStateWaitMs);
        if (!e) break;
        probe->kinds.push_back(int(e->kind) * 100 + e->window);
        if (e->kind == detached::kWindowCreateEvent) {
            auto* c = static_cast<detached::WindowCreateEvent*>(e);
            if (e->window == a) probe->first = c->state.nativeHandle;
            if (e->window == b) probe->second = c->state.nativeHandle;
        }
        delete e;
    }
    X11WindowLayer& layer = *probe->layer;
    // Even on failure the windows are asked to go, the main one included, and the quit event is
    // awaited. Otherwise the window loop would go on and the test would not come back.
    if (!probe->first || !probe->second) {
        p->requestDestroyWindow(a);
        p->requestDestroyWindow(b);
        p->requestDestroyWindow(0);
        drainToQuit(p);
        return -1;
    }
    // Disabled before the modal starts, to show that ending the modal restores the earlier state
    // instead of enabling every window.
    layer.setEnabled(probe->second, false);
    p->requestModal(a, true);
    // requestModal only asks; the window thread does the work. The enabled states are read after
    // it has caught up.
    waitForWindowThread(layer);
    probe->mainEnabledDuring = layer.isEnabled(probe->main);
    probe->secondEnabledDuring = layer.isEnabled(probe->second);
    probe->firstEnabledDuring = layer.isEnabled(probe->first);
    p->requestModal(a, false);
    waitForWindowThread(layer);
    probe->mainEnabledAfter = layer.isEnabled(probe->main);
    probe->secondEnabledAfter = layer.isEnabled(probe->second);
    // The program ends with its last window.
    p->requestDestroyWindow(a);
    p->requestDestroyWindow(b);
    p->requestDestroyWindow(0);
    // 3 is an arbitrary success value. The test expects it as the result of the whole run, which
    // shows that the entry's return value is passed through; -1 and -2 tell the two failures
    // apart.
    return drainToQuit(p) ? 3 : -2;
}

TEST(X11Program, ModalDisablesTheOthersAndKeepsDisabledOnesDisabled) {
    XvfbServer& server = XvfbServer::instance();
    if (!server.running()) GTEST_SKIP() << server.reason();
    X11WindowLayer layer;
    std::string error;
    ASSERT_TRUE(layer.open(server.display().c_str(), error)) << error;
    ModalProbe probe;
    probe.layer = &layer;
    EXPECT_EQ(runPlatformProgram(&layer, 0, nullptr, nullptr, modalEntry, &probe), 3)
        << testing::PrintToString(probe.kinds);
    EXPECT_NE(probe.main, 0u);
    EXPECT_FALSE(probe.mainEnabledDuring);
    EXPECT_FALSE(probe.secondEnabledDuring);
    EXPECT_TRUE(probe.firstEnabledDuring);
    EXPECT_TRUE(probe.mainEnabledAfter);
    EXPECT_FALSE(probe.secondEnabledAfter);
    // The main window is gone once the program ends.
    EXPECT_FALSE(layer.isWindow(probe.main));
}

// UI thread of a whole run: a second window, disabled, then a modal window
// created over the main window (create flag 0x80 with an owner).
struct ModalCreateProbe {
    X11WindowLayer* layer = nullptr;
    NativeWindow main = 0, second = 0, modal = 0;
    // Again the opposite of the expected results, so that an entry which stops early cannot pass.
    bool mainEnabledDuring = true, secondEnabledDuring = true, modalEnabledDuring = false;
    bool mainEnabledAfter = false, secondEnabledAfter = true;
    NativeWindow modalOwner = 0;
};

// Waits for the create event of window index; its native handle or 0.
NativeWindow waitForCreate(DetachedPlatform* p, uint16_t index) {
    // Events for other windows are taken and dropped on the way, so windows are created and waited
    // for one at a time. Two requests made together could lose one of the create events here.
    for (;;) {
        detached::Event* e = p->takeEvent(kNoWindow, kStateWaitMs);
        if (!e) return 0;
        NativeWindow handle = 0;
        if (e->kind == detached::kWindowCreateEvent && e->window == index)
            handle = static_cast<detached::WindowCreateEvent*>(e)->state.nativeHandle;
        if (e->kind == detached::kWindowDestroyEvent) p->postReleaseNotice(e->window, nullptr);
        delete e;
        if (handle) return handle;
    }
}

int32_t modalCreateEntry(DetachedPlatform* p, int, char**, const detached::StartOptions& o, void* user) {
    auto* probe = static_cast<ModalCreateProbe*>(user);
    X11WindowLayer& layer = *probe->layer;
    probe->main = o.nativeHandle;
    uint16_t b = p->requestCreateWindow(240, 20, 200, 100, 96, 0, nullptr, 0, "second");
    probe->second = waitForCreate(p, b);
    uint16_t m = kNoWindow;
    if (probe->second) {
        // The create event can be taken while the window thread is still finishing the creation,
        // so it is allowed to catch up before the window is disabled.
        waitForWindowThread(layer);
        layer.setEnabled(probe->second, false);
        m = p->requestCreateWindow(60, 60, 160, 90, 96, 0, nullptr, 0x80, "modal");
        probe->modal = waitForCreate(p, m);
    }
    if (probe->modal) {
        // The window thread is inside the modal loop now and still serves calls.
        waitForWindowThread(layer);
        probe->mainEnabledDuring = layer.isEnabled(probe->main);
        probe->secondEnabledDuring = layer.isEnabled(probe->second);
        probe->modalEnabledDuring = layer.isEnabled(probe->modal);
        probe->modalOwner = layer.owner(probe->modal);
        p->requestDestroyWindow(m);
        // Past the modal loop once the destroy is done.
        for (int i = 0; i < 500 && layer.isWindow(probe->modal); ++i) {
            detached::Event* e = p->takeEvent(kNoWindow, 10);
            if (e && e->kind == detached::kWindowDestroyEvent) p->postReleaseNotice(e->window, nullptr);
            delete e;
        }
        // The window being gone does not yet show that the window thread has finished leaving the
        // modal loop, so the states are read after one more posted call has run.
        waitForWindowThread(layer);
        probe->mainEnabledAfter = layer.isEnabled(probe->main);
        probe->secondEnabledAfter = layer.isEnabled(probe->second);
    }
    // Reached on the failure paths too, so that the main window is closed and the loop can end
    // whatever happened before.
    if (b != kNoWindow) p->requestDestroyWindow(b);
    p->requestDestroyWindow(0);
    return drainToQuit(p) ? 6 : -2;
}

TEST(X11Program, ModalCreateDisablesTheOthersUntilItIsGone) {
    XvfbServer& server = XvfbServer::instance();
    if (!server.running()) GTEST_SKIP() << server.reason();
    X11WindowLayer layer;
    std::string error;
    ASSERT_TRUE(layer.open(server.display().c_str(), error)) << error;
    ModalCreateProbe probe;
    probe.layer = &layer;
    EXPECT_EQ(runPlatformProgram(&layer, 0, nullptr, nullptr, modalCreateEntry, &probe), 6);
    // Without the modal window none of the states below were recorded, so the test stops here.
    ASSERT_NE(probe.modal, 0u);
    EXPECT_EQ(probe.modalOwner, probe.main);
    EXPECT_FALSE(probe.mainEnabledDuring);
    EXPECT_FALSE(probe.secondEnabledDuring);
    EXPECT_TRUE(probe.modalEnabledDuring);
    EXPECT_TRUE(probe.mainEnabledAfter);
    EXPECT_FALSE(probe.secondEnabledAfter) << "a window disabled before the modal stays disabled";
}

} // namespace

// A window the last visibility report called hidden is visible again as
// soon as it is painted or the pointer moves over it, before any poll.
TEST_F(X11LayerTest, PaintOrPointerOverAHiddenWindowReportsItVisible) {
    struct Case {
        const char* what;
        void (*act)(Display* d, Window w, const X11Window& rec);
    };
    // Both actions go through the X server alone. Clearing with zero width and height covers the
    // window to its edges and, with exposures on, makes the server send an Expose. The pointer
    // case uses two different points, so there is a move inside the window after the one that
    // enters it.
    const Case cases[] = {
        {"painted", [](Display* d, Window w, const X11Window&) { XClearArea(d, w, 0, 0, 0, 0, True); }},
        {"pointer over it",
         [](Display* d, Window, const X11Window& rec) {
             XTestFakeMotionEvent(d, DefaultScreen(d), rec.x + 40, rec.y + 30, CurrentTime);
             XTestFakeMotionEvent(d, DefaultScreen(d), rec.x + 42, rec.y + 31, CurrentTime);
         }},
    };
    Display* d = layer_.display();
    uint16_t index = 12;
    for (const Case& c : cases) {
        ++index;
        // Parks the pointer far from the window, which covers 50 to 250 across and 60 to 210 down.
        // Otherwise the painted case could be satisfied by a pointer event, and the pointer case
        // would not start from outside.
        XTestFakeMotionEvent(d, DefaultScreen(d), 1200, 1000, CurrentTime);
        ASSERT_TRUE(platform_->createWindow(index, 0, 50, 60, 200, 150, 96, 2, nullptr)) << c.what;
        NativeWindow w = platform_->slot(index).window;
        layer_.showState(w, 1);
        ASSERT_TRUE(waitForTheMap(w)) << c.what;
        X11Window rec;
        ASSERT_TRUE(layer_.windowRecord(w, rec)) << c.what;
        settle();
        // Changes what the platform believes, while the X window stays mapped. The report of this
        // change is taken out at once, so that it is not mixed up with the one awaited below.
        platform_->setWindowVisible(index, false);
        auto hidden = drain();
        ASSERT_EQ(only<detached::VisibilityEvent>(hidden, detached::kVisibilityEvent).size(), 1u) << c.what;
        c.act(d, Window(w), rec);
        bool shown = false;
        auto deadline = stateDeadline();
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            XSync(d, False);
            layer_.pumpEvents(10);
            auto events = drain();
            for (auto* e : only<detached::VisibilityEvent>(events, detached::kVisibilityEvent))
                shown = e->visible == 1 && e->window == index;
        }
        EXPECT_TRUE(shown) << c.what;
        // The report and the platform's own record must agree; a stale record here would make a
        // later visibility change look like no change.
        EXPECT_EQ(platform_->slot(index).visible, 1) << c.what;
    }
}
