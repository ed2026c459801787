#include "standalone/program_icon.h"

#include <cstring>

#include "render/image_buffer.h"
#include "ui/image/svg/svg_rasterizer.h"

namespace ostrel {

namespace {

// A dark panel with a square wave running into a ramp, in the panel's
// amber.
constexpr char kProgramIconSvg[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <rect x="2" y="2" width="60" height="60" rx="12" fill="#1d2126"/>
  <rect x="6" y="6" width="52" height="52" rx="9" fill="#2a3038"/>
  <path d="M11 40 L21 40 L21 20 L33 20 L33 40 L46 24 L53 24" fill="none" stroke="#f0a030"
        stroke-width="5" stroke-linejoin="round" stroke-linecap="round"/>
  <circle cx="32" cy="50" r="3" fill="#f0a030"/>
</svg>
)svg";

} // namespace

bool drawProgramIcon(uint32_t side, std::vector<uint32_t>& argb) {
    if (side == 0 || side > 1024) return false;
    qv::ImageBuffer buffer;
    const uint64_t fit = uint64_t(side) | uint64_t(side) << 32;
    if (qv::rasterizeSvgToBuffer(reinterpret_cast<const uint8_t*>(kProgramIconSvg),
                                 sizeof kProgramIconSvg - 1, 96, buffer, fit) != 0)
        return false;
    if (buffer.width() != int32_t(side) || buffer.height() != int32_t(side) || !buffer.pixels()) return false;
    const auto* rgba = static_cast<const uint8_t*>(buffer.pixels());
    argb.resize(size_t(side) * side);
    for (size_t i = 0; i < argb.size(); ++i) {
        const uint8_t* p = rgba + 4 * i;
        argb[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return true;
}

} // namespace ostrel
