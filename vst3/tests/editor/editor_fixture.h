#pragma once
// The fixture of the editor tests: the host's display, run loop and error
// handler, and helpers that open views as hosts do.
#include <dirent.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "base/run_loop.h"
#include "platform/detached_platform.h"
#include "vst3/vst3_plugin.h"
#include "vst3/vst3_view.h"
// Xlib last: its macros clash with the framework's names.
#include "editor/editor_host.h"

namespace mini_host {

inline int gHostErrors = 0;
inline Display* gHostDisplay = nullptr;
inline int hostErrorHandler(Display* d, XErrorEvent* e) {
    ++gHostErrors;
    std::fprintf(stderr, "host error handler: %s display, error %d request %d.%d\n",
                 d == gHostDisplay ? "the host's" : "another", e->error_code, e->request_code, e->minor_code);
    return 0;
}

// Threads of this process.
inline int threadCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

inline XErrorHandler currentErrorHandler() {
    XErrorHandler h = XSetErrorHandler(nullptr);
    XSetErrorHandler(h);
    return h;
}

// Runs read() on the framework's UI thread and waits for its answer while
// the host's loop runs; false when none came in time.
template <typename T, typename Read> bool askUIThread(RunLoop& loop, Read read, T& out) {
    struct Answer {
        std::mutex mutex;
        T value{};
        std::atomic<bool> done{false};
    };
    auto answer = std::make_shared<Answer>();
    qv::async::postToUIThread([answer, read] {
        T v = read();
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->value = std::move(v);
        answer->done = true;
    });
    if (!loop.runUntil([&] { return answer->done.load(); })) return false;
    std::lock_guard<std::mutex> lock(answer->mutex);
    out = answer->value;
    return true;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!host.open()) GTEST_SKIP() << qv::platform::x11::xtest::XvfbServer::instance().reason();
        gHostErrors = 0;
        gHostDisplay = host.display;
        XSetErrorHandler(&hostErrorHandler);
    }
    void TearDown() override {
        if (host.display) {
            EXPECT_EQ(qva::hostPlatform(), nullptr) << "the platform outlived every object";
            EXPECT_EQ(currentErrorHandler(), &hostErrorHandler);
            EXPECT_EQ(gHostErrors, 0);
        }
    }

    // A view of the instance with the frame set, as hosts do before attached.
    IPlugView* makeView(Instance& instance, IPlugFrame* frame) {
        IPlugView* view = instance.controller()->createView("editor");
        if (view && frame) view->setFrame(frame);
        return view;
    }
    tresult attach(IPlugView* view, Window parent) {
        return view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID);
    }
    static qva::Vst3ViewX11* x11(IPlugView* view) { return static_cast<qva::Vst3ViewX11*>(view); }

    HostDisplay host;
    RunLoop loop;
};

} // namespace mini_host
