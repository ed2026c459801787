// The cascade: rule collection, one state combination's record, value
// resolution, and the element update with its sharing table.
#include "ui/css/style_cascade.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "base/logger.h"
#include "base/process_services.h"
#include "ui/css/engine_variant_set.h"
#include "ui/css/selector_matching.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_sheet.h"

namespace qv::css {

// Gives an element its computed styles for each combination of the widget states its rules ask
// for, and lets elements with equal keys share them. updateWidgetStyle looks up a sharing key; on
// a miss cascadeElement collects the matching rules in cascade order, splits them by
// pseudo-element and has buildVariantSet fill one variant per combination. Records and nodes live
// in the two handle stores of CascadeState and are reference counted: a variant holds its record,
// an element and the sharing table hold a node. The generation decides when elements and cached
// values are outdated.
CascadeState::~CascadeState() = default;

std::unique_ptr<CascadeState> makeCascadeState() {
    return std::make_unique<CascadeState>();
}

namespace {

// Shared by all contexts of the process, so a full store is reported once until the flag is
// rearmed. The atomic exchange lets only one caller log.
std::atomic<bool> gStoreFullWarned{false};

// Whether a record is the slot of its handle in the context's store.
bool fromStore(CascadeState& st, const ComputedStyle* record) {
    // The address is compared as well as the index, because a record made outside the store, such
    // as the fallback record, can carry an index that is in use by another one.
    return record && st.styleRecords.inUse(record->poolIndex) &&
           &st.styleRecords.at(record->poolIndex) == record;
}

// Drops one reference and frees the record at zero. The owned lists go first, since
// freeComputedStyle reinitialises the record and the pointers to them would be lost. Records from
// outside the store return before their count is touched.
void releaseRecord(CascadeState& st, EngineStyleContext& c, const ComputedStyle* record) {
    auto* r = const_cast<ComputedStyle*>(record);
    if (!fromStore(st, r) || --r->refCount > 0) return;
    if (r->ownsTransitions) c.recordListAllocatorFree(const_cast<TransitionEntry*>(r->transitions));
    if (r->ownsAnimations) c.recordListAllocatorFree(const_cast<AnimationEntry*>(r->animations));
    c.freeComputedStyle(r->poolIndex);
}

} // namespace

// Forgets which styles can be shared. With release set, the table's reference on each node is
// given back, and a node that no element uses is freed; without it the counts stay as they are.
void dropSharedNodes(EngineStyleContext& context, CascadeState& state, bool release) {
    // These describe keys of the table, so they are cleared even when the table itself is already
    // empty.
    state.colourDependent.clear();
    state.colourDependentFilter = 0;
    state.scanParent = nullptr;
    if (state.sharing.empty()) return;
    // The table is moved to a local first, so the state's own table is already empty while the
    // nodes are being released.
    auto table = std::move(state.sharing);
    state.sharing.clear();
    if (!release) return;
    for (auto& [key, set] : table) {
        set->diffFlags &= uint8_t(~EngineVariantSet::kShared);
        context.releaseStyleNode(set);
    }
}

// Tracks whether a cascade read one inherited colour or several. Red twice leaves the differ flag
// unset; red and then blue sets it, and it stays set until updateWidgetStyle clears it for the
// next element.
void noteInheritedColour(CascadeState& state, uint32_t colour) {
    if (state.usedInheritedColour && state.inheritedColour != colour) state.inheritedColoursDiffer = true;
    state.usedInheritedColour = true;
    state.inheritedColour = colour;
}

// ---- nodes ----

EngineVariantSet* EngineStyleContext::fallbackNode() {
    // Built on first use and kept by the state outside both stores, so it is available when they
    // are full. releaseStyleNode recognises it by address, which is why elements can point to it
    // without counting.
    CascadeState& st = *cascade_;
    if (!st.fallbackNode) {
        st.fallbackRecord = std::make_unique<ComputedStyle>();
        initComputedStyle(*st.fallbackRecord);
        st.fallbackNode = std::make_unique<EngineVariantSet>(this);
        st.fallbackNode->setVariant(0, st.fallbackRecord.get());
        st.fallbackNode->refCount = 1; // never released
    }
    return st.fallbackNode.get();
}

// Returns null when the store is full. The caller takes the first reference; poolIndex is written
// after the initialisation, and releasing finds the slot again through it.
ComputedStyle* EngineStyleContext::allocateComputedStyle() {
    auto& store = cascade_->styleRecords;
    const uint16_t handle = store.allocate();
    if (handle == store.kNone) return nullptr;
    ComputedStyle& record = store.at(handle);
    initComputedStyle(record);
    record.poolIndex = handle;
    styleRecordCount = store.count();
    return &record;
}

// Returns the slot only: lists the record owns must have been freed before, as releaseRecord does.
// A handle that is not in use is ignored.
void EngineStyleContext::freeComputedStyle(uint16_t handle) {
    auto& store = cascade_->styleRecords;
    if (!store.inUse(handle)) return;
    initComputedStyle(store.at(handle));
    store.free(handle);
    styleRecordCount = store.count();
}

EngineVariantSet* EngineStyleContext::allocateStyleNode() {
    auto& store = cascade_->styleNodes;
    const uint16_t handle = store.allocate();
    if (handle == store.kNone) return nullptr;
    EngineVariantSet* node = &store.at(handle);
    // A slot always holds a constructed object, so the idle one is destroyed before a node bound
    // to this context is built in its place. freeStyleNode does the reverse and leaves a default
    // one behind.
    std::destroy_at(node);
    std::construct_at(node, this);
    node->handle = handle;
    node->creationGeneration = generation;
    styleNodeCount = store.count();
    return node;
}

void EngineStyleContext::freeStyleNode(uint16_t handle) {
    auto& store = cascade_->styleNodes;
    if (!store.inUse(handle)) return;
    EngineVariantSet* node = &store.at(handle);
    std::destroy_at(node);
    std::construct_at(node);
    store.free(handle);
    styleNodeCount = store.count();
}

uint32_t EngineStyleContext::liveStyleRecords() const {
    return cascade_->styleRecords.count();
}

uint32_t EngineStyleContext::liveStyleNodes() const {
    return cascade_->styleNodes.count();
}

// Clears every slot whatever its reference count, so pointers to records and nodes handed out
// earlier must not be used as styles afterwards.
void EngineStyleContext::emptyStyleStores() {
    cascade_->styleRecords.reset(
        [](ComputedStyle& record) { std::memset(static_cast<void*>(&record), 0, sizeof record); });
    // Nodes are destroyed and rebuilt instead of zeroed: the type is polymorphic, and zeroing
    // would wipe what dynamic_cast and virtual calls rely on.
    cascade_->styleNodes.reset([](EngineVariantSet& node) {
        std::destroy_at(&node);
        std::construct_at(&node);
    });
    styleRecordCount = styleNodeCount = 0;
}

void EngineStyleContext::releaseStyleNode(EngineVariantSet* set) {
    CascadeState& st = *cascade_;
    // The decrement comes last in the condition, so a null set, one of another context and the
    // fallback node return with their counts unchanged.
    if (!set || set->context != this || set == st.fallbackNode.get() || --set->refCount > 0) return;
    releaseStyleNode(set->beforeSet);
    releaseStyleNode(set->afterSet);
    set->beforeSet = set->afterSet = nullptr;
    // Every variant took its own reference in buildVariantSet, so a record shared by three
    // variants is released three times and freed at the last.
    for (uint32_t k = 0; k < set->variantCount; ++k) {
        releaseRecord(st, *this, set->variantAt(k));
        set->setVariant(k, nullptr);
    }
    set->releaseExtension(this);
    // Read out before the next line clears it; the slot could not be returned otherwise.
    const uint16_t handle = set->handle;
    set->handle = HandleStore<EngineVariantSet>::kNone;
    set->context = nullptr;
    freeStyleNode(handle);
}

// The element's pointer is cleared before the release. A set that belongs to another context is
// only unlinked here and its count is left alone.
void EngineStyleContext::releaseWidgetStyle(CssNode& node) {
    auto* set = dynamic_cast<EngineVariantSet*>(node.styleVariants);
    node.styleVariants = nullptr;
    if (set && set->context == this) releaseStyleNode(set);
}

void EngineStyleContext::limitStoresForTesting(uint32_t handles) {
    cascade_->styleRecords.setLimit(handles);
    cascade_->styleNodes.setLimit(handles);
}

void EngineStyleContext::rearmStoreFullWarningForTesting() {
    gStoreFullWarned = false;
}

// Counts the call and clears nothing, because the match cache is a local of collectMatchingRules
// and lives for one element.
void EngineStyleContext::resetMatchCache() {
    ++matchCacheResets;
}

// ---- rule collection ----

void EngineStyleContext::collectMatchingRules(const CssNode& node, std::vector<MatchedRule>& out) {
    // Fills out with the matching rules, weakest first. A single cache serves the whole call, so
    // the ancestor filter is computed at most once and only if some selector needs it.
    out.clear();
    SelectorMatchCache cache;
    uint32_t classes[8];
    size_t classCount = 0;
    for (const QVID* list : {node.textClassIds, node.codeClassIds})
        for (int i = 0; i < 4; ++i) {
            const QVID c = list[i];
            if (c.value == 0) break;
            // A class can be in both lists; without this test its rules would be considered, and
            // added, twice.
            if (std::find(classes, classes + classCount, c.value) == classes + classCount)
                classes[classCount++] = c.value;
        }
    // The chain positions the element's ancestors reached: a rule whose
    // ancestors form an indexed chain matches only when its last position
    // is among them.
    const ChainState* above = nullptr;
    if (!chainEntries.empty()) {
        // State 0 stands for having no ancestors and is also used when the state lies outside the
        // table.
        const uint32_t state = node.parentNode ? chainStateOf(*node.parentNode) : 0;
        above = &chainStates[state < chainStates.size() ? state : 0];
    }
    for (size_t slot = 0; slot < sheets.size(); ++slot) {
        const StyleSheet* sheet = sheets[slot].sheet;
        if (!sheet) continue;
        // The chain ends are used only if there is one for each rule of the sheet. Otherwise this
        // filter is skipped and matchSelector alone decides.
        const std::vector<uint8_t>* chainEnds =
            slot < ruleChainEnds.size() && ruleChainEnds[slot].size() == sheet->rules.size()
                ? &ruleChainEnds[slot]
                : nullptr;
        auto consider = [&](uint16_t r) {
            if (r >= sheet->rules.size()) return;
            if (above && chainEnds) {
                // 0xFF marks a rule whose ancestors are not indexed. Position 70 is looked up in
                // the high word at bit 70 & 63 = 6; if it is clear, the rule is dropped before any
                // compound is tested.
                const uint8_t end = (*chainEnds)[r];
                if (end != 0xFF && !(((end < 64 ? above->low : above->high) >> (end & 63)) & 1)) return;
            }
            const RuleRecord& rule = sheet->rules[r];
            if (rule.declarationCount == 0 || rule.selector >= sheet->selectors.size()) return;
            if (rule.mediaTag && !mediaConditionHolds(rule.mediaTag, sheet, media)) return;
            const SelectorRecord& sel = sheet->selectors[rule.selector];
            if (!matchSelector(node, sel, *sheet, &cache)) return;
            // The subject is the last compound, and its combinator says how it hangs on the one
            // before. noteStateDependents uses it to tell a next-sibling rule from a later-sibling
            // one.
            const uint16_t subject = uint16_t(sel.firstCompound + sel.compoundCount - 1);
            const uint8_t combinator =
                subject < sheet->compounds.size() ? sheet->compounds[subject].combinator : 0;
            out.push_back({sheet, uint16_t(slot), sheets[slot].origin, sel.specificity, rule.sourceOrder, r,
                           selectorStateRequirement(sel), sel.pseudoElement, combinator,
                           mapStateBits(sel.siblingStates), mapStateBits(sel.subjectStates)});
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
    // Origin outranks specificity: a rule of origin 1 sorts after one of origin 0, however
    // specific that one is. Source order is compared only between rules of the same sheet slot,
    // and full ties keep the order of collection.
    std::stable_sort(out.begin(), out.end(), [](const MatchedRule& a, const MatchedRule& b) {
        if (a.origin != b.origin) return a.origin < b.origin;
        if (a.specificity != b.specificity) return a.specificity < b.specificity;
        if (a.slot != b.slot) return a.slot < b.slot;
        return a.order < b.order;
    });
}

// ---- values ----

float EngineStyleContext::convertLength(float n, uint8_t unit) const {
    // The factors are 1/96, 1/72 and 1/25.4, so at 96 dpi 12pt gives 16 and at 192 dpi 10px gives
    // 20. Em and rem multiply the same base font size; percentages and plain numbers come back
    // unchanged.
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

// Runs the postfix list on a stack whose entries are plain numbers, percentages or device pixels.
// With a base font size of 16 at 96 dpi, 2em + 4px pushes 32 and 4 and leaves 36 pixels. Anything
// that cannot be computed gives none.
StyleValue EngineStyleContext::evaluateCalc(uint16_t id, const StyleSheet* sheet) {
    if (!sheet) return StyleValue::none();
    struct Entry {
        float n;
        uint8_t unit;
    };
    // The postfix list can hold no more operands than nodes: min() and
    // max() take up to 255 arguments, a long sum as many as it has terms.
    const std::span<const CalcNode> nodes = sheet->calcNodes(id);
    std::vector<Entry> stack(nodes.size());
    int depth = 0;
    auto toPx = [this](Entry e) {
        if (e.unit != kUnitNone && e.unit != kUnitPercent) e = {convertLength(e.n, e.unit), kUnitPx};
        return e;
    };
    for (const CalcNode& node : nodes) {
        if (node.op == kCalcOperand) {
            Entry e{0, node.unit};
            if (node.operandType == kCalcInteger)
                e.n = float(node.asInt());
            else if (node.operandType == kCalcNumber)
                e.n = node.asFloat();
            else if (node.operandType == kCalcPercentage)
                e = {node.asFloat(), kUnitPercent};
            else {
                const CustomPropertyEntry* v = variables.find(node.payload);
                // The variable's value wins over the fallback. The fallback index is one-based,
                // with 0 meaning there is none, hence the - 1u.
                StyleValue value = (v && v->value.type != kValueNone) ? v->value
                                   : (node.fallback && node.fallback <= sheet->nestedValues.size())
                                       ? sheet->nestedValue(node.fallback - 1u)
                                       : StyleValue::none();
                if (!value.isNumeric()) return StyleValue::none();
                e = {value.numeric(), value.unit};
            }
            // Lengths are converted only when an operand is pushed. Operator results go back
            // unconverted, since they are already in device pixels.
            stack[depth++] = toPx(e);
            continue;
        }
        if (node.op >= kCalcAdd && node.op <= kCalcDivide) {
            if (depth < 2) return StyleValue::none();
            // The right operand is on top, so it is popped first: 10 4 and a subtraction give 10 -
            // 4 = 6.
            const Entry b = stack[--depth], a = stack[--depth];
            Entry r = a;
            if (node.op == kCalcAdd || node.op == kCalcSubtract) {
                // Both sides need the same unit after conversion, so em and px add up while a
                // percentage and a length do not.
                if (a.unit != b.unit) return StyleValue::none();
                r.n = node.op == kCalcAdd ? a.n + b.n : a.n - b.n;
            } else if (node.op == kCalcMultiply) {
                // At most one factor may have a unit, and the product takes it: 2 * 3px is a
                // length, 2px * 3px is none.
                if (a.unit != kUnitNone && b.unit != kUnitNone) return StyleValue::none();
                r = {a.n * b.n, a.unit == kUnitNone ? b.unit : a.unit};
            } else {
                // Only a plain number other than zero can divide; the result keeps the unit of the
                // dividend.
                if (b.unit != kUnitNone || b.n == 0) return StyleValue::none();
                r.n = a.n / b.n;
            }
            stack[depth++] = r;
            continue;
        }
        // clamp() takes three arguments whatever argCount says. The check below keeps args from
        // starting before the stack.
        const int k = node.op == kCalcClamp ? 3 : node.argCount;
        if (node.op < kCalcMin || node.op > kCalcClamp || k < 1 || k > depth) return StyleValue::none();
        const Entry* args = stack.data() + depth - k;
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
    // A well-formed list leaves exactly one entry; an empty list or leftover operands give none.
    if (depth != 1) return StyleValue::none();
    StyleValue out = StyleValue::number(stack[0].n, stack[0].unit);
    // The mark tells resolveValue that the number is already in device pixels, so it is not scaled
    // by the dpi again.
    if (stack[0].unit == kUnitPx) out.aux |= kValueInPixels;
    return out;
}

// Lays the declarations of all sheets end to end in one array. Sheets with 10 and 5 declarations
// get bases 0 and 10, so declaration 3 of slot 1 is at 13. A null sheet adds nothing but still
// gets a base, which keeps slots and bases in step.
void EngineStyleContext::resetValueCache() {
    valueCacheBases.clear();
    uint32_t total = 0;
    for (const SheetEntry& e : sheets) {
        valueCacheBases.push_back(total);
        total += e.sheet ? uint32_t(e.sheet->declarations.size()) : 0;
    }
    valueCache.assign(total, StyleValue());
    // One bit per value, rounded up to whole words: 70 declarations need 2. The bits are needed
    // because none is a valid result and could not be told from an empty entry.
    valueCacheValid.assign((size_t(total) + 63) / 64, 0);
    valueCacheGeneration = generation;
}

// The cache goes by position and never compares the value, so a caller has to pass the same sheet
// and value for a slot and declaration throughout a generation.
StyleValue EngineStyleContext::cachedValue(uint16_t slot, size_t declaration, const StyleSheet* sheet,
                                           StyleValue value) {
    if (valueCacheGeneration != int64_t(generation)) resetValueCache();
    // Positions the cache does not cover are resolved each time.
    if (slot >= valueCacheBases.size()) return resolveValue(sheet, value);
    const size_t at = size_t(valueCacheBases[slot]) + declaration;
    if (at >= valueCache.size()) return resolveValue(sheet, value);
    uint64_t& word = valueCacheValid[at / 64];
    const uint64_t bit = uint64_t(1) << (at % 64);
    if (!(word & bit)) {
        valueCache[at] = resolveValue(sheet, value);
        word |= bit;
    }
    return valueCache[at];
}

StyleValue EngineStyleContext::resolveValue(const StyleSheet* sheet, StyleValue v,
                                            const StyleSheet** valueSheet) {
    // Tracks the sheet the value's indexes belong to. Calc ids and nested values are only
    // meaningful in the sheet that declared them, so a variable set in another sheet has to switch
    // it.
    const StyleSheet* from = sheet;
    if (v.type == kValueVarRef) {
        // Each step replaces an unset variable by its fallback. For var(--a, var(--b, 4px)) with
        // neither set, the first step gives var(--b, 4px) and the second 4px. The limit of 8 ends
        // longer chains, which then become unset like a missing value.
        for (int step = 0; step < 8 && v.type == kValueVarRef; ++step) {
            const CustomPropertyEntry* e = variables.find(v.payload);
            if (e && e->value.type != kValueNone) {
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
    // Percentages and plain numbers are left for the user of the value, and numbers already in
    // device pixels are not converted again.
    if (v.unit != kUnitNone && v.unit != kUnitPercent && !(v.aux & kValueInPixels) &&
        (v.type == kValueInt || v.type == kValueFloat))
        v = StyleValue::number(convertLength(v.numeric(), v.unit), kUnitPx);
    return v;
}

// ---- the element update ----

namespace {

// The state bits of variant index k.
uint32_t comboBits(const EngineVariantSet& set, uint32_t k) {
    // Bit i of k switches on the state bitNumbers[i]. With bit numbers 1 and 5, variant 2 stands
    // for 0x20 and variant 3 for 0x22; variant 0 has no state.
    uint32_t bits = 0;
    for (uint32_t i = 0; i < set.bitCount; ++i)
        if (k >> i & 1u) bits |= 1u << set.bitNumbers[i];
    return bits;
}

// Which of the records apply under the state bits (first 64 only; the
// rest compare by value).
uint64_t appliedMask(const std::vector<const MatchedRule*>& rules, uint32_t bits) {
    // A rule applies when no bit it requires is missing: a requirement of 0x6 under bits 0x2
    // leaves 0x4 and the rule stays out.
    uint64_t m = 0;
    for (size_t i = 0; i < rules.size() && i < 64; ++i)
        if (!(rules[i]->requirement & ~bits)) m |= uint64_t(1) << i;
    return m;
}

} // namespace

// Builds one variant set of an element or pseudo-element from its rules;
// null when a store is full.
EngineVariantSet* EngineStyleContext::buildVariantSet(const std::vector<const MatchedRule*>& rules,
                                                      const ComputedStyle* parent, const CssNode* element) {
    EngineVariantSet* set = allocateStyleNode();
    if (!set) return nullptr;
    // This first reference belongs to the caller, and on failure the release below uses it up.
    set->refCount = 1;
    uint32_t relevant = 0;
    for (const MatchedRule* r : rules) relevant |= r->requirement; // every record, not the first 64
    set->setRelevantStateBits(relevant);
    const bool masks = rules.size() <= 64;
    // There is one mask per variant, so a set must not have more than 16 variants.
    uint64_t seen[16] = {};
    for (uint32_t k = 0; k < set->variantCount; ++k) {
        const uint32_t bits = comboBits(*set, k);
        const uint64_t applied = masks ? appliedMask(rules, bits) : 0;
        const ComputedStyle* reuse = nullptr;
        // Variants to which the same rules apply need no second cascade. With requirements 0 and
        // 0x22 the four masks are 1, 1, 1 and 3, so the first three share a record. Beyond 64
        // rules the mask cannot tell them apart, and each variant is cascaded and compared by
        // value.
        for (uint32_t j = 0; j < k && masks && !reuse; ++j)
            if (seen[j] == applied) reuse = set->variantAt(j);
        ComputedStyle* style = reuse ? const_cast<ComputedStyle*>(reuse)
                                     : cascadeVariant(rules.data(), rules.size(), bits, parent, element);
        if (!style) {
            // Releases the records of the variants already filled together with the node.
            releaseStyleNode(set);
            return nullptr;
        }
        // A cascaded record equal to an earlier variant's goes back; the
        // variants share the earlier one.
        for (uint32_t j = 0; j < k && !reuse; ++j) {
            const ComputedStyle* earlier = set->variantAt(j);
            if (earlier && style->equals(*earlier)) {
                releaseRecordOf(style);
                style = const_cast<ComputedStyle*>(earlier);
                reuse = earlier;
            }
        }
        // Counted once per variant, reused or not, to match the release loop in releaseStyleNode.
        ++style->refCount;
        set->setVariant(k, style);
        seen[k] = applied;
    }
    return set;
}

// A fresh record has no reference yet, so it gets one for releaseRecord to take away; the count
// then reaches zero and the slot is freed.
void EngineStyleContext::releaseRecordOf(ComputedStyle* record) {
    ++record->refCount;
    releaseRecord(*cascade_, *this, record);
}

namespace {

// Bit (name & 63) of the type, class and id names of a rule's sibling
// source (the compound before its subject); false when that compound
// names none, so that any earlier sibling may count.
bool sourceNameBits(const MatchedRule& r, uint64_t& bits) {
    const StyleSheet& sheet = *r.sheet;
    if (r.rule >= sheet.rules.size() || sheet.rules[r.rule].selector >= sheet.selectors.size()) return false;
    const SelectorRecord& sel = sheet.selectors[sheet.rules[r.rule].selector];
    if (sel.compoundCount < 2) return false;
    const size_t k = size_t(sel.firstCompound) + sel.compoundCount - 2;
    if (k >= sheet.compounds.size()) return false;
    const CompoundSelector& c = sheet.compounds[k];
    bool named = false;
    for (size_t i = c.firstSimple;
         i < size_t(c.firstSimple) + c.simpleCount && i < sheet.simpleSelectors.size(); ++i) {
        const SimpleSelector& simple = sheet.simpleSelectors[i];
        const uint8_t kind = simple.kind();
        // A negated name says what the sibling must not be called, so it cannot narrow down which
        // siblings count.
        if (simple.negated() || kind < kSimpleType || kind > kSimpleId || !simple.value) continue;
        bits |= bloomBit(simple.value);
        named = true;
    }
    return named;
}

} // namespace

// Records which states of other elements matter to this one and which of its own matter to others.
// Only the element's own rules are looked at for the sibling part, not those of its
// pseudo-elements.
void EngineStyleContext::noteStateDependents(EngineVariantSet& set, const CssNode& node,
                                             const std::vector<const MatchedRule*>& own) {
    set.descendantStateMask = descendantStateBits(node);
    bool later = false;
    set.siblingStateBits = siblingStateBits(node, later);
    if (later) set.marks |= StyleVariantSet::kGeneralSiblingRules;
    bool previous = false, all = false, anySibling = false;
    uint64_t names = 0;
    uint32_t subjects = 0;
    for (const MatchedRule* r : own) {
        subjects |= r->subjectStates;
        if (!r->siblingStates) continue;
        set.siblingTakenMask |= r->siblingStates;
        (r->subjectCombinator == kCombinatorLater ? all : previous) = true;
        if (!sourceNameBits(*r, names)) anySibling = true;
    }
    // A state the widget's own rules also ask of it stays its own: the
    // sibling's state only adds to it.
    set.siblingTakenMask &= ~subjects;
    // Only earlier siblings with one of these names hand their states on.
    set.siblingSelectorKey = anySibling ? 0 : names;
    // All preceding siblings include the nearest one, so a set with both kinds of rule gets just
    // the wider mark.
    if (all)
        set.marks |= StyleVariantSet::kDependsOnAllPreceding;
    else if (previous)
        set.marks |= StyleVariantSet::kDependsOnPreviousSibling;
}

void EngineStyleContext::updateWidgetStyle(CssNode& node, const ComputedStyle* inheritedStyle) {
    // The parent's update can set resolvedGeneration to 0 while matchedGeneration stays current;
    // such an element passes this test and goes on to compare its chain state.
    if (node.resolvedGeneration == generation && node.matchedGeneration == generation && node.styleVariants)
        return;
    CascadeState& st = *cascade_;
    chainStateCacheElement = nullptr;
    const uint32_t parentState = node.parentNode ? chainStateOf(*node.parentNode) : 0;
    const uint32_t chainState = chainStateFrom(node, parentState);
    // A node of this generation whose chain state moved: its children
    // check themselves again.
    const auto* old = dynamic_cast<const EngineVariantSet*>(node.styleVariants);
    // This has to happen before the release below, which may free the old set. Each child does the
    // same comparison when its turn comes, so the change travels down only as far as chain states
    // differ.
    if (old && old->context == this && node.matchedGeneration == generation && old->chainState != chainState)
        for (CssNode* c = node.firstChild; c; c = c->nextNode) c->resolvedGeneration = 0;
    releaseWidgetStyle(node);
    bool cacheable = !(node.owner == nullptr && node.parentNode == nullptr);
    uint64_t key = sharingKeyOf(node, parentState, chainState, cacheable);
    uint32_t keyColour = 0;
    bool keyHasColour = false;
    // An earlier element with this key had styles that hold an inherited colour, so the key alone
    // is not enough and the colour this element inherits is mixed in. The filter saves the lookup
    // for most other keys.
    if (cacheable && (st.colourDependentFilter & bloomBit(uint32_t(key))) &&
        st.colourDependent.find(key) >= 0) {
        keyColour = resolveInheritedColor(inheritedStyle, &node);
        key ^= sharingMix((uint64_t(1) << 55) + keyColour);
        keyHasColour = true;
    }
    if (cacheable) {
        auto it = st.sharing.find(key);
        if (it != st.sharing.end()) {
            // The element takes its own reference and no cascade is run.
            ++it->second->refCount;
            node.styleVariants = it->second;
            node.resolvedGeneration = node.matchedGeneration = generation;
            return;
        }
    }
    // Cleared right before the cascade, so that only colours read for this element count.
    st.usedInheritedColour = st.inheritedColoursDiffer = false;
    EngineVariantSet* set = cascadeElement(node, inheritedStyle);
    if (!set) {
        // A full store: initial values until the next generation.
        if (!gStoreFullWarned.exchange(true))
            threadLogger().warning(jx::StringView(
                "CSS: style store full; styles fall back to initial values until the next generation"));
        compactionThresholdStale = 0;
        compactionThreshold = 0;
        // The fallback does not go into the sharing table, so elements of the next generation are
        // cascaded anew.
        node.styleVariants = fallbackNode();
        node.resolvedGeneration = node.matchedGeneration = generation;
        return;
    }
    set->chainState = chainState;
    if (st.usedInheritedColour) {
        // The styles hold a colour the element inherited: the key carries it.
        if (!cacheable || st.inheritedColoursDiffer) {
            cacheable = false;
        } else if (keyHasColour) {
            // The key was built with the colour looked up beforehand; the set may be stored only
            // if the cascade used that same colour.
            cacheable = keyColour == st.inheritedColour;
        } else {
            // The plain key is remembered as colour dependent and the set stored under key and
            // colour. After a first element under red, an equal one under blue misses and gets its
            // own set, while a third under red hits. The mixing must stay identical to the one
            // above, or stored sets would not be found.
            st.colourDependent.insert(key, 1);
            st.colourDependentFilter |= bloomBit(uint32_t(key));
            key ^= sharingMix((uint64_t(1) << 55) + st.inheritedColour);
        }
    }
    // The table's reference makes the count 2 and keeps the set alive after the element lets go,
    // until dropSharedNodes. If the key is already taken, the set stays with this element alone.
    if (cacheable && st.sharing.emplace(key, set).second) {
        set->diffFlags |= EngineVariantSet::kShared;
        ++set->refCount;
    }
    node.styleVariants = set;
    node.resolvedGeneration = node.matchedGeneration = generation;
}

EngineVariantSet* EngineStyleContext::cascadeElement(CssNode& node, const ComputedStyle* inheritedStyle) {
    CascadeState& st = *cascade_;
    std::vector<MatchedRule>& matched = st.matched;
    collectMatchingRules(node, matched);
    // The three lists point into matched, so it must not be refilled or grow while they are in
    // use. All four are kept in the state to reuse their memory, and splitting keeps the cascade
    // order within each list.
    std::vector<const MatchedRule*>&own = st.own, &before = st.before, &after = st.after;
    own.clear(), before.clear(), after.clear();
    for (const MatchedRule& m : matched) (m.pseudo == 1 ? before : m.pseudo == 2 ? after : own).push_back(&m);
    EngineVariantSet* set = buildVariantSet(own, inheritedStyle, &node);
    if (!set) return nullptr;
    // Variant 0, the style without any state, is what both pseudo-elements inherit from in all
    // their variants.
    const ComputedStyle* base = set->variants[0];
    // The pseudo-elements take the element's own colour, not an inherited one.
    const bool used = st.usedInheritedColour, differ = st.inheritedColoursDiffer;
    const uint32_t colour = st.inheritedColour;
    // A full store leaves this null, and the element keeps its own styles without the
    // pseudo-element.
    if (!before.empty()) set->beforeSet = buildVariantSet(before, base, &node);
    if (!after.empty()) set->afterSet = buildVariantSet(after, base, &node);
    // With a colour of its own, what the pseudo-elements read is that colour, so the notes from
    // before them are put back. Without one they read the colour the element inherited, and the
    // sharing key has to reflect it.
    if (base && base->colorSpecified)
        st.usedInheritedColour = used, st.inheritedColoursDiffer = differ, st.inheritedColour = colour;
    set->analyzeVariants(this, false);
    noteStateDependents(*set, node, own);
    return set;
}

} // namespace qv::css
