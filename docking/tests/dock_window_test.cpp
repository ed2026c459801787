#include "docking/tests/dock_fixture.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_animation.h"

namespace qv::test {
namespace {

using DockWindowTest = DockTest;

TEST_F(DockWindowTest, DockedAndFloatingSettings) {
    QVDockWindow* a = floating("A");
    container->dockAtSide(a, kDockLeft);
    EXPECT_FALSE(a->settings & QVBaseWindow::kResizable);
    EXPECT_TRUE(a->settings & QVBaseWindow::kDocked);
    EXPECT_EQ(a->getGravity(), 15u);
    PreferredSize size;
    a->calculateLayoutConstraints(size, AvailableSize{});
    EXPECT_EQ(size.minWidth, 20);
    EXPECT_EQ(size.minHeight, 20);
    EXPECT_EQ(size.prefWidth, 350);
    EXPECT_EQ(size.prefHeight, 350);
    EXPECT_EQ(size.maxWidth, 10000);
    EXPECT_EQ(size.maxHeight, 10000);
    a->undock(true, {});
    EXPECT_TRUE(a->settings & QVBaseWindow::kResizable);
    EXPECT_FALSE(a->settings & QVBaseWindow::kDocked);
    EXPECT_EQ(a->getGravity(), 5u);
}

// A dock window hosted by a viewport's root follows its platform window's
// maximised state, so that its title bar asks for the other state.
TEST_F(DockWindowTest, AHostedDockWindowMirrorsThePlatformMaximise) {
    QVDockWindow* w = floating("A");
    QVViewportRoot* host = root();
    host->setActiveWindow(w);
    for (int32_t state : {2, 0, 2, 1}) {
        core.postWindowState(main, state);
        core.drainInputQueue();
        EXPECT_EQ(w->isMaximized(), state == 2) << state;
    }
    host->setActiveWindow(nullptr);
}

TEST_F(DockWindowTest, UndockUnderThePointerKeepsTheGrabFraction) {
    struct Case {
        jx::Rect floatingRect;
        int32_t dockedWidth;
        int32_t grabX;
        int32_t expectedX, expectedWidth;
    };
    // Docked at the left from x 0; the pointer a quarter along the title.
    const Case cases[] = {
        {{300, 200, 400, 150}, 200, 50, 50 - 100, 400}, // a quarter of 400 stays left of the pointer
        {{0, 0, 0, 0}, 200, 50, 0, 200},                // no saved floating size: the docked size
        {{300, 200, 400, 150}, 0, 0, -200, 400},        // collapsed to its insets: the middle
    };
    for (const Case& c : cases) {
        QVDockWindow* a = floating("A", c.floatingRect.width ? c.floatingRect : jx::Rect{300, 200, 10, 10});
        container->dockAtSide(a, kDockLeft);
        a->floatingRect = c.floatingRect;
        a->setRect({0, 0, c.dockedWidth, 300});
        const jx::Rect docked = a->getRectInRoot();
        QVWidget::setPointerPosition({docked.x + c.grabX, docked.y + 5});
        QVWidget::setCapturedWidget(&a->mover, 1, false);
        a->undock(true, {});
        EXPECT_EQ(a->parent, root());
        EXPECT_EQ(a->getRect().x, c.expectedX) << c.dockedWidth << " " << c.floatingRect.width;
        EXPECT_EQ(a->getRect().width, c.expectedWidth);
        QVWidget::releaseCaptureIfHeld(&a->mover);
        a->removeAndDelete();
        frames(1.0, 4);
    }
}

TEST_F(DockWindowTest, ContainerWindowsAcceptOnlyTheMiddleWhileEmpty) {
    auto* empty = new QVDockContainerWindow;
    root()->insertChild(empty, 0, nullptr, 0);
    EXPECT_EQ(empty->getText().sv(), "Container");
    for (uint32_t side : {kDockLeft, kDockRight, kDockTop, kDockBottom})
        EXPECT_FALSE(empty->acceptsSide(side)) << side;
    EXPECT_TRUE(empty->acceptsSide(kDockMiddle));
    empty->addChild(new QVDockWindow, 0, nullptr, 0);
    ASSERT_EQ(empty->layout.childCount(), 1);
    for (uint32_t side : {kDockLeft, kDockRight, kDockTop, kDockBottom, kDockMiddle})
        EXPECT_FALSE(empty->acceptsSide(side)) << side;
}

TEST_F(DockWindowTest, DockingBesideAFloatingWindowWrapsItFirst) {
    QVDockWindow* a = floating("A");
    QVDockWindow* b = floating("B");
    ASSERT_TRUE(b->dockBeside(a, kDockRight));
    auto* wrapper = jx::typedObjectCast<QVDockContainerWindow>(a->parent->parent);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->getText().sv(), "Container");
    EXPECT_EQ(wrapper->parent, root());
    EXPECT_EQ(wrapper->dissolveOnDock, 1);
    EXPECT_EQ(tree(&wrapper->layout), "x[A,B]");
    // Docked into the container, it dissolves: its windows come in order.
    wrapper->dockIntoContainer(container);
    frames(1.0, 4);
    EXPECT_EQ(contents(&container->contentLayout), "A,B");
    EXPECT_EQ(a->parent, &container->contentLayout);
    EXPECT_EQ(b->parent, &container->contentLayout);
    EXPECT_EQ(container->contentLayout.getChildIndex(b), 1);
}

// Notes whether the window it lands in shows its content at the moment.
class InsertWatchingWindow : public QVDockWindow {
public:
    void onAddedToParent(InvokeInfo info) override {
        if (auto* wrapper = jx::typedObjectCast<QVDockContainerWindow>(parent ? parent->parent : nullptr)) {
            contentOpenAtInsert = wrapper->isContentOpen();
            layoutVisibilityAtInsert = wrapper->layout.getVisibility();
        }
        QVDockWindow::onAddedToParent(info);
    }
    int contentOpenAtInsert = -1;
    int32_t layoutVisibilityAtInsert = -1;
};

TEST_F(DockWindowTest, AWrappingContainerTakesTheWindowInWithItsContentClosedThenOpensIt) {
    auto* a = new InsertWatchingWindow;
    a->setText(jx::ImmutableString("A"));
    root()->insertChild(a, 0, nullptr, 0);
    a->setRect({300, 200, 200, 150});
    frames(1.0, 4);
    QVDockContainerWindow* wrapper = wrapInContainerWindow(a);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(a->contentOpenAtInsert, 0) << "the content is closed while the window moves in";
    EXPECT_EQ(a->layoutVisibilityAtInsert, QVWidget::kInvisible);
    EXPECT_TRUE(wrapper->isContentOpen());
    EXPECT_EQ(wrapper->layout.getVisibility(), QVWidget::kVisible);
    EXPECT_FLOAT_EQ(wrapper->layout.opacity, 1.0f) << "opened at once, no fade";
    EXPECT_EQ(WidgetAnimations::findAnimation(&wrapper->layout), nullptr);
    EXPECT_EQ(a->parent, &wrapper->layout);
    EXPECT_EQ(wrapper->getRect(), (jx::Rect{300, 200, 200, 150}));
    EXPECT_EQ(wrapInContainerWindow(wrapper), wrapper) << "a container window stays itself";
    frames(1.0, 4);
}

TEST_F(DockWindowTest, DropsBesideDockedWindows) {
    QVDockWindow* a = floating("A");
    a->dockIntoContainer(container);
    EXPECT_EQ(container->contentLayout.layoutAnimation, nullptr) << "no grow-in into an empty layout";
    QVDockWindow* b = floating("B");
    ASSERT_TRUE(b->dockBeside(a, kDockRight));
    QVDockWindow* c = floating("C");
    ASSERT_TRUE(c->dockBeside(b, kDockBottom));
    auto* split = jx::typedObjectCast<QVDockSubLayout>(c->parent);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->autoDelete, QVDockSubLayout::kOne) << "across the axis: a split layout";
    EXPECT_EQ(split->getAxis(), 1);
    QVDockWindow* d = floating("D");
    ASSERT_TRUE(d->dockBeside(a, kDockMiddle));
    EXPECT_NE(dockTabContainerOf(a), nullptr) << "a middle drop groups in tabs";
    EXPECT_EQ(dockTabContainerOf(a)->parent, &container->contentLayout);
    frames(1.0, 4);
}

// A window docked beside the other window of its two-window split:
// leaving the split folds it away, so the window leaves first and the
// target's layout is looked up after; it is never left in a folded layout.
TEST_F(DockWindowTest, ADockedWindowMovesBesideTheOtherWindowOfItsSplit) {
    struct Case {
        uint32_t side;
        const char* shape;
    };
    const Case cases[] = {
        {kDockBottom, "y[A,B],C"}, {kDockTop, "y[B,A],C"},       {kDockRight, "A,B,C"},
        {kDockLeft, "B,A,C"},      {kDockMiddle, "tabs(A,B),C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        QVDockWindow* a = floating("A");
        QVDockWindow* b = floating("B");
        QVDockWindow* w = floating("C");
        a->dockIntoContainer(container);
        ASSERT_TRUE(w->dockBeside(a, kDockRight));
        ASSERT_TRUE(b->dockBeside(a, kDockBottom));
        frames(1.0, 4);
        ASSERT_EQ(contents(&container->contentLayout), "y[A,B],C");
        WidgetSafePtrT<QVDockWindow> heldB(b);
        EXPECT_TRUE(b->dockBeside(a, c.side));
        frames(1.0, 4);
        ASSERT_TRUE(heldB);
        EXPECT_TRUE(b->isDocked());
        EXPECT_TRUE(QVWidget::isAncestorOf(&container->contentLayout, b)) << "still in the container's tree";
        EXPECT_EQ(contents(&container->contentLayout), c.shape);
        InstantAnimationScope instant;
        for (QVDockWindow* x : {a, b, w}) {
            x->undock(true, {});
            x->removeAndDelete();
        }
        frames(1.0, 4);
    }
}

TEST_F(DockWindowTest, ATabGroupInAContainerWindowDropsAsTabs) {
    QVDockWindow* a = floating("A");
    a->dockIntoContainer(container);
    auto* carrier = new QVDockContainerWindow;
    root()->insertChild(carrier, 0, nullptr, 0);
    auto* group = new QVDockTabContainer;
    carrier->addChild(group, 0, nullptr, 0);
    QVDockWindow* p = floating("P");
    QVDockWindow* q = floating("Q");
    group->addTab(p);
    group->addTab(q);
    WidgetSafePtrT<QVDockContainerWindow> held(carrier);
    ASSERT_TRUE(carrier->dockBeside(a, kDockMiddle));
    frames(1.0, 4);
    EXPECT_FALSE(held) << "the carrier is deleted";
    ASSERT_NE(dockTabContainerOf(a), nullptr);
    EXPECT_EQ(tree(dockTabContainerOf(a)), "tabs(A,P,Q)");
}

TEST_F(DockWindowTest, RefusalsMoveNothing) {
    QVDockWindow* a = floating("A");
    a->dockIntoContainer(container);
    QVDockWindow* b = floating("B");
    b->setDockable(false);
    EXPECT_FALSE(b->dockBeside(a, kDockLeft));
    EXPECT_EQ(b->parent, root());
    b->setDockable(true);
    a->setDockTarget(false);
    EXPECT_FALSE(b->dockBeside(a, kDockLeft));
    EXPECT_EQ(b->parent, root());
    EXPECT_FALSE(b->dockBeside(nullptr, kDockLeft));
    EXPECT_FALSE(a->dockBeside(a, kDockLeft));
    EXPECT_EQ(contents(&container->contentLayout), "A");
    EXPECT_EQ(container->contentLayout.childCount(), 1);
}

TEST_F(DockWindowTest, ARemovedActiveWindowHandsActivationOn) {
    QVDockWindow* a = floating("A");
    QVDockWindow* b = floating("B");
    QVDockWindow* c = floating("C");
    for (QVDockWindow* w : {c, b, a}) container->dockAtSide(w, kDockLeft);
    ASSERT_EQ(mainTree(), "x[sx[A,B,C],C]");
    activateWindowOf(b, 0, 0);
    ASSERT_EQ(QVBaseActivatingWidget::getActive(), b);
    b->parent->removeChild(b, 0);
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), c) << "the next sibling";
    c->parent->removeChild(c, 0);
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), a) << "else the previous one";
    delete b;
    delete c;
    // Alone in a container window (its sibling hidden): the container window.
    auto* carrier = new QVDockContainerWindow;
    root()->insertChild(carrier, 0, nullptr, 0);
    QVDockWindow* p = floating("P");
    QVDockWindow* q = floating("Q");
    for (QVDockWindow* w : {p, q}) {
        root()->removeChild(w, 0);
        carrier->addChild(w, 0, nullptr, 0);
    }
    q->setVisibility(QVWidget::kGone);
    activateWindowOf(p, 0, 0);
    ASSERT_EQ(QVBaseActivatingWidget::getActive(), p);
    p->parent->removeChild(p, 0);
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), carrier) << "else the nearest activating ancestor";
    delete p;
}

} // namespace
} // namespace qv::test
