// The editor's renderer keeps its linked programs (and the GL driver its
// shader cache) in the build tree's cache folder, not in the user's.
#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

namespace {

class CacheFolder : public ::testing::Environment {
public:
    void SetUp() override {
        mkdir(KMO_TEST_CACHE_HOME, 0700);
        setenv("XDG_CACHE_HOME", KMO_TEST_CACHE_HOME, 1);
    }
};

// Registered before main, as GoogleTest's own main expects.
::testing::Environment* const kCacheFolder = ::testing::AddGlobalTestEnvironment(new CacheFolder);

} // namespace
