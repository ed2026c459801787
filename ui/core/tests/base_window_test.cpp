// Window activation, stacking, owned windows and the close protocol.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/animation_manager.h"
#include "base/message_queue.h"
#include "input_fixture.h"
#include "ui/core/widget_animation.h"
#include "ui/core/window_closer.h"

namespace qv::test {
namespace {

class Focusable : public QVWidget {
public:
    Focusable() { flags |= kFocusable; }
};

// An activating panel that takes activation only when told to.
class Panel : public QVWindowPanel {};

// Counts onActivated, so tests can tell a real activation from a mere change of focus or stacking.
class Window : public QVBaseWindow {
public:
    int activations = 0;
    void onActivated() override { ++activations; }
};

// Gives the context an animation manager and a window closer, both driven by hand: the clock moves
// only in frames, so fades advance by known steps.
class BaseWindowTest : public InputFixture {
protected:
    BaseWindowTest() {
        setCurrentAnimationManager(&animations);
        closer.attach(&ctx());
        ctx().windowCloser = &closer;
    }
    ~BaseWindowTest() override {
        ctx().windowCloser = nullptr;
        animations.abortAll();
        WidgetAnimations::processDeferredDeletes();
        setCurrentAnimationManager(nullptr);
    }
    // A window added without activating (animations instant, so no fade).
    Window* window(QVWidget* parent, jx::Rect r, uint32_t settings = QVBaseWindow::kDefaultSettings) {
        InstantAnimationScope instant;
        auto* w = new Window;
        w->setSettings(settings);
        parent->insertChild(w, 0, nullptr, 0);
        w->setRect(r);
        return w;
    }
    // Lists the children in sibling order, where later means higher in the stack, and leaves out
    // the root's own panel.
    std::vector<QVWidget*> order(QVWidget* parent) {
        std::vector<QVWidget*> out;
        for (QVWidget* c = parent->firstChild(); c; c = c->nextSibling())
            if (c != &root()->panel) out.push_back(c);
        return out;
    }
    // Moves time on in steps of 0.05 s. Deletes come after the animations that cause them and
    // messages come last, so the closer can react to a window in the frame in which it goes.
    void frames(int n, double step = 0.05) {
        for (int i = 0; i < n; ++i) {
            clock += step;
            animations.update();
            WidgetAnimations::processDeferredDeletes();
            queue.processMessages();
        }
    }
    static bool selected(const QVWidget* w) { return (w->widgetState & 0x400) != 0; }

    // animations takes the address of clock and closer that of queue, so each of the two must be
    // declared first to outlive its user.
    double clock = 0;
    AnimationManager animations{&clock};
    MessageQueue queue;
    WindowCloser closer{&queue};
};

TEST_F(BaseWindowTest, ANewWindowHasTheDefaultSettingsAndTheChains) {
    Window w;
    EXPECT_EQ(w.settings, 0x211Fu);
    EXPECT_TRUE(w.acceptsActivation());
    EXPECT_TRUE(w.isActivationRoot());
    EXPECT_TRUE(w.isOfType<QVResourceWidget>());
    QVWindowPanel panel;
    EXPECT_FALSE(panel.acceptsActivation());
    EXPECT_TRUE(panel.flags2 & QVWidget::kNoDefaultFocus);
    EXPECT_TRUE(panel.flags2 & QVWidget::kLayerCached);
    // Docked: the class comes and goes with the bit, and the window is no
    // activation root.
    w.setSetting(QVBaseWindow::kDocked, true);
    EXPECT_TRUE(w.hasClass(QVID("docked")));
    EXPECT_FALSE(w.isActivationRoot());
    w.setSetting(QVBaseWindow::kDocked, false);
    EXPECT_FALSE(w.hasClass(QVID("docked")));
}

TEST_F(BaseWindowTest, ActiveBitsOfStates) {
    // The expected bits equal the state shifted right by 10: 0x140400 gives 0x501, and 0x3FB has
    // no bit that high, so it gives 0.
    struct Case {
        uint32_t state, bits;
    } cases[] = {{0, 0}, {0x400, 0x1}, {0x40000, 0x100}, {0x140400, 0x501}, {0x3FB, 0}};
    QVWidget w;
    for (const Case& c : cases) {
        w.widgetState = c.state;
        EXPECT_EQ(getActiveBits(&w), c.bits) << std::hex << c.state;
    }
}

TEST_F(BaseWindowTest, AnInnerWidgetActivatesItsAcceptingWindowWithoutFocus) {
    Window* outer = window(root(), {0, 0, 300, 300});
    auto* inner = new Panel; // takes no activation
    outer->insertChild(inner, 0, nullptr, 0);
    auto* field = new Focusable;
    outer->insertChild(field, 0, nullptr, 0);
    field->setRect({0, 0, 10, 10});
    // Remembered on purpose: if the restore flag survived the climb from inner to outer, the field
    // would gain the focus and the focus check below would fail.
    outer->rememberedFocus.set(field);
    activateWindowOf(inner, kActivateRestoreFocus, 7);
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), outer);
    EXPECT_TRUE(selected(outer));
    EXPECT_FALSE(selected(inner));
    EXPECT_EQ(QVWidget::getFocusedWidget(), nullptr); // flag 4 was dropped
    // Nothing accepting above: nothing happens.
    auto* lone = place<Panel>(root(), {0, 0, 5, 5});
    activateWindowOf(lone, kActivateRestoreFocus, 0);
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), outer);
}

TEST_F(BaseWindowTest, ActivatingTheActiveWindowRestoresFocusAndRestacks) {
    Window* a = window(root(), {0, 0, 100, 100});
    Window* b = window(root(), {0, 0, 100, 100});
    auto* field = new Focusable;
    a->insertChild(field, 0, nullptr, 0);
    field->setRect({0, 0, 10, 10});
    activateWindowOf(a, 0, 0);
    const int activations = a->activations;
    EXPECT_EQ(order(root()), (std::vector<QVWidget*>{b, a}));
    // Raises b without changing the activation, so the next call has something to restack. No
    // focus was remembered by hand; the field is the only focusable widget the test puts in a.
    b->setZOrder(0); // b on top again, a still active
    activateWindowOf(a, kActivateRestoreFocus, 0);
    EXPECT_EQ(a->activations, activations); // only focus and stacking
    EXPECT_EQ(QVWidget::getFocusedWidget(), field);
    EXPECT_EQ(order(root()), (std::vector<QVWidget*>{b, a}));
}

TEST_F(BaseWindowTest, DockedWindowsRestackTheirHostAndHandActivationBack) {
    Window* other = window(root(), {0, 0, 100, 100});
    Window* host = window(root(), {0, 0, 300, 300});
    Window* docked = window(host, {0, 0, 50, 50});
    Window* docked2 = window(host, {0, 0, 50, 50});
    docked->setSetting(QVBaseWindow::kDocked, true);
    docked2->setSetting(QVBaseWindow::kDocked, true);
    // Lifts other above host, so that host's climb on activation of its docked child becomes
    // visible. The docked pair keeps its order.
    other->setZOrder(0);
    activateWindowOf(docked, 0, 0);
    EXPECT_EQ(order(root()), (std::vector<QVWidget*>{other, host}));
    EXPECT_EQ(order(host), (std::vector<QVWidget*>{docked, docked2})); // not itself
    EXPECT_TRUE(selected(docked));
    EXPECT_TRUE(selected(host)); // the accepting ancestors show the chain
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), docked);
    // Deactivating a docked window passes the activation to the window it sits in, not to other,
    // which lies elsewhere.
    EXPECT_TRUE(docked->deactivate(0));
    EXPECT_FALSE(selected(docked));
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), host);
    EXPECT_TRUE(selected(host));
}

TEST_F(BaseWindowTest, RemovingTheActiveWindowActivatesTheNewestOtherOne) {
    Window* a = window(root(), {0, 0, 100, 100});
    Window* b = window(root(), {0, 0, 100, 100});
    Window* c = window(root(), {0, 0, 100, 100});
    Window* insideC = window(c, {0, 0, 10, 10});
    activateWindowOf(a, 0, 0);
    activateWindowOf(b, 0, 0);
    activateWindowOf(insideC, 0, 0);
    activateWindowOf(c, 0, 0);
    b->setAcceptsActivation(false); // a stale entry by now
    {
        InstantAnimationScope instant;
        // By now the activations run c, insideC, b, a from the newest. Removing c takes insideC
        // along, b no longer accepts, and so a is chosen.
        root()->removeChild(c, 0);
    }
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), a);
    EXPECT_TRUE(selected(a));
    EXPECT_FALSE(selected(c));
    EXPECT_FALSE(b->isInActivationList());
    EXPECT_FALSE(insideC->isInActivationList());
    delete c;
}

TEST_F(BaseWindowTest, StackingKeepsAlwaysOnTopAboveAndOwnedWindowsAboveTheirOwner) {
    Window* a = window(root(), {0, 0, 10, 10});
    Window* top1 = window(root(), {0, 0, 10, 10});
    Window* top2 = window(root(), {0, 0, 10, 10});
    Window* owned = window(root(), {0, 0, 10, 10});
    Window* ownedNoFollow = window(root(), {0, 0, 10, 10}, QVBaseWindow::kDefaultSettings & ~0x2000u);
    top1->setSetting(QVBaseWindow::kStayOnTop, true);
    top2->setSetting(QVBaseWindow::kStayOnTop, true);
    owned->setOwnerWindow(a);
    ownedNoFollow->setOwnerWindow(a);
    EXPECT_EQ(order(root()), (std::vector<QVWidget*>{a, owned, ownedNoFollow, top1, top2}));
    // a moves to the top of the ordinary windows and owned follows. ownedNoFollow lacks the 0x2000
    // bit and stays behind, which leaves it lowest; the always-on-top pair remains above.
    a->updateZOrder();
    EXPECT_EQ(order(root()), (std::vector<QVWidget*>{ownedNoFollow, a, owned, top1, top2}));
    // A gone always-on-top window does not count for the block.
    top1->setVisibility(QVWidget::kGone);
    ownedNoFollow->updateZOrder();
    EXPECT_EQ(order(root()), (std::vector<QVWidget*>{a, owned, top1, ownedNoFollow, top2}));
    EXPECT_EQ(a->firstOwned, ownedNoFollow); // newest first
    EXPECT_EQ(ownedNoFollow->nextOwnedSibling, owned);
}

TEST_F(BaseWindowTest, AlwaysOnTopOfAPlatformWindowGoesToItsViewport) {
    Window* w = window(root(), {0, 0, 10, 10});
    root()->setActiveWindow(w);
    // Being the root's active window sets kHostedByRoot, and with it the setting is passed to the
    // viewport's flags.
    ASSERT_TRUE(w->hasSetting(QVBaseWindow::kHostedByRoot));
    backend.calls.clear();
    w->setSetting(QVBaseWindow::kStayOnTop, true);
    EXPECT_TRUE(main->flags & Viewport::kStayOnTop);
    w->setSetting(QVBaseWindow::kStayOnTop, false);
    EXPECT_FALSE(main->flags & Viewport::kStayOnTop);
    root()->setActiveWindow(nullptr);
}

TEST_F(BaseWindowTest, OwnersNeverMakeACycle) {
    // The count of live widgets is compared at the end to prove that deleting a also deletes b and
    // c.
    const uint32_t live = ctx().liveWidgets;
    auto* a = new Window;
    auto* b = new Window;
    auto* c = new Window;
    a->setOwnerWindow(a); // never its own owner
    EXPECT_EQ(a->ownerWindow, nullptr);
    EXPECT_EQ(a->firstOwned, nullptr);
    b->setOwnerWindow(a);
    c->setOwnerWindow(b);
    // b belongs to a and c to b, so making c the owner of a would close a ring; the call leaves a
    // without an owner.
    a->setOwnerWindow(c); // a occurs in c's owner chain
    EXPECT_EQ(a->ownerWindow, nullptr);
    // Moving to another owner unlinks from the first.
    c->setOwnerWindow(a);
    EXPECT_EQ(b->firstOwned, nullptr);
    EXPECT_EQ(a->firstOwned, c);
    EXPECT_EQ(c->nextOwnedSibling, b);
    int count = 0;
    forEachOwnedWindow(a, [&](QVBaseWindow*) { ++count; });
    EXPECT_EQ(count, 2);
    delete a; // deletes what it owns
    EXPECT_EQ(ctx().liveWidgets, live);
}

TEST_F(BaseWindowTest, DeletingAWindowDeletesItsOwnedWindows) {
    Window* owner = window(root(), {0, 0, 10, 10});
    Window* owned = window(root(), {0, 0, 10, 10});
    owned->setOwnerWindow(owner);
    WidgetSafePtrT<QVWidget> watch(owned);
    InstantAnimationScope instant;
    owner->removeAndDelete();
    EXPECT_FALSE(watch);
}

TEST_F(BaseWindowTest, AHandlerMayRefuseTheClose) {
    Window* w = window(root(), {0, 0, 10, 10});
    int asked = 0;
    uint8_t afterSecond = 0;
    w->setCloseRequestHandler([&](CloseRequest& r) {
        ++asked;
        EXPECT_EQ(r.window, w);
        EXPECT_EQ(r.reason, 0);
        EXPECT_TRUE(w->isClosing());
        w->close(); // during its own close: nothing
        // refuse sets a result only where none is set. After r.result = 1 the second call leaves
        // 1, which afterSecond records; kRefused is then written directly so that the close really
        // fails.
        r.refuse();
        r.result = 1;
        r.refuse(); // a result is set: no change
        afterSecond = r.result;
        r.result = CloseRequest::kRefused;
    });
    WidgetSafePtrT<QVWidget> watch(w);
    w->close();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(afterSecond, 1);
    ASSERT_TRUE(watch);
    EXPECT_FALSE(w->isClosing()); // can be closed again
    w->close();
    EXPECT_EQ(asked, 2);
    // A handler that leaves the result alone lets the close go ahead.
    w->setCloseRequestHandler([](CloseRequest&) {});
    InstantAnimationScope instant;
    w->close();
    EXPECT_FALSE(watch);
}

// The close starts a fade of 0.2 s and marks the window as dying. A second close in that time does
// not ask the handler again. Two frames make 0.1 s and three more 0.25 s, past the end.
TEST_F(BaseWindowTest, ClosingFadesAndADyingWindowIgnoresClose) {
    Window* w = window(root(), {0, 0, 10, 10});
    int asked = 0;
    w->setCloseRequestHandler([&](CloseRequest&) { ++asked; });
    WidgetSafePtrT<QVWidget> watch(w);
    w->close();
    ASSERT_TRUE(watch);
    EXPECT_TRUE(w->flags & QVWidget::kDying);
    w->close();
    EXPECT_EQ(asked, 1);
    frames(2);
    EXPECT_TRUE(watch); // 0.1 s of 0.2 s
    EXPECT_LT(w->opacity, 1.0f);
    frames(3);
    EXPECT_FALSE(watch);
}

// A window with a chrome part of its own, or a content root of its own.
class ContentWindow : public Window {
public:
    bool isChromeWidget(const QVWidget* child) const override { return child == chrome; }
    // Answering the window itself makes its children other than the chrome the content; with a
    // content root set, that one widget is shown and hidden instead.
    QVWidget* getContentRoot() override { return contentRoot ? contentRoot : this; }
    QVWidget* chrome = nullptr;
    QVWidget* contentRoot = nullptr;
};

TEST_F(BaseWindowTest, ClosedContentIsInvisibleAndFadesUnlessImmediateOrInstant) {
    struct Case {
        bool immediate;
        bool instant;
        uint32_t extraSettings;
        bool fades;
    };
    // A fade needs all three: no immediate request, no instant scope and no hosting by the root.
    // The last three cases break one condition each.
    const Case cases[] = {
        {false, false, 0, true},
        {true, false, 0, false},
        {false, true, 0, false},
        {false, false, QVBaseWindow::kHostedByRoot, false}, // a platform window never fades
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.immediate << c.instant << c.extraSettings);
        auto* w = new ContentWindow;
        {
            // Insertion is made instant so that a fade of the window itself does not mix with the
            // content fades measured below.
            InstantAnimationScope instant;
            root()->insertChild(w, 0, nullptr, 0);
            w->setRect({0, 0, 100, 100});
            w->setSettings(QVBaseWindow::kDefaultSettings | c.extraSettings);
        }
        auto* shown = new QVWidget;
        auto* gone = new QVWidget;
        auto* chrome = new QVWidget;
        for (QVWidget* child : {shown, gone, chrome}) w->insertChild(child, 1, nullptr, 0);
        w->chrome = chrome;
        // An opacity other than 1 shows that reopening restores the widget's own value rather than
        // full opacity, and that a fade starts from it.
        shown->setOpacity(0.8f);
        gone->setVisibility(QVWidget::kGone);
        auto change = [&](bool open) {
            if (c.instant) {
                InstantAnimationScope instant;
                w->setContentOpen(open, c.immediate);
            } else {
                w->setContentOpen(open, c.immediate);
            }
        };
        change(false);
        EXPECT_FALSE(w->isContentOpen());
        if (c.fades) {
            EXPECT_EQ(shown->getVisibility(), QVWidget::kVisible) << "fading out";
            // Two frames are 0.1 s, the middle of the fade; the three after them bring the total
            // to 0.25 s, past its end.
            frames(2);
            EXPECT_LT(shown->opacity, 0.8f);
            EXPECT_GT(shown->opacity, 0.001f);
            frames(3);
        }
        EXPECT_EQ(shown->getVisibility(), QVWidget::kInvisible);
        EXPECT_EQ(gone->getVisibility(), QVWidget::kGone);
        EXPECT_EQ(chrome->getVisibility(), QVWidget::kVisible) << "the chrome stays";
        EXPECT_EQ(w->getVisibility(), QVWidget::kVisible);
        // Inserted without any call to setContentOpen, so hiding it is up to the insertion. It
        // comes back with the rest on opening.
        auto* late = new QVWidget;
        w->insertChild(late, 1, nullptr, 0);
        EXPECT_EQ(late->getVisibility(), QVWidget::kInvisible) << "added while closed";

        change(true);
        EXPECT_TRUE(w->isContentOpen());
        for (QVWidget* back : {shown, late}) EXPECT_EQ(back->getVisibility(), QVWidget::kVisible);
        EXPECT_EQ(gone->getVisibility(), QVWidget::kGone) << "what was gone stays gone";
        if (c.fades) {
            EXPECT_LT(shown->opacity, 0.1f) << "fading in";
            frames(5);
        }
        EXPECT_FLOAT_EQ(shown->opacity, 0.8f);
        EXPECT_FLOAT_EQ(late->opacity, 1.0f);
        InstantAnimationScope instant;
        w->removeAndDelete();
    }
}

TEST_F(BaseWindowTest, AnImmediateChangeEndsAContentFadeAndAContentRootStandsForItsChildren) {
    auto* cw = new ContentWindow;
    {
        InstantAnimationScope instant;
        root()->insertChild(cw, 0, nullptr, 0);
        cw->setRect({0, 0, 100, 100});
    }
    auto* box = new QVWidget;
    auto* inner = new QVWidget;
    cw->insertChild(box, 1, nullptr, 0);
    box->insertChild(inner, 1, nullptr, 0);
    cw->contentRoot = box;
    auto* other = new QVWidget; // a child beside the content root is not content
    cw->insertChild(other, 1, nullptr, 0);

    cw->setContentOpen(false, false);
    frames(2);
    ASSERT_LT(box->opacity, 1.0f);
    // Interrupts the fade out half way. If it stayed alive, its end would hide the box after the
    // opening, so the test also runs 0.25 s further to see that nothing happens.
    cw->setContentOpen(true, true);
    EXPECT_EQ(box->getVisibility(), QVWidget::kVisible);
    EXPECT_FLOAT_EQ(box->opacity, 1.0f) << "at once";
    EXPECT_EQ(WidgetAnimations::findAnimation(box), nullptr) << "the fade out ended";
    frames(5);
    EXPECT_EQ(box->getVisibility(), QVWidget::kVisible) << "the ended fade hides nothing later";

    // Closed half way through a fade in, the content keeps its own opacity.
    cw->setContentOpen(false, true);
    cw->setContentOpen(true, false);
    frames(2);
    ASSERT_LT(box->opacity, 1.0f);
    // The opacity is now a passing value of the fade. Closing must not store it as the widget's
    // own, or the next opening would end below 1.0.
    cw->setContentOpen(false, true);
    EXPECT_EQ(box->getVisibility(), QVWidget::kInvisible);
    cw->setContentOpen(true, true);
    EXPECT_FLOAT_EQ(box->opacity, 1.0f);

    // The second call must not be taken for a repeat just because the content is already closed:
    // it ends the running fade at once.
    cw->setContentOpen(false, false);
    cw->setContentOpen(false, true);
    EXPECT_EQ(box->getVisibility(), QVWidget::kInvisible) << "an immediate close ends the fade out";
    EXPECT_EQ(WidgetAnimations::findAnimation(box), nullptr);
    EXPECT_EQ(inner->getVisibility(), QVWidget::kVisible) << "only the content root itself changes";
    EXPECT_EQ(other->getVisibility(), QVWidget::kVisible);
    cw->setContentOpen(true, true);
    InstantAnimationScope instant;
    cw->removeAndDelete();
}

TEST_F(BaseWindowTest, CloseTraceOnlyWithTheVariable) {
    // The variable is read once per process: each case runs in a child.
    Window* w = window(root(), {0, 0, 10, 10});
    w->setCloseRequestHandler([](CloseRequest& r) { r.refuse(); });
    // This style runs the test program anew for every child, so a value read earlier in this
    // process is not inherited as it would be by a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("QV2_MENU_TRACE", "1", 1);
            w->close();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[menu-trace\\] CLOSE window 0x[0-9a-f]+ \\(QVBaseWindow\\), from:");
    // An empty pattern matches any output, so the exit code carries the answer: 0 when nothing was
    // printed to the error stream, 1 otherwise.
    EXPECT_EXIT(
        {
            unsetenv("QV2_MENU_TRACE");
            testing::internal::CaptureStderr();
            w->close();
            std::exit(testing::internal::GetCapturedStderr().empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Three viewports: the main one and two others, each with windows.
class WindowCloserTest : public BaseWindowTest {
protected:
    Viewport* other(int32_t x) {
        Viewport* v = vm.allocateViewport();
        setFrame(v, x, 0, 300, 200);
        return v;
    }
    // The handler reads the flag through the pointer at every close, so a test can change its mind
    // between two attempts. The flag has to outlive those calls.
    void refuseIn(Window* w, bool* refusing) {
        w->setCloseRequestHandler([refusing](CloseRequest& r) {
            if (*refusing) r.refuse();
        });
    }
};

TEST_F(WindowCloserTest, MainViewportClosesOthersFirstThenItsOwnThenQuits) {
    Viewport* v2 = other(1000);
    Viewport* v3 = other(2000);
    std::vector<std::string> closed;
    auto track = [&](Window* w, const char* name) {
        w->setCloseRequestHandler([&closed, name](CloseRequest&) { closed.push_back(name); });
    };
    Window* m1 = window(root(), {0, 0, 10, 10});
    Window* m2 = window(root(), {0, 0, 10, 10});
    // With just setting 0x10 it is not closable: it is not asked, stays in the tree and does not
    // hold up the quit.
    Window* notClosable = window(root(), {0, 0, 10, 10}, 0x10);
    Window* ownedInMain = window(root(), {0, 0, 10, 10});
    ownedInMain->setOwnerWindow(m1);
    track(m1, "m1"), track(m2, "m2"), track(notClosable, "x"), track(ownedInMain, "owned");
    track(window(v2->root, {0, 0, 10, 10}), "v2");
    track(window(v3->root, {0, 0, 10, 10}), "v3");
    vm.requestViewportClose(main);
    // Fading windows are finished at once; every viewport is visited once.
    frames(10);
    // Other viewports go first, newest before oldest, and then main's windows from the top. The
    // owned window is not asked: it goes with its owner.
    EXPECT_EQ(closed, (std::vector<std::string>{"v3", "v2", "m2", "m1"}));
    EXPECT_TRUE(ctx().quitRequested);
    EXPECT_TRUE(closer.isIdle());
    EXPECT_TRUE(v2->closeRequested);
    EXPECT_TRUE(v3->closeRequested);
    ASSERT_NE(notClosable->parent, nullptr);
}

TEST_F(WindowCloserTest, ARefusalStopsTheSequenceAndClearsTheMarks) {
    Viewport* v2 = other(1000);
    Viewport* v3 = other(2000);
    bool refusing = true;
    Window* inV2 = window(v2->root, {0, 0, 10, 10});
    refuseIn(inV2, &refusing);
    WidgetSafePtrT<QVWidget> inV3(window(v3->root, {0, 0, 10, 10}));
    WidgetSafePtrT<QVWidget> inMain(window(root(), {0, 0, 10, 10}));
    // v3 is emptied first, then v2 refuses. Main's own windows come last and are therefore still
    // untouched when the sequence stops.
    closer.closeViewport(main);
    frames(10);
    EXPECT_FALSE(inV3); // already closed, stays closed
    EXPECT_TRUE(inMain);
    EXPECT_NE(inV2->parent, nullptr);
    EXPECT_FALSE(ctx().quitRequested);
    EXPECT_TRUE(closer.isIdle());
    vm.forEach([](Viewport& v) { EXPECT_FALSE(v.closing) << v.id; });
    // Asked again, nobody refusing: everything closes and quit is asked for.
    refusing = false;
    closer.closeViewport(main);
    frames(10);
    EXPECT_FALSE(inMain);
    EXPECT_TRUE(ctx().quitRequested);
}

TEST_F(WindowCloserTest, ClosingOneViewportLeavesTheOthers) {
    Viewport* v2 = other(1000);
    WidgetSafePtrT<QVWidget> inV2(window(v2->root, {0, 0, 10, 10}));
    WidgetSafePtrT<QVWidget> inMain(window(root(), {0, 0, 10, 10}));
    // Closing a viewport other than the main one does not end in a quit; it is just marked with
    // closeRequested once its window has gone.
    closer.closeViewport(v2);
    frames(10);
    EXPECT_FALSE(inV2);
    EXPECT_TRUE(inMain);
    EXPECT_TRUE(v2->closeRequested);
    EXPECT_FALSE(ctx().quitRequested);
    EXPECT_TRUE(closer.isIdle());
}

// A window whose close is deferred: it stays until told, then goes.
class DeferredWindow : public Window {
public:
    // Notes the request instead of deleting, so the window outlives its accepted close until the
    // test removes it.
    void deleteWindow() override { deferred = true; }
    bool deferred = false;
};

TEST_F(WindowCloserTest, ADeferredCloseIsWaitedFor) {
    auto* slow = new DeferredWindow;
    {
        InstantAnimationScope instant;
        root()->insertChild(slow, 0, nullptr, 0);
    }
    WidgetSafePtrT<QVWidget> below(window(root(), {0, 0, 10, 10}));
    // Puts slow on top so that it is closed first and the window below has to wait.
    slow->setZOrder(0);
    closer.closeViewport(main);
    EXPECT_TRUE(slow->deferred);
    EXPECT_EQ(closer.waitedFor(), slow);
    frames(3);
    EXPECT_TRUE(below);
    {
        InstantAnimationScope instant;
        slow->removeAndDelete();
    }
    // The removal lets the closer go on with the window below, which needs frames because it works
    // through the message queue.
    frames(3);
    EXPECT_FALSE(below);
    EXPECT_TRUE(ctx().quitRequested);
}

} // namespace
} // namespace qv::test
