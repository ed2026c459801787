#pragma once
// The process's LC_NUMERIC set to a decimal-comma locale for the object's
// length, as a German user's host sets it for every library in its process
// (de_DE.UTF-8, which scripts/install-deps.sh generates), and the one
// before put back when it goes. active() is false when the system has no
// such locale (a test then skips).
#include <clocale>
#include <cstring>
#include <string>

namespace kmo_test {

class DecimalCommaLocale {
public:
    DecimalCommaLocale() {
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        saved_ = old ? old : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
            if (!std::setlocale(LC_NUMERIC, name)) continue;
            if (std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                active_ = true;
                return;
            }
        }
        std::setlocale(LC_NUMERIC, saved_.c_str());
    }
    ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

} // namespace kmo_test
