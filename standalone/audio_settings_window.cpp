/*
 * Fills the panel's combo boxes and meters from the audio host and sends the user's picks back to
 * it. A device or rate pick edits a copy of the host's stream parameters and hands it over; the
 * boxes are then reloaded from what the host reports. The shared flag updating_ marks changes the
 * panel makes itself, so that onEvent does not take them for picks. Layout passes double as the
 * clock: they refresh the panel when the host's generation differs from the one last shown, and
 * move the meters.
 */
#include "standalone/audio_settings_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "base/node_tree.h"
#include "standalone/device_pickers.h"
#include "ui/core/widget_event.h"
#include "ui/text/label.h"
#include "ui/widgets/tab_container.h"

namespace ostrel {

namespace {

// Holds the panel's own-change flag for a scope.
class Updating {
public:
    // The old value is saved before the flag is set, so scopes can nest: showCurrentSettings holds
    // one while fillSampleRates opens another, and the inner one puts back 1, not 0, when it ends.
    explicit Updating(uint8_t& flag) : flag_(flag), had_(flag) { flag_ = 1; }
    ~Updating() { flag_ = had_; }
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

private:
    uint8_t& flag_;
    uint8_t had_;
};

// The title the layout text's window information names. The panel takes
// the widgets; the window reads only this from it.
jx::ImmutableString layoutTitle() {
    std::unique_ptr<qv::QVNode> root(qv::QVNode::create(jx::StringView("")));
    const jx::StringView text(kAudioSettingsLayoutText, kAudioSettingsLayoutSize);
    if (!root || !root->readData(text, qv::QVNode::kReadStrict)) return {};
    return root->getString(jx::StringView("WindowInfo>title"));
}

} // namespace

double meterPosition(double level) {
    const double x = std::clamp(level, 0.0, 1.0);
    // t is about 0.0631, the level at which both branches give 0.2. Below it the curve is linear
    // because the logarithm has no finite value at 0. A level of 0.5 is about -6.02 dB, so its
    // position is (1 - 0.251) * 0.8 + 0.2, about 0.80.
    const double t = std::pow(10.0, -1.2); // -24 dB
    if (x < t) return (1.0 - (1.0 - x / t)) * 0.2;
    return (1.0 - 20.0 * std::log10(x) / -24.0) * 0.8 + 0.2;
}

QVAudioDeviceSettingsPanel::QVAudioDeviceSettingsPanel(qva::AudioHost& host, const std::string& midiStatus)
    : host_(host) {
    // The layout has to be loaded before the lookups below, which search the widgets it makes. A
    // pointer can stay null, so the code that uses one tests it first.
    layoutLoaded_ = loadResourceText(std::string_view(kAudioSettingsLayoutText, kAudioSettingsLayoutSize));
    auto combo = [this](const char* id) {
        return jx::typedObjectCast<qv::QVComboBox>(getWidget(QVID(id), qv::QVComboBox::staticTypeId()));
    };
    driverSelect = combo("api_select");
    outputSelect = combo("out_device_select");
    inputSelect = combo("in_device_select");
    rateSelect = combo("samle_rate_select");
    inputLeftMeter = getWidget(QVID("vuin_left"));
    inputRightMeter = getWidget(QVID("vuin_right"));
    outputLeftMeter = getWidget(QVID("vuout_left"));
    outputRightMeter = getWidget(QVID("vuout_right"));
    labelTheMeters();
    showMidiStatus(midiStatus);
    // The driver list is filled just here; refresh only selects a row in it, by the type id stored
    // as each item's value.
    if (driverSelect) {
        const std::vector<qva::AudioDriverType> types = host_.driverTypes();
        Updating updating(updating_);
        clearComboItems(*driverSelect);
        for (const qva::AudioDriverType& t : types) {
            auto* item = new qv::StringItem(jx::ImmutableString(t.name.c_str()));
            item->value.setInt(int32_t(t.typeId));
            driverSelect->items.appendItem(driverSelect->items.rootIndex(), item, false);
        }
    }
    refresh();
}

// The meters' row holds an empty label in front of the four meters.
void QVAudioDeviceSettingsPanel::labelTheMeters() {
    // Climbs from a meter to the box around all four and on to the list row, whose first child is
    // the label. This relies on the nesting in the layout text, so a change there needs one here.
    qv::QVWidget* meters = inputLeftMeter ? inputLeftMeter->parent : nullptr;
    qv::QVWidget* row = meters ? meters->parent : nullptr;
    if (auto* label = row ? jx::typedObjectCast<qv::QVLabel>(row->firstChild()) : nullptr)
        label->setText(jx::ImmutableString(kLevelsLabel));
}

// One label per line in the Midi tab's padded box, so that the tab tells
// why it offers nothing when there is no MIDI input.
void QVAudioDeviceSettingsPanel::showMidiStatus(const std::string& status) {
    qv::QVTabContainer* tabs = nullptr;
    for (qv::QVWidget* x = this; x && !tabs; x = qv::QVWidget::nextInTree(x, this, 0))
        tabs = jx::typedObjectCast<qv::QVTabContainer>(x);
    // Page 1 is the second tab, Midi, and its first child is the padded box.
    qv::QVWidget* page = tabs ? tabs->getPage(1) : nullptr;
    qv::QVWidget* box = page ? page->firstChild() : nullptr;
    if (!box || status.empty()) return;
    size_t begin = 0;
    // For "a\nb", begin goes 0, 2, 4: the labels "a" and "b" get the ids midi_status and
    // midi_status_2, then 4 is past the size of 3. A line break at the very end adds one empty
    // label.
    for (int line = 1; begin <= status.size(); ++line) {
        const size_t end = std::min(status.find('\n', begin), status.size());
        auto* label = new qv::QVLabel;
        const std::string id = line == 1 ? kMidiStatusId : kMidiStatusId + ("_" + std::to_string(line));
        label->setId(QVID(std::string_view(id)));
        // The lines fill the tab's width and start at its left edge.
        label->setGravity(qv::QVWidget::kGravityLeft | qv::QVWidget::kGravityRight);
        label->setTextAlign(1); // left
        label->setText(jx::ImmutableString(status.substr(begin, end - begin).c_str()));
        box->addChild(label, 0, nullptr, 0);
        begin = end + 1;
    }
}

void QVAudioDeviceSettingsPanel::refresh() {
    const qva::AudioDriverType driver = host_.currentDriver();
    {
        Updating updating(updating_);
        // Noted before the lists are read: should the host's generation move on meanwhile, the
        // next layout pass sees the difference and refreshes again.
        deviceGeneration_ = int32_t(host_.generation());
        if (driverSelect) driverSelect->selectItem(intVariant(int32_t(driver.typeId)), false);
        if (outputSelect) {
            clearComboItems(*outputSelect);
            fillOutputDeviceList(host_, outputSelect->items);
        }
        if (inputSelect) {
            clearComboItems(*inputSelect);
            fillInputDeviceList(host_, inputSelect->items);
        }
    }
    showCurrentSettings();
}

void QVAudioDeviceSettingsPanel::showCurrentSettings() {
    Updating updating(updating_);
    const qva::AudioStreamParameters p = host_.streamParameters();
    if (inputSelect) inputSelect->selectItem(intVariant(p.deviceChoice(false)), false);
    if (outputSelect) outputSelect->selectItem(intVariant(p.deviceChoice(true)), false);
    fillSampleRates(p);
}

void QVAudioDeviceSettingsPanel::fillSampleRates(const qva::AudioStreamParameters& p) {
    if (!rateSelect) return;
    Updating updating(updating_);
    const std::vector<uint32_t> rates = host_.supportedRates();
    qva::AudioDeviceInfo device;
    uint32_t preferred = 0;
    // The input device is asked first; the output device counts only when the input gives none.
    // With neither, preferred stays 0 and marks no real rate.
    if (host_.deviceById(p.inputDevice, device) || host_.deviceById(p.outputDevice, device))
        preferred = device.defaultRate;
    clearComboItems(*rateSelect);
    char text[48];
    for (uint32_t r : rates) {
        std::snprintf(text, sizeof text, "%d Hz%s", int(r), r == preferred ? " (preferred)" : "");
        auto* item = new qv::StringItem(jx::ImmutableString(text));
        item->value.setInt(int32_t(r));
        rateSelect->items.appendItem(rateSelect->items.rootIndex(), item, false);
    }
    rateSelect->selectItem(intVariant(int32_t(p.sampleRate)), false);
    // The host may hold a rate that the list lacks: at 22050 with only 44100 and 48000 listed, no
    // row is selected and the box shows "22050 Hz" as plain text.
    if (rateSelect->getSelectedRow() < 0) {
        std::snprintf(text, sizeof text, "%d Hz", int(p.sampleRate));
        rateSelect->setText(jx::ImmutableString(text));
    }
}

bool QVAudioDeviceSettingsPanel::onEvent(qv::WidgetEvent& event) {
    if (event.type != qv::kEventChanged || updating_) return false;
    // The second test keeps an event without a target from matching a select that is null.
    if (event.target == driverSelect && driverSelect) return onDriverPicked();
    if (event.target == outputSelect && outputSelect) return onDevicePicked(true);
    if (event.target == inputSelect && inputSelect) return onDevicePicked(false);
    if (event.target == rateSelect && rateSelect) return onRatePicked();
    return false;
}

bool QVAudioDeviceSettingsPanel::onDriverPicked() {
    // One driver exists on this system; the host makes it when it has none.
    if (!host_.driver()) host_.ensureDriver(qva::kOpenDefaultOutput | qva::kOpenDefaultInput);
    host_.start();
    refresh();
    return true;
}

bool QVAudioDeviceSettingsPanel::onDevicePicked(bool output) {
    qva::AudioStreamParameters p = host_.streamParameters();
    qv::QVComboBox* select = output ? outputSelect : inputSelect;
    p.setDeviceChoice(output, select->getSelectedItemData().getInt());
    // A device that does not open: show what the host holds instead.
    if (host_.setStreamParameters(p))
        showCurrentSettings();
    else
        refresh();
    return true;
}

bool QVAudioDeviceSettingsPanel::onRatePicked() {
    qva::AudioStreamParameters p = host_.streamParameters();
    p.sampleRate = uint32_t(rateSelect->getSelectedItemData().getInt());
    // The result is not needed: the boxes are reloaded from the host either way, so a rate it did
    // not take gives way to the one it holds.
    host_.setStreamParameters(p);
    showCurrentSettings();
    return true;
}

void QVAudioDeviceSettingsPanel::updateMeters() {
    qv::QVWidget* meters[4] = {inputLeftMeter, inputRightMeter, outputLeftMeter, outputRightMeter};
    const float levels[4] = {host_.inputPeak(0), host_.inputPeak(1), host_.outputPeak(0),
                             host_.outputPeak(1)};
    for (int i = 0; i < 4; ++i)
        if (meters[i]) meters[i]->setValueDouble(meterPosition(levels[i]));
}

void QVAudioDeviceSettingsPanel::layoutChildren(qv::LayoutPassContext& context, bool force,
                                                bool underTransform) {
    // Comes before the base class's pass, so that refilled boxes and moved meters are laid out in
    // this same pass.
    if (int32_t(host_.generation()) != deviceGeneration_) refresh();
    updateMeters();
    qv::QVWindowPanel::layoutChildren(context, force, underTransform);
    // Runs again next frame while the panel is shown: the meters move.
    invalidateLayout(1, true);
}

QVAudioDeviceSettingsWindow::QVAudioDeviceSettingsWindow(qva::AudioHost& host, const std::string& midiStatus)
    : panel_(host, midiStatus) {
    addClass(QVID(kAudioSettingsClass));
    setText(layoutTitle());
    panel_.setGravity(qv::QVWidget::kGravityLeft | qv::QVWidget::kGravityRight | qv::QVWidget::kGravityTop |
                      qv::QVWidget::kGravityBottom);
    panel_.setRectInMargins(getContentRect());
    // Added by address: panel_ is a member and not a heap object, so the widget tree must never
    // delete it.
    addChild(&panel_, 0, nullptr, 0);
}

QVAudioDeviceSettingsWindow::~QVAudioDeviceSettingsWindow() = default;

} // namespace ostrel
