#pragma once
// The CSS bitmap cache: 16 slots of blended background composites placed in
// the atlas of a style context's image table, each counting the recorded
// draw lists that draw it (the counts and the release and forget-owner
// calls are the renderer's hook, render/bitmap_cache_hook.h). The cache is
// process-wide (UI thread) once installBitmapCache has run.
#include <cstdint>

#include "render/bitmap_cache_hook.h"

namespace qv {

class BitmapFragment;
class DrawList;
class ImageFragmentTable;
namespace css {
struct ComputedStyle;
}

class CSSBitmapCache : public BitmapCacheHook {
public:
    CSSBitmapCache() { forgetOwnerFn = &forgetOwnerOf; }

    // The installed cache when it is one of this kind (its hook forgets
    // owners through forgetOwnerOf), or null.
    static CSSBitmapCache* installed() {
        BitmapCacheHook* hook = instance();
        return hook && hook->forgetOwnerFn == &forgetOwnerOf ? static_cast<CSSBitmapCache*>(hook) : nullptr;
    }

    // The style's blended background: a cached composite, a new one placed
    // in `images`, or null when it cannot be made now (images still
    // loading, a failed composite, every slot held by a recorded list or
    // stamped in the current frame). A given list records its use of the
    // slot.
    BitmapFragment* getBlendedBackground(const css::ComputedStyle& style, ImageFragmentTable* images,
                                         DrawList* list);
    void markFailed(uint32_t key, const void* owner);
    // Empties the slots and failed entries of an owner; use counts stay and
    // drain as lists are cleared.
    void forgetOwnerEntries(const void* owner);
    // The frame composites are stamped with: the UI thread's draw-context
    // frame, so slots of earlier frames can be replaced.
    uint32_t currentEpoch() const;
    // The hook's forget-owner function of every cache of this kind.
    static void forgetOwnerOf(BitmapCacheHook* cache, const void* owner) {
        static_cast<CSSBitmapCache*>(cache)->forgetOwnerEntries(owner);
    }

    struct Slot {
        uint32_t key = 0;
        ImageFragmentTable* owner = nullptr; // null: empty
        uint32_t stamp = 0, epoch = 0;
    };
    struct Failed {
        uint32_t key = 0;
        const void* owner = nullptr;
    };

    Slot slots[kSlots];
    Failed failed[kSlots];
    uint32_t failedCount = 0;
    uint32_t stampCounter = 0;
    uint32_t epoch = 1; // without a draw context
};

namespace css {
// Makes a process-wide cache the installed one (the style engine's install
// call); forgetOwner then empties its slots.
void installBitmapCache();
} // namespace css

} // namespace qv
