#pragma once
// A fake program for the GUI driver (tests, the fuzz target and the
// benchmark): a command line, a widget context, a per-frame signal, a test
// CPU clock and counters of what the driver asked for.
#include <functional>
#include <string>
#include <vector>

#include "devtools/gui_driver/gui_driver.h"

namespace qv::test {

class FakeDriverHost : public GUIDriverHost {
public:
    std::vector<std::string> args{"/usr/bin/kmo_gui_shell", "--gui-driver"};
    std::vector<char*> argv;
    WidgetContext* context = nullptr;
    jx::SlotList<> perFrame;
    // The per-frame signal of the calling thread's UI context.
    jx::SlotList<>* frames = &perFrame;
    jx::SlotList<uint16_t, Viewport*> painted;
    // The draw list of every layer, or null.
    DrawList* list = nullptr;
    bool veto = false;
    bool closeQuits = true;
    bool ending = false;
    int quits = 0, closes = 0, frameRequests = 0, updateRequests = 0;
    int64_t cpu = 0;
    std::vector<std::string> log;

    std::pair<int, char**> commandLine() override {
        argv.clear();
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return {int(args.size()), argv.data()};
    }
    WidgetContext* widgetContext() override { return context; }
    jx::SlotList<>* perFrameSignal() override { return frames; }
    jx::SlotList<uint16_t, Viewport*>* paintSignal() override { return &painted; }
    DrawList* layerDrawList(uint16_t) override { return list; }
    bool queryQuitVetoed() override { return veto; }
    void requestQuit() override {
        ++quits;
        ending = true;
    }
    // The close is answered as the next frame would: quitting or not.
    void requestCloseOrQuit() override {
        ++closes;
        if (closeQuits) requestQuit();
    }
    bool isEnding() override { return ending; }
    void requestFrames(int32_t) override { ++frameRequests; }
    void requestUpdate() override { ++updateRequests; }
    int64_t wallSeconds() override { return 1700000000; }
    // A clock that advances 10 ns per reading, or the real one.
    bool fakeClock = true;
    int64_t threadCpuNanoseconds() override {
        return fakeClock ? cpu += 10 : GUIDriverHost::threadCpuNanoseconds();
    }
    void logLine(const char* line, bool) override { log.push_back(line); }

    // Screenshots: a renderer whose capture the test supplies, and a pool.
    bool renderer = false;
    std::function<bool(Viewport*, ImageBuffer&)> capture;
    async::ThreadPool* pool = nullptr;
    bool hasRenderer() override { return renderer; }
    bool captureViewportBitmap(Viewport* viewport, ImageBuffer& out) override {
        return capture && capture(viewport, out);
    }
    async::ThreadPool* threadPool() override { return pool; }
};

} // namespace qv::test
