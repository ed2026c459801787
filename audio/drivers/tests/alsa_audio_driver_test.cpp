#include "audio/drivers/alsa_audio_driver.h"
#include "audio/drivers/audio_host.h"
#include "audio/drivers/tests/allocation_counter.h"
#include "audio/drivers/tests/alsa_write_fake.h"
#include "base/logger.h"
#include "base/process_services.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace qva {
namespace {

// PCMs over "null", so no sound card is needed: "default" records what is
// played into a raw float file and plays a raw file as its capture; "odd"
// runs at 37800 Hz only.
struct AlsaFixture {
    AlsaFixture() {
        char dir[] = "/tmp/kmo_alsa_XXXXXX";
        folder = mkdtemp(dir) ? dir : "/tmp";
        outFile = folder + "/played.raw";
        inFile = folder + "/captured.raw";
        config = "pcm.default { type file slave.pcm { type null } file \"" + outFile + "\" infile \"" +
                 inFile +
                 "\" format \"raw\" hint.description \"File sink\" }\n"
                 "pcm.odd { type plug slave { pcm { type null } rate 37800 } hint { description \"Odd rate\" "
                 "ioid \"Output\" } }\n";
        std::ofstream(inFile, std::ios::binary).put('\0'); // capture opens need the file
    }
    ~AlsaFixture() {
        std::remove(outFile.c_str());
        std::remove(inFile.c_str());
        rmdir(folder.c_str());
    }
    std::vector<float> readPlayed() const {
        std::ifstream in(outFile, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return samples;
    }
    std::string folder, outFile, inFile, config;
};

const AudioDeviceInfo* byName(const std::vector<AudioDeviceInfo>& list, const std::string& name) {
    for (const AudioDeviceInfo& d : list)
        if (d.name == name) return &d;
    return nullptr;
}

TEST(AlsaAudioDriver, ListsTheConfiguredPcmsWithNativeRates) {
    AlsaFixture f;
    AlsaAudioDriver driver(f.config);
    EXPECT_EQ(driver.typeInfo().name, "ALSA");
    EXPECT_EQ(driver.typeInfo().typeId, 2u);
    std::vector<AudioDeviceInfo> list;
    driver.enumerateDevices(list, true);
    ASSERT_EQ(list.size(), 2u); // no loopback entries
    const AudioDeviceInfo* sink = byName(list, "File sink");
    const AudioDeviceInfo* odd = byName(list, "Odd rate");
    ASSERT_TRUE(sink && odd);
    EXPECT_TRUE(sink->isDefaultOutput);
    EXPECT_TRUE(sink->isDefaultInput);
    EXPECT_GE(sink->outputChannels, 2u);
    EXPECT_EQ(sink->defaultRate, 48000u);
    EXPECT_EQ(sink->sampleRates, standardRatesWith(48000));

    EXPECT_FALSE(odd->isDefaultOutput);
    EXPECT_EQ(odd->inputChannels, 0u); // an output-only hint
    EXPECT_EQ(odd->defaultRate, 37800u);
    ASSERT_EQ(odd->sampleRates.size(), 12u);
    auto at = std::find(odd->sampleRates.begin(), odd->sampleRates.end(), 37800u);
    ASSERT_NE(at, odd->sampleRates.end());
    EXPECT_EQ(at[-1], 32000u);
    EXPECT_EQ(at[1], 44100u);

    for (const AudioDeviceInfo& d : list) {
        EXPECT_NE(d.id, 0u);
        EXPECT_NE(d.id, kLoopbackDeviceId);
    }
    std::vector<AudioDeviceInfo> again;
    driver.enumerateDevices(again, false);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(byName(again, "Odd rate")->id, odd->id);
    EXPECT_EQ(byName(again, "File sink")->id, sink->id);
}

// The file holds one buffer of silence, then at least `atLeast` frames of
// the callbacks' ramp, interleaved, with no frame missing.
void expectSilenceThenRamp(const std::vector<float>& played, uint32_t preroll, uint32_t atLeast) {
    ASSERT_GE(played.size(), size_t(2) * (preroll + atLeast));
    for (uint32_t i = 0; i < 2 * preroll; ++i) ASSERT_EQ(played[i], 0.0f) << i;
    const size_t frames = played.size() / 2 - preroll;
    for (size_t i = 0; i < frames; ++i) {
        const float expect = float(i % 1000 + 1) / 1000.0f;
        ASSERT_EQ(played[2 * (preroll + i)], expect) << i;
        ASSERT_EQ(played[2 * (preroll + i) + 1], -expect) << i;
    }
}

TEST(AlsaAudioDriver, PlaysTheCallbackBlocksIntoTheFileAtTheRequestedRate) {
    AlsaFixture f;
    AudioHost host;
    auto owned = std::make_unique<AlsaAudioDriver>(f.config);
    AlsaAudioDriver* driver = owned.get();
    host.initialize(kOpenDefaultOutput, std::move(owned));

    constexpr uint32_t kBlock = 256;
    constexpr int kBlocks = 40;
    std::atomic<int> blocks{0};
    std::atomic<uint32_t> badFrames{0};
    std::atomic<bool> timeOrdered{true};
    std::atomic<uint64_t> atLast{0};
    uint64_t baseline = 0;
    uint64_t frame = 0;
    double lastTime = -1;
    host.setAudioCallback([&](const BufferView& in, BufferView& out, double time, AudioStreamStatus) {
        if (blocks.load() == 0) {
            baseline = kmo_test::gCountedAllocations.load();
            kmo_test::setThreadCounting(true);
        }
        const uint32_t n = out.frameCount();
        if (n == 0 || n > kBlock) ++badFrames;
        if (time != double(frame) / 44100.0 || time <= lastTime) timeOrdered = false;
        lastTime = time;
        if (in.channel(0) && in.channel(0)[0] != 0.0f) ++badFrames; // output only: silent input
        for (uint32_t i = 0; i < n; ++i, ++frame) {
            out.channel(0)[i] = float(frame % 1000 + 1) / 1000.0f;
            out.channel(1)[i] = -float(frame % 1000 + 1) / 1000.0f;
        }
        const int done = blocks.fetch_add(1) + 1;
        if (done == kBlocks) atLast = kmo_test::gCountedAllocations.load();
        // The file sink takes samples as fast as they come; slow down once
        // enough have been played.
        if (done >= kBlocks) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    AudioStreamParameters p = host.streamParameters();
    ASSERT_NE(p.outputDevice, 0u);
    p.outputChannels = 2;
    p.sampleRate = 44100;
    p.blockSize = kBlock;
    ASSERT_TRUE(host.setStreamParameters(p));
    p = host.streamParameters();
    EXPECT_EQ(p.sampleRate, 44100u);
    EXPECT_EQ(p.blockSize, kBlock);
    EXPECT_EQ(p.outputChannels, 2u);
    const uint32_t preroll = driver->renderBufferFrames();
    EXPECT_GE(preroll, driver->renderPeriodFrames() * 2);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (blocks.load() < kBlocks && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    host.stop();
    driver->close(); // flushes the file
    ASSERT_GE(blocks.load(), kBlocks);
    EXPECT_EQ(badFrames.load(), 0u);
    EXPECT_TRUE(timeOrdered.load());
    EXPECT_EQ(atLast.load(), baseline); // the stream thread's blocks allocate nothing

    expectSilenceThenRamp(f.readPlayed(), preroll, kBlock * (kBlocks / 2));
}

// The callback's frames all reach the device, in order, though the device
// takes only part of each write and under-runs or suspends now and then.
TEST(AlsaAudioDriver, ShortWritesAndUnderRunsLoseNoFrames) {
    AlsaFixture f;
    AudioHost host;
    auto owned = std::make_unique<AlsaAudioDriver>(f.config);
    AlsaAudioDriver* driver = owned.get();
    host.initialize(kOpenDefaultOutput, std::move(owned));
    constexpr uint32_t kBlock = 256;
    constexpr int kBlocks = 40;
    std::atomic<int> blocks{0};
    uint64_t frame = 0;
    host.setAudioCallback([&](const BufferView&, BufferView& out, double, AudioStreamStatus) {
        for (uint32_t i = 0; i < out.frameCount(); ++i, ++frame) {
            out.channel(0)[i] = float(frame % 1000 + 1) / 1000.0f;
            out.channel(1)[i] = -float(frame % 1000 + 1) / 1000.0f;
        }
        if (blocks.fetch_add(1) + 1 >= kBlocks) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    kmo_test::AlsaWriteFake& fake = kmo_test::gAlsaWrites;
    fake.pipeEvery = 7;
    fake.suspendEvery = 11;
    fake.on = true;
    AudioStreamParameters p = host.streamParameters();
    p.outputChannels = 2;
    p.sampleRate = 44100;
    p.blockSize = kBlock;
    ASSERT_TRUE(host.setStreamParameters(p));
    const uint32_t preroll = driver->renderBufferFrames();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (blocks.load() < kBlocks && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    host.stop();
    fake.on = false;
    EXPECT_FALSE(driver->hasFailed());
    driver->close();
    ASSERT_GE(blocks.load(), kBlocks);
    EXPECT_GT(fake.shortened.load(), 0u);
    EXPECT_GT(fake.errors.load(), 0u);
    EXPECT_EQ(fake.recovered.load(), fake.errors.load());
    expectSilenceThenRamp(f.readPlayed(), preroll, kBlock * (kBlocks / 2));
}

TEST(AlsaAudioDriver, CaptureDeliversTheInputFileDeinterleaved) {
    AlsaFixture f;
    {
        std::vector<float> stereo(2 * 4096);
        for (size_t i = 0; i < 4096; ++i) {
            stereo[2 * i] = 0.25f;
            stereo[2 * i + 1] = -0.5f;
        }
        std::ofstream(f.inFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(stereo.data()),
                   std::streamsize(stereo.size() * sizeof(float)));
    }
    AlsaAudioDriver driver(f.config);
    std::vector<AudioDeviceInfo> list;
    driver.enumerateDevices(list, false);
    const AudioDeviceInfo* sink = byName(list, "File sink");
    ASSERT_TRUE(sink);

    struct Seen {
        std::atomic<int> blocks{0};
        std::atomic<int> matching{0};
        std::atomic<bool> outputNull{true};
    } seen;
    AudioStreamRequest request;
    request.inputDevice = sink->id;
    request.inputChannels = 2;
    request.sampleRate = 48000;
    request.blockSize = 128;
    request.user = &seen;
    request.process = [](void* user, float* output, float* input, uint32_t frames, double, int32_t) {
        auto* s = static_cast<Seen*>(user);
        if (!output) s->outputNull = false; // capture only still gets a scratch output
        if (input && frames > 0 && input[0] == 0.25f && input[frames] == -0.5f) s->matching.fetch_add(1);
        if (s->blocks.fetch_add(1) > 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ASSERT_TRUE(driver.open(request));
    EXPECT_EQ(request.inputChannels, 2u);
    EXPECT_EQ(request.outputChannels, 0u);
    ASSERT_TRUE(driver.start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen.matching.load() < 8 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    driver.stop();
    EXPECT_GE(seen.matching.load(), 8);
    EXPECT_TRUE(seen.outputNull.load());
}

TEST(AlsaAudioDriver, DuplexStreamHandsCapturedFramesToTheRenderCallback) {
    AlsaFixture f;
    {
        // Ten seconds: the capture side over "null" may read ahead of the
        // render side (the FIFO drops what it cannot hold).
        std::vector<float> stereo(2 * 480000);
        for (size_t i = 0; i < 480000; ++i) {
            stereo[2 * i] = 0.25f;
            stereo[2 * i + 1] = -0.5f;
        }
        std::ofstream(f.inFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(stereo.data()),
                   std::streamsize(stereo.size() * sizeof(float)));
    }
    AudioHost host;
    host.initialize(kOpenDefaultOutput | kOpenDefaultInput, std::make_unique<AlsaAudioDriver>(f.config));
    constexpr int kMaxRecorded = 400;
    struct Block {
        float left, right;
        int32_t status;
    };
    std::vector<Block> seen(kMaxRecorded);
    std::atomic<int> count{0};
    host.setAudioCallback([&](const BufferView& in, BufferView&, double, AudioStreamStatus status) {
        const int i = count.load();
        if (i < kMaxRecorded) {
            seen[i] = {in.channel(0)[in.frameCount() - 1], in.channel(1)[in.frameCount() - 1], status};
            count.store(i + 1);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    AudioStreamParameters p = host.streamParameters();
    ASSERT_NE(p.inputDevice, 0u);
    ASSERT_EQ(p.inputDevice, p.outputDevice); // one PCM name for both directions
    p.blockSize = 128;
    p.sampleRate = 48000;
    p.inputChannels = 2;
    ASSERT_TRUE(host.setStreamParameters(p));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (count.load() < kMaxRecorded && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    host.stop();
    ASSERT_EQ(count.load(), kMaxRecorded);
    // The capture side of a sink over "null" has data at once, so the FIFO
    // primes before the first render block; every block carries either the
    // captured file or (while the FIFO is not primed) silence.
    int live = 0;
    for (const Block& b : seen) {
        EXPECT_GE(b.status, 0);
        EXPECT_LE(b.status, 2);
        const bool silent = b.left == 0.0f && b.right == 0.0f;
        const bool captured = b.left == 0.25f && b.right == -0.5f;
        EXPECT_TRUE(silent || captured);
        live += captured;
    }
    EXPECT_GT(live, kMaxRecorded / 2);
}

// A configuration that says what captures the system's output (here a file
// of a constant stereo frame) lists it as "System Audio (Loopback)" when
// loopback entries are asked for, and the host records from it.
TEST(AlsaAudioDriver, TheCaptureOfWhatTheSystemPlaysIsTheLoopbackEntry) {
    AlsaFixture f;
    const std::string loopFile = f.folder + "/monitor.raw";
    {
        std::vector<float> stereo(2 * 480000);
        for (size_t i = 0; i < 480000; ++i) {
            stereo[2 * i] = -0.125f;
            stereo[2 * i + 1] = 0.75f;
        }
        std::ofstream(loopFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(stereo.data()),
                   std::streamsize(stereo.size() * sizeof(float)));
    }
    const std::string config = f.config + "pcm.__kmo_loopback { type file slave.pcm { type null } file \"" +
                               f.folder + "/monitor.out\" infile \"" + loopFile + "\" format \"raw\" }\n";
    {
        AlsaAudioDriver driver(config);
        std::vector<AudioDeviceInfo> plain, with;
        driver.enumerateDevices(plain, false);
        driver.enumerateDevices(with, true);
        ASSERT_EQ(plain.size(), 2u) << "the loopback PCM is no device of its own";
        for (const AudioDeviceInfo& d : plain) EXPECT_FALSE(d.isLoopback || d.id == kLoopbackDeviceId);
        ASSERT_EQ(with.size(), 3u);
        const AudioDeviceInfo& loop = with.back();
        EXPECT_EQ(loop.name, "System Audio (Loopback)");
        EXPECT_EQ(loop.id, kLoopbackDeviceId);
        EXPECT_TRUE(loop.isLoopback);
        EXPECT_GE(loop.inputChannels, 2u);
        EXPECT_EQ(loop.outputChannels, 0u);
        EXPECT_FALSE(loop.isDefaultInput || loop.isDefaultOutput);
    }
    AudioHost host;
    host.initialize(kOpenDefaultOutput | kOpenListLoopback, std::make_unique<AlsaAudioDriver>(config));
    AudioDeviceInfo listed;
    ASSERT_TRUE(host.deviceById(kLoopbackDeviceId, listed));
    std::atomic<int> captured{0}, blocks{0};
    host.setAudioCallback([&](const BufferView& in, BufferView&, double, AudioStreamStatus) {
        blocks.fetch_add(1);
        if (in.channelCount() >= 2 && in.channel(0)[in.frameCount() - 1] == -0.125f &&
            in.channel(1)[in.frameCount() - 1] == 0.75f)
            captured.fetch_add(1);
    });
    AudioStreamParameters p = host.streamParameters();
    p.inputDevice = kLoopbackDeviceId;
    p.inputChannels = 2;
    p.inputFollowsDefault = 0;
    p.blockSize = 128;
    p.sampleRate = 48000;
    ASSERT_TRUE(host.setStreamParameters(p));
    EXPECT_TRUE(host.inputIsLoopback());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (captured.load() < 8 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    host.stop();
    EXPECT_GE(captured.load(), 8) << blocks.load() << " blocks";
    std::remove(loopFile.c_str());
    std::remove((f.folder + "/monitor.out").c_str());
}

TEST(AlsaAudioDriver, OpenFailuresReportTheirTexts) {
    AlsaFixture f;
    struct Case {
        const char* config;
        uint32_t outputDevice;
        uint32_t blockSize;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, 1, 0, nullptr},                                              // opens
        {nullptr, 7, 0, "Could not open the ALSA endpoint"},                   // unknown id
        {nullptr, 0, 0, "No audio device to open"},                            // nothing requested
        {nullptr, 1, 0x7FFFFFFF, "Could not open the ALSA endpoint"},          // absurd block size
        {"pcm.x { type", 1, 0, "Could not create the ALSA device enumerator"}, // unreadable configuration
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "success");
        AlsaAudioDriver driver(c.config ? std::string(c.config) : f.config);
        std::vector<AudioDeviceInfo> list;
        driver.enumerateDevices(list, false);
        struct Reported {
            int code = 0;
            std::string text;
        } reported;
        AudioStreamRequest request;
        request.outputDevice = c.outputDevice;
        request.outputChannels = 2;
        request.blockSize = c.blockSize;
        request.user = &reported;
        request.process = [](void*, float*, float*, uint32_t, double, int32_t) {};
        request.event = [](void* user, int32_t code, const char* text) {
            static_cast<Reported*>(user)->code = code;
            static_cast<Reported*>(user)->text = text;
        };
        const bool opened = driver.open(request);
        EXPECT_EQ(opened, c.message == nullptr);
        EXPECT_EQ(driver.isOpen(), opened);
        if (c.message) {
            EXPECT_EQ(reported.code, kAudioEventFailure);
            EXPECT_EQ(reported.text, c.message);
        } else {
            EXPECT_EQ(request.sampleRate, 48000u); // 0 became 48000
            EXPECT_EQ(request.blockSize, 512u);
        }
    }
}

TEST(AlsaAudioDriver, StreamErrorsMapToTheirEvents) {
    struct Case {
        int error;
        int32_t code;
        const char* text;
    };
    for (const Case& c :
         {Case{-ENODEV, 5, "The audio device was disconnected"},
          Case{-EIO, 5, "The audio device was disconnected"}, Case{-EBADFD, 9, "The ALSA stream failed"},
          Case{-ENOMEM, 9, "The ALSA stream failed"}, Case{-EINVAL, 9, "The ALSA stream failed"}}) {
        SCOPED_TRACE(c.error);
        const AlsaStreamEvent event = alsaStreamEvent(c.error);
        EXPECT_EQ(event.code, c.code);
        EXPECT_STREQ(event.message, c.text);
    }
}

// What the calling thread's log received, and what went to standard error,
// while one ALSA call ran.
struct AlsaCallOutput {
    std::vector<jx::LogRecord> records;
    std::string standardError;
};

class RecordingSink : public jx::LogSink {
public:
    RecordingSink() : LogSink(jx::kLogTrace) {}
    void write(const jx::LogRecord& record) override { records.push_back(record); }
    std::vector<jx::LogRecord> records;
};

AlsaCallOutput captureAlsaCall(jx::LogLevel logLevel, const std::function<void()>& call) {
    jx::Logger logger(jx::ImmutableString("test"), logLevel);
    RecordingSink sink;
    logger.addSink(&sink, false);
    qv::setThreadLogger(&logger);
    std::fflush(stderr);
    const int saved = dup(2);
    std::FILE* file = std::tmpfile();
    dup2(fileno(file), 2);
    call();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    qv::setThreadLogger(nullptr);
    AlsaCallOutput out;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) out.standardError += char(c);
    std::fclose(file);
    logger.removeSink(&sink);
    out.records = sink.records;
    return out;
}

// Without a sound card every open of "default" made ALSA print its lines on
// standard error. Once a driver exists they go to the calling thread's log
// at debug level, and a log above that level formats nothing.
TEST(AlsaAudioDriver, AlsaErrorLinesGoToTheLogAtDebugLevelNotToStandardError) {
    AlsaAudioDriver driver;
    auto openUnknown = [] {
        snd_pcm_t* pcm = nullptr;
        EXPECT_LT(snd_pcm_open(&pcm, "kmo_no_such_pcm", SND_PCM_STREAM_PLAYBACK, 0), 0);
    };
    const AlsaCallOutput debug = captureAlsaCall(jx::kLogDebug, openUnknown);
    EXPECT_EQ(debug.standardError, "");
    ASSERT_FALSE(debug.records.empty());
    EXPECT_EQ(debug.records.back().level, jx::kLogDebug);
    EXPECT_NE(debug.records.back().text.sv().find("Unknown PCM kmo_no_such_pcm"), std::string_view::npos)
        << debug.records.back().text.sv();

    const AlsaCallOutput info = captureAlsaCall(jx::kLogInfo, openUnknown);
    EXPECT_EQ(info.standardError, "");
    EXPECT_TRUE(info.records.empty());
}

TEST(AlsaAudioDriver, DeviceNodeChangesRaiseTheFlagUntilTheWatchStops) {
    AlsaFixture f;
    AlsaAudioDriver driver(f.config);
    std::atomic<uint8_t> changed{0};
    const std::string node = f.folder + "/pcmC1D0p";
    auto waitFor = [&](uint8_t value) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (changed.load() != value && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return changed.load() == value;
    };
    driver.watchDevicesIn(&changed, f.folder);
    std::ofstream(node).put('x');
    EXPECT_TRUE(waitFor(1));
    changed = 0;
    std::remove(node.c_str());
    EXPECT_TRUE(waitFor(1));

    driver.watchDevicesIn(nullptr, f.folder); // joins the watch thread
    changed = 0;
    std::ofstream(node).put('x');
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(changed.load(), 0);
    std::remove(node.c_str());
}

} // namespace
} // namespace qva
