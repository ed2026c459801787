#pragma once
// Host note ids to the pitch and channel of their notes, for note
// expression: 256 slots, open addressing with linear probing and
// backward-shift deletion.

#include <cstdint>

namespace qva {

class NoteIdTable {
public:
    static constexpr uint32_t kSlots = 256;
    static constexpr uint32_t kNone = kSlots;

    struct Slot {
        int32_t id = 0;
        uint32_t stamp = 0;
        uint8_t pitch = 0;
        uint8_t channel = 0;
        uint8_t used = 0;
        uint8_t reserved = 0;
    };

    void insert(int32_t id, uint8_t pitch, uint8_t channel);
    // Slot of the id, kNone when absent.
    uint32_t find(int32_t id) const;
    // The oldest slot with this pitch and channel (255, 255: any); kNone.
    uint32_t findOldest(uint8_t pitch, uint8_t channel) const;
    bool remove(uint32_t slot);
    void clear();

    const Slot& slot(uint32_t i) const { return slots_[i]; }
    uint32_t count() const { return count_; }

private:
    static uint32_t home(int32_t id) { return (static_cast<uint32_t>(id) * 0x9E3779B1u) >> 24; }

    Slot slots_[kSlots];
    uint32_t count_ = 0;
    uint32_t stamp_ = 0;
};

} // namespace qva
