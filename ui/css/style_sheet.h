#pragma once
// A compiled style sheet: rules, selectors, compounds, simple selectors and
// declarations in flat tables under 16-bit indexes, value pools addressed by
// 16-bit list ids (0xFFFF none), and after finalizeRules the rules in
// cascade order with their lookup indexes and the selector summary.
#include <cstdint>
#include <span>
#include <vector>

#include "base/immutable_string.h"
#include "ui/style/custom_property_map.h"
#include "ui/style/style_records.h"
#include "ui/style/style_value.h"

namespace qv::css {

constexpr uint16_t kNoId = 0xFFFF;
constexpr uint32_t kMaxTableEntries = 65535;

// SimpleSelector::flags: pseudo-class bits 0-19, kind in bits 20-23, negation bit 24.
enum : uint32_t {
    kPseudoHover = 0x1,
    kPseudoActive = 0x2,
    kPseudoFocus = 0x4,
    kPseudoFocusVisible = 0x8,
    kPseudoFocusWithin = 0x10,
    kPseudoDisabled = 0x20,
    kPseudoChecked = 0x40,
    kPseudoSelected = 0x80,
    kPseudoFirstChild = 0x100,
    kPseudoLastChild = 0x200,
    kPseudoOnlyChild = 0x400,
    kPseudoEmpty = 0x800,
    kPseudoNthChild = 0x1000,
    kPseudoNthLastChild = 0x2000,
    kPseudoDropActive = 0x4000,
    kPseudoIndeterminate = 0x8000,
    kPseudoLink = 0x10000,
    kPseudoVisited = 0x20000,
    kPseudoRoot = 0x40000,
    kDynamicStateMask = 0xBC0FF,
    kStructuralMask = 0x3F00,
    kSelectorNegated = 1u << 24,
};
enum : uint8_t {
    kSimpleUniversal = 0,
    kSimpleType = 1,
    kSimpleClass = 2,
    kSimpleId = 3,
    kSimpleAttribute = 4
};
// CompoundSelector::combinator.
enum : uint8_t {
    kCombinatorNone = 0,
    kCombinatorDescendant = 1,
    kCombinatorChild = 2,
    kCombinatorNext = 3,
    kCombinatorLater = 4
};

struct SimpleSelector {
    uint32_t flags = 0;
    uint32_t value = 0; // name hash, attribute index, or (a << 16) | (b & 0xFFFF)

    constexpr uint8_t kind() const { return uint8_t((flags >> 20) & 0xF); }
    constexpr bool negated() const { return (flags & kSelectorNegated) != 0; }
    static constexpr uint32_t kindBits(uint8_t kind) { return uint32_t(kind) << 20; }
};

struct CompoundSelector {
    uint8_t combinator = kCombinatorNone;
    uint16_t firstSimple = 0;
    uint16_t simpleCount = 0;
};

struct SelectorRecord {
    uint64_t ancestorKeyBloom = 0;
    uint32_t specificity = 0; // ids << 16 | classes << 8 | types
    uint16_t compoundCount = 0;
    uint16_t firstCompound = 0;
    uint32_t subjectStates = 0;
    uint32_t ancestorStates = 0;
    uint32_t siblingStates = 0;
    uint8_t pseudoElement = 0; // 1 ::before, 2 ::after
    uint8_t unsupported = 0;
};

struct AttributeSelector {
    uint32_t name = 0;
    uint32_t value = 0;
    uint8_t hasValue = 0;
};

struct RuleRecord {
    uint16_t selector = 0;
    uint16_t firstDeclaration = 0;
    uint16_t declarationCount = 0;
    uint16_t sourceOrder = 0;
    uint16_t mediaTag = 0;
};

struct Declaration {
    uint8_t property = 0;
    uint16_t important = 0;
    StyleValue value;
};

struct SheetDiagnostic {
    uint64_t offset = 0; // into the text named by `source`
    jx::ImmutableString message;
    jx::ImmutableString source; // the @import name; empty for the sheet's own text
};

struct KeyframeRecord {
    float offset = 0; // 0..1
    uint16_t firstDeclaration = 0;
    uint16_t declarationCount = 0;
    // Without a timing function of its own: linear, jump term 1, zeros.
    TimingFunction timing{0, kTimingEasing, kJumpEnd, 0, 0, 0, 0, 0};
    uint8_t hasTiming = 0;
};

struct KeyframesEntry {
    uint32_t name = 0;
    uint16_t firstKeyframe = 0;
    uint16_t keyframeCount = 0;
};

struct RuleKeyEntry {
    uint32_t key = 0;
    uint16_t rule = 0;
};

// Lists of records: list n runs from starts[n] to the next start (or the end).
template <class T> struct ValuePool {
    std::vector<T> items;
    std::vector<uint16_t> starts;
    uint8_t refused = 0; // a non-empty list did not fit

    uint16_t add(std::span<const T> list) {
        if (list.empty()) return kNoId;
        if (starts.size() >= kMaxTableEntries || items.size() + list.size() > kMaxTableEntries) {
            refused = 1;
            return kNoId;
        }
        starts.push_back(uint16_t(items.size()));
        items.insert(items.end(), list.begin(), list.end());
        return uint16_t(starts.size() - 1);
    }
    std::span<const T> list(uint16_t id) const {
        if (id >= starts.size()) return {};
        const size_t end = size_t(id) + 1 < starts.size() ? starts[id + 1] : items.size();
        return std::span<const T>(items.data() + starts[id], end - starts[id]);
    }
    void clear() {
        items.clear(), starts.clear();
        items.shrink_to_fit(), starts.shrink_to_fit();
    }
};

// The summary of the sheet's selectors that the matcher and the context read.
struct SelectorSummary {
    uint64_t ancestorClassBloom = 0, ancestorIdBloom = 0, ancestorTypeBloom = 0;
    uint64_t structuralSubjectClasses = 0, structuralSubjectIds = 0, structuralSubjectTypes = 0;
    uint64_t combinedSubjectClasses = 0, combinedSubjectIds = 0, combinedSubjectTypes = 0;
    uint64_t keylessSubjectContextClasses = 0, keylessSubjectContextIds = 0, keylessSubjectContextTypes = 0;
    uint64_t siblingSubjectClasses = 0, siblingSubjectIds = 0, siblingSubjectTypes = 0;
    uint64_t subjectClassBloom = 0, subjectIdBloom = 0, subjectTypeBloom = 0;
    uint8_t hasInheritRules = 0, hasKeylessInheritRule = 0;
    uint64_t inheritSubjectClasses = 0, inheritSubjectIds = 0, inheritSubjectTypes = 0;
    uint64_t stateAncestorClasses = 0, stateAncestorIds = 0, stateAncestorTypes = 0;
    std::vector<uint32_t> stateAncestorClassKeys, stateAncestorIdKeys, stateAncestorTypeKeys;
    std::vector<uint32_t> stateAncestorClassStates, stateAncestorIdStates, stateAncestorTypeStates;
    uint32_t keylessAncestorStates = 0;
    uint64_t stateSiblingClasses = 0, stateSiblingIds = 0, stateSiblingTypes = 0;
    std::vector<uint32_t> stateSiblingClassKeys, stateSiblingIdKeys, stateSiblingTypeKeys;
    std::vector<uint32_t> stateSiblingClassStates, stateSiblingIdStates, stateSiblingTypeStates;
    uint8_t subjectHasNthChild = 0, subjectHasNthLastChild = 0, subjectHasRoot = 0;
    uint8_t subjectAfterSibling = 0, subjectAfterLaterSibling = 0, subjectAfterNextSibling = 0;
    uint8_t longestSiblingRun = 0;
    uint8_t hasChildCombinator = 0, hasPseudoElement = 0;
    uint64_t laterSiblingStateKeys = 0;
    uint8_t simpleLaterSiblings = 1;
    std::vector<uint32_t> laterSiblingKeys; // at most 64
};

// Bit (hash mod 64) of a bloom or key mask.
constexpr uint64_t bloomBit(uint32_t hash) {
    return uint64_t(1) << (hash & 63);
}
constexpr uint64_t kAnyKey = ~uint64_t(0);

class StyleSheet {
public:
    StyleSheet() = default;
    ~StyleSheet() { destroy(); }
    StyleSheet(const StyleSheet&) = delete;
    StyleSheet& operator=(const StyleSheet&) = delete;

    // Releases everything the sheet holds; it is empty afterwards.
    void destroy();
    // Grows the table capacities for a source text of `length` bytes.
    void reserveForSource(size_t length);

    // Appending. Refusals set `overflowed` (rules, compounds, simple
    // selectors) or answer kNoId; 65535 records fit in every table.
    bool addRule(const RuleRecord& rule);
    uint16_t addSelector(const SelectorRecord& selector);
    bool addCompound(const CompoundSelector& compound);
    bool addSimpleSelector(const SimpleSelector& simple);
    uint32_t addAttributeSelector(const AttributeSelector& attribute);
    uint16_t addDeclaration(const Declaration& declaration);
    void addDiagnostic(uint64_t offset, jx::ImmutableString message, jx::ImmutableString source = {});
    // Whether any table or pool refused a record since the sheet was made.
    bool droppedAnything() const;

    uint16_t addAnimations(std::span<const AnimationEntry> list) { return animationPool.add(list); }
    uint16_t addTransitions(std::span<const TransitionEntry> list) { return transitionPool.add(list); }
    uint16_t addShadows(std::span<const ShadowValue> list) { return shadowPool.add(list); }
    uint16_t addFilters(std::span<const FilterFunction> list) { return filterPool.add(list); }
    uint16_t addFontFeatures(std::span<const FontFeatureRecord> list) { return fontFeaturePool.add(list); }
    uint16_t addBackgroundLayers(std::span<const BackgroundLayer> list) {
        return backgroundLayerPool.add(list);
    }
    uint16_t addCalcNodes(std::span<const CalcNode> list) { return calcNodePool.add(list); }
    uint16_t addBorderImage(const BorderImageValue& record);
    uint16_t addGradient(GradientValue record, std::span<const GradientStop> stops);
    uint16_t addKeyframes(uint32_t nameHash, std::span<const KeyframeRecord> frames);
    // The offset of the list's length word (below 0x8000), kNoId when refused.
    uint16_t addMediaConditionList(std::span<const uint16_t> codes);
    // The 1-based position of the new value; 0 when 65534 are stored.
    uint16_t addNestedValue(const StyleValue& value);

    // Reading; ids out of range read as empty lists or null records.
    std::span<const AnimationEntry> animations(uint16_t id) const { return animationPool.list(id); }
    std::span<const TransitionEntry> transitions(uint16_t id) const { return transitionPool.list(id); }
    std::span<const ShadowValue> shadows(uint16_t id) const { return shadowPool.list(id); }
    std::span<const FilterFunction> filters(uint16_t id) const { return filterPool.list(id); }
    std::span<const FontFeatureRecord> fontFeatures(uint16_t id) const { return fontFeaturePool.list(id); }
    std::span<const BackgroundLayer> backgroundLayers(uint16_t id) const {
        return backgroundLayerPool.list(id);
    }
    std::span<const CalcNode> calcNodes(uint16_t id) const { return calcNodePool.list(id); }
    const BorderImageValue* borderImage(uint16_t id) const;
    const GradientValue* gradient(uint16_t id) const;
    std::span<const GradientStop> stopsOf(uint16_t first, uint16_t count) const;
    std::span<const uint16_t> mediaConditionList(uint16_t offset) const;
    StyleValue nestedValue(size_t index) const;
    const KeyframesEntry* findKeyframes(uint32_t nameHash) const;
    std::span<const RuleKeyEntry> rulesWithType(uint32_t hash) const {
        return equalKeyRange(rulesByType, hash);
    }
    std::span<const RuleKeyEntry> rulesWithClass(uint32_t hash) const {
        return equalKeyRange(rulesByClass, hash);
    }
    std::span<const RuleKeyEntry> rulesWithId(uint32_t hash) const { return equalKeyRange(rulesById, hash); }

    // Sorts the rules into cascade order and rebuilds the summary and the
    // indexes; does nothing unless rules were added since the last call.
    void finalizeRules();

    std::vector<RuleRecord> rules;
    std::vector<SelectorRecord> selectors;
    std::vector<Declaration> declarations;
    std::vector<CompoundSelector> compounds;
    std::vector<SimpleSelector> simpleSelectors;
    uint8_t overflowed = 0;
    uint8_t rulesDirty = 0;
    uint8_t dropped = 0; // a selector, declaration, keyframe set or record was refused
    uint8_t dropReported = 0;
    std::vector<AttributeSelector> attributeSelectors;
    std::vector<SheetDiagnostic> diagnostics;
    CustomPropertyMap customProperties;
    ValuePool<TransitionEntry> transitionPool;
    ValuePool<ShadowValue> shadowPool;
    ValuePool<FilterFunction> filterPool;
    ValuePool<FontFeatureRecord> fontFeaturePool;
    ValuePool<BackgroundLayer> backgroundLayerPool;
    std::vector<uint16_t> mediaConditionLists;
    std::vector<BorderImageValue> borderImages;
    std::vector<GradientValue> gradients;
    std::vector<GradientStop> gradientStops;
    ValuePool<AnimationEntry> animationPool;
    std::vector<KeyframesEntry> keyframesIndex;
    std::vector<KeyframeRecord> keyframes;
    ValuePool<CalcNode> calcNodePool;
    std::vector<StyleValue> nestedValues;
    SelectorSummary summary;
    std::vector<RuleKeyEntry> rulesByType, rulesByClass, rulesById;
    std::vector<uint16_t> unkeyedRules;

private:
    static std::span<const RuleKeyEntry> equalKeyRange(const std::vector<RuleKeyEntry>& index, uint32_t key);
    void summarizeRule(const RuleRecord& rule);
    void summarizeAncestors(SelectorRecord& sel, uint8_t subjectCombinator);
    void summarizeSubject(const SelectorRecord& sel);
    void rebuildIndexes();
};

} // namespace qv::css
