// The parameter binder against the real runtime of the instrument: edit
// gestures, snapping, host automation, the context menu and its mailboxes,
// and the binder outliving the view it served.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "audio_ui/audio_kit_registration.h"
#include "instrument_ui/editor_menu.h"
#include "instrument_ui/panel_controls.h"
#include "instrument_ui/param_binder.h"
#include "instrument_ui/param_enum.h"
#include "instrument_ui/param_widgets.h"
#include "ui/core/item_flags.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Records what the binder tells it; offers `ownItems` items of its own.
class FakeEditor : public qva::Editor {
public:
    QVWidget* buildView(const qva::EditorContext&) override { return nullptr; }
    // The change is recorded before the detach, so the call that detaches still counts.
    void parameterChanged(uint32_t index, float plain) override {
        changes.emplace_back(index, plain);
        if (detachOnChange) detachOnChange->detach();
    }
    // Keeps the key list that is current during the call, because the binder may put another one
    // back afterwards.
    void refresh() override {
        ++refreshes;
        listAtRefresh = currentParamKeyList();
    }
    // The codes start at 100, far below the binder's own commands from 0xFFFF0001 on, so a test
    // can tell from the code alone who should receive a command.
    int32_t contextMenuItems(uint32_t, qva::EditorMenuItemRecord* items, int32_t limit) override {
        limitAsked = limit;
        for (int32_t i = 0; i < ownItems; ++i) {
            std::snprintf(items[i].text, sizeof items[i].text, "Own %d", int(i));
            items[i].code = uint32_t(100 + i);
        }
        return ownItems;
    }
    void menuCommand(uint32_t index, uint32_t code) override { commands.emplace_back(index, code); }

    std::vector<std::pair<uint32_t, float>> changes;
    std::vector<std::pair<uint32_t, uint32_t>> commands;
    int refreshes = 0;
    int ownItems = 0;
    int32_t limitAsked = -1;
    const ParamKeyList* listAtRefresh = nullptr;
    ParamBinder* detachOnChange = nullptr;
};

// Takes the place of the menu opener and reports success without showing anything. The log is
// static because the opener is a plain function with no context, so it outlives a test and the
// fixture has to clear it.
struct MenuLog {
    static inline std::vector<MenuOpenRequest> opened;
    static bool open(const MenuOpenRequest& r) {
        opened.push_back(r);
        return true;
    }
};

// The host-side edit records as "b", "s0.5", "e" words.
std::vector<std::string> wordsOf(const std::vector<qva::HostEditRecord>& records) {
    std::vector<std::string> out;
    for (const qva::HostEditRecord& r : records) {
        char text[32];
        // %g prints six significant digits, which hides float noise: 0.4f becomes "s0.4" and 1
        // becomes "s1". A record that is neither a change nor a begin counts as an end.
        if (r.kind == qva::kHostEditPerform)
            std::snprintf(text, sizeof text, "s%g", double(r.value));
        else
            std::snprintf(text, sizeof text, "%s", r.kind == qva::kHostEditBegin ? "b" : "e");
        out.emplace_back(text);
    }
    return out;
}

using Words = std::vector<std::string>;

// Connects a real runtime, the binder and the fake editor, with a view for the test's widgets.
// Members are destroyed in reverse order, so the editor goes before the binder and the binder
// before the runtime; the widgets' base fixture goes last.
class BinderTest : public StandardWidgetsTest {
protected:
    BinderTest() {
        // A fatal gtest assertion cannot be used in a constructor, hence EXPECT here.
        EXPECT_TRUE(runtime.initialize(ostrel::pluginEntryPoints()));
        binder.attachRuntime(&runtime);
        binder.setEditor(&editor);
        binder.setStandardItems(true);
        view = place<QVWidget>(panel, {20, 10, 700, 500});
        MenuLog::opened.clear();
        setEditorMenuOpener(&MenuLog::open);
    }
    ~BinderTest() override {
        // The detach runs in the destructor body, while editor and runtime both still exist. The
        // opener is process-wide and must not stay set for other tests.
        setEditorMenuOpener(nullptr);
        binder.detach();
    }
    // The edit records the host would read now.
    Words edits() {
        // Flushing first makes the interface's pending events readable on the host side. Reading
        // consumes the records, so each call returns only what came since the last one, and tests
        // also call this just to discard earlier edits.
        runtime.flushUiEvents();
        std::vector<qva::HostEditRecord> out(256);
        out.resize(runtime.readHostEdits(out.data(), uint32_t(out.size())));
        return wordsOf(out);
    }
    template <class T> T* bound(uint32_t index, jx::Rect r = {100, 50, 40, 40}) {
        T* w = place<T>(view, r);
        binder.bind(w, index);
        // Drops whatever the binding itself may have queued, so that a test's first read starts
        // with its own actions.
        edits();
        return w;
    }
    // Builds the menu afresh on each call, so the texts reflect the runtime's state at that
    // moment. A separator reads as "|".
    std::vector<std::string> menuTexts(uint32_t index) {
        qva::EditorMenuItemRecord items[qva::kEditorMenuCapacity];
        const int32_t n = binder.buildMenuItems(index, items);
        std::vector<std::string> out;
        for (int32_t i = 0; i < n; ++i)
            out.emplace_back(items[i].flags & qva::kEditorMenuSeparator ? "|" : items[i].text);
        return out;
    }
    // Delivers the event straight to the target without hit testing, so a test can aim at a part
    // inside a bound widget. The coordinates are the target's own.
    static void send(QVWidget* target, uint32_t type, int32_t x = 0, int32_t y = 0) {
        WidgetEvent e(type);
        e.x = x;
        e.y = y;
        QVWidget::invokeEvent(target, e);
    }

    qva::PluginRuntime runtime;
    ParamBinder binder;
    FakeEditor editor;
    QVWidget* view = nullptr;
};

TEST_F(BinderTest, AKnobDragIsOneGestureEvenWhenTheReleaseHitsAPartInside) {
    auto* knob = bound<ParamKnob>(ostrel::kVolume);
    QVWidget* part = place<QVWidget>(knob, {5, 5, 10, 10});
    // The press opens the gesture, so both changes that follow are plain sets inside it. The
    // release is aimed at the child and must still close the gesture of the knob above.
    send(knob, kEventMouseDown);
    knob->setValueDouble(0.5);
    knob->setValueDouble(0.25);
    send(part, kEventMouseUp);
    EXPECT_EQ(edits(), (Words{"b", "s0.5", "s0.25", "e"}));
    // Neither a repeated release on the part nor one on the knob may send a second end.
    send(part, kEventMouseUp);
    send(knob, kEventMouseUp);
    EXPECT_EQ(edits(), Words{}) << "the gesture is closed";
    send(part, kEventMouseDown);
    EXPECT_EQ(edits(), Words{}) << "a press aimed at a part is not the knob's";
    // The runtime and the binder's cache must both hold the last value of the drag.
    EXPECT_EQ(runtime.parameters().plain(ostrel::kVolume), 0.25f);
    EXPECT_EQ(binder.cachedValue(ostrel::kVolume), 0.25f);
}

// A part of a widget that takes the pointer's release for itself.
class ReleaseTakingPart : public QVWidget {
public:
    // Returning true stops the event from travelling on to the parent, so the knob's own handling
    // never sees the release. Other events keep the normal behaviour.
    bool onEvent(WidgetEvent& event) override {
        return event.type == kEventMouseUp || event.type == kEventTouchUp ||
               event.type == kEventTouchCancel || QVWidget::onEvent(event);
    }
};

TEST_F(BinderTest, AReleaseThatAPartInsideHandlesItselfStillEndsTheGesture) {
    struct Case {
        uint32_t press, release;
        double value;
        const char* set;
    };
    // Each case sets a value different from the one before, because the runtime keeps the last
    // value and a newly bound knob starts from it; the set is then a real change each time.
    for (const Case& c : {Case{kEventMouseDown, kEventMouseUp, 0.5, "s0.5"},
                          Case{kEventTouchDown, kEventTouchUp, 0.25, "s0.25"},
                          Case{kEventTouchDown, kEventTouchCancel, 0.75, "s0.75"}}) {
        SCOPED_TRACE(eventTypeName(c.release));
        auto* knob = bound<ParamKnob>(ostrel::kVolume);
        QVWidget* part = place<ReleaseTakingPart>(knob, {5, 5, 10, 10});
        send(knob, c.press);
        knob->setValueDouble(c.value);
        send(part, c.release);
        EXPECT_EQ(edits(), (Words{"b", c.set, "e"}));
        EXPECT_EQ(runtime.openGestures(), 0);
        // A second release after the end must leave the queue empty.
        send(part, c.release);
        EXPECT_EQ(edits(), Words{}) << "the gesture is closed";
        // Removes the knob before the next case binds a new one to the same parameter in the same
        // place.
        delete knob;
    }
}

TEST_F(BinderTest, RealPointerPressAndReleaseFrameTheGesture) {
    auto* knob = bound<ParamKnob>(ostrel::kAmpLevel);
    // The view starts at 20,10 and the knob at 100,50 inside it, so the knob covers 120..160 by
    // 60..100 and this point is its centre. Unlike send, this goes through the real pointer path.
    press(140, 80);
    knob->setValueDouble(0.4);
    release(140, 80);
    EXPECT_EQ(edits(), (Words{"b", "s0.4", "e"}));
    EXPECT_EQ(runtime.openGestures(), 0);
}

TEST_F(BinderTest, ChangesOutsideAGestureAreWholeGestures) {
    auto* knob = bound<ParamKnob>(ostrel::kVolume);
    // No press came first, so each change needs a begin and an end of its own; a host would
    // otherwise see a set outside any gesture.
    knob->setValueDouble(0.75);
    knob->setValueDouble(0.5);
    EXPECT_EQ(edits(), (Words{"b", "s0.75", "e", "b", "s0.5", "e"}));
}

// A wheel turn over a panel fader or a slider changes the parameter as
// one whole gesture for the host, however many notches the turn brought.
TEST_F(BinderTest, AWheelTurnOverAFaderOrASliderIsOneGesture) {
    auto* fader = bound<OstSlider>(ostrel::kVolume, {100, 50, 40, 200});
    fader->setValueDouble(0.5);
    edits();
    // Both turns are queued before the drain. Together they are three notches of 0.02, so 0.5
    // becomes 0.56, and the host must read one set rather than two.
    core.postWheel(main, 140, 120, 0, -1, 0);
    core.postWheel(main, 140, 120, 0, -2, 0);
    core.drainInputQueue();
    EXPECT_NEAR(fader->getValueDouble(), 0.56, 1e-6);
    EXPECT_EQ(edits(), (Words{"b", "s0.56", "e"}));
    EXPECT_EQ(runtime.openGestures(), 0);
    auto* slider = bound<QVSlider>(ostrel::kFilterSharpness, {300, 50, 200, 20});
    slider->setValue(0.5, false);
    // The starting value is an edit as well and is cleared away, so the records read below come
    // from the wheel alone.
    edits();
    const double before = slider->getValueDouble();
    core.postWheel(main, 420, 65, 0, -1, 0);
    // The size of the slider's step is left open: the test asks only that the value moved, inside
    // exactly one begin, set and end.
    core.drainInputQueue();
    EXPECT_NE(slider->getValueDouble(), before);
    const Words w = edits();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w.front(), "b");
    EXPECT_EQ(w.back(), "e");
}

TEST_F(BinderTest, ASliderOnATwoStateParameterSnapsBack) {
    auto* slider = bound<QVSlider>(ostrel::kVoice2On, {100, 50, 120, 20});
    EXPECT_EQ(slider->getRange().max, 1.0);
    // The second argument marks a change as interim. Only the final 0.7 is taken, and it rounds to
    // 1 on a parameter that knows just 0 and 1.
    slider->setValue(0.3, true);
    EXPECT_EQ(edits(), Words{}) << "an interim change is not taken";
    slider->setValue(0.7, false);
    EXPECT_EQ(edits(), (Words{"b", "s1", "e"}));
    EXPECT_EQ(runtime.parameters().plain(ostrel::kVoice2On), 1.0f);
    // Runtime, cache, slider and slot must all agree on the rounded value, not on the 0.7 the
    // slider was given.
    EXPECT_EQ(binder.cachedValue(ostrel::kVoice2On), 1.0f);
    EXPECT_EQ(slider->getValueDouble(), 1.0) << "set back to the parameter's grid";
    EXPECT_EQ(binder.slots().back()->lastValue, 1.0f);
}

TEST_F(BinderTest, HostAutomationReachesWidgetsAndEditorInOneFrameWithoutEdits) {
    auto* knob = bound<ParamKnob>(ostrel::kVolume);
    auto* other = bound<ParamKnob>(ostrel::kVolume, {200, 50, 40, 40});
    runtime.setParameterFromHost(ostrel::kVolume, 0.3f);
    // A poll carries host changes to the interface. Both knobs on the parameter are updated, yet
    // the editor is told once, since it hears about parameters and not about widgets.
    binder.poll(&editor);
    // Compared with double(0.3f) and not 0.3, because the value passed through a float and the two
    // doubles differ.
    EXPECT_EQ(knob->getValueDouble(), double(0.3f));
    EXPECT_EQ(other->getValueDouble(), double(0.3f));
    ASSERT_EQ(editor.changes.size(), 1u);
    EXPECT_EQ(editor.changes[0], std::make_pair(uint32_t(ostrel::kVolume), 0.3f));
    // Values coming from the host must not be sent back as edits, or automation would record
    // itself.
    EXPECT_EQ(edits(), Words{});
    binder.poll(&editor);
    EXPECT_EQ(editor.changes.size(), 1u) << "an unchanged value is not told again";
}

TEST_F(BinderTest, AnEditorMayDetachTheBinderWhileItIsTold) {
    auto* knob = bound<ParamKnob>(ostrel::kVolume);
    // Two parameters change, so the poll still has work left when the editor detaches on the first
    // one. It must then stop, because the runtime and the slots it was walking are gone.
    runtime.setParameterFromHost(ostrel::kLfoRate, 0.5f);
    runtime.setParameterFromHost(ostrel::kVolume, 0.5f);
    editor.detachOnChange = &binder;
    binder.poll(&editor);
    EXPECT_EQ(editor.changes.size(), 1u) << "the frame stops with the detach";
    EXPECT_EQ(binder.runtime(), nullptr);
    // The knob still shows its starting value: the new volume was never passed on to it.
    EXPECT_EQ(knob->getValueDouble(), 1.0);
}

TEST_F(BinderTest, DeletingTheWidgetDuringADragEndsTheGesture) {
    auto* knob = bound<ParamKnob>(ostrel::kVolume);
    send(knob, kEventMouseDown);
    ASSERT_EQ(edits(), Words{"b"});
    // No release can arrive any more, so the deletion itself has to send the end; otherwise the
    // host would keep the gesture open.
    delete knob;
    EXPECT_EQ(edits(), Words{"e"});
    EXPECT_EQ(runtime.openGestures(), 0);
    ASSERT_EQ(binder.slots().size(), 1u);
    EXPECT_EQ(binder.slots()[0]->widget, nullptr) << "the slot stays, inert";
    runtime.setParameterFromHost(ostrel::kVolume, 0.2f);
    // There is nothing to compare here: the poll has a changed value for a slot whose widget is
    // null, and must pass over it.
    binder.poll(&editor);
}

TEST_F(BinderTest, KnobsTakeTheParametersRangeDefaultTextAndSteps) {
    auto* reg = bound<ParamKnob>(ostrel::kReg1);
    // A parameter's step count is the number of intervals, while a knob's is the number of
    // positions: 0 to 4 in 4 steps gives 5.
    EXPECT_EQ(reg->getStepCount(), 5) << "step count 4: five positions";
    EXPECT_EQ(reg->getRange().max, 4.0);
    EXPECT_EQ(reg->defaultValue, 2.0);
    EXPECT_TRUE(reg->resetsToDefault);
    char text[128];
    runtime.parameters().formatValue(ostrel::kReg1, 2.0f, text, sizeof text);
    // The knob shows its default of 2, so its text must equal the runtime's own formatting of 2.
    EXPECT_EQ(reg->readoutText().sv(), text);
    auto* own = place<ParamKnob>(view, {0, 0, 30, 30});
    // Set before the bind, which must then leave it as it is; only a knob without a count takes
    // one from the parameter.
    own->setStepCount(7);
    binder.bind(own, ostrel::kReg2);
    EXPECT_EQ(own->getStepCount(), 7) << "a knob's own step count stays";
    auto* volume = bound<ParamKnob>(ostrel::kVolume);
    // Zero stands for a continuous knob.
    EXPECT_EQ(volume->getStepCount(), 0);
    EXPECT_EQ(volume->getValueDouble(), 1.0) << "shows the current value";
}

// Copies the instrument's descriptor and gives one parameter 30 steps, leaving the real table
// untouched. Both the rows and the descriptor are static because the runtime gets a function
// returning a reference, and the descriptor points into the rows.
const qva::PluginDescriptor& thirtyStepDescriptor() {
    static qva::ParameterRow rows[ostrel::kParameterCount];
    static qva::PluginDescriptor d = [] {
        qva::PluginDescriptor x = ostrel::pluginDescriptor();
        std::copy(x.parameters, x.parameters + x.parameterCount, rows);
        rows[ostrel::kReg1].steps = 30;
        rows[ostrel::kReg1].maximum = 30;
        x.parameters = rows;
        return x;
    }();
    return d;
}

TEST_F(BinderTest, AKnobOnThirtyStepsStaysContinuous) {
    qva::PluginRuntime thirty;
    ASSERT_TRUE(thirty.initialize({&thirtyStepDescriptor, ostrel::pluginEntryPoints().createProcessor}));
    // Declared after its runtime, so it is destroyed first, while that runtime still exists.
    ParamBinder other;
    other.attachRuntime(&thirty);
    auto* knob = place<ParamKnob>(view, {0, 0, 30, 30});
    other.bind(knob, ostrel::kReg1);
    // Four steps gave a stepped knob, thirty do not; only the count is dropped, and the range
    // still follows the parameter.
    EXPECT_EQ(knob->getStepCount(), 0);
    EXPECT_EQ(knob->getRange().max, 30.0);
}

TEST_F(BinderTest, BindingNeedsARuntimeAWidgetAndAnIndexInTheList) {
    auto* knob = place<ParamKnob>(view, {0, 0, 30, 30});
    // The parameter count is the first index past the end. Each refused call must leave no slot
    // behind, not even an inert one.
    binder.bind(knob, ostrel::kParameterCount);
    binder.bind(nullptr, 0);
    ParamBinder unattached;
    unattached.bind(knob, 0);
    EXPECT_TRUE(binder.slots().empty());
    EXPECT_TRUE(unattached.slots().empty());
}

TEST_F(BinderTest, TheMenuOffersDefaultLearnAndForget) {
    // The third item exists only while a controller is assigned, and its text carries the number.
    runtime.assignController(ostrel::kVolume, 74);
    qva::EditorMenuItemRecord items[qva::kEditorMenuCapacity];
    ASSERT_EQ(binder.buildMenuItems(ostrel::kVolume, items), 3);
    const std::pair<const char*, uint32_t> want[] = {
        {"Set to Default", 0xFFFF0001}, {"Learn MIDI CC", 0xFFFF0002}, {"Forget MIDI CC 74", 0xFFFF0003}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(items[i].text, want[i].first);
        EXPECT_EQ(items[i].code, want[i].second);
        EXPECT_EQ(items[i].flags, 0u);
    }
    binder.handleMenuCommand(ostrel::kVolume, ParamBinder::kCommandLearn);
    // The items are a snapshot, so they have to be built again before the armed state shows in the
    // flags.
    binder.buildMenuItems(ostrel::kVolume, items);
    EXPECT_EQ(items[1].flags, qva::kEditorMenuChecked) << "checked while armed";
    binder.handleMenuCommand(ostrel::kVolume, ParamBinder::kCommandForget);
    EXPECT_EQ(runtime.controllerOf(ostrel::kVolume), -1);
    EXPECT_EQ(menuTexts(ostrel::kVolume), (std::vector<std::string>{"Set to Default", "Learn MIDI CC"}));
    // An index outside the list gives an empty menu.
    EXPECT_EQ(binder.buildMenuItems(ostrel::kParameterCount, items), 0);
}

// Where the host opened no MIDI input, the learn item says that learning
// cannot complete, armed or not; it still arms, and says it again checked.
TEST_F(BinderTest, WithoutAMidiInputTheLearnItemSaysItCannotComplete) {
    runtime.setMidiInputOpen(false);
    EXPECT_EQ(menuTexts(ostrel::kVolume),
              (std::vector<std::string>{"Set to Default", ParamBinder::kLearnWithoutInput}));
    binder.handleMenuCommand(ostrel::kVolume, ParamBinder::kCommandLearn);
    qva::EditorMenuItemRecord items[qva::kEditorMenuCapacity];
    ASSERT_EQ(binder.buildMenuItems(ostrel::kVolume, items), 2);
    EXPECT_STREQ(items[1].text, ParamBinder::kLearnWithoutInput);
    EXPECT_EQ(items[1].flags, qva::kEditorMenuChecked);
    // Learning is still armed here. The text is chosen on each build from whether an input is
    // open, so it changes back without a new command.
    runtime.setMidiInputOpen(true);
    EXPECT_EQ(menuTexts(ostrel::kVolume), (std::vector<std::string>{"Set to Default", "Learn MIDI CC"}));
}

TEST_F(BinderTest, LearnTogglesAndMovesBetweenParameters) {
    // One target serves the whole runtime, with -1 for none. The same parameter again disarms it,
    // while another parameter takes it over in one step without a disarm between.
    binder.handleMenuCommand(ostrel::kVolume, ParamBinder::kCommandLearn);
    EXPECT_EQ(runtime.midiLearnTarget(), int32_t(ostrel::kVolume));
    binder.handleMenuCommand(ostrel::kVolume, ParamBinder::kCommandLearn);
    EXPECT_EQ(runtime.midiLearnTarget(), -1);
    binder.handleMenuCommand(ostrel::kVolume, ParamBinder::kCommandLearn);
    binder.handleMenuCommand(ostrel::kLfoRate, ParamBinder::kCommandLearn);
    EXPECT_EQ(runtime.midiLearnTarget(), int32_t(ostrel::kLfoRate));
}

TEST_F(BinderTest, SetToDefaultIsAGestureAndOwnCodesGoToTheEditor) {
    runtime.setParameter(ostrel::kVolume, 0.1f);
    edits();
    // The volume's default is 1, and the host sees the command as a complete gesture like any
    // other change outside a drag.
    binder.handleMenuCommand(ostrel::kVolume, ParamBinder::kCommandSetDefault);
    EXPECT_EQ(edits(), (Words{"b", "s1", "e"}));
    binder.handleMenuCommand(ostrel::kVolume, 101);
    // This code lies in the binder's own range but names no command, so it is dropped and not
    // passed to the editor.
    binder.handleMenuCommand(ostrel::kVolume, 0xFFFF0009);
    // The index is checked first: a code of the editor's own does not get through for a parameter
    // outside the list.
    binder.handleMenuCommand(ostrel::kParameterCount, 101);
    ASSERT_EQ(editor.commands.size(), 1u);
    EXPECT_EQ(editor.commands[0], std::make_pair(uint32_t(ostrel::kVolume), 101u));
}

TEST_F(BinderTest, AnEditorsOwnItemsComeFirstBeforeASeparator) {
    editor.ownItems = 2;
    EXPECT_EQ(menuTexts(ostrel::kVolume),
              (std::vector<std::string>{"Own 0", "Own 1", "|", "Set to Default", "Learn MIDI CC"}));
    EXPECT_EQ(editor.limitAsked, 28);
    // The separator only divides two groups. Without standard items it goes away too, and with no
    // items of the editor's either the menu is empty.
    binder.setStandardItems(false);
    EXPECT_EQ(menuTexts(ostrel::kVolume), (std::vector<std::string>{"Own 0", "Own 1"}));
    editor.ownItems = 0;
    EXPECT_TRUE(menuTexts(ostrel::kVolume).empty());
}

TEST_F(BinderTest, ARightClickOpensTheOwnMenuAtTheRootsPoint) {
    auto* knob = bound<ParamKnob>(ostrel::kVolume);
    QVWidget* part = place<QVWidget>(knob, {5, 5, 10, 10});
    // From here on the binder answers context menu events below the view, and menu points are
    // given in the view's coordinates.
    binder.setRoot(view);
    // The part is not bound itself; the binder has to climb to the knob to find the parameter.
    send(part, kEventContextMenu, 3, 4);
    ASSERT_EQ(MenuLog::opened.size(), 1u);
    const MenuOpenRequest& r = MenuLog::opened[0];
    EXPECT_EQ(r.target, view);
    EXPECT_EQ(r.menuId, QVID("qva-param-menu"));
    // The request points at the binder's own item source and holds no copy of it, so the binder
    // must live as long as the open menu.
    EXPECT_EQ(r.items, &binder.menuItems());
    EXPECT_TRUE(r.atPoint);
    EXPECT_EQ(r.point, (WidgetPoint{108, 59})) << "knob 100,50 + part 5,5 + 3,4 in the view";
    EXPECT_EQ(binder.menuItems().childCount(binder.menuItems().rootIndex()), 2);
    EXPECT_EQ(binder.menuParameter(), uint32_t(ostrel::kVolume));
    binder.handleMenuCommand(ostrel::kVolume, ParamBinder::kCommandLearn);
    // The menu has to be opened again, because opening is what fills the item source with the
    // current state.
    send(part, kEventContextMenu, 3, 4);
    MenuItemSource& items = binder.menuItems();
    const uint32_t learn = items.getItemFlags(items.childAt(1, items.rootIndex()));
    EXPECT_EQ(learn & (kItemChecked | kItemCheckBox), kItemChecked | kItemCheckBox)
        << "armed: checked with its mark";
    EXPECT_EQ(items.getItemFlags(items.childAt(0, items.rootIndex())) & kItemChecked, 0u);
    MenuLog::opened.clear();

    QVWidget* unbound = place<QVWidget>(view, {300, 300, 10, 10});
    // The search upwards finds no bound widget as far as the view, so nothing may open.
    send(unbound, kEventContextMenu);
    EXPECT_TRUE(MenuLog::opened.empty()) << "no bound widget above: no menu";
}

TEST_F(BinderTest, TheMenusClickActsOnTheMenuParameter) {
    bound<ParamKnob>(ostrel::kVolume);
    binder.setRoot(view);
    // Away from the default of 1, so that the command has a visible effect.
    runtime.setParameter(ostrel::kVolume, 0.2f);
    send(binder.slots()[0]->widget, kEventContextMenu);
    ASSERT_EQ(MenuLog::opened.size(), 1u);
    // A plain widget with the menu's id takes the part of the real menu, since the logged opener
    // creates none. The click carries only the command in refId; the parameter is the one
    // remembered from the right click.
    QVWidget* menu = place<QVWidget>(view, {0, 0, 10, 10});
    menu->id = QVID("qva-param-menu");
    WidgetEvent click(kEventClick);
    click.refId = ParamBinder::kCommandSetDefault;
    QVWidget::invokeEvent(menu, click);
    EXPECT_EQ(runtime.parameters().plain(ostrel::kVolume), 1.0f);
}

TEST_F(BinderTest, WithHostMenusARightClickPublishesARequestInTreeUnits) {
    // With this set, a right click must leave a request for the host and open no menu of its own.
    runtime.setHostContextMenu(true);
    runtime.assignController(ostrel::kVolume, 74);
    root()->setScale(2.0f, true);
    auto* knob = bound<ParamKnob>(ostrel::kVolume);
    binder.setRoot(view);
    send(knob, kEventContextMenu, 11, 6);
    EXPECT_TRUE(MenuLog::opened.empty());
    qva::ContextMenuRequest record;
    // Taking the request removes it from the mailbox, so it is read once into a record and then
    // unpacked.
    ASSERT_TRUE(runtime.takeMenuRequestForHost(record));
    const qva::EditorMenuRequest request = qva::unpackMenuRequest(record);
    EXPECT_EQ(request.parameter, uint32_t(ostrel::kVolume));
    const WidgetPoint inTree = knob->convertToRoot({11, 6});
    // The root works in scaled pixels, and the request is divided by the scale of 2 as a float: a
    // root x of 131 would become 65.5.
    EXPECT_EQ(request.x, float(inTree.x) / 2.0f);
    EXPECT_EQ(request.y, float(inTree.y) / 2.0f);
    ASSERT_EQ(request.count, 3u);
    EXPECT_STREQ(request.items[2].text, "Forget MIDI CC 74");
}

TEST_F(BinderTest, ARequestHandedBackOpensTheOwnMenuAndCommandsActOnce) {
    root()->setScale(2.0f, true);
    binder.setRoot(view);
    qva::EditorMenuRequest back;
    back.parameter = ostrel::kLfoRate;
    // Given in unscaled units, as in a published request. At scale 2 they are rounded to whole
    // pixels: 120.4 + 0.5 is cut to 120, and 55.2 + 0.5 to 55.
    back.x = 60.2f;
    back.y = 27.6f;
    back.count = 2;
    std::strcpy(back.items[0].text, "Set to Default");
    back.items[0].code = ParamBinder::kCommandSetDefault;
    back.items[1].flags = qva::kEditorMenuSeparator;
    qva::ContextMenuRequest record;
    qva::packMenuRequest(back, record);
    runtime.publishMenuRequestForEditor(record);
    // The poll empties the mailbox and opens the menu at the request's point, converted from the
    // root to the view.
    binder.poll(&editor);
    ASSERT_EQ(MenuLog::opened.size(), 1u);
    const WidgetPoint inTree{int32_t(2 * 60.2f + 0.5f), int32_t(2 * 27.6f + 0.5f)};
    EXPECT_EQ(MenuLog::opened[0].point, view->convertFromRoot(inTree));
    // The parameter comes from the request, as there was no right click to take it from.
    EXPECT_EQ(binder.menuParameter(), uint32_t(ostrel::kLfoRate));
    MenuItemSource& items = binder.menuItems();
    ASSERT_EQ(items.childCount(items.rootIndex()), 2);
    EXPECT_TRUE(items.getItemFlags(items.childAt(1, items.rootIndex())) & kItemSeparator);
    // An item's id is its command code, which is how a later click can name the command.
    EXPECT_EQ(items.getItemId(items.childAt(0, items.rootIndex())), QVID(ParamBinder::kCommandSetDefault));
    binder.poll(&editor);
    EXPECT_EQ(MenuLog::opened.size(), 1u) << "taken once";

    // Setting 0.3 again after the first poll shows that the command was used up: a command left in
    // its mailbox would bring the value back to 1.
    runtime.setParameter(ostrel::kVolume, 0.3f);
    runtime.postMenuCommand(ostrel::kVolume, int32_t(ParamBinder::kCommandSetDefault));
    binder.poll(&editor);
    EXPECT_EQ(runtime.parameters().plain(ostrel::kVolume), 1.0f);
    runtime.setParameter(ostrel::kVolume, 0.3f);
    binder.poll(&editor);
    EXPECT_EQ(runtime.parameters().plain(ostrel::kVolume), 0.3f) << "a command acts once";
    // A posted index past the end must be ignored; the poll only has to come through.
    runtime.postMenuCommand(int32_t(ostrel::kParameterCount), int32_t(ParamBinder::kCommandSetDefault));
    binder.poll(&editor);
}

TEST_F(BinderTest, DeletingTheViewThenDetachingTouchesNothingGone) {
    auto* knob = bound<ParamKnob>(ostrel::kVolume);
    binder.setRoot(view);
    send(knob, kEventMouseDown);
    // The view takes the knob with it in the middle of a drag, so the binder must lose its root,
    // clear the slot's widget and end the gesture during this one delete.
    delete view;
    view = nullptr;
    EXPECT_EQ(binder.root(), nullptr);
    // Clearing a root that is already gone must be harmless, and so must the detach, which finds
    // only slots without widgets.
    binder.setRoot(nullptr);
    binder.detach();
    EXPECT_EQ(edits(), (Words{"b", "e"})) << "the deletion ended the gesture, the detach nothing more";
    EXPECT_EQ(binder.runtime(), nullptr);
    EXPECT_TRUE(binder.slots().empty());
}

TEST_F(BinderTest, DetachEndsOpenGesturesAndLeavesTheWidgetsAlone) {
    auto* knob = bound<ParamKnob>(ostrel::kVolume);
    binder.setRoot(view);
    send(knob, kEventMouseDown);
    // Here the widget lives on, so the end has to come from the detach itself.
    binder.detach();
    EXPECT_EQ(edits(), (Words{"b", "e"}));
    // The knob still takes a value, but the binder no longer listens: no edit and no menu may
    // result.
    knob->setValueDouble(0.1);
    send(knob, kEventContextMenu);
    EXPECT_EQ(edits(), Words{});
    EXPECT_TRUE(MenuLog::opened.empty());
}

TEST_F(BinderTest, ParameterWidgetsBelowAWidgetAreBoundByTheirIds) {
    // Makes the parameter keys resolvable while it lives, so it has to come before the lookups
    // below.
    ParamEnumScope scope(ostrel::pluginDescriptor().parameters, ostrel::kParameterCount);
    auto idOf = [](const char* key) {
        return paramEnumInfo().valueOfName(jx::StringView(key), kNoParameter);
    };
    auto* top = place<ParamKnob>(view, {0, 0, 10, 10});
    top->parameterId = idOf("volume");
    // The check box sits under an unbound widget inside a bound one, so the walk has to go on
    // below both kinds.
    auto* inner = place<QVWidget>(top, {0, 0, 5, 5});
    auto* box = place<ParamCheckBox>(inner, {0, 0, 5, 5});
    box->parameterId = idOf("power");
    auto* combo = place<ParamComboBox>(view, {0, 0, 5, 5});
    combo->parameterId = idOf("oversample");
    // A knob without a parameter and a widget with no parameter id at all: the walk passes over
    // both, which leaves three slots.
    place<ParamKnob>(view, {0, 0, 5, 5});
    place<QVSlider>(view, {0, 0, 5, 5});
    bindParameterWidgets(view, {&runtime, &binder, nullptr});
    ASSERT_EQ(binder.slots().size(), 3u);
    EXPECT_EQ(binder.slots()[0]->index, uint32_t(ostrel::kVolume));
    EXPECT_EQ(binder.slots()[1]->index, uint32_t(ostrel::kPower));
    EXPECT_EQ(binder.slots()[2]->widget, combo);
    EXPECT_EQ(combo->boundIndex(), uint32_t(ostrel::kOversample));
    // The box is already bound and has no children; starting at it must not bind it a second time.
    bindParameterWidgets(box, {&runtime, &binder, nullptr});
    EXPECT_EQ(binder.slots().size(), 3u) << "the widget itself is not looked at";
}

// The loader has to know the widget classes by name and the keys by the scope before it reads the
// text, so the registrations and the scope come first.
TEST_F(BinderTest, WidgetsFromResourceTextAreBoundByTheirKeys) {
    registerAudioKitWidgets(processWidgetFactories());
    registerParamWidgetClasses(processWidgetFactories());
    ParamEnumScope scope(ostrel::pluginDescriptor().parameters, ostrel::kParameterCount);
    ASSERT_TRUE(widgetsReader().loadResourceText(view, "ParamKnob\n\tparam lfo-rate\n"
                                                       "ParamCheckBox\n\tparam decay-switch\n"
                                                       "ParamComboBox\n\tparam none\n"));
    // The combo box names "none", resolves to no parameter and gets no slot, so two of the three
    // widgets are bound, in the order of the text.
    bindParameterWidgets(view, {&runtime, &binder, nullptr});
    ASSERT_EQ(binder.slots().size(), 2u);
    EXPECT_EQ(binder.slots()[0]->index, uint32_t(ostrel::kLfoRate));
    EXPECT_EQ(binder.slots()[1]->index, uint32_t(ostrel::kDecaySwitch));
    QVWidget* box = binder.slots()[1]->widget;
    EXPECT_EQ(box->getValueDouble(), 1.0) << "shows the switch's current value";
    // The loaded widget must also be connected: a change from it reaches the host as a whole
    // gesture.
    box->setValueDouble(0.0);
    EXPECT_EQ(edits(), (Words{"b", "s0", "e"}));
}

// The hook gets back the context pointer it was set with, here the test's counter.
void countIdle(void* context, qva::Editor*) {
    ++*static_cast<int*>(context);
}

TEST_F(BinderTest, IdleRefreshesTheEditorWithTheRuntimesKeysCurrent) {
    // An editor opened by an earlier test registered its list for the process.
    registerParamKeyList(nullptr, 0);
    int hooks = 0;
    binder.setIdleHook(&countIdle, &hooks);
    binder.onIdle(&editor);
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(editor.refreshes, 1);
    // The pointers are compared, so asking again for the same table has to return the very same
    // list.
    EXPECT_EQ(editor.listAtRefresh, paramKeyListFor(ostrel::pluginDescriptor().parameters, 43));
    // The binder makes the runtime's list current around the refresh and puts the earlier one back
    // afterwards.
    EXPECT_NE(currentParamKeyList(), editor.listAtRefresh) << "only for the refresh";
    binder.detach();
    // The hook and the refresh do not depend on a runtime: both run a second time after the
    // detach.
    binder.onIdle(&editor);
    EXPECT_EQ(editor.refreshes, 2) << "without a runtime the refresh still runs";
    EXPECT_EQ(hooks, 2);
}

} // namespace
} // namespace qv::test
