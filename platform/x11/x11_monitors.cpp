#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_window_layer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "platform/detached_platform.h"

namespace qv::platform::x11 {

void orderPrimaryFirst(std::vector<MonitorRecord>& monitors) {
    auto it =
        std::find_if(monitors.begin(), monitors.end(), [](const MonitorRecord& m) { return m.primary; });
    if (it == monitors.end()) {
        if (!monitors.empty()) monitors.front().primary = true;
        return;
    }
    std::rotate(monitors.begin(), it, it + 1);
    for (size_t i = 1; i < monitors.size(); ++i) monitors[i].primary = false;
}

void applyWorkArea(MonitorRecord& m, const WorkArea* area) {
    m.workX = m.x;
    m.workY = m.y;
    m.workWidth = m.width;
    m.workHeight = m.height;
    if (!area) return;
    int64_t left = std::max<int64_t>(m.x, area->x), top = std::max<int64_t>(m.y, area->y);
    int64_t right = std::min<int64_t>(int64_t(m.x) + m.width, int64_t(area->x) + area->width);
    int64_t bottom = std::min<int64_t>(int64_t(m.y) + m.height, int64_t(area->y) + area->height);
    if (right <= left || bottom <= top) return;
    m.workX = int32_t(left);
    m.workY = int32_t(top);
    m.workWidth = int32_t(right - left);
    m.workHeight = int32_t(bottom - top);
}

X11Monitors::~X11Monitors() {
    close();
}

bool X11Monitors::open(const char* displayName, int32_t dpi) {
    std::lock_guard<std::mutex> lock(mutex_);
    dpi_ = dpi;
    if (!display_) {
        display_ = openWatchedDisplay(displayName, connection_);
        registerOwnDisplay(display_);
    }
    return display_ != nullptr;
}

void X11Monitors::setDpi(int32_t dpi) {
    std::lock_guard<std::mutex> lock(mutex_);
    dpi_ = dpi;
}

void X11Monitors::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (display_) {
        unregisterOwnDisplay(display_);
        closeWatchedDisplay(display_, connection_);
    }
    display_ = nullptr;
}

namespace {

// The current desktop's work area from _NET_WORKAREA; false without one.
bool readWorkArea(Display* d, Window root, WorkArea& out) {
    auto cardinals = [&](const char* name, std::vector<long>& values) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        values.clear();
        if (XGetWindowProperty(d, root, XInternAtom(d, name, False), 0, 1024, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data && format == 32) {
            const long* v = reinterpret_cast<const long*>(data);
            values.assign(v, v + items);
        }
        if (data) XFree(data);
        return !values.empty();
    };
    std::vector<long> area, desktop;
    if (!cardinals("_NET_WORKAREA", area) || area.size() < 4) return false;
    size_t index = cardinals("_NET_CURRENT_DESKTOP", desktop) ? size_t(desktop[0]) : 0;
    if ((index + 1) * 4 > area.size()) index = 0;
    out.x = int32_t(area[index * 4]);
    out.y = int32_t(area[index * 4 + 1]);
    out.width = int32_t(area[index * 4 + 2]);
    out.height = int32_t(area[index * 4 + 3]);
    return out.width > 0 && out.height > 0;
}

} // namespace

std::vector<MonitorRecord> X11Monitors::list() {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = false;
    std::vector<MonitorRecord> out;
    if (!display_ || connection_.lost()) return out;
    Display* d = display_;
    Window root = DefaultRootWindow(d);
    WorkArea area;
    bool hasArea = readWorkArea(d, root, area);
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(d, root, True, &count);
    for (int i = 0; info && i < count; ++i) {
        const XRRMonitorInfo& mi = info[i];
        if (mi.width <= 0 || mi.height <= 0) continue;
        MonitorRecord m;
        m.handle = mi.name ? uint64_t(mi.name) : uint64_t(i + 1);
        m.x = mi.x;
        m.y = mi.y;
        m.width = mi.width;
        m.height = mi.height;
        m.dpi = dpi_;
        m.primary = mi.primary != 0;
        applyWorkArea(m, hasArea ? &area : nullptr);
        out.push_back(m);
    }
    if (info) XRRFreeMonitors(info);
    if (out.empty()) {
        // No RandR monitors: the whole screen.
        MonitorRecord m;
        m.handle = 1;
        m.width = DisplayWidth(d, DefaultScreen(d));
        m.height = DisplayHeight(d, DefaultScreen(d));
        m.dpi = dpi_;
        m.primary = true;
        applyWorkArea(m, hasArea ? &area : nullptr);
        out.push_back(m);
    }
    orderPrimaryFirst(out);
    return out;
}

void X11Monitors::screenChanged(DetachedPlatform* platform) {
    if (!platform) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_) return;
        pending_ = true;
    }
    platform->pushLocked(new detached::Event(detached::kMonitorChangedEvent, 0));
}

bool X11Monitors::changePending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
}

} // namespace qv::platform::x11
