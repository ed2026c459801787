#pragma once
// The CSS bitmap cache as draw lists see it: 16 slots of rendered images,
// each counting the lists that draw it. A list gives its uses back when it
// is cleared. Until the style engine installs its cache there is none, and
// giving uses back only forgets them.
#include <cstdint>

namespace qv {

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
    // being destroyed); the style engine's cache installs the function.
    static void forgetOwner(const void* fragmentTable) {
        if (CSSBitmapCache* cache = instance())
            if (cache->forgetOwnerFn) cache->forgetOwnerFn(cache, fragmentTable);
    }

    uint32_t uses[kSlots] = {};
    void (*forgetOwnerFn)(CSSBitmapCache* cache, const void* fragmentTable) = nullptr;
};

} // namespace qv
