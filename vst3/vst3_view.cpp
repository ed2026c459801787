#include "vst3/vst3_view.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/logger.h"
#include "vst3/host_window.h"
#include "vst3/vst3_plugin.h"

namespace qva {

using namespace vst3;

namespace {

int32_t scaled(float scale, uint16_t v) {
    return static_cast<int32_t>(std::trunc(scale * static_cast<float>(v) + 0.5f));
}

} // namespace

Vst3ViewBase::Vst3ViewBase(Vst3Plugin* plugin) : plugin_(plugin) {
    plugin_->addRef();
    plugin_->viewCreated(this);
}

Vst3ViewBase::~Vst3ViewBase() {
    plugin_->viewDestroyed(this);
    plugin_->release();
}

void Vst3ViewBase::closeOnDestruction() {
    stopTimer();
    if (attached_) {
        plugin_->closeEditorChildWindow(window_);
        window_ = 0;
        attached_ = false;
    }
}

tresult Vst3ViewBase::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kNoInterface;
    if (sameUid(iid, kFUnknownIid) || sameUid(iid, kIPlugViewIid)) {
        *obj = static_cast<IPlugView*>(this);
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32_t Vst3ViewBase::addRef() {
    return uint32_t(refCount_.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32_t Vst3ViewBase::release() {
    const int32_t left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return uint32_t(left);
}

tresult Vst3ViewBase::isPlatformTypeSupported(FIDString type) {
    return type != nullptr && std::strcmp(type, platformType()) == 0 ? kResultTrue : kResultFalse;
}

tresult Vst3ViewBase::attached(void* parent, FIDString type) {
    if (type == nullptr || std::strcmp(type, platformType()) != 0 || parent == nullptr) return kResultFalse;
    if (attached_) return kResultFalse;
    int32_t w = 0, h = 0, startWidth = 0, startHeight = 0;
    startingSize(startWidth, startHeight);
    auto* x11 = dynamic_cast<Vst3ViewX11*>(this);
    Linux::IRunLoop* loop = x11 ? x11->frameRunLoop() : nullptr;
    const NativeWindow window =
        plugin_->openEditorChildWindow(reinterpret_cast<uintptr_t>(parent), w, h, loop);
    if (loop) loop->release();
    if (!window) return kResultFalse;
    window_ = window;
    width_ = w;
    height_ = h;
    // A host window at a size the editor's rule does not keep (a host that
    // sizes it only after attached): the view asks for the size getSize
    // answered, not the rule's nearest to the host's passing size.
    int32_t kw = w, kh = h;
    plugin_->constrainEditorSize(kw, kh, primaryMonitorScale());
    const bool other = std::abs(kw - w) > 2 || std::abs(kh - h) > 2;
    wantedWidth_ = other ? startWidth : 0;
    wantedHeight_ = other ? startHeight : 0;
    // The size the editor has is kept (for later views and the state)
    // however it came: the host's window's, or the host's answer below.
    if (!other && w > 0 && h > 0) plugin_->setEditorSize(w, h, primaryMonitorScale());
    attached_ = true;
    startTimer();
    return kResultOk;
}

void Vst3ViewBase::startingSize(int32_t& width, int32_t& height) const {
    int32_t workWidth = 0, workHeight = 0;
    primaryWorkArea(workWidth, workHeight);
    plugin_->startingEditorSize(width, height, primaryMonitorScale(), workWidth, workHeight);
}

tresult Vst3ViewBase::removed() {
    stopTimer();
    if (attached_) {
        plugin_->closeEditorChildWindow(window_);
        window_ = 0;
        attached_ = false;
    }
    return kResultOk;
}

void Vst3ViewBase::detachForTerminate() {
    stopTimer();
    window_ = 0;
    attached_ = false;
}

// Before a view is attached its size is the one it opens at (attached
// asks the host for it); attached, it is the size the view has, or the one
// it asked for, so that a host showing its window again keeps it.
tresult Vst3ViewBase::getSize(ViewRect* size) {
    if (size == nullptr) return kInvalidArgument;
    int32_t w = 0, h = 0;
    if (attached_) {
        w = wantedWidth_ > 0 ? wantedWidth_ : width_;
        h = wantedWidth_ > 0 ? wantedHeight_ : height_;
    }
    if (w <= 0 || h <= 0) startingSize(w, h);
    *size = ViewRect{0, 0, w, h};
    return kResultOk;
}

// The child window takes the size the host gives, and the size is kept for
// later views. A size the size rule does not keep is answered: the next tick
// asks the host for that size by the rule (the width the host offered, within
// the rule's limits, and the height of the editor's shape).
tresult Vst3ViewBase::onSize(ViewRect* newSize) {
    if (newSize == nullptr || !attached_) return kResultOk;
    wantedWidth_ = wantedHeight_ = 0; // the host gave its own
    width_ = newSize->right - newSize->left;
    height_ = newSize->bottom - newSize->top;
    if (width_ > 0 && height_ > 0) {
        const float s = primaryMonitorScale();
        plugin_->setEditorSize(width_, height_, s);
        int32_t w = width_, h = height_;
        plugin_->constrainEditorSize(w, h, s);
        // A host that gives the same size again after the answer keeps
        // its own: it is not asked again (no resize at every tick).
        const bool off = std::abs(w - width_) > 2 || std::abs(h - height_) > 2;
        const bool answered = answeredWidth_ == width_ && answeredHeight_ == height_;
        sizeAnswerOwed_ = off && !answered;
        if (!off) answeredWidth_ = answeredHeight_ = 0;
    }
    resizeHostChildWindow(window_, width_, height_);
    return kResultOk;
}

tresult Vst3ViewBase::setFrame(IPlugFrame* frame) {
    frame_ = frame;
    return kResultOk;
}

tresult Vst3ViewBase::canResize() {
    const PluginDescriptor* d = plugin_->runtime().descriptor();
    return d && d->editorResizable ? kResultTrue : kResultFalse;
}

tresult Vst3ViewBase::checkSizeConstraint(ViewRect* rect) {
    if (rect == nullptr) return kInvalidArgument;
    const PluginDescriptor* d = plugin_->runtime().descriptor();
    const float s = primaryMonitorScale();
    if (d && d->editorResizable) {
        int32_t w = rect->right - rect->left, h = rect->bottom - rect->top;
        plugin_->runtime().constrainEditorSize(w, h, s);
        rect->right = rect->left + w;
        rect->bottom = rect->top + h;
    } else {
        rect->right = rect->left + (d ? scaled(s, d->editorWidth) : 0);
        rect->bottom = rect->top + (d ? scaled(s, d->editorHeight) : 0);
    }
    return kResultOk;
}

void Vst3ViewBase::tick() {
    pumpHostWindows();
    plugin_->payHostDebts();
    plugin_->flushHostNotifications();
    plugin_->runProcessorIdle();
    plugin_->showHostContextMenu(this, primaryMonitorScale());
    serveResizeRequest();
}

void Vst3ViewBase::serveResizeRequest() {
    const PluginDescriptor* d = plugin_->runtime().descriptor();
    // Not attached, no frame or fixed size: the request waits.
    if (!attached_ || frame_ == nullptr || !d || !d->editorResizable) return;
    // The editor's request, or the answer to a size the host gave.
    const bool requested = plugin_->runtime().takeEditorResizeRequest();
    if (wantedWidth_ > 0 && wantedHeight_ > 0) {
        ViewRect r{0, 0, wantedWidth_, wantedHeight_};
        wantedWidth_ = wantedHeight_ = 0;
        if (frame_->resizeView(this, &r) == kResultOk) {
            width_ = r.right;
            height_ = r.bottom;
            plugin_->setEditorSize(width_, height_, primaryMonitorScale());
        }
        return;
    }
    if (!requested && !sizeAnswerOwed_) return;
    if (sizeAnswerOwed_) {
        answeredWidth_ = width_;
        answeredHeight_ = height_;
    }
    sizeAnswerOwed_ = false;
    int32_t w = width_, h = height_;
    plugin_->runtime().constrainEditorSize(w, h, primaryMonitorScale());
    if (std::abs(w - width_) <= 2 && std::abs(h - height_) <= 2) return;
    ViewRect r{0, 0, w, h};
    if (frame_->resizeView(this, &r) == kResultOk) {
        width_ = w;
        height_ = h;
        plugin_->setEditorSize(w, h, primaryMonitorScale());
    }
}

// --- X11 ---------------------------------------------------------------

Vst3ViewX11::Vst3ViewX11(Vst3Plugin* plugin) : Vst3ViewBase(plugin) {}

Vst3ViewX11::~Vst3ViewX11() {
    closeOnDestruction();
}

Linux::IRunLoop* Vst3ViewX11::frameRunLoop() const {
    if (frame_ == nullptr) return nullptr;
    void* obj = nullptr;
    if (frame_->queryInterface(reinterpret_cast<const char*>(Linux::kIRunLoopIid.bytes), &obj) != kResultOk)
        return nullptr;
    return static_cast<Linux::IRunLoop*>(obj);
}

void Vst3ViewX11::startTimer() {
    if (timerLoop_ != nullptr) return;
    Linux::IRunLoop* loop = frameRunLoop();
    if (loop && loop->registerTimer(&ticks_, kHostTickMilliseconds) == kResultOk) {
        timerLoop_ = loop;
        return;
    }
    if (loop) loop->release();
    if (!warnedNoTimer_) {
        warnedNoTimer_ = true;
        jx::reportError("KMOstrel: the host's window frame has no run loop; the editor's edits, menus and "
                        "resize requests do not reach the host\n");
    }
}

void Vst3ViewX11::stopTimer() {
    if (timerLoop_ == nullptr) return;
    timerLoop_->unregisterTimer(&ticks_);
    timerLoop_->release();
    timerLoop_ = nullptr;
}

tresult Vst3ViewX11::setFrame(IPlugFrame* frame) {
    // The timer belongs to the old frame's run loop.
    const bool running = timerLoop_ != nullptr;
    if (frame != frame_) stopTimer();
    Vst3ViewBase::setFrame(frame);
    // A frame that comes after attached starts the tick then.
    if (attached_ && (running || frame != nullptr)) startTimer();
    return kResultOk;
}

tresult Vst3ViewX11::TickHandler::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kNoInterface;
    if (sameUid(iid, kFUnknownIid) || sameUid(iid, Linux::kITimerHandlerIid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

void Vst3ViewX11::TickHandler::onTimer() {
    view_->tick();
}

} // namespace qva
