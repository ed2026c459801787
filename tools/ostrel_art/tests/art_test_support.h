#pragma once
// Shared readers of the generator's outputs for the checks.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "instrument_ui/svg_group_attribute.h"
#include "instrument_ui/svg_panel.h"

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

// One control group of the drawing.
struct Group {
    std::string id, role, options, param, orient, travel, index;
    double x = 0, y = 0, w = 0, h = 0;
};

// The controls as the SVG panel's description scan finds them, with the
// further attributes the control factory reads through svgGroupAttribute.
inline std::vector<Group> controlGroups(const std::string& svg, double* width = nullptr,
                                        double* height = nullptr) {
    std::vector<qv::SvgPanelControl> controls;
    double w = 0, h = 0;
    std::vector<Group> out;
    if (!qv::SvgPanel::parseDescription(svg, controls, w, h)) return out;
    if (width) *width = w;
    if (height) *height = h;
    for (const qv::SvgPanelControl& c : controls) {
        Group g;
        g.id = c.id;
        g.role = c.role;
        g.options = c.options;
        g.param = c.param;
        g.x = c.x, g.y = c.y, g.w = c.w, g.h = c.h;
        g.orient = qv::svgGroupAttribute(svg, g.id, "orient");
        g.travel = qv::svgGroupAttribute(svg, g.id, "travel");
        g.index = qv::svgGroupAttribute(svg, g.id, "index");
        out.push_back(g);
    }
    return out;
}

} // namespace ostrel_art::testing
