#pragma once
// What the spectrogram's GL tests share: the palette colour a level should
// show through the texture's linear filtering, and rows of levels written
// into a view's image the way its worker writes them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "analyzers/spectrogram_palettes.h"
#include "analyzers/spectrogram_view.h"
#include "analyzers/tests/gl/tone_player.h"
#include "audio/audio_tap.h"
#include "render/gl/tests/gl_drawing_layer.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/core/widget_context.h"

namespace qv::test {

inline Rgba spectrogramPaletteAt(int32_t palette, double norm) {
    const uint8_t* lut = spectrogramPaletteLut(palette);
    const double u = std::clamp(norm, 0.0, 1.0) * 256.0 - 0.5;
    const int32_t i0 = std::clamp(int32_t(std::floor(u)), 0, 255), i1 = std::min(i0 + 1, 255);
    const double t = std::clamp(u - std::floor(u), 0.0, 1.0) * (u < 0 ? 0 : 1);
    int c[4];
    for (int k = 0; k < 4; ++k) c[k] = int(std::lround(lut[i0 * 4 + k] * (1 - t) + lut[i1 * 4 + k] * t));
    return {c[0], c[1], c[2], c[3]};
}

// Writes `rows` rows; level(row, column) gives the two channels in dB.
template <class F> void writeSpectrogramRows(QVSpectrogram& view, int32_t rows, F level) {
    SpectrogramImage& image = view.processor.image();
    const int64_t first = image.rowsWritten.load();
    for (int64_t r = first; r < first + rows; ++r) {
        uint8_t* row = view.pixels.data() + size_t(r % view.imageHeight) * size_t(view.imageWidth) * 4;
        for (int32_t i = 0; i < view.imageWidth; ++i) {
            const auto [left, right] = level(r - first, i);
            const uint16_t a = SpectrogramProcessor::encodeLevel(left);
            const uint16_t b = SpectrogramProcessor::encodeLevel(right);
            row[i * 4 + 0] = uint8_t(a >> 8);
            row[i * 4 + 1] = uint8_t(a);
            row[i * 4 + 2] = uint8_t(b >> 8);
            row[i * 4 + 3] = uint8_t(b);
        }
    }
    image.rowsWritten.store(first + rows);
}

// A view in a widget tree on the GL renderer with a tap and a tone player;
// the test's SetUp installs the layer and makes the view.
template <class View> class ViewTreeOnGL : public GLTest {
protected:
    void TearDown() override {
        player.stop();
        if (view) {
            top.removeChild(view, 0);
            delete view;
        }
        layer.uninstall();
        GLTest::TearDown();
    }

    GLDrawingLayer layer;
    ScopedWidgetContext scoped;
    QVWidget top;
    View* view = nullptr;
    qva::AudioTap tap;
    TonePlayer player;
};

} // namespace qv::test
