#pragma once
// The standalone program's side of the instrument's application: the
// runtime, the audio host and its stream, and the state and audio settings
// files in the user data folder. The start hook restores the state, opens
// the stream and plays; the stop hook saves the audio settings, stops the
// host and saves the state.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/drivers/audio_host.h"
#include "audio/drivers/midi_driver.h"
#include "audio/plugin_runtime.h"
#include "base/background_writer.h"
#include "base/slot.h"
#include "instrument_ui/notices.h"
#include "instrument_ui/plugin_app.h"
#include "standalone/command_line.h"
#include "standalone/job_gate.h"
#include "standalone/saved_state.h"
#include "standalone/window_state.h"
#include "ui/core/widget_listener.h"

namespace qv {
class ViewportManager;
struct Viewport;
} // namespace qv

namespace ostrel {

// The audio host's open flags for the program: the default output and the
// loopback entries listed, and the default input too when the instrument
// takes audio input.
uint32_t standaloneOpenFlags(const qva::PluginDescriptor* descriptor);

class StandaloneHost : public qva::PluginAppHost {
public:
    // Refused state files kept aside: state.qva.bad, state.qva.bad.1 ... .bad.9.
    static constexpr uint32_t kKeptStateFiles = ostrel::kKeptStateFiles;

    // driver: the audio driver to play through (null: the null driver with
    // --null-audio, else the system's).
    StandaloneHost(const qva::PluginEntryPoints& entries, const StandaloneOptions& options,
                   std::unique_ptr<qva::AudioDriver> driver = nullptr);
    ~StandaloneHost() override;

    bool start(qva::PluginApp& app) override;
    void frame(qva::PluginApp& app) override;
    void save(qva::PluginApp& app) override;
    void stop(qva::PluginApp& app) override;
    // Before the main window closes: writes the state, the audio settings
    // and what the editor holds back. When one of them cannot be written
    // the window says which and why, and the user stays (false: free
    // space, then quit again) or quits anyway. A quit from a signal, or
    // with no window to ask in, writes what it can and goes on.
    bool confirmQuit(qva::PluginApp& app) override;
    void releaseRuntime(qva::PluginApp& app) override;
    // The settings window's style sheet after the instrument's, the editor
    // in the main window's content root, then startAudio.
    void buildEditor(qva::PluginApp& app) override;
    // The start's last steps, after the editor: MIDI, then the stream (or
    // its deferral past the first frame). Once per start; nothing before a
    // start that succeeded.
    void startAudio();
    bool standaloneBuild() const override { return true; }
    void toggleAudioSettingsWindow(qva::PluginApp& app) override;

    // The standalone host of the calling thread's UI context's application,
    // while that application runs; null otherwise (the plug-in, tests
    // without an application, the start and stop hooks).
    static StandaloneHost* current();
    // That application (whatever its host), or null.
    static qva::PluginApp* currentApp();
    // Opens the audio settings window over the active viewport, or closes
    // the one that is open (Ctrl+Comma, and the "AudioSettingsButton").
    void toggleAudioSettingsWindow();
    qv::QVWidget* settingsWindow() const { return settingsWindow_.get(); }
    // The gate the device pickers' jobs pass while they use the audio host;
    // the teardown closes it and waits for them.
    const std::shared_ptr<JobGate>& pickerGate() const { return pickerGate_; }

    qva::PluginRuntime& runtime() { return runtime_; }
    qva::AudioHost& audioHost() { return *host_; }
    const std::string& folder() const { return folder_; }
    // Where the MIDI port manager takes its driver (default: the ALSA
    // sequencer with the named inputs); set before the start.
    void setMidiDriverFactory(qva::MidiManager::DriverFactory factory) { midiFactory_ = std::move(factory); }
    // The MIDI port manager (null with --no-midi or before the start).
    qva::MidiManager* midi() { return midi_.get(); }
    // What the settings window's Midi tab tells of the MIDI input, one line
    // per "\n"-separated part: off by --no-midi, no sequencer, or the port.
    std::string midiStatus() const;
    // The thread that writes the settings while the program runs.
    const jx::BackgroundWriter& writer() const { return *writer_; }
    // Where report lines go (standard error by default).
    void setReport(std::FILE* out) { report_ = out; }

    // The quit's writes run on the writer (the close waits for them).
    bool quitSaving() const { return quitWriting_; }
    // A signal ends the program (any thread): its quit asks nothing.
    void endBySignal() { signalled_.store(true, std::memory_order_release); }
    // What the last quit could not write, each "file: reason"; empty when
    // it wrote everything. The program's end then says so on one line and
    // ends with a non-zero status.
    const std::vector<std::string>& unsavedAtQuit() const { return unsaved_; }
    // How the quit's question is asked: `answer(true)` quits anyway,
    // `answer(false)` stays. By default a dialog over the editor's view.
    using QuitQuestion = std::function<void(const std::string& text, std::function<void(bool)> answer)>;
    void setQuitQuestion(QuitQuestion question) { quitQuestion_ = std::move(question); }
    // Says something to the user in the main window, once per key (the
    // first text a key was given is kept): a dialog over the editor at
    // the next frame that has one, and a report line.
    void notify(const std::string& key, const std::string& text);
    // Every text notify was given, in order.
    const std::vector<std::string>& notices() const { return notices_.texts(); }

    // The stream opens after the window's first frame instead of in the
    // start hook: `afterFirstFrame` runs once the first frame is presented
    // (at the next frame), and the stream opens at the first frame from then
    // on at which `ready` answers true (polled, never waited for). Opening
    // the settings window before that opens it at once; a save or stop
    // before that leaves the audio settings file as it was. Set before
    // the start; the program starts its circuits' settling this way, so no
    // start-up work waits for it or shares the processors with it.
    struct StreamDeferral {
        std::function<void()> afterFirstFrame;
        std::function<bool()> ready;
    };
    void deferStreamPastFirstFrame(StreamDeferral deferral);
    // Until then the audio host is not initialised and plays nothing.
    bool streamDeferred() const { return streamPending_; }

    // The stream-configuration callback (the thread that configured the
    // stream, before the stream starts): prepares the runtime and sizes the
    // silence and scratch buffers for the stream's block size.
    void onStreamParameters(const qva::AudioStreamParameters& parameters);
    // The audio-block callback (the host's stream thread): binds the device's
    // channels to the runtime's, drains the MIDI input and runs one block.
    // It allocates nothing and takes no lock.
    void onAudioBlock(const qva::BufferView& input, qva::BufferView& output);

    // The buffers the configuration sized: zeros for inputs the device lacks,
    // and room for outputs it lacks (main outputs beyond its two, then the
    // auxiliary buses), one block each; null for an instrument without them.
    uint32_t blockCapacity() const { return blockCapacity_.load(std::memory_order_acquire); }
    const float* silence() const { return silence_.get(); }
    const float* scratch() const { return scratch_.get(); }

private:
    void restoreState();
    void openStream();
    // A deferred stream's steps at a frame, and its opening.
    void advanceDeferredStream();
    void openDeferredStream();
    void openMidi();
    // Title, maximised state, size limits, sizing hook, size and position
    // of the main window, when a platform back end serves the viewports.
    void setupWindow();
    // Takes the sizing hook off the main window.
    void removeSizingHook();
    void saveWindowStateIfChanged();
    void keepSettingsWindowInside();
    void restoreDialogFolder();
    void saveDialogFolderIfChanged();
    // Sizes the main window again when the editor changed its size rules
    // or the window left them; a size is asked for once until it changes.
    void followWindowSize();
    // The window's size limits at the scale the sizing hook holds.
    void sendWindowLimits(qv::ViewportManager& viewports, qv::Viewport* viewport);
    void saveAudioSettingsIfChanged();
    // False, with "file: reason" in failed (else a report line), when the
    // file could not be written.
    bool writeAudioSettingsFile(std::string* failed = nullptr);
    bool audioSettingsToWrite(std::string& path);
    void reportWriteFailure(const std::string& path, const std::string& why);
    // The settings written while the program runs (window.qva, audio.qva)
    // go to the writer's thread, so a slow disk never stalls a frame; the
    // frames report what failed, and the quit and the stop wait for them.
    uint64_t writeInBackground(const std::string& path, std::vector<uint8_t> bytes);
    void writeForQuitInPlace(qva::PluginApp& app);
    void startQuitWrites(qva::PluginApp& app);
    void followQuitWrites(qva::PluginApp& app);
    void takeBackgroundWrites();
    void finishBackgroundWrites();
    bool writeStateFile(std::string* failed = nullptr);
    // The start's checks: a folder in place of a file, a folder that takes no files.
    void checkSavingPlaces();
    void showNotices(qva::PluginApp& app);
    // The graphics driver's note (its shader cache switched off) as a notice.
    void takeDriverNotes();
    void askToQuit(qva::PluginApp& app, const std::string& text);
    void closeDialogs(qva::PluginApp& app);
    void report(const std::string& line);
    static void onMidiWritten(void* user);
    void onShortcut(qv::QVWidget* target, const qv::WidgetEvent& event, bool& handled);

    const qva::PluginEntryPoints& entries_;
    StandaloneOptions options_;
    qva::PluginRuntime runtime_;
    std::unique_ptr<qva::AudioHost> host_;
    std::unique_ptr<qva::AudioDriver> driver_;
    // The sequencer port and the batch the audio thread drains it into.
    std::unique_ptr<qva::MidiManager> midi_;
    std::unique_ptr<qva::MidiMessageBatch> midiBatch_;
    qva::MidiManager::DriverFactory midiFactory_;
    std::string folder_;
    std::FILE* report_ = stderr;
    // Replaced by the configuration only while the stream is stopped; the
    // block reads them after blockCapacity_.
    std::unique_ptr<float[]> silence_;
    std::unique_ptr<float[]> scratch_;
    std::atomic<uint32_t> blockCapacity_{0};
    std::atomic<bool> audioSettingsDirty_{false};
    // The longest wait of the UI thread between two frames (ms).
    static constexpr int32_t kPollWaitMs = 16;
    std::shared_ptr<JobGate> pickerGate_ = std::make_shared<JobGate>();
    std::unique_ptr<jx::BackgroundWriter> writer_ = std::make_unique<jx::BackgroundWriter>();
    qv::WidgetSafePtrT<qv::QVWidget> settingsWindow_;
    jx::Slot<qv::QVWidget*, const qv::WidgetEvent&, bool&> shortcutSlot_;
    bool runtimeReady_ = false;
    StreamDeferral deferral_;
    bool deferStream_ = false;
    bool streamPending_ = false;
    // startAudio ran: the audio settings are the stream's to keep.
    bool audioStarted_ = false;
    uint32_t deferredFrames_ = 0;
    bool windowMaximised_ = false;
    std::atomic<bool> signalled_{false};
    bool quitAnyway_ = false;
    bool quitAsked_ = false;
    bool askingNow_ = false;
    bool stateWrittenAtQuit_ = false;
    // The quit's writes on the writer: under way, done (the close asked
    // for again), their tickets, when they started and whether the slow
    // disk was said.
    bool quitWriting_ = false;
    bool quitWritten_ = false;
    bool quitSlowShown_ = false;
    uint32_t slowQuits_ = 0;
    uint64_t quitSettingsTicket_ = 0;
    uint64_t quitStateTicket_ = 0;
    std::chrono::steady_clock::time_point quitStarted_{};
    static constexpr std::chrono::milliseconds kSlowQuit{500};
    bool settingsWrittenAtQuit_ = false;
    std::vector<std::string> unsaved_;
    QuitQuestion quitQuestion_;
    // What the window is told, the graphics driver's note among them.
    qva::Notices notices_;
    // The dialog folder as last written to dialog-folder.txt.
    std::string savedDialogFolder_;
    bool windowed_ = false;
    // The sizing hook's data; its scale is the main window's.
    WindowSizing sizing_;
    int32_t requestedWidth_ = 0;
    int32_t requestedHeight_ = 0;
};

} // namespace ostrel
