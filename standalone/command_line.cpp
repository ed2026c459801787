/*
 * Turns argv into a StandaloneOptions in one pass from left to right. Options are matched as whole
 * words, so "--rate=48000" is unknown, and an option with a value takes the next argument through
 * the value lambda. Numbers then go through parseUnsigned with that option's range. The first
 * problem ends the pass with a message in error, and the options read before it stay set in o.
 */
#include "standalone/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ostrel {

namespace {
bool parseUnsigned(const char* text, uint32_t low, uint32_t high, uint32_t& out) {
    if (!text || !*text) return false;
    // strtoul reports overflow through errno but does not clear it, so an older error would count
    // against a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    // The end must be the closing zero, so "48000x" is refused. strtoul accepts "-5" and wraps it
    // to a huge number, hence the test for the sign. The range is checked before the cast: with a
    // 64-bit unsigned long, 4294967297 would otherwise become 1.
    if (errno != 0 || *end != '\0' || text[0] == '-' || v < low || v > high) return false;
    out = static_cast<uint32_t>(v);
    return true;
}
} // namespace

const char* usageText() {
    // The ranges here are plain text; keep them in step with the constants in command_line.h and
    // the 0..15 in parseCommandLine.
    return "usage: KMOstrel [options]\n"
           "  --headless         run without a window (stop with Ctrl+C or SIGTERM)\n"
           "  --null-audio       play through the null driver (no sound)\n"
           "  --list-devices     list the audio devices and exit\n"
           "  --device NAME      play through the output device NAME\n"
           "  --rate HZ          sample rate (8000..384000)\n"
           "  --block N          frames per block (16..4096)\n"
           "  --midi-in PORT     connect the sequencer port PORT (repeatable)\n"
           "  --list-midi        list the readable sequencer ports and exit\n"
           "  --no-midi          open no MIDI port\n"
           "  --program N        start with factory program N (0..15)\n"
           "  --gui-driver       let a GUI driver client drive the program (developer tools)\n"
           "  --log-startup      print the time each start-up phase takes, to the first frame\n"
           "  --help, -h         show this text\n";
}

bool parseCommandLine(int argc, char** argv, StandaloneOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            // Moves i past the value, so it is not read as an option: "--device --headless" sets
            // the device name to "--headless".
            return argv[++i];
        };
        if (!std::strcmp(a, "--headless")) {
            o.headless = true;
        } else if (!std::strcmp(a, "--null-audio")) {
            o.nullAudio = true;
        } else if (!std::strcmp(a, "--list-devices")) {
            o.listDevices = true;
        } else if (!std::strcmp(a, "--list-midi")) {
            o.listMidi = true;
        } else if (!std::strcmp(a, "--no-midi")) {
            o.noMidi = true;
        } else if (!std::strcmp(a, "--log-startup")) {
            o.logStartup = true;
        } else if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            // Parsing goes on after this, so a wrong option later still makes the call fail.
            o.help = true;
        } else if (!std::strcmp(a, "--device")) {
            const char* v = value(a);
            if (!v) return false;
            o.device = v;
        } else if (!std::strcmp(a, "--midi-in")) {
            const char* v = value(a);
            if (!v) return false;
            // Each one adds a port, while a second --device, --rate, --block or --program replaces
            // the first.
            o.midiIn.emplace_back(v);
        } else if (!std::strcmp(a, "--rate") || !std::strcmp(a, "--block") || !std::strcmp(a, "--program")) {
            const char* v = value(a);
            if (!v) return false;
            uint32_t n = 0;
            const bool rate = !std::strcmp(a, "--rate"), block = !std::strcmp(a, "--block");
            const bool ok = rate    ? parseUnsigned(v, kMinSampleRate, kMaxSampleRate, n)
                            : block ? parseUnsigned(v, kMinBlockFrames, kMaxBlockFrames, n)
                                    : parseUnsigned(v, 0, 15, n);
            if (!ok) {
                error = std::string("bad value for ") + a + ": \"" + v + "\"";
                return false;
            }
            if (rate)
                o.rate = n;
            else if (block)
                o.block = n;
            else
                o.program = int32_t(n);
        } else if (!std::strcmp(a, "--gui-driver")) {
            // The developer tools' driver reads its own flag, written just so.
        } else {
            error = std::string("unknown option \"") + a + "\"";
            return false;
        }
    }
    return true;
}

} // namespace ostrel
