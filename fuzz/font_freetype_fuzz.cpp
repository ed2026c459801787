// Font files of any bytes through the FreeType back end (the system one):
// faces of the file and of a collection's second face map, measure, kern,
// rasterise, outline and shape glyphs, and hand out their tables, without
// reading outside the data. The back end has a font configuration without
// fonts, so fallbacks find nothing and each run reads only its input.
#include <fontconfig/fontconfig.h>

#include <vector>

#include "fuzz/font_fuzz_input.h"
#include "ui/text/fonts/font_renderer_freetype.h"
#include "ui/text/text_draw.h"

namespace {

qv::FontRendererFreeType& backEnd() {
    static qv::FontRendererFreeType* made = [] {
        FcConfig* empty = FcConfigCreate();
        auto* r = new qv::FontRendererFreeType(empty);
        FcConfigDestroy(empty);
        return r;
    }();
    return *made;
}

void shapeAndTables(qv::FontRendererFreeType& ft, qv::Face& face) {
    qv::Font* font = ft.createFont(face, 17);
    if (!font) return;
    static const char kText[] =
        "Ostrel fi -> \xd0\x9a\xd0\xbb\xd0\xb0\xd1\x80\xd0\xbd\xd0\xb5\xd1\x82 \xe2\x80\x94 \xf0\x9f\x98\x80";
    const int32_t length = int32_t(sizeof kText - 1);
    qv::GlyphRun run;
    std::vector<int32_t> clusters(size_t(length) + 1);
    ft.shapeRange(*font, kText, length, run, clusters.data());
    std::vector<uint8_t> table;
    for (const char* tag : {"cmap", "GSUB", "GPOS", "COLR", "kern"})
        ft.fontTable(
            face, uint32_t(tag[0]) << 24 | uint32_t(tag[1]) << 16 | uint32_t(tag[2]) << 8 | uint32_t(tag[3]),
            table);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::unique_ptr<uint8_t[]> bytes = font_fuzz::serve(data, size);
    qv::FontRendererFreeType& ft = backEnd();
    if (!ft.usable()) std::abort();
    for (int32_t index = 0; index < 2; ++index) {
        qv::Face* face = ft.createFaceFromFile(jx::StringView(font_fuzz::FuzzInput::kPath), index, 0);
        if (!face) continue;
        font_fuzz::exercise(ft, *face);
        shapeAndTables(ft, *face);
        delete face;
    }
    return 0;
}
