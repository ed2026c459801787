// Dropped text/uri-lists and portal answers of any bytes: every path taken
// is absolute and holds no NUL, and a list made from the paths reads back
// as the same paths.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drop_data.h"
#include "platform/file_dialog_portal_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> paths = qv::platform::pathsFromUriList(list, "thisbox");
    for (const std::string& p : paths)
        if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos) std::abort();
    if (qv::platform::pathsFromUriList(qv::platform::uriListFromPaths(paths)) != paths) std::abort();

    // The same bytes as the URIs of a portal's answer, one per line.
    std::vector<std::string> uris;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string_view::npos) end = list.size();
        uris.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    for (int32_t kind = 0; kind <= 3; ++kind) {
        std::vector<std::string> chosen;
        const uint32_t answer = size > 0 ? data[0] % 3 : 0;
        qv::platform::dialogResultFromAnswer(kind, answer, uris, chosen);
        for (const std::string& p : chosen)
            if (!p.empty() && (p[0] != '/' || p.find('\0') != std::string::npos)) std::abort();
    }
    return 0;
}
