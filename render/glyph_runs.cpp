// Glyph runs: each glyph of a run becomes one quad from the texture atlas.
// Glyphs missing from the atlas are rasterised and placed on demand (or
// drawn from a nearby baked size while a background bake runs), and a full
// atlas is reorganised in mid-frame, at most three times per frame.
#include <algorithm>

#include "base/font_face.h"
#include "render/draw_context.h"
#include "render/glyph_bitmaps.h"

namespace qv {

namespace {
constexpr uint32_t kMaxAtlasAttemptsPerFrame = 3;
constexpr uint32_t kGlyphRegionKind = 2;

// A bitmap that holds width x height pixels of its format.
bool bitmapUsable(const AsyncGlyphResult& b) {
    const uint64_t bpp = b.format == kAtlasCoverage ? 1 : b.format == kAtlasRGB ? 3 : 4;
    return b.pixels && b.format <= kAtlasBGRA && b.width > 0 && b.height > 0 &&
           b.width <= FontGlyph::kSizeMask && b.height <= FontGlyph::kSizeMask &&
           uint64_t(b.stride) >= b.width * bpp;
}
} // namespace

bool placeGlyphBitmap(TextureAtlas& atlas, FontGlyph& glyph, uint32_t width, uint32_t height, uint32_t stride,
                      const uint8_t* pixels, uint32_t format) {
    if (!pixels || width == 0 || height == 0 || width > FontGlyph::kSizeMask || height > FontGlyph::kSizeMask)
        return false;
    int32_t ax = 0, ay = 0;
    const uint16_t region =
        atlas.allocateRegion(int32_t(width), int32_t(height), 1, kGlyphRegionKind, kAtlasGrowNone, ax, ay);
    if (region == 0xFFFF) return false;
    atlas.uploadRegion(region, int32_t(stride), pixels, format, false);
    glyph.region = region;
    return true;
}
bool DrawContext::makeAtlasRoom() {
    if (atlasAttempts_ >= kMaxAtlasAttemptsPerFrame) return false;
    const bool firstAttempt = atlasAttempts_ == 0;
    ++atlasAttempts_;
    uint32_t mode = kAtlasCompactAndGrow;
    if (atlas_->canGrow() && atlas_->liveCount() < TextureAtlas::kHandleCapacity)
        mode = kAtlasGrowKeepLayout;
    else if (firstAttempt)
        mode = kAtlasCompact;
    uint16_t tw = 0, th = 0;
    if (!atlas_->canMakeRoom(mode) || atlasTexture_ == kNoHandle || !getTextureSize(atlasTexture_, tw, th) ||
        tw != atlas_->width() || th != atlas_->height())
        return false;
    // Everything batched so far still refers to the old layout: upload and
    // draw it first.
    flushForAtlasChange();
    if (!atlas_->makeRoom(mode)) return false;
    if (tw != atlas_->width() || th != atlas_->height()) {
        releaseTexture(atlasTexture_);
        atlasTexture_ =
            createTexture(uint16_t(atlas_->width()), uint16_t(atlas_->height()), config_.atlasTextureFlags,
                          atlas_->fourBytes() ? kTextureRGBA8 : kTextureA8, atlas_->pageBuffer());
        if (atlasTexture_ != kNoHandle) atlas_->clearDirty();
    }
    updateHalfTexel();
    return true;
}

// Rasterises a glyph on the spot and places it in the atlas; false when it
// is not drawn this frame (empty glyphs are marked so).
bool DrawContext::rasterizeAndPlace(Font& font, GlyphHandle handle, FontGlyph& glyph, bool& gaveUp,
                                    const std::function<void()>& flushGathered) {
    const FaceGlyph* record = font.face() ? font.face()->glyph(handle) : nullptr;
    AsyncGlyphResult bitmap;
    const bool wasRasterised = glyph.rasterised();
    const bool ok = record && font.rasterizeGlyph(bitmap, glyph, *record);
    if (glyph.empty()) return false; // whitespace
    // A glyph rasterised before keeps its size and is rasterised only for its pixels.
    if (!ok || !bitmapUsable(bitmap) ||
        (wasRasterised && (bitmap.width != glyph.pixelWidth() || bitmap.height != glyph.pixelHeight()))) {
        glyph.flags |= FontGlyph::kEmpty;
        glyph.height |= FontGlyph::kRasterised;
        glyph.atlasGeneration = atlas_->generation();
        return false;
    }
    if (!wasRasterised) {
        glyph.width = uint16_t(bitmap.width);
        glyph.height =
            uint16_t(bitmap.height | FontGlyph::kRasterised | (bitmap.colour ? FontGlyph::kColour : 0));
    }
    bool placed = placeGlyphBitmap(*atlas_, glyph, bitmap.width, bitmap.height, bitmap.stride, bitmap.pixels,
                                   bitmap.format);
    if (!placed) {
        flushGathered();
        if (makeAtlasRoom())
            placed = placeGlyphBitmap(*atlas_, glyph, bitmap.width, bitmap.height, bitmap.stride,
                                      bitmap.pixels, bitmap.format);
        else
            gaveUp = true;
    }
    if (placed) glyph.atlasGeneration = atlas_->generation();
    return placed;
}

void DrawContext::drawGlyphRun(Font* font, const GlyphRecord* glyphs, uint32_t count, float X, float Y,
                               uint32_t colour) {
    if (!font || !glyphs || count == 0) return;
    ViewportFrame& f = *vframe_;
    reserveQuads(count);
    uint32_t current = colour;
    bool gaveUp = false;
    const uint32_t unit = font->sizeQuarters();
    // (A std::function of it is made only for a glyph placed on the spot:
    // its captures do not fit the function's own room.)
    const auto flushGathered = [&] {
        flushQuads(f.quadCount, current, 0xFFFF);
        f.quadCount = 0;
    };
    const auto isCurrent = [&](const FontGlyph& e) {
        return e.hasRegion() && e.atlasGeneration == atlas_->generation() && atlas_->isLive(e.region) &&
               !atlas_->isRegionLost(e.region);
    };
    font->growGlyphs();
    for (uint32_t i = 0; i < count; ++i) {
        const GlyphRecord& g = glyphs[i];
        if (g.glyph == kNoGlyph) continue;
        FontGlyph* entry = font->glyph(g.glyph);
        if (!entry || entry->empty()) continue;
        const FontGlyph* drawn = nullptr;
        float scale = 1;
        if (isCurrent(*entry)) {
            drawn = entry;
        } else if (entry->hasRegion() && atlas_->hasOldPage() &&
                   atlas_->restoreFromOldPage(entry->region, entry->atlasGeneration)) {
            drawn = entry;
        } else if (!gaveUp && font->bakeGlyphAsync(g.glyph, atlas_->generation())) {
            // A bake is on its way: a nearby size of the same face stands in.
            Font* other = font->face()
                              ? font->face()->nearestBakedFont(g.glyph, font->size(), atlas_->generation())
                              : nullptr;
            const FontGlyph* e = other ? other->glyph(g.glyph) : nullptr;
            if (e && other->sizeQuarters() && isCurrent(*e)) {
                drawn = e;
                scale = float(unit) / float(other->sizeQuarters());
            }
        } else if (!gaveUp &&
                   rasterizeAndPlace(*font, g.glyph, *entry, gaveUp, std::function<void()>(flushGathered))) {
            drawn = entry;
        }
        if (!drawn) continue;
        const uint32_t glyphColour = drawn->colour() ? 0xFFFFFFFFu : colour;
        if (glyphColour != current) {
            flushGathered();
            current = glyphColour;
        }
        const AtlasRegion& r = atlas_->record(drawn->region);
        reserveQuads(1);
        ImageQuad& q = f.quads[f.quadCount++];
        q.x0 = X + g.pen + scale * float(drawn->bearingX);
        q.y0 = Y + scale * float(drawn->bearingY);
        q.x1 = q.x0 + scale * float(r.width);
        q.y1 = q.y0 + scale * float(r.height);
        q.s0 = float(r.x) * atlas_->inverseWidth();
        q.t0 = float(r.y) * atlas_->inverseHeight();
        q.s1 = float(r.x + r.width) * atlas_->inverseWidth();
        q.t1 = float(r.y + r.height) * atlas_->inverseHeight();
    }
    flushGathered();
}

} // namespace qv
