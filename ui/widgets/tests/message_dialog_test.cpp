// Message dialogs: the framework dialog's content, buttons, default button,
// shortcuts, owner rule, settling and fades; the platform path with its
// mapping, its single answer and its fallback when the platform refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/process_services.h"
#include "base/string_table.h"
#include "ui/core/widget_context.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"
#include "ui/text/tests/text_select_support.h"
#include "ui/widgets/button.h"
#include "ui/widgets/windows/message_dialog.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// A platform message box that keeps the request and its answer callable,
// or refuses at once.
struct ScriptedBox : WidgetServices {
    void showMessageBox(QVWidget*, const platform::MessageBoxRequest& r,
                        jx::Function<void(int32_t)> result) override {
        // Counts refused requests as well, so a test can tell a box that was refused from one that
        // was not asked for.
        ++shown;
        request = r;
        if (refuse) {
            // A refusal is reported inside the call, so the code that asked receives the result
            // before showMessageBox returns.
            result(0);
            return;
        }
        pending = std::move(result);
    }
    void answer(int32_t number) {
        // The callback is moved out and pending cleared before it runs. A callback that shows
        // another box can then store a new pending one, and a second answer finds nothing to call.
        jx::Function<void(int32_t)> f = std::move(pending);
        pending = nullptr;
        if (f) f(number);
    }
    bool refuse = false;
    int shown = 0;
    platform::MessageBoxRequest request;
    jx::Function<void(int32_t)> pending;
};

// One call of the callback. It keeps whether a dialog was passed, not the pointer, because the
// dialog may be deleted right after it answers. Answers from the platform box come without a
// dialog.
struct Answer {
    QVID id;
    bool withDialog;
};

class MessageDialogTest : public StandardWidgetsTest {
protected:
    MessageDialogTest() {
        // Keeps the dialogs as children of the main root, where dialog() looks for them.
        vm.platformWindowOption = false;
        registerTextWidgetClasses(processWidgetFactories());
    }
    ~MessageDialogTest() override {
        // A dialog that dies unanswered calls the callback, which writes to answers. It has to go
        // here, while the fixture's members still exist.
        if (QVMessageDialog* d = dialog()) d->removeAndDelete();
        // The services may point at box, a member that is destroyed before the base fixture, so
        // the pointer is cleared first.
        ctx().services = nullptr;
    }
    // A description whose callback records every answer.
    MessageDialog describe(int32_t kind) {
        MessageDialog d(kind, QVID());
        d.title = jx::ImmutableString("Unsaved changes");
        d.message = jx::ImmutableString("Save them first?");
        d.callback = [this](QVID id, QVMessageDialog* dialog) { answers.push_back({id, dialog != nullptr}); };
        return d;
    }
    // Searches the root afresh at each call, so after a dialog has been deleted the result is null
    // and not a stale pointer.
    QVMessageDialog* dialog() {
        for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
            if (auto* d = jx::typedObjectCast<QVMessageDialog>(w)) return d;
        return nullptr;
    }
    std::vector<std::string> buttonTexts() {
        std::vector<std::string> out;
        for (QVWidget* b = dialog()->buttonLayout()->firstChild(); b; b = b->nextSibling())
            out.emplace_back(b->getText().sv());
        return out;
    }
    // The dialog settles by one pass a layout, so two layouts are run before a test reads its size
    // or position.
    void settle() {
        root()->layoutWindowTree();
        root()->layoutWindowTree();
    }
    // The message asks for more room than the dialog has.
    void askForMoreThan(QVMessageDialog* m, int32_t width, int32_t height) {
        // The minimum goes beyond the size given, so the dialog cannot hold the message without
        // growing by at least 200 across and 100 down, the amounts the tests check.
        LayoutParams wide;
        wide.minWidth = wide.prefWidth = width + 200;
        wide.minHeight = wide.prefHeight = height + 100;
        m->getWidget(QVID("editfield_message_text"))->setLayoutParams(wide);
        m->invalidateLayout(2, true);
    }
    void pressEnter() {
        key(key::kEnter, true);
        key(key::kEnter, false);
    }
    void shortcut(const char* name) {
        // Sends the command straight to the dialog with its id in refId, so no key binding takes
        // part. A dialog must be open.
        WidgetEvent e(kEventShortcut);
        e.refId = QVID(name).value;
        QVWidget::invokeEvent(dialog(), e);
    }

    std::vector<Answer> answers;
    ScriptedBox box;
};

TEST_F(MessageDialogTest, EachKindShowsItsButtonsInOrder) {
    struct Case {
        int32_t kind;
        std::vector<std::string> texts;
    };
    const Case cases[] = {{0, {"OK"}},
                          {1, {"OK", "Cancel"}},
                          {2, {"Yes", "No"}},
                          {3, {"Save", "Don't Save", "Cancel"}},
                          {4, {"Retry", "Skip"}}};
    for (const Case& c : cases) {
        MessageDialog d = describe(c.kind);
        // The custom buttons are set for every kind, but only kind 4 shows them; the first four
        // cases check that the others ignore them.
        d.customButtons = {{QVID("retry"), jx::ImmutableString("Retry")},
                           {QVID("skip"), jx::ImmutableString("Skip")}};
        d.showForWidget(panel);
        ASSERT_NE(dialog(), nullptr) << c.kind;
        EXPECT_EQ(buttonTexts(), c.texts) << c.kind;
        QVWidget* first = dialog()->buttonLayout()->firstChild();
        EXPECT_EQ(dialog()->getDefaultButton(), first->id) << "the first button is the default";
        EXPECT_TRUE(first->hasClass(QVMessageDialog::kDefaultButtonClass));
        EXPECT_EQ(QVWidget::getFocusedWidget(), first);
        // Without this, dialog() would find the old dialog in the next round, as it returns the
        // first one under the root.
        dialog()->removeAndDelete();
    }
    EXPECT_EQ(answers.size(), 5u) << "each dialog that died unanswered reported 0 once";
    for (const Answer& a : answers) EXPECT_EQ(a.id, QVID());
}

TEST_F(MessageDialogTest, EnterPressesTheDefaultAndTheOwnerHearsTheClick) {
    MessageDialog d = describe(MessageDialog::kSaveDontSaveCancel);
    d.showForWidget(panel);
    ASSERT_NE(dialog(), nullptr);
    // The answer deletes the dialog, so its end is observed through a pointer that turns false
    // then; a raw pointer would dangle.
    WidgetSafePtrT<QVWidget> alive(dialog());
    settle();
    pressEnter();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, QVID(MessageDialog::kSaveId));
    EXPECT_TRUE(answers[0].withDialog);
    // An answer goes two ways: to the callback, and to the owner as a Click event with the
    // button's id in refId. Other events are recorded too, so the list is searched.
    bool heard = false;
    for (const auto& e : panel->events)
        if (e.type == kEventClick && e.refId == QVID(MessageDialog::kSaveId).value) heard = true;
    EXPECT_TRUE(heard) << "the owner receives a Click carrying the id";
    EXPECT_FALSE(alive) << "the answer closes the dialog";
    EXPECT_EQ(answers.size(), 1u) << "closing after the answer calls nothing more";
}

// Enter on a focused button presses that button, not the default one;
// Enter elsewhere (the input field) presses the default.
TEST_F(MessageDialogTest, EnterOnAFocusedButtonPressesThatButton) {
    struct Case {
        const char* focus;
        bool textInput;
        const char* answer;
    };
    const Case cases[] = {
        {MessageDialog::kCancelId, false, MessageDialog::kCancelId},
        {MessageDialog::kDontSaveId, false, MessageDialog::kDontSaveId},
        {nullptr, true, MessageDialog::kSaveId},
    };
    for (const Case& c : cases) {
        answers.clear();
        MessageDialog d = describe(MessageDialog::kSaveDontSaveCancel);
        d.textInput = c.textInput;
        d.showForWidget(panel);
        ASSERT_NE(dialog(), nullptr);
        settle();
        // Showing the dialog puts the focus on the first button, Save. It is moved to another
        // button here, as Enter on Save could not tell the focused button from the default. The
        // last case leaves the focus in the input field.
        if (c.focus) QVWidget::setFocusedWidget(dialog()->getWidget(QVID(c.focus)), 0);
        pressEnter();
        ASSERT_EQ(answers.size(), 1u) << (c.focus ? c.focus : "input");
        EXPECT_EQ(answers[0].id, QVID(c.answer)) << (c.focus ? c.focus : "input");
    }
}

TEST_F(MessageDialogTest, AGivenDefaultTakesEnterAndAnUnknownOneFallsBack) {
    MessageDialog d = describe(MessageDialog::kSaveDontSaveCancel);
    d.defaultButton = QVID(MessageDialog::kCancelId);
    d.showForWidget(panel);
    pressEnter();
    ASSERT_EQ(answers.size(), 1u);
    // Enter on a focused button presses that button, so this answer also shows that the focus was
    // not left on Save, the first button.
    EXPECT_EQ(answers[0].id, QVID(MessageDialog::kCancelId));
    // The description is shown a second time: showing does not use it up. Enter has closed the
    // first dialog, so the one found next is new. No button has this id, so the first one, Save,
    // is the default.
    d.defaultButton = QVID("nothing");
    d.showForWidget(panel);
    EXPECT_EQ(dialog()->getDefaultButton(), QVID(MessageDialog::kSaveId));
}

TEST_F(MessageDialogTest, ButtonTextsComeFromTheStringTable) {
    ASSERT_TRUE(processStringTable().setString(QVID(MessageDialog::kOkId), jx::ImmutableString("Fine")));
    describe(MessageDialog::kOkCancel).showForWidget(panel);
    EXPECT_EQ(buttonTexts(), (std::vector<std::string>{"Fine", "Cancel"}));
    // The string table is shared by the whole process; left in place, "Fine" would show up in
    // later tests that expect "OK". Cancel has no entry here and keeps its built-in text.
    processStringTable().clear();
}

TEST_F(MessageDialogTest, EmptyTextsLeaveTheLayoutAndTheIconFollowsItsClass) {
    MessageDialog d = describe(MessageDialog::kOk);
    d.title = jx::ImmutableString();
    d.icon = QVID("warning");
    d.showForWidget(panel);
    QVMessageDialog* m = dialog();
    EXPECT_EQ(m->getWidget(QVID("editfield_title_text"))->getVisibility(), QVWidget::kGone);
    QVWidget* message = m->getWidget(QVID("editfield_message_text"));
    EXPECT_EQ(message->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(message->getText().sv(), "Save them first?");
    EXPECT_TRUE(m->getWidget(QVID("icon"))->hasClass(QVID("warning")));
    EXPECT_EQ(m->getWidget(QVID("icon"))->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(m->getWidget(QVID("editfield_text_input"))->getVisibility(), QVWidget::kGone);
    // The input widget exists in the tree and is merely gone from the layout, but getInputField
    // gives null unless the description asked for an input.
    EXPECT_EQ(m->getInputField(), nullptr);
    EXPECT_TRUE(m->getText().empty());
}

TEST_F(MessageDialogTest, ATextInputTakesTheFocusAndKeepsThePlatformBoxAway) {
    ctx().services = &box;
    MessageDialog d = describe(MessageDialog::kOkCancel);
    // Asks for the platform box, with a service ready to show it. The text input overrides the
    // request, so the service is not called.
    d.native = 1;
    d.textInput = true;
    d.inputText = jx::ImmutableString("Preset 1");
    d.inputPlaceholder = jx::ImmutableString("Name");
    d.showForWidget(panel);
    EXPECT_EQ(box.shown, 0);
    ASSERT_NE(dialog(), nullptr);
    QVWidget* input = dialog()->getInputField();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(QVWidget::getFocusedWidget(), input);
    EXPECT_EQ(dialog()->getText().sv(), "Preset 1");
    EXPECT_TRUE(static_cast<QVEditFieldCustom*>(input)->document.has(StyleEdit::kFocusSelectAll));
}

TEST_F(MessageDialogTest, ShortcutsCloseWithZeroAndCopyTheVisibleTexts) {
    // Nothing hands this clipboard to the dialog: constructing it puts it in place, so it has to
    // exist before the copy shortcut is sent.
    MemoryClipboard clipboard;
    describe(MessageDialog::kOk).showForWidget(panel);
    WidgetSafePtrT<QVWidget> alive(dialog());
    shortcut("copy");
    // The title and the message are joined by a line break. Copying is no answer: the dialog stays
    // open for the close shortcut below.
    EXPECT_EQ(clipboard.text, "Unsaved changes\nSave them first?");
    shortcut("close");
    EXPECT_FALSE(alive);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, QVID());
}

TEST_F(MessageDialogTest, RemovingTheOwnersTreeClosesTheDialogWithZeroOnce) {
    // A separate owner inside the panel, so that it can be deleted while the panel and the root
    // stay.
    auto* owner = place<RecordingWidget>(panel, {10, 10, 100, 30});
    describe(MessageDialog::kYesNo).showForWidget(owner);
    WidgetSafePtrT<QVWidget> alive(dialog());
    ASSERT_TRUE(alive);
    // The dialog lies under the root and not inside its owner; the event parent is what ties them.
    // Deleting the owner must therefore close a dialog that is not among its children.
    EXPECT_EQ(dialog()->getEventParent(), owner);
    owner->removeAndDelete();
    EXPECT_FALSE(alive);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, QVID());
}

TEST_F(MessageDialogTest, InItsOwnWindowPointerEventsOverTheTitleBarGoToTheParent) {
    describe(MessageDialog::kOk).showForWidget(panel);
    QVMessageDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    settle();
    // Unhandled events bubble through the owner (the panel) to the root;
    // forwarded ones reach the root straight from the dialog.
    int atRoot = 0, atOwner = 0;
    // The range takes in down, up and move, which is why three events sent can count as 3.
    // Returning false leaves the event unhandled, so it goes on bubbling.
    auto counter = [](int& n) {
        return [&n](QVWidget*, const WidgetEvent& e) {
            if (e.type >= kEventMouseDown && e.type <= kEventMouseMove) ++n;
            return false;
        };
    };
    // The second argument is the key under which both handlers are removed at the end. They hold
    // references to the local counters, so they must not outlive this test.
    root()->addEventHandler(counter(atRoot), this);
    panel->addEventHandler(counter(atOwner), this);
    auto send = [d](int32_t type) {
        WidgetEvent e(type);
        e.target = d;
        QVWidget::invokeEvent(d, e);
    };
    struct Case {
        bool ownWindow, overTitle, captured;
        int expected;
    };
    // Forwarding needs all three conditions at once; each of the other cases drops one of them.
    const Case cases[] = {
        {true, true, true, 3}, {false, true, true, 0}, {true, false, true, 0}, {true, true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ownWindow << c.overTitle << c.captured);
        atRoot = atOwner = 0;
        // The bit 0x800 makes the dialog behave as if it had a window of its own, so none has to
        // be created; the other bits stay as they are.
        d->settings = c.ownWindow ? (d->settings | 0x800u) : (d->settings & ~0x800u);
        QVWidget::setHoveredWidget(c.overTitle ? static_cast<QVWidget*>(&d->mover) : panel, false);
        if (c.captured)
            QVWidget::setCapturedWidget(&d->mover, 1, false);
        else
            QVWidget::releaseCaptureIfHeld(QVWidget::getCapturedWidget());
        for (int32_t type : {kEventMouseDown, kEventMouseMove, kEventMouseUp}) send(type);
        // An event that bubbles is counted at the panel and again at the root, so it cancels out.
        // A forwarded one is counted at the root alone: three of them give 3 - 0 = 3, three
        // bubbling ones 3 - 3 = 0.
        EXPECT_EQ(atRoot - atOwner, c.expected);
        QVWidget::releaseCaptureIfHeld(&d->mover);
    }
    root()->removeEventHandlers(this);
    panel->removeEventHandlers(this);
}

TEST_F(MessageDialogTest, TheDialogIsCentredAndGrowsAboutItsCentre) {
    describe(MessageDialog::kOk).showForWidget(panel);
    QVMessageDialog* m = dialog();
    settle();
    const jx::Rect placed = m->getOuterRect();
    ASSERT_GT(placed.width, 0);
    // The tolerance of 1 leaves room for the half pixel lost when an odd size is halved.
    EXPECT_NEAR(placed.x + placed.width / 2, 400, 1);
    EXPECT_NEAR(placed.y + placed.height / 2, 300, 1);
    // A longer message needs more room: the dialog grows, keeping its centre.
    static_cast<QVEditFieldCustom*>(m->getWidget(QVID("editfield_message_text")))
        ->setText(jx::ImmutableString("A much longer message than before, asking to save the changes"));
    m->invalidateLayout(1, true);
    settle();
    const jx::Rect grown = m->getOuterRect();
    EXPECT_GE(grown.width, placed.width);
    EXPECT_GE(grown.height, placed.height);
    EXPECT_NEAR(grown.x + grown.width / 2, placed.x + placed.width / 2, 1);
}

// The settle passes run one a layout: content that grows in the frame
// after the first still grows the dialog.
TEST_F(MessageDialogTest, ContentThatGrowsInTheNextFrameStillGrowsTheDialog) {
    describe(MessageDialog::kOk).showForWidget(panel);
    QVMessageDialog* m = dialog();
    // A single layout on purpose: the content has to grow after the first placing but while settle
    // passes are still to come.
    root()->layoutWindowTree();
    const jx::Rect placed = m->getOuterRect();
    ASSERT_GT(placed.width, 0);
    askForMoreThan(m, placed.width, placed.height);
    settle();
    const jx::Rect grown = m->getOuterRect();
    EXPECT_GE(grown.width, placed.width + 200) << "it grew";
    EXPECT_GE(grown.height, placed.height + 100);
    EXPECT_NEAR(grown.x + grown.width / 2, placed.x + placed.width / 2, 1);
}

// In a platform window of its own (the main viewport at 100, 50 on a
// 1920 x 1080 monitor) the dialog grows about its centre on the screen:
// the platform window moves from where it stands, not to the dialog's
// coordinates in its own root.
TEST_F(MessageDialogTest, InAPlatformWindowTheDialogGrowsAboutItsCentreOnScreen) {
    // Turns platform windows back on, which the fixture's constructor switched off.
    usePlatformWindows();
    describe(MessageDialog::kOk).showForWidget(panel);
    QVMessageDialog* m = nullptr;
    Viewport* v = nullptr;
    // The dialog is no longer under the main root, so dialog() cannot find it. The other viewports
    // are searched, and the one that holds it is kept in v to reach its window's slot in the
    // backend.
    for (uint16_t id = 0; id < 64 && !m; ++id)
        if (Viewport* other = vm.getViewportById(id); other && other != main && other->root)
            for (QVWidget* w = other->root->firstChild(); w && !m; w = w->nextSibling())
                if ((m = jx::typedObjectCast<QVMessageDialog>(w))) v = other;
    ASSERT_NE(m, nullptr) << "a platform window of its own";
    // A copy, not a reference: the layout below changes the slot, and the old bounds are needed
    // for the comparison.
    const RecordingBackend::Slot before = backend.slots[v->backendSlot];
    ASSERT_GT(before.width, 0);
    askForMoreThan(m, before.width, before.height);
    // Lays out the tree of the dialog's own window; settle() would lay out the main root, where
    // the dialog is not.
    m->layoutWindowTree();
    const RecordingBackend::Slot after = backend.slots[v->backendSlot];
    EXPECT_GE(after.width, before.width + 200) << "it grew";
    EXPECT_GE(after.height, before.height + 100);
    EXPECT_NEAR(after.x + after.width / 2, before.x + before.width / 2, 1) << "about its centre";
    EXPECT_NEAR(after.y + after.height / 2, before.y + before.height / 2, 1);
    // The fixture's destructor looks under the main root and would miss this dialog, so it is
    // deleted here, while its callback can still write to answers.
    m->removeAndDelete();
}

TEST_F(MessageDialogTest, ThePlatformBoxMapsTheKindAndAnswersOnce) {
    ctx().services = &box;
    struct Case {
        int32_t kind, set;
        const char* defaultId;
        int32_t number;
    };
    // The platform's button sets are numbered differently from the kinds: 0 to 2 agree, but kind 3
    // asks for set 4. The default goes over as a button number, for example 6 for Don't Save, and
    // an id that is no button gives 0.
    const Case cases[] = {{0, 0, MessageDialog::kOkId, 1},
                          {1, 1, MessageDialog::kCancelId, 2},
                          {2, 2, MessageDialog::kNoId, 4},
                          {3, 4, MessageDialog::kDontSaveId, 6},
                          {3, 4, "other", 0}};
    for (const Case& c : cases) {
        answers.clear();
        MessageDialog d = describe(c.kind);
        d.native = 1;
        d.nativeIcon = 3;
        d.defaultButton = QVID(c.defaultId);
        d.showForWidget(panel);
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(box.request.kind, c.set);
        EXPECT_EQ(box.request.defaultButton, c.number);
        EXPECT_EQ(box.request.icon, 3);
        EXPECT_EQ(box.request.title, "Unsaved changes");
        EXPECT_EQ(box.request.text, "Save them first?");
        EXPECT_TRUE(answers.empty()) << "nothing before the answer";
        // The number is turned into an id without regard to the set shown: kind 0 has just an OK
        // button, yet 2 is passed on as buttonId(2).
        box.answer(c.kind == 3 ? 6 : 2);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].id, MessageDialog::buttonId(c.kind == 3 ? 6 : 2));
        EXPECT_FALSE(answers[0].withDialog);
    }
    answers.clear();
    describe(1).showForWidget(panel); // native off: the framework dialog
    // Still the five boxes of the loop: the request without the native flag did not reach the
    // service.
    EXPECT_EQ(box.shown, 5);
    EXPECT_NE(dialog(), nullptr);
}

TEST_F(MessageDialogTest, ABoxClosedWithoutAButtonCallsNothing) {
    ctx().services = &box;
    MessageDialog d = describe(MessageDialog::kOk);
    d.native = 1;
    d.showForWidget(panel);
    // This 0 arrives after showForWidget has returned, so the box was on screen and the user
    // dismissed it. The 0 of a refusal comes during the call and does lead to the framework
    // dialog.
    box.answer(0);
    EXPECT_TRUE(answers.empty()) << "0 is no button: no answer";
    EXPECT_EQ(dialog(), nullptr) << "and no framework dialog after the box";
}

// A box the platform cannot show must not drop the question: the user
// would never see it and the caller would wait for an answer forever. The
// framework dialog asks it instead.
TEST_F(MessageDialogTest, ARefusedPlatformBoxFallsBackToTheFrameworkDialog) {
    box.refuse = true;
    ctx().services = &box;
    MessageDialog d = describe(MessageDialog::kSaveDontSaveCancel);
    d.native = 1;
    d.showForWidget(panel);
    EXPECT_EQ(box.shown, 1);
    EXPECT_TRUE(answers.empty()) << "the refusal is not an answer";
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(buttonTexts(), (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
    // The fallback is a full dialog: Enter presses its default and the callback gets the id. It
    // closes with that answer, so the dialog found after the second show is a new one.
    pressEnter();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, QVID(MessageDialog::kSaveId));
    // Without any platform service the same happens.
    ctx().services = nullptr;
    answers.clear();
    d.showForWidget(panel);
    EXPECT_NE(dialog(), nullptr);
    EXPECT_TRUE(answers.empty());
}

TEST_F(MessageDialogTest, NothingWithoutAnOwner) {
    describe(MessageDialog::kOk).showForWidget(nullptr);
    EXPECT_EQ(dialog(), nullptr);
    QVMessageDialog orphan(nullptr, QVID());
    // build is called directly because showing without an owner leaves no dialog to look at; it
    // reports the missing owner by returning false.
    EXPECT_FALSE(orphan.build(describe(MessageDialog::kOk)));
}

class AnimatedMessageDialogTest : public AnimatedWidgetsTest {
protected:
    AnimatedMessageDialogTest() {
        // This fixture derives from the animated base and not from MessageDialogTest, so it
        // repeats the setup: dialogs stay under the main root and the text widget classes are
        // registered.
        vm.platformWindowOption = false;
        registerTextWidgetClasses(processWidgetFactories());
    }
};

TEST_F(AnimatedMessageDialogTest, ItFadesInSlidingDownAndOutSlidingFurther) {
    MessageDialog d(MessageDialog::kOk, QVID());
    d.message = jx::ImmutableString("Done");
    d.showForWidget(panel);
    QVMessageDialog* m = nullptr;
    for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
        if (auto* c = jx::typedObjectCast<QVMessageDialog>(w)) m = c;
    ASSERT_NE(m, nullptr);
    // The resting place is read before the animation starts, since the slide changes the
    // rectangle. The dialog comes in from at most 50 px above it.
    const jx::Rect end = m->getRect();
    ASSERT_TRUE(m->animateShow());
    frames(0.01, 1);
    EXPECT_LT(m->opacity, 0.5f);
    EXPECT_LT(m->getRect().y, end.y);
    EXPECT_GE(m->getRect().y, end.y - 50);
    frames(0.3, 10);
    EXPECT_FLOAT_EQ(m->opacity, 1.0f);
    EXPECT_EQ(m->getRect().y, end.y);
    // From here on m is valid only as long as this pointer is true, because the end of the fade
    // deletes the dialog.
    WidgetSafePtrT<QVWidget> alive(m);
    // close() merely starts the fade out. The dialog stays in the tree and slides on to at most 40
    // px below its resting place before it is deleted, so it leaves downwards and not back up the
    // way it came.
    m->close();
    frames(0.1, 3);
    EXPECT_TRUE(alive) << "still fading";
    EXPECT_GT(m->getRect().y, end.y);
    EXPECT_LE(m->getRect().y, end.y + 40);
    frames(0.3, 10);
    EXPECT_FALSE(alive);
}

} // namespace
} // namespace qv::test
