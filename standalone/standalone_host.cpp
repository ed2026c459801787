#include "standalone/standalone_host.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "app/process_env.h"
#include "app/ui_context.h"
#include "audio/channel_layout.h"
#include "audio/drivers/alsa_seq_driver.h"
#include "audio/drivers/null_audio_driver.h"
#include "audio/state_files.h"
#include "base/wake_up.h"
#include "instrument_ui/ostrel_app.h"
#include "platform/input_translation.h"
#include "platform/x11/x11_keys.h"
#include "presets/style_sheets.h"
#include "standalone/audio_settings.h"
#include "standalone/audio_settings_window.h"
#include "standalone/device_pickers.h"
#include "standalone/window_state.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"

namespace ostrel {

namespace {
std::string descriptorName(const qva::PluginEntryPoints& entries) {
    return entries.descriptor ? entries.descriptor().name : "";
}
} // namespace

StandaloneHost::StandaloneHost(const qva::PluginEntryPoints& entries, const StandaloneOptions& options,
                               std::unique_ptr<qva::AudioDriver> driver)
    : entries_(entries), options_(options), host_(std::make_unique<qva::AudioHost>()),
      driver_(std::move(driver)) {
    if (!driver_ && options_.nullAudio) driver_ = std::make_unique<qva::NullAudioDriver>();
    shortcutSlot_.setCallback(this, &StandaloneHost::onShortcut);
}

StandaloneHost::~StandaloneHost() {
    // No picker job may still be inside the host when it goes.
    pickerGate_->closeAndWait();
}

qva::PluginApp* StandaloneHost::currentApp() {
    qv::UIContext* ui = qv::currentUIContext();
    auto* app = ui ? dynamic_cast<qva::PluginApp*>(ui->application()) : nullptr;
    return app && app->started() ? app : nullptr;
}

StandaloneHost* StandaloneHost::current() {
    qva::PluginApp* app = currentApp();
    return app ? dynamic_cast<StandaloneHost*>(app->host()) : nullptr;
}

void StandaloneHost::buildEditor(qva::PluginApp& app) {
    qv::UIContext* ui = qv::currentUIContext();
    if (qv::StyleContext* root = ui ? ui->styleContext() : nullptr)
        qva::loadStyleSheetFile(kAudioSettingsStylePath, root, kStyleSheetOrigin);
    app.buildEditorInActiveViewport();
}

void StandaloneHost::toggleAudioSettingsWindow(qva::PluginApp&) {
    toggleAudioSettingsWindow();
}

void StandaloneHost::toggleAudioSettingsWindow() {
    if (qv::QVWidget* open = settingsWindow_.get()) {
        if (auto* window = jx::typedObjectCast<qv::QVBaseWindow>(open)) window->close();
        return;
    }
    qv::UIContext* ui = qv::currentUIContext();
    qv::Viewport* v = ui ? ui->viewports().getActiveViewport() : nullptr;
    if (!runtimeReady_ || !v || !v->root) return;
    openDeferredStream();
    auto* window = new QVAudioDeviceSettingsWindow(*host_, midiStatus());
    v->root->addChild(window, 0, nullptr, 0);
    // Its preferred size at its current position.
    window->setRect(window->getSizedRect(0));
    settingsWindow_.set(window);
    keepSettingsWindowInside();
}

// The settings window lies whole in the program's window, also after the
// program's window shrank: moved up and left, then no larger than it.
void StandaloneHost::keepSettingsWindowInside() {
    qv::QVWidget* window = settingsWindow_.get();
    qv::QVWidget* root = window ? window->parent : nullptr;
    if (!root) return;
    const jx::Rect area = root->getRect();
    const jx::Rect r = window->getRect();
    jx::Rect fit = r;
    fit.width = std::min(r.width, area.width);
    fit.height = std::min(r.height, area.height);
    fit.x = std::clamp(r.x, 0, std::max(0, area.width - fit.width));
    fit.y = std::clamp(r.y, 0, std::max(0, area.height - fit.height));
    if (fit != r) window->setRect(fit);
}

namespace {
// Ctrl+Comma, the standalone program's shortcut of the settings window.
bool isSettingsShortcut(const qv::WidgetEvent& e) {
    static const int32_t comma = qv::platform::mapPlatformKey(qv::platform::x11::kKeyComma);
    return e.type == qv::kEventKeyDown && e.key == comma && (e.modifiers & 15) == qv::kModCtrl;
}
} // namespace

void StandaloneHost::onShortcut(qv::QVWidget*, const qv::WidgetEvent& event, bool& handled) {
    if (handled || !isSettingsShortcut(event)) return;
    // Taken here, before any widget: it reaches neither the editor nor the
    // typing keyboard.
    handled = true;
    if (event.repeat) return;
    if (qva::PluginApp* app = currentApp()) app->toggleAudioSettingsWindow();
}

void StandaloneHost::report(const std::string& line) {
    std::fprintf(report_, "%s\n", line.c_str());
    std::fflush(report_);
    // The Log page of the developer tools shows the same lines (only from
    // the UI thread, where a context is current).
    if (qv::UIContext* ui = qv::currentUIContext()) {
        jx::LogRecord record;
        record.loggerName = jx::ImmutableString::fromStaticCString("KMOstrel");
        record.text = jx::ImmutableString(line);
        record.level = jx::kLogInfo;
        ui->debugLogSink().write(record);
    }
}

bool StandaloneHost::start(qva::PluginApp& app) {
    registerStandaloneWidgetTypes(qv::processWidgetFactories());
    if (!runtime_.initialize(entries_)) {
        report("KMOstrel: the instrument did not initialise; no audio, no MIDI, no files");
        return false;
    }
    runtimeReady_ = true;
    app.runtime = &runtime_;
    if (qv::WidgetContext* widgets = qv::WidgetContext::current()) widgets->eventHook.connect(shortcutSlot_);
    // No host reads edit records in the standalone program.
    runtime_.setHostEditReader(false);
    folder_ = qva::userDataFolder(descriptorName(entries_));
    restoreState();
    setupWindow();
    restoreDialogFolder();
    if (options_.program >= 0) runtime_.selectProgram(options_.program);
    openMidi();
    runtime_.setMidiInputOpen(midi_ && midi_->inputOpen());
    if (deferStream_)
        streamPending_ = true;
    else
        openStream();
    return true;
}

void StandaloneHost::deferStreamPastFirstFrame(StreamDeferral deferral) {
    deferral_ = std::move(deferral);
    deferStream_ = true;
}

// The first call comes in the first frame, before its present.
void StandaloneHost::advanceDeferredStream() {
    if (++deferredFrames_ < 2) return;
    if (deferredFrames_ == 2 && deferral_.afterFirstFrame) deferral_.afterFirstFrame();
    if (!deferral_.ready || deferral_.ready()) openDeferredStream();
}

namespace {
// The scale of a viewport's window (its DPI / 96), without the UI's zoom.
float windowScale(const qv::Viewport& v) {
    const float s = v.monitorScale * v.contentScale;
    return s > 0.0f ? s : 1.0f;
}
} // namespace

void StandaloneHost::openDeferredStream() {
    if (!streamPending_) return;
    if (deferredFrames_ < 2 && deferral_.afterFirstFrame) deferral_.afterFirstFrame();
    deferredFrames_ = 2;
    streamPending_ = false;
    openStream();
}

void StandaloneHost::restoreState() {
    const SavedState saved = restoreSavedState(runtime_, folder_ + "/state.qva");
    if (!saved.report.empty()) report(saved.report);
}

void StandaloneHost::setupWindow() {
    qv::UIContext* ui = qv::currentUIContext();
    qv::ViewportManager* vm = ui ? &ui->viewports() : nullptr;
    qv::Viewport* v = vm ? vm->getActiveViewport() : nullptr;
    if (!v || !vm->isLive(v)) return;
    windowed_ = vm->hasBackend();
    const qva::PluginDescriptor* d = runtime_.descriptor();
    if (windowed_) {
        vm->setPlatformWindowTitle(v, jx::ImmutableString(descriptorName(entries_).c_str()));
        std::vector<uint8_t> bytes;
        bool maximised = false;
        if (qva::readFileToVector(folder_ + "/window.qva", bytes) &&
            decodeWindowState(bytes.data(), bytes.size(), maximised))
            vm->setPlatformWindowState(v, maximised ? 2 : 0);
    }
    windowMaximised_ = windowed_ && vm->getPlatformWindowState(v) == 2;
    if (!windowed_ || !d) return;
    // The window's pixels are the desktop's: the editor's sizes, given at
    // scale 1, are asked for at the window's scale.
    sizing_.runtime = &runtime_;
    sizing_.scale.store(windowScale(*v), std::memory_order_relaxed);
    if (d->editorResizable) {
        sendWindowLimits(*vm, v);
        vm->setPlatformMessageHook(v, &sizing_, &constrainWindowSize);
    }
    const WindowFit fit = fitMainWindow(d->editorWidth, d->editorHeight, vm->getMonitorForWindow(v), runtime_,
                                        sizing_.scale.load(std::memory_order_relaxed));
    if (fit.width <= 0) return;
    vm->setPlatformWindowSize(v, {fit.width, fit.height});
    if (fit.hasPosition) vm->setPlatformWindowPosition(v, {fit.x, fit.y});
}

// The sizing hook reads the runtime, which the stop releases: the window
// gives it back first.
void StandaloneHost::removeSizingHook() {
    qv::UIContext* ui = qv::currentUIContext();
    qv::ViewportManager* vm = ui ? &ui->viewports() : nullptr;
    qv::Viewport* v = vm ? vm->getActiveViewport() : nullptr;
    if (v && vm->isLive(v)) vm->setPlatformMessageHook(v, nullptr, nullptr);
}

void StandaloneHost::sendWindowLimits(qv::ViewportManager& viewports, qv::Viewport* viewport) {
    const qva::PluginDescriptor* d = runtime_.descriptor();
    if (!d) return;
    const float s = sizing_.scale.load(std::memory_order_relaxed);
    qv::ViewportOptions limits;
    limits.minWidth = scaledLength(d->minWidth, s);
    limits.minHeight = scaledLength(d->minHeight, s);
    limits.maxWidth = scaledLength(d->maxWidth, s);
    limits.maxHeight = scaledLength(d->maxHeight, s);
    viewports.forwardToBackend(viewport, limits);
}

void StandaloneHost::followWindowSize() {
    const qva::PluginDescriptor* d = runtime_.descriptor();
    if (!d || !d->editorResizable) return;
    bool raised = runtime_.takeEditorResizeRequest();
    qv::UIContext* ui = qv::currentUIContext();
    qv::Viewport* v = ui && windowed_ ? ui->viewports().getActiveViewport() : nullptr;
    if (!v || !ui->viewports().isLive(v)) return;
    // The desktop's scale changed: the size rules follow it.
    const float scale = windowScale(*v);
    if (scale != sizing_.scale.load(std::memory_order_relaxed)) {
        sizing_.scale.store(scale, std::memory_order_relaxed);
        sendWindowLimits(ui->viewports(), v);
        raised = true;
    }
    // A maximised window keeps the size the desktop gave it.
    if (ui->viewports().getPlatformWindowState(v) == 2) return;
    const qv::WidgetSize client = ui->viewports().getPlatformWindowSize(v);
    int32_t w = client.width, h = client.height;
    if (w <= 0 || h <= 0) return;
    runtime_.constrainEditorSize(w, h, scale);
    if (!followWindowRequest(client.width, client.height, w, h, raised, requestedWidth_, requestedHeight_))
        return;
    ui->viewports().setPlatformWindowSize(v, {w, h});
}

void StandaloneHost::saveWindowStateIfChanged() {
    qv::UIContext* ui = qv::currentUIContext();
    qv::Viewport* v = ui && windowed_ ? ui->viewports().getActiveViewport() : nullptr;
    if (!v || !ui->viewports().isLive(v)) return;
    const bool maximised = ui->viewports().getPlatformWindowState(v) == 2;
    if (maximised == windowMaximised_) return;
    // A file that cannot be written is written again at the next change.
    windowMaximised_ = maximised;
    const WindowStateBytes b = encodeWindowState(maximised);
    if (!qva::writeFileCreatingFolders(folder_ + "/window.qva", b.data(), b.size()))
        report("KMOstrel: cannot write " + folder_ + "/window.qva");
}

// The file dialogs open where the last one chose, in this run and the next.
void StandaloneHost::restoreDialogFolder() {
    qv::UIContext* ui = qv::currentUIContext();
    std::ifstream in(folder_ + "/dialog-folder.txt", std::ios::binary);
    if (!ui || !in) return;
    std::string bytes(kDialogFolderMostBytes + 1, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    const std::string folder =
        decodeDialogFolder(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) return;
    ui->dialogFolder().setFolder(jx::ImmutableString(folder.c_str()));
    savedDialogFolder_ = folder;
}

void StandaloneHost::saveDialogFolderIfChanged() {
    qv::UIContext* ui = qv::currentUIContext();
    if (!ui) return;
    const std::string folder(ui->dialogFolder().folder().sv());
    if (folder.empty() || folder == savedDialogFolder_) return;
    // As the window state: a file that cannot be written is written again
    // at the next change.
    savedDialogFolder_ = folder;
    const std::string line = encodeDialogFolder(folder);
    const std::string path = folder_ + "/dialog-folder.txt";
    if (!line.empty() &&
        !qva::writeFileCreatingFolders(path, reinterpret_cast<const uint8_t*>(line.data()), line.size()))
        report("KMOstrel: cannot write " + path);
}

void StandaloneHost::saveAudioSettingsIfChanged() {
    if (audioSettingsDirty_.exchange(false, std::memory_order_acq_rel)) writeAudioSettingsFile();
}

void StandaloneHost::openMidi() {
    if (options_.noMidi) return;
    midiBatch_ = std::make_unique<qva::MidiMessageBatch>();
    const std::vector<std::string> named = options_.midiIn;
    qva::MidiManager::DriverFactory factory = midiFactory_;
    if (!factory) factory = [named] { return qva::createAlsaSeqDriver(named); };
    midi_ = std::make_unique<qva::MidiManager>(std::move(factory));
    midi_->setInputListener(&StandaloneHost::onMidiWritten, this);
    // The instrument asks for no MIDI output.
    if (!midi_->open(descriptorName(entries_).c_str(), true, false)) midi_.reset();
}

uint32_t standaloneOpenFlags(const qva::PluginDescriptor* descriptor) {
    uint32_t flags = qva::kOpenDefaultOutput | qva::kOpenListLoopback;
    if (descriptor && descriptor->mainInputs != 0) flags |= qva::kOpenDefaultInput;
    return flags;
}

std::string StandaloneHost::midiStatus() const {
    if (options_.noMidi) return "MIDI is off: the program was started with --no-midi.";
    if (midi_ && midi_->inputOpen())
        return "MIDI input: the ALSA sequencer port \"" + midi_->portName() +
               "\".\nConnect a keyboard to it, or name one with --midi-in.";
    if (!qva::alsaSequencerPresent())
        return "No ALSA sequencer (/dev/snd/seq is absent):\nrunning without MIDI ports.";
    return "The ALSA sequencer did not open:\nrunning without MIDI ports.";
}

void StandaloneHost::openStream() {
    qva::AudioHost& host = *host_;
    const qva::PluginDescriptor* d = runtime_.descriptor();
    host.initialize(standaloneOpenFlags(d), std::move(driver_));
    if (options_.nullAudio) report("audio: playing through the null driver (no sound), as --null-audio asks");
    qva::AudioStreamParameters p = host.streamParameters();
    readAudioSettings(audioSettingsPath(descriptorName(entries_)), host, p, d && d->mainInputs > 0);
    if (!options_.device.empty()) {
        bool found = false;
        for (const qva::AudioDeviceInfo& dev : host.deviceList())
            if (!found && dev.outputChannels > 0 && dev.name == options_.device) {
                p.outputDevice = dev.id;
                p.outputFollowsDefault = 0;
                p.outputChannels = 0;
                found = true;
            }
        if (!found) report("KMOstrel: no output device named \"" + options_.device + "\"; using the default");
    }
    if (options_.rate) p.sampleRate = options_.rate;
    if (options_.block) p.blockSize = options_.block;
    host.setStreamConfigCallback([this](const qva::AudioStreamParameters& s) { onStreamParameters(s); });
    host.setAudioCallback([this](const qva::BufferView& in, qva::BufferView& out, double,
                                 qva::AudioStreamStatus) { onAudioBlock(in, out); });
    host.setEventCallback([this](int32_t code, const std::string& text) {
        report("audio event " + std::to_string(code) + ": " + text);
    });
    if (!host.setStreamParameters(p)) report("audio: the stream did not open");
}

namespace {
// Channel counts of the configuration the standalone program plays: stereo
// out, and stereo in when the instrument takes audio input, else the first.
struct StreamLayout {
    uint16_t inputs = 0;
    uint16_t outputs = 0;
    uint8_t inputCode = 0;
    uint8_t outputCode = 0;
};

uint16_t layoutChannels(uint8_t code, uint16_t declared) {
    return code == qva::kLayoutDiscrete ? declared : qva::channelLayoutInfo(code).channels;
}

StreamLayout standaloneLayout(const qva::PluginDescriptor& d) {
    const uint8_t wantIn = d.mainInputs > 0 ? qva::kLayoutStereo : qva::kLayoutNone;
    const int32_t found = d.findLayout(wantIn, qva::kLayoutStereo);
    const uint16_t codes = d.channelLayouts(uint16_t(found < 0 ? 0 : found));
    StreamLayout l;
    l.inputCode = uint8_t(codes & 0xFF);
    l.outputCode = uint8_t(codes >> 8);
    l.inputs = layoutChannels(l.inputCode, d.mainInputs);
    l.outputs = layoutChannels(l.outputCode, d.mainOutputs);
    return l;
}

constexpr uint32_t kMaxBlockInputs = 16;
constexpr uint32_t kMaxSideChain = 16;
constexpr uint32_t kMaxDeviceOutputs = 16;
constexpr uint32_t kMaxBlockOutputs = 48;
} // namespace

void StandaloneHost::onStreamParameters(const qva::AudioStreamParameters& s) {
    audioSettingsDirty_.store(true, std::memory_order_release);
    const qva::PluginDescriptor* d = runtime_.descriptor();
    const StreamLayout layout = d ? standaloneLayout(*d) : StreamLayout{0, 2, 0, qva::kLayoutStereo};
    qva::StreamSetup setup;
    setup.sampleRate = double(s.sampleRate);
    setup.maxBlock = s.blockSize;
    setup.mainInputs = layout.inputs;
    setup.mainOutputs = layout.outputs;
    setup.extraOutputBuses = d ? d->extraOutputBuses : 0;
    setup.auxInputs = d ? d->auxInputs : 0;
    setup.doublePrecision = 0;
    setup.inputLayout = layout.inputCode;
    setup.outputLayout = layout.outputCode;
    runtime_.prepareStream(setup);

    // The stream is stopped here: the block reads none of these meanwhile.
    const uint32_t capacity = s.blockSize;
    const qva::StreamSetup& prepared = runtime_.streamSetup();
    const size_t extra = size_t(prepared.mainOutputs > 2 ? prepared.mainOutputs - 2 : 0) +
                         2u * size_t(prepared.extraOutputBuses);
    silence_.reset(new (std::nothrow) float[std::max<uint32_t>(capacity, 1)]());
    scratch_.reset();
    if (extra > 0) scratch_.reset(new (std::nothrow) float[extra * std::max<uint32_t>(capacity, 1)]);
    const bool buffers = silence_ && (extra == 0 || scratch_);
    // Without its buffers no block is processed (every block counts as too large).
    blockCapacity_.store(buffers ? capacity : 0, std::memory_order_release);
    if (!buffers) report("audio: no memory for the stream's buffers; playing silence");

    qva::AudioDeviceInfo dev;
    const std::string name = host_->deviceById(s.outputDevice, dev) ? dev.name : std::string("(none)");
    report("audio: " + host_->currentDriver().name + ", \"" + name + "\", " + std::to_string(s.sampleRate) +
           " Hz, " + std::to_string(s.blockSize) + " frames");
}

void StandaloneHost::onAudioBlock(const qva::BufferView& in, qva::BufferView& out) {
    const uint32_t frames = out.frameCount();
    if (frames > blockCapacity_.load(std::memory_order_acquire)) {
        // Larger than the stream was prepared for: nothing is processed;
        // stale contents become silence, anything else stays.
        if (out.dirty()) {
            for (uint32_t c = 0; c < out.channelCount(); ++c)
                if (float* ch = out.channel(c)) std::memset(ch, 0, frames * sizeof(float));
            out.markClean();
        }
        return;
    }
    const uint32_t device = std::min<uint32_t>(out.channelCount(), kMaxDeviceOutputs);
    if (device == 0 || frames == 0) return;
    runtime_.setPendingValue(nullptr); // the sound server hands no driver context
    const qva::StreamSetup& s = runtime_.streamSetup();
    const qva::PluginDescriptor* d = runtime_.descriptor();
    const uint32_t mainIn = std::min<uint32_t>(s.mainInputs, kMaxBlockInputs);
    const uint32_t deviceIn = in.channelCount();

    const float* inputs[kMaxBlockInputs];
    for (uint32_t i = 0; i < mainIn; ++i) inputs[i] = i < deviceIn ? in.channel(i) : silence_.get();

    const uint32_t side = d ? std::min<uint32_t>(d->auxInputs, kMaxSideChain) : 0;
    const float* sideChain[kMaxSideChain];
    const bool sidePresent = side > 0 && deviceIn >= mainIn + side;
    for (uint32_t k = 0; sidePresent && k < side; ++k) sideChain[k] = in.channel(mainIn + k);
    runtime_.setAuxInputs(sidePresent ? sideChain : nullptr, sidePresent ? side : 0);
    const uint32_t buses = d ? d->extraInputBuses : 0;
    for (uint32_t b = 0; b < buses; ++b) {
        const uint32_t first = mainIn + side + 2 * b;
        const float* pair[2] = {in.channel(first), in.channel(first + 1)};
        runtime_.setExtraBus(uint16_t(b), deviceIn >= first + 2 ? pair : nullptr);
    }

    // Main outputs beyond the device's, then the auxiliary buses, go to scratch.
    float* outputs[kMaxBlockOutputs];
    const uint32_t mainOut = s.mainOutputs;
    for (uint32_t j = 0; j < mainOut; ++j)
        outputs[j] = j < device ? out.channel(j)
                     : j < 2    ? out.channel(0)
                                : scratch_.get() + size_t(j - 2) * frames;
    const uint32_t scratchMain = mainOut > 2 ? mainOut - 2 : 0;
    const uint32_t auxOut = std::min<uint32_t>(2u * s.extraOutputBuses, kMaxBlockOutputs - mainOut);
    for (uint32_t m = 0; m < auxOut; ++m)
        outputs[mainOut + m] = scratch_.get() + size_t(m + scratchMain) * frames;

    const qva::TransportInfo transport; // no transport: 120 BPM, 4/4, all positions zero
    const qva::MidiMessage* packets = nullptr;
    uint32_t packetCount = 0;
    if (midi_ && midiBatch_) {
        packetCount = midi_->drainInput(*midiBatch_);
        packets = packetCount > 0 ? midiBatch_->packets : nullptr;
    }
    runtime_.processAudio(mainIn > 0 ? inputs : nullptr, outputs, frames, transport, nullptr, 0, packets,
                          packetCount);
    if (midi_) midi_->sendEvents(runtime_);
}

// A message from a MIDI keyboard is answered at once, not at the next look.
void StandaloneHost::onMidiWritten(void*) {
    qv::requestWakeUp();
}

void StandaloneHost::frame(qva::PluginApp&) {
    if (!runtimeReady_) return;
    qv::Core& core = qv::ProcessEnv::instance().core();
    // The panel follows the instrument by polling it each frame, and what
    // changes it (the audio thread, MIDI, the settings window, another
    // program's files) need not wake this thread: it looks every 16 ms.
    // A frame that finds nothing changed draws nothing.
    core.wakeTimeout = std::min(core.wakeTimeout, kPollWaitMs);
    followWindowSize();
    keepSettingsWindowInside();
    saveWindowStateIfChanged();
    saveDialogFolderIfChanged();
    if (streamPending_) {
        // The next frames come soon, to open the stream once it may.
        core.wakeTimeout = std::min(core.wakeTimeout, 16);
        advanceDeferredStream();
        return;
    }
    host_->service();
    host_->pollDeviceState();
    saveAudioSettingsIfChanged();
}

void StandaloneHost::writeAudioSettingsFile() {
    const std::string path = audioSettingsPath(descriptorName(entries_));
    // A run on the null driver keeps a real driver's device choice.
    if (host_->currentDriver().typeId == qva::kNullDriverTypeId) {
        std::vector<uint8_t> old;
        if (qva::readFileToVector(path, old)) {
            const int32_t type = storedDriverType(old.data(), old.size());
            if (type >= 0 && uint32_t(type) != qva::kNullDriverTypeId) return;
        }
    }
    if (!writeAudioSettings(path, *host_)) report("KMOstrel: cannot write " + path);
}

void StandaloneHost::writeStateFile() {
    const std::string path = folder_ + "/state.qva";
    if (!runtime_.saveStateFile(path)) report("KMOstrel: cannot write " + path);
}

void StandaloneHost::save(qva::PluginApp&) {
    if (!runtimeReady_) return;
    if (!streamPending_) writeAudioSettingsFile();
    writeStateFile();
}

void StandaloneHost::stop(qva::PluginApp&) {
    if (!runtimeReady_) return;
    removeSizingHook();
    shortcutSlot_.disconnect();
    // A picker's job still inside the host finishes first; later ones do nothing.
    pickerGate_->closeAndWait();
    // A stream never opened leaves the settings file as it was.
    if (!streamPending_) writeAudioSettingsFile();
    streamPending_ = false;
    host_->stop();
    writeStateFile();
    if (midi_) midi_->close();
    midi_.reset();
    midiBatch_.reset();
}

void StandaloneHost::releaseRuntime(qva::PluginApp& app) {
    if (!runtimeReady_) return;
    runtimeReady_ = false;
    runtime_.release();
    app.runtime = nullptr;
}

} // namespace ostrel
