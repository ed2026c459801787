#pragma once
// The standalone program's command line.
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

// The sample rates and block sizes the program plays at, whether they come
// from the command line or from the audio settings file.
constexpr uint32_t kMinSampleRate = 8000, kMaxSampleRate = 384000;
constexpr uint32_t kMinBlockFrames = 16, kMaxBlockFrames = 4096;

struct StandaloneOptions {
    bool headless = false;
    bool nullAudio = false;
    bool listDevices = false;
    bool listMidi = false;
    bool noMidi = false;
    bool help = false;
    bool logStartup = false; // the phases to the first frame, on stderr
    std::string device;
    uint32_t rate = 0;  // 0: from the settings file or the device
    uint32_t block = 0; // 0: from the settings file or 512
    int32_t program = -1;
    std::vector<std::string> midiIn;
};

// False with a message for an unknown option or a bad value. The option
// the framework reads itself (the GUI driver's "--gui-driver") is skipped.
bool parseCommandLine(int argc, char** argv, StandaloneOptions& out, std::string& error);
const char* usageText();

} // namespace ostrel
