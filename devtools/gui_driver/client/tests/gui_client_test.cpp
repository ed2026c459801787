// The client against a driver whose frames run on a thread of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "devtools/gui_driver/client/gui_client.h"
#include "devtools/gui_driver/tests/driver_fixture.h"

namespace qv::test {
namespace {

// The pump thread plays the program's UI thread: each pass emits one frame, and the driver reads
// commands and writes replies only there. The test's own thread can therefore block in send while
// frames go on.
class GUIClientTest : public DriverFixture {
protected:
    // The driver is created on the calling thread, before any frame runs. Where one is already
    // active, createIfRequested hands it back without a second start, so this also works late in a
    // test.
    void startFrames() {
        ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
        pump = std::thread([this] {
            while (!stopping.load()) {
                host.perFrame.emit();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~GUIClientTest() override {
        // The flag must be set before the join, or the loop would never end. This destructor runs
        // before DriverFixture's, so no frame is emitted while the base is torn down.
        stopping = true;
        if (pump.joinable()) pump.join();
    }
    std::atomic<bool> stopping{false};
    std::thread pump;
};

TEST_F(GUIClientTest, FindsTheProgramAndGetsEachReply) {
    startFrames();
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir));
    const auto apps = client.listApps();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].pid, getpid());
    EXPECT_EQ(apps[0].title, "kmo_gui_shell");
    EXPECT_EQ(apps[0].cmd, cmd);
    EXPECT_FALSE(client.attach(getpid() + 100000));
    ASSERT_TRUE(client.attach(getpid()));
    std::string reply;
    ASSERT_TRUE(client.send("QUERY_FOCUSED", reply));
    EXPECT_EQ(reply, "OK none\n");
    ASSERT_TRUE(client.send("frobnicate", reply));
    EXPECT_EQ(reply, "ERROR unknown command: frobnicate\n");
}

// A reply an earlier run left in the response file (its numbers began at
// 1 as well) is not this run's: the client waits for the program's own.
TEST_F(GUIClientTest, AReplyAnEarlierRunLeftIsNeverTakenForThisRunsRequest) {
    // The driver has to start first: its start removes the response file, and would take the
    // planted reply with it.
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    { std::ofstream(resp, std::ios::binary) << "#req 1\nOK from an earlier run\n"; }
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir));
    ASSERT_TRUE(client.attach(getpid()));
    // The program reads the command only after a while.
    std::thread later([this] {
        // For these 200 ms the only reply in the file is the planted "#req 1", so a client that
        // counted from 1 would accept it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        while (!stopping.load()) {
            host.perFrame.emit();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::string reply;
    EXPECT_TRUE(client.send("QUERY_FOCUSED", reply));
    EXPECT_EQ(reply, "OK none\n");
    ASSERT_TRUE(client.send("frobnicate", reply));
    EXPECT_EQ(reply, "ERROR unknown command: frobnicate\n");

    // The next run starts above this one, whatever its clock says: above
    // the number of the reply the folder holds.
    GUIClient next;
    ASSERT_TRUE(next.openFolder(dir));
    ASSERT_TRUE(next.attach(getpid()));
    ASSERT_TRUE(next.send("QUERY_FOCUSED", reply));
    EXPECT_GT(next.lastRequest(), client.lastRequest());
    // The numbers count microseconds, so this is 1000 seconds ahead of the last request. The clock
    // cannot catch up during the test, and only the number in the file can lead to ahead + 1.
    const int64_t ahead = next.lastRequest() + 1000000000;
    stopping = true;
    later.join();
    // startFrames loops on the same flag; left true, its thread would end at once.
    stopping = false;
    { std::ofstream(resp, std::ios::binary) << "#req " << ahead << "\nOK from a clock ahead\n"; }
    GUIClient third;
    ASSERT_TRUE(third.openFolder(dir));
    ASSERT_TRUE(third.attach(getpid()));
    startFrames();
    ASSERT_TRUE(third.send("QUERY_FOCUSED", reply));
    EXPECT_EQ(third.lastRequest(), ahead + 1);
    EXPECT_EQ(reply, "OK none\n");
}

TEST_F(GUIClientTest, SkipsRecordsOfDeadProgramsAndRefusesOpenFolders) {
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir));
    // Linux pids stay below 4194304 (2 to the power 22), so this record can never name a running
    // process.
    const std::string dead = "{\"pid\":4194304,\"started\":1,\"id\":\"pid_4194304\",\"title\":\"x\","
                             "\"argv0\":\"x\",\"cwd\":\"/\",\"cmd\":\"/a\",\"resp\":\"/b\"}\n";
    ASSERT_TRUE(client.folder().isOpen());
    PrivateFolder apps;
    ASSERT_TRUE(apps.openSubfolder(client.folder(), "qv2_apps"));
    ASSERT_TRUE(apps.writeFile("4194304.json", dead.data(), int64_t(dead.size())));
    EXPECT_TRUE(client.listApps().empty());
    GUIAppRecord record;
    ASSERT_TRUE(parseGUIAppRecord(dead, record));
    EXPECT_EQ(record.pid, 4194304);
    EXPECT_EQ(record.resp, "/b");
    EXPECT_FALSE(parseGUIAppRecord("{\"pid\":\"x\"}", record));
    ASSERT_TRUE(
        parseGUIAppRecord("{\"pid\":5,\"cwd\":\"a\\\"b\\\\c\\u0001\",\"cmd\":\"c\",\"resp\":\"r\"}", record));
    EXPECT_EQ(record.cwd, "a\"b\\c\x01");
    // Group access is enough for a refusal: the same folder was accepted at the top of this test.
    ASSERT_EQ(chmod(dir.c_str(), 0750), 0);
    GUIClient other;
    EXPECT_FALSE(other.openFolder(dir));
}

TEST_F(GUIClientTest, ALaunchThatNeverRegistersFails) {
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir));
    EXPECT_FALSE(client.launch("/nonexistent/program", {}, {}, 2000));
    // This program does start, but it ends without writing a record, unlike the path above that
    // cannot be started.
    EXPECT_FALSE(client.launch("/bin/true", {}, {}, 2000));
    EXPECT_EQ(client.pid(), 0);
    EXPECT_EQ(client.quit(), -1);
}

} // namespace
} // namespace qv::test
