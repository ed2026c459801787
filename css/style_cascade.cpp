// The cascade: rule collection, one state combination's record, value
// resolution, and the element update with its sharing table.
#include "css/style_cascade.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/logger.h"
#include "base/process_services.h"
#include "css/engine_variant_set.h"
#include "css/selector_matching.h"
#include "css/style_engine.h"
#include "css/style_sheet.h"

namespace qv::css {

// Gives an element its variant set: one style record for each combination of the state bits its
// rules depend on. updateWidgetStyle drives the work: it leaves an up-to-date node alone,
// otherwise drops the old set, tries the sharing table, and failing that collects and sorts the
// matching rules and builds sets for the element and its ::before and ::after. Sets and records
// are reference counted, with the live counts, spare records and sharing table held in
// CascadeState. Variables, calc() and length units are resolved by resolveValue. The hash mixes in
// the parent, type, id, position and class slots of a key, so the order of the classes matters to
// it.
size_t SharingKeyHash::operator()(const SharingKey& k) const {
    uint64_t h = reinterpret_cast<uintptr_t>(k.parent) * 0x9E3779B97F4A7C15ull;
    auto mix = [&h](uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(k.type), mix(k.id), mix(k.position);
    for (uint32_t c : k.classes) mix(c);
    return size_t(h);
}

CascadeState::~CascadeState() = default;

std::unique_ptr<CascadeState> makeCascadeState() {
    return std::make_unique<CascadeState>();
}

namespace {

std::atomic<bool> gStoreFullWarned{false};

// Gives null once kMaxHandles records are live, which callers must handle. The raw pointer
// returned is owned through its reference count and goes back through releaseRecord.
ComputedStyle* allocRecord(CascadeState& st) {
    if (st.liveRecords >= CascadeState::kMaxHandles) return nullptr;
    std::unique_ptr<ComputedStyle> r;
    if (!st.freeRecords.empty()) {
        r = std::move(st.freeRecords.back());
        st.freeRecords.pop_back();
    } else {
        r = std::make_unique<ComputedStyle>();
    }
    // A spare record still holds the values of its last use, so new and reused ones alike are
    // initialised here.
    initComputedStyle(*r);
    r->poolIndex = uint16_t(st.liveRecords);
    ++st.liveRecords;
    return r.release();
}

void releaseRecord(CascadeState& st, EngineStyleContext& c, const ComputedStyle* record) {
    auto* r = const_cast<ComputedStyle*>(record);
    // The fallback record belongs to the state, so it is ruled out before its count is touched.
    // For other records only the last reference goes on to free anything.
    if (!r || r == st.fallbackRecord.get() || --r->refCount > 0) return;
    if (r->ownsTransitions) c.recordListAllocatorFree(const_cast<TransitionEntry*>(r->transitions));
    if (r->ownsAnimations) c.recordListAllocatorFree(const_cast<AnimationEntry*>(r->animations));
    --st.liveRecords;
    // Up to 256 released records are kept for allocRecord to reuse; beyond that they are deleted,
    // which bounds the idle memory after a large style change.
    if (st.freeRecords.size() < 256)
        st.freeRecords.emplace_back(r);
    else
        delete r;
}

} // namespace

void dropSharedNodes(EngineStyleContext& context, CascadeState& state) {
    if (state.sharing.empty()) return;
    // The table is moved out first, so the state already has an empty one while the sets are being
    // released.
    auto table = std::move(state.sharing);
    state.sharing.clear();
    for (auto& [key, set] : table) {
        // Gives back the reference updateWidgetStyle took for the table. A set that nodes still
        // use lives on without the shared mark.
        set->diffFlags &= uint8_t(~EngineVariantSet::kShared);
        context.releaseStyleNode(set);
    }
}

// ---- nodes ----

EngineVariantSet* EngineStyleContext::fallbackNode() {
    CascadeState& st = *cascade_;
    // Made on first use and then handed to every node that finds the store full. It stays out of
    // liveNodes and liveRecords, and releaseStyleNode passes over it.
    if (!st.fallbackNode) {
        st.fallbackRecord = std::make_unique<ComputedStyle>();
        initComputedStyle(*st.fallbackRecord);
        st.fallbackNode = std::make_unique<EngineVariantSet>(this);
        st.fallbackNode->setVariant(0, st.fallbackRecord.get());
        st.fallbackNode->refCount = 1; // never released
    }
    return st.fallbackNode.get();
}

void EngineStyleContext::releaseStyleNode(EngineVariantSet* set) {
    CascadeState& st = *cascade_;
    if (!set || set == st.fallbackNode.get() || --set->refCount > 0) return;
    // buildVariantSet takes one reference for each index, even where several indices point to the
    // same record, so each index gives one back.
    for (uint32_t k = 0; k < set->variantCount; ++k) releaseRecord(st, *this, set->variantAt(k));
    set->releaseExtension(this);
    // The pseudo-element sets belong to this one and are released by the same function; it accepts
    // null, so a set without them needs no test.
    releaseStyleNode(set->beforeSet);
    releaseStyleNode(set->afterSet);
    --st.liveNodes;
    styleNodeCount = st.liveNodes;
    styleRecordCount = st.liveRecords;
    delete set;
}

void EngineStyleContext::releaseWidgetStyle(CssNode& node) {
    auto* set = dynamic_cast<EngineVariantSet*>(node.styleVariants);
    node.styleVariants = nullptr;
    // The node lets go of its set in any case, but only a set made by this context is released,
    // since the counts and pools belong to the context that built it.
    if (set && set->context == this) releaseStyleNode(set);
}

void EngineStyleContext::resetMatchCache() {
    ++matchCacheResets;
}

// ---- rule collection ----

void EngineStyleContext::collectMatchingRules(const CssNode& node, std::vector<MatchedRule>& out) {
    out.clear();
    SelectorMatchCache cache;
    uint32_t classes[8];
    size_t classCount = 0;
    // Two lists of four fill at most the eight places, and a zero id ends a list early. Duplicates
    // are dropped because a class in both lists would otherwise bring in its rules twice.
    for (const QVID* list : {node.textClassIds, node.codeClassIds})
        for (int i = 0; i < 4; ++i) {
            const QVID c = list[i];
            if (c.value == 0) break;
            if (std::find(classes, classes + classCount, c.value) == classes + classCount)
                classes[classCount++] = c.value;
        }
    for (size_t slot = 0; slot < sheets.size(); ++slot) {
        const StyleSheet* sheet = sheets[slot].sheet;
        if (!sheet) continue;
        auto consider = [&](uint16_t r) {
            if (r >= sheet->rules.size()) return;
            const RuleRecord& rule = sheet->rules[r];
            if (rule.declarationCount == 0 || rule.selector >= sheet->selectors.size()) return;
            if (rule.mediaTag && !mediaConditionHolds(rule.mediaTag, sheet, media)) return;
            const SelectorRecord& sel = sheet->selectors[rule.selector];
            // The key lookups below only narrow the candidates; the whole selector is tested here.
            // State bits the selector needs are recorded in the match, and buildVariantSet later
            // decides which combinations satisfy them.
            if (!matchSelector(node, sel, *sheet, &cache)) return;
            out.push_back({sheet, uint16_t(slot), sheets[slot].origin, sel.specificity, rule.sourceOrder, r,
                           selectorStateRequirement(sel), sel.pseudoElement});
        };
        // Every rule is indexed under one key of its subject: its id, else
        // a class, else its type; the rest are unkeyed.
        if (node.cssId.value)
            for (const RuleKeyEntry& e : sheet->rulesWithId(node.cssId.value)) consider(e.rule);
        for (size_t i = 0; i < classCount; ++i)
            for (const RuleKeyEntry& e : sheet->rulesWithClass(classes[i])) consider(e.rule);
        if (node.cssTypeId.value)
            for (const RuleKeyEntry& e : sheet->rulesWithType(node.cssTypeId.value)) consider(e.rule);
        for (uint16_t r : sheet->unkeyedRules) consider(r);
    }
    // Sorts weakest first: origin, then specificity, then sheet slot, then source order.
    // Specificity 10 in slot 0 therefore stands after specificity 1 in slot 3 of the same origin.
    // Matches equal in all four keep the order they were collected in.
    std::stable_sort(out.begin(), out.end(), [](const MatchedRule& a, const MatchedRule& b) {
        if (a.origin != b.origin) return a.origin < b.origin;
        if (a.specificity != b.specificity) return a.specificity < b.specificity;
        if (a.slot != b.slot) return a.slot < b.slot;
        return a.order < b.order;
    });
}

// ---- values ----

float EngineStyleContext::convertLength(float n, uint8_t unit) const {
    // Absolute units go through inches to device pixels: the factors are 1/96, 1/72 and 1/25.4, so
    // 12pt at 96 dpi gives 16. Font-relative units use the font size in lengthBasis. Percentages
    // and plain numbers come back unchanged.
    const float d = float(lengthBasis.dpi), f = lengthBasis.baseFontSize;
    switch (unit) {
    case kUnitPx:
        return n * d * 0.010416667f;
    case kUnitPt:
        return n * d * 0.013888889f;
    case kUnitEm:
    case kUnitRem:
        return n * f;
    case kUnitMm:
        return n * d * 0.03937008f;
    case kUnitEx:
        return n * f * lengthBasis.exRatio;
    case kUnitCh:
        return n * f * lengthBasis.chRatio;
    default:
        return n;
    }
}

StyleValue EngineStyleContext::evaluateCalc(uint16_t id, const StyleSheet* sheet) {
    if (!sheet) return StyleValue::none();
    struct Entry {
        float n;
        uint8_t unit;
    };
    // The calc() nodes are in postfix order and run on this stack. For 10px + 2 * 1em at 96 dpi
    // with a font size of 16, the operands 10, 2 and 16 are pushed, the product leaves 10 and 32,
    // and the sum leaves 42 px. Only operands add depth, so only their push checks the limit.
    Entry stack[32];
    int depth = 0;
    // Lengths become pixels as they are pushed, so the unit checks below see just pixels,
    // percentages and plain numbers, and pt can be added to em.
    auto toPx = [this](Entry e) {
        if (e.unit != kUnitNone && e.unit != kUnitPercent) e = {convertLength(e.n, e.unit), kUnitPx};
        return e;
    };
    for (const CalcNode& node : sheet->calcNodes(id)) {
        if (node.op == kCalcOperand) {
            if (depth >= 32) return StyleValue::none();
            Entry e{0, node.unit};
            if (node.operandType == kCalcInteger)
                e.n = float(node.asInt());
            else if (node.operandType == kCalcNumber)
                e.n = node.asFloat();
            else if (node.operandType == kCalcPercentage)
                e = {node.asFloat(), kUnitPercent};
            else {
                // A variable without a value falls back to the node's own nested value, whose
                // index is stored plus one so that 0 means no fallback. Anything that is not
                // numeric fails the whole expression.
                const CustomPropertyEntry* v = variables.find(node.payload);
                StyleValue value = (v && v->value.type != kValueNone) ? v->value
                                   : (node.fallback && node.fallback <= sheet->nestedValues.size())
                                       ? sheet->nestedValue(node.fallback - 1u)
                                       : StyleValue::none();
                if (!value.isNumeric()) return StyleValue::none();
                e = {value.numeric(), value.unit};
            }
            stack[depth++] = toPx(e);
            continue;
        }
        if (node.op >= kCalcAdd && node.op <= kCalcDivide) {
            if (depth < 2) return StyleValue::none();
            // The right operand was pushed last and is popped first; swapping the two would
            // reverse subtraction and division.
            const Entry b = stack[--depth], a = stack[--depth];
            Entry r = a;
            if (node.op == kCalcAdd || node.op == kCalcSubtract) {
                // A percentage cannot be added to a length, as the reference it would be taken of
                // is not known at this point.
                if (a.unit != b.unit) return StyleValue::none();
                r.n = node.op == kCalcAdd ? a.n + b.n : a.n - b.n;
            } else if (node.op == kCalcMultiply) {
                if (a.unit != kUnitNone && b.unit != kUnitNone) return StyleValue::none();
                r = {a.n * b.n, a.unit == kUnitNone ? b.unit : a.unit};
            } else {
                if (b.unit != kUnitNone || b.n == 0) return StyleValue::none();
                r.n = a.n / b.n;
            }
            stack[depth++] = r;
            continue;
        }
        const int k = node.op == kCalcClamp ? 3 : node.argCount;
        if (node.op < kCalcMin || node.op > kCalcClamp || k < 1 || k > depth) return StyleValue::none();
        const Entry* args = stack + depth - k;
        for (int i = 1; i < k; ++i)
            if (args[i].unit != args[0].unit) return StyleValue::none();
        Entry r = args[0];
        if (node.op == kCalcClamp) {
            r.n = std::min(std::max(args[1].n, args[0].n), args[2].n);
        } else {
            for (int i = 1; i < k; ++i)
                r.n = node.op == kCalcMin ? std::min(r.n, args[i].n) : std::max(r.n, args[i].n);
        }
        depth -= k;
        stack[depth++] = r;
    }
    // A well-formed expression leaves exactly one value; an empty node list leaves none and fails
    // here too.
    if (depth != 1) return StyleValue::none();
    StyleValue out = StyleValue::number(stack[0].n, stack[0].unit);
    // Marks the number as already converted, so that resolveValue does not convert it again: at
    // 192 dpi 10px is 20 here, and a second pass would make it 40.
    if (stack[0].unit == kUnitPx) out.aux |= kValueInPixels;
    return out;
}

StyleValue EngineStyleContext::resolveValue(const StyleSheet* sheet, StyleValue v,
                                            const StyleSheet** valueSheet) {
    const StyleSheet* from = sheet;
    if (v.type == kValueVarRef) {
        // The hops follow nested fallbacks, such as a var() inside the fallback of another. The
        // first variable with a value ends the search, even if that value is itself a reference,
        // which then turns into unset below. The limit of 8 also ends a chain that loops.
        for (int step = 0; step < 8 && v.type == kValueVarRef; ++step) {
            const CustomPropertyEntry* e = variables.find(v.payload);
            if (e && e->value.type != kValueNone) {
                // calc ids and nested values are indices into the sheet they were parsed in, so
                // from must follow the variable to its source sheet. valueSheet passes that sheet
                // on to the caller.
                if (e->sourceSheet && e->sourceSheet <= variables.sheets().size())
                    from = variables.sheets()[e->sourceSheet - 1u];
                v = e->value;
                break;
            }
            v = (v.aux && from && v.aux <= from->nestedValues.size()) ? from->nestedValue(v.aux - 1u)
                                                                      : StyleValue::none();
        }
        if (v.type == kValueVarRef || v.type == kValueNone) v = StyleValue::keyword(kKeywordUnset);
    }
    if (valueSheet) *valueSheet = from;
    if (v.type == kValueCalc) return evaluateCalc(uint16_t(v.payload), from);
    // Percentages stay as they are, because they need a reference length that is not available
    // here.
    if (v.unit != kUnitNone && v.unit != kUnitPercent && !(v.aux & kValueInPixels) &&
        (v.type == kValueInt || v.type == kValueFloat))
        v = StyleValue::number(convertLength(v.numeric(), v.unit), kUnitPx);
    return v;
}

// ---- the element update ----

ComputedStyle* EngineStyleContext::allocCascadeRecord() {
    ComputedStyle* r = allocRecord(*cascade_);
    styleRecordCount = cascade_->liveRecords;
    return r;
}

namespace {

// The state bits of variant index k.
uint32_t comboBits(const EngineVariantSet& set, uint32_t k) {
    // Bit i of the index stands for state bit bitNumbers[i]. With bit numbers 1 and 4, index 2
    // gives 16 and index 3 gives 2 + 16 = 18; index 0 is the style with no state set.
    uint32_t bits = 0;
    for (uint32_t i = 0; i < set.bitCount; ++i)
        if (k >> i & 1u) bits |= 1u << set.bitNumbers[i];
    return bits;
}

// Which of the records apply under the state bits (first 64 only; the
// rest compare by value).
uint64_t appliedMask(const std::vector<const MatchedRule*>& rules, uint32_t bits) {
    uint64_t m = 0;
    // A rule applies when it needs no bit outside the given ones. A requirement of 6 under bits 4
    // leaves 6 & ~4 = 2, so that rule is out; a requirement of 0 passes under every combination.
    for (size_t i = 0; i < rules.size() && i < 64; ++i)
        if (!(rules[i]->requirement & ~bits)) m |= uint64_t(1) << i;
    return m;
}

} // namespace

// Builds one variant set of an element or pseudo-element from its rules;
// null when a store is full.
EngineVariantSet* EngineStyleContext::buildVariantSet(const std::vector<const MatchedRule*>& rules,
                                                      const ComputedStyle* parent, const CssNode* element) {
    CascadeState& st = *cascade_;
    if (st.liveNodes >= CascadeState::kMaxHandles) return nullptr;
    auto* set = new EngineVariantSet(this);
    ++st.liveNodes;
    styleNodeCount = st.liveNodes;
    set->refCount = 1;
    set->creationGeneration = generation;
    uint32_t relevant = 0;
    for (const MatchedRule* r : rules) relevant |= r->requirement; // every record, not the first 64
    set->setRelevantStateBits(relevant);
    const bool masks = rules.size() <= 64;
    // Has room for 16 combinations, so variantCount must not go above that.
    uint64_t seen[16] = {};
    for (uint32_t k = 0; k < set->variantCount; ++k) {
        const uint32_t bits = comboBits(*set, k);
        const uint64_t applied = masks ? appliedMask(rules, bits) : 0;
        const ComputedStyle* reuse = nullptr;
        // Combinations that select the same rules share one record and skip the cascade. With
        // rules needing bit 1 and bits 1 and 4, the combination of bit 4 alone selects neither,
        // just like index 0, and reuses its record. Above 64 rules the masks cannot tell them
        // apart, so each combination is cascaded.
        for (uint32_t j = 0; j < k && masks && !reuse; ++j)
            if (seen[j] == applied) reuse = set->variantAt(j);
        ComputedStyle* style = reuse ? const_cast<ComputedStyle*>(reuse)
                                     : cascadeVariant(rules.data(), rules.size(), bits, parent, element);
        if (!style) {
            releaseStyleNode(set);
            return nullptr;
        }
        // Different rules can still compute equal values. A new record equal to variant 0 is
        // returned at once, before a reference to it has been taken.
        if (!reuse && k > 0 && set->variants[0] && style->equals(*set->variants[0])) {
            releaseRecordOf(style);
            style = const_cast<ComputedStyle*>(set->variants[0]);
        }
        ++style->refCount;
        set->setVariant(k, style);
        seen[k] = applied;
    }
    return set;
}

void EngineStyleContext::releaseRecordOf(ComputedStyle* record) {
    // A record that has not been placed in a set has no references yet; counting one first lets
    // releaseRecord bring it to zero and free it.
    ++record->refCount;
    releaseRecord(*cascade_, *this, record);
}

void EngineStyleContext::updateWidgetStyle(CssNode& node, const ComputedStyle* inheritedStyle) {
    if (node.resolvedGeneration == generation && node.matchedGeneration == generation && node.styleVariants)
        return;
    releaseWidgetStyle(node);
    CascadeState& st = *cascade_;
    SharingKey key;
    // The parent's address limits sharing to nodes under the same parent. inheritedStyle is not
    // put in the key, so such siblings must be given the same one. The generation is not either,
    // so dropSharedNodes has to empty the table before a new generation is styled.
    key.parent = node.parentNode;
    key.type = node.cssTypeId.value, key.id = node.cssId.value;
    for (int i = 0; i < 4; ++i)
        key.classes[i] = node.textClassIds[i].value, key.classes[4 + i] = node.codeClassIds[i].value;
    const CssNode* parent = node.parentNode;
    // Three bits for what structural selectors can tell apart: 1 first child, 2 last child, 4 no
    // children. An only child without children gets 7.
    key.position = (!parent || parent->firstChild == &node ? 1u : 0u) |
                   (!parent || parent->lastChild == &node ? 2u : 0u) | (node.childCount == 0 ? 4u : 0u);
    // The index joins the key only when some subject depends on sibling position; otherwise middle
    // siblings could no longer share. Index 4 adds 5 << 3 = 40.
    if (subjectHasNthChild || subjectHasNthLastChild || subjectAfterSibling || subjectAfterLaterSibling)
        key.position |= uint32_t(node.indexInParent + 1) << 3;
    if (subjectHasNthLastChild && parent) key.position ^= uint32_t(parent->childCount) << 20;
    const bool shareable = !(node.owner == nullptr && parent == nullptr);
    if (shareable) {
        auto it = st.sharing.find(key);
        if (it != st.sharing.end()) {
            // The node takes its own reference, and matching and cascading are skipped altogether.
            ++it->second->refCount;
            node.styleVariants = it->second;
            node.resolvedGeneration = node.matchedGeneration = generation;
            return;
        }
    }
    std::vector<MatchedRule>& matched = st.matched;
    collectMatchingRules(node, matched);
    std::vector<const MatchedRule*>&own = st.own, &before = st.before, &after = st.after;
    own.clear(), before.clear(), after.clear();
    // The three lists hold pointers into matched, so matched must not be changed until all the
    // sets are built. They keep its sorted order.
    for (const MatchedRule& m : matched) (m.pseudo == 1 ? before : m.pseudo == 2 ? after : own).push_back(&m);
    EngineVariantSet* set = buildVariantSet(own, inheritedStyle, &node);
    if (set) {
        // Pseudo-elements take the element's variant 0, the one without any state, as their parent
        // style. If the store fills up while building one, its set stays null and the element
        // keeps its own.
        const ComputedStyle* base = set->variants[0];
        if (!before.empty()) set->beforeSet = buildVariantSet(before, base, &node);
        if (!after.empty()) set->afterSet = buildVariantSet(after, base, &node);
        set->analyzeVariants(this, false);
    }
    if (!set) {
        // A full store: initial values until the next generation.
        if (!gStoreFullWarned.exchange(true))
            threadLogger().warning(jx::StringView(
                "CSS: style store full; styles fall back to initial values until the next generation"));
        compactionThresholdStale = 0;
        compactionThreshold = 0;
        node.styleVariants = fallbackNode();
        // Stamping the fallback as current makes the early return above hold, so the node does not
        // retry the full store on each update of this generation.
        node.resolvedGeneration = node.matchedGeneration = generation;
        return;
    }
    if (shareable) {
        // The table holds a reference besides the node's, so the set outlives the node and later
        // siblings can still pick it up.
        set->diffFlags |= EngineVariantSet::kShared;
        ++set->refCount;
        st.sharing.emplace(key, set);
    }
    node.styleVariants = set;
    node.resolvedGeneration = node.matchedGeneration = generation;
}

} // namespace qv::css
