// The window layouts dialog's "Save to File ..." in a whole program run on
// the headless platform: with a desktop file chooser the platform's
// scripted answer names the file; without one the framework's own dialog
// opens, and a name typed there with Enter is where the layouts go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/tests/asking_framework.h"
#include "app/ui_context.h"
#include "docking/dock_container.h"
#include "docking/window_manager.h"
#include "docking/window_workspaces.h"
#include "platform/detached_platform.h"
#include "platform/file_dialog_portal_data.h"
#include "platform/headless/headless_window_layer.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_event.h"
#include "ui/filebrowser/file_dialog.h"
#include "ui/text/edit_field.h"

namespace {

// Opens the dialog over a manager with two stored layouts on its second
// frame and asks it to save them to a file; the test's part of each later
// frame answers the framework's file dialog when one shows.
class LayoutsSaving : public AskingFrameworkBase {
public:
    using AskingFrameworkBase::AskingFrameworkBase;
    // Each early return leaves asked false, so the later frames look for a file dialog only once
    // the window layouts dialog exists and has been sent its click.
    void ask() override {
        if (!makeFirstContextCurrent()) return;
        qv::Viewport* v = uiContexts().front()->viewports().getActiveViewport();
        if (!v || !v->root) return;
        manager = std::make_unique<qv::WindowManager>();
        manager->setDesktop(v->root);
        // Both names store the same desktop. The order matters: Mixing is saved second, which is
        // why the written file is expected to carry "last_layout Mixing".
        for (const char* name : {"Editing", "Mixing"})
            manager->saveCurrentWindowSetAs(jx::ImmutableString(name));
        dialog = new qv::WindowWorkspaces(manager.get());
        v->root->insertChild(dialog, 0, nullptr, 0);
        dialog->setRect({10, 10, 600, 400});
        // The event goes straight to the menu button with the save entry's id as its refId, so the
        // test doesn't have to open a menu and pick from it.
        qv::WidgetEvent click(qv::kEventClick);
        click.target = dialog->getWidget(QVID("menu_button"));
        click.refId = QVID("save_layouts").value;
        qv::QVWidget::invokeEvent(click.target, click);
        asked = true;
    }
    // The base class handles the frame's input first, then this part reacts to what that produced.
    // The file appearing at path is what counts as the answer, whichever dialog named it; while
    // path is empty there is nothing to wait for.
    void processInputQueue() override {
        AskingFrameworkBase::processInputQueue();
        if (asked && !answered && !uiContexts().empty()) answerOwnDialog();
        if (!path.empty() && std::filesystem::exists(path)) answered = true;
        if (closing && dialog) {
            // The manager's end takes the dialog with it.
            manager.reset();
            dialog = nullptr;
        }
    }
    // Runs on each frame until a dialog has been answered. With the platform's chooser in use it
    // finds none, so ownDialog stays false.
    void answerOwnDialog() {
        setCurrentUIContext(uiContexts().front());
        qv::QVFileDialog* found = nullptr;
        uiContexts().front()->viewports().forEach([&](qv::Viewport& v) {
            // Only direct children of a viewport's root are looked at, and the first dialog not
            // already closing wins; once found is set, the loop ends at once for the remaining
            // viewports.
            for (qv::QVWidget* w = v.root ? v.root->firstChild() : nullptr; w && !found; w = w->nextSibling())
                if (auto* d = jx::typedObjectCast<qv::QVFileDialog>(w); d && !d->isClosing()) found = d;
        });
        if (!found || typed || !found->nameField()) return;
        ownDialog = true;
        typed = true;
        // Taken before Enter is sent, since that key can close the dialog. A dialog showing /tmp/a
        // gives /tmp/a/layouts.txt.
        path = std::string(found->currentFolder().sv()) + "/layouts.txt";
        found->nameField()->setText(jx::ImmutableString("layouts.txt"));
        qv::WidgetEvent enter(qv::kEventKeyDown);
        enter.target = found->nameField();
        enter.key = qv::key::kEnter;
        qv::QVWidget::invokeEvent(found->nameField(), enter);
    }

    // Owns the manager that dialog was built on; dialog is a plain pointer and must be cleared
    // when the manager goes.
    std::unique_ptr<qv::WindowManager> manager;
    qv::WindowWorkspaces* dialog = nullptr;
    // Where the layouts are expected: set by the test before the run, or filled in by
    // answerOwnDialog().
    std::string path;
    bool asked = false, ownDialog = false, typed = false;
};

class WindowLayoutsFileJoin : public ::testing::Test {
protected:
    // mkdtemp rewrites the X's in place, so the pattern has to be a writable array. HOME points at
    // the new folder so that the framework's dialog starts there and not in the user's own home.
    void SetUp() override {
        char pattern[] = "/tmp/kmo-layouts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        if (const char* home = std::getenv("HOME")) savedHome = home;
        setenv("HOME", folder.c_str(), 1);
    }
    void TearDown() override {
        if (savedHome)
            setenv("HOME", savedHome->c_str(), 1);
        else
            unsetenv("HOME");
        // With an error code the removal reports failure without throwing, so leftover files don't
        // fail the test.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // A file that can't be opened reads as an empty string, so the searches for layout names then
    // fail.
    static std::string read(const std::string& path) {
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }
    // The framework and layer are locals of the test, so the global pointer to the framework is
    // cleared before they go out of scope.
    int32_t run(LayoutsSaving& framework, qv::platform::HeadlessWindowLayer& layer) {
        qv::installFrameworkLibraries();
        qv::setBackendFramework(&framework);
        const int32_t result = qv::platform::runPlatformProgram(&layer, 0, nullptr, nullptr);
        qv::setBackendFramework(nullptr);
        return result;
    }
    std::string folder;
    std::optional<std::string> savedHome;
};

TEST_F(WindowLayoutsFileJoin, TheFileChoosersAnswerNamesTheFile) {
    LayoutsSaving framework(qv::ProcessEnv::instance());
    framework.path = folder + "/chosen.layouts";
    qv::platform::HeadlessWindowLayer layer;
    layer.setFileDialogPortal(true);
    layer.scriptFileDialog(qv::platform::kDialogAccepted, {framework.path});
    EXPECT_EQ(run(framework, layer), 0);
    EXPECT_FALSE(framework.ownDialog);
    EXPECT_EQ(layer.lastFileDialogOptions().kind, 2) << "a save dialog";
    const std::string text = read(framework.path);
    EXPECT_NE(text.find("window_layout Editing"), std::string::npos) << text;
    EXPECT_NE(text.find("window_layout Mixing"), std::string::npos) << text;
}

TEST_F(WindowLayoutsFileJoin, WithoutAPortalTheFrameworksDialogTakesTheName) {
    LayoutsSaving framework(qv::ProcessEnv::instance());
    qv::platform::HeadlessWindowLayer layer;
    EXPECT_EQ(run(framework, layer), 0);
    EXPECT_TRUE(framework.ownDialog);
    // Holds only if the dialog opened in the folder HOME names, as the test typed a bare file
    // name.
    EXPECT_EQ(framework.path, folder + "/layouts.txt");
    const std::string text = read(framework.path);
    EXPECT_NE(text.find("last_layout Mixing"), std::string::npos) << text;
    EXPECT_NE(text.find("window_layout Editing"), std::string::npos) << text;
}

} // namespace
