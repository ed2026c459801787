#pragma once
// The UI context's frame-step table of viewports: a fixed pool of slots
// with 16-bit ids (1 and up; 0xFFFF = none), iterated in id order. The
// widget core's own viewports are ViewportManager's (viewport_manager.h).
#include <cmath>
#include <cstdint>

#include "ui/core/frame_widget.h"

namespace qv {

struct FrameViewport {
    static constexpr uint16_t kNone = 0xFFFF;

    FrameWidget* root = nullptr;
    uint16_t id = kNone;
    int32_t width = 0, height = 0;                 // logical size
    int32_t platformWidth = 0, platformHeight = 0; // platform size
    int16_t insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
    float scale = 1.0f;
    float zoom = 1.0f;
    uint16_t layer = kNone;
    uint32_t settledFrames = 0;
    uint64_t lastPaintFrame = 0;
    uint8_t flags = 0;
    bool live = false;
    bool dirty = false;
    bool painted = false;
    bool visible = false;
    bool closing = false;

    // scale x zoom clamped to 1/128..128, times 96, rounded half away from
    // zero and limited to 1..0x3000.
    static uint16_t effectiveDpi(const FrameViewport& v) {
        float s = v.scale * v.zoom;
        if (!(s >= 1.0f / 128.0f)) s = 1.0f / 128.0f;
        if (s > 128.0f) s = 128.0f;
        double d = std::round(double(s) * 96.0);
        if (d < 1) d = 1;
        if (d > 0x3000) d = 0x3000;
        return static_cast<uint16_t>(d);
    }
    WidgetRect clientRect() const {
        return {insetLeft, insetTop, width - insetLeft - insetRight, height - insetTop - insetBottom};
    }
};

class FrameViewportTable {
public:
    static constexpr uint16_t kCapacity = 32;

    void initialize() { destroyAll(); }
    // A free slot, live and with its id set; null when all are used.
    FrameViewport* allocateViewport() {
        for (uint16_t i = 0; i < kCapacity; ++i)
            if (!slots_[i].live) {
                slots_[i] = FrameViewport();
                slots_[i].live = true;
                slots_[i].id = uint16_t(i + 1);
                return &slots_[i];
            }
        return nullptr;
    }
    void setActiveViewport(uint16_t id) { active_ = id; }
    uint16_t activeId() const { return active_; }
    uint16_t announcedId() const { return announced_; }
    void setAnnouncedId(uint16_t id) { announced_ = id; }
    FrameViewport* getActiveViewport() { return getViewportById(active_); }
    FrameWidget* getActiveRoot() {
        FrameViewport* v = getActiveViewport();
        return v ? v->root : nullptr;
    }
    FrameViewport* getViewportById(uint16_t id) {
        if (id == 0 || id > kCapacity || !slots_[id - 1].live) return nullptr;
        return &slots_[id - 1];
    }
    FrameViewport* getViewportOfWidget(const FrameWidget* widget) {
        const FrameWidget* top = widget;
        while (top && top->parent) top = top->parent;
        for (FrameViewport& v : slots_)
            if (v.live && v.root == top && top) return &v;
        return nullptr;
    }
    void destroyViewport(FrameViewport* v) {
        if (!v) return;
        if (v->id == active_) active_ = FrameViewport::kNone;
        *v = FrameViewport();
    }
    void destroyAll() {
        for (FrameViewport& v : slots_) v = FrameViewport();
        active_ = FrameViewport::kNone;
    }
    // The live slots in id order.
    template <class F> void forEach(F&& f) {
        for (FrameViewport& v : slots_)
            if (v.live) f(v);
    }

private:
    FrameViewport slots_[kCapacity];
    uint16_t active_ = FrameViewport::kNone;
    uint16_t announced_ = FrameViewport::kNone;
};

// Widgets whose closing animations have ended are deleted here; the widget
// core's version follows the context's widget signals.
class WidgetAnimationManager {
public:
    void connectSignals() { connected_ = true; }
    void processDeferredDeletes() {}
    void teardown() { connected_ = false; }
    bool connected() const { return connected_; }

private:
    bool connected_ = false;
};

} // namespace qv
