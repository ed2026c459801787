#include "platform/x11/x11_portal_bus.h"

#include <sys/stat.h>

#include <cstdlib>

namespace qv::platform::x11 {

namespace {

// The bus's answer to GetNameOwner for the portal's name (empty on error).
std::string nameOwner(DBusConnection* c, int timeoutMs) {
    DBusMessage* m = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetNameOwner");
    if (!m) return {};
    const char* name = kPortalName;
    dbus_message_append_args(m, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, m, timeoutMs, &error);
    dbus_message_unref(m);
    std::string out;
    const char* text = nullptr;
    if (reply && dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text)
        out = text;
    if (reply) dbus_message_unref(reply);
    dbus_error_free(&error);
    return out;
}

} // namespace

std::string sessionBusAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
    return "unix:path=" + socket;
}

PortalBus::~PortalBus() {
    if (c_) {
        dbus_connection_close(c_);
        dbus_connection_unref(c_);
    }
}

bool PortalBus::open() {
    const std::string address = sessionBusAddress();
    if (address.empty() || c_) return c_ != nullptr;
    DBusError error;
    dbus_error_init(&error);
    c_ = dbus_connection_open_private(address.c_str(), &error);
    if (!c_) {
        dbus_error_free(&error);
        return false;
    }
    dbus_connection_set_exit_on_disconnect(c_, FALSE);
    if (!dbus_bus_register(c_, &error)) {
        dbus_error_free(&error);
        dbus_connection_close(c_);
        dbus_connection_unref(c_);
        c_ = nullptr;
        return false;
    }
    return true;
}

std::string portalOwner(DBusConnection* c, int timeoutMs) {
    std::string owner = nameOwner(c, timeoutMs);
    if (!owner.empty()) return owner;
    DBusMessage* m = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "StartServiceByName");
    if (!m) return {};
    const char* name = kPortalName;
    dbus_uint32_t flags = 0;
    dbus_message_append_args(m, DBUS_TYPE_STRING, &name, DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, m, timeoutMs, &error);
    dbus_message_unref(m);
    dbus_error_free(&error);
    if (!reply) return {};
    dbus_message_unref(reply);
    return nameOwner(c, timeoutMs);
}

} // namespace qv::platform::x11
