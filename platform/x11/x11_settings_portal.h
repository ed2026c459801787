#pragma once
// The desktop's appearance settings through the settings portal on the
// session bus: the colour scheme the user prefers is read once and then
// followed through the portal's SettingChanged signal. The watcher has its
// own thread and connection; only the connection that owns the portal's
// name is listened to, and only a setting of the expected type is taken.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace qv::platform::x11 {

// The portal's "color-scheme" value (0 no preference, 1 prefer dark,
// 2 prefer light) as a style context's colour scheme (0 none, 1 light,
// 2 dark); unknown values are no preference.
uint8_t colorSchemeFromPortalValue(uint32_t value);

class X11SettingsPortal {
public:
    // Called on the watcher's thread with the new colour scheme: once for
    // the value read at start (when the portal answers), then whenever the
    // desktop changes it.
    using Callback = std::function<void(uint8_t scheme)>;

    X11SettingsPortal() = default;
    ~X11SettingsPortal();
    X11SettingsPortal(const X11SettingsPortal&) = delete;
    X11SettingsPortal& operator=(const X11SettingsPortal&) = delete;

    // Starts watching; false (and no thread) without a session bus.
    bool start(Callback onChange);
    // Ends the watcher and waits for its thread; the callback is not
    // called after this returns.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run();

    Callback callback_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

} // namespace qv::platform::x11
