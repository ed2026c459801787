/*
 * Shows an open, save or folder dialog through the desktop portal on the D-Bus session bus and
 * waits for the user's answer. A dialog run connects, looks up which connection owns the portal,
 * subscribes to the answer signal, sends the call with its options and then polls until the
 * matching Response arrives, the abort flag is set or the bus is lost. The subscription has to
 * come before the call, because the answer is a separate signal and not the call's reply. The
 * probe uses a connection of its own and keeps its result for the life of the process.
 */
#include "platform/x11/x11_file_dialog.h"

#include <dbus/dbus.h>
#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_dialog_portal_data.h"
#include "platform/x11/x11_portal_bus.h"

namespace qv::platform::x11 {

namespace {

constexpr const char* kPortal = kPortalName;
constexpr const char* kPortalPath = kPortalObject;
constexpr const char* kChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// Bounds the owner lookup and the method call, not the time the user spends in the dialog: the
// call's reply carries just the request's path, and the wait for the answer has no time limit.
constexpr int kCallTimeoutMs = 30000;
// The portal is started on demand by the bus: its first answer may take a while.
constexpr int kProbeTimeoutMs = 5000;

// Copies by length, so the result does not depend on a terminating NUL in the source.
std::string toString(const jx::ImmutableString& s) {
    return std::string(s.data(), s.size());
}

// a{sv} entries.
void addString(DBusMessageIter* dict, const char* key, const std::string& value) {
    // Containers nest as dict entry, then variant, then value, and must be closed in the reverse
    // order. The caller keeps dict open across several of these calls.
    DBusMessageIter entry, variant;
    // libdbus takes the address of the value, which for a string is the address of a char pointer,
    // so the pointer needs a variable of its own.
    const char* v = value.c_str();
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &v);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

void addBool(DBusMessageIter* dict, const char* key, bool value) {
    DBusMessageIter entry, variant;
    // D-Bus reads a boolean as a 32-bit dbus_bool_t; passing the address of a C++ bool would make
    // it read past the variable.
    dbus_bool_t v = value ? TRUE : FALSE;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &v);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

// A byte string with its NUL, as the portal takes paths.
void addBytes(DBusMessageIter* dict, const char* key, const std::string& value) {
    DBusMessageIter entry, variant, array;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "ay", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &array);
    const char* bytes = value.c_str();
    // The + 1 takes in the NUL that c_str() guarantees: "/tmp" is sent as 5 bytes.
    dbus_message_iter_append_fixed_array(&array, DBUS_TYPE_BYTE, &bytes, int(value.size() + 1));
    dbus_message_iter_close_container(&variant, &array);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

// filters: a(sa(us)); each pattern a glob (kind 0). Entries without
// patterns are left out: a portal filter needs one.
void addFilters(DBusMessageIter* dict, const std::vector<FileTypeEntry>& entries) {
    DBusMessageIter entry, variant, list;
    const char* key = "filters";
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &list);
    for (const FileTypeEntry& e : entries) {
        if (e.patterns.empty()) continue;
        DBusMessageIter filter, patterns;
        // The last entry ("*.*") means every file; on this system that is "*".
        std::string name = e.name.empty() && e.patterns == "*.*" ? std::string("All files") : e.name;
        const char* n = name.c_str();
        dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &filter);
        dbus_message_iter_append_basic(&filter, DBUS_TYPE_STRING, &n);
        dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
        // Splits the patterns at ';'. "*.png;*.jpg" has 11 characters: the first pass takes 0 to
        // 5, the second 6 to 11, then start becomes 12 and the loop ends.
        size_t start = 0;
        while (start <= e.patterns.size()) {
            size_t end = e.patterns.find(';', start);
            if (end == std::string::npos) end = e.patterns.size();
            std::string glob = e.patterns.substr(start, end - start);
            if (glob == "*.*") glob = "*";
            // A doubled or trailing ';' yields an empty piece, which is skipped: for "*.png;" the
            // last pass starts at 6, equal to the size, and finds nothing.
            if (!glob.empty()) {
                DBusMessageIter pair;
                dbus_uint32_t kind = 0;
                const char* g = glob.c_str();
                dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pair);
                dbus_message_iter_append_basic(&pair, DBUS_TYPE_UINT32, &kind);
                dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &g);
                dbus_message_iter_close_container(&patterns, &pair);
            }
            start = end + 1;
        }
        dbus_message_iter_close_container(&filter, &patterns);
        dbus_message_iter_close_container(&list, &filter);
    }
    dbus_message_iter_close_container(&variant, &list);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

// Only the portal's own connection may answer, on the request's path.
std::string matchRule(const std::string& owner, const std::string& handle) {
    return "type='signal',sender='" + owner + "',interface='" + std::string(kRequest) +
           "',member='Response',path='" + handle + "'";
}

// A handle token nobody else on the bus can guess.
std::string randomToken() {
    // Sixteen random bytes become 32 hex digits, so the token has 35 characters with its prefix.
    // Letters and digits are all it holds, as it becomes an element of a D-Bus object path.
    uint8_t bytes[16] = {};
    size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may return fewer bytes than asked, so the loop continues where it stopped. A
        // failure gives an empty token, which the caller treats as a failed dialog.
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) return {};
        got += size_t(n);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string token = "kmo";
    for (uint8_t b : bytes) {
        // High half first: the byte 0xa7 becomes "a7".
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

// Asks the portal to take down a dialog that is still open, without waiting to learn whether it
// did.
void closeRequest(DBusConnection* c, const std::string& handle) {
    DBusMessage* m = dbus_message_new_method_call(kPortal, handle.c_str(), kRequest, "Close");
    if (!m) return;
    dbus_message_set_no_reply(m, TRUE);
    dbus_connection_send(c, m, nullptr);
    // Sending merely queues the message. The caller returns right after this and polls no more, so
    // the queue has to be written out here.
    dbus_connection_flush(c);
    dbus_message_unref(m);
}

// Reads the chooser's "version" property: an error reply (no such
// interface) or no reply means the portal has no file chooser.
bool askChooserVersion(DBusConnection* conn, const std::string& owner) {
    // Addressed to the owner's unique name, so the answer comes from the connection that was
    // looked up, even if the portal's name changes hands meanwhile.
    DBusMessage* call =
        dbus_message_new_method_call(owner.c_str(), kPortalPath, "org.freedesktop.DBus.Properties", "Get");
    if (!call) return false;
    const char* iface = kChooser;
    const char* property = "version";
    dbus_message_append_args(call, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(conn, call, kProbeTimeoutMs, &error);
    dbus_message_unref(call);
    // The version number itself is not read; a reply without an error is enough.
    const bool found = reply && !dbus_error_is_set(&error);
    if (reply) dbus_message_unref(reply);
    dbus_error_free(&error);
    return found;
}

bool probeChooserPortal() {
    PortalBus bus;
    if (!bus.open()) return false;
    const std::string owner = portalOwner(bus.connection(), kProbeTimeoutMs);
    return !owner.empty() && askChooserVersion(bus.connection(), owner);
}

} // namespace

bool fileChooserPortalAvailable() {
    // Probed once, on the first call, which may block for the probe's timeouts; later calls return
    // the stored answer, so a portal that appears or goes away afterwards is not noticed.
    static const bool available = probeChooserPortal();
    return available;
}

// Reads the signal's two arguments, a uint32 code and an a{sv} of results. False means the code
// itself is missing or of another type; without a results dictionary it still returns true and
// adds no uris.
bool readResponse(DBusMessage* signal, uint32_t& response, std::vector<std::string>& uris) {
    DBusMessageIter it;
    if (!dbus_message_iter_init(signal, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_UINT32)
        return false;
    dbus_uint32_t code = 2;
    dbus_message_iter_get_basic(&it, &code);
    response = code;
    if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY) return true;
    DBusMessageIter dict;
    dbus_message_iter_recurse(&it, &dict);
    // At the end of the array the type is DBUS_TYPE_INVALID, which ends the loop; the same holds
    // for the list of strings below.
    while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry, variant;
        dbus_message_iter_recurse(&dict, &entry);
        const char* key = nullptr;
        if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING)
            dbus_message_iter_get_basic(&entry, &key);
        // The key's type is checked before it is read, and key stays null otherwise. The step to
        // the next element then moves from the key to its value; entries with other keys are
        // passed over.
        if (key && std::strcmp(key, "uris") == 0 && dbus_message_iter_next(&entry) &&
            dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&entry, &variant);
            if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_ARRAY) {
                DBusMessageIter list;
                dbus_message_iter_recurse(&variant, &list);
                while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING) {
                    const char* uri = nullptr;
                    dbus_message_iter_get_basic(&list, &uri);
                    // Copies the string, because uri points into the message, which the caller
                    // releases before it uses the list.
                    if (uri) uris.emplace_back(uri);
                    dbus_message_iter_next(&list);
                }
            }
        }
        dbus_message_iter_next(&dict);
    }
    return true;
}

// Blocks the calling thread until the dialog ends. Kind 1 allows several files, 2 saves, 3 picks a
// folder, and other kinds open a single file. The abort flag may be null; it is looked at between
// waits, not during the blocking calls before the loop.
int32_t runPortalFileDialog(unsigned long parent, const FileDialogOptions& options,
                            std::vector<std::string>& paths, const std::atomic<bool>* abort) {
    int32_t kind = options.kind;
    if (!presetDialogPaths(kind, paths)) return kDialogFailed;
    // An explicit connection: no autolaunch of a bus that is not there.
    PortalBus portalBus;
    if (!portalBus.open()) return kDialogFailed;
    DBusConnection* const conn = portalBus.connection();
    DBusError error;
    dbus_error_init(&error);
    // Any client of the session bus can send a Response signal: only the
    // connection that owns the portal's name now may answer, on the path
    // the portal uses, which an unpredictable token keeps from others.
    const std::string owner = portalOwner(conn, kCallTimeoutMs);
    const std::string token = randomToken();
    // Without an owner there is nobody to compare the answer's sender with, and without a token
    // the path could be foreseen, so either one missing ends the run before a dialog is shown.
    if (owner.empty() || token.empty()) return kDialogFailed;
    // The request object's path is known before the call, so the answer
    // cannot come before we listen for it.
    std::string sender = dbus_bus_get_unique_name(conn);
    std::string senderPart;
    // Follows the portal's rule for request paths: the leading ':' is dropped and dots become
    // underscores, so ":1.42" gives "1_42" and the path ends in "/request/1_42/" and the token.
    for (char c : sender.substr(sender.empty() || sender[0] != ':' ? 0 : 1)) senderPart += c == '.' ? '_' : c;
    std::string handle = std::string(kPortalPath) + "/request/" + senderPart + "/" + token;
    // Passing an error makes libdbus wait for the bus's reply, so the rule is in force before the
    // call goes out and a refused rule is noticed.
    dbus_bus_add_match(conn, matchRule(owner, handle).c_str(), &error);
    if (dbus_error_is_set(&error)) {
        dbus_error_free(&error);
        return kDialogFailed;
    }

    bool save = kind == 2;
    DBusMessage* call =
        dbus_message_new_method_call(kPortal, kPortalPath, kChooser, save ? "SaveFile" : "OpenFile");
    if (!call) return kDialogFailed;
    char parentText[32] = {};
    // The window id in hex ties the dialog to its parent: 0x3a00007 becomes "x11:3a00007". With no
    // parent the text stays empty. A 64-bit id needs 21 bytes with its NUL, so 32 are enough.
    if (parent) std::snprintf(parentText, sizeof parentText, "x11:%lx", parent);
    std::string title = toString(options.title);
    if (title.empty()) title = save ? "Save" : kind == 3 ? "Choose a folder" : "Open";
    const char* parentArg = parentText;
    const char* titleArg = title.c_str();
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(call, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parentArg);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &titleArg);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    // The portal builds the request's path from this token, so it must be the one used in handle.
    addString(&dict, "handle_token", token);
    addBool(&dict, "modal", true);
    if (kind == 1) addBool(&dict, "multiple", true);
    if (kind == 3) addBool(&dict, "directory", true);
    if (kind != 3) addFilters(&dict, fileTypeEntries(options.filters));
    if (!options.folder.empty()) addBytes(&dict, "current_folder", toString(options.folder));
    if (save && !options.fileName.empty()) addString(&dict, "current_name", toString(options.fileName));
    dbus_message_iter_close_container(&args, &dict);

    // Signals that arrive while this blocks stay queued on the connection, so an early Response is
    // still found by the loop below.
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(conn, call, kCallTimeoutMs, &error);
    dbus_message_unref(call);
    if (!reply) {
        dbus_error_free(&error);
        return kDialogFailed;
    }
    const char* returned = nullptr;
    if (dbus_message_get_args(reply, &error, DBUS_TYPE_OBJECT_PATH, &returned, DBUS_TYPE_INVALID) &&
        returned && handle != returned) {
        // An older portal chose its own path.
        dbus_bus_remove_match(conn, matchRule(owner, handle).c_str(), nullptr);
        // Copies the path, since returned points into reply, which is released below.
        handle = returned;
        dbus_bus_add_match(conn, matchRule(owner, handle).c_str(), nullptr);
    }
    dbus_error_free(&error);
    dbus_message_unref(reply);

    for (;;) {
        if (abort && abort->load()) {
            closeRequest(conn, handle);
            return kDialogFailed;
        }
        // Waits at most 200 ms for traffic, which is also about how long a set abort flag can go
        // unnoticed here.
        if (!dbus_connection_read_write(conn, 200)) return kDialogFailed; // the bus went away
        while (DBusMessage* m = dbus_connection_pop_message(conn)) {
            const char* from = dbus_message_get_sender(m);
            // The match rule alone is not enough: a signal addressed directly to this connection
            // arrives without matching a rule. Interface, member, path and sender are therefore
            // checked again, and whatever else is queued, such as the bus's own signals, is
            // dropped.
            bool ours = dbus_message_is_signal(m, kRequest, "Response") && dbus_message_get_path(m) &&
                        handle == dbus_message_get_path(m) && from && owner == from;
            if (!ours) {
                dbus_message_unref(m);
                continue;
            }
            uint32_t response = 2;
            std::vector<std::string> uris;
            bool read = readResponse(m, response, uris);
            dbus_message_unref(m);
            // An unreadable answer counts as code 2, the portal's code for a dialog that ended in
            // some other way than by success or by the user cancelling.
            return dialogResultFromAnswer(kind, read ? response : 2, uris, paths);
        }
        if (!dbus_connection_get_is_connected(conn)) return kDialogFailed;
    }
}

} // namespace qv::platform::x11
