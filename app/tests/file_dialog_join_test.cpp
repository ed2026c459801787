// A file dialog asked from UI code: the request goes through the presenter
// the framework installs to the asking thread's UI context, from there to
// the back end and the platform's window layer, and the layer's answer comes
// back to the request's completion on the UI thread, once.
#include <gtest/gtest.h>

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

namespace {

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
class AskingFramework final : public AskingFrameworkBase {
public:
    using AskingFrameworkBase::AskingFrameworkBase;
    void ask() override {
        qv::UIContext* c = uiContexts().empty() ? nullptr : uiContexts().front();
        if (!c) return;
        setCurrentUIContext(c);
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

// A back end that takes every dialog and answers nothing by itself.
class TakingBackend final : public qv::BackendDetached {
public:
    using qv::BackendDetached::BackendDetached;
    bool showFileDialog(qv::BackendViewport*, const qv::platform::FileDialogOptions& options) override {
        titles.emplace_back(options.title.sv());
        return takes;
    }
    std::vector<std::string> titles;
    bool takes = true;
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
    void answer(bool accepted, std::vector<std::string> paths) {
        std::vector<jx::ImmutableString> list;
        for (const std::string& p : paths) list.emplace_back(p);
        framework.postFileDialogResult(0, accepted, list);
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

} // namespace
