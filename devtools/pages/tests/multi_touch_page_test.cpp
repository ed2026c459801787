// The Multi-Touch page: trails per touch id from posted touch points, what
// the painter draws for them, the pointer dot and the three hover circles,
// and the toolbar's Clear, Lines and Dots.
#include <gtest/gtest.h>

#include "devtools/pages/multi_touch_page.h"
#include "devtools/pages/tests/page_paint_fixture.h"
#include "ui/core/widget_event.h"

namespace qv::test {
namespace {

// Feeds touches and mouse moves to the multi-touch painter, then checks its track lists and the
// paths it records. Input takes one of two ways: through the Core in root coordinates, or straight
// into the painter's onEvent through touch, in the painter's own coordinates. After that, paint
// records one fresh picture and withColour picks out the paths of one trail, since a track's id
// decides its colour: red for id 0, orange for id 1. Colours are packed with red in the lowest
// byte, so 0xFF4B19E6 has red E6, green 19 and blue 4B.
constexpr uint32_t kRed = 0xFF4B19E6u, kOrange = 0xFF3082F5u, kGrey = 0xFF4D4D4Du;

class MultiTouchPage : public PagesTest {
protected:
    MultiTouchPage() { page = open<PageMultiTouch>(); }
    // A touch event as the widget core delivers it to the painter.
    bool touch(uint32_t type, int32_t x, int32_t y, uint32_t id) {
        // Skips the Core's queue and its hit testing, so the id reaches the painter exactly as
        // given; this is how the tests can send id 10 or an up without a down.
        WidgetEvent e(type);
        e.target = &page->painter;
        e.x = x, e.y = y, e.refId = id, e.touch = 1;
        return page->painter.onEvent(e);
    }
    std::vector<PaintedPath> paint() {
        // Emptying the list first keeps the paths of an earlier paint out of the result, so a test
        // may paint, change a setting and paint again.
        recording.list.clear();
        recording.list.listHandle = recording.context->allocateList(0);
        PaintProps props;
        page->painter.onPaint(recording.list, props);
        page->painter.onPaintChildren(recording.list, props);
        return paintedPaths(recording);
    }
    // Matches the packed colour exactly, alpha included; a path in a slightly different shade is
    // not found.
    static std::vector<PaintedPath> withColour(const std::vector<PaintedPath>& paths, uint32_t opcode,
                                               uint32_t colour) {
        std::vector<PaintedPath> out;
        for (const PaintedPath& p : paths)
            if (p.opcode == opcode && p.colour == colour) out.push_back(p);
        return out;
    }
    // Dots are filled with a lighter shade of their trail's colour. Deriving it with the same
    // colour class avoids a second set of constants.
    static uint32_t lighter(uint32_t packed) {
        return jx::Color::fromPacked(packed).adjustLightness(0.2f).packed();
    }
    RecordingList recording;
    // The base fixture keeps the page in its own list and deletes it, so tests must not.
    PageMultiTouch* page = nullptr;
};

TEST_F(MultiTouchPage, TheLayoutHoldsThePainterAndTheToolbar) {
    EXPECT_EQ(std::string(page->getClassName()), "PageMultiTouch");
    EXPECT_EQ(page->getWidget(QVID("draw_container")), nullptr) << "the reader knows no MultiTouchPainter";
    QVWidget* container = page->getWidget(QVID("container_layout"));
    ASSERT_NE(container, nullptr);
    // The painter is a member of the page, not a widget made from the layout, and has to hang in
    // the container's content root to be laid out and receive input.
    EXPECT_EQ(page->painter.parent, container->getContentRoot());
    for (const char* id : {"clear_button", "lines", "dots"})
        EXPECT_NE(page->getWidget(QVID(id)), nullptr) << id;
    EXPECT_EQ(page->getWidget(QVID("lines"))->getValue(), 1);
    EXPECT_GT(page->painter.rect.width, 0);
}

TEST_F(MultiTouchPage, PostedTouchesReachThePainterAsTwoTrailsInTheirColours) {
    // Posted points are in root coordinates. Adding the painter's offset here makes the first
    // point land at 40, 40 in the painter, as checked below.
    const jx::Rect r = page->painter.getRectInRoot();
    const int32_t x = r.x + 40, y = r.y + 40;
    core.postTouchDown(main, x, y, 7, 0);
    core.postTouchDown(main, x + 100, y, 9, 0);
    core.drainInputQueue();
    core.postTouchMove(main, x + 20, y + 10, 7, 0);
    core.postTouchMove(main, x + 120, y + 10, 9, 0);
    core.drainInputQueue();
    core.postTouchUp(main, x + 20, y + 10, 7, 0);
    core.drainInputQueue();
    ASSERT_EQ(page->painter.finishedTracks.size(), 1u) << "lifting one touch finishes its trail";
    ASSERT_EQ(page->painter.activeTracks.size(), 1u);
    // The posted ids 7 and 9 arrive as 0 and 1, so the painter sees small ids whatever numbers the
    // touches were posted with.
    EXPECT_EQ(page->painter.finishedTracks[0].id, 0);
    EXPECT_EQ(page->painter.activeTracks[0].id, 1);

    const auto paths = paint();
    const auto red = withColour(paths, kOpStrokeColor, kRed);
    const auto orange = withColour(paths, kOpStrokeColor, kOrange);
    ASSERT_EQ(red.size(), 1u) << "the lifted trail stays";
    ASSERT_EQ(orange.size(), 1u);
    for (const PaintedPath* p : {&red[0], &orange[0]}) {
        EXPECT_FLOAT_EQ(p->width, 3.0f);
        EXPECT_EQ(p->flags, 21u);
    }
    // Points are stored flat, x then y, so four floats are two points: at least the down and the
    // move.
    ASSERT_GE(red[0].points.size(), 4u);
    EXPECT_NEAR(red[0].points[0], 40.0f, 1.0f);
    EXPECT_NEAR(red[0].points[1], 40.0f, 1.0f);
    const auto dots = withColour(paths, kOpFillColor, lighter(kRed));
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].flags, 4u);
    // All dots of a trail are circles in one filled path, one for each point of the line; the
    // third float of a circle is its radius.
    ASSERT_EQ(dots[0].circles.size(), red[0].points.size() / 2);
    EXPECT_FLOAT_EQ(dots[0].circles[0][2], 4.5f);
}

// Each case starts from no tracks and sends its events at the same spot. The counts show that an
// up only ends a track that exists: without one it starts a track, which then stays active.
TEST_F(MultiTouchPage, TracksStartEndAndIgnoreIdsFromTen) {
    struct Case {
        const char* what;
        std::vector<std::tuple<uint32_t, uint32_t>> events; // type, id
        size_t finished, active, activePoints;
    } cases[] = {
        {"a stray up starts a track with its point", {{kEventTouchUp, 3}}, 0, 1, 1},
        {"a move without a track records nothing", {{kEventTouchMove, 2}}, 0, 0, 0},
        {"a second down finishes the old track", {{kEventTouchDown, 1}, {kEventTouchDown, 1}}, 1, 1, 1},
        {"down then up", {{kEventTouchDown, 1}, {kEventTouchMove, 1}, {kEventTouchUp, 1}}, 1, 0, 0},
        {"id 10 is ignored", {{kEventTouchDown, 10}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        page->painter.clearTracks();
        for (auto [type, id] : c.events) {
            const bool handled = touch(type, 30, 30, id);
            // Handled depends on the id alone here: a move without a track records nothing, yet is
            // still reported as handled.
            EXPECT_EQ(handled, id < 10) << c.what;
        }
        EXPECT_EQ(page->painter.finishedTracks.size(), c.finished) << c.what;
        ASSERT_EQ(page->painter.activeTracks.size(), c.active) << c.what;
        if (c.active) {
            EXPECT_EQ(page->painter.activeTracks[0].points.size(), c.activePoints) << c.what;
        }
    }
    WidgetEvent cancel(kEventTouchCancel);
    cancel.target = &page->painter;
    EXPECT_FALSE(page->painter.onEvent(cancel));
}

TEST_F(MultiTouchPage, LinesAndDotsSwitchWhatIsDrawn) {
    touch(kEventTouchDown, 10, 10, 0);
    touch(kEventTouchMove, 60, 10, 0);
    touch(kEventTouchUp, 60, 10, 0);
    // Down and up at the same place leave a trail with no line to show, so its dot must survive
    // both switches.
    touch(kEventTouchDown, 100, 100, 1); // a single tap
    touch(kEventTouchUp, 100, 100, 1);
    ASSERT_TRUE(change(page, "dots", 0));
    EXPECT_FALSE(page->painter.drawDots);
    auto paths = paint();
    EXPECT_EQ(withColour(paths, kOpStrokeColor, kRed).size(), 1u);
    EXPECT_TRUE(withColour(paths, kOpFillColor, lighter(kRed)).empty()) << "no dots on the line";
    EXPECT_EQ(withColour(paths, kOpFillColor, lighter(kOrange)).size(), 1u) << "a tap keeps its dot";
    // Dots are still off from the step above, so from here neither lines nor dots are drawn and
    // the tap's dot is what remains.
    ASSERT_TRUE(change(page, "lines", 0));
    paths = paint();
    EXPECT_TRUE(withColour(paths, kOpStrokeColor, kRed).empty());
    EXPECT_TRUE(withColour(paths, kOpFillColor, lighter(kRed)).empty());
    EXPECT_EQ(withColour(paths, kOpFillColor, lighter(kOrange)).size(), 1u) << "only the single point shows";
    ASSERT_TRUE(change(page, "lines", 1));
    EXPECT_TRUE(page->painter.drawLines);
}

TEST_F(MultiTouchPage, TrailsScaleWithThePaintersWidth) {
    touch(kEventTouchDown, 100, 50, 0);
    touch(kEventTouchMove, 200, 80, 0);
    // The width at the time of the touches is the reference for both factors; each pass starts
    // from it again, not from the previous pass.
    const int32_t w = page->painter.rect.width;
    for (float factor : {2.0f, 0.5f}) {
        page->painter.setRect({page->painter.rect.x, page->painter.rect.y, int32_t(float(w) * factor),
                               page->painter.rect.height});
        const auto line = withColour(paint(), kOpStrokeColor, kRed);
        ASSERT_EQ(line.size(), 1u);
        ASSERT_EQ(line[0].points.size(), 4u);
        // The ratio is taken from the real width because the cast drops fractions: 401 halved
        // becomes 200, a factor of about 0.4988. It applies to y as well although the height stays
        // the same, so with factor 2 the point 100, 50 is drawn at 200, 100.
        const float k = float(page->painter.rect.width) / float(w);
        EXPECT_NEAR(line[0].points[0], 100.0f * k, 0.01f) << factor;
        EXPECT_NEAR(line[0].points[1], 50.0f * k, 0.01f) << factor;
        EXPECT_NEAR(line[0].points[2], 200.0f * k, 0.01f) << factor;
        EXPECT_NEAR(line[0].points[3], 80.0f * k, 0.01f) << factor;
    }
}

TEST_F(MultiTouchPage, ThePointerDotFollowsTheMouseOnly) {
    const jx::Rect r = page->painter.getRectInRoot();
    move(r.x + 30, r.y + 20);
    EXPECT_EQ(page->painter.hoverPoint.x, 30);
    EXPECT_EQ(page->painter.hoverPoint.y, 20);
    auto grey = withColour(paint(), kOpFillColor, kGrey);
    ASSERT_EQ(grey.size(), 1u);
    EXPECT_EQ(grey[0].circles[0], (std::vector<float>{30.0f, 20.0f, 5.0f}));

    // A mouse move that stems from a touch carries the touch mark. The painter must leave it
    // unhandled and keep the dot at 30, 20.
    WidgetEvent fromTouch(kEventMouseMove);
    fromTouch.target = &page->painter;
    fromTouch.x = 90, fromTouch.y = 90, fromTouch.touch = 1;
    EXPECT_FALSE(page->painter.onEvent(fromTouch));
    EXPECT_EQ(page->painter.hoverPoint.x, 30) << "moves from touch leave the dot";

    // A point beyond the lower right corner makes the pointer leave the painter, which sets the
    // hover point to the kAway marker.
    move(r.x + r.width + 20, r.y + r.height + 20);
    EXPECT_EQ(page->painter.hoverPoint.x, MultiTouchPainter::kAway) << "leaving hides it";
}

TEST_F(MultiTouchPage, WhileHoveredThreeCirclesMarkThePressAndPointer) {
    const jx::Rect r = page->painter.getRectInRoot();
    move(r.x + 50, r.y + 60);
    // The circles depend on the painter being the hovered widget, so this must hold before
    // anything is painted.
    ASSERT_EQ(QVWidget::getHoveredWidget(), &page->painter);
    press(r.x + 50, r.y + 60);
    release(r.x + 50, r.y + 60);
    const auto paths = paint();
    // Press, release and pointer share one spot, so the circles have the same centre and are told
    // apart by colour and radius.
    const struct {
        uint32_t colour;
        float radius;
    } expected[] = {{0x8000004Du, 20.0f}, {0x80004D00u, 25.0f}, {0x804D0000u, 15.0f}};
    for (const auto& e : expected) {
        const auto found = withColour(paths, kOpFillColor, e.colour);
        ASSERT_EQ(found.size(), 1u) << std::hex << e.colour;
        EXPECT_EQ(found[0].circles[0], (std::vector<float>{50.0f, 60.0f, e.radius})) << std::hex << e.colour;
    }
    move(r.x + r.width + 20, r.y + 20);
    EXPECT_TRUE(withColour(paint(), kOpFillColor, 0x80004D00u).empty()) << "not hovered: no circles";
}

TEST_F(MultiTouchPage, ClearRemovesEveryTrailTheActiveOnesToo) {
    touch(kEventTouchDown, 10, 10, 0);
    touch(kEventTouchUp, 10, 10, 0);
    // No up follows, so this track is still active when the button is clicked; Clear must drop it
    // along with the finished one.
    touch(kEventTouchDown, 20, 20, 4);
    ASSERT_TRUE(clickOn(page, "clear_button"));
    EXPECT_TRUE(page->painter.finishedTracks.empty());
    EXPECT_TRUE(page->painter.activeTracks.empty());
    EXPECT_TRUE(withColour(paint(), kOpFillColor, lighter(kRed)).empty());
}

} // namespace
} // namespace qv::test
