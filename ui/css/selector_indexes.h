#pragma once
// The records of a style context's selector indexes: the ancestor chain
// index (compounds reduced to their keys, chains of them as bit positions,
// and the interned chain states of elements) and the ancestor-state key
// sets.
#include <cstdint>

namespace qv::css {

constexpr uint32_t kMaxChainEntries = 64;
constexpr uint32_t kMaxChainBits = 128;

// One key of an ancestor compound: a name hash with its kind (1 type,
// 2 class, 3 id; any other kind always holds) and whether it is negated.
struct ChainKey {
    uint32_t value = 0;
    uint32_t kind = 0;
    uint8_t negated = 0;
    friend bool operator==(const ChainKey&, const ChainKey&) = default;
};

// One ancestor compound: the chain positions it continues and starts (a
// low and a high word each) and its keys in the context's key vector.
struct ChainEntry {
    uint64_t continueMask[2] = {};
    uint64_t startMask[2] = {};
    uint16_t firstKey = 0;
    uint16_t keyCount = 0;
};

// One chain: its codes in the context's code vector. A code is
// (entry index << 8) | the combinator that follows the compound.
struct ChainRange {
    uint16_t firstCode = 0;
    uint16_t codeCount = 0;
};

// How far an element's ancestors matched the chains, and the hash of the
// names that unindexed ancestor compounds use. `childState`: the state of
// a child that matches no entry and adds no name (-1: not known yet).
struct ChainState {
    uint64_t low = 0;
    uint64_t high = 0;
    uint32_t nameHash = 0;
    int32_t childState = -1;
};

// The keys of one ancestor compound that carries state pseudo-classes, and
// the union of those states over every compound with the same keys.
struct AncestorStateKeySet {
    uint16_t firstKey = 0;
    uint16_t keyCount = 0;
    uint32_t stateMask = 0;
};

} // namespace qv::css
