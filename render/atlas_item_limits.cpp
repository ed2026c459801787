// Kept apart from the drawing code: the UI context's headers bring the
// framework's own frame statistics.
#include "base/ui_context.h"
#include "render/bitmap_fragments.h"

namespace qv {

void atlasItemLimits(uint32_t& maxWidth, uint32_t& maxHeight) {
    if (UIContext* ui = currentUIContext()) {
        maxWidth = ui->config().maxAtlasItemWidth;
        maxHeight = ui->config().maxAtlasItemHeight;
    }
}

} // namespace qv
