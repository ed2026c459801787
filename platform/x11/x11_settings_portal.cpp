#include "platform/x11/x11_settings_portal.h"

#include <dbus/dbus.h>

#include <cstring>
#include <string>

#include "platform/x11/x11_portal_bus.h"

namespace qv::platform::x11 {

namespace {

constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
// Each call to the bus or the portal waits at most this long, so that a
// stuck portal holds up stop() by little.
constexpr int kCallTimeoutMs = 1000;
constexpr int kPollMs = 100;

// A u32 inside at most two variants (ReadOne answers v, the older Read v
// in v); false for anything else.
bool readPortalValue(DBusMessageIter* it, uint32_t& out) {
    DBusMessageIter inner = *it;
    for (int depth = 0; depth < 3; ++depth) {
        const int type = dbus_message_iter_get_arg_type(&inner);
        if (type == DBUS_TYPE_UINT32) {
            dbus_uint32_t v = 0;
            dbus_message_iter_get_basic(&inner, &v);
            out = v;
            return true;
        }
        if (type != DBUS_TYPE_VARIANT) return false;
        DBusMessageIter next;
        dbus_message_iter_recurse(&inner, &next);
        inner = next;
    }
    return false;
}

// The colour scheme answered by the portal's ReadOne, else by its older
// Read; false when neither gives a u32.
bool readColorScheme(DBusConnection* c, const std::string& owner, uint32_t& out) {
    for (const char* method : {"ReadOne", "Read"}) {
        DBusMessage* m = dbus_message_new_method_call(owner.c_str(), kPortalObject, kSettings, method);
        if (!m) return false;
        const char* ns = kAppearance;
        const char* key = kColorScheme;
        dbus_message_append_args(m, DBUS_TYPE_STRING, &ns, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, m, kCallTimeoutMs, &error);
        dbus_message_unref(m);
        dbus_error_free(&error);
        if (!reply) continue;
        DBusMessageIter it;
        const bool read = dbus_message_iter_init(reply, &it) && readPortalValue(&it, out);
        dbus_message_unref(reply);
        if (read) return true;
    }
    return false;
}

// A SettingChanged signal of the portal's connection for the colour
// scheme, with its value; false for any other message.
bool colorSchemeChange(DBusMessage* m, const std::string& owner, uint32_t& out) {
    if (!dbus_message_is_signal(m, kSettings, "SettingChanged")) return false;
    const char* sender = dbus_message_get_sender(m);
    const char* path = dbus_message_get_path(m);
    if (!sender || owner != sender || !path || std::strcmp(path, kPortalObject) != 0) return false;
    DBusMessageIter it;
    const char* ns = nullptr;
    const char* key = nullptr;
    if (!dbus_message_iter_init(m, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING)
        return false;
    dbus_message_iter_get_basic(&it, &ns);
    if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return false;
    dbus_message_iter_get_basic(&it, &key);
    if (!ns || !key || std::strcmp(ns, kAppearance) != 0 || std::strcmp(key, kColorScheme) != 0) return false;
    return dbus_message_iter_next(&it) && readPortalValue(&it, out);
}

} // namespace

uint8_t colorSchemeFromPortalValue(uint32_t value) {
    switch (value) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

X11SettingsPortal::~X11SettingsPortal() {
    stop();
}

bool X11SettingsPortal::start(Callback onChange) {
    if (thread_.joinable() || sessionBusAddress().empty()) return false;
    callback_ = std::move(onChange);
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void X11SettingsPortal::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void X11SettingsPortal::run() {
    PortalBus bus;
    if (stop_ || !bus.open()) return;
    DBusConnection* c = bus.connection();
    const std::string owner = portalOwner(c, kCallTimeoutMs);
    if (owner.empty() || stop_) return;
    // Signals from any other client of the bus are not even delivered.
    const std::string rule = "type='signal',sender='" + owner + "',interface='" + kSettings +
                             "',member='SettingChanged',path='" + kPortalObject + "',arg0='" + kAppearance +
                             "'";
    DBusError error;
    dbus_error_init(&error);
    dbus_bus_add_match(c, rule.c_str(), &error);
    const bool matched = !dbus_error_is_set(&error);
    dbus_error_free(&error);
    if (!matched) return;

    uint32_t value = 0;
    int32_t last = -1;
    if (readColorScheme(c, owner, value) && !stop_) {
        last = colorSchemeFromPortalValue(value);
        if (callback_) callback_(uint8_t(last));
    }
    while (!stop_) {
        if (!dbus_connection_read_write(c, kPollMs)) return; // the bus went away
        while (DBusMessage* m = dbus_connection_pop_message(c)) {
            if (colorSchemeChange(m, owner, value) && !stop_) {
                const int32_t scheme = colorSchemeFromPortalValue(value);
                if (scheme != last && callback_) callback_(uint8_t(scheme));
                last = scheme;
            }
            dbus_message_unref(m);
        }
    }
}

} // namespace qv::platform::x11
