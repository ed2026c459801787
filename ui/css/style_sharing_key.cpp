// The sharing key of an element: the parts of it that rules can see (its
// names, its position among its siblings, its ancestors' chain states,
// the names of its preceding siblings), each mixed and XOR-ed together, so
// that elements with equal keys share one style node.
#include "ui/core/widget.h"
#include "ui/css/engine_variant_set.h"
#include "ui/css/style_cascade.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_sheet.h"

namespace qv::css {

namespace {

constexpr uint64_t kFnvPrime = 0x100000001B3ull;

// True for a node whose parent node belongs to the same widget; sharingKeyOf gives such nodes no
// structural or root word.
bool innerNode(const CssNode& node) {
    return node.owner && node.parentNode && node.parentNode->owner == node.owner;
}

// Whether one of the element's names has its bit in the masks of its kind.
bool namedIn(const CssNode& node, uint64_t types, uint64_t ids, uint64_t classes) {
    // A zero id means no name. The masks work as Bloom filters: a chance hit only splits keys or
    // blocks sharing needlessly, while a name that was entered is not missed.
    if (node.cssTypeId.value && (types & bloomBit(node.cssTypeId.value))) return true;
    if (node.cssId.value && (ids & bloomBit(node.cssId.value))) return true;
    for (const QVID* list : {node.textClassIds, node.codeClassIds})
        for (int i = 0; i < 4 && list[i].value; ++i)
            if (classes & bloomBit(list[i].value)) return true;
    return false;
}

bool ownClass(const CssNode& node, uint32_t name) {
    for (int i = 0; i < 4 && node.textClassIds[i].value; ++i)
        if (node.textClassIds[i].value == name) return true;
    return false;
}

uint64_t structuralWord(const CssNode& node, bool nth) {
    const CssNode* parent = node.parentNode;
    // With index 2, no children and a parent of 5, the word is 2 * 2^32 + 5. Without nth rules
    // four flags do, which lets middle siblings share: a childless only child has 1 + 2 + 4 + 8 =
    // 15.
    if (nth)
        return (uint64_t(node.indexInParent) << 32) + (uint64_t(node.childCount) << 16) +
               (parent ? parent->childCount : 0u);
    uint64_t flags = 0;
    if (!parent || parent->firstChild == &node) flags |= 1;
    if (parent && parent->lastChild == &node) flags |= 2;
    if (parent && parent->childCount == 1) flags |= 4;
    if (node.childCount == 0) flags |= 8;
    return flags;
}

} // namespace

void EngineStyleContext::cascadeSiblingScanReset() {
    // Clearing the parent is enough, as the carry-over test in precedingSiblingsKey needs it to
    // match.
    if (cascade_) cascade_->scanParent = nullptr;
}

// cacheable is only ever cleared here, so the caller must set it beforehand.
uint64_t EngineStyleContext::sharingKeyOf(const CssNode& node, uint32_t parentState, uint32_t chainState,
                                          bool& cacheable) {
    uint64_t key = 0;
    // Kinds of words are told apart by a high bit of their own, so that type 7 and id 7 mix
    // differently and do not cancel out.
    auto put = [&key](uint64_t word) { key ^= sharingMix(word); };
    const uint32_t type = node.cssTypeId.value, id = node.cssId.value;
    // Names whose bit is in no mask are left out, so elements differing only in those can still
    // share.
    if (type && ((subjectTypeBloom | stateAncestorTypes | stateSiblingTypes) & bloomBit(type))) put(type);
    if (id && ((subjectIdBloom | stateAncestorIds | stateSiblingIds) & bloomBit(id)))
        put(id + (uint64_t(1) << 32));
    const uint64_t classMask = subjectClassBloom | stateAncestorClasses | stateSiblingClasses;
    for (int i = 0; i < 4 && node.textClassIds[i].value; ++i)
        if (classMask & bloomBit(node.textClassIds[i].value))
            put(node.textClassIds[i].value + (uint64_t(1) << 33));
    for (int i = 0; i < 4 && node.codeClassIds[i].value; ++i) {
        const uint32_t c = node.codeClassIds[i].value;
        // A class present in both lists goes in once: XOR-ing the same word twice would cancel it,
        // and the element would get the key of one without the class.
        if ((classMask & bloomBit(c)) && !ownClass(node, c)) put(c + (uint64_t(1) << 33));
    }
    const CssNode* parent = node.parentNode;
    if (!innerNode(node)) {
        if (namedIn(node, structuralSubjectTypes, structuralSubjectIds, structuralSubjectClasses))
            put(structuralWord(node, subjectHasNthChild || subjectHasNthLastChild) + (uint64_t(1) << 48));
        if (subjectHasRoot) {
            const bool root = !parent || (node.owner && (node.owner->flags2 & QVWidget::kOwnStyleContext));
            put((uint64_t(1) << 56) + (root ? 1 : 0));
        }
    }
    if (parentState) put(parentState + (uint64_t(1) << 49));
    // Left out when equal to parentState, whose word then stands for both.
    if (chainState != parentState) put(chainState + (uint64_t(1) << 54));
    if (hasInheritRules && (hasKeylessInheritRule ||
                            namedIn(node, inheritSubjectTypes, inheritSubjectIds, inheritSubjectClasses))) {
        // The element's inherited values come from its parent's node: only a
        // node the sharing table holds stays the same one.
        const auto* p = parent ? dynamic_cast<const EngineVariantSet*>(parent->styleVariants) : nullptr;
        // A parent's node from another generation is treated as absent, and the element is then
        // not cacheable.
        const bool current =
            p && parent->matchedGeneration == generation && parent->resolvedGeneration == generation;
        if (parent && (!current || !(p->diffFlags & EngineVariantSet::kShared))) cacheable = false;
        put(reinterpret_cast<uintptr_t>(current ? p : nullptr) + (uint64_t(1) << 52));
    }
    if (namedIn(node, siblingSubjectTypes, siblingSubjectIds, siblingSubjectClasses))
        key ^= precedingSiblingsKey(node);
    if (hasDependentSelectors &&
        (hasKeylessDependentSubject ||
         namedIn(node, dependentSubjectTypes, dependentSubjectIds, dependentSubjectClasses)))
        cacheable = false;
    return key;
}

uint64_t EngineStyleContext::precedingSiblingsKey(const CssNode& node) {
    uint64_t key = 0;
    if (subjectAfterNextSibling || !simpleLaterSiblings) {
        // Only later-sibling rules that are not simple need the whole row; otherwise the walk ends
        // after the nearest longestSiblingRun siblings.
        const bool unlimited = subjectAfterLaterSibling && !simpleLaterSiblings;
        uint64_t folded = 0x9E3779B97F4A7C15ull;
        uint32_t walked = 0;
        for (const CssNode* s = node.previousNode; s && (unlimited || walked < longestSiblingRun);
             s = s->previousNode, ++walked) {
            uint64_t h = (ancestorTypeBloom & bloomBit(s->cssTypeId.value)) ? s->cssTypeId.value : 0;
            if (s->cssId.value && (ancestorIdBloom & bloomBit(s->cssId.value)))
                h = h * kFnvPrime + s->cssId.value;
            for (const QVID* list : {s->textClassIds, s->codeClassIds})
                for (int i = 0; i < 4 && list[i].value; ++i)
                    if (ancestorClassBloom & bloomBit(list[i].value)) h = h * kFnvPrime + list[i].value;
            // Order counts here, unlike in the XOR of the key, so siblings A, B and B, A fold
            // differently. A sibling with no known name still folds in a word, which keeps the
            // distance of the others.
            folded = sharingMix(h) + folded * kFnvPrime;
        }
        key ^= sharingMix(folded) ^ 0x8D7F7B6036634E9Bull;
    }
    if (simpleLaterSiblings && laterSiblingKeyCount) {
        CascadeState& st = *cascade_;
        // From 64 keys on the mask is full, since shifting a 64-bit value by 64 is undefined; 3
        // keys give 7.
        const uint64_t all =
            laterSiblingKeyCount >= 64 ? ~uint64_t(0) : (uint64_t(1) << laterSiblingKeyCount) - 1;
        uint64_t bits = 0;
        // The walk of the element just before carries over.
        if (node.parentNode && st.scanParent == node.parentNode && node.indexInParent == st.scanIndex + 1 &&
            node.previousNode && st.scanNode == node.previousNode) {
            // scanBits holds what preceded the previous sibling, so adding that sibling's own bits
            // completes the set without another walk.
            bits = st.scanBits | siblingNameBits(*node.previousNode);
        } else {
            // Stops once all bits are set, as more siblings cannot add any.
            for (const CssNode* s = node.previousNode; s && bits != all; s = s->previousNode)
                bits |= siblingNameBits(*s);
        }
        // The stored bits leave out this node's own, which the next sibling adds.
        st.scanParent = node.parentNode, st.scanNode = &node;
        st.scanIndex = node.indexInParent, st.scanBits = bits;
        if (bits) key ^= sharingMix(bits) ^ 0x2A6CB83ACA5988FCull;
    }
    return key;
}

} // namespace qv::css
