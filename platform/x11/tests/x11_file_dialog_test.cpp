// File dialogs through the file-chooser portal: a private bus daemon with a
// small portal of the test's own that answers cancel or a choice and
// records the filters it was given; a bus without a portal fails at once.
#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/tests/private_bus.h"
#include "platform/x11/tests/x11_test_support.h"
#include "platform/x11/x11_file_dialog.h"

using namespace qv::platform;
using namespace qv::platform::x11;
using xtest::BusAddress;
using xtest::PrivateBus;

namespace {

// What the portal of the test was asked.
struct Asked {
    // The token is the caller's own handle_token option, and each filter pairs a display name with
    // its glob patterns. Both stay empty when the request lacks those options.
    std::string method, title, token;
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
    bool multiple = false, directory = false;
};

// Answers every OpenFile and SaveFile with the response and URIs given.
class FakePortal {
public:
    // With a spoofer, another client of the bus sends its own Response
    // (an accepted choice of /etc/passwd) on the request's path first.
    FakePortal(const std::string& address, uint32_t response, std::vector<std::string> uris,
               bool spoofer = false)
        : response_(response), uris_(std::move(uris)) {
        DBusError e;
        dbus_error_init(&e);
        // The connection is private because libdbus would hand out one shared connection per
        // address, and a shared one must not be closed by its user. If opening fails, c_ stays
        // null, run() ends at once and the destructor skips it.
        c_ = dbus_connection_open_private(address.c_str(), &e);
        // Registering gives the connection its unique name and has to come before the request for
        // a well-known one. Both calls wait for the bus to reply, so the portal's name is settled
        // before a test opens its first dialog.
        if (c_ && dbus_bus_register(c_, &e))
            dbus_bus_request_name(c_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &e);
        if (spoofer) {
            // A second connection has a unique name of its own, so its signals carry a sender
            // other than the owner of the portal's name.
            spoofer_ = dbus_connection_open_private(address.c_str(), &e);
            if (spoofer_) dbus_bus_register(spoofer_, &e);
        }
        dbus_error_free(&e);
        // Started last: the thread reads c_ and spoofer_ without a lock, and uses mutex_ and
        // asked_, which are declared after thread_ but already constructed once the constructor's
        // body runs.
        thread_ = std::thread([this] { run(); });
    }
    ~FakePortal() {
        // An idle thread sees the flag within about 20 ms, the wait in run(). It has to be joined
        // before the connections are closed, as it may still be sending on them.
        stop_ = true;
        thread_.join();
        for (DBusConnection* c : {c_, spoofer_}) {
            if (!c) continue;
            dbus_connection_close(c);
            dbus_connection_unref(c);
        }
    }
    // Gives a copy of the latest request only, since answer() overwrites the record each time. A
    // test that needs an earlier value has to fetch it before the next dialog.
    Asked asked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }

private:
    void run() {
        while (c_ && !stop_) {
            // This reads and writes without dispatching, so messages are popped by hand below. The
            // 20 ms limit lets the loop look at stop_ regularly.
            dbus_connection_read_write(c_, 20);
            while (DBusMessage* m = dbus_connection_pop_message(c_)) {
                if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile") ||
                    dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "SaveFile"))
                    answer(m);
                // Popping passes ownership to this loop, so every message is released here,
                // including those that are not answered.
                dbus_message_unref(m);
            }
        }
    }
    // Reads the arguments (parent window, title, options as a{sv}), records them, then sends the
    // method reply and the Response signal. Strings read from the message belong to it, so they
    // are copied into std::string.
    void answer(DBusMessage* m) {
        Asked a;
        a.method = dbus_message_get_member(m);
        std::string token;
        DBusMessageIter it, dict;
        dbus_message_iter_init(m, &it);
        const char* s = nullptr;
        dbus_message_iter_next(&it); // parent window
        dbus_message_iter_get_basic(&it, &s);
        a.title = s ? s : "";
        dbus_message_iter_next(&it);
        dbus_message_iter_recurse(&it, &dict);
        while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
            DBusMessageIter entry, v;
            dbus_message_iter_recurse(&dict, &entry);
            const char* key = nullptr;
            dbus_message_iter_get_basic(&entry, &key);
            dbus_message_iter_next(&entry);
            // Option values are variants, so one more level is entered before the value itself can
            // be read.
            dbus_message_iter_recurse(&entry, &v);
            std::string k = key;
            if (k == "handle_token") {
                dbus_message_iter_get_basic(&v, &s);
                token = s;
                a.token = s;
            } else if (k == "multiple" || k == "directory") {
                // D-Bus booleans are 32 bits wide in libdbus; reading straight into a bool would
                // write past it.
                dbus_bool_t b = FALSE;
                dbus_message_iter_get_basic(&v, &b);
                (k == "multiple" ? a.multiple : a.directory) = b;
            } else if (k == "filters") {
                // The filters have the type a(sa(us)): structs of a name and a list of pairs, each
                // a number and a pattern.
                DBusMessageIter list, filter, patterns, pair;
                dbus_message_iter_recurse(&v, &list);
                while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT) {
                    dbus_message_iter_recurse(&list, &filter);
                    dbus_message_iter_get_basic(&filter, &s);
                    std::pair<std::string, std::vector<std::string>> f{s, {}};
                    dbus_message_iter_next(&filter);
                    dbus_message_iter_recurse(&filter, &patterns);
                    while (dbus_message_iter_get_arg_type(&patterns) == DBUS_TYPE_STRUCT) {
                        dbus_message_iter_recurse(&patterns, &pair);
                        // Steps over the number to reach the pattern string.
                        dbus_message_iter_next(&pair);
                        dbus_message_iter_get_basic(&pair, &s);
                        f.second.emplace_back(s);
                        dbus_message_iter_next(&patterns);
                    }
                    a.filters.push_back(f);
                    dbus_message_iter_next(&list);
                }
            }
            dbus_message_iter_next(&dict);
        }
        {
            // Recorded before anything is sent back, so once the dialog call has returned with the
            // answer, asked() already shows its request.
            std::lock_guard<std::mutex> lock(mutex_);
            asked_ = a;
        }
        // The request path is built from the caller's unique name and token: ":1.5" with token
        // "kmo7f" gives ".../request/1_5/kmo7f". The caller can work out the same path and listen
        // on it before it calls.
        std::string sender = dbus_message_get_sender(m);
        std::string part;
        for (char c : sender.substr(1)) part += c == '.' ? '_' : c;
        std::string handle = "/org/freedesktop/portal/desktop/request/" + part + "/" + token;
        const char* h = handle.c_str();
        if (spoofer_) {
            // Code 0 with a URI is an accepted choice, sent on the very path the caller listens
            // to; only the sender differs.
            DBusMessage* fake = response(h, 0, {"file:///etc/passwd"});
            dbus_connection_send(spoofer_, fake, nullptr);
            dbus_connection_flush(spoofer_);
            dbus_message_unref(fake);
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // lets it arrive first
        }
        // Reply and signal leave on one connection, so they arrive in this order. The signal
        // follows without a pause, so a caller that subscribes only after reading the reply may
        // miss it.
        DBusMessage* reply = dbus_message_new_method_return(m);
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &h, DBUS_TYPE_INVALID);
        dbus_connection_send(c_, reply, nullptr);
        dbus_message_unref(reply);
        DBusMessage* signal = response(h, response_, uris_);
        dbus_connection_send(c_, signal, nullptr);
        dbus_connection_flush(c_);
        dbus_message_unref(signal);
    }

    // Builds the signal's body: a uint32 code and an a{sv} whose one entry, "uris", is a string
    // array, present but empty when there are no URIs. The caller owns the message and must unref
    // it.
    static DBusMessage* response(const char* h, uint32_t response, const std::vector<std::string>& uris) {
        DBusMessage* signal = dbus_message_new_signal(h, "org.freedesktop.portal.Request", "Response");
        DBusMessageIter out, results, entry, variant, list;
        dbus_message_iter_init_append(signal, &out);
        dbus_uint32_t code = response;
        dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &code);
        dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        const char* key = "uris";
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &list);
        for (const std::string& u : uris) {
            const char* p = u.c_str();
            dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &p);
        }
        // Containers must be closed in the reverse order of their opening.
        dbus_message_iter_close_container(&variant, &list);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&results, &entry);
        dbus_message_iter_close_container(&out, &results);
        return signal;
    }

    DBusConnection* c_ = nullptr;
    DBusConnection* spoofer_ = nullptr;
    uint32_t response_;
    std::vector<std::string> uris_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards asked_ alone; the response and URIs are set before the thread starts and do not
    // change afterwards.
    std::mutex mutex_;
    Asked asked_;
};

// The tests use kind 0 for opening one file, 1 for several, 2 for saving and 3 for a directory.
// The second filter has no patterns on purpose.
FileDialogOptions withFilters(int32_t kind) {
    FileDialogOptions o;
    o.kind = kind;
    o.title = "Import bank";
    o.filters.resize(2);
    o.filters[0].name = "Images";
    o.filters[0].patterns = {"png", "jpg"};
    o.filters[1].name = "Presets";
    return o;
}

} // namespace

class X11PortalTest : public xtest::X11LayerTest {
protected:
    void SetUp() override {
        X11LayerTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked before
        // a window is opened.
        if (IsSkipped()) return;
        if (bus_.address().empty()) GTEST_SKIP() << "no dbus-daemon";
        window_ = openWindow(0);
    }
    PrivateBus bus_;
    NativeWindow window_ = 0;
};

TEST_F(X11PortalTest, CancelKeepsThePresetAndFiltersBecomeGlobs) {
    BusAddress address(bus_.address());
    // Response 1 is the portal's cancel, which fileDialog reports as 2.
    FakePortal portal(bus_.address(), 1, {});
    std::vector<std::string> paths;
    EXPECT_EQ(layer_.fileDialog(window_, withFilters(0), paths), 2);
    // A cancelled single choice gives one empty string, while the multiple choice below gives an
    // empty list.
    EXPECT_EQ(paths, std::vector<std::string>{""});
    Asked a = portal.asked();
    EXPECT_EQ(a.method, "OpenFile");
    EXPECT_EQ(a.title, "Import bank");
    ASSERT_EQ(a.filters.size(), 2u); // a filter without patterns cannot be offered
    EXPECT_EQ(a.filters[0].first, "Images");
    EXPECT_EQ(a.filters[0].second, (std::vector<std::string>{"*.png", "*.jpg"}));
    EXPECT_EQ(a.filters[1].second, std::vector<std::string>{"*"});
    EXPECT_EQ(layer_.fileDialog(window_, withFilters(1), paths), 2);
    EXPECT_TRUE(paths.empty());
    EXPECT_TRUE(portal.asked().multiple);
}

TEST_F(X11PortalTest, OnlyThePortalAnswersAndTokensCannotBeGuessed) {
    BusAddress address(bus_.address());
    // The spoofed answer would pick /etc/passwd for a Save; the portal's
    // own answer is a cancel, and that is the one taken.
    FakePortal portal(bus_.address(), 1, {}, true);
    FileDialogOptions save = withFilters(2);
    save.fileName = "bank.kmob";
    std::vector<std::string> paths;
    // Had the spoofed signal been taken, this would be 1, the result for an accepted choice.
    EXPECT_EQ(layer_.fileDialog(window_, save, paths), 2);
    EXPECT_NE(paths, std::vector<std::string>{"/etc/passwd"});
    const std::string first = portal.asked().token;
    EXPECT_EQ(layer_.fileDialog(window_, withFilters(0), paths), 2);
    const std::string second = portal.asked().token;
    EXPECT_NE(first, second);
    // Checks length and alphabet only: at least 32 characters, each a lowercase hex digit or one
    // of k, m and o.
    EXPECT_GE(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("kmo0123456789abcdef"), std::string::npos) << first;
}

TEST_F(X11PortalTest, ChoicesGiveLocalPaths) {
    BusAddress address(bus_.address());
    {
        // Percent escapes are decoded (%20 becomes a space) and the sftp URI is dropped as it
        // names no local file, so three URIs give two paths.
        FakePortal portal(bus_.address(), 0,
                          {"file:///tmp/a%20b.kmob", "sftp://host/c", "file:///tmp/d.kmop"});
        std::vector<std::string> paths;
        EXPECT_EQ(layer_.fileDialog(window_, withFilters(1), paths), 1);
        EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/a b.kmob", "/tmp/d.kmop"}));
        // The portal still sends all three URIs, but a save takes only the first.
        EXPECT_EQ(layer_.fileDialog(window_, withFilters(2), paths), 1);
        EXPECT_EQ(paths, std::vector<std::string>{"/tmp/a b.kmob"});
        EXPECT_EQ(portal.asked().method, "SaveFile");
        EXPECT_EQ(layer_.fileDialog(window_, withFilters(3), paths), 1);
        EXPECT_TRUE(portal.asked().directory);
        // An unknown kind fails with 0 and also clears the paths left by the call before.
        EXPECT_EQ(layer_.fileDialog(window_, withFilters(7), paths), 0);
        EXPECT_TRUE(paths.empty());
    }
    // The bus without a portal: failure at once.
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> paths;
    // The portal's destructor closed its connection, so the bus has released the name. The result
    // is 0 for failure, not the 2 of a cancel.
    EXPECT_EQ(layer_.fileDialog(window_, withFilters(0), paths), 0);
    EXPECT_EQ(paths, std::vector<std::string>{""});
    // A wide bound for slow machines, yet below libdbus's default reply timeout of 25 seconds, so
    // waiting that out would fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
