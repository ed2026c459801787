#pragma once
// The CSS bitmap cache: 16 slots of blended background composites placed in
// the atlas of a style context's image table, each counting the recorded
// draw lists that draw it. A list gives its uses back when it is cleared.
// The cache is process-wide (UI thread); until the style engine installs
// one there is none, and giving uses back only forgets them.
#include <cstdint>

namespace qv {

class BitmapFragment;
class DrawList;
class ImageFragmentTable;
namespace css {
struct ComputedStyle;
}

class CSSBitmapCache {
public:
    static constexpr uint32_t kSlots = 16;

    // The installed cache, or null.
    static CSSBitmapCache*& instance() {
        static CSSBitmapCache* cache = nullptr;
        return cache;
    }

    // Every set bit of *mask loses one use of its slot; the mask is
    // emptied, so a second call releases nothing.
    static void releaseListUses(uint16_t* mask) {
        if (!mask) return;
        if (CSSBitmapCache* cache = instance())
            for (uint32_t i = 0; i < kSlots; ++i)
                if ((*mask >> i) & 1 && cache->uses[i]) --cache->uses[i];
        *mask = 0;
    }

    // Drops every entry that belongs to an image fragment table (a table
    // being destroyed or rendering again); the style engine's cache
    // installs the function.
    static void forgetOwner(const void* fragmentTable) {
        if (CSSBitmapCache* cache = instance())
            if (cache->forgetOwnerFn) cache->forgetOwnerFn(cache, fragmentTable);
    }

    // The style's blended background (css_bitmap_cache.cpp): a cached
    // composite, a new one placed in `images`, or null when it cannot be
    // made now (images still loading, a failed composite, every slot held
    // by a recorded list or stamped in the current frame). A given list
    // records its use of the slot.
    BitmapFragment* getBlendedBackground(const css::ComputedStyle& style, ImageFragmentTable* images,
                                         DrawList* list);
    void markFailed(uint32_t key, const void* owner);
    // Empties the slots and failed entries of an owner; use counts stay and
    // drain as lists are cleared.
    void forgetOwnerEntries(const void* owner);
    // The frame composites are stamped with: the UI thread's draw-context
    // frame, so slots of earlier frames can be replaced.
    uint32_t currentEpoch() const;

    struct Slot {
        uint32_t key = 0;
        ImageFragmentTable* owner = nullptr; // null: empty
        uint32_t stamp = 0, epoch = 0;
    };
    struct Failed {
        uint32_t key = 0;
        const void* owner = nullptr;
    };

    uint32_t uses[kSlots] = {};
    void (*forgetOwnerFn)(CSSBitmapCache* cache, const void* fragmentTable) = nullptr;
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
