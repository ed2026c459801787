#pragma once
// A widget's style variants as the CSS engine keeps them: the computed
// style for each combination of the state bits its rules look at.
#include <cstdint>

#include "css/computed_style.h"

namespace qv {

class StyleVariantSet {
public:
    virtual ~StyleVariantSet() = default;
    // The computed style for a widget state; null when there is none.
    virtual const css::ComputedStyle* computedStyleFor(uint32_t state) const = 0;
    // The state bits the rules of the widget look at, and the bits of its
    // states that rules of following siblings look at.
    virtual uint32_t stateMask() const { return 0; }
    virtual uint32_t siblingStateMask() const { return 0; }
    // The style of the ::before (part 1) or ::after (part 2) pseudo-element, or null.
    virtual const css::ComputedStyle* pseudoStyleFor(int32_t /*part*/, uint32_t /*state*/) const {
        return nullptr;
    }
};

} // namespace qv
