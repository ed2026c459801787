/*
 * Reads the probe file line by line into a map keyed by name, so a later line with the same name
 * replaces an earlier one.
 */
#include "instrument_ui/tests/gl/panel_probes.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ostrel_e2e {

std::map<std::string, ProbePoint> readPanelProbes(const std::string& artDir) {
    std::map<std::string, ProbePoint> out;
    std::ifstream in(artDir + "/panel-probes.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, colour;
        ProbePoint p;
        if (!(words >> name >> p.x >> p.y >> colour) || colour.size() != 7 || colour[0] != '#') continue;
        // The leading '#' is stepped over: "#0b0c0e" is read from "0b0c0e" and gives 0x0b0c0e.
        p.rgb = uint32_t(std::strtoul(colour.c_str() + 1, nullptr, 16));
        out[name] = p;
    }
    return out;
}

} // namespace ostrel_e2e
