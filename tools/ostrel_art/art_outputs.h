#pragma once
// The generator's outputs and the painters behind them.
#include <string>

#include "tools/ostrel_art/canvas.h"

namespace ostrel_art {

// Draws and writes every output into the folder; false with a message when a
// font cannot be read or a file cannot be written.
bool writeAll(const std::string& outDir, const std::string& fontDir, std::string& error);

// The opaque 2652 x 804 plate, registered 1:1 with the drawing.
Canvas paintPlate();
// The 320 x 6926 sprite sheet; with bodiesOnly each sprite's body silhouette
// alone, opaque, without shading, shadows or glows.
Canvas paintSheet(bool bodiesOnly);
// The editor's picture at design size (the visible window and the strip):
// plate, the drawing's visible layer and every control at its default value.
// probes receives the probe points. False when the drawing does not parse.
bool paintPreview(const Canvas& plate, const Canvas& sheet, const std::string& drawing, Canvas& preview,
                  std::string& probes);

} // namespace ostrel_art
