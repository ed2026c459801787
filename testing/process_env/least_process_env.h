#pragma once
// The least process environment that the tests of the libraries below the
// composition root need, without the process environment itself: the
// default file systems mounted (when nothing is mounted yet), the calling
// thread marked as the UI thread, and a logger named "Debug" installed as
// the thread's logger, which a test listens to with its own sink. Each
// object undoes its installation when it goes.
#include "base/logger.h"

namespace kmo_test {

class LeastProcessEnv {
public:
    LeastProcessEnv();
    ~LeastProcessEnv();
    LeastProcessEnv(const LeastProcessEnv&) = delete;
    LeastProcessEnv& operator=(const LeastProcessEnv&) = delete;

    // The thread's logger while this object lives.
    jx::Logger& logger() { return logger_; }

private:
    jx::Logger logger_;
};

} // namespace kmo_test
