// The audio settings window: its layout text, the meters' scale, the rate
// list, a device that fails to open, the "Midi" tab's status lines, the class-name
// chains, and opening and closing it by the shortcut and by the button.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/drivers/alsa_seq_driver.h"
#include "audio/drivers/null_audio_driver.h"
#include "audio/instrument/ostrel_dsp.h"
#include "instrument_ui/plugin_app.h"
#include "platform/input_translation.h"
#include "platform/x11/x11_keys.h"
#include "standalone/audio_settings_window.h"
#include "standalone/device_pickers.h"
#include "standalone/tests/ring_driver.h"
#include "standalone/tests/settings_fixture.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/text/label.h"
#include "ui/widgets/tab_container.h"

namespace ostrel::test {
namespace {

// Drives the settings window inside a running standalone host and compares what the panel shows
// with what the audio host holds. The fixture opens the stream on a known microphone and rate, and
// openWindow brings the window up and runs a frame. A test then changes either the host or a combo
// box and reads the other side. The scripted driver records the parameters of its last opening, so
// a pick can be followed from the row down to the device. The layout text, the meter scale and the
// MIDI status are tested without that fixture.
std::vector<std::string> chainOf(const jx::TypedObject& o) {
    // The chain holds one name more than the type depth, because the root class has depth 0. The
    // depth must therefore stay below 16 for the names to fit; the longest chain expected here has
    // seven.
    const char* names[16] = {};
    o.getTypeNameChain(names);
    return std::vector<std::string>(names, names + o.getTypeDepth() + 1);
}

// Reads the rows themselves, in list order and only those directly under the root. The box's own
// text is not looked at, since it can show something that is in no row, such as "22050 Hz" below.
std::vector<std::string> rowTexts(qv::QVComboBox& combo) {
    std::vector<std::string> out;
    const qv::ItemIndex root = combo.items.rootIndex();
    for (int32_t i = 0; i < combo.items.childCount(root); ++i)
        out.emplace_back(combo.items.getItemString(combo.items.childAt(i, root), 0).sv());
    return out;
}

TEST(AudioSettingsLayout, TheEmbeddedTextIsTheFixedTreeWithItsEightIds) {
    const std::string text(kAudioSettingsLayoutText, kAudioSettingsLayoutSize);
    // The exact size makes any edit of the embedded text fail here, even one that leaves the ids
    // alone, so this number changes together with the layout.
    EXPECT_EQ(text.size(), 2055u);
    EXPECT_EQ(text.front(), '\n');
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    // The text begins with a newline, so the first real line starts at offset 1; "WindowInfo" and
    // its newline are 11 characters.
    EXPECT_EQ(text.substr(1, 11), "WindowInfo\n");
    // The tab before and the newline after each id make the match exact, so a longer id that
    // merely contains one of these does not pass.
    for (const char* id : {"api_select", "out_device_select", "in_device_select", "samle_rate_select",
                           "vuin_left", "vuin_right", "vuout_left", "vuout_right"})
        EXPECT_NE(text.find(std::string("\tid ") + id + "\n"), std::string::npos) << id;
    // The layout spells this id samle_rate_select, and the lookup in the panel depends on the same
    // spelling, so the other form must not appear.
    EXPECT_EQ(text.find("sample_rate_select"), std::string::npos);
    EXPECT_EQ(text.find("    "), std::string::npos); // indented by tabs only
}

TEST(AudioSettingsMeters, PositionsAreLinearBelowMinus24DecibelsAndInDecibelsAbove) {
    // The level at -24 dB, about 0.063, where the two parts of the scale meet at position 0.2.
    // Above it the position is 1 + dB / 30, so -12 dB gives 0.6; below it the position is
    // proportional to the level, so half of t gives 0.1. Levels over 1 stay at 1 and negative ones
    // at 0.
    const double t = std::pow(10.0, -1.2);
    const struct {
        double level, position;
    } cases[] = {{1.0, 1.0},
                 {t, 0.2},
                 {0.5 * t, 0.1},
                 {2.0, 1.0},
                 {0.0, 0.0},
                 {-0.5, 0.0},
                 {std::pow(10.0, -0.6), 0.6}}; // -12 dB is halfway up the decibel part
    for (const auto& c : cases) EXPECT_NEAR(meterPosition(c.level), c.position, 1e-12) << c.level;
}

// Runs the application on two outputs and one microphone, with the output following the system
// default and the input set to device 3.
class SettingsWindow : public StandaloneApp {
protected:
    // Only the speakers are marked as a default, so there is no default input and the input list
    // gets no "System Default" row. The speakers' 96000 is missing from the microphone's rates,
    // which leaves 44100 and 48000 as the rates both can run.
    std::vector<qva::AudioDeviceInfo> devices() override {
        qva::AudioDeviceInfo out = device(1, "Speakers", 2, 0, {44100, 48000, 96000}, 44100);
        out.isDefaultOutput = true;
        qva::AudioDeviceInfo in = device(3, "Microphone", 0, 2, {44100, 48000}, 48000);
        return {out, device(2, "Headphones", 2, 0), in};
    }
    void SetUp() override {
        StandaloneApp::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code below would go on with an application that did not start.
        if (HasFatalFailure()) return;
        qva::AudioStreamParameters p = audio().streamParameters();
        // False selects the input side. The output choice is not touched and keeps following the
        // default, which the tests see as the value -2.
        p.setDeviceChoice(false, 3);
        p.sampleRate = 48000;
        ASSERT_TRUE(audio().setStreamParameters(p));
    }
    // The host call is a toggle, so this opens a window only while none is open; a second call
    // would start closing it. The result is null when there is no window of the expected class,
    // hence the check at the start of each test.
    QVAudioDeviceSettingsWindow* openWindow() {
        host->toggleAudioSettingsWindow();
        frame();
        return jx::typedObjectCast<QVAudioDeviceSettingsWindow>(host->settingsWindow());
    }
    int32_t commaKey() const { return qv::platform::mapPlatformKey(qv::platform::x11::kKeyComma); }
};

TEST_F(SettingsWindow, ThePanelFindsItsControlsAndShowsTheHostsDriverDevicesAndRate) {
    QVAudioDeviceSettingsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    QVAudioDeviceSettingsPanel& panel = w->panel();
    EXPECT_TRUE(panel.layoutLoaded());
    ASSERT_TRUE(panel.driverSelect && panel.outputSelect && panel.inputSelect && panel.rateSelect);
    ASSERT_TRUE(panel.inputLeftMeter && panel.inputRightMeter && panel.outputLeftMeter &&
                panel.outputRightMeter);
    EXPECT_EQ(rowTexts(*panel.driverSelect), std::vector<std::string>{"ALSA"});
    // The data of a driver row is the driver's type id and not its position: the only row, at
    // index 0, carries 2.
    EXPECT_EQ(panel.driverSelect->getSelectedItemData().getInt(), 2);
    // The value is -2 for "follow the default", not 1, the id of the speakers that the default
    // currently leads to.
    EXPECT_EQ(panel.outputSelect->getSelectedItemData().getInt(), -2);
    EXPECT_EQ(panel.inputSelect->getSelectedItemData().getInt(), 3);
    // The rates both devices list; the input's preferred rate is marked.
    EXPECT_EQ(rowTexts(*panel.rateSelect), (std::vector<std::string>{"44100 Hz", "48000 Hz (preferred)"}));
    EXPECT_EQ(panel.rateSelect->getSelectedItemData().getInt(), 48000);
    // A chain runs from the root class down to the object's own, so adding or removing a base
    // class anywhere between them changes the expected list.
    EXPECT_EQ(chainOf(*w), (std::vector<std::string>{"TypedObject", "QVWidget", "QVResourceWidget",
                                                     "QVBaseActivatingWidget", "QVBaseWindow", "QVWindow",
                                                     "QVAudioDeviceSettingsWindow"}));
    EXPECT_EQ(chainOf(panel), (std::vector<std::string>{"TypedObject", "QVWidget", "QVResourceWidget",
                                                        "QVBaseActivatingWidget", "QVWindowPanel",
                                                        "QVAudioDeviceSettingsPanel"}));
}

// The window takes its preferred size where it stands, and the panel fills
// what the title bar leaves.
TEST_F(SettingsWindow, TheWindowHasItsPreferredSizeAndThePanelLiesBelowTheTitleBar) {
    QVAudioDeviceSettingsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    frame();
    const jx::Rect r = w->getRect();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r, w->getSizedRect(0));
    EXPECT_EQ(std::string(w->getText().sv()), "Audio Settings"); // from the layout's window information
    ASSERT_GT(w->getTitleBarSize(), 0);
    EXPECT_EQ(w->panel().getRect(), w->getContentRect());
    EXPECT_GE(w->panel().getRect().y, w->titleContainer.getRect().y + w->titleContainer.getRect().height);
    // A larger window: the panel follows once.
    w->setRect({r.x, r.y, r.width + 100, r.height + 40});
    // The panel has taken its new place only once a frame has run, so the rectangles are compared
    // after it.
    frame();
    EXPECT_EQ(w->panel().getRect(), w->getContentRect());
}

TEST_F(SettingsWindow, OnTheNullDriverTheDriverListShowsNull) {
    // A second host with its own driver, separate from the fixture's. It is declared before the
    // panel so that it is destroyed after it.
    qva::AudioHost null;
    null.initialize(qva::kOpenDefaultOutput, std::make_unique<qva::NullAudioDriver>());
    QVAudioDeviceSettingsPanel panel(null);
    ASSERT_NE(panel.driverSelect, nullptr);
    EXPECT_EQ(rowTexts(*panel.driverSelect), std::vector<std::string>{"Null"});
    EXPECT_EQ(panel.driverSelect->getSelectedItemData().getInt(), int32_t(qva::kNullDriverTypeId));
    // With no input device to list, "None" is the only row left.
    EXPECT_EQ(rowTexts(*panel.inputSelect), std::vector<std::string>{"None"});
}

TEST_F(SettingsWindow, ARateTheDevicesDoNotListIsShownAsTextWithNoRowSelected) {
    QVAudioDeviceSettingsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    qva::AudioStreamParameters p = audio().streamParameters();
    // 22050 is in neither the speakers' nor the microphone's list, yet the driver accepts it, so
    // the host holds a rate for which the panel has no row.
    p.sampleRate = 22050;
    ASSERT_TRUE(audio().setStreamParameters(p));
    frame(); // the stream's new generation makes the panel re-read the host
    qv::QVComboBox& rates = *w->panel().rateSelect;
    // No row may be selected, because a selected row would claim a rate the stream is not running
    // at. The real rate appears as the box's text only, and the list keeps its two rows.
    EXPECT_EQ(rates.getSelectedRow(), -1);
    EXPECT_EQ(std::string(rates.getText().sv()), "22050 Hz");
    EXPECT_EQ(rates.getItemCount(), 2);
}

TEST_F(SettingsWindow, PickingARateOrADeviceReopensTheStream) {
    QVAudioDeviceSettingsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    QVAudioDeviceSettingsPanel& panel = w->panel();
    jx::Variant v;
    v.setInt(44100);
    // Rows are picked by their data, here the rate in Hz. The panel reopens the stream within this
    // call, so the driver can be checked at once, without running a frame.
    ASSERT_TRUE(panel.rateSelect->selectItem(v, false));
    EXPECT_EQ(driver->last.sampleRate, 44100u);
    EXPECT_EQ(panel.rateSelect->getSelectedItemData().getInt(), 44100);
    v.setInt(2);
    ASSERT_TRUE(panel.outputSelect->selectItem(v, false));
    EXPECT_EQ(driver->last.outputDevice, 2u);
    // Choosing a device by its id ends the following of the default, which was on until this pick.
    EXPECT_EQ(audio().streamParameters().outputFollowsDefault, 0);
    // Headphones list every standard rate; the input still decides the common ones.
    EXPECT_EQ(panel.outputSelect->getSelectedItemData().getInt(), 2);
}

TEST_F(SettingsWindow, ADeviceThatFailsToOpenMakesThePanelShowWhatTheHostHolds) {
    QVAudioDeviceSettingsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    QVAudioDeviceSettingsPanel& panel = w->panel();
    // From here on the driver refuses to open device 3, the microphone that the fixture has
    // already opened.
    driver->failing = {3};
    jx::Variant none;
    none.setInt(0);
    // The stream already uses the microphone, so the input is closed first; picking device 3
    // afterwards is then a real change that has to open it again.
    ASSERT_TRUE(panel.inputSelect->selectItem(none, false)); // closes the input: opens fine
    EXPECT_EQ(audio().streamParameters().inputDevice, 0u);
    jx::Variant mic;
    mic.setInt(3);
    // The pick returns true although the opening fails: the result tells that the row was
    // selected, not that the stream runs.
    ASSERT_TRUE(panel.inputSelect->selectItem(mic, false)); // fails
    EXPECT_FALSE(audio().running());
    // The panel is compared with whatever the host holds after the failure, not with fixed ids,
    // because the rule is that both agree.
    const qva::AudioStreamParameters held = audio().streamParameters();
    EXPECT_EQ(panel.inputSelect->getSelectedItemData().getInt(), held.deviceChoice(false));
    EXPECT_EQ(panel.outputSelect->getSelectedItemData().getInt(), held.deviceChoice(true));
    EXPECT_EQ(rowTexts(*panel.inputSelect), (std::vector<std::string>{"None", "Microphone"}));
}

// The Midi tab has no controls: only labels that tell, line by line, what
// the program does for MIDI (here off by --no-midi).
TEST_F(SettingsWindow, TheMidiTabHasNoControlsAndSaysWhatTheMidiInputIs) {
    QVAudioDeviceSettingsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    qv::QVWidget* found = nullptr;
    // Walks the panel's whole tree without stopping at a match, so with several tab containers the
    // last one would be used.
    for (qv::QVWidget* x = &w->panel(); x; x = qv::QVWidget::nextInTree(x, &w->panel(), 0))
        if (jx::typedObjectCast<qv::QVTabContainer>(x)) found = x;
    auto* tabs = jx::typedObjectCast<qv::QVTabContainer>(found);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->getTabCount(), 2);
    qv::QVWidget* midi = tabs->getPage(1);
    ASSERT_NE(midi, nullptr);
    // The page has a single child, a container that holds one label for each line of the status.
    ASSERT_EQ(midi->childCount(), 1);
    std::vector<std::string> lines;
    for (qv::QVWidget* c = midi->firstChild()->firstChild(); c; c = c->nextSibling()) {
        EXPECT_TRUE(jx::typedObjectCast<qv::QVLabel>(c)) << "a control in the Midi tab";
        EXPECT_EQ(c->childCount(), 0);
        lines.emplace_back(c->getText().sv());
    }
    EXPECT_EQ(lines, std::vector<std::string>{"MIDI is off: the program was started with --no-midi."});
    // The status id belongs to the first label itself, not to the container around it.
    EXPECT_EQ(w->panel().getWidget(QVID(kMidiStatusId)), midi->firstChild()->firstChild());
}

// The meters' row is captioned like the other rows.
TEST_F(SettingsWindow, TheMetersRowHasACaption) {
    QVAudioDeviceSettingsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    // The meter lies two levels below its row, and the caption is the row's first child. Another
    // container around the meters would break this path.
    qv::QVWidget* row = w->panel().inputLeftMeter->parent->parent;
    auto* caption = jx::typedObjectCast<qv::QVLabel>(row->firstChild());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(std::string(caption->getText().sv()), kLevelsLabel);
}

// What the Midi tab says for each way the MIDI input can be: off, without
// a sequencer (as the program's report line says), and open on a port.
TEST(MidiStatus, SaysWhyThereIsNoMidiInputOrWhichPortItIs) {
    // mkdtemp writes the final name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char folder[32] = "/tmp/kmo_midi_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Set before the first host is made, so that settings looked up under this variable come from
    // an empty folder and not from the user's own.
    setenv("XDG_CONFIG_HOME", folder, 1);
    StandaloneOptions options;
    options.noMidi = true;
    // The host is never started here: the text for this state follows from the options alone.
    EXPECT_EQ(StandaloneHost(pluginEntryPoints(), options).midiStatus(),
              "MIDI is off: the program was started with --no-midi.");
    options.noMidi = false;
    // Checked only on a machine without the sequencer; elsewhere this state cannot be produced and
    // the step is skipped.
    if (!qva::alsaSequencerPresent()) {
        EXPECT_EQ(StandaloneHost(pluginEntryPoints(), options).midiStatus(),
                  "No ALSA sequencer (/dev/snd/seq is absent):\nrunning without MIDI ports.");
    }
    options.nullAudio = true;
    StandaloneHost host(pluginEntryPoints(), options);
    qva::MidiRing* ring = nullptr;
    // The factory is set before the host starts, so the port comes from a RingDriver and the last
    // part needs no ALSA sequencer.
    host.setMidiDriverFactory([&ring] { return std::make_unique<RingDriver>(&ring); });
    std::FILE* quiet = std::tmpfile();
    if (quiet) host.setReport(quiet);
    qva::PluginApp app(&host);
    ASSERT_TRUE(host.start(app));
    host.startAudio();
    ASSERT_NE(host.midi(), nullptr);
    EXPECT_EQ(host.midiStatus(), "MIDI input: the ALSA sequencer port \"" + host.midi()->portName() +
                                     "\".\nConnect a keyboard to it, or name one with --midi-in.");
    // The host stops before the file it reports to is closed.
    host.stop(app);
    if (quiet) std::fclose(quiet);
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsWindow, TheMetersFollowTheHostsPeakLevels) {
    QVAudioDeviceSettingsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    // A block of half-scale input through the host's meters.
    std::vector<float> out(2 * 64, 0.0f), in(2 * 64, 0.5f);
    // Hands the host one block of 64 stereo frames directly, with every input sample at 0.5,
    // instead of waiting for the driver to deliver one.
    audio().processBlock(out.data(), in.data(), 64, 0.0, 0);
    ASSERT_GT(audio().inputPeak(0), 0.49f);
    // The panel copies the host's peaks to the meters during a frame.
    frame();
    EXPECT_NEAR(w->panel().inputLeftMeter->getValueDouble(), meterPosition(audio().inputPeak(0)), 1e-6);
    // 0.5 is about -6.02 dB, so the position is near 1 - 6.02 / 30 = 0.799. A peak of only 0.49
    // would give about 0.793, still within the tolerance.
    EXPECT_NEAR(w->panel().inputLeftMeter->getValueDouble(), meterPosition(0.5), 0.01); // -6 dB
    EXPECT_NEAR(w->panel().outputLeftMeter->getValueDouble(), meterPosition(audio().outputPeak(0)), 1e-6);
}

TEST_F(SettingsWindow, CtrlCommaOpensTheWindowAndASecondPressClosesItReachingNoWidget) {
    // What reaches the widgets: with nothing focused, keys go to the root.
    qv::QVWidget* content = viewport->root;
    std::vector<int32_t> keys;
    // The handler only records and returns false, so the keys go on as they would without it.
    content->addEventHandler(
        [&](qv::QVWidget*, const qv::WidgetEvent& e) {
            if (e.type == qv::kEventKeyDown) keys.push_back(e.key);
            return false;
        },
        this);
    key(commaKey(), qv::kModCtrl, true);
    key(commaKey(), qv::kModCtrl, false);
    qv::QVWidget* first = host->settingsWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(qv::QVWidget::isAncestorOf(viewport->root, first));
    key(commaKey(), qv::kModCtrl, true);
    key(commaKey(), qv::kModCtrl, false);
    // Closing takes effect over some frames, so the test polls until the host has let go of the
    // window.
    EXPECT_TRUE(frameUntil([&] { return host->settingsWindow() == nullptr; }));
    EXPECT_TRUE(keys.empty());
    // Without Ctrl the comma is an ordinary key and opens nothing.
    key(commaKey(), 0, true);
    key(commaKey(), 0, false);
    EXPECT_EQ(host->settingsWindow(), nullptr);
    // The one recorded press also proves that the handler does see keys, which gives the empty
    // list above its meaning.
    EXPECT_EQ(keys, std::vector<int32_t>{commaKey()});
    // The handler refers to the local key list, so it is removed before that list goes out of
    // scope.
    content->removeEventHandlers(this);
}

TEST_F(SettingsWindow, ClickingTheSettingsButtonTwiceClosesTheWindowTheFirstClickOpened) {
    qv::QVWidget* button = load("AudioSettingsButton\n");
    ASSERT_TRUE(jx::typedObjectCast<AudioSettingsButton>(button));
    EXPECT_EQ(std::string(button->getText().sv()), "Audio Settings");
    frame();
    qv::WidgetEvent click(qv::kEventClick);
    qv::QVWidget::invokeEvent(button, click);
    // The safe pointer turns null when the window is deleted, so the test can watch for its end
    // without touching a deleted widget.
    qv::WidgetSafePtrT<qv::QVWidget> opened(host->settingsWindow());
    ASSERT_TRUE(opened);
    frame();
    qv::WidgetEvent again(qv::kEventClick);
    qv::QVWidget::invokeEvent(button, again);
    EXPECT_TRUE(frameUntil([&] { return !opened; }));
    EXPECT_EQ(host->settingsWindow(), nullptr);
    // The next click opens a new window.
    qv::WidgetEvent third(qv::kEventClick);
    qv::QVWidget::invokeEvent(button, third);
    // The window exists as soon as the click returns; no frame is needed for the host to report
    // it.
    EXPECT_NE(host->settingsWindow(), nullptr);
}

} // namespace
} // namespace ostrel::test
