// Font files of any bytes through the portable TrueType back end: faces of
// the file (and of a collection's second face) map, measure, kern,
// rasterise and outline glyphs without reading outside the data.
#include "fuzz/font_fuzz_input.h"
#include "ui/text/fonts/font_renderer_stb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::unique_ptr<uint8_t[]> bytes = font_fuzz::serve(data, size);
    qv::FontRendererSTB backEnd;
    for (int32_t index = 0; index < 2; ++index) {
        qv::Face* face = backEnd.createFaceFromFile(jx::StringView(font_fuzz::FuzzInput::kPath), index, 0);
        if (!face) continue;
        font_fuzz::exercise(backEnd, *face);
        delete face;
    }
    return 0;
}
