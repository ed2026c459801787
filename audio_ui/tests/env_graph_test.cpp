// The envelope graph: geometry and grid, corner and curve drags with their
// callbacks, the curve shape, the zoom strip and lock, the tempo-grid menu
// item and the hit test.
#include "audio_ui/env_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_ui/tests/plot_recording.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

using Log = std::vector<std::string>;

// Placed at (20, 150) of the root; the graph rectangle is (6, 6, 250, 100).
class EnvGraphTest : public StandardWidgetsTest {
protected:
    // Every callback appends to the one log, so a test can compare the whole order of gesture
    // starts, changes and gesture ends, not just the final values. Prefixes tell the sources
    // apart: v, begin and end for parameters, c, cbegin and cend for curve segments, each followed
    // by its index.
    void SetUp() override {
        graph = place<QVEnvGraph>(panel, {20, 150, 262, 122});
        graph->valueCallback = [this](int32_t i, float v) {
            log.push_back("v" + std::to_string(i));
            values.push_back(v);
        };
        graph->gestureCallback = [this](int32_t i, bool b) {
            log.push_back((b ? "begin" : "end") + std::to_string(i));
        };
        graph->curveCallback = [this](int32_t s, float) { log.push_back("c" + std::to_string(s)); };
        graph->curveGestureCallback = [this](int32_t s, bool b) {
            log.push_back((b ? "cbegin" : "cend") + std::to_string(s));
        };
    }
    // The graph is taken out of the panel before it is deleted, so the panel is not left with a
    // pointer to a dead child.
    void TearDown() override {
        panel->removeChild(graph, 0);
        delete graph;
    }
    // Local point to root.
    void pressAt(float x, float y) { press(20 + int32_t(std::lround(x)), 150 + int32_t(std::lround(y))); }
    // Rounds to whole pixels, because the fixture's input takes integers. A corner at local x 11.1
    // is therefore pressed at root x 31, up to half a pixel from its exact place, which the
    // graph's pick distance has to absorb.
    void moveTo(float x, float y) { move(20 + int32_t(std::lround(x)), 150 + int32_t(std::lround(y))); }
    void releaseAt(float x, float y) { release(20 + int32_t(std::lround(x)), 150 + int32_t(std::lround(y))); }
    // Clears the list first, so a recording holds exactly one paint and counts do not add up when
    // a test paints several times.
    void paint(TraceRecording& rec) {
        rec.list.clear();
        PaintProps props;
        graph->onPaint(rec.list, props);
    }
    // The x of every grid line: a one-pixel rectangle path filled
    // antialiased (flags 4) in the grid colour, the graph's full height.
    std::vector<float> gridLines(const TraceRecording& rec) {
        std::vector<float> xs;
        float x = 0, h = 0;
        bool rect = false;
        // Follows the draw list as a small state machine: the rectangle operation supplies x and
        // height, and the fill that comes after it supplies the colour. A line counts when its
        // rectangle is one pixel wide and the fill has the grid colour.
        rec.each([&](uint32_t op, const uint8_t* p) {
            // A new path forgets the previous rectangle. Without this, a later fill in the grid
            // colour on a path of another shape would be counted as one more line at the old x.
            if (op == kOpBeginPath) rect = false;
            if (op == kOpRect) {
                rect = readField<float>(p, 8) == 1.0f;
                x = readField<float>(p, 0), h = readField<float>(p, 12);
            }
            if (op == kOpFillColor && rect && readField<uint32_t>(p, 4) == graph->gridColour) {
                EXPECT_EQ(readField<uint32_t>(p, 0), 4u) << "antialiased fill";
                EXPECT_EQ(h, 100.0f);
                xs.push_back(x);
            }
            // The direct rectangle fill keeps its colour at offset 16, after its four floats,
            // while the path fill has flags at 0 and colour at 4. The test fails if a line is
            // drawn the direct way, since the scan above would not collect it.
            EXPECT_FALSE(op == kOpFillRect && readField<uint32_t>(p, 16) == graph->gridColour)
                << "grid lines are filled paths";
        });
        return xs;
    }
    // Counts glyph operations, not characters: a label such as "50 ms" adds one.
    int countGlyphRuns(const TraceRecording& rec) {
        int n = 0;
        rec.each([&](uint32_t op, const uint8_t*) { n += op == kOpGlyphs; });
        return n;
    }

    QVEnvGraph* graph = nullptr;
    Log log;
    std::vector<float> values;
};

TEST_F(EnvGraphTest, DefaultGeometryAndGridStep) {
    const EnvGeometry g = graph->geometry();
    EXPECT_FLOAT_EQ(g.graph.x, 6);
    EXPECT_FLOAT_EQ(g.graph.width, 250);
    EXPECT_FLOAT_EQ(g.graph.height, 100);
    EXPECT_NEAR(g.visibleSpan(), 245.0f, 1e-3f);
    float beat = 0;
    // The step is in milliseconds. The second argument is an output: 0 for a plain time grid, the
    // length of a beat for a tempo grid. formatEnvGridLabel takes the same value to choose its
    // unit.
    EXPECT_NEAR(graph->gridStep(245, beat), 50.0f, 1e-4f);
    EXPECT_EQ(beat, 0);
    EXPECT_NEAR(graph->gridStep(4000, beat), 1000.0f, 1e-3f) << "n = 8 takes the factor 10";
    graph->tempoGrid = true;
    // At 120 bpm a beat lasts 60000 / 120 = 500 ms.
    EXPECT_NEAR(graph->gridStep(2000, beat), 500.0f, 1e-3f) << "one beat at 120 bpm";
    EXPECT_FLOAT_EQ(beat, 500);
    // The corner points: p3 sits at the sustain level 0.8.
    EXPECT_NEAR(g.p[1].x, 6 + 5 * 250 / 245.0f, 1e-3f);
    // Levels run downwards from the top of the graph: 6 + (1 - 0.8) x 100 = 26.
    EXPECT_FLOAT_EQ(g.p[3].y, 26);
    EXPECT_FLOAT_EQ(g.p[5].x, 256);
}

// A beat of 0 gives milliseconds or seconds; otherwise the label is the time divided by the beat,
// so 1500 / 500 gives "3" and 250 / 500 gives "0.5".
TEST(EnvGraphLabels, TimeSecondsAndBeats) {
    struct Case {
        float t, beat;
        const char* text;
    } cases[] = {{50, 0, "50 ms"}, {150, 0, "150 ms"}, {1000, 0, "1 s"}, {3000, 0, "3 s"},
                 {500, 500, "1"},  {1500, 500, "3"},   {250, 500, "0.5"}};
    for (const Case& c : cases) {
        char out[24];
        // The text is built from the returned length, so the check does not depend on a
        // terminating zero.
        const int32_t n = formatEnvGridLabel(c.t, c.beat, out);
        EXPECT_EQ(std::string(out, size_t(n)), c.text);
    }
}

TEST_F(EnvGraphTest, GridLinesWithoutAFont) {
    TraceRecording rec;
    paint(rec);
    // 50, 100, 150 and 200 ms, evenly spaced from the graph's left at 6.
    const std::vector<float> xs = gridLines(rec);
    ASSERT_EQ(xs.size(), 4u);
    // Each line is compared with a multiple of the first gap. The first stands at 6 + 50 x 250 /
    // 245 = 57.02, so the fourth is expected at 6 + 4 x 51.02 = 210.08. The next multiple, 250 ms,
    // lies beyond the visible 245 ms.
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], 6 + (xs[0] - 6) * float(i + 1), 1e-3f) << i;
    EXPECT_GT(xs[0], 6.0f);
    EXPECT_LT(xs[3], 256.0f);
    EXPECT_EQ(countGlyphRuns(rec), 0) << "no font, no labels";
}

TEST_F(EnvGraphTest, LabelsWithAFont) {
    LabelFonts fonts;
    if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    TraceRecording rec;
    graph->setRect({20, 150, 512, 122}); // 500 pixels wide: the labels have room
    // SetUp placed the graph before the fonts were opened, so the font is invalidated before the
    // first paint that expects labels.
    graph->invalidateFont();
    paint(rec);
    EXPECT_EQ(countGlyphRuns(rec), 4);
    // The lock fits the view to the sum of the three times. With a step of 1000 ms the fourth
    // multiple falls on the right edge, which gets no label, so three remain.
    graph->attack = 1000, graph->decay = 2000, graph->release = 1000; // 4000 ms: 1 s, 2 s, 3 s
    paint(rec);
    EXPECT_EQ(countGlyphRuns(rec), 3);
    // The step is one beat of 500 ms, with labels at 500, 1000 and 1500 ms. The unit word is a
    // glyph run of its own and makes the fourth.
    graph->attack = 500, graph->decay = 1000, graph->release = 500; // 2000 ms
    graph->tempoGrid = true;
    paint(rec);
    EXPECT_EQ(countGlyphRuns(rec), 4) << "1, 2, 3 and \"beats\"";
}

TEST_F(EnvGraphTest, SmallGraphDrawsNothingAndHitTest) {
    TraceRecording rec;
    // The margins take 12 pixels of the width and 22 of the height. What is left is too small, and
    // the paint must give up before it adds a path or a grid line.
    graph->setRect({20, 150, 16, 30}); // graph 4 x 8
    paint(rec);
    EXPECT_TRUE(rec.pathPoints().empty());
    EXPECT_TRUE(gridLines(rec).empty());
    graph->setRect({20, 150, 262, 122});
    // The hit area is the whole widget, margins included, and is half open: x 261 is the last
    // column inside a width of 262, and 262 is already outside.
    EXPECT_EQ(graph->hitTest({0, 0}, false), 2);
    EXPECT_EQ(graph->hitTest({261, 121}, false), 2);
    EXPECT_EQ(graph->hitTest({262, 10}, false), 0);
    EXPECT_EQ(graph->hitTest({-1, 10}, false), 0);
    graph->flags |= QVWidget::kIgnoreInput;
    EXPECT_EQ(graph->hitTest({10, 10}, false), 0);
}

TEST_F(EnvGraphTest, TiesGoToTheLaterCorner) {
    // One millisecond per pixel: p1 at x 16, p3 at x 26, both at the top.
    graph->attack = 10, graph->decay = 10, graph->release = 230, graph->sustain = 1;
    const EnvGeometry g = graph->geometry();
    // An assertion and not an expectation, because the fixed coordinates below mean something only
    // at this scale: 10 + 10 + 230 = 250 ms over 250 pixels.
    ASSERT_FLOAT_EQ(g.pixelsPerMs, 1);
    // x 21 is 5 pixels from both corners, so the order of the search decides. The result is a
    // handle number, not an index into p: p1 gives 0, p3 gives 1, p0 gives 3, and -1 means no
    // corner is near.
    EXPECT_EQ(graph->pointAt(g, 21, 6), 1) << "p3 after p1";
    EXPECT_EQ(graph->pointAt(g, 16, 6), 0);
    EXPECT_EQ(graph->pointAt(g, 6, 106), 3) << "p0 last";
    EXPECT_EQ(graph->pointAt(g, 100, 60), -1);
}

TEST_F(EnvGraphTest, AttackDragStopsAtItsLimitsInsideGestures) {
    const EnvGeometry g = graph->geometry();
    pressAt(g.p[1].x, g.p[1].y);
    moveTo(-10, 6);
    EXPECT_FLOAT_EQ(graph->attack, 0.1f) << "left of p0: the minimum";
    // At the starting scale x 700 stands for (700 - 6) x 245 / 250, about 680 ms, so one move does
    // not reach the limit. The attack lengthens the fitted span, and each further move then counts
    // for more time. Every move uses a new x, so none repeats the last position.
    for (int i = 0; i < 8; ++i) moveTo(700.0f + float(i), 6);
    EXPECT_FLOAT_EQ(graph->attack, 5000.0f);
    releaseAt(700, 6);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "begin0");
    EXPECT_EQ(log.back(), "end0");
    // Whatever the number of moves, one begin and one end enclose them all, with nothing but
    // attack changes between.
    for (size_t i = 1; i + 1 < log.size(); ++i) EXPECT_EQ(log[i], "v0");
    EXPECT_EQ(graph->draggedPoint, -1);
}

// A corner that moves in two directions drives two parameters: p3 changes 1 and 2, p5 changes 3
// and 5. Both gestures begin before the first value is sent, and both end after the last.
TEST_F(EnvGraphTest, DecayAndReleaseLevelsClampAndGestureIndices) {
    EnvGeometry g = graph->geometry();
    pressAt(g.p[3].x, g.p[3].y);
    // y -120 would be a level of 1 - (-120 - 6) / 100 = 2.26 and y 400 one of -2.94, so both moves
    // test the clamp.
    moveTo(g.p[3].x, -120);
    EXPECT_FLOAT_EQ(graph->sustain, 1);
    moveTo(g.p[3].x, 400);
    EXPECT_FLOAT_EQ(graph->sustain, 0);
    releaseAt(g.p[3].x, 400);
    EXPECT_EQ(log, (Log{"begin1", "begin2", "v1", "v2", "v1", "v2", "end1", "end2"}));
    log.clear();
    // The drag has changed the envelope, so the corners are read again before the next press; the
    // old positions may no longer hit.
    g = graph->geometry();
    pressAt(g.p[5].x, g.p[5].y);
    moveTo(g.p[5].x, -120);
    EXPECT_FLOAT_EQ(graph->endLevel, 1);
    releaseAt(g.p[5].x, -120);
    EXPECT_EQ(log, (Log{"begin3", "begin5", "v3", "v5", "end3", "end5"}));
}

TEST(EnvGraphCurve, ShapeStaysFiniteAndBendsSlightlyAtZero) {
    for (float c : {-1.0f, 1.0f}) {
        const float k = envCurveK(c);
        EXPECT_TRUE(std::isfinite(k));
        for (float t : {0.1f, 0.5f, 0.9f}) EXPECT_TRUE(std::isfinite(envCurveShape(t, k)));
    }
    // The bend is not neutral at 0: k vanishes near -0.01 instead, and there the shape must still
    // return its input, 0.3 for 0.3.
    const float k0 = envCurveK(0);
    EXPECT_NEAR(k0, 0.097f, 0.001f);
    EXPECT_NEAR(envCurveShape(0.5f, k0), 0.512f, 0.002f) << "about 51 % of the rise";
    EXPECT_LT(std::fabs(envCurveK(-0.01f)), 0.0001f);
    EXPECT_FLOAT_EQ(envCurveShape(0.3f, envCurveK(-0.01f)), 0.3f) << "a straight segment";
    EXPECT_GT(envCurveShape(0.5f, envCurveK(0.8f)), 0.8f) << "positive: fast at the start";
    EXPECT_LT(envCurveShape(0.5f, envCurveK(-0.8f)), 0.2f);
    // Times outside 0 to 1 are held at the ends of the segment.
    EXPECT_EQ(envCurveShape(-1, 3), 0);
    EXPECT_EQ(envCurveShape(2, 3), 1);
}

TEST_F(EnvGraphTest, CurveHandleDragBendsTheSegment) {
    const EnvGeometry g = graph->geometry();
    const jx::Vec2F h = graph->curveHandle(g, 1); // decay falls on screen: d = -1
    // Corners would take the press if one were within reach, so the handle must be clear of them
    // for this drag to mean anything.
    ASSERT_EQ(graph->pointAt(g, h.x, h.y), -1);
    pressAt(h.x, h.y);
    // The sign follows the slope: on a falling segment a downward drag raises the curve value, so
    // 25 pixels down give +0.4.
    moveTo(h.x, h.y + 25);
    releaseAt(h.x, h.y + 25);
    EXPECT_NEAR(graph->decayCurve, 0.4f, 0.02f) << "1.6 x 25 / 100, dragged down";
    EXPECT_EQ(log, (Log{"cbegin1", "c1", "cend1"}));
}

TEST_F(EnvGraphTest, ZoomStripMultipliesByEightPerHeightAndLockResets) {
    const EnvGeometry g = graph->geometry();
    const float lx = g.lock.x + 4, ly = g.lock.y + 4;
    // The graph starts locked to fit. A click on the lock opens it, and the geometry is then
    // fetched again to find the zoom strip.
    pressAt(lx, ly);
    releaseAt(lx, ly);
    ASSERT_FALSE(graph->fitLock);
    const EnvGeometry open = graph->geometry();
    const float sx = open.zoomStrip.x + 4, sy = open.zoomStrip.y + 60;
    pressAt(sx, sy);
    moveTo(sx, sy - 100);
    EXPECT_NEAR(graph->zoom, 8.0f, 1e-3f);
    EXPECT_NEAR(graph->geometry().visibleSpan(), 245.0f / 8, 1e-2f);
    // Four heights would give 8 to the power 4 = 4096, which is held at 200; the same distance
    // down is held at 1.
    moveTo(sx, sy - 400);
    EXPECT_FLOAT_EQ(graph->zoom, 200);
    moveTo(sx, sy + 400);
    EXPECT_FLOAT_EQ(graph->zoom, 1);
    moveTo(sx, sy - 50);
    releaseAt(sx, sy - 50);
    // Makes sure the zoom is away from 1 before the lock is closed, or the reset below would pass
    // without doing anything.
    EXPECT_GT(graph->zoom, 1);
    pressAt(lx, ly);
    releaseAt(lx, ly);
    EXPECT_TRUE(graph->fitLock);
    EXPECT_FLOAT_EQ(graph->zoom, 1) << "locking resets the zoom";
}

TEST_F(EnvGraphTest, TempoGridMenuItemIsCheckedAndFlips) {
    graph->menuToggleText = jx::ImmutableString("Snap");
    bool toggled = false, ran = false;
    graph->menuToggleQuery = [&] { return toggled; };
    graph->menuToggleAction = [&] { ran = true; };
    WidgetEvent menu(kEventContextMenu);
    menu.target = graph;
    EXPECT_TRUE(graph->onEvent(menu));
    MenuItemSource& items = graph->menuItems();
    ASSERT_EQ(items.childCount(items.rootIndex()), 2);
    MenuItem* grid = items.itemOf(items.childAt(0, items.rootIndex()));
    MenuItem* extra = items.itemOf(items.childAt(1, items.rootIndex()));
    EXPECT_EQ(grid->text.sv(), "Tempo Grid");
    EXPECT_EQ(grid->id, QVID("env-grid"));
    EXPECT_EQ(grid->getCheckKind(), ItemCheckKind::Checkmark);
    EXPECT_FALSE(grid->isChecked());
    EXPECT_EQ(extra->id, QVID(0x713C0F17u));
    graph->tempoGrid = true;
    toggled = true;
    // Opening the menu a second time must refresh the check marks on the existing items. The
    // pointers grid and extra are used again afterwards, which works because the items are not
    // rebuilt.
    EXPECT_TRUE(graph->onEvent(menu));
    EXPECT_EQ(items.childCount(items.rootIndex()), 2) << "built once";
    EXPECT_TRUE(grid->isChecked());
    EXPECT_TRUE(extra->isChecked());

    // Stands in for the popup: the graph recognises a menu click by the id of the target window
    // and picks the item by refId.
    RecordingWidget menuWindow;
    menuWindow.id = QVID("popupmenu");
    ASSERT_EQ(menuWindow.id.value, 0x5CE7B1D2u);
    WidgetEvent click(kEventClick);
    click.target = &menuWindow;
    click.refId = 0x00C71AFFu;
    EXPECT_TRUE(graph->onEvent(click));
    EXPECT_FALSE(graph->tempoGrid);
    click.refId = QVID("env-menu-toggle").value;
    EXPECT_TRUE(graph->onEvent(click));
    EXPECT_TRUE(ran);
    // An unknown item is left unhandled, so the event can go on to someone else.
    click.refId = QVID("other").value;
    EXPECT_FALSE(graph->onEvent(click));
}

} // namespace
} // namespace qv::test
