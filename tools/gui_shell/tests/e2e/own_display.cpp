// The end-to-end tests' X server: each run of the test program starts a
// private Xvfb (the display number chosen by the server itself, so programs
// running side by side never share or race for one) with the screen the
// tests expect, and sends every program it starts there through DISPLAY;
// their cache folder is the build tree's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <sys/stat.h>

#include "platform/x11/tests/x11_test_support.h"

namespace {

class OwnDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        // 1280 x 800 like the desktop screen the tests are written for. The
        // server never resets: one that resets when its last client leaves
        // (its own check of the display is one) refuses the connections
        // made while it does.
        server_ = std::make_unique<qv::platform::x11::xtest::XvfbServer>("1280x800x24", false);
        ASSERT_TRUE(server_->running()) << server_->reason();
        setenv("DISPLAY", server_->display().c_str(), 1);
        // What the programs keep between runs (the GL driver's shader cache,
        // the renderer's linked programs) goes to the build tree, not to the
        // user's cache folder.
        mkdir(KMO_TEST_CACHE_HOME, 0700);
        setenv("XDG_CACHE_HOME", KMO_TEST_CACHE_HOME, 1);
    }
    void TearDown() override { server_.reset(); }

private:
    std::unique_ptr<qv::platform::x11::xtest::XvfbServer> server_;
};

// Registered before main, as GoogleTest's own main expects.
::testing::Environment* const kOwnDisplay = ::testing::AddGlobalTestEnvironment(new OwnDisplay);

} // namespace
