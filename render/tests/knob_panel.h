#pragma once
// The instrument panel of the benchmarks and tests: a 1200 x 500 background
// with 48 knobs in a 12 x 4 grid, each a gradient plate with its track and
// value arcs and a rotated cap image. The caller draws its own extras for
// each knob (labels, say) in the knob's coordinates, after the cap.
#include "render/draw_list.h"

namespace qv::bench {

template <class PerKnob> void recordKnobPanel(DrawList& list, ImageRef cap, bool ticks, PerKnob&& perKnob) {
    list.fillRect(0, 0, 1200, 500, 0xFF202020);
    for (int w = 0; w < 48; ++w) {
        const float x = float(w % 12) * 100.0f, y = float(w / 12) * 110.0f;
        list.save();
        list.translate(x, y);
        list.beginPath();
        list.roundedRect(4, 4, 92, 100, 6);
        const PaintHandle plate = list.linearGradient(0, 4, 0, 104, 0xFF404040, 0xFF303030);
        list.fillPaint(plate, 0x4);
        list.beginPath();
        list.arc(50, 50, 30, 2.4f, 7.0f, 1);
        list.strokeColor(0xFF808080, 3, 0x10 | (1 << 2));
        list.beginPath();
        list.arc(50, 50, 30, 2.4f, 2.4f + float(w) * 0.1f, 1);
        list.strokeColor(0xFF30A0FF, 3, 0x10 | (1 << 2));
        if (ticks)
            for (int t = 0; t < 11; ++t) list.fillRect(8 + float(t) * 8, 92, 2, 6, 0xFFA0A0A0);
        list.save();
        list.translate(50, 50);
        list.rotate(float(w) * 0.1f);
        list.drawImage(cap, -16, -16, 32, 32, 0xFFFFFFFF, 0);
        list.restore();
        perKnob(w);
        list.restore();
    }
}

} // namespace qv::bench
