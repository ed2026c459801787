// Glyph runs: each glyph of a run becomes one quad from the texture atlas.
// Glyphs missing from the atlas are rasterised and placed on demand (or
// drawn from a nearby baked size while a background bake runs), and a full
// atlas is reorganised in mid-frame, at most three times per frame.
#include <algorithm>

#include "base/font_renderer.h"
#include "render/draw_context.h"

namespace qv {

namespace {
constexpr uint32_t kMaxAtlasAttemptsPerFrame = 3;

// A bitmap that holds the entry's width x height pixels in its format.
bool bitmapFits(const GlyphBitmap& b, const GlyphCacheEntry& e) {
    const size_t bpp = b.format == kAtlasCoverage ? 1 : b.format == kAtlasRGB ? 3 : 4;
    if (b.format > kAtlasBGRA || e.width() == 0 || e.height() == 0 || b.rowStride < 0 ||
        size_t(b.rowStride) < e.width() * bpp)
        return false;
    return b.pixels.size() >= size_t(b.rowStride) * (e.height() - 1u) + e.width() * bpp;
}
} // namespace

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

void DrawContext::drawGlyphRun(Font* font, const GlyphRecord* glyphs, uint32_t count, float X, float Y,
                               uint32_t colour) {
    if (!font || !glyphs || count == 0) return;
    ViewportFrame& f = *vframe_;
    reserveQuads(count);
    uint32_t current = colour;
    bool gaveUp = false;
    const uint32_t unit = font->sizeUnit();
    auto flushGathered = [&] {
        flushQuads(f.quadCount, current, 0xFFFF);
        f.quadCount = 0;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const GlyphRecord& g = glyphs[i];
        if (g.glyph == 0xFFFF) continue;
        GlyphCacheEntry* entry = font->glyphEntry(g.glyph);
        if (!entry || (entry->state & GlyphCacheEntry::kNoBitmap)) continue;
        const GlyphCacheEntry* drawn = nullptr;
        float scale = 1;
        const auto isCurrent = [&](const GlyphCacheEntry& e) {
            return e.hasRegion() && e.stamp == atlas_->generation() && atlas_->isLive(e.region) &&
                   !atlas_->isRegionLost(e.region);
        };
        if (isCurrent(*entry)) {
            drawn = entry;
        } else if (entry->hasRegion() && atlas_->hasOldPage() &&
                   atlas_->restoreFromOldPage(entry->region, entry->stamp)) {
            drawn = entry;
        } else if (!gaveUp && font->bakeGlyphAsync(g.glyph, atlas_->generation())) {
            // A bake is on its way: a nearby size of the same face stands in.
            Font* other = font->face()
                              ? font->face()->nearestBakedFont(g.glyph, unit * 0.25, atlas_->generation())
                              : nullptr;
            const GlyphCacheEntry* e = other ? other->glyphEntry(g.glyph) : nullptr;
            if (e && other->sizeUnit() && isCurrent(*e)) {
                drawn = e;
                scale = float(unit) / float(other->sizeUnit());
            }
        } else if (!gaveUp) {
            GlyphBitmap bitmap;
            bool held = false;
            if (!entry->rasterised()) {
                held = font->rasterizeGlyph(g.glyph, *entry, bitmap);
                if (!held || !bitmapFits(bitmap, *entry)) {
                    entry->state |= GlyphCacheEntry::kNoBitmap;
                    entry->stamp = atlas_->generation();
                    continue;
                }
            }
            int32_t ax = 0, ay = 0;
            uint16_t region =
                atlas_->allocateRegion(entry->width(), entry->height(), 1, 2, kAtlasGrowNone, ax, ay);
            if (region == 0xFFFF) {
                flushGathered();
                if (makeAtlasRoom())
                    region =
                        atlas_->allocateRegion(entry->width(), entry->height(), 1, 2, kAtlasGrowNone, ax, ay);
                else
                    gaveUp = true;
            }
            if (region == 0xFFFF) continue;
            // The bitmap is no longer held: rasterise it again for the upload.
            if (!held && (!font->rasterizeGlyph(g.glyph, *entry, bitmap) || !bitmapFits(bitmap, *entry) ||
                          entry->width() != atlas_->record(region).width ||
                          entry->height() != atlas_->record(region).height)) {
                entry->state |= GlyphCacheEntry::kNoBitmap;
                atlas_->releaseRegion(region);
                continue;
            }
            atlas_->uploadRegion(region, bitmap.rowStride, bitmap.pixels.data(), bitmap.format, false);
            entry->region = region;
            entry->stamp = atlas_->generation();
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
        q.x0 = X + g.pen + scale * float(drawn->offsetX);
        q.y0 = Y + scale * float(drawn->offsetY);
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
