#pragma once
// Walks the rules of a context's sheets whose selectors have ancestor or
// sibling compounds: the rules the selector indexes are built from.
#include <cstddef>
#include <span>
#include <vector>

#include "ui/css/style_engine.h"
#include "ui/css/style_sheet.h"

namespace qv::css {

// One compound of a selector with its simple selectors.
struct CompoundView {
    const CompoundSelector* compound = nullptr;
    std::span<const SimpleSelector> simples;
};

// The compounds of a selector, outermost first; empty when the records
// point outside the sheet's tables.
inline std::vector<CompoundView> compoundsOf(const StyleSheet& sheet, const SelectorRecord& sel) {
    std::vector<CompoundView> out;
    if (size_t(sel.firstCompound) + sel.compoundCount > sheet.compounds.size()) return out;
    out.reserve(sel.compoundCount);
    for (size_t k = 0; k < sel.compoundCount; ++k) {
        const CompoundSelector& c = sheet.compounds[size_t(sel.firstCompound) + k];
        if (size_t(c.firstSimple) + c.simpleCount > sheet.simpleSelectors.size()) return {};
        out.push_back({&c, {sheet.simpleSelectors.data() + c.firstSimple, c.simpleCount}});
    }
    return out;
}

// Calls f(slot, rule index, sheet, selector, compounds) for every rule in
// sheet-list and rule order that has a declaration and a supported
// selector of at least two compounds.
template <class F> void forEachCombinedRule(const std::vector<SheetEntry>& sheets, F f) {
    for (size_t slot = 0; slot < sheets.size(); ++slot) {
        const StyleSheet* sheet = sheets[slot].sheet;
        if (!sheet) continue;
        for (size_t r = 0; r < sheet->rules.size(); ++r) {
            const RuleRecord& rule = sheet->rules[r];
            if (rule.declarationCount == 0 || rule.selector >= sheet->selectors.size()) continue;
            const SelectorRecord& sel = sheet->selectors[rule.selector];
            if (sel.unsupported || sel.compoundCount < 2) continue;
            const std::vector<CompoundView> compounds = compoundsOf(*sheet, sel);
            if (compounds.empty()) continue;
            f(slot, r, *sheet, sel, compounds);
        }
    }
}

// Whether one of the element's eight classes is the name.
inline bool nodeHasClass(const CssNode& node, uint32_t name) {
    for (const QVID* list : {node.textClassIds, node.codeClassIds})
        for (int i = 0; i < 4 && list[i].value; ++i)
            if (list[i].value == name) return true;
    return false;
}

inline bool isKeySimple(const SimpleSelector& s) {
    return s.kind() >= kSimpleType && s.kind() <= kSimpleId;
}

} // namespace qv::css
