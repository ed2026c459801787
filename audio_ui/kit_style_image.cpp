#include "audio_ui/kit_style_image.h"

#include <algorithm>

namespace qv {

bool kitStyleImage(const QVWidget&, KitStyleImage& out) {
    out = {};
    return false;
}

int32_t scaleDesignLength(DpiScale dpi, int32_t v) {
    if (v <= kUnsetLength || v == 0 || dpi.from == 0) return v;
    const int64_t scaled = (int64_t(dpi.to) * v + dpi.from / 2) / dpi.from;
    return int32_t(std::clamp<int64_t>(scaled, -32767, 32767));
}

} // namespace qv
