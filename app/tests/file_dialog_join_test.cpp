// A file dialog asked from UI code: the request goes through the presenter
// the framework installs to the asking thread's UI context, from there to
// the back end and the platform's window layer, and the layer's answer comes
// back to the request's completion on the UI thread, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/tests/asking_framework.h"
#include "app/tests/two_contexts_fixture.h"
#include "app/ui_context.h"
#include "platform/backend_detached.h"
#include "platform/detached_platform.h"
#include "platform/file_dialog_portal_data.h"
#include "platform/file_dialog_request.h"
#include "platform/headless/headless_window_layer.h"
#include "platform/platform_events.h"
#include "ui/core/widget_event.h"
#include "ui/filebrowser/file_dialog.h"
#include "ui/widgets/button.h"

namespace {

// The framework file dialog open in any of the context's viewports.
qv::QVFileDialog* openFileDialogIn(qv::UIContext* c) {
    qv::QVFileDialog* found = nullptr;
    c->viewports().forEach([&](qv::Viewport& v) {
        for (qv::QVWidget* w = v.root ? v.root->firstChild() : nullptr; w && !found; w = w->nextSibling())
            if (auto* d = jx::typedObjectCast<qv::QVFileDialog>(w); d && !d->isClosing()) found = d;
    });
    return found;
}

// An owner as widgets are: every link bound to it hears of its deletion
// (the context keeps a copy of the request, with a link of its own).
struct Owner : qv::FileDialogOwnerI {
    bool addListener(qv::FileDialogOwnerLink* l) override {
        links.push_back(l);
        return true;
    }
    void removeListener(qv::FileDialogOwnerLink* l) override { std::erase(links, l); }
    ~Owner() override {
        for (qv::FileDialogOwnerLink* l : std::vector<qv::FileDialogOwnerLink*>(links)) l->ownerDeleted();
    }
    std::vector<qv::FileDialogOwnerLink*> links;
};

// Asks for a save dialog on its second frame and closes the main window once
// answered (or after a bound of frames).
class AskingFramework : public AskingFrameworkBase {
public:
    using AskingFrameworkBase::AskingFrameworkBase;
    void ask() override {
        if (!makeFirstContextCurrent()) return;
        qv::FileDialogRequest request(qv::FileDialogKind::SaveFile);
        request.setTitle("Export Pads");
        const jx::StringView patterns[] = {"ostrelbank"};
        request.addFilter("Bank file (.ostrelbank)", patterns);
        shown = request.showWithResultCallback(&owner, [this](const qv::FileDialogResult& r) {
            ++answers;
            accepted = r.accepted;
            for (const jx::ImmutableString& p : r.paths) paths.emplace_back(p.sv());
            answered = true;
        });
    }
    Owner owner;
    int answers = 0;
    bool shown = false, accepted = false;
    std::vector<std::string> paths;
};

struct DialogRun {
    int32_t result = -1;
    std::vector<std::string> log;
    qv::platform::FileDialogOptions options;
};

DialogRun runWithScript(AskingFramework& framework, int32_t code, std::vector<std::string> paths) {
    qv::installFrameworkLibraries();
    qv::setBackendFramework(&framework);
    qv::platform::HeadlessWindowLayer layer;
    layer.setFileDialogPortal(true);
    layer.scriptFileDialog(code, std::move(paths));
    DialogRun run;
    run.result = qv::platform::runPlatformProgram(&layer, 0, nullptr, nullptr);
    qv::setBackendFramework(nullptr);
    run.log = layer.takeLog();
    run.options = layer.lastFileDialogOptions();
    return run;
}

TEST(FileDialogJoin, ARequestReachesTheLayerAndItsAnswerTheCompletionOnce) {
    AskingFramework framework(qv::ProcessEnv::instance());
    DialogRun run = runWithScript(framework, qv::platform::kDialogAccepted, {"/tmp/Mine.ostrelbank"});
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(framework.shown);
    EXPECT_EQ(framework.answers, 1);
    EXPECT_TRUE(framework.accepted);
    EXPECT_EQ(framework.paths, std::vector<std::string>{"/tmp/Mine.ostrelbank"});
    EXPECT_EQ(std::string(run.options.title.sv()), "Export Pads");
    ASSERT_EQ(run.options.filters.size(), 1u);
    EXPECT_EQ(std::string(run.options.filters[0].patterns.at(0).sv()), "ostrelbank");
}

TEST(FileDialogJoin, ACancelledDialogCompletesUnaccepted) {
    AskingFramework framework(qv::ProcessEnv::instance());
    runWithScript(framework, qv::platform::kDialogCancelled, {});
    EXPECT_EQ(framework.answers, 1);
    EXPECT_FALSE(framework.accepted);
    EXPECT_TRUE(framework.paths.empty());
}

// Without a portal the whole program shows the framework's dialog: found
// in the asking window on a later frame and cancelled there, it answers
// the request once, and the layer was never asked.
class OwnDialogAsking final : public AskingFramework {
public:
    using AskingFramework::AskingFramework;
    void processInputQueue() override {
        AskingFramework::processInputQueue();
        if (!shown || found || uiContexts().empty()) return;
        if (qv::QVFileDialog* dialog = openFileDialogIn(uiContexts().front())) {
            found = true;
            title = std::string(dialog->getText().sv());
            qv::WidgetEvent click(qv::kEventClick);
            qv::QVWidget::invokeEvent(dialog->cancelButton(), click);
        }
    }
    bool found = false;
    std::string title;
};

TEST(FileDialogJoin, WithoutAPortalTheProgramShowsItsOwnDialog) {
    OwnDialogAsking framework(qv::ProcessEnv::instance());
    qv::installFrameworkLibraries();
    qv::setBackendFramework(&framework);
    qv::platform::HeadlessWindowLayer layer;
    EXPECT_EQ(qv::platform::runPlatformProgram(&layer, 0, nullptr, nullptr), 0);
    qv::setBackendFramework(nullptr);
    const std::vector<std::string> log = layer.takeLog();
    EXPECT_TRUE(framework.found);
    EXPECT_EQ(framework.title, "Export Pads");
    EXPECT_EQ(framework.answers, 1);
    EXPECT_FALSE(framework.accepted);
    EXPECT_EQ(framework.paths, std::vector<std::string>{""}) << "a save dialog's preset path";
    EXPECT_EQ(std::count(log.begin(), log.end(), "filedialog kind 2"), 0) << "no platform request";
}

// Asks while its viewport has no platform window (as after a window the
// platform could not create): nothing can answer such a request later.
class WindowlessAsking final : public AskingFramework {
public:
    using AskingFramework::AskingFramework;
    void ask() override {
        qv::BackendViewport* vp = uiContexts().empty() ? nullptr : activeViewport(uiContexts().front());
        if (!vp) return;
        const uint16_t slot = vp->backendSlot;
        vp->backendSlot = 0;
        AskingFramework::ask();
        vp->backendSlot = slot;
    }
};

TEST(FileDialogJoin, ARequestOverAViewportWithoutAWindowIsAnsweredAtOnceAsCancelled) {
    WindowlessAsking framework(qv::ProcessEnv::instance());
    DialogRun run = runWithScript(framework, qv::platform::kDialogAccepted, {"/tmp/Mine.ostrelbank"});
    EXPECT_FALSE(framework.shown);
    EXPECT_EQ(framework.answers, 1);
    EXPECT_FALSE(framework.accepted);
    EXPECT_EQ(std::count(run.log.begin(), run.log.end(), "filedialog kind 2"), 0);
}

// Asks twice in a row: the second request replaces the first before either
// dialog was answered.
class TwiceAsking final : public AskingFrameworkBase {
public:
    using AskingFrameworkBase::AskingFrameworkBase;
    void ask() override {
        if (!makeFirstContextCurrent()) return;
        for (const char* title : {"first", "second"}) {
            qv::FileDialogRequest request(qv::FileDialogKind::SaveFile);
            request.setTitle(title);
            request.showWithResultCallback(&owner, [this, title](const qv::FileDialogResult& r) {
                heard.push_back(std::string(title) + (r.accepted ? " accepted" : " cancelled"));
                for (const jx::ImmutableString& p : r.paths) heard.emplace_back(p.sv());
                answered = answered || std::string(title) == "second";
            });
        }
    }
    Owner owner;
    std::vector<std::string> heard;
};

TEST(FileDialogJoin, EachAnswerReachesOnlyTheRequestItWasShownFor) {
    TwiceAsking framework(qv::ProcessEnv::instance());
    qv::installFrameworkLibraries();
    qv::setBackendFramework(&framework);
    qv::platform::HeadlessWindowLayer layer;
    layer.setFileDialogPortal(true);
    layer.scriptFileDialog(qv::platform::kDialogAccepted, {"/tmp/first.ostrelbank"});
    layer.scriptFileDialog(qv::platform::kDialogAccepted, {"/tmp/second.ostrelbank"});
    EXPECT_EQ(qv::platform::runPlatformProgram(&layer, 0, nullptr, nullptr), 0);
    qv::setBackendFramework(nullptr);
    const std::vector<std::string> log = layer.takeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "filedialog kind 2"), 2);
    EXPECT_EQ(framework.heard,
              (std::vector<std::string>{"first cancelled", "second accepted", "/tmp/second.ostrelbank"}))
        << "the replaced request hears \"cancelled\" once; its dialog's late answer is dropped";
}

// A back end that takes every dialog and answers nothing by itself.
class TakingBackend final : public qv::BackendDetached {
public:
    using qv::BackendDetached::BackendDetached;
    bool showFileDialog(qv::BackendViewport*, const qv::platform::FileDialogOptions& options,
                        int32_t requestId) override {
        titles.emplace_back(options.title.sv());
        folders.emplace_back(options.folder.sv());
        ids.push_back(requestId);
        return takes;
    }
    bool hasFileDialogPortal() override { return portal; }
    std::vector<std::string> titles, folders;
    std::vector<int32_t> ids;
    bool takes = true, portal = true;
};

class FileDialogContexts : public TwoContextsFixture<TakingBackend> {
protected:
    bool ask(qv::UIContext* c, const char* title, Owner& owner, std::vector<std::string>& got) {
        framework.setCurrentUIContext(c);
        qv::FileDialogRequest request(qv::FileDialogKind::OpenFile);
        request.setTitle(title);
        return request.showWithPathCallback(
            &owner, [&got](const jx::ImmutableString& p) { got.emplace_back(p.sv()); });
    }
    // Answers the request the back end was last asked for, or another.
    void answer(bool accepted, std::vector<std::string> paths, int32_t id = -1) {
        std::vector<jx::ImmutableString> list;
        for (const std::string& p : paths) list.emplace_back(p);
        framework.postFileDialogResult(id < 0 && !backend.ids.empty() ? backend.ids.back() : id, accepted,
                                       list);
        framework.processInputQueue();
    }
};

TEST_F(FileDialogContexts, TheAnswerGoesToTheContextThatAskedWhicheverIsCurrent) {
    qv::installFrameworkLibraries();
    Owner owner;
    std::vector<std::string> got;
    ASSERT_TRUE(ask(contexts[1], "Import a bank", owner, got));
    EXPECT_EQ(backend.titles, std::vector<std::string>{"Import a bank"});
    EXPECT_TRUE(contexts[1]->hasPendingFileDialog());
    EXPECT_FALSE(contexts[0]->hasPendingFileDialog());
    framework.setCurrentUIContext(contexts[0]);
    answer(true, {"/tmp/a.ostrelbank"});
    EXPECT_EQ(got, std::vector<std::string>{"/tmp/a.ostrelbank"});
    EXPECT_FALSE(contexts[1]->hasPendingFileDialog());
    answer(true, {"/tmp/b.ostrelbank"});
    EXPECT_EQ(got.size(), 1u) << "an answer nobody waits for is dropped";
}

TEST_F(FileDialogContexts, ARefusalLeavesNothingPendingAndADeletedOwnerGetsNoAnswer) {
    qv::installFrameworkLibraries();
    std::vector<std::string> got;
    {
        Owner owner;
        backend.takes = false;
        EXPECT_FALSE(ask(contexts[0], "refused", owner, got));
        EXPECT_FALSE(contexts[0]->hasPendingFileDialog());
        backend.takes = true;
        ASSERT_TRUE(ask(contexts[0], "owner goes", owner, got));
    }
    answer(true, {"/tmp/late.ostrelbank"});
    EXPECT_TRUE(got.empty()) << "the owner was deleted before the answer";
    EXPECT_FALSE(contexts[0]->hasPendingFileDialog());
}

// A request that cannot be shown (no active window, or the back end refuses)
// is answered at once as cancelled: the result completion hears "not
// accepted", a path completion nothing, and nothing is left pending for an
// answer that would never come.
TEST_F(FileDialogContexts, ARequestThatCannotBeShownIsAnsweredAtOnceAsCancelled) {
    qv::installFrameworkLibraries();
    struct Case {
        const char* what;
        bool noViewport, takes;
        size_t asked; // requests that reached the back end
    };
    const Case cases[] = {{"no active viewport", true, true, 0}, {"the back end refuses", false, false, 2}};
    qv::ViewportManager& viewports = contexts[0]->viewports();
    const uint16_t active = viewports.activeId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend.titles.clear();
        backend.takes = c.takes;
        if (c.noViewport) viewports.setActiveViewport(qv::ViewportManager::kNone);
        framework.setCurrentUIContext(contexts[0]);
        Owner owner;
        std::vector<qv::FileDialogResult> results;
        qv::FileDialogRequest request(qv::FileDialogKind::SaveFile);
        request.setTitle("Export Pads");
        EXPECT_FALSE(request.showWithResultCallback(
            &owner, [&results](const qv::FileDialogResult& r) { results.push_back(r); }));
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(results[0].accepted);
        EXPECT_TRUE(results[0].paths.empty());
        EXPECT_EQ(results[0].kind, int32_t(qv::FileDialogKind::SaveFile));
        std::vector<std::string> got;
        EXPECT_FALSE(ask(contexts[0], "Import a bank", owner, got));
        EXPECT_TRUE(got.empty());
        EXPECT_FALSE(contexts[0]->hasPendingFileDialog());
        EXPECT_EQ(backend.titles.size(), c.asked);
        // Once it can be shown again a request is shown and answered as usual.
        viewports.setActiveViewport(active);
        backend.takes = true;
        ASSERT_TRUE(ask(contexts[0], "Import a bank", owner, got));
        answer(true, {"/tmp/a.ostrelbank"});
        EXPECT_EQ(got, std::vector<std::string>{"/tmp/a.ostrelbank"});
        EXPECT_EQ(results.size(), 1u);
    }
}

// Each request carries an id of its own: an answer reaches the request it
// was shown for, in whichever context asked; a replaced request hears
// "cancelled" at once and the answer of its dialog is dropped.
TEST_F(FileDialogContexts, AnAnswerReachesTheRequestWhoseIdItCarries) {
    qv::installFrameworkLibraries();
    Owner owner;
    std::vector<std::string> first, second, other;
    std::vector<qv::FileDialogResult> replaced;
    framework.setCurrentUIContext(contexts[0]);
    qv::FileDialogRequest request(qv::FileDialogKind::SaveFile);
    ASSERT_TRUE(request.showWithResultCallback(
        &owner, [&replaced](const qv::FileDialogResult& r) { replaced.push_back(r); }));
    ASSERT_TRUE(ask(contexts[0], "first", owner, first));
    ASSERT_EQ(replaced.size(), 1u) << "the replaced request is answered when it is replaced";
    EXPECT_FALSE(replaced[0].accepted);
    ASSERT_TRUE(ask(contexts[0], "second", owner, second));
    ASSERT_TRUE(ask(contexts[1], "other", owner, other));
    ASSERT_EQ(backend.ids.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < i; ++j) EXPECT_NE(backend.ids[i], backend.ids[j]);
    EXPECT_EQ(contexts[0]->pendingFileDialogId(), backend.ids[2]);
    answer(true, {"/tmp/late.ostrelbank"}, backend.ids[1]);
    answer(true, {"/tmp/other.ostrelbank"}, backend.ids[3]);
    EXPECT_TRUE(first.empty()) << "a replaced request's answer is dropped";
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(other, std::vector<std::string>{"/tmp/other.ostrelbank"});
    EXPECT_TRUE(contexts[0]->hasPendingFileDialog());
    answer(true, {"/tmp/second.ostrelbank"}, backend.ids[2]);
    EXPECT_EQ(second, std::vector<std::string>{"/tmp/second.ostrelbank"});
    EXPECT_EQ(replaced.size(), 1u);
}

// The platform answers nothing for a window that is gone: a request pending
// over it hears "cancelled", unless the window's answer came first.
TEST_F(FileDialogContexts, ARequestWhoseWindowGoesAwayHearsCancelled) {
    qv::installFrameworkLibraries();
    Owner owner;
    for (bool answeredFirst : {false, true}) {
        SCOPED_TRACE(answeredFirst ? "answered before the window went" : "window gone unanswered");
        std::vector<qv::FileDialogResult> results;
        framework.setCurrentUIContext(contexts[1]);
        qv::FileDialogRequest request(qv::FileDialogKind::OpenFile);
        ASSERT_TRUE(request.showWithResultCallback(
            &owner, [&results](const qv::FileDialogResult& r) { results.push_back(r); }));
        framework.setCurrentUIContext(contexts[0]);
        std::vector<jx::ImmutableString> paths{jx::ImmutableString("/tmp/a.ostrelbank")};
        if (answeredFirst) framework.postFileDialogResult(backend.ids.back(), true, paths);
        framework.viewportWindowGone(framework.activeViewport(contexts[0])); // not the asker's
        EXPECT_TRUE(contexts[1]->hasPendingFileDialog());
        framework.viewportWindowGone(framework.activeViewport(contexts[1]));
        framework.processInputQueue();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].accepted, answeredFirst);
        EXPECT_EQ(results[0].paths.size(), answeredFirst ? 1u : 0u);
        EXPECT_FALSE(contexts[1]->hasPendingFileDialog());
    }
}

// Without a portal on the session bus: the framework's own dialog opens in
// the asking context's window, no platform request goes out, and its
// answer completes the request as a platform answer does.
class OwnFileDialogContexts : public FileDialogContexts {
protected:
    void SetUp() override {
        // The widget types first: a context made before them reads resource
        // text into nothing.
        qv::installFrameworkLibraries();
        FileDialogContexts::SetUp();
        backend.portal = false;
        framework.setCurrentUIContext(contexts[0]);
    }
    qv::QVFileDialog* openDialog() { return openFileDialogIn(contexts[0]); }
    static void clickOn(qv::QVWidget* w) {
        qv::WidgetEvent click(qv::kEventClick);
        qv::QVWidget::invokeEvent(w, click);
    }
    bool askKind(int32_t kind, Owner& owner, std::vector<qv::FileDialogResult>& results) {
        qv::FileDialogRequest request(static_cast<qv::FileDialogKind>(kind));
        return request.showWithResultCallback(
            &owner, [&results](const qv::FileDialogResult& r) { results.push_back(r); });
    }
};

TEST_F(OwnFileDialogContexts, EachKindOpensTheFrameworkDialogAndSendsNoPlatformRequest) {
    Owner owner;
    for (int32_t kind = 0; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        std::vector<qv::FileDialogResult> results;
        ASSERT_TRUE(askKind(kind, owner, results));
        qv::QVFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->kind(), kind);
        EXPECT_TRUE(contexts[0]->hasPendingFileDialog());
        EXPECT_TRUE(backend.titles.empty()) << "no platform request";
        // Cancelling answers through the input queue, with the preset paths.
        clickOn(dialog->cancelButton());
        EXPECT_TRUE(results.empty()) << "the answer is posted";
        framework.processInputQueue();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(results[0].accepted);
        EXPECT_EQ(results[0].paths.size(), kind == 1 ? 0u : 1u);
        EXPECT_FALSE(contexts[0]->hasPendingFileDialog());
        EXPECT_EQ(openDialog(), nullptr);
    }
}

TEST_F(OwnFileDialogContexts, AKindThatRunsNoDialogFailsAtOnceAndOpensNothing) {
    Owner owner;
    std::vector<qv::FileDialogResult> results;
    EXPECT_FALSE(askKind(7, owner, results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].accepted);
    EXPECT_TRUE(results[0].paths.empty());
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_FALSE(contexts[0]->hasPendingFileDialog());
    EXPECT_TRUE(backend.titles.empty());
}

TEST_F(OwnFileDialogContexts, WithAPortalThePlatformRequestGoesOutAndNoDialogOpens) {
    backend.portal = true;
    Owner owner;
    std::vector<qv::FileDialogResult> results;
    ASSERT_TRUE(askKind(2, owner, results));
    EXPECT_EQ(backend.titles.size(), 1u);
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(OwnFileDialogContexts, APathCallbackHearsTheAcceptedPathAndNothingOnCancel) {
    Owner owner;
    std::vector<std::string> got;
    ASSERT_TRUE(ask(contexts[0], "Export Pads", owner, got));
    qv::QVFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getText().sv(), "Export Pads");
    clickOn(dialog->cancelButton());
    framework.processInputQueue();
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(contexts[0]->hasPendingFileDialog());

    // A replaced request's dialog closes; the new one answers.
    std::vector<qv::FileDialogResult> replaced;
    ASSERT_TRUE(askKind(3, owner, replaced));
    qv::QVFileDialog* first = openDialog();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(askKind(3, owner, replaced));
    framework.processInputQueue();
    ASSERT_EQ(replaced.size(), 1u) << "the replaced request heard cancelled once";
    EXPECT_FALSE(replaced[0].accepted);
    qv::QVFileDialog* second = openDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->accept()) << "the current folder";
    framework.processInputQueue();
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_TRUE(replaced[1].accepted);
    EXPECT_EQ(replaced[1].paths.size(), 1u);
}

// A dialog asked for without a start folder opens in the folder the last
// accepted one chose in, through the portal and in the framework's own
// dialog; a cancelled one changes nothing and a given folder is kept.
TEST_F(OwnFileDialogContexts, ADialogWithoutAFolderOpensWhereTheLastOneChose) {
    backend.portal = true;
    Owner owner;
    std::vector<std::string> got;
    ASSERT_TRUE(ask(contexts[0], "Import a bank", owner, got));
    EXPECT_EQ(backend.folders.back(), "") << "nothing chosen yet";
    answer(true, {"/tmp/exports/User.ostrelbank"});
    ASSERT_TRUE(ask(contexts[0], "Import a bank", owner, got));
    EXPECT_EQ(backend.folders.back(), "/tmp/exports/");
    answer(false, {""});
    qv::FileDialogRequest given(qv::FileDialogKind::SaveFile);
    given.options().folder = jx::ImmutableString("/tmp/music");
    ASSERT_TRUE(given.showWithPathCallback(&owner, [](const jx::ImmutableString&) {}));
    EXPECT_EQ(backend.folders.back(), "/tmp/music");
    answer(true, {"/tmp/music/Pads.ostrelbank"});

    backend.portal = false;
    const std::string music = std::string(testing::TempDir()) + "kmo-dialog-folder";
    std::filesystem::create_directories(music);
    std::vector<qv::FileDialogResult> results;
    qv::FileDialogRequest folder(qv::FileDialogKind::PickFolder);
    folder.options().folder = jx::ImmutableString(music);
    ASSERT_TRUE(
        folder.showWithResultCallback(&owner, [&](const qv::FileDialogResult& r) { results.push_back(r); }));
    ASSERT_NE(openDialog(), nullptr);
    ASSERT_TRUE(openDialog()->accept()) << "the folder it shows";
    framework.processInputQueue();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(askKind(0, owner, results));
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(openDialog()->currentFolder().sv(), results[0].paths[0].sv()) << "a chosen folder is its own";
    clickOn(openDialog()->cancelButton());
    framework.processInputQueue();
    std::filesystem::remove_all(music);
}

TEST_F(OwnFileDialogContexts, TheOwnerDyingClosesTheDialogWithoutAnAnswer) {
    std::vector<qv::FileDialogResult> results;
    {
        Owner owner;
        ASSERT_TRUE(askKind(0, owner, results));
        ASSERT_NE(openDialog(), nullptr);
    }
    EXPECT_EQ(openDialog(), nullptr);
    framework.processInputQueue();
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(contexts[0]->hasPendingFileDialog());
}

} // namespace
