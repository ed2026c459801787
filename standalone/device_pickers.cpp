#include "standalone/device_pickers.h"

#include <exception>
#include <string>

#include "app/process_env.h"
#include "app/ui_context.h"
#include "standalone/job_gate.h"
#include "standalone/standalone_host.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"

namespace ostrel {

namespace {

void addItem(qv::StringItemSource& items, const std::string& text, int32_t value) {
    auto* item = new qv::StringItem(jx::ImmutableString(text.c_str()));
    item->value.setInt(value);
    items.appendItem(items.rootIndex(), item, false);
}

qv::async::ThreadPool& processThreadPool() {
    qv::UIContext* ui = qv::currentUIContext();
    qv::ProcessEnv* env = ui ? ui->environment() : nullptr;
    return env ? env->threadPool() : qv::ProcessEnv::instance().threadPool();
}

} // namespace

jx::Variant intVariant(int32_t value) {
    jx::Variant v;
    v.setInt(value);
    return v;
}

void fillInputDeviceList(const qva::AudioHost& host, qv::StringItemSource& items) {
    items.clearItems();
    const std::vector<qva::AudioDeviceInfo> devices = host.deviceList();
    addItem(items, "None", 0);
    const qva::AudioDeviceInfo* lastDefault = nullptr;
    bool loopback = false;
    for (const qva::AudioDeviceInfo& d : devices) {
        if (d.isDefaultInput) lastDefault = &d;
        loopback = loopback || (d.inputChannels > 0 && d.isLoopback);
    }
    if (lastDefault)
        addItem(items, "System Default (" + lastDefault->name + ")",
                qva::AudioStreamParameters::kFollowDefaultChoice);
    for (const qva::AudioDeviceInfo& d : devices)
        if (d.inputChannels > 0 && !d.isLoopback) addItem(items, d.name, int32_t(d.id));
    if (!loopback) return;
    items.addString(jx::ImmutableString("-"));
    for (const qva::AudioDeviceInfo& d : devices)
        if (d.inputChannels > 0 && d.isLoopback) addItem(items, d.name, int32_t(d.id));
}

void fillOutputDeviceList(const qva::AudioHost& host, qv::StringItemSource& items) {
    items.clearItems();
    const std::vector<qva::AudioDeviceInfo> devices = host.deviceList();
    for (const qva::AudioDeviceInfo& d : devices)
        if (d.isDefaultOutput) {
            addItem(items, "System Default (" + d.name + ")",
                    qva::AudioStreamParameters::kFollowDefaultChoice);
            break;
        }
    for (const qva::AudioDeviceInfo& d : devices)
        if (d.outputChannels > 0) addItem(items, d.name, int32_t(d.id));
}

void clearComboItems(qv::QVComboBox& combo) {
    combo.items.clearItems();
    // Rows added later are not taken for a selection made before.
    combo.selectedRow = -1;
    combo.onSelectionChanged(false);
}

bool applyDeviceChoice(qva::AudioHost& host, JobGate& gate, const std::weak_ptr<int>& token, bool output,
                       int32_t value) {
    // The host is used only inside the gate: the teardown closes it and
    // waits before it stops the host.
    JobGate::Pass pass(gate);
    if (!pass || token.expired()) return false;
    qva::AudioStreamParameters p = host.streamParameters();
    p.setDeviceChoice(output, value);
    host.setStreamParameters(p);
    return true;
}

AudioDeviceSelect::AudioDeviceSelect(bool output)
    : isOutput_(output ? 1 : 0), aliveToken_(std::make_shared<int>(0)) {}

AudioDeviceSelect::~AudioDeviceSelect() {
    aliveToken_.reset();
}

void AudioDeviceSelect::layoutChildren(qv::LayoutPassContext& context, bool force, bool underTransform) {
    StandaloneHost* s = StandaloneHost::current();
    if (!filled_ || (s && int32_t(s->audioHost().generation()) != deviceGeneration_)) fillList();
    qv::QVComboBox::layoutChildren(context, force, underTransform);
}

void AudioDeviceSelect::fillList() {
    StandaloneHost* s = StandaloneHost::current();
    if (!s || s->audioHost().deviceList().empty()) return;
    qva::AudioHost& host = s->audioHost();
    updating_ = 1;
    deviceGeneration_ = int32_t(host.generation());
    clearComboItems(*this);
    if (isOutput_)
        fillOutputDeviceList(host, items);
    else
        fillInputDeviceList(host, items);
    filled_ = 1;
    updating_ = 0;
    showCurrentDevice();
}

void AudioDeviceSelect::showCurrentDevice() {
    StandaloneHost* s = StandaloneHost::current();
    if (!s) return;
    const qva::AudioStreamParameters p = s->audioHost().streamParameters();
    updating_ = 1;
    selectItem(intVariant(p.deviceChoice(isOutput_ != 0)), false);
    updating_ = 0;
}

bool AudioDeviceSelect::onEvent(qv::WidgetEvent& event) {
    if (event.type != qv::kEventChanged || event.target != this || !filled_ || updating_)
        return qv::QVComboBox::onEvent(event);
    StandaloneHost* s = StandaloneHost::current();
    if (!s) return true;
    const int32_t value = getSelectedItemData().getInt();
    qva::AudioHost* host = &s->audioHost();
    std::shared_ptr<JobGate> gate = s->pickerGate();
    const bool output = isOutput_ != 0;
    std::weak_ptr<int> jobToken = aliveToken_;
    auto job = processThreadPool().submit([host, gate, jobToken, output, value]() {
        applyDeviceChoice(*host, *gate, jobToken, output, value);
    });
    std::weak_ptr<int> shownToken = aliveToken_;
    job.then([this, shownToken]() {
           if (!shownToken.expired()) showCurrentDevice();
       })
        .catchError([](std::exception_ptr) {}); // the pick stays shown as the user left it
    return true;
}

bool AudioSettingsButton::onEvent(qv::WidgetEvent& event) {
    if (event.type != qv::kEventClick || event.target != this) return qv::QVButton::onEvent(event);
    if (qva::PluginApp* app = StandaloneHost::currentApp()) app->toggleAudioSettingsWindow();
    return true;
}

bool ResourceEditorButton::onEvent(qv::WidgetEvent& event) {
    if (event.type == qv::kEventClick && event.target == this) return true;
    return qv::QVButton::onEvent(event);
}

namespace {

qv::QVWidget* createSettingsButton() {
    auto* b = new AudioSettingsButton;
    b->setText(jx::ImmutableString("Audio Settings"));
    return b;
}

qv::QVWidget* createResourceEditorButton() {
    auto* b = new ResourceEditorButton;
    b->setText(jx::ImmutableString("Edit UI"));
    b->setVisibility(qv::QVWidget::kGone);
    return b;
}

qv::QVWidget* createInputSelect() {
    return new AudioInputSelect;
}

qv::QVWidget* createOutputSelect() {
    return new AudioOutputSelect;
}

} // namespace

void registerStandaloneWidgetTypes(qv::WidgetFactoryRegistry& registry) {
    if (registry.findFactory("AudioSettingsButton")) return;
    qv::PropertyTable* button = nullptr;
    {
        qv::QVButton probe;
        button = probe.getProperties();
    }
    qv::PropertyTable* combo = qv::comboBoxPropertyTable();
    registry.registerFactory("AudioSettingsButton", &createSettingsButton,
                             AudioSettingsButton::staticTypeId(), 3, button);
    registry.registerFactory("ResourceEditorButton", &createResourceEditorButton,
                             ResourceEditorButton::staticTypeId(), 3, button);
    registry.registerFactory("AudioInputSelect", &createInputSelect, AudioInputSelect::staticTypeId(), 4,
                             combo);
    registry.registerFactory("AudioOutputSelect", &createOutputSelect, AudioOutputSelect::staticTypeId(), 4,
                             combo);
}

} // namespace ostrel
