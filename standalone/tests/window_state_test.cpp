#include "standalone/window_state.h"

#include <gtest/gtest.h>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"

namespace ostrel {
namespace {

TEST(WindowState, TheFileHoldsTheMaximisedByte) {
    const WindowStateBytes max = encodeWindowState(true);
    const WindowStateBytes expected = {0x57, 0x41, 0x56, 0x51, 1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(max, expected);
    EXPECT_EQ(encodeWindowState(false)[8], 0);
    bool maximised = true;
    WindowStateBytes restored = encodeWindowState(false);
    EXPECT_TRUE(decodeWindowState(restored.data(), restored.size(), maximised));
    EXPECT_FALSE(maximised); // a valid file with byte 8 = 0 clears the option
    uint8_t longer[13] = {0x57, 0x41, 0x56, 0x51, 1, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_FALSE(decodeWindowState(longer, sizeof(longer), maximised));
    WindowStateBytes version2 = max;
    version2[4] = 2;
    EXPECT_FALSE(decodeWindowState(version2.data(), version2.size(), maximised));
    EXPECT_FALSE(maximised);
}

class WindowFitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(runtime.initialize(pluginEntryPoints())); }
    qva::PluginRuntime runtime;
};

TEST_F(WindowFitTest, TheEditorSizeFitsTheWorkAreaAndIsCentred) {
    struct Case {
        int32_t workWidth, workHeight;
        WindowFit want;
    };
    const Case cases[] = {
        {1280, 680, {1152, 369, 64, 155, true}},
        {1920, 1040, {1400, 449, 260, 295, true}},
    };
    for (const Case& c : cases) {
        qv::platform::MonitorRecord m;
        m.width = c.workWidth;
        m.height = c.workHeight + 40;
        m.workWidth = c.workWidth;
        m.workHeight = c.workHeight;
        const WindowFit f = fitMainWindow(1400, 449, &m, runtime);
        EXPECT_EQ(f.width, c.want.width) << c.workWidth;
        EXPECT_EQ(f.height, c.want.height) << c.workWidth;
        EXPECT_EQ(f.x, c.want.x) << c.workWidth;
        EXPECT_EQ(f.y, c.want.y) << c.workWidth;
        EXPECT_TRUE(f.hasPosition);
    }
    const WindowFit alone = fitMainWindow(1400, 449, nullptr, runtime);
    EXPECT_EQ(alone.width, 1400);
    EXPECT_EQ(alone.height, 449);
    EXPECT_FALSE(alone.hasPosition); // without a monitor only the size
}

TEST_F(WindowFitTest, TheSizingHookKeepsTheEditorsLimits) {
    int32_t w = 500, h = 200;
    constrainWindowSize(&runtime, 0, &w, &h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 289);
    w = 5000, h = 2000;
    constrainWindowSize(&runtime, 0, &w, &h);
    EXPECT_EQ(w, 4000);
    EXPECT_EQ(h, 1284);
}

} // namespace
} // namespace ostrel
