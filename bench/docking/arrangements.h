#pragma once
// The docking benchmarks' arrangements: 40 windows of the types "T0" to
// "T39" in 10 tab groups of four, the groups in rows of a column.
#include <string>
#include <vector>

#include "base/text_id.h"
#include "docking/window_set.h"

namespace qv::bench {

inline uint16_t addNode(WindowSet& set, uint16_t parent, WindowSetNode::Kind kind, uint32_t axis = 0) {
    using Kind = WindowSetNode::Kind;
    const uint16_t h = set.allocateNode();
    set.node(h).kind = kind;
    set.node(h).axis = axis;
    set.node(h).autoDelete = kind == Kind::Layout || kind == Kind::Tabs ? 2 : 0;
    set.appendChild(parent, h);
    return h;
}

// Ten tab groups in `rows` rows, group g on its tab g % 4; windows by the
// type indexes of `order`.
inline void fillArrangement(WindowSet& set, const std::vector<int>& order, int rows) {
    using Kind = WindowSetNode::Kind;
    set.dockContainerHandle = addNode(set, set.root(), Kind::DockContainer);
    set.dockContainerMainHandle = addNode(set, set.dockContainerHandle, Kind::DockContainerMain);
    const uint16_t column = addNode(set, set.dockContainerMainHandle, Kind::Layout, 1);
    std::vector<uint16_t> lines;
    for (int r = 0; r < rows; ++r) lines.push_back(addNode(set, column, Kind::Layout, 0));
    for (int g = 0; g < 10; ++g) {
        const uint16_t tabs = addNode(set, lines[size_t(g % rows)], Kind::Tabs);
        set.node(tabs).tabIndex = g % 4;
        for (int k = 0; k < 4; ++k) {
            const uint16_t w = addNode(set, tabs, Kind::Window);
            set.node(w).id = QVID(std::string_view("T" + std::to_string(order[size_t(g * 4 + k)]))).value;
        }
    }
}

} // namespace qv::bench
