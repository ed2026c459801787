#include "standalone/standalone_host.h"

#include <algorithm>
#include <chrono>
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
#include "base/background_writer.h"
#include "base/wake_up.h"
#include "instrument_ui/ostrel_app.h"
#include "platform/detached_platform.h"
#include "platform/input_translation.h"
#include "platform/platform_events.h"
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
#include "ui/widgets/windows/message_dialog.h"

namespace ostrel {

namespace {
constexpr const char* kQuitTitle = "KM-Ostrel: not saved";
constexpr const char* kQuitDialogId = "KMOstrel.quit";
constexpr const char* kStayButtonId = "KMOstrel.quit.stay";
constexpr const char* kQuitAnywayButtonId = "KMOstrel.quit.anyway";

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
    // MIDI and the sound after the editor, as the start's last steps.
    startAudio();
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
    // One instrument a program: an application made for another window (a
    // window the platform reports that no context of ours asked for) finds
    // it running and leaves it alone. Starting it again would release the
    // processor under the audio thread.
    if (runtimeReady_) {
        report("KMOstrel: the instrument runs already; another window does not start it again");
        return false;
    }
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
    checkSavingPlaces();
    notices_.listenForDriverNotes();
    setupWindow();
    restoreDialogFolder();
    if (options_.program >= 0) runtime_.selectProgram(options_.program);
    return true;
}

void StandaloneHost::startAudio() {
    if (!runtimeReady_ || audioStarted_) return;
    audioStarted_ = true;
    openMidi();
    runtime_.setMidiInputOpen(midi_ && midi_->inputOpen());
    if (deferStream_)
        streamPending_ = true;
    else
        openStream();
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

void StandaloneHost::checkSavingPlaces() {
    const jx::VirtualFileSystem files = jx::virtualFileSystem();
    for (const char* name : {"state.qva", "audio.qva"}) {
        const std::string path = folder_ + "/" + name;
        if (files.entryType(jx::StringView(path)) == jx::EntryType::Directory)
            notify(path, "A folder is where " + path +
                             " should be: " + (name[0] == 's' ? "the sound" : "the audio settings") +
                             " cannot be saved until it is moved away.");
    }
    if (const std::string why = folderTakesNoFiles(folder_); !why.empty()) {
        notify("folder", "KM-Ostrel cannot save in " + folder_ + ": " + why +
                             ". The sound, the settings and the presets will not be kept; it goes on.");
        return;
    }
    const std::string presets = folder_ + "/presets";
    if (files.entryType(jx::StringView(presets)) != jx::EntryType::Directory) return;
    if (const std::string why = folderTakesNoFiles(presets); !why.empty())
        notify("presets", "KM-Ostrel cannot save in " + presets + ": " + why +
                              ". New presets, tags and fields will not be kept; it goes on.");
}

void StandaloneHost::notify(const std::string& key, const std::string& text) {
    if (notices_.notify(key, text)) report("KMOstrel: " + text);
}

void StandaloneHost::takeDriverNotes() {
    // The device may open on a thread of its own: its note waits in the
    // inbox for the next frame.
    for (const std::string& text : notices_.takeDriverNotes()) report("KMOstrel: " + text);
}

void StandaloneHost::showNotices(qva::PluginApp& app) {
    notices_.show(app.editorView());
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
    writeInBackground(folder_ + "/window.qva", std::vector<uint8_t>(b.begin(), b.end()));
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
    // Through the writer, as the other settings files: a failure is said
    // with its reason when the frames take the finished writes.
    if (!line.empty())
        writeInBackground(folder_ + "/dialog-folder.txt", std::vector<uint8_t>(line.begin(), line.end()));
}

void StandaloneHost::saveAudioSettingsIfChanged() {
    if (!audioSettingsDirty_.exchange(false, std::memory_order_acq_rel)) return;
    std::string path;
    if (!audioSettingsToWrite(path)) return;
    const AudioSettingsBytes b = encodeAudioSettings(host_->streamParameters(), *host_);
    writeInBackground(path, std::vector<uint8_t>(b.begin(), b.end()));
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
    const std::string settings = audioSettingsPath(descriptorName(entries_));
    std::string keptAs;
    if (const std::string problem = readAudioSettings(settings, host, p, d && d->mainInputs > 0, &keptAs);
        !problem.empty())
        notify(settings + " read", "The audio settings file " + settings + " " + problem +
                                       ": the default device, rate and block are used, and saved over it" +
                                       (keptAs.empty() ? std::string(" (it could not be kept aside).")
                                                       : "; the old file is kept as " + keptAs + "."));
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

void StandaloneHost::frame(qva::PluginApp& app) {
    if (!runtimeReady_) return;
    qv::Core& core = qv::ProcessEnv::instance().core();
    // The panel follows the instrument by polling it each frame, and what
    // changes it (the audio thread, MIDI, the settings window, another
    // program's files) need not wake this thread: it looks every 16 ms.
    // A frame that finds nothing changed draws nothing.
    core.wakeTimeout = std::min(core.wakeTimeout, kPollWaitMs);
    followWindowSize();
    keepSettingsWindowInside();
    if (streamPending_) {
        // The next frames come soon, to open the stream once it may; the
        // frame that opens it serves it and keeps its settings at once.
        core.wakeTimeout = std::min(core.wakeTimeout, 16);
        advanceDeferredStream();
    }
    host_->service();
    host_->pollDeviceState();
    saveAudioSettingsIfChanged();
    saveWindowStateIfChanged();
    saveDialogFolderIfChanged();
    // The writes under way off this thread: how the quit's went, what
    // finished, and what is to be said of them.
    followQuitWrites(app);
    takeBackgroundWrites();
    takeDriverNotes();
    showNotices(app);
}

// False when the file keeps what it holds: a run on the null driver keeps
// a real driver's device choice.
bool StandaloneHost::audioSettingsToWrite(std::string& path) {
    path = audioSettingsPath(descriptorName(entries_));
    if (host_->currentDriver().typeId != qva::kNullDriverTypeId) return true;
    std::vector<uint8_t> old;
    if (!qva::readFileToVector(path, old)) return true;
    const int32_t type = storedDriverType(old.data(), old.size());
    return type < 0 || uint32_t(type) == qva::kNullDriverTypeId;
}

bool StandaloneHost::writeAudioSettingsFile(std::string* failed) {
    std::string path, why;
    if (!audioSettingsToWrite(path) || writeAudioSettings(path, *host_, &why)) return true;
    if (failed != nullptr)
        *failed = path + ": " + why;
    else
        reportWriteFailure(path, why);
    return false;
}

void StandaloneHost::reportWriteFailure(const std::string& path, const std::string& why) {
    report("KMOstrel: cannot write " + path + ": " + why);
    // The settings' failure is said once in the window, unless the start
    // said the folder takes no files.
    if (path.size() >= 9 && path.compare(path.size() - 9, 9, "audio.qva") == 0 && !notices_.noticed("folder"))
        notify(path, "The audio settings could not be saved: " + path + ": " + why + ".");
}

uint64_t StandaloneHost::writeInBackground(const std::string& path, std::vector<uint8_t> bytes) {
    return writer_->run(path, [path, bytes = std::move(bytes)](std::string& why) {
        return qva::writeFileCreatingFolders(path, bytes.data(), bytes.size(), &why);
    });
}

void StandaloneHost::takeBackgroundWrites() {
    for (const jx::BackgroundWriter::Done& done : writer_->takeDone()) {
        const bool quits = done.ticket == quitSettingsTicket_ || done.ticket == quitStateTicket_;
        if (quits && done.ok)
            (done.ticket == quitStateTicket_ ? stateWrittenAtQuit_ : settingsWrittenAtQuit_) = true;
        if (quits && !done.ok) unsaved_.push_back(done.path + ": " + done.why);
        if (!quits && !done.ok) reportWriteFailure(done.path, done.why);
    }
}

// The writes handed to the writer go first, in their order.
void StandaloneHost::finishBackgroundWrites() {
    if (!writer_->waitForAll(std::chrono::seconds(60)))
        report("KMOstrel: the disk has not finished the earlier writes after 60 s");
    takeBackgroundWrites();
}

bool StandaloneHost::writeStateFile(std::string* failed) {
    const std::string path = folder_ + "/state.qva";
    std::string why;
    if (runtime_.saveStateFile(path, &why)) return true;
    if (failed != nullptr)
        *failed = path + ": " + why;
    else
        report("KMOstrel: cannot write " + path + ": " + why);
    return false;
}

void StandaloneHost::save(qva::PluginApp&) {
    if (!runtimeReady_) return;
    finishBackgroundWrites();
    if (audioStarted_ && !streamPending_) writeAudioSettingsFile();
    writeStateFile();
}

namespace {
// "file: reason" of an editor's "could not write file: reason".
std::string unsavedPart(const std::string& why) {
    constexpr std::string_view lead = "could not write ";
    return why.rfind(lead, 0) == 0 ? why.substr(lead.size()) : why;
}
} // namespace

// The quit's writes go to the writer while the window keeps drawing: the
// close is refused until the frames find them done, and then asked for
// again. A signal's quit, or one with no window, writes them in place.
bool StandaloneHost::confirmQuit(qva::PluginApp& app) {
    if (!runtimeReady_) return true;
    const bool signalled = signalled_.load(std::memory_order_acquire);
    // The writes run (the close comes again once they are done), or the
    // question is open (a signal does not wait for its answer).
    if (quitWriting_ || (quitAsked_ && !signalled)) return false;
    if (!quitWritten_) {
        if (!signalled && (quitQuestion_ || app.editorView())) {
            startQuitWrites(app);
            return false;
        }
        writeForQuitInPlace(app);
    }
    quitWritten_ = false; // a later quit writes again
    if (unsaved_.empty() || quitAnyway_ || signalled) {
        closeDialogs(app);
        return true;
    }
    std::string text = "These could not be saved:\n";
    for (const std::string& part : unsaved_) text += "\n" + part;
    text += "\n\nFree some space or make the folder writable, then quit again; or quit anyway and lose "
            "these changes.";
    if (!quitQuestion_ && !app.editorView()) return true; // nobody to ask
    quitAsked_ = true;
    askingNow_ = true;
    askToQuit(app, text);
    askingNow_ = false;
    return !quitAsked_ && quitAnyway_;
}

// A notice or question still open goes first: the window it is over closes.
void StandaloneHost::closeDialogs(qva::PluginApp&) {
    qv::UIContext* ui = qv::currentUIContext();
    if (!ui) return;
    std::vector<qv::QVBaseWindow*> open;
    ui->viewports().forEach([&](qv::Viewport& v) {
        for (const char* id : {qva::kNoticeDialogId, kQuitDialogId})
            if (auto* w =
                    v.root ? jx::typedObjectCast<qv::QVBaseWindow>(v.root->getWidget(QVID(id))) : nullptr)
                open.push_back(w);
    });
    for (qv::QVBaseWindow* w : open) w->close();
}

void StandaloneHost::writeForQuitInPlace(qva::PluginApp& app) {
    finishBackgroundWrites();
    unsaved_.clear();
    if (std::string why; app.editor && !app.editor->writePending(why)) unsaved_.push_back(unsavedPart(why));
    std::string failed;
    settingsWrittenAtQuit_ = !audioStarted_ || streamPending_ || writeAudioSettingsFile(&failed);
    if (!settingsWrittenAtQuit_) unsaved_.push_back(failed);
    stateWrittenAtQuit_ = writeStateFile(&failed);
    if (!stateWrittenAtQuit_) unsaved_.push_back(failed);
}

// The editor's own writes (presets, tags) are let finish on their thread
// too; what of them is still pending is written once they are done.
void StandaloneHost::startQuitWrites(qva::PluginApp&) {
    unsaved_.clear();
    settingsWrittenAtQuit_ = true;
    quitSettingsTicket_ = 0;
    std::string path;
    if (audioStarted_ && !streamPending_ && audioSettingsToWrite(path)) {
        const AudioSettingsBytes b = encodeAudioSettings(host_->streamParameters(), *host_);
        settingsWrittenAtQuit_ = false;
        quitSettingsTicket_ = writeInBackground(path, std::vector<uint8_t>(b.begin(), b.end()));
    }
    stateWrittenAtQuit_ = false;
    quitStateTicket_ = 0;
    const std::string state = folder_ + "/state.qva";
    std::vector<uint8_t> blob(size_t(runtime_.stateSize()));
    const uint64_t size = blob.empty() ? 0 : runtime_.writeState(blob.data(), blob.size());
    if (size == 0) {
        unsaved_.push_back(state + ": the instrument gave no state");
    } else {
        blob.resize(size_t(size));
        quitStateTicket_ = writeInBackground(state, std::move(blob));
    }
    quitWriting_ = true;
    quitSlowShown_ = false;
    quitStarted_ = std::chrono::steady_clock::now();
}

// Each frame while the quit's writes run: a slow disk is said in the
// window; once they are done the close is asked for again.
void StandaloneHost::followQuitWrites(qva::PluginApp& app) {
    if (!quitWriting_) return;
    const bool editorWrites = app.editor && app.editor->writesUnderWay() > 0;
    if (writer_->unfinished() > 0 || editorWrites) {
        if (!quitSlowShown_ && std::chrono::steady_clock::now() - quitStarted_ >= kSlowQuit) {
            quitSlowShown_ = true;
            notify("saving " + std::to_string(++slowQuits_),
                   std::string(editorWrites ? "Saving the sound, the settings and the presets in "
                                            : "Saving the sound and the settings in ") +
                       folder_ + ": the disk is slow. KM-Ostrel ends once they are saved.");
            showNotices(app);
        }
        return;
    }
    takeBackgroundWrites();
    if (std::string why; app.editor && !app.editor->writePending(why))
        unsaved_.insert(unsaved_.begin(), unsavedPart(why));
    quitWriting_ = false;
    quitWritten_ = true;
    qv::platform::postToPlatformInstance(0, detached::kCloseEvent);
}

void StandaloneHost::askToQuit(qva::PluginApp& app, const std::string& text) {
    auto answer = [this](bool quit) {
        quitAsked_ = false;
        quitAnyway_ = quit;
        // An answer given later asks for the close again.
        if (quit && !askingNow_) qv::platform::postToPlatformInstance(0, detached::kCloseEvent);
    };
    if (quitQuestion_) {
        quitQuestion_(text, answer);
        return;
    }
    qv::MessageDialog d(qv::MessageDialog::kCustom, QVID());
    d.title = jx::ImmutableString(kQuitTitle);
    d.message = jx::ImmutableString(text);
    d.customButtons = {{QVID(kStayButtonId), jx::ImmutableString("Stay")},
                       {QVID(kQuitAnywayButtonId), jx::ImmutableString("Quit anyway")}};
    d.defaultButton = QVID(kStayButtonId);
    d.callback = [answer](QVID id, qv::QVMessageDialog*) { answer(id == QVID(kQuitAnywayButtonId)); };
    d.show(app.editorView(), QVID(kQuitDialogId));
}

void StandaloneHost::stop(qva::PluginApp&) {
    if (!runtimeReady_) return;
    qva::Notices::stopListeningForDriverNotes();
    removeSizingHook();
    shortcutSlot_.disconnect();
    // A picker's job still inside the host finishes first; later ones do nothing.
    pickerGate_->closeAndWait();
    finishBackgroundWrites();
    // What the quit wrote is not written again; what it could not write is
    // tried once more. A stream never opened leaves the settings file as it was.
    std::vector<std::string> unsaved;
    for (const std::string& part : unsaved_)
        if (part.rfind(folder_ + "/state.qva: ", 0) != 0 && part.rfind(folder_ + "/audio.qva: ", 0) != 0)
            unsaved.push_back(part);
    std::string failed;
    if (audioStarted_ && !streamPending_ && !settingsWrittenAtQuit_ && !writeAudioSettingsFile(&failed))
        unsaved.push_back(failed);
    streamPending_ = false;
    audioStarted_ = false;
    host_->stop();
    if (!stateWrittenAtQuit_ && !writeStateFile(&failed)) unsaved.push_back(failed);
    unsaved_ = std::move(unsaved);
    if (!unsaved_.empty()) {
        std::string line = "KMOstrel: quit without saving";
        for (size_t i = 0; i < unsaved_.size(); ++i) line += (i ? "; " : " ") + unsaved_[i];
        report(line);
    }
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
