// The X layer's desktop services against the private Xvfb server: the
// clipboard with other X clients (xclip, a second clipboard connection, a
// small selection owner), monitors and work areas, message boxes driven
// with XTEST keys, drops from a small XDND source, file dialogs without a
// portal, and input-method composition.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard_bitmap.h"
#include "platform/x11/tests/host_locale_support.h"
#include "platform/x11/tests/other_program_drag.h"
#include "platform/x11/tests/x11_test_support.h"
#include "platform/x11/x11_dnd.h"
#include "platform/x11/x11_file_dialog.h"
#include "platform/x11/x11_gestures.h"
#include "platform/x11/x11_input_method.h"
#include "platform/x11/x11_message_box.h"
#include "platform/x11/x11_selection.h"
#include "platform/x11/x11_services.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>

using namespace qv::platform;
using namespace qv::platform::x11;
using qv::platform::x11::xtest::OtherClipboardOwner;
using qv::platform::x11::xtest::OtherProgramDrag;
using qv::platform::x11::xtest::runWithDisplay;
using qv::platform::x11::xtest::stateDeadline;
using qv::platform::x11::xtest::X11LayerTest;
using qv::platform::x11::xtest::XvfbServer;

// Fontconfig keeps its configuration for the life of the process; that is
// not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

using Clock = std::chrono::steady_clock;

// The next event of a test client's connection; false after 20 ms without one.
bool nextEvent(Display* d, XEvent& ev) {
    if (!XPending(d)) {
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, 20);
        if (!XPending(d)) return false;
    }
    XNextEvent(d, &ev);
    return true;
}

bool haveXclip() {
    return access("/usr/bin/xclip", X_OK) == 0;
}

// Another program owning CLIPBOARD with fixed targets.
class SelectionOwner : public OtherClipboardOwner {
public:
    explicit SelectionOwner(std::map<std::string, std::string> targets) : targets_(std::move(targets)) {
        start();
    }
    ~SelectionOwner() override { stop(); }

private:
    void handle(XEvent& ev) override {
        if (ev.type != SelectionRequest) return;
        const Atom targetsAtom = XInternAtom(display_, "TARGETS", False);
        XSelectionRequestEvent& req = ev.xselectionrequest;
        Atom answer = None;
        char* name = XGetAtomName(display_, req.target);
        std::string target = name ? name : "";
        if (name) XFree(name);
        if (req.target == targetsAtom) {
            std::vector<Atom> list = {targetsAtom};
            for (auto& [t, data] : targets_) list.push_back(XInternAtom(display_, t.c_str(), False));
            XChangeProperty(display_, req.requestor, req.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
            answer = req.property;
        } else if (targets_.count(target)) {
            const std::string& data = targets_[target];
            XChangeProperty(display_, req.requestor, req.property, req.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
            answer = req.property;
        }
        answerSelectionRequest(display_, ev, answer);
    }

    std::map<std::string, std::string> targets_;
};

// Another program owning CLIPBOARD that answers every text or image target
// by INCR and never ends: each deleted piece is followed by another, at
// once or after a pause. The size it announces is its own choice.
class EndlessIncrOwner : public OtherClipboardOwner {
public:
    EndlessIncrOwner(long announced, int32_t pauseMs)
        : announced_(announced), pauseMs_(pauseMs), piece_(X11Clipboard::kChunkBytes, 'z') {
        targets_ = XInternAtom(display_, "TARGETS", False);
        incr_ = XInternAtom(display_, "INCR", False);
        png_ = XInternAtom(display_, "image/png", False);
        start();
    }
    ~EndlessIncrOwner() override { stop(); }
    size_t pieces() const { return pieces_; }

private:
    void handle(XEvent& ev) override {
        if (ev.type == SelectionRequest) {
            XSelectionRequestEvent& req = ev.xselectionrequest;
            if (req.target == targets_) {
                Atom list[] = {targets_, png_};
                XChangeProperty(display_, req.requestor, req.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(list), 2);
            } else {
                XSelectInput(display_, req.requestor, PropertyChangeMask);
                requestor_ = req.requestor;
                property_ = req.property;
                type_ = req.target;
                XChangeProperty(display_, requestor_, property_, incr_, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&announced_), 1);
            }
            answerSelectionRequest(display_, ev, req.property);
        } else if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete &&
                   ev.xproperty.window == requestor_ && ev.xproperty.atom == property_) {
            if (pauseMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
            XChangeProperty(display_, requestor_, property_, type_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(piece_.data()),
                            pauseMs_ > 0 ? 16 : int(piece_.size()));
            XFlush(display_);
            ++pieces_;
        } else if (ev.type == SelectionClear) {
            requestor_ = 0;
        }
    }

    long announced_;
    int32_t pauseMs_;
    const std::string piece_;
    Atom targets_ = 0, incr_ = 0, png_ = 0;
    Window requestor_ = 0;
    Atom property_ = 0, type_ = 0;
    std::atomic<size_t> pieces_{0};
};

void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// An 8-bit 4 x 2 bitmap file whose pixel offset field is wrong.
std::string eightBitBmp() {
    std::string b(14 + 40 + 1024 + 8, '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));
    put32(b, 10, 14 + 40); // forgets the palette
    put32(b, 14, 40);
    put32(b, 18, 4);
    put32(b, 22, 2);
    b[26] = 1;
    b[28] = 8;
    return b;
}

} // namespace

class X11ServicesTest : public X11LayerTest {
protected:
    // Runs what was posted to the window loop so far.
    void runPosted() {
        bool reached = false;
        WindowMessage mark;
        mark.call = [&] { reached = true; };
        layer_.postMessage(std::move(mark));
        WindowMessage m;
        while (!reached && layer_.getMessage(m)) platform_->dispatch(m);
    }
    // Another program drags the file list over the window (asking for a
    // move) and drops it there; true when the target finished the drop.
    bool dropFromAnotherProgram(NativeWindow win, const std::string& list);
};

TEST_F(X11ServicesTest, ClipboardTextCrossesToOtherClientsAndBack) {
    // Ours to another connection, short and by INCR.
    X11Clipboard other;
    ASSERT_TRUE(other.start(XvfbServer::instance().display().c_str(), {}));
    ASSERT_TRUE(layer_.writeClipboardText("abc"));
    EXPECT_EQ(layer_.readClipboardText(), "abc");
    EXPECT_EQ(other.readText(), "abc");
    std::string big(1 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 997) big[i] = char('a' + i % 26);
    ASSERT_GT(big.size(), X11Clipboard::kChunkBytes);
    ASSERT_TRUE(layer_.writeClipboardText(big));
    EXPECT_TRUE(other.readText() == big);
    // And back: the other connection takes the clipboard.
    ASSERT_TRUE(other.writeText("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"));
    EXPECT_EQ(layer_.readClipboardText(), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    std::string back(1 << 20, 'y');
    ASSERT_TRUE(other.writeText(back));
    EXPECT_TRUE(layer_.readClipboardText() == back);
    EXPECT_FALSE(layer_.clipboardHasImage());
    other.stop();
    if (!haveXclip()) GTEST_SKIP() << "xclip is not installed";
    ASSERT_TRUE(layer_.writeClipboardText("abc"));
    EXPECT_EQ(runWithDisplay("xclip -selection clipboard -o"), "abc");
    ASSERT_TRUE(layer_.writeClipboardText(big));
    EXPECT_TRUE(runWithDisplay("xclip -selection clipboard -o") == big);
    runWithDisplay(
        "printf 'from xclip' | timeout 30 xclip -selection clipboard -i -loops 1 -quiet >/dev/null 2>&1 &");
    std::string got;
    for (const auto deadline = stateDeadline(); got != "from xclip" && Clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        got = layer_.readClipboardText();
    }
    EXPECT_TRUE(got == "from xclip") << got.size() << " bytes";
}

TEST_F(X11ServicesTest, ClipboardTextPastTheCallersBoundReadsEmpty) {
    ASSERT_TRUE(layer_.writeClipboardText("abcd"));
    EXPECT_EQ(layer_.readClipboardTextUpTo(4), "abcd");
    EXPECT_EQ(layer_.readClipboardTextUpTo(3), "") << "our own text";
    SelectionOwner other(std::map<std::string, std::string>{{"UTF8_STRING", "wxyz"}});
    EXPECT_EQ(layer_.readClipboardTextUpTo(4), "wxyz");
    EXPECT_EQ(layer_.readClipboardTextUpTo(3), "") << "another program's text";
    EXPECT_EQ(layer_.readClipboardText(), "wxyz");
}

TEST_F(X11ServicesTest, EndlessIncrTransfersStopAtTheirLimitOrWhenTheCallerGivesUp) {
    X11Clipboard clipboard;
    ASSERT_TRUE(clipboard.start(XvfbServer::instance().display().c_str(), {}));
    clipboard.setTransferLimits(1 << 20, 1 << 20);
    const size_t limitPieces = (1 << 20) / X11Clipboard::kChunkBytes;
    {
        // Pieces as fast as they are asked for: dropped at the limit.
        EndlessIncrOwner owner(1, 0);
        EXPECT_EQ(clipboard.readText(), "");
        EXPECT_EQ(clipboard.readImage().format, 0);
        const size_t sent = owner.pieces();
        EXPECT_LE(sent, 3 * (limitPieces + 1)); // two transfers of 16 pieces and a few strays
        // Nothing more is asked for, and our own writes go through at once.
        ASSERT_TRUE(clipboard.writeText("mine"));
        EXPECT_EQ(clipboard.readText(), "mine");
        EXPECT_LE(owner.pieces(), sent + 2);
    }
    {
        // An announced size past the limit is refused before any piece.
        EndlessIncrOwner owner(long(4) << 20, 0);
        EXPECT_EQ(clipboard.readText(), "");
        EXPECT_EQ(owner.pieces(), 0u);
    }
    {
        // Small pieces that never end and never reach the limit: the
        // transfer stops when the reader stops waiting for it.
        EndlessIncrOwner owner(1, 20);
        EXPECT_EQ(clipboard.readText(), "");
        ASSERT_TRUE(clipboard.writeText("mine again"));
        EXPECT_EQ(clipboard.readText(), "mine again");
    }
    clipboard.stop();
}

TEST_F(X11ServicesTest, ClipboardImagesBecomeCheckedBitmapFiles) {
    {
        SelectionOwner owner(std::map<std::string, std::string>{{"image/bmp", eightBitBmp()}});
        EXPECT_TRUE(layer_.clipboardHasImage());
        ClipboardImage image = layer_.services().readClipboardBitmap();
        ASSERT_EQ(image.format, 2);
        EXPECT_EQ(get32(image.bytes, 10), 14u + 40 + 1024);
        std::vector<uint8_t> rgba;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(layer_.readClipboardImage(rgba, w, h));
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 2);
    }
    {
        std::string bad = eightBitBmp();
        put32(bad, 14 + 32, 4000); // more colours than 8 bits hold
        SelectionOwner owner(std::map<std::string, std::string>{{"image/bmp", bad}});
        EXPECT_EQ(layer_.services().readClipboardBitmap().format, 0);
        std::vector<uint8_t> rgba;
        int32_t w = 0, h = 0;
        EXPECT_FALSE(layer_.readClipboardImage(rgba, w, h));
    }
    {
        const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 128};
        std::string png;
        stbi_write_png_to_func(
            [](void* ctx, void* data, int size) {
                static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
            },
            &png, 2, 2, 4, px, 8);
        SelectionOwner owner(
            std::map<std::string, std::string>{{"image/png", png}, {"text/plain", "not this"}});
        ClipboardImage image = layer_.services().readClipboardBitmap();
        ASSERT_EQ(image.format, 2);
        std::vector<uint8_t> rgba;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(decodeBitmapFile(image.bytes, rgba, w, h));
        ASSERT_EQ(rgba.size(), 16u);
        EXPECT_EQ(0, std::memcmp(rgba.data(), px, 16));
    }
    SelectionOwner owner(std::map<std::string, std::string>{{"text/html", "<b>x</b>"}});
    EXPECT_FALSE(layer_.clipboardHasImage());
    EXPECT_EQ(layer_.services().readClipboardBitmap().format, 0);
}

namespace {

// A monitor of the root window's screen at (x, 0), set on the server; the
// caller deletes it by its name and frees the record.
XRRMonitorInfo* setVirtualMonitor(Display* d, const char* name, int x, int width, int height, bool primary) {
    XRRMonitorInfo* m = XRRAllocateMonitor(d, 0);
    m->name = XInternAtom(d, name, False);
    m->x = x;
    m->width = width;
    m->height = height;
    m->mwidth = m->mheight = 200;
    m->primary = primary ? True : False;
    XRRSetMonitor(d, DefaultRootWindow(d), m);
    return m;
}

} // namespace

TEST_F(X11ServicesTest, MonitorsListThePrimaryFirstWithTheirWorkAreas) {
    Display* d = XOpenDisplay(XvfbServer::instance().display().c_str());
    ASSERT_NE(d, nullptr);
    Window root = DefaultRootWindow(d);
    XRRMonitorInfo* left = setVirtualMonitor(d, "KMO-LEFT", 0, 640, 1024, false);
    XRRMonitorInfo* right = setVirtualMonitor(d, "KMO-RIGHT", 640, 640, 1024, true);
    long area[4] = {0, 40, 1280, 984};
    Atom workArea = XInternAtom(d, "_NET_WORKAREA", False);
    XChangeProperty(d, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(area), 4);
    XSync(d, False);
    std::vector<MonitorRecord> list = layer_.monitors();
    ASSERT_GE(list.size(), 2u);
    EXPECT_TRUE(list[0].primary);
    EXPECT_EQ(list[0].x, 640);
    EXPECT_EQ(list[0].workY, 40);
    EXPECT_EQ(list[0].workHeight, 984);
    EXPECT_EQ(list[0].workWidth, 640);
    for (size_t i = 1; i < list.size(); ++i) EXPECT_FALSE(list[i].primary);
    // Changes: one event until the list is read again. The set-up's own
    // change may arrive after the first list: let it come, then read again.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    runPosted();
    drain();
    layer_.monitors();
    auto changes = [&] {
        XSync(layer_.display(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        runPosted();
        auto events = drain();
        return only<detached::Event>(events, detached::kMonitorChangedEvent).size();
    };
    area[1] = 30;
    XChangeProperty(d, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(area), 4);
    XSync(d, False);
    area[1] = 20;
    XChangeProperty(d, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(area), 4);
    XSync(d, False);
    EXPECT_EQ(changes(), 1u);
    EXPECT_EQ(layer_.monitors()[0].workY, 20);
    XDeleteProperty(d, root, workArea);
    XSync(d, False);
    EXPECT_EQ(changes(), 1u);
    EXPECT_EQ(layer_.monitors()[0].workY, 0);
    XRRDeleteMonitor(d, root, left->name);
    XRRDeleteMonitor(d, root, right->name);
    XRRFreeMonitors(left);
    XRRFreeMonitors(right);
    XSync(d, False);
    XCloseDisplay(d);
    list = layer_.monitors();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].primary);
    EXPECT_EQ(list[0].width, 1280);
}

namespace {

// Presses keys into the dialog titled title once it has the focus; a
// message posted meanwhile must be handled while the dialog is up.
std::thread pressInDialog(WindowLayerI& layer, const std::string& title, std::vector<KeySym> keys) {
    return std::thread([&layer, title, keys] {
        Display* d = XOpenDisplay(XvfbServer::instance().display().c_str());
        for (const auto deadline = stateDeadline(); Clock::now() < deadline;) {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(d, &focus, &revert);
            char* name = nullptr;
            bool found = focus > PointerRoot && XFetchName(d, focus, &name) && name && title == name;
            if (name) XFree(name);
            if (found) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        auto handled = std::make_shared<std::atomic<bool>>(false);
        WindowMessage m;
        m.call = [handled] { *handled = true; };
        layer.postMessage(std::move(m));
        for (const auto deadline = stateDeadline(); !*handled && Clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(*handled) << "the platform stood still under the dialog";
        for (KeySym k : keys) {
            KeyCode code = XKeysymToKeycode(d, k);
            XTestFakeKeyEvent(d, code, True, CurrentTime);
            XTestFakeKeyEvent(d, code, False, CurrentTime);
        }
        XSync(d, False);
        XCloseDisplay(d);
    });
}

} // namespace

TEST_F(X11ServicesTest, MessageBoxAnswersByEnterAndEsc) {
    NativeWindow win = openWindow(0);
    struct Case {
        int32_t kind, defaultButton;
        std::vector<KeySym> keys;
        int32_t answer;
    } cases[] = {
        {4, 6, {XK_Return}, 6},         // Don't Save is the default
        {4, 6, {XK_Escape}, 2},         // Esc: Cancel
        {2, 0, {XK_Escape}, 0},         // no Cancel button: none
        {3, 3, {XK_Tab, XK_Return}, 4}, // Tab moves on to No
        {1, 0, {XK_Return}, 1},         // no match: the first button
    };
    int n = 0;
    for (const Case& c : cases) {
        MessageBoxRequest r;
        r.title = "Box " + std::to_string(++n);
        r.text = "\xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C "
                 "\xD0\xB1\xD0\xB0\xD0\xBD\xD0\xBA?";
        r.kind = c.kind;
        r.defaultButton = c.defaultButton;
        r.icon = n % 5;
        std::thread keys = pressInDialog(layer_, r.title, c.keys);
        int32_t answer = layer_.messageBox(win, r);
        keys.join();
        EXPECT_EQ(answer, c.answer) << "kind " << c.kind;
        EXPECT_TRUE(layer_.isEnabled(win));
    }
    // Through the platform: a request without a valid window answers for window 0.
    drain();
    auto* record = new WindowRequest;
    record->messageBox.title = "No window";
    record->messageBox.kind = 0;
    std::thread keys = pressInDialog(layer_, "No window", {XK_Return});
    WindowMessage m;
    m.code = kRequestMessageBox;
    m.wParam = 0xFFFF;
    m.lParam = reinterpret_cast<intptr_t>(record);
    platform_->dispatch(m);
    keys.join();
    auto events = drain();
    auto closed = only<detached::MessageBoxClosedEvent>(events, detached::kMessageBoxClosedEvent);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]->window, 0);
    EXPECT_EQ(closed[0]->button, 1);
}

TEST_F(X11ServicesTest, TheDetailTextStandsBelowTheMessage) {
    Display* d = XOpenDisplay(XvfbServer::instance().display().c_str());
    ASSERT_NE(d, nullptr);
    {
        MessageBoxRequest r;
        r.kind = 1;
        r.text = "Discard the take?";
        x11::X11MessageBox plain(d, 96);
        ASSERT_TRUE(plain.open(0, r));
        EXPECT_EQ(plain.lines(), std::vector<std::string>{"Discard the take?"});
        r.detail = "It cannot be recovered.";
        x11::X11MessageBox detailed(d, 96);
        ASSERT_TRUE(detailed.open(0, r));
        EXPECT_EQ(detailed.lines(),
                  (std::vector<std::string>{"Discard the take?", "", "It cannot be recovered."}));
        EXPECT_GT(detailed.height(), plain.height()) << "the box grows for the detail";
    }
    XCloseDisplay(d);
}

namespace {

// Enter with the given types and two positions over (90, 110) of the screen
// with the action; the last XdndStatus in lastStatus.
bool enterAndMove(OtherProgramDrag& s, Window target, std::vector<Atom> types, Atom action,
                  XClientMessageEvent& lastStatus) {
    s.enter(target, std::move(types));
    for (int i = 0; i < 2; ++i)
        if (!s.moveTo(target, 60 + 30 + i, 70 + 40, action, lastStatus)) return false;
    return true;
}

} // namespace

bool X11ServicesTest::dropFromAnotherProgram(NativeWindow win, const std::string& list) {
    std::promise<bool> over;
    std::thread source([&] {
        OtherProgramDrag s(XvfbServer::instance().display(), list);
        XClientMessageEvent status{}, finished{};
        enterAndMove(s, Window(win), {s.uriListType()}, s.atom("XdndActionMove"), status);
        over.set_value(s.dropOn(Window(win), finished));
    });
    auto result = over.get_future();
    EXPECT_TRUE(
        pumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    source.join();
    return result.get();
}

TEST_F(X11ServicesTest, DropsFromAnotherProgramDeliverTheFileList) {
    NativeWindow win = openWindow(3);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(win, rec));
    struct Case {
        bool withText;
        const char* action;
        bool accepted;
    } cases[] = {
        {false, "XdndActionMove", true}, {true, "XdndActionCopy", true}, {true, "XdndActionLink", false}};
    for (const Case& c : cases) {
        drain();
        std::string path = "/tmp/\xD0\xB1\xD0\xB0\xD0\xBD\xD0\xBA 1.kmob";
        std::promise<XClientMessageEvent> statusPromise, finishedPromise;
        std::thread source([&] {
            OtherProgramDrag s(XvfbServer::instance().display(),
                               "file:///tmp/%D0%B1%D0%B0%D0%BD%D0%BA%201.kmob\r\n");
            std::vector<Atom> types;
            if (c.withText) types.push_back(s.atom("UTF8_STRING"));
            types.push_back(s.uriListType());
            XClientMessageEvent status{}, finished{};
            enterAndMove(s, Window(win), types, s.atom(c.action), status);
            statusPromise.set_value(status);
            s.dropOn(Window(win), finished);
            finishedPromise.set_value(finished);
        });
        auto finished = finishedPromise.get_future();
        EXPECT_TRUE(pumpUntil(
            [&] { return finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        source.join();
        XClientMessageEvent status = statusPromise.get_future().get();
        EXPECT_EQ(status.data.l[1] & 1, c.accepted ? 1 : 0) << c.action;
        XClientMessageEvent done = finished.get();
        EXPECT_EQ(done.data.l[1] & 1, c.accepted ? 1 : 0) << c.action;
        layer_.pumpEvents(20);
        auto events = drain();
        auto drops = only<detached::DragDropEvent>(events, detached::kDragDropEvent);
        if (!c.accepted) {
            // Effect none: entered (the list was read) but nothing dropped.
            for (auto* e : drops) EXPECT_NE(e->phase, 3);
            continue;
        }
        ASSERT_EQ(drops.size(), 3u) << c.action;
        EXPECT_EQ(drops[0]->phase, 0);
        EXPECT_EQ(drops[1]->phase, 1);
        EXPECT_EQ(drops[2]->phase, 3);
        for (auto* e : {drops[0], drops[2]}) {
            ASSERT_EQ(e->paths.size(), 1u);
            EXPECT_EQ(e->paths[0], path);
        }
        EXPECT_EQ(drops[0]->x, 60 + 30 - rec.x);
        EXPECT_EQ(drops[0]->window, 3);
    }
    // Text alone is accepted but dropping it delivers nothing.
    drain();
    std::promise<bool> over;
    std::thread source([&] {
        OtherProgramDrag s(XvfbServer::instance().display(), "");
        XClientMessageEvent status{}, finished{};
        enterAndMove(s, Window(win), {s.atom("UTF8_STRING")}, s.atom("XdndActionMove"), status);
        over.set_value(s.dropOn(Window(win), finished) && (status.data.l[1] & 1) && (finished.data.l[1] & 1));
    });
    auto result = over.get_future();
    EXPECT_TRUE(
        pumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    source.join();
    EXPECT_TRUE(result.get());
    layer_.pumpEvents(20);
    auto events = drain();
    for (auto* e : only<detached::DragDropEvent>(events, detached::kDragDropEvent)) {
        EXPECT_NE(e->phase, 0);
        EXPECT_NE(e->phase, 3);
    }
}

// The keys held while a drag moves over the window come with its enter and
// its moves: Ctrl held asks the target for a copy.
TEST_F(X11ServicesTest, DragsOverTheWindowCarryTheModifiersHeld) {
    NativeWindow win = openWindow(3);
    for (const bool ctrl : {true, false}) {
        drain();
        Display* keys = XOpenDisplay(XvfbServer::instance().display().c_str());
        ASSERT_NE(keys, nullptr);
        const KeyCode control = XKeysymToKeycode(keys, XK_Control_L);
        if (ctrl) XTestFakeKeyEvent(keys, control, True, CurrentTime);
        XSync(keys, False);
        EXPECT_TRUE(dropFromAnotherProgram(win, "file:///tmp/a.kmob\r\n"));
        if (ctrl) XTestFakeKeyEvent(keys, control, False, CurrentTime);
        XSync(keys, False);
        XCloseDisplay(keys);
        layer_.pumpEvents(20);
        auto events = drain();
        auto drops = only<detached::DragDropEvent>(events, detached::kDragDropEvent);
        ASSERT_EQ(drops.size(), 3u) << ctrl;
        for (auto* e : {drops[0], drops[1]})
            EXPECT_EQ(e->modifiers & detached::kModLeftCtrl, ctrl ? detached::kModLeftCtrl : 0)
                << "phase " << e->phase;
    }
}

// A drag source that sends a file list past the limit has its drop
// refused whole: no paths, no drop, and the target still answers.
TEST_F(X11ServicesTest, ADropListPastItsLimitDeliversNothing) {
    NativeWindow win = openWindow(3);
    std::string list;
    while (list.size() <= size_t(x11::kMaxDropListBytes)) list += "file:///tmp/a-long-list-of-names.kmob\r\n";
    drain();
    EXPECT_TRUE(dropFromAnotherProgram(win, list)) << "the target never finished the drop";
    layer_.pumpEvents(20);
    auto events = drain();
    for (auto* e : only<detached::DragDropEvent>(events, detached::kDragDropEvent)) {
        EXPECT_TRUE(e->paths.empty()) << e->paths.size() << " paths in phase " << e->phase;
        EXPECT_NE(e->phase, 3);
    }
}

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (old) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

} // namespace

TEST_F(X11ServicesTest, FileDialogsWithoutAPortalFailAtOnce) {
    NativeWindow win = openWindow(1);
    FileDialogOptions o;
    o.kind = 0;
    std::vector<std::string> paths;
    {
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kmo-bus");
        EXPECT_EQ(layer_.fileDialog(win, o, paths), 0);
        EXPECT_EQ(paths, std::vector<std::string>{""});
    }
    {
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/nonexistent");
        EXPECT_EQ(sessionBusAddress(), "");
        o.kind = 1;
        EXPECT_EQ(layer_.fileDialog(win, o, paths), 0);
        EXPECT_TRUE(paths.empty());
        o.kind = 7;
        EXPECT_EQ(layer_.fileDialog(win, o, paths), 0);
        EXPECT_TRUE(paths.empty());
    }
}

TEST_F(X11ServicesTest, CompositionBecomesMarkedTextThenInput) {
    NativeWindow win = openWindow(2);
    X11InputMethod* im = layer_.services().inputMethod();
    ASSERT_NE(im, nullptr);
    im->preeditStart(win);
    im->preeditChange(win, 0, 0, "ni");
    im->commit(win, "\xE4\xBD\xA0");
    im->preeditDone(win);
    auto events = drain();
    std::vector<std::pair<uint32_t, std::string>> got;
    for (auto& e : events)
        if (e->kind == detached::kMarkedTextEvent || e->kind == detached::kTextInputEvent) {
            EXPECT_EQ(e->window, 2);
            got.emplace_back(e->kind, static_cast<detached::TextEvent*>(e.get())->text);
        }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(uint32_t(detached::kMarkedTextEvent), std::string("ni")));
    EXPECT_EQ(got[1], std::make_pair(uint32_t(detached::kMarkedTextEvent), std::string()));
    EXPECT_EQ(got[2], std::make_pair(uint32_t(detached::kTextInputEvent), std::string("\xE4\xBD\xA0")));
}

// Where opening the input method switches no locale (the program runs in a
// character type of its own), it waits for the first present.
class X11LateInputMethodTest : public X11ServicesTest {
protected:
    void SetUp() override {
        if (!setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
        X11ServicesTest::SetUp();
    }
    void TearDown() override {
        X11ServicesTest::TearDown();
        setlocale(LC_CTYPE, "C");
    }
};

// A key before the first present opens the method and still reaches the
// window, once and only once.
TEST_F(X11LateInputMethodTest, TheInputMethodOpensAfterTheFirstPresentOrAtAKey) {
    NativeWindow win = openWindow(1);
    X11InputMethod* im = layer_.services().inputMethod();
    ASSERT_NE(im, nullptr);
    EXPECT_FALSE(im->opened()) << "opened before any frame";
    key(XK_a, true);
    key(XK_a, false);
    auto events = settle();
    EXPECT_TRUE(im->opened()) << "a key did not open the input method";
    auto keys = only<detached::KeyEvent>(events, detached::kKeyEvent);
    ASSERT_EQ(keys.size(), 2u) << "the key that opened the input method was lost";
    EXPECT_EQ(keys[0]->window, 1);
    (void)win;
}

TEST_F(X11LateInputMethodTest, TheFirstPresentOpensTheInputMethodOnTheWindowThread) {
    openWindow(1);
    X11InputMethod* im = layer_.services().inputMethod();
    ASSERT_NE(im, nullptr);
    layer_.firstFramePresented();
    EXPECT_FALSE(im->opened()) << "opened on the calling thread, not the window thread's loop";
    WindowMessage m;
    ASSERT_TRUE(layer_.getMessage(m));
    ASSERT_TRUE(m.call);
    m.call();
    EXPECT_TRUE(im->opened());
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C.UTF-8") << "the opening changed the locale";
}

// A process whose locale the program does not own (no
// takeUserCharacterType: a plug-in in a host of the C locale). Nothing
// sets a locale at any moment, from the layer's start through the input
// method's opening after the first present and the keys, and a key of é
// still types é. The key is mapped before the layer's connection
// opens; the watch is armed before it too.
class X11HostLocaleTest : public X11ServicesTest {
protected:
    void SetUp() override {
        if (!XvfbServer::instance().running()) GTEST_SKIP() << XvfbServer::instance().reason();
        extraKey_ = std::make_unique<qv::test::ExtraKey>(XvfbServer::instance().display().c_str(), XK_eacute);
        ASSERT_NE(extraKey_->keycode(), 0) << "no free keycode for é";
        ASSERT_STREQ(setlocale(LC_ALL, nullptr), "C");
        qv::test::armLocaleSpy();
        X11ServicesTest::SetUp();
    }
    void TearDown() override {
        X11ServicesTest::TearDown();
        qv::test::disarmLocaleSpy();
        extraKey_.reset();
    }
    std::unique_ptr<qv::test::ExtraKey> extraKey_;
};

TEST_F(X11HostLocaleTest, TheLayerSetsNoLocaleAndAKeyOfEAcuteTypesIt) {
    openWindow(1);
    X11InputMethod* im = layer_.services().inputMethod();
    ASSERT_NE(im, nullptr);
    EXPECT_FALSE(im->opened()) << "opened at the layer's start, as where it switches the locale";
    layer_.firstFramePresented();
    runPosted();
    EXPECT_TRUE(im->opened()) << "the first present opens the input method";
    XTestFakeKeyEvent(layer_.display(), extraKey_->keycode(), True, CurrentTime);
    XTestFakeKeyEvent(layer_.display(), extraKey_->keycode(), False, CurrentTime);
    std::string typed;
    pumpUntil([&] {
        for (auto& e : drain())
            if (e->kind == detached::kCharEvent) {
                const auto* c = static_cast<detached::CharEvent*>(e.get());
                typed.append(reinterpret_cast<const char*>(c->bytes), c->length);
            }
        return !typed.empty();
    });
    EXPECT_EQ(typed, "\xC3\xA9");
    EXPECT_EQ(qv::test::localeSettings(), 0u) << "first: " << qv::test::firstLocaleSetting();
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
}

// A program's start in an environment: the character type it runs in after
// takeUserCharacterType, and whether the input method then opens without a
// switch. Each case runs in a child process, as each program starts once.
TEST(X11CharacterType, TheProgramTakesTheEnvironmentsUtf8CharacterTypeAtItsStart) {
    char locales[] = "/tmp/kmo-x11-locales-XXXXXX";
    ASSERT_NE(mkdtemp(locales), nullptr);
    const std::string folder = locales;
    // An 8-bit locale of its own (LOCPATH), where localedef can make one.
    const bool latin1 =
        std::system(
            ("localedef -i de_DE -f ISO-8859-1 " + folder + "/de_DE.ISO-8859-1 >/dev/null 2>&1").c_str()) ==
        0;
    struct Case {
        const char* environment;
        const char* characterType; // after the start
        bool opensInPlace;
        bool ownLocales = false; // the 8-bit one, under LOCPATH
    };
    std::vector<Case> cases = {
        {"C.UTF-8", "C.UTF-8", true},
        {"C", "C", true},
        {"xx_XX.UTF-8", "C", true}, // named but missing: C, opened in C
    };
    if (locale_t german = newlocale(LC_CTYPE_MASK, "de_DE.UTF-8", locale_t(0))) {
        freelocale(german);
        cases.push_back({"de_DE.UTF-8", "de_DE.UTF-8", true});
    }
    if (latin1) cases.push_back({"de_DE.ISO-8859-1", "C", false, true});
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                if (c.ownLocales) setenv("LOCPATH", folder.c_str(), 1);
                setenv("LC_ALL", c.environment, 1);
                takeUserCharacterType();
                const bool same = std::strcmp(setlocale(LC_CTYPE, nullptr), c.characterType) == 0;
                const bool numeric = std::strcmp(setlocale(LC_NUMERIC, nullptr), "C") == 0;
                std::_Exit((same ? 0 : 1) | (numeric ? 0 : 2) |
                           (X11InputMethod::opensInPlace() == c.opensInPlace ? 0 : 4));
            },
            ::testing::ExitedWithCode(0), "")
            << c.environment << " (1: wrong character type, 2: numbers not in C, 4: wrong opening)";
    }
    EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    if (!latin1) GTEST_SKIP() << "localedef made no ISO-8859-1 locale: the 8-bit case is untested";
}

namespace {

// A drop target of another program: an XDND-aware window that accepts with
// copy, reads the file list on the drop and reports the end.
struct DropTargetClient {
    // How it answers each position in turn, the last way again past the
    // list (none: accept at once); a late answer is held until the button
    // is up.
    enum Answer { kAccept, kRefuse, kAcceptLate, kRefuseLate, kNever };
    Display* d;
    Window w;
    std::string received;
    std::vector<Answer> answers;
    // Set on the client's thread, read on the test's.
    std::atomic<bool> entered{false}, dropped{false}, left{false};
    std::atomic<int> positions{0};
    // Set by the test once the release reached the server.
    std::atomic<bool> released{false};
    DropTargetClient(int x, int y) {
        d = XOpenDisplay(XvfbServer::instance().display().c_str());
        XSetWindowAttributes a{};
        a.override_redirect = True;
        w = XCreateWindow(d, DefaultRootWindow(d), x, y, 200, 200, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect, &a);
        Atom version = 5;
        XChangeProperty(d, w, XInternAtom(d, "XdndAware", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&version), 1);
        XMapRaised(d, w);
        XSync(d, False);
    }
    ~DropTargetClient() {
        XDestroyWindow(d, w);
        XCloseDisplay(d);
    }
    void reply(Window source, const char* type, long l1, long l4) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = source;
        ev.xclient.message_type = XInternAtom(d, type, False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(w);
        ev.xclient.data.l[1] = l1;
        ev.xclient.data.l[2] = l4 && std::string(type) == "XdndFinished" ? l4 : 0;
        ev.xclient.data.l[4] = l4;
        XSendEvent(d, source, False, NoEventMask, &ev);
        XFlush(d);
    }
    void status(Window source, bool accept, Atom copy) {
        reply(source, "XdndStatus", accept ? 1 : 0, accept ? long(copy) : 0);
    }
    // Serves the protocol until the drop was read or the time is up.
    void run(const std::atomic<bool>& stop) {
        Atom copy = XInternAtom(d, "XdndActionCopy", False), data = XInternAtom(d, "KMO_TEST_DROP", False);
        Window source = 0;
        int held = -1; // a late answer: 1 accept, 0 refuse
        while (!stop) {
            if (held >= 0 && released) {
                status(source, held == 1, copy);
                held = -1;
            }
            XEvent ev;
            if (!nextEvent(d, ev)) continue;
            if (ev.type == ClientMessage) {
                char* name = XGetAtomName(d, ev.xclient.message_type);
                std::string n = name ? name : "";
                if (name) XFree(name);
                source = Window(ev.xclient.data.l[0]);
                if (n == "XdndEnter") entered = true;
                if (n == "XdndLeave") left = true;
                if (n == "XdndPosition") {
                    const size_t i = size_t(positions++);
                    const Answer a = answers.empty() ? kAccept : answers[std::min(i, answers.size() - 1)];
                    if (a == kAccept || a == kRefuse) status(source, a == kAccept, copy);
                    if (a == kAcceptLate || a == kRefuseLate) held = a == kAcceptLate ? 1 : 0;
                }
                if (n == "XdndDrop")
                    XConvertSelection(d, XInternAtom(d, "XdndSelection", False),
                                      XInternAtom(d, "text/uri-list", False), data, w,
                                      Time(ev.xclient.data.l[2]));
            } else if (ev.type == SelectionNotify && ev.xselection.property == data) {
                Atom type;
                int format;
                unsigned long items, after;
                unsigned char* bytes = nullptr;
                XGetWindowProperty(d, w, data, 0, 1 << 20, True, AnyPropertyType, &type, &format, &items,
                                   &after, &bytes);
                if (bytes) {
                    received.assign(reinterpret_cast<char*>(bytes), items);
                    XFree(bytes);
                }
                dropped = true;
                reply(source, "XdndFinished", 1, long(copy));
                return;
            }
        }
    }
};

} // namespace

TEST_F(X11ServicesTest, FilesDragOutToAnotherProgram) {
    NativeWindow win = openWindow(4);
    DropTargetClient target(700, 500);
    Display* d = layer_.display();
    auto press = [&](int x, int y) {
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XSync(d, False);
        layer_.pumpEvents(30);
    };
    press(100, 100);
    layer_.setCapture(win);
    std::atomic<bool> stop{false};
    std::thread client([&] { target.run(stop); });
    // The pointer moves over the target and lets go, from another connection.
    std::thread hand([&] {
        Display* h = XOpenDisplay(XvfbServer::instance().display().c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (int i = 0; i <= 10; ++i) {
            XTestFakeMotionEvent(h, -1, 100 + i * 70, 100 + i * 50, CurrentTime);
            XSync(h, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XTestFakeButtonEvent(h, 1, False, CurrentTime);
        XSync(h, False);
        XCloseDisplay(h);
    });
    EXPECT_TRUE(layer_.startDrag({"/tmp/\xD0\xB1 1.kmop", "/tmp/b.kmob"}));
    hand.join();
    stop = true;
    client.join();
    layer_.releaseCapture();
    EXPECT_TRUE(target.entered);
    EXPECT_TRUE(target.dropped);
    EXPECT_EQ(target.received, "file:///tmp/%D0%B1%201.kmop\r\nfile:///tmp/b.kmob\r\n");
    // Esc over the target cancels: nothing is dropped.
    DropTargetClient second(700, 500);
    press(100, 100);
    layer_.setCapture(win);
    stop = false;
    std::thread client2([&] { second.run(stop); });
    std::thread escape([&] {
        Display* h = XOpenDisplay(XvfbServer::instance().display().c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XTestFakeMotionEvent(h, -1, 780, 580, CurrentTime);
        XSync(h, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        KeyCode esc = XKeysymToKeycode(h, XK_Escape);
        XTestFakeKeyEvent(h, esc, True, CurrentTime);
        XTestFakeKeyEvent(h, esc, False, CurrentTime);
        XTestFakeButtonEvent(h, 1, False, CurrentTime);
        XSync(h, False);
        XCloseDisplay(h);
    });
    EXPECT_FALSE(layer_.startDrag({"/tmp/c.kmop"}));
    escape.join();
    // The target hears the cancel on its own thread: waited for, not slept.
    for (const auto deadline = stateDeadline(); !second.left && Clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    client2.join();
    layer_.releaseCapture();
    EXPECT_TRUE(second.entered);
    EXPECT_TRUE(second.left);
    EXPECT_FALSE(second.dropped);
    // Nothing to drag: no drag.
    EXPECT_FALSE(layer_.startDrag({}));
}

// The button goes up while the target's answer to the latest position is
// still on its way: the drag waits for that answer (and takes a target that
// keeps it to refuse) rather than going by the answer before; a target that
// never answered at all is left at once.
TEST_F(X11ServicesTest, AReleaseWaitsForTheAnswerToTheLatestPosition) {
    using T = DropTargetClient;
    struct Case {
        const char* what;
        std::vector<T::Answer> answers;
        int heardBeforeRelease;
        bool dropped;
    };
    const Case cases[] = {
        {"refused, then accepted late", {T::kRefuse, T::kAcceptLate}, 2, true},
        {"accepted, then refused late", {T::kAccept, T::kRefuseLate}, 2, false},
        {"accepted, then no answer", {T::kAccept, T::kNever}, 2, false},
        {"never answered", {T::kNever}, 1, false},
    };
    NativeWindow win = openWindow(4);
    Display* d = layer_.display();
    for (const Case& c : cases) {
        DropTargetClient target(700, 500);
        target.answers = c.answers;
        XTestFakeMotionEvent(d, -1, 100, 100, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XSync(d, False);
        layer_.pumpEvents(30);
        layer_.setCapture(win);
        std::atomic<bool> stop{false};
        std::thread client([&] { target.run(stop); });
        // Small steps onto the target and over it until it has heard the
        // positions wanted, then the button goes up.
        std::thread hand([&] {
            Display* h = XOpenDisplay(XvfbServer::instance().display().c_str());
            int x = 100, y = 100;
            for (const auto deadline = stateDeadline();
                 target.positions < c.heardBeforeRelease && Clock::now() < deadline;) {
                if (x < 780)
                    x += 20, y += 14;
                else
                    x ^= 1;
                XTestFakeMotionEvent(h, -1, x, y, CurrentTime);
                XSync(h, False);
                for (const auto next = Clock::now() + std::chrono::milliseconds(40);
                     target.positions < c.heardBeforeRelease && Clock::now() < next;)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            XTestFakeButtonEvent(h, 1, False, CurrentTime);
            XSync(h, False);
            target.released = true;
            XCloseDisplay(h);
        });
        EXPECT_EQ(layer_.startDrag({"/tmp/late.kmop"}), c.dropped) << c.what;
        hand.join();
        for (const auto deadline = stateDeadline();
             !target.dropped && !target.left && Clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop = true;
        client.join();
        layer_.releaseCapture();
        EXPECT_GE(target.positions, c.heardBeforeRelease) << c.what;
        EXPECT_EQ(target.dropped, c.dropped) << c.what;
        EXPECT_EQ(target.left, !c.dropped) << c.what;
        if (c.dropped) {
            EXPECT_EQ(target.received, "file:///tmp/late.kmop\r\n") << c.what;
        }
    }
}

TEST_F(X11ServicesTest, GestureEventsJoinTheWindowsPointerSelection) {
    NativeWindow win = openWindow(5);
    int count = 0;
    XIEventMask* masks = XIGetSelectedEvents(layer_.display(), Window(win), &count);
    bool pinch = false, swipe = false, motion = false;
    for (int i = 0; masks && i < count; ++i) {
        if (masks[i].deviceid != XIAllMasterDevices) continue;
        auto has = [&](int e) { return masks[i].mask_len * 8 > e && XIMaskIsSet(masks[i].mask, e); };
        pinch = has(XI_GesturePinchUpdate);
        swipe = has(XI_GestureSwipeEnd);
        motion = has(XI_Motion);
    }
    if (masks) XFree(masks);
    int major = 2, minor = 4;
    XIQueryVersion(layer_.display(), &major, &minor);
    if (major == 2 && minor < 4) GTEST_SKIP() << "the server has no touch-pad gestures";
    EXPECT_TRUE(pinch);
    EXPECT_TRUE(swipe);
    EXPECT_TRUE(motion); // the layer's own pointer events are kept
}

// Pans and pinches carry the modifier keys held while they run (a held
// Ctrl turns a pan into a zoom in many views).
TEST_F(X11ServicesTest, GesturesCarryTheModifiersHeldDuringThem) {
    struct Bits {
        unsigned state;
        int32_t bits;
    };
    for (const Bits& b :
         {Bits{0, 0}, Bits{ShiftMask, 0x10}, Bits{ControlMask, 0x4}, Bits{Mod1Mask, 0x1},
          Bits{Mod4Mask, 0x40}, Bits{LockMask, 0x100}, Bits{ControlMask | ShiftMask | Mod2Mask, 0x14}})
        EXPECT_EQ(X11Gestures::modifierBits(b.state), b.bits) << b.state;

    NativeWindow win = openWindow(6);
    X11Gestures gestures(
        layer_.display(), [this] { return platform_.get(); }, [](unsigned long) { return uint16_t(6); });
    if (!gestures.available()) GTEST_SKIP() << "the server has no touch-pad gestures";
    gestures.attach(win);
    drain();
    gestures.gesture(win, X11Gestures::kBegin, 40, 30, 0, 0, 0, ControlMask);
    gestures.gesture(win, X11Gestures::kUpdate, 41, 30, 6, -3, 0, ControlMask | ShiftMask);
    gestures.gesture(win, X11Gestures::kUpdate, 42, 30, 2, 0, 0, 0);
    gestures.gesture(win, X11Gestures::kEnd, 42, 30, 0, 0, 0, 0);
    auto events = drain();
    auto pads = only<detached::TouchPadEvent>(events, detached::kTouchPadEvent);
    ASSERT_EQ(pads.size(), 4u);
    EXPECT_EQ(pads[0]->subtype, 0);
    EXPECT_EQ(pads[0]->x, 40);
    EXPECT_EQ(pads[0]->modifiers, 0x4);
    EXPECT_EQ(pads[1]->subtype, 1);
    EXPECT_EQ(pads[1]->stepX, 6);
    EXPECT_EQ(pads[1]->stepY, -3);
    EXPECT_EQ(pads[1]->modifiers, 0x14);
    EXPECT_EQ(pads[2]->subtype, 1);
    EXPECT_EQ(pads[2]->modifiers, 0);
    EXPECT_EQ(pads[3]->subtype, 2);
    gestures.detach(win);
}

// Without a window manager, full screen covers the monitor the window is
// on, not the whole screen of all monitors.
TEST_F(X11ServicesTest, FullScreenWithoutAManagerCoversTheWindowsMonitor) {
    Display* d = XOpenDisplay(XvfbServer::instance().display().c_str());
    ASSERT_NE(d, nullptr);
    Window root = DefaultRootWindow(d);
    XRRMonitorInfo* left = setVirtualMonitor(d, "KMO-FS-LEFT", 0, 640, 1024, true);
    XRRMonitorInfo* right = setVirtualMonitor(d, "KMO-FS-RIGHT", 640, 640, 800, false);
    XSync(d, False);
    NativeWindow w = openWindow(7, 200, 150);
    layer_.setClientPosition(w, 700, 100);
    XSync(layer_.display(), False);
    ASSERT_TRUE(pumpUntil([&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(layer_.display(), Window(w), &a) && a.x == 700;
    }));
    ASSERT_TRUE(layer_.setFullscreen(w, true));
    XWindowAttributes a{};
    EXPECT_TRUE(pumpUntil([&] {
        return XGetWindowAttributes(layer_.display(), Window(w), &a) && a.width == 640 && a.height == 800;
    })) << a.x
        << "," << a.y << " " << a.width << "x" << a.height;
    EXPECT_EQ(a.x, 640);
    EXPECT_EQ(a.y, 0);
    ASSERT_TRUE(layer_.setFullscreen(w, false));
    EXPECT_TRUE(pumpUntil([&] {
        return XGetWindowAttributes(layer_.display(), Window(w), &a) && a.width == 200 && a.x == 700;
    }));
    layer_.destroyWindow(w);
    XRRDeleteMonitor(d, root, left->name);
    XRRDeleteMonitor(d, root, right->name);
    XRRFreeMonitors(left);
    XRRFreeMonitors(right);
    XSync(d, False);
    XCloseDisplay(d);
}
