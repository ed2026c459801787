// The window-type registry: entries, the id index and the learned names.
#include "docking/window_type_registry.h"

#include "base/text_id.h"

namespace qv {

uint32_t WindowTypeRegistry::homeSlot(uint32_t id) {
    uint32_t h = id * 0x85EBCA77u;
    h = (h >> 19) | (h << 13);
    h *= 0x9E3779B1u;
    return h % uint32_t(kIndexSlots);
}

int32_t WindowTypeRegistry::slotOf(uint32_t id) const {
    const uint32_t home = homeSlot(id);
    uint32_t slot = home;
    do {
        if (slotEntries_[slot] == kNone) return -1;
        if (slotKeys_[slot] == id) return int32_t(slot);
        slot = (slot + 1) % uint32_t(kIndexSlots);
    } while (slot != home);
    return -1;
}

uint16_t WindowTypeRegistry::find(uint32_t id) const {
    const int32_t slot = slotOf(id);
    return slot < 0 ? kNone : slotEntries_[slot];
}

uint16_t WindowTypeRegistry::registerType(const jx::ImmutableString& name, jx::Function<QVWindow*()> factory,
                                          uint8_t flags, int32_t instanceLimit) {
    const uint32_t id = QVID(name).value;
    if (id == 0 || find(id) != kNone) return kNone;
    uint16_t handle = kNone;
    for (uint16_t i = 0; i < kMaxTypes && handle == kNone; ++i)
        if (entries_[i].name.empty()) handle = i;
    if (handle == kNone) return kNone;
    // 64 entries in 96 slots: a free slot is always found.
    uint32_t slot = homeSlot(id);
    while (slotEntries_[slot] != kNone) slot = (slot + 1) % uint32_t(kIndexSlots);
    slotKeys_[slot] = id;
    slotEntries_[slot] = handle;
    WindowTypeEntry& e = entries_[handle];
    e.name = name;
    e.factory = std::move(factory);
    e.flags = flags;
    e.instanceLimit = instanceLimit;
    ++typeCount_;
    return handle;
}

const WindowTypeEntry* WindowTypeRegistry::entry(uint16_t handle) const {
    if (handle >= kMaxTypes || entries_[handle].name.empty()) return nullptr;
    return &entries_[handle];
}

jx::ImmutableString WindowTypeRegistry::windowTypeName(uint32_t id) const {
    if (const WindowTypeEntry* e = entry(find(id))) return e->name;
    const auto learned = learnedIndex_.find(id);
    return learned == learnedIndex_.end() ? jx::ImmutableString() : learned_[learned->second].first;
}

void WindowTypeRegistry::learnWindowTypeName(uint32_t id, const jx::ImmutableString& name) {
    if (learnedIndex_.emplace(id, uint32_t(learned_.size())).second) learned_.emplace_back(name, id);
}

void WindowTypeRegistry::noteName(uint32_t id, const jx::ImmutableString& name) {
    if (id == 0 || find(id) != kNone || learnedIndex_.count(id)) return;
    if (learningBudget_ == 0) {
        ++namesRefused_;
        return;
    }
    if (learningBudget_ > 0) --learningBudget_;
    learnWindowTypeName(id, name);
}

} // namespace qv
