#include "platform/x11/x11_services.h"

#include <X11/Xlib.h>

#include <thread>

#include "platform/detached_platform.h"
#include "platform/x11/x11_dnd.h"
#include "platform/x11/x11_file_dialog.h"
#include "platform/x11/x11_gestures.h"
#include "platform/x11/x11_input_method.h"
#include "platform/x11/x11_message_box.h"
#include "platform/x11/x11_window_layer.h"

namespace qv::platform::x11 {

namespace {
constexpr uint32_t kDragTimer = 0x7D2;
}

X11Services::X11Services() = default;

X11Services::~X11Services() {
    close();
}

void X11Services::open(WindowLayerI* layer, Display* display, int32_t screenDpi,
                       std::function<DetachedPlatform*()> platform) {
    layer_ = layer;
    display_ = display;
    dpi_ = screenDpi;
    platform_ = std::move(platform);
    const char* name = DisplayString(display);
    // Screen changes are seen on the clipboard thread and posted from the
    // window thread, which alone reaches the platform.
    clipboard_.start(name, [this] {
        WindowMessage changed;
        changed.call = [this] { monitors_.screenChanged(this->platform()); };
        layer_->postMessage(std::move(changed));
    });
    monitors_.open(name, screenDpi);
    // The desktop's colour scheme, followed on the portal watcher's thread
    // and posted from the window thread like the screen changes.
    settings_.start([this](uint8_t scheme) {
        WindowMessage changed;
        changed.call = [this, scheme] {
            if (DetachedPlatform* p = this->platform()) p->pushLocked(new detached::ColorSchemeEvent(scheme));
        };
        layer_->postMessage(std::move(changed));
    });
    auto index = [this](unsigned long window) { return windowIndex(window); };
    dropTarget_ = std::make_unique<XdndTarget>(display, [this](unsigned long window, int32_t phase, int32_t x,
                                                               int32_t y, std::vector<std::string> paths,
                                                               int32_t modifiers) {
        DetachedPlatform* p = this->platform();
        if (p)
            postDragDropEvent(p->eventQueue(), windowIndex(window), phase, x, y, std::move(paths), modifiers);
    });
    dragSource_ = std::make_unique<XdndSource>(display);
    // Opened after the first present (openInputMethod) or at the first key
    // where that switches no locale under other threads; else now.
    inputMethod_ = std::make_unique<X11InputMethod>(display, platform_, index);
    if (!X11InputMethod::opensInPlace()) inputMethod_->open();
    gestures_ = std::make_unique<X11Gestures>(display, platform_, index);
}

void X11Services::screenDpiChanged(int32_t dpi) {
    dpi_ = dpi;
    monitors_.setDpi(dpi);
    monitors_.screenChanged(platform());
}

void X11Services::openInputMethod() {
    if (display_ && inputMethod_) inputMethod_->open();
}

void X11Services::close() {
    if (!display_) return;
    settings_.stop();
    clipboard_.stop();
    monitors_.close();
    messageBox_.reset();
    dragSource_.reset();
    dropTarget_.reset();
    inputMethod_.reset();
    gestures_.reset();
    display_ = nullptr;
}

bool X11Services::filterEvent(XEvent& ev) {
    if (!display_) return false;
    // A dialog or drag that ends here wakes the nested loop waiting for it.
    if (messageBox_ && messageBox_->handleEvent(ev)) {
        if (messageBox_->finished()) wakeLoop();
        return true;
    }
    if (dragSource_ && dragSource_->handleEvent(ev)) {
        if (!dragSource_->active()) wakeLoop();
        return true;
    }
    if (dropTarget_ && (dropTarget_->handleClientMessage(ev) || dropTarget_->handleSelectionNotify(ev)))
        return true;
    if (inputMethod_ && inputMethod_->filterEvent(ev)) return true;
    if (gestures_ && gestures_->handleEvent(ev)) return true;
    return false;
}

void X11Services::windowCreated(unsigned long window, uint32_t flags) {
    if (!display_) return;
    // Popups and transparent overlays take no drops, as on other systems.
    if (!(flags & (kWindowPopup | kWindowTransparency))) dropTarget_->makeAware(window);
    inputMethod_->attach(window);
    gestures_->attach(window);
}

void X11Services::windowDestroyed(unsigned long window) {
    if (!display_) return;
    dropTarget_->forget(window);
    inputMethod_->detach(window);
    gestures_->detach(window);
}

std::string X11Services::readClipboardText(size_t maxBytes) {
    return clipboard_.readText(maxBytes);
}

bool X11Services::writeClipboardText(const std::string& utf8) {
    return clipboard_.writeText(utf8);
}

bool X11Services::clipboardHasImage() {
    return clipboard_.hasImage();
}

ClipboardImage X11Services::readClipboardBitmap() {
    return clipboard_.readImage();
}

bool X11Services::readClipboardImage(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height) {
    ClipboardImage image = clipboard_.readImage();
    return image.format == 2 && decodeBitmapFile(image.bytes, rgba, width, height);
}

std::vector<MonitorRecord> X11Services::monitors() {
    return monitors_.list();
}

void X11Services::setTextArea(unsigned long window, bool enabled, int32_t x, int32_t y, int32_t width,
                              int32_t height) {
    if (inputMethod_) inputMethod_->setTextArea(window, enabled, x, y, width, height);
}

uint16_t X11Services::windowIndex(unsigned long window) {
    // The layer keeps the index each window was made for.
    if (auto* x11 = dynamic_cast<X11WindowLayer*>(layer_)) {
        X11Window record;
        if (x11->windowRecord(window, record)) return record.index;
    }
    DetachedPlatform* p = platform();
    return p ? p->findWindowByHandle(window) : kNoWindow;
}

void X11Services::wakeLoop() {
    WindowMessage wake;
    wake.call = [] {};
    if (layer_) layer_->postMessage(std::move(wake));
}

bool X11Services::runNested(const std::function<bool()>& done,
                            const std::function<void(const WindowMessage&)>& tick) {
    while (!done()) {
        WindowMessage m;
        if (!layer_->getMessage(m)) {
            layer_->postQuit(layer_->quitCode());
            return false;
        }
        if (tick && !m.call && m.code == kTimerMessage) tick(m);
        if (DetachedPlatform* p = platform())
            p->dispatch(m);
        else if (m.call)
            m.call();
    }
    return true;
}

int32_t X11Services::messageBox(NativeWindow owner, const MessageBoxRequest& request) {
    if (!display_ || messageBox_) return 0;
    if (owner && !layer_->isWindow(owner)) owner = 0;
    messageBox_ = std::make_unique<X11MessageBox>(display_, dpi_);
    if (!messageBox_->open(owner, request)) {
        messageBox_.reset();
        return 0;
    }
    // The owner takes no input while its dialog is up.
    bool ownerEnabled = owner && layer_->isEnabled(owner);
    if (ownerEnabled) layer_->setEnabled(owner, false);
    X11MessageBox* box = messageBox_.get();
    bool ended = runNested([&] { return box->finished(); });
    if (!ended) box->cancel();
    if (ownerEnabled && layer_->isWindow(owner)) {
        layer_->setEnabled(owner, true);
        layer_->activate(owner);
    }
    int32_t answer = box->answer();
    messageBox_.reset();
    return answer;
}

int32_t X11Services::fileDialog(NativeWindow owner, const FileDialogOptions& options,
                                std::vector<std::string>& paths) {
    paths.clear();
    if (!display_ || options.kind < 0 || options.kind > 3) return 0;
    std::atomic<bool> finished{false}, abort{false};
    int32_t result = 0;
    std::vector<std::string> found;
    FileDialogOptions copy = options;
    std::thread worker([&, copy] {
        result = runPortalFileDialog(owner, copy, found, &abort);
        finished = true;
        wakeLoop();
    });
    if (!runNested([&] { return finished.load(); })) abort = true;
    worker.join();
    paths = std::move(found);
    return result;
}

bool X11Services::startDrag(NativeWindow window, const std::vector<std::string>& paths) {
    if (!display_ || !window || !dragSource_ || dragSource_->active()) return false;
    if (!dragSource_->begin(window, paths)) return false;
    layer_->setTimer(window, kDragTimer, 100);
    XdndSource* source = dragSource_.get();
    bool ended = runNested([&] { return !source->active(); },
                           [&](const WindowMessage& m) {
                               if (m.wParam == kDragTimer) source->tick();
                           });
    layer_->killTimer(window, kDragTimer);
    if (!ended) source->end();
    return source->result() != 0;
}

} // namespace qv::platform::x11
