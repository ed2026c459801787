/*
 * Points the system and portable font back ends at the FreeType and stb makers, then installs
 * glyph baking and ligatures.
 */
#include "text/text_library.h"

#include "text/fonts/font_renderer_freetype.h"
#include "text/fonts/font_renderer_stb.h"
#include "text/fonts/glyph_baking.h"
#include "text/fonts/ligatures.h"

namespace qv {

void installTextLibrary() {
    fontBackendMakers().system = &makeFontRendererFreeType;
    fontBackendMakers().portable = &makeFontRendererSTB;
    installGlyphBaking();
    installLigatures();
}

} // namespace qv
