// The knob's class table, its resource-text attributes and the geometry of
// its drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/knob.h"
#include "audio_ui/tests/plot_recording.h"
#include "render/draw_list.h"
#include "ui/properties/property_base.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Checks the knob without a full application: its property table, its defaults and clamping
// setters, the attributes it reads from resource text, and what it draws. The geometry tests call
// plain layout functions with numbers, while the painting tests call paintProcedural on a real
// widget and count operations in a recorded draw list. The fixture registers the audio kit's
// factories first, because load can create a QVKnob by name only once the kit is known.
class KnobResourceTest : public StandardWidgetsTest {
protected:
    KnobResourceTest() { registerAudioKitWidgets(processWidgetFactories()); }
};

TEST(KnobTable, HoldsTheEightKeysWithDisplayNames) {
    struct Row {
        const char* key;
        const char* name;
    };
    const Row rows[] = {{"mouse-lock", "Mouse Lock"},     {"speed", "Speed"},
                        {"step-count", "Step Count"},     {"drag-tooltip", "Drag Tooltip"},
                        {"tooltip-side", "Tooltip Side"}, {"range", "Value Range"},
                        {"strip-frames", "Strip Frames"}, {"strip-columns", "Strip Columns"}};
    const PropertyList& own = knobPropertyTable()->ownProperties();
    for (const Row& row : rows) {
        const PropertyBase* found = nullptr;
        // The scan has no early exit, so with a duplicated key the last entry would be the one
        // whose display name is compared.
        for (uint32_t i = 0; i < own.size(); ++i)
            if (own.at(i)->key() == jx::ImmutableString(row.key)) found = own.at(i);
        ASSERT_NE(found, nullptr) << row.key;
        EXPECT_EQ(found->displayName(), jx::ImmutableString(row.name)) << row.key;
    }
    // Resource text may set "procedural", as the attribute test below does, yet the key must stay
    // out of the property table.
    for (uint32_t i = 0; i < own.size(); ++i)
        EXPECT_NE(own.at(i)->key(), jx::ImmutableString("procedural")) << "an attribute only";
    // Two calls must give the same pointer: the table is shared, not built per call.
    EXPECT_EQ(knobPropertyTable(), knobPropertyTable());
}

TEST(KnobDefaults, MatchTheBinder) {
    QVKnob knob;
    const KnobStyle& s = knob.getProceduralStyle();
    EXPECT_EQ(s.bodyColor, 0xffccccccu);
    EXPECT_EQ(s.ringColor, 0xff222222u);
    EXPECT_EQ(s.pointerColor, 0xff2a2a2au);
    EXPECT_EQ(s.trackColor, 0xff3a3a3au);
    EXPECT_EQ(s.valueColor, 0xffd0d0d0u);
    EXPECT_FLOAT_EQ(s.trackWidth, 0.16f);
    EXPECT_TRUE(knob.getMouseLock());
    EXPECT_TRUE(knob.getDragTooltip());
    EXPECT_EQ(knob.getSpeed(), 1.0f);
    EXPECT_EQ(knob.getStripColumns(), 1);
    EXPECT_EQ(knob.getValueType(QVID()), 2u);
    // The setters clamp instead of rejecting: a speed of 0 becomes 0.0001, 0 columns become 1, and
    // 70000 frames become 65535.
    knob.setSpeed(0.0f);
    EXPECT_FLOAT_EQ(knob.getSpeed(), 0.0001f);
    knob.setStripColumns(0);
    EXPECT_EQ(knob.getStripColumns(), 1);
    knob.setStripFrames(70000);
    EXPECT_EQ(knob.getStripFrames(), 65535);
}

TEST_F(KnobResourceTest, AttributesReadInOrderValueAfterRange) {
    // The range is written backwards and must come out as 0 to 10. The value 7 lies outside the
    // knob's starting range of 0 to 1, so it can only survive if the range is in place before it.
    auto* knob = jx::typedObjectCast<QVKnob>(load("QVKnob\n"
                                                  "\tstep-count 5\n"
                                                  "\tspeed 2\n"
                                                  "\ttooltip-side Above\n"
                                                  "\tprocedural 1\n"
                                                  "\trange\n\t\tmin 10\n\t\tmax 0\n"
                                                  "\tvalue 7\n"));
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getStepCount(), 5);
    EXPECT_FALSE(knob->getMouseLock()) << "a step count switches the lock off";
    EXPECT_EQ(knob->getSpeed(), 2.0f);
    EXPECT_EQ(knob->getTooltipSide(), TooltipSide::Auto) << "\"Above\" names no side";
    EXPECT_TRUE(knob->getProcedural());
    EXPECT_EQ(knob->getRange(), (jx::RangeD{0.0, 10.0}));
    EXPECT_EQ(knob->getValueDouble(), 7.0) << "the value is applied after the range";
    // Side names are matched by case: lower-case "below" is taken, while the capitalised "Above"
    // left the side at Auto.
    auto* below = jx::typedObjectCast<QVKnob>(load("QVKnob\n\ttooltip-side below\n"));
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->getTooltipSide(), TooltipSide::Below);
}

TEST(KnobDrawing, DiscGeometryOfAFortyPixelKnob) {
    const KnobDiscGeometry g = knobDiscGeometry({0, 0, 40, 40}, 0.0, 130.0f, 280.0f);
    ASSERT_TRUE(g.drawn);
    EXPECT_NEAR(g.ringWidth, 4.4f, 1e-5);
    EXPECT_NEAR(g.radius, 17.3f, 1e-5);
    // Position 0 puts the pointer at the start angle of 130 degrees. With y growing downwards, the
    // tip lies 17.3 x 0.86 = 14.88 pixels from the centre, at about (10.4, 31.4).
    const float a = 130.0f * 3.14159265f / 180.0f;
    EXPECT_NEAR(g.pointerFrom[0], 20 + std::cos(a) * 17.3f * 0.18f, 1e-4);
    EXPECT_NEAR(g.pointerTo[1], 20 + std::sin(a) * 17.3f * 0.86f, 1e-4);
    EXPECT_LT(g.pointerTo[0], 20.0f) << "lower left";
    EXPECT_GT(g.pointerTo[1], 20.0f);
    // A knob two pixels wide is too small to draw, so callers must look at drawn before using the
    // other fields.
    EXPECT_FALSE(knobDiscGeometry({0, 0, 2, 40}, 0.0, 130.0f, 280.0f).drawn);
}

TEST(KnobDrawing, StripLayouts) {
    // A frame count of 0 asks for it to be worked out: 640 / 64 gives 10 frames. Position 0.5 then
    // gives 0.5 x 9 + 0.5 = 5, so the source starts at y = 5 x 64 = 320.
    const KnobStripLayout one = knobStripLayout(64, 640, 0, 1);
    EXPECT_EQ(one.frames, 10);
    EXPECT_EQ(one.frameWidth, 64);
    EXPECT_EQ(one.frameHeight, 64);
    EXPECT_EQ(one.frameRect(0.5), (jx::Rect{0, 320, 64, 64}));
    EXPECT_EQ(one.frameRect(0.0), (jx::Rect{0, 0, 64, 64}));
    EXPECT_EQ(one.frameRect(1.0), (jx::Rect{0, 576, 64, 64}));
    // 0.5 / 9 is the point where rounding passes from frame 0 to frame 1; a hair below it must
    // still give frame 0.
    EXPECT_EQ(one.frameRect(0.5 / 9.0 - 1e-6), (jx::Rect{0, 0, 64, 64}));
    const KnobStripLayout two = knobStripLayout(128, 384, 0, 2);
    EXPECT_EQ(two.frameWidth, 64);
    EXPECT_EQ(two.frames, 12);
    EXPECT_EQ(two.rows, 6);
    EXPECT_EQ(two.frameRect(7.0 / 11.0), (jx::Rect{64, 64, 64, 64})) << "column 1, row 1";
}

// Every look at both ends and the middle, hovered and captured, draws its
// fills and strokes (and, under the sanitizers, its angles, colours and
// arc paths stay sound).
TEST_F(KnobResourceTest, EveryProceduralLookPaints) {
    TraceRecording rec;
    // The recording is shared by the whole test and its counts only grow, so paintedMarks below
    // compares the count before and after one paint.
    auto marks = [&] { return rec.count(kOpFillColor) + rec.count(kOpStrokeColor); };
    auto* knob = place<QVKnob>(panel, {100, 100, 40, 40});
    knob->setProcedural(true);
    // With the lock on, each press would lock the pointer and each release would leave a pointer
    // restore pending.
    knob->setMouseLock(false);
    // Kind 7 lies outside the run 0, 1, 2 and must still paint something.
    for (int kind : {0, 1, 2, 7}) {
        knob->proceduralKind = kind;
        for (double v : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " at " << v);
            knob->setValueDouble(v);
            auto paintedMarks = [&] {
                const int before = marks();
                knob->paintProcedural(rec.list);
                return marks() - before;
            };
            EXPECT_GT(paintedMarks(), 0) << "plain";
            move(120, 120);
            EXPECT_GT(paintedMarks(), 0) << "hovered";
            press(120, 120);
            EXPECT_EQ(QVWidget::getCapturedWidget(), knob);
            EXPECT_GT(paintedMarks(), 0) << "captured";
            release(120, 120);
            // A second passes so that the next press does not count as a double-click.
            ctx().clock += 1.0;
        }
    }
    panel->removeChild(knob, 0);
    delete knob;
}

// The arc looks draw their value arc only above the lowest value; the
// track and the dot (look 1) or pointer line (look 2) stay at every value.
TEST_F(KnobResourceTest, ArcLooksDrawNoValueArcAtTheLowestValue) {
    // The value 0.0004 still counts as the lowest, so look 1 draws its track and dot alone; at 0.5
    // the value arc adds one arc and one stroke. Look 2 keeps the same counts at 0 and 0.5: one
    // arc, and two strokes for the track and the pointer line.
    struct Case {
        int kind;
        double value;
        int arcs, strokes, fills;
    } cases[] = {
        {1, 0.0, 1, 1, 1}, {1, 0.0004, 1, 1, 1}, {1, 0.5, 2, 2, 1},
        {1, 1.0, 2, 2, 1}, {2, 0.0, 1, 2, 0},    {2, 0.5, 1, 2, 0},
    };
    auto* knob = place<QVKnob>(panel, {300, 100, 40, 40});
    knob->setProcedural(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "look " << c.kind << " at " << c.value);
        // A new recording per case makes the counts below absolute.
        TraceRecording rec;
        knob->proceduralKind = c.kind;
        knob->setValueDouble(c.value);
        knob->paintProcedural(rec.list);
        EXPECT_EQ(rec.count(kOpArc), c.arcs);
        EXPECT_EQ(rec.count(kOpStrokeColor), c.strokes);
        EXPECT_EQ(rec.count(kOpFillColor), c.fills);
        const std::vector<uint32_t> colours = rec.strokeColours();
        ASSERT_FALSE(colours.empty());
        EXPECT_EQ(colours[0], KnobStyle{}.trackColor) << "the track first";
        // Only look 1 is checked further, since the second stroke of look 2 is its pointer line
        // and not a value arc.
        if (c.kind == 1) {
            for (size_t i = 1; i < colours.size(); ++i) {
                EXPECT_EQ(colours[i], KnobStyle{}.valueColor);
            }
        }
    }
    panel->removeChild(knob, 0);
    delete knob;
}

} // namespace
} // namespace qv::test
