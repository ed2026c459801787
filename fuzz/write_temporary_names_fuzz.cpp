// Names of folder entries, as a start's sweep of the preset folders meets
// them: a name taken for a write's temporary file names a target inside
// it and a process id in range, and its target made into a temporary
// name again is read back as the same target.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/platform_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    std::string_view target;
    long pid = 0;
    if (!jx::parseWriteTemporaryName(name, target, pid)) return 0;
    if (target.empty() || target.data() != name.data() || target.size() + 7 > name.size()) std::abort();
    if (pid <= 0 || pid > 999999999) std::abort();
    const std::string again = std::string(target) + ".tmp" + std::to_string(pid) + "-0";
    std::string_view back;
    long backPid = 0;
    if (!jx::parseWriteTemporaryName(again, back, backPid) || back != target || backPid != pid) std::abort();
    return 0;
}
