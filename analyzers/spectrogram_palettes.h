#pragma once
// The spectrogram's 24 colour palettes: gradients of evenly spaced opaque
// stops, their names and their 256-entry colour tables (red, green, blue,
// alpha bytes; entry j is the gradient's colour at j / 255). The tables
// are built together on first use (UI thread) and kept for the process.
#include <cstdint>

#include "ui/editors/gradient_stops.h"

namespace qv {

int32_t spectrogramPaletteCount();
// Index 0 for an index outside 0 .. count - 1.
const Gradient& spectrogramPalette(int32_t index);
// An empty text for an index outside 0 .. count - 1.
const char* spectrogramPaletteName(int32_t index);
// 1024 bytes; index 0 for an index outside 0 .. count - 1.
const uint8_t* spectrogramPaletteLut(int32_t index);

} // namespace qv
