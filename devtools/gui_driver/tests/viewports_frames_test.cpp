// The GUI driver's viewport listing and selection, the frame-rate switch
// and the frame statistics, over a widget context with a recording back end
// and a test CPU clock.
#include <algorithm>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "driver_fixture.h"
#include "ui/core/tests/input_fixture.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/windows/window.h"

namespace qv::test {
namespace {

int64_t gCpu = 0;
int64_t testCpu() {
    return gCpu;
}

std::vector<std::string> keysOf(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

// The JSON after "OK ".
nlohmann::ordered_json jsonOf(const std::string& reply) {
    EXPECT_EQ(reply.rfind("OK ", 0), 0u) << reply;
    return nlohmann::ordered_json::parse(reply.substr(3));
}

class ViewportsTest : public DriverFixtureT<InputFixture> {
protected:
    ViewportsTest() {
        host.context = &ctx();
        driver = GUIDriver::createIfRequested();
    }
    std::string ask(const std::string& line) {
        send(line + "\n");
        frame();
        return response();
    }
    // A second top-level viewport with a window titled "Second" and a widget.
    Viewport* openSecond() {
        Viewport* v = vm.allocateViewport();
        setFrame(v, 900, 50, 300, 200);
        auto* window = place<QVWindow>(v->root, {0, 0, 300, 200});
        window->setText(jx::ImmutableString("Second"));
        secondWidget = place<RecordingWidget>(window, {10, 10, 100, 40});
        return v;
    }
    GUIDriver* driver = nullptr;
    RecordingWidget* secondWidget = nullptr;
};

TEST_F(ViewportsTest, ListingDescribesEveryViewport) {
    ASSERT_NE(driver, nullptr);
    const std::string reply = ask("LIST_VIEWPORTS");
    const auto list = jsonOf(reply);
    EXPECT_EQ(keysOf(list), (std::vector<std::string>{"count", "viewports"}));
    EXPECT_EQ(list["count"], 1);
    ASSERT_EQ(list["viewports"].size(), 1u);
    const auto& v = list["viewports"][0];
    EXPECT_EQ(keysOf(v), (std::vector<std::string>{"handle", "id_hash", "id", "title", "pos", "logical_width",
                                                   "logical_height", "width", "height", "dpr", "ui_scale",
                                                   "ui_scale_steps", "os_scale", "user_scale", "is_main",
                                                   "is_target", "owns_window", "os_mode", "flags"}));
    EXPECT_EQ(v["handle"], main->id);
    EXPECT_EQ(v["id"], "");
    EXPECT_EQ(v["title"], "");
    EXPECT_EQ(v["pos"]["x"], 100);
    EXPECT_EQ(v["pos"]["y"], 50);
    EXPECT_EQ(v["logical_width"], 800);
    EXPECT_EQ(v["width"], 800);
    EXPECT_EQ(v["is_main"], true);
    EXPECT_EQ(v["is_target"], true);
    EXPECT_EQ(v["os_mode"], "normal");
    EXPECT_TRUE(v["flags"].empty());
    EXPECT_NE(reply.find("\"dpr\":1.000,\"ui_scale\":1.00000,\"ui_scale_steps\":96,\"os_scale\":1.00000"),
              std::string::npos);

    main->monitorScale = 1.5f;
    main->flags = 0x11;
    main->lookupKey = int32_t(QVID("main window").value);
    const std::string scaled = ask("LIST_VIEWPORTS");
    EXPECT_NE(scaled.find("\"ui_scale\":1.50000,\"ui_scale_steps\":144,\"os_scale\":1.50000,"
                          "\"user_scale\":1.00000"),
              std::string::npos)
        << scaled;
    EXPECT_NE(scaled.find("\"flags\":[\"NoDecoration\",\"TopMost\"]"), std::string::npos) << scaled;
    EXPECT_NE(
        scaled.find("\"id_hash\":" + std::to_string(QVID("main window").value) + ",\"id\":\"(unavailable)\""),
        std::string::npos);
}

TEST_F(ViewportsTest, SelectionChoosesWhereInputGoes) {
    Viewport* second = openSecond();
    second->lookupKey = int32_t(QVID("second").value);
    EXPECT_EQ(jsonOf(ask("LIST_VIEWPORTS"))["count"], 2);
    const auto chosen = jsonOf(ask("SELECT_VIEWPORT handle=" + std::to_string(second->id)));
    EXPECT_EQ(chosen["handle"], second->id);
    EXPECT_EQ(chosen["is_target"], true);
    EXPECT_EQ(chosen["is_main"], false);
    EXPECT_EQ(chosen["title"], "Second");
    core.inputQueue.clear();
    ask("MOUSE_CLICK 20 20");
    ASSERT_EQ(core.inputQueue.size(), 2u);
    EXPECT_EQ(core.inputQueue[0].viewport, second);
    core.drainInputQueue();
    EXPECT_EQ(secondWidget->count(kEventClick), 1);

    EXPECT_EQ(jsonOf(ask("SELECT_VIEWPORT main"))["handle"], main->id);
    EXPECT_EQ(jsonOf(ask("SELECT_VIEWPORT id=second"))["handle"], second->id);
    EXPECT_EQ(jsonOf(ask("SELECT_VIEWPORT 0"))["is_main"], true);
    EXPECT_EQ(jsonOf(ask("SELECT_VIEWPORT id_hash=" + std::to_string(QVID("second").value)))["handle"],
              second->id);
    EXPECT_EQ(jsonOf(ask("SELECT_VIEWPORT " + std::to_string(main->id)))["handle"], main->id);
    // Id 0 names the unnamed main viewport, by its hash or by an empty id.
    ASSERT_EQ(main->lookupKey, 0);
    for (const char* line : {"SELECT_VIEWPORT id_hash=0", "SELECT_VIEWPORT id="}) {
        ask("SELECT_VIEWPORT handle=" + std::to_string(second->id));
        const auto zero = jsonOf(ask(line));
        EXPECT_EQ(zero["handle"], main->id) << line;
        EXPECT_EQ(zero["is_target"], true) << line;
        EXPECT_EQ(driver->targetViewport(), main) << line;
    }
    ask("SELECT_VIEWPORT handle=" + std::to_string(second->id));
    main->lookupKey = int32_t(QVID("main window").value);
    EXPECT_EQ(ask("SELECT_VIEWPORT id_hash=0"), "ERROR viewport not found\n") << "no viewport has id 0 now";
    main->lookupKey = 0;
    for (const char* line : {"SELECT_VIEWPORT handle=0", "SELECT_VIEWPORT handle=65535", "SELECT_VIEWPORT 64",
                             "SELECT_VIEWPORT id=nosuch"}) {
        EXPECT_EQ(ask(line), "ERROR viewport not found\n") << line;
        EXPECT_EQ(driver->targetViewport(), second) << "the previous target stays";
    }
    const uint16_t closed = second->id;
    vm.destroyViewport(second);
    EXPECT_EQ(driver->targetViewport(), main) << "a closed target falls back to the active viewport";
    EXPECT_EQ(ask("SELECT_VIEWPORT handle=" + std::to_string(closed)), "ERROR viewport not found\n");
}

TEST_F(ViewportsTest, TheFrameRateSwitch) {
    send("#req 7\nFPS query\n");
    frame();
    EXPECT_EQ(response(), "#req 7\nOK {\"show\":true}\n");
    EXPECT_EQ(ask("FPS toggle"), "OK {\"show\":false}\n");
    EXPECT_EQ(ctx().config.showFrameRate, 0);
    EXPECT_EQ(ask("FPS toggle"), "OK {\"show\":true}\n");
    EXPECT_EQ(ask("FPS off"), "OK {\"show\":false}\n");
    EXPECT_EQ(ask("FPS ON"), "OK {\"show\":true}\n");
    EXPECT_EQ(ask("FPS hide"), "OK {\"show\":false}\n");
    EXPECT_EQ(ask("FPS maybe"), "ERROR FPS requires show|hide|toggle|query\n");
    EXPECT_EQ(ctx().config.showFrameRate, 0);
    EXPECT_EQ(ask("FPS show"), "OK {\"show\":true}\n");
}

TEST_F(ViewportsTest, FrameStatistics) {
    core.cpuClock = testCpu;
    gCpu = 1000000000;
    const auto cleared = jsonOf(ask("FRAMES reset"));
    EXPECT_EQ(keysOf(cleared),
              (std::vector<std::string>{
                  "frames",           "cpu_ms_total",       "cpu_ms_mean",    "cpu_ms_max",
                  "over_2ms",         "over_8ms",           "over_16ms",      "driver_ms",
                  "lists_total",      "lists_max",          "rebuilds_total", "rebuilds_max",
                  "async_jobs_total", "async_builds_total", "stale_frames",   "stale_lists_total",
                  "triangles_total",  "triangles_max",      "draws_total",    "draws_max",
                  "upload_total",     "upload_max",         "resident_bytes", "cached_mesh_bytes",
                  "cmdlist_bytes",    "cmdlist_used",       "frame_bytes",    "cache_table_bytes",
                  "scratch_bytes",    "timeout_ms",         "timeout_min_ms", "damaged_px_total",
                  "damaged_px_max",   "whole_frames",       "damaged_frames", "damage_bounds"}));
    for (auto it = cleared.begin(); it != cleared.end(); ++it) {
        if (it.key() != "damage_bounds") {
            EXPECT_EQ(it.value(), 0) << it.key();
        }
    }
    for (const char* k : {"x", "y", "w", "h"}) EXPECT_EQ(cleared["damage_bounds"][k], 0) << k;
    const auto again = jsonOf(ask("FRAMES"));
    EXPECT_EQ(again["frames"], 0);
    EXPECT_EQ(again["cpu_ms_total"], 0);

    // One frame of 5 ms of which 1 ms was the driver's (its own file work
    // of the replies above adds a few test-clock nanoseconds).
    RendererFrameFigures figures;
    figures.counters[8] = 5; // running rebuilds: the baseline
    figures.waitMs = 16;
    core.takeFrameSample(&figures);
    ask("FRAMES reset");
    gCpu += 5000000;
    core.excludedCpu += 1000000;
    figures.counters[8] = 8;
    figures.counters[3] = 100, figures.counters[5] = 20, figures.counters[9] = 3;
    figures.counters[6] = 7, figures.counters[7] = 900, figures.counters[12] = 2;
    figures.counters[10] = 4096, figures.counters[2] = 10, figures.counters[4] = 5;
    figures.lists = 2;
    figures.damagedPixels = 2048;
    figures.wholeFrame = false;
    const int32_t bounds[4] = {64, 32, 64, 32};
    std::copy(bounds, bounds + 4, figures.damageBounds);
    core.takeFrameSample(&figures);
    const auto one = jsonOf(ask("FRAMES query"));
    EXPECT_EQ(one["damaged_px_total"], 2048);
    EXPECT_EQ(one["damaged_frames"], 1);
    EXPECT_EQ(one["whole_frames"], 0);
    EXPECT_EQ(one["damage_bounds"]["x"], 64);
    EXPECT_EQ(one["damage_bounds"]["y"], 32);
    EXPECT_EQ(one["damage_bounds"]["w"], 64);
    EXPECT_EQ(one["damage_bounds"]["h"], 32);
    EXPECT_EQ(one["frames"], 1);
    EXPECT_NEAR(one["cpu_ms_total"].get<double>(), 4.0, 0.001);
    EXPECT_NEAR(one["driver_ms"].get<double>(), 1.0, 0.001);
    EXPECT_EQ(one["over_2ms"], 1);
    EXPECT_EQ(one["over_8ms"], 0);
    EXPECT_EQ(one["rebuilds_total"], 3);
    EXPECT_EQ(one["upload_total"], 123);
    EXPECT_EQ(one["draws_max"], 7);
    EXPECT_EQ(one["triangles_total"], 900);
    EXPECT_EQ(one["stale_frames"], 1);
    EXPECT_EQ(one["stale_lists_total"], 2);
    EXPECT_EQ(one["lists_max"], 2);
    EXPECT_EQ(one["resident_bytes"], 4096);
    EXPECT_EQ(one["frame_bytes"], 15);
    EXPECT_EQ(one["timeout_ms"], 16);
    EXPECT_EQ(ask("FRAMES sometimes"), "ERROR FRAMES requires reset|query\n");
    EXPECT_EQ(jsonOf(ask("FRAMES"))["frames"], 1);
}

} // namespace
} // namespace qv::test
