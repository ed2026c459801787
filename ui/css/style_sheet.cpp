/*
 * Records are appended to tables and handed back as positions, which the readers turn into records
 * or spans after a bounds check. Selectors must be added before the rules that name them, and
 * compounds, simple selectors and keyframes that belong together must be consecutive, because
 * their owner holds only a first index and a count. A full table refuses the record, and
 * droppedAnything gathers the flags raised for that. New rules show up in the lookups by type,
 * class and id only after finalizeRules, which builds the sorted indexes that equalKeyRange
 * searches.
 */
#include "ui/css/style_sheet.h"

#include <algorithm>
#include <utility>

#include "ui/css/css_shared_tables.h"
#include "ui/css/keyframe_animation.h"

namespace qv::css {

void StyleSheet::destroy() {
    // Runs first, while the keyframes and declarations of the sheet still stand.
    stopCSSAnimationsOfSheet(this);
    rules = {}, selectors = {}, declarations = {}, compounds = {}, simpleSelectors = {};
    attributeSelectors = {}, diagnostics = {};
    customProperties.clear();
    // The shared table is told the address range of the pool's items, so this has to come before
    // the pool is cleared and the addresses are gone.
    if (!fontFeaturePool.items.empty())
        FontFeatureTable::shared().forgetRange(fontFeaturePool.items.data(),
                                               fontFeaturePool.items.data() + fontFeaturePool.items.size());
    transitionPool.clear(), shadowPool.clear(), filterPool.clear(), fontFeaturePool.clear();
    backgroundLayerPool.clear(), animationPool.clear(), calcNodePool.clear();
    mediaConditionLists = {}, borderImages = {}, gradients = {}, gradientStops = {};
    keyframesIndex = {}, keyframes = {}, nestedValues = {};
    summary = SelectorSummary();
    rulesByType = {}, rulesByClass = {}, rulesById = {}, unkeyedRules = {};
    overflowed = 0, rulesDirty = 0;
}

void StyleSheet::reserveForSource(size_t length) {
    // Only capacity changes, so a poor estimate costs a reallocation and no data. A source of 4000
    // bytes reserves 101 declarations, 23 rules and 41 simple selectors.
    auto grow = [](auto& v, size_t n) {
        if (v.capacity() < n) v.reserve(n);
    };
    grow(declarations, length / 40 + 1);
    grow(rules, length / 180 + 1);
    grow(selectors, length / 180 + 1);
    grow(compounds, length / 140 + 1);
    grow(simpleSelectors, length / 100 + 1);
}

bool StyleSheet::addRule(const RuleRecord& rule) {
    // The selector must already be stored, which lets finalizeRules index selectors without a
    // check. A selector id of kNoId fails here too, since the table never grows past 65535 through
    // addSelector.
    if (rules.size() >= kMaxTableEntries || rule.selector >= selectors.size()) {
        overflowed = 1;
        return false;
    }
    rules.push_back(rule);
    rulesDirty = 1;
    return true;
}

uint16_t StyleSheet::addSelector(const SelectorRecord& selector) {
    // With at most 65535 entries the highest id is 65534, so a real id never equals kNoId.
    if (selectors.size() >= kMaxTableEntries) {
        dropped = 1;
        return kNoId;
    }
    selectors.push_back(selector);
    return uint16_t(selectors.size() - 1);
}

bool StyleSheet::addCompound(const CompoundSelector& compound) {
    if (compounds.size() >= kMaxTableEntries) {
        overflowed = 1;
        return false;
    }
    compounds.push_back(compound);
    return true;
}

bool StyleSheet::addSimpleSelector(const SimpleSelector& simple) {
    if (simpleSelectors.size() >= kMaxTableEntries) {
        overflowed = 1;
        return false;
    }
    simpleSelectors.push_back(simple);
    return true;
}

uint32_t StyleSheet::addAttributeSelector(const AttributeSelector& attribute) {
    // No cap is needed as in the other tables, because the index is returned in 32 bits.
    attributeSelectors.push_back(attribute);
    return uint32_t(attributeSelectors.size() - 1);
}

uint16_t StyleSheet::addDeclaration(const Declaration& declaration) {
    if (declarations.size() >= kMaxTableEntries) {
        dropped = 1;
        return kNoId;
    }
    declarations.push_back(declaration);
    return uint16_t(declarations.size() - 1);
}

void StyleSheet::addDiagnostic(uint64_t offset, jx::ImmutableString message, jx::ImmutableString source) {
    diagnostics.push_back({offset, std::move(message), std::move(source)});
}

bool StyleSheet::droppedAnything() const {
    // A pool also answers kNoId for an empty list, but leaves its refused flag alone, so empty
    // lists do not count as dropped.
    return overflowed || dropped || transitionPool.refused || shadowPool.refused || filterPool.refused ||
           fontFeaturePool.refused || backgroundLayerPool.refused || animationPool.refused ||
           calcNodePool.refused;
}

uint16_t StyleSheet::addBorderImage(const BorderImageValue& record) {
    if (borderImages.size() >= kMaxTableEntries) {
        dropped = 1;
        return kNoId;
    }
    borderImages.push_back(record);
    return uint16_t(borderImages.size() - 1);
}

uint16_t StyleSheet::addGradient(GradientValue record, std::span<const GradientStop> stops) {
    // stopCount is a single byte, so a list of 300 stops keeps its first 255.
    const size_t count = std::min<size_t>(stops.size(), 255);
    // Both tables are checked before either is written, so a refused gradient leaves no stray
    // stops behind.
    if (gradients.size() >= kMaxTableEntries || gradientStops.size() + count > kMaxTableEntries) {
        dropped = 1;
        return kNoId;
    }
    // Taken before the insert, while the size is still the index of the first new stop. Whatever
    // range the caller put in the record is overwritten.
    record.firstStop = uint16_t(gradientStops.size());
    record.stopCount = uint8_t(count);
    gradientStops.insert(gradientStops.end(), stops.begin(), stops.begin() + std::ptrdiff_t(count));
    gradients.push_back(record);
    return uint16_t(gradients.size() - 1);
}

uint16_t StyleSheet::addKeyframes(uint32_t nameHash, std::span<const KeyframeRecord> frames) {
    if (keyframesIndex.size() >= kMaxTableEntries || keyframes.size() + frames.size() > kMaxTableEntries) {
        dropped = 1;
        return kNoId;
    }
    // The entry takes the current size of keyframes as its start, so it must be pushed before the
    // frames are appended.
    keyframesIndex.push_back({nameHash, uint16_t(keyframes.size()), uint16_t(frames.size())});
    keyframes.insert(keyframes.end(), frames.begin(), frames.end());
    return uint16_t(keyframesIndex.size() - 1);
}

uint16_t StyleSheet::addMediaConditionList(std::span<const uint16_t> codes) {
    if (codes.empty() || codes.size() > kMaxTableEntries ||
        mediaConditionLists.size() + codes.size() + 1 >= 0x8000)
        return kNoId;
    // Each list is stored as a length word followed by its codes. In an empty table a list of two
    // codes takes words 0 to 2 and returns offset 0, and the next list starts at offset 3.
    const uint16_t offset = uint16_t(mediaConditionLists.size());
    mediaConditionLists.push_back(uint16_t(codes.size()));
    mediaConditionLists.insert(mediaConditionLists.end(), codes.begin(), codes.end());
    return offset;
}

uint16_t StyleSheet::addNestedValue(const StyleValue& value) {
    if (nestedValues.size() >= 65534) {
        dropped = 1;
        return 0;
    }
    nestedValues.push_back(value);
    // The size after the push is the 1-based position, which leaves 0 free to mean refused.
    // nestedValue takes a zero-based index, so position 1 is read with index 0.
    return uint16_t(nestedValues.size());
}

const BorderImageValue* StyleSheet::borderImage(uint16_t id) const {
    // The pointer leads into the vector, so a later addBorderImage may invalidate it. kNoId is out
    // of range and gives null.
    return id < borderImages.size() ? &borderImages[id] : nullptr;
}

const GradientValue* StyleSheet::gradient(uint16_t id) const {
    return id < gradients.size() ? &gradients[id] : nullptr;
}

std::span<const GradientStop> StyleSheet::stopsOf(uint16_t first, uint16_t count) const {
    // Only the low byte of count is used, matching the width of stopCount.
    const size_t n = count & 0xFF;
    if (n == 0 || size_t(first) + n > gradientStops.size()) return {};
    return std::span<const GradientStop>(gradientStops.data() + first, n);
}

std::span<const uint16_t> StyleSheet::mediaConditionList(uint16_t offset) const {
    if (offset >= mediaConditionLists.size()) return {};
    const size_t length = mediaConditionLists[offset];
    // The offset must be one that addMediaConditionList returned, because the word found there is
    // taken as the length. The check keeps the span inside the table.
    if (size_t(offset) + length + 1 > mediaConditionLists.size()) return {};
    return std::span<const uint16_t>(mediaConditionLists.data() + offset + 1, length);
}

StyleValue StyleSheet::nestedValue(size_t index) const {
    return index < nestedValues.size() ? nestedValues[index] : StyleValue();
}

const KeyframesEntry* StyleSheet::findKeyframes(uint32_t nameHash) const {
    // Searches from the end, so the set added last wins when a name occurs twice.
    for (size_t i = keyframesIndex.size(); i-- > 0;)
        if (keyframesIndex[i].name == nameHash) return &keyframesIndex[i];
    return nullptr;
}

std::span<const RuleKeyEntry> StyleSheet::equalKeyRange(const std::vector<RuleKeyEntry>& index,
                                                        uint32_t key) {
    // The index must be sorted by key. Entries of equal key are also sorted by rule position, so
    // the span comes out in cascade order.
    auto lo = std::lower_bound(index.begin(), index.end(), key,
                               [](const RuleKeyEntry& e, uint32_t k) { return e.key < k; });
    auto hi =
        std::upper_bound(lo, index.end(), key, [](uint32_t k, const RuleKeyEntry& e) { return k < e.key; });
    return std::span<const RuleKeyEntry>(index.data() + (lo - index.begin()), size_t(hi - lo));
}

} // namespace qv::css
