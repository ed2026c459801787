// The standalone program's window, dialog folder and audio settings files
// of any bytes. A window state is taken only as the 12 bytes the writer
// makes, a dialog folder only as one absolute line; audio
// settings give a rate and block inside the program's bounds (or 0), pick
// only devices of the host's list with channels on that side (or what the
// caller had), and a record written back reads as itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/drivers/null_audio_driver.h"
#include "standalone/audio_settings.h"
#include "standalone/command_line.h"
#include "standalone/window_state.h"

namespace {

using Device = qva::NullAudioDriver::Device;

Device device(const std::string& name, uint32_t outputs, uint32_t inputs) {
    Device d;
    d.endpoint = name + "#" + std::to_string(outputs) + std::to_string(inputs);
    d.name = name;
    d.outputChannels = outputs;
    d.inputChannels = inputs;
    return d;
}

// Outputs "Speakers" and "Twin" twice, an input "Mic", and a name of 191 bytes.
qva::AudioHost& host() {
    static qva::AudioHost* h = [] {
        auto* made = new qva::AudioHost();
        std::vector<Device> devices = {device("Speakers", 2, 0), device("Twin", 2, 0), device("Twin", 1, 0),
                                       device("Mic", 0, 2), device(std::string(191, 'n'), 2, 2)};
        made->initialize(0, std::make_unique<qva::NullAudioDriver>(std::move(devices),
                                                                   qva::NullAudioDriver::Pacing::Manual));
        return made;
    }();
    return *h;
}

bool knownOrKept(uint32_t id, uint32_t before, bool input) {
    if (id == before || id == 0 || (input && id == qva::kLoopbackDeviceId)) return true;
    for (const qva::AudioDeviceInfo& d : host().deviceList())
        if (d.id == id) return (input ? d.inputChannels : d.outputChannels) > 0;
    return false;
}

bool inBounds(uint32_t v, uint32_t low, uint32_t high) {
    return v == 0 || (v >= low && v <= high);
}

void audioSettings(const uint8_t* data, size_t size, bool hasInputs) {
    qva::AudioStreamParameters p;
    p.outputDevice = 77;
    p.inputDevice = 78;
    p.sampleRate = 96000;
    p.blockSize = 64;
    const qva::AudioStreamParameters before = p;
    ostrel::decodeAudioSettings(data, size, host(), p, hasInputs);
    if (size != ostrel::kAudioSettingsSize && ostrel::storedDriverType(data, size) != -1) std::abort();
    // A file is either taken (no problem told) or told why it is not.
    const bool taken = size == ostrel::kAudioSettingsSize && std::memcmp(data, "DAVQ\2\0\0\0", 8) == 0;
    if (ostrel::audioSettingsProblem(data, size).empty() != taken) std::abort();
    if (!inBounds(p.sampleRate, ostrel::kMinSampleRate, ostrel::kMaxSampleRate) ||
        !inBounds(p.blockSize, ostrel::kMinBlockFrames, ostrel::kMaxBlockFrames))
        std::abort();
    if (!knownOrKept(p.outputDevice, before.outputDevice, false) ||
        !knownOrKept(p.inputDevice, before.inputDevice, true))
        std::abort();
    if (!hasInputs && (p.inputDevice != before.inputDevice || p.inputFollowsDefault)) std::abort();
    // What is written back reads as the same rate, block and output.
    const ostrel::AudioSettingsBytes b = ostrel::encodeAudioSettings(p, host());
    qva::AudioStreamParameters back = before;
    ostrel::decodeAudioSettings(b.data(), b.size(), host(), back, hasInputs);
    if (back.sampleRate != p.sampleRate || back.blockSize != p.blockSize ||
        back.outputFollowsDefault != p.outputFollowsDefault)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // A block of exactly the input's size, so a read past it is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(bytes.get(), data, size);
    bool maximised = false;
    if (ostrel::decodeWindowState(bytes.get(), size, maximised)) {
        if (size != 12 || std::memcmp(bytes.get(), "WAVQ", 4) != 0) std::abort();
        bool again = !maximised;
        const ostrel::WindowStateBytes b = ostrel::encodeWindowState(maximised);
        if (!ostrel::decodeWindowState(b.data(), b.size(), again) || again != maximised) std::abort();
    }
    // A dialog folder is one absolute line, and writes back as itself.
    const std::string folder = ostrel::decodeDialogFolder(bytes.get(), size);
    if (!folder.empty()) {
        if (folder[0] != '/' || folder.find('\n') != std::string::npos || folder.size() + 1 != size)
            std::abort();
        if (ostrel::encodeDialogFolder(folder) !=
            std::string(reinterpret_cast<const char*>(bytes.get()), size))
            std::abort();
    }
    audioSettings(bytes.get(), size, false);
    audioSettings(bytes.get(), size, true);
    return 0;
}
