/*
 * Checks the window's saved state, the dialog folder line, the fit to a monitor, the sizing hook
 * and the rule for repeating a size request. The file formats and the request rule are tested as
 * plain functions on bytes and numbers. The fit and the hook need a runtime initialised from the
 * instrument, because the expected sizes come from that instrument's editor limits and change with
 * them. One test runs the hook against a second thread that keeps changing the size rules.
 */
#include "standalone/window_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"

namespace ostrel {
namespace {

TEST(WindowState, TheFileHoldsTheMaximisedByte) {
    const WindowStateBytes max = encodeWindowState(true);
    // The letters WAVQ, the version 1 with its low byte first, the flag at byte 8 and three zero
    // bytes.
    const WindowStateBytes expected = {0x57, 0x41, 0x56, 0x51, 1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(max, expected);
    EXPECT_EQ(encodeWindowState(false)[8], 0);
    // Starts as true so that a decode which leaves it alone would be noticed.
    bool maximised = true;
    WindowStateBytes restored = encodeWindowState(false);
    EXPECT_TRUE(decodeWindowState(restored.data(), restored.size(), maximised));
    EXPECT_FALSE(maximised); // a valid file with byte 8 = 0 clears the option
    // The first 12 bytes are a valid file, so only the extra byte can cause the refusal.
    uint8_t longer[13] = {0x57, 0x41, 0x56, 0x51, 1, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_FALSE(decodeWindowState(longer, sizeof(longer), maximised));
    WindowStateBytes version2 = max;
    version2[4] = 2;
    EXPECT_FALSE(decodeWindowState(version2.data(), version2.size(), maximised));
    // Both refused inputs have the flag set, so a value that is still false shows that a refusal
    // leaves the caller's variable untouched.
    EXPECT_FALSE(maximised);
}

// The dialog folder file: one absolute path and a newline, anything else
// refused; what is written reads back as itself.
TEST(WindowState, TheDialogFolderFileHoldsOneAbsoluteLine) {
    // Passes the string's own size, so a NUL inside the bytes reaches the decoder.
    const auto decode = [](const std::string& bytes) {
        return decodeDialogFolder(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    struct Case {
        // An empty folder means the bytes must be refused.
        std::string bytes, folder;
    };
    // The NUL case needs its explicit length 5, or the string would end at the NUL. The last two
    // cases sit on either side of the limit: slash, 4094 letters and newline make 4096 bytes and
    // pass, and one letter more is refused.
    const Case cases[] = {
        {"/home/ann/Banks\n", "/home/ann/Banks"},
        {"/\n", "/"},
        {"/home/ann/Banks", ""},
        {"home/ann\n", ""},
        {"/a\n/b\n", ""},
        {"/a\r\n", ""},
        {std::string("/a\0b\n", 5), ""},
        {"\n", ""},
        {"", ""},
        {"/" + std::string(kDialogFolderMostBytes - 2, 'x') + "\n",
         "/" + std::string(kDialogFolderMostBytes - 2, 'x')},
        {"/" + std::string(kDialogFolderMostBytes - 1, 'x') + "\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.folder) << c.bytes.size() << " bytes";
    EXPECT_EQ(encodeDialogFolder("/home/ann/Banks"), "/home/ann/Banks\n");
    EXPECT_EQ(decode(encodeDialogFolder("/home/ann/Banks")), "/home/ann/Banks");
    // Refused for the missing leading slash, and the next one for the newline inside, which would
    // read back as two lines.
    EXPECT_EQ(encodeDialogFolder("relative"), "");
    EXPECT_EQ(encodeDialogFolder("/a\nb"), "");
}

// The sizing data points at the runtime beside it, so the two live and end together.
class WindowFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.initialize(pluginEntryPoints()));
        sizing.runtime = &runtime;
    }
    qva::PluginRuntime runtime;
    WindowSizing sizing;
};

TEST_F(WindowFitTest, TheEditorSizeFitsTheWorkAreaAndIsCentred) {
    struct Case {
        int32_t workWidth, workHeight;
        WindowFit want;
    };
    // In the first case the width decides: 0.9 x 1280 / 1400 is about 0.823, which gives 1152 x
    // 369, then x = (1280 - 1152) / 2 = 64 and y = (680 - 369) / 2 = 155. In the second both
    // limits exceed 1, so the size stays.
    const Case cases[] = {
        {1280, 680, {1152, 369, 64, 155, true}},
        {1920, 1040, {1400, 449, 260, 295, true}},
    };
    for (const Case& c : cases) {
        qv::platform::MonitorRecord m;
        m.width = c.workWidth;
        // The monitor is 40 pixels taller than its work area, so centring in the whole rectangle
        // would give y = 175 in the first case and fail.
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

// On a desktop at a higher scale the window's pixels are the desktop's:
// the editor's size and its rules are taken at the window's scale.
TEST_F(WindowFitTest, TheEditorSizeIsTakenAtTheWindowsScale) {
    struct Case {
        float scale;
        int32_t workWidth, workHeight;
        WindowFit want;
    };
    // At 1.5 the editor becomes 2100 x 674, which fits, so x = (3200 - 2100) / 2 = 550 and y =
    // (1400 - 674) / 2 = 363.
    const Case cases[] = {
        {1.5f, 3200, 1400, {2100, 674, 550, 363, true}},
        {2.0f, 3200, 1400, {2800, 898, 200, 251, true}},
        // 90% of 2400 is 2160: s = 2160 / 2800, as at scale 1.
        {2.0f, 2400, 1400, {2160, 692, 120, 354, true}},
    };
    for (const Case& c : cases) {
        qv::platform::MonitorRecord m;
        m.width = c.workWidth;
        m.height = c.workHeight;
        m.workWidth = c.workWidth;
        m.workHeight = c.workHeight;
        const WindowFit f = fitMainWindow(1400, 449, &m, runtime, c.scale);
        EXPECT_EQ(f.width, c.want.width) << c.scale << " " << c.workWidth;
        EXPECT_EQ(f.height, c.want.height) << c.scale << " " << c.workWidth;
        EXPECT_EQ(f.x, c.want.x) << c.scale << " " << c.workWidth;
        EXPECT_EQ(f.y, c.want.y) << c.scale << " " << c.workWidth;
    }
    // The hook's minimum follows the scale: 900 at 1, 1350 at 1.5.
    sizing.scale = 1.5f;
    int32_t w = 500, h = 200;
    constrainWindowSize(&sizing, 0, &w, &h);
    EXPECT_EQ(w, 1350);
    EXPECT_EQ(scaledLength(900, 1.5f), 1350);
    // 449 x 1.5 is 673.5, and the half rounds up.
    EXPECT_EQ(scaledLength(449, 1.5f), 674);
    EXPECT_EQ(scaledLength(0, 2.0f), 0);
}

// Too small and too large proposals end at the width limits 900 and 4000, and the height keeps its
// proportion to the width, near 3.115, in both.
TEST_F(WindowFitTest, TheSizingHookKeepsTheEditorsLimits) {
    int32_t w = 500, h = 200;
    constrainWindowSize(&sizing, 0, &w, &h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 289);
    w = 5000, h = 2000;
    constrainWindowSize(&sizing, 0, &w, &h);
    EXPECT_EQ(w, 4000);
    EXPECT_EQ(h, 1284);
}

TEST_F(WindowFitTest, TheSizingHookReadsTheSizeRulesWholeWhileTheEditorChangesThem) {
    // Sets one group of rules and returns what the hook makes of a fixed 1000 x 300 proposal. The
    // two results a and b are the only sizes that a complete group can give.
    auto constrained = [&](int32_t ew, int32_t eh, float aspect) {
        runtime.setEditorGeometry(ew, eh, aspect);
        int32_t w = 1000, h = 300;
        constrainWindowSize(&sizing, 0, &w, &h);
        return std::pair<int32_t, int32_t>(w, h);
    };
    const auto a = constrained(0, 0, 0.0f);
    const auto b = constrained(120, 40, 3.0f);
    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; i < 20000; ++i)
            runtime.setEditorGeometry(i & 1 ? 120 : 0, i & 1 ? 40 : 0, i & 1 ? 3.0f : 0.0f);
        done = true;
    });
    // Counts sizes that match neither a nor b, as a mix of one group's width with the other's
    // aspect could produce.
    int torn = 0;
    while (!done) {
        int32_t w = 1000, h = 300;
        constrainWindowSize(&sizing, 0, &w, &h);
        const auto got = std::pair<int32_t, int32_t>(w, h);
        if (got != a && got != b) ++torn;
    }
    // The thread uses the runtime and the flag by reference, so it must end before they do.
    editor.join();
    EXPECT_EQ(torn, 0);
}

// A window that breaks the size rules is asked for the allowed size once;
// again only when the rules changed or the allowed size moved on, and a
// window that reached an allowed size forgets the request.
TEST(FollowWindowSize, AsksOnceUntilTheRulesOrTheSizeChange) {
    struct Step {
        int32_t clientW, clientH, allowedW, allowedH;
        bool rulesChanged;
        bool asks;
        int32_t requestedW, requestedH;
    };
    const Step steps[] = {
        {1400, 449, 1400, 449, true, false, 0, 0},       // already allowed, even with new rules
        {1400, 600, 1400, 449, false, true, 1400, 449},  // breaks the rules
        {1400, 600, 1400, 449, false, false, 1400, 449}, // asked for already
        {1400, 600, 1400, 449, true, true, 1400, 449},   // the rules changed
        {1500, 600, 1500, 482, false, true, 1500, 482},  // another allowed size
        {1500, 482, 1500, 482, false, false, 0, 0},      // reached: forgotten
        {1500, 600, 1500, 482, false, true, 1500, 482},  // so asked again
    };
    // Carried from step to step, so the steps form one sequence and their order matters.
    int32_t w = 0, h = 0;
    int i = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(followWindowRequest(s.clientW, s.clientH, s.allowedW, s.allowedH, s.rulesChanged, w, h),
                  s.asks)
            << "step " << i;
        EXPECT_EQ(w, s.requestedW) << "step " << i;
        EXPECT_EQ(h, s.requestedH) << "step " << i;
        ++i;
    }
}

} // namespace
} // namespace ostrel
