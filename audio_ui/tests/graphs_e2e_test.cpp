// The three editable graphs end to end: read from resource text into a box,
// configured from code, laid out in the headless viewport and painted, then
// edited with posted pointer and key events: an envelope point drag, the
// envelope's menu chosen with the keyboard, a wavetable marker drag, an
// LFO point inserted and dragged and an LFO preset picked from its menu.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/env_graph.h"
#include "audio_ui/lfo_graph.h"
#include "audio_ui/wavetable_view.h"
#include "ui/core/box_layout.h"
#include "ui/menus/tests/menu_fixture.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"

namespace qv::test {
namespace {

// A column of three graphs with fixed sizes. The ids are the names find() looks up, and the LFO's
// 410 x 210 gives the 400 x 200 drawing area that the LFO test computes its points from.
constexpr const char* kGraphs = "QVBoxLayout\n"
                                "\taxis y\n"
                                "\tQVEnvGraph\n\t\tid env\n\t\tlp\n\t\t\twidth 262\n\t\t\theight 122\n"
                                "\tQVWavetableView\n\t\tid wave\n\t\tlp\n\t\t\twidth 612\n\t\t\theight 112\n"
                                "\tQVLfoGraph\n\t\tid lfo\n\t\tlp\n\t\t\twidth 410\n\t\t\theight 210\n";

// The graph is given this array as a pointer with a separate count, so presetCount must match its
// length.
const char* const kPresets[4] = {"Sine", "Triangle", "Saw", "Square"};

// Fixture that loads the three graphs, wires their callbacks to plain vectors and paints once. The
// tests then post input and compare what the callbacks logged with the state of the graphs.
class GraphsEndToEnd : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (IsSkipped()) return;
        // The widget classes have to be registered before load() can create them from their names
        // in the text.
        registerAudioKitWidgets(processWidgetFactories());
        box = jx::typedObjectCast<QVBoxLayout>(load(kGraphs));
        ASSERT_NE(box, nullptr);
        box->setRect({0, 0, 800, 600});
        env = find<QVEnvGraph>("env");
        wave = find<QVWavetableView>("wave");
        lfo = find<QVLfoGraph>("lfo");
        // Stops SetUp before configure() would use a null graph.
        ASSERT_TRUE(env && wave && lfo);
        configure();
        // Layout comes after configuration and before painting, so the one recorded paint already
        // has the samples, the LFO points and the final rectangles.
        root()->layoutWindowTree();
        PaintProps props;
        root()->paintRoot(rec.list, props);
    }
    void configure() {
        // Entries carry the parameter index, for example "begin0", "v0", "end0", so one comparison
        // checks both the order and the parameter.
        env->valueCallback = [this](int32_t i, float) { log.push_back("v" + std::to_string(i)); };
        env->gestureCallback = [this](int32_t i, bool b) {
            log.push_back((b ? "begin" : "end") + std::to_string(i));
        };
        samples.resize(48000);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(float(i) * 0.01f);
        // The view gets a bare pointer into the fixture's vector, so samples must not be resized
        // while the view may read it.
        wave->samples = samples.data();
        wave->sampleCount = int32_t(samples.size());
        wave->sampleMode = true;
        wave->markerA = 0.2f, wave->markerB = 0.4f;
        lfo->editable = 1;
        // The curve starts with three points in rising x, from (0, 0.5) up to (0.5, 1) and back to
        // (1, 0.5). The LFO test counts from here.
        lfo->ownList.insertPoint(0, 0.5f);
        lfo->ownList.insertPoint(0.5f, 1);
        lfo->ownList.insertPoint(1, 0.5f);
        lfo->presetNames = kPresets;
        lfo->presetCount = 4;
        lfo->presetChosen = [this](int32_t n) { presets.push_back(n); };
        lfo->changedCallback = [this](LfoPointList& list) { lfoCounts.push_back(list.count); };
    }
    template <class T> T* find(const char* id) { return jx::typedObjectCast<T>(box->getWidget(QVID(id))); }
    // Turns an offset inside a widget into root coordinates for posted events. Offsets are rounded
    // to the nearest pixel, so a hit point is at most half a pixel off on each axis.
    WidgetPoint at(QVWidget* w, float dx, float dy) const {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + int32_t(std::lround(dx)), r.y + int32_t(std::lround(dy))};
    }
    // The pointer is moved there first, then button 3 is pressed and released at the same spot.
    void rightClick(WidgetPoint p) {
        move(p.x, p.y);
        press(p.x, p.y, 3);
        release(p.x, p.y, 3);
    }

    RecordingList rec;
    QVBoxLayout* box = nullptr;
    QVEnvGraph* env = nullptr;
    QVWavetableView* wave = nullptr;
    QVLfoGraph* lfo = nullptr;
    std::vector<std::string> log;
    std::vector<float> samples;
    std::vector<int32_t> presets, lfoCounts;
};

TEST_F(GraphsEndToEnd, LaidOutAndPainted) {
    EXPECT_EQ(env->getRect().width, 262);
    EXPECT_EQ(wave->getRect().height, 112);
    EXPECT_EQ(lfo->getRect().width, 410);
    EXPECT_GE(rec.rects().size(), 4u) << "the envelope's grid lines";
    EXPECT_TRUE(lfo->curveValid) << "the paint built the LFO curve";
    // The waveform columns were computed: 80 samples a column, a full swing in each.
    EXPECT_LE(wave->columnMaxima()[0], 1.0f);
    EXPECT_GT(wave->columnMaxima()[100], wave->columnMinima()[100]);
}

TEST_F(GraphsEndToEnd, EnvelopeDragAndTempoGridFromTheMenu) {
    // The geometry is kept as a copy from before the drag, since point 1 moves with the attack
    // time.
    const EnvGeometry g = env->geometry();
    const WidgetPoint p1 = at(env, g.p[1].x, g.p[1].y);
    press(p1.x, p1.y);
    move(p1.x + 20, p1.y);
    move(p1.x + 30, p1.y);
    release(p1.x + 30, p1.y);
    // Each of the two moves reports one value change, and the press and release frame them as a
    // single gesture.
    EXPECT_EQ(log, (std::vector<std::string>{"begin0", "v0", "v0", "end0"}));
    EXPECT_GT(env->attack, 5.0f);

    rightClick(at(env, 120, 60));
    QVMenuWindow* menu = topMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->id, QVID("popupmenu"));
    // The new menu window is laid out before the keys are sent to it.
    layout();
    // The first Down highlights the first entry, which Enter then chooses. The check at the end
    // confirms that entry is Tempo Grid.
    tap(key::kDown);
    tap(key::kEnter);
    EXPECT_TRUE(env->tempoGrid) << "choosing Tempo Grid flips the grid";
    EXPECT_TRUE(
        env->menuItems().itemOf(env->menuItems().childAt(0, env->menuItems().rootIndex()))->text.sv() ==
        "Tempo Grid");
}

TEST_F(GraphsEndToEnd, WavetableMarkerStopsBeforeTheOther) {
    const jx::RectF r = wave->innerRect();
    const WidgetPoint a = at(wave, wave->mapPosition(r, 0.2f), 50);
    const WidgetPoint past = at(wave, wave->mapPosition(r, 0.7f), 50);
    // Marker A is dragged from 0.2 to 0.7, across marker B at 0.4. It stops 0.01 short of B, at
    // 0.39, and does not pass or push it.
    press(a.x, a.y);
    move(past.x, past.y);
    release(past.x, past.y);
    EXPECT_NEAR(wave->markerA, 0.39f, 1e-5f);
}

TEST_F(GraphsEndToEnd, LfoPointInsertedDraggedAndPresetChosen) {
    // The drawing area is (5, 5, 400, 200) of the graph.
    const WidgetPoint spot = at(lfo, 5 + 400 * 0.25f, 5 + 200 * 0.2f);
    // Two clicks on the same spot insert a point. The spot is a quarter of the width across and a
    // fifth of the height down; as values grow upwards, that means x = 0.25 and y = 0.8.
    press(spot.x, spot.y);
    release(spot.x, spot.y);
    press(spot.x, spot.y);
    release(spot.x, spot.y);
    // Asserted because points[1] is read below. The new point sorts between x = 0 and x = 0.5, so
    // it takes index 1.
    ASSERT_EQ(lfo->ownList.count, 4);
    ASSERT_FALSE(lfoCounts.empty());
    EXPECT_EQ(lfoCounts.back(), 4);
    // Pressed beside the new point (still on it), not as a third click.
    const WidgetPoint point =
        at(lfo, 5 + 400 * lfo->ownList.points[1].x + 7, 5 + 200 * (1 - lfo->ownList.points[1].y));
    move(point.x, point.y);
    press(point.x, point.y);
    // Moving 40 pixels down in a drawing area 200 high lowers the value by 0.2, from 0.8 to 0.6.
    move(point.x, point.y + 40);
    release(point.x, point.y + 40);
    EXPECT_NEAR(lfo->ownList.points[1].y, 0.8f - 0.2f, 0.01f);
    EXPECT_EQ(lfoCounts.back(), 4) << "the changed callback gets four points";

    rightClick(at(lfo, 300, 100));
    ASSERT_NE(topMenu(), nullptr);
    layout();
    // The first Down reaches "Sine" and the second "Triangle", so the callback receives index 1.
    tap(key::kDown);
    tap(key::kDown);
    tap(key::kEnter);
    EXPECT_EQ(presets, (std::vector<int32_t>{1}));
}

} // namespace
} // namespace qv::test
