// The listener base and the per-frame feed, over a scripted source.
#include "analyzers/audio_listener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "analyzers/spectrogram_processor.h"
#include "analyzers/spectrum_processor.h"
#include "analyzers/tests/analyzer_test_support.h"

namespace qv {
namespace {

using kmo_test::ScriptedSource;

// Records what reaches a listener.
class RecordingListener : public AudioListener {
public:
    // Only the frame count and the edge samples are kept: first[c] and last[c] belong to channel
    // c. That is enough to see where a block starts and ends in the source.
    struct Block {
        uint32_t frames;
        float first[2];
        float last[2];
    };
    // The assertion returns from this function alone, so a block with another channel count fails
    // the test and is not recorded. A block needs at least one frame, because the last sample is
    // read at frameCount - 1.
    void processBlock(const AudioBlock& b) override {
        ASSERT_EQ(b.channelCount, 2u);
        blocks.push_back({b.frameCount,
                          {b.channel[0][0], b.channel[1][0]},
                          {b.channel[0][b.frameCount - 1], b.channel[1][b.frameCount - 1]}});
    }
    // Calls are appended, not overwritten, so tests can tell one prepare from two with the same
    // values.
    void prepare(int32_t rate, int32_t channels) override { prepares.push_back({rate, channels}); }

    uint64_t framesDelivered() const {
        uint64_t n = 0;
        for (const Block& b : blocks) n += b.frames;
        return n;
    }
    std::vector<Block> blocks;
    std::vector<std::pair<int32_t, int32_t>> prepares;
};

// Members are destroyed in reverse order, so the feed goes before the source it still has to
// release.
struct FeedFixture : ::testing::Test {
    // Attached and primed at the given write position.
    void primeAt(uint64_t position) {
        // Also used repeatedly on one feed that is already primed. Its position then jumps back,
        // for example from 30000 to 20000, and the feed resumes there. The pull uses up that
        // frame, and the records are cleared after it so that a test sees only what follows.
        source.position = position;
        feed.setAudioSource(&source);
        pullSamplesInto(feed, listener);
        listener.blocks.clear();
        listener.prepares.clear();
    }
    ScriptedSource source;
    VisualizerFeed feed;
    RecordingListener listener;
};

TEST_F(FeedFixture, TheFirstFrameOnlyPrimesAndTheNextDeliversWhatCameInBetween) {
    // The first pull takes 5000 as its starting point and delivers nothing, so the next one covers
    // 5000 to 5599, which is 600 frames.
    source.position = 5000;
    feed.setAudioSource(&source);
    pullSamplesInto(feed, listener);
    ASSERT_EQ(listener.prepares.size(), 1u);
    EXPECT_EQ(listener.prepares[0], std::make_pair(44100, 2));
    EXPECT_TRUE(listener.blocks.empty());

    source.position = 5600;
    pullSamplesInto(feed, listener);
    ASSERT_EQ(listener.blocks.size(), 1u);
    EXPECT_EQ(listener.blocks[0].frames, 600u);
    EXPECT_EQ(listener.blocks[0].first[0], ScriptedSource::sample(0, 5000));
    EXPECT_EQ(listener.blocks[0].first[1], ScriptedSource::sample(1, 5000));
    EXPECT_EQ(listener.blocks[0].last[1], ScriptedSource::sample(1, 5599));
    EXPECT_EQ(listener.prepares.size(), 1u);
}

TEST_F(FeedFixture, NewSamplesArriveInBlocksOfAtMost1024AndAtMost8192AFrame) {
    struct Case {
        uint64_t arrived;
        std::vector<uint32_t> blocks;
        uint64_t firstPosition; // relative to the primed position
    };
    // With 10000 frames waiting, the oldest 10000 - 8192 = 1808 are skipped and the rest fill
    // eight blocks of 1024. With 1500 nothing is skipped, and the remainder of 476 makes a short
    // second block.
    const Case cases[] = {
        {10000, {1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024}, 1808},
        {1500, {1024, 476}, 0},
        {1024, {1024}, 0},
        {1, {1}, 0},
    };
    for (const Case& c : cases) {
        primeAt(20000);
        source.position += c.arrived;
        pullSamplesInto(feed, listener);
        ASSERT_EQ(listener.blocks.size(), c.blocks.size()) << c.arrived;
        for (size_t i = 0; i < c.blocks.size(); ++i)
            EXPECT_EQ(listener.blocks[i].frames, c.blocks[i]) << c.arrived;
        EXPECT_EQ(listener.blocks[0].first[0], ScriptedSource::sample(0, 20000 + c.firstPosition))
            << c.arrived;
        // The newest sample must be the last one delivered, which shows that an overlong backlog
        // loses its oldest part.
        EXPECT_EQ(listener.blocks.back().last[0], ScriptedSource::sample(0, source.position - 1))
            << c.arrived;
        pullSamplesInto(feed, listener);
        EXPECT_EQ(listener.blocks.size(), c.blocks.size()) << "nothing new, nothing more";
    }
}

TEST_F(FeedFixture, ARateChangePreparesAgainAndResumesAtThatFramesPosition) {
    primeAt(1000);
    // The 2000 frames between 1000 and 3000 arrive together with the new rate and are dropped, not
    // delivered under either rate. Reading goes on at 3000.
    source.position = 3000;
    source.rate = 48000.0;
    pullSamplesInto(feed, listener);
    ASSERT_EQ(listener.prepares.size(), 1u);
    EXPECT_EQ(listener.prepares[0], std::make_pair(48000, 2));
    EXPECT_TRUE(listener.blocks.empty());
    source.position = 3100;
    pullSamplesInto(feed, listener);
    ASSERT_EQ(listener.blocks.size(), 1u);
    EXPECT_EQ(listener.blocks[0].frames, 100u);
    EXPECT_EQ(listener.blocks[0].first[0], ScriptedSource::sample(0, 3000));
}

TEST_F(FeedFixture, RatesOutsideTheValidRangeSkipTheFrameAndUnprime) {
    // NaN has its own place here because every ordered comparison with it is false, so a range
    // check written as a rejection can let it through.
    const double bad[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 10000000.0,
                          std::numeric_limits<double>::infinity()};
    for (double rate : bad) {
        primeAt(500);
        source.rate = rate;
        source.position = 900;
        pullSamplesInto(feed, listener);
        EXPECT_TRUE(listener.blocks.empty()) << rate;
        EXPECT_TRUE(listener.prepares.empty()) << rate;
        EXPECT_FALSE(feed.primed) << rate;
        // The 400 frames from 500 to 900 that came in under the bad rate are not made up for: this
        // pull only primes at 900.
        source.rate = 44100.0;
        pullSamplesInto(feed, listener);
        EXPECT_EQ(listener.prepares.size(), 1u) << "primed again at the next valid frame, " << rate;
        EXPECT_TRUE(listener.blocks.empty()) << rate;
    }
    primeAt(500);
    source.rate = 9999999.0;
    pullSamplesInto(feed, listener);
    EXPECT_EQ(listener.prepares.size(), 1u) << "just below the limit is valid";
}

TEST_F(FeedFixture, AFractionalRateReachesTheListenersCutAndTheSpectrogramWhole) {
    // Declared before both processors, so it is destroyed after them.
    kmo_test::ThreadStartHook pretend(&kmo_test::ThreadStartHook::pretend);
    source.rate = 44100.5;
    feed.setAudioSource(&source);
    pullSamplesInto(feed, listener);
    ASSERT_EQ(listener.prepares.size(), 1u);
    // prepare takes a whole number, so 44100.5 arrives as 44100. The spectrogram's 44100.5 below
    // therefore can't have come through that argument.
    EXPECT_EQ(listener.prepares[0].first, 44100);

    auto spectrum = std::make_unique<SpectrumAnalyzerProcessor>();
    // Each listener gets its own feed, because the read position and the primed state belong to
    // the feed. A shared feed would already be primed for the second listener.
    VisualizerFeed spectrumFeed;
    spectrumFeed.setAudioSource(&source);
    pullSamplesInto(spectrumFeed, *spectrum);
    EXPECT_EQ(spectrum->sampleRate(), 44100.0);

    auto spectrogram = std::make_unique<SpectrogramProcessor>();
    VisualizerFeed spectrogramFeed;
    spectrogramFeed.setAudioSource(&source);
    pullSamplesInto(spectrogramFeed, *spectrogram);
    EXPECT_EQ(spectrogram->sampleRate(), 44100.5);
}

TEST_F(FeedFixture, SourcesAreAcquiredAndReleasedOnceEach) {
    primeAt(100);
    EXPECT_EQ(source.acquires, 1);
    feed.setAudioSource(&source);
    EXPECT_EQ(source.acquires, 1);
    EXPECT_EQ(source.releases, 0);
    EXPECT_TRUE(feed.primed) << "the same source keeps the feed primed";

    // This source is destroyed before the fixture's feed, so the feed has to let go of it within
    // the test body.
    ScriptedSource other;
    feed.setAudioSource(&other);
    EXPECT_EQ(source.releases, 1);
    EXPECT_EQ(other.acquires, 1);
    EXPECT_FALSE(feed.primed);
    feed.setAudioSource(nullptr);
    EXPECT_EQ(other.releases, 1);
    EXPECT_EQ(feed.source, nullptr);
    feed.setAudioSource(nullptr);
    feed.detach();
    EXPECT_EQ(other.releases, 1) << "nothing to release twice";

    {
        // The inner scope runs the feed's destructor while the source still exists to count the
        // release.
        VisualizerFeed dying;
        dying.setAudioSource(&other);
    }
    EXPECT_EQ(other.acquires, 2);
    EXPECT_EQ(other.releases, 2) << "a feed that goes away releases its source";
}

TEST_F(FeedFixture, ASourceThatStartsOverResumesFromItsNewPosition) {
    primeAt(50000);
    // The position is now behind the feed's 50000. Taken as an unsigned difference, 300 - 50000
    // would wrap to a huge number of new frames, so a step back has to count as a restart.
    source.position = 300;
    pullSamplesInto(feed, listener);
    EXPECT_TRUE(listener.blocks.empty()) << "no samples from before the restart";
    source.position = 400;
    pullSamplesInto(feed, listener);
    ASSERT_EQ(listener.blocks.size(), 1u);
    EXPECT_EQ(listener.blocks[0].frames, 100u);
    EXPECT_EQ(listener.blocks[0].first[0], ScriptedSource::sample(0, 300));
}

class Owner : public AudioListenerOwner {
public:
    // Called while the listener is being destroyed, so the pointer is kept for comparing addresses
    // and must not be dereferenced later.
    void detachListener(AudioListener* l) override { detached.push_back(l); }
    std::vector<AudioListener*> detached;
};

TEST(AudioListener, KeepsItsIdentityAndTellsItsOwnerWhenItGoes) {
    Owner owner;
    AudioListener* seen = nullptr;
    {
        // The processor's scope ends before the owner's, so its destructor still has a live owner
        // to call.
        SpectrumAnalyzerProcessor processor;
        // The processor reports the name of its listener base, not one of its own, and the chain
        // below ends there too.
        EXPECT_STREQ(processor.getClassName(), "AudioListener");
        const std::vector<const char*> chain = processor.typeNameChain();
        EXPECT_EQ(std::vector<std::string>(chain.begin(), chain.end()),
                  (std::vector<std::string>{"TypedObject", "AudioListener"}));
        EXPECT_FALSE(processor.isLinked());
        processor.owner = &owner;
        seen = &processor;
    }
    ASSERT_EQ(owner.detached.size(), 1u);
    EXPECT_EQ(owner.detached[0], seen);
}

} // namespace
} // namespace qv
