// The main window's sizing hook reads the runtime: it is installed at the
// start and removed at the stop, before the runtime is released.
#include <gtest/gtest.h>

#include "standalone/tests/settings_fixture.h"
#include "standalone/window_state.h"
#include "ui/core/tests/input_fixture.h"

namespace ostrel::test {
namespace {

// Keeps the sizing hook the main window was last given.
class HookBackend : public qv::test::RecordingBackend {
public:
    void setViewportMessageHook(qv::BackendViewport* v, void* data, qv::platform::SizingHook h) override {
        RecordingBackend::setViewportMessageHook(v, data, h);
        hook = h;
        hookData = data;
    }
    qv::platform::SizingHook hook = nullptr;
    void* hookData = nullptr;
};

class WindowHookTest : public StandaloneApp {
protected:
    void beforeAttach() override { context->viewports().setBackend(&windows); }
    HookBackend windows;
};

TEST_F(WindowHookTest, TheSizingHookLivesFromTheStartToTheStop) {
    ASSERT_TRUE(host->runtime().descriptor()->editorResizable);
    ASSERT_NE(windows.hook, nullptr) << "the start installs the hook";
    ASSERT_NE(windows.hookData, nullptr);
    auto* sizing = static_cast<WindowSizing*>(windows.hookData);
    EXPECT_EQ(sizing->runtime, &host->runtime());
    int32_t w = 1, h = 1;
    windows.hook(windows.hookData, 0, &w, &h);
    EXPECT_EQ(w, 900) << "the editor's limits";
    // At the desktop's scale 1.5 the window's pixels are the desktop's: the
    // frame hands the hook that scale, and the limits grow with it.
    qv::Viewport* v = context->viewports().getActiveViewport();
    ASSERT_NE(v, nullptr);
    v->monitorScale = 1.5f;
    host->frame(*app);
    w = 1, h = 1;
    windows.hook(windows.hookData, 0, &w, &h);
    EXPECT_EQ(w, 1350) << "the editor's limits at 1.5";
    app->stop();
    EXPECT_FALSE(app->started());
    EXPECT_EQ(windows.hook, nullptr) << "the stop removes it";
    EXPECT_EQ(windows.hookData, nullptr);
}

} // namespace
} // namespace ostrel::test
