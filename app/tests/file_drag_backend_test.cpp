// The framework side of the detached back end installs the outgoing file
// drag for its lifetime: drags reach the back end between initialisation
// and shutdown, and nothing is dragged outside it.
#include <gtest/gtest.h>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "base/file_drag.h"
#include "platform/backend_detached.h"

namespace {

TEST(FileDragBackend, InstalledBetweenInitialiseAndShutdown) {
    qv::ProcessEnv& env = qv::ProcessEnv::instance();
    qv::FrameworkBackend framework(env);
    qv::BackendDetached backend("qv", nullptr, &framework);
    const std::vector<jx::ImmutableString> one{jx::ImmutableString("/tmp/render.wav")};
    EXPECT_FALSE(qv::startFileDrag(one, nullptr)) << "no back end yet";
    framework.initialize(static_cast<qv::BackendI*>(&backend), nullptr);
    EXPECT_TRUE(qv::startFileDrag(one, nullptr)) << "the back end took it";
    EXPECT_FALSE(qv::startFileDrag({}, nullptr)) << "nothing to drag";
    framework.shutdown();
    EXPECT_FALSE(qv::startFileDrag(one, nullptr));
}

} // namespace
