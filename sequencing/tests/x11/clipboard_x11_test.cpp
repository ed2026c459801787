// The step grid's clipboard on the X11 CLIPBOARD selection of a private
// Xvfb, read and written by xclip as another program would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/layer_clipboard.h"
#include "sequencing/model/step_cells_text.h"
#include "sequencing/step_grid.h"
#include "sequencing/tests/seq_fixture.h"
// Xlib last: its macros (None, Bool) clash with the names above.
#include "platform/x11/tests/x11_test_support.h"
#include "platform/x11/x11_selection.h"
#include <X11/Xatom.h>

namespace qv::test {
namespace {

using platform::x11::xtest::OtherClipboardOwner;
using platform::x11::xtest::runWithDisplay;
using platform::x11::xtest::XvfbServer;

// Another program owning CLIPBOARD that answers a text request its own way:
// with the text as UTF8_STRING, with the bytes under a type that is not
// text, or only with an answer to a request that was never made.
class OtherProgram : public OtherClipboardOwner {
public:
    enum class Answer { Text, NotText, WrongRequest };
    OtherProgram(std::string text, Answer answer) : text_(std::move(text)), answer_(answer) {
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        bytes_ = XInternAtom(display_, "KMO_TEST_BYTES", False);
        start();
    }
    ~OtherProgram() override { stop(); }

private:
    void handle(XEvent& ev) override {
        if (ev.type != SelectionRequest) return;
        XSelectionRequestEvent& req = ev.xselectionrequest;
        XChangeProperty(display_, req.requestor, req.property, answer_ == Answer::NotText ? bytes_ : utf8_, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(text_.data()),
                        int(text_.size()));
        if (answer_ == Answer::WrongRequest) req.target = req.target == XA_STRING ? utf8_ : XA_STRING;
        platform::x11::answerSelectionRequest(display_, ev, req.property);
    }

    std::string text_;
    Answer answer_;
    Atom utf8_ = 0, bytes_ = 0;
};

class StepGridOnX11Clipboard : public SequencingTest {
protected:
    void SetUp() override {
        SequencingTest::SetUp();
        if (IsSkipped()) return;
        XvfbServer& server = XvfbServer::instance();
        if (!server.running()) GTEST_SKIP() << server.reason();
        if (access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "xclip is not installed";
        std::string error;
        ASSERT_TRUE(layer.open(server.display().c_str(), error)) << error;
        platformOnLayer = std::make_unique<platform::DetachedPlatform>(&layer);
        layer.setPlatform(platformOnLayer.get());
        installClipboardBackend(&x11Clipboard);
        grid = make<QVStepGrid>({0, 0, 384, 192});
        grid->setModel(&model);
        grid->setFocusedWidget(grid, 2);
    }
    void TearDown() override {
        installClipboardBackend(&clipboard);
        SequencingTest::TearDown();
    }
    platform::x11::X11WindowLayer layer;
    std::unique_ptr<platform::DetachedPlatform> platformOnLayer;
    platform::LayerClipboard x11Clipboard{&layer};
    seq::StepEditModel model{16, 12};
    QVStepGrid* grid = nullptr;
};

TEST_F(StepGridOnX11Clipboard, CopyReachesOtherProgramsAndTheirTextPastes) {
    model.addStep(4, 10, 100, true);
    tap(key::kA + 2, kModCtrl); // Ctrl+C
    EXPECT_EQ(runWithDisplay("timeout 10 xclip -o -selection clipboard"),
              "QVSTEPCELLS 2 1 4 10 0 0 100 0 1 0 0 0 0 0 0 0 0 0");

    // Another program's version 1 text: Paste is enabled when the menu opens.
    model.clearAll();
    model.clipboard.clear();
    for (int i = 0; i < 8; ++i) model.defaultParams[i] = uint8_t(i + 1);
    runWithDisplay(
        "printf 'QVSTEPCELLS 1 1 0 0 0 0 90 0 1 0' | timeout 10 xclip -selection clipboard -i -loops 2 "
        "-quiet >/dev/null 2>&1 &");
    const std::string theirs = "QVSTEPCELLS 1 1 0 0 0 0 90 0 1 0";
    // Poll until xclip owns the selection.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    jx::ImmutableString now;
    while (std::chrono::steady_clock::now() < end && !(x11Clipboard.getText(now) && now.sv() == theirs))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(now.sv(), theirs);
    WidgetEvent e(kEventContextMenu);
    e.x = grid->columnX(6) + 12, e.y = grid->rowY(3) + 8;
    grid->onEvent(e);
    QVMenuWindow* menu = topMenu();
    EXPECT_FALSE(QVStepGrid::menuSource().rootItem().childAt(2)->hasFlag(kItemDisabled)) << "Paste";
    ASSERT_NE(menu, nullptr);
    clickAt(rowCentre(menu, 2));
    ASSERT_EQ(model.steps.size(), 1u);
    const seq::EditStep& s = model.steps[0];
    EXPECT_EQ(s.step, 6);
    EXPECT_EQ(s.row, 3);
    EXPECT_EQ(s.velocity, 90);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.params[i], i + 1) << "version 1 takes the default parameters";
}

// What another program sends is taken only within the step-cell text bound,
// only as text, and only as the answer to the request made.
TEST_F(StepGridOnX11Clipboard, OtherProgramsTextIsBoundedTypedAndAnswered) {
    const std::string cells = "QVSTEPCELLS 1 1 0 0 0 0 90 0 1 0";
    using Answer = OtherProgram::Answer;
    auto pasteEnabled = [&](const std::string& text, Answer answer) {
        OtherProgram other(text, answer);
        model.clipboard.clear();
        WidgetEvent e(kEventContextMenu);
        e.x = grid->columnX(1) + 4, e.y = grid->rowY(1) + 4;
        grid->onEvent(e);
        const bool enabled = !QVStepGrid::menuSource().rootItem().childAt(2)->hasFlag(kItemDisabled);
        if (QVMenuWindow* menu = topMenu()) menu->close();
        return enabled;
    };
    EXPECT_TRUE(pasteEnabled(cells, Answer::Text));
    const std::string spaced = cells + std::string(seq::kMaxStepCellsTextBytes - cells.size(), ' ');
    EXPECT_TRUE(pasteEnabled(spaced, Answer::Text)) << "at the bound";
    EXPECT_FALSE(pasteEnabled(spaced + " ", Answer::Text)) << "past the bound";
    EXPECT_FALSE(pasteEnabled(cells, Answer::NotText));
    EXPECT_FALSE(pasteEnabled(cells, Answer::WrongRequest));
    EXPECT_TRUE(model.clipboard.empty());
}

} // namespace
} // namespace qv::test
