// Selector matching: simple selectors, compounds, the combinator walk.
#include "ui/css/selector_matching.h"

#include "ui/core/widget.h"

namespace qv::css {

namespace {

// Decides whether one element matches one selector, testing the subject compound first and then
// walking leftwards through the combinators. matchSelector is the entry: it rejects on table
// bounds, on the subject and on a Bloom filter of ancestor names before matchCombinatorChain does
// the costlier walk, which runs the same compound test on each candidate. Nothing is kept between
// calls except the caller's SelectorMatchCache, whose filter holds for one element only. The last
// functions turn pseudo-class bits into the widget state bits that a rule requires.
bool holdsClass(const QVID (&list)[4], uint32_t value) {
    for (const QVID& c : list) {
        if (c.value == 0) return false;
        if (c.value == value) return true;
    }
    return false;
}

void addClassBits(uint64_t& bits, const QVID (&list)[4]) {
    for (const QVID& c : list) {
        if (c.value == 0) return;
        bits |= bloomBit(c.value);
    }
}

// The an+b test of :nth-child() on a 1-based position.
bool nthMatches(uint32_t packed, int32_t position) {
    // Both halves are signed. For 2n+1 at position 3, d is 2, 2 % 2 is 0 and 2 / 2 is 1, so it
    // matches; for -n+3 at position 4, d is 1 and 1 / -1 is negative, so it does not.
    const int32_t a = int16_t(packed >> 16), b = int16_t(packed & 0xFFFF);
    if (a == 0) return position == b;
    const int32_t d = position - b;
    return d % a == 0 && d / a >= 0;
}

bool kindMatches(const CssNode& node, const SimpleSelector& s, const StyleSheet* sheet) {
    switch (s.kind()) {
    case kSimpleType:
        return node.cssTypeId.value == s.value;
    case kSimpleId:
        return node.cssId.value == s.value;
    case kSimpleClass:
        return holdsClass(node.textClassIds, s.value) || holdsClass(node.codeClassIds, s.value);
    case kSimpleAttribute: {
        if (!sheet || s.value >= sheet->attributeSelectors.size()) return false;
        const AttributeSelector& a = sheet->attributeSelectors[s.value];
        if (!a.hasValue) return node.hasAttribute(QVID(a.name));
        // A stored 0 stands for no value and satisfies no value test, even one whose own value is
        // 0.
        const uint32_t v = node.getAttributeValue(QVID(a.name));
        return v != 0 && v == a.value;
    }
    // Kinds without a name hold here and leave the decision to the flags that matchSimpleSelector
    // tests next.
    default:
        return true;
    }
}

bool sameWidget(const CssNode& node) {
    return node.parentNode && node.owner && node.parentNode->owner == node.owner;
}

} // namespace

uint64_t ancestorFilter(const CssNode& node) {
    uint64_t bits = 0;
    for (const CssNode* a = node.parentNode; a; a = a->parentNode) {
        bits |= bloomBit(a->cssTypeId.value) | bloomBit(a->cssId.value);
        addClassBits(bits, a->textClassIds);
        addClassBits(bits, a->codeClassIds);
    }
    return bits;
}

bool matchSimpleSelector(const CssNode& node, const SimpleSelector& s, const StyleSheet* sheet) {
    if (!kindMatches(node, s, sheet)) return false;
    const uint32_t bits = s.flags & kMatchedStructuralMask;
    if (!bits) return true;
    const CssNode* parent = node.parentNode;
    // A box inside its parent's own widget is not a child in the structural sense, so it fails
    // each of these tests except :empty.
    if (sameWidget(node) && (bits & ~uint32_t(kPseudoEmpty))) return false;
    if ((bits & kPseudoFirstChild) && parent && parent->firstChild != &node) return false;
    if ((bits & kPseudoLastChild) && (!parent || parent->lastChild != &node)) return false;
    if ((bits & kPseudoOnlyChild) && (!parent || parent->childCount != 1)) return false;
    if ((bits & kPseudoEmpty) && node.childCount != 0) return false;
    if ((bits & kPseudoNthChild) && !nthMatches(s.value, int32_t(node.indexInParent) + 1)) return false;
    if (bits & kPseudoNthLastChild) {
        // Counted from the end: with 5 children, index 3 gives position 2. An element without a
        // parent is at position 1.
        const int32_t p = parent ? int32_t(parent->childCount) - int32_t(node.indexInParent) : 1;
        if (!nthMatches(s.value, p)) return false;
    }
    // An element that has a parent still counts as root when its widget carries its own style
    // context.
    if ((bits & kPseudoRoot) && parent && !(node.owner && (node.owner->flags2 & QVWidget::kOwnStyleContext)))
        return false;
    return true;
}

bool matchCompound(const CssNode& node, const StyleSheet& sheet, uint16_t firstSimple, uint16_t simpleCount) {
    const size_t end = size_t(firstSimple) + simpleCount;
    if (end > sheet.simpleSelectors.size()) return false;
    for (size_t i = firstSimple; i < end; ++i) {
        const SimpleSelector& s = sheet.simpleSelectors[i];
        // A negated simple selector has to fail for the compound to hold, so a result equal to the
        // negation flag is the failing case. A compound without simple selectors matches every
        // element.
        if (matchSimpleSelector(node, s, &sheet) == s.negated()) return false;
    }
    return true;
}

namespace {
bool compoundAt(const CssNode& node, const StyleSheet& sheet, int32_t index) {
    const CompoundSelector& c = sheet.compounds[size_t(index)];
    return matchCompound(node, sheet, c.firstSimple, c.simpleCount);
}
} // namespace

// The start element has already matched compound index + 1, whose combinator links it to compound
// index. Child and next-sibling steps have a single candidate and run in the loop; descendant and
// later-sibling steps have several, and each matching one recurses for the remaining compounds.
bool matchCombinatorChain(const CssNode& start, int32_t index, uint16_t firstCompound,
                          const StyleSheet& sheet) {
    const CssNode* node = &start;
    uint8_t c = kCombinatorDescendant;
    while (index >= int32_t(firstCompound)) {
        c = sheet.compounds[size_t(index) + 1].combinator;
        if (c != kCombinatorChild && c != kCombinatorNext) break;
        node = c == kCombinatorChild ? node->parentNode : node->previousNode;
        if (!node || !compoundAt(*node, sheet, index)) return false;
        --index;
    }
    if (index < int32_t(firstCompound)) return true;
    const uint8_t left = sheet.compounds[size_t(index)].combinator;
    if (c == kCombinatorLater) {
        for (const CssNode* s = node->previousNode; s; s = s->previousNode) {
            if (!compoundAt(*s, sheet, index)) continue;
            if (matchCombinatorChain(*s, index - 1, firstCompound, sheet)) return true;
            // Siblings further back share the parent and have fewer siblings before them, so what
            // failed from this one fails from them too. Only a next-sibling step on the left
            // depends on the exact neighbour and keeps the search going.
            if (left != kCombinatorNext) return false;
        }
        return false;
    }
    for (const CssNode* a = node->parentNode; a; a = a->parentNode) {
        if (!compoundAt(*a, sheet, index)) continue;
        if (matchCombinatorChain(*a, index - 1, firstCompound, sheet)) return true;
        // A farther ancestor has only a subset of this one's ancestors, so a descendant step on
        // the left cannot succeed there after failing here. With .a > .b .c the left step is
        // child, and an outer .b may still have the .a parent.
        if (left == kCombinatorDescendant) return false;
    }
    return false;
}

bool matchSelector(const CssNode& node, const SelectorRecord& sel, const StyleSheet& sheet,
                   SelectorMatchCache* cache) {
    if (sel.unsupported || sel.compoundCount == 0) return false;
    const size_t subject = size_t(sel.firstCompound) + sel.compoundCount - 1;
    if (subject >= sheet.compounds.size()) return false;
    if (!compoundAt(node, sheet, int32_t(subject))) return false;
    if (sel.compoundCount == 1) return true;
    if (sel.ancestorKeyBloom) {
        uint64_t filter;
        if (cache && cache->valid) {
            filter = cache->ancestorFilter;
        } else {
            filter = ancestorFilter(node);
            if (cache) cache->ancestorFilter = filter, cache->valid = true;
        }
        // Names can share a bit, so passing proves nothing and the walk still decides; a missing
        // bit proves that a required name is on no ancestor.
        if ((filter & sel.ancestorKeyBloom) != sel.ancestorKeyBloom) return false;
    }
    return matchCombinatorChain(node, int32_t(subject) - 1, sel.firstCompound, sheet);
}

uint32_t compoundStateBits(const StyleSheet& sheet, uint16_t firstSimple, uint16_t simpleCount) {
    uint32_t bits = 0;
    const size_t end = std::min(size_t(firstSimple) + simpleCount, sheet.simpleSelectors.size());
    for (size_t i = firstSimple; i < end; ++i) bits |= sheet.simpleSelectors[i].flags & kDynamicStateMask;
    return bits;
}

// Bits without a row in the table drop out. For example 0x3 gives 0x4000 | 0x20 = 0x4020.
uint32_t mapStateBits(uint32_t p) {
    static constexpr uint32_t kMap[][2] = {
        {0x1, 0x4000},     {0x2, 0x20},       {0x4, 0x4},          {0x8, 0x2},
        {0x10, 0x10},      {0x20, 0x1},       {0x40, 0x1000},      {0x80, 0x400},
        {0x4000, 0x20000}, {0x8000, 0x80000}, {0x10000, 0x100000}, {0x20000, 0x200000},
    };
    uint32_t out = 0;
    for (const auto& m : kMap)
        if (p & m[0]) out |= m[1];
    return out;
}

uint32_t selectorStateRequirement(const SelectorRecord& sel) {
    const uint32_t parent = mapStateBits(sel.ancestorStates);
    // These states move one bit up when asked of an ancestor: 0x2 maps to 0x20 and becomes 0x40,
    // distinct from the subject's 0x20. The others keep their bit, so 0x8 requires 0x2 whichever
    // of the two carries it.
    constexpr uint32_t kShifted = 0x4 | 0x20 | 0x400 | 0x1000 | 0x4000;
    return mapStateBits(sel.subjectStates | sel.siblingStates) | ((parent & kShifted) << 1) |
           (parent & ~kShifted);
}

} // namespace qv::css
