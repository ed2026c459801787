// The LFO shape graph: the point list, evaluation with curvature, step
// drawing, double clicks, soft and group drags with a selection that stays
// on its points, the rubber band, the preview curve and the preset menu.
#include "audio_ui/lfo_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_ui/tests/plot_recording.h"
#include "ui/style/paint_props.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Inserting and removing must keep marked on the same point, whatever index that point moves to.
TEST(LfoPointList, InsertRemoveAndFind) {
    LfoPointList list;
    EXPECT_EQ(list.evaluate(0.5f), 0.0f) << "no points";
    EXPECT_EQ(list.insertPoint(0.5f, 2.0f), 0);
    EXPECT_FLOAT_EQ(list.points[0].y, 1.0f) << "clamped";
    EXPECT_EQ(list.evaluate(0.1f), 1.0f) << "one point";
    // The new point goes in front of the marked one, so marked has to move from 0 to 1 to stay on
    // it.
    list.marked = 0;
    EXPECT_EQ(list.insertPoint(0.5f, 0.2f), 0) << "before a point at the same x";
    EXPECT_EQ(list.marked, 1);
    // The lookup allows a small difference in x, so 0.50005 still finds 0.5. With two points
    // stacked there, the first and last lookups return 0 and 1.
    EXPECT_EQ(list.findFirstAt(0.50005f), 0);
    EXPECT_EQ(list.findLastAt(0.5f), 1);
    EXPECT_EQ(list.findFirstAt(0.6f), -1);
    // The marker is written straight into the field, so the removals below have to work out
    // hasSpans from the points that stay: 1 while this point is in the list, 0 once the list is
    // empty.
    list.points[1].verticalMarker = 2;
    list.removePoint(0);
    EXPECT_EQ(list.marked, 0);
    EXPECT_EQ(list.hasSpans, 1);
    list.removePoint(0);
    EXPECT_EQ(list.marked, -1);
    EXPECT_EQ(list.hasSpans, 0);
    // Removing outside the list does nothing, and reading outside it returns a point whose marker
    // is -1.
    list.removePoint(5);
    EXPECT_EQ(list.getPoint(3).horizontalMarker, -1) << "an empty point outside";
    // The x values are distinct and rising, so each insert appends, until the list holds its full
    // 64.
    for (int i = 0; i < 64; ++i) ASSERT_GE(list.insertPoint(float(i) / 64, 0.5f), 0);
    EXPECT_EQ(list.insertPoint(0.3f, 0.5f), -1) << "a 65th point is refused";
    EXPECT_EQ(list.count, 64);
}

// The expected values fit t raised to the power 4^-curvature. At t = 0.5, curvature 0.5 gives
// 0.5^0.5 = 0.7071, -0.5 gives 0.5^2 = 0.25 and -1 gives 0.5^4 = 0.0625. Zero leaves the segment
// straight.
TEST(LfoPointList, CurvatureBendsTheSegment) {
    LfoPointList list;
    list.insertPoint(0, 0);
    list.insertPoint(1, 1);
    list.points[0].curvature = 0.5f;
    EXPECT_NEAR(list.evaluate(0.5f), 0.7071f, 1e-4f);
    list.points[0].curvature = -0.5f;
    EXPECT_NEAR(list.evaluate(0.5f), 0.25f, 1e-5f);
    list.points[0].curvature = 0;
    EXPECT_FLOAT_EQ(list.evaluate(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(lfoCurveShape(0.5f, -1), 0.0625f);
}

// At (20, 150) of the root; the drawing area is (5, 5, 400, 200).
class LfoGraphTest : public StandardWidgetsTest {
protected:
    void SetUp() override {
        graph = place<QVLfoGraph>(panel, {20, 150, 410, 210});
        graph->editable = 1;
        // The callback notes the point count at each change, so a test can check both how often it
        // fired and what the list held then. It must be handed the graph's own list, not a copy.
        graph->changedCallback = [this](LfoPointList& list) {
            changes.push_back(list.count);
            EXPECT_EQ(&list, &graph->ownList);
        };
    }
    void TearDown() override {
        // The graph leaves the panel before it is deleted, so the panel keeps no pointer to freed
        // memory.
        panel->removeChild(graph, 0);
        delete graph;
    }
    void setPoints(std::initializer_list<std::pair<float, float>> points) {
        graph->ownList = LfoPointList{};
        // Filling the list directly does not go through the graph, so changes holds only what the
        // gestures cause. Points that share an x would end up in reverse order, because an insert
        // goes before its equal.
        for (auto [x, y] : points) graph->ownList.insertPoint(x, y);
    }
    // A shape position to the root.
    WidgetPoint at(float x, float y) const {
        // Shape y grows upward and screen y downward, hence 1 - y. For example (0.25, 0.3) becomes
        // (125, 295).
        return {20 + 5 + int32_t(std::lround(400 * x)), 150 + 5 + int32_t(std::lround(200 * (1 - y)))};
    }
    void pressAt(WidgetPoint p, int32_t mods = 0) { press(p.x, p.y, 1, mods); }
    void dragTo(WidgetPoint p, int32_t mods = 0) { move(p.x, p.y, mods); }
    void releaseAt(WidgetPoint p) { release(p.x, p.y); }
    float y(int32_t i) const { return graph->ownList.points[i].y; }

    QVLfoGraph* graph = nullptr;
    std::vector<int32_t> changes;
};

// The press at 0.44 falls in the cell from 0.375 to 0.5, and the whole cell takes the pointer's
// height of 0.7. The old edge points stay and each gets a partner at the same x on the inner side,
// which makes the jump vertical.
TEST_F(LfoGraphTest, StepDrawingLeavesJumpsAtTheCellEdges) {
    setPoints({{0, 0.2f}, {0.375f, 0.2f}, {0.5f, 0.2f}, {1, 0.2f}});
    graph->drawMode = QVLfoGraph::kDrawSteps;
    const WidgetPoint p = at(0.44f, 0.7f);
    pressAt(p);
    releaseAt(p);
    const LfoPointList& l = graph->ownList;
    ASSERT_EQ(l.count, 6);
    const float expected[6][2] = {{0, 0.2f},    {0.375f, 0.2f}, {0.375f, 0.7f},
                                  {0.5f, 0.7f}, {0.5f, 0.2f},   {1, 0.2f}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(l.points[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(l.points[i].y, expected[i][1]) << i;
    }
    // One sample before the cell, one inside and one after show that the doubled points do not
    // leak the new height into the neighbours.
    EXPECT_FLOAT_EQ(l.evaluate(0.3f), 0.2f);
    EXPECT_FLOAT_EQ(l.evaluate(0.45f), 0.7f);
    EXPECT_FLOAT_EQ(l.evaluate(0.6f), 0.2f);
    EXPECT_EQ(changes, (std::vector<int32_t>{6, 6})) << "the edit and the release";
}

TEST_F(LfoGraphTest, RampDrawingOverAnEmptyCell) {
    setPoints({{0, 0.5f}, {1, 0.5f}});
    graph->drawMode = QVLfoGraph::kDrawRising;
    // 0.1 lies in the first cell, 0 to 0.125. The pointer's height of 0.3 plays no part, since a
    // rising ramp runs from 0 to 1 across the cell.
    pressAt(at(0.1f, 0.3f));
    releaseAt(at(0.1f, 0.3f));
    const LfoPointList& l = graph->ownList;
    ASSERT_EQ(l.count, 3) << "the left edge at 0 takes the value, the right edge is new";
    EXPECT_FLOAT_EQ(l.points[0].y, 0);
    EXPECT_FLOAT_EQ(l.points[1].x, 0.125f);
    EXPECT_FLOAT_EQ(l.points[1].y, 1);
}

TEST_F(LfoGraphTest, DoubleClickInsertsOnTheFirstPointAndRemovesInnerOnes) {
    setPoints({{0, 0.5f}, {0.5f, 0.8f}, {1, 0.5f}});
    // The event goes straight to the graph with a click count of 2 and in the graph's own
    // coordinates, so no single press comes before it and each double click reports one change.
    WidgetEvent down(kEventMouseDown);
    down.target = graph;
    down.button = 1;
    down.count = 2;
    down.x = 5, down.y = 105; // on the first point
    EXPECT_TRUE(graph->onEvent(down));
    ASSERT_EQ(graph->ownList.count, 4) << "the first point stays";
    EXPECT_FLOAT_EQ(graph->ownList.points[0].x, 0);
    // x is 5 + 400 * 0.5 and y is 5 + 200 * (1 - 0.8). The insert before has moved this point to
    // index 2, but the hit goes by position.
    down.x = 205, down.y = 45; // on the inner point (0.5, 0.8)
    EXPECT_TRUE(graph->onEvent(down));
    EXPECT_EQ(graph->ownList.count, 3);
    EXPECT_EQ(changes, (std::vector<int32_t>{4, 3}));
}

TEST_F(LfoGraphTest, CtrlDragMovesNeighboursByTheFalloff) {
    setPoints({{0, 0.5f}, {0.25f, 0.3f}, {0.75f, 0.3f}, {1, 0.5f}});
    pressAt(at(0.25f, 0.3f), kModCtrl);
    EXPECT_EQ(graph->falloffAnchor, 1);
    dragTo(at(0.25f, 0.5f), kModCtrl);
    EXPECT_NEAR(y(1), 0.5f, 1e-5f);
    EXPECT_NEAR(y(2), 0.4f, 1e-5f) << "half a cycle away: half the weight";
    EXPECT_NEAR(y(0), 0.5f + 0.2f * (std::cos(3.14159265f / 4) + 1) / 2, 1e-5f);
    releaseAt(at(0.25f, 0.5f));
    EXPECT_EQ(graph->falloffAnchor, -1);
    EXPECT_FALSE(changes.empty());
}

// During a soft drag every weighted point carries a 7 x 7 square whose
// colour runs from blue (the anchor) to red (far away), packed 0xAABBGGRR.
TEST_F(LfoGraphTest, FalloffSquaresShowTheWeightInTheirColour) {
    setPoints({{0, 0.5f}, {0.25f, 0.3f}, {0.75f, 0.3f}, {1, 0.5f}});
    // The press alone sets the anchor and the weights, so the squares are painted before anything
    // has been dragged.
    pressAt(at(0.25f, 0.3f), kModCtrl);
    ASSERT_EQ(graph->falloffAnchor, 1);
    TraceRecording rec;
    PaintProps props;
    graph->onPaint(rec.list, props);
    std::vector<std::pair<float, uint32_t>> squares; // centre x in the graph, colour
    rec.each([&](uint32_t op, const uint8_t* p) {
        // The width of 7 tells the falloff squares from the other filled rectangles. Half of it is
        // added to x to get the centre.
        if (op == kOpFillRect && readField<float>(p, 8) == 7)
            squares.push_back({readField<float>(p, 0) + 3.5f, readField<uint32_t>(p, 16)});
    });
    struct Case {
        float x;
        uint32_t colour;
    } cases[] = {
        {5 + 400 * 0.25f, 0xffff5a3cu}, // the anchor: R 60, G 90, B 255
        {5 + 400 * 1.0f, 0xff588de2u},  // weight 0.146: R 226, G 141, B 88
    };
    // Squares are matched by their centre x, so the test does not depend on the order in which
    // they are painted.
    for (const Case& c : cases) {
        bool found = false;
        for (const auto& [x, colour] : squares)
            if (std::fabs(x - c.x) < 0.01f) {
                found = true;
                EXPECT_EQ(colour, c.colour) << std::hex << colour;
            }
        EXPECT_TRUE(found) << c.x;
    }
    // Even the farthest point, 0.75 away from the anchor, weighs 0.146.
    EXPECT_EQ(squares.size(), 4u) << "every point weighs more than 0.01";
    releaseAt(at(0.25f, 0.3f));
}

TEST_F(LfoGraphTest, RubberBandSelectsWithEdgesIncluded) {
    setPoints({{0, 0.5f}, {0.25f, 0.3f}, {0.75f, 0.3f}, {1, 0.5f}});
    // The press is well above the curve, so it hits neither a point nor a segment and starts the
    // band. A press on the curve itself would bend the segment.
    pressAt(at(0.5f, 0.95f));
    EXPECT_EQ(graph->rubberBand, 1);
    dragTo(at(0.75f, 0.3f)); // the corner on point 2
    EXPECT_EQ(graph->selectedCount, 1);
    EXPECT_TRUE(graph->isSelected(2));
    releaseAt(at(0.75f, 0.3f));
    EXPECT_EQ(graph->rubberBand, 0);
    // This band reaches from x 0.1 to 0.75, so the outer points at 0 and 1 stay out of it.
    pressAt(at(0.1f, 0.95f));
    dragTo(at(0.75f, 0.3f)); // both inner points on the bottom edge
    EXPECT_EQ(graph->selectedCount, 2);
    EXPECT_TRUE(graph->isSelected(1) && graph->isSelected(2));
    releaseAt(at(0.75f, 0.3f));
}

TEST_F(LfoGraphTest, SelectionStaysOnItsPointsAfterAnInsert) {
    setPoints({{0, 0.5f}, {0.25f, 0.3f}, {0.75f, 0.3f}, {1, 0.5f}});
    // Dragging left and down from here covers points 0 and 1.
    pressAt(at(0.3f, 0.95f));
    dragTo(at(0, 0.25f));
    releaseAt(at(0, 0.25f));
    ASSERT_EQ(graph->selectedCount, 2);
    ASSERT_TRUE(graph->isSelected(0) && graph->isSelected(1));
    // A double click on the selected first point inserts a point before it.
    const WidgetPoint first = at(0, 0.5f);
    // Two quick clicks at the same place make the double click here, so the whole route from
    // pointer events to the insert is tested.
    pressAt(first);
    releaseAt(first);
    pressAt(first);
    releaseAt(first);
    ASSERT_EQ(graph->ownList.count, 5);
    EXPECT_FALSE(graph->isSelected(0)) << "the new point starts unselected";
    // The insert at index 0 moved both points up by one, and their selection flags have to move
    // along with them.
    EXPECT_TRUE(graph->isSelected(1) && graph->isSelected(2));
    EXPECT_EQ(graph->selectedCount, 2);
    // Dragging one selected point moves the whole selection by the same amount, so 0.1 upward
    // takes point 1 from 0.5 to 0.6.
    pressAt(at(0.25f, 0.3f));
    dragTo(at(0.25f, 0.4f));
    releaseAt(at(0.25f, 0.4f));
    EXPECT_NEAR(y(2), 0.4f, 1e-5f);
    EXPECT_NEAR(y(1), 0.6f, 1e-5f) << "the other selected point moves with it";
    EXPECT_FLOAT_EQ(y(0), 0.5f) << "the new point stays";
    EXPECT_FLOAT_EQ(y(3), 0.3f);
    // The removal goes through the graph and not through the list, because the graph has to shift
    // its selection flags down too. The removed point was not selected, so the count stays 2.
    graph->removeOwnPoint(0);
    EXPECT_TRUE(graph->isSelected(0) && graph->isSelected(1));
    EXPECT_FALSE(graph->isSelected(2));
    EXPECT_EQ(graph->selectedCount, 2);
}

TEST_F(LfoGraphTest, GroupMoveIsCutAtTheTop) {
    setPoints({{0, 0.5f}, {0.25f, 0.9f}, {0.75f, 0.3f}, {1, 0.5f}});
    // Flags and count are set by hand and have to agree, as they would after a rubber band.
    graph->selection[1] = graph->selection[2] = 1;
    graph->selectedCount = 2;
    pressAt(at(0.75f, 0.3f));
    // Point 1 at 0.9 has only 0.1 of room, and that limit applies to the whole group, so the
    // distance between the selected points is kept.
    dragTo(at(0.75f, 0.6f));
    releaseAt(at(0.75f, 0.6f));
    EXPECT_NEAR(y(1), 1.0f, 1e-5f);
    EXPECT_NEAR(y(2), 0.4f, 1e-5f) << "0.3 up cut to 0.1";
}

TEST_F(LfoGraphTest, BendingASegmentFollowsItsDirection) {
    setPoints({{0, 0}, {1, 1}});
    // The middle of the straight segment lies on the curve and away from both points, so the press
    // takes hold of segment 0 and not of a point.
    pressAt(at(0.5f, 0.5f));
    EXPECT_EQ(graph->bentSegment, 0);
    // Dragging up on a rising segment gives a positive curvature, which lifts the curve above the
    // straight line.
    dragTo({at(0.5f, 0.5f).x, at(0.5f, 0.5f).y - 50});
    EXPECT_NEAR(graph->ownList.points[0].curvature, 0.5f, 1e-5f) << "2 x 50 / 200, dragged up";
    releaseAt(at(0.5f, 0.5f));
    EXPECT_EQ(graph->bentSegment, -1);
}

TEST_F(LfoGraphTest, PointsSpanTheWidthWhileTheCurveShowsTwoCycles) {
    setPoints({{0, 0}, {1, 1}});
    TraceRecording rec;
    PaintProps props;
    graph->onPaint(rec.list, props);
    ASSERT_TRUE(graph->curveValid);
    // The curve is stored from -1 to 1, so a shape value of 0 reads -1 and 0.5 reads 0. One cycle
    // takes 128 samples, which puts half a cycle at index 64.
    EXPECT_FLOAT_EQ(graph->curve[0], -1);
    EXPECT_FLOAT_EQ(graph->curve[128], -1) << "the second cycle starts at the middle";
    EXPECT_FLOAT_EQ(graph->curve[64], 0);
    std::vector<float> circles;
    rec.each([&](uint32_t op, const uint8_t* p) {
        if (op == kOpCircle) circles.push_back(readField<float>(p, 0));
    });
    ASSERT_EQ(circles.size(), 2u);
    // The point circles sit at both ends of the 400 wide drawing area, so a point's x does not
    // line up with the two-cycle curve behind it.
    EXPECT_FLOAT_EQ(circles[0], 5);
    EXPECT_FLOAT_EQ(circles[1], 405);
    // Without editing, the curve is not taken from the graph's own points, so with no other list
    // there is nothing valid to draw.
    graph->editable = 0;
    graph->rebuildCurve();
    EXPECT_FALSE(graph->curveValid) << "no external list";
    EXPECT_EQ(graph->hitTest({50, 50}, false), 0) << "clicks pass through";
}

TEST_F(LfoGraphTest, PresetMenuReachesEveryPreset) {
    static const char* const kNames[10] = {"Sine", "Tri", "Saw", "Ramp",  "Square",
                                           "S&H",  "Exp", "Log", "Pulse", "Tenth"};
    graph->presetNames = kNames;
    graph->presetCount = 10;
    graph->currentPreset = [] { return 9; };
    graph->toggleLabel = jx::ImmutableString("Retrigger");
    std::vector<int32_t> chosen;
    graph->presetChosen = [&](int32_t n) { chosen.push_back(n); };
    setPoints({{0, 0}, {1, 1}});
    // The provider writes one text but reports 20 items, to test the limit on point items.
    graph->pointItemProvider = [](int32_t, jx::ImmutableString* texts) {
        texts[0] = jx::ImmutableString("Reset point");
        return 20;
    };
    // -2 is neither a point index nor the -1 used for no point, so the last check passes only if
    // the handler has run.
    int32_t pointItem = -2;
    graph->pointItemHandler = [&](int32_t p) { pointItem = p; };
    WidgetEvent menu(kEventContextMenu);
    // x 400 in the graph is (400 - 5) / 400 = 0.9875 in the shape, next to the point at 1.
    menu.target = graph;
    menu.x = 400, menu.y = 10;
    EXPECT_TRUE(graph->onEvent(menu));
    MenuItemSource& items = graph->menuItems();
    const ItemIndex root = items.rootIndex();
    ASSERT_EQ(items.childCount(root), 10 + 1 + 16) << "point items beyond 16 are dropped";
    EXPECT_EQ(items.itemOf(items.childAt(0, root))->id, QVID("lfo-radio-0"));
    EXPECT_EQ(items.itemOf(items.childAt(9, root))->id, QVID("lfo-radio-9"));
    EXPECT_TRUE(items.itemOf(items.childAt(9, root))->isChecked());
    // The toggle comes right after the presets. Point items follow, with ids that count up from
    // 0x6C700000.
    EXPECT_EQ(items.itemOf(items.childAt(10, root))->id.value, 0x98160C33u);
    EXPECT_EQ(items.itemOf(items.childAt(11, root))->id.value, 0x6C700000u);
    EXPECT_EQ(graph->contextPoint, 1) << "the point nearest in x";
    EXPECT_TRUE(graph->onEvent(menu));
    EXPECT_EQ(items.childCount(root), 27) << "point items replaced, presets kept";

    RecordingWidget window;
    window.id = QVID("popupmenu");
    WidgetEvent click(kEventClick);
    click.target = &window;
    click.refId = QVID("lfo-radio-9").value;
    EXPECT_TRUE(graph->onEvent(click));
    click.refId = QVID("lfo-radio-0").value;
    EXPECT_TRUE(graph->onEvent(click));
    EXPECT_EQ(chosen, (std::vector<int32_t>{9, 0}));
    // This is the fourth point item, yet the handler receives 1, the point the menu was opened on,
    // and not the item's index.
    click.refId = 0x6C700003u;
    EXPECT_TRUE(graph->onEvent(click));
    EXPECT_EQ(pointItem, 1);
}

} // namespace
} // namespace qv::test
