// Blended background composites and the slots that keep them in the atlas.
#include "ui/css/css_bitmap_cache.h"

#include <vector>

#include "render/bitmap_fragments.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "ui/css/css_blend.h"

namespace qv {

namespace {

// Composites go in the atlas when they fit its item limits, else in a texture of their own.
constexpr uint32_t kKeySeed = 94769770u, kPlaceAtlasOrOwn = 0;

uint32_t layerKey(const css::ComputedStyle& s, uint32_t i) {
    return s.backgroundLayers[i].imageKey;
}

// Hashes the style fields that the composite depends on. Of the two sizes only the signs go in,
// since compositeLayers asks no more than whether they are negative: widths 10 and 20 share one
// composite.
uint32_t compositeKey(const css::ComputedStyle& s) {
    uint32_t v = s.backgroundColor + kKeySeed;
    v = css::mixCacheKey(v, s.backgroundImage);
    v = css::mixCacheKey(v, s.backgroundBlendModes);
    v = css::mixCacheKey(v, s.backgroundRepeat);
    v = css::mixCacheKey(v, s.backgroundSizeMode);
    const uint32_t bits = uint32_t(s.backgroundSizeY < 0) * 2 + uint32_t(s.backgroundSizeX < 0);
    const uint32_t t = v ^ 0x811c9dc5u;
    v ^= ((bits | t << 6) + (t >> 2) + 0x9e3779b9u) ^ 0x811c9dc5u;
    for (uint32_t i = 0; i < s.backgroundLayerCount; ++i) {
        const uint32_t tl = v;
        v ^= layerKey(s, i) + 0x9e3779b9u + (tl << 6) + (tl >> 2);
    }
    return v;
}

// A layer's blend mode: bits 4(i + 1) of the mode word; layers from 7 on are normal.
uint32_t layerMode(uint32_t word, uint32_t i) {
    // Layer 0 reads bits 4 to 7 and layer 6 bits 28 to 31; layer 7 would need a shift by 32, which
    // is undefined for a 32-bit word.
    return i < 7 ? (word >> (4 * (i + 1))) & 0xF : 0;
}

// Reads the layers' pixels (extra layers last to first, then the image) and
// composites them; false when a layer cannot be read.
bool compositeBlendedLayers(const css::ComputedStyle& s, ImageFragmentTable& images,
                            std::vector<uint32_t>& out, int32_t& w, int32_t& h) {
    const uint32_t n = s.backgroundLayerCount + 1u;
    std::vector<std::vector<uint32_t>> pixels(n);
    std::vector<css::BlendLayer> layers(n);
    for (uint32_t j = 0; j < n; ++j) {
        const bool main = j + 1 == n;
        // With two extra layers, j = 0, 1, 2 takes layer 1, layer 0, then the image. For the image
        // this index wraps below zero, which has no effect because both conditionals then skip it.
        const uint32_t index = s.backgroundLayerCount - 1 - j;
        const uint32_t key = main ? s.backgroundImage : layerKey(s, index);
        uint64_t size = 0;
        if (!images.readPixels(key, pixels[j], size)) return false;
        layers[j] = {pixels[j].data(), imageWidth(size), imageHeight(size),
                     main ? (s.backgroundBlendModes & 0xF) : layerMode(s.backgroundBlendModes, index)};
        // The row code indexes pixels by width and height with no check of its own, so a buffer
        // shorter than that is refused here.
        if (size_t(layers[j].width) * size_t(std::max(layers[j].height, 0)) > pixels[j].size()) return false;
    }
    return css::compositeLayers(s, layers.data(), n, out, w, h);
}

} // namespace

uint32_t CSSBitmapCache::currentEpoch() const {
    const DrawContext* dc = DrawContext::current();
    // Adding 1 keeps frame 0 apart from the epoch 0 of a reset slot.
    return dc ? dc->frameCounter() + 1 : epoch;
}

// Once the table is full, a new failure replaces the entry at the key's low four bits (key 0x23
// takes entry 3). The composite whose entry is lost is simply attempted again when next asked for.
void CSSBitmapCache::markFailed(uint32_t key, const void* owner) {
    for (uint32_t i = 0; i < failedCount; ++i)
        if (failed[i].key == key && failed[i].owner == owner) return;
    if (failedCount < kSlots)
        failed[failedCount++] = {key, owner};
    else
        failed[key & 15] = {key, owner};
}

// Owners are only compared here, not dereferenced. getBlendedBackground passes over an emptied
// slot until its use count is back at zero.
void CSSBitmapCache::forgetOwnerEntries(const void* owner) {
    for (Slot& s : slots)
        if (s.owner == owner) s = Slot{};
    uint32_t kept = 0;
    for (uint32_t i = 0; i < failedCount; ++i)
        if (failed[i].owner != owner) failed[kept++] = failed[i];
    failedCount = kept;
}

BitmapFragment* CSSBitmapCache::getBlendedBackground(const css::ComputedStyle& s, ImageFragmentTable* images,
                                                     DrawList* list) {
    if (!images || s.backgroundBlendModes == 0 || s.backgroundImage == 0) return nullptr;
    const uint32_t key = compositeKey(s), now = currentEpoch();
    auto use = [&](uint32_t slot) {
        // Skips 0 when the counter wraps, leaving 0 to slots that were never used.
        slots[slot].stamp = ++stampCounter ? stampCounter : ++stampCounter;
        slots[slot].epoch = now;
        // One bit per slot in the list: drawing the same background five times in it raises the
        // count once.
        if (list && !((list->bitmapCacheUses >> slot) & 1)) {
            list->bitmapCacheUses = uint16_t(list->bitmapCacheUses | 1u << slot);
            ++uses[slot];
        }
    };
    for (uint32_t i = 0; i < kSlots; ++i)
        if (slots[i].owner == images && slots[i].key == key)
            if (BitmapFragment* f = images->find(key)) {
                use(i);
                return f;
            }
    for (uint32_t i = 0; i < failedCount; ++i)
        if (failed[i].key == key && failed[i].owner == images) return nullptr;
    // The slot a new composite takes: the first empty one, else the least
    // recently stamped one of an earlier frame; never one a recorded list
    // still draws.
    uint32_t chosen = kSlots;
    for (uint32_t i = 0; i < kSlots && chosen == kSlots; ++i)
        if (uses[i] == 0 && !slots[i].owner) chosen = i;
    if (chosen == kSlots) {
        uint32_t best = kSlots;
        for (uint32_t i = 0; i < kSlots; ++i)
            if (uses[i] == 0 && slots[i].epoch != now &&
                (best == kSlots || slots[i].stamp < slots[best].stamp))
                best = i;
        chosen = best;
    }
    // A full cache, like the missing images below, is a passing state: it returns null without
    // markFailed, so a later frame can try again.
    if (chosen == kSlots) return nullptr;
    if (!images->find(s.backgroundImage)) return nullptr;
    for (uint32_t i = 0; i < s.backgroundLayerCount; ++i)
        if (!images->find(layerKey(s, i))) return nullptr;
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    if (!compositeBlendedLayers(s, *images, pixels, w, h)) {
        markFailed(key, images);
        return nullptr;
    }
    Slot& slot = slots[chosen];
    // The old owner may be another table than images, and it is dereferenced here, so a table has
    // to be forgotten through forgetOwnerEntries before it is destroyed.
    if (slot.owner) slot.owner->remove(slot.owner->find(slot.key));
    slot = Slot{key, images, 0, 0};
    BitmapFragment* f =
        images->addFromPixels(key, packImageSize(w, h), w * 4, pixels.data(), kPlaceAtlasOrOwn);
    if (!f) {
        markFailed(key, images);
        slot = Slot{};
        return nullptr;
    }
    use(chosen);
    return f;
}

namespace css {

void installBitmapCache() {
    // Static so that the installed pointer stays valid after the call; calling again installs the
    // same object.
    static CSSBitmapCache cache;
    CSSBitmapCache::instance() = &cache;
}

} // namespace css

} // namespace qv
