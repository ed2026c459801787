/*
 * Turns a constant table of stop colours into gradients and into byte tables sampled from those
 * gradients. The first request for a gradient or a table builds the whole set inside palettes(),
 * and later requests return references into that same set. Names come straight from the constant
 * table and do not trigger the build.
 */
#include "analyzers/spectrogram_palettes.h"

#include <array>

namespace qv {

namespace {

// Must match the number of rows in kSources: with fewer rows the rest would be filled with null
// names and no stops.
constexpr int32_t kPaletteCount = 24;
constexpr int32_t kLutEntries = 256;

// One palette as written in the table: the first count entries of rgb are its stops, at most 8,
// and the remaining ones are zero and not read.
struct PaletteSource {
    const char* name;
    uint32_t count;
    uint32_t rgb[8];
};

// Stop colours as 0xRRGGBB, placed at j / (count - 1).
constexpr PaletteSource kSources[kPaletteCount] = {
    {"Viridis", 8, {0x440154, 0x46337e, 0x365c8d, 0x27808e, 0x1fa187, 0x4ac26d, 0x9fda3a, 0xfde725}},
    {"Magma", 8, {0x000004, 0x1b1043, 0x50127b, 0x822581, 0xb6377a, 0xe65163, 0xfb8961, 0xfcfdbf}},
    {"Inferno", 8, {0x000004, 0x1f0c48, 0x550f6d, 0x88226a, 0xba3655, 0xe35933, 0xf98c0a, 0xfcffa4}},
    {"Plasma", 8, {0x0d0887, 0x5402a3, 0x8b0aa5, 0xb93289, 0xdb5c68, 0xf48849, 0xfebc2b, 0xf0f921}},
    {"Cividis", 8, {0x00204c, 0x002a66, 0x2d3c62, 0x57515f, 0x7c675d, 0xa57f54, 0xd09943, 0xffea46}},
    {"Turbo", 8, {0x30123b, 0x3e5aca, 0x2a9aea, 0x26d2a2, 0x7bed59, 0xd7d928, 0xfb8a1e, 0x7a0403}},
    {"Parula", 8, {0x352a87, 0x1060ca, 0x088cc4, 0x1ea4a6, 0x6cb179, 0xc9b44b, 0xfbc028, 0xf9fb0e}},
    {"Jet", 8, {0x000083, 0x0020ff, 0x00a0ff, 0x32ffaa, 0xaaff32, 0xffc800, 0xff4600, 0x800000}},
    {"Hot", 8, {0x0a0000, 0x780000, 0xe60000, 0xff4b00, 0xffb400, 0xffff37, 0xffffb4, 0xffffff}},
    {"Gist Heat", 6, {0x000000, 0x550000, 0xaa0000, 0xff2800, 0xffaa00, 0xffffff}},
    {"Cool", 2, {0x00ffff, 0xff00ff}},
    {"Coolwarm", 5, {0x3b4cc0, 0x90b2fe, 0xdddddd, 0xf69e80, 0xb40426}},
    {"Spectral", 8, {0x9e0142, 0xe96349, 0xfdae61, 0xfeee9d, 0xc8e99f, 0x66c2a5, 0x3288bd, 0x5e4fa2}},
    {"RdYlBu", 8, {0xa50026, 0xd74b34, 0xf88e52, 0xfed48c, 0xe6f1f3, 0x97c9e0, 0x5087be, 0x313695}},
    {"Rainbow", 8, {0x8000ff, 0x004bff, 0x00c2ec, 0x33ff99, 0x99ff33, 0xffcd00, 0xff6200, 0xff0000}},
    {"HSV", 7, {0xff0000, 0xffff00, 0x00ff00, 0x00ffff, 0x0000ff, 0xff00ff, 0xff0000}},
    {"Cubehelix", 8, {0x000000, 0x1c1037, 0x163747, 0x2a5d39, 0x657237, 0xb5796e, 0xd795c4, 0xffffff}},
    {"Bone", 8, {0x000001, 0x1c1c27, 0x38384e, 0x545a6b, 0x6b7979, 0x879595, 0xb3bfbf, 0xffffff}},
    {"Copper", 4, {0x000000, 0x805033, 0xde8c5a, 0xffc77f}},
    {"Grayscale", 2, {0x000000, 0xffffff}},
    {"Spring", 2, {0xff00ff, 0xffff00}},
    {"Summer", 2, {0x008066, 0xffff66}},
    {"Autumn", 2, {0xff0000, 0xffff00}},
    {"Winter", 2, {0x0000ff, 0x00ff80}},
};

struct Palettes {
    std::array<Gradient, kPaletteCount> gradients;
    std::array<std::array<uint8_t, kLutEntries * 4>, kPaletteCount> luts;
};

// Spreads the stops evenly over 0 .. 1: the five of Coolwarm land at 0, 0.25, 0.5, 0.75 and 1.
Gradient buildGradient(const PaletteSource& source) {
    Gradient g;
    for (uint32_t j = 0; j < source.count; ++j) {
        const uint32_t rgb = source.rgb[j];
        // The casts keep the low byte of each shift: 0x3b4cc0 gives red 0x3b, green 0x4c and blue
        // 0xc0.
        const jx::Color c(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255);
        // A single stop would divide 0 by 0, so it is put at 0.
        const float position = source.count > 1 ? float(j) / float(source.count - 1) : 0.0f;
        g.stops.insertStop(position, c, 0.5f);
    }
    return g;
}

const Palettes& palettes() {
    // A function-local static is initialised once, even if two threads arrive together, and is not
    // changed afterwards. References and pointers into it therefore stay valid for the callers.
    static const Palettes built = [] {
        Palettes p;
        for (int32_t i = 0; i < kPaletteCount; ++i) {
            p.gradients[size_t(i)] = buildGradient(kSources[i]);
            for (int32_t j = 0; j < kLutEntries; ++j) {
                // Dividing by 255 rather than 256 makes entry 0 the first stop's position and
                // entry 255 the last one's.
                const jx::Color c = p.gradients[size_t(i)].stops.colorAt(float(j) / float(kLutEntries - 1));
                uint8_t* out = &p.luts[size_t(i)][size_t(j) * 4];
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
                out[3] = c.a;
            }
        }
        return p;
    }();
    return built;
}

// Keeps the array accesses in range: -1 and 24 both give 0, the Viridis palette.
int32_t validIndex(int32_t index) {
    return index >= 0 && index < kPaletteCount ? index : 0;
}

} // namespace

int32_t spectrogramPaletteCount() {
    return kPaletteCount;
}

const Gradient& spectrogramPalette(int32_t index) {
    return palettes().gradients[size_t(validIndex(index))];
}

const char* spectrogramPaletteName(int32_t index) {
    return index >= 0 && index < kPaletteCount ? kSources[index].name : "";
}

const uint8_t* spectrogramPaletteLut(int32_t index) {
    // Entry j starts at byte 4 * j of the returned table; the caller must not free it.
    return palettes().luts[size_t(validIndex(index))].data();
}

} // namespace qv
