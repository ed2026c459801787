/*
 * Turns the host's stream parameters into a fixed 408-byte record and back. Both directions share
 * one layout: magic, version, driver type, rate and block in the first 20 bytes, a choice byte per
 * side at 20 and 21, and the device names at 24 and 216. Devices are stored by name, not by id, so
 * reading looks the id up again in the host's current list. Every reader goes through validFile
 * first, so a rejected file leaves the caller's parameters as they were.
 */
#include "standalone/audio_settings.h"

#include <cstring>
#include <vector>

#include "audio/state_files.h"
#include "standalone/command_line.h"
#include "standalone/saved_state.h"

namespace ostrel {

namespace {
// A name field spans 192 bytes: the input name covers 24 to 215 and the output name 216 to 407,
// which ends the record at 408, kAudioSettingsSize. Changing one of these numbers means changing
// the others.
constexpr size_t kNameField = 192;
constexpr size_t kInputName = 24, kOutputName = 216;

// Lowest byte first, whatever the machine's own order: 48000 (0xBB80) is stored as 80 BB 00 00.
void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* at) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would not
    // fit after << 24.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Expects a zeroed field. At most 191 bytes are copied, so the last one stays zero and ends the
// text; with id 0 or an unknown device the field stays empty.
void putName(uint8_t* field, const qva::AudioHost& host, uint32_t id) {
    qva::AudioDeviceInfo d;
    if (id == 0 || !host.deviceById(id, d)) return;
    std::memcpy(field, d.name.data(), std::min(d.name.size(), kNameField - 1));
}

// The field's text: up to its first zero byte, else all 192 bytes.
std::string nameOf(const uint8_t* field) {
    const void* zero = std::memchr(field, 0, kNameField);
    const size_t n = zero ? size_t(static_cast<const uint8_t*>(zero) - field) : kNameField;
    return std::string(reinterpret_cast<const char*>(field), n);
}

bool validFile(const uint8_t* b, size_t size) {
    // The null and size tests come first, so the magic and version are read only from a full
    // record.
    return b && size == kAudioSettingsSize && std::memcmp(b, "DAVQ", 4) == 0 && get32(b + 4) == 2;
}

// A value the command line would refuse reads as 0, the default: a rate or
// block that opens no stream would otherwise silence every later start
// (and be written back), and a tiny block at a huge rate costs a core.
uint32_t withinBounds(uint32_t v, uint32_t low, uint32_t high) {
    return v >= low && v <= high ? v : 0;
}

// The first device with channels on that side whose name matches exactly; 0 for none.
uint32_t deviceNamed(const qva::AudioHost& host, const std::string& name, bool input) {
    for (const qva::AudioDeviceInfo& d : host.deviceList())
        if ((input ? d.inputChannels : d.outputChannels) > 0 && d.name == name) return d.id;
    return 0;
}
} // namespace

AudioSettingsBytes encodeAudioSettings(const qva::AudioStreamParameters& p, const qva::AudioHost& host) {
    AudioSettingsBytes b{};
    std::memcpy(b.data(), "DAVQ", 4);
    put32(b.data() + 4, 2);
    put32(b.data() + 8, p.driverType);
    put32(b.data() + 12, p.sampleRate);
    put32(b.data() + 16, p.blockSize);
    // The first match decides: an input that follows the default is stored as 1 even when
    // inputDevice also holds an id. Only a 3 makes the decoder read the name.
    b[20] = p.inputFollowsDefault ? 1 : p.inputDevice == qva::kLoopbackDeviceId ? 2 : p.inputDevice ? 3 : 0;
    b[21] = p.outputFollowsDefault ? 1 : p.outputDevice ? 3 : 0;
    putName(b.data() + kInputName, host, p.inputDevice);
    putName(b.data() + kOutputName, host, p.outputDevice);
    return b;
}

int32_t storedDriverType(const uint8_t* bytes, size_t size) {
    return validFile(bytes, size) ? int32_t(get32(bytes + 8)) : -1;
}

uint32_t storedSampleRate(const uint8_t* bytes, size_t size) {
    return validFile(bytes, size) ? withinBounds(get32(bytes + 12), kMinSampleRate, kMaxSampleRate) : 0;
}

uint32_t readStoredSampleRate(const std::string& path) {
    std::vector<uint8_t> bytes;
    return qva::readFileToVector(path, bytes) ? storedSampleRate(bytes.data(), bytes.size()) : 0;
}

uint32_t readStoredBlockSize(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!qva::readFileToVector(path, bytes) || !validFile(bytes.data(), bytes.size())) return 0;
    return withinBounds(get32(bytes.data() + 16), kMinBlockFrames, kMaxBlockFrames);
}

void decodeAudioSettings(const uint8_t* b, size_t size, const qva::AudioHost& host,
                         qva::AudioStreamParameters& p, bool hasMainInputs) {
    if (!validFile(b, size)) return;
    p.sampleRate = storedSampleRate(b, size);
    p.blockSize = withinBounds(get32(b + 16), kMinBlockFrames, kMaxBlockFrames);
    if (hasMainInputs) {
        switch (b[20]) {
        case 1:
            p.inputFollowsDefault = 1, p.inputDevice = 0, p.inputChannels = 0;
            break;
        case 2:
            p.inputFollowsDefault = 0, p.inputDevice = qva::kLoopbackDeviceId, p.inputChannels = 0;
            break;
        case 3: {
            const std::string name = nameOf(b + kInputName);
            // An empty or unmatched name leaves the input as the caller had it, so a device that
            // is not in the list now does not turn the input off.
            if (const uint32_t id = name.empty() ? 0 : deviceNamed(host, name, true))
                p.inputFollowsDefault = 0, p.inputDevice = id, p.inputChannels = 0;
            break;
        }
        default:
            p.inputFollowsDefault = 0, p.inputDevice = 0, p.inputChannels = 0;
        }
    }
    switch (b[21]) {
    case 1:
        p.outputFollowsDefault = 1, p.outputDevice = 0, p.outputChannels = 0;
        break;
    // Encoding gives no 2 for an output; a file that holds one keeps the caller's output.
    case 2:
        break;
    case 3: {
        const std::string name = nameOf(b + kOutputName);
        if (const uint32_t id = name.empty() ? 0 : deviceNamed(host, name, false))
            p.outputFollowsDefault = 0, p.outputDevice = id, p.outputChannels = 0;
        break;
    }
    default:
        p.outputFollowsDefault = 0, p.outputDevice = 0, p.outputChannels = 0;
    }
}

std::string audioSettingsPath(const std::string& instrumentName) {
    const std::string folder = qva::userDataFolder(instrumentName);
    qva::createParentFolders(folder);
    return folder + "/audio.qva";
}

bool writeAudioSettings(const std::string& path, const qva::AudioHost& host, std::string* why) {
    const AudioSettingsBytes b = encodeAudioSettings(host.streamParameters(), host);
    return qva::writeFileCreatingFolders(path, b.data(), b.size(), why);
}

std::string audioSettingsProblem(const uint8_t* b, size_t size) {
    if (validFile(b, size)) return {};
    const bool magic = b != nullptr && size >= 8 && std::memcmp(b, "DAVQ", 4) == 0;
    // A version 3 file counts as newer at any length from 8 bytes up, while version 2 with a wrong
    // length falls through to "is damaged".
    if (magic && get32(b + 4) > 2)
        return "was written by a newer version (" + std::to_string(get32(b + 4)) + "; this one reads 2)";
    if (magic && get32(b + 4) < 2) return "was written by an older version that this one does not read";
    return "is damaged";
}

std::string readAudioSettings(const std::string& path, const qva::AudioHost& host,
                              qva::AudioStreamParameters& p, bool hasMainInputs, std::string* keptAs) {
    std::vector<uint8_t> bytes;
    // A file that cannot be read ends here with an empty answer, just like a file that is taken,
    // and keptAs is not touched.
    if (!qva::readFileToVector(path, bytes)) return {};
    decodeAudioSettings(bytes.data(), bytes.size(), host, p, hasMainInputs);
    std::string problem = audioSettingsProblem(bytes.data(), bytes.size());
    // A newer version's settings, or a damaged file, outlive the defaults
    // written over them.
    if (!problem.empty()) {
        const std::string aside = keepCopyAside(path, bytes);
        if (keptAs != nullptr) *keptAs = aside;
    }
    return problem;
}

} // namespace ostrel
