#pragma once
// Small process-wide services of painting: font feature lists as 16-bit
// handles (kept with the style model, which the widget core reads), and
// UTF-8 encoding of one code point.
#include <cstdint>
#include <utility>

#include "ui/style/font_feature_table.h"

namespace qv::css {

// Writes the UTF-8 form of a code point (1 to 4 bytes) and returns its
// length; surrogates and values above U+10FFFF are written as U+FFFD.
int32_t encodeUtf8(uint32_t codePoint, uint8_t* out);

} // namespace qv::css
