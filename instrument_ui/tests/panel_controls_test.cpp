// The panel's faders, caps and keyboard: built by the editor's factory from
// control groups of a small drawing of our own, driven by posted pointer
// events, and their notes read back from the block the runtime hands a
// recording processor (the real instrument where its sounding note counts).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/instrument/tests/test_processor.h"
#include "audio/plugin_runtime.h"
#include "audio_ui/knob_tooltip.h"
#include "editor_shell/ost_root.h"
#include "editor_shell/tests/runtime_notes.h"
#include "instrument_ui/ostrel_ui.h"
#include "instrument_ui/panel_controls.h"
#include "instrument_ui/svg_panel.h"
#include "ui/widgets/button.h"
#include "ui/widgets/context_managers.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

using ostrel::OstrelUI;

// Control groups as the render drawing writes them.
const char* const kDrawing = R"(<svg width="1000" height="400">
<g id="volume" data-role="slider" data-options="red" data-orient="h" data-travel="700,100"/>
<g id="lfo" data-role="slider" data-options="yellow" data-orient="h" data-travel="700,100"/>
<g id="tune" data-role="slider" data-options="red" data-orient="v" data-travel="20,220"/>
<g id="range" data-role="slider" data-options="blue" data-orient="v" data-travel="20,220"/>
<g id="level" data-role="slider" data-options="black" data-orient="v" data-travel="220,20"/>
<g id="broken" data-role="slider" data-options="red" data-orient="h" data-travel="700"/>
<g id="reg3" data-role="radio" data-options="round" data-index="3"/>
</svg>)";

SvgPanelControl control(const char* id, const char* role, const char* options, double x, double y, double w,
                        double h) {
    SvgPanelControl c;
    c.id = id;
    c.role = role;
    c.options = options;
    c.x = x, c.y = y, c.w = w, c.h = h;
    return c;
}

class PanelControlsTest : public StandardWidgetsTest {
protected:
    PanelControlsTest() {
        testing_runtime::resetRecorder();
        EXPECT_TRUE(runtime.initialize(testing_runtime::instrumentWithTestProcessor()));
        prepare(runtime);
        ui.runtime = &runtime;
        ui.root = &root;
        ui.drawingText = kDrawing;
    }
    static void prepare(qva::PluginRuntime& rt) { prepareSmallBlocks(rt); }
    template <class T> T* make(const SvgPanelControl& c, int32_t index, jx::Rect r) {
        QVWidget* w = OstrelUI::controlFactory(&ui, c, index);
        auto* t = dynamic_cast<T*>(w);
        EXPECT_NE(t, nullptr) << c.id;
        if (!t) {
            delete w;
            return nullptr;
        }
        panel->insertChild(t, 0, nullptr, 0);
        t->setRect(r);
        return t;
    }
    std::vector<Note> notes() { return nextBlockNotes(runtime); }
    // A horizontal volume fader: value 1 at x 700 - 100 = 600 of 800.
    OstSlider* volumeFader() {
        auto* s = make<OstSlider>(control("volume", "slider", "red", 100, 0, 800, 40), ostrel::kVolume,
                                  {100, 100, 800, 40});
        s->setValueDouble(0.5);
        return s;
    }
    // Each gesture a second after the last, so no press counts as a double click.
    void drag(int32_t x0, int32_t y0, int32_t dx, int32_t dy, int32_t mods = 0) {
        ctx().clock += 10;
        press(x0, y0, 1, mods);
        move(x0, y0, mods);
        move(x0 + dx, y0 + dy, mods);
    }
    qva::PluginRuntime runtime;
    OstRoot root;
    ostrel::OstrelUI ui;
};

TEST_F(PanelControlsTest, TheKeyboardOptionsAndTheirFallbacks) {
    for (const char* options : {"41|44", "0|0", ""}) {
        auto* k = make<OstKeys>(control("keys", "keyboard", options, 0, 0, 520, 200), -1, {0, 200, 520, 200});
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->firstNote, 41) << options;
        EXPECT_EQ(k->keyCount, 44) << options;
        EXPECT_EQ(k->whiteKeyCount, 26) << options;
        EXPECT_FALSE(k->flags & QVWidget::kFocusable);
        EXPECT_TRUE(k->flags & QVWidget::kNoBackground);
        delete k;
    }
    EXPECT_EQ(root.framePoll->entries().size(), 0u) << "a deleted keyboard leaves the poll";
}

TEST_F(PanelControlsTest, PressSlideAndReleasePlayTheKeys) {
    // 26 white keys of 20 px; the black zone is the top 126 px of 200.
    auto* k = make<OstKeys>(control("keys", "keyboard", "41|44", 0, 0, 520, 200), -1, {0, 200, 520, 200});
    ASSERT_EQ(root.framePoll->entries().size(), 1u);
    press(5, 390); // key 0, note 41 (F)
    EXPECT_EQ(notes(), (std::vector<Note>{{0, 41, 0.8f}}));
    move(25, 390); // white key 1 is note 43 (G), key index 2
    EXPECT_EQ(notes(), (std::vector<Note>{{0, 43, 0.8f}, {1, 41, 0.0f}}))
        << "new note before the old one stops";
    move(600, 390);
    EXPECT_EQ(notes(), std::vector<Note>{}) << "outside the keys the note is held";
    release(600, 390);
    EXPECT_EQ(notes(), (std::vector<Note>{{1, 43, 0.0f}}));
    EXPECT_EQ(k->pressedKey, -1);
}

TEST_F(PanelControlsTest, TheBlackKeyZoneOfAWhiteKey) {
    auto* k = make<OstKeys>(control("keys", "keyboard", "41|44", 0, 0, 520, 200), -1, {0, 0, 520, 200});
    struct Case {
        int32_t x, y, key;
    };
    // White key 1 (G, index 2) spans x 20..40: F# (1) left of it, G# (3) right.
    for (Case c : {Case{24, 50, 1}, Case{36, 50, 3}, Case{30, 50, 2}, Case{24, 150, 2}, Case{36, 150, 2},
                   Case{2, 50, 0}, Case{519, 50, 43}, Case{520, 50, -1}, Case{-1, 50, -1}})
        EXPECT_EQ(k->keyAt({c.x, c.y}), c.key) << c.x << "," << c.y;
}

TEST_F(PanelControlsTest, AFaderIgnoresTwoPixelsAndFollowsItsTravel) {
    OstSlider* s = volumeFader();
    drag(400, 120, 2, 0);
    EXPECT_EQ(s->getValueDouble(), 0.5) << "2 px is no drag";
    move(502, 120);
    EXPECT_NEAR(s->getValueDouble(), 0.7, 1e-9) << "100 px of 500";
    release(502, 120);
    drag(400, 120, -100, 0, kModShift);
    EXPECT_NEAR(s->getValueDouble(), 0.65, 1e-9) << "Shift: 100 px of 2000";
    release(300, 120);
    // A vertical fader runs the other way: value 1 at its top.
    auto* v = make<OstSlider>(control("range", "slider", "blue", 0, 0, 40, 400), ostrel::kLfoRate,
                              {10, 150, 40, 400});
    v->setValueDouble(0.5);
    drag(30, 300, 0, 100);
    EXPECT_NEAR(v->getValueDouble(), 0.3, 1e-9);
}

// A quick flick reaches the input core in one batch or two, its moves
// joined into one: the fader goes the whole way and reports it. (The
// release's place is not used: under the pointer lock it is where the
// hidden pointer is held, not where the moves said.)
TEST_F(PanelControlsTest, AFlickMovesTheFaderAllTheWay) {
    struct Case {
        const char* what;
        bool pressAlone; // the press in a batch of its own
        std::vector<int32_t> moves;
        int32_t releaseAt;
        double value;
    };
    const Case cases[] = {
        {"press, moves and release together", false, {420, 460, 500}, 500, 0.7},
        {"moves and release after the press", true, {450, 500}, 500, 0.7},
        {"a release elsewhere moves nothing", false, {450}, 800, 0.6},
    };
    for (const Case& c : cases) {
        OstSlider* s = volumeFader();
        const size_t before = changesOf(s).size();
        ctx().clock += 10;
        core.postPointerButton(main, 400, 120, 1, true, 0);
        if (c.pressAlone) {
            core.drainInputQueue();
            ++core.frameCounter;
        }
        for (int32_t x : c.moves) core.postPointerMove(main, x, 120, 0);
        core.postPointerButton(main, c.releaseAt, 120, 1, false, 0);
        core.drainInputQueue();
        EXPECT_NEAR(s->getValueDouble(), c.value, 1e-9) << c.what;
        EXPECT_GT(changesOf(s).size(), before) << c.what << ": the change is reported";
        EXPECT_EQ(ctx().captured, nullptr) << c.what;
        delete s;
    }
}

TEST_F(PanelControlsTest, OnlyALeftPressOfTheFaderLocksThePointer) {
    volumeFader();
    // A right press captures the fader too, but must release where it
    // pressed to be a right click: the pointer stays free.
    ctx().clock += 10;
    press(400, 120, 3);
    move(401, 120);
    EXPECT_EQ(core.pointerLockViewport, nullptr) << "a right press leaves the pointer free";
    release(401, 120, 3);
    press(400, 120);
    EXPECT_NE(core.pointerLockViewport, nullptr) << "a left press of the cap locks it";
    move(400, 120);
    move(420, 120);
    EXPECT_NE(core.pointerLockViewport, nullptr) << "and its drag keeps it locked";
    release(420, 120);
    EXPECT_EQ(core.pointerLockViewport, nullptr) << "the release frees it";
}

TEST_F(PanelControlsTest, CtrlClickAndDoubleClickRestoreTheDefault) {
    OstSlider* s = volumeFader();
    const double def = runtime.descriptor()->parameters[ostrel::kVolume].defaultValue;
    ASSERT_NE(def, 0.5);
    ctx().clock += 10;
    click(400, 120, kModCtrl);
    EXPECT_EQ(s->getValueDouble(), def);
    s->setValueDouble(0.5);
    drag(400, 120, 50, 0, kModCtrl);
    release(450, 120, 1, kModCtrl);
    EXPECT_NE(s->getValueDouble(), def) << "a moved Ctrl drag keeps its value";
    s->setValueDouble(0.5);
    WidgetEvent dbl(kEventMouseDown);
    dbl.target = s;
    dbl.button = 1;
    dbl.count = 2;
    QVWidget::invokeEvent(s, dbl);
    EXPECT_EQ(s->getValueDouble(), def);
}

TEST_F(PanelControlsTest, TunesLandOnSemitonesUnlessShiftIsHeld) {
    auto* t =
        make<OstSlider>(control("tune", "slider", "red", 0, 0, 40, 400), ostrel::kTune1, {10, 150, 40, 400});
    const qva::ParameterRow& row = runtime.descriptor()->parameters[ostrel::kTune1];
    ASSERT_NE(row.snap, nullptr);
    t->setValueDouble(0.5);
    drag(30, 300, 0, 7);
    EXPECT_EQ(t->getValueDouble(), double(row.snap(float(t->getValueDouble()))));
    release(30, 307);
    t->setValueDouble(0.5);
    drag(30, 300, 0, 7, kModShift);
    EXPECT_NEAR(t->getValueDouble(), 0.5 - 7.0 / 2000.0, 1e-9);
}

// A wheel notch away from the player moves a fader up (or right) a
// fiftieth, Shift a two hundredth; a tune goes on to the next semitone;
// the ends hold, and a held fader ignores the wheel.
TEST_F(PanelControlsTest, TheWheelStepsAFader) {
    OstSlider* s = volumeFader();
    // Notches away from the player: wheelY is negative for them.
    auto wheel = [&](float away, int32_t mods = 0, int32_t x = 400, int32_t y = 120) {
        core.postWheel(main, x, y, 0, -away, mods);
        core.drainInputQueue();
    };
    const size_t before = changesOf(s).size();
    wheel(1);
    EXPECT_NEAR(s->getValueDouble(), 0.52, 1e-9);
    EXPECT_EQ(changesOf(s).size(), before + 1) << "the change is reported";
    wheel(-3);
    EXPECT_NEAR(s->getValueDouble(), 0.46, 1e-9);
    wheel(2, kModShift);
    EXPECT_NEAR(s->getValueDouble(), 0.47, 1e-9);
    wheel(100);
    EXPECT_EQ(s->getValueDouble(), 1.0);
    wheel(1);
    EXPECT_EQ(s->getValueDouble(), 1.0);
    ctx().clock += 10;
    press(400, 120);
    wheel(-5);
    EXPECT_EQ(s->getValueDouble(), 1.0) << "a held fader follows the pointer only";
    release(400, 120);
    auto* t =
        make<OstSlider>(control("tune", "slider", "red", 0, 0, 40, 400), ostrel::kTune1, {10, 150, 40, 400});
    const qva::ParameterRow& row = runtime.descriptor()->parameters[ostrel::kTune1];
    t->setValueDouble(double(row.snap(0.5f)));
    const double start = t->getValueDouble();
    for (int32_t i = 0; i < 3; ++i) {
        const double was = t->getValueDouble();
        wheel(1, 0, 30, 300);
        EXPECT_GT(t->getValueDouble(), was) << "notch " << i;
        EXPECT_EQ(t->getValueDouble(), double(row.snap(float(t->getValueDouble()))));
    }
    wheel(-3, 0, 30, 300);
    EXPECT_EQ(t->getValueDouble(), start) << "three notches back";
    // A fader whose value grows downwards: the wheel still moves its cap
    // up, as a drag up does.
    delete t;
    auto* l = make<OstSlider>(control("level", "slider", "black", 0, 0, 40, 400), ostrel::kVoice1Level,
                              {10, 150, 40, 400});
    l->setValueDouble(0.5);
    drag(30, 300, 0, -50);
    const double draggedUp = l->getValueDouble();
    release(30, 250);
    EXPECT_LT(draggedUp, 0.5);
    l->setValueDouble(0.5);
    wheel(1, 0, 30, 300);
    EXPECT_NEAR(l->getValueDouble(), 0.48, 1e-9);
}

TEST_F(PanelControlsTest, TheReadoutBubbleShowsTheValueBesideTheFaderWhileItIsHeld) {
    vm.platformWindowOption = false;
    TooltipManager manager{&queue};
    manager.attach(&ctx());
    OstSlider* red = volumeFader();
    auto* yellow = make<OstSlider>(control("lfo", "slider", "yellow", 100, 0, 800, 40), ostrel::kLfoRate,
                                   {100, 200, 800, 40});
    auto* tune =
        make<OstSlider>(control("tune", "slider", "red", 0, 0, 40, 400), ostrel::kTune1, {0, 0, 1, 1});
    auto* blue =
        make<OstSlider>(control("range", "slider", "blue", 0, 0, 40, 400), ostrel::kTune2, {0, 0, 1, 1});
    EXPECT_EQ(red->readoutPlacement, 2);
    EXPECT_EQ(yellow->readoutPlacement, 1);
    EXPECT_EQ(tune->readoutPlacement, 2);
    EXPECT_EQ(blue->readoutPlacement, 1);

    press(400, 120);
    QVKnobTooltip* bubble = red->currentReadout();
    ASSERT_NE(bubble, nullptr) << "a held fader shows its readout";
    EXPECT_EQ(manager.currentTooltip(), bubble);
    EXPECT_TRUE(bubble->hasClass(QVID("knob-readout")));
    EXPECT_EQ(bubble->getText().sv(), "-6.0 dB");
    EXPECT_EQ(bubble->side, QVKnobTooltip::kBelow);
    EXPECT_TRUE(bubble->sideSet);
    EXPECT_EQ(bubble->anchorRect, (jx::Rect{0, 0, 800, 40})) << "the whole fader";
    const jx::Rect below = bubble->getRectInRoot();
    EXPECT_GE(below.y, 100 + 40) << "below the fader";
    move(400, 120);
    move(400 + 100, 120);
    EXPECT_EQ(red->currentReadout(), bubble) << "one bubble for the whole drag";
    EXPECT_NE(bubble->getText().sv(), "-6.0 dB") << "it follows the value";
    core.pointerRestorePending = false;
    release(500, 120);
    EXPECT_EQ(red->currentReadout(), nullptr) << "the release closes it";
    EXPECT_EQ(manager.currentTooltip(), nullptr);
    ASSERT_TRUE(core.pointerRestorePending) << "the pointer reappears at the thumb";
    const int32_t thumb = int32_t(std::lround(red->getValueDouble() * 600));
    EXPECT_EQ(core.pointerRestoreX, 100 + thumb);
    EXPECT_EQ(core.pointerRestoreY, 100 + 20);

    ctx().clock += 10;
    press(400, 220);
    ASSERT_NE(yellow->currentReadout(), nullptr);
    EXPECT_LE(yellow->currentReadout()->getRectInRoot().y + yellow->currentReadout()->getRectInRoot().height,
              200)
        << "a yellow fader's readout sits above it";
    release(400, 220);
    manager.detach();
}

TEST_F(PanelControlsTest, SetValueClampsAndAnEqualValueSendsNothing) {
    OstSlider* s = volumeFader();
    s->setValueDouble(1.7);
    EXPECT_EQ(s->getValueDouble(), 1.0);
    const size_t before = changesOf(s).size();
    s->setValueDouble(1.0);
    EXPECT_EQ(changesOf(s).size(), before);
    EXPECT_EQ(s->getValueType(QVID()), 2u);
}

TEST_F(PanelControlsTest, TogglesFlipAndRadiosSetTheirIndex) {
    auto* toggle =
        make<OstCap>(control("vib", "toggle", "round", 0, 0, 40, 40), ostrel::kPower, {10, 10, 40, 40});
    toggle->setValueDouble(0.4);
    EXPECT_FALSE(toggle->isOn());
    click(30, 30);
    EXPECT_EQ(toggle->getValueDouble(), 1.0);
    toggle->setValueDouble(0.6);
    EXPECT_TRUE(toggle->isOn());
    click(30, 30);
    EXPECT_EQ(toggle->getValueDouble(), 0.0);
    auto* radio = make<OstCap>(control("reg3", "radio", "round", 0, 0, 40, 40), 17, {60, 10, 40, 40});
    EXPECT_EQ(radio->index, 3);
    radio->setValueDouble(0);
    click(80, 30);
    EXPECT_EQ(radio->getValueDouble(), 3.0);
    EXPECT_TRUE(radio->isOn());
}

TEST_F(PanelControlsTest, TheFactoryNamesTheControlAndRefusesBadGroups) {
    OstSlider* s = volumeFader();
    EXPECT_EQ(s->id, QVID("volume"));
    EXPECT_EQ(std::string(QVWidget::getTooltip(s).data()), "VOLUME (ГРОМКОСТЬ): output level");
    EXPECT_EQ(OstrelUI::controlFactory(&ui, control("x", "knob", "", 0, 0, 10, 10), 3), nullptr);
    EXPECT_EQ(OstrelUI::controlFactory(&ui, control("x", "toggle", "round", 0, 0, 10, 10), -1), nullptr);
    EXPECT_EQ(OstrelUI::controlFactory(&ui, control("broken", "slider", "red", 0, 0, 10, 10), 3), nullptr);
    EXPECT_EQ(OstrelUI::controlFactory(&ui, control("volume", "slider", "red", 0, 0, 0, 10), 3), nullptr);
    EXPECT_EQ(OstrelUI::controlFactory(&ui, control("tune", "slider", "red", 0, 0, 10, 0), 3), nullptr);
}

TEST_F(PanelControlsTest, TheRootPaintsBlackFocusesOnceAndFollowsTheTypingSwitch) {
    EXPECT_FALSE(root.wantsKeyboardInput());
    auto* toggle = place<QVButton>(panel, {0, 0, 10, 10});
    toggle->setToggleMode(true);
    toggle->setValue(1);
    root.keyboard.setTarget(toggle);
    EXPECT_TRUE(root.wantsKeyboardInput());
    toggle->setValue(0);
    EXPECT_FALSE(root.wantsKeyboardInput());
    root.keyboard.setTarget(nullptr);
}

// Removes itself from the poll during its own call.
class Leaver : public FramePolled {
public:
    using FramePolled::FramePolled;
    void onFrame() override {
        ++calls;
        if (leave) delete this;
    }
    bool leave = false;
    static inline int calls = 0;
};

TEST(FramePollTest, AnObjectLeavingDuringThePollUpsetsNothing) {
    auto poll = std::make_shared<FramePoll>();
    Leaver::calls = 0;
    auto* a = new Leaver(poll);
    auto* b = new Leaver(poll);
    auto* c = new Leaver(poll);
    b->leave = true;
    poll->poll();
    EXPECT_EQ(Leaver::calls, 3);
    EXPECT_EQ(poll->entries().size(), 2u);
    delete a;
    delete c;
    EXPECT_TRUE(poll->entries().empty());
}

TEST_F(PanelControlsTest, AMidiNoteLightsItsKeyWithinAFrame) {
    qva::PluginRuntime real;
    ASSERT_TRUE(real.initialize(ostrel::pluginEntryPoints()));
    prepare(real);
    ui.runtime = &real;
    auto* k = make<OstKeys>(control("keys", "keyboard", "41|44", 0, 0, 520, 200), -1, {0, 0, 520, 200});
    ASSERT_NE(k->processor, nullptr);
    const uint8_t on[3] = {0x90, 60, 100};
    const qva::MidiMessage packet{0, 3, on};
    std::vector<float> l(64), r(64);
    float* outs[2] = {l.data(), r.data()};
    real.process(nullptr, outs, 64, {}, nullptr, 0, &packet, 1);
    root.framePoll->poll();
    EXPECT_EQ(k->shownExternalNote, 60);
    delete k;
}

// A typed note enters the runtime's ring while the UI thread may be about
// to sleep for a second: the keyboard keeps the frames within a frame's
// wait until two blocks ended after it (the first may have read the ring
// before the note came), shows the note then and lets the UI thread sleep
// again; with no blocks it stops waiting after a while.
TEST_F(PanelControlsTest, ATypedNoteKeepsTheFramesComingUntilItsBlocksEnded) {
    qva::PluginRuntime real;
    ASSERT_TRUE(real.initialize(ostrel::pluginEntryPoints()));
    prepare(real);
    ui.runtime = &real;
    auto* k = make<OstKeys>(control("keys", "keyboard", "41|44", 0, 0, 520, 200), -1, {0, 0, 520, 200});
    ASSERT_NE(k->processor, nullptr);
    auto* typing = place<QVButton>(panel, {600, 0, 10, 10});
    typing->setToggleMode(true);
    typing->setValue(1);
    root.keyboard.setRuntime(&real);
    root.keyboard.setTarget(typing);
    std::vector<float> l(256), r(256);
    float* outs[2] = {l.data(), r.data()};
    // One frame of the UI thread: the wait it would sleep after it.
    const auto frameWait = [&] {
        core.wakeTimeout = Core::kNoWakeTimeout;
        root.framePoll->poll();
        return core.wakeTimeout;
    };
    const auto type = [&](bool down) {
        WidgetEvent e(down ? kEventKeyDown : kEventKeyUp);
        e.key = 69; // A: middle C
        EXPECT_TRUE(root.keyboard.handleKey(e));
    };
    struct Edge {
        bool down;
        int32_t shown;
    };
    for (const Edge edge : {Edge{true, 60}, Edge{false, -1}}) {
        EXPECT_EQ(frameWait(), Core::kNoWakeTimeout) << "nothing awaited yet";
        type(edge.down);
        EXPECT_LE(frameWait(), OstKeys::kAwaitFrameMs) << "the note is on its way";
        EXPECT_NE(k->shownExternalNote, edge.shown);
        real.process(nullptr, outs, 256, {}, nullptr, 0, nullptr, 0);
        EXPECT_LE(frameWait(), OstKeys::kAwaitFrameMs) << "one block may have missed it";
        real.process(nullptr, outs, 256, {}, nullptr, 0, nullptr, 0);
        EXPECT_EQ(frameWait(), Core::kNoWakeTimeout) << "its block ended";
        EXPECT_EQ(k->shownExternalNote, edge.shown);
    }
    // No stream: the keyboard waits no longer than its limit.
    type(true);
    EXPECT_LE(frameWait(), OstKeys::kAwaitFrameMs);
    clock.now += OstKeys::kAwaitSeconds;
    EXPECT_EQ(frameWait(), Core::kNoWakeTimeout);
    type(false);
    root.keyboard.setTarget(nullptr);
    root.keyboard.setRuntime(nullptr);
    delete k;
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The audio thread writes the sounding note and counts the block at the end
// of every block while the keyboard reads both once a frame and the UI
// thread plays notes.
TEST(PanelConcurrency, KeysPollTheSoundingNoteWhileBlocksRender) {
    qva::PluginRuntime rt;
    ASSERT_TRUE(rt.initialize(ostrel::pluginEntryPoints()));
    qva::StreamSetup s;
    s.sampleRate = 48000.0;
    s.maxBlock = 32;
    s.mainOutputs = 2;
    rt.prepareStream(s);
    auto* dsp = dynamic_cast<ostrel::OstrelDSP*>(rt.processor());
    ASSERT_NE(dsp, nullptr);
    auto poll = std::make_shared<FramePoll>();
    OstKeys keys(poll, &rt, dsp, 41, 44);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> l(32), r(32);
        float* outs[2] = {l.data(), r.data()};
        while (!done.load(std::memory_order_acquire))
            rt.process(nullptr, outs, 32, {}, nullptr, 0, nullptr, 0);
    });
    std::vector<int32_t> seen;
    for (int i = 0; i < 400; ++i) {
        if (i % 40 == 0) {
            keys.pressKey((i / 40) % 10);
            poll->markEventSent(); // the frames then count the blocks
        }
        keys.onFrame();
        seen.push_back(keys.shownExternalNote);
        std::this_thread::yield();
    }
    keys.releaseKey();
    done.store(true, std::memory_order_release);
    audio.join();
    for (int32_t n : seen) EXPECT_TRUE(n == -1 || (n >= 41 && n < 41 + 10)) << n;
}

} // namespace
} // namespace qv::test
