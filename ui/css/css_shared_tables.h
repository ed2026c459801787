#pragma once
// Small process-wide services of painting: font feature lists as 16-bit
// handles, and UTF-8 encoding of one code point.
#include <cstdint>
#include <utility>

#include "ui/style/style_records.h"

namespace qv::css {

// Turns font feature lists (records in a style sheet's value pool) into
// handles a widget can store: low byte slot + 1, high byte the slot's
// generation; 0 is none. A slot freed by its sheet gets a new generation,
// so old handles go stale; a slot whose generation would come round again
// is retired, so no handle ever names a newer list.
class FontFeatureTable {
public:
    static constexpr uint32_t kSlots = 255;

    // The process's table (UI thread).
    static FontFeatureTable& shared();

    // The handle of a list, 0 for an empty list or a full table.
    uint16_t intern(const FontFeatureRecord* list, uint8_t count);
    // The list of a handle, (null, 0) when it is stale or none.
    std::pair<const FontFeatureRecord*, uint8_t> lookup(uint16_t handle) const;
    // Frees every entry whose list lies in [low, high).
    void forgetRange(const void* low, const void* high);
    uint32_t used() const { return used_; }

private:
    struct Entry {
        const FontFeatureRecord* list = nullptr;
        uint8_t count = 0;
        uint8_t generation = 0;
        bool retired = false;
    };
    Entry entries_[kSlots];
    uint16_t used_ = 0;
};

// Writes the UTF-8 form of a code point (1 to 4 bytes) and returns its
// length; surrogates and values above U+10FFFF are written as U+FFFD.
int32_t encodeUtf8(uint32_t codePoint, uint8_t* out);

} // namespace qv::css
