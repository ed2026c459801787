// The platform message box reached from a widget: the message dialog asks
// the UI context, the context asks the back end for the viewport's window,
// and the platform's answer comes back to the context that asked, once.
#include <gtest/gtest.h>

#include <string>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/tests/asking_framework.h"
#include "app/tests/two_contexts_fixture.h"
#include "app/ui_context.h"
#include "platform/backend_detached.h"
#include "platform/detached_platform.h"
#include "platform/headless/headless_window_layer.h"
#include "platform/platform_events.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/widgets/windows/message_dialog.h"

namespace {

// Asks a yes/no question through the platform box on its second frame and
// closes the main window once answered (or after a bound of frames).
class AskingFramework final : public AskingFrameworkBase {
public:
    using AskingFrameworkBase::AskingFrameworkBase;
    // Leaves early while there is no context, no active viewport or no root. In that case
    // frameworkDialogs keeps its starting -1, so the test's expected 0 also proves that the dialog
    // was really shown.
    void ask() override {
        qv::UIContext* c = uiContexts().empty() ? nullptr : uiContexts().front();
        qv::Viewport* v = c ? c->viewports().getActiveViewport() : nullptr;
        if (!v || !v->root) return;
        // show() below is given a root and an id but no context, so the asking context is made
        // current first.
        setCurrentUIContext(c);
        qv::MessageDialog d(qv::MessageDialog::kYesNo, QVID());
        d.native = 1;
        d.title = jx::ImmutableString("Ostrel");
        d.message = jx::ImmutableString("Keep the changes?");
        // The second argument is the framework's own dialog. It is null when the platform box gave
        // the answer, and byFramework records that difference.
        d.callback = [this](QVID id, qv::QVMessageDialog* framework) {
            ++answers;
            answer = id;
            byFramework = framework != nullptr;
            answered = true;
        };
        d.show(v->root, QVID());
        // Counts message dialogs directly under the root right after show(). One found here would
        // mean that the framework had drawn its own box instead of asking the platform.
        frameworkDialogs = 0;
        for (qv::QVWidget* w = v->root->firstChild(); w; w = w->nextSibling())
            if (jx::typedObjectCast<qv::QVMessageDialog>(w)) ++frameworkDialogs;
    }
    int answers = 0, frameworkDialogs = -1;
    bool byFramework = false;
    QVID answer;
};

TEST(MessageBoxJoin, ADialogAsksThePlatformAndTheAnswerComesBackOnce) {
    AskingFramework framework(qv::ProcessEnv::instance());
    qv::setBackendFramework(&framework);
    qv::platform::HeadlessWindowLayer layer;
    // The scripted button code 4 travels back through the context and reaches the callback as
    // kNoId, which is what the test compares below.
    layer.scriptMessageBox(4); // "No"
    const int32_t result = qv::platform::runPlatformProgram(&layer, 0, nullptr, nullptr);
    // The registered pointer refers to a local object, so it is taken back before the function
    // ends.
    qv::setBackendFramework(nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(framework.frameworkDialogs, 0) << "no framework dialog: the platform shows the box";
    EXPECT_EQ(framework.answers, 1);
    EXPECT_EQ(framework.answer, QVID(qv::MessageDialog::kNoId));
    EXPECT_FALSE(framework.byFramework);
    bool logged = false;
    for (const std::string& line : layer.takeLog())
        if (line.find("messagebox Keep the changes?") != std::string::npos) logged = true;
    EXPECT_TRUE(logged) << "the platform was asked";
}

// A back end that takes every box and answers nothing by itself.
class TakingBackend final : public qv::BackendDetached {
public:
    using qv::BackendDetached::BackendDetached;
    // Writes the request down before deciding, so a refused box also shows up in asked. The return
    // value tells the context whether an answer is to be waited for; with false the context
    // answers 0 itself.
    bool showMessageBox(qv::BackendViewport*, const qv::platform::MessageBoxRequest& request) override {
        asked.push_back(request.text);
        details.push_back(request.detail);
        tickets.push_back(request.ticket);
        return takes;
    }
    std::vector<std::string> asked, details;
    std::vector<uint64_t> tickets;
    bool takes = true;
};

// Runs two UI contexts against one TakingBackend, so that a test can play the platform: it lets
// boxes pend and then delivers the answers by hand.
class MessageBoxContexts : public TwoContextsFixture<TakingBackend> {
protected:
    // The callback keeps a reference to the caller's vector. The vector must therefore outlive the
    // box, including one that is answered by a detach.
    void ask(qv::UIContext* c, const char* text, std::vector<int32_t>& answers) {
        framework.setCurrentUIContext(c);
        qv::platform::MessageBoxRequest r;
        r.text = text;
        c->showInOwnViewport(r, nullptr, [&answers](int32_t a) { answers.push_back(a); });
    }
};

TEST_F(MessageBoxContexts, AnswersGoToTheAskersInTheOrderTheyAsked) {
    std::vector<int32_t> first, second;
    // The context with the higher index asks first, so the expected order can come from the order
    // of asking and not from the order of the contexts.
    ask(contexts[1], "second context first", second);
    ask(contexts[0], "first context second", first);
    EXPECT_EQ(backend.asked.size(), 2u);
    EXPECT_TRUE(first.empty() && second.empty()) << "answers come later";
    // This notice carries a bare answer without a ticket, so it goes to the request that has
    // waited longest: 3 reaches the second context, then 1 reaches the first.
    framework.deliverPlatformNotice(3);
    EXPECT_EQ(second, std::vector<int32_t>{3});
    EXPECT_TRUE(first.empty());
    framework.deliverPlatformNotice(1);
    EXPECT_EQ(first, std::vector<int32_t>{1});
    framework.deliverPlatformNotice(2);
    EXPECT_EQ(first.size() + second.size(), 2u) << "an answer nobody waits for is dropped";
}

TEST_F(MessageBoxContexts, ARefusalAnswersZeroAtOnceAndADetachAnswersAPendingBox) {
    std::vector<int32_t> answers;
    backend.takes = false;
    // The back end returns false here, and the 0 is already in the vector when the call returns,
    // without any notice being delivered.
    ask(contexts[0], "refused", answers);
    EXPECT_EQ(answers, std::vector<int32_t>{0});
    backend.takes = true;
    ask(contexts[1], "pending", answers);
    EXPECT_EQ(answers.size(), 1u);
    framework.setCurrentUIContext(contexts[1]);
    // Detaching closes the pending box with answer 0, since nobody could receive its real answer
    // later. That makes the list {0, 0}: the refusal, then the detach.
    framework.detachUIContext(contexts[1]);
    framework.releaseUIContext(contexts[1]);
    // The context is released, so the fixture's array must not keep pointing at it.
    contexts[1] = nullptr;
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 0})) << "closed without a button";
    // The request went away with its context, so this late answer finds no asker and the size
    // stays 2.
    framework.deliverPlatformNotice(1);
    EXPECT_EQ(answers.size(), 2u);
}

TEST_F(MessageBoxContexts, ASecondBoxWhileOneIsOpenIsRefusedAndTheFirstKeepsItsAnswer) {
    std::vector<int32_t> first, second, third;
    ask(contexts[0], "first", first);
    // The limit is one open box for one context. The context refuses this one itself, which is why
    // the back end's list still holds just "first".
    ask(contexts[0], "second", second);
    EXPECT_EQ(backend.asked, std::vector<std::string>{"first"}) << "the second box is never asked for";
    EXPECT_EQ(second, std::vector<int32_t>{0}) << "refused before the call returned";
    EXPECT_TRUE(first.empty());
    framework.deliverPlatformNotice(3); // "Yes" in the first box
    EXPECT_EQ(first, std::vector<int32_t>{3});
    EXPECT_EQ(second.size(), 1u) << "every callback runs once";
    ask(contexts[0], "third", third);
    EXPECT_EQ(backend.asked.size(), 2u) << "once answered, the next box opens";
    framework.deliverPlatformNotice(4);
    EXPECT_EQ(third, std::vector<int32_t>{4});
}

// The platform shows one box at a time: a box asked for by a second context
// while the first context's box is up is refused at once with answer 0. That
// refusal names the second request and must not close the first.
TEST_F(MessageBoxContexts, ARefusalOfASecondContextsBoxReachesThatContextOnly) {
    std::vector<int32_t> first, second;
    ask(contexts[0], "first", first);
    ask(contexts[1], "second", second);
    ASSERT_EQ(backend.tickets.size(), 2u);
    // Zero is not used as a ticket, and two open requests have different tickets, so an answer can
    // name its request exactly.
    EXPECT_NE(backend.tickets[0], 0u);
    EXPECT_NE(backend.tickets[0], backend.tickets[1]);
    // Answers the younger request first. Matching by age, as the ticketless notice does, would
    // have handed this 0 to the first context.
    framework.deliverMessageBoxAnswer(0, backend.tickets[1]);
    EXPECT_EQ(second, std::vector<int32_t>{0});
    EXPECT_TRUE(first.empty()) << "the first box is still up";
    framework.deliverMessageBoxAnswer(3, backend.tickets[0]);
    EXPECT_EQ(first, std::vector<int32_t>{3});
    framework.deliverMessageBoxAnswer(2, backend.tickets[0]);
    EXPECT_EQ(first.size() + second.size(), 2u) << "an answer to a closed request is dropped";
}

TEST_F(MessageBoxContexts, TheDetailTextReachesTheBackEnd) {
    framework.setCurrentUIContext(contexts[0]);
    qv::platform::MessageBoxRequest r;
    r.text = "message";
    // The ask() helper fills in the text alone, so this request is built by hand to carry a detail
    // as well.
    r.detail = "more below";
    std::vector<int32_t> answers;
    contexts[0]->showInOwnViewport(r, nullptr, [&answers](int32_t a) { answers.push_back(a); });
    ASSERT_EQ(backend.details.size(), 1u);
    EXPECT_EQ(backend.details[0], "more below");
    framework.deliverPlatformNotice(1);
    EXPECT_EQ(answers, std::vector<int32_t>{1});
}

} // namespace
