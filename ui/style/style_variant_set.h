#pragma once
// A widget's style variants as the CSS engine keeps them: the computed
// style for each combination of the state bits its rules look at, the
// masks that say which states of the widget, its ancestors and its
// siblings matter, and the summary marks the widget core reads.
#include <cstdint>

#include "ui/style/computed_style.h"

namespace qv {

class ImageFragmentTable;

class StyleVariantSet {
public:
    // Summary marks (flags).
    enum : uint32_t {
        kDependsOnPreviousSibling = 1u << 0,
        kDependsOnAllPreceding = 1u << 1,
        // Siblings beyond the next one depend on this widget (general sibling rules).
        kGeneralSiblingRules = 1u << 2,
        kHasTransitions = 1u << 3,
        kHasAnimations = 1u << 4,
        kStateDependent = 1u << 5,
        kHasBorderWidths = 1u << 6,
        // Rules that cached variants cannot answer: a state change restyles in full.
        kRestyleOnStateChange = 1u << 7,
        kRestyleOnExtraStateChange = 1u << 8,
        kLayoutStateDependent = 1u << 9,
        kHasMargins = 1u << 10,
    };

    virtual ~StyleVariantSet() = default;

    // The computed style for a widget state: the variant the state's
    // relevant bits index, else the base variant; null when there is none.
    virtual const css::ComputedStyle* computedStyleFor(uint32_t state) const {
        const css::ComputedStyle* s = findForState(state);
        return s ? s : variants[0];
    }
    // The base variant (state combination 0).
    const css::ComputedStyle* baseVariant() const { return computedStyleFor(0); }
    // The state bits the rules of the widget look at, and the bits of its
    // states that rules of following siblings look at.
    virtual uint32_t stateMask() const { return relevantMask; }
    virtual uint32_t siblingStateMask() const { return siblingStateBits; }
    // The style of the ::before (part 1) or ::after (part 2) pseudo-element, or null.
    virtual const css::ComputedStyle* pseudoStyleFor(int32_t part, uint32_t state) const {
        const StyleVariantSet* set = pseudoSet(part);
        return set ? set->computedStyleFor(state) : nullptr;
    }
    const StyleVariantSet* pseudoSet(int32_t part) const {
        return part == 1 ? before : part == 2 ? after : nullptr;
    }

    // The lookup by relevant bits; null for a missing entry.
    const css::ComputedStyle* findForState(uint32_t bits) const {
        const uint32_t b = bits & relevantMask;
        if (!b) return variants[0];
        uint32_t index = 0;
        for (uint32_t i = 0; i < bitCount && i < 4; ++i) index |= ((b >> (bitNumbers[i] & 31)) & 1u) << i;
        if (index < 4) return variants[index];
        return extension ? extension[index - 4] : nullptr;
    }
    bool has(uint32_t mark) const { return (marks & mark) != 0; }

    // Variants: four inline, up to twelve more in the extension array.
    const css::ComputedStyle* variants[4] = {nullptr, nullptr, nullptr, nullptr};
    const css::ComputedStyle* const* extension = nullptr;
    uint32_t relevantMask = 0;
    uint8_t bitCount = 0;
    uint8_t bitNumbers[4] = {0, 0, 0, 0};
    // State bits outside the variants that still restyle (with kRestyleOnExtraStateChange).
    uint32_t extraStateMask = 0;
    // Parent states (of ancestors, through the paint props) the rules look at.
    uint32_t parentStateMask = 0;
    // States of this widget that descendants' rules look at.
    uint32_t descendantStateMask = 0;
    // States of this widget that rules of following siblings look at.
    uint32_t siblingStateBits = 0;
    // State bits of the key that come from preceding siblings.
    uint32_t siblingTakenMask = 0;
    // The sibling selector key: bit (id & 63) of the types, ids and classes
    // a preceding sibling must have to count; 0 counts every sibling.
    uint64_t siblingSelectorKey = 0;
    uint32_t marks = 0;
    const StyleVariantSet* before = nullptr;
    const StyleVariantSet* after = nullptr;
    uint32_t generation = 0;
    // The image fragments of the context that made the set (what the box
    // painter looks image keys up in); null: none.
    ImageFragmentTable* images = nullptr;
};

} // namespace qv
