/*
 * Paints the panel's resources in memory, encodes the pictures as PNG and writes each result to
 * the output folder. writeAll drives it all: both fonts load before the first write, so an
 * unreadable font leaves the folder untouched. The plate and the full sprite sheet stay in memory
 * after they are written, because the preview is composed from them and the drawing's text. The
 * first failure sets the error text and ends the run, and files already written stay.
 */
#include "tools/ostrel_art/art_outputs.h"

#include <cstdio>

#include "base/platform_file_system.h"
#include "tools/ostrel_art/drawing.h"
#include <zlib.h>

namespace ostrel_art {

namespace {

// Writes through a fresh temporary file renamed over the target, every step
// checked.
bool writeFile(const std::string& path, const std::string& bytes, std::string& error) {
    jx::ImmutableString why;
    if (jx::writeFileAtomically(jx::StringView(path.data(), path.size()), bytes.data(), bytes.size(), why))
        return true;
    error = "cannot write " + path;
    return false;
}

// Most significant byte first, as PNG requires whatever the host's byte order: 13 becomes 00 00 00
// 0D.
void appendU32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 255);
}

// The length counts the body alone, while the CRC covers the four type letters and the body, hence
// the joined string. An empty body works too, as IEND uses it.
void appendChunk(std::string& out, const char* type, const std::string& body) {
    appendU32(out, uint32_t(body.size()));
    const std::string typed = std::string(type, 4) + body;
    out += typed;
    appendU32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// An RGBA8 PNG (filter None on every row) compressed by the system zlib.
bool encodePng(const Canvas& c, std::string& png) {
    const std::vector<uint8_t> px = c.bytes();
    const size_t stride = size_t(c.width()) * 4;
    std::string raw;
    raw.reserve((stride + 1) * c.height());
    for (int y = 0; y < c.height(); ++y) {
        // The filter byte comes before the pixels, so a row of the 2652 pixel wide plate takes 1 +
        // 10608 bytes.
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(&px[y * stride]), stride);
    }
    // size goes in as the buffer's capacity and comes back as the compressed length, to which the
    // buffer is then cut.
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 6) != Z_OK)
        return false;
    packed.resize(size);
    std::string header;
    appendU32(header, uint32_t(c.width()));
    appendU32(header, uint32_t(c.height()));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    png = "\x89PNG\r\n\x1a\n";
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    return true;
}

bool writePng(const std::string& path, const Canvas& c, std::string& error) {
    std::string png;
    if (!encodePng(c, png)) {
        error = "cannot encode " + path;
        return false;
    }
    return writeFile(path, png, error);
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
