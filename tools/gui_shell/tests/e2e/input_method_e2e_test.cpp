// Text from an input method typed into the standalone KMOstrel under
// Xvfb: uim's XIM server runs on the program's display, the player clicks
// the preset manager's search field with the real pointer, and the text
// the server commits appears in the field on the screen.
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
    std::string searchText() {
        const std::string reply = ask(client, "PICK by=class val=pm-search");
        return reply.rfind("OK {", 0) == 0 ? jsonOf(reply)["text"].get<std::string>() : std::string();
    }
    TempFolder dir, config, home, runtime;
    Display* display = nullptr;
    std::unique_ptr<UimXim> xim;
};

TEST_F(InputMethodE2E, CommittedTextAppearsInTheSearchField) {
    Box field;
    ASSERT_TRUE(pickedBox(client, "class", "pm-search", field));
    toScreen(field.x + field.w / 2, field.y + field.h / 2);
    pointer.click(1);
    ASSERT_TRUE(pointer.focus("KM-Ostrel"));
    ASSERT_TRUE(xim->waitForFocus()) << "no input context of the program got the focus";
    ask(client, "WAIT 5");
    const test::Picture before = screenshot(client);

    const std::string text = "B\xC3\xA4ss";
    ASSERT_TRUE(xim->commit(text));
    for (int i = 0; i < 100 && searchText() != text; ++i) ask(client, "WAIT 2");
    EXPECT_EQ(searchText(), text);
    ask(client, "WAIT 10");
    const test::Picture after = screenshot(client);
    ASSERT_GT(after.width, 0);
    EXPECT_GT(differingShare(before, after, field), 0.01) << "the field does not show the text";
    EXPECT_GT(markedShare(after, field), 0.03) << "no text drawn in the field";
}

} // namespace
} // namespace qv
#endif
