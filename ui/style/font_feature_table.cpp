// Font feature lists as handles.
#include "ui/style/font_feature_table.h"

namespace qv::css {

FontFeatureTable& FontFeatureTable::shared() {
    static FontFeatureTable table;
    return table;
}

uint16_t FontFeatureTable::intern(const FontFeatureRecord* list, uint8_t count) {
    if (!list || count == 0) return 0;
    auto handle = [this](uint32_t slot) {
        return uint16_t((slot + 1) | uint32_t(entries_[slot].generation) << 8);
    };
    for (uint32_t i = 0; i < used_; ++i)
        if (entries_[i].list == list && entries_[i].count == count) return handle(i);
    uint32_t slot = kSlots;
    for (uint32_t i = 0; i < used_ && slot == kSlots; ++i)
        if (!entries_[i].list && !entries_[i].retired) slot = i;
    if (slot == kSlots) {
        if (used_ >= kSlots) return 0;
        slot = used_++;
    }
    entries_[slot].list = list;
    entries_[slot].count = count;
    return handle(slot);
}

std::pair<const FontFeatureRecord*, uint8_t> FontFeatureTable::lookup(uint16_t handle) const {
    const uint32_t slot = handle & 0xFF;
    if (slot == 0 || slot > used_) return {nullptr, 0};
    const Entry& e = entries_[slot - 1];
    if (!e.list || e.generation != (handle >> 8)) return {nullptr, 0};
    return {e.list, e.count};
}

void FontFeatureTable::forgetRange(const void* low, const void* high) {
    if (!low || low == high) return;
    const auto lo = reinterpret_cast<uintptr_t>(low), hi = reinterpret_cast<uintptr_t>(high);
    for (uint32_t i = 0; i < used_; ++i) {
        Entry& e = entries_[i];
        const auto at = reinterpret_cast<uintptr_t>(e.list);
        if (!e.list || at < lo || at >= hi) continue;
        e.list = nullptr, e.count = 0;
        if (e.generation == 0xFF)
            e.retired = true; // its next generation would match handles of the first
        else
            ++e.generation;
    }
}

} // namespace qv::css
