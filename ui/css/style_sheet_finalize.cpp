// StyleSheet::finalizeRules: cascade order, the selector summary and the
// rule lookup indexes.
#include <algorithm>

#include "ui/css/style_sheet.h"

namespace qv::css {

namespace {

bool isKeyKind(uint8_t kind) {
    // These three kinds carry a name hash in value. For an attribute selector value is an index,
    // which must not reach the key masks.
    return kind >= kSimpleType && kind <= kSimpleId;
}
bool isSibling(uint8_t combinator) {
    return combinator == kCombinatorNext || combinator == kCombinatorLater;
}

// One of three parallel things chosen by a simple selector's kind (1 type, 2 class, 3 id).
template <class T> T& byKind(uint8_t kind, T& types, T& classes, T& ids) {
    // Any kind other than type or class ends up at ids, so callers test isKeyKind first or pass a
    // kind that passed it.
    return kind == kSimpleType ? types : kind == kSimpleClass ? classes : ids;
}

// ORs the key's bit into the mask and S into the key's state entry.
void recordStateKey(uint64_t& mask, std::vector<uint32_t>& keys, std::vector<uint32_t>& states, uint32_t key,
                    uint32_t s) {
    mask |= bloomBit(key);
    // keys and states run in parallel: entry i of one belongs to entry i of the other. Recording
    // .a with hover (0x1) and later .a with focus (0x4) leaves one key with states 0x5.
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it != keys.end()) {
        states[size_t(it - keys.begin())] |= s;
    } else {
        keys.push_back(key);
        states.push_back(s);
    }
}

struct Simples {
    const SimpleSelector* data = nullptr;
    size_t count = 0;
    const SimpleSelector* begin() const { return data; }
    const SimpleSelector* end() const { return data + count; }
};

} // namespace

void StyleSheet::finalizeRules() {
    if (!rulesDirty) return;
    rulesDirty = 0;
    // Lower specificity comes first, and source order decides between equals, so a later position
    // wins the cascade. A type selector (1) sorts before a class selector (256) even if it was
    // written after it.
    std::sort(rules.begin(), rules.end(), [this](const RuleRecord& a, const RuleRecord& b) {
        const uint32_t sa = selectors[a.selector].specificity, sb = selectors[b.selector].specificity;
        return sa != sb ? sa < sb : a.sourceOrder < b.sourceOrder;
    });
    // The summarize methods only add bits, keys and flags, so the summary and the ancestor blooms
    // have to start from their defaults or entries of the previous run would remain.
    summary = SelectorSummary();
    for (SelectorRecord& s : selectors) s.ancestorKeyBloom = 0;
    for (const RuleRecord& rule : rules) summarizeRule(rule);
    // The indexes store positions in rules, so they are rebuilt after the sort has settled those
    // positions.
    rebuildIndexes();
}

namespace {

// The selector's compounds and their simple selectors, or an empty view
// when the records point outside the tables.
struct SelectorView {
    const CompoundSelector* compounds = nullptr;
    size_t count = 0;
    const std::vector<SimpleSelector>* simples = nullptr;

    Simples simplesOf(size_t k) const {
        const CompoundSelector& c = compounds[k];
        // A run that reaches past the table reads as no simple selectors at all, so loops over the
        // result need no check of their own.
        if (size_t(c.firstSimple) + c.simpleCount > simples->size()) return {};
        return {simples->data() + c.firstSimple, c.simpleCount};
    }
    uint8_t subjectCombinator() const {
        // A combinator is stored on the compound to its right: in "a > b" the child combinator
        // sits on b. A selector with one compound has nothing to its left and answers none.
        return count > 1 ? compounds[count - 1].combinator : uint8_t(kCombinatorNone);
    }
};

SelectorView viewOf(const SelectorRecord& sel, const std::vector<CompoundSelector>& compounds,
                    const std::vector<SimpleSelector>& simples) {
    // The empty view has count 0. Callers must test that before they ask for the subject at count
    // - 1.
    if (sel.compoundCount == 0 || size_t(sel.firstCompound) + sel.compoundCount > compounds.size()) return {};
    return {compounds.data() + sel.firstCompound, sel.compoundCount, &simples};
}

// The id keys of a compound when it has any, else its classes, else its types.
uint8_t mostSpecificKind(Simples simples) {
    // Works because the kind numbers rise with specificity: "div.a" gives 2 for class, "div.a#x"
    // gives 3 for id. Negated keys are skipped, and 0 means the compound has no usable key.
    uint8_t best = 0;
    for (const SimpleSelector& s : simples)
        if (!s.negated() && isKeyKind(s.kind())) best = std::max(best, s.kind());
    return best;
}

bool hasRuleDeclarations(const RuleRecord& rule) {
    return rule.declarationCount != 0;
}

} // namespace

void StyleSheet::summarizeRule(const RuleRecord& rule) {
    SelectorRecord& sel = selectors[rule.selector];
    if (sel.unsupported) return;
    const SelectorView view = viewOf(sel, compounds, simpleSelectors);
    if (!view.count) return;
    SelectorSummary& m = summary;
    // A rule without declarations cannot change any style, so its selector adds nothing to the
    // summary.
    if (hasRuleDeclarations(rule)) {
        if (sel.pseudoElement) m.hasPseudoElement = 1;
        summarizeAncestors(sel, view.subjectCombinator());
        summarizeSubject(sel);
    }
    // Rules that set a property to inherit.
    const size_t end = size_t(rule.firstDeclaration) + rule.declarationCount;
    bool inherits = false;
    // The range is clipped to the table, so a count that runs past the end reads only what is
    // there.
    for (size_t i = rule.firstDeclaration; i < end && i < declarations.size(); ++i)
        inherits |= declarations[i].value.type == kValueInherit;
    if (!inherits) return;
    m.hasInheritRules = 1;
    bool keyed = false;
    for (const SimpleSelector& s : view.simplesOf(view.count - 1))
        if (!s.negated() && isKeyKind(s.kind())) {
            byKind(s.kind(), m.inheritSubjectTypes, m.inheritSubjectClasses, m.inheritSubjectIds) |=
                bloomBit(s.value);
            keyed = true;
        }
    // A subject such as "*" or ":not(.a)" names no key an element must have, so it cannot be
    // narrowed by a mask and sets this flag instead.
    if (!keyed) m.hasKeylessInheritRule = 1;
}

void StyleSheet::summarizeAncestors(SelectorRecord& sel, uint8_t c) {
    const SelectorView view = viewOf(sel, compounds, simpleSelectors);
    const size_t n = view.count;
    SelectorSummary& m = summary;
    if (n > 1) {
        size_t siblingCombinators = 0;
        // Starts at 1 because the first compound has no compound on its left.
        for (size_t k = 1; k < n; ++k) siblingCombinators += isSibling(view.compounds[k].combinator);
        if (c == kCombinatorLater) {
            // A plain "a ~ b" keeps the later-sibling shortcut when a has one key.
            const Simples source = view.simplesOf(n - 2);
            size_t keys = 0;
            uint32_t key = 0;
            // The shortcut holds only if this "~" is the sole sibling combinator and its source is
            // one plain key. ".a ~ .b" and ".a:hover ~ .b" list a, while ".a.c ~ .b",
            // ".a:first-child ~ .b" and ".a + .c ~ .b" turn the shortcut off for the whole sheet.
            bool plain = siblingCombinators == 1;
            for (const SimpleSelector& s : source) {
                if (isKeyKind(s.kind())) ++keys, key = s.value;
                if (s.negated() || s.kind() == kSimpleAttribute ||
                    (s.flags & (kStructuralMask | kPseudoRoot)))
                    plain = false;
            }
            plain = plain && keys == 1;
            auto& list = m.laterSiblingKeys;
            if (!plain)
                m.simpleLaterSiblings = 0;
            else if (std::find(list.begin(), list.end(), key) == list.end()) {
                // The list stops at 64 keys. One more distinct key gives up the shortcut, since a
                // partial list would miss that key.
                if (list.size() >= 64)
                    m.simpleLaterSiblings = 0;
                else
                    list.push_back(key);
            }
        } else if (siblingCombinators != 0) {
            // The subject's own combinator was handled above, so only a "~" further left is looked
            // for, as in ".a ~ .b + .c".
            for (size_t k = 1; k + 1 < n; ++k)
                if (view.compounds[k].combinator == kCombinatorLater) m.simpleLaterSiblings = 0;
        }
    }
    // Visits every compound but the subject. The combinator that tells how compound k relates to
    // its right neighbour is stored on k + 1.
    for (size_t k = 0; k + 1 < n; ++k) {
        const uint8_t next = view.compounds[k + 1].combinator;
        const bool ancestor = next == kCombinatorDescendant || next == kCombinatorChild;
        if (next == kCombinatorChild) m.hasChildCombinator = 1;
        const Simples simples = view.simplesOf(k);
        uint32_t states = 0;
        // States are gathered over the whole compound first, because each of its keys is recorded
        // with all of them, wherever they stand in the compound.
        for (const SimpleSelector& s : simples) states |= s.flags & kDynamicStateMask;
        // Only the compound directly left of a sibling subject counts as a sibling source. In
        // ".a:hover ~ .b" that is a; in ".a:hover ~ .b .c" a goes to the ancestor lists.
        const bool siblingSource = states && k == n - 2 && isSibling(c);
        bool recorded = false;
        for (const SimpleSelector& s : simples) {
            const uint8_t kind = s.kind();
            if (!isKeyKind(kind)) continue;
            // Negated keys count here, because whether ":not(.a)" matches still depends on class
            // a.
            byKind(kind, m.ancestorTypeBloom, m.ancestorClassBloom, m.ancestorIdBloom) |= bloomBit(s.value);
            // This bloom holds keys that some ancestor of the subject must have, so negated keys
            // and compounds followed by a sibling combinator stay out. For ".a .b ~ .c" only a is
            // added.
            if (ancestor && !s.negated() && s.value) sel.ancestorKeyBloom |= bloomBit(s.value);
            if (!states || s.negated()) continue;
            recorded = true;
            if (siblingSource) {
                recordStateKey(
                    byKind(kind, m.stateSiblingTypes, m.stateSiblingClasses, m.stateSiblingIds),
                    byKind(kind, m.stateSiblingTypeKeys, m.stateSiblingClassKeys, m.stateSiblingIdKeys),
                    byKind(kind, m.stateSiblingTypeStates, m.stateSiblingClassStates, m.stateSiblingIdStates),
                    s.value, states);
                if (c == kCombinatorLater) m.laterSiblingStateKeys |= bloomBit(s.value);
            } else {
                recordStateKey(
                    byKind(kind, m.stateAncestorTypes, m.stateAncestorClasses, m.stateAncestorIds),
                    byKind(kind, m.stateAncestorTypeKeys, m.stateAncestorClassKeys, m.stateAncestorIdKeys),
                    byKind(kind, m.stateAncestorTypeStates, m.stateAncestorClassStates,
                           m.stateAncestorIdStates),
                    s.value, states);
            }
        }
        // In ":hover > .x" no key can carry the hover state, so it is kept for the sheet as a
        // whole.
        if (states && !recorded && !siblingSource) m.keylessAncestorStates |= states;
    }
}

void StyleSheet::summarizeSubject(const SelectorRecord& sel) {
    const SelectorView view = viewOf(sel, compounds, simpleSelectors);
    const size_t n = view.count;
    const uint8_t c = view.subjectCombinator();
    SelectorSummary& m = summary;
    if (isSibling(c)) {
        m.subjectAfterSibling = 1;
        (c == kCombinatorNext ? m.subjectAfterNextSibling : m.subjectAfterLaterSibling) = 1;
        size_t run = 0;
        // Counts sibling combinators from the subject leftwards and stops at the first other one:
        // "a + b ~ c" gives 2, "a > b + c" gives 1. The sum is capped at 255 to fit its byte.
        for (size_t k = n - 1; k >= 1 && isSibling(view.compounds[k].combinator); --k) ++run;
        m.longestSiblingRun = uint8_t(std::max<size_t>(m.longestSiblingRun, std::min<size_t>(run, 255)));
    }
    const Simples subject = view.simplesOf(n - 1);
    bool structural = false;
    // This pass must finish before the masks below are filled, as structural may be set by a
    // simple selector that follows the key, as in ".a:first-child".
    for (const SimpleSelector& s : subject) {
        if (s.flags & kStructuralMask) structural = true;
        if (s.flags & kPseudoNthChild) m.subjectHasNthChild = 1;
        if (s.flags & kPseudoNthLastChild) m.subjectHasNthLastChild = 1;
        if (s.flags & kPseudoRoot) m.subjectHasRoot = 1;
        if (isKeyKind(s.kind()))
            byKind(s.kind(), m.subjectTypeBloom, m.subjectClassBloom, m.subjectIdBloom) |= bloomBit(s.value);
    }
    // Only keys of the most specific kind are marked. "div.a.b" marks a and b in the class masks
    // and leaves div out.
    if (const uint8_t kind = mostSpecificKind(subject)) {
        for (const SimpleSelector& s : subject) {
            if (s.negated() || s.kind() != kind) continue;
            const uint64_t bit = bloomBit(s.value);
            if (n > 1)
                byKind(kind, m.combinedSubjectTypes, m.combinedSubjectClasses, m.combinedSubjectIds) |= bit;
            if (structural)
                byKind(kind, m.structuralSubjectTypes, m.structuralSubjectClasses, m.structuralSubjectIds) |=
                    bit;
            if (isSibling(c))
                byKind(kind, m.siblingSubjectTypes, m.siblingSubjectClasses, m.siblingSubjectIds) |= bit;
        }
        return;
    }
    // From here on the subject has no key, so the keys of the other compounds stand in for it:
    // ".menu > *" marks menu in the context classes.
    if (n > 1) {
        bool any = false;
        for (size_t k = 0; k + 1 < n; ++k)
            for (const SimpleSelector& s : view.simplesOf(k))
                if (!s.negated() && isKeyKind(s.kind())) {
                    byKind(s.kind(), m.keylessSubjectContextTypes, m.keylessSubjectContextClasses,
                           m.keylessSubjectContextIds) |= bloomBit(s.value);
                    any = true;
                }
        // With no key anywhere, as in "* > *", every bit is set so that each element passes the
        // mask test. Later rules only add bits, so the masks stay full.
        if (!any) m.combinedSubjectTypes = m.combinedSubjectClasses = m.combinedSubjectIds = kAnyKey;
    }
    // A bare ":first-child" can match an element with any key, hence the full masks.
    if (structural) m.structuralSubjectTypes = m.structuralSubjectClasses = m.structuralSubjectIds = kAnyKey;
    if (isSibling(c)) m.siblingSubjectTypes = m.siblingSubjectClasses = m.siblingSubjectIds = kAnyKey;
}

void StyleSheet::rebuildIndexes() {
    rulesByType.clear(), rulesByClass.clear(), rulesById.clear(), unkeyedRules.clear();
    // Each rule is filed at most once, under an id if its subject has one, else a class, else a
    // type, else among the unkeyed. A lookup therefore gives candidates only, and the rest of the
    // selector still has to be matched.
    for (size_t i = 0; i < rules.size(); ++i) {
        const RuleRecord& rule = rules[i];
        const SelectorRecord& sel = selectors[rule.selector];
        if (sel.unsupported || !hasRuleDeclarations(rule)) continue;
        const SelectorView view = viewOf(sel, compounds, simpleSelectors);
        if (!view.count) continue;
        const SimpleSelector *id = nullptr, *cls = nullptr, *type = nullptr;
        for (const SimpleSelector& s : view.simplesOf(view.count - 1)) {
            if (s.negated()) continue;
            if (s.kind() == kSimpleId) id = &s;
            // Of several classes the first is the key: ".a.b" is filed under a. An element that
            // has only b cannot match, so nothing is lost.
            if (s.kind() == kSimpleClass && !cls) cls = &s;
            if (s.kind() == kSimpleType) type = &s;
        }
        const uint16_t r = uint16_t(i);
        if (id)
            rulesById.push_back({id->value, r});
        else if (cls)
            rulesByClass.push_back({cls->value, r});
        else if (type)
            rulesByType.push_back({type->value, r});
        else
            unkeyedRules.push_back(r);
    }
    // equalKeyRange needs the keys ascending. The rule position as second criterion keeps cascade
    // order among rules that share a key.
    auto order = [](const RuleKeyEntry& a, const RuleKeyEntry& b) {
        return a.key != b.key ? a.key < b.key : a.rule < b.rule;
    };
    std::sort(rulesByType.begin(), rulesByType.end(), order);
    std::sort(rulesByClass.begin(), rulesByClass.end(), order);
    std::sort(rulesById.begin(), rulesById.end(), order);
}

} // namespace qv::css
