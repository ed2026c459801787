#pragma once
// A style context that answers computed values without sheets: each CSS
// node is given the variant set the test assigned to it, and every
// re-match is logged.
#include <map>
#include <vector>

#include "ui/core/widget.h"
#include "ui/style/computed_style.h"
#include "ui/style/style_context.h"
#include "ui/style/style_variant_set.h"

namespace qv::test {

// A variant set of one look for every state.
struct OneLook : StyleVariantSet {
    css::ComputedStyle style;
    OneLook() { variants[0] = &style; }
};

// Two looks told apart by one state bit.
struct TwoLooks : StyleVariantSet {
    css::ComputedStyle rest, on;
    explicit TwoLooks(uint32_t bit) {
        variants[0] = &rest;
        variants[1] = &on;
        relevantMask = bit;
        bitCount = 1;
        for (uint8_t i = 0; i < 32; ++i)
            if (bit >> i & 1) bitNumbers[0] = i;
    }
};

struct FakeStyleContext : StyleContext {
    std::map<const CssNode*, StyleVariantSet*> sets;
    std::vector<const QVWidget*> matched;
    std::vector<const css::ComputedStyle*> inherited;
    int released = 0;

    void give(QVWidget& w, StyleVariantSet* set) { sets[&w.styleNode] = set; }
    void updateWidgetStyle(CssNode& node, const css::ComputedStyle* parentStyle) override {
        matched.push_back(node.owner);
        inherited.push_back(parentStyle);
        auto it = sets.find(&node);
        node.styleVariants = it == sets.end() ? nullptr : it->second;
        node.resolvedGeneration = node.matchedGeneration = generation;
    }
    void releaseWidgetStyle(CssNode& node) override {
        ++released;
        node.styleVariants = nullptr;
    }
};

// Clears the widget's style pointers so that a stack-held context may go first.
inline void unstyle(QVWidget& w) {
    w.styleNode.styleVariants = nullptr;
    w.styleNode.styleContext = nullptr;
    for (QVWidget* c = w.firstChild(); c; c = c->nextSibling()) unstyle(*c);
}

} // namespace qv::test
