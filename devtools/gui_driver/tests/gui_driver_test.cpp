// The GUI driver's activation, file protocol, registry record, waiting and
// quitting, over a fake program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/file_system_watcher.h"
#include "base/run_loop.h"
#include "driver_fixture.h"

namespace qv::test {
namespace {

using GUIDriverTest = DriverFixture;

// The argument has to match to the letter, with no other case and no value added. The last line
// shows that the program's own name, the first entry, does not count as an argument.
TEST_F(GUIDriverTest, StaysOffWithoutTheExactArgument) {
    const std::vector<std::vector<std::string>> lines = {
        {"kmo"}, {"kmo", "--GUI-DRIVER"}, {"kmo", "--gui-driver=1"}, {"--gui-driver"}};
    for (const auto& args : lines) {
        host.args = args;
        // Neither value is what activation would set (1 and 3), so a driver that started by
        // mistake shows in the checks below. They are set again in each round so that no round
        // hides behind an earlier one.
        context.config.showFrameRate = 0;
        context.config.frameRatePosition = 1;
        EXPECT_EQ(GUIDriver::createIfRequested(), nullptr);
        EXPECT_EQ(context.config.showFrameRate, 0);
        EXPECT_EQ(context.config.frameRatePosition, 1);
    }
    // Creating the registry folder is part of starting, so a program that was not asked to run the
    // driver leaves nothing behind on disk.
    EXPECT_FALSE(exists(dir + "/qv2_apps"));
}

TEST_F(GUIDriverTest, ActivationSetsTheOverlayAndContinuousFrames) {
    GUIDriver* driver = GUIDriver::createIfRequested();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(context.config.showFrameRate, 1);
    EXPECT_EQ(context.config.frameRatePosition, 3);
    EXPECT_TRUE(core.continuousRepaint);
    EXPECT_EQ(context.config.cacheDrawLists, 0);
    // A second UI context gets the same driver, its slot moved over.
    EXPECT_EQ(host.perFrame.count(), 1);
    // The fake host now hands out another signal, as the thread of a second UI context would. The
    // driver has to leave the old signal when it joins the new one, or a frame of either context
    // would run it.
    jx::SlotList<> second;
    host.frames = &second;
    EXPECT_EQ(GUIDriver::createIfRequested(), driver);
    EXPECT_EQ(host.perFrame.count(), 0);
    EXPECT_EQ(second.count(), 1);
    // Asking again with an unchanged signal must not add a second slot, which would run the driver
    // twice per frame.
    EXPECT_EQ(GUIDriver::createIfRequested(), driver);
    EXPECT_EQ(second.count(), 1);
    // `second` is a local that ends with this test, so the driver's slot is moved back to the
    // host's own signal before that.
    host.frames = &host.perFrame;
    driver->connectSignals();
}

TEST_F(GUIDriverTest, RealFramesKeepsRepaintAndCaching) {
    setenv("QV2_GUI_DRIVER_REAL_FRAMES", "", 1);
    GUIDriver* driver = GUIDriver::createIfRequested();
    ASSERT_NE(driver, nullptr);
    // The variable has done its work once the driver has started; it is taken out of the
    // environment so that tests run later in this process start in the normal mode.
    unsetenv("QV2_GUI_DRIVER_REAL_FRAMES");
    // The folder is watched so that a command wakes the idle program.
    EXPECT_TRUE(driver->isWatchingFolder());
    // A record counts only while its use count is above 0, so an entry that stays listed after its
    // last release still reads as not watched.
    auto watched = [&] {
        for (const auto& r : FileSystemWatcher::instance().records())
            if (r.path.view().sv() == dir && r.uses > 0) return true;
        return false;
    };
    EXPECT_TRUE(watched());
    driver->stop();
    EXPECT_FALSE(watched());
    // Checked after the stop, these show the two settings at the values this mode leaves alone.
    // The overlay's position is different: it was set to 3 by activation and stays there.
    EXPECT_FALSE(core.continuousRepaint);
    EXPECT_EQ(context.config.cacheDrawLists, 1);
    EXPECT_EQ(context.config.frameRatePosition, 3);
}

// A change in the folder wakes the program for an update only while a
// command file is there, and never asks for a painted frame: reading a
// command draws nothing again, and the driver's own replies wake nobody.
TEST_F(GUIDriverTest, OnlyACommandFileWakesTheProgramAndNothingIsDrawnForIt) {
    setenv("QV2_GUI_DRIVER_REAL_FRAMES", "", 1);
    GUIDriver* driver = GUIDriver::createIfRequested();
    ASSERT_NE(driver, nullptr);
    unsetenv("QV2_GUI_DRIVER_REAL_FRAMES");
    async::markUIThread();
    // The change is reported by hand and the run loop pumped on this thread, so the test need not
    // wait for the file system to notice the write.
    auto changed = [&] {
        FileSystemWatcher::instance().reportChange(jx::ImmutableString(dir.c_str()));
        async::RunLoop::current().pump();
    };
    // Activation may have asked for frames itself, so the final check compares with this count and
    // not with 0.
    const int frames = host.frameRequests;
    changed();
    EXPECT_EQ(host.updateRequests, 0) << "a change without a command file";
    send("QUERY_FOCUSED\n");
    changed();
    // The folder is really watched too: when the watcher's own thread had
    // just reported the command file, the change above joined its delivery,
    // which may still be on its way to this thread.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         host.updateRequests < 1 && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        async::RunLoop::current().pump();
    }
    // At least one and not exactly one: the watcher's own thread may report the same command file
    // in addition to the change reported by hand.
    EXPECT_GE(host.updateRequests, 1);
    frame();
    EXPECT_EQ(response(), "OK none\n");
    const int updates = host.updateRequests;
    changed(); // the reply written, the command file gone
    EXPECT_EQ(host.updateRequests, updates);
    EXPECT_EQ(host.frameRequests, frames) << "a painted frame was asked for a command";
    driver->stop();
}

TEST_F(GUIDriverTest, AFolderThatIsNotPrivateTurnsTheDriverOff) {
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    // A start in a private folder would clean up files named like this one. It has to survive
    // here, which shows that the folder is checked before anything in it is touched.
    close(open((dir + "/qv2_pid_999999_cmd.txt").c_str(), O_CREAT | O_WRONLY, 0600));
    EXPECT_EQ(GUIDriver::createIfRequested(), nullptr);
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0], "GUI driver off: " + dir + " is not a private folder of this user");
    EXPECT_TRUE(exists(dir + "/qv2_pid_999999_cmd.txt"));
    EXPECT_FALSE(exists(dir + "/qv2_apps"));
    EXPECT_EQ(context.config.showFrameRate, 0);
}

TEST_F(GUIDriverTest, RegistryRecordIsOneLineAndGoesAtStop) {
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string pid = std::to_string(getpid());
    // The whole text is compared, so the order of the keys and the closing newline are fixed too.
    // The start time is the fake host's constant wall clock, and the title is what follows the
    // last slash of the first argument.
    EXPECT_EQ(readWhole(record), "{\"pid\":" + pid + ",\"started\":1700000000,\"id\":\"pid_" + pid +
                                     "\",\"title\":\"kmo_gui_shell\",\"argv0\":\"/usr/bin/"
                                     "kmo_gui_shell\",\"cwd\":\"" +
                                     std::string(cwd) + "\",\"cmd\":\"" + cmd + "\",\"resp\":\"" + resp +
                                     "\"}\n");
    struct stat st {};
    ASSERT_EQ(stat(record.c_str(), &st), 0);
    // Only the owner may read or write the record, which names the program's folder and its
    // command file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    GUIDriver::instance()->stop();
    EXPECT_FALSE(exists(record));
}

TEST_F(GUIDriverTest, ALaterUIContextStartsAStoppedDriverAgain) {
    GUIDriver* driver = GUIDriver::createIfRequested();
    ASSERT_NE(driver, nullptr);
    driver->stop();
    // Stopping takes the slot out of the signal and the overlay off the screen, but the driver
    // object stays: the later call has to return the same pointer.
    EXPECT_EQ(host.perFrame.count(), 0);
    EXPECT_EQ(context.config.showFrameRate, 0);
    // Sent while no driver runs. The new start deletes it, so a command meant for the earlier run
    // cannot take effect late.
    send("QUERY_FOCUSED\n");
    EXPECT_EQ(GUIDriver::createIfRequested(), driver);
    EXPECT_TRUE(driver->isActive());
    EXPECT_TRUE(exists(record));
    EXPECT_FALSE(exists(cmd)) << "a command of the stopped driver is not run";
    EXPECT_EQ(host.perFrame.count(), 1);
    EXPECT_EQ(context.config.showFrameRate, 1);
    send("QUERY_FOCUSED\n");
    frame();
    EXPECT_EQ(response(), "OK none\n");
}

TEST_F(GUIDriverTest, TitleIsTheTextAfterTheLastSeparator) {
    host.args = {"C:\\tools\\x.exe", "--gui-driver"};
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    // A backslash separates as a slash does, so the title is `x.exe`. JSON doubles each backslash
    // of the path, and the C++ literal doubles each of those again.
    EXPECT_NE(readWhole(record).find("\"title\":\"x.exe\",\"argv0\":\"C:\\\\tools\\\\x.exe\""),
              std::string::npos);
}

TEST_F(GUIDriverTest, ACwdLongerThan1023BytesIsLeftEmpty) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    std::string deep = dir;
    // Each round adds 101 bytes, a slash and 100 letters, so the path ends up between 1100 and
    // 1200 bytes long. The folders are made one by one because mkdir creates no missing parents.
    while (deep.size() < 1100) {
        deep += "/" + std::string(100, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    ASSERT_EQ(chdir(deep.c_str()), 0);
    GUIDriver* driver = GUIDriver::createIfRequested();
    // The old folder is restored before the driver is checked, so a failed check does not leave
    // the process in the deep one for the tests after it.
    ASSERT_EQ(chdir(here), 0);
    ASSERT_NE(driver, nullptr);
    EXPECT_NE(readWhole(record).find(",\"cwd\":\"\",\"cmd\":"), std::string::npos);
}

TEST_F(GUIDriverTest, StartRemovesStaleFilesAndRecordsOfDeadPrograms) {
    // A pid that is not alive: the largest the kernel never hands out here.
    const std::string dead = "4194304";
    // The registry folder is already there, so the start has to accept an existing one as well as
    // create it.
    ASSERT_EQ(mkdir((dir + "/qv2_apps").c_str(), 0700), 0);
    // Three groups of leftovers: files under this program's own pid, files of a dead pid, and
    // files of pid 1, which has to be spared.
    for (const std::string& name :
         {cmd, resp, dir + "/qv2_pid_" + dead + "_cmd.txt", dir + "/qv2_pid_" + dead + "_resp.txt",
          dir + "/qv2_pid_" + dead + "_resp.txt.tmp", dir + "/qv2_apps/" + dead + ".json",
          dir + "/qv2_pid_1_cmd.txt", dir + "/qv2_apps/1.json"})
        close(open(name.c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    // This pid is alive, yet its command and reply go: they were there before the driver started,
    // so they belong to an earlier run.
    EXPECT_FALSE(exists(cmd));
    EXPECT_FALSE(exists(resp));
    EXPECT_FALSE(exists(dir + "/qv2_pid_" + dead + "_cmd.txt"));
    EXPECT_FALSE(exists(dir + "/qv2_pid_" + dead + "_resp.txt"));
    EXPECT_FALSE(exists(dir + "/qv2_pid_" + dead + "_resp.txt.tmp"));
    EXPECT_FALSE(exists(dir + "/qv2_apps/" + dead + ".json"));
    // pid 1 is alive.
    EXPECT_TRUE(exists(dir + "/qv2_pid_1_cmd.txt"));
    EXPECT_TRUE(exists(dir + "/qv2_apps/1.json"));
}

TEST_F(GUIDriverTest, RequestNumbersAndHeaders) {
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    // A header without a number reads as 0, and `12abc` reads its leading digits. `#req -3` is a
    // plain comment, so its reply has no header, and a space in front makes `#req 7` an unknown
    // command. A lone carriage return ends a line as well: `first` and `second` are two commands,
    // and the reply left in the file is that of the last.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"#req 7\nQUERY_FOCUSED\n", "#req 7\nOK none\n"},
        {"QUERY_FOCUSED\n", "OK none\n"},
        {"#req\nQUERY_FOCUSED\n", "#req 0\nOK none\n"},
        {"#REQ 12\r\nQUERY_FOCUSED\r\n", "#req 12\nOK none\n"},
        {"#req -3\nQUERY_FOCUSED\n", "OK none\n"},
        {"#req 12abc\nQUERY_FOCUSED\n", "#req 12\nOK none\n"},
        {" #req 7\n", "ERROR unknown command: #req\n"},
        {"frobnicate\n", "ERROR unknown command: frobnicate\n"},
        {"bad\"word\n", "ERROR unknown command: bad\\\"word\n"},
        {"#req 1\nfirst\r\rsecond\n", "#req 1\nERROR unknown command: second\n"},
    };
    // One driver serves all the cases in turn, so a request number kept from the file before would
    // show: the second case follows `#req 7` and expects no header.
    for (const auto& [file, reply] : cases) {
        send(file);
        frame();
        EXPECT_EQ(response(), reply) << file;
        EXPECT_FALSE(exists(cmd));
    }
}

TEST_F(GUIDriverTest, CommentsOnlyWriteNoResponse) {
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    // A request number is no command either, so no reply is due even though the file has one. The
    // file is still deleted, or it would be read again in each frame.
    send("\n# a comment\n\r\n#req 4\n");
    frame();
    EXPECT_FALSE(exists(cmd));
    EXPECT_FALSE(exists(resp));
}

TEST_F(GUIDriverTest, CommandFilesThatAreLinksOrFifosAreNotRead) {
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    const std::string target = dir + "-target";
    {
        // The inner block closes the stream, so the text is on disk before the driver's next frame
        // looks for it.
        std::ofstream out(target);
        out << "QUIT\n";
    }
    ASSERT_EQ(symlink(target.c_str(), cmd.c_str()), 0);
    // Following the link would run QUIT. The link is left in place, not deleted as a command file
    // that was read would be, and its target keeps its text.
    frame();
    EXPECT_EQ(host.quits, 0);
    EXPECT_TRUE(exists(cmd));
    EXPECT_EQ(readWhole(target), "QUIT\n");
    unlink(cmd.c_str());
    unlink(target.c_str());
    // Opening a fifo for reading normally blocks until a writer comes, and none does here, so a
    // driver that opened it in the plain way would hang this frame and not merely fail a check.
    ASSERT_EQ(mkfifo(cmd.c_str(), 0600), 0);
    frame();
    EXPECT_EQ(host.quits, 0);
    EXPECT_FALSE(exists(resp));
}

TEST_F(GUIDriverTest, ALinkAtTheTemporaryResponseNameIsNotFollowed) {
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    const std::string target = dir + "-target";
    {
        std::ofstream out(target);
        out << "keep";
    }
    // The link waits at the name where the reply is first written. A plain open would go through
    // it and put the reply into the target, whose text is checked below.
    ASSERT_EQ(symlink(target.c_str(), (resp + ".tmp").c_str()), 0);
    send("QUERY_FOCUSED\n");
    frame();
    EXPECT_EQ(response(), "OK none\n");
    EXPECT_EQ(readWhole(target), "keep");
    struct stat st {};
    ASSERT_EQ(stat(resp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    unlink(target.c_str());
}

TEST_F(GUIDriverTest, AnIncompleteFileWaitsUntilItRests) {
    GUIDriver* driver = GUIDriver::createIfRequested();
    ASSERT_NE(driver, nullptr);
    // Static, so that the clock's lambda can read it without a capture. The test moves time by
    // hand and needs no sleep.
    static int64_t now = 0;
    driver->monotonicClock = [] { return now; };
    // Without a final newline the sender may still be writing, so the driver holds back until the
    // file has rested.
    send("QUERY_FOCUSED");
    frame();
    EXPECT_FALSE(exists(resp));
    // The rest is counted from the frame that first saw the file: one nanosecond short of it
    // nothing runs, and at exactly `kRestNs` the command does.
    now += GUIDriver::kRestNs - 1;
    frame();
    EXPECT_FALSE(exists(resp));
    now += 1;
    frame();
    EXPECT_EQ(response(), "OK none\n");
}

TEST_F(GUIDriverTest, ACommandFileOverTheLimitIsRefusedInTheReplyAndNothingStaysHeld) {
    GUIDriver* driver = GUIDriver::createIfRequested();
    ASSERT_NE(driver, nullptr);
    static int64_t now = 0;
    driver->monotonicClock = [] { return now; };
    const size_t limit = size_t(GUIDriver::kMaxCommandFileBytes);
    // Over the limit, without a final newline: deleted unread, said so once.
    send("QUIT" + std::string(limit - 3, ' '));
    frame();
    EXPECT_EQ(host.quits, 0);
    EXPECT_FALSE(exists(cmd));
    // The clock has not moved, so the refusal does not wait for the file to rest, though it lacks
    // a final newline.
    EXPECT_EQ(response(), "ERROR command file too large (" + std::to_string(limit + 1) + " bytes, at most " +
                              std::to_string(limit) + ")\n");
    EXPECT_LT(driver->heldCommandBytes(), 4096u);
    // At the limit it runs, incomplete ones too, and the buffers go after it.
    const std::string query = "QUERY_FOCUSED\n";
    // Empty lines fill the file to exactly the limit, and its final newline lets it run in this
    // same frame.
    send(std::string(limit - query.size(), '\n') + query);
    frame();
    EXPECT_EQ(response(), "OK none\n");
    EXPECT_LT(driver->heldCommandBytes(), 4096u);
    // The same size, but ending in a comment without a newline. The driver has to wait, and it
    // must not keep the text in memory while it does.
    send(query + std::string(limit - query.size(), '#'));
    frame();
    EXPECT_LT(driver->heldCommandBytes(), 4096u) << "nothing held while the file rests";
    now += GUIDriver::kRestNs;
    frame();
    EXPECT_FALSE(exists(cmd));
    EXPECT_LT(driver->heldCommandBytes(), 4096u);
}

TEST_F(GUIDriverTest, WaitKeepsTheRestForTheFrameAfterIt) {
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    // WAIT is answered in the frame that reads it. Three more frames pass, and the fourth runs the
    // query, still under request number 5.
    send("#req 5\nWAIT 3\nQUERY_FOCUSED\n");
    frame();
    EXPECT_EQ(response(), "#req 5\nOK\n");
    // This file arrives in the middle of the wait and must not overtake the rest of the first one.
    send("frobnicate\n");
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(response(), "#req 5\nOK\n") << i;
    }
    frame();
    EXPECT_EQ(response(), "#req 5\nOK none\n");
    // A frame either finishes the held rest or reads a new file, so the second file is still there
    // and takes one frame more.
    EXPECT_TRUE(exists(cmd));
    frame();
    EXPECT_EQ(response(), "ERROR unknown command: frobnicate\n");
    // A count of 0 and a missing count both wait one frame: one frame answers, one passes, and the
    // third runs the query.
    for (const char* wait : {"WAIT 0\nQUERY_FOCUSED\n", "wait\nQUERY_FOCUSED\n"}) {
        send(wait);
        frame();
        EXPECT_EQ(response(), "OK\n");
        frame();
        EXPECT_EQ(response(), "OK\n");
        frame();
        EXPECT_EQ(response(), "OK none\n");
    }
}

// A command sent while a WAIT runs found the program awake for a wait
// frame: the wait's last frame asks for the update that reads it (an idle
// program has no other), and a wait with nothing after it asks for none.
TEST_F(GUIDriverTest, ACommandSentDuringAWaitIsReadInTheUpdateAfterIt) {
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent);
        send("WAIT 3\n");
        frame();
        EXPECT_EQ(response(), "OK\n");
        if (sent) send("QUERY_FOCUSED\n");
        const int updates = host.updateRequests;
        frame();
        frame();
        EXPECT_EQ(host.updateRequests, updates) << "the wait asks for frames, not updates";
        // This is the third and last frame of the wait. It asks for an update only if a command
        // file is there, which is why the count rises by 1 in the first round and by 0 in the
        // second.
        frame();
        EXPECT_EQ(host.updateRequests, updates + (sent ? 1 : 0));
        EXPECT_EQ(response(), "OK\n");
        frame();
        EXPECT_EQ(response(), sent ? "OK none\n" : "OK\n");
    }
}

TEST_F(GUIDriverTest, QuitEndsTheFileAndCountsTheRest) {
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    // The comment line is not counted, so two commands are left: the query and `frame`. The
    // lower-case `quit` works like the upper-case one.
    send("quit\nQUERY_FOCUSED\n# note\nframe\n");
    frame();
    EXPECT_EQ(response(), "OK\n");
    EXPECT_EQ(host.quits, 1);
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0], "GUI driver: 2 command lines after QUIT were not run");
    // Once the program is quitting no new file is answered, so the reply is still the one to
    // `quit`.
    send("QUERY_FOCUSED\n");
    frame();
    EXPECT_EQ(response(), "OK\n");
}

TEST_F(GUIDriverTest, RequestQuitAsksTheApplication) {
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    // The fake application refuses to quit. The reply then says so, and the host is never told to
    // quit.
    host.veto = true;
    send("REQUEST_QUIT\nQUERY_FOCUSED\n# note\nFRAMES\n");
    frame();
    EXPECT_EQ(response(), "OK vetoed\n") << "the rest of a vetoed file is dropped";
    EXPECT_EQ(host.quits, 0);
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0], "GUI driver: 2 command lines after REQUEST_QUIT were not run");
    frame();
    EXPECT_EQ(response(), "OK vetoed\n") << "and not run in a later frame";
    send("QUERY_FOCUSED\n");
    frame();
    EXPECT_EQ(response(), "OK none\n") << "the driver reads the next file";
    host.veto = false;
    send("#req 2\nREQUEST_QUIT\n");
    frame();
    EXPECT_EQ(response(), "#req 2\nOK quit\n");
    EXPECT_EQ(host.quits, 1);
}

TEST_F(GUIDriverTest, CloseRunsTheRestNextFrameWhenTheProgramGoesOn) {
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    host.closeQuits = false;
    send("CLOSE\nQUERY_FOCUSED\n");
    // The rest of the file is held back for a frame, because only then is it known whether the
    // close ended the program.
    frame();
    EXPECT_EQ(response(), "OK\n");
    EXPECT_EQ(host.closes, 1);
    frame();
    EXPECT_EQ(response(), "OK none\n");
    host.closeQuits = true;
    send("CLOSE\nQUERY_FOCUSED\n");
    // The first frame closes, and the fake host marks the program as ending. The second sees that
    // and logs the held line as not run, so the reply to CLOSE stays.
    frame();
    frame();
    EXPECT_EQ(response(), "OK\n");
    EXPECT_EQ(host.quits, 1);
    EXPECT_EQ(host.log.back(), "GUI driver: 1 command lines after CLOSE were not run");
}

TEST_F(GUIDriverTest, FileWorkIsChargedToTheExcludedTime) {
    ASSERT_NE(GUIDriver::createIfRequested(), nullptr);
    // Starting the driver may already have charged time, so the sum starts from 0 here.
    core.excludedCpu = 0;
    frame();
    // Each reading of the fake clock adds 10 ns, so two readings around the work charge 10 even
    // when no file is found. The frame with a command adds 20 more, which makes 30.
    EXPECT_EQ(core.excludedCpu, 10);
    send("QUERY_FOCUSED\n");
    frame();
    EXPECT_EQ(core.excludedCpu, 30);
}

} // namespace
} // namespace qv::test
