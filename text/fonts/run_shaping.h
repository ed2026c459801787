#pragma once
// Run shaping: the byte ranges of a line that need a shaper (clusters of
// several code points: combining marks, regional-indicator flags, emoji
// joined by U+200D) and the shaper itself.
//
// This build has no shaper yet: shapeRun answers no glyphs and
// collectLigatureRanges no ranges, so the shaped layout lays every such
// range out plainly. The system back end brings both.
#include <cstdint>
#include <utility>
#include <vector>

#include "base/immutable_string.h"
#include "text/fonts/face.h"

namespace qv {

struct GlyphRun;

// Decodes the code point at pos and advances pos past it; invalid UTF-8
// gives 0xFFFFFFFF (no glyph) and advances one byte.
uint32_t decodeCodePointAt(const char* text, int32_t& pos, int32_t length);

bool isCombiningMark(uint32_t cp);
// Appends (start, end) byte ranges of the clusters of more than one code point.
void findComplexClusters(jx::StringView text, std::vector<std::pair<int32_t, int32_t>>& ranges);

// Shapes bytes [start, end) of text at the pen into run (glyph x relative
// to the pen); clusterMap (may be null) receives per byte the index of its
// glyph. Answers the glyphs appended; the pen moves by the shaped advance.
int32_t shapeRun(Font& font, jx::StringView text, int32_t start, int32_t end, int32_t renderMode, float& pen,
                 GlyphRun& run, int32_t* clusterMap);
// The ranges where the face's contextual alternates apply.
void collectLigatureRanges(Face& face, jx::StringView text, std::vector<std::pair<int32_t, int32_t>>& ranges);

} // namespace qv
