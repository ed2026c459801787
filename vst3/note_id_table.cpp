#include "vst3/note_id_table.h"

namespace qva {

void NoteIdTable::insert(int32_t id, uint8_t pitch, uint8_t channel) {
    if (id < 0) return;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint32_t h = home(id);
        for (uint32_t k = 0; k < kSlots; ++k) {
            Slot& s = slots_[(h + k) % kSlots];
            if (!s.used || s.id == id) {
                if (!s.used) ++count_;
                s = Slot{id, ++stamp_, pitch, channel, 1, 0};
                return;
            }
        }
        remove(findOldest(255, 255)); // full: the oldest note makes room
    }
}

uint32_t NoteIdTable::find(int32_t id) const {
    const uint32_t h = home(id);
    for (uint32_t k = 0; k < kSlots; ++k) {
        const uint32_t i = (h + k) % kSlots;
        if (!slots_[i].used) return kNone;
        if (slots_[i].id == id) return i;
    }
    return kNone;
}

uint32_t NoteIdTable::findOldest(uint8_t pitch, uint8_t channel) const {
    const bool any = pitch == 255 && channel == 255;
    uint32_t best = kNone;
    uint32_t bestAge = 0;
    for (uint32_t i = 0; i < kSlots; ++i) {
        const Slot& s = slots_[i];
        if (!s.used || (!any && (s.pitch != pitch || s.channel != channel))) continue;
        const uint32_t age = stamp_ - s.stamp;
        if (best == kNone || age > bestAge) {
            best = i;
            bestAge = age;
        }
    }
    return best;
}

bool NoteIdTable::remove(uint32_t slot) {
    if (slot >= kSlots || !slots_[slot].used) return false;
    slots_[slot].used = 0;
    --count_;
    uint32_t hole = slot;
    for (uint32_t k = 1; k < kSlots; ++k) {
        const uint32_t i = (slot + k) % kSlots;
        if (!slots_[i].used) break;
        // Keep the entry where it is when its home lies cyclically in (hole, i].
        const uint32_t h = home(slots_[i].id);
        const bool stays = hole <= i ? (h > hole && h <= i) : (h > hole || h <= i);
        if (stays) continue;
        slots_[hole] = slots_[i];
        slots_[i].used = 0;
        hole = i;
    }
    return true;
}

void NoteIdTable::clear() {
    for (Slot& s : slots_) s.used = 0;
    count_ = 0;
}

} // namespace qva
