#pragma once
// Shared by the widget benchmarks: a back end whose clock the benchmark
// moves by hand.
#include "base/backend_interface.h"

namespace qv::bench {

class ManualClock : public qv::BackendI {
public:
    void wake() override {}
    double clock() override { return now; }
    void writeText(const char*) override {}
    double now = 1.0;
};

} // namespace qv::bench
