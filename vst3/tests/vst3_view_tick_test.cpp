// The view's tick on the host's thread against the editor's gestures on
// the framework UI thread and the host's automation (run under
// ThreadSanitizer by the tsan build).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "mini_host.h"
#include "vst3/vst3_view.h"

namespace {

using namespace mini_host;

TEST(Vst3ViewTick, TheTickDrainsEditsWhileTheEditorGesturesAndTheHostAutomates) {
    Instance i;
    ASSERT_TRUE(i.start(128, 48000.0));
    RecordingHandler handler;
    i.controller()->setComponentHandler(&handler);
    auto* view = static_cast<qva::Vst3ViewBase*>(i.controller()->createView("editor"));
    ASSERT_NE(view, nullptr);
    const uint32_t volume = ostrel::kVolume;
    const ParamID id = i.runtime().parameters().row(volume).id;
    const uint32_t other = volume + 1;

    // A counted run of gestures, enough to overflow the ring several times;
    // the host ticks and automates for as long as the editor gestures.
    constexpr int kGestures = 2000;
    std::atomic<int> gestures{0};
    std::thread ui([&] {
        qva::PluginRuntime& rt = i.runtime();
        for (int n = 0; n < kGestures; ++n) {
            rt.beginParameterEdit(volume);
            rt.setParameter(volume, float(n % 10) / 10.0f);
            rt.endParameterEdit(volume);
            if (n % 25 == 0) rt.requestEditorResize();
            gestures.fetch_add(1);
        }
    });
    const ParamID otherId = i.runtime().parameters().row(other).id;
    for (int n = 0; n < 300 || gestures.load() < kGestures; ++n) {
        i.controller()->setParamNormalized(otherId, (n % 5) / 5.0);
        view->tick();
    }
    ui.join();
    // What did not fit the ring waits on the editor's side until its next
    // frame moves it over; stand in for those frames until all is read.
    qva::PluginRuntime& rt = i.runtime();
    for (int k = 0; k < 3 * kGestures && rt.queuedHostEdits() > 0; ++k) {
        rt.flushUiEvents();
        view->tick();
    }
    EXPECT_EQ(rt.queuedHostEdits(), 0u);
    // Every gesture arrived whole and in order: begin, performs, end.
    int open = 0, begins = 0, performs = 0;
    for (const HandlerCall& c : handler.calls) {
        if (c.id != id) continue;
        if (c.kind == 'b') {
            EXPECT_EQ(open, 0);
            open = 1;
            ++begins;
        } else if (c.kind == 'e') {
            EXPECT_EQ(open, 1);
            open = 0;
        } else if (c.kind == 'p') {
            EXPECT_EQ(open, 1);
            ++performs;
        }
    }
    EXPECT_EQ(open, 0);
    EXPECT_EQ(begins, kGestures);
    EXPECT_EQ(performs, kGestures);
    i.controller()->setComponentHandler(nullptr);
    view->release();
}

} // namespace
