#pragma once
// The monitors of the X screen from XRandR, primary first, each with its
// share of the desktop's work area, asked on a connection of their own so
// that any thread may ask. A screen change posts one monitor-change event
// until the list is read again.
#include <mutex>
#include <vector>

#include "platform/window_layer.h"
#include "platform/x11/x11_connection_loss.h"

struct _XDisplay;

namespace qv::platform {
class DetachedPlatform;
}

namespace qv::platform::x11 {

struct WorkArea {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The primary monitor moved to the front, the others in their order; the
// first one is taken as primary when none is marked.
void orderPrimaryFirst(std::vector<MonitorRecord>& monitors);
// The work rectangle of a monitor: the monitor within the work area; the
// whole monitor when they do not meet or there is no work area.
void applyWorkArea(MonitorRecord& monitor, const WorkArea* area);

class X11Monitors {
public:
    X11Monitors() = default;
    ~X11Monitors();
    bool open(const char* displayName, int32_t dpi);
    void close();

    std::vector<MonitorRecord> list();
    // The DPI the monitors are listed with from now on.
    void setDpi(int32_t dpi);
    // Window thread; platform null: nothing is posted.
    void screenChanged(DetachedPlatform* platform);
    bool changePending();

private:
    _XDisplay* display_ = nullptr;
    ConnectionWatch connection_; // lost: no monitors are listed
    int32_t dpi_ = 96;
    std::mutex mutex_;
    bool pending_ = false;
};

} // namespace qv::platform::x11
