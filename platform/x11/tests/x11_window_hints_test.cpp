// The class hints of new windows, read back from a private Xvfb server:
// the program's icon on windows of the main class, the window type on
// windows of the popup class.
#include <string>
#include <vector>

#include "platform/x11/tests/x11_test_support.h"
#include "platform/x11/x11_window_hints.h"

#include <X11/Xatom.h>

using namespace qv::platform;
using namespace qv::platform::x11;
using namespace qv::platform::x11::xtest;

namespace {

// Pixel i of the icon drawn side x side: opaque, its side in the red byte
// and its index below.
uint32_t testPixel(uint32_t side, uint32_t i) {
    return 0xFF000000u | (side & 0xFF) << 16 | (i & 0xFFFF);
}

bool drawTestIcon(uint32_t side, std::vector<uint32_t>& argb) {
    argb.resize(size_t(side) * side);
    for (uint32_t i = 0; i < argb.size(); ++i) argb[i] = testPixel(side, i);
    return true;
}

// Draws only the larger of the two sizes.
bool drawOnlyLarge(uint32_t side, std::vector<uint32_t>& argb) {
    if (side < 32) return false;
    return drawTestIcon(side, argb);
}

// Answers a picture of the wrong size.
bool drawWrongSize(uint32_t side, std::vector<uint32_t>& argb) {
    argb.assign(side, 0xFFFFFFFFu);
    return true;
}

class X11ClassHintsTest : public X11LayerTest {
protected:
    void TearDown() override {
        setProgramIcon(nullptr);
        X11LayerTest::TearDown();
    }
    // A property's 32-bit items (Xlib hands them over as longs) and its type.
    std::vector<unsigned long> property(NativeWindow w, const char* name, Atom* typeOut = nullptr) {
        Display* d = layer_.display();
        std::vector<unsigned long> out;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, Window(w), XInternAtom(d, name, False), 0, 1 << 16, False, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                out.push_back(reinterpret_cast<unsigned long*>(data)[i] & 0xFFFFFFFFul);
        if (data) XFree(data);
        if (typeOut) *typeOut = type;
        return out;
    }
    std::string windowType(NativeWindow w) {
        const std::vector<unsigned long> atoms = property(w, "_NET_WM_WINDOW_TYPE");
        if (atoms.empty()) return "";
        char* name = XGetAtomName(layer_.display(), Atom(atoms[0]));
        std::string out = name ? name : "";
        if (name) XFree(name);
        return out;
    }
};

TEST(X11ClassHints, IconSidesFollowTheScreenDpi) {
    struct Case {
        int32_t dpi;
        uint32_t small, large;
    } const cases[] = {{96, 16, 32}, {120, 20, 40}, {144, 24, 48}, {192, 32, 64}, {72, 12, 24}, {0, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(smallIconSide(c.dpi), c.small) << c.dpi;
        EXPECT_EQ(iconSide(c.dpi), c.large) << c.dpi;
    }
}

// Which class each kind of window is of, and what it carries for it.
TEST_F(X11ClassHintsTest, MainClassWindowsCarryTheIconAndPopupsTheirType) {
    setProgramIcon(&drawTestIcon);
    NativeWindow host = openWindow(0, 300, 200);
    struct Case {
        const char* what;
        uint32_t flags;
        bool hosted;
        bool icon;
        const char* type;
    };
    const uint32_t menu =
        kWindowNoDecoration | kWindowNoActivate | kWindowNoTaskBarIcon | kWindowTopMost | kWindowPopup;
    const Case cases[] = {
        {"system frame", 0, false, true, ""},
        {"custom frame", kWindowNoDecoration, false, true, ""},
        {"menu, drop-down or tooltip popup", menu, false, false, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
        {"input-transparent overlay", kWindowNoDecoration | kWindowNoInputs | kWindowTransparency, false,
         false, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
        {"input-transparent popup", kWindowNoDecoration | kWindowNoInputs | kWindowPopup, false, false,
         "_NET_WM_WINDOW_TYPE_TOOLTIP"},
        {"translucent undecorated window", kWindowNoDecoration | kWindowTransparency, false, false, ""},
        {"decorated popup (a drag image)", kWindowPopup | kWindowTransparency | kWindowNoActivate, false,
         true, ""},
        {"hosted child", kWindowChild | kWindowNoDecoration, true, true, ""},
    };
    uint16_t index = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NativeWindow w = openWindow(index++, 120, 90, 96, c.flags, c.hosted ? host : 0);
        ASSERT_NE(w, 0u);
        Atom type = 0;
        const std::vector<unsigned long> icon = property(w, "_NET_WM_ICON", &type);
        if (c.icon) {
            EXPECT_EQ(type, XA_CARDINAL);
            ASSERT_EQ(icon.size(), 2u + 16 * 16 + 2u + 32 * 32) << "the small icon, then the icon";
            EXPECT_EQ(icon[0], 16u);
            EXPECT_EQ(icon[1], 16u);
            EXPECT_EQ(icon[2], testPixel(16, 0));
            EXPECT_EQ(icon[2 + 255], testPixel(16, 255));
            EXPECT_EQ(icon[258], 32u);
            EXPECT_EQ(icon[259], 32u);
            EXPECT_EQ(icon[260 + 1000], testPixel(32, 1000));
        } else {
            EXPECT_TRUE(icon.empty());
        }
        EXPECT_EQ(windowType(w), c.type);
        layer_.destroyWindow(w);
    }
    layer_.destroyWindow(host);
}

// Without an icon of the executable's (the plug-in in its host) a window
// carries none; a size the drawing fails at is left out; a drawing of the
// wrong size is not taken.
TEST_F(X11ClassHintsTest, OnlyTheSizesTheExecutableDrawsAreCarried) {
    struct Case {
        const char* what;
        ProgramIconFn draw;
        std::vector<unsigned long> sides;
    };
    const Case cases[] = {
        {"no icon", nullptr, {}},
        {"only the large size", &drawOnlyLarge, {32}},
        {"wrong sizes", &drawWrongSize, {}},
    };
    uint16_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setProgramIcon(c.draw);
        NativeWindow w = openWindow(index++, 120, 90);
        const std::vector<unsigned long> icon = property(w, "_NET_WM_ICON");
        std::vector<unsigned long> sides;
        for (size_t at = 0; at + 1 < icon.size(); at += 2 + size_t(icon[at]) * icon[at + 1])
            sides.push_back(icon[at]);
        EXPECT_EQ(sides, c.sides);
        layer_.destroyWindow(w);
    }
}

} // namespace
