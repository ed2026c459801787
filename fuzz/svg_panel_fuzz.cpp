// Feeds arbitrary text to the panel description scan, as a drawing from
// disk gives it. The scan must end, every control must be complete and the
// design size of an accepted text must be positive; the root tag's size
// reader and the options splitter see the same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "instrument_ui/svg_panel.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "svg panel fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<qv::SvgPanelControl> controls;
    double width = -1, height = -1;
    const bool ok = qv::SvgPanel::parseDescription(text, controls, width, height);
    if (ok && !(width > 0 && height > 0)) fail("an accepted text without a size");
    if (!ok && !controls.empty()) fail("controls from a refused text");
    for (const qv::SvgPanelControl& c : controls) {
        if (c.id.empty() || c.role.empty()) fail("a control without id or role");
        if (c.pages.size() > size) fail("pages longer than the text");
        if (!c.pages.empty() && (c.pages.front() == ' ' || c.pages.back() == ' ')) fail("untrimmed pages");
        for (std::string_view piece : qv::splitOptions(c.options))
            if (piece.empty() || piece.find('|') != std::string_view::npos) fail("a bad options piece");
    }
    double w = 0, h = 0;
    if (qv::svgDesignSize(text, w, h) && !(w > 0 && h > 0)) fail("a size that is not positive");
    const std::string_view id = qv::svgTagAttribute(text, "id");
    if (!id.empty() && (id.data() < text.data() || id.data() + id.size() > text.data() + text.size()))
        fail("an attribute outside the tag");
    return 0;
}
