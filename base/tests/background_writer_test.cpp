// Writes off the caller's thread: in order, each whole or not at all, the
// caller never waiting for the disk, a failing disk's reason handed back,
// and the writer's end finishing what was handed in.
#include "base/background_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/platform_file_system.h"
#include "base/tests/file_test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Counts regular files directly in the folder, without going into subfolders, so a temporary file
// left beside its target raises the number.
size_t entriesIn(const std::string& folder) {
    size_t n = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

// Clears the faults even when a failed ASSERT leaves the test early, so they cannot reach the next
// test. The tests declare it before the writer: locals are destroyed in reverse order, so the
// writer has ended by the time the faults go.
struct FaultsCleared {
    ~FaultsCleared() { jx::clearWriteFaults(); }
};

TEST(BackgroundWriter, WritesInTheOrderHandedInEachWhole) {
    filetest::TempDir dir;
    jx::BackgroundWriter writer;
    std::vector<uint64_t> tickets;
    // Even i go to "a" and odd i to "b", each with its own length and letter. The last write to
    // "a" is i = 38, which is 1038 times 'm' (38 % 26 = 12), and the last to "b" is i = 39, 1039
    // times 'n'.
    for (int i = 0; i < 40; ++i)
        tickets.push_back(writer.write(dir / (i % 2 ? "b" : "a"),
                                       bytesOf(std::string(size_t(1000 + i), char('a' + i % 26)))));
    ASSERT_TRUE(writer.waitForAll(std::chrono::seconds(60)));
    EXPECT_EQ(writer.unfinished(), 0u);
    const std::vector<jx::BackgroundWriter::Done> done = writer.takeDone();
    ASSERT_EQ(done.size(), tickets.size());
    for (size_t i = 0; i < done.size(); ++i) {
        EXPECT_EQ(done[i].ticket, tickets[i]);
        EXPECT_TRUE(done[i].ok) << done[i].why;
    }
    // Results are handed over once; a second call finds nothing left.
    EXPECT_TRUE(writer.takeDone().empty());
    // The last write to each file holds it; no temporary file is left.
    EXPECT_EQ(filetest::readText(dir / "a"), std::string(1038, char('a' + 38 % 26)));
    EXPECT_EQ(filetest::readText(dir / "b"), std::string(1039, char('a' + 39 % 26)));
    EXPECT_EQ(entriesIn(dir.path()), 2u);
}

// A slow disk: the caller hands in and goes on while the write runs, and
// sees which file is being written and for how long.
TEST(BackgroundWriter, TheCallerDoesNotWaitForASlowDisk) {
    filetest::TempDir dir;
    FaultsCleared cleared;
    // The hand-in check below compares against the same 1500 ms, so the two numbers have to change
    // together.
    jx::setWriteFaults({0, 0, 1500, 0, dir.path()});
    jx::BackgroundWriter writer;
    const Clock::time_point before = Clock::now();
    writer.write(dir / "state.qva", bytesOf("slow"));
    writer.write(dir / "audio.qva", bytesOf("later"));
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(1500)) << "the hand-in waited for the disk";
    std::string path;
    Clock::duration running{};
    // The write starts on another thread, so current() may be false at first. The deadline ends
    // the polling if no write ever starts; path then stays empty and the comparison below fails
    // instead of the test hanging.
    const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
    while (!writer.current(path, running) && Clock::now() < until) std::this_thread::yield();
    EXPECT_EQ(path, dir / "state.qva");
    EXPECT_GE(writer.unfinished(), 1u);
    ASSERT_TRUE(writer.waitForAll(std::chrono::seconds(60)));
    EXPECT_FALSE(writer.current(path, running));
    EXPECT_EQ(filetest::readText(dir / "state.qva"), "slow");
    EXPECT_EQ(filetest::readText(dir / "audio.qva"), "later");
}

TEST(BackgroundWriter, AFailingDiskHandsBackTheReasonAndKeepsTheOldFile) {
    filetest::TempDir dir;
    FaultsCleared cleared;
    // The stream is a temporary, closed at the end of this statement, so "old" is in the file
    // before the writer exists.
    std::ofstream(dir / "state.qva") << "old";
    jx::setWriteFaults({0, EIO, 0, 0, dir.path()});
    jx::BackgroundWriter writer;
    writer.write(dir / "state.qva", bytesOf("new"));
    // A job reports failure through its return value and its reason through why. This one creates
    // no file, so the folder still holds a single entry at the end.
    writer.run(dir / "own", [](std::string& why) {
        why = "the job's own reason";
        return false;
    });
    ASSERT_TRUE(writer.waitForAll(std::chrono::seconds(60)));
    const std::vector<jx::BackgroundWriter::Done> done = writer.takeDone();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_FALSE(done[0].ok);
    EXPECT_EQ(done[0].path, dir / "state.qva");
    EXPECT_EQ(done[0].why, "the bytes did not reach the disk (Input/output error)");
    EXPECT_EQ(done[1].why, "the job's own reason");
    EXPECT_EQ(filetest::readText(dir / "state.qva"), "old");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(BackgroundWriter, ItsEndFinishesWhatWasHandedIn) {
    filetest::TempDir dir;
    {
        // There is no waitForAll here: leaving the inner scope destroys the writer, and that alone
        // has to complete all five writes before the files are counted.
        jx::BackgroundWriter writer;
        for (int i = 0; i < 5; ++i) writer.write(dir / ("f" + std::to_string(i)), bytesOf("x"));
    }
    EXPECT_EQ(entriesIn(dir.path()), 5u);
}

} // namespace
