// Drags inside a window and from outside it, the drag image's feedback,
// the capture check and windows opened from an options record.
#include <gtest/gtest.h>

#include "base/animation_manager.h"
#include "input_fixture.h"
#include "ui/core/base_window.h"
#include "ui/core/drag_drop.h"
#include "ui/core/touch_input.h"
#include "ui/core/widget_factory_registry.h"

namespace qv::test {
namespace {

// Accepts the effects it is given and records what the drag tells it.
class DropTarget : public RecordingWidget {
public:
    // The base class records the event first, so the counts also cover events that are not part of
    // a drag. An event without a session returns false and stays unhandled. The effect is set on
    // enter and over alone; a drop relies on what was set by then.
    bool onEvent(WidgetEvent& e) override {
        RecordingWidget::onEvent(e);
        DragSession* s = getDragFiles(e);
        if (!s) return false;
        if (e.type == kEventDragEnter || e.type == kEventDragOver) s->setDropEffect(accepts);
        if (const auto* files = s->getDraggedFiles()) seenFiles = *files;
        return true;
    }
    // A bit set that tests change before the drag starts. Zero makes the target refuse the drag
    // while it still receives the events.
    uint32_t accepts = kDropCopy | kDropMove;
    // The list from the latest drag event that had files. A drag of a plain object has none and
    // leaves it unchanged.
    std::vector<jx::ImmutableString> seenFiles;
};

// Gives each test a message queue, which the handler's timed capture check needs, and helpers to
// start a drag and find what it left behind.
class DragTest : public InputFixture {
protected:
    DragTest() { setCurrentMessageQueue(&queue); }
    // The body runs before the members are destroyed, so the touch drag state goes while the queue
    // still exists, and the global pointer is cleared before the queue it points to is gone.
    ~DragTest() override {
        ctx().touchDrag.reset();
        setCurrentMessageQueue(nullptr);
    }
    // Presses on the source and starts a drag of a plain object from there.
    QVDragHandlerWidget* startFrom(QVWidget* source, int32_t x, int32_t y, QVWidget* image = nullptr) {
        // The button has to be down first: the capture check ends a drag that finds no pressed
        // button.
        press(x, y);
        // The offset {4, 6} is added to the pointer position to place the handler, so a press at
        // (50, 50) puts it at (54, 56).
        return QVDragHandlerWidget::startDrag(source, new jx::TypedObject(), image, {4, 6});
    }
    // Searches the root's children from the last one backwards. Null means that no drag is
    // running, which is how the tests tell that one has ended.
    QVDragHandlerWidget* handler() {
        for (QVWidget* w = root()->lastChild(); w; w = w->previousSibling())
            if (auto* h = jx::typedObjectCast<QVDragHandlerWidget>(w)) return h;
        return nullptr;
    }
    // Null when no capture check is waiting in the queue, so callers test the result before they
    // use it.
    Message* pendingCheck(QVDragHandlerWidget* h) {
        return h->findMessage(QVDragHandlerWidget::checkMessageId());
    }

    MessageQueue queue;
};

TEST_F(DragTest, DragCarriesEnterOverAndDropToTheWidgetBeneath) {
    auto* source = place<RecordingWidget>(root(), {10, 10, 100, 100});
    auto* target = place<DropTarget>(root(), {300, 10, 100, 100});
    // Needed for the last check of this test: the focus passes from the handler to the target
    // after the drop.
    target->flags |= QVWidget::kFocusable;
    QVDragHandlerWidget* h = startFrom(source, 50, 50);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(QVWidget::getCapturedWidget(), h);
    EXPECT_EQ(QVWidget::getFocusedWidget(), h);
    // Without an image the handler is one unit wide and high, at 50 + 4 and 50 + 6.
    EXPECT_EQ(h->getRect(), (jx::Rect{54, 56, 1, 1}));
    move(320, 40);
    move(330, 40);
    // The first move over the target gives the enter and no over; the second gives the over. Two
    // moves therefore count one of each.
    EXPECT_EQ(target->count(kEventDragEnter), 1);
    EXPECT_EQ(target->count(kEventDragOver), 1);
    // Event positions are relative to the target: 330 in the window minus the target's left edge
    // at 300 gives 30.
    EXPECT_EQ(target->last(kEventDragOver)->x, 30);
    EXPECT_EQ(h->getRect().x, 334);
    // The target accepts copy and move, and with no modifiers held the drag asks for a move.
    EXPECT_EQ(h->session.effectiveDropEffect(), kDropMove);
    // Events the handler leaves go on to the drag's source.
    EXPECT_EQ(h->getEventParent(), source);
    release(330, 40);
    // The drop takes the place of the leave: a target that got the drop is not told that the drag
    // left it.
    EXPECT_EQ(target->count(kEventDragDrop), 1);
    EXPECT_EQ(target->count(kEventDragLeave), 0);
    EXPECT_EQ(handler(), nullptr);
    EXPECT_EQ(QVWidget::getFocusedWidget(), target);
}

// The drag events carry the modifiers of the pointer input that moved the
// drag, so a target copies while Ctrl is held and moves without.
TEST_F(DragTest, DragEventsCarryTheModifiersHeldWhileTheDragMoves) {
    auto* source = place<RecordingWidget>(root(), {10, 10, 100, 100});
    auto* target = place<DropTarget>(root(), {300, 10, 100, 100});
    ASSERT_NE(startFrom(source, 50, 50), nullptr);
    move(320, 40, kModCtrl);
    ASSERT_EQ(target->count(kEventDragEnter), 1);
    EXPECT_EQ(target->last(kEventDragEnter)->modifiers, kModCtrl);
    EXPECT_EQ(dropEffectFromModifiers(target->last(kEventDragEnter)->modifiers), kDropCopy);
    // Modifiers are taken anew from each move, so the Ctrl of the enter does not stick.
    move(330, 40);
    EXPECT_EQ(target->last(kEventDragOver)->modifiers, 0);
    move(335, 40, kModCtrl | kModShift);
    EXPECT_EQ(target->last(kEventDragOver)->modifiers, kModCtrl | kModShift);
    // The last move held Ctrl and Shift, the release holds Ctrl alone. The drop must show the
    // release's modifiers, not those of the move before it.
    release(335, 40, 1, kModCtrl);
    ASSERT_EQ(target->count(kEventDragDrop), 1);
    EXPECT_EQ(target->last(kEventDragDrop)->modifiers, kModCtrl);
}

TEST_F(DragTest, LeavingATargetSendsDragLeaveAndTheNextTargetGetsEnter) {
    auto* source = place<RecordingWidget>(root(), {10, 10, 100, 100});
    auto* a = place<DropTarget>(root(), {300, 10, 100, 100});
    auto* b = place<DropTarget>(root(), {300, 200, 100, 100});
    startFrom(source, 50, 50);
    move(320, 40);
    // One move crosses from a, which spans y 10 to 110, straight into b, which spans 200 to 300,
    // so it has to produce both the leave and the enter.
    move(320, 240);
    EXPECT_EQ(a->count(kEventDragLeave), 1);
    EXPECT_EQ(b->count(kEventDragEnter), 1);
}

TEST_F(DragTest, EscapeSendsDragLeaveAndNoDrop) {
    auto* source = place<RecordingWidget>(root(), {10, 10, 100, 100});
    auto* target = place<DropTarget>(root(), {300, 10, 100, 100});
    startFrom(source, 50, 50);
    move(320, 40);
    key(key::kEsc, true);
    EXPECT_EQ(handler(), nullptr);
    EXPECT_EQ(target->count(kEventDragLeave), 1);
    EXPECT_EQ(target->count(kEventDragDrop), 0);
    // The button is still down after Esc. Letting it go over the former target must not count as a
    // drop.
    release(320, 40);
    EXPECT_EQ(target->count(kEventDragDrop), 0);
}

TEST_F(DragTest, TargetOrSourceDeletedDuringTheDragIsForgotten) {
    auto* source = place<RecordingWidget>(root(), {10, 10, 100, 100});
    auto* target = place<DropTarget>(root(), {300, 10, 100, 100});
    QVDragHandlerWidget* h = startFrom(source, 50, 50);
    move(320, 40);
    ASSERT_EQ(h->session.dropTarget.get(), target);
    // Both widgets are deleted while the session refers to them. The session has to read null
    // afterwards rather than keep a dangling pointer, and the handler itself must survive.
    target->removeAndDelete();
    source->removeAndDelete();
    EXPECT_EQ(h->session.dropTarget.get(), nullptr);
    EXPECT_EQ(h->session.getDragSource(), nullptr);
    // With its source gone, the handler passes unhandled events to the root.
    EXPECT_EQ(h->getEventParent(), root());
    // The release still has to end the drag although there is neither a target nor a source left
    // to tell.
    release(320, 40);
    EXPECT_EQ(handler(), nullptr);
}

TEST_F(DragTest, HandlerIsAtLeastOneByOne) {
    auto* source = place<RecordingWidget>(root(), {10, 10, 100, 100});
    // Side 0 is the edge case: the layout would give an empty handler, and the expected size is
    // max(0, 1) = 1. Sides 1 and 30 are kept as they are.
    for (int32_t side : {0, 1, 30}) {
        // Each round needs a new image, because the handler takes the image as its child.
        auto* image = place<QVWidget>(root(), {0, 0, 5, 5});
        LayoutParams lp;
        lp.prefWidth = lp.minWidth = side;
        lp.prefHeight = lp.minHeight = side;
        image->setLayoutParams(lp);
        QVDragHandlerWidget* h = startFrom(source, 50, 50, image);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(image->parent, h);
        const int32_t expected = std::max(side, 1);
        EXPECT_EQ(h->getRect().width, expected) << side;
        EXPECT_EQ(h->getRect().height, expected) << side;
        // Esc ends this round's drag and the release lifts the button, so the next round starts
        // from a clean press.
        key(key::kEsc, true);
        release(50, 50);
    }
}

// An image drawn in the window stays whole inside it: held at its offset
// from the pointer, and moved back inside where that would cut it.
TEST_F(DragTest, TheImageStaysWholeInsideTheWindow) {
    const jx::Rect all = root()->getRect();
    // The expected rectangles hold only if the 120 by 20 image fits in the window with room for
    // the inside case, which reaches x 180 and y 70.
    ASSERT_GT(all.width, 300);
    ASSERT_GT(all.height, 100);
    auto* source = place<RecordingWidget>(root(), {10, 10, 200, 60});
    auto* image = place<QVWidget>(root(), {0, 0, 5, 5});
    LayoutParams lp;
    lp.prefWidth = lp.minWidth = 120;
    lp.prefHeight = lp.minHeight = 20;
    image->setLayoutParams(lp);
    // The helper's fixed offset does not suit here. With {-100, -10} the pointer lies inside the
    // image, so the image can cross any window edge while the pointer stays in the window.
    press(150, 40);
    QVDragHandlerWidget* h =
        QVDragHandlerWidget::startDrag(source, new jx::TypedObject(), image, {-100, -10});
    ASSERT_NE(h, nullptr);
    // 150 - 100 = 50 and 40 - 10 = 30.
    EXPECT_EQ(h->getRect(), (jx::Rect{50, 30, 120, 20})) << "at its offset";
    struct Case {
        int32_t x, y;
        jx::Rect expected;
    };
    // At (30, 5) the offset would give (-70, -5), which is moved to (0, 0). At two units from the
    // bottom-right corner the image would stick out by 18 to the right and by 8 below, so it is
    // moved back until its edges meet the window's.
    const Case cases[] = {
        {160, 60, {60, 50, 120, 20}},                                                 // inside: at its offset
        {30, 5, {0, 0, 120, 20}},                                                     // past the top-left
        {all.width - 2, all.height - 2, {all.width - 120, all.height - 20, 120, 20}}, // past the bottom-right
    };
    for (const Case& c : cases) {
        move(c.x, c.y);
        EXPECT_EQ(h->getRect(), c.expected) << c.x << "," << c.y;
    }
    key(key::kEsc, true);
    release(150, 40);
}

TEST_F(DragTest, CaptureCheckEveryQuarterSecondEndsADragThatLostItsCapture) {
    auto* source = place<RecordingWidget>(root(), {10, 10, 100, 100});
    auto* target = place<DropTarget>(root(), {300, 10, 100, 100});
    QVDragHandlerWidget* h = startFrom(source, 50, 50);
    move(320, 40);
    Message* m = pendingCheck(h);
    ASSERT_NE(m, nullptr);
    // The time counts from zero here, so 0.25 is a quarter of a second after the start of the
    // drag.
    EXPECT_DOUBLE_EQ(m->due, 0.25);
    // Still held: the check is posted again.
    h->onMessageReceived(*m);
    // The test hands the message to the handler itself instead of waiting for the time to pass. A
    // check that finds the button down must leave the same handler running.
    ASSERT_EQ(handler(), h);
    ASSERT_NE(pendingCheck(h), nullptr);
    // The button went up without a release reaching the handler.
    ctx().pointerState.clearPressed();
    h->onMessageReceived(*pendingCheck(h));
    EXPECT_EQ(handler(), nullptr);
    // A drag that lost its capture ends as a cancel: the target beneath gets a leave and no drop.
    EXPECT_EQ(target->count(kEventDragLeave), 1);
    EXPECT_EQ(target->count(kEventDragDrop), 0);
}

TEST_F(DragTest, ImageFeedbackFollowsWhatTheTargetAccepts) {
    auto* source = place<RecordingWidget>(root(), {10, 10, 100, 100});
    auto* copyOnly = place<DropTarget>(root(), {300, 10, 100, 100});
    copyOnly->accepts = kDropCopy;
    auto* nothing = place<DropTarget>(root(), {300, 200, 100, 100});
    nothing->accepts = 0;
    auto* image = new QVDragInfoTextWidget();
    // The label reads "Move" before any target has answered, in line with the effect a drag asks
    // for without modifiers.
    EXPECT_EQ(image->label->getText().sv(), "Move");
    startFrom(source, 50, 50, image);
    move(320, 40);
    // The drag asks for a move, but this target takes copies alone, so the feedback shows the
    // accepted effect and not the requested one.
    EXPECT_EQ(image->effect, kDropCopy);
    EXPECT_EQ(image->label->getText().sv(), "Copy");
    EXPECT_EQ(image->icon->cssClassText.sv(), "drag-icon drag-copy");
    EXPECT_FLOAT_EQ(image->opacity, 0.8f);
    move(320, 240);
    EXPECT_EQ(image->effect, kDropNone);
    // A refused drag hides the label instead of changing its text, and the image fades from 0.8 to
    // 0.5.
    EXPECT_EQ(image->label->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(image->icon->cssClassText.sv(), "drag-icon drag-forbidden");
    EXPECT_FLOAT_EQ(image->opacity, 0.5f);
}

// Stand-ins for the icon and label classes the standard widgets register.
class BadgeIcon : public QVWidget {
    QVOBJECT(BadgeIcon, QVWidget)
public:
    // A fixed size of 16 by 16, without regard to the space available, lets the test work out the
    // badge's width by hand.
    void calculatePreferredSize(PreferredSize& out, AvailableSize) override {
        out.prefWidth = out.maxWidth = 16;
        out.prefHeight = out.maxHeight = 16;
    }
};
class BadgeLabel : public BadgeIcon {
    QVOBJECT(BadgeLabel, BadgeIcon)
public:
    void setText(const jx::ImmutableString& t) override { text = t; }
    jx::ImmutableString getText() const override { return text; }
    void calculatePreferredSize(PreferredSize& out, AvailableSize a) override {
        // The base call has to come first: it sets both sides to 16, and the width is then
        // replaced by 40 while the height stays.
        BadgeIcon::calculatePreferredSize(out, a);
        out.prefWidth = out.maxWidth = 40;
    }
    jx::ImmutableString text;
};

TEST_F(DragTest, DragImageIsABadgeBoxOfTheRegisteredIconAndLabel) {
    // The image builds its icon and label from the factories registered under these names, so both
    // are registered before the image is constructed.
    WidgetFactoryRegistry& registry = processWidgetFactories();
    registry.registerFactory(
        "QVIcon", []() -> QVWidget* { return new BadgeIcon; }, BadgeIcon::staticTypeId(), 0, nullptr);
    registry.registerFactory(
        "QVLabel", []() -> QVWidget* { return new BadgeLabel; }, BadgeLabel::staticTypeId(), 1, nullptr);
    QVDragInfoTextWidget image;
    const std::vector<const char*> names = image.typeNameChain();
    // Copied into strings so that the comparison is by content and not by pointer.
    const std::vector<std::string> chain(names.begin(), names.end());
    EXPECT_EQ(chain, (std::vector<std::string>{"TypedObject", "QVWidget", "QVWidgetArrayBased", "QVBoxLayout",
                                               "QVDragInfoTextWidget"}));
    jx::ImmutableString cssType;
    // For styling the image goes by the name of its base box, although its own type name ends the
    // chain above.
    EXPECT_EQ(image.getCssTypeName(cssType).sv(), "QVBoxLayout");
    EXPECT_TRUE(image.hasClass(QVID("badge")));
    EXPECT_FALSE(image.flags2 & QVWidget::kSubclassOption);
    ASSERT_NE(jx::typedObjectCast<BadgeIcon>(image.icon), nullptr);
    ASSERT_NE(jx::typedObjectCast<BadgeLabel>(image.label), nullptr);
    EXPECT_EQ(image.firstChild(), image.icon);
    EXPECT_EQ(image.icon->nextSibling(), image.label);
    // The classes reach the style matcher, not only the class text.
    EXPECT_TRUE(image.icon->hasClass(QVID("drag-move")));
    EXPECT_EQ(image.getRect().width, 16 + 5 + 40); // side by side, the box's default spacing between
    WidgetEvent none(kEventCustom);
    // Feedback reaches the image as a custom event whose reference id names the effect, so it can
    // be tested here without a drag or a handler.
    none.refId = QVID("DropEffect-None").value;
    EXPECT_TRUE(image.onEvent(none));
    EXPECT_TRUE(image.icon->hasClass(QVID("drag-forbidden")));
    EXPECT_FALSE(image.icon->hasClass(QVID("drag-move")));
    // The hidden label takes its 40 and the spacing of 5 with it, which leaves the icon's 16.
    EXPECT_EQ(image.getRect().width, 16);
    WidgetEvent copy(kEventCustom);
    copy.refId = QVID("DropEffect-Copy").value;
    EXPECT_TRUE(image.onEvent(copy));
    EXPECT_TRUE(image.icon->hasClass(QVID("drag-copy")));
    EXPECT_EQ(image.label->getText().sv(), "Copy");
    EXPECT_EQ(image.getRect().width, 16 + 5 + 40); // side by side, the box's default spacing between
}

TEST(DragEffects, AgreedEffectAndFeedbackRule) {
    struct Case {
        uint32_t accepted, requested;
        int32_t effect;
    };
    // In these rows the result is what both sides share. If they share nothing, it is what the
    // target accepts: copy accepted and move requested gives copy. A target that accepts nothing
    // gives none, whatever was requested.
    const Case cases[] = {
        {kDropCopy, kDropMove, kDropCopy},
        {kDropMove, kDropMove, kDropMove},
        {kDropCopy | kDropMove, kDropMove, kDropMove},
        {kDropCopy | kDropMove, 3, 3},
        {0, kDropMove, kDropNone},
        {kDropMove, kDropCopy, kDropMove},
    };
    for (const Case& c : cases) {
        DragSession s;
        s.acceptedEffects = c.accepted;
        s.requestedEffects = c.requested;
        EXPECT_EQ(s.effectiveDropEffect(), c.effect) << c.accepted << " " << c.requested;
    }
    // Ctrl decides for copy even with Shift held; Shift alone gives a move.
    EXPECT_EQ(dropEffectFromModifiers(kModCtrl | kModShift), kDropCopy);
    EXPECT_EQ(dropEffectFromModifiers(kModShift), kDropMove);
}

TEST_F(DragTest, FilesDraggedFromOutsideArriveAsADragFileList) {
    auto* target = place<DropTarget>(root(), {300, 10, 100, 100});
    target->accepts = kDropCopy;
    const std::vector<jx::ImmutableString> paths = {"/tmp/a.wav", "/tmp/b.wav"};
    core.postDragEnter(main, paths, 320, 40, 0);
    // Posted platform events wait in the core's input queue until it is drained, so every check
    // comes after a drain.
    core.drainInputQueue();
    EXPECT_EQ(target->count(kEventDragEnter), 1);
    // The core keeps the agreed effect as its answer to the platform. No modifiers means a move is
    // asked for, but the target accepts copies alone, so the answer is copy.
    EXPECT_EQ(core.dropEffect, kDropCopy);
    ASSERT_EQ(target->seenFiles.size(), 2u);
    EXPECT_EQ(target->seenFiles[1].sv(), "/tmp/b.wav");
    core.postDragOver(main, 330, 40, 0);
    core.drainInputQueue();
    EXPECT_EQ(target->count(kEventDragOver), 1);
    core.postFileDrop(main, paths, 330, 40);
    core.drainInputQueue();
    EXPECT_EQ(target->count(kEventDragDrop), 1);
    EXPECT_EQ(core.dropEffect, kDropCopy);
    EXPECT_EQ(handler(), nullptr);
}

// The program's own file drag out of a window comes back in: the drag
// starts from the widget that began it, its drop (accepted or not) clears the
// pressed-button marks, and the left release that ends it forgets the source.
TEST_F(DragTest, TheProgramsOwnOutgoingDragComesBackFromItsSource) {
    auto* source = place<RecordingWidget>(root(), {10, 10, 100, 100});
    auto* target = place<DropTarget>(root(), {300, 10, 100, 100});
    target->accepts = kDropCopy;
    press(50, 50);
    ASSERT_GT(ctx().pointerState.pressedCount, 0);
    // Marks the source so that the next drag arriving from outside is taken as this widget's own.
    QVDragHandlerWidget::noteOutgoingPlatformDrag(source);
    const std::vector<jx::ImmutableString> paths = {"/tmp/a.wav"};
    core.postDragEnter(main, paths, 320, 40, 0);
    core.drainInputQueue();
    // A fatal check, because the next line dereferences the handler.
    ASSERT_NE(handler(), nullptr);
    EXPECT_EQ(handler()->session.source.get(), source);
    core.postFileDrop(main, paths, 330, 40);
    core.drainInputQueue();
    EXPECT_EQ(target->count(kEventDragDrop), 1);
    EXPECT_EQ(core.dropEffect, kDropCopy);
    // No release has come yet at this point; the drop by itself has reset the count that the press
    // raised.
    EXPECT_EQ(ctx().pointerState.pressedCount, 0) << "an accepted drop clears the marks too";
    release(330, 40);
    EXPECT_EQ(ctx().touchDragState().outgoingDragSource.get(), nullptr);
    // A later drag from outside starts from the root.
    core.postDragEnter(main, paths, 320, 40, 0);
    core.drainInputQueue();
    ASSERT_NE(handler(), nullptr);
    EXPECT_EQ(handler()->session.source.get(), root());
    // Ends the second drag, so the test does not finish with a handler still running.
    core.postDragLeave(main);
    core.drainInputQueue();
}

TEST_F(DragTest, OutsideDragThatLeavesDropsNothing) {
    auto* target = place<DropTarget>(root(), {300, 10, 100, 100});
    core.postDragEnter(main, {"/tmp/a.wav"}, 320, 40, 0);
    // Enter and leave are queued together and handled in one drain, in the order they were posted.
    core.postDragLeave(main);
    core.drainInputQueue();
    EXPECT_EQ(target->count(kEventDragLeave), 1);
    EXPECT_EQ(target->count(kEventDragDrop), 0);
    EXPECT_EQ(handler(), nullptr);
    EXPECT_EQ(core.dropEffect, 0);
}

// A drop that no enter announced starts its drag where it lands, with the
// modifiers last seen (a drop carries none), and the pointer goes there.
TEST_F(DragTest, ADropWithoutAnEnterStartsItsDragThereWithTheLastModifiers) {
    auto* target = place<DropTarget>(root(), {300, 10, 100, 100});
    // This move is what leaves Ctrl as the last modifiers seen. The target accepts both effects,
    // so the modifiers alone decide the result.
    move(20, 20, kModCtrl);
    core.postFileDrop(main, {"/tmp/a.wav"}, 330, 40);
    core.drainInputQueue();
    // The target gets an enter before the drop even though the platform sent none.
    EXPECT_EQ(target->count(kEventDragEnter), 1);
    ASSERT_EQ(target->count(kEventDragDrop), 1);
    EXPECT_EQ(core.dropEffect, kDropCopy) << "Ctrl was held";
    EXPECT_EQ(ctx().pointerState.x, 330);
    EXPECT_EQ(ctx().pointerState.y, 40);
    EXPECT_EQ(handler(), nullptr);
    // A move without modifiers replaces the remembered Ctrl, so the same drop now ends as a move.
    move(20, 20);
    core.postFileDrop(main, {"/tmp/a.wav"}, 330, 40);
    core.drainInputQueue();
    EXPECT_EQ(core.dropEffect, kDropMove);
}

// A move of a drag that is no longer there moves no pointer; a move over a
// viewport that lost its tree ends the drag.
TEST_F(DragTest, AnOutsideMoveFollowsOnlyALiveDragInAViewportWithATree) {
    auto* target = place<DropTarget>(root(), {300, 10, 100, 100});
    move(20, 20);
    core.postDragOver(main, 330, 40, 0);
    core.drainInputQueue();
    EXPECT_EQ(ctx().pointerState.x, 20) << "no drag, no pointer move";
    EXPECT_NE(ctx().hovered, target);
    EXPECT_EQ(target->count(kEventDragEnter), 0);
    core.postDragEnter(main, {"/tmp/a.wav"}, 320, 40, 0);
    core.drainInputQueue();
    // A safe pointer, because the drain below may delete the handler and a plain pointer would
    // then dangle.
    WidgetSafePtrT<QVWidget> h(handler());
    ASSERT_TRUE(h);
    EXPECT_EQ(ctx().pointerState.x, 320);
    QVViewportRoot* tree = main->root;
    main->root = nullptr;
    core.postDragOver(main, 330, 40, 0);
    core.drainInputQueue();
    // The tree goes back before the checks, so a failing check cannot leave the viewport without
    // it.
    main->root = tree;
    // The handler may be deleted at once or just be marked as dying; either counts as ended.
    EXPECT_TRUE(!h || QVWidget::isDyingInTree(h.get()));
    EXPECT_EQ(ctx().touchDragState().outsideDragHandler.get(), nullptr);
    EXPECT_EQ(core.dropEffect, 0);
}

TEST(WindowOptions, KindCodesAndSettings) {
    // 0x400 (stay on top) is part of type 4's word already.
    EXPECT_EQ(windowSettingsFor(4, 0x8), 0x2515u | 0x400u);
    // The kind code is a bit set: a flag whose bit the type has already
    // changes nothing and carries into no other bit.
    EXPECT_EQ(mapKindToCode(4, 0x8), 24u | 16u);
    struct Case {
        uint8_t type;
        uint16_t flags;
        uint32_t settings, code;
    };
    // Type 1 shows flags adding to a code: 8 with flag 0x1, 9 with 0x2 and 72 = 64 + 8 with 0x4.
    // Type 5 with 0x8 stays at 95, which contains 16 already, yet its settings still gain 0x400.
    // Type 9 has nothing of its own, so flag 0x8 alone gives 0x400 and 16.
    const Case cases[] = {
        {0, 0, 0x211D, 0},     {1, 0x1, 0x2157, 8}, {1, 0x2, 0x2150, 9},   {2, 0x1, 0, 59},
        {2, 0x2, 0, 59},       {3, 0x20, 0, 63},    {5, 0x44, 0, 95},      {5, 0x8, 0x400, 95},
        {4, 0x10, 0x2515, 24}, {9, 0x8, 0x400, 16}, {0, 0x7E, 0x2510, 95}, {1, 0x4, 0x2155, 72},
    };
    for (const Case& c : cases) {
        // The type is cast for the message because a stream would print a uint8_t as a character.
        EXPECT_EQ(windowSettingsFor(c.type, c.flags), c.settings) << int(c.type) << " " << c.flags;
        EXPECT_EQ(mapKindToCode(c.type, c.flags), c.code) << int(c.type) << " " << c.flags;
    }
}

TEST_F(DragTest, TheHandlerFadesInOverAFifthOfASecondUnlessAnimationsAreSuppressed) {
    double clock = 0;
    // The manager reads the time through the pointer, so the test moves time on by assigning to
    // the variable.
    AnimationManager manager(&clock);
    // Set before the drag starts, since the fade-in begins with it.
    setCurrentAnimationManager(&manager);
    QVWidget* source = place(root(), {0, 0, 50, 50});
    QVDragHandlerWidget* h = startFrom(source, 10, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(manager.hasRunning());
    // The step curve: the ghost shows once half the fade has passed,
    // counted from the start, not from the first frame after it.
    clock = 0.09;
    manager.update();
    // 0.09 of 0.2 seconds is 45 percent, just short of the step; 0.1 is exactly half, and there
    // the handler turns fully opaque.
    EXPECT_LT(h->opacity, 0.01f);
    clock = 0.1;
    manager.update();
    EXPECT_FLOAT_EQ(h->opacity, 1.0f);
    clock = 0.2;
    manager.update();
    EXPECT_FLOAT_EQ(h->opacity, 1.0f);
    EXPECT_FALSE(manager.hasRunning());
    // While the context suppresses animations neither fade runs.
    manager.beginInstant();
    // False tells the caller that no fade was started.
    EXPECT_FALSE(h->animateShow());
    EXPECT_FALSE(h->animateHide());
    manager.endInstant();
    EXPECT_TRUE(h->animateHide());
    EXPECT_TRUE(manager.hasRunning());
    // The manager is local to this test, so the running fade is stopped and the global pointer
    // cleared before it goes out of scope.
    manager.abortAll();
    setCurrentAnimationManager(nullptr);
}

TEST_F(DragTest, PlaceDragProxyOpensAPlatformWindowOrPlacesItInItsParent) {
    auto* window = new QVBaseWindow();
    window->setCssClass(jx::ImmutableString("tab-window"));
    auto* proxy = new QVWidget();
    WindowOpenOptions o;
    o.type = 5;
    o.title = "Tab";
    o.size = {200, 100};
    o.position = {40, 30};
    // The size and the position each have a flag that marks them as given.
    o.hasSize = o.hasPosition = true;
    o.paintProxy = proxy;
    // Type 5 opens a platform window, and the result is its viewport. The proxy becomes a child of
    // the window.
    Viewport* v = placeDragProxy(window, o);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(proxy->parent, window);
    EXPECT_EQ(window->getText().sv(), "Tab");
    // The overlay class is one the style engine matches (a class id of the
    // element), beside the window's own class text.
    EXPECT_TRUE(window->hasClass(QVID("qv-overlay")));
    EXPECT_TRUE(window->hasClass(QVID("tab-window")));
    EXPECT_EQ(window->cssClassText.sv(), "tab-window");
    EXPECT_EQ(backend.count("setSize vp" + std::to_string(v->id)), 1);
    EXPECT_EQ(backend.count("options vp" + std::to_string(v->id)), 1);

    // The placement record: size limits, activation and click-through from
    // the kind code, and the owner window's viewport.
    auto* owned = new QVBaseWindow();
    auto* owner = new QVBaseWindow();
    // The owner is never opened. Its viewport id is enough for the placement to find the main
    // viewport as the owner.
    owner->viewportId = main->id;
    o.type = 1;
    o.flags = 0x20 | 0x40; // kind code 8 + 2 + 4: no activation, no inputs
    o.minimumSize = {120, 80};
    o.maximumSize = {900, 700};
    o.owner = owner;
    // The first proxy already belongs to the first window, so it must not be handed over again.
    o.paintProxy = nullptr;
    Viewport* placed = placeDragProxy(owned, o);
    ASSERT_NE(placed, nullptr);
    // A reference into the backend, which the next placement overwrites, so these checks come
    // before it.
    const ViewportOptions& p = backend.lastOptions;
    EXPECT_EQ(p.minWidth, 120);
    EXPECT_EQ(p.minHeight, 80);
    EXPECT_EQ(p.maxWidth, 900);
    EXPECT_EQ(p.maxHeight, 700);
    EXPECT_EQ(p.acceptsActivation, 0);
    EXPECT_EQ(p.clickThrough, 1);
    EXPECT_EQ(p.owner, static_cast<BackendViewport*>(main));
    // The type stays 1, so the changes below come from the cleared flags and owner alone.
    o.flags = 0;
    o.owner = nullptr;
    ASSERT_NE(placeDragProxy(new QVBaseWindow(), o), nullptr);
    EXPECT_EQ(backend.lastOptions.acceptsActivation, 1);
    EXPECT_EQ(backend.lastOptions.clickThrough, 0);
    EXPECT_EQ(backend.lastOptions.owner, nullptr);
    // This widget was not put into any tree, so the test deletes it, after the options have
    // stopped pointing to it.
    delete owner;
    o.type = 5;
    o.flags = 0;
    o.minimumSize = o.maximumSize = {};

    auto* inPlace = new QVBaseWindow();
    o.type = 2;
    o.paintProxy = nullptr;
    o.parent = root();
    // With type 2 and a parent, the window becomes a child of that parent at the given position
    // and size. No viewport is opened, so null here does not mean failure.
    EXPECT_EQ(placeDragProxy(inPlace, o), nullptr);
    EXPECT_EQ(inPlace->parent, root());
    EXPECT_EQ(inPlace->getRect(), (jx::Rect{40, 30, 200, 100}));
    // A null window is accepted and also gives null.
    EXPECT_EQ(placeDragProxy(nullptr, o), nullptr);
}

} // namespace
} // namespace qv::test
