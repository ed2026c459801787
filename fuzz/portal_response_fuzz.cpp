// Response signals of the file-chooser portal as wire bytes (any program
// on the bus can send one): the code and the URIs read from any message
// libdbus accepts, and the paths a dialog takes from them are absolute and
// hold no NUL.
#include <dbus/dbus.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_dialog_portal_data.h"
#include "platform/x11/x11_file_dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // libdbus asserts on a null buffer (an empty replay input).
    if (size == 0 || size > (1u << 20)) return 0;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* message = dbus_message_demarshal(reinterpret_cast<const char*>(data), int(size), &error);
    if (!message) {
        dbus_error_free(&error);
        return 0;
    }
    uint32_t response = 0;
    std::vector<std::string> uris;
    if (qv::platform::x11::readResponse(message, response, uris)) {
        for (int32_t kind = 0; kind <= 3; ++kind) {
            std::vector<std::string> chosen;
            qv::platform::dialogResultFromAnswer(kind, response, uris, chosen);
            for (const std::string& p : chosen)
                if (!p.empty() && (p[0] != '/' || p.find('\0') != std::string::npos)) std::abort();
        }
    } else if (!uris.empty()) {
        std::abort();
    }
    dbus_message_unref(message);
    return 0;
}
