// The GUI driver's screenshots over a widget context whose renderer capture
// is the test's: a frame of the viewport's device size, grey with one red
// widget, so the PNG in the file or the reply is checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>

#include "base/run_loop.h"
#include "base/thread_pool.h"
#include "devtools/gui_driver/screenshot_job.h"
#include "devtools/gui_driver/widget_description.h"
#include "driver_fixture.h"
#include "png_reply.h"
#include "render/image_buffer.h"
#include "ui/core/tests/input_fixture.h"
#include "ui/core/viewport_root.h"

namespace qv::test {
namespace {

constexpr uint32_t kGrey = 0xFF808080u, kRed = 0xFF0000FFu;

void writeWhole(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class ScreenshotTest : public DriverFixtureT<InputFixture> {
protected:
    ScreenshotTest() {
        async::markUIThread();
        host.context = &ctx();
        host.renderer = true;
        host.pool = &pool;
        host.capture = [this](Viewport* v, ImageBuffer& out) { return paint(v, out); };
        red = place<QVWidget>(root(), {30, 40, 50, 20});
        red->setId(QVID("red"));
        driver = GUIDriver::createIfRequested();
    }
    ~ScreenshotTest() override {
        pool.shutdown();
        async::RunLoop::current().pump();
    }
    // The frame at device size: grey, the red widget's rectangle (logical
    // pixels, scaled by the viewport's ratio) red.
    bool paint(Viewport* v, ImageBuffer& out) {
        ++captures;
        const int32_t w = v->frameWidth, h = v->frameHeight;
        if (!out.resize(ImageBuffer::packSize(w, h), ImageBuffer::kFormatRGBA8)) return false;
        auto* px = static_cast<uint32_t*>(out.pixels());
        const int32_t s = v->width > 0 ? w / v->width : 1;
        const jx::Rect r = widgetRectInViewport(*red);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const bool inside =
                    x >= r.x * s && x < (r.x + r.width) * s && y >= r.y * s && y < (r.y + r.height) * s;
                px[size_t(y) * size_t(w) + size_t(x)] = inside ? kRed : kGrey;
            }
        return true;
    }
    // Runs the UI thread's posted calls until the pending screenshots are
    // answered (a call posted by something else does not end the wait).
    void finishJobs() {
        for (int i = 0; i < 40000 && GUIDriver::pendingScreenshotCount() > 0; ++i) {
            async::RunLoop::current().pump();
            if (GUIDriver::pendingScreenshotCount() > 0) usleep(500);
        }
    }
    std::string ask(const std::string& text) {
        send(text);
        frame();
        if (GUIDriver::pendingScreenshotCount() > 0) finishJobs();
        return response();
    }

    async::ThreadPool pool{1};
    GUIDriver* driver = nullptr;
    QVWidget* red = nullptr;
    int captures = 0;
};

TEST_F(ScreenshotTest, DefaultFileIsPrivateAndTheReplyNamesIt) {
    ASSERT_NE(driver, nullptr);
    const std::string path = dir + "/qv2_screenshot.png";
    EXPECT_EQ(ask("SCREENSHOT\n"),
              "OK path=" + path + " width=800 height=600 logical_width=800 logical_height=600 dpr=1.000\n");
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(exists(path + ".tmp"));
    const Picture picture = decodePng(readWhole(path));
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    EXPECT_EQ(picture.at(30, 40), kRed);
    EXPECT_EQ(picture.at(79, 59), kRed);
    EXPECT_EQ(picture.at(80, 40), kGrey);
    EXPECT_EQ(picture.at(30, 60), kGrey);
    EXPECT_FALSE(driver->isBusy());
}

TEST_F(ScreenshotTest, ClientPathAndScaledViewport) {
    setFrame(main, 100, 50, 400, 300);
    main->frameWidth = 800, main->frameHeight = 600;
    const std::string path = dir + "/given.png";
    EXPECT_EQ(ask("SCREENSHOT " + path + "\n"),
              "OK path=" + path + " width=800 height=600 logical_width=400 logical_height=300 dpr=2.000\n");
    const Picture picture = decodePng(readWhole(path));
    ASSERT_EQ(picture.width, 800);
    EXPECT_EQ(picture.at(60, 80), kRed);
    EXPECT_EQ(picture.at(159, 119), kRed);
    EXPECT_EQ(picture.at(160, 119), kGrey);
}

TEST_F(ScreenshotTest, Base64ReplyHoldsThePng) {
    const std::string reply = ask("SCREENSHOT_B64\n");
    const std::string head =
        "OK {\"width\":800,\"height\":600,\"logical_width\":800,\"logical_height\":600,\"dpr\":1.000,"
        "\"png_b64\":\"iVBORw0KGgo";
    ASSERT_EQ(reply.rfind(head, 0), 0u) << reply.substr(0, 200);
    ASSERT_GE(reply.size(), 4u);
    EXPECT_EQ(reply.substr(reply.size() - 3), "\"}\n");
    EXPECT_EQ(std::count(reply.begin(), reply.end(), '\n'), 1);
    const Picture picture = decodePng(pngOfReply(reply));
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    const jx::Rect r = widgetRectInViewport(*red);
    EXPECT_EQ(picture.at(r.x, r.y), kRed);
    EXPECT_EQ(picture.at(r.x + r.width - 1, r.y + r.height - 1), kRed);
    EXPECT_EQ(picture.at(0, 0), kGrey);
}

TEST_F(ScreenshotTest, ErrorsAnsweredAtOnce) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string command, reply;
        int captures;
    };
    const std::string longPath = "/tmp/" + std::string(595, 'p');
    const std::vector<Case> cases = {
        {"no renderer", [this] { host.renderer = false; }, "SCREENSHOT\n", "ERROR no renderer or viewport\n",
         0},
        {"no viewport", [this] { vm.setActiveViewport(ViewportManager::kNone); }, "SCREENSHOT_B64\n",
         "ERROR no renderer or viewport\n", 0},
        {"capture fails", [this] { host.capture = [](Viewport*, ImageBuffer&) { return false; }; },
         "SCREENSHOT\n", "ERROR capture failed\n", 0},
        {"zero device size", [this] { main->frameWidth = 0; }, "SCREENSHOT\n", "ERROR capture failed\n", 0},
        {"empty bitmap", [this] { host.capture = [](Viewport*, ImageBuffer&) { return true; }; },
         "SCREENSHOT\n", "ERROR captured bitmap has zero size\n", 0},
        {"path of 600 bytes", [] {}, "SCREENSHOT " + longPath + "\n", "ERROR path too long\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.renderer = true;
        host.capture = [this](Viewport* v, ImageBuffer& out) { return paint(v, out); };
        main->frameWidth = 800;
        vm.setActiveViewport(main->id);
        captures = 0;
        c.arrange();
        send(c.command);
        frame();
        EXPECT_EQ(response(), c.reply);
        EXPECT_FALSE(driver->isBusy());
        EXPECT_EQ(GUIDriver::pendingScreenshotCount(), 0u);
        EXPECT_FALSE(exists(longPath));
    }
}

TEST_F(ScreenshotTest, AClientPathIsReplacedThroughATemporaryFileAndNeverWrittenThrough) {
    const std::string shots = dir + "/shots";
    ASSERT_EQ(mkdir(shots.c_str(), 0700), 0);
    const std::string victim = dir + "/victim.txt";
    writeWhole(victim, "precious");
    ASSERT_EQ(symlink(victim.c_str(), (shots + "/link.png").c_str()), 0);
    ASSERT_EQ(symlink((shots + "/absent").c_str(), (shots + "/dangling.png").c_str()), 0);
    ASSERT_EQ(mkdir((shots + "/folder.png").c_str(), 0700), 0);
    writeWhole(shots + "/old.png", "an older file");
    struct Case {
        const char* name;
        const char* reply; // null: written
    };
    const Case cases[] = {
        {"link.png", "ERROR path is a symbolic link\n"},
        {"dangling.png", "ERROR path is a symbolic link\n"},
        {"folder.png", "ERROR path is not a regular file\n"},
        {"old.png", nullptr},
        {"new.png", nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = shots + "/" + c.name;
        const std::string reply = ask("SCREENSHOT " + path + "\n");
        if (c.reply) {
            EXPECT_EQ(reply, c.reply) << c.name;
            continue;
        }
        EXPECT_EQ(reply.rfind("OK path=" + path + " ", 0), 0u) << reply;
        EXPECT_EQ(decodePng(readWhole(path)).at(30, 40), kRed) << c.name;
    }
    EXPECT_EQ(readWhole(victim), "precious");
    struct stat st {};
    ASSERT_EQ(lstat((shots + "/link.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(lstat((shots + "/absent").c_str(), &st), 0) << "nothing made at a dangling link's target";
    // No temporary file is left beside them.
    std::vector<std::string> names;
    if (DIR* d = opendir(shots.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.' || std::strlen(e->d_name) > 2) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"dangling.png", "folder.png", "link.png", "new.png", "old.png"}));
}

TEST_F(ScreenshotTest, MissingFolderFailsAfterTheJob) {
    EXPECT_EQ(ask("SCREENSHOT " + dir + "/absent/shot.png\n"), "ERROR failed to write PNG\n");
    EXPECT_FALSE(driver->isBusy());
    EXPECT_EQ(ask("QUERY_FOCUSED\n"), "OK none\n");
}

TEST_F(ScreenshotTest, BusyUntilTheReplyThenTheRestOfTheFileRuns) {
    send("#req 9\nSCREENSHOT\nQUERY_FOCUSED\n");
    frame();
    EXPECT_TRUE(driver->isBusy());
    EXPECT_EQ(captures, 1);
    // The client's next file waits; the kept query too.
    send("#req 10\nQUERY_FOCUSED\n");
    frame();
    frame();
    finishJobs();
    const std::string reply = response();
    EXPECT_EQ(reply.rfind("#req 9\nOK path=", 0), 0u) << reply;
    EXPECT_FALSE(driver->isBusy());
    frame();
    EXPECT_EQ(response(), "#req 9\nOK none\n");
    frame();
    EXPECT_EQ(response(), "#req 10\nOK none\n");
}

TEST_F(ScreenshotTest, RefusingPoolMakesTheCommandSynchronous) {
    pool.shutdown();
    send("#req 3\nSCREENSHOT_B64\nQUERY_FOCUSED\n");
    frame();
    EXPECT_FALSE(driver->isBusy());
    EXPECT_EQ(GUIDriver::pendingScreenshotCount(), 0u);
    EXPECT_EQ(response(), "#req 3\nOK none\n");
    send("SCREENSHOT_B64\n");
    frame();
    EXPECT_EQ(response().rfind("OK {\"width\":800,", 0), 0u);
}

TEST_F(ScreenshotTest, StoppedDriverDropsALateReply) {
    send("SCREENSHOT\n");
    frame();
    ASSERT_TRUE(driver->isBusy());
    driver->stop();
    EXPECT_FALSE(driver->isBusy());
    EXPECT_EQ(GUIDriver::pendingScreenshotCount(), 0u);
    // The worker finishes its job; its completion finds no pair.
    pool.shutdown();
    async::RunLoop::current().pump();
    EXPECT_FALSE(exists(resp));
}

TEST(ScreenshotJobTest, EncodeFreesThePixelsAndFormatsTheReply) {
    ScreenshotJob job;
    job.width = 2, job.height = 1, job.logicalWidth = 1, job.logicalHeight = 1, job.dpr = 2.0;
    job.pixels.reset(static_cast<uint8_t*>(std::calloc(8, 1)));
    const std::string reply = encodeScreenshot(job);
    EXPECT_EQ(job.pixels, nullptr);
    EXPECT_EQ(reply.rfind(
                  "OK {\"width\":2,\"height\":1,\"logical_width\":1,\"logical_height\":1,\"dpr\":2.000,", 0),
              0u);
    ScreenshotJob none;
    none.hasPath = true;
    none.path = "/tmp/never-written.png";
    EXPECT_EQ(encodeScreenshot(none), "ERROR failed to write PNG\n");
}

} // namespace
} // namespace qv::test
