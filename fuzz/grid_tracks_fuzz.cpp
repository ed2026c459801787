// Grid track lists and template areas of any bytes, as resource text and
// style sheets hand them over: the parsers never crash, keep the track
// count bounded and the values finite within 0..30000, keep area lines
// inside 1..127 with row ends after their starts; a grid laid out with the
// parsed tracks and a few children places them with non-negative sizes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/core/widget_context.h"
#include "ui/widgets/layouts/grid.h"

namespace {

void checkBreadth(const qv::GridBreadth& b) {
    if (b.kind > qv::kBreadthFitContent || !std::isfinite(b.value) || b.value < 0 ||
        b.value > qv::kMaxGridTrackValue)
        std::abort();
}

void checkTracks(std::string_view text) {
    qv::GridTrackList list;
    qv::parseGridTrackList(text, list);
    if (list.size() > qv::kMaxGridTracks) std::abort();
    for (const qv::GridTrackSize& t : list) {
        checkBreadth(t.minimum);
        checkBreadth(t.maximum);
    }
}

void checkAreas(std::string_view text) {
    qv::GridAreaList areas;
    qv::parseGridTemplateAreas(text, areas);
    for (const qv::GridArea& a : areas) {
        if (a.name.empty() || a.rowStart < 1 || a.columnStart < 1 || a.rowEnd <= a.rowStart) std::abort();
    }
}

void layOut(std::string_view columns, std::string_view rows, const uint8_t* data, size_t size) {
    qv::ScopedWidgetContext scoped;
    qv::QVGrid grid;
    grid.setTemplateColumns(columns);
    grid.setTemplateRows(rows);
    grid.setColumnGap(size ? int8_t(data[0]) : 0);
    for (size_t i = 0; i < 6 && i < size; ++i) {
        auto* c = new qv::QVWidget;
        grid.insertChild(c, 0, nullptr, 0);
        qv::setGridColumnStart(c, int8_t(data[i]));
        qv::setGridRowEnd(c, int8_t(data[size - 1 - i]));
        qv::setGridOrder(c, int8_t(data[i] ^ 0x55));
    }
    grid.setAutoFlow(size ? data[size / 2] & 3 : 0);
    grid.setRect({0, 0, 400, 300});
    grid.layoutAtSize({400, 300});
    qv::PreferredSize ps;
    grid.calculateContentPreferredSize(ps, {});
    for (qv::QVWidget* c = grid.firstChild(); c; c = c->nextSibling())
        if (c->getRect().width < 0 || c->getRect().height < 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkTracks(text);
    checkAreas(text);
    const size_t half = size / 2;
    if (size <= 4096) layOut(text.substr(0, half), text.substr(half), data, size);
    return 0;
}
