#include "tools/ostrel_art/art_outputs.h"

#include <cstdio>

#include "image/png_encode.h"
#include "tools/ostrel_art/drawing.h"

namespace ostrel_art {

namespace {

// Writes through a temporary file renamed over the target, every step checked.
bool writeFile(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok) ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        error = "cannot write " + path;
    }
    return ok;
}

bool writePng(const std::string& path, const Canvas& c, std::string& error) {
    const std::string temp = path + ".tmp";
    const std::vector<uint8_t> px = c.bytes();
    if (!qv::writePngFile(temp.c_str(), px.data(), c.width(), c.height(), qv::kPngFastMode) ||
        std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

bool writeAll(const std::string& outDir, const std::string& fontDir, std::string& error) {
    DrawingFonts fonts;
    for (auto [font, name] : {std::pair{&fonts.bold, "DejaVuSans-Bold.ttf"},
                              std::pair{&fonts.condensed, "DejaVuSansCondensed-Bold.ttf"}}) {
        if (!font->load(fontDir + "/" + name)) {
            error = "cannot read the font " + fontDir + "/" + name;
            return false;
        }
    }
    const std::string drawing = buildDrawing(fonts);
    if (!writeFile(outDir + "/ostrel-render.svg", drawing, error)) return false;
    const Canvas plate = paintPlate();
    if (!writePng(outDir + "/plate.png", plate, error)) return false;
    const Canvas sheet = paintSheet(false);
    if (!writePng(outDir + "/controls.png", sheet, error)) return false;
    if (!writePng(outDir + "/controls-bodies.png", paintSheet(true), error)) return false;
    Canvas preview(1, 1);
    std::string probes;
    if (!paintPreview(plate, sheet, drawing, preview, probes)) {
        error = "the drawing does not parse";
        return false;
    }
    return writePng(outDir + "/panel-preview.png", preview, error) &&
           writeFile(outDir + "/panel-probes.txt", probes, error);
}

} // namespace ostrel_art
