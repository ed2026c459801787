#include "audio/drivers/audio_host.h"
#include "audio/drivers/null_audio_driver.h"
#include "audio/drivers/tests/allocation_counter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace qva {
namespace {

using Device = NullAudioDriver::Device;

// A host on a manually paced null driver; the test plays the stream thread.
struct HostFixture {
    explicit HostFixture(std::vector<Device> devices, uint32_t flags = kOpenDefaultOutput) {
        auto owned = std::make_unique<NullAudioDriver>(std::move(devices), NullAudioDriver::Pacing::Manual);
        driver = owned.get();
        host.initialize(flags, std::move(owned));
        host.setAudioCallback([this](const BufferView& in, BufferView& out, double time, AudioStreamStatus) {
            ++calls;
            lastTime = time;
            lastInL = in.channel(0) ? in.channel(0)[0] : -1.0f;
            lastInR = in.channel(1) ? in.channel(1)[0] : -1.0f;
            for (uint32_t i = 0; i < out.frameCount(); ++i) {
                out.channel(0)[i] = left;
                out.channel(1)[i] = right;
            }
        });
    }
    uint32_t idOf(const std::string& name) const {
        for (const AudioDeviceInfo& d : host.deviceList())
            if (d.name == name) return d.id;
        return 0;
    }
    // Runs the per-frame calls of the UI thread.
    void frame() {
        host.service();
        host.pollDeviceState();
    }

    AudioHost host;
    NullAudioDriver* driver = nullptr;
    int calls = 0;
    double lastTime = -1;
    float lastInL = 0, lastInR = 0;
    float left = 0.5f, right = 0.25f;
};

Device dev(const char* endpoint, uint32_t out, uint32_t in, uint32_t rate, bool defOut, bool defIn = false) {
    return Device{endpoint, endpoint, out, in, rate, defOut, defIn};
}

TEST(AudioHost, StartsOnTheDefaultOutputAndWritesBackWhatOpened) {
    HostFixture f({dev("a", 2, 0, 48000, false), dev("b", 2, 0, 44100, true)});
    AudioStreamParameters p = f.host.streamParameters();
    EXPECT_EQ(p.outputDevice, f.idOf("b"));
    EXPECT_EQ(p.outputFollowsDefault, 1);
    EXPECT_EQ(p.sampleRate, 44100u);
    EXPECT_EQ(p.driverType, kNullDriverTypeId);
    EXPECT_EQ(f.host.currentDriver().name, "Null");
    ASSERT_EQ(f.host.driverTypes().size(), 1u);

    p.blockSize = 0; // 0 means 512
    ASSERT_TRUE(f.host.setStreamParameters(p));
    EXPECT_TRUE(f.host.running());
    EXPECT_EQ(f.host.streamParameters().blockSize, 512u);
    EXPECT_EQ(f.host.maximumBlockFrames(), 512u);
    EXPECT_EQ(f.driver->openedRequest().outputDevice, f.idOf("b"));
    const float* out = f.driver->renderBlock(512);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[512], 0.25f);
    f.driver->renderBlock(100);
    EXPECT_DOUBLE_EQ(f.lastTime, 512.0 / 44100.0);
}

TEST(AudioHost, OutputChannelMapping) {
    struct Case {
        uint32_t deviceChannels;
        float expect0, expect1; // driver channel 0 and (when present) 1
    };
    for (const Case& c : {Case{1, 0.375f, 1.0f}, Case{2, 0.5f, 0.25f}, Case{6, 0.5f, 0.25f}}) {
        SCOPED_TRACE(c.deviceChannels);
        HostFixture f({dev("out", c.deviceChannels, 0, 48000, true)});
        AudioStreamParameters p = f.host.streamParameters();
        p.outputChannels = 0; // from the device, at most 2
        p.blockSize = 64;
        ASSERT_TRUE(f.host.setStreamParameters(p));
        EXPECT_EQ(f.host.streamParameters().outputChannels, std::min(c.deviceChannels, 2u));
        const float* out = f.driver->renderBlock(64);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out[63], c.expect0);
        // Beyond the stream's channels the driver's buffer is untouched (1.0).
        EXPECT_EQ(out[64], c.expect1);
    }
}

TEST(AudioHost, MonoInputFeedsBothChannelsAndNoInputReadsZero) {
    HostFixture f({dev("out", 2, 0, 48000, true), dev("mic", 0, 1, 48000, false, true)},
                  kOpenDefaultOutput | kOpenDefaultInput);
    AudioStreamParameters p = f.host.streamParameters();
    EXPECT_EQ(p.inputDevice, f.idOf("mic"));
    EXPECT_EQ(p.inputChannels, 1u);
    p.blockSize = 128;
    ASSERT_TRUE(f.host.setStreamParameters(p));
    f.driver->setInputLevels(0.75f, 0.0f);
    ASSERT_NE(f.driver->renderBlock(128), nullptr);
    EXPECT_EQ(f.lastInL, 0.75f);
    EXPECT_EQ(f.lastInR, 0.75f);
    EXPECT_FLOAT_EQ(f.host.inputPeak(0), 0.75f);
    EXPECT_FLOAT_EQ(f.host.inputPeak(1), 0.75f);

    p = f.host.streamParameters();
    p.inputDevice = 0;
    p.inputFollowsDefault = 0;
    ASSERT_TRUE(f.host.setStreamParameters(p));
    EXPECT_EQ(f.driver->openedRequest().inputChannels, 0u);
    // Input silent: the view holds zeros and the meters decay from where
    // they were until they read exactly 0 (0.75 needs about 1.7 million
    // samples to fall below the floor).
    ASSERT_NE(f.driver->renderBlock(128), nullptr);
    EXPECT_EQ(f.lastInL, 0.0f);
    EXPECT_EQ(f.lastInR, 0.0f);
    EXPECT_GT(f.host.inputPeak(0), 0.7f);
    int blocks = 1;
    while (f.host.inputPeak(0) != 0.0f && blocks < 20000) {
        ASSERT_NE(f.driver->renderBlock(128), nullptr);
        ++blocks;
    }
    EXPECT_EQ(f.host.inputPeak(0), 0.0f);
    EXPECT_EQ(f.host.inputPeak(1), 0.0f);
    EXPECT_GT(blocks * 128, 1600000);
}

TEST(AudioHost, PeaksDecayPerSampleAndFloorAtZero) {
    // One block at the level, then a silent block of 512 samples: the level
    // decays by 0.99998 per sample and reads 0 once below 1e-15.
    struct Case {
        float level;
        bool zeroAfter;
    };
    for (const Case& c : {Case{1.0f, false}, Case{1.02e-15f, false}, Case{1.005e-15f, true}}) {
        SCOPED_TRACE(c.level);
        HostFixture f({dev("out", 2, 0, 48000, true)});
        AudioStreamParameters p = f.host.streamParameters();
        p.blockSize = 512;
        ASSERT_TRUE(f.host.setStreamParameters(p));
        f.left = c.level;
        f.right = 0;
        ASSERT_NE(f.driver->renderBlock(512), nullptr);
        EXPECT_EQ(f.host.outputPeak(0), c.level);
        f.left = 0;
        ASSERT_NE(f.driver->renderBlock(512), nullptr);
        const double expect = c.level * std::pow(0.99998, 512);
        if (c.zeroAfter) {
            EXPECT_EQ(f.host.outputPeak(0), 0.0f);
        } else {
            EXPECT_NEAR(f.host.outputPeak(0), expect, expect * 1e-4);
        }
        EXPECT_EQ(f.host.outputPeak(1), 0.0f);
    }
}

TEST(AudioHost, SameParametersDoNotReopen) {
    HostFixture f({dev("out", 2, 0, 48000, true)});
    AudioStreamParameters p = f.host.streamParameters();
    p.blockSize = 256;
    ASSERT_TRUE(f.host.setStreamParameters(p));
    EXPECT_EQ(f.driver->openCount(), 1u);
    const uint32_t generation = f.host.generation();
    ASSERT_TRUE(f.host.setStreamParameters(f.host.streamParameters()));
    ASSERT_TRUE(f.host.setStreamParameters(p)); // the same once defaults are filled in
    EXPECT_EQ(f.driver->openCount(), 1u);
    EXPECT_EQ(f.host.generation(), generation);
    EXPECT_TRUE(f.host.running());

    // A stopped stream restarts without reopening.
    f.host.stop();
    EXPECT_FALSE(f.host.running());
    EXPECT_FALSE(f.host.started());
    ASSERT_TRUE(f.host.setStreamParameters(p));
    EXPECT_EQ(f.driver->openCount(), 1u);
    EXPECT_TRUE(f.host.running());

    p.blockSize = 128;
    ASSERT_TRUE(f.host.setStreamParameters(p));
    EXPECT_EQ(f.driver->openCount(), 2u);
    EXPECT_EQ(f.host.maximumBlockFrames(), 128u);
}

TEST(AudioHost, UnpluggedOutputFollowsTheDefaultAndTakesItsRate) {
    // "odd" runs at a rate "main" does not list: the rate becomes main's
    // default rate when the stream moves there.
    HostFixture f({dev("main", 2, 0, 44100, true), dev("odd", 2, 0, 37800, false)});
    AudioStreamParameters p = f.host.streamParameters();
    p.outputDevice = f.idOf("odd");
    p.outputFollowsDefault = 0;
    p.outputChannels = 0;
    p.sampleRate = 37800;
    ASSERT_TRUE(f.host.setStreamParameters(p));
    ASSERT_NE(f.driver->renderBlock(64), nullptr);

    ASSERT_TRUE(f.driver->removeDevice("odd"));
    EXPECT_EQ(f.driver->renderBlock(64), nullptr); // the stream ends as disconnected
    int eventCode = 0;
    std::string eventText;
    f.host.setEventCallback([&](int32_t code, const std::string& text) {
        eventCode = code;
        eventText = text;
    });
    f.frame();
    EXPECT_EQ(eventCode, kAudioEventDisconnected);
    EXPECT_EQ(eventText, "The audio device was disconnected");

    p = f.host.streamParameters();
    EXPECT_EQ(p.outputDevice, f.idOf("main"));
    EXPECT_EQ(p.outputFollowsDefault, 1);
    EXPECT_EQ(p.sampleRate, 44100u);
    EXPECT_TRUE(f.host.running());
    EXPECT_NE(f.driver->renderBlock(64), nullptr);

    // A device that comes back keeps its id; a new default is followed at once.
    const uint32_t mainId = f.idOf("main");
    f.driver->addDevice(dev("odd", 2, 0, 37800, false));
    f.driver->setDefaultOutput("odd");
    f.frame();
    EXPECT_EQ(f.idOf("main"), mainId);
    EXPECT_EQ(f.host.streamParameters().outputDevice, 2u);
    EXPECT_EQ(f.driver->openedRequest().outputDevice, 2u);
    EXPECT_EQ(f.host.streamParameters().sampleRate, 44100u); // odd lists 44100 too
}

TEST(AudioHost, UnpluggedInputIsDroppedUnlessTheHostFollowsTheDefaultInput) {
    for (uint32_t flags : {kOpenDefaultOutput, kOpenDefaultOutput | kOpenDefaultInput}) {
        SCOPED_TRACE(flags);
        HostFixture f({dev("out", 2, 0, 48000, true), dev("mic", 0, 2, 48000, false, true),
                       dev("usb", 0, 2, 48000, false)},
                      flags);
        AudioStreamParameters p = f.host.streamParameters();
        p.inputDevice = f.idOf("usb");
        p.inputChannels = 2;
        p.inputFollowsDefault = 0;
        ASSERT_TRUE(f.host.setStreamParameters(p));
        f.driver->removeDevice("usb");
        EXPECT_EQ(f.driver->renderBlock(64), nullptr);
        f.frame();
        p = f.host.streamParameters();
        if (flags & kOpenDefaultInput) {
            EXPECT_EQ(p.inputDevice, f.idOf("mic"));
            EXPECT_EQ(p.inputFollowsDefault, 1);
        } else {
            EXPECT_EQ(p.inputDevice, 0u);
            EXPECT_EQ(p.inputFollowsDefault, 0);
        }
        EXPECT_TRUE(f.host.running());
    }
}

TEST(AudioHost, FailedStreamIsRetriedEveryTwoSeconds) {
    HostFixture f({dev("out", 2, 0, 48000, true)});
    ASSERT_TRUE(f.host.setStreamParameters(f.host.streamParameters()));
    int stopped = 0;
    f.host.setStreamStoppedCallback([&] { ++stopped; });
    f.driver->injectStreamError(kAudioEventFailure);
    EXPECT_EQ(f.driver->renderBlock(64), nullptr);
    EXPECT_TRUE(f.driver->hasFailed());
    f.frame(); // stopped, then reopened at once (first retry)
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(f.driver->openCount(), 2u);
    EXPECT_TRUE(f.host.running());

    f.driver->injectStreamError(kAudioEventFailure);
    EXPECT_EQ(f.driver->renderBlock(64), nullptr);
    f.frame(); // within 2 s of the last retry: no reopen yet
    EXPECT_EQ(stopped, 2);
    EXPECT_EQ(f.driver->openCount(), 2u);
    EXPECT_FALSE(f.host.running());

    f.host.stop(); // the user no longer wants it: no more retries
    f.frame();
    EXPECT_EQ(f.driver->openCount(), 2u);
    // start() closes the failed stream and opens it again.
    ASSERT_TRUE(f.host.start());
    EXPECT_EQ(f.driver->openCount(), 3u);
    EXPECT_NE(f.driver->renderBlock(64), nullptr);
}

TEST(AudioHost, OpenFailureIsReportedAndKeepsTheRequest) {
    HostFixture f({dev("out", 2, 0, 48000, true)});
    int code = 0;
    std::string text;
    f.host.setEventCallback([&](int32_t c, const std::string& t) {
        code = c;
        text = t;
    });
    f.driver->failNextOpen();
    AudioStreamParameters p = f.host.streamParameters();
    p.blockSize = 333;
    EXPECT_FALSE(f.host.setStreamParameters(p));
    EXPECT_FALSE(f.host.running());
    f.host.service();
    EXPECT_EQ(code, kAudioEventFailure);
    EXPECT_EQ(text, "Could not open the null audio endpoint");
    EXPECT_EQ(f.host.streamParameters().blockSize, 333u);
    EXPECT_EQ(f.host.streamParameters().outputChannels, 2u);

    p.blockSize = 0x40000000; // refused before anything is allocated
    EXPECT_FALSE(f.host.setStreamParameters(p));
    f.host.service();
    EXPECT_EQ(text, "Could not open the null audio endpoint");

    p.blockSize = 333;
    p.outputDevice = 0; // nothing to open
    p.outputFollowsDefault = 0;
    EXPECT_FALSE(f.host.setStreamParameters(p));
    f.host.service();
    EXPECT_EQ(text, "No audio device to open");
}

TEST(AudioHost, OversizedBlockPlaysAsSilenceWithoutCallback) {
    HostFixture f({dev("out", 2, 0, 48000, true)});
    AudioStreamParameters p = f.host.streamParameters();
    p.blockSize = 256;
    ASSERT_TRUE(f.host.setStreamParameters(p));
    const float* out = f.driver->renderBlock(257);
    ASSERT_NE(out, nullptr);
    for (uint32_t i = 0; i < 2 * 257; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(f.calls, 0);
    EXPECT_EQ(f.host.outputPeak(0), 0.0f);
    ASSERT_NE(f.driver->renderBlock(256), nullptr);
    EXPECT_EQ(f.calls, 1);
}

TEST(AudioHost, BlocksOfAnySizeUpToTheMaximumNeverAllocate) {
    HostFixture f({dev("out", 2, 0, 48000, true), dev("mic", 0, 1, 48000, false, true)},
                  kOpenDefaultOutput | kOpenDefaultInput);
    AudioStreamParameters p = f.host.streamParameters();
    p.blockSize = 512;
    ASSERT_TRUE(f.host.setStreamParameters(p));
    std::vector<float> out(1024), in(512, 0.1f);
    const uint64_t before = kmo_test::gCountedAllocations.load();
    kmo_test::setThreadCounting(true);
    // A 0-frame block once freed the views and the next block grew them again.
    for (uint32_t frames : {512u, 0u, 1u, 0u, 300u, 512u})
        f.host.processBlock(out.data(), in.data(), frames, 0, 0);
    kmo_test::setThreadCounting(false);
    EXPECT_EQ(kmo_test::gCountedAllocations.load(), before);
    EXPECT_EQ(f.calls, 6);
}

TEST(AudioHost, SecondInitializeChangesNothingAndDeletesTheDriverPassed) {
    HostFixture f({dev("out", 2, 0, 48000, true)});
    struct Tracked : NullAudioDriver {
        explicit Tracked(bool* gone) : gone_(gone) {}
        ~Tracked() override { *gone_ = true; }
        bool* gone_;
    };
    bool gone = false;
    f.host.initialize(kOpenDefaultOutput, std::make_unique<Tracked>(&gone));
    EXPECT_TRUE(gone);
    EXPECT_EQ(f.host.driver(), f.driver);
}

TEST(AudioHost, SupportedRatesIntersectInputAndOutput) {
    HostFixture f({dev("out", 2, 0, 37800, true), dev("mic", 0, 2, 44100, false, true)},
                  kOpenDefaultOutput | kOpenDefaultInput);
    std::vector<uint32_t> rates = f.host.supportedRates();
    EXPECT_EQ(rates, standardRatesWith(0)); // 37800 only on one side
    AudioStreamParameters p = f.host.streamParameters();
    p.inputDevice = 0;
    p.inputFollowsDefault = 0;
    f.host.setStreamParameters(p);
    EXPECT_EQ(f.host.supportedRates(), standardRatesWith(37800));
}

TEST(AudioHost, ClockPacedNullDriverCallsBackOnItsOwnThreadWithoutAllocating) {
    AudioHost host;
    host.initialize(kOpenDefaultOutput, std::make_unique<NullAudioDriver>());
    std::atomic<int> blocks{0};
    std::atomic<uint32_t> badFrames{0};
    const std::thread::id self = std::this_thread::get_id();
    std::atomic<bool> otherThread{true};
    uint64_t baseline = 0;
    std::atomic<uint64_t> atTwentieth{0};
    host.setAudioCallback([&](const BufferView&, BufferView& out, double, AudioStreamStatus) {
        if (blocks.load() == 0) {
            baseline = kmo_test::gCountedAllocations.load();
            kmo_test::setThreadCounting(true); // from here every block of this thread is counted
        }
        if (std::this_thread::get_id() == self) otherThread = false;
        if (out.frameCount() == 0 || out.frameCount() > 128) ++badFrames;
        if (blocks.fetch_add(1) + 1 == 20) atTwentieth = kmo_test::gCountedAllocations.load();
    });
    AudioStreamParameters p = host.streamParameters();
    p.blockSize = 128;
    p.sampleRate = 96000;
    ASSERT_TRUE(host.setStreamParameters(p));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (blocks.load() < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    host.stop();
    EXPECT_GE(blocks.load(), 20);
    EXPECT_EQ(badFrames.load(), 0u);
    EXPECT_TRUE(otherThread.load());
    // Blocks 1 to 20 on the stream thread, driver loop included.
    EXPECT_EQ(atTwentieth.load(), baseline);
}

} // namespace
} // namespace qva
