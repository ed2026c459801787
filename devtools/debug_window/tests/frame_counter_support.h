#pragma once
// The measured text of the frame counter at a root's font, for the tests
// that check where its box lands.
#include "devtools/debug_window/frame_counter.h"
#include "ui/core/widget.h"
#include "ui/text/text_draw.h"

namespace qv::test {

inline jx::RectT<int32_t> measuredCounterText(QVWidget& root, const FrameCounterFigures& f) {
    char text[32];
    formatFrameCounter(text, f);
    TextDrawParams params;
    params.initWithFontColorFlags(root.getFont(), 0xFFFFFFFFu, 17);
    jx::RectT<int32_t> box;
    TextDrawParams::measureRect(params, 0, 0, jx::StringView(text), box);
    return box;
}

} // namespace qv::test
