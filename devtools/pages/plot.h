#pragma once
// Plot: a line graph of a ring of samples, oldest to newest from left to
// right, scaled between a minimum and a maximum (values beyond them stick
// to the edges). The render statistics window shows its frame times in it.
#include <cstdint>

#include "ui/core/widget.h"

namespace qv {

class Plot : public QVWidget {
    QVOBJECT(Plot, QVWidget)
public:
    void onPaint(DrawList& painter, PaintProps& props) override;

    // 0xAABBGGRR.
    uint32_t colour = 0xFF0000FFu;
    // Not owned; sample i is samples[(start + i) mod count].
    const float* samples = nullptr;
    int32_t count = 0;
    float minimum = -1, maximum = 1;
    int32_t start = 0;
};

} // namespace qv
