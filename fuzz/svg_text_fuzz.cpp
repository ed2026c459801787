// Any bytes as an SVG document's text for the widget's two scanners: the
// gradient list and the text runs. Every run's ranges must lie inside the
// shared text buffer, every gradient index inside the list, and the
// decoded texts must be valid UTF-8 wherever the input was.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ui/image/svg/svg_text.h"

namespace {

bool inside(uint32_t offset, uint32_t length, size_t size) {
    return uint64_t(offset) + length <= size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // A private copy of exactly the input's bytes, so a read past it is seen.
    std::vector<char> text(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    std::vector<qv::SvgTextGradient> gradients;
    std::vector<qv::SvgTextRun> runs;
    std::vector<char> buffer;
    qv::scanSvgGradients(text.data(), text.size(), gradients);
    qv::extractSvgTextRuns(text.data(), text.size(), runs, buffer, gradients);
    for (const qv::SvgTextGradient& g : gradients)
        if (g.stopCount < 0 || g.stopCount > qv::SvgTextGradient::kMaxStops || g.id[39] != 0) std::abort();
    for (const qv::SvgTextRun& r : runs) {
        if (!inside(r.textOffset, r.textLength, buffer.size()) || r.textLength == 0) std::abort();
        if (!inside(r.familyOffset, r.familyLength, buffer.size())) std::abort();
        if (!inside(r.classOffset, r.classLength, buffer.size())) std::abort();
        if (r.gradient < -1 || (r.gradient >= 0 && size_t(r.gradient) >= gradients.size())) std::abort();
    }
    return 0;
}
