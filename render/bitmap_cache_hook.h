#pragma once
// The bitmap cache hook: the part of the style engine's cache of blended
// background composites that the renderer calls. The cache keeps 16 slots
// in the atlas of an image fragment table, each counting the recorded draw
// lists that draw it; a list gives its uses back when it is cleared, and a
// table being destroyed or rendering again has its entries forgotten. The
// hook is process-wide (UI thread); until the style engine installs its
// cache there is none, and giving uses back only forgets them.
#include <cstdint>

namespace qv {

class BitmapCacheHook {
public:
    static constexpr uint32_t kSlots = 16;

    // The installed cache, or null.
    static BitmapCacheHook*& instance() {
        static BitmapCacheHook* cache = nullptr;
        return cache;
    }

    // Every set bit of *mask loses one use of its slot; the mask is
    // emptied, so a second call releases nothing.
    static void releaseListUses(uint16_t* mask) {
        if (!mask) return;
        if (BitmapCacheHook* cache = instance())
            for (uint32_t i = 0; i < kSlots; ++i)
                if ((*mask >> i) & 1 && cache->uses[i]) --cache->uses[i];
        *mask = 0;
    }

    // Drops every entry that belongs to an image fragment table (a table
    // being destroyed or rendering again); the installed cache sets the
    // function.
    static void forgetOwner(const void* fragmentTable) {
        if (BitmapCacheHook* cache = instance())
            if (cache->forgetOwnerFn) cache->forgetOwnerFn(cache, fragmentTable);
    }

    uint32_t uses[kSlots] = {};
    void (*forgetOwnerFn)(BitmapCacheHook* cache, const void* fragmentTable) = nullptr;
};

} // namespace qv
