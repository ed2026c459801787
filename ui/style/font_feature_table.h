#pragma once
// The process's font feature lists as 16-bit handles. A computed style
// holds its list of OpenType feature settings (records in a style sheet's
// value pool); a widget stores only the handle, and text drawing looks the
// list up again each time it lays text out, so a list whose sheet is gone
// is never read.
#include <cstdint>
#include <utility>

#include "ui/style/style_records.h"

namespace qv::css {

// Handles: low byte slot + 1, high byte the slot's generation; 0 is none.
// A slot freed by its sheet gets a new generation, so old handles go
// stale; a slot whose generation would come round again is retired, so no
// handle ever names a newer list.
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

} // namespace qv::css
