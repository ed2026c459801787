#pragma once
// Run shaping: the byte ranges of a line that need a shaper (clusters of
// several code points: combining marks, regional-indicator flags, emoji
// joined by U+200D) and the shaper itself.
//
// Ranges are shaped by the system back end (HarfBuzz over the face's own
// font data and its fallback faces); runs of up to 40 bytes and 32 glyphs
// are cached by the font's serial. Faces of other back ends do not shape:
// the shaped layout lays those ranges out plainly. The ranges of a face's
// contextual alternates come from ligatures.h.
#include <cstdint>
#include <utility>
#include <vector>

#include "base/font_face.h"
#include "base/immutable_string.h"
#include "ui/style/style_records.h"

namespace qv {

struct GlyphRun;

// OpenType feature settings a run is shaped with (tag first letter in the
// most significant byte, value); none shapes with the font's defaults.
struct ShapingFeatures {
    const css::FontFeatureRecord* list = nullptr;
    uint8_t count = 0;
};

// Decodes the code point at pos and advances pos past it; invalid UTF-8
// gives 0xFFFFFFFF (no glyph) and advances one byte.
uint32_t decodeCodePointAt(const char* text, int32_t& pos, int32_t length);

bool isCombiningMark(uint32_t cp);
// Appends (start, end) byte ranges of the clusters of more than one code point.
void findComplexClusters(jx::StringView text, std::vector<std::pair<int32_t, int32_t>>& ranges);

// Shapes bytes [start, end) of text at the pen into run (glyph x relative
// to the pen); clusterMap (may be null) receives per byte the index of its
// glyph. Answers the glyphs appended; the pen moves by the shaped advance.
// Runs shaped with features are cached apart from those without (and from
// those with other features); runs with more than kCachedFeatures features
// are not cached.
int32_t shapeRun(Font& font, jx::StringView text, int32_t start, int32_t end, int32_t renderMode, float& pen,
                 GlyphRun& run, int32_t* clusterMap, ShapingFeatures features = {});
inline constexpr int32_t kCachedFeatures = 8;
// Shaper calls that missed the cache so far (for tests).
uint32_t shapedRunMisses();

} // namespace qv
