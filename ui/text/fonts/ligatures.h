#pragma once
// Contextual alternates of a face: the background compile of its GSUB
// table's 'calt' lookups (once per face, on the text library's job pool)
// and the range matcher that, for a string, applies the compiled lookups
// to the string's glyphs in its own buffer and reports the byte ranges
// whose glyphs a rule involved, so the layout shapes exactly those.
#include <cstdint>
#include <utility>
#include <vector>

#include "base/font_face.h"
#include "base/immutable_string.h"
#include "ui/text/gsub/ligature_tables.h"

namespace qv {

// Installs the face services of the compile (Face::requestLigatures and
// the face's destruction).
void installLigatures();

// The compile of a face's alternates, started when its state is 0 (UI
// thread): state 255 without a GSUB table or when the pool refuses.
void requestFaceLigatures(Face& face);
// A face is destroyed: it leaves the pending list and its tables are freed.
void forgetFaceLigatures(Face& face);
// Faces whose compile is in flight.
size_t pendingLigatureCount();

// The glyph id of a code point.
using GlyphOfCodePoint = uint16_t (*)(void* context, uint32_t codePoint);

// The matcher: the byte ranges of text that the tables' rules involve,
// sorted by start, disjoint and inside [0, text length].
void findLigatureRanges(LigatureTables& tables, jx::StringView text, GlyphOfCodePoint glyphOf, void* context,
                        LigatureRanges& ranges);

// The ranges where the face's contextual alternates apply (none until its
// compile is ready).
void collectLigatureRanges(Face& face, jx::StringView text, std::vector<std::pair<int32_t, int32_t>>& ranges);

} // namespace qv
