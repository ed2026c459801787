#include "ui/text/fonts/glyph_baking.h"

#include <cstdlib>
#include <vector>

#include "base/run_loop.h"
#include "render/draw_context.h"
#include "render/glyph_bitmaps.h"

namespace qv {

namespace {

// One queued bake. A font made at a destroyed font's address must not take
// that font's results, so each bake carries a serial the completion matches.
struct PendingBake {
    Font* font;
    uint64_t serial;
};

// Touched on the UI thread only.
std::vector<PendingBake>& pendingBakes() {
    static std::vector<PendingBake> list;
    return list;
}
uint64_t gNextSerial = 1;
async::ThreadPool* gPool = nullptr;
GlyphBakeHost gHost;

TextureAtlas* currentAtlas() {
    DrawContext* context = DrawContext::current();
    return context ? &context->atlas() : nullptr;
}

void completeBake(Font* font, uint64_t serial, GlyphHandle handle, uint32_t codePoint,
                  AsyncGlyphResult result) {
    std::vector<PendingBake>& list = pendingBakes();
    size_t i = 0;
    while (i < list.size() && !(list[i].font == font && list[i].serial == serial)) ++i;
    if (i == list.size()) { // the font is gone
        std::free(result.pixels);
        return;
    }
    list[i] = list.back();
    list.pop_back();
    Face* face = font->face();
    const FaceGlyph* record = face ? face->glyph(handle) : nullptr;
    if (!record || record->codePoint != codePoint) { // the face record was replaced
        std::free(result.pixels);
        return;
    }
    font->growGlyphs();
    FontGlyph* glyph = font->glyph(handle);
    if (!glyph || !glyph->queued()) {
        std::free(result.pixels);
        return;
    }
    glyph->height |= FontGlyph::kRasterised;
    glyph->flags &= uint16_t(~FontGlyph::kQueued);
    if (!result.pixels) {
        glyph->flags |= FontGlyph::kEmpty;
        return;
    }
    TextureAtlas* atlas = currentAtlas();
    glyph->bearingX = result.bearingX;
    glyph->bearingY = result.bearingY;
    glyph->width = uint16_t(result.width & FontGlyph::kSizeMask);
    glyph->height = uint16_t((result.height & FontGlyph::kSizeMask) | FontGlyph::kRasterised |
                             (result.colour ? FontGlyph::kColour : 0));
    glyph->atlasGeneration = atlas ? atlas->generation() : 0;
    if (atlas)
        placeGlyphBitmap(*atlas, *glyph, result.width, result.height, result.stride, result.pixels,
                         result.format);
    std::free(result.pixels);
    requestTextRepaint();
}

} // namespace

// A program installs its own pool; without one the jobs share this one.
async::ThreadPool& textJobPool() {
    if (gPool) return *gPool;
    if (gHost.pool) return *gHost.pool();
    static async::ThreadPool own(1);
    return own;
}

void requestTextRepaint() {
    if (gHost.requestRepaint) gHost.requestRepaint();
}

void installGlyphBaking() {
    FontServices& s = fontServices();
    s.queueBake = &queueGlyphBake;
    s.dropAtlasGlyphs = &releaseFontAtlasGlyphs;
    s.fontDestroyed = &forgetPendingBakes;
}

void setGlyphBakePool(async::ThreadPool* pool) {
    gPool = pool;
}

void setGlyphBakeHost(const GlyphBakeHost& host) {
    gHost = host;
}

bool queueGlyphBake(Font& font, GlyphHandle handle, uint32_t codePoint, AsyncGlyphJob job) {
    Font* target = &font;
    const uint64_t serial = gNextSerial++;
    const bool queued =
        textJobPool().enqueue([job = std::move(job), target, serial, handle, codePoint]() mutable {
            AsyncGlyphResult result = job ? job() : AsyncGlyphResult{};
            async::postToUIThread([target, serial, handle, codePoint, result]() {
                completeBake(target, serial, handle, codePoint, result);
            });
        });
    if (queued) pendingBakes().push_back({target, serial});
    return queued;
}

void releaseFontAtlasGlyphs(Font& font) {
    TextureAtlas* atlas = currentAtlas();
    for (FontGlyph& g : font.glyphs()) {
        if (!g.hasRegion()) continue;
        if (atlas && g.atlasGeneration == atlas->generation()) atlas->releaseRegion(g.region);
        g.region = FontGlyph::kNoRegion;
        g.height &= uint16_t(~FontGlyph::kRasterised);
    }
}

void forgetPendingBakes(Font& font) {
    std::vector<PendingBake>& list = pendingBakes();
    for (size_t i = 0; i < list.size();) {
        if (list[i].font == &font) {
            list[i] = list.back();
            list.pop_back();
        } else {
            ++i;
        }
    }
}

size_t pendingBakeCount(const Font* font) {
    size_t n = 0;
    for (const PendingBake& p : pendingBakes()) n += !font || p.font == font;
    return n;
}

} // namespace qv
