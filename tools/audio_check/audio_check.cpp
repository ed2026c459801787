// Lists the audio devices and plays a tone through the audio host.
//
//   kmo_audio_check --list
//   kmo_audio_check [--device NAME] [--seconds N] [--rate HZ] [--block FRAMES] [--null]
//
// The tone is 440 Hz on the left and 660 Hz on the right at -12 dBFS. Every
// second one line gives the blocks delivered, the output peaks and the device;
// unplugging the device moves the stream to the default device.

#include "audio/drivers/audio_host.h"
#include "audio/drivers/device_list.h"
#include "audio/drivers/null_audio_driver.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace qva;

// Answers 2 for a bad command line, 1 for an unknown device name and 0 after listing or playing.
int main(int argc, char** argv) {
    bool list = false, useNull = false;
    std::string device;
    double seconds = 5;
    uint32_t rate = 0, block = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // An option that needs a value matches only if another word follows; "--rate" as the last
        // word ends in the usage text.
        const bool more = i + 1 < argc;
        if (!std::strcmp(a, "--list"))
            list = true;
        else if (!std::strcmp(a, "--null"))
            useNull = true;
        else if (!std::strcmp(a, "--device") && more)
            device = argv[++i];
        else if (!std::strcmp(a, "--seconds") && more)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(a, "--rate") && more)
            rate = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (!std::strcmp(a, "--block") && more)
            block = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else {
            std::fprintf(
                stderr,
                "usage: %s [--list] [--device NAME] [--seconds N] [--rate HZ] [--block FRAMES] [--null]\n",
                argv[0]);
            return 2;
        }
    }

    AudioHost host;
    host.initialize(kOpenDefaultOutput, useNull ? std::make_unique<NullAudioDriver>() : nullptr);
    if (list) {
        printDeviceList(stdout, host);
        return 0;
    }
    std::printf("driver: %s (type %u)\n", host.currentDriver().name.c_str(), host.currentDriver().typeId);
    const std::vector<AudioDeviceInfo> devices = host.deviceList();

    // Starts from the host's own parameters, so that only what the command line names is changed.
    AudioStreamParameters p = host.streamParameters();
    if (!device.empty()) {
        bool found = false;
        for (const AudioDeviceInfo& d : devices) {
            if (d.name == device) {
                p.outputDevice = d.id;
                // The values held for the former device are cleared along with the switch. A
                // --rate is applied further down, so it still wins over the zero set here.
                p.outputChannels = 0;
                p.outputFollowsDefault = 0;
                p.sampleRate = 0;
                found = true;
            }
        }
        if (!found) {
            std::fprintf(stderr, "no device named \"%s\" (see --list)\n", device.c_str());
            return 1;
        }
    }
    // Zero means the option was not given, and the host's value stays.
    if (rate) p.sampleRate = rate;
    if (block) p.blockSize = block;

    // The audio callback counts and the main loop reads, possibly on different threads, hence the
    // atomics. The rate of 48000 holds until the stream reports its own.
    std::atomic<uint64_t> blocks{0};
    std::atomic<uint32_t> streamRate{48000};
    // Only the audio callback touches the phases, so they need no atomic.
    double phaseL = 0, phaseR = 0;
    // The callbacks are set before the stream is opened, so its first configuration and first
    // block already find them.
    host.setStreamConfigCallback([&](const AudioStreamParameters& s) {
        streamRate = s.sampleRate;
        std::printf("stream: device %u, %u Hz, %u frames, %u out channels\n", s.outputDevice, s.sampleRate,
                    s.blockSize, s.outputChannels);
    });
    host.setAudioCallback([&](const BufferView&, BufferView& out, double, AudioStreamStatus) {
        // Read once, so the pitch stays constant within a block even if the stream changes.
        const double sr = streamRate.load();
        for (uint32_t i = 0; i < out.frameCount(); ++i) {
            // An amplitude of 0.25 is 20 * log10(0.25), about -12 dBFS.
            out.channel(0)[i] = float(0.25 * std::sin(phaseL));
            out.channel(1)[i] = float(0.25 * std::sin(phaseR));
            // At 48000 Hz the left phase moves about 0.0576 radians per frame. It carries over
            // from block to block, which avoids clicks, and the wrap at a full turn keeps it small
            // and precise.
            phaseL = std::fmod(phaseL + 2 * M_PI * 440 / sr, 2 * M_PI);
            phaseR = std::fmod(phaseR + 2 * M_PI * 660 / sr, 2 * M_PI);
        }
        // Relaxed is enough: the count does not order any other data.
        blocks.fetch_add(1, std::memory_order_relaxed);
    });
    host.setEventCallback(
        [](int32_t code, const std::string& text) { std::printf("event %d: %s\n", code, text.c_str()); });
    if (!host.setStreamParameters(p)) {
        host.service();
        std::fprintf(stderr, "the stream did not open\n");
    }
    const auto start = std::chrono::steady_clock::now();
    auto nextReport = start + std::chrono::seconds(1);
    // The limit is a duration in double, so "--seconds 0.5" works; text that is not a number gives
    // 0 and the loop does not run.
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        host.service();
        host.pollDeviceState();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        if (std::chrono::steady_clock::now() >= nextReport) {
            // Advances from the planned time, not from now, so the delays of the 16 ms sleep do
            // not add up.
            nextReport += std::chrono::seconds(1);
            std::printf("blocks %llu  peaks %.3f %.3f  running %d\n", (unsigned long long)blocks.load(),
                        host.outputPeak(0), host.outputPeak(1), host.running() ? 1 : 0);
            // Shows each line at once even when stdout is a pipe and therefore fully buffered.
            std::fflush(stdout);
        }
    }
    // The callbacks refer to locals declared after host, which are destroyed before it, so the
    // stream has to stop while they still exist.
    host.stop();
    return 0;
}
