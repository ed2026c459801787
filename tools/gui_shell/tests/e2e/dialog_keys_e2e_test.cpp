// The preset manager's Import and Export dialogs of the standalone KMOstrel
// under Xvfb with no window manager (the keyboard follows the pointer until
// a window takes it): a dialog opened with a click takes the keyboard
// itself, so the real Escape key closes it, after a desktop scale change
// (144 -> 96) as before one (96).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <string>

#include "tools/gui_shell/tests/e2e/bank_files.h"
#include "tools/gui_shell/tests/e2e/desktop_scale.h"
#include "tools/gui_shell/tests/e2e/managed_presets.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;

struct Scales {
    int from, to;
};

class DialogKeysE2E : public DesktopScaleE2E, public ::testing::WithParamInterface<Scales> {
protected:
    // The X window that has the keyboard.
    Window keyboardWindow() {
        Window f = 0;
        int revert = 0;
        XGetInputFocus(display_, &f, &revert);
        return f;
    }
};

TEST_P(DialogKeysE2E, EscapeClosesTheImportAndExportDialogs) {
    const Scales s = GetParam();
    const auto presets = [](const std::string& configFolder) {
        const std::string folder = configFolder + "/KM-Ostrel/presets";
        const std::string state("SAVQ\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 20);
        for (const char* name : {"Bright Lead", "Pad", "Keys One"})
            if (!writeFile(folder + "/" + name + ".ostrelpreset", state)) return false;
        return true;
    };
    ASSERT_TRUE(start(s.from, presets)) << mainViewport(*client).dump();
    GUIClient& c = *client;
    Box library;
    ASSERT_TRUE(waitUntil(c, [&] { return pickedBox(c, "class", "qva-library", library); }));
    click(library);
    nlohmann::json bank;
    ASSERT_TRUE(waitUntil(c, [&] { return !(bank = shownWithText(c, "User  3")).is_null(); }));
    click(boxOf(bank));
    if (s.to != s.from) {
        setDesktopDpi(screen->display(), s.to);
        ASSERT_TRUE(waitForScale(s.to)) << mainViewport(c).dump();
        shownDpi = s.to;
        waitForTheDrawingToStop(c, 20000);
    }
    XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
    for (const char* which : {"IMPORT", "EXPORT", "IMPORT"}) {
        SCOPED_TRACE(which);
        const std::string prefix = which == std::string("IMPORT") ? "Import" : "Export";
        nlohmann::json button;
        ASSERT_TRUE(waitUntil(c, [&] { return !(button = shownWithText(c, which)).is_null(); }));
        click(boxOf(button));
        ASSERT_TRUE(waitForViewport(c, true, [&](GUIClient& g) { return viewportTitled(g, prefix); }))
            << "no " << prefix << " dialog";
        std::string title;
        const nlohmann::json shown = jsonOf(ask(c, "LIST_VIEWPORTS"));
        for (const nlohmann::json& v : shown["viewports"])
            if (v["title"].get<std::string>().rfind(prefix, 0) == 0) title = v["title"].get<std::string>();
        Window dialog = 0;
        ASSERT_TRUE(waitUntil(c, [&] { return (dialog = pointer->window(title.c_str())) != 0; })) << title;
        // The pointer stays on the button, outside the dialog: the dialog
        // has the keyboard all the same.
        EXPECT_TRUE(waitUntil(c, [&] { return keyboardWindow() == dialog; }))
            << "the keyboard is at 0x" << std::hex << keyboardWindow() << ", the dialog 0x" << dialog;
        pointer->key(XK_Escape, true);
        pointer->key(XK_Escape, false);
        EXPECT_TRUE(waitUntil(c, [&] { return pointer->window(title.c_str()) == 0; }))
            << "Escape left the " << prefix << " dialog on the screen";
        EXPECT_TRUE(waitForViewport(c, false, [&](GUIClient& g) { return viewportTitled(g, prefix); }));
        ask(c, "SELECT_VIEWPORT main");
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, DialogKeysE2E, ::testing::Values(Scales{144, 96}, Scales{96, 96}),
                         [](const ::testing::TestParamInfo<Scales>& i) {
                             return "From" + std::to_string(i.param.from) + "To" + std::to_string(i.param.to);
                         });

} // namespace
} // namespace qv
#endif
