#pragma once
// The standalone program's side of the instrument's application: the
// runtime, the audio host and its stream, and the state and audio settings
// files in the user data folder. The start hook restores the state, opens
// the stream and plays; the stop hook saves the audio settings, stops the
// host and saves the state.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "audio/drivers/audio_host.h"
#include "audio/drivers/midi_driver.h"
#include "audio/plugin_runtime.h"
#include "instrument_ui/plugin_app.h"
#include "standalone/command_line.h"

namespace ostrel {

class StandaloneHost : public qva::PluginAppHost {
public:
    static constexpr uint64_t kMaxStateFileBytes = 64ull << 20;

    // driver: the audio driver to play through (null: the null driver with
    // --null-audio, else the system's).
    StandaloneHost(const qva::PluginEntryPoints& entries, const StandaloneOptions& options,
                   std::unique_ptr<qva::AudioDriver> driver = nullptr);
    ~StandaloneHost() override;

    bool start(qva::PluginApp& app) override;
    void frame(qva::PluginApp& app) override;
    void save(qva::PluginApp& app) override;
    void stop(qva::PluginApp& app) override;

    qva::PluginRuntime& runtime() { return runtime_; }
    qva::AudioHost& audioHost() { return *host_; }
    const std::string& folder() const { return folder_; }
    // The MIDI port manager (null with --no-midi or before the start).
    qva::MidiManager* midi() { return midi_.get(); }
    // Where report lines go (standard error by default).
    void setReport(std::FILE* out) { report_ = out; }

    // The audio-block callback (the host's stream thread).
    void onAudioBlock(const qva::BufferView& input, qva::BufferView& output);

private:
    void restoreState();
    void openStream();
    void openMidi();
    // Title, maximised state, size limits, sizing hook, size and position
    // of the main window, when a platform back end serves the viewports.
    void setupWindow();
    void saveWindowStateIfChanged();
    void saveAudioSettingsIfChanged();
    void writeAudioSettingsFile();
    void writeStateFile();
    void report(const std::string& line);

    const qva::PluginEntryPoints& entries_;
    StandaloneOptions options_;
    qva::PluginRuntime runtime_;
    std::unique_ptr<qva::AudioHost> host_;
    std::unique_ptr<qva::AudioDriver> driver_;
    // The sequencer port and the batch the audio thread drains it into.
    std::unique_ptr<qva::MidiManager> midi_;
    std::unique_ptr<qva::MidiMessageBatch> midiBatch_;
    std::string folder_;
    std::FILE* report_ = stderr;
    std::atomic<uint32_t> configuredBlock_{0};
    std::atomic<bool> audioSettingsDirty_{false};
    bool runtimeReady_ = false;
    bool windowMaximised_ = false;
    bool windowed_ = false;
};

} // namespace ostrel
