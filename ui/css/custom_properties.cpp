// Merging sheets' custom properties into a context's map, resolving var()
// chains, and media conditions.
#include <algorithm>

#include "ui/css/style_sheet.h"
#include "ui/style/custom_property_map.h"

namespace qv::css {

namespace {

// Selects the custom properties that apply under the current media state, merges them into one map
// sorted by id, and then replaces var() references by their final values. mergeSheet() is meant to
// run for the sheets first, as resolveReferences() sees only what is already in the map. Each
// entry remembers its source sheet, because the fallback index in a reference counts within that
// sheet.
constexpr uint8_t kNegated = 0x40;
constexpr int kMaxReferenceHops = 16;

// Both codes of a two-code term; the second only when the term is 256 or more.
bool termHolds(uint16_t term, const MediaState& media) {
    // The codes sit in the low and high byte. 0x4501 asks for code 1 and for the negation of code
    // 5: colour scheme 1 without reduced motion.
    if (!mediaCodeHolds(uint8_t(term & 0xFF), media)) return false;
    return term < 256 || mediaCodeHolds(uint8_t(term >> 8), media);
}

} // namespace

// Bit 0x40 inverts a code, so 0x45 holds when reducedMotion is 0. A code without a case holds, and
// its negation does not.
bool mediaCodeHolds(uint8_t code, const MediaState& media) {
    const bool negated = (code & kNegated) != 0;
    bool holds;
    switch (code & ~kNegated) {
    case 1:
        holds = media.colorScheme == 1;
        break;
    case 2:
        holds = media.colorScheme == 2;
        break;
    case 3:
        holds = media.contrast == 1;
        break;
    case 4:
        holds = media.contrast == 2;
        break;
    case 5:
        holds = media.reducedMotion != 0;
        break;
    default:
        holds = true;
        break;
    }
    return holds != negated;
}

// Zero means no condition. With the top bit set, the other bits select a list in the sheet where
// one holding term is enough, whereas both codes inside a term must hold. Without a sheet the list
// cannot be read, so the answer is false.
bool mediaConditionHolds(uint16_t condition, const StyleSheet* sheet, const MediaState& media) {
    if (condition == 0) return true;
    if (!(condition & 0x8000)) return termHolds(condition, media);
    if (!sheet) return false;
    for (uint16_t term : sheet->mediaConditionList(uint16_t(condition & 0x7FFF)))
        if (termHolds(term, media)) return true;
    return false;
}

// Definitions already in the map win, so sheets have to be merged in order of precedence,
// strongest first. Returns the size of the whole map, not the number of entries added.
size_t CustomPropertyMap::mergeSheet(CustomPropertyMap& sheetMap, const StyleSheet* sheet,
                                     const MediaState& media) {
    ensureSorted();
    sheetMap.ensureSorted();
    uint16_t source = 0;
    if (sheet) {
        auto it = std::find(sheets_.begin(), sheets_.end(), sheet);
        if (it == sheets_.end()) it = sheets_.insert(sheets_.end(), sheet);
        // Counts from 1, leaving 0 for entries without a sheet. A sheet merged again keeps its
        // number.
        source = uint16_t(1 + (it - sheets_.begin()));
    }
    const size_t before = entries_.size();
    // Searches only the entries from before this merge. They stay sorted while new ones are
    // appended behind them, and the iterators are taken afresh on each call because push_back may
    // move the storage.
    auto definedBefore = [this, before](uint32_t id) {
        const auto end = entries_.begin() + std::ptrdiff_t(before);
        auto it = std::lower_bound(entries_.begin(), end, id,
                                   [](const CustomPropertyEntry& e, uint32_t k) { return e.id < k; });
        return it != end && it->id == id;
    };
    for (const CustomPropertyEntry& e : sheetMap.entries()) {
        if (e.condition != 0 && !mediaConditionHolds(e.condition, sheet, media)) continue;
        if (definedBefore(e.id)) continue;
        entries_.push_back({e.id, e.value, source, 0});
        if (e.value.type == kValueVarRef) hasReferences_ = true;
    }
    if (entries_.size() != before) sorted_ = false;
    return entries_.size();
}

void CustomPropertyMap::resolveReferences() {
    ensureSorted();
    if (!hasReferences_) return;
    auto lookup = [this](uint32_t id) -> CustomPropertyEntry* {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                   [](const CustomPropertyEntry& e, uint32_t k) { return e.id < k; });
        return it != entries_.end() && it->id == id ? &*it : nullptr;
    };
    for (CustomPropertyEntry& entry : entries_) {
        if (entry.value.type != kValueVarRef) continue;
        uint32_t visited[kMaxReferenceHops];
        int visitedCount = 0;
        // Starting with the entry's own id catches a variable that refers to itself.
        visited[visitedCount++] = entry.id;
        uint16_t source = entry.sourceSheet;
        StyleValue value = entry.value;
        for (int hops = 0; value.type == kValueVarRef; ++hops) {
            // Fallback steps are not recorded in visited, so this limit is what bounds a chain
            // that runs through them.
            if (hops == kMaxReferenceHops) {
                value = StyleValue();
                break;
            }
            if (const CustomPropertyEntry* found = lookup(value.payload)) {
                if (std::find(visited, visited + visitedCount, found->id) != visited + visitedCount) {
                    value = StyleValue(); // a cycle
                    break;
                }
                if (visitedCount < kMaxReferenceHops) visited[visitedCount++] = found->id;
                // The source moves along with the value, since a fallback met later must be looked
                // up in the sheet that wrote it. The final source is stored with the entry for the
                // same reason.
                source = found->sourceSheet;
                value = found->value;
            } else if (value.aux && source != 0 && source <= sheets_.size()) {
                value = sheets_[source - 1u]->nestedValue(value.aux - 1u);
            } else {
                value = StyleValue();
            }
        }
        entry.value = value;
        entry.sourceSheet = source;
    }
    hasReferences_ = false;
}

} // namespace qv::css
