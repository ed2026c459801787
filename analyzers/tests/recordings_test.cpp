// The recorder's plumbing: duration texts, the recordings folder's listing
// with its byte order, and the command channel against a worker thread.
#include "analyzers/recordings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/virtual_file_system.h"

namespace qv::test {
namespace {

// Checks the recorder's helpers from their plainest to their most timing-bound. Duration texts and
// the sorting of new entries are pure calls, while the folder listing runs against a real
// temporary folder filled by the fixture. The last test sends commands from its own thread to a
// worker thread, and each post waits for its acknowledged number before the next one goes out.
TEST(RecordingsTest, DurationTexts) {
    // Fractions are cut off, not rounded, so 59.9 stays 0:59. Hours appear from 3600 on, where
    // minutes get two digits: 3725.5 is 1 h, 2 min and 5 s. A negative length reads as zero.
    const std::pair<double, const char*> cases[] = {
        {59.9, "0:59"}, {61, "1:01"}, {3600, "1:00:00"}, {3725.5, "1:02:05"}, {-5, "0:00"}, {0, "0:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formatDuration(seconds), text) << seconds;
}

class RecordingsFolderTest : public ::testing::Test {
protected:
    RecordingsFolderTest() {
        // The process id keeps test runs going on at the same time out of each other's folder. A
        // folder left under the same id is removed first.
        folder = std::filesystem::temp_directory_path() / ("kmo-recordings-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "sub");
        jx::virtualFileSystem().mountDefaults();
        for (const char* name : {"b.WAV", "a.flac", "notes.txt", "c.PNG", "d.jpeg"})
            std::ofstream(folder / name) << "x";
    }
    ~RecordingsFolderTest() override { std::filesystem::remove_all(folder); }
    std::string path(const char* name) const { return (folder / name).string(); }
    std::filesystem::path folder;
};

TEST_F(RecordingsFolderTest, AudioOrPicturesAndTheFolders) {
    std::vector<std::string> folders, files;
    scanFolder(folder.string(), folders, files, kScanAudio);
    // The match ignores letter case, as b.WAV shows, and notes.txt belongs to neither kind.
    EXPECT_EQ(files, (std::vector<std::string>{path("a.flac"), path("b.WAV")}));
    EXPECT_EQ(folders, (std::vector<std::string>{path("sub")}));
    files.clear();
    folders.clear();
    scanFolder(folder.string(), folders, files, kScanPictures);
    EXPECT_EQ(files, (std::vector<std::string>{path("c.PNG"), path("d.jpeg")}));
    // Without a folder nothing is listed.
    scanFolder("", folders, files, kScanAudio | kScanPictures);
    // The two pictures of the scan before are still there, so the empty path neither adds to the
    // lists nor clears them.
    EXPECT_EQ(files.size(), 2u);
}

TEST(RecordingsTest, OnlyTheNewPartIsSortedStablyByBytes) {
    // Sorting from index 2 leaves z and y in front. Bytes decide the rest: B (0x42) comes before
    // the small letters, and ab before the longer abc.
    std::vector<std::string> list = {"z", "y", "abc", "b", "ab", "B", "ab"};
    sortNewEntries(list, 2);
    EXPECT_EQ(list, (std::vector<std::string>{"z", "y", "B", "ab", "ab", "abc", "b"}));
    std::vector<std::string> none;
    sortNewEntries(none, 0);
    EXPECT_TRUE(none.empty());
}

// A worker that takes each command and acknowledges it. Every post is made
// just as the worker is about to wait: none may be missed.
TEST(RecorderConcurrency, EveryPostIsAcknowledged) {
    RecorderChannel channel;
    std::atomic<bool> waiting{false};
    std::thread worker([&] {
        RecorderChannel::Posted p;
        for (;;) {
            // The flag goes up before take is entered, so the post can land just before the wait
            // begins.
            waiting.store(true, std::memory_order_release);
            if (!channel.take(p, 10000)) break;
            channel.acknowledge(p.number, p.command == RecorderChannel::kPlay ? RecorderChannel::kPlaying
                                                                              : RecorderChannel::kIdle);
        }
    });
    constexpr int kPosts = 3000;
    for (int i = 0; i < kPosts; ++i) {
        while (!waiting.exchange(false, std::memory_order_acq_rel)) std::this_thread::yield();
        const int32_t n = channel.post(uint8_t(i & 1), i & 1 ? "take.wav" : "", nullptr, 0.25);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The ten-second limit turns a lost wake-up into a failed check instead of an endless
        // loop.
        while (channel.acknowledgedNumber.load() != n && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        ASSERT_EQ(channel.acknowledgedNumber.load(), n) << "post " << i << " missed";
    }
    // The last post has i = 2999, an odd number, so its command was the one answered with
    // kPlaying.
    EXPECT_EQ(channel.workerState.load(), RecorderChannel::kPlaying);
    channel.finishRecording("/r/take 3.wav");
    // Asking also clears the mark, so the second call answers false.
    EXPECT_TRUE(channel.takeListChanged());
    EXPECT_FALSE(channel.takeListChanged());
    EXPECT_EQ(channel.lastFinished(), "/r/take 3.wav");
    // Shutting down makes take return false, which ends the worker's loop so that join can return.
    channel.shutDown();
    worker.join();
}

} // namespace
} // namespace qv::test
