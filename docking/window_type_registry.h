#pragma once
// The window types a window manager can open: up to 64 entries, each with
// a name, a factory and its flags, found by the id of their name through
// an index of 96 slots (linear probing). Names of types that loaded
// window sets mention but that are not registered are learned, so that
// writing those sets again keeps them.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/function.h"
#include "base/immutable_string.h"

namespace qv {

class QVWindow;

struct WindowTypeEntry {
    // Empty: a free entry.
    jx::ImmutableString name;
    jx::Function<QVWindow*()> factory;
    uint8_t flags = 0;
    // Open windows of the type at once; 0 means no limit.
    int32_t instanceLimit = 0;
};

class WindowTypeRegistry {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr int32_t kMaxTypes = 64;
    static constexpr int32_t kIndexSlots = 96;
    enum : uint8_t { kExcludeFromWindowSets = 0x01, kHideOnClose = 0x02 };

    // Where probing for an id begins.
    static uint32_t homeSlot(uint32_t id);

    // The entry handle of a new type; kNone for an empty name, a name whose
    // id is registered already, or a full registry.
    uint16_t registerType(const jx::ImmutableString& name, jx::Function<QVWindow*()> factory, uint8_t flags,
                          int32_t instanceLimit);
    // The entry handle of a registered id, or kNone.
    uint16_t find(uint32_t id) const;
    // The slot holding the id, or -1.
    int32_t slotOf(uint32_t id) const;
    const WindowTypeEntry* entry(uint16_t handle) const;
    int32_t typeCount() const { return typeCount_; }

    // The registered name of the id, else the first learned one, else "".
    jx::ImmutableString windowTypeName(uint32_t id) const;
    // Appends the pair unless the id was learned already.
    void learnWindowTypeName(uint32_t id, const jx::ImmutableString& name);
    // What the window-set reader tells: a name met in a set, learned unless
    // the id is registered or learned, or the reader's budget is spent.
    void noteName(uint32_t id, const jx::ImmutableString& name);
    const std::vector<std::pair<jx::ImmutableString, uint32_t>>& learnedNames() const { return learned_; }

    // How many new names noteName may learn from here on (-1: no limit);
    // the names it refuses meanwhile are counted. Loading one layouts file
    // sets a budget and lifts it at the end.
    void setLearningBudget(int32_t names) {
        learningBudget_ = names;
        namesRefused_ = 0;
    }
    int32_t namesRefused() const { return namesRefused_; }

private:
    WindowTypeEntry entries_[kMaxTypes];
    uint32_t slotKeys_[kIndexSlots] = {};
    uint16_t slotEntries_[kIndexSlots];
    std::vector<std::pair<jx::ImmutableString, uint32_t>> learned_;
    // Id to position in learned_.
    std::unordered_map<uint32_t, uint32_t> learnedIndex_;
    int32_t typeCount_ = 0;
    int32_t learningBudget_ = -1;
    int32_t namesRefused_ = 0;

public:
    WindowTypeRegistry() {
        for (uint16_t& e : slotEntries_) e = kNone;
    }
};

} // namespace qv
