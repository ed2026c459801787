// A text/uri-list of any bytes, as another program drops or pastes it: every
// path taken from it is absolute and holds no NUL, and the paths written back
// as a list read back to themselves.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drop_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> paths = qv::platform::pathsFromUriList(list, "thishost");
    for (const std::string& p : paths)
        if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos) std::abort();
    if (qv::platform::pathsFromUriList(qv::platform::uriListFromPaths(paths)) != paths) std::abort();
    std::string one;
    qv::platform::pathFromFileUri(list, one);
    return 0;
}
