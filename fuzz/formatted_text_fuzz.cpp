// Formatted text of any bytes through the four inline-markup parsers: none
// may crash, and the runs must cover the display text from 0 to its end
// without gaps, each one non-empty, the display never longer than the input.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ui/text/formatted_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const jx::StringView text(reinterpret_cast<const char*>(data), size);
    jx::StringBuilder display;
    std::vector<qv::FormattedRun> runs;
    for (uint32_t format = qv::kTextFormatMinecraft; format <= qv::kTextFormatAnsi; ++format) {
        qv::parseFormattedText(format, text, display, runs);
        if (display.length() > size) std::abort();
        int32_t at = 0;
        for (const qv::FormattedRun& r : runs) {
            if (r.start != at || r.end <= r.start) std::abort();
            at = r.end;
        }
        if (size_t(at) != display.length()) std::abort();
    }
    return 0;
}
