#pragma once
// Font: a face at one size, reference counted, with its glyph cache. Draw
// lists that draw glyphs of a font hold one use of it from their first glyph
// run until they are cleared; they never free it (the font registry ages and
// deletes unused sized fonts).
#include "base/font_renderer.h"
