#pragma once
// A style context as the process environment, the UI context's frame step
// and the widget core use it: a plain reference count, the generation, the
// raster scale, the requested scale word, the theme record, the defaults
// block, the selector masks that decide which changes restyle whom, the
// interned text values and the custom properties. The CSS engine fills it
// with sheets and rules and overrides the matching; without them a context
// matches nothing, so every widget on it has no variants.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "css/computed_style.h"
#include "css/custom_property_map.h"
#include "css/style_defaults.h"
#include "css/style_variant_set.h"
#include "ui/core/css_node.h"

namespace qv {

class StyleContext {
public:
    struct Theme {
        uint32_t background = 0xff838383u;
        uint32_t accent = 0;
        float focusBorder = 0;
        float disabledOpacity = 0;
    };

    StyleContext() = default;
    virtual ~StyleContext() {
        if (destroyedHook) destroyedHook(this);
    }
    // Told when a context goes (its keyframe animations stop).
    static inline void (*destroyedHook)(const StyleContext* context) = nullptr;
    StyleContext(const StyleContext&) = delete;
    StyleContext& operator=(const StyleContext&) = delete;

    void addRef() { ++refCount_; }
    // Drops one reference; an environment-owned context is handed to its
    // deleter when the last one goes.
    void release() {
        if (--refCount_ == 0 && ownedByEnvironment && deleter) deleter(this);
    }
    int32_t refCount() const { return refCount_; }

    bool needsCompaction() const { return compactionWanted; }
    void bumpGeneration() {
        ++generation;
        compactionWanted = false;
    }
    void setRasterScale(float scale) { rasterScale = scale; }
    void refreshVariables() { ++variableRefreshes; }
    void setGlobalStateFlag(uint32_t value) { globalStateFlag = value; }
    // Requested scale: a 16-bit value in bits 11 and up, unit 0.25.
    float requestedScale() const { return float((scaleWord >> 11) & 0xFFFF) * 0.25f; }
    void readThemeVariables() {}

    // ---- matching (the CSS engine overrides) ----
    // Brings the node's variants up to date: re-matches unless both its
    // resolved and matched generations equal the context's, replaces the
    // variant set and records the generation in both. Without sheets there
    // is nothing to match: the node gets no variants.
    virtual void updateWidgetStyle(CssNode& node, const css::ComputedStyle* /*inheritedStyle*/) {
        if (node.resolvedGeneration == generation && node.matchedGeneration == generation &&
            node.styleVariants)
            return;
        node.styleVariants = nullptr;
        node.resolvedGeneration = generation;
        node.matchedGeneration = generation;
    }
    // Gives the node's cached styles back and clears its variant set.
    virtual void releaseWidgetStyle(CssNode& node) { node.styleVariants = nullptr; }
    // Class and tree changes drop the two cached match results.
    virtual void resetMatchCache() { ++matchCacheResets; }
    // The image entry of an image key of a style, or null.
    virtual const void* imageEntryFor(uint32_t /*imageKey*/) { return nullptr; }

    // The node's four sensitivity marks from the selector masks.
    enum : uint8_t {
        kSensitiveToSiblings = 1,  // set B
        kSensitiveToAncestors = 2, // set C
        kStatesMatterToDescendants = 4,
        kClassInNonKeyRules = 8, // set D
    };
    uint8_t computeStateSensitivity(const CssNode& node) const {
        auto any = [&node](uint64_t typeMask, uint64_t idMask, uint64_t classMask) {
            return CssNode::inSelectorMasks(node, typeMask, idMask, classMask);
        };
        uint8_t out = 0;
        if (any(structuralTypeMask, structuralIdMask, classMasks[1])) out |= kSensitiveToSiblings;
        if (any(combinatorTypeMask, combinatorIdMask, classMasks[2])) out |= kSensitiveToAncestors;
        if (any(statefulTypeMask, statefulIdMask, statefulClassMask)) out |= kStatesMatterToDescendants;
        if (any(0, 0, classMasks[3])) out |= kClassInNonKeyRules;
        return out;
    }
    static bool maskHas(uint64_t mask, uint32_t id) { return (mask >> (id & 63)) & 1; }

    // ---- text values ----
    // The id of an equal record of the four values (appended when new);
    // id 0 is the all-zero record.
    uint16_t internStyleScalars(float letterSpacing, float wordSpacing, float lineHeight,
                                uint8_t textTransform) {
        const TextValues v{letterSpacing, wordSpacing, lineHeight, textTransform};
        if (v == TextValues{}) return 0;
        for (size_t i = 1; i < textValues_.size(); ++i)
            if (textValues_[i] == v) return uint16_t(i);
        if (textValues_.size() >= 0xFFFF) return 0;
        textValues_.push_back(v);
        return uint16_t(textValues_.size() - 1);
    }
    // The record of an id; id 0 and ids out of range read as all zero.
    TextValues textValuesOf(uint16_t id) const {
        return id < textValues_.size() ? textValues_[id] : TextValues{};
    }

    // ---- custom properties ----
    css::CustomPropertyMap variables;
    // The colour of a custom property, else the fallback.
    static uint32_t lookupVariableColor(StyleContext* context, uint32_t id, uint32_t fallback) {
        if (!context) return fallback;
        const css::CustomPropertyEntry* e = context->variables.find(id);
        return (e && e->value.type == css::kValueColor) ? e->value.payload : fallback;
    }
    // A number, or an integer as a number, else the fallback.
    static float lookupVariableNumber(StyleContext* context, uint32_t id, float fallback) {
        if (!context) return fallback;
        const css::CustomPropertyEntry* e = context->variables.find(id);
        if (!e) return fallback;
        if (e->value.type == css::kValueInt) return float(e->value.asInt());
        if (e->value.type == css::kValueFloat) return e->value.asFloat();
        return fallback;
    }
    // Empties the context (environment shutdown).
    void shutdown() {
        compactionWanted = false;
        theme = Theme();
    }

    bool ownedByEnvironment = false;
    void (*deleter)(StyleContext*) = nullptr;
    bool compactionWanted = false;
    uint32_t generation = 0;
    float rasterScale = 1.0f;
    uint32_t variableRefreshes = 0;
    uint32_t globalStateFlag = 0;
    uint32_t counter = 0;
    uint32_t scaleWord = 0;
    float currentScale = 1.0f;
    Theme theme;
    // The defaults block; null: the widget core's built-in block.
    css::StyleDefaults* defaults = nullptr;

    // Selector masks, each 64 bits indexed by id & 63 (a set bit: may be used).
    // Classes: [0] in the ancestor or sibling part of selectors; [1] in the
    // key compound of selectors with a structural pseudo-class; [2] in the
    // key compound of selectors with combinators; [3] in the ancestor part
    // of selectors whose key names no class, id or type.
    uint64_t classMasks[4] = {0, 0, 0, 0};
    // Ids in the ancestor or sibling part of selectors.
    uint64_t ancestorIdMask = 0;
    // Types and ids of the structural and combinator keys, and the names
    // whose states rules of descendants look at.
    uint64_t structuralTypeMask = 0, structuralIdMask = 0;
    uint64_t combinatorTypeMask = 0, combinatorIdMask = 0;
    uint64_t statefulTypeMask = 0, statefulIdMask = 0, statefulClassMask = 0;
    // Sibling rules: whether they exist, whether "~" is used, and the
    // types, ids and classes their keys name.
    bool hasSiblingRules = false;
    bool hasGeneralSiblingRules = false;
    uint64_t siblingTypeMask = 0, siblingIdMask = 0, siblingClassMask = 0;
    uint32_t matchCacheResets = 0;

private:
    int32_t refCount_ = 0;
    std::vector<TextValues> textValues_{TextValues{}};
};

} // namespace qv
