#pragma once
// The panel's probe points, which the art tool writes into panel-probes.txt
// beside the art it draws: per line a name, a pixel in the editor's drawing
// units and the colour the panel shows there ("#rrggbb"); lines starting
// with '#' are comments. The editor's picture tests look for these colours.
#include <cstdint>
#include <map>
#include <string>

namespace ostrel_e2e {

struct ProbePoint {
    int32_t x = 0, y = 0;
    uint32_t rgb = 0;
};

// The probes of artDir/panel-probes.txt by name; lines that are not a probe
// are left out (none when the file cannot be read).
std::map<std::string, ProbePoint> readPanelProbes(const std::string& artDir);

} // namespace ostrel_e2e
