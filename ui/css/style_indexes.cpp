// The selector indexes of a context: every mask and flag of the attached
// sheets' summaries merged into the context's fields, the ancestor-state
// key sets, the per-type sensitivity cache and the state bits an element
// hands to its descendants and siblings.
#include <algorithm>

#include "ui/css/selector_matching.h"
#include "ui/css/selector_walk.h"

namespace qv::css {

namespace {

// Adds the keys of one sheet to the distinct later-sibling key set; false
// when the set would pass 64 keys.
bool addLaterSiblingKeys(EngineStyleContext& c, const std::vector<uint32_t>& keys) {
    for (uint32_t key : keys) {
        bool known = false;
        // The scan is linear, but the set holds at most 64 keys and the loop ends as soon as the
        // key is found.
        for (uint8_t i = 0; i < c.laterSiblingKeyCount && !known; ++i) known = c.laterSiblingKeys[i] == key;
        if (known) continue;
        // Keys added before the set fills up stay in it. addSummary answers false by clearing
        // simpleLaterSiblings, so the set is complete only while that flag is 1. The limit also
        // matches siblingNameBits, which gives each position one bit of a uint64_t.
        if (c.laterSiblingKeyCount >= 64) return false;
        c.laterSiblingKeys[c.laterSiblingKeyCount++] = key;
        // The mask lets siblingNameBits turn most names away without scanning the key array, so it
        // must grow with every key stored.
        c.laterSiblingKeyMask |= bloomBit(key);
    }
    return true;
}

// Merges one key and state vector pair: a known key ORs its states in.
void mergeKeys(std::vector<uint32_t>& keys, std::vector<uint32_t>& states, const std::vector<uint32_t>& from,
               const std::vector<uint32_t>& fromStates) {
    // Stops at the shorter of the two source vectors, so a key without a matching state word is
    // not taken over. If the target holds key 7 with states 1 and the source brings key 7 with
    // states 4, the entry becomes 5 and no second 7 is appended.
    for (size_t i = 0; i < from.size() && i < fromStates.size(); ++i) {
        auto it = std::find(keys.begin(), keys.end(), from[i]);
        if (it != keys.end())
            states[size_t(it - keys.begin())] |= fromStates[i];
        else
            keys.push_back(from[i]), states.push_back(fromStates[i]);
    }
}

// Each key vector is paired with the state vector of the same kind: entry i of one belongs to
// entry i of the other. Passing a mismatched pair here would make statesOf return the states of
// another name.
void mergeKeyVectors(EngineStyleContext& c, const SelectorSummary& s) {
    mergeKeys(c.stateAncestorClassKeys, c.stateAncestorClassStates, s.stateAncestorClassKeys,
              s.stateAncestorClassStates);
    mergeKeys(c.stateAncestorIdKeys, c.stateAncestorIdStates, s.stateAncestorIdKeys, s.stateAncestorIdStates);
    mergeKeys(c.stateAncestorTypeKeys, c.stateAncestorTypeStates, s.stateAncestorTypeKeys,
              s.stateAncestorTypeStates);
    mergeKeys(c.stateSiblingClassKeys, c.stateSiblingClassStates, s.stateSiblingClassKeys,
              s.stateSiblingClassStates);
    mergeKeys(c.stateSiblingIdKeys, c.stateSiblingIdStates, s.stateSiblingIdKeys, s.stateSiblingIdStates);
    mergeKeys(c.stateSiblingTypeKeys, c.stateSiblingTypeStates, s.stateSiblingTypeKeys,
              s.stateSiblingTypeStates);
}

// Keys and states have to be emptied together. mergeKeys finds a key's position and uses it as an
// index into the states, so a key vector left filled beside an empty state vector would be indexed
// past its end.
void clearKeyVectors(EngineStyleContext& c) {
    for (std::vector<uint32_t>* v :
         {&c.stateAncestorClassKeys, &c.stateAncestorIdKeys, &c.stateAncestorTypeKeys,
          &c.stateAncestorClassStates, &c.stateAncestorIdStates, &c.stateAncestorTypeStates,
          &c.stateSiblingClassKeys, &c.stateSiblingIdKeys, &c.stateSiblingTypeKeys,
          &c.stateSiblingClassStates, &c.stateSiblingIdStates, &c.stateSiblingTypeStates})
        v->clear();
}

// Merging only ever adds bits, so the fields must have been reset before the first sheet is added.
// For the same reason a detached sheet cannot be subtracted; its bits go away only through a full
// rebuildSheetIndexes. A new mask in the summary needs a line here and a reset there.
void addSummary(EngineStyleContext& c, const SelectorSummary& s) {
    mergeKeyVectors(c, s);
    c.ancestorClassBloom |= s.ancestorClassBloom, c.ancestorIdBloom |= s.ancestorIdBloom;
    c.ancestorTypeBloom |= s.ancestorTypeBloom;
    c.structuralSubjectClasses |= s.structuralSubjectClasses,
        c.structuralSubjectIds |= s.structuralSubjectIds;
    c.structuralSubjectTypes |= s.structuralSubjectTypes;
    c.combinedSubjectClasses |= s.combinedSubjectClasses, c.combinedSubjectIds |= s.combinedSubjectIds;
    c.combinedSubjectTypes |= s.combinedSubjectTypes;
    c.keylessSubjectContextClasses |= s.keylessSubjectContextClasses;
    c.keylessSubjectContextIds |= s.keylessSubjectContextIds;
    c.keylessSubjectContextTypes |= s.keylessSubjectContextTypes;
    c.siblingSubjectClasses |= s.siblingSubjectClasses, c.siblingSubjectIds |= s.siblingSubjectIds;
    c.siblingSubjectTypes |= s.siblingSubjectTypes;
    c.subjectClassBloom |= s.subjectClassBloom, c.subjectIdBloom |= s.subjectIdBloom;
    c.subjectTypeBloom |= s.subjectTypeBloom;
    c.stateAncestorClasses |= s.stateAncestorClasses, c.stateAncestorIds |= s.stateAncestorIds;
    c.stateAncestorTypes |= s.stateAncestorTypes;
    c.keylessAncestorStates |= s.keylessAncestorStates;
    c.stateSiblingClasses |= s.stateSiblingClasses, c.stateSiblingIds |= s.stateSiblingIds;
    c.stateSiblingTypes |= s.stateSiblingTypes;
    c.subjectHasNthChild |= s.subjectHasNthChild, c.subjectHasNthLastChild |= s.subjectHasNthLastChild;
    c.subjectHasRoot |= s.subjectHasRoot, c.subjectAfterSibling |= s.subjectAfterSibling;
    c.subjectAfterLaterSibling |= s.subjectAfterLaterSibling;
    c.subjectAfterNextSibling |= s.subjectAfterNextSibling;
    // This is a length, not a set of bits, so the largest one wins: runs of 1 and 2 give 2, where
    // an OR would give 3.
    c.longestSiblingRun = std::max(c.longestSiblingRun, s.longestSiblingRun);
    c.hasInheritRules |= s.hasInheritRules, c.hasKeylessInheritRule |= s.hasKeylessInheritRule;
    c.inheritSubjectClasses |= s.inheritSubjectClasses, c.inheritSubjectIds |= s.inheritSubjectIds;
    c.inheritSubjectTypes |= s.inheritSubjectTypes;
    c.laterSiblingStateKeys |= s.laterSiblingStateKeys;
    // The flag works as an AND over the sheets: a single sheet that is not simple, or one whose
    // keys no longer fit, clears it for the whole context. A sheet that is not simple adds none of
    // its keys, because the test stops before the call.
    if (!s.simpleLaterSiblings || !addLaterSiblingKeys(c, s.laterSiblingKeys)) c.simpleLaterSiblings = 0;
}

} // namespace

// Recomputes every merged field from nothing: reset, one addSummary per sheet, then the two
// structures built from whole rules. The resets must come first because addSummary only ORs,
// appends or takes a maximum; a field left out would keep bits of sheets that are gone.
void EngineStyleContext::rebuildSheetIndexes() {
    ancestorClassBloom = ancestorIdBloom = ancestorTypeBloom = 0;
    structuralSubjectClasses = structuralSubjectIds = structuralSubjectTypes = 0;
    combinedSubjectClasses = combinedSubjectIds = combinedSubjectTypes = 0;
    keylessSubjectContextClasses = keylessSubjectContextIds = keylessSubjectContextTypes = 0;
    siblingSubjectClasses = siblingSubjectIds = siblingSubjectTypes = 0;
    subjectClassBloom = subjectIdBloom = subjectTypeBloom = 0;
    stateAncestorClasses = stateAncestorIds = stateAncestorTypes = 0;
    stateSiblingClasses = stateSiblingIds = stateSiblingTypes = 0;
    keylessAncestorStates = 0;
    subjectHasNthChild = subjectHasNthLastChild = subjectHasRoot = 0;
    subjectAfterSibling = subjectAfterLaterSibling = subjectAfterNextSibling = 0;
    longestSiblingRun = 0;
    hasInheritRules = hasKeylessInheritRule = 0;
    inheritSubjectClasses = inheritSubjectIds = inheritSubjectTypes = 0;
    laterSiblingStateKeys = 0;
    // Starts at 1, unlike the other flags, since sheets can only clear it. Without sheets it stays
    // 1 beside an empty key set.
    simpleLaterSiblings = 1;
    // Setting the count to 0 is enough to empty the set; old values remain in the array, but the
    // loops read only below the count.
    laterSiblingKeyCount = 0;
    laterSiblingKeyMask = 0;
    unindexedAncestorClasses = unindexedAncestorIds = unindexedAncestorTypes = 0;
    unindexedChildCombinator = 0;
    clearKeyVectors(*this);
    cascadeSiblingScanReset();
    for (const SheetEntry& e : sheetList())
        if (e.sheet) addSummary(*this, e.sheet->summary);
    collectAncestorStateKeys();
    buildChainIndex();
}

// Records, for each compound left of the subject that tests a dynamic state, which keys an element
// must have at once for that state to matter. For ".menu.open:hover .item" the set is {menu, open}
// with hover, so descendantStateBits can ignore hover on an element that has only the class menu.
void EngineStyleContext::collectAncestorStateKeys() {
    ancestorStateKeySets.clear();
    ancestorStateKeys.clear();
    forEachCombinedRule(sheets, [this](size_t, size_t, const StyleSheet&, const SelectorRecord&,
                                       const std::vector<CompoundView>& compounds) {
        // The last compound is the subject. The callback relies on getting at least one compound,
        // as an empty list would make this unsigned subtraction wrap.
        const size_t subject = compounds.size() - 1;
        const uint8_t into = compounds[subject].compound->combinator;
        const bool siblingSubject = into == kCombinatorNext || into == kCombinatorLater;
        std::vector<ChainKey> keys;
        for (size_t k = 0; k < subject; ++k) {
            uint32_t d = 0;
            // The state flags of negated simples count too: a state that a rule excludes changes
            // the match just as one it demands.
            for (const SimpleSelector& s : compounds[k].simples) d |= s.flags & kDynamicStateMask;
            // When the subject is joined by a sibling combinator, the compound right before it is
            // a sibling and not an ancestor, so its states are left out. In ".a:hover + .b"
            // nothing is recorded; in ".a:hover .b + .c" the compound .a still is.
            if (!d || (siblingSubject && k + 1 == subject)) continue;
            keys.clear();
            // Negated keys are dropped because the set lists names the element must have. Leaving
            // out a condition only makes the set easier to meet, so the result may keep a state
            // too many but does not lose one by it.
            for (const SimpleSelector& s : compounds[k].simples)
                if (isKeySimple(s) && !s.negated() && s.value) keys.push_back({s.value, s.kind(), 0});
            // A compound with states but no keys, such as the first one of ":hover .b", makes no
            // set. An empty set would be met by every element; descendantStateBits adds keyless
            // states separately.
            if (!keys.empty()) addAncestorStateKeys(keys.data(), keys.size(), d);
        }
    });
}

// A set with the same keys in the same order gets the new states ORed in. The same keys in another
// order form a second set, which costs space but does not change what descendantStateBits keeps.
void EngineStyleContext::addAncestorStateKeys(const ChainKey* keys, size_t count, uint32_t states) {
    for (AncestorStateKeySet& set : ancestorStateKeySets)
        if (set.keyCount == count &&
            std::equal(keys, keys + count, ancestorStateKeys.begin() + set.firstKey)) {
            set.stateMask |= states;
            return;
        }
    const size_t first = ancestorStateKeys.size();
    if (first + count > 0xFFFF) return;
    ancestorStateKeys.insert(ancestorStateKeys.end(), keys, keys + count);
    // Sets refer to their keys by position, so the shared array may grow and reallocate without
    // spoiling them. The bound above keeps both narrowing casts exact.
    ancestorStateKeySets.push_back({uint16_t(first), uint16_t(count), states});
}

// ---- state sensitivity ----

namespace {

// The states recorded for a name in a key vector: the first equal entry's.
uint32_t statesOf(const std::vector<uint32_t>& keys, const std::vector<uint32_t>& states, uint32_t name) {
    for (size_t i = 0; i < keys.size() && i < states.size(); ++i)
        if (keys[i] == name) return states[i];
    // A name can pass the mask test merely by sharing a bit with a recorded one; 0 is how the
    // callers learn that it has no entry.
    return 0;
}

// Calls f(kind, name) for the type id (kind 1), the id (3) and each class
// (2) of the element, each class group ending at its first 0.
template <class F> void forEachName(const CssNode& node, F f) {
    if (node.cssTypeId.value) f(kSimpleType, node.cssTypeId.value);
    if (node.cssId.value) f(kSimpleId, node.cssId.value);
    for (const QVID* list : {node.textClassIds, node.codeClassIds})
        for (int i = 0; i < 4 && list[i].value; ++i) f(kSimpleClass, list[i].value);
}

} // namespace

// The four bits of one name of the given kind.
static uint8_t nameSensitivity(const EngineStyleContext& c, uint8_t kind, uint32_t name) {
    // The masks have 64 bits for 32-bit names, so different names share bits. Results 1, 2 and 8
    // rest on the mask alone and may be set for a name no rule uses; the cost is extra work, not a
    // missed match.
    const uint64_t bit = bloomBit(name);
    auto pick = [kind](uint64_t types, uint64_t ids, uint64_t classes) {
        return kind == kSimpleType ? types : kind == kSimpleId ? ids : classes;
    };
    uint8_t out = 0;
    if (pick(c.structuralSubjectTypes, c.structuralSubjectIds, c.structuralSubjectClasses) & bit) out |= 1;
    if (pick(c.combinedSubjectTypes, c.combinedSubjectIds, c.combinedSubjectClasses) & bit) out |= 2;
    if (pick(c.stateAncestorTypes, c.stateAncestorIds, c.stateAncestorClasses) & bit) {
        // Result 4 is confirmed by an exact lookup in the key vector of the same kind, so a shared
        // mask bit alone does not set it.
        const uint32_t states =
            kind == kSimpleType ? statesOf(c.stateAncestorTypeKeys, c.stateAncestorTypeStates, name)
            : kind == kSimpleId ? statesOf(c.stateAncestorIdKeys, c.stateAncestorIdStates, name)
                                : statesOf(c.stateAncestorClassKeys, c.stateAncestorClassStates, name);
        if (states) out |= 4;
    }
    if (pick(c.keylessSubjectContextTypes, c.keylessSubjectContextIds, c.keylessSubjectContextClasses) & bit)
        out |= 8;
    return out;
}

// Computes the answer afresh from the merged masks. Storing it in typeSensitivity is left to the
// two callers.
uint8_t EngineStyleContext::perTypeSensitivity(uint32_t type) const {
    return nameSensitivity(*this, kSimpleType, type);
}

// The type's part comes from a cache, while the id and classes are worked out on each call.
// Although the method is const, a cache miss writes to typeSensitivity, so a call is not a pure
// read.
uint8_t EngineStyleContext::computeStateSensitivity(const CssNode& node) const {
    uint8_t out = 0;
    if (const uint32_t type = node.cssTypeId.value) {
        uint8_t v = typeSensitivity.findValue(type);
        // 0xFF stands for "not cached". It cannot be mistaken for a stored answer, because
        // nameSensitivity sets no bit above 8 and so returns at most 15.
        if (v == 0xFF) {
            v = perTypeSensitivity(type);
            typeSensitivity.insert(type, v);
        }
        out |= v & 15;
    }
    // A state rule without keys can be met by an element of any name, so this bit is set for every
    // element and not looked up by name.
    if (keylessAncestorStates) out |= kStatesMatterToDescendants;
    forEachName(node, [&](uint8_t kind, uint32_t name) {
        // The type was already answered through the cache above; only the id and the classes are
        // left.
        if (kind != kSimpleType) out |= nameSensitivity(*this, kind, name);
    });
    return out;
}

// Fills the cache ahead for the types the sheets name; other types are added by
// computeStateSensitivity when first met. The answers are read from the merged masks and key
// vectors, so those must be up to date before this runs.
void EngineStyleContext::buildTypeSensitivityCache() {
    typeSensitivityGeneration = generation;
    for (const SheetEntry& e : sheets) {
        if (!e.sheet) continue;
        for (const SimpleSelector& s : e.sheet->simpleSelectors) {
            // A type that already has an entry keeps it, so one named by many selectors is
            // computed once.
            if (s.kind() != kSimpleType || typeSensitivity.find(s.value) >= 0) continue;
            typeSensitivity.insert(s.value, perTypeSensitivity(s.value));
        }
    }
}

// ---- state bits that restyle others ----

uint32_t EngineStyleContext::descendantStateBits(const CssNode& node) const {
    uint32_t b = 0;
    forEachName(node, [&](uint8_t kind, uint32_t name) {
        // The mask test spares most names the linear search in statesOf.
        const uint64_t bit = bloomBit(name);
        if (kind == kSimpleType && (stateAncestorTypes & bit))
            b |= statesOf(stateAncestorTypeKeys, stateAncestorTypeStates, name);
        if (kind == kSimpleId && (stateAncestorIds & bit))
            b |= statesOf(stateAncestorIdKeys, stateAncestorIdStates, name);
        if (kind == kSimpleClass && (stateAncestorClasses & bit))
            b |= statesOf(stateAncestorClassKeys, stateAncestorClassStates, name);
    });
    if (b) {
        // Only the states of compounds whose every key the element meets.
        uint32_t kept = 0;
        for (const AncestorStateKeySet& set : ancestorStateKeySets) {
            if (!(set.stateMask & b)) continue;
            bool meets = true;
            for (uint16_t i = 0; i < set.keyCount && meets; ++i) {
                const ChainKey& k = ancestorStateKeys[size_t(set.firstKey) + i];
                meets = k.kind == kSimpleId      ? k.value == node.cssId.value
                        : k.kind == kSimpleClass ? nodeHasClass(node, k.value)
                                                 : k.value == node.cssTypeId.value;
            }
            // One met set is enough to keep a state, even if other sets with the same state fail.
            if (meets) kept |= b & set.stateMask;
        }
        b = kept;
    }
    // Keyless states are joined after the narrowing. They belong to no key set, so adding them
    // earlier would let the loop drop them.
    return mapStateBits(b | keylessAncestorStates);
}

// Works like the first step of descendantStateBits but without its narrowing: the keys of a
// compound are not checked together, so a state may be reported for an element that has only one
// of the names.
uint32_t EngineStyleContext::siblingStateBits(const CssNode& node, bool& later) const {
    uint32_t bits = 0;
    later = false;
    forEachName(node, [&](uint8_t kind, uint32_t name) {
        const uint64_t bit = bloomBit(name);
        uint32_t s = 0;
        if (kind == kSimpleType && (stateSiblingTypes & bit))
            s = statesOf(stateSiblingTypeKeys, stateSiblingTypeStates, name);
        if (kind == kSimpleId && (stateSiblingIds & bit))
            s = statesOf(stateSiblingIdKeys, stateSiblingIdStates, name);
        if (kind == kSimpleClass && (stateSiblingClasses & bit))
            s = statesOf(stateSiblingClassKeys, stateSiblingClassStates, name);
        bits |= s;
        // Set only by a name that contributed states. The mask can hold the bit for another name,
        // so true means that later siblings may be affected.
        if (s && (laterSiblingStateKeys & bit)) later = true;
    });
    return mapStateBits(bits);
}

// Bit i of the result means that the element carries laterSiblingKeys[i]. With the keys {5, 9}, an
// element whose only listed name is 9 gives 2. The positions follow the order of merging, so
// results from before and after a rebuild cannot be compared. The kind is ignored: an id and a
// class of equal value set the same bit.
uint64_t EngineStyleContext::siblingNameBits(const CssNode& node) const {
    uint64_t out = 0;
    forEachName(node, [&](uint8_t, uint32_t name) {
        if (!(laterSiblingKeyMask & bloomBit(name))) return;
        for (uint8_t i = 0; i < laterSiblingKeyCount; ++i)
            if (laterSiblingKeys[i] == name) {
                out |= uint64_t(1) << i;
                // The keys are distinct, so there is no second position to find.
                break;
            }
    });
    return out;
}

} // namespace qv::css
