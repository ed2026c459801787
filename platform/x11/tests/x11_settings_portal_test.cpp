// The desktop's colour scheme through the settings portal: a private bus
// with a portal of the test's own that answers the start-up read and sends
// SettingChanged signals, and a second client that tries to send its own.
#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/tests/private_bus.h"
#include "platform/x11/x11_settings_portal.h"

using namespace qv::platform::x11;
using xtest::BusAddress;
using xtest::PrivateBus;

namespace {

constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";

DBusConnection* connect(const std::string& address) {
    DBusError e;
    dbus_error_init(&e);
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &e);
    if (c && !dbus_bus_register(c, &e)) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
        c = nullptr;
    }
    dbus_error_free(&e);
    return c;
}

void release(DBusConnection* c) {
    if (!c) return;
    dbus_connection_close(c);
    dbus_connection_unref(c);
}

// Appends a u32, wrapped in `variants` variants.
void appendValue(DBusMessageIter* it, uint32_t value, int variants) {
    if (variants == 0) {
        dbus_uint32_t v = value;
        dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &v);
        return;
    }
    DBusMessageIter inner;
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, variants == 1 ? "u" : "v", &inner);
    appendValue(&inner, value, variants - 1);
    dbus_message_iter_close_container(it, &inner);
}

DBusMessage* settingChanged(const char* ns, const char* key, uint32_t value, bool asString = false) {
    DBusMessage* m = dbus_message_new_signal(kPath, kSettings, "SettingChanged");
    DBusMessageIter it;
    dbus_message_iter_init_append(m, &it);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &ns);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &key);
    if (asString) {
        DBusMessageIter v;
        const char* text = "dark";
        dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "s", &v);
        dbus_message_iter_append_basic(&v, DBUS_TYPE_STRING, &text);
        dbus_message_iter_close_container(&it, &v);
    } else {
        appendValue(&it, value, 1);
    }
    return m;
}

// Owns the portal's name, answers ReadOne (or, as an older portal, only
// Read with the value in two variants) and sends signals on request.
class FakeSettingsPortal {
public:
    FakeSettingsPortal(const std::string& address, uint32_t scheme, bool readOne = true)
        : scheme_(scheme), readOne_(readOne) {
        c_ = connect(address);
        if (c_) {
            DBusError e;
            dbus_error_init(&e);
            dbus_bus_request_name(c_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &e);
            dbus_error_free(&e);
        }
        thread_ = std::thread([this] { run(); });
    }
    ~FakeSettingsPortal() {
        stop_ = true;
        thread_.join();
        release(c_);
    }
    // Sends from the portal's own connection.
    void send(DBusMessage* m) {
        std::lock_guard<std::mutex> lock(mutex_);
        outbox_.push_back(m);
    }
    int reads() const { return reads_; }

private:
    void run() {
        while (c_ && !stop_) {
            dbus_connection_read_write(c_, 10);
            while (DBusMessage* m = dbus_connection_pop_message(c_)) {
                answer(m);
                dbus_message_unref(m);
            }
            std::vector<DBusMessage*> out;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                out.swap(outbox_);
            }
            for (DBusMessage* m : out) {
                dbus_connection_send(c_, m, nullptr);
                dbus_message_unref(m);
            }
            dbus_connection_flush(c_);
        }
    }
    void answer(DBusMessage* m) {
        const bool one = dbus_message_is_method_call(m, kSettings, "ReadOne");
        const bool old = dbus_message_is_method_call(m, kSettings, "Read");
        if (!one && !old) return;
        ++reads_;
        DBusMessage* reply = nullptr;
        if (one && !readOne_) {
            reply = dbus_message_new_error(m, "org.freedesktop.DBus.Error.UnknownMethod", "no ReadOne");
        } else {
            reply = dbus_message_new_method_return(m);
            DBusMessageIter it;
            dbus_message_iter_init_append(reply, &it);
            appendValue(&it, scheme_, one ? 1 : 2);
        }
        dbus_connection_send(c_, reply, nullptr);
        dbus_message_unref(reply);
    }

    DBusConnection* c_ = nullptr;
    uint32_t scheme_;
    bool readOne_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reads_{0};
    std::mutex mutex_;
    std::vector<DBusMessage*> outbox_;
    std::thread thread_;
};

// The schemes the watcher reported, in order.
class Reports {
public:
    X11SettingsPortal::Callback callback() {
        return [this](uint8_t scheme) {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(scheme);
            changed_.notify_all();
        };
    }
    // Waits until `count` reports arrived (or half a minute passed: the
    // watcher's thread may run late on a loaded machine).
    std::vector<uint8_t> waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return seen_.size() >= count; });
        return seen_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> seen_;
};

class SettingsPortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus_.address().empty()) GTEST_SKIP() << "no dbus-daemon";
        address_ = std::make_unique<BusAddress>(bus_.address());
    }
    PrivateBus bus_;
    std::unique_ptr<BusAddress> address_;
};

} // namespace

TEST(SettingsPortalValue, PortalValuesBecomeStyleSchemes) {
    const std::pair<uint32_t, uint8_t> cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 0}, {0xFFFFFFFFu, 0}};
    for (auto [value, scheme] : cases) EXPECT_EQ(colorSchemeFromPortalValue(value), scheme) << value;
}

TEST_F(SettingsPortalTest, ReadsTheSchemeAtStartAndFollowsItsChanges) {
    FakeSettingsPortal portal(bus_.address(), 1);
    Reports reports;
    X11SettingsPortal watcher;
    ASSERT_TRUE(watcher.start(reports.callback()));
    EXPECT_EQ(reports.waitFor(1), std::vector<uint8_t>{2});
    // The same value again, another key, another namespace and a value of
    // the wrong type report nothing; the next real change does.
    portal.send(settingChanged("org.freedesktop.appearance", "color-scheme", 1));
    portal.send(settingChanged("org.freedesktop.appearance", "accent-color", 2));
    portal.send(settingChanged("org.example.other", "color-scheme", 2));
    portal.send(settingChanged("org.freedesktop.appearance", "color-scheme", 0, true));
    portal.send(settingChanged("org.freedesktop.appearance", "color-scheme", 2));
    EXPECT_EQ(reports.waitFor(2), (std::vector<uint8_t>{2, 1}));
    portal.send(settingChanged("org.freedesktop.appearance", "color-scheme", 0));
    EXPECT_EQ(reports.waitFor(3), (std::vector<uint8_t>{2, 1, 0}));
    watcher.stop();
    EXPECT_FALSE(watcher.running());
}

TEST_F(SettingsPortalTest, AnOlderPortalIsReadThroughRead) {
    FakeSettingsPortal portal(bus_.address(), 2, false);
    Reports reports;
    X11SettingsPortal watcher;
    ASSERT_TRUE(watcher.start(reports.callback()));
    EXPECT_EQ(reports.waitFor(1), std::vector<uint8_t>{1});
    EXPECT_EQ(portal.reads(), 2);
}

TEST_F(SettingsPortalTest, OnlyThePortalsConnectionIsHeard) {
    FakeSettingsPortal portal(bus_.address(), 0);
    Reports reports;
    X11SettingsPortal watcher;
    ASSERT_TRUE(watcher.start(reports.callback()));
    ASSERT_EQ(reports.waitFor(1), std::vector<uint8_t>{0});
    // Another client sends a SettingChanged signal of the same shape.
    DBusConnection* other = connect(bus_.address());
    ASSERT_NE(other, nullptr);
    DBusMessage* spoof = settingChanged("org.freedesktop.appearance", "color-scheme", 1);
    dbus_connection_send(other, spoof, nullptr);
    dbus_connection_flush(other);
    dbus_message_unref(spoof);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    portal.send(settingChanged("org.freedesktop.appearance", "color-scheme", 2));
    EXPECT_EQ(reports.waitFor(2), (std::vector<uint8_t>{0, 1}));
    release(other);
}

TEST_F(SettingsPortalTest, ABusWithoutAPortalReportsNothing) {
    Reports reports;
    X11SettingsPortal watcher;
    ASSERT_TRUE(watcher.start(reports.callback()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    watcher.stop();
    EXPECT_TRUE(reports.waitFor(0).empty());
}

TEST(SettingsPortalNoBus, WithoutASessionBusNothingStarts) {
    const char* oldAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string keepAddress = oldAddress ? oldAddress : "", keepRuntime = oldRuntime ? oldRuntime : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", "/nonexistent-kmo-runtime", 1);
    X11SettingsPortal watcher;
    EXPECT_FALSE(watcher.start([](uint8_t) {}));
    EXPECT_FALSE(watcher.running());
    if (oldAddress) setenv("DBUS_SESSION_BUS_ADDRESS", keepAddress.c_str(), 1);
    if (oldRuntime)
        setenv("XDG_RUNTIME_DIR", keepRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
