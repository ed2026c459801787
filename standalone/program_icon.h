#pragma once
// The program's own icon, drawn from its SVG at the sizes the window layer
// asks for.
#include <cstdint>
#include <vector>

namespace ostrel {

// Draws the icon side x side into argb (rows top down, 0xAARRGGBB, straight
// alpha); false when it cannot be drawn at that side.
bool drawProgramIcon(uint32_t side, std::vector<uint32_t>& argb);

} // namespace ostrel
