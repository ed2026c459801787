#include "base/ui_config.h"
#include "render/bitmap_fragments.h"

namespace qv {

void atlasItemLimits(uint32_t& maxWidth, uint32_t& maxHeight) {
    if (const UIConfig* config = threadUIConfig()) {
        maxWidth = config->maxAtlasItemWidth;
        maxHeight = config->maxAtlasItemHeight;
    }
}

} // namespace qv
