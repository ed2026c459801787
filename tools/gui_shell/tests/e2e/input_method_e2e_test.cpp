// An input method with the standalone KMOstrel under Xvfb: uim's XIM
// server runs on the program's display, the player clicks the preset
// manager's search field with the real pointer, the program's input
// context takes the focus and the text the server commits appears in the
// field on the screen.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/uim_xim.h"
#include "tools/gui_shell/tests/e2e/wide_screen_program.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;

class InputMethodE2E : public WideScreenProgram {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ready()) << "no Xvfb of our own";
        ASSERT_TRUE(pointer.open());
        ASSERT_TRUE(UimXim::installed()) << "no uim-xim: scripts/install-deps.sh installs it";
        display = XOpenDisplay(screen.display().c_str());
        ASSERT_NE(display, nullptr);
        xim = std::make_unique<UimXim>(screen.display(), home.path, runtime.path);
        ASSERT_TRUE(xim->waitReady(display)) << "the input method server did not start";
        // The program's character type is the server's; LC_ALL would win.
        ASSERT_TRUE(launchWithPresetManager(
            client, KMO_STANDALONE_PROGRAM, dir, config, home, runtime, screen.displayEntry(),
            {"XMODIFIERS=@im=uim", "LC_ALL=", std::string("LC_CTYPE=") + UimXim::kLocale}))
            << "the preset manager did not open";
        ASSERT_TRUE(findWindow());
        ask(client, "FPS off");
    }
    void TearDown() override {
        WideScreenProgram::TearDown();
        xim.reset();
        if (display) XCloseDisplay(display);
    }
    // Clicks the search field with the real pointer and gives the window
    // the focus, as a window manager does; true once the field has the
    // keyboard focus and the server reports an input context focused.
    ::testing::AssertionResult clickSearchField() {
        Box field;
        if (!pickedBox(client, "class", "pm-search", field))
            return ::testing::AssertionFailure() << "no field";
        toScreen(field.x + field.w / 2, field.y + field.h / 2);
        pointer.click(1);
        if (!waitUntil(client, [&] { return searchFocused(client); }))
            return ::testing::AssertionFailure() << "the click did not focus the field";
        if (!pointer.focus("KM-Ostrel")) return ::testing::AssertionFailure() << "no window to focus";
        if (!xim->waitForFocus())
            return ::testing::AssertionFailure() << "no input context of the program got the focus";
        return ::testing::AssertionSuccess();
    }
    TempFolder dir, config, home, runtime;
    Display* display = nullptr;
    std::unique_ptr<UimXim> xim;
};

// The player clicks the search field: the field takes the keyboard focus
// and the program's input context the input method's.
TEST_F(InputMethodE2E, TheSearchFieldsClickFocusesTheInputContext) {
    ASSERT_TRUE(clickSearchField());
}

// The text the server commits appears in the focused field, the first key
// event after the field took the focus (a commit that moved the
// composition's spot was lost now and then).
TEST_F(InputMethodE2E, CommittedTextAppearsInTheSearchField) {
    ASSERT_TRUE(clickSearchField());
    Box field;
    ASSERT_TRUE(pickedBox(client, "class", "pm-search", field));
    ask(client, "WAIT 5");
    const test::Picture before = screenshot(client);

    const std::string text = "B\xC3\xA4ss";
    ASSERT_TRUE(xim->commit(text));
    // The text takes several processes' turns (the helper server, the
    // input method server, the X server, the program) on a loaded machine.
    EXPECT_TRUE(waitUntil(client, [&] { return searchText(client) == text; })) << xim->heard();
    test::Picture after;
    waitUntil(client, [&] {
        after = screenshot(client);
        return after.width > 0 && differingShare(before, after, field) > 0.01;
    });
    ASSERT_GT(after.width, 0);
    EXPECT_GT(differingShare(before, after, field), 0.01) << "the field does not show the text";
    EXPECT_GT(markedShare(after, field), 0.03) << "no text drawn in the field";
}

} // namespace
} // namespace qv
#endif
