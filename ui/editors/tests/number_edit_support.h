#pragma once
// The number field tests: the standard widgets' fixture (a widget context,
// its Core and a main viewport that routes posted pointer and key input), a
// sink that keeps the log lines and helpers that make fields in the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/process_services.h"
#include "ui/editors/number_edit.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {

struct CapturedLog : jx::LogSink {
    CapturedLog() : jx::LogSink(jx::kLogTrace) { threadLogger().addSink(this, false); }
    ~CapturedLog() override { threadLogger().removeSink(this); }
    void write(const jx::LogRecord& r) override {
        if (r.level == jx::kLogWarning) warnings.emplace_back(r.text.data(), r.text.size());
    }
    std::vector<std::string> warnings;
};

class NumberEditTest : public StandardWidgetsTest {
protected:
    // A field of 200 x 24 at (10, 10) of the panel.
    template <class T = QVNumberEditInt> T* field() {
        T* f = place<T>(panel, {10, 10, 200, 24});
        return f;
    }
    static std::string textOf(const QVEditFieldCustom* f) { return std::string(f->getText().sv()); }
    void typeText(const char* text) {
        for (const char* p = text; *p; ++p) {
            core.postChar(main, uint8_t(*p), 0, 0);
            core.drainInputQueue();
        }
    }
    void tap(int32_t k, int32_t mods = 0) {
        key(k, true, mods);
        key(k, false, mods);
    }
    // A press at (x, y), moves by the steps in x and a release at the end.
    void drag(int32_t x, int32_t y, std::initializer_list<int32_t> steps, int32_t mods = 0) {
        press(x, y, 1, mods);
        for (int32_t dx : steps) move(x += dx, y, mods);
        release(x, y, 1, mods);
    }
};

} // namespace qv::test
