#pragma once
// Selector matching on the widget tree's element records: simple
// selectors, compounds, the right-to-left combinator walk with its
// cut-offs, the ancestor filter, and the state bits of compounds.
#include <cstdint>

#include "ui/css/style_sheet.h"
#include "ui/style/css_node.h"

namespace qv::css {

// Structural pseudo-classes that matching tests (root included).
constexpr uint32_t kMatchedStructuralMask = 0x43F00;

// One element's ancestor filter for a matching pass.
struct SelectorMatchCache {
    uint64_t ancestorFilter = 0;
    bool valid = false;
};

// Bits (hash & 63) of the type, id and classes of every ancestor.
uint64_t ancestorFilter(const CssNode& node);
bool matchSimpleSelector(const CssNode& node, const SimpleSelector& simple, const StyleSheet* sheet);
bool matchCompound(const CssNode& node, const StyleSheet& sheet, uint16_t firstSimple, uint16_t simpleCount);
bool matchCombinatorChain(const CssNode& node, int32_t index, uint16_t firstCompound,
                          const StyleSheet& sheet);
// Whether the selector matches the element; the cache may be null.
bool matchSelector(const CssNode& node, const SelectorRecord& selector, const StyleSheet& sheet,
                   SelectorMatchCache* cache);
// The state pseudo-class bits of a compound's simple selectors.
uint32_t compoundStateBits(const StyleSheet& sheet, uint16_t firstSimple, uint16_t simpleCount);
// Selector pseudo-class bits to widget state bits.
uint32_t mapStateBits(uint32_t pseudoBits);
// A rule's state requirement in widget bits: its subject's and sibling
// source's states, and its parent's states moved to the parent-state bits.
uint32_t selectorStateRequirement(const SelectorRecord& selector);

} // namespace qv::css
