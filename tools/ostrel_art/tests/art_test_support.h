#pragma once
// Shared readers of the generator's outputs for the checks.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "instrument_ui/svg_group_attribute.h"

namespace ostrel_art::testing {

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string drawingText() {
    return readText(std::string(KMO_ART_DIR) + "/ostrel-render.svg");
}

// One control group as the drawing writes it.
struct Group {
    std::string id, role, options, param, orient, travel, index;
    double x = 0, y = 0, w = 0, h = 0;
};

// Every "<g id=..." tag that carries a data-role, in document order, read
// through svgGroupAttribute.
inline std::vector<Group> controlGroups(const std::string& svg) {
    std::vector<Group> out;
    const std::string open = "<g id=\"";
    for (size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        const size_t end = svg.find('"', at + open.size());
        Group g;
        g.id = svg.substr(at + open.size(), end - at - open.size());
        auto attr = [&](const char* name) { return qv::svgGroupAttribute(svg, g.id, name); };
        g.role = attr("role");
        if (g.role.empty()) continue;
        g.options = attr("options");
        g.param = attr("param");
        g.orient = attr("orient");
        g.travel = attr("travel");
        g.index = attr("index");
        g.x = std::stod(attr("x"));
        g.y = std::stod(attr("y"));
        g.w = std::stod(attr("w"));
        g.h = std::stod(attr("h"));
        out.push_back(g);
    }
    return out;
}

} // namespace ostrel_art::testing
