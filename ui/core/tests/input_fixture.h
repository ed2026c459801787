#pragma once
// A recording back end and a fixture with a widget context, its Core, its
// viewport manager and a main viewport of 800 x 600 at (100, 50).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_widgets.h"
#include "ui/core/base_window.h"
#include "ui/core/core.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"

namespace qv::test {

// Keeps slot rectangles, state, title and opacity, answers scripted
// monitors and logs every call.
class RecordingBackend : public BackendViewportI {
public:
    struct Slot {
        int32_t x = 0, y = 0, width = 0, height = 0;
        int32_t state = 0;
        std::string title;
        float opacity = 1.0f;
        bool shown = false;
        bool topMost = false;
    };
    std::vector<std::string> calls;
    Slot slots[33];
    uint16_t nextSlot = 1;
    std::vector<platform::MonitorRecord> monitors;
    BackendViewport* lastParent = nullptr;

    void note(const std::string& what, BackendViewport* v) {
        calls.push_back(what + " vp" + std::to_string(v->id));
    }
    Slot* slotOf(BackendViewport* v) { return v->backendSlot ? &slots[v->backendSlot] : nullptr; }
    void createViewport(BackendViewport* v, BackendViewport* parent) override {
        note("create", v);
        lastParent = parent;
        if (nextSlot > 32) return;
        v->backendSlot = nextSlot++;
        if (v->x == kUnsetPosition) v->x = 0;
        if (v->y == kUnsetPosition) v->y = 0;
        if (v->width == kUnsetPosition) v->width = 640;
        if (v->height == kUnsetPosition) v->height = 480;
        Slot fresh;
        fresh.x = v->x, fresh.y = v->y, fresh.width = v->width, fresh.height = v->height;
        slots[v->backendSlot] = fresh;
    }
    void destroyViewport(BackendViewport* v) override {
        note("destroy", v);
        if (Slot* s = slotOf(v)) *s = Slot();
        v->backendSlot = 0;
    }
    void showViewport(BackendViewport* v, bool show) override {
        note(show ? "show" : "hide", v);
        if (Slot* s = slotOf(v)) s->shown = show;
    }
    void setViewportPosition(BackendViewport* v, int32_t x, int32_t y) override {
        note("setPos", v);
        if (Slot* s = slotOf(v)) s->x = v->x = x, s->y = v->y = y;
    }
    void setViewportSize(BackendViewport* v, int32_t w, int32_t h) override {
        note("setSize", v);
        if (Slot* s = slotOf(v)) s->width = v->width = w, s->height = v->height = h;
    }
    void setViewportRect(BackendViewport* v, int32_t x, int32_t y, int32_t w, int32_t h) override {
        note("setRect", v);
        if (Slot* s = slotOf(v)) *s = {x, y, w, h, s->state, s->title, s->opacity, s->shown, s->topMost};
    }
    void raiseViewport(BackendViewport* v) override { note("raise", v); }
    bool isViewportFocused(BackendViewport*) override { return false; }
    void setViewportTitle(BackendViewport* v, const char* text) override {
        note("title", v);
        if (Slot* s = slotOf(v)) s->title = text;
    }
    void setViewportOpacity(BackendViewport* v, float a) override {
        note("opacity", v);
        if (Slot* s = slotOf(v)) s->opacity = a;
    }
    const std::vector<platform::MonitorRecord>* monitorList() override { return &monitors; }
    const platform::MonitorRecord* getViewportMonitor(BackendViewport*) override {
        return monitors.empty() ? nullptr : &monitors[0];
    }
    int32_t getWindowMode(BackendViewport* v) override {
        Slot* s = slotOf(v);
        return s ? s->state : 0;
    }
    void setWindowMode(BackendViewport* v, int32_t mode) override {
        note("state " + std::to_string(mode), v);
        if (Slot* s = slotOf(v)) s->state = mode;
    }
    BackendViewport* findViewportAt(UIContext*, int32_t, int32_t) override { return nullptr; }
    bool beginWindowMove(BackendViewport* v, int32_t x, int32_t y) override {
        note("beginMove", v);
        lastMoveGrab = {x, y};
        return true;
    }
    WidgetPoint lastMoveGrab{-1, -1};
    bool beginWindowResize(BackendViewport* v, int32_t minWidth, int32_t minHeight, int32_t x,
                           int32_t y) override {
        note("beginResize", v);
        lastResizeMinimum = {minWidth, minHeight};
        lastResizeGrab = {x, y};
        return true;
    }
    WidgetPoint lastResizeMinimum{-1, -1}, lastResizeGrab{-1, -1};
    void setViewportOptions(BackendViewport* v, const ViewportOptions& o) override {
        note("options", v);
        lastOptions = o;
    }
    ViewportOptions lastOptions;
    void setViewportTopMost(BackendViewport* v, bool on) override {
        note(on ? "topMost on" : "topMost off", v);
        if (Slot* s = slotOf(v)) s->topMost = on;
    }
    void setViewportFrameOption(BackendViewport* v, uint32_t) override { note("frameOption", v); }
    void setViewportMessageHook(BackendViewport* v, void*, platform::SizingHook) override { note("hook", v); }
    void endPointerMove(BackendViewport* v) override { note("endPointerMove", v); }
    void getWorkArea(BackendViewport*, int32_t out[4]) override {
        if (monitors.empty()) {
            out[0] = out[1] = out[2] = out[3] = 0;
            return;
        }
        out[0] = monitors[0].workX, out[1] = monitors[0].workY;
        out[2] = monitors[0].workWidth, out[3] = monitors[0].workHeight;
    }
    int count(const std::string& what) const {
        int n = 0;
        for (const auto& c : calls)
            if (c == what) ++n;
        return n;
    }
};

class InputFixture : public WidgetTest {
protected:
    InputFixture() : vm(&ctx()) {
        ctx().core = &core;
        ctx().viewports = &vm;
        core.contexts.push_back(&ctx());
        vm.setBackend(&backend);
        main = vm.allocateViewport();
        setFrame(main, 100, 50, 800, 600);
        vm.setActiveViewport(main->id);
    }
    ~InputFixture() override {
        vm.destroyAll();
        ctx().viewports = nullptr;
    }
    static void setFrame(Viewport* v, int32_t x, int32_t y, int32_t w, int32_t h) {
        v->x = x, v->y = y, v->width = w, v->height = h;
        v->frameWidth = w, v->frameHeight = h;
        v->root->setRect({0, 0, w, h});
    }
    // A widget placed in a parent.
    template <class T = QVWidget> T* place(QVWidget* parent, jx::Rect r) {
        auto* w = new T();
        parent->insertChild(w, 0, nullptr, 0);
        w->setRect(r);
        return w;
    }
    QVViewportRoot* root() { return main->root; }
    void press(int32_t x, int32_t y, int32_t button = 1, int32_t mods = 0) {
        core.postPointerButton(main, x, y, button, true, mods);
        core.drainInputQueue();
    }
    void release(int32_t x, int32_t y, int32_t button = 1, int32_t mods = 0) {
        core.postPointerButton(main, x, y, button, false, mods);
        core.drainInputQueue();
    }
    void move(int32_t x, int32_t y, int32_t mods = 0) {
        core.postPointerMove(main, x, y, mods);
        core.drainInputQueue();
    }
    void key(int32_t k, bool pressed, int32_t mods = 0, int32_t character = 0) {
        core.postKey(main, k, false, mods, pressed, 0, character, k);
        core.drainInputQueue();
    }
    // Windows go into platform windows of their own, on a 1920 x 1080
    // monitor larger than the main viewport.
    void usePlatformWindows() {
        vm.platformWindowOption = true;
        ctx().config.enableViewports = 1;
        platform::MonitorRecord monitor;
        monitor.width = monitor.workWidth = 1920;
        monitor.height = monitor.workHeight = 1080;
        backend.monitors.push_back(monitor);
    }

    Core core;
    RecordingBackend backend;
    ViewportManager vm;
    Viewport* main = nullptr;
};

// Logs the types of the events it receives (and answers `answer`).
class RecordingWidget : public QVWidget {
public:
    bool onEvent(WidgetEvent& e) override {
        events.push_back(e);
        return answer;
    }
    int count(uint32_t type) const {
        int n = 0;
        for (const auto& e : events)
            if (e.type == type) ++n;
        return n;
    }
    const WidgetEvent* last(uint32_t type) const {
        for (size_t i = events.size(); i-- > 0;)
            if (events[i].type == type) return &events[i];
        return nullptr;
    }
    std::vector<WidgetEvent> events;
    bool answer = false;
};

} // namespace qv::test
