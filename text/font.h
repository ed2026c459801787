#pragma once
// Font: a face at one size, reference counted. Draw lists that draw glyphs
// of a font hold one use of it from their first glyph run until they are
// cleared; they never free it (the font caches collect unused fonts).
#include <cstdint>

#include "base/ref_count_object.h"

namespace qv {

class Font : public jx::RefCountObjectT<Font> {
public:
    Font() = default;
};

} // namespace qv
