#pragma once
// A style context as the process environment, the UI context's frame step
// and the widget core use it: the reference count, the generation, the
// media state, the length basis and theme record, the defaults block, the
// selector masks that decide which changes restyle whom, the interned
// style scalars and the merged custom properties. The CSS engine's context
// (css/style_engine.h) derives from it and overrides the matching; a plain
// context matches nothing, so every widget on it has no variants.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/style/computed_style.h"
#include "ui/style/css_node.h"
#include "ui/style/custom_property_map.h"
#include "ui/style/style_defaults.h"
#include "ui/style/style_variant_set.h"

namespace qv {

class ImageFragmentTable;

// Theme defaults of a context: text colour, font word and family, disabled
// opacity, two further opacity and spacing values, the focus border.
struct StyleContextTheme {
    uint32_t defaultTextColor = 0xff838383u;
    uint32_t defaultFont = 0;
    uint32_t defaultFontFamily = 0xffffu;
    float disabledOpacity = 0.3f;
    float secondaryOpacity = 0.3f;
    int32_t spacing = 5;
    int32_t padding = 5;
    uint32_t focusBorderColor = 0xff3139f8u;
    float focusBorderWidth = 2.0f;
    float focusBorderOffset = 1.0f;
};

// What em, rem, ex, ch and pt are measured against.
struct LengthBasis {
    float baseFontSize = 14;
    uint16_t dpi = 96;
    uint16_t reserved = 0;
    float exRatio = 0.5f;
    float chRatio = 0.5f;
    // Equal in the four values holders compare.
    bool sameMetrics(const LengthBasis& o) const {
        return baseFontSize == o.baseFontSize && dpi == o.dpi && exRatio == o.exRatio && chRatio == o.chRatio;
    }
};

class StyleContext {
public:
    using Theme = StyleContextTheme;

    StyleContext() = default;
    virtual ~StyleContext() {
        if (destroyedHook) destroyedHook(this);
    }
    // Told when a context goes (its keyframe animations stop).
    static inline void (*destroyedHook)(const StyleContext* context) = nullptr;
    StyleContext(const StyleContext&) = delete;
    StyleContext& operator=(const StyleContext&) = delete;

    void addRef() { ++refCount_; }
    // Drops one reference; a registered context whose last reference goes
    // is handed to the release hook (the process environment queues it and
    // destroys it at the end of the frame unless it was taken again).
    void release() {
        if (--refCount_ == 0 && registered && releaseHook) releaseHook(releaseOwner, this);
    }
    int32_t refCount() const { return refCount_; }

    // ---- generations, media state and compaction ----
    // A new generation: every style made before is stale.
    virtual void bumpGeneration() { generation += 2; }
    // Whether the stores are full enough to start a fresh generation.
    virtual bool needsCompaction() { return false; }
    // Device pixels per CSS px for images, clamped to 0.25 .. 8 (not-a-number
    // gives 0.25); true when the value changed.
    virtual bool setRasterScale(float scale) {
        const float clamped = clampRasterScale(scale);
        if (clamped == rasterScale) return false;
        rasterScale = clamped;
        return true;
    }
    static float clampRasterScale(float scale) {
        if (scale > 8) return 8;
        return scale > 0.25f ? scale : 0.25f;
    }
    // Re-merges the variables after a change of the length basis.
    virtual void refreshVariables() { generation += 2; }
    // Media state setters; an equal value changes nothing.
    virtual void setColorScheme(uint8_t scheme) { media.colorScheme = scheme; }
    virtual void setContrast(uint8_t contrast) { media.contrast = contrast; }
    virtual void setReducedMotion(uint8_t on) { media.reducedMotion = on; }
    // Re-reads "--focus-border" and "--disabled-opacity" into the theme.
    virtual void readThemeVariables() {}
    // Empties the context (environment shutdown); the object stays.
    virtual void shutdown() { theme = Theme(); }

    // ---- matching (the CSS engine overrides) ----
    // Brings the node's variants up to date. Without sheets there is
    // nothing to match: the node gets no variants.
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
    // The fragments of the context's images by image key; null: none.
    virtual ImageFragmentTable* imageTable() { return nullptr; }

    // The node's four sensitivity marks from the selector masks.
    enum : uint8_t {
        kSensitiveToSiblings = 1,
        kSensitiveToAncestors = 2,
        kStatesMatterToDescendants = 4,
        kClassInNonKeyRules = 8,
    };
    virtual uint8_t computeStateSensitivity(const CssNode& node) const {
        auto any = [&node](uint64_t typeMask, uint64_t idMask, uint64_t classMask) {
            return CssNode::inSelectorMasks(node, typeMask, idMask, classMask);
        };
        uint8_t out = 0;
        if (any(structuralSubjectTypes, structuralSubjectIds, structuralSubjectClasses))
            out |= kSensitiveToSiblings;
        if (any(combinedSubjectTypes, combinedSubjectIds, combinedSubjectClasses))
            out |= kSensitiveToAncestors;
        if (any(stateAncestorTypes, stateAncestorIds, stateAncestorClasses))
            out |= kStatesMatterToDescendants;
        if (any(0, 0, keylessSubjectContextClasses)) out |= kClassInNonKeyRules;
        return out;
    }
    static bool maskHas(uint64_t mask, uint32_t id) { return (mask >> (id & 63)) & 1; }

    // ---- style scalars ----
    // The id of an equal record of the four values (appended when new);
    // id 0 is the all-zero record.
    uint16_t internStyleScalars(float letterSpacing, float wordSpacing, float lineHeight,
                                uint8_t textTransform) {
        const TextValues v{letterSpacing, wordSpacing, lineHeight, textTransform};
        if (v == TextValues{}) return 0;
        for (size_t i = 1; i < styleScalars_.size(); ++i)
            if (styleScalars_[i] == v) return uint16_t(i);
        if (styleScalars_.size() >= 0xFFFF) return 0;
        styleScalars_.push_back(v);
        return uint16_t(styleScalars_.size() - 1);
    }
    // The record of an id; id 0 and ids out of range read as all zero.
    TextValues textValuesOf(uint16_t id) const {
        return id < styleScalars_.size() ? styleScalars_[id] : TextValues{};
    }

    // ---- custom properties ----
    css::CustomPropertyMap variables;
    // The context the process environment uses where none is given.
    static inline StyleContext* (*defaultContextSource)() = nullptr;
    // The colour of a custom property, else the fallback; a null context
    // reads the default context.
    static uint32_t lookupVariableColor(StyleContext* context, uint32_t id, uint32_t fallback) {
        if (!context && defaultContextSource) context = defaultContextSource();
        if (!context) return fallback;
        const css::CustomPropertyEntry* e = context->variables.find(id);
        return (e && e->value.type == css::kValueColor) ? e->value.payload : fallback;
    }
    // A number, or an integer as a number, else the fallback.
    static float lookupVariableNumber(StyleContext* context, uint32_t id, float fallback) {
        if (!context && defaultContextSource) context = defaultContextSource();
        if (!context) return fallback;
        const css::CustomPropertyEntry* e = context->variables.find(id);
        if (!e) return fallback;
        if (e->value.type == css::kValueInt) return float(e->value.asInt());
        if (e->value.type == css::kValueFloat) return e->value.asFloat();
        return fallback;
    }

    // ---- creation ----
    // Makes the contexts of the process environment; the CSS engine installs
    // its own (css::installStyleEngine), else plain contexts are made.
    static inline StyleContext* (*factory)() = nullptr;
    static StyleContext* create() { return factory ? factory() : new StyleContext(); }
    // The process environment that registers new contexts (it sets itself
    // here while it lives); null: none.
    static inline void* registrar = nullptr;
    static inline StyleContext* (*registerNew)(void* registrar) = nullptr;

    // In the process environment's list; dies there when the count returns to 0.
    bool registered = false;
    void (*releaseHook)(void* owner, StyleContext*) = nullptr;
    void* releaseOwner = nullptr;
    uint32_t generation = 0;
    float rasterScale = 1.0f;
    css::MediaState media;
    LengthBasis lengthBasis;
    Theme theme;
    // The defaults block; null: the widget core's built-in block.
    css::StyleDefaults* defaults = nullptr;

    // Selector masks, each 64 bits indexed by hash & 63 (a set bit: may be
    // used), the unions the engine builds from its sheets' summaries.
    uint64_t ancestorClassBloom = 0, ancestorIdBloom = 0, ancestorTypeBloom = 0;
    uint64_t structuralSubjectClasses = 0, structuralSubjectIds = 0, structuralSubjectTypes = 0;
    uint64_t combinedSubjectClasses = 0, combinedSubjectIds = 0, combinedSubjectTypes = 0;
    uint64_t keylessSubjectContextClasses = 0, keylessSubjectContextIds = 0, keylessSubjectContextTypes = 0;
    uint64_t stateAncestorClasses = 0, stateAncestorIds = 0, stateAncestorTypes = 0;
    uint64_t siblingSubjectClasses = 0, siblingSubjectIds = 0, siblingSubjectTypes = 0;
    // Sibling combinators: any at all ("+" or "~"), and "~" among them.
    uint8_t subjectAfterSibling = 0, subjectAfterLaterSibling = 0;
    // Structural rules that count siblings: ":nth-child" counts the preceding
    // ones (an insertion or removal restyles the following siblings),
    // ":nth-last-child" the following ones (it restyles the preceding).
    uint8_t subjectHasNthChild = 0, subjectHasNthLastChild = 0;
    uint32_t matchCacheResets = 0;

private:
    int32_t refCount_ = 0;
    std::vector<TextValues> styleScalars_{TextValues{}};
};

} // namespace qv
