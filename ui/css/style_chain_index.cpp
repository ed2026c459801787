// The ancestor chain index of a context: the ancestor parts of selectors
// made of plain type, class and id compounds joined by descendant or child
// combinators, compiled into at most 64 entries and 128 chain positions,
// and the interned chain states that say how far an element's ancestors
// matched them.
#include <algorithm>

#include "ui/core/widget.h"
#include "ui/css/engine_variant_set.h"
#include "ui/css/selector_walk.h"
#include "ui/css/style_cascade.h"

namespace qv::css {

namespace {

constexpr uint32_t kStructuralOrRoot = 0x43F00;

bool hasStructural(std::span<const SimpleSelector> simples, uint32_t bits) {
    for (const SimpleSelector& s : simples)
        if ((s.flags & bits) || s.kind() == kSimpleAttribute) return true;
    return false;
}

bool indexable(const std::vector<CompoundView>& compounds) {
    const size_t subject = compounds.size() - 1;
    for (size_t k = 1; k < compounds.size(); ++k) {
        const uint8_t c = compounds[k].compound->combinator;
        if (c != kCombinatorDescendant && c != kCombinatorChild) return false;
    }
    for (size_t k = 0; k < subject; ++k) {
        const auto simples = compounds[k].simples;
        if (simples.empty() || hasStructural(simples, kStructuralOrRoot)) return false;
        bool named = false;
        for (const SimpleSelector& s : simples) named |= !s.negated() && s.kind() != 0 && s.value != 0;
        if (!named) return false;
    }
    return true;
}

uint32_t slotOf(uint32_t key, size_t size) {
    return ((key * 0x9E3779B9u) >> 16) & uint32_t(size - 1);
}

} // namespace

void EngineStyleContext::buildChainIndex() {
    chainEntries.clear(), chainEntryKeys.clear(), chainPrimaryKeys.clear();
    chains.clear(), chainStartBits.clear(), chainCodes.clear(), chainStateIndex.clear();
    chainStates.assign(1, ChainState{});
    chainPrimaryMask = 0;
    chainKeepMask[0] = chainKeepMask[1] = 0;
    chainBitCount = 0;
    hasDependentSelectors = hasKeylessDependentSubject = 0;
    dependentSubjectClasses = dependentSubjectIds = dependentSubjectTypes = 0;
    chainStateCacheElement = nullptr;
    ruleChainEnds.assign(sheets.size(), {});
    for (size_t slot = 0; slot < sheets.size(); ++slot)
        if (sheets[slot].sheet) ruleChainEnds[slot].assign(sheets[slot].sheet->rules.size(), 0xFF);
    std::vector<ChainKey> keys;
    std::vector<uint32_t> codes;
    forEachCombinedRule(sheets, [&](size_t slot, size_t rule, const StyleSheet& sheet,
                                    const SelectorRecord& sel, const std::vector<CompoundView>& compounds) {
        const size_t entriesBefore = chainEntries.size(), keysBefore = chainEntryKeys.size();
        const size_t subject = compounds.size() - 1;
        bool stored = false;
        if (indexable(compounds)) {
            codes.clear();
            for (size_t k = 0; k < subject; ++k) {
                keys.clear();
                uint32_t primary = 0;
                for (const SimpleSelector& s : compounds[k].simples) {
                    if (s.kind() == 0 && !s.negated()) continue;
                    keys.push_back({s.value, s.kind(), uint8_t(s.negated() ? 1 : 0)});
                    if (!primary && !s.negated() && s.value) primary = s.value;
                }
                const uint32_t entry = internChainEntry(keys.data(), keys.size(), primary);
                codes.push_back((entry << 8) | compounds[k + 1].compound->combinator);
            }
            uint32_t start = 0;
            stored = internChain(codes.data(), codes.size(), &start);
            // The position of the chain's last compound.
            if (stored) ruleChainEnds[slot][rule] = uint8_t(start + codes.size() - 1);
        }
        if (stored) return;
        chainEntries.resize(entriesBefore), chainPrimaryKeys.resize(entriesBefore);
        chainEntryKeys.resize(keysBefore);
        chainPrimaryMask = 0;
        for (uint32_t k : chainPrimaryKeys) chainPrimaryMask |= bloomBit(k);
        for (size_t k = 0; k < subject; ++k) {
            const uint8_t next = compounds[k + 1].compound->combinator;
            if (next != kCombinatorDescendant && next != kCombinatorChild) continue;
            for (const SimpleSelector& s : compounds[k].simples) {
                if (s.kind() == kSimpleType) unindexedAncestorTypes |= bloomBit(s.value);
                if (s.kind() == kSimpleClass) unindexedAncestorClasses |= bloomBit(s.value);
                if (s.kind() == kSimpleId) unindexedAncestorIds |= bloomBit(s.value);
            }
            if (next == kCombinatorChild) unindexedChildCombinator = 1;
        }
        noteUnindexedSelector(sheet, sel);
    });
    buildChainKeyHash();
}

uint32_t EngineStyleContext::internChainEntry(const ChainKey* keys, size_t count, uint32_t primaryKey) {
    for (size_t i = 0; i < chainEntries.size(); ++i) {
        const ChainEntry& e = chainEntries[i];
        if (chainPrimaryKeys[i] == primaryKey && e.keyCount == count &&
            std::equal(keys, keys + count, chainEntryKeys.begin() + e.firstKey))
            return uint32_t(i);
    }
    if (chainEntries.size() >= kMaxChainEntries || chainEntryKeys.size() + count > 0xFFFF)
        return kMaxChainEntries;
    ChainEntry e;
    e.firstKey = uint16_t(chainEntryKeys.size());
    e.keyCount = uint16_t(count);
    chainEntryKeys.insert(chainEntryKeys.end(), keys, keys + count);
    chainEntries.push_back(e);
    chainPrimaryKeys.push_back(primaryKey);
    chainPrimaryMask |= bloomBit(primaryKey);
    return uint32_t(chainEntries.size() - 1);
}

bool EngineStyleContext::internChain(const uint32_t* codes, size_t count, uint32_t* startBit) {
    if (count == 0) return false;
    for (size_t i = 0; i < count; ++i)
        if (codes[i] > 0x3FFF) return false;
    for (size_t k = 0; k < chains.size(); ++k) {
        const ChainRange& c = chains[k];
        if (c.codeCount == count && std::equal(codes, codes + count, chainCodes.begin() + c.firstCode)) {
            if (startBit) *startBit = chainStartBits[k];
            return true;
        }
    }
    uint32_t start = chainBitCount;
    if (start / 64 != (start + uint32_t(count) - 1) / 64) start = (start / 64 + 1) * 64;
    if (start + count > kMaxChainBits) return false;
    const uint16_t first = uint16_t(chainCodes.size());
    for (size_t i = 0; i < count; ++i) {
        const uint32_t b = start + uint32_t(i), c = codes[i];
        ChainEntry& e = chainEntries[c >> 8];
        if (i == 0)
            e.startMask[b / 64] |= uint64_t(1) << (b % 64);
        else
            e.continueMask[(b - 1) / 64] |= uint64_t(1) << ((b - 1) % 64);
        if ((c & 0xFF) == kCombinatorDescendant) chainKeepMask[b / 64] |= uint64_t(1) << (b % 64);
        chainCodes.push_back(c);
    }
    chains.push_back({first, uint16_t(count)});
    chainStartBits.push_back(uint8_t(start));
    if (startBit) *startBit = start;
    chainBitCount = start + uint32_t(count);
    return true;
}

void EngineStyleContext::buildChainKeyHash() {
    chainKeyTable.clear(), chainKeyEntries.clear();
    if (chainEntries.empty()) return;
    size_t size = 16;
    while (size < 4 * chainEntries.size()) size *= 2;
    chainKeyTable.assign(size, 0);
    chainKeyEntries.assign(size, 0);
    for (size_t i = 0; i < chainEntries.size(); ++i) {
        const uint32_t k = chainPrimaryKeys[i];
        uint32_t slot = slotOf(k, size);
        while (chainKeyTable[slot] != 0 && chainKeyTable[slot] != k) slot = (slot + 1) & uint32_t(size - 1);
        chainKeyTable[slot] = k;
        chainKeyEntries[slot] |= uint64_t(1) << i;
    }
}

void EngineStyleContext::noteUnindexedSelector(const StyleSheet& sheet, const SelectorRecord& sel) {
    const std::vector<CompoundView> compounds = compoundsOf(sheet, sel);
    if (compounds.size() < 2) return;
    const size_t subject = compounds.size() - 1;
    auto entered = [&](size_t k) { return compounds[k].compound->combinator; };
    const uint8_t into = entered(subject);
    size_t j = subject;
    while (j > 0 && (entered(j) == kCombinatorNext || entered(j) == kCombinatorLater)) --j;
    bool narrow = true;
    if (into != kCombinatorLater)
        for (size_t k = j + 1; k < subject; ++k)
            if (entered(k) == kCombinatorLater) narrow = false;
    const uint32_t runBits = into == kCombinatorLater ? 0x42E00u : kStructuralOrRoot;
    bool depends = false;
    for (size_t k = 0; k < subject && !depends; ++k) {
        const uint8_t next = entered(k + 1);
        if (next == kCombinatorDescendant || next == kCombinatorChild)
            depends = hasStructural(compounds[k].simples, kStructuralOrRoot);
        else if (k >= j && narrow)
            for (const SimpleSelector& s : compounds[k].simples) depends |= (s.flags & runBits) != 0;
        else
            depends = true;
    }
    if (!depends) return;
    hasDependentSelectors = 1;
    bool keyed = false;
    for (const SimpleSelector& s : compounds[subject].simples) {
        if (s.negated() || !s.value || !isKeySimple(s)) continue;
        (s.kind() == kSimpleType    ? dependentSubjectTypes
         : s.kind() == kSimpleClass ? dependentSubjectClasses
                                    : dependentSubjectIds) |= bloomBit(s.value);
        keyed = true;
    }
    if (!keyed) hasKeylessDependentSubject = 1;
}

uint8_t EngineStyleContext::ruleChainEnd(size_t slot, size_t rule) const {
    if (slot >= ruleChainEnds.size() || rule >= ruleChainEnds[slot].size()) return 0xFF;
    return ruleChainEnds[slot][rule];
}

// ---- chain states ----

namespace {

bool keyHolds(const CssNode& node, const ChainKey& k) {
    switch (k.kind) {
    case kSimpleType:
        return node.cssTypeId.value == k.value;
    case kSimpleClass:
        return nodeHasClass(node, k.value);
    case kSimpleId:
        return node.cssId.value == k.value;
    default:
        return true;
    }
}

} // namespace

void EngineStyleContext::matchChainEntries(const CssNode& node, uint32_t key, uint64_t& mask) const {
    if (chainKeyTable.empty() || !(chainPrimaryMask & bloomBit(key))) return;
    const size_t size = chainKeyTable.size();
    for (uint32_t slot = slotOf(key, size);; slot = (slot + 1) & uint32_t(size - 1)) {
        const uint32_t k = chainKeyTable[slot];
        if (k == 0) return;
        if (k != key) continue;
        for (uint64_t entries = chainKeyEntries[slot]; entries; entries &= entries - 1) {
            const ChainEntry& e = chainEntries[size_t(__builtin_ctzll(entries))];
            bool ok = true;
            for (uint16_t i = 0; i < e.keyCount && ok; ++i) {
                const ChainKey& ck = chainEntryKeys[size_t(e.firstKey) + i];
                ok = uint8_t(keyHolds(node, ck)) != ck.negated;
            }
            if (ok) mask |= entries & (~entries + 1);
        }
        return;
    }
}

uint32_t EngineStyleContext::internChainState(uint64_t low, uint64_t high, uint32_t nameHash) {
    if (!low && !high && !nameHash) return 0;
    if (chainStateIndex.size() < 2 * chainStates.size() + 2) {
        size_t size = 16;
        while (size < 4 * chainStates.size() + 8) size *= 2;
        chainStateIndex.assign(size, 0);
        for (size_t i = 1; i < chainStates.size(); ++i) {
            const ChainState& st = chainStates[i];
            uint64_t x = ((uint64_t(st.nameHash) * 0x9E3779B97F4A7C15ull) ^ st.low) * 0xBF58476D1CE4E5B9ull;
            x = (x ^ st.high) * 0xBF58476D1CE4E5B9ull;
            x ^= x >> 29;
            size_t slot = size_t(x) & (size - 1);
            while (chainStateIndex[slot]) slot = (slot + 1) & (size - 1);
            chainStateIndex[slot] = uint32_t(i);
        }
    }
    const size_t size = chainStateIndex.size();
    uint64_t x = ((uint64_t(nameHash) * 0x9E3779B97F4A7C15ull) ^ low) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ high) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    size_t slot = size_t(x) & (size - 1);
    for (; chainStateIndex[slot]; slot = (slot + 1) & (size - 1)) {
        const ChainState& st = chainStates[chainStateIndex[slot]];
        if (st.nameHash == nameHash && st.low == low && st.high == high) return chainStateIndex[slot];
    }
    chainStates.push_back({low, high, nameHash, -1});
    chainStateIndex[slot] = uint32_t(chainStates.size() - 1);
    return chainStateIndex[slot];
}

uint32_t EngineStyleContext::advanceChainState(uint32_t parentState, uint64_t entryMask, uint32_t nameHash) {
    if (parentState >= chainStates.size()) parentState = 0;
    const bool plain = !entryMask && !nameHash;
    if (plain) {
        if (parentState == 0) return 0;
        if (chainStates[parentState].childState >= 0) return uint32_t(chainStates[parentState].childState);
    }
    uint64_t a = 0, b = 0, s = 0, t = 0;
    for (uint64_t m = entryMask; m; m &= m - 1) {
        const ChainEntry& e = chainEntries[size_t(__builtin_ctzll(m))];
        a |= e.continueMask[0], b |= e.continueMask[1];
        s |= e.startMask[0], t |= e.startMask[1];
    }
    const ChainState parent = chainStates[parentState];
    const uint64_t low = (parent.low & chainKeepMask[0]) | ((parent.low & a) << 1) | s;
    const uint64_t high = (parent.high & chainKeepMask[1]) | ((parent.high & b) << 1) | t;
    uint32_t hash = parent.nameHash;
    if (!parent.nameHash && !nameHash) {
        hash = 0;
    } else if (nameHash || unindexedChildCombinator) {
        hash = nameHash + parent.nameHash * 16777619u;
        if (!hash) hash = 1;
    }
    const uint32_t id = internChainState(low, high, hash);
    if (plain) chainStates[parentState].childState = int32_t(id);
    return id;
}

uint32_t EngineStyleContext::chainStateFrom(const CssNode& node, uint32_t parentState) {
    uint64_t entries = 0;
    if (node.cssTypeId.value) matchChainEntries(node, node.cssTypeId.value, entries);
    if (node.cssId.value) matchChainEntries(node, node.cssId.value, entries);
    for (const QVID* list : {node.textClassIds, node.codeClassIds})
        for (int i = 0; i < 4 && list[i].value; ++i) matchChainEntries(node, list[i].value, entries);
    // The names of the element that unindexed ancestor compounds use.
    uint32_t h = (unindexedAncestorTypes & bloomBit(node.cssTypeId.value)) ? node.cssTypeId.value : 0;
    if (node.cssId.value && (unindexedAncestorIds & bloomBit(node.cssId.value)))
        h = node.cssId.value + h * 16777619u;
    for (const QVID* list : {node.textClassIds, node.codeClassIds})
        for (int i = 0; i < 4 && list[i].value; ++i)
            if (unindexedAncestorClasses & bloomBit(list[i].value)) h = list[i].value + h * 16777619u;
    if (h) {
        h = (h ^ (h >> 16)) * 0x7FEB352Du;
        h ^= h >> 15;
    }
    return advanceChainState(parentState, entries, h);
}

uint32_t EngineStyleContext::chainStateOf(const CssNode& node) {
    auto* set = dynamic_cast<const EngineVariantSet*>(node.styleVariants);
    if (set && set->context == this && set != cascade_->fallbackNode.get() &&
        node.matchedGeneration == generation && node.resolvedGeneration == generation)
        return set->chainState;
    if (&node == chainStateCacheElement) return chainStateCacheState;
    const uint32_t parent = node.parentNode ? chainStateOf(*node.parentNode) : 0;
    const uint32_t state = chainStateFrom(node, parent);
    chainStateCacheElement = &node;
    chainStateCacheState = state;
    return state;
}

} // namespace qv::css
