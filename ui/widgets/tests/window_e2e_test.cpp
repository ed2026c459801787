// Framework windows end to end: read from resource text, laid out and
// painted, then driven through the input core as a user would.
#include <gtest/gtest.h>

#include "render/draw_list.h"
#include "ui/core/widget_animation.h"
#include "ui/core/window_closer.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/expander.h"
#include "ui/widgets/windows/window.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// Builds two framework windows from resource text, a settings window with a button and an expander
// and a plain second one, and operates them with simulated clicks, drags and keys. The constructor
// pins the title bar heights and rectangles, so the tests can aim at fixed points of the root.
// Input takes effect at once, but maximizing, collapsing and closing are animated and advance only
// through frames(). A second fixture takes the title bar's height and the paddings from a style
// sheet and checks the geometry that results.
class WindowEndToEndTest : public AnimatedWidgetsTest {
protected:
    WindowEndToEndTest() {
        closer.attach(&ctx());
        // The context keeps a plain pointer to a member of this fixture, so the destructor clears
        // it before the closer is destroyed.
        ctx().windowCloser = &closer;
        // The window first, its title bar given a height (no style sheet
        // here), then its content read into it.
        settings = jx::typedObjectCast<QVWindow>(load("QVWindow\n"
                                                      "\ttitle-position top\n"
                                                      "\ttext Settings\n"));
        other = jx::typedObjectCast<QVWindow>(load("QVWindow\n\ttext Second\n"));
        // ASSERT_* cannot be used in a constructor. Setup stops here instead, and the tests check
        // the window pointers before using them.
        if (!settings || !other) return;
        {
            // Within this scope changes of rectangle take effect at once instead of being
            // animated.
            InstantAnimationScope instant;
            for (QVWindow* w : {settings, other}) {
                LayoutParams lp;
                // Equal minimum, preferred and maximum heights leave the layout no choice but 20
                // px.
                lp.minHeight = lp.prefHeight = lp.maxHeight = 20;
                w->titleLayout.setLayoutParams(lp);
            }
            // The two windows do not overlap, x 100 to 400 and 500 to 700, so a click belongs to
            // one of them without doubt.
            settings->setRect({100, 100, 300, 200});
            other->setRect({500, 100, 200, 150});
        }
        EXPECT_TRUE(widgetsReader().loadResourceText(settings, "QVBoxLayout\n"
                                                               "\taxis y\n"
                                                               "\tQVButton\n"
                                                               "\t\ttext OK\n"
                                                               "\tQVExpander\n"
                                                               "\t\ttext Advanced\n"
                                                               "\t\tQVCheckBox\n"));
        // Reading into a window sized it to its content: back to the test's
        // places, the content filling the content rectangle on every side.
        InstantAnimationScope instant;
        settings->setRect({100, 100, 300, 200});
        // The content read into the window is the sibling right after the title container; the
        // tests find it the same way.
        if (QVWidget* box = settings->titleContainer.nextSibling()) {
            box->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop |
                            QVWidget::kGravityBottom);
            box->setRect(settings->getContentRect());
        }
        settle();
    }
    ~WindowEndToEndTest() override { ctx().windowCloser = nullptr; }
    // Layout comes before painting, so that the paint works on current rectangles. The draw list
    // is thrown away: only the run through the paint code matters.
    void settle() {
        root()->layoutWindowTree();
        DrawList list;
        PaintProps props;
        root()->paintRoot(list, props);
    }
    // Moves in two steps, half way and then all the way, so the window gets an intermediate move
    // as in a real drag. From (200, 110) by (30, 20) it passes (215, 120) and ends at (230, 130).
    void drag(WidgetPoint from, WidgetPoint by) {
        press(from.x, from.y);
        move(from.x + by.x / 2, from.y + by.y / 2);
        move(from.x + by.x, from.y + by.y);
        release(from.x + by.x, from.y + by.y);
    }
    // The manual clock stands still between the two clicks, so they are zero seconds apart and at
    // the same point.
    void doubleClick(int32_t x, int32_t y) {
        click(x, y);
        click(x, y);
    }
    // Looks only at the direct children of the content box. Null when the windows were not read,
    // the box is missing or it holds no expander.
    QVExpander* expander() const {
        auto* box = settings ? settings->titleContainer.nextSibling() : nullptr;
        for (QVWidget* c = box ? box->firstChild() : nullptr; c; c = c->nextSibling())
            if (auto* e = jx::typedObjectCast<QVExpander>(c)) return e;
        return nullptr;
    }

    WindowCloser closer{&queue};
    QVWindow* settings = nullptr;
    QVWindow* other = nullptr;
};

TEST_F(WindowEndToEndTest, ReadLaidOutAndShown) {
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(settings->getText().sv(), "Settings");
    EXPECT_EQ(settings->title.getText().sv(), "Settings");
    // The window is 300 by 200 without padding: the title takes the top 20 px and leaves 180 for
    // the content.
    EXPECT_EQ(settings->titleContainer.getRect(), (jx::Rect{0, 0, 300, 20}));
    EXPECT_EQ(settings->getContentRect(), (jx::Rect{0, 20, 300, 180}));
    QVExpander* e = expander();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getText().sv(), "Advanced");
    EXPECT_NE(jx::typedObjectCast<QVCheckBox>(e->container.firstChild()), nullptr);
    // The content was placed in the content rectangle.
    QVWidget* box = settings->titleContainer.nextSibling();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getRect(), settings->getContentRect());
}

TEST_F(WindowEndToEndTest, MoveResizeAndMaximize) {
    ASSERT_NE(settings, nullptr);
    drag({200, 110}, {30, 20});
    EXPECT_EQ(settings->getRect(), (jx::Rect{130, 120, 300, 200}));
    // The left border inwards past the minimum: the right edge stays.
    const int32_t right = 130 + 300;
    // The press is at x 125, 5 px left of the window's edge at 130. The drag would take the left
    // edge to 530, past the right one at 430, so the width stops at the minimum and the right edge
    // holds.
    drag({125, 220}, {400, 0}); // grabbed just outside, within the border hit area
    EXPECT_EQ(settings->getRect().x + settings->getRect().width, right);
    EXPECT_EQ(settings->getRect().width, settings->getMinimumSize().width);
    settings->setRect({130, 120, 300, 200});
    // A double click on the title maximizes over 0.4 s to the root's content.
    doubleClick(200, 130);
    ASSERT_TRUE(settings->isMaximized());
    EXPECT_TRUE(settings->maximizeButton.hasClass(QVID("restore-btn")));
    frames(0.2, 4);
    EXPECT_NE(settings->getRect(), root()->getContentRect()); // on its way
    // Together with the frames before, 0.45 s have passed, more than the 0.4 s the animation
    // takes.
    frames(0.25, 5);
    EXPECT_EQ(settings->getRect(), root()->getContentRect());
    // A second one restores it where it was.
    doubleClick(200, 10);
    frames(0.45, 9);
    EXPECT_FALSE(settings->isMaximized());
    EXPECT_EQ(settings->getRect(), (jx::Rect{130, 120, 300, 200}));
    EXPECT_EQ(settings->parent, panel);
}

TEST_F(WindowEndToEndTest, ExpanderCollapsesOverItsDuration) {
    ASSERT_NE(settings, nullptr);
    QVExpander* e = expander();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->getValue(), 1);
    // Without a style sheet the header and the check box get their heights here.
    LayoutParams lp;
    lp.minHeight = lp.prefHeight = lp.maxHeight = 24;
    e->header.setLayoutParams(lp);
    e->container.firstChild()->setLayoutParams(lp);
    e->invalidateLayout(3, true);
    settle();
    const jx::Rect header = e->header.getRect();
    ASSERT_GT(header.height, 0);
    // The header's rectangle is relative to its parent, while click() takes root coordinates, so
    // the middle of the header is converted.
    const WidgetPoint at = e->header.convertToRoot({header.width / 2, header.height / 2});
    click(at.x, at.y);
    // The value changes with the click; the collapse is only then played out by the frames. At
    // 0.15 s the container is part way, and at 0.4 s in all it is gone from the layout.
    EXPECT_EQ(e->getValue(), 0);
    frames(0.15, 3);
    settle();
    const double midway = e->container.getToggleProgress();
    EXPECT_GT(midway, 0.0);
    EXPECT_LT(midway, 1.0);
    frames(0.25, 5);
    settle();
    EXPECT_EQ(e->container.getVisibility(), QVWidget::kGone);
}

TEST_F(WindowEndToEndTest, ActivationAndFocusFollowClicks) {
    ASSERT_NE(settings, nullptr);
    QVWidget* box = settings->titleContainer.nextSibling();
    QVWidget* ok = box ? box->firstChild() : nullptr;
    ASSERT_NE(ok, nullptr);
    ok->flags |= QVWidget::kFocusable;
    const WidgetPoint okAt = ok->convertToRoot({2, 2});
    click(okAt.x, okAt.y);
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), settings);
    EXPECT_EQ(QVWidget::getFocusedWidget(), ok);
    // The point lies in the second window's body, on no focusable widget of it, so this click
    // tests activation apart from focus.
    click(600, 200); // the second window's body
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), other);
    EXPECT_TRUE(other->widgetState & 0x400);
    EXPECT_TRUE(other->hasClass(QVID("active")));
    EXPECT_FALSE(settings->hasClass(QVID("active")));
    // The click brings the first window back without touching the button, and yet the button must
    // have the focus afterwards.
    click(150, 250); // back in the first, away from the button
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), settings);
    EXPECT_EQ(QVWidget::getFocusedWidget(), ok);
}

TEST_F(WindowEndToEndTest, CloseButtonEscapeAndTheWindowCloser) {
    ASSERT_NE(settings, nullptr);
    bool refuse = true;
    // The handler holds a reference to the local `refuse`, so flipping the variable later changes
    // the answer without setting a new handler.
    settings->setCloseRequestHandler([&refuse](CloseRequest& r) {
        if (refuse) r.refuse();
    });
    // Closing deletes the windows, so the checks that follow ask these pointers, which turn null
    // then, and not the fixture's raw ones.
    WidgetSafePtrT<QVWidget> first(settings), second(other);
    WidgetEvent clickEvent(kEventClick);
    QVWidget::invokeEvent(&settings->closeButton, clickEvent);
    EXPECT_TRUE(first);
    EXPECT_FALSE(settings->flags & QVWidget::kDying);
    refuse = false;
    QVWidget::invokeEvent(&settings->closeButton, clickEvent);
    // An ASSERT, because the next line reads the window itself. An accepted close only marks it as
    // dying; it still exists 0.1 s into the fade and is gone by 0.25 s.
    ASSERT_TRUE(first);
    EXPECT_TRUE(settings->flags & QVWidget::kDying); // fading
    frames(0.1, 2);
    EXPECT_TRUE(first);
    frames(0.15, 3);
    EXPECT_FALSE(first);
    // Esc on a focused widget closes its floating window.
    auto* field = new QVWidget;
    field->flags |= QVWidget::kFocusable;
    other->addChild(field, 0, nullptr, 0);
    // Esc is delivered to the focused widget and has to find its way from there to the window
    // around it.
    ASSERT_TRUE(QVWidget::setFocusedWidget(field, 0));
    key(key::kEsc, true);
    key(key::kEsc, false);
    frames(0.25, 5);
    EXPECT_FALSE(second);
}

TEST_F(WindowEndToEndTest, ACloseRequestOnTheMainViewportClosesEveryWindowThenQuits) {
    ASSERT_NE(settings, nullptr);
    WidgetSafePtrT<QVWidget> first(settings), second(other);
    core.postCloseRequest(main);
    core.drainInputQueue();
    // Closing needs both steps in turn: frames() for the fades and deletions, processMessages()
    // for the closer's queued work. Ten rounds of 0.05 s make 0.5 s, room for two fades of up to
    // 0.25 s one after the other.
    for (int i = 0; i < 10; ++i) {
        frames(0.05, 1);
        queue.processMessages();
    }
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    // Quitting is requested only as a flag on the context, which the test can read without ending
    // the process.
    EXPECT_TRUE(ctx().quitRequested);
    EXPECT_TRUE(closer.isIdle());
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The same window styled by the CSS engine: the title bar's height comes
// from the test sheet, not from the test.
class StyledWindowTest : public AnimatedWidgetsTest {
protected:
    StyledWindowTest() {
        panel->flags2 |= QVWidget::kOwnStyleContext;
        // The context has to exist before the sheet can be loaded into it on the next line.
        holder.ensureOwnContext(*panel);
        sheetLoaded = css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                              ".mover { padding: 10px 0px } QVWindow { padding: 2px }", 1);
    }
    // Runs before the base fixture deletes the panel, so the holder lets go of a panel that is
    // still alive.
    ~StyledWindowTest() override { holder.detach(*panel); }
    css::StyleContextHolder holder;
    bool sheetLoaded = false;
};

TEST_F(StyledWindowTest, TheSheetSizesTheTitleBarAndTheTitleMoves) {
    ASSERT_TRUE(sheetLoaded);
    auto* w = jx::typedObjectCast<QVWindow>(load("QVWindow\n\ttext Settings\n"));
    ASSERT_NE(w, nullptr);
    {
        InstantAnimationScope instant;
        w->setRect({100, 100, 300, 200});
        // Styles are resolved before the layout, since the title bar's height comes from the
        // sheet's padding; only then is the content rectangle right to pass on.
        panel->resolveStyle();
        root()->layoutWindowTree();
        w->onContentRectChanged(w->getContentRect());
    }
    EXPECT_EQ(w->padding[0], 2);
    EXPECT_EQ(w->mover.padding[1], 10);
    // The mover's 10 px above and below make up the 20. With the window's padding of 2 the title
    // is 300 - 4 = 296 wide, and the content starts at 2 + 20 = 22 and is 200 - 22 - 2 = 176 high.
    EXPECT_EQ(w->getTitleBarSize(), 20);
    EXPECT_EQ(w->titleContainer.getRect(), (jx::Rect{2, 2, 296, 20}));
    EXPECT_EQ(w->getContentRect(), (jx::Rect{2, 22, 296, 176}));
    EXPECT_EQ(w->getMinimumSize().width, 20 + 4);
    press(200, 110);
    move(215, 120);
    move(230, 130);
    release(230, 130);
    EXPECT_EQ(w->getRect(), (jx::Rect{130, 120, 300, 200}));
    DrawList list;
    PaintProps props;
    root()->paintRoot(list, props);
    // Without animation the removal does not leave a fading window behind for the fixture's
    // teardown.
    InstantAnimationScope instant;
    w->removeAndDelete();
}

// The content is placed in the content rectangle once: the sheet's
// padding and the title bar do not move it twice.
TEST_F(StyledWindowTest, TheContentSitsInTheContentRectangleOnce) {
    ASSERT_TRUE(sheetLoaded);
    auto* w = jx::typedObjectCast<QVWindow>(load("QVWindow\n\ttext Settings\n"));
    ASSERT_NE(w, nullptr);
    auto* content = new QVWidget;
    content->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop |
                        QVWidget::kGravityBottom);
    w->insertChild(content, 0, nullptr, 0);
    {
        InstantAnimationScope instant;
        w->setRect({100, 100, 300, 200});
        panel->resolveStyle();
        root()->layoutWindowTree();
        w->onContentRectChanged(w->getContentRect());
        // The second pass lays the content out with the content rectangle the window was told just
        // before.
        root()->layoutWindowTree();
    }
    ASSERT_EQ(w->getContentRect(), (jx::Rect{2, 22, 296, 176}));
    // Applied twice, the padding and the title bar would put the content at (4, 44) instead of (2,
    // 22).
    EXPECT_EQ(content->getRect(), w->getContentRect());
    {
        InstantAnimationScope instant;
        w->setRect({100, 100, 340, 260});
        root()->layoutWindowTree();
    }
    // The new size less the same insets: 340 - 4 = 336 wide and 260 - 22 - 2 = 236 high.
    EXPECT_EQ(content->getRect(), (jx::Rect{2, 22, 336, 236})) << "it follows a resize once";
    InstantAnimationScope instant;
    w->removeAndDelete();
}

} // namespace
} // namespace qv::test
