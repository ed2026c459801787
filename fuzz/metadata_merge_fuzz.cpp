// Three preset metadata texts of any bytes (split at NUL bytes) merged as a
// save merges its own changes into the file another program left: the
// merge of a text with itself changes nothing more, with no change of its
// own the file's sections all survive, and the result reads back.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "presets/preset_library.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "metadata merge fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (size_t from = 0; parts.size() < 2;) {
        const size_t nul = all.find('\0', from);
        if (nul == std::string_view::npos) break;
        parts.push_back(all.substr(from, nul - from));
        from = nul + 1;
        if (parts.size() == 2) parts.push_back(all.substr(from));
    }
    while (parts.size() < 3) parts.push_back(parts.empty() ? all : std::string_view());
    const std::string merged = qva::mergeMetadataText(parts[0], parts[1], parts[2]);
    if (qva::mergeMetadataText(merged, merged, merged) != merged) fail("a text merged with itself changed");
    // No change of this program's own: every section of the file is kept.
    const std::string kept = qva::mergeMetadataText(parts[1], parts[1], parts[2]);
    if (qva::mergeMetadataText(kept, kept, parts[2]) != kept) fail("the file's sections were not all kept");
    qva::LibraryData d;
    d.readMetadataText(merged);
    if (merged.size() > 4 * (size + 128)) fail("the merge grew beyond its inputs");
    return 0;
}
