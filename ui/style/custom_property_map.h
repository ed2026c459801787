#pragma once
// Custom properties by the id of their full name ("--" included): every
// style sheet keeps the definitions it read (custom property declarations
// and @define-color), a style context the merged view of its sheets.
// Header-only: the widget core reads a context's variables through it.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "ui/style/style_value.h"

namespace qv::css {

class StyleSheet;

// A style context's media state: colour scheme (1 light, 2 dark), contrast
// (1 more, 2 less) and reduced motion (non-zero on).
struct MediaState {
    uint8_t colorScheme = 0;
    uint8_t contrast = 0;
    uint8_t reducedMotion = 0;
};

// Whether a media code holds: bit 0x40 negates; 1 light, 2 dark, 3 more
// contrast, 4 less contrast, 5 reduced motion; any other code holds.
bool mediaCodeHolds(uint8_t code, const MediaState& media);
// Whether a rule's or definition's condition holds: 0 always, two codes,
// or (bit 15) a list of the defining sheet of which any term may hold.
bool mediaConditionHolds(uint16_t condition, const StyleSheet* sheet, const MediaState& media);

struct CustomPropertyEntry {
    uint32_t id = 0;
    StyleValue value;
    uint16_t sourceSheet = 0; // 1 + index into the map's sheet list, 0 none
    uint16_t condition = 0;   // media condition, 0 always
};

class CustomPropertyMap {
public:
    // Appends a definition; the map is sorted again before the next lookup.
    void add(uint32_t id, StyleValue value, uint16_t condition = 0);
    // Sorts the appended tail into the sorted prefix; of the definitions of
    // one id under one condition the one appended last stays.
    void ensureSorted();
    // The definition of an id (the last of its run when several conditions
    // define it); null when absent.
    const CustomPropertyEntry* find(uint32_t id);
    void clear();

    // A context's map: appends the definitions of one sheet whose condition
    // holds and whose id the map does not define yet; the new entry count.
    size_t mergeSheet(CustomPropertyMap& sheetMap, const StyleSheet* sheet, const MediaState& media);
    // Replaces every var() entry by what its chain resolves to (no value
    // for a cycle, a chain of more than 16 lookups or a missing name
    // without a fallback in its defining sheet).
    void resolveReferences();
    const std::vector<const StyleSheet*>& sheets() const { return sheets_; }

    const std::vector<CustomPropertyEntry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool hasReferences() const { return hasReferences_; }
    bool sorted() const { return sorted_; }

private:
    std::vector<CustomPropertyEntry> entries_;
    std::vector<const StyleSheet*> sheets_;
    size_t sortedCount_ = 0;
    bool hasReferences_ = false;
    bool sorted_ = true;
};

inline void CustomPropertyMap::add(uint32_t id, StyleValue value, uint16_t condition) {
    entries_.push_back({id, value, 0, condition});
    if (value.type == kValueVarRef) hasReferences_ = true;
    sorted_ = false;
}

inline void CustomPropertyMap::clear() {
    entries_.clear();
    sheets_.clear();
    sortedCount_ = 0;
    hasReferences_ = false;
    sorted_ = true;
}

namespace detail {

inline bool idLess(const CustomPropertyEntry& a, const CustomPropertyEntry& b) {
    return a.id < b.id;
}

// The appended entries in id order, ties in append order, keeping the last
// of every run with equal id and condition.
inline std::vector<CustomPropertyEntry> sortedTail(const std::vector<CustomPropertyEntry>& entries,
                                                   size_t from) {
    std::vector<CustomPropertyEntry> tail(entries.begin() + std::ptrdiff_t(from), entries.end());
    std::stable_sort(tail.begin(), tail.end(), detail::idLess);
    std::vector<CustomPropertyEntry> kept;
    kept.reserve(tail.size());
    std::vector<uint16_t> seen;
    for (size_t end = tail.size(); end > 0;) {
        size_t begin = end - 1;
        while (begin > 0 && tail[begin - 1].id == tail[end - 1].id) --begin;
        // Walking the run backwards, the first entry of each condition is
        // the one appended last.
        seen.clear();
        for (size_t i = end; i-- > begin;) {
            if (std::find(seen.begin(), seen.end(), tail[i].condition) != seen.end()) continue;
            seen.push_back(tail[i].condition);
            kept.push_back(tail[i]);
        }
        end = begin;
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

} // namespace detail

inline void CustomPropertyMap::ensureSorted() {
    if (sorted_) return;
    sorted_ = true;
    const size_t n = entries_.size();
    size_t s = sortedCount_ > n ? 0 : sortedCount_;
    sortedCount_ = n;
    if (n == s || n <= 1) return;
    std::vector<CustomPropertyEntry> kept = detail::sortedTail(entries_, s);
    if (s == 0) {
        entries_.swap(kept);
        sortedCount_ = entries_.size();
        return;
    }
    entries_.resize(s);
    std::vector<CustomPropertyEntry> fresh;
    for (const CustomPropertyEntry& e : kept) {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), e, detail::idLess);
        for (; it != entries_.end() && it->id == e.id; ++it)
            if (it->condition == e.condition) break;
        if (it != entries_.end() && it->id == e.id) {
            it->value = e.value;
            it->sourceSheet = e.sourceSheet;
        } else {
            fresh.push_back(e);
        }
    }
    // Equal ids: the new entries after the prefix's.
    std::vector<CustomPropertyEntry> merged;
    merged.reserve(entries_.size() + fresh.size());
    std::merge(entries_.begin(), entries_.end(), fresh.begin(), fresh.end(), std::back_inserter(merged),
               detail::idLess);
    entries_.swap(merged);
    sortedCount_ = entries_.size();
}

inline const CustomPropertyEntry* CustomPropertyMap::find(uint32_t id) {
    ensureSorted();
    auto it = std::upper_bound(entries_.begin(), entries_.end(), id,
                               [](uint32_t key, const CustomPropertyEntry& e) { return key < e.id; });
    if (it == entries_.begin()) return nullptr;
    --it;
    return it->id == id ? &*it : nullptr;
}

} // namespace qv::css
