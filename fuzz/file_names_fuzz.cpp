// File names of any bytes, as listings and pasted paths give them: the
// natural order is reflexive, antisymmetric and agrees with itself on
// prefixes, and an extension lies inside its name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/filebrowser/file_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t cut = all.find('\n');
    const std::string_view a = all.substr(0, cut);
    const std::string_view b = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
    if (qv::naturalCompare(a, a) != 0 || qv::naturalCompare(b, b) != 0) std::abort();
    const int32_t ab = qv::naturalCompare(a, b), ba = qv::naturalCompare(b, a);
    if (ab != -ba || ab < -1 || ab > 1) std::abort();
    // A name is never after itself with more bytes appended.
    if (!b.empty() && a.size() + b.size() < 4096) {
        std::string longer(a);
        longer += b;
        if (qv::naturalCompare(a, longer) > 0) std::abort();
    }
    for (std::string_view name : {a, b}) {
        const jx::StringView ext = qv::nameExtension(name);
        if (!ext.empty() &&
            (ext.data() < name.data() || ext.data() + ext.size() != name.data() + name.size() ||
             ext[0] != '.' || ext.data() == name.data()))
            std::abort();
    }
    return 0;
}
