/*
 * Docks, undocks and dissolves windows in a dock container and compares the layout tree that
 * results. In the tree strings x and y give a layout's axis, a leading s marks a side layout, C is
 * the content layout and brackets hold the children in order. Safe pointers show whether a widget
 * has been deleted, and frames are run where an animation or a delayed close has to move on before
 * the check.
 */
#include <random>
#include <vector>

#include "docking/tests/dock_fixture.h"
#include "ui/core/widget_animation.h"

namespace qv::test {
namespace {

using DockContainerTest = DockTest;

TEST_F(DockContainerTest, FirstLeftWindowMakesASplitWithASideLayout) {
    QVDockWindow* a = floating("A");
    container->dockAtSide(a, kDockLeft);
    // The main layout holds a single child, the top of the split tree; the split takes the place
    // the content layout had.
    ASSERT_EQ(container->mainLayout.childCount(), 1);
    auto* split = jx::typedObjectCast<QVDockSubLayout>(container->mainLayout.firstChild());
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->autoDelete, QVDockSubLayout::kOne);
    EXPECT_EQ(split->getAxis(), 0);
    EXPECT_EQ(split->getGravity(), 15u);
    ASSERT_EQ(split->childCount(), 2);
    auto* side = jx::typedObjectCast<QVDockSubLayout>(split->firstChild());
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->autoDelete, QVDockSubLayout::kZero);
    EXPECT_EQ(side->getGravity(), 13u);
    EXPECT_EQ(side->getDistribution(), QVBoxLayout::kDistributeAvailable);
    EXPECT_EQ(side->firstChild(), a);
    // Compared by address: the container's own content layout moves under the split and is not
    // replaced by a copy.
    EXPECT_EQ(split->lastChild(), &container->contentLayout);
    EXPECT_TRUE(a->isDocked());
    // The container and its layouts place what they hold.
    EXPECT_TRUE(container->isLayoutContainer(&container->mainLayout));
    EXPECT_TRUE(split->isLayoutContainer(side));
}

TEST_F(DockContainerTest, SidesStackOutwardAndWrapAcrossTheAxis) {
    QVDockWindow* a = floating("A");
    QVDockWindow* b = floating("B");
    container->dockAtSide(a, kDockLeft);
    container->dockAtSide(b, kDockLeft);
    EXPECT_EQ(mainTree(), "x[sx[B,A],C]") << "a later left window sits further out";
    // The top split runs along x, so a top window cannot join it: a new y split wraps the whole
    // tree. A and B shared one side layout because both were docked left.
    container->dockAtSide(floating("T"), kDockTop);
    EXPECT_EQ(mainTree(), "y[sy[T],x[sx[B,A],C]]");
    auto* top = container->mainLayout.firstChild()->firstChild();
    // The expected gravities are 15 with one bit cleared: 7 lacks 8 for top, 13 lacks 2 for left,
    // 14 lacks 1 for right and 11 lacks 4 for bottom.
    EXPECT_EQ(top->getGravity(), 7u);
    // The x split inside is not reused, because only the outermost split counts; that one runs
    // along y now, so the right window brings another x split around everything.
    container->dockAtSide(floating("R"), kDockRight);
    EXPECT_EQ(mainTree(), "x[y[sy[T],x[sx[B,A],C]],sx[R]]");
    EXPECT_EQ(container->mainLayout.firstChild()->lastChild()->getGravity(), 14u);
    container->dockAtSide(floating("D"), kDockBottom);
    EXPECT_EQ(container->mainLayout.firstChild()->lastChild()->getGravity(), 11u);
    EXPECT_EQ(mainTree(), "y[x[y[sy[T],x[sx[B,A],C]],sx[R]],sy[D]]");
}

TEST_F(DockContainerTest, EmptiedLayoutsCleanThemselvesUp) {
    QVDockWindow* a = floating("A");
    container->dockAtSide(a, kDockLeft);
    // No frames are run after this instant undock, so the layouts must be gone by the time the
    // call returns.
    a->undock(true, {});
    EXPECT_EQ(container->mainLayout.firstChild(), &container->contentLayout)
        << "the side layout goes and the split gives its place to the content layout";
    EXPECT_EQ(a->parent, root());
    EXPECT_FALSE(a->isDocked());
}

TEST_F(DockContainerTest, RandomDocksAndUndocksKeepTheInvariant) {
    // A fixed seed makes the same build replay the same steps, so the step number in a failure
    // message can be reached again.
    std::mt19937 rng(7);
    std::vector<QVDockWindow*> windows;
    for (int i = 0; i < 8; ++i) windows.push_back(floating(("W" + std::to_string(i)).c_str()));
    const uint32_t sides[] = {kDockLeft, kDockRight, kDockTop, kDockBottom};
    for (int step = 0; step < 200; ++step) {
        QVDockWindow* w = windows[rng() % windows.size()];
        // A floating window is docked at a side. A docked one is undocked in about half the draws,
        // and docked beside another window or at a side in about a quarter each. The target drawn
        // for dockBeside can be the window itself, and the result is ignored, so a refused dock
        // must keep the tree whole as well.
        if (w->isDocked() && rng() % 2)
            w->undock(true, {});
        else if (w->isDocked() && rng() % 2)
            w->dockBeside(windows[rng() % windows.size()], sides[rng() % 4]);
        else
            container->dockAtSide(w, sides[rng() % 4]);
        frames(1.0, 2);
        ASSERT_EQ(container->mainLayout.childCount(), 1) << "step " << step << ": " << mainTree();
        ASSERT_TRUE(QVWidget::isAncestorOf(&container->mainLayout, &container->contentLayout)) << step;
        // The docked flag and the parent must agree: a window is either docked somewhere below the
        // container or a direct child of the root.
        for (QVDockWindow* x : windows) ASSERT_EQ(x->isDocked(), x->parent != root()) << step << mainTree();
    }
}

TEST_F(DockContainerTest, ADissolvingContainerWindowGivesItsWindowsInOrder) {
    struct Case {
        int32_t relation;
        bool withReference;
        const char* expected;
    };
    // With a reference, relation 1 means after it and 0 before it; without one, 1 means the front
    // and 0 the end. The first two cases name the same gap from either side, after X and before Y.
    const Case cases[] = {{1, true, "sx[X,P,Q,R,Y]"},
                          {0, true, "sx[X,P,Q,R,Y]"},
                          {1, false, "sx[P,Q,R,X,Y]"},
                          {0, false, "sx[X,Y,P,Q,R]"}};
    for (const Case& c : cases) {
        QVDockWindow* x = floating("X");
        QVDockWindow* y = floating("Y");
        // Y goes first because a later left window sits further out, which gives X, Y as the
        // starting order.
        container->dockAtSide(y, kDockLeft);
        container->dockAtSide(x, kDockLeft);
        auto* side = static_cast<QVDockSubLayout*>(x->parent);
        auto* group = new QVDockContainerWindow;
        group->dissolveOnDock = 1;
        root()->insertChild(group, 0, nullptr, 0);
        for (const char* t : {"P", "Q", "R"}) {
            auto* w = new QVDockWindow;
            w->setText(jx::ImmutableString(t));
            group->addChild(w, 0, nullptr, 0);
        }
        WidgetSafePtrT<QVDockContainerWindow> held(group);
        // The group must survive leaving the root, since the side layout receives it next.
        root()->removeChild(group, 1);
        side->addChild(group, c.relation, c.withReference ? (c.relation ? x : y) : nullptr, 0);
        frames(1.0, 4);
        EXPECT_EQ(tree(side), c.expected) << c.relation << " " << c.withReference;
        EXPECT_FALSE(held) << "the container window closed";
        x->removeAndDelete();
        y->removeAndDelete();
        // P, Q and R keep the side layout alive after X and Y are gone. The next sibling is read
        // before each deletion, so nothing touches the side layout once its last window has left.
        // The check below then confirms that the next case starts from a bare container.
        for (QVWidget* w = side->firstChild(); w;) {
            QVWidget* next = w->nextSibling();
            w->removeAndDelete();
            w = next;
        }
        frames(1.0, 4);
        EXPECT_EQ(container->mainLayout.firstChild(), &container->contentLayout);
    }
}

TEST_F(DockContainerTest, ADyingWindowOfADissolvingContainerIsDeletedNotMoved) {
    QVDockWindow* x = floating("X");
    container->dockAtSide(x, kDockLeft);
    auto* side = static_cast<QVDockSubLayout*>(x->parent);
    auto* group = new QVDockContainerWindow;
    group->dissolveOnDock = 1;
    auto* dying = new QVDockWindow;
    dying->setText(jx::ImmutableString("Z"));
    group->addChild(dying, 0, nullptr, 0);
    WidgetSafePtrT<QVDockWindow> heldDying(dying);
    // Set by hand to imitate a window whose deletion has begun while it is still a child of the
    // group.
    dying->flags |= QVWidget::kDying;
    side->addChild(group, 0, nullptr, 0);
    // Checked without running a frame: the dying window has to be gone when addChild returns.
    EXPECT_FALSE(heldDying);
    EXPECT_EQ(tree(side), "sx[X]");

    auto* empty = new QVDockContainerWindow;
    empty->dissolveOnDock = 1;
    root()->insertChild(empty, 0, nullptr, 0);
    WidgetSafePtrT<QVDockContainerWindow> heldEmpty(empty);
    root()->removeChild(empty, 1);
    side->addChild(empty, 0, nullptr, 0);
    frames(1.0, 4);
    EXPECT_FALSE(heldEmpty) << "an empty container window closes too";
    EXPECT_EQ(tree(side), "sx[X]");
}

TEST_F(DockContainerTest, SideButtonsAreMadeOnceCentredAndSlideIn) {
    struct Case {
        float scale;
        int32_t across, along;
    };
    // Both button sizes grow with the scale: 26 by 48 at 1.0 becomes 39 by 72 at 1.5.
    for (const Case& c : {Case{1.0f, 26, 48}, Case{1.5f, 39, 72}}) {
        container->setScale(c.scale, true);
        container->showSideButtons();
        container->showSideButtons();
        int buttons = 0;
        // The buttons are children of the root and not of the container, which is why they are
        // counted here and why their rectangles are compared in root coordinates.
        for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
            if (jx::typedObjectCast<QVDockSlotButton>(w)) ++buttons;
        EXPECT_EQ(buttons, 4) << "a second call makes no second set";
        const jx::Rect area = container->getContentRectInRoot();
        struct Expect {
            int32_t slot;
            const char* id;
            jx::Rect rect;
            uint32_t side;
        };
        // Left and right buttons are centred vertically, top and bottom ones horizontally with
        // their sides swapped. In an area of 800 by 600 at the origin and scale 1, left would be
        // {0, 276, 26, 48} and bottom {376, 574, 48, 26}.
        const Expect expected[] = {
            {0,
             "dock_button_side_left",
             {area.x, area.y + area.height / 2 - c.along / 2, c.across, c.along},
             kDockLeft},
            {2,
             "dock_button_side_right",
             {area.x + area.width - c.across, area.y + area.height / 2 - c.along / 2, c.across, c.along},
             kDockRight},
            {1,
             "dock_button_side_top",
             {area.x + area.width / 2 - c.along / 2, area.y, c.along, c.across},
             kDockTop},
            {3,
             "dock_button_side_bottom",
             {area.x + area.width / 2 - c.along / 2, area.y + area.height - c.across, c.along, c.across},
             kDockBottom},
        };
        frames(0.1, 1);
        QVDockSlotButton* left = container->getSideButton(0);
        ASSERT_NE(left, nullptr);
        EXPECT_GT(left->getRect().x, expected[0].rect.x) << "sliding in from inside";
        EXPECT_LT(left->opacity, 1.0f);
        frames(0.2, 2);
        for (const Expect& e : expected) {
            QVDockSlotButton* b = container->getSideButton(e.slot);
            ASSERT_NE(b, nullptr) << e.id;
            EXPECT_EQ(b->id, QVID(e.id));
            EXPECT_TRUE(b->hasClass(QVID("side")));
            EXPECT_EQ(b->getRect(), e.rect) << e.id << " at " << c.scale;
            EXPECT_EQ(b->side, e.side);
            EXPECT_EQ(b->outer, 1);
            EXPECT_EQ(b->target.get(), container);
            EXPECT_FLOAT_EQ(b->opacity, 1.0f);
        }
        // The container forgets its buttons as soon as they are hidden, so a pointer taken
        // beforehand is the only way to watch the fade.
        WidgetSafePtrT<QVDockSlotButton> kept(container->getSideButton(0));
        container->hideSideButtons();
        EXPECT_EQ(container->getSideButton(0), nullptr);
        frames(0.1, 1);
        ASSERT_TRUE(kept) << "fading out";
        EXPECT_LT(kept->opacity, 1.0f);
        frames(0.2, 2);
        EXPECT_FALSE(kept) << "deleted when faded";
    }
}

TEST_F(DockContainerTest, FadesOfTheMainLayout) {
    fadeDockLayout(&container->mainLayout, true);
    EXPECT_EQ(WidgetAnimations::findAnimation(&container->mainLayout, WidgetAnimationOpacity::staticTypeId()),
              nullptr)
        << "already visible: no animation";
    container->dockAtSide(floating("A"), kDockLeft);
    container->dockAtSide(floating("B"), kDockTop);
    fadeDockLayout(&container->mainLayout, false);
    frames(0.1, 1);
    // Looked at partway, to show that the layout fades over time and does not vanish at once.
    EXPECT_GT(container->mainLayout.opacity, 0.001f);
    frames(0.2, 2);
    EXPECT_EQ(container->mainLayout.firstChild(), &container->contentLayout);
    EXPECT_EQ(container->mainLayout.childCount(), 1);
    EXPECT_EQ(container->contentLayout.childCount(), 0) << "back to the constructed shape, no windows";
}

TEST_F(DockContainerTest, SubLayoutSizes) {
    QVDockSubLayout* layout = createDockSubLayout(QVDockSubLayout::kZero);
    PreferredSize size;
    // The layout has no children, so these are the sizes an empty one asks for by itself.
    layout->calculateContentPreferredSize(size, AvailableSize{});
    EXPECT_EQ(size.prefWidth, 350);
    EXPECT_EQ(size.prefHeight, 350);
    EXPECT_EQ(size.minWidth, 20);
    EXPECT_EQ(size.minHeight, 20);
    EXPECT_EQ(layout->flags & 0x800u, 0x800u);
    // It was never given a parent, so the test has to delete it.
    delete layout;
}

} // namespace
} // namespace qv::test
