#pragma once
// The session bus as the desktop portals are reached over it: an explicit
// private connection (never an autolaunched bus) and the unique name of the
// connection that owns the portal's well-known name, so that signals can be
// taken from that connection only.
#include <dbus/dbus.h>

#include <string>

namespace qv::platform::x11 {

inline constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalObject = "/org/freedesktop/portal/desktop";

// The session bus address: DBUS_SESSION_BUS_ADDRESS, else the user's bus
// socket under XDG_RUNTIME_DIR when it exists; empty when there is none.
std::string sessionBusAddress();

// A private, registered connection to the session bus; closed and released
// with the object.
class PortalBus {
public:
    PortalBus() = default;
    ~PortalBus();
    PortalBus(const PortalBus&) = delete;
    PortalBus& operator=(const PortalBus&) = delete;

    // False (and no connection) without a session bus or when it refuses us.
    bool open();
    DBusConnection* connection() const { return c_; }

private:
    DBusConnection* c_ = nullptr;
};

// The unique name of the connection that owns the portal's name now,
// starting the portal when the bus can; empty when there is none. Each call
// waits at most timeoutMs for the bus.
std::string portalOwner(DBusConnection* c, int timeoutMs);

} // namespace qv::platform::x11
