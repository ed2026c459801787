#include "testing/process_env/least_process_env.h"

#include "base/process_services.h"
#include "base/run_loop.h"
#include "base/virtual_file_system.h"

namespace kmo_test {

LeastProcessEnv::LeastProcessEnv() : logger_(jx::ImmutableString::fromStaticCString("Debug"), jx::kLogDebug) {
    if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
    qv::async::markUIThread();
    qv::setThreadLogger(&logger_);
}

LeastProcessEnv::~LeastProcessEnv() {
    qv::setThreadLogger(nullptr);
}

} // namespace kmo_test
